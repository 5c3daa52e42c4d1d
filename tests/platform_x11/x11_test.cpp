// Real windows on an X server (an Xvfb of the test's own when no display is set): what is drawn is
// what the server shows, XTest input arrives as the Carbon events with their parameters, the cursor
// is really warped, and pop-up menus are real windows clicked through.
#include "support_x11/XTestSupport.h"

#include "platform/carbon_events/EventLoop.h"
#include "platform/windows/Controls.h"
#include "platform/windows/Input.h"
#include "platform/windows/Menus.h"
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using platform::carbon_events::EventLoop;

static ::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);

namespace {

struct Seen {
	UInt32 cls = 0;
	UInt32 kind = 0;
	HIPoint where{-1, -1};
	UInt32 modifiers = 0;
	EventMouseButton button = 0;
	UInt32 clicks = 0;
	EventMouseWheelAxis axis = 99;
	SInt32 delta = 0;
	WindowRef window = nullptr;
	unsigned char ch = 0;
	UInt32 code = 0;
};

// The window's handler, and a user pane drawing a fixed picture.
struct App {
	std::vector<Seen> events;
	// An endless drag as the toolkit's cursor manager does it: the cursor is put back on the
	// press point after every motion, which is summed.
	bool endless = false;
	CGPoint press{0, 0};
	CGPoint sum{0, 0};
	// Runs on a press, after it is recorded (a menu button opens its pop-up there).
	std::function<void()> on_press;

	static OSStatus on_window(EventHandlerCallRef, EventRef e, void* user)
	{
		auto* app = static_cast<App*>(user);
		Seen s;
		s.cls = GetEventClass(e);
		s.kind = GetEventKind(e);
		GetEventParameter(e, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof(s.where), nullptr, &s.where);
		GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(s.modifiers), nullptr, &s.modifiers);
		GetEventParameter(e, kEventParamMouseButton, typeMouseButton, nullptr, sizeof(s.button), nullptr, &s.button);
		GetEventParameter(e, kEventParamClickCount, typeUInt32, nullptr, sizeof(s.clicks), nullptr, &s.clicks);
		GetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof(s.axis), nullptr, &s.axis);
		GetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof(s.delta), nullptr, &s.delta);
		GetEventParameter(e, kEventParamWindowRef, typeWindowRef, nullptr, sizeof(s.window), nullptr, &s.window);
		GetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &s.ch);
		GetEventParameter(e, kEventParamKeyCode, typeUInt32, nullptr, sizeof(s.code), nullptr, &s.code);
		app->events.push_back(s);
		if (app->on_press && s.cls == kEventClassMouse && s.kind == kEventMouseDown) app->on_press();
		if (app->endless && s.cls == kEventClassMouse) {
			if (s.kind == kEventMouseDown) {
				app->press = s.where;
				app->sum = CGPointMake(0, 0);
				HideCursor();
			} else if (s.kind == kEventMouseDragged) {
				app->sum.x += s.where.x - app->press.x;
				app->sum.y += s.where.y - app->press.y;
				CGWarpMouseCursorPosition(app->press);
			} else if (s.kind == kEventMouseUp) {
				ShowCursor();
			}
		}
		return noErr;
	}

	static OSStatus on_draw(EventHandlerCallRef, EventRef e, void*)
	{
		CGContextRef c = nullptr;
		GetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof(c), nullptr, &c);
		// y down from the view's top-left.
		CGContextSetRGBFillColor(c, 1, 1, 1, 1);
		CGContextFillRect(c, CGRectMake(0, 0, 400, 300));
		CGContextSetRGBFillColor(c, 0.9, 0.1, 0.1, 1);
		CGContextFillRect(c, CGRectMake(10, 20, 60, 30));
		CGContextSetRGBFillColor(c, 0.1, 0.2, 0.8, 1);
		CGContextFillRect(c, CGRectMake(100, 200, 250, 80));
		CGContextSetRGBStrokeColor(c, 0, 0.5, 0, 1);
		CGContextSetLineWidth(c, 3);
		CGContextMoveToPoint(c, 20, 290);
		CGContextAddLineToPoint(c, 380, 120);
		CGContextStrokePath(c);
		CGContextSaveGState(c);
		CGContextTranslateCTM(c, 120, 60);
		CGContextScaleCTM(c, 1, -1);  // text the right way up
		CGContextSelectFont(c, "Arial", 24, kCGEncodingMacRoman);
		CGContextSetRGBFillColor(c, 0, 0, 0, 1);
		CGContextShowTextAtPoint(c, 0, 0, "Vortigan", 8);
		CGContextRestoreGState(c);
		return noErr;
	}

	std::vector<Seen> of_class(UInt32 cls) const
	{
		std::vector<Seen> out;
		for (const Seen& s : events)
			if (s.cls == cls) out.push_back(s);
		return out;
	}
};

