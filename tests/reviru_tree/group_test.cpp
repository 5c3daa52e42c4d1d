// Control groups: clicks reach the top-most control first and the child groups only when no
// control took them; every other message goes bottom up; edits stop walks; coordinates.
#include "reviru_tree/TreeProbes.h"

#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/RenderingBufferMem.h"

#include <gtest/gtest.h>

using namespace reviru;
using namespace reviru_test;

namespace {

MouseClick make_click(Coord2D pos)
{
	return MouseClick(Rect::make_point(pos), pos, MouseMessage::MouseState_MAIN, MouseMessage::AltKeys_NONE,
	                  MouseMessage::MouseState_NONE);
}

// A shown group at (100, 50) under an UpSink.
class GroupFixture : public ::testing::Test {
protected:
	GroupFixture()
	{
		group.set_father(&sink);
		ShowObject show(MessageDown::BROADCAST, true);
		group.send_message(show);
		group.refresh_coord(Coord2D(100, 50));
	}

	Log log;
	UpSink sink;
	CtrlGroupItem group;
};

}  // namespace

TEST_F(GroupFixture, ClickGoesToTheTopMostControlFirst)
{
	// Two overlapping controls; the one added last is on top.
	ProbeCtrl below(log, "below", Coord2D(0, 0), Coord2D(20, 20));
	ProbeCtrl above(log, "above", Coord2D(10, 10), Coord2D(20, 20));
	group.push_back(below);
	group.push_back(above);
	group.refresh_child_coord();

	const struct {
		Coord2D pos;
		int above_answer;
		Log expected;
		int result;
	} table[] = {
		{Coord2D(115, 65), 0, {"above:click", "below:click"}, 0},
		{Coord2D(115, 65), 1, {"above:click"}, 1},
		{Coord2D(105, 55), 1, {"below:click"}, 0},
		{Coord2D(125, 75), 0, {"above:click"}, 0},
		{Coord2D(135, 85), 1, {}, 0},
	};
	for (const auto& row : table) {
		log.clear();
		above.click_answer = row.above_answer;
		MouseClick click = make_click(row.pos);
		EXPECT_EQ(group.send_message(click), row.result);
		EXPECT_EQ(log, row.expected) << row.pos.x << "," << row.pos.y;
	}
	// A press activates the control it reaches.
	EXPECT_TRUE(above.is_activated());
}

TEST_F(GroupFixture, ClickNobodyTookGoesToChildGroupsLastAddedFirst)
{
	CtrlGroupItem first;
	CtrlGroupItem second;
	ProbeCtrl own(log, "own", Coord2D(0, 0), Coord2D(50, 50));
	ProbeCtrl in_first(log, "first", Coord2D(0, 0), Coord2D(50, 50));
	ProbeCtrl in_second(log, "second", Coord2D(0, 0), Coord2D(50, 50));
	first.push_back(in_first);
	second.push_back(in_second);
	group.push_back(first);
	group.push_back(second);
	group.push_back(own);
	group.refresh_child_coord();
	log.clear();

	MouseClick click = make_click(Coord2D(110, 60));
	EXPECT_EQ(group.send_message(click), 0);
	EXPECT_EQ(log, (Log{"own:click", "second:click", "first:click"}));

	// The second group's control takes it: the first group never sees it.
	in_second.click_answer = 3;
	log.clear();
	EXPECT_EQ(group.send_message(click), 3);
	EXPECT_EQ(log, (Log{"own:click", "second:click"}));

	// Taken by the group's own control: no child group sees it.
	own.click_answer = 1;
	log.clear();
	EXPECT_EQ(group.send_message(click), 1);
	EXPECT_EQ(log, (Log{"own:click"}));
}

TEST_F(GroupFixture, OtherMessagesGoBottomUpChildGroupsFirst)
{
	CtrlGroupItem child;
	ProbeCtrl own1(log, "own1");
	ProbeCtrl own2(log, "own2");
	ProbeCtrl inner(log, "inner");
	group.push_back(own1);
	child.push_back(inner);
	group.push_back(child);
	group.push_back(own2);
	group.refresh_child_coord();
	log.clear();

	RedrawBegin begin(MessageDown::BROADCAST);
	group.send_message(begin);
	EXPECT_EQ(log, (Log{"inner:begin", "own1:begin", "own2:begin"}));
	log.clear();
	RenderingBufferMem buffer(Coord2D(8, 8));
	Redraw redraw(buffer, Rect(0, 0, 300, 300));
	group.send_message(redraw);
	EXPECT_EQ(log, (Log{"inner:redraw", "own1:redraw", "own2:redraw"}));

	// A non-zero answer from a child group keeps the message from the group's controls.
	class Taker : public CtrlGroupItem {
	protected:
		int do_send_message(MessageInterface&) override { return 5; }
	} taker;
	group.push_back(taker);
	log.clear();
	Disconnecting disc;
	EXPECT_EQ(group.send_message(disc), 5);
	EXPECT_EQ(log, (Log{"inner:disconnect"}));
}

