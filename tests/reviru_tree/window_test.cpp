// The portable window: open and close of both trees, the tiled redraw, mouse capture, direct
// moves, the timer map, the answers to up messages, and the line editor and menu hooks.
#include "reviru_tree/TestWindow.h"
#include "reviru_tree/TreeProbes.h"

#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/CtrlGroupSplit.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"

#include <gtest/gtest.h>

using namespace reviru;
using namespace reviru_test;

namespace {

// A window with a logging leaf as each root.
class WindowFixture : public ::testing::Test {
protected:
	WindowFixture()
	: window(Coord2D(600, 300))
	, background(log, "bg")
	, controls(log, "ctl")
	{
		window.set_background_root(background);
		window.set_ctrl_group_root(controls);
	}

	Log log;
	TestWindow window;
	ProbeNode background;
	ProbeNode controls;
};

// A window whose control root is a real group, for capture and timers.
class WindowGroupFixture : public ::testing::Test {
protected:
	WindowGroupFixture()
	: window(Coord2D(400, 200))
	{
		window.set_ctrl_group_root(root);
		root.refresh_coord(Coord2D(0, 0));
		window.open(&window);
	}

	Log log;
	TestWindow window;
	CtrlGroupItem root;
};

}  // namespace

TEST_F(WindowFixture, RedrawGoesTileByTileColumnByColumn)
{
	window.open(&window);
	log.clear();
	background.dest_arr.clear();
	controls.dest_arr.clear();
	window.split_redraw(Rect(10, 20, 600, 300));
	const std::vector<Rect> tiles = {
		Rect(10, 20, 266, 276),
		Rect(10, 276, 266, 300),
		Rect(266, 20, 522, 276),
		Rect(266, 276, 522, 300),
		Rect(522, 20, 600, 276),
		Rect(522, 276, 600, 300),
	};
	Log expected = {"bg:begin", "ctl:begin"};
	for (size_t i = 0; i < tiles.size(); ++i) {
		expected.push_back("bg:redraw");
		expected.push_back("ctl:redraw");
	}
	expected.push_back("bg:end");
	expected.push_back("ctl:end");
	EXPECT_EQ(log, expected);

	// Begin and end carry the whole area; each Redraw its tile, the same for both roots.
	std::vector<Rect> bg_tiles(background.dest_arr.begin() + 1, background.dest_arr.end() - 1);
	std::vector<Rect> ctl_tiles(controls.dest_arr.begin() + 1, controls.dest_arr.end() - 1);
	EXPECT_EQ(bg_tiles, tiles);
	EXPECT_EQ(ctl_tiles, tiles);
	EXPECT_EQ(background.dest_arr.front(), Rect(10, 20, 600, 300));
	EXPECT_EQ(controls.dest_arr.back(), Rect(10, 20, 600, 300));

	// One blit per tile, after both roots drew it.
	const std::vector<Rect>& blits = window.use_tile().blit_arr;
	ASSERT_EQ(blits.size(), 6u);
	EXPECT_EQ(blits, tiles);
	EXPECT_EQ(blits.back().get_top_left(), Coord2D(522, 276));
	EXPECT_EQ(Coord2D(blits.back().get_width(), blits.back().get_height()), Coord2D(78, 24));
}

TEST_F(WindowFixture, EmptyAreaOnlyBeginsAndEnds)
{
	const Rect table[] = {Rect(50, 50, 50, 200), Rect(50, 50, 200, 50), Rect(60, 60, 50, 50)};
	for (const Rect& area : table) {
		log.clear();
		window.split_redraw(area);
		EXPECT_EQ(log, (Log{"bg:begin", "ctl:begin", "bg:end", "ctl:end"})) << rect_text(area);
	}
	EXPECT_TRUE(window.use_tile().blit_arr.empty());
}

TEST_F(WindowFixture, RedrawWithoutUsableBufferDrawsNoTile)
{
	// A window whose platform has no buffer (yet), or one of no size, must not loop for ever.
	window.set_rd_buf(nullptr);
	window.split_redraw(Rect(0, 0, 100, 100));
	EXPECT_EQ(log, (Log{"bg:begin", "ctl:begin", "bg:end", "ctl:end"}));
	RenderingBufferMem empty(Coord2D(0, 256));
	window.set_rd_buf(&empty);
	log.clear();
	window.split_redraw(Rect(0, 0, 100, 100));
	EXPECT_EQ(log, (Log{"bg:begin", "ctl:begin", "bg:end", "ctl:end"}));
	window.set_rd_buf(&window.use_tile());
}

