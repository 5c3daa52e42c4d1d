// Menu Manager stand-in: item text with its metacharacters, the menu list, sizes and scripted
// pop-up answers.
#include "platform/windows/Menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds a Pascal string: a length byte, then the characters with no terminator, so "More" becomes
// 4, M, o, r, e. The text may have at most 255 characters.
void append(MenuRef m, const std::string& text)
{
	Str255 s;
	s[0] = static_cast<unsigned char>(text.size());
	std::memcpy(s + 1, text.data(), text.size());
	AppendMenu(m, s);
}

MenuRef new_menu(MenuID id)
{
	const unsigned char empty[1] = {0};
	return NewMenu(id, empty);
}

// The script and the recorded pop-ups live outside the fixture, so SetUp clears both to keep one
// test's answers and counts out of the next.
class MenusTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin::menus::clear_script();
		standin::menus::clear_popups();
	}
	void TearDown() override
	{
		for (MenuRef m : made) {
			// The id is read from the menu, so this has to come before the menu is disposed.
			DeleteMenu(GetMenuID(m));
			DisposeMenu(m);
		}
		standin::menus::clear_script();
	}
	// TearDown disposes what is made here, so a test that disposes a menu itself takes it from
	// new_menu() instead.
	MenuRef make(MenuID id)
	{
		MenuRef m = new_menu(id);
		made.push_back(m);
		return m;
	}
	std::vector<MenuRef> made;
};

}  // namespace

TEST_F(MenusTest, ItemTextIsReadWithTheMenuManagersMetacharacters)
{
	MenuRef m = make(300);
	struct Case {
		std::string text;
		std::string shown;
		bool enabled;
		bool separator;
		unsigned char mark;
		unsigned char cmd;
		UInt8 style;
	};
	// Each case must yield exactly one item, as the loop below pairs cases and items by index. The
	// literal is split after \xDA because the c would otherwise be read as another hex digit.
	const Case cases[] = {
		{"Plain", "Plain", true, false, 0, 0, 0},
		{"(-", "", false, true, 0, 0, 0},
		{"-leading hyphen", "", false, true, 0, 0, 0},
		{"\xD1"
	     "leading dash",
	     "\xD1"
	     "leading dash",
	     true, false, 0, 0, 0},
		{"(Greyed", "Greyed", false, false, 0, 0, 0},
		{"Check!\x12", "Check", true, false, 18, 0, 0},
		{"Save/S", "Save", true, false, 0, 'S', 0},
		{"<U   Caption", "   Caption", true, false, 0, 0, 4},
		{"[a]|b\xDA"
	     "c",
	     "[a]|b\xDA"
	     "c",
	     true, false, 0, 0, 0},
	};
	for (const Case& c : cases) append(m, c.text);
	// A semicolon splits an entry in two.
	append(m, "one;two");
	// Nine cases and the two halves of "one;two". The assertion also guards the indexing below.
	ASSERT_EQ(11, CountMenuItems(m));
	const standin::menus::ShownMenu d = standin::menus::describe(m);
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
		SCOPED_TRACE(cases[i].text);
		const standin::menus::ShownItem& it = d.items[i];
		EXPECT_EQ(cases[i].shown, it.text);
		EXPECT_EQ(cases[i].enabled, it.enabled);
		EXPECT_EQ(cases[i].separator, it.separator);
		EXPECT_EQ(cases[i].mark, it.mark);
		EXPECT_EQ(cases[i].cmd, it.cmd);
		EXPECT_EQ(cases[i].style, it.style);
	}
	EXPECT_EQ("one", d.items[9].text);
	EXPECT_EQ("two", d.items[10].text);
	Str255 text;
	// Item numbers count from 1, so 7 is cases[6], "Save/S", read back without its command key.
	GetMenuItemText(m, 7, text);
	EXPECT_EQ("Save", std::string(reinterpret_cast<char*>(text + 1), text[0]));
}

