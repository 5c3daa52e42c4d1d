// Windows, views and input off-screen: window events, composited drawing through a view's flipped
// and clipped context, a port's drawing in a non-composited window, mouse and keyboard events with
// their parameters, focus, cursor and theme colours.
#include "platform/carbon_events/EventLoop.h"
#include "platform/carboncore/Multiprocessing.h"
#include "platform/windows/Controls.h"
#include "platform/windows/Input.h"
#include "platform/windows/MacWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using platform::carbon_events::EventLoop;

namespace {

// Every event a handler saw, with the parameters the window layer reads.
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
	char ch = 0;
	UInt32 code = 0;
	EventRef raw_key = nullptr;
	Rect bounds{0, 0, 0, 0};
	ControlPartCode part = 0;
};

struct Recorder {
	std::vector<Seen> events;
	OSStatus answer = noErr;
	// Drawing done by the view's draw handler: a fill of this rectangle in the view's coordinates.
	CGRect draw_rect = CGRectMake(0, 0, 0, 0);
	CGRect clip_seen = CGRectNull;

	static OSStatus handler(EventHandlerCallRef, EventRef e, void* user)
	{
		auto* self = static_cast<Recorder*>(user);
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
		GetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof(s.bounds), nullptr, &s.bounds);
		GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(s.part), nullptr, &s.part);
		if (s.cls == kEventClassTextInput) {
			GetEventParameter(e, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr, sizeof(s.raw_key), nullptr,
			                  &s.raw_key);
			if (s.raw_key != nullptr) {
				GetEventParameter(s.raw_key, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &s.ch);
				GetEventParameter(s.raw_key, kEventParamKeyCode, typeUInt32, nullptr, sizeof(s.code), nullptr, &s.code);
				GetEventParameter(s.raw_key, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(s.modifiers), nullptr,
				                  &s.modifiers);
			}
		}
		if (s.cls == kEventClassControl && s.kind == kEventControlDraw) {
			CGContextRef ctx = nullptr;
			GetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof(ctx), nullptr, &ctx);
			self->clip_seen = CGContextGetClipBoundingBox(ctx);
			CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
			CGContextFillRect(ctx, self->draw_rect);
		}
		self->events.push_back(s);
		return self->answer;
	}

	std::vector<UInt32> kinds(UInt32 cls) const
	{
		std::vector<UInt32> k;
		for (const Seen& s : events)
			if (s.cls == cls) k.push_back(s.kind);
		return k;
	}
};

const EventTypeSpec kWindowEvents[] = {
	{kEventClassMouse, kEventMouseDown}, {kEventClassMouse, kEventMouseUp}, {kEventClassMouse, kEventMouseMoved}, {kEventClassMouse, kEventMouseDragged}, {kEventClassMouse, kEventMouseWheelMoved}, {kEventClassKeyboard, kEventRawKeyDown}, {kEventClassKeyboard, kEventRawKeyRepeat}, {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}, {kEventClassWindow, kEventWindowDrawContent}, {kEventClassWindow, kEventWindowBoundsChanged}, {kEventClassWindow, kEventWindowActivated}, {kEventClassWindow, kEventWindowDeactivated}, {kEventClassWindow, kEventWindowShown}};

const EventTypeSpec kViewEvents[] = {{kEventClassControl, kEventControlDraw},
                                     {kEventClassControl, kEventControlBoundsChanged},
                                     {kEventClassControl, kEventControlSetFocusPart}};

bool red(WindowRef w, int x, int y)
{
	const auto& px = standin::windows::window_pixels(w);
	const size_t i = (size_t(y) * size_t(standin::windows::window_bounds(w).right - standin::windows::window_bounds(w).left)
	                  + size_t(x))
	                 * 4;
	return px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 0;
}

class WindowsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin::input::reset();
		standin::input::set_clock([this] { return clock; });
		SetUserFocusWindow(kUserFocusAuto);
		const Rect bounds{80, 100, 80 + 700, 100 + 800};
		ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute | kWindowStandardHandlerAttribute,
		                                 &bounds, &window));
		ASSERT_EQ(noErr, InstallEventHandler(GetWindowEventTarget(window), Recorder::handler,
		                                     sizeof(kWindowEvents) / sizeof(kWindowEvents[0]), kWindowEvents, &win_rec,
		                                     &win_handler));
	}
	void TearDown() override
	{
		if (window != nullptr) DisposeWindow(window);
		standin::input::set_clock(nullptr);
		standin::input::reset();
		// Nothing owed to disposed windows stays on the loop.
		EventLoop::use_current().run_once(0);
	}

	WindowRef window = nullptr;
	EventHandlerRef win_handler = nullptr;
	Recorder win_rec;
	double clock = 100.0;
};

}  // namespace

TEST_F(WindowsTest, ShowingAndSelectingSendWindowEvents)
{
	ShowWindow(window);
	EXPECT_EQ((std::vector<UInt32>{kEventWindowShown, kEventWindowActivated}), win_rec.kinds(kEventClassWindow));
	EXPECT_EQ(window, FrontWindow());
	WindowAttributes attributes = 0;
	ASSERT_EQ(noErr, GetWindowAttributes(window, &attributes));
	EXPECT_NE(0u, attributes & (1u << 19));  // the compositing bit
	// A second window in front deactivates the first; selecting the first brings it back.
	const Rect b2{10, 10, 110, 210};
	WindowRef other = nullptr;
	CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &b2, &other);
	ShowWindow(other);
	EXPECT_EQ(other, FrontWindow());
	SelectWindow(window);
	EXPECT_EQ(window, FrontWindow());
	EXPECT_EQ((std::vector<UInt32>{kEventWindowShown, kEventWindowActivated, kEventWindowDeactivated,
	                               kEventWindowActivated}),
	          win_rec.kinds(kEventClassWindow));
	DisposeWindow(other);
	// Regions: content and port are the content; the structure adds the title bar.
	Rect r;
	GetWindowBounds(window, kWindowContentRgn, &r);
	EXPECT_EQ(100, r.left);
	EXPECT_EQ(80, r.top);
	EXPECT_EQ(900, r.right);
	GetWindowBounds(window, kWindowGlobalPortRgn, &r);
	EXPECT_EQ(80, r.top);
	GetWindowBounds(window, kWindowStructureRgn, &r);
	EXPECT_EQ(58, r.top);
	EXPECT_EQ(errInvalidWindowRef, GetWindowBounds(nullptr, kWindowContentRgn, &r));
}