TEST_F(WindowFixture, OpenShowsBothTreesUnlessThePlatformFails)
{
	window.open_answer = -50;
	EXPECT_EQ(window.open(&window), -50);
	EXPECT_TRUE(log.empty());
	EXPECT_FALSE(background.is_shown());

	window.open_answer = 0;
	EXPECT_EQ(window.open(&window), 0);
	EXPECT_EQ(log, (Log{"bg:show", "ctl:show"}));
	EXPECT_TRUE(background.is_shown());
	EXPECT_TRUE(controls.is_shown());
	EXPECT_EQ(background.get_father(), &window);
	EXPECT_EQ(controls.get_father(), &window);
}

TEST_F(WindowFixture, CloseDisconnectsThenHidesThenDetaches)
{
	window.open(&window);
	log.clear();
	window.close_answer = 12;
	EXPECT_EQ(window.close(), 12);
	EXPECT_EQ(log, (Log{"ctl:disconnect", "bg:disconnect", "ctl:hide", "bg:hide"}));
	EXPECT_EQ(window.nbr_close, 1);
	EXPECT_FALSE(window.is_open());
	// Opens again.
	log.clear();
	EXPECT_EQ(window.open(&window), 0);
	EXPECT_EQ(log, (Log{"bg:show", "ctl:show"}));
}

TEST(Window, WithoutRootsSendsNothingButBlits)
{
	TestWindow window(Coord2D(300, 100));
	EXPECT_EQ(window.open(&window), 0);
	window.split_redraw(Rect(0, 0, 300, 100));
	EXPECT_EQ(window.use_tile().blit_arr.size(), 2u);
	EXPECT_EQ(window.close(), 0);
}

TEST(Window, SizesAndFlags)
{
	TestWindow window(Coord2D(100, 100));
	EXPECT_EQ(window.get_size(), Coord2D(100, 100));
	EXPECT_EQ(window.get_max_size(), Coord2D(100, 100));
	EXPECT_FALSE(window.can_resize());
	window.set_size(Coord2D(736, 617));
	EXPECT_EQ(window.nbr_resize, 1);
	window.set_max_size(Coord2D(800, 700));
	EXPECT_EQ(window.nbr_resize, 1);
	EXPECT_EQ(window.get_size(), Coord2D(736, 617));
	EXPECT_EQ(window.get_max_size(), Coord2D(800, 700));
	window.set_resize_flag(true);
	EXPECT_TRUE(window.can_resize());
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);
	EXPECT_EQ(window.get_capture_type(), MouseCapture::TrackingType_PLAIN);
	EXPECT_EQ(window.get_org_mouse_pos(), Coord2D(0, 0));
}

TEST_F(WindowGroupFixture, CaptureByAnotherHandlerTellsTheFormerOneAfterTheChange)
{
	ProbeCtrl a(log, "a");
	ProbeCtrl b(log, "b");
	MessageHandlerInterface* capturer_seen = &a;
	class LostSpy : public ProbeCtrl {
	public:
		using ProbeCtrl::ProbeCtrl;
		int mouse_capture_lost(MouseCaptureLost& msg) override
		{
			seen_capturer = window_ptr->get_mouse_capturer();
			seen_dest = msg.get_dest_rect();
			return 0;
		}
		TestWindow* window_ptr = nullptr;
		MessageHandlerInterface* seen_capturer = nullptr;
		Rect seen_dest{1, 1, 1, 1};
	} spy(log, "spy");
	spy.window_ptr = &window;
	(void)capturer_seen;

	window.capture_mouse(spy, MouseCapture::TrackingType_HIDDEN, nullptr);
	EXPECT_EQ(window.get_mouse_capturer(), &spy);
	EXPECT_EQ(window.get_capture_type(), MouseCapture::TrackingType_HIDDEN);
	// The capturer capturing again changes nothing and is not told.
	log.clear();
	window.capture_mouse(spy, MouseCapture::TrackingType_PLAIN, nullptr);
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(window.get_capture_type(), MouseCapture::TrackingType_HIDDEN);

	// Another handler takes it: the former one sees no capture at all while it is told.
	const Coord2D pos(33, 44);
	window.capture_mouse(a, MouseCapture::TrackingType_RELATIVE, &pos);
	EXPECT_EQ(log, (Log{"spy:lost"}));
	EXPECT_EQ(spy.seen_capturer, nullptr);
	EXPECT_EQ(spy.seen_dest, Rect(0, 0, 0, 0));
	EXPECT_EQ(window.get_mouse_capturer(), &a);
	EXPECT_EQ(window.get_org_mouse_pos(), pos);

	// Other types do not keep the point.
	window.capture_mouse(b, MouseCapture::TrackingType_HIDDEN, &pos);
	EXPECT_EQ(window.get_org_mouse_pos(), Coord2D(0, 0));

	log.clear();
	window.release_mouse();
	EXPECT_EQ(log, (Log{"b:lost"}));
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);
	log.clear();
	window.release_mouse();
	EXPECT_TRUE(log.empty());
}

