// What runs when the user picks a menu item. The item tells its listener which item it serves
// (MenuItem::set_listener); neither owns the other.
#pragma once

namespace reviru {

class MenuItem;

class MenuListenerInterface {
public:
	MenuListenerInterface() = default;
	// Serves the same item.
	MenuListenerInterface(const MenuListenerInterface&) = default;
	MenuListenerInterface& operator=(const MenuListenerInterface&) = default;
	virtual ~MenuListenerInterface() = default;

	int act() { return do_act(); }

	void set_item(MenuItem& item) { _item_ptr = &item; }
	// The item served, null before any.
	MenuItem* use_item() const { return _item_ptr; }

protected:
	virtual int do_act() = 0;

private:
	MenuItem* _item_ptr = nullptr;
};

}  // namespace reviru
