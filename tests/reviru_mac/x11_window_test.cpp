// The Mac window on a real X11 window (an Xvfb of the test's own when no display is set): the
// editor's artwork on controls driven with XTest through the server, pictures of the window taken
// from the server and compared pixel by pixel with what the controls must show.
#include "MacTestKit.h"
#include "support_x11/XTestSupport.h"

#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/FontFactory.h"
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/MenuListenerInterface.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicDataFactory.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/reviru/TextBox.h"
#include "lib/reviru/reviru_mac/TextLineEditorMachO.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include "platform/carbon_events/EventLoop.h"
#include "platform/x11/X11Display.h"

#include <X11/keysym.h>

#include "support/PrivateHome.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

static ::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-mac-x11"));

}  // namespace

using mac_test::Host;
using platform::carbon_events::EventLoop;
using reviru::Coord2D;
typedef reviru::Rect RRect;

namespace {

const reviru::AlphaRGB BACKDROP = [] {
	reviru::AlphaRGB c;
	c.r = 40;
	c.g = 44;
	c.b = 52;
	c.a = 255;
	return c;
}();

const Coord2D WIN_SIZE(420, 260);
const Coord2D WIN_POS(60, 50);

// Counts the custom events of a control (0: a press on a button, 2: a validated text).
class EventCounter : public reviru::DefaultEventListener {
public:
	void send_custom_event(long id, void*) override
	{
		id_arr.push_back(id);
		if (on_event) {
			on_event(id);
		}
	}
	std::vector<long> id_arr;
	std::function<void(long)> on_event;
};

class MenuLog : public reviru::MenuListenerInterface {
public:
	explicit MenuLog(std::vector<std::string>& log)
	: _log(log)
	{}

protected:
	int do_act() override
	{
		_log.push_back(use_item()->get_label());
		return 0;
	}

private:
	std::vector<std::string>& _log;
};

// The test's clock read as a real one is: a little later at every read, so that two ticks
// handled in one turn of the loop (the release and a glide step, on a slow run) see time pass
// between them. Installed over the test's manual clock while it lives.
class StrictlyMovingClock : public reviru::ClockSourceInterface {
public:
	explicit StrictlyMovingClock(const reviru::ManualClock& base)
	: _base(base)
	, _prev_ptr(reviru::Clock::set_source(this))
	{}
	~StrictlyMovingClock() override { reviru::Clock::set_source(_prev_ptr); }
	StrictlyMovingClock(const StrictlyMovingClock&) = delete;
	StrictlyMovingClock& operator=(const StrictlyMovingClock&) = delete;

