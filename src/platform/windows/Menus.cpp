/*
 * Keeps menus in memory and answers pop-up menus from a queue of scripted choices, or from the
 * display back end when that queue is empty. NewMenu registers a menu in one process-wide state,
 * AppendMenu and the item setters fill it, and InsertMenu links it into the bar or the
 * hierarchical list, where GetMenuHandle finds it by id. PopUpMenuSelect measures the menu, copies
 * it and the sub-menus it reaches into a PopUp, obtains an answer and records the PopUp. Sub-menus
 * must therefore be inserted before their parent pops up. A separate root menu carries item
 * properties and stays out of those lists.
 */
#include "platform/windows/Menus.h"

#include "platform/logging/Logging.h"
#include "platform/quickdraw/QuickDraw.h"
#include "platform/windows/MacWindows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

struct OpaqueMenuRef {
	std::atomic<int> refs{0};
	// Guards props alone; the lists that hold the menus have their own lock in MenuState.
	std::mutex lock;
	// Keyed by item number, creator and tag, so two creators can use the same tag on one item
	// without a clash.
	std::map<std::tuple<MenuItemIndex, OSType, OSType>, std::vector<unsigned char>> props;
	MenuID id = 0;
	std::string title;
	bool enabled = true;
	std::vector<standin::menus::ShownItem> items;
	SInt16 width = 0;
	SInt16 height = 0;
};

namespace {

// Made on first use and not entered in MenuState::menus. is_menu is therefore false for it, and
// the item functions treat it as no menu, while the property functions, which check just for null,
// accept it.
OpaqueMenuRef& root()
{
	// Never destroyed: modules reach it from their own exit-time destructors.
	static OpaqueMenuRef* m = new OpaqueMenuRef;
	return *m;
}

// One queued answer for one pop-up. The kind says which of the other fields is meaningful; DISMISS
// uses none of them.
struct Script {
	enum Kind { PATH,
		        NUMBERS,
		        DISMISS,
		        RESPONDER } kind;
	std::vector<std::string> path;
	std::vector<int> numbers;
	std::function<SInt32(const standin::menus::PopUp&)> responder;
};

struct MenuState {
	// Guards the lists below, not the contents of the menus they point to: items, titles and sizes
	// are read and changed without it.
	std::recursive_mutex lock;
	std::vector<MenuRef> menus;  // every live menu made with NewMenu
	std::vector<MenuRef> menu_bar;  // in order
	// Menus that can be reached as sub-menus without showing in the bar. InsertMenu keeps a menu
	// from being in both lists at once.
	std::vector<MenuRef> hierarchical;  // in order
	std::deque<Script> script;
	std::vector<standin::menus::PopUp> popups;
};

MenuState& ms()
{
	static MenuState* s = new MenuState;  // never destroyed
	return *s;
}

// Looks the pointer up among the live menus without reading through it, so null and a handle
// already removed by DisposeMenu can be tested.
bool is_menu(MenuRef m)
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return m != nullptr && std::find(s.menus.begin(), s.menus.end(), m) != s.menus.end();
}

// Item numbers start at 1: with three items, 1 to 3 give an item, and 0 and 4 give null. The
// pointer goes into the items vector, so it must not be kept across an AppendMenu, which can move
// the items.
standin::menus::ShownItem* item_of(MenuRef m, MenuItemIndex item)
{
	if (!is_menu(m) || item == 0 || item > m->items.size()) return nullptr;
	return &m->items[item - 1];
}

void remove_from_list(MenuRef m)
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	for (auto* list : {&s.menu_bar, &s.hierarchical}) list->erase(std::remove(list->begin(), list->end(), m), list->end());
}

// The mark doubles as the sub-menu's id when the command is hMenuCmd. With mark 5 and that command
// the sub-menu is 5; change the command to 'K' and it becomes 0, leaving 5 as a plain mark.
// Whatever changes cmd or mark must call this afterwards, or the stored link goes stale.
void refresh_submenu(standin::menus::ShownItem& it)
{
	it.submenu = it.cmd == hMenuCmd ? MenuID(it.mark) : MenuID(0);
}

