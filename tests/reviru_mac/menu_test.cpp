// Pop-up menus on the Menu Manager stand-in: the native tree built from the menu model (ids,
// numbering, marks, separators, captions, converted labels), the choice that runs the item's
// listener, the place the menu pops up, and the teardown.
#include "MacTestKit.h"

#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/MenuListenerInterface.h"
#include "lib/reviru/reviru_mac/MenuMachO.h"

#include "platform/quickdraw/QuickDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mac_test::Host;
using mac_test::Probe;
using reviru::Coord2D;
using reviru::MenuDelimiter;
using reviru::MenuItem;
using reviru::MenuList;
using reviru::MenuMachO;

namespace {

class CountingListener : public reviru::MenuListenerInterface {
public:
	explicit CountingListener(std::vector<std::string>& log)
	: _log(log)
	{}

protected:
	int do_act() override
	{
		_log.push_back(use_item()->get_label());
		return 7;
	}

private:
	std::vector<std::string>& _log;
};

std::string bytes(std::initializer_list<int> b)
{
	std::string s;
	for (int c : b) {
		s.push_back(char(c));
	}
	return s;
}

class MenuMachOTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		mac_test::reset_platform();
		host.reset(new Host(true));
		button = &host->add_probe(Coord2D(40, 50), Coord2D(30, 20));
		ASSERT_EQ(0, host->open());
	}
	void TearDown() override
	{
		host.reset();
		mac_test::reset_platform();
	}

	// The pop-up asked for by a press on the button at window position (x, y); the answer of the
	// request.
	int pop_up(MenuList& list, int x = 50, int y = 60, Coord2D offset = Coord2D(0, 0))
	{
		int answer = -99;
		button->on_click = [&](reviru::MouseClick& click) {
			if (click.get_state() != reviru::MouseMessage::MouseState_NONE) {
				reviru::MenuRequest req(list, offset);
				answer = button->send_up(req);
			}
		};
		standin::input::mouse_down(host->global(x, y));
		standin::input::mouse_up(host->global(x, y));
		button->on_click = nullptr;
		return answer;
	}
	MenuMachO& menu() { return host->win.use_menu_macho(); }

	std::unique_ptr<Host> host;
	Probe* button = nullptr;
	std::vector<std::string> acted;
};

TEST_F(MenuMachOTest, ChosenItemRunsItsListener)
{
	MenuItem a("Alpha", false, true, false);
	MenuItem b("Beta", false, true, false);
	MenuItem c("Gamma", false, true, false);
	CountingListener la(acted), lb(acted), lc(acted);
	a.set_listener(la);
	b.set_listener(lb);
	c.set_listener(lc);
	MenuList list;
	list.push_back(a);
	list.push_back(b);
	list.push_back(c);

	standin::menus::push_choice({"Beta"});
	EXPECT_EQ(0, pop_up(list));
	EXPECT_EQ(std::vector<std::string>{"Beta"}, acted);
	ASSERT_EQ(1u, standin::menus::popups().size());
	const standin::menus::PopUp shown = standin::menus::popups()[0];
	ASSERT_EQ(1u, shown.menus.size());
	EXPECT_EQ(2, shown.menus[0].id);  // the first free id from 2
	ASSERT_EQ(3u, shown.menus[0].items.size());
	EXPECT_EQ("Gamma", shown.menus[0].items[2].text);
	// At the mouse, 5 pixels up and left.
	const CGPoint m = host->global(50, 60);
	EXPECT_EQ(SInt16(m.y - 5), shown.top);
	EXPECT_EQ(SInt16(m.x - 5), shown.left);
	EXPECT_EQ(0, shown.item);
	// Torn down afterwards.
	EXPECT_EQ(nullptr, GetMenuHandle(2));
	EXPECT_TRUE(menu().get_choice_map().empty());

	// Dismissed: no listener, still answered 0.
	acted.clear();
	standin::menus::push_dismiss();
	EXPECT_EQ(0, pop_up(list));
	EXPECT_TRUE(acted.empty());
	// An item without a listener does nothing.
	MenuItem d("Delta", false, true, false);
	list.push_back(d);
	standin::menus::push_choice({"Delta"});
	EXPECT_EQ(0, pop_up(list));
	EXPECT_TRUE(acted.empty());
	// The request's position is added to the mouse's.
	standin::menus::push_dismiss();
	pop_up(list, 50, 60, Coord2D(30, -20));
	EXPECT_EQ(SInt16(m.y - 25), standin::menus::popups().back().top);
	EXPECT_EQ(SInt16(m.x + 25), standin::menus::popups().back().left);
}