	double get_time_stamp() const override
	{
		return _base.get_time_stamp() + 1e-9 * double(_nbr_reads.fetch_add(1, std::memory_order_relaxed) + 1);
	}

private:
	const reviru::ManualClock& _base;
	reviru::ClockSourceInterface* _prev_ptr;
	mutable std::atomic<int64_t> _nbr_reads{0};
};

class XWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test_x11::display_available()) {
			GTEST_SKIP() << test_x11::why_unavailable();
		}
		ASSERT_TRUE(platform::x11::open_display());
		mac_test::reset_platform();
		testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);

		backdrop_pixels.assign(size_t(WIN_SIZE.x) * size_t(WIN_SIZE.y), BACKDROP);
		backdrop_data.reset(new reviru::PicData24(WIN_SIZE, backdrop_pixels.data()));
		backdrop.set_data(*backdrop_data);
		backdrop_item.set_picture(backdrop);

		host.reset(new Host(true, WIN_SIZE, WIN_POS));
		host->win.set_background_root(backdrop_item);
		backdrop_item.refresh_coord(Coord2D(0, 0));
	}
	void TearDown() override
	{
		if (host) {
			// The controls live here, so that they leave the window whatever the test did.
			for (reviru::ControlInterface* c : placed) {
				c->set_listener(nullptr);
				host->root.erase(*c);
			}
			control_store.clear();
			font.reset();
			if (idle_timer != nullptr) {
				RemoveEventLoopTimer(idle_timer);
			}
			host.reset();
		}
		pic_map.clear();
		sys::ResourceManager::use_instance().reset_for_tests();
		platform::x11::close_display();
		mac_test::reset_platform();
	}

	const reviru::Picture& pic(const std::string& name)
	{
		auto it = pic_map.find(name);
		if (it == pic_map.end()) {
			auto entry = std::make_unique<PicEntry>();
			entry->data.reset(reviru::PicDataFactory::get_instance().create(name.c_str()));
			entry->pic.set_data(*entry->data);
			it = pic_map.emplace(name, std::move(entry)).first;
		}
		return it->second->pic;
	}
	Coord2D size_of(const std::string& name)
	{
		const RRect& box = pic(name).get_box();
		return Coord2D(box.get_width(), box.get_height());
	}
	template <class C>
	C& make()
	{
		control_store.emplace_back(new C);
		return static_cast<C&>(*control_store.back());
	}
	void place(reviru::ControlInterface& c, Coord2D pos, Coord2D size)
	{
		c.set_box(RRect(0, 0, size.x, size.y));
		c.set_rel_coord(pos);
		host->root.push_back(c);
		placed.push_back(&c);
		host->layout();
	}

	// Shows the window, opens the toolkit window on it and starts the host's idle calls.
	void show()
	{
		ASSERT_EQ(0, host->open());
		InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0.05, &XWindowTest::idle_proc, &host->win, &idle_timer);
		SetUserFocusWindow(host->native);
		run_until([] { return false; }, 0.0);
	}
	static void idle_proc(EventLoopTimerRef, void* user) { static_cast<reviru::WindowMachO*>(user)->idle(); }

	// Delivers what the server sent and runs the loop (timers, redraws) until cond holds, at most
	// limit seconds; then once more, so that what cond waited for is painted and shown.
	// clock_step: the toolkit clock moves on by this much at every turn, so that glides and
	// animations go on as the loop runs.
	bool run_until(const std::function<bool()>& cond, double limit, double clock_step = 0.0)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
		bool ok = cond();
		while (!ok && std::chrono::steady_clock::now() < end) {
			platform::x11::dispatch_pending();
			EventLoop::use_current().run_once(0.01);
			clock.advance(clock_step);
			ok = cond();
		}
		for (int i = 0; i < 3; ++i) {
			platform::x11::dispatch_pending();
			EventLoop::use_current().run_once(0);
		}
		platform::x11::dispatch_pending();
		return ok;
	}

	test_x11::Image shot(const std::string& name)
	{
		const test_x11::Image img = test_x11::capture_window(platform::x11::get_x_window(host->native));
		test_x11::save_png(img, test_x11::output_path(name));
		return img;
	}
	CGPoint global(int x, int y) const { return host->global(x, y); }

	// Pixels of the screenshot in the box that differ from the picture drawn over the backdrop.
	int count_differing(const test_x11::Image& img, Coord2D pos, const reviru::Picture& p)
	{
		const RRect& box = p.get_box();
		const Coord2D size(box.get_width(), box.get_height());
		reviru::RenderingBufferMem expected(size);
		expected.fill(BACKDROP);
		p.blit(RRect(0, 0, size.x, size.y), expected);
		int differing = 0;
		for (int y = 0; y < size.y; ++y) {
			for (int x = 0; x < size.x; ++x) {
				const unsigned char* s = img.at(pos.x + x, pos.y + y);
				const reviru::AlphaRGB& e = expected.get_pixel(x, y);
				differing += (s[0] != e.r || s[1] != e.g || s[2] != e.b) ? 1 : 0;
			}
		}
		return differing;
	}
	// Pixels of the screenshot that differ from the window's own pixels.
	int count_differing_from_window(const test_x11::Image& img)
	{
		const std::vector<unsigned char>& ours = standin::windows::window_pixels(host->native);
		int differing = 0;
		for (int y = 0; y < img.height; ++y) {
			for (int x = 0; x < img.width; ++x) {
				for (int k = 0; k < 3; ++k) {
					differing += (img.at(x, y)[k] != ours[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + size_t(k)]) ? 1 : 0;
				}
			}
		}
		return differing;
	}

	struct PicEntry {
		std::unique_ptr<reviru::PicDataInterface> data;
		reviru::Picture pic;
	};

	reviru::ManualClock clock{100.0};
	std::vector<reviru::AlphaRGB> backdrop_pixels;
	std::unique_ptr<reviru::PicData24> backdrop_data;
	reviru::Picture backdrop;
	reviru::BackgroundItem backdrop_item;
	std::unique_ptr<Host> host;
	std::vector<reviru::ControlInterface*> placed;
	std::vector<std::unique_ptr<reviru::ControlInterface>> control_store;
	std::unique_ptr<reviru::FontInterface> font;
	std::map<std::string, std::unique_ptr<PicEntry>> pic_map;
	EventLoopTimerRef idle_timer = nullptr;
};