// One item of Menu Manager text.
standin::menus::ShownItem parse_item(const std::string& s)
{
	// A metacharacter takes the character after it as its value, so "Open/O" gives the text "Open"
	// with command 'O'. At the very end of the string it has no value and stays in the text:
	// "Save/" keeps its slash. '(' needs no value and disables the item wherever it stands.
	standin::menus::ShownItem it;
	for (size_t i = 0; i < s.size(); ++i) {
		const char c = s[i];
		const bool has_next = i + 1 < s.size();
		if (c == '^' && has_next) {
			it.icon = static_cast<unsigned char>(s[++i]);
		} else if (c == '!' && has_next) {
			it.mark = static_cast<unsigned char>(s[++i]);
		} else if (c == '/' && has_next) {
			it.cmd = static_cast<unsigned char>(s[++i]);
		} else if (c == '<' && has_next) {
			switch (s[++i]) {
			case 'B': it.style |= bold; break;
			case 'I': it.style |= italic; break;
			case 'U': it.style |= underline; break;
			case 'O': it.style |= outline; break;
			case 'S': it.style |= shadow; break;
			default: break;
			}
		} else if (c == '(') {
			it.enabled = false;
		} else {
			it.text += c;
		}
	}
	// Tested after the metacharacters are removed, so "(-" is a separator just as "-" is. Anything
	// after the dash is dropped with the text.
	if (!it.text.empty() && it.text[0] == '-') {
		it.separator = true;
		it.enabled = false;
		it.text.clear();
	}
	refresh_submenu(it);
	return it;
}

// Depth first, with the menu that pops up at the front of the list; resolve and choose_numbers
// rely on that to know where to start.
void collect(MenuRef m, std::vector<standin::menus::ShownMenu>& out)
{
	for (const auto& existing : out)
		if (existing.id == m->id) return;  // each menu once, also when linked twice or in a loop
	// Added before its sub-menus are visited, so the check above stops a menu that links back to
	// itself.
	out.push_back(standin::menus::describe(m));
	for (const auto& it : m->items) {
		if (it.submenu == 0) continue;
		// A sub-menu that is not in either menu list is not found and is left out, so a choice
		// that leads through it answers 0.
		if (MenuRef sub = GetMenuHandle(it.submenu)) collect(sub, out);
	}
}

// Walks one item number per menu level and answers menu id << 16 | item for the last one. Numbers
// {2, 1} go through item 2 of the first menu to item 1 of its sub-menu; if that sub-menu has id 5,
// the answer is 5 << 16 | 1 = 0x50001. The id is that of the menu holding the chosen item, not of
// the one that popped up.
SInt32 choose_numbers(const standin::menus::PopUp& p, const std::vector<int>& numbers)
{
	if (p.menus.empty() || numbers.empty()) return 0;
	const standin::menus::ShownMenu* m = &p.menus.front();
	for (size_t i = 0; i < numbers.size(); ++i) {
		const int n = numbers[i];
		// Checked at each level, so a disabled parent menu or item makes what lies below it
		// unreachable. A null menu here means the sub-menu was not collected.
		if (m == nullptr || !m->enabled || n < 1 || size_t(n) > m->items.size()) return 0;
		const standin::menus::ShownItem& it = m->items[size_t(n) - 1];
		if (!it.enabled || it.separator) return 0;
		// An item that opens a sub-menu is not a choice in itself, so a path that ends on one
		// answers 0.
		if (i + 1 == numbers.size()) return it.submenu != 0 ? 0 : (SInt32(m->id) << 16) | SInt32(n);
		if (it.submenu == 0) return 0;
		m = p.find(it.submenu);
	}
	return 0;
}

}  // namespace

MenuRef AcquireRootMenu()
{
	OpaqueMenuRef& m = root();
	m.refs.fetch_add(1);
	return &m;
}

void ReleaseMenu(MenuRef menu)
{
	// Changes the count and frees nothing; deletion is left to DisposeMenu, which does not look at
	// the count.
	if (menu != nullptr) menu->refs.fetch_sub(1);
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount bufferSize, ByteCount* actualSize, void* propertyBuffer)
{
	if (menu == nullptr) return paramErr;
	std::lock_guard<std::mutex> g(menu->lock);
	auto it = menu->props.find(std::make_tuple(item, creator, tag));
	if (it == menu->props.end()) return errMenuPropertyNotFound;
	// Set before the buffer is checked, so the caller learns the size needed even on failure. For
	// an 8-byte property and a 4-byte buffer this gives 8, then paramErr with the buffer
	// untouched. A null buffer asks for the size alone.
	if (actualSize != nullptr) *actualSize = it->second.size();
	if (propertyBuffer != nullptr) {
		if (bufferSize < it->second.size()) return paramErr;
		std::memcpy(propertyBuffer, it->second.data(), it->second.size());
	}
	return noErr;
}

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount propertySize, const void* propertyData)
{
	if (menu == nullptr || (propertyData == nullptr && propertySize > 0)) return paramErr;
	std::lock_guard<std::mutex> g(menu->lock);
	const auto* p = static_cast<const unsigned char*>(propertyData);
	// Copies the data and replaces any earlier value. A size of 0 stores an empty property, which
	// is still found later, unlike a removed one.
	menu->props[std::make_tuple(item, creator, tag)].assign(p, p + propertySize);
	return noErr;
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag)
{
	if (menu == nullptr) return paramErr;
	std::lock_guard<std::mutex> g(menu->lock);
	return menu->props.erase(std::make_tuple(item, creator, tag)) ? OSStatus(noErr) : OSStatus(errMenuPropertyNotFound);
}

MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle)
{
	auto* m = new OpaqueMenuRef;
	m->refs = 1;
	m->id = menuID;
	// A Pascal string: the first byte is the length and the characters follow.
	if (menuTitle != nullptr) m->title.assign(reinterpret_cast<const char*>(menuTitle + 1), menuTitle[0]);
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.menus.push_back(m);
	return m;
}

void DisposeMenu(MenuRef menu)
{
	if (!is_menu(menu)) return;
	// Unlinked first, then taken off the live list, then deleted, so GetMenuHandle and is_menu no
	// longer find the menu once its memory is gone. Items elsewhere that name its id keep it, but
	// the lookup then gives null.
	remove_from_list(menu);
	MenuState& s = ms();
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		s.menus.erase(std::find(s.menus.begin(), s.menus.end(), menu));
	}
	delete menu;
}

MenuID GetMenuID(MenuRef menu) { return is_menu(menu) ? menu->id : MenuID(0); }

void AppendMenu(MenuRef menu, ConstStr255Param data)
{
	if (!is_menu(menu) || data == nullptr) return;
	const std::string text(reinterpret_cast<const char*>(data + 1), data[0]);
	size_t start = 0;
	for (;;) {
		// A semicolon or a return ends an item, so "Cut/X;Copy/C" appends two. New items go after
		// those already there, which keep their numbers.
		size_t end = text.find_first_of(";\r", start);
		menu->items.push_back(parse_item(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
		if (end == std::string::npos) break;
		start = end + 1;
	}
}

UInt16 CountMenuItems(MenuRef menu) { return is_menu(menu) ? UInt16(menu->items.size()) : UInt16(0); }

void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 itemString)
{
	if (itemString == nullptr) return;
	// Cleared first, so an unknown menu or item gives an empty string rather than leaving the
	// buffer as it was.
	itemString[0] = 0;
	if (const auto* it = item_of(menu, item)) {
		const size_t n = std::min<size_t>(it->text.size(), 255);
		itemString[0] = static_cast<unsigned char>(n);
		std::memcpy(itemString + 1, it->text.data(), n);
	}
}

void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param itemString)
{
	// Taken as it is: no metacharacters here.
	if (auto* it = item_of(menu, item))
		if (itemString != nullptr) it->text.assign(reinterpret_cast<const char*>(itemString + 1), itemString[0]);
}

void SetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter cmdChar)
{
	if (auto* it = item_of(menu, item)) {
		it->cmd = static_cast<unsigned char>(cmdChar);
		refresh_submenu(*it);
	}
}

void GetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter* cmdChar)
{
	if (cmdChar == nullptr) return;
	const auto* it = item_of(menu, item);
	*cmdChar = it == nullptr ? CharParameter(0) : CharParameter(it->cmd);
}

void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar)
{
	if (auto* it = item_of(menu, item)) {
		it->mark = static_cast<unsigned char>(markChar);
		refresh_submenu(*it);
	}
}

void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar)
{
	if (markChar == nullptr) return;
	const auto* it = item_of(menu, item);
	*markChar = it == nullptr ? CharParameter(0) : CharParameter(it->mark);
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked)
{
	// Overwrites the mark whatever it held. On an item whose command is hMenuCmd that replaces the
	// sub-menu id as well.
	SetItemMark(menu, item, checked ? checkMark : noMark);
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item)
{
	// Item 0 stands for the whole menu. The items' own flags are left alone, so enabling the menu
	// again brings back the state each one had.
	if (item == 0 && is_menu(menu)) menu->enabled = false;
	if (auto* it = item_of(menu, item)) it->enabled = false;
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item)
{
	if (item == 0 && is_menu(menu)) menu->enabled = true;
	if (auto* it = item_of(menu, item)) it->enabled = true;
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item)
{
	if (item == 0) return is_menu(menu) && menu->enabled;
	const auto* it = item_of(menu, item);
	// An item counts as enabled when both it and its menu are.
	return it != nullptr && it->enabled && menu->enabled;
}

