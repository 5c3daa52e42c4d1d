// Splits: placement of the children along either axis, which stripe a point falls in, which
// children a down message reaches, and what edits do to fathers, shown flags and walks.
#include "reviru_tree/TreeProbes.h"

#include "lib/reviru/CtrlGroupSplit.h"
#include "lib/reviru/SPTreeSplit.h"

#include <gtest/gtest.h>

using namespace reviru;
using namespace reviru_test;

namespace {

class SplitFixture : public ::testing::Test {
protected:
	SplitFixture()
	: a(log, "a")
	, b(log, "b")
	{}

	void build(SPTreeSplit::Type type)
	{
		split.set_type(type);
		split.push_back(a, 100);
		split.push_back(b, 50);
		split.refresh_coord(Coord2D(10, 20));
		log.clear();
	}

	Log log;
	ProbeNode a;
	ProbeNode b;
	SPTreeSplit split;
};

}  // namespace

TEST_F(SplitFixture, PlacesChildrenAlongEitherAxis)
{
	const Rect default_area = split.get_area();
	build(1);
	EXPECT_EQ(a.get_coord(), Coord2D(10, 20));
	EXPECT_EQ(b.get_coord(), Coord2D(110, 20));
	EXPECT_EQ(split.get_area(), Rect(10, 20, 160, default_area.y2));
	EXPECT_EQ(split.get_total_offset_to(0), 0);
	EXPECT_EQ(split.get_total_offset_to(1), 100);
	EXPECT_EQ(split.get_total_offset_to(2), 150);

	SPTreeSplit split_y(0);
	ProbeNode c(log, "c");
	ProbeNode d(log, "d");
	split_y.set_area(Rect(0, 0, 300, 0));
	split_y.push_back(c, 100);
	split_y.push_back(d, 50);
	split_y.refresh_coord(Coord2D(10, 20));
	EXPECT_EQ(c.get_coord(), Coord2D(10, 20));
	EXPECT_EQ(d.get_coord(), Coord2D(10, 120));
	// The cross-axis limit stays what it was.
	EXPECT_EQ(split_y.get_area(), Rect(10, 20, 300, 170));
}

TEST_F(SplitFixture, DefaultTypeStacksAlongX)
{
	EXPECT_EQ(SPTreeSplit().get_type(), -1);
	EXPECT_EQ(CtrlGroupSplit().get_type(), -1);
	EXPECT_EQ(CtrlGroupSplit(0).get_type(), 0);
	split.push_back(a, 30);
	split.push_back(b, 30);
	split.refresh_coord(Coord2D(0, 0));
	EXPECT_EQ(b.get_coord(), Coord2D(30, 0));
}

TEST_F(SplitFixture, FindsTheStripeOfAPoint)
{
	EXPECT_EQ(split.get_subdiv_index_by_coord(Coord2D(0, 0)), -1);
	build(1);
	const struct {
		int x;
		int index;
	} table[] = {{5, 0}, {10, 0}, {109, 0}, {110, 1}, {159, 1}, {10000, 1}, {-10000, 0}};
	for (const auto& row : table) {
		EXPECT_EQ(split.get_subdiv_index_by_coord(Coord2D(row.x, 99999)), row.index) << row.x;
	}
	// Along y only y counts.
	split.set_type(0);
	EXPECT_EQ(split.get_subdiv_index_by_coord(Coord2D(0, 119)), 0);
	EXPECT_EQ(split.get_subdiv_index_by_coord(Coord2D(0, 120)), 1);
}

TEST_F(SplitFixture, DownMessagesReachTheStripesTheirDestinationSpans)
{
	build(1);
	const struct {
		Rect dest;
		const char* reached;
	} table[] = {
		{Rect(120, 0, 150, 40), "b"},
		{Rect(20, 0, 60, 40), "a"},
		{MessageDown::BROADCAST, "ab"},
		// The corner (x2, y2) is looked up like any point: x2 on the boundary reaches b too.
		{Rect(20, 0, 110, 40), "ab"},
		{Rect(20, 0, 109, 40), "a"},
		{Rect::make_point(Coord2D(130, 30)), "b"},
		// A reversed destination reaches nobody.
		{Rect(130, 0, 20, 40), ""},
	};
	for (const auto& row : table) {
		log.clear();
		ShowObject msg(row.dest, true);
		EXPECT_EQ(split.send_message(msg), 0);
		std::string reached;
		for (const std::string& line : log) {
			reached += line.substr(0, 1);
		}
		EXPECT_EQ(reached, row.reached) << rect_text(row.dest);
	}
}

