/*
 * Keeps the windows, their pixels and the classic event queue in one shared State behind a
 * recursive lock, and mirrors changes to a back end when one is set. The window list runs from
 * back to front, so its last visible entry is the front window. Drawing goes from an invalidated
 * rectangle through a zero-delay timer to update_window, which lets the window draw and then
 * presents the area. Classic loops call GetNextEvent, which reports due updates first and then
 * takes input from the queue. Window events and most back end calls go out after the lock is
 * released, since they may lead back into this code.
 */
#include "platform/windows/MacWindows.h"

#include "platform/logging/Logging.h"
#include "platform/windows/WindowsInternal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using platform::carbon_events::EventLoop;
using standin::windows::detail::Scripted;
using standin::windows::detail::State;

namespace {

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
// A window's bounds cover its content only; the title bar is added on top where a region asks for
// it.
const int TITLE_BAR_HEIGHT = 22;

using standin::windows::BackEnd;

State& st() { return standin::windows::detail::state(); }
BackEnd* back_end() { return standin::windows::get_back_end(); }

bool rect_empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

Rect rect_union(const Rect& a, const Rect& b)
{
	// An empty rectangle must not join in: the union of {0, 0, 0, 0} and {10, 10, 20, 20} would
	// otherwise reach back to the origin.
	if (rect_empty(a)) return b;
	if (rect_empty(b)) return a;
	return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
	            std::max(a.right, b.right)};
}

void port_presents(void* data, int x0, int y0, int x1, int y1)
{
	standin::windows::detail::present(static_cast<WindowRef>(data), x0, y0, x1, y1);
}

// The port is given the address of the pixel storage and the global origin, so this has to run
// again whenever the pixels are reallocated or the window moves.
void sync_port(WindowRef w)
{
	standin::qd::set_port_pixels(w->port, w->pixels.data(), w->width(), w->height());
	standin::qd::set_port_global_origin(w->port, Point{w->bounds.top, w->bounds.left});
}

// A timer id of 0 means that none is pending.
void cancel_redraw(WindowRef w)
{
	if (w->redraw_timer != 0 && w->loop != nullptr) w->loop->remove_timer(w->redraw_timer);
	w->redraw_timer = 0;
}

// The front window loses its active state, the given one gains it.
void activate(WindowRef w)
{
	State& s = st();
	WindowRef previous;
	{
		// The new active window is recorded before any event goes out, so a handler that asks to
		// activate the same window again returns at once instead of recursing.
		std::lock_guard<std::recursive_mutex> g(s.lock);
		previous = s.active;
		if (previous == w) return;
		s.active = w;
	}
	// The earlier window may be gone by now. It is told first, so that two windows are not both
	// told they are active.
	if (previous != nullptr && standin::windows::detail::is_window(previous))
		standin::windows::detail::send_window_event(previous, kEventWindowDeactivated);
	if (w != nullptr) standin::windows::detail::send_window_event(w, kEventWindowActivated);
}

bool modal_class(WindowClass c)
{
	return c == kAlertWindowClass || c == kMovableAlertWindowClass || c == kModalWindowClass
	       || c == kMovableModalWindowClass;
}

// Brings the window forward; another window goes no further than behind the shown alert and
// modal windows, which stay in front of it (also on the display).
void to_front(WindowRef w)
{
	State& s = st();
	BackEnd* back_end;
	std::vector<WindowRef> above;
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		auto it = std::find(s.windows.begin(), s.windows.end(), w);
		if (it == s.windows.end()) return;
		s.windows.erase(it);
		// The end of the list is the front. With A, B and a shown alert M in back-to-front order,
		// bringing A forward gives B, A, M, and M is collected in above.
		auto place = s.windows.end();
		if (!modal_class(w->window_class))
			place = std::find_if(s.windows.begin(), s.windows.end(),
			                     [](WindowRef o) { return o->visible && modal_class(o->window_class); });
		place = s.windows.insert(place, w);
		for (++place; place != s.windows.end(); ++place)
			if ((*place)->visible) above.push_back(*place);
		back_end = s.back_end;
	}
	if (back_end == nullptr) return;
	// The back end can only raise a window to the very front, so those that belong above are
	// raised again afterwards, from back to front, to end in the same order as the list.
	back_end->window_to_front(w);
	for (WindowRef o : above) back_end->window_to_front(o);
}

}  // namespace