const EventTypeSpec kWindowEvents[] = {
	{kEventClassMouse, kEventMouseDown}, {kEventClassMouse, kEventMouseUp}, {kEventClassMouse, kEventMouseMoved}, {kEventClassMouse, kEventMouseDragged}, {kEventClassMouse, kEventMouseWheelMoved}, {kEventClassKeyboard, kEventRawKeyDown}, {kEventClassKeyboard, kEventRawKeyRepeat}};

class X11Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test_x11::display_available()) GTEST_SKIP() << test_x11::why_unavailable();
		ASSERT_TRUE(platform::x11::open_display());
		standin::input::reset();
		standin::cg::reset_cursor_state();
		const Rect bounds{30, 40, 30 + 300, 40 + 400};
		ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &window));
		InstallEventHandler(GetWindowEventTarget(window), App::on_window, sizeof(kWindowEvents) / sizeof(kWindowEvents[0]),
		                    kWindowEvents, &app, nullptr);
		const Rect vb{0, 0, 300, 400};
		CreateUserPaneControl(window, &vb, kControlSupportsEmbedding, &view);
		const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
		InstallEventHandler(GetControlEventTarget(view), App::on_draw, 1, &draw, &app, nullptr);
		ShowWindow(window);
		SetUserFocusWindow(window);
		standin::windows::update_window(window);
		platform::x11::dispatch_pending();
		app.events.clear();
	}
	void TearDown() override
	{
		if (window != nullptr) DisposeWindow(window);
		platform::x11::close_display();
		standin::input::reset();
		EventLoop::use_current().run_once(0);
	}
	CGPoint global(int x, int y) const { return standin::input::to_global(window, CGPointMake(x, y)); }

	WindowRef window = nullptr;
	ControlRef view = nullptr;
	App app;
};

}  // namespace

TEST_F(X11Test, ServerShowsExactlyWhatWasDrawn)
{
	const unsigned long xid = platform::x11::get_x_window(window);
	ASSERT_NE(0u, xid);
	// Drawn again at the loop's next turn, and shown.
	HIViewSetNeedsDisplay(view, true);
	EventLoop::use_current().run_once(0);
	platform::x11::dispatch_pending();
	const test_x11::Image shot = test_x11::capture_window(xid);
	ASSERT_EQ(400, shot.width);
	ASSERT_EQ(300, shot.height);
	const std::vector<unsigned char>& ours = standin::windows::window_pixels(window);
	test_x11::save_png(shot, test_x11::output_path("x11_window_from_server.png"));
	standin::windows::save_window_png(window, test_x11::output_path("x11_window_drawn.png"));
	int differing = 0;
	for (int y = 0; y < 300; ++y)
		for (int x = 0; x < 400; ++x)
			for (int k = 0; k < 3; ++k)
				if (shot.at(x, y)[k] != ours[(size_t(y) * 400 + size_t(x)) * 4 + size_t(k)]) ++differing;
	EXPECT_EQ(0, differing);
	// The red rectangle at (10, 20) in the view, y down.
	EXPECT_EQ(230, shot.at(10, 20)[0]);
	EXPECT_EQ(255, shot.at(9, 20)[0]);
	EXPECT_EQ(230, shot.at(69, 49)[0]);
	EXPECT_EQ(255, shot.at(70, 49)[1]);
}

