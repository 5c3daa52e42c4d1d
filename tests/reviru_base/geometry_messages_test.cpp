// Points, rectangles and the message classes.
#include "lib/reviru/Messages.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/reviru/Rect.h"

#include "reviru_base/ToolkitFakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <typeinfo>

namespace {

using reviru::Coord2D;
using reviru::MessageDown;
using reviru::Rect;

// Every row follows from half-open ranges: Rect(0, 0, 10, 10) covers pixels 0 to 9 on each axis,
// so (9, 9) is the last point inside, while x = 10 or y = 10 already falls out.
TEST(Rect, PointTestTreatsSecondCornerAsExclusive)
{
	struct Case {
		Rect r;
		Coord2D p;
		bool inside;
	};
	// The INT32_MIN row puts an empty rectangle at the lowest coordinate, where writing the
	// exclusive test as p.x <= x2 - 1 would overflow.
	const Case case_arr[] = {
		{Rect(0, 0, 10, 10), Coord2D(0, 0), true},
		{Rect(0, 0, 10, 10), Coord2D(9, 9), true},
		{Rect(0, 0, 10, 10), Coord2D(10, 5), false},
		{Rect(0, 0, 10, 10), Coord2D(5, 10), false},
		{Rect(0, 0, 10, 10), Coord2D(-1, 5), false},
		{Rect(5, 5, 5, 5), Coord2D(5, 5), false},  // a point rectangle holds no point
		{Rect(0, 0, 0, 10), Coord2D(0, 5), false},  // zero width
		{Rect(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN), Coord2D(INT32_MIN, INT32_MIN), false},
	};
	for (const Case& c : case_arr) {
		EXPECT_EQ(c.r.contains(c.p), c.inside) << c.r.x1 << "," << c.r.y1 << "," << c.r.x2 << ","
											   << c.r.y2 << " p " << c.p.x << "," << c.p.y;
	}
	// Both sides must be zero for a point: Rect(5, 5, 6, 5) has height 0 but width 1, so it is
	// none.
	EXPECT_TRUE(Rect(5, 5, 5, 5).is_point());
	EXPECT_TRUE(Rect::make_point(Coord2D(3, 4)).is_point());
	EXPECT_FALSE(Rect(5, 5, 6, 5).is_point());
}

// Overlap is strict on both axes. Boxes 0..10 and 10..20 both name x = 10, but the first one's
// last column is 9, so they have no pixel in common.
TEST(Rect, OverlapNeedsSharedPixelsNotJustAnEdge)
{
	struct Case {
		Rect a;
		Rect b;
		bool overlap;
	};
	const Case case_arr[] = {
		{Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false},  // shared vertical edge
		{Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), false},  // shared horizontal edge
		{Rect(0, 0, 10, 10), Rect(9, 9, 20, 20), true},  // one pixel shared
		{Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), true},  // inside
		{Rect(0, 0, 10, 10), Rect(-5, -5, 0, 0), false},  // corner touch
		{Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), false},
	};
	for (const Case& c : case_arr) {
		// Each row lists one order only; asking both ways checks that the test is symmetric.
		EXPECT_EQ(c.a.overlaps(c.b), c.overlap);
		EXPECT_EQ(c.b.overlaps(c.a), c.overlap);
	}
	// Every box within +-32000 pixels meets the broadcast destination.
	for (const Rect& box : {Rect(-32000, -32000, -31999, -31999), Rect(31999, 31999, 32000, 32000),
	                        Rect(0, 0, 736, 617), Rect(-100, 500, 40000, 501)}) {
		EXPECT_TRUE(box.overlaps(MessageDown::BROADCAST));
	}
	// This box starts on the exclusive right edge. Together with the box at 31999 above, which
	// does overlap, it pins that edge to exactly 32000.
	EXPECT_FALSE(Rect(32000, 0, 32010, 10).overlaps(MessageDown::BROADCAST));
}