namespace standin {
namespace windows {
namespace detail {

State& state()
{
	static State* s = new State;  // never destroyed: usable from exit-time destructors
	return *s;
}

// Compares the address with the list and does not read through it, so it can be asked about a
// window already disposed of. Null answers false.
bool is_window(WindowRef window)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return window != nullptr && std::find(s.windows.begin(), s.windows.end(), window) != s.windows.end();
}

// Takes pixel coordinates, clips them to the window and grows the one owed rectangle to cover
// them: {0, 0, 10, 10} and then {50, 50, 60, 60} leave {0, 0, 60, 60}. However many calls come
// before the loop turns, one timer serves them all.
void invalidate_pixels(WindowRef w, Rect r)
{
	r.left = std::max<SInt16>(r.left, 0);
	r.top = std::max<SInt16>(r.top, 0);
	r.right = std::min<SInt16>(r.right, SInt16(w->width()));
	r.bottom = std::min<SInt16>(r.bottom, SInt16(w->height()));
	if (rect_empty(r)) return;
	w->invalid = rect_union(w->invalid, r);
	if (w->redraw_timer == 0 && w->loop != nullptr) {
		// At the next turn of the loop, as the system redraws between events.
		w->redraw_timer = w->loop->add_timer(0.0, 0.0, [w]() {
			// Cleared first: the timer is already firing, so update_window must not try to remove
			// it, and drawing may ask for another one.
			w->redraw_timer = 0;
			update_window(w);
		});
	}
}

// The right and bottom edges are exclusive. Nothing happens without a back end or when clipping
// leaves no area.
void present(WindowRef w, int x0, int y0, int x1, int y1)
{
	BackEnd* b = back_end();
	if (b == nullptr || w == nullptr) return;
	x0 = std::max(x0, 0);
	y0 = std::max(y0, 0);
	x1 = std::min(x1, w->width());
	y1 = std::min(y1, w->height());
	if (x0 < x1 && y0 < y1) b->present(w, x0, y0, x1, y1);
}

// Returns after the handlers have run. They may dispose of the window, so a caller that goes on
// using it has to check is_window again.
OSStatus send_window_event(WindowRef w, UInt32 kind)
{
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassWindow, kind, 0, kEventAttributeNone, &e);
	SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof(w), &w);
	const OSStatus status = SendEventToEventTarget(e, w->target);
	ReleaseEvent(e);
	return status;
}

}  // namespace detail
}  // namespace windows
}  // namespace standin

using standin::windows::detail::is_window;
using standin::windows::detail::send_window_event;

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow)
{
	if (contentBounds == nullptr || outWindow == nullptr) return paramErr;
	const int w = contentBounds->right - contentBounds->left;
	const int h = contentBounds->bottom - contentBounds->top;
	// Sides run from 1 to 8192, which bounds the pixel buffer at 8192 * 8192 * 4 bytes, or 256
	// MiB.
	if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return paramErr;
	auto* win = new OpaqueWindowPtr;
	win->window_class = windowClass;
	win->attributes = attributes;
	win->bounds = *contentBounds;
	// Four bytes a pixel, all 255: the window starts out opaque white.
	win->pixels.assign(size_t(w) * size_t(h) * 4, 255);
	win->port = standin::qd::create_port(win);
	standin::qd::set_present_hook(win->port, port_presents, win);
	sync_port(win);
	win->target = standin::events::create_target(GetApplicationEventTarget());
	// Redraw timers run on the loop that is current at creation.
	win->loop = &EventLoop::use_current();
	standin::windows::detail::create_content_view(win);
	State& s = st();
	BackEnd* b;
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		// Classic update events name the window by this number, as their message field gets no
		// pointer.
		win->number = s.next_number++;
		// A new window goes behind the others until it is shown or selected.
		s.windows.insert(s.windows.begin(), win);
		b = s.back_end;
	}
	if (b != nullptr) b->window_created(win);
	*outWindow = win;
	return noErr;
}

