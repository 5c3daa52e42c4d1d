// The common part of every node of a menu tree (items, separators, sub-lists): the text shown
// and whether the node is shown at all.
#pragma once

#include <string>

namespace reviru {

class MenuNodeInterface {
public:
	MenuNodeInterface() = default;
	// A null label is the empty label.
	explicit MenuNodeInterface(const char* label);
	MenuNodeInterface(const MenuNodeInterface&) = default;
	MenuNodeInterface& operator=(const MenuNodeInterface&) = default;
	virtual ~MenuNodeInterface() = default;

	void set_label(const char* label);
	const std::string& get_label() const { return _label; }
	// An invisible node is left out of the pop-up.
	void set_visible(bool flag) { _visible_flag = flag; }
	bool is_visible() const { return _visible_flag; }

private:
	std::string _label;
	bool _visible_flag = true;
};

}  // namespace reviru