TEST_F(WindowGroupFixture, CapturerGetsEveryMouseMessage)
{
	// A drag: the press captures, moves go to the capturer only, the release lets go.
	class Dragger : public ProbeCtrl {
	public:
		using ProbeCtrl::ProbeCtrl;
		int mouse_click(MouseClick& msg) override
		{
			ProbeCtrl::mouse_click(msg);
			if (msg.get_state() != MouseMessage::MouseState_NONE) {
				MouseCapture capture(*this, type);
				send_message(capture);
			} else {
				MouseRelease release(*this);
				send_message(release);
			}
			return 1;
		}
		MouseCapture::TrackingType type = MouseCapture::TrackingType_PLAIN;
	} drag(log, "drag", Coord2D(10, 10), Coord2D(20, 20));
	ProbeCtrl other(log, "other", Coord2D(100, 10), Coord2D(20, 20));
	root.push_back(drag);
	root.push_back(other);
	root.refresh_child_coord();

	window.move(Coord2D(15, 15));
	EXPECT_TRUE(drag.pos_arr.empty());  // no capture: the tree gets no move
	EXPECT_EQ(window.press(Coord2D(15, 15)), 1);
	EXPECT_EQ(window.get_mouse_capturer(), &drag);
	log.clear();
	window.move(Coord2D(105, 15));
	// Pressing over another control still goes to the capturer.
	window.press(Coord2D(105, 15));
	EXPECT_EQ(log, (Log{"drag:move", "drag:click"}));
	EXPECT_EQ(drag.pos_arr, (std::vector<Coord2D>{Coord2D(105, 15)}));
	window.release(Coord2D(105, 15));
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);
	EXPECT_EQ(window.press(Coord2D(105, 15)), 0);
	EXPECT_EQ(log.back(), "other:click");

	// A relative capture reports the motion from the capture point, and puts the cursor back.
	drag.type = MouseCapture::TrackingType_RELATIVE;
	drag.pos_arr.clear();
	window.press(Coord2D(20, 20));
	EXPECT_EQ(window.get_org_mouse_pos(), Coord2D(20, 20));
	window.move(Coord2D(25, 20));
	EXPECT_EQ(drag.pos_arr, (std::vector<Coord2D>{Coord2D(5, 0)}));
	window.release(Coord2D(40, 60));
	EXPECT_EQ(window.get_mouse_pos(), Coord2D(20, 20));
}

TEST_F(WindowGroupFixture, UpMessagesAnswers)
{
	ProbeCtrl ctrl(log, "c");
	root.push_back(ctrl);
	root.refresh_child_coord();
	// MouseRelease without a capturer does nothing; with one it releases whoever sends it.
	MouseRelease release(ctrl);
	EXPECT_EQ(ctrl.send_message(release), 0);
	window.capture_mouse(root, MouseCapture::TrackingType_PLAIN, nullptr);
	EXPECT_EQ(ctrl.send_message(release), 0);
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);

	MenuStop stop;
	EXPECT_EQ(ctrl.send_message(stop), -1);
	class OtherUp : public MessageUp {
	} other_up;
	EXPECT_EQ(ctrl.send_message(other_up), -1);
	Disconnecting down;
	EXPECT_EQ(window.send_message(down), -1);
	// Clicks with nobody under them: 0 from the tree.
	EXPECT_EQ(window.press(Coord2D(300, 150)), 0);
}