TEST_F(WindowsTest, ViewDrawsThroughAFlippedContextClippedToWhatIsRedrawn)
{
	ShowWindow(window);
	standin::windows::update_window(window);  // the first full paint
	// The plug-in's view at (5, 22) in the window.
	const Rect vb{22, 5, 22 + 617, 5 + 736};
	ControlRef view = nullptr;
	ASSERT_EQ(noErr, CreateUserPaneControl(window, &vb, kControlSupportsEmbedding, &view));
	Recorder view_rec;
	view_rec.draw_rect = CGRectMake(0, 0, 2000, 2000);  // everything it may
	EventHandlerRef vh = nullptr;
	ASSERT_EQ(noErr, InstallEventHandler(GetControlEventTarget(view), Recorder::handler, 3, kViewEvents, &view_rec, &vh));
	const HIRect part = CGRectMake(10, 10, 20, 5);
	ASSERT_EQ(noErr, HIViewSetNeedsDisplayInRect(view, &part, true));
	const Rect inv = standin::windows::invalid_rect(window);
	EXPECT_EQ(15, inv.left);
	EXPECT_EQ(32, inv.top);
	EXPECT_EQ(35, inv.right);
	EXPECT_EQ(37, inv.bottom);
	// Drawn at the next turn of the event loop, not before.
	EXPECT_TRUE(view_rec.events.empty());
	EventLoop::use_current().run_once(0);
	ASSERT_EQ(1u, view_rec.events.size());
	EXPECT_EQ(kEventControlDraw, view_rec.events[0].kind);
	// The clip, in the view's own coordinates (origin top-left, y down).
	EXPECT_TRUE(CGRectEqualToRect(CGRectMake(10, 10, 20, 5), view_rec.clip_seen));
	EXPECT_TRUE(red(window, 15, 32));
	EXPECT_TRUE(red(window, 34, 36));
	EXPECT_FALSE(red(window, 14, 32));
	EXPECT_FALSE(red(window, 35, 32));
	EXPECT_FALSE(red(window, 15, 31));
	EXPECT_FALSE(red(window, 15, 37));
	// In the view's context y points down: a 1 by 1 fill at (0, 0) is the view's top-left pixel.
	view_rec.draw_rect = CGRectMake(0, 0, 1, 1);
	HIViewSetNeedsDisplay(view, true);
	EXPECT_TRUE(standin::windows::update_window(window));
	EXPECT_TRUE(red(window, 5, 22));
	EXPECT_FALSE(red(window, 5, 23));
	EXPECT_FALSE(standin::windows::update_window(window));  // nothing owed any more
	// A request outside the view does not reach it.
	const HIRect outside = CGRectMake(-50, -50, 10, 10);
	HIViewSetNeedsDisplayInRect(view, &outside, true);
	EXPECT_FALSE(standin::windows::update_window(window));
	EXPECT_EQ(2u, view_rec.events.size());
	// Moving the view reports its new frame as a QuickDraw rectangle.
	const HIRect moved = CGRectMake(8, 30, 736, 617);
	ASSERT_EQ(noErr, HIViewSetFrame(view, &moved));
	ASSERT_EQ(kEventControlBoundsChanged, view_rec.events.back().kind);
	EXPECT_EQ(8, view_rec.events.back().bounds.left);
	EXPECT_EQ(30, view_rec.events.back().bounds.top);
	EXPECT_EQ(8 + 736, view_rec.events.back().bounds.right);
	HIViewRef content = nullptr;
	ASSERT_EQ(noErr, HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content));
	EXPECT_EQ(content, HIViewGetSuperview(view));
	// Embedding into a pane that embeds, and not into one that does not.
	ControlRef inner = nullptr, plain = nullptr;
	const Rect ib{0, 0, 10, 10};
	CreateUserPaneControl(window, &ib, 0, &inner);
	CreateUserPaneControl(window, &ib, 0, &plain);
	EXPECT_EQ(noErr, HIViewAddSubview(view, inner));
	EXPECT_EQ(view, HIViewGetSuperview(inner));
	EXPECT_EQ(errControlIsNotEmbedder, HIViewAddSubview(plain, inner));
	EXPECT_EQ(noErr, RemoveEventHandler(vh));
}

TEST_F(WindowsTest, PortOfANonCompositedWindow)
{
	const Rect b{50, 40, 50 + 300, 40 + 400};
	WindowRef w = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &b, &w));
	Recorder rec;
	EventHandlerRef h = nullptr;
	InstallEventHandler(GetWindowEventTarget(w), Recorder::handler, sizeof(kWindowEvents) / sizeof(kWindowEvents[0]),
	                    kWindowEvents, &rec, &h);
	ShowWindow(w);
	standin::windows::update_window(w);
	rec.events.clear();
	CGrafPtr port = GetWindowPort(w);
	EXPECT_EQ(w, GetWindowFromPort(port));
	// A host that moves the port's origin so that the plug-in area starts at (5, 22).
	GrafPtr saved = nullptr;
	GetPort(&saved);
	SetPortWindowPort(w);
	SetOrigin(-5, -22);
	Rect pb;
	GetPortBounds(port, &pb);
	EXPECT_EQ(-5, pb.left);
	EXPECT_EQ(-22, pb.top);
	EXPECT_EQ(395, pb.right);
	Point p{0, 0};  // local (0, 0) is pixel (5, 22), global (45, 72)
	LocalToGlobal(&p);
	EXPECT_EQ(45, p.h);
	EXPECT_EQ(72, p.v);
	standin::cg::set_cursor_position(CGPointMake(45 + 10, 72 + 3));
	GetMouse(&p);
	EXPECT_EQ(10, p.h);
	EXPECT_EQ(3, p.v);
	// An invalidated rectangle (port coordinates) brings a draw-content event.
	const Rect r{0, 0, 10, 10};
	ASSERT_EQ(noErr, InvalWindowRect(w, &r));
	const Rect inv = standin::windows::invalid_rect(w);
	EXPECT_EQ(5, inv.left);
	EXPECT_EQ(22, inv.top);
	EventLoop::use_current().run_once(0);
	EXPECT_EQ((std::vector<UInt32>{kEventWindowDrawContent}), rec.kinds(kEventClassWindow));
	// The port's context: origin at the bottom-left of the port, y up.
	CGContextRef ctx = nullptr;
	ASSERT_EQ(noErr, QDBeginCGContext(port, &ctx));
	CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
	CGContextFillRect(ctx, CGRectMake(0, 0, 1, 1));
	CGContextFlush(ctx);
	QDEndCGContext(port, &ctx);
	EXPECT_EQ(nullptr, ctx);
	EXPECT_TRUE(red(w, 0, 299));
	SetPort(saved);
	// The port goes with its window: it is not asked for afterwards.
	DisposeWindow(w);
}