TEST(Rect, TranslationMovesBothCorners)
{
	const Rect r(1, 2, 11, 22);
	// Width and height survive the move: (1, 2) becomes (11, 22) and (11, 22) becomes (21, 42),
	// still 10 by 20.
	EXPECT_EQ(r + Coord2D(10, 20), Rect(11, 22, 21, 42));
	EXPECT_EQ((r + Coord2D(-8, -9)) - Coord2D(-8, -9), r);
	EXPECT_EQ(r.get_width(), 10);
	EXPECT_EQ(r.get_height(), 20);
}

TEST(Messages, ConstructorsFillTheirFields)
{
	reviru_test::FakeWindow target;

	const reviru::MouseRelease plain(target);
	// Without a position, get_new_pos() answers (0, 0), which is also a possible real position, so
	// a reader has to ask has_new_pos() first.
	EXPECT_FALSE(plain.has_new_pos());
	EXPECT_EQ(plain.get_new_pos(), Coord2D(0, 0));
	EXPECT_EQ(plain.get_target(), &target);
	const reviru::MouseRelease moved(target, Coord2D(7, 8));
	EXPECT_TRUE(moved.has_new_pos());
	EXPECT_EQ(moved.get_new_pos(), Coord2D(7, 8));

	// Straight-delivered messages carry an empty destination.
	EXPECT_EQ(reviru::Notify(3, 1.5).get_dest_rect(), Rect(0, 0, 0, 0));
	EXPECT_EQ(reviru::Notify(3, 1.5).get_time_stamp(), 1.5);
	const reviru::TextInputFinished finished("abc", true);
	EXPECT_EQ(finished.get_dest_rect(), Rect(0, 0, 0, 0));
	EXPECT_EQ(finished.get_text(), "abc");
	EXPECT_TRUE(finished.is_validated());
	// Unlike the straight-delivered messages above, this one carries the broadcast rectangle as
	// its destination.
	EXPECT_EQ(reviru::Disconnecting().get_dest_rect(), MessageDown::BROADCAST);

	EXPECT_EQ(reviru::Invalidate().get_zone(), Rect(0, 0, 0, 0));
	// The second pair is the far corner, not a size: (1, 2, 3, 4) ends at x = 3, y = 4, and the
	// two-corner constructor has to agree.
	EXPECT_EQ(reviru::Invalidate(1, 2, 3, 4).get_zone(), Rect(1, 2, 3, 4));
	EXPECT_EQ(reviru::Invalidate(Coord2D(1, 2), Coord2D(3, 4)).get_zone(), Rect(1, 2, 3, 4));

	// A horizontal wheel leaves delta_y at 0 and the reverse.
	const reviru::MouseWheelMove horiz(Rect(), Coord2D(), 2.5f, 0.f, reviru::MouseMessage::AltKeys_SHIFT);
	EXPECT_EQ(horiz.get_delta_x(), 2.5f);
	EXPECT_EQ(horiz.get_delta_y(), 0.f);

	std::string text = "value";
	const reviru::TextInputRequest request(target, text, Rect(1, 1, 5, 5), "legend");
	// Changing the source string after construction tells a copy from a reference, which would now
	// read "changed".
	text = "changed";
	EXPECT_EQ(request.get_text(), "value");  // copied
	EXPECT_EQ(request.get_legend(), "legend");
}

