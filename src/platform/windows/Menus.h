// Menu Manager stand-in: menus with items built from Menu Manager text, the process's menu list
// (menu bar and hierarchical menus), pop-up menus, and item properties (a process-wide store of
// small records keyed by (item, creator, tag); the root menu's serves as one for the process).
//
// AppendMenu reads its text as the Menu Manager does: ';' and carriage return separate items; in
// an item, '^' + char sets the icon, '!' + char the mark, '<' + B/I/U/O/S a style, '/' + char the
// command key, '(' disables it; an item whose text starts with '-' is a separator line.
//
// PopUpMenuSelect answers (menu id << 16) | item, 0 when nothing is chosen. Off-screen it is
// answered from a script (standin::menus); with a display back end and no script, the display
// shows a real menu the user clicks. Every pop-up is recorded with what it showed.
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <functional>
#include <string>
#include <vector>

struct OpaqueMenuRef;
typedef OpaqueMenuRef* MenuRef;
typedef MenuRef MenuHandle;
typedef SInt16 MenuID;
typedef UInt16 MenuItemIndex;
typedef OSType PropertyCreator;
typedef OSType PropertyTag;
typedef SInt16 CharParameter;

enum : OSStatus { errMenuPropertyNotFound = -5603,
	              menuItemNotFoundErr = -5620,
	              menuPropertyInvalidErr = -5603 };
enum : MenuID { hierMenu = -1 };
enum : CharParameter { noMark = 0,
	                   checkMark = 18,
	                   hMenuCmd = 0x1B };

MenuRef AcquireRootMenu();
void ReleaseMenu(MenuRef menu);
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount bufferSize, ByteCount* actualSize, void* propertyBuffer);
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount propertySize, const void* propertyData);
OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag);

MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle);
// Also removes the menu from the menu list.
void DisposeMenu(MenuRef menu);
MenuID GetMenuID(MenuRef menu);
void AppendMenu(MenuRef menu, ConstStr255Param data);
UInt16 CountMenuItems(MenuRef menu);
void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 itemString);
void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param itemString);
void SetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter cmdChar);
void GetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter* cmdChar);
void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar);
void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar);
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
// Item 0: the whole menu.
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
// beforeID hierMenu: among the hierarchical (pop-up) menus; 0: at the end of the menu bar.
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
// The menu with that id in the menu list, or null.
MenuRef GetMenuHandle(MenuID menuID);
// Item height 18 pixels, a separator 9; the width fits the widest text plus the marks.
void CalcMenuSize(MenuRef menu);
SInt16 GetMenuHeight(MenuRef menu);
SInt16 GetMenuWidth(MenuRef menu);
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem);

namespace standin {
namespace menus {

// One entry as the Menu Manager holds it.
struct ShownItem {
	std::string text;  // Mac Roman, without the metacharacters
	bool enabled = true;
	bool separator = false;
	unsigned char mark = 0;
	unsigned char cmd = 0;
	UInt8 style = 0;  // bold 1, italic 2, underline 4, outline 8, shadow 16
	unsigned char icon = 0;
	MenuID submenu = 0;  // the id in the mark of a hierarchical entry (cmd 0x1B), else 0
};

struct ShownMenu {
	MenuID id = 0;
	std::string title;
	bool enabled = true;
	bool in_menu_list = false;
	SInt16 width = 0;
	SInt16 height = 0;
	std::vector<ShownItem> items;  // item n is items[n - 1]
};

ShownMenu describe(MenuRef menu);
// Pixel geometry used by the display: the top of item n (1-based) from the menu's top.
SInt16 item_top(const ShownMenu& menu, int item);
SInt16 item_height(const ShownItem& item);

// A pop-up as it was asked for and shown: the menu and every sub-menu reachable from it.
struct PopUp {
	SInt16 top = 0;
	SInt16 left = 0;
	SInt16 item = 0;
	std::vector<ShownMenu> menus;  // the pop-up's menu first, then its sub-menus depth first
	SInt32 result = 0;
	std::string how;  // "script", "display" or "dismissed"
	const ShownMenu* find(MenuID id) const;
};

// Scripted answers, used in order, one per pop-up.
// Follows entries by their text (as shown, metacharacters removed) from the pop-up's menu into
// its sub-menus; the last one is chosen. A disabled entry, a separator or a missing text chooses
// nothing (0), as a click there would.
void push_choice(const std::vector<std::string>& path);
// The same by item numbers (1-based).
void push_choice_at(const std::vector<int>& items);
void push_dismiss();
// Answers from code: gets what is shown, returns the Menu Manager's answer.
void push_responder(std::function<SInt32(const PopUp&)> responder);
void clear_script();
size_t script_size();

std::vector<PopUp> popups();
void clear_popups();
// Resolves a path of texts against a pop-up, as a script entry would.
SInt32 resolve(const PopUp& popup, const std::vector<std::string>& path);

}  // namespace menus
}  // namespace standin