void InsertMenu(MenuRef menu, MenuID beforeID)
{
	if (!is_menu(menu)) return;
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	if (std::find(s.menu_bar.begin(), s.menu_bar.end(), menu) != s.menu_bar.end()
	    || std::find(s.hierarchical.begin(), s.hierarchical.end(), menu) != s.hierarchical.end())
		return;  // already in the list
	// Order has no meaning for these, so the menu goes at the end. Its own id is what links it to
	// a parent item.
	if (beforeID == hierMenu) {
		s.hierarchical.push_back(menu);
		return;
	}
	// Inserting before id 2 in a bar of 1, 2, 3 gives 1, new, 2, 3. An id that is not in the bar
	// leaves the iterator at the end, so the menu is appended, as it is for 0.
	auto it = std::find_if(s.menu_bar.begin(), s.menu_bar.end(), [beforeID](MenuRef m) { return m->id == beforeID; });
	s.menu_bar.insert(beforeID == 0 ? s.menu_bar.end() : it, menu);
}

void DeleteMenu(MenuID menuID)
{
	if (MenuRef m = GetMenuHandle(menuID)) remove_from_list(m);
}

// Finds inserted menus only; one fresh from NewMenu is not found yet. If a hierarchical menu and a
// bar menu share an id, the hierarchical one wins.
MenuRef GetMenuHandle(MenuID menuID)
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	for (auto* list : {&s.hierarchical, &s.menu_bar})
		for (MenuRef m : *list)
			if (m->id == menuID) return m;
	return nullptr;
}

void CalcMenuSize(MenuRef menu)
{
	if (!is_menu(menu)) return;
	const standin::menus::ShownMenu d = standin::menus::describe(menu);
	int width = 0;
	for (const auto& it : d.items) {
		const int w = standin::cg::text_width(it.text.data(), it.text.size());
		width = std::max(width, w);
	}
	// Room for the mark on the left and the sub-menu arrow or command key on the right.
	menu->width = SInt16(std::max(width + 20 + 30, 64));
	int height = 0;
	for (const auto& it : d.items) height += standin::menus::item_height(it);
	// The 8 is padding, of which item_top puts 4 above the first item. Two plain items and a
	// separator give 18 + 18 + 9 + 8 = 53.
	menu->height = SInt16(height + 8);
}

SInt16 GetMenuHeight(MenuRef menu) { return is_menu(menu) ? menu->height : SInt16(0); }
SInt16 GetMenuWidth(MenuRef menu) { return is_menu(menu) ? menu->width : SInt16(0); }

SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem)
{
	if (!is_menu(menu)) return 0;
	// Must come before collect, which copies the width and height into the PopUp.
	CalcMenuSize(menu);
	standin::menus::PopUp p;
	p.top = top;
	p.left = left;
	p.item = popUpItem;
	collect(menu, p.menus);
	MenuState& s = ms();
	// Its kind is not set until an entry is copied in, so it is read only when scripted is true.
	Script script;
	bool scripted = false;
	{
		// Held just long enough to take one entry. The choice itself is made without the lock, so
		// a slow responder or a display's modal menu does not hold up other threads that need the
		// menu lists.
		std::lock_guard<std::recursive_mutex> g(s.lock);
		if (!s.script.empty()) {
			script = s.script.front();
			s.script.pop_front();
			scripted = true;
		}
	}
	if (scripted) {
		p.how = "script";
		switch (script.kind) {
		case Script::PATH: p.result = standin::menus::resolve(p, script.path); break;
		case Script::NUMBERS: p.result = choose_numbers(p, script.numbers); break;
		case Script::DISMISS: p.result = 0; break;
		case Script::RESPONDER: p.result = script.responder ? script.responder(p) : 0; break;
		}
	} else if (standin::windows::BackEnd* b = standin::windows::get_back_end()) {
		p.how = "display";
		p.result = b->pop_up_menu(menu, top, left, popUpItem);
	} else {
		p.how = "dismissed";
		PLATFORM_LOG_INFO("PopUpMenuSelect: menu %d at (%d, %d) with no scripted choice: dismissed", int(menu->id),
		                  int(left), int(top));
	}
	PLATFORM_LOG_DEBUG("PopUpMenuSelect: menu %d answered 0x%d", int(menu->id), int(p.result));
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		// Recorded after the answer is known, so a responder that calls popups() does not see its
		// own pop-up there yet.
		s.popups.push_back(p);
	}
	return p.result;
}