TEST(Messages, EachKindHasItsDirectionAndTopic)
{
	reviru_test::FakeWindow h;
	// The SetTimer constructor writes the new timer's id into this variable, so it has to exist
	// before the message.
	int id = 0;
	reviru::MouseClick click(Rect(), Coord2D(), reviru::MouseMessage::MouseState_MAIN,
	                         reviru::MouseMessage::AltKeys_NONE, reviru::MouseMessage::MouseState_NONE);
	reviru::RedrawBegin begin{Rect()};
	reviru::Notify notify(1, 0.0);
	reviru::KeyPressed key{Rect()};
	reviru::SetTimer set(h, 0.03f, id);
	reviru::Invalidate inval;
	reviru::MouseCapture capture(h, reviru::MouseCapture::TrackingType_RELATIVE);
	reviru::TextInputStop stop(false);
	reviru::ShowObject show(MessageDown::BROADCAST, true);
	reviru::MenuStop menu_stop;

	struct Case {
		reviru::MessageInterface* msg_ptr;
		bool down;
		int topic;
	};  // topic: 0 none,
	const Case case_arr[] = {
		// 1 mouse, 2 graphic,
		{&click, true, 1},
		{&begin, true, 2},
		{&notify, true, 3},  // 3 timer, 4 keyboard
		{&key, true, 4},
		{&set, false, 3},
		{&inval, false, 2},
		{&capture, false, 1},
		{&stop, false, 4},
		{&show, true, 0},
		{&menu_stop, false, 0},
	};
	for (const Case& c : case_arr) {
		reviru::MessageInterface* m = c.msg_ptr;
		// The two checks together demand exactly one direction: a message that was both down and
		// up, or neither, would fail one of them.
		EXPECT_EQ(dynamic_cast<reviru::MessageDown*>(m) != nullptr, c.down);
		EXPECT_EQ(dynamic_cast<reviru::MessageUp*>(m) != nullptr, !c.down);
		// The first cast that succeeds decides, so a message with two topics would report the
		// lower number. ShowObject and MenuStop match none and end at 0.
		const int topic =
			(dynamic_cast<reviru::MouseMessage*>(m) != nullptr)      ? 1
			: (dynamic_cast<reviru::GraphicMessage*>(m) != nullptr)  ? 2
			: (dynamic_cast<reviru::TimerMessage*>(m) != nullptr)    ? 3
			: (dynamic_cast<reviru::KeyboardMessage*>(m) != nullptr) ? 4
																	 : 0;
		// Dereferencing the pointer makes typeid name the concrete message, so a failure shows
		// which row broke.
		EXPECT_EQ(topic, c.topic) << typeid(*m).name();
	}
}

TEST(TimerIdGenerator, FirstIdOfAProcessIsOne)
{
	// A re-executed child starts with a fresh counter.
	::testing::FLAGS_gtest_death_test_style = "threadsafe";
	// The counter is shared by the whole process and other tests may already have drawn from it,
	// so the absolute values 1 and 2 can only be checked in a child. The exit code carries the
	// verdict back: 0 when both ids match, 1 otherwise.
	EXPECT_EXIT(
		{
			reviru_test::FakeWindow window;
			int id_a = -1;
			int id_b = -1;
			reviru::SetTimer a(window, 0.1f, id_a);
			reviru::SetTimer b(window, 0.1f, id_b);
			std::exit((id_a == 1 && id_b == 2) ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
}

TEST(TimerIdGenerator, EverySetTimerTakesTheNextIdEvenWhenRefused)
{
	reviru_test::FakeWindow window;
	window.refuse_timers = true;
	int id_a = -1;
	int id_b = -1;
	int id_c = -1;
	reviru::SetTimer a(window, 0.1f, id_a);
	// The refusal comes after the constructor has drawn the id and stored it in id_a, so the
	// variable holds a positive number although no timer runs.
	EXPECT_EQ(window.send_message(a), -1);
	reviru::SetTimer b(window, 0.1f, id_b);
	// A direct draw takes a number from the same sequence: if a got n, b has n + 1, this is n + 2
	// and c gets n + 3. Neither b nor c is ever sent.
	const int direct = reviru::SetTimer::TimerIdGenerator::get_instance().get_id();
	reviru::SetTimer c(window, 0.1f, id_c);
	EXPECT_GE(id_a, 1);
	EXPECT_EQ(a.get_id(), id_a);
	EXPECT_EQ(id_b, id_a + 1);
	EXPECT_EQ(direct, id_a + 2);
	EXPECT_EQ(id_c, id_a + 3);
	EXPECT_EQ(c.get_delay(), 0.1f);
}

}  // namespace