TEST_F(WindowsTest, MouseEventsCarryTheirParametersToTheRightWindow)
{
	ShowWindow(window);
	win_rec.events.clear();
	using namespace standin::input;
	const CGPoint inside = to_global(window, CGPointMake(30, 40));
	EXPECT_EQ(130, inside.x);
	EXPECT_EQ(120, inside.y);
	EXPECT_EQ(noErr, mouse_down(inside, kEventMouseButtonPrimary, cmdKey | shiftKey));
	ASSERT_EQ(1u, win_rec.events.size());
	Seen s = win_rec.events.back();
	EXPECT_EQ(kEventMouseDown, s.kind);
	EXPECT_EQ(130, s.where.x);
	EXPECT_EQ(120, s.where.y);
	EXPECT_EQ(cmdKey | shiftKey, s.modifiers);
	EXPECT_EQ(kEventMouseButtonPrimary, s.button);
	EXPECT_EQ(1u, s.clicks);
	EXPECT_EQ(window, s.window);
	EXPECT_EQ(window, pressed_window());
	// A drag outside the window still goes to it, as does the release.
	mouse_move(CGPointMake(5, 5));
	EXPECT_EQ(kEventMouseDragged, win_rec.events.back().kind);
	EXPECT_EQ(5, win_rec.events.back().where.x);
	mouse_up(CGPointMake(5, 5));
	EXPECT_EQ(kEventMouseUp, win_rec.events.back().kind);
	EXPECT_EQ(nullptr, pressed_window());
	// A move outside every window goes to the application, not to the window.
	const size_t n = win_rec.events.size();
	mouse_move(CGPointMake(5, 6));
	EXPECT_EQ(n, win_rec.events.size());
	mouse_move(inside);
	EXPECT_EQ(kEventMouseMoved, win_rec.events.back().kind);
	// Click counting: a second press soon after and close by counts 2, a late one 1 again.
	clock += 0.1;
	mouse_down(CGPointMake(131, 121));
	EXPECT_EQ(2u, win_rec.events.back().clicks);
	mouse_up(CGPointMake(131, 121));
	EXPECT_EQ(2u, win_rec.events.back().clicks);
	clock += 0.6;
	mouse_down(CGPointMake(131, 121), kEventMouseButtonSecondary);
	EXPECT_EQ(1u, win_rec.events.back().clicks);
	EXPECT_EQ(kEventMouseButtonSecondary, win_rec.events.back().button);
	mouse_up(CGPointMake(131, 121), kEventMouseButtonSecondary);
	// The wheel: axis and signed delta.
	wheel(inside, kEventMouseWheelAxisY, -2, optionKey);
	s = win_rec.events.back();
	EXPECT_EQ(kEventMouseWheelMoved, s.kind);
	EXPECT_EQ(kEventMouseWheelAxisY, s.axis);
	EXPECT_EQ(-2, s.delta);
	EXPECT_EQ(optionKey, s.modifiers);
	// The dispatch answers what the handler answered.
	win_rec.answer = eventNotHandledErr;
	EXPECT_EQ(eventNotHandledErr, mouse_down(inside));
	mouse_up(inside);
	// The cursor follows the injected mouse.
	EXPECT_EQ(130, standin::cg::get_cursor_state().position.x);
}

