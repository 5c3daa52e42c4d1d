// The menu model: item ids, copies and assignment, list edits, the item search, and a pop-up
// asked for by a button's listener that runs the chosen item's listener.
#include "reviru_ctl/CtlTestKit.h"

#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/MenuListenerInterface.h"
#include "lib/reviru/PushButton.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace reviru;
using namespace ctl_test;

namespace {

class CountingMenuListener : public MenuListenerInterface {
public:
	int nbr_act = 0;
	int answer = 7;

protected:
	int do_act() override
	{
		++nbr_act;
		return answer;
	}
};

}  // namespace

TEST(MenuItem, IdsFollowConstructionCopiesTakeNewOnesAssignmentKeepsIt)
{
	MenuItem a("A", true, false, true);
	MenuItem b;
	MenuItem c("C", false, true, false);
	EXPECT_EQ(b.get_id(), a.get_id() + 1);
	EXPECT_EQ(c.get_id(), a.get_id() + 2);
	EXPECT_GE(a.get_id(), 1);

	CountingMenuListener listener;
	a.set_listener(listener);
	a.set_visible(false);
	EXPECT_EQ(listener.use_item(), &a);

	const MenuItem copy(a);
	EXPECT_EQ(copy.get_id(), a.get_id() + 3);
	EXPECT_EQ(copy.get_label(), "A");
	EXPECT_FALSE(copy.is_visible());
	EXPECT_TRUE(copy.is_disable());
	EXPECT_FALSE(copy.is_checkable());
	EXPECT_TRUE(copy.is_checked());
	EXPECT_EQ(copy.use_listener(), &listener);

	const int b_id = b.get_id();
	b = a;
	EXPECT_EQ(b.get_id(), b_id);
	EXPECT_EQ(b.get_label(), "A");
	EXPECT_FALSE(b.is_visible());
	EXPECT_TRUE(b.is_disable());
	EXPECT_FALSE(b.is_checkable());
	EXPECT_TRUE(b.is_checked());
	EXPECT_EQ(b.use_listener(), &listener);
	// The listener still serves the item it was given to.
	EXPECT_EQ(listener.use_item(), &a);

	// Defaults of a new item, and the next id after the copy.
	const MenuItem d;
	EXPECT_EQ(d.get_id(), a.get_id() + 4);
	EXPECT_EQ(d.get_label(), "");
	EXPECT_TRUE(d.is_visible());
	EXPECT_FALSE(d.is_disable());
	EXPECT_TRUE(d.is_checkable());
	EXPECT_FALSE(d.is_checked());
	EXPECT_EQ(d.use_listener(), nullptr);
}

TEST(MenuItem, ListenerActsAndCopiesServeTheSameItem)
{
	MenuItem item("Go", false, true, false);
	CountingMenuListener listener;
	item.set_listener(listener);
	EXPECT_EQ(item.use_listener()->act(), 7);
	EXPECT_EQ(listener.nbr_act, 1);

	const CountingMenuListener copy(listener);
	EXPECT_EQ(copy.use_item(), &item);
}

TEST(MenuNode, LabelsVisibilityAndDelimiters)
{
	MenuNodeInterface node(nullptr);
	EXPECT_EQ(node.get_label(), "");
	node.set_label("Plain");
	EXPECT_EQ(node.get_label(), "Plain");
	node.set_label(nullptr);
	EXPECT_EQ(node.get_label(), "");

	const MenuDelimiter line;
	const MenuDelimiter caption("Mapping");
	EXPECT_EQ(line.get_label(), "");
	EXPECT_EQ(caption.get_label(), "Mapping");
	EXPECT_TRUE(caption.is_visible());

	MenuList list("Sub");
	EXPECT_EQ(list.get_label(), "Sub");
	EXPECT_FALSE(list.is_checked());
	list.set_check(true);
	EXPECT_TRUE(list.is_checked());
}

