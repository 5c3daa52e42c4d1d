/*
 * Edits an ordered list of borrowed node pointers and searches the tree below it for an item id.
 * The search recurses through sub-lists, carrying the chain of lists currently open so that a
 * cycle cannot make it endless.
 */
#include "lib/reviru/MenuList.h"

#include "lib/reviru/MenuItem.h"

#include <algorithm>
#include <stdexcept>

namespace reviru {

int MenuList::push_back(MenuNodeInterface& node)
{
	_child_arr.push_back(&node);
	return get_size();
}

int MenuList::insert(MenuNodeInterface& node, int index)
{
	// With 3 children, index 7 becomes 3 (append) and -2 becomes 0.
	const int pos = std::clamp(index, 0, get_size());
	_child_arr.insert(_child_arr.begin() + pos, &node);
	return get_size();
}

int MenuList::erase(int index)
{
	if (index >= 0 && index < get_size()) {
		_child_arr.erase(_child_arr.begin() + index);
	}
	return get_size();
}

int MenuList::erase(MenuNodeInterface& node)
{
	// remove only shifts the kept pointers forward; the outer erase then drops the leftover tail.
	_child_arr.erase(std::remove(_child_arr.begin(), _child_arr.end(), &node), _child_arr.end());
	return get_size();
}

MenuNodeInterface& MenuList::use_node(int index)
{
	if (index < 0 || index >= get_size()) {
		throw std::out_of_range("reviru::MenuList::use_node() : index out of range.");
	}
	return *_child_arr[size_t(index)];
}

const MenuNodeInterface& MenuList::use_node(int index) const
{
	return const_cast<MenuList&>(*this).use_node(index);
}

MenuItem* MenuList::find_item(int id)
{
	std::vector<const MenuList*> path;
	return find_item(id, path);
}

// path: the lists being searched, so that a list holding one of its own ancestors is not
// entered again.
MenuItem* MenuList::find_item(int id, std::vector<const MenuList*>& path)
{
	path.push_back(this);
	MenuItem* found_ptr = nullptr;
	for (MenuNodeInterface* node_ptr : _child_arr) {
		if (auto* list_ptr = dynamic_cast<MenuList*>(node_ptr)) {
			// Only open ancestors are barred, so a sub-list reached from two separate branches is
			// searched in both.
			if (std::find(path.begin(), path.end(), list_ptr) == path.end()) {
				found_ptr = list_ptr->find_item(id, path);
			}
		} else if (auto* item_ptr = dynamic_cast<MenuItem*>(node_ptr)) {
			if (item_ptr->get_id() == id) {
				found_ptr = item_ptr;
			}
		}
		if (found_ptr != nullptr) {
			break;
		}
	}
	// Undone on every way out, found or not, so that path again matches the caller's chain.
	path.pop_back();
	return found_ptr;
}

}  // namespace reviru