// A push button and a flip-flop clicked with XTest: the button tells its listener and plays its
// press frames, the flip-flop takes the value 1 and ends on its second frame; the server shows
// each frame exactly as the artwork draws it.
TEST_F(XWindowTest, ButtonAndFlipFlopClickedOnTheServer)
{
	reviru::PushButton& button = make<reviru::PushButton>();
	button.set_nbr_button_frames(2);
	button.set_button_pic(0, pic("all00"));
	button.set_button_pic(1, pic("all01"));
	button.set_transition_time(0.2);
	EventCounter button_events;
	button.set_listener(&button_events);
	const Coord2D button_pos(30, 40);
	place(button, button_pos, size_of("all00"));

	reviru::FlipFlop& flip = make<reviru::FlipFlop>();
	flip.set_nbr_button_frames(2);
	flip.set_button_pic(0, pic("mem00"));
	flip.set_button_pic(1, pic("mem01"));
	flip.set_transition_time(0.2);
	const Coord2D flip_pos(120, 40);
	place(flip, flip_pos, size_of("mem00"));
	show();

	const test_x11::Image before = shot("x11_controls_before.png");
	EXPECT_EQ(0, count_differing(before, button_pos, pic("all00")));
	EXPECT_EQ(0, count_differing(before, flip_pos, pic("mem00")));
	EXPECT_EQ(0, count_differing_from_window(before));
	EXPECT_EQ(BACKDROP.r, before.at(5, 5)[0]);

	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	const CGPoint b = global(button_pos.x + 5, button_pos.y + 5);
	mouse.click(int(b.x), int(b.y));
	platform::x11::dispatch_pending();
	ASSERT_EQ(std::vector<long>{0}, button_events.id_arr);
	EXPECT_EQ(0.0, button.get_val());
	// Half-way through the press: the last frame.
	clock.advance(0.1);
	EXPECT_TRUE(run_until([&] { return button.get_cur_frame_index() == 1; }, 2.0));
	const test_x11::Image pressed = shot("x11_button_pressed.png");
	EXPECT_EQ(0, count_differing(pressed, button_pos, pic("all01")));
	EXPECT_NE(0, count_differing(pressed, button_pos, pic("all00")));
	EXPECT_EQ(0, count_differing_from_window(pressed));

	const CGPoint f = global(flip_pos.x + 5, flip_pos.y + 5);
	mouse.click(int(f.x), int(f.y));
	platform::x11::dispatch_pending();
	EXPECT_EQ(1.0, flip.get_val());
	clock.advance(0.5);  // both animations are over
	EXPECT_TRUE(run_until([&] { return button.get_cur_frame_index() == 0 && flip.get_cur_frame_index() == 1
		                               && button.get_timer_id() < 0 && flip.get_timer_id() < 0; },
	                      2.0));
	const test_x11::Image after = shot("x11_controls_after.png");
	EXPECT_EQ(0, count_differing(after, button_pos, pic("all00")));
	EXPECT_EQ(0, count_differing(after, flip_pos, pic("mem01")));
	EXPECT_NE(0, count_differing(after, flip_pos, pic("mem00")));
	EXPECT_EQ(0, count_differing_from_window(after));
	EXPECT_EQ(std::vector<long>{0}, button_events.id_arr);
}