OSStatus RepositionWindow(WindowRef window, WindowRef, WindowPositionMethod method)
{
	if (!is_window(window)) return paramErr;
	const CGRect screen = CGDisplayBounds(CGMainDisplayID());
	const int w = window->width();
	const int h = window->height();
	const int left = (int(screen.size.width) - w) / 2;
	// Alerts take a fifth of the spare height, other methods half: on a screen 800 high, a window
	// 300 high lands at 100 or at 250. The title bar is not counted.
	const int top = method == kWindowAlertPositionOnMainScreen ? (int(screen.size.height) - h) / 5
	                                                           : (int(screen.size.height) - h) / 2;
	MoveWindow(window, SInt16(left), SInt16(top), false);
	return noErr;
}

void SetWTitle(WindowRef window, ConstStr255Param title)
{
	if (!is_window(window) || title == nullptr) return;
	// A Pascal string: the first byte is the length and the text follows, so 3, 'A', 'b', 'c'
	// gives "Abc".
	window->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
	if (BackEnd* b = back_end()) b->window_changed(window);
}

void ShowWindow(WindowRef window)
{
	if (!is_window(window)) return;
	{
		State& s = st();
		std::lock_guard<std::recursive_mutex> g(s.lock);
		// Showing a visible window does nothing; in particular it does not bring it forward.
		if (window->visible) return;
		window->visible = true;
		window->update_pending = true;  // a newly shown window asks to be drawn
	}
	to_front(window);
	if (BackEnd* b = back_end()) b->window_visibility(window, true);
	send_window_event(window, kEventWindowShown);
	// Rect lists top, left, bottom, right, so the height comes before the width.
	standin::windows::detail::invalidate_pixels(window, Rect{0, 0, SInt16(window->height()), SInt16(window->width())});
	activate(window);
}

// The window keeps its place in the list. If it was active, the frontmost window still visible
// takes over; with none left, it is only deactivated.
void HideWindow(WindowRef window)
{
	if (!is_window(window) || !window->visible) return;
	window->visible = false;
	if (BackEnd* b = back_end()) b->window_visibility(window, false);
	send_window_event(window, kEventWindowHidden);
	State& s = st();
	WindowRef next = nullptr;
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		if (s.active != window) return;
		for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
			if ((*it)->visible) {
				next = *it;
				break;
			}
	}
	activate(next);
}

Boolean IsWindowVisible(WindowRef window) { return is_window(window) && window->visible; }

// Sends no window events and activates no other window.
void DisposeWindow(WindowRef window)
{
	if (!is_window(window)) return;
	State& s = st();
	BackEnd* b;
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		// Leaves the list before anything is torn down, so is_window already refuses it to code
		// called from here on. The shared pointers to it are cleared under the same lock.
		s.windows.erase(std::find(s.windows.begin(), s.windows.end(), window));
		if (s.active == window) s.active = nullptr;
		if (s.user_focus == window) s.user_focus = kUserFocusAuto;
		if (s.classic_window == window) s.classic_window = nullptr;
		b = s.back_end;
	}
	// The timer's callback holds the bare pointer, so it has to go before the delete.
	cancel_redraw(window);
	// Told while the window still exists, so the back end can look at it one last time.
	if (b != nullptr) b->window_disposed(window);
	standin::windows::detail::dispose_views(window);
	standin::events::dispose_target(window->target);
	standin::qd::dispose_port(window->port);
	delete window;
}

// Raises, activates and takes the display's input focus, but leaves a focus set through
// SetUserFocusWindow in place and does not show a hidden window.
void SelectWindow(WindowRef window)
{
	if (!is_window(window)) return;
	to_front(window);
	activate(window);
	if (BackEnd* b = back_end()) b->set_input_focus(window);
}

// Changes the order only; the active window stays the same.
void BringToFront(WindowRef window)
{
	if (is_window(window)) to_front(window);
}

WindowRef FrontWindow() { return standin::windows::front_window(); }
WindowRef FrontNonFloatingWindow() { return standin::windows::front_window(); }

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front)
{
	if (!is_window(window)) return;
	// Read before the bounds are overwritten, since both are needed to carry the size over. No
	// window event is sent for a move.
	const int w = window->width();
	const int h = window->height();
	window->bounds = Rect{vGlobal, hGlobal, SInt16(vGlobal + h), SInt16(hGlobal + w)};
	sync_port(window);
	if (BackEnd* b = back_end()) b->window_changed(window);
	if (front) SelectWindow(window);
}