TEST_F(X11Test, XTestMouseBecomesCarbonMouseEvents)
{
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	const CGPoint p = global(50, 60);
	mouse.move_to(int(p.x), int(p.y));
	platform::x11::dispatch_pending();
	ASSERT_FALSE(app.events.empty());
	EXPECT_EQ(kEventMouseMoved, app.events.back().kind);
	EXPECT_EQ(90, app.events.back().where.x);  // window at (40, 30)
	EXPECT_EQ(90, app.events.back().where.y);
	app.events.clear();
	mouse.press(1);
	mouse.release(1);
	mouse.press(1);
	mouse.release(1);
	platform::x11::dispatch_pending();
	ASSERT_EQ(4u, app.events.size());
	EXPECT_EQ(kEventMouseDown, app.events[0].kind);
	EXPECT_EQ(kEventMouseButtonPrimary, app.events[0].button);
	EXPECT_EQ(1u, app.events[0].clicks);
	EXPECT_EQ(window, app.events[0].window);
	EXPECT_EQ(kEventMouseUp, app.events[1].kind);
	EXPECT_EQ(2u, app.events[2].clicks);  // a double click
	app.events.clear();
	// The right button with Shift held.
	mouse.key_down(XK_Shift_L);
	mouse.press(3);
	mouse.release(3);
	mouse.key_up(XK_Shift_L);
	platform::x11::dispatch_pending();
	ASSERT_EQ(2u, app.events.size());
	EXPECT_EQ(kEventMouseButtonSecondary, app.events[0].button);
	EXPECT_EQ(shiftKey, app.events[0].modifiers & shiftKey);
	app.events.clear();
	// A drag that leaves the window keeps coming to it.
	mouse.drag(int(p.x), int(p.y), 5, 5, 3);
	platform::x11::dispatch_pending();
	const std::vector<Seen> drags = [&] {
		std::vector<Seen> d;
		for (const Seen& s : app.events)
			if (s.kind == kEventMouseDragged) d.push_back(s);
		return d;
	}();
	ASSERT_FALSE(drags.empty());
	EXPECT_EQ(5, drags.back().where.x);
	EXPECT_EQ(5, drags.back().where.y);
	EXPECT_EQ(kEventMouseUp, app.events.back().kind);
	app.events.clear();
	// The wheel: buttons 4 (up) and 6 (left).
	mouse.move_to(int(p.x), int(p.y));
	mouse.press(4);
	mouse.release(4);
	mouse.press(6);
	mouse.release(6);
	platform::x11::dispatch_pending();
	std::vector<Seen> wheels;
	for (const Seen& s : app.events)
		if (s.kind == kEventMouseWheelMoved) wheels.push_back(s);
	ASSERT_EQ(2u, wheels.size());
	EXPECT_EQ(kEventMouseWheelAxisY, wheels[0].axis);
	EXPECT_EQ(1, wheels[0].delta);
	EXPECT_EQ(kEventMouseWheelAxisX, wheels[1].axis);
	EXPECT_EQ(1, wheels[1].delta);
}

