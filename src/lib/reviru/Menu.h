// The window's pop-up menu as the window sees it. begin shows the requested menu and returns
// when it has closed (the chosen item's listener has run by then); stop tears it down.
// A platform menu implements do_begin and do_stop.
#pragma once

#include "lib/reviru/MenuList.h"

namespace reviru {

class MenuItem;
class MenuRequest;
class WindowInterface;

class Menu {
public:
	Menu() = default;
	virtual ~Menu() = default;
	Menu(const Menu&) = delete;
	Menu& operator=(const Menu&) = delete;

	int begin(const MenuRequest& request) { return do_begin(request); }
	int stop() { return do_stop(); }

	void set_window(WindowInterface& window) { _window_ptr = &window; }
	WindowInterface* use_window() const { return _window_ptr; }
	void set_menu_data(MenuList& menu) { _menu_ptr = &menu; }
	MenuList* use_menu_data() const { return _menu_ptr; }

	// The item with that id anywhere in the tree (sub-lists first, depth first), or null.
	static MenuItem* find_item(MenuList& list, int id) { return list.find_item(id); }

protected:
	virtual int do_begin(const MenuRequest& request) = 0;
	virtual int do_stop() = 0;

private:
	MenuList* _menu_ptr = nullptr;
	WindowInterface* _window_ptr = nullptr;
};

}  // namespace reviru
