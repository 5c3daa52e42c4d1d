// The window's pop-up menu on the Mac, over the Carbon Menu Manager: each request builds a
// native menu tree from the menu model (sub-lists become hierarchical menus), pops it up near
// the mouse, runs the chosen item's listener and tears the native menus down again.
//
// Labels are converted so that none of the Menu Manager's metacharacters acts: they show as
// written, with look-alike characters. Main thread only; the pop-up is modal.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Menu.h"

#include "platform/windows/Menus.h"

#include <map>
#include <string>
#include <vector>

namespace reviru {

class MenuList;
class WindowInterface;

class MenuMachO : public Menu {
public:
	// Menu Manager ids are 16-bit; the pop-up's menus take free ids from 2 up to this one.
	static const int MAX_FREE_MENU_ID = 255;
	// Captions are pushed towards this many pixels from the entry's left edge.
	static const int CAPTION_POS = 180;

	explicit MenuMachO(WindowInterface& window);
	~MenuMachO() override;

	// The next free menu id from the last one taken.
	MenuID get_unique_menu_id();
	// Builds the native menu of the list and its sub-menus; null when the Menu Manager made none.
	MenuRef create_menu(const MenuList& list);
	// The label as a Menu Manager text that shows it as written (cut to 255 characters).
	static void convert_to_menu_str(Str255 out, const std::string& text);
	// Pops the menu up at the global position pos (shifted up to stay on the main screen) and
	// runs the chosen item's listener: its answer, 0 when nothing was chosen, -1 without a menu.
	int run(Coord2D& pos);

	// Native choice code (menu id << 16 | entry number) to menu item id, for the current pop-up.
	const std::map<int, int>& get_choice_map() const { return _choice_map; }
	MenuRef get_root_menu() const { return _root_menu_ref; }
	const Coord2D& get_popup_pos() const { return _popup_pos; }

protected:
	int do_begin(const MenuRequest& request) override;
	int do_stop() override;

private:
	MenuRef create_menu(const MenuList& list, std::vector<const MenuList*>& path);
	void append_caption(MenuRef menu_ref, const std::string& label);
	void dispose_menus();

	MenuRef _root_menu_ref = nullptr;
	MenuID _last_menu_id = 1;
	Coord2D _popup_pos;
	std::map<int, int> _choice_map;
	std::vector<MenuRef> _sub_menu_arr;
};

}  // namespace reviru