TEST_F(X11Test, XTestKeysBecomeRawKeyEvents)
{
	test_x11::Driver keys;
	const CGPoint p = global(50, 60);
	keys.move_to(int(p.x), int(p.y));  // with no window manager the keyboard follows the pointer
	keys.type("Ab");
	keys.tap(XK_Return);
	keys.tap(XK_Escape);
	keys.tap(XK_Left);
	keys.tap(XK_BackSpace);
	keys.tap(XK_c, {XK_Control_L});
	platform::x11::dispatch_pending();
	const std::vector<Seen> k = app.of_class(kEventClassKeyboard);
	ASSERT_EQ(7u, k.size());
	EXPECT_EQ('A', k[0].ch);
	EXPECT_EQ(shiftKey, k[0].modifiers & shiftKey);
	EXPECT_EQ(0u, k[0].code);  // kVK_ANSI_A
	EXPECT_EQ('b', k[1].ch);
	EXPECT_EQ(0x0Bu, k[1].code);
	EXPECT_EQ(13, k[2].ch);
	EXPECT_EQ(kVK_Return, k[2].code);
	EXPECT_EQ(27, k[3].ch);
	EXPECT_EQ(28, k[4].ch);
	EXPECT_EQ(kVK_LeftArrow, k[4].code);
	EXPECT_EQ(8, k[5].ch);
	EXPECT_EQ(controlKey, k[6].modifiers & controlKey);
	for (const Seen& s : k) EXPECT_EQ(kEventRawKeyDown, s.kind);
}

TEST_F(X11Test, EndlessDragWarpsTheRealCursorBack)
{
	app.endless = true;
	test_x11::Driver mouse;
	const CGPoint s = global(200, 150);
	mouse.move_to(int(s.x), int(s.y));
	mouse.press(1);
	platform::x11::dispatch_pending();
	EXPECT_EQ(1, standin::cg::get_cursor_state().hide_level);
	app.events.clear();
	mouse.move_by(5, 0);
	platform::x11::dispatch_pending();
	mouse.move_by(3, -2);
	platform::x11::dispatch_pending();
	int x = 0, y = 0;
	mouse.pointer(x, y);
	EXPECT_EQ(int(s.x), x);  // back on the press point
	EXPECT_EQ(int(s.y), y);
	EXPECT_EQ(8, app.sum.x);
	EXPECT_EQ(-2, app.sum.y);
	// Only the user's two motions arrived: the warps' own motion is no event.
	EXPECT_EQ(2u, app.events.size());
	mouse.release(1);
	platform::x11::dispatch_pending();
	EXPECT_EQ(0, standin::cg::get_cursor_state().hide_level);
}

TEST_F(X11Test, WindowMovedOnTheServerMovesItsGlobalBounds)
{
	Display* other = XOpenDisplay(nullptr);
	ASSERT_NE(nullptr, other);
	XMoveWindow(other, Window(platform::x11::get_x_window(window)), 300, 200);
	XSync(other, False);
	XCloseDisplay(other);
	platform::x11::dispatch_pending();
	Rect r;
	GetWindowBounds(window, kWindowContentRgn, &r);
	EXPECT_EQ(300, r.left);
	EXPECT_EQ(200, r.top);
	test_x11::Driver mouse;
	mouse.move_to(310, 205);
	platform::x11::dispatch_pending();
	ASSERT_FALSE(app.events.empty());
	EXPECT_EQ(window, app.events.back().window);
}

namespace {

void append(MenuRef m, const std::string& text)
{
	Str255 s;
	s[0] = static_cast<unsigned char>(text.size());
	std::memcpy(s + 1, text.data(), text.size());
	AppendMenu(m, s);
}

int centre_x(const Rect& r) { return (r.left + r.right) / 2; }
int centre_y(const Rect& r) { return (r.top + r.bottom) / 2; }

}  // namespace

