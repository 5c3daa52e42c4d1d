#include "lib/reviru/reviru_mac/MenuMachO.h"

#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/MenuListenerInterface.h"
#include "lib/reviru/Messages.h"

#include "platform/quickdraw/QuickDraw.h"

#include <algorithm>
#include <cstring>

namespace reviru {

namespace {

// Menu Manager text: a disabled separator line.
const unsigned char SEPARATOR_TEXT[] = {2, '(', '-'};

void make_pstring(Str255 out, const std::string& text)
{
	const size_t len = std::min<size_t>(text.size(), 255);
	out[0] = (unsigned char)(len);
	std::memcpy(out + 1, text.data(), len);
}

}  // namespace

MenuMachO::MenuMachO(WindowInterface& window)
{
	set_window(window);
}

MenuMachO::~MenuMachO()
{
	// A pop-up torn down by the window has nothing left; this only frees what a failed one left.
	dispose_menus();
}

int MenuMachO::do_begin(const MenuRequest& request)
{
	_last_menu_id = 1;

	Point mouse{0, 0};
	GetMouse(&mouse);
	LocalToGlobal(&mouse);
	_popup_pos = request.get_pos() + Coord2D(mouse.h, mouse.v);

	MenuList& menu = request.use_menu_data();
	set_menu_data(menu);
	_root_menu_ref = create_menu(menu);
	if (_root_menu_ref == nullptr) {
		// The window does not call stop after a failed begin: free what was built.
		dispose_menus();
		return -1;
	}
	run(_popup_pos);
	return 0;
}

int MenuMachO::do_stop()
{
	dispose_menus();
	return 0;
}

void MenuMachO::dispose_menus()
{
	if (_root_menu_ref != nullptr) {
		DeleteMenu(GetMenuID(_root_menu_ref));
		DisposeMenu(_root_menu_ref);
		// Forgotten, so that a later run cannot pop up a freed menu.
		_root_menu_ref = nullptr;
	}
	for (MenuRef sub_ref : _sub_menu_arr) {
		DeleteMenu(GetMenuID(sub_ref));
		DisposeMenu(sub_ref);
	}
	_sub_menu_arr.clear();
	_choice_map.clear();
}

MenuID MenuMachO::get_unique_menu_id()
{
	int id = _last_menu_id + 1;
	while (id <= MAX_FREE_MENU_ID && GetMenuHandle(MenuID(id)) != nullptr) {
		++id;
	}
	if (id > MAX_FREE_MENU_ID) {
		id = _last_menu_id + 1;
	}
	_last_menu_id = MenuID(id);
	return _last_menu_id;
}

void MenuMachO::convert_to_menu_str(Str255 out, const std::string& text)
{
	const size_t len = std::min<size_t>(text.size(), 255);
	out[0] = (unsigned char)(len);
	for (size_t pos = 0; pos < len; ++pos) {
		unsigned char c = (unsigned char)(text[pos]);
		switch (c) {
		case '\n':
		case '\r':
			c = ' ';
			break;
		case '!':
			c = '|';
			break;
		case '(':
			c = '[';
			break;
		case ')':
			c = ']';
			break;
		case '-':
			c = 0xD1;  // em dash
			break;
		case '/':
			c = 0xDA;  // fraction slash
			break;
		case ';':
			c = ':';
			break;
		case '<':
			c = 0xDC;  // single left-pointing angle quotation mark
			break;
		case '^':
			c = 6;
			break;
		default:
			break;
		}
		out[pos + 1] = c;
	}
}

MenuRef MenuMachO::create_menu(const MenuList& list)
{
	std::vector<const MenuList*> path;
	return create_menu(list, path);
}

MenuRef MenuMachO::create_menu(const MenuList& list, std::vector<const MenuList*>& path)
{
	const MenuID menu_id = get_unique_menu_id();
	const unsigned char empty_title[] = {0};
	MenuRef menu_ref = NewMenu(menu_id, empty_title);
	if (menu_ref == nullptr) {
		return nullptr;
	}
	path.push_back(&list);

	int item_nbr = 0;
	const int nbr_children = list.get_size();
	for (int index = 0; index < nbr_children; ++index) {
		const MenuNodeInterface& node = list.use_node(index);
		if (!node.is_visible()) {
			continue;
		}
		++item_nbr;
		Str255 label;
		convert_to_menu_str(label, node.get_label());

		if (auto* sub_list_ptr = dynamic_cast<const MenuList*>(&node)) {
			// A list that holds itself or one of its parents would build menus for ever: its
			// entry shows, disabled, without a sub-menu.
			const bool loop_flag = (std::find(path.begin(), path.end(), sub_list_ptr) != path.end());
			MenuRef sub_ref = loop_flag ? nullptr : create_menu(*sub_list_ptr, path);
			AppendMenu(menu_ref, label);
			if (sub_ref != nullptr) {
				_sub_menu_arr.push_back(sub_ref);
				SetItemCmd(menu_ref, MenuItemIndex(item_nbr), hMenuCmd);
				SetItemMark(menu_ref, MenuItemIndex(item_nbr), CharParameter(GetMenuID(sub_ref)));
			} else {
				DisableMenuItem(menu_ref, MenuItemIndex(item_nbr));
			}
		} else if (auto* item_ptr = dynamic_cast<const MenuItem*>(&node)) {
			AppendMenu(menu_ref, label);
			_choice_map[int(menu_id) * 65536 + item_nbr] = item_ptr->get_id();
			if (item_ptr->is_disable()) {
				DisableMenuItem(menu_ref, MenuItemIndex(item_nbr));
			}
			if (item_ptr->is_checked()) {
				SetItemMark(menu_ref, MenuItemIndex(item_nbr), checkMark);
			}
		} else if (dynamic_cast<const MenuDelimiter*>(&node) != nullptr && !node.get_label().empty()) {
			append_caption(menu_ref, node.get_label());
		} else {
			// A separator line (also any other kind of node, so the numbering holds).
			AppendMenu(menu_ref, SEPARATOR_TEXT);
		}
	}

	path.pop_back();
	InsertMenu(menu_ref, hierMenu);
	return menu_ref;
}

// A caption: the label underlined and pushed towards CAPTION_POS pixels from the entry's left
// edge with spaces measured in the system font, disabled.
void MenuMachO::append_caption(MenuRef menu_ref, const std::string& label)
{
	GrafPtr port = nullptr;
	GetPort(&port);
	const SInt16 old_font = GetPortTextFont(port);
	const SInt16 old_mode = GetPortTextMode(port);
	const Style old_face = GetPortTextFace(port);
	const SInt16 old_size = GetPortTextSize(port);
	TextFont(systemFont);
	TextMode(srcCopy);
	TextFace(normal);
	TextSize(0);

	// Converted like the items' labels: a semicolon or a line break in a caption would
	// otherwise split it into several entries and shift every item number after it.
	Str255 shown;
	convert_to_menu_str(shown, label);
	const unsigned char space[] = {1, ' '};
	const SInt16 space_w = StringWidth(space);
	SInt16 nbr_spaces = 0;
	if (space_w > 0) {
		nbr_spaces = SInt16((CAPTION_POS - StringWidth(shown)) / space_w);
	}
	std::string entry = "<U";
	if (nbr_spaces > 0) {
		entry.append(size_t(nbr_spaces), ' ');
	}
	entry.append(reinterpret_cast<const char*>(shown + 1), shown[0]);
	Str255 entry_str;
	make_pstring(entry_str, entry);
	AppendMenu(menu_ref, entry_str);
	DisableMenuItem(menu_ref, CountMenuItems(menu_ref));

	TextFont(old_font);
	TextMode(old_mode);
	TextFace(old_face);
	TextSize(old_size);
}

int MenuMachO::run(Coord2D& pos)
{
	if (_root_menu_ref == nullptr) {
		return -1;
	}
	CalcMenuSize(_root_menu_ref);
	const int menu_h = GetMenuHeight(_root_menu_ref);
	const ::Rect& screen = (**GetMainDevice()).gdRect;
	const int screen_h = screen.bottom - screen.top;
	int top = pos.y - 5;
	if (top + menu_h > screen_h) {
		top -= top + menu_h - screen_h;
	}
	const int left = pos.x - 5;

	const SInt32 result = PopUpMenuSelect(_root_menu_ref, SInt16(top), SInt16(left), 0);
	if (result < 0x10000) {
		return 0;
	}
	const auto it = _choice_map.find(int(result));
	const int item_id = (it != _choice_map.end()) ? it->second : 0;
	MenuList* menu_ptr = use_menu_data();
	MenuItem* item_ptr = (menu_ptr != nullptr) ? find_item(*menu_ptr, item_id) : nullptr;
	if (item_ptr == nullptr || item_ptr->use_listener() == nullptr) {
		return 0;
	}
	return item_ptr->use_listener()->act();
}

}  // namespace reviru