TEST_F(SplitFixture, AnswersZeroAndPassesUpMessagesToTheFather)
{
	build(1);
	Invalidate inv(1, 2, 3, 4);
	EXPECT_EQ(a.send_message(inv), -1);  // no father above the split yet
	UpSink sink;
	sink.answer = 7;
	split.set_father(&sink);
	EXPECT_EQ(a.send_message(inv), 7);
	ASSERT_EQ(sink.zone_arr.size(), 1u);
	EXPECT_EQ(sink.zone_arr[0], Rect(1, 2, 3, 4));
	split.invalidate_all();
	EXPECT_EQ(sink.zone_arr.back(), split.get_area());
	// Not an up message and not a down message: nothing to route.
	class Odd : public MessageInterface {
	} odd;
	EXPECT_EQ(split.send_message(odd), 0);
	EXPECT_TRUE(log.empty());
}

TEST_F(SplitFixture, EditsSetFathersAndShownFlags)
{
	ShowObject show(MessageDown::BROADCAST, true);
	split.send_message(show);
	EXPECT_TRUE(split.is_shown());

	EXPECT_EQ(split.push_back(a, 100), 1);
	EXPECT_EQ(a.get_father(), &split);
	EXPECT_TRUE(a.is_shown());
	ProbeNode c(log, "c");
	EXPECT_EQ(split.insert(c, 20, 0), 2);
	EXPECT_EQ(split.push_back(b, 50), 3);
	split.refresh_coord(Coord2D(0, 0));
	EXPECT_EQ(c.get_coord(), Coord2D(0, 0));
	EXPECT_EQ(a.get_coord(), Coord2D(20, 0));
	EXPECT_EQ(b.get_coord(), Coord2D(120, 0));

	// erase hides the child, keeps its father and lays the rest out again.
	EXPECT_EQ(split.erase(0), 0);
	EXPECT_FALSE(c.is_shown());
	EXPECT_EQ(c.get_father(), &split);
	EXPECT_EQ(a.get_coord(), Coord2D(0, 0));
	EXPECT_EQ(b.get_coord(), Coord2D(100, 0));

	// change hides the old child and takes its father away.
	ProbeNode d(log, "d");
	EXPECT_EQ(split.change(d, 70, 0), 0);
	EXPECT_FALSE(a.is_shown());
	EXPECT_EQ(a.get_father(), nullptr);
	EXPECT_EQ(d.get_father(), &split);
	EXPECT_TRUE(d.is_shown());
	EXPECT_EQ(b.get_coord(), Coord2D(70, 0));
	EXPECT_EQ(split.get_nbr_subdivs(), 2);

	// A hidden split adds hidden children.
	SPTreeSplit hidden;
	ProbeNode e(log, "e");
	e.set_show_flag(true);
	hidden.push_back(e, 10);
	EXPECT_FALSE(e.is_shown());
}

TEST_F(SplitFixture, AChildThatEditsTheSplitStopsTheWalk)
{
	build(1);
	ProbeNode c(log, "c");
	a.on_message = [&]() {
		a.on_message = nullptr;
		split.push_back(c, 10);
	};
	log.clear();
	Disconnecting msg;
	split.send_message(msg);
	// a edited the list: b does not see the message (c got only its own ShowObject).
	EXPECT_EQ(log, (Log{"a:disconnect", "c:hide"}));

	// change() does not count as an edit of the walk.
	ProbeNode d(log, "d");
	a.on_message = [&]() {
		a.on_message = nullptr;
		split.change(d, 50, 1);
	};
	log.clear();
	Disconnecting msg2;
	split.send_message(msg2);
	EXPECT_EQ(log, (Log{"a:disconnect", "b:hide", "d:hide", "d:disconnect", "c:disconnect"}));
}

TEST(CtrlGroupSplit, RoutesLikeASplit)
{
	Log log;
	ProbeNode a(log, "a");
	ProbeNode b(log, "b");
	CtrlGroupSplit split(1);
	CtrlGroupNodeInterface& as_root = split;
	split.push_back(a, 100);
	split.push_back(b, 100);
	as_root.refresh_coord(Coord2D(-8, -9));
	EXPECT_EQ(b.get_coord(), Coord2D(92, -9));
	log.clear();
	RedrawBegin msg(Rect(150, 0, 160, 10));
	as_root.send_message(msg);
	EXPECT_EQ(log, (Log{"b:begin"}));
}