// A classic modal loop (GetNextEvent) takes every input while it waits, whatever window it is
// over, and nothing once it is gone: the windows take their Carbon events again, also one that
// was in front while a loop waited. Alert and modal windows stay in front of the others.
TEST_F(WindowsTest, AModalLoopTakesEveryInputWhileItWaitsAndNothingAfter)
{
	ShowWindow(window);
	const Rect box_bounds{150, 300, 390, 750};
	WindowRef box = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &box_bounds, &box));
	ShowWindow(box);
	SelectWindow(window);
	EXPECT_EQ(box, FrontWindow());
	BringToFront(window);
	ASSERT_EQ(2u, standin::windows::windows_front_to_back().size());
	EXPECT_EQ(box, standin::windows::windows_front_to_back()[0]);
	standin::windows::clear_events();
	win_rec.events.clear();
	const CGPoint on_window = standin::input::to_global(window, CGPointMake(30, 40));
	bool posted = false;
	standin::windows::set_responder([&](WindowRef front) {
		EXPECT_EQ(box, front);
		if (posted) return;
		posted = true;
		standin::input::mouse_down(on_window);
		standin::input::mouse_up(on_window);
		standin::input::wheel(on_window, kEventMouseWheelAxisY, 1);
		standin::input::press_key('x', 7);
	});
	std::vector<EventKind> got;
	for (int i = 0; i < 20 && got.size() < 3; ++i) {
		EventRecord ev;
		if (GetNextEvent(everyEvent, &ev) && ev.what != updateEvt) got.push_back(ev.what);
	}
	standin::windows::set_responder(nullptr);
	EXPECT_EQ((std::vector<EventKind>{mouseDown, mouseUp, keyDown}), got);
	EXPECT_TRUE(win_rec.kinds(kEventClassMouse).empty());
	EXPECT_TRUE(win_rec.kinds(kEventClassKeyboard).empty());
	EXPECT_FALSE(standin::windows::classic_loop_waiting());

	// A loop that waited with the document window itself in front leaves nothing behind either.
	DisposeWindow(box);
	standin::windows::clear_events();
	standin::windows::post_key('\r');
	for (int i = 0; i < 5; ++i) {
		EventRecord ev;
		if (GetNextEvent(everyEvent, &ev) && ev.what == keyDown) break;
	}
	EXPECT_FALSE(standin::windows::serves_classic_events(window));
	standin::input::mouse_down(on_window);
	// A pop-up's tracking took the release: the press is over without an event.
	standin::input::release_taken(kEventMouseButtonPrimary);
	EXPECT_EQ(nullptr, standin::input::pressed_window());
	standin::input::mouse_down(on_window);
	standin::input::mouse_up(on_window);
	EXPECT_EQ((std::vector<UInt32>{kEventMouseDown, kEventMouseDown, kEventMouseUp}), win_rec.kinds(kEventClassMouse));
	standin::windows::clear_events();
}