void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean)
{
	if (!is_window(window) || w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
	const int ow = window->width();
	const int oh = window->height();
	if (w == ow && h == oh) return;
	std::vector<unsigned char> px(size_t(w) * size_t(h) * 4, 255);
	// Keeps the overlapping part, row by row because the row lengths differ: going from 100x50 to
	// 200x40 copies 40 rows of 400 bytes into rows of 800. New area stays white.
	for (int y = 0; y < std::min<int>(h, oh); ++y)
		std::memcpy(&px[size_t(y) * size_t(w) * 4], &window->pixels[size_t(y) * size_t(ow) * 4],
		            size_t(std::min<int>(w, ow)) * 4);
	window->pixels.swap(px);
	window->bounds.right = SInt16(window->bounds.left + w);
	window->bounds.bottom = SInt16(window->bounds.top + h);
	// Must follow the swap: the port still points at the old pixels, which are freed when px goes
	// out of scope.
	sync_port(window);
	standin::windows::detail::resize_content_view(window);
	if (BackEnd* b = back_end()) b->window_changed(window);
	send_window_event(window, kEventWindowBoundsChanged);
	standin::windows::detail::invalidate_pixels(window, Rect{0, 0, h, w});
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (outAttributes == nullptr) return paramErr;
	*outAttributes = window->attributes;
	return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setThese, WindowAttributes clearThese)
{
	if (!is_window(window)) return errInvalidWindowRef;
	// Compositing is chosen when the window is made.
	if (((setThese | clearThese) & kWindowCompositingAttribute) != 0) return paramErr;
	// Clearing comes last, so a bit named in both sets ends up clear.
	window->attributes = (window->attributes | setThese) & ~clearThese;
	return noErr;
}

// The structure region is the content plus the title bar above it, with no side or bottom borders:
// content with its top at 100 has its structure top at 78 and a title bar from 78 to 100.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (globalBounds == nullptr) return paramErr;
	switch (regionCode) {
	case kWindowContentRgn:
	case kWindowGlobalPortRgn:
		*globalBounds = window->bounds;
		return noErr;
	case kWindowStructureRgn:
		*globalBounds = window->bounds;
		globalBounds->top = SInt16(globalBounds->top - TITLE_BAR_HEIGHT);
		return noErr;
	case kWindowTitleBarRgn:
		*globalBounds = Rect{SInt16(window->bounds.top - TITLE_BAR_HEIGHT), window->bounds.left, window->bounds.top,
		                     window->bounds.right};
		return noErr;
	default:
		return paramErr;
	}
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (globalBounds == nullptr || (regionCode != kWindowContentRgn && regionCode != kWindowStructureRgn)) return paramErr;
	Rect r = *globalBounds;
	// The reverse of GetWindowBounds: a structure top of 78 becomes a content top of 100. A
	// rectangle no taller than the title bar is then empty and is refused.
	if (regionCode == kWindowStructureRgn) r.top = SInt16(r.top + TITLE_BAR_HEIGHT);
	if (rect_empty(r)) return paramErr;
	MoveWindow(window, r.left, r.top, false);
	SizeWindow(window, SInt16(r.right - r.left), SInt16(r.bottom - r.top), true);
	return noErr;
}

Rect* GetWindowPortBounds(WindowRef window, Rect* bounds)
{
	if (!is_window(window) || bounds == nullptr) return bounds;
	return GetPortBounds(window->port, bounds);
}

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (bounds == nullptr) return paramErr;
	Rect port;
	GetPortBounds(window->port, &port);
	Rect r = *bounds;
	// From port coordinates to pixels: with the port's left edge at 20, a left of 30 becomes pixel
	// 10.
	OffsetRect(&r, SInt16(-port.left), SInt16(-port.top));
	// Two notes for two readers: this flag makes GetNextEvent report an update, while the invalid
	// rectangle drives the timed redraw.
	window->update_pending = true;
	standin::windows::detail::invalidate_pixels(window, r);
	return noErr;
}

OSStatus ValidWindowRect(WindowRef window, const Rect* bounds)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (bounds == nullptr) return paramErr;
	Rect port;
	GetPortBounds(window->port, &port);
	Rect r = *bounds;
	OffsetRect(&r, SInt16(-port.left), SInt16(-port.top));
	// Only a rectangle that covers what is owed clears it: the owed area is one rectangle.
	const Rect& inv = window->invalid;
	if (r.left <= inv.left && r.top <= inv.top && r.right >= inv.right && r.bottom >= inv.bottom) {
		window->invalid = Rect{0, 0, 0, 0};
		// Nothing is owed any more, so the pending redraw is dropped as well.
		cancel_redraw(window);
	}
	return noErr;
}