TEST_F(X11Test, PopUpMenuIsARealWindowClickedThrough)
{
	const unsigned char empty[1] = {0};
	MenuRef root = NewMenu(2, empty);
	MenuRef sub = NewMenu(3, empty);
	append(sub, "Deep one");
	append(sub, "Deep two");
	InsertMenu(sub, hierMenu);
	append(root, "First");
	append(root, "More [options]");
	SetItemCmd(root, 2, hMenuCmd);
	SetItemMark(root, 2, 3);
	append(root, "(-");
	append(root, "Checked");
	CheckMenuItem(root, 4, true);
	append(root, "Greyed");
	DisableMenuItem(root, 5);
	InsertMenu(root, hierMenu);

	test_x11::Driver mouse;
	std::vector<platform::x11::MenuShown> shown;
	platform::x11::set_menu_timeout(20);
	platform::x11::set_menu_shown_hook([&](const platform::x11::MenuShown& m) {
		shown.push_back(m);
		if (m.id == 2) {
			// Onto "More": its sub-menu opens.
			mouse.move_to(centre_x(m.items[1]), centre_y(m.items[1]));
		} else if (m.id == 3) {
			const Rect& root_bounds = shown.front().bounds;
			test_x11::save_png(test_x11::capture_screen(root_bounds.left - 10, root_bounds.top - 10,
			                                            m.bounds.right - root_bounds.left + 20,
			                                            std::max<int>(m.bounds.bottom, root_bounds.bottom) - root_bounds.top + 20),
			                   test_x11::output_path("x11_popup_menu.png"));
			mouse.move_to(centre_x(m.items[0]) - 10, centre_y(m.items[0]));
			mouse.move_to(centre_x(m.items[0]), centre_y(m.items[0]));
			mouse.press(1);
			mouse.release(1);
		}
	});
	const SInt32 choice = PopUpMenuSelect(root, 100, 150, 0);
	platform::x11::set_menu_shown_hook(nullptr);
	platform::x11::set_menu_timeout(0);
	EXPECT_EQ(0x00030001, choice);
	ASSERT_EQ(2u, shown.size());
	EXPECT_EQ(150, shown[0].bounds.left);
	EXPECT_EQ(100, shown[0].bounds.top);
	EXPECT_EQ(5u, shown[0].items.size());
	EXPECT_EQ("display", standin::menus::popups().back().how);
	// Gone from the screen: the window under the menu's place is ours again.
	platform::x11::dispatch_pending();

	// Escape dismisses without a choice.
	platform::x11::set_menu_timeout(20);
	platform::x11::set_menu_shown_hook([&](const platform::x11::MenuShown&) { mouse.tap(XK_Escape); });
	EXPECT_EQ(0, PopUpMenuSelect(root, 100, 150, 0));
	// A click on a disabled entry chooses nothing; the menu stays until a click outside.
	platform::x11::set_menu_shown_hook([&](const platform::x11::MenuShown& m) {
		if (m.id != 2) return;
		mouse.move_to(centre_x(m.items[4]), centre_y(m.items[4]));
		mouse.press(1);
		mouse.release(1);
		mouse.move_to(5, 5);
		mouse.press(1);
		mouse.release(1);
	});
	EXPECT_EQ(0, PopUpMenuSelect(root, 100, 150, 0));
	platform::x11::set_menu_shown_hook(nullptr);
	platform::x11::set_menu_timeout(0);
	DeleteMenu(2);
	DeleteMenu(3);
	DisposeMenu(root);
	DisposeMenu(sub);
}