TEST_F(WindowsTest, KeysGoToTheFocusWindowAndComeBackAsTextWhenNotTaken)
{
	ShowWindow(window);
	win_rec.events.clear();
	using namespace standin::input;
	// Taken as a raw key: no text event follows.
	EXPECT_EQ(noErr, key(kEventRawKeyDown, 'a', 0, shiftKey));
	ASSERT_EQ(1u, win_rec.events.size());
	EXPECT_EQ(kEventClassKeyboard, win_rec.events[0].cls);
	EXPECT_EQ('a', win_rec.events[0].ch);
	EXPECT_EQ(shiftKey, win_rec.events[0].modifiers);
	// Not taken: the same key arrives as text input carrying the raw event.
	win_rec.answer = eventNotHandledErr;
	win_rec.events.clear();
	EXPECT_EQ(eventNotHandledErr, press_key(27, kVK_Escape));
	ASSERT_EQ(2u, win_rec.events.size());  // raw down, text input (the handler takes no raw up)
	EXPECT_EQ(kEventClassKeyboard, win_rec.events[0].cls);
	EXPECT_EQ(kEventClassTextInput, win_rec.events[1].cls);
	EXPECT_EQ(kEventTextInputUnicodeForKeyEvent, win_rec.events[1].kind);
	EXPECT_EQ(27, win_rec.events[1].ch);
	EXPECT_EQ(kVK_Escape, win_rec.events[1].code);
	// The user focus decides the target, whatever is in front.
	const Rect b2{10, 10, 110, 210};
	WindowRef other = nullptr;
	CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &b2, &other);
	ShowWindow(other);
	EXPECT_EQ(other, GetUserFocusWindow());
	SetUserFocusWindow(window);
	EXPECT_EQ(window, GetUserFocusWindow());
	win_rec.events.clear();
	type_text("ok\r");
	ASSERT_EQ(6u, win_rec.events.size());
	EXPECT_EQ(13, win_rec.events[5].ch);
	EXPECT_EQ(kVK_Return, win_rec.events[5].code);
	SetUserFocusWindow(kUserFocusAuto);
	DisposeWindow(other);
}

TEST_F(WindowsTest, KeyboardFocusOfAView)
{
	const Rect vb{0, 0, 100, 100};
	ControlRef view = nullptr;
	CreateUserPaneControl(window, &vb, kControlSupportsEmbedding | kControlSupportsFocus, &view);
	Recorder rec;
	InstallEventHandler(GetControlEventTarget(view), Recorder::handler, 3, kViewEvents, &rec, nullptr);
	ASSERT_EQ(noErr, SetKeyboardFocus(window, view, kControlFocusNextPart));
	ControlRef focus = nullptr;
	GetKeyboardFocus(window, &focus);
	EXPECT_EQ(view, focus);
	ASSERT_EQ(1u, rec.events.size());
	EXPECT_EQ(kEventControlSetFocusPart, rec.events[0].kind);
	EXPECT_EQ(kControlFocusNextPart, rec.events[0].part);
	ClearKeyboardFocus(window);
	GetKeyboardFocus(window, &focus);
	EXPECT_EQ(nullptr, focus);
	EXPECT_EQ(kControlFocusNoPart, rec.events.back().part);
}

TEST_F(WindowsTest, DisposedWindowTakesItsHandlersAndOwedRedraws)
{
	ShowWindow(window);
	const Rect r{0, 0, 5, 5};
	InvalWindowRect(window, &r);
	DisposeWindow(window);
	window = nullptr;
	EXPECT_EQ(paramErr, RemoveEventHandler(win_handler));
	EXPECT_EQ(0, EventLoop::use_current().run_once(0));  // the owed redraw went with it
}

TEST(Appearance, CursorAndThemeColours)
{
	standin::cg::reset_cursor_state();
	HideCursor();
	HideCursor();
	ShowCursor();
	EXPECT_EQ(1, standin::cg::get_cursor_state().hide_level);
	InitCursor();
	EXPECT_EQ(0, standin::cg::get_cursor_state().hide_level);
	RGBColor c{0, 0, 0};
	ASSERT_EQ(noErr, GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &c));
	EXPECT_GT(c.blue, c.red);  // a light blue
	EXPECT_EQ(paramErr, GetThemeBrushAsColor(1234, 32, true, &c));
	GDHandle main = GetMainDevice();
	EXPECT_GT((**main).gdRect.bottom, 0);
}

TEST(Multiprocessing, TaskIdIsThePerThreadId)
{
	const MPTaskID here = MPCurrentTaskID();
	EXPECT_EQ(here, MPCurrentTaskID());
	MPTaskID there = nullptr;
	std::thread t([&there] { there = MPCurrentTaskID(); });
	t.join();
	EXPECT_NE(here, there);
}