EventTargetRef GetWindowEventTarget(WindowRef window) { return is_window(window) ? window->target : nullptr; }

CGrafPtr GetWindowPort(WindowRef window) { return window == nullptr ? nullptr : window->port; }

// The port's owner is trusted only if it is found in the window list; other ports answer null.
WindowRef GetWindowFromPort(CGrafPtr port)
{
	auto* w = static_cast<WindowRef>(standin::qd::get_port_owner(port));
	return is_window(w) ? w : nullptr;
}

void SetPortWindowPort(WindowRef window) { SetPort(GetWindowPort(window)); }

// Calls nest. While the depth is above 0, GetNextEvent reports no update for the window.
void BeginUpdate(WindowRef window)
{
	if (window != nullptr) ++window->update_depth;
}

// An unmatched call leaves the depth at 0. The whole window is presented, not just the owed area.
void EndUpdate(WindowRef window)
{
	if (window == nullptr) return;
	if (window->update_depth > 0) --window->update_depth;
	window->update_pending = false;
	standin::windows::detail::present(window, 0, 0, window->width(), window->height());
}

// Null and kUserFocusAuto both mean that the focus follows the front window. kUserFocusAuto is a
// marker and not a window, so it is kept away from is_window and the back end.
OSStatus SetUserFocusWindow(WindowRef window)
{
	if (window != kUserFocusAuto && window != nullptr && !is_window(window)) return errInvalidWindowRef;
	State& s = st();
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		s.user_focus = window == nullptr ? kUserFocusAuto : window;
	}
	if (window != kUserFocusAuto && window != nullptr)
		if (BackEnd* b = back_end()) b->set_input_focus(window);
	return noErr;
}

WindowRef GetUserFocusWindow()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	if (s.user_focus != kUserFocusAuto) return s.user_focus;
	// front_window takes the lock a second time, which works because it is recursive.
	return standin::windows::front_window();
}

OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16, Boolean, RGBColor* outColor)
{
	if (outColor == nullptr) return paramErr;
	switch (brush) {
	case kThemeBrushPrimaryHighlightColor: *outColor = RGBColor{0xB5B5, 0xD5D5, 0xFFFF}; return noErr;
	case kThemeBrushSecondaryHighlightColor: *outColor = RGBColor{0xD4D4, 0xD4D4, 0xD4D4}; return noErr;
	case kThemeBrushDialogBackgroundActive: *outColor = RGBColor{0xEDED, 0xEDED, 0xEDED}; return noErr;
	case kThemeBrushBlack: *outColor = RGBColor{0, 0, 0}; return noErr;
	case kThemeBrushWhite: *outColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF}; return noErr;
	default: return paramErr;
	}
}

void HideCursor() { standin::cg::hide_cursor(); }
void ShowCursor() { standin::cg::show_cursor(); }

// Undoes any number of nested HideCursor calls.
void InitCursor()
{
	while (standin::cg::get_cursor_state().hide_level > 0) standin::cg::show_cursor();
}

UInt32 TickCount()
{
	const auto d = std::chrono::steady_clock::now() - g_start;
	// Multiplied before dividing so that parts of a second survive: 500000 microseconds give 30
	// ticks.
	return UInt32(std::chrono::duration_cast<std::chrono::microseconds>(d).count() * 60 / 1000000);
}

UInt32 GetDblTime() { return 30; }