TEST_F(GroupFixture, PointDestinationsAskTheHitTestOthersTheBox)
{
	ProbeCtrl ctrl(log, "c", Coord2D(10, 0), Coord2D(20, 20));
	group.push_back(ctrl);
	group.refresh_child_coord();
	EXPECT_EQ(ctrl.get_coord(), Coord2D(110, 50));

	const struct {
		Rect dest;
		bool reached;
	} table[] = {
		{Rect::make_point(Coord2D(110, 50)), true},
		{Rect::make_point(Coord2D(129, 69)), true},
		{Rect::make_point(Coord2D(130, 50)), false},
		{Rect(0, 0, 111, 51), true},
		{Rect(0, 0, 110, 51), false},  // touches the left edge only
		{Rect(129, 69, 500, 500), true},
		{Rect(130, 0, 500, 500), false},
	};
	for (const auto& row : table) {
		log.clear();
		RedrawEnd msg(row.dest);
		group.send_message(msg);
		EXPECT_EQ(!log.empty(), row.reached) << rect_text(row.dest);
	}

	// A null checker keeps every point destination away; boxes still overlap.
	BoundingBoxNullChecker null_checker;
	ctrl.set_custom_checker(null_checker);
	log.clear();
	MouseClick click = make_click(Coord2D(115, 55));
	group.send_message(click);
	RedrawEnd end(Rect(115, 55, 116, 56));
	group.send_message(end);
	EXPECT_EQ(log, (Log{"c:end"}));
}

TEST_F(GroupFixture, ControlOutsideBroadcastMissesTreeWideMessages)
{
	ProbeCtrl far(log, "far", Coord2D(40000, 0));
	ProbeCtrl near(log, "near");
	EXPECT_EQ(group.push_back(far), 1);
	EXPECT_EQ(group.push_back(near), 2);
	// push_back's own ShowObject reaches both.
	EXPECT_EQ(log, (Log{"far:show", "near:show"}));
	EXPECT_TRUE(far.is_shown());
	log.clear();
	ShowObject hide(MessageDown::BROADCAST, false);
	group.send_message(hide);
	EXPECT_EQ(log, (Log{"near:hide"}));
	EXPECT_TRUE(far.is_shown());
	EXPECT_FALSE(group.is_shown());
}

TEST_F(GroupFixture, AddedControlKeepsItsCoordinateUntilTheNextLayout)
{
	ProbeCtrl ctrl(log, "c", Coord2D(5, 6));
	ctrl.refresh_coord(Coord2D(1, 1));
	group.push_back(ctrl);
	EXPECT_EQ(ctrl.get_coord(), Coord2D(1, 1));
	// While shown in a group, moving it places it at once.
	ctrl.set_rel_coord(Coord2D(7, 8));
	EXPECT_EQ(ctrl.get_coord(), Coord2D(107, 58));

	ProbeCtrl other(log, "o", Coord2D(5, 6));
	group.push_back(other);
	EXPECT_EQ(other.get_coord(), Coord2D(0, 0));
	// Child groups share their parent's origin.
	CtrlGroupItem child;
	ProbeCtrl inner(log, "i", Coord2D(3, 4));
	child.push_back(inner);
	group.push_back(child);
	EXPECT_EQ(child.get_father(), &group);
	group.refresh_coord(Coord2D(200, 300));
	EXPECT_EQ(other.get_coord(), Coord2D(205, 306));
	EXPECT_EQ(child.get_coord(), Coord2D(200, 300));
	EXPECT_EQ(inner.get_coord(), Coord2D(203, 304));
	// The child group had no origin yet when it was added: its control's box lay outside
	// BROADCAST and missed the ShowObject. The next tree-wide one (the window's open) finds it.
	EXPECT_FALSE(inner.is_shown());
	ShowObject show(MessageDown::BROADCAST, true);
	group.send_message(show);
	EXPECT_TRUE(inner.is_shown());
	// The group keeps the default area: it has none of its own.
	EXPECT_EQ(group.get_area(), Rect(-536870912, -536870912, 536870911, 536870911));
}

