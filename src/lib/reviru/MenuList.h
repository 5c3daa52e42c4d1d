// A menu or sub-menu: an ordered list of nodes (items, separators, sub-lists), none of them
// owned. One node may appear several times, in one list or in several.
#pragma once

#include "lib/reviru/MenuNodeInterface.h"

#include <vector>

namespace reviru {

class MenuItem;

class MenuList : public MenuNodeInterface {
public:
	MenuList() = default;
	explicit MenuList(const char* label)
	: MenuNodeInterface(label)
	{}
	// Shares the children.
	MenuList(const MenuList&) = default;
	MenuList& operator=(const MenuList&) = default;
	~MenuList() override = default;

	// Each edit returns the new number of children and deletes nothing.
	int push_back(MenuNodeInterface& node);
	// Before position index; an index past the end appends, a negative one inserts first.
	int insert(MenuNodeInterface& node, int index);
	// An index outside the list changes nothing.
	int erase(int index);
	// Every occurrence.
	int erase(MenuNodeInterface& node);
	void clear() { _child_arr.clear(); }

	int get_size() const { return int(_child_arr.size()); }
	// index must lie in 0 .. size - 1 (std::out_of_range otherwise).
	MenuNodeInterface& use_node(int index);
	const MenuNodeInterface& use_node(int index) const;

	// Stored only: the pop-up shows no mark on a sub-menu entry.
	void set_check(bool flag) { _checked_flag = flag; }
	bool is_checked() const { return _checked_flag; }

	// The item with this id anywhere below the list, or null. Children are searched in order,
	// a sub-list as soon as it is met (depth first). A list that holds itself or one of its
	// ancestors is not searched again.
	MenuItem* find_item(int id);

private:
	MenuItem* find_item(int id, std::vector<const MenuList*>& path);

	std::vector<MenuNodeInterface*> _child_arr;
	bool _checked_flag = false;
};

}  // namespace reviru