// The mask is ignored. An update of the front window comes first, then the oldest queued input.
// With an empty queue the responder is asked, and after it the back end, or without one a Return
// is made up. False comes with a nullEvent, for a plain move or when there is still no input.
Boolean GetNextEvent(EventMask, EventRecord* event)
{
	if (event == nullptr) return false;
	State& s = st();
	std::unique_lock<std::recursive_mutex> g(s.lock);
	std::memset(event, 0, sizeof(*event));
	event->when = TickCount();
	const CGPoint cursor = standin::cg::get_cursor_state().position;
	event->where = Point{SInt16(cursor.y), SInt16(cursor.x)};
	WindowRef front = standin::windows::front_window();
	// The loop takes every input of the process while it waits here, and only then: nothing of
	// it stays behind once the loop is gone, whatever window came to the front meanwhile.
	struct Waiting {
		State& s;
		// The window an outer call was serving. A responder or the back end may run another loop
		// inside this one, and leaving that loop has to hand the role back.
		WindowRef served;
		~Waiting()
		{
			// This runs before g is destroyed, so the lock is normally held already and is taken a
			// second time.
			std::lock_guard<std::recursive_mutex> g(s.lock);
			--s.classic_waits;
			s.classic_window = served;
		}
	} waiting{s, s.classic_window};
	++s.classic_waits;
	s.classic_window = front;
	if (front != nullptr && front->update_pending && front->update_depth == 0) {
		// Cleared before the answer, so that one request gives one update event.
		front->update_pending = false;
		event->what = updateEvt;
		event->message = front->number;
		return true;
	}
	if (s.events.empty() && front != nullptr) {
		// A copy, so the responder may replace itself while it runs.
		standin::windows::Responder r = s.responder;
		BackEnd* b = s.back_end;
		if (r) {
			// Unlocked so that other threads can post meanwhile. This gives up one level only, so
			// a caller must not hold the lock itself.
			g.unlock();
			r(front);
			g.lock();
		}
		if (s.events.empty() && b != nullptr) {
			// A person at the display answers: wait a tick for input.
			g.unlock();
			b->pump(1.0 / 60);
			g.lock();
		} else if (s.events.empty()) {
			PLATFORM_LOG_INFO("Window '%s': no scripted input left, pressing Return", front->title.c_str());
			// Without a display or a script nobody could answer; the Return lets a waiting dialog
			// loop go on instead of spinning forever.
			s.events.push_back(Scripted{Scripted::KEY, Point{0, 0}, '\r', false, Point{0, 0}});
		}
	}
	if (s.events.empty()) {
		event->what = nullEvent;
		return false;
	}
	const Scripted e = s.events.front();
	s.events.pop_front();
	Point global = e.global;
	// Scripted points are relative to the front window: with its top at 50 and left at 100, local
	// v 20, h 30 becomes v 70, h 130.
	if (!e.global_set) {
		global = e.local;
		if (front != nullptr) global = Point{SInt16(e.local.v + front->bounds.top), SInt16(e.local.h + front->bounds.left)};
	}
	switch (e.kind) {
	case Scripted::MOVE:
		standin::cg::set_cursor_position(CGPointMake(global.h, global.v));
		event->what = nullEvent;
		event->where = global;
		// The cursor has moved, but a classic loop sees only a null event with the new position.
		return false;
	case Scripted::DOWN:
		standin::cg::set_cursor_position(CGPointMake(global.h, global.v));
		s.button = true;
		event->what = mouseDown;
		event->where = global;
		return true;
	case Scripted::UP:
		standin::cg::set_cursor_position(CGPointMake(global.h, global.v));
		s.button = false;
		event->what = mouseUp;
		event->where = global;
		return true;
	case Scripted::KEY:
		event->what = keyDown;
		// Through unsigned char, so a Mac Roman byte above 127 is not sign-extended into the upper
		// bits. Only the character is filled in, no key code.
		event->message = UInt32(static_cast<unsigned char>(e.key));
		return true;
	}
	return false;
}

// Follows the presses and releases that GetNextEvent has handed out, not those still waiting in
// the queue.
Boolean Button()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return s.button;
}