TEST(MenuList, EditsReturnTheNewSizeAndEraseEveryOccurrence)
{
	MenuItem a("A", false, true, false);
	MenuItem b("B", false, true, false);
	MenuDelimiter sep;
	MenuList sub("Sub");
	MenuList list;

	EXPECT_EQ(list.push_back(a), 1);
	EXPECT_EQ(list.push_back(sep), 2);
	EXPECT_EQ(list.push_back(a), 3);
	EXPECT_EQ(list.insert(b, 1), 4);  // a b sep a
	EXPECT_EQ(list.insert(sub, 99), 5);  // past the end appends
	EXPECT_EQ(list.insert(sub, -3), 6);  // before the first
	EXPECT_EQ(&list.use_node(0), &sub);
	EXPECT_EQ(&list.use_node(2), &b);
	EXPECT_EQ(&list.use_node(5), &sub);

	EXPECT_EQ(list.erase(a), 4);  // both occurrences: sub b sep sub
	EXPECT_EQ(&list.use_node(1), &b);
	EXPECT_EQ(&list.use_node(2), &sep);
	EXPECT_EQ(list.erase(a), 4);  // absent: nothing
	EXPECT_EQ(list.erase(0), 3);  // b sep sub
	EXPECT_EQ(list.erase(3), 3);  // outside: nothing
	EXPECT_EQ(list.erase(-1), 3);
	EXPECT_EQ(&list.use_node(0), &b);
	EXPECT_THROW(list.use_node(3), std::out_of_range);
	EXPECT_THROW(static_cast<const MenuList&>(list).use_node(-1), std::out_of_range);

	list.clear();
	EXPECT_EQ(list.get_size(), 0);
	// Nothing was deleted.
	EXPECT_EQ(a.get_label(), "A");
	EXPECT_EQ(sub.get_label(), "Sub");
}

TEST(MenuList, FindWalksSubListsDepthFirst)
{
	MenuItem top("Top", false, true, false);
	MenuItem deep("Deep", false, true, false);
	MenuItem deeper("Deeper", true, true, true);
	MenuItem elsewhere("Elsewhere", false, true, false);
	MenuDelimiter sep("Caption");
	MenuList inner("Inner");
	MenuList middle("Middle");
	MenuList root;

	inner.push_back(deeper);
	middle.push_back(sep);
	middle.push_back(inner);
	middle.push_back(deep);
	root.push_back(top);
	root.push_back(middle);
	root.push_back(deep);

	EXPECT_EQ(root.find_item(top.get_id()), &top);
	EXPECT_EQ(root.find_item(deep.get_id()), &deep);
	EXPECT_EQ(root.find_item(deeper.get_id()), &deeper);
	// Disabled and invisible items are found as well: the search is about the model.
	deeper.set_visible(false);
	EXPECT_EQ(root.find_item(deeper.get_id()), &deeper);
	EXPECT_EQ(root.find_item(elsewhere.get_id()), nullptr);
	EXPECT_EQ(root.find_item(0), nullptr);
	EXPECT_EQ(inner.find_item(top.get_id()), nullptr);

	// A list holding one of its ancestors ends the search instead of looping.
	inner.push_back(root);
	inner.push_back(inner);
	EXPECT_EQ(root.find_item(elsewhere.get_id()), nullptr);
	EXPECT_EQ(inner.find_item(top.get_id()), &top);
}

// The road of a setup button: its listener asks for the pop-up through the button, the window
// hands the request to its menu, and the menu runs the chosen item's listener before begin
// returns.
TEST_F(WindowFixture, ButtonListenerPopsUpAMenuWhoseChoiceActs)
{
	MenuItem first("First", false, true, false);
	MenuItem second("Second", false, true, true);
	MenuList sub("More");
	MenuList menu;
	CountingMenuListener first_listener;
	CountingMenuListener second_listener;
	first.set_listener(first_listener);
	second.set_listener(second_listener);
	sub.push_back(second);
	menu.push_back(first);
	menu.push_back(sub);

	PushButton button;
	button.set_transition_time(0);
	EventListener listener;
	int request_answer = 99;
	listener.on_event = [&](long id, void*) {
		if (id == 0) {
			MenuRequest msg(menu, Coord2D(3, 4));
			request_answer = button.send_message(msg);
		}
	};
	button.set_listener(&listener);
	Placed placed(root, button, Coord2D(20, 20), Coord2D(18, 20));

	reviru_test::TestMenu& popup = window.use_test_menu();
	int act_answer = -1;
	popup.choice = [&]() {
		MenuItem* item_ptr = Menu::find_item(*popup.use_menu_data(), second.get_id());
		ASSERT_NE(item_ptr, nullptr);
		act_answer = item_ptr->use_listener()->act();
	};
	EXPECT_EQ(window.press(Coord2D(25, 25)), 1);
	EXPECT_EQ(request_answer, 0);
	EXPECT_EQ(popup.nbr_begin, 1);
	EXPECT_EQ(popup.nbr_stop, 1);
	ASSERT_EQ(popup.pos_arr.size(), 1u);
	EXPECT_EQ(popup.pos_arr[0], Coord2D(3, 4));
	EXPECT_EQ(popup.use_menu_data(), &menu);
	EXPECT_EQ(act_answer, 7);
	EXPECT_EQ(second_listener.nbr_act, 1);
	EXPECT_EQ(first_listener.nbr_act, 0);
}