// The editor's gain knob dragged up with XTest in the enhanced mouse mode: the cursor is hidden
// and held on the press point while the knob turns by the motion over its height, and comes back
// there at the release; the knob lands on the frame of its new value, which the server shows
// exactly as the artwork draws it. A push button beside it is clicked and plays its frames.
TEST_F(XWindowTest, KnobDraggedAndButtonClickedOnTheServer)
{
	reviru::PersistentMouseSettings::get_instance().set_mouse_behaviour(
		reviru::PersistentMouseSettings::MouseBehaviour_ENHANCED);
	std::list<reviru::Picture> frame_list;
	for (int k = 0; k < 97; ++k) {
		char name[16];
		std::snprintf(name, sizeof(name), "gain%02d", k);
		frame_list.push_back(pic(name));
	}
	reviru::PotInterp& knob = make<reviru::PotInterp>();
	knob.set_button_pics(frame_list);
	knob.set_motion_blur(true);
	knob.set_height(256);
	knob.set_xy_rate(0.03125f);
	knob.set_val_auto(0.25, 0);
	const Coord2D knob_pos(200, 60);
	place(knob, knob_pos, size_of("gain00"));

	reviru::PushButton& button = make<reviru::PushButton>();
	button.set_nbr_button_frames(5);
	for (int k = 0; k < 5; ++k) {
		button.set_button_pic(k, pic("spot0" + std::to_string(k)));
	}
	button.set_transition_time(0.2);
	EventCounter button_events;
	button.set_listener(&button_events);
	const Coord2D button_pos(60, 160);
	place(button, button_pos, size_of("spot00"));
	show();

	const test_x11::Image before = shot("x11_knob_before.png");
	EXPECT_EQ(0, count_differing(before, knob_pos, pic("gain24")));  // 0.25 of 96 frames
	EXPECT_EQ(0, count_differing(before, button_pos, pic("spot00")));

	// Up by 8 pixels at a time, the loop running between the steps as it does for a person.
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	const CGPoint press = global(knob_pos.x + 28, knob_pos.y + 28);
	mouse.move_to(int(press.x), int(press.y));
	mouse.press(1);
	run_until([&] { return host->win.get_mouse_capturer() != nullptr; }, 2.0, 0.01);
	ASSERT_EQ(&knob, host->win.get_mouse_capturer());
	EXPECT_EQ(reviru::MouseCapture::TrackingType_RELATIVE, host->win.get_capture_type());
	EXPECT_EQ(1, standin::cg::get_cursor_state().hide_level);
	for (int step = 0; step < 8; ++step) {
		mouse.move_by(0, -8);
		const auto t_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(35);
		run_until([&] { return std::chrono::steady_clock::now() >= t_end; }, 1.0, 0.01);
		int px = 0;
		int py = 0;
		mouse.pointer(px, py);
		EXPECT_EQ(int(press.x), px) << step;  // held on the press point
		EXPECT_EQ(int(press.y), py) << step;
	}
	const test_x11::Image dragging = shot("x11_knob_dragging.png");
	EXPECT_EQ(0, count_differing_from_window(dragging));
	EXPECT_GT(knob.get_val(), 0.3);
	{
		// The test's clock moves on only between the loop's turns; a tick that sees no time pass
		// would end the glide short of its target (a tick in which it does not move ends it).
		const StrictlyMovingClock moving(clock);
		mouse.release(1);
		// The glide after the release ends on the value by itself, then the sharp frame comes.
		EXPECT_TRUE(run_until([&] { return host->win.get_mouse_capturer() == nullptr && !knob.use_behaviour().is_moving()
			                               && knob.get_last_shot_timer_id() < 0; },
		                      5.0, 0.01));
	}
	EXPECT_DOUBLE_EQ(0.5, knob.get_val());  // 0.25 + 64 / 256
	EXPECT_EQ(0, standin::cg::get_cursor_state().hide_level);
	int px = 0;
	int py = 0;
	mouse.pointer(px, py);
	EXPECT_EQ(int(press.x), px);
	EXPECT_EQ(int(press.y), py);

	const CGPoint b = global(button_pos.x + 4, button_pos.y + 4);
	mouse.click(int(b.x), int(b.y));
	platform::x11::dispatch_pending();
	EXPECT_EQ(std::vector<long>{0}, button_events.id_arr);
	clock.advance(0.1);  // the top of the press
	EXPECT_TRUE(run_until([&] { return button.get_cur_frame_index() == 4; }, 2.0));

	const test_x11::Image after = shot("x11_knob_after.png");
	EXPECT_EQ(0, count_differing(after, knob_pos, pic("gain48")));
	EXPECT_NE(0, count_differing(after, knob_pos, pic("gain24")));
	EXPECT_EQ(0, count_differing(after, button_pos, pic("spot04")));
	EXPECT_EQ(0, count_differing_from_window(after));
}