namespace standin {
namespace windows {

namespace {

void post(detail::Scripted e)
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.events.push_back(e);
}

}  // namespace

// The local points of these calls become global only when the event is taken, against the window
// that is in front at that time.
void post_mouse_move(Point local) { post(Scripted{Scripted::MOVE, local, 0, false, Point{0, 0}}); }
void post_mouse_down(Point local) { post(Scripted{Scripted::DOWN, local, 0, false, Point{0, 0}}); }
void post_mouse_up(Point local) { post(Scripted{Scripted::UP, local, 0, false, Point{0, 0}}); }
void post_key(char c) { post(Scripted{Scripted::KEY, Point{0, 0}, c, false, Point{0, 0}}); }

void post_click(Point local)
{
	post_mouse_down(local);
	post_mouse_up(local);
}

// The window is ignored, and the point is marked as global so GetNextEvent uses it unshifted.
// Kinds other than the three named become moves.
void post_classic(WindowRef, EventKind what, Point global, char key)
{
	switch (what) {
	case mouseDown: post(Scripted{Scripted::DOWN, Point{0, 0}, 0, true, global}); break;
	case mouseUp: post(Scripted{Scripted::UP, Point{0, 0}, 0, true, global}); break;
	case keyDown: post(Scripted{Scripted::KEY, Point{0, 0}, key, true, global}); break;
	default: post(Scripted{Scripted::MOVE, Point{0, 0}, 0, true, global}); break;
	}
}

// Records a move that the display has already made; unlike MoveWindow it does not report back to
// the back end.
void display_moved(WindowRef window, SInt16 hGlobal, SInt16 vGlobal)
{
	if (!detail::is_window(window)) return;
	const int w = window->width();
	const int h = window->height();
	window->bounds = Rect{vGlobal, hGlobal, SInt16(vGlobal + h), SInt16(hGlobal + w)};
	sync_port(window);
}

// The responder stays set.
void clear_events()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.events.clear();
	s.button = false;
}

void set_responder(Responder responder)
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.responder = std::move(responder);
}

WindowRef front_window()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
		if ((*it)->visible) return *it;
	}
	return nullptr;
}

// Hidden windows are included.
std::vector<WindowRef> windows_front_to_back()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return std::vector<WindowRef>(s.windows.rbegin(), s.windows.rend());
}

std::string window_title(WindowRef window) { return window == nullptr ? std::string() : window->title; }
Rect window_bounds(WindowRef window) { return window == nullptr ? Rect{0, 0, 0, 0} : window->bounds; }
bool window_visible(WindowRef window) { return window != nullptr && window->visible; }
bool is_composited(WindowRef window)
{
	return window != nullptr && (window->attributes & kWindowCompositingAttribute) != 0;
}
bool classic_loop_waiting()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return s.classic_waits > 0;
}

// True for the window that was in front when the innermost waiting call began, even if another has
// come forward since.
bool serves_classic_events(WindowRef window)
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return window != nullptr && s.classic_waits > 0 && s.classic_window == window;
}

bool is_modal(WindowRef window) { return window != nullptr && modal_class(window->window_class); }

int window_count()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return int(s.windows.size());
}

// The reference is to the window's own buffer and ends with the window.
const std::vector<unsigned char>& window_pixels(WindowRef window)
{
	static const std::vector<unsigned char> none;
	return window == nullptr ? none : window->pixels;
}

bool save_window_png(WindowRef window, const std::string& path)
{
	if (window == nullptr) return false;
	return standin::cg::write_png(path, window->pixels.data(), window->width(), window->height());
}

// False when nothing was owed, in which case nothing is drawn or presented.
bool update_window(WindowRef w)
{
	if (!detail::is_window(w)) return false;
	cancel_redraw(w);
	const Rect area = w->invalid;
	// Taken and cleared before drawing, so whatever the drawing itself invalidates stays owed for
	// the next turn.
	w->invalid = Rect{0, 0, 0, 0};
	if (rect_empty(area)) return false;
	if (!is_composited(w)) send_window_event(w, kEventWindowDrawContent);
	// The handler before each of these steps may have disposed of the window, hence the repeated
	// check.
	if (detail::is_window(w)) detail::draw_views(w, area);
	if (detail::is_window(w)) detail::present(w, area.left, area.top, area.right, area.bottom);
	return true;
}

Rect invalid_rect(WindowRef window) { return window == nullptr ? Rect{0, 0, 0, 0} : window->invalid; }

// The frontmost visible window wins. Only content counts, with right and bottom exclusive: from
// left 100 to right 300, x 100 hits and x 300 misses.
WindowRef window_at(CGPoint global)
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
		const WindowRef w = *it;
		if (w->visible && global.x >= w->bounds.left && global.x < w->bounds.right && global.y >= w->bounds.top
		    && global.y < w->bounds.bottom)
			return w;
	}
	return nullptr;
}

// The pointer is only stored, and null takes the back end away. Windows that already exist are not
// announced to the new one here.
void set_back_end(BackEnd* b)
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.back_end = b;
}

BackEnd* get_back_end()
{
	State& s = st();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return s.back_end;
}

}  // namespace windows
}  // namespace standin