TEST_F(GroupFixture, EraseHidesAndLetsGo)
{
	ProbeCtrl a(log, "a");
	ProbeCtrl b(log, "b");
	group.push_back(a);
	group.push_back(b);
	log.clear();
	EXPECT_EQ(group.erase(a), 0);
	EXPECT_EQ(log, (Log{"a:hide"}));
	EXPECT_FALSE(a.is_shown());
	EXPECT_EQ(a.use_group(), nullptr);
	EXPECT_EQ(group.erase(a), -1);
	EXPECT_EQ(group.get_nbr_controls(), 1);
	EXPECT_EQ(group.erase(5), -1);
	EXPECT_EQ(group.erase(0), 0);
	EXPECT_EQ(group.get_nbr_controls(), 0);

	CtrlGroupItem child;
	CtrlGroupItem stranger;
	group.push_back(child);
	EXPECT_TRUE(child.is_shown());
	EXPECT_EQ(group.erase(stranger), -1);
	EXPECT_EQ(group.erase(child), 0);
	EXPECT_FALSE(child.is_shown());
	EXPECT_EQ(child.get_father(), &group);
	EXPECT_EQ(group.get_nbr_groups(), 0);
}

TEST_F(GroupFixture, HandlerErasingAControlStopsTheWalk)
{
	ProbeCtrl a(log, "a", Coord2D(0, 0), Coord2D(50, 50));
	ProbeCtrl b(log, "b", Coord2D(0, 0), Coord2D(50, 50));
	ProbeCtrl c(log, "c", Coord2D(0, 0), Coord2D(50, 50));
	group.push_back(a);
	group.push_back(b);
	group.push_back(c);
	group.refresh_child_coord();
	// c (on top) erases a during the click, answering 0: b would be next, but is not offered.
	c.on_click = [&](MouseClick&) { group.erase(a); };
	log.clear();
	MouseClick click = make_click(Coord2D(110, 60));
	EXPECT_EQ(group.send_message(click), 0);
	EXPECT_EQ(log, (Log{"c:click", "a:hide"}));
	EXPECT_EQ(group.get_nbr_controls(), 2);

	// The same for a bottom-up walk.
	c.on_click = nullptr;
	class Eraser : public ProbeCtrl {
	public:
		using ProbeCtrl::ProbeCtrl;
		int redraw_end(RedrawEnd&) override
		{
			target_group->erase(*victim);
			return 0;
		}
		CtrlGroupItem* target_group = nullptr;
		ControlInterface* victim = nullptr;
	} eraser(log, "e", Coord2D(0, 0), Coord2D(50, 50));
	group.push_back(eraser);
	eraser.target_group = &group;
	eraser.victim = &c;
	CtrlGroupItem tail_group;
	group.push_back(tail_group);
	log.clear();
	// Order bottom up: b, c, e; e erases c (already served) and the walk stops after e.
	RedrawEnd end(MessageDown::BROADCAST);
	group.send_message(end);
	EXPECT_EQ(log, (Log{"b:end", "c:end", "e:end", "c:hide"}));
}

TEST_F(GroupFixture, InvalidateRefreshesShownControlsThenChildGroups)
{
	ProbeCtrl a(log, "a", Coord2D(0, 0), Coord2D(10, 10));
	CtrlGroupItem child;
	ProbeCtrl inner(log, "inner", Coord2D(20, 0), Coord2D(5, 5));
	child.push_back(inner);
	child.refresh_coord(group.get_coord());
	group.push_back(child);
	group.push_back(a);
	group.refresh_child_coord();
	group.invalidate();
	EXPECT_EQ(sink.zone_arr, (std::vector<Rect>{Rect(100, 50, 110, 60), Rect(120, 50, 125, 55)}));

	sink.zone_arr.clear();
	ShowObject hide(MessageDown::BROADCAST, false);
	group.send_message(hide);
	group.invalidate();
	EXPECT_TRUE(sink.zone_arr.empty());
}

TEST_F(GroupFixture, UpMessagesFromControlsClimbToTheFather)
{
	ProbeCtrl a(log, "a", Coord2D(1, 2), Coord2D(3, 4));
	group.push_back(a);
	group.refresh_child_coord();
	sink.answer = 0;
	EXPECT_EQ(a.invalidate_all(), 0);
	EXPECT_EQ(sink.zone_arr, (std::vector<Rect>{Rect(101, 52, 104, 56)}));
	group.set_father(nullptr);
	EXPECT_EQ(a.invalidate_all(), -1);
}