// A press on the window opens a pop-up menu (as a menu button does); the pointer drags onto an
// entry and the release there chooses it. The menu took that release: the press is over for the
// window too, so the pointer's later moves reach it as moves, not as drags of a button still held.
TEST_F(X11Test, APopUpMenuTakesTheReleaseOfThePressThatOpenedIt)
{
	const unsigned char empty[1] = {0};
	MenuRef menu = NewMenu(4, empty);
	append(menu, "One");
	append(menu, "Two");
	InsertMenu(menu, hierMenu);
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	platform::x11::set_menu_timeout(20);
	platform::x11::set_menu_shown_hook([&](const platform::x11::MenuShown& m) {
		mouse.move_to(centre_x(m.items[1]) - 5, centre_y(m.items[1]));
		mouse.move_to(centre_x(m.items[1]), centre_y(m.items[1]));
		mouse.release(1);
	});
	SInt32 choice = -1;
	app.on_press = [&]() {
		const CGPoint at = global(60, 80);
		choice = PopUpMenuSelect(menu, SInt16(at.y), SInt16(at.x), 0);
	};
	const CGPoint p = global(50, 60);
	mouse.move_to(int(p.x), int(p.y));
	platform::x11::dispatch_pending();
	mouse.press(1);
	platform::x11::dispatch_pending();
	app.on_press = nullptr;
	platform::x11::set_menu_shown_hook(nullptr);
	platform::x11::set_menu_timeout(0);
	EXPECT_EQ(0x00040002, choice);
	EXPECT_EQ(nullptr, standin::input::pressed_window());

	app.events.clear();
	const CGPoint q = global(200, 150);
	mouse.move_to(int(q.x), int(q.y));
	mouse.move_to(int(q.x) + 5, int(q.y) + 3);
	platform::x11::dispatch_pending();
	const std::vector<Seen> moves = app.of_class(kEventClassMouse);
	ASSERT_FALSE(moves.empty());
	for (const Seen& m : moves) EXPECT_EQ(kEventMouseMoved, m.kind) << "a move came as a drag";
	// The next press is a press of its own, and its release comes to the window.
	app.events.clear();
	mouse.press(1);
	mouse.release(1);
	platform::x11::dispatch_pending();
	const std::vector<Seen> click = app.of_class(kEventClassMouse);
	ASSERT_EQ(2u, click.size());
	EXPECT_EQ(kEventMouseDown, click[0].kind);
	EXPECT_EQ(kEventMouseUp, click[1].kind);
	DeleteMenu(4);
	DisposeMenu(menu);
}

TEST_F(X11Test, PortDrawingOfANonCompositedWindowIsShownWhenFlushed)
{
	const Rect b{60, 500, 60 + 120, 500 + 160};
	WindowRef w = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &b, &w));
	ShowWindow(w);
	standin::windows::update_window(w);
	platform::x11::dispatch_pending();
	CGContextRef c = nullptr;
	ASSERT_EQ(noErr, QDBeginCGContext(GetWindowPort(w), &c));
	// y up from the bottom of the port: the band lands on the top rows.
	CGContextSetRGBFillColor(c, 0, 0.6, 0.3, 1);
	CGContextFillRect(c, CGRectMake(0, 100, 160, 20));
	CGContextFlush(c);
	QDEndCGContext(GetWindowPort(w), &c);
	platform::x11::dispatch_pending();
	const test_x11::Image shot = test_x11::capture_window(platform::x11::get_x_window(w));
	ASSERT_EQ(160, shot.width);
	EXPECT_EQ(153, shot.at(0, 0)[1]);
	EXPECT_EQ(153, shot.at(159, 19)[1]);
	EXPECT_EQ(255, shot.at(0, 20)[0]);  // white below the band
	DisposeWindow(w);
	EXPECT_EQ(0u, platform::x11::get_x_window(w));
}

// Another client destroys the window's X11 twin: the window is closed as by its close box
// (hidden, nobody handles the close here) and has no twin any more.
TEST_F(X11Test, AWindowDestroyedByAnotherClientIsClosed)
{
	Display* other = XOpenDisplay(nullptr);
	ASSERT_NE(nullptr, other);
	XDestroyWindow(other, Window(platform::x11::get_x_window(window)));
	XSync(other, False);
	XCloseDisplay(other);
	platform::x11::dispatch_pending();
	EXPECT_FALSE(IsWindowVisible(window));
	EXPECT_EQ(0u, platform::x11::get_x_window(window));
	EXPECT_TRUE(platform::x11::is_open());
	EXPECT_FALSE(platform::x11::is_lost());
}