// Invisible nodes are left out and not counted; the choice code is menu id << 16 | entry.
TEST_F(MenuMachOTest, InvisibleNodesAreNotCounted)
{
	MenuItem a("First", false, true, false);
	MenuItem hidden("Hidden", false, true, false);
	MenuItem third("Third", false, true, false);
	CountingListener l1(acted), l2(acted), l3(acted);
	a.set_listener(l1);
	hidden.set_listener(l2);
	third.set_listener(l3);
	hidden.set_visible(false);
	MenuList list;
	list.push_back(a);
	list.push_back(hidden);
	list.push_back(third);

	std::map<int, int> seen_map;
	standin::menus::push_responder([&](const standin::menus::PopUp& p) {
		seen_map = menu().get_choice_map();
		return SInt32((p.menus[0].id << 16) | 2);
	});
	pop_up(list);
	EXPECT_EQ(std::vector<std::string>{"Third"}, acted);
	const std::map<int, int> want = {{2 * 65536 + 1, a.get_id()}, {2 * 65536 + 2, third.get_id()}};
	EXPECT_EQ(want, seen_map);
	ASSERT_EQ(2u, standin::menus::popups()[0].menus[0].items.size());
}

// Sub-menus take the following free ids depth first; an id in use is skipped; the entry of a
// sub-menu carries its id in the mark, so a checked sub-list shows no check mark.
TEST_F(MenuMachOTest, SubMenusMarksAndIds)
{
	const unsigned char title[] = {0};
	MenuRef taken = NewMenu(3, title);
	InsertMenu(taken, hierMenu);

	MenuItem top("Top", false, true, true);
	MenuItem greyed_checked("Greyed", true, true, true);
	MenuItem deep("Deep", false, true, false);
	MenuItem leaf("Leaf", false, true, false);
	CountingListener ld(acted), ll(acted);
	deep.set_listener(ld);
	leaf.set_listener(ll);
	MenuList sub_a("Sub A");
	MenuList sub_b("Sub B");
	MenuList sub_c("Sub C");
	sub_a.set_check(true);
	sub_b.push_back(deep);
	sub_a.push_back(sub_b);
	sub_c.push_back(leaf);
	MenuList list;
	list.push_back(top);
	list.push_back(sub_a);
	list.push_back(greyed_checked);
	list.push_back(sub_c);

	standin::menus::push_choice({"Sub A", "Sub B", "Deep"});
	EXPECT_EQ(0, pop_up(list));
	EXPECT_EQ(std::vector<std::string>{"Deep"}, acted);
	const standin::menus::PopUp p = standin::menus::popups()[0];
	ASSERT_EQ(4u, p.menus.size());
	const standin::menus::ShownMenu& root = p.menus[0];
	EXPECT_EQ(2, root.id);
	ASSERT_EQ(4u, root.items.size());
	EXPECT_EQ(checkMark, root.items[0].mark);
	EXPECT_TRUE(root.items[0].enabled);
	// Sub A (id 4: 3 is taken), its Sub B (5), then Sub C (6).
	EXPECT_EQ(hMenuCmd, root.items[1].cmd);
	EXPECT_EQ(4, root.items[1].submenu);
	EXPECT_EQ(4, root.items[1].mark);  // the link, not a check mark
	EXPECT_EQ(checkMark, root.items[2].mark);
	EXPECT_FALSE(root.items[2].enabled);
	EXPECT_EQ(6, root.items[3].submenu);
	ASSERT_NE(nullptr, p.find(5));
	EXPECT_EQ("Deep", p.find(5)->items[0].text);
	for (MenuID id : {2, 4, 5, 6}) {
		EXPECT_EQ(nullptr, GetMenuHandle(id)) << id;
	}
	EXPECT_EQ(taken, GetMenuHandle(3));
	DeleteMenu(3);
	DisposeMenu(taken);

	acted.clear();
	standin::menus::push_choice({"Sub C", "Leaf"});
	pop_up(list);
	EXPECT_EQ(std::vector<std::string>{"Leaf"}, acted);
	EXPECT_EQ(5, standin::menus::popups()[1].menus[0].items[3].submenu);
}