// A text box edited with the keyboard: a click opens the line editor over it, typed keys reach it
// as Carbon text input, Return hands the text back.
TEST_F(XWindowTest, TextBoxEditedWithTheKeyboard)
{
	font.reset(reviru::FontFactory::get_instance().create("font_08"));
	reviru::TextBox& box = make<reviru::TextBox>();
	box.set_font(*font);
	box.set_editable_flag(true);
	box.set_frame_size(Coord2D(80, 14));
	box.set_font_color(0xE0E0E0);
	box.set_text("1.00");
	EventCounter box_events;
	box.set_listener(&box_events);
	const Coord2D box_pos(200, 150);
	place(box, box_pos, Coord2D(80, 14));
	show();

	test_x11::Driver keys;
	ASSERT_TRUE(keys.ok());
	const CGPoint p = global(box_pos.x + 10, box_pos.y + 5);
	keys.click(int(p.x), int(p.y));
	EXPECT_TRUE(run_until([&] { return box.is_editing(); }, 2.0));
	reviru::TextLineEditorMachO& editor = host->win.use_text_line_editor_macho();
	ASSERT_TRUE(editor.is_editing());
	EXPECT_EQ("1.00", editor.get_edit_text());
	keys.type("-12.5");
	keys.tap(XK_BackSpace);
	keys.type("75");
	EXPECT_TRUE(run_until([&] { return editor.get_edit_text() == "-12.75"; }, 2.0));
	EXPECT_EQ("-12.75", editor.get_edit_text());
	const test_x11::Image editing = shot("x11_text_editing.png");
	EXPECT_EQ(0, count_differing_from_window(editing));
	// The field: white past the text, framed, over the box.
	EXPECT_EQ(255, editing.at(box_pos.x + 75, box_pos.y + 7)[0]);
	EXPECT_EQ(255, editing.at(box_pos.x + 75, box_pos.y + 7)[2]);
	EXPECT_EQ(BACKDROP.r, editing.at(box_pos.x - 1, box_pos.y + 7)[0]);

	keys.tap(XK_Return);
	EXPECT_TRUE(run_until([&] { return !editor.is_editing(); }, 2.0));
	EXPECT_EQ(std::string("-12.75"), box.get_text());
	EXPECT_EQ(std::vector<long>{2}, box_events.id_arr);
	const test_x11::Image done = shot("x11_text_done.png");
	EXPECT_EQ(BACKDROP.r, done.at(box_pos.x + 75, box_pos.y + 7)[0]);
	EXPECT_EQ(0, count_differing_from_window(done));
}

// A button whose press pops up a menu: a real menu window, clicked through on the server.
TEST_F(XWindowTest, PopUpMenuChosenOnTheServer)
{
	std::vector<std::string> acted;
	reviru::MenuItem low("Low", false, true, false);
	reviru::MenuItem high("High (4x)", false, true, true);
	MenuLog l1(acted), l2(acted);
	low.set_listener(l1);
	high.set_listener(l2);
	reviru::MenuList list;
	list.push_back(low);
	list.push_back(high);

	reviru::PushButton& button = make<reviru::PushButton>();
	button.set_nbr_button_frames(2);
	button.set_button_pic(0, pic("all00"));
	button.set_button_pic(1, pic("all01"));
	EventCounter events;
	events.on_event = [&](long) {
		reviru::MenuRequest req(list, Coord2D(0, 0));
		button.use_group()->send_message(req);
	};
	button.set_listener(&events);
	place(button, Coord2D(30, 40), size_of("all00"));
	show();

	test_x11::Driver mouse;
	std::vector<platform::x11::MenuShown> shown;
	platform::x11::set_menu_timeout(20);
	platform::x11::set_menu_shown_hook([&](const platform::x11::MenuShown& m) {
		shown.push_back(m);
		test_x11::save_png(test_x11::capture_screen(m.bounds.left - 20, m.bounds.top - 20,
		                                            m.bounds.right - m.bounds.left + 40,
		                                            m.bounds.bottom - m.bounds.top + 40),
		                   test_x11::output_path("x11_menu_shown.png"));
		const ::Rect& item = m.items[1];
		mouse.move_to((item.left + item.right) / 2, (item.top + item.bottom) / 2);
		mouse.press(1);
		mouse.release(1);
	});
	const CGPoint b = global(35, 45);
	mouse.click(int(b.x), int(b.y));
	platform::x11::dispatch_pending();
	platform::x11::set_menu_shown_hook(nullptr);
	platform::x11::set_menu_timeout(0);
	run_until([] { return false; }, 0.0);

	ASSERT_EQ(1u, shown.size());
	// At the mouse, 5 pixels up and left.
	EXPECT_EQ(int(b.x) - 5, shown[0].bounds.left);
	EXPECT_EQ(int(b.y) - 5, shown[0].bounds.top);
	EXPECT_EQ(std::vector<std::string>{"High (4x)"}, acted);
	EXPECT_EQ("display", standin::menus::popups().back().how);
	EXPECT_EQ(nullptr, GetMenuHandle(2));
}

}  // namespace