TEST_F(WindowGroupFixture, DirectMovesArriveRelativeToTheControl)
{
	ProbeCtrl a(log, "a", Coord2D(100, 40));
	ProbeCtrl b(log, "b", Coord2D(0, 0));
	root.push_back(a);
	root.push_back(b);
	root.refresh_child_coord();
	MouseDirectCapture capture(a);
	EXPECT_EQ(a.send_message(capture), 0);
	EXPECT_EQ(a.send_message(capture), 0);  // listed once
	window.move(Coord2D(105, 47));
	EXPECT_EQ(a.pos_arr, (std::vector<Coord2D>{Coord2D(5, 7)}));
	EXPECT_TRUE(b.pos_arr.empty());

	// A control that leaves the set while another is served is skipped.
	window.capture_direct_mouse(b);
	class Releaser : public ProbeCtrl {
	public:
		using ProbeCtrl::ProbeCtrl;
		int mouse_direct_move(MouseDirectMove& msg) override
		{
			ProbeCtrl::mouse_direct_move(msg);
			window_ptr->release_direct_mouse(*victim);
			return 0;
		}
		TestWindow* window_ptr = nullptr;
		ControlInterface* victim = nullptr;
	} r(log, "r");
	r.window_ptr = &window;
	window.release_direct_mouse(a);
	window.release_direct_mouse(b);
	window.capture_direct_mouse(r);
	window.capture_direct_mouse(b);
	r.victim = &b;
	b.pos_arr.clear();
	window.move(Coord2D(1, 1));
	EXPECT_TRUE(b.pos_arr.empty());
	EXPECT_FALSE(window.is_direct_mouse_captured(b));
	MouseDirectRelease release(r);
	root.send_message(release);  // not an up message for a group: routed down, ignored
	window.release_direct_mouse(r);
	EXPECT_FALSE(window.is_direct_mouse_captured(r));
}

TEST(WindowTimers, MapKeepsOneTargetPerId)
{
	Log log;
	TestWindow window(Coord2D(10, 10));
	ProbeCtrl a(log, "a");
	ProbeCtrl b(log, "b");
	window.set_timer(7, a);
	window.set_timer(7, b);
	EXPECT_EQ(window.get_timer_list().size(), 1u);
	EXPECT_EQ(window.get_component_with_timer_id(7), &b);
	EXPECT_EQ(window.clear_timer(7), 0);
	EXPECT_EQ(window.clear_timer(7), -1);
	EXPECT_EQ(window.get_component_with_timer_id(7), nullptr);
}

TEST_F(WindowGroupFixture, ControlTimersTickUntilCleared)
{
	ManualClock clock(10.0);
	ProbeCtrl ctrl(log, "c");
	root.push_back(ctrl);
	int id = 0;
	SetTimer set(ctrl, 0.03f, id);
	EXPECT_EQ(ctrl.send_message(set), 0);
	EXPECT_EQ(window.get_component_with_timer_id(id), &ctrl);
	EXPECT_FLOAT_EQ(window.delay_map[id], 0.03f);
	window.tick_all();
	clock.advance(0.03);
	window.tick_all();
	EXPECT_EQ(ctrl.notify_id_arr, (std::vector<int>{id, id}));

	// Closed windows keep timers but deliver no tick.
	window.close();
	EXPECT_FALSE(window.tick(id));
	EXPECT_EQ(window.get_timer_list().size(), 1u);
	window.open(&window);

	ClearTimer clear(id);
	EXPECT_EQ(ctrl.send_message(clear), 0);
	EXPECT_FALSE(window.tick(id));
	EXPECT_EQ(ctrl.send_message(clear), -1);

	// A refused timer is not kept.
	window.timer_answer = -9;
	int id2 = 0;
	SetTimer set2(ctrl, 0.1f, id2);
	EXPECT_EQ(ctrl.send_message(set2), -9);
	EXPECT_EQ(window.get_component_with_timer_id(id2), nullptr);
	EXPECT_EQ(ctrl.get_nbr_owned_timers(), 0);
}

TEST_F(WindowGroupFixture, ControlsLeavingTheTreeLeaveNoTimerOrCaptureBehind)
{
	auto ctrl = std::make_unique<ProbeCtrl>(log, "c", Coord2D(0, 0), Coord2D(50, 50));
	root.push_back(*ctrl);
	root.refresh_child_coord();
	int id = 0;
	SetTimer set(*ctrl, 0.03f, id);
	ctrl->send_message(set);
	MouseCapture capture(*ctrl, MouseCapture::TrackingType_HIDDEN);
	ctrl->send_message(capture);
	MouseDirectCapture direct(*ctrl);
	ctrl->send_message(direct);
	EXPECT_EQ(window.get_mouse_capturer(), ctrl.get());

	log.clear();
	root.erase(*ctrl);
	EXPECT_EQ(log, (Log{"c:hide", "c:lost"}));
	EXPECT_EQ(window.get_component_with_timer_id(id), nullptr);
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);
	EXPECT_FALSE(window.is_direct_mouse_captured(*ctrl));
	ctrl.reset();
	// Nothing reaches the destroyed control.
	window.tick_all();
	window.move(Coord2D(5, 5));
	window.press(Coord2D(5, 5));

	// Destroyed while still in the group: its destructor lets go the same way.
	auto ctrl2 = std::make_unique<ProbeCtrl>(log, "d", Coord2D(0, 0), Coord2D(50, 50));
	root.push_back(*ctrl2);
	MouseCapture capture2(*ctrl2, MouseCapture::TrackingType_PLAIN);
	ctrl2->send_message(capture2);
	int id2 = 0;
	SetTimer set2(*ctrl2, 0.03f, id2);
	ctrl2->send_message(set2);
	ctrl2.reset();
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);
	EXPECT_EQ(window.get_component_with_timer_id(id2), nullptr);
	// The owner forgot to erase it: the group still lists it, and must not be used any more.
	EXPECT_EQ(root.get_nbr_controls(), 1);
}