namespace standin {
namespace menus {

// Returns a copy, so a recorded PopUp keeps showing the menu as it was when it opened, even after
// the menu is changed or disposed. An unknown menu gives a default ShownMenu.
ShownMenu describe(MenuRef menu)
{
	ShownMenu d;
	if (!is_menu(menu)) return d;
	d.id = menu->id;
	d.title = menu->title;
	d.enabled = menu->enabled;
	d.items = menu->items;
	d.width = menu->width;
	d.height = menu->height;
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	d.in_menu_list = std::find(s.hierarchical.begin(), s.hierarchical.end(), menu) != s.hierarchical.end()
	                 || std::find(s.menu_bar.begin(), s.menu_bar.end(), menu) != s.menu_bar.end();
	return d;
}

SInt16 item_height(const ShownItem& item) { return item.separator ? 9 : 18; }

// Offset of an item from the top of the menu, counting from 1. After a plain item and a separator,
// item 3 starts at 4 + 18 + 9 = 31. One past the last item gives the bottom edge of the last.
SInt16 item_top(const ShownMenu& menu, int item)
{
	int y = 4;
	for (int i = 1; i < item && size_t(i) <= menu.items.size(); ++i) y += item_height(menu.items[size_t(i) - 1]);
	return SInt16(y);
}

const ShownMenu* PopUp::find(MenuID id) const
{
	for (const auto& m : menus)
		if (m.id == id) return &m;
	return nullptr;
}

// Turns a path of item texts into item numbers and leaves the enabled and sub-menu checks to
// choose_numbers. Texts must match exactly, and the first match in a menu wins, so a disabled item
// hides a later one with the same text and the answer is 0.
SInt32 resolve(const PopUp& popup, const std::vector<std::string>& path)
{
	if (popup.menus.empty() || path.empty()) return 0;
	std::vector<int> numbers;
	const ShownMenu* m = &popup.menus.front();
	for (size_t i = 0; i < path.size(); ++i) {
		if (m == nullptr) return 0;
		int found = 0;
		for (size_t n = 0; n < m->items.size(); ++n)
			if (!m->items[n].separator && m->items[n].text == path[i]) {
				found = int(n) + 1;
				break;
			}
		if (found == 0) {
			PLATFORM_LOG_INFO("PopUpMenuSelect: no entry '%s' in menu %d", path[i].c_str(), int(m->id));
			return 0;
		}
		numbers.push_back(found);
		// Null when the item has no collected sub-menu. That matters only if the path goes on, in
		// which case the next turn answers 0.
		m = popup.find(m->items[size_t(found) - 1].submenu);
	}
	return choose_numbers(popup, numbers);
}

void push_choice(const std::vector<std::string>& path)
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// Queued as text and resolved when the pop-up opens, so the menu need not exist yet. Entries
	// are used in the order they were pushed, one for each pop-up.
	s.script.push_back(Script{Script::PATH, path, {}, nullptr});
}

void push_choice_at(const std::vector<int>& items)
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.script.push_back(Script{Script::NUMBERS, {}, items, nullptr});
}

void push_dismiss()
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.script.push_back(Script{Script::DISMISS, {}, {}, nullptr});
}

void push_responder(std::function<SInt32(const PopUp&)> responder)
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// Called with the collected menus and the position; what it returns becomes the answer
	// unchecked. An empty function answers 0.
	s.script.push_back(Script{Script::RESPONDER, {}, {}, std::move(responder)});
}

void clear_script()
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// Drops the choices still waiting; the record of past pop-ups has its own clear_popups.
	s.script.clear();
}

size_t script_size()
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// Counts the entries no pop-up has taken yet, so a test can tell whether its whole script was
	// used.
	return s.script.size();
}

std::vector<PopUp> popups()
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return s.popups;
}

void clear_popups()
{
	MenuState& s = ms();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.popups.clear();
}

}  // namespace menus
}  // namespace standin