// The server goes away: the program goes on, the display is closed at the loop's next turn and
// its windows are closed as by their close boxes; another display can be opened after.
TEST(X11Lost, ALostDisplayClosesItsWindowsAndTheProgramGoesOn)
{
	test_x11::PrivateServer server;
	if (!server.ok()) GTEST_SKIP() << server.why();
	const Rect bounds{30, 40, 130, 240};
	WindowRef window = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &window));
	ShowWindow(window);
	ASSERT_TRUE(platform::x11::open_display(server.name().c_str()));
	platform::x11::dispatch_pending();
	ASSERT_NE(0u, platform::x11::get_x_window(window));
	server.kill();
	for (int i = 0; i < 400 && !platform::x11::is_lost(); ++i) {
		EventLoop::use_current().run_once(0.05);
	}
	EXPECT_TRUE(platform::x11::is_lost());
	EXPECT_FALSE(platform::x11::is_open());
	EXPECT_FALSE(IsWindowVisible(window));
	EXPECT_EQ(0u, platform::x11::get_x_window(window));
	// Off-screen, the window still works.
	standin::windows::update_window(window);
	DisposeWindow(window);
	if (test_x11::display_available()) {
		ASSERT_TRUE(platform::x11::open_display());
		EXPECT_FALSE(platform::x11::is_lost());
		platform::x11::close_display();
	}
}

// Two displays lost one after the other in one process: the second loss is handled as the first
// (the broken connection of the first does not stay on the second).
TEST(X11Lost, EveryLostDisplayIsClosedNotOnlyTheFirst)
{
	const Rect bounds{30, 40, 130, 240};
	WindowRef window = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &window));
	for (int round = 1; round <= 2; ++round) {
		SCOPED_TRACE("display " + std::to_string(round));
		test_x11::PrivateServer server;
		if (!server.ok()) GTEST_SKIP() << server.why();
		ShowWindow(window);
		ASSERT_TRUE(platform::x11::open_display(server.name().c_str()));
		EXPECT_FALSE(platform::x11::is_lost());
		platform::x11::dispatch_pending();
		ASSERT_NE(0u, platform::x11::get_x_window(window));
		server.kill();
		for (int i = 0; i < 400 && !platform::x11::is_lost(); ++i) {
			EventLoop::use_current().run_once(0.05);
		}
		EXPECT_TRUE(platform::x11::is_lost());
		EXPECT_FALSE(platform::x11::is_open());
		EXPECT_FALSE(IsWindowVisible(window));
		EXPECT_EQ(0u, platform::x11::get_x_window(window));
	}
	DisposeWindow(window);
}

// The display is lost while a classic modal loop waits for its answer there: the loop lets the
// event loop take no turn, so the wait itself closes the display, and the loop goes on as it
// does without one (Return pressed for it) instead of waiting for input that cannot come.
TEST(X11Lost, AModalLoopWaitingOnALostDisplayIsAnswered)
{
	test_x11::PrivateServer server;
	if (!server.ok()) GTEST_SKIP() << server.why();
	const Rect bounds{100, 100, 340, 550};
	WindowRef box = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &bounds, &box));
	ShowWindow(box);
	ASSERT_TRUE(platform::x11::open_display(server.name().c_str()));
	platform::x11::dispatch_pending();
	standin::windows::clear_events();
	const auto start = std::chrono::steady_clock::now();
	const auto elapsed = [&]() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
	bool answered = false;
	int waits = 0;
	while (!answered && elapsed() < 20) {
		if (++waits == 10) server.kill();
		EventRecord ev;
		answered = GetNextEvent(everyEvent, &ev) && ev.what == keyDown && (ev.message & charCodeMask) == '\r';
	}
	EXPECT_TRUE(answered);
	EXPECT_TRUE(platform::x11::is_lost());
	EXPECT_FALSE(platform::x11::is_open());
	DisposeWindow(box);
	standin::windows::clear_events();
}