TEST_F(MenusTest, MenuListAndSizes)
{
	EXPECT_EQ(nullptr, GetMenuHandle(301));
	MenuRef m = make(301);
	EXPECT_EQ(nullptr, GetMenuHandle(301));  // made, but not in the list
	InsertMenu(m, hierMenu);
	EXPECT_EQ(m, GetMenuHandle(301));
	EXPECT_EQ(301, GetMenuID(m));
	append(m, "A;B;(-;C");
	CalcMenuSize(m);
	// Three text entries at 18, the separator at 9, and 8 more: 71.
	EXPECT_EQ(3 * 18 + 9 + 8, GetMenuHeight(m));
	EXPECT_GE(GetMenuWidth(m), 64);
	DeleteMenu(301);
	EXPECT_EQ(nullptr, GetMenuHandle(301));
	// Disposing also leaves the list.
	MenuRef n = new_menu(302);
	InsertMenu(n, hierMenu);
	DisposeMenu(n);
	EXPECT_EQ(nullptr, GetMenuHandle(302));
}

TEST_F(MenusTest, PopUpAnswersFromTheScript)
{
	MenuRef root = make(2);
	MenuRef sub = make(3);
	append(sub, "Deep one");
	append(sub, "Deep two");
	DisableMenuItem(sub, 2);
	InsertMenu(sub, hierMenu);
	append(root, "First");
	append(root, "More");
	// With hMenuCmd as its command, the item's mark is taken as a menu id, not as a character to
	// show. The id is looked up among the inserted menus.
	SetItemCmd(root, 2, hMenuCmd);
	SetItemMark(root, 2, 3);  // the sub-menu's id
	append(root, "Checked");
	CheckMenuItem(root, 3, true);
	InsertMenu(root, hierMenu);

	// Answers are used up in the order pushed, one for each PopUpMenuSelect call, so these lines
	// and the expectations below must stay in step.
	standin::menus::push_choice({"First"});
	standin::menus::push_choice({"More", "Deep one"});
	standin::menus::push_choice({"More", "Deep two"});  // disabled: nothing
	standin::menus::push_choice({"More"});  // a sub-menu's entry is no choice
	standin::menus::push_choice({"Missing"});
	// Chooses by item number, counted from 1: the third entry, "Checked".
	standin::menus::push_choice_at({3});
	standin::menus::push_dismiss();
	standin::menus::PopUp seen;
	standin::menus::push_responder([&seen](const standin::menus::PopUp& p) {
		seen = p;
		return standin::menus::resolve(p, {"More", "Deep one"});
	});
	// The answer holds the menu's id in the high 16 bits and the item number in the low 16. "Deep
	// one" is item 1 of menu 3, so it gives 0x00030001, with the sub-menu's id and not the root's.
	EXPECT_EQ(0x00020001, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0x00030001, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0x00020003, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0, PopUpMenuSelect(root, 100, 200, 0));
	EXPECT_EQ(0x00030001, PopUpMenuSelect(root, 463, 17, 0));
	EXPECT_EQ(0u, standin::menus::script_size());
	// What the responder was shown: the position, the menu and its sub-menu with their entries.
	EXPECT_EQ(463, seen.top);
	EXPECT_EQ(17, seen.left);
	ASSERT_EQ(2u, seen.menus.size());
	EXPECT_EQ(2, seen.menus[0].id);
	EXPECT_EQ(3, seen.menus[0].items[1].submenu);
	EXPECT_EQ(checkMark, seen.menus[0].items[2].mark);
	EXPECT_EQ(3, seen.menus[1].id);
	EXPECT_FALSE(seen.menus[1].items[1].enabled);
	// Without a script (and without a display) the pop-up is dismissed, and recorded.
	EXPECT_EQ(0, PopUpMenuSelect(root, 1, 2, 0));
	const std::vector<standin::menus::PopUp> all = standin::menus::popups();
	// Eight scripted calls and the one without a script; dismissed pop-ups and those with no valid
	// choice are recorded too.
	ASSERT_EQ(9u, all.size());
	EXPECT_EQ("script", all[0].how);
	EXPECT_EQ("dismissed", all[8].how);
	// A disabled menu chooses nothing.
	DisableMenuItem(root, 0);
	standin::menus::push_choice({"First"});
	EXPECT_EQ(0, PopUpMenuSelect(root, 1, 2, 0));
}