TEST(MenuLabels, ConversionLeavesNoMetacharacterActing)
{
	struct Row {
		std::string in;
		std::string out;
	};
	const Row rows[] = {
		{"plain", "plain"},
		{"a/b", bytes({'a', 0xDA, 'b'})},
		{"(x)", "[x]"},
		{"Hi!", "Hi|"},
		{"a;b", "a:b"},
		{"-6 dB", bytes({0xD1, '6', ' ', 'd', 'B'})},
		{"<B", bytes({0xDC, 'B'})},
		{"x^2", bytes({'x', 6, '2'})},
		{"two\nlines\r", "two lines "},
		{bytes({0xA5, 0x80}), bytes({0xA5, 0x80})},
	};
	for (const Row& r : rows) {
		Str255 out;
		MenuMachO::convert_to_menu_str(out, r.in);
		EXPECT_EQ(r.out, std::string(reinterpret_cast<const char*>(out + 1), out[0])) << r.in;
	}
	Str255 out;
	MenuMachO::convert_to_menu_str(out, std::string(300, 'z'));
	EXPECT_EQ(255, out[0]);
	EXPECT_EQ('z', out[255]);
}

// Labels show as written: one entry each, no separator line, not disabled, no style.
TEST_F(MenuMachOTest, LabelsShowAsWritten)
{
	MenuItem slash("In/Out (dB); more", false, true, false);
	MenuItem dash("-12 dB", false, true, false);
	MenuItem bang("Go!<B", false, true, false);
	MenuList list;
	list.push_back(slash);
	list.push_back(dash);
	list.push_back(bang);
	standin::menus::push_dismiss();
	pop_up(list);
	const standin::menus::ShownMenu m = standin::menus::popups()[0].menus[0];
	ASSERT_EQ(3u, m.items.size());
	EXPECT_EQ(bytes({'I', 'n', 0xDA, 'O', 'u', 't', ' ', '[', 'd', 'B', ']', ':', ' ', 'm', 'o', 'r', 'e'}), m.items[0].text);
	EXPECT_FALSE(m.items[1].separator);
	EXPECT_TRUE(m.items[1].enabled);
	EXPECT_EQ(bytes({0xD1, '1', '2', ' ', 'd', 'B'}), m.items[1].text);
	EXPECT_EQ(bytes({'G', 'o', '|', 0xDC, 'B'}), m.items[2].text);
	EXPECT_EQ(0, m.items[2].style);
	EXPECT_EQ(0, m.items[2].mark);
}