TEST_F(WindowGroupFixture, LineEditorHandsTheTextBackToTheRequester)
{
	ProbeCtrl box(log, "box");
	ProbeCtrl box2(log, "box2");
	root.push_back(box);
	root.push_back(box2);
	TestLineEditor& editor = window.use_line_editor();

	TextInputStop early(true);
	EXPECT_EQ(box.send_message(early), -1);  // no edit runs

	TextInputRequest request(box, "12.5", Rect(1, 2, 30, 12), "dB");
	EXPECT_EQ(box.send_message(request), 0);
	EXPECT_TRUE(editor.is_running());
	EXPECT_EQ(editor.get_target(), &box);
	EXPECT_EQ(editor.begin_zone_arr.back(), Rect(1, 2, 30, 12));
	EXPECT_EQ(editor.finish("14", true), 0);
	EXPECT_EQ(box.finished_arr, (std::vector<std::string>{"ok:14"}));
	EXPECT_FALSE(editor.is_running());

	// A stop from the box cancels with the request's text.
	box.send_message(request);
	TextInputStop cancel(false);
	EXPECT_EQ(box.send_message(cancel), 0);
	EXPECT_EQ(box.finished_arr.back(), "cancel:12.5");

	// A new request stops the running edit first: the first requester hears of it.
	box.send_message(request);
	TextInputRequest request2(box2, "abc", Rect(0, 0, 5, 5), "");
	EXPECT_EQ(box2.send_message(request2), 0);
	EXPECT_EQ(box.finished_arr.size(), 3u);
	EXPECT_EQ(editor.get_target(), &box2);
	editor.begin_answer = 4;
	editor.finish("", false);
	EXPECT_EQ(box2.finished_arr, (std::vector<std::string>{"cancel:abc"}));
	EXPECT_EQ(box.send_message(request), 4);

	// Without a control root nothing is handed back.
	editor.begin_answer = 0;
	TestWindow bare(Coord2D(10, 10));
	ProbeCtrl lone(log, "lone");
	bare.use_line_editor().begin(TextInputRequest(lone, "x", Rect(), ""));
	bare.use_line_editor().finish("y", true);
	EXPECT_TRUE(lone.finished_arr.empty());
}

TEST_F(WindowGroupFixture, MenuRunsToItsEndInsideTheRequest)
{
	ProbeCtrl owner(log, "owner");
	root.push_back(owner);
	TestMenu& menu = window.use_test_menu();
	int chosen = 0;
	menu.choice = [&]() { ++chosen; };
	MenuList list("setup");
	MenuList* list_ptr = &list;
	MenuRequest request(list, Coord2D(3, 4));
	EXPECT_EQ(owner.send_message(request), 0);
	EXPECT_EQ(chosen, 1);
	EXPECT_EQ(menu.nbr_begin, 1);
	EXPECT_EQ(menu.nbr_stop, 1);
	EXPECT_EQ(menu.pos_arr.back(), Coord2D(3, 4));
	EXPECT_EQ(menu.use_menu_data(), list_ptr);

	// A menu that could not be shown is not stopped.
	menu.begin_answer = -1;
	EXPECT_EQ(owner.send_message(request), -1);
	EXPECT_EQ(menu.nbr_stop, 1);

	window.set_menu(nullptr);
	EXPECT_EQ(owner.send_message(request), -1);
	window.set_menu(&menu);
}

TEST(Menu, FindsItemsAnywhereInTheTree)
{
	MenuList top("top");
	MenuList sub("sub");
	MenuItem a("a", false, true, false);
	MenuItem b("b", false, true, false);
	sub.push_back(b);
	top.push_back(sub);
	top.push_back(a);
	EXPECT_EQ(Menu::find_item(top, b.get_id()), &b);
	EXPECT_EQ(Menu::find_item(top, a.get_id()), &a);
	EXPECT_EQ(Menu::find_item(sub, a.get_id()), nullptr);
}