// Separators and captions: a caption is underlined, disabled and pushed towards 180 pixels with
// spaces of the system font; one wider than that gets none.
TEST_F(MenuMachOTest, SeparatorsAndCaptions)
{
	MenuItem a("A", false, true, false);
	MenuDelimiter line;
	MenuDelimiter caption("Mapping");
	const std::string wide_label(40, 'W');
	MenuDelimiter wide(wide_label.c_str());
	MenuDelimiter odd("Keys; notes");
	MenuItem b("B", false, true, false);
	CountingListener lb(acted);
	b.set_listener(lb);
	MenuList list;
	for (reviru::MenuNodeInterface* n : std::vector<reviru::MenuNodeInterface*>{&a, &line, &caption, &wide, &odd, &b}) {
		list.push_back(*n);
	}

	// The current port's text settings are put back.
	SetPortWindowPort(host->native);
	TextFont(applFont);
	TextSize(9);
	standin::menus::push_choice_at({6});
	pop_up(list);
	EXPECT_EQ(std::vector<std::string>{"B"}, acted);  // a caption with a semicolon is one entry
	GrafPtr port = nullptr;
	GetPort(&port);
	EXPECT_EQ(applFont, GetPortTextFont(port));
	EXPECT_EQ(9, GetPortTextSize(port));

	const standin::menus::ShownMenu m = standin::menus::popups()[0].menus[0];
	ASSERT_EQ(6u, m.items.size());
	EXPECT_TRUE(m.items[1].separator);
	EXPECT_FALSE(m.items[1].enabled);

	SetPortWindowPort(host->native);
	TextFont(systemFont);
	TextSize(0);
	TextFace(normal);
	const unsigned char label[] = {7, 'M', 'a', 'p', 'p', 'i', 'n', 'g'};
	const unsigned char space[] = {1, ' '};
	const int n = (180 - StringWidth(label)) / StringWidth(space);
	ASSERT_GT(n, 0);
	EXPECT_EQ(std::string(size_t(n), ' ') + "Mapping", m.items[2].text);
	EXPECT_EQ(underline, m.items[2].style);
	EXPECT_FALSE(m.items[2].enabled);
	EXPECT_FALSE(m.items[2].separator);
	EXPECT_EQ(wide_label, m.items[3].text);
	EXPECT_EQ(underline, m.items[3].style);
	EXPECT_NE(std::string::npos, m.items[4].text.find("Keys: notes"));
}

// A menu that would pass the bottom of the main screen is moved up to end there.
TEST_F(MenuMachOTest, MenuStaysAboveTheBottomOfTheScreen)
{
	standin::cg::set_main_display_size(1024, 768);
	std::vector<std::unique_ptr<MenuItem>> items;
	MenuList list;
	for (int i = 0; i < 16; ++i) {
		items.emplace_back(new MenuItem(("Item " + std::to_string(i)).c_str(), false, true, false));
		list.push_back(*items.back());
	}
	const CGPoint m = host->global(50, 60);
	standin::menus::push_dismiss();
	pop_up(list, 50, 60, Coord2D(0, 700 - int(m.y)));
	const standin::menus::PopUp p = standin::menus::popups()[0];
	const int height = p.menus[0].height;
	ASSERT_GT(700 - 5 + height, 768);
	EXPECT_EQ(768 - height, p.top);
	// One that fits stays where asked.
	standin::menus::push_dismiss();
	pop_up(list, 50, 60, Coord2D(0, 300 - int(m.y)));
	EXPECT_EQ(295, standin::menus::popups()[1].top);
	standin::cg::set_main_display_size(1440, 900);
}

// A list that holds itself must not build menus for ever.
TEST_F(MenuMachOTest, ListHoldingItselfShowsADisabledEntry)
{
	MenuItem a("A", false, true, false);
	CountingListener la(acted);
	a.set_listener(la);
	MenuList list("Self");
	list.push_back(a);
	list.push_back(list);
	standin::menus::push_choice({"A"});
	EXPECT_EQ(0, pop_up(list));
	EXPECT_EQ(std::vector<std::string>{"A"}, acted);
	const standin::menus::ShownMenu m = standin::menus::popups()[0].menus[0];
	ASSERT_EQ(2u, m.items.size());
	EXPECT_EQ("Self", m.items[1].text);
	EXPECT_FALSE(m.items[1].enabled);
	EXPECT_EQ(0, m.items[1].submenu);
	list.clear();
}

TEST_F(MenuMachOTest, RunWithoutAMenuAnswersMinusOne)
{
	Coord2D pos(10, 10);
	EXPECT_EQ(-1, menu().run(pos));
	reviru::MenuStop stop;
	EXPECT_EQ(-1, host->win.send_message(stop));
}

}  // namespace
