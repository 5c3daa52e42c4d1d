#include "platform/x11/X11Display.h"

#include "platform/carbon_events/EventLoop.h"
#include "platform/corefoundation/CoreFoundation.h"
#include "platform/logging/Logging.h"
#include "platform/windows/Input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

using platform::carbon_events::EventLoop;

namespace platform {
namespace x11 {

namespace {

struct Twin {
	Window xid = 0;
	XImage* image = nullptr;
	int width = 0;
	int height = 0;
	bool mapped = false;
};

struct Channel {
	int shift = 0;
	int bits = 0;
	unsigned long mask = 0;
};

class DisplayBackEnd;
class CursorBackEnd;

struct State {
	Display* d = nullptr;
	int screen = 0;
	Window root = 0;
	Visual* visual = nullptr;
	int depth = 0;
	Channel red, green, blue;
	EventLoop* loop = nullptr;
	EventLoop::Id watch = 0;
	EventLoop::Id drain_timer = 0;
	std::map<WindowRef, Twin> twins;
	Cursor blank = 0;
	bool cursor_hidden = false;
	unsigned long warp_serial = 0;
	bool warp_echo = false;
	int warp_x = 0, warp_y = 0;
	std::set<unsigned> keys_down;
	Time last_press_time = 0;
	int last_press_x = -1000, last_press_y = -1000;
	unsigned last_press_button = 0;
	UInt32 last_clicks = 0;
	Atom wm_protocols = 0, wm_delete = 0;
	DisplayBackEnd* back_end = nullptr;
	CursorBackEnd* cursor = nullptr;
	std::function<void(const MenuShown&)> menu_hook;
	double menu_timeout = 0;
	bool in_menu = false;
	int menu_start_x = 0, menu_start_y = 0;  // the pointer when the pop-up opened
	std::vector<Window> menu_windows;  // the open pop-up's windows, the first opened first
	// The stacking changed while a menu or a modal window shows: see that they are on top.
	bool restack_due = false;
	std::chrono::steady_clock::time_point restack_round{};
	int restacks_in_round = 0;
	bool broken = false;  // the connection failed; the display is closed at the loop's next turn
	bool lost = false;  // the last display was closed because its connection failed
	EventLoop::Id lost_timer = 0;
	XIOErrorHandler prev_io_handler = nullptr;
	std::function<bool()> end_check;  // the application's session must end
	std::vector<Window> close_pending;  // close boxes clicked while a modal wait ran
	EventLoop::Id close_timer = 0;
};

State& st()
{
	static State* s = new State;  // never destroyed
	return *s;
}

int on_x_error(Display* d, XErrorEvent* e)
{
	char text[256];
	XGetErrorText(d, e->error_code, text, sizeof(text));
	PLATFORM_LOG_WARNING("X11 error %d (request %d): %s", int(e->error_code), int(e->request_code), text);
	return 0;
}

void lose_display();

// A broken connection (the server gone, the connection killed). Xlib ends the process when this
// returns, unless the display has an exit handler that returns (libX11 1.8): then the call that
// met the failure returns and every later one does nothing, and the display is closed at the
// loop's next turn, its windows closed as by their close boxes, so that the application ends
// its work the way it does when the person closes them.
int on_x_io_error(Display* d)
{
	State& s = st();
	if (d != s.d) {
		return s.prev_io_handler != nullptr ? s.prev_io_handler(d) : 0;
	}
	if (!s.broken) {
		s.broken = true;
		PLATFORM_LOG_WARNING("X11: the connection to display '%s' is broken", DisplayString(d));
		if (s.loop != nullptr) s.lost_timer = s.loop->add_timer(0.0, 0.0, []() {
			st().lost_timer = 0;
			lose_display();
		});
	}
	return 0;
}

#if defined(PLATFORM_X11_IO_ERROR_EXIT)
void on_x_io_error_exit(Display*, void*)
{
	// Returns: the application goes on; the display is closed at the loop's next turn.
}
#endif

Channel channel_of(unsigned long mask)
{
	Channel c;
	c.mask = mask;
	if (mask == 0) return c;
	while (((mask >> c.shift) & 1) == 0) ++c.shift;
	while (((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
	return c;
}

unsigned long pack(const Channel& c, unsigned char v)
{
	if (c.bits == 0) return 0;
	const unsigned long scaled = c.bits >= 8 ? (unsigned long)(v) << (c.bits - 8) : (unsigned long)(v) >> (8 - c.bits);
	return (scaled << c.shift) & c.mask;
}

unsigned long pixel_of(const unsigned char* rgba)
{
	State& s = st();
	return pack(s.red, rgba[0]) | pack(s.green, rgba[1]) | pack(s.blue, rgba[2]);
}

XImage* make_image(int w, int h)
{
	State& s = st();
	XImage* img = XCreateImage(s.d, s.visual, unsigned(s.depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
	if (img == nullptr) return nullptr;
	img->data = static_cast<char*>(std::calloc(size_t(img->bytes_per_line) * size_t(h), 1));
	return img;
}

// Copies RGBA pixels (stride w) of a rectangle into the image, in the visual's format.
void fill_image(XImage* img, const unsigned char* rgba, int w, int x0, int y0, int x1, int y1)
{
	const bool fast = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
	for (int y = y0; y < y1; ++y) {
		const unsigned char* src = rgba + (size_t(y) * size_t(w) + size_t(x0)) * 4;
		if (fast) {
			auto* dst = reinterpret_cast<uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line)) + x0;
			for (int x = x0; x < x1; ++x, src += 4) *dst++ = uint32_t(pixel_of(src));
		} else {
			for (int x = x0; x < x1; ++x, src += 4) XPutPixel(img, x, y, pixel_of(src));
		}
	}
}

void schedule_drain();

// ---- Input translation ----------------------------------------------------------------------

UInt32 mac_modifiers(unsigned state)
{
	UInt32 m = 0;
	if ((state & ShiftMask) != 0) m |= shiftKey;
	if ((state & LockMask) != 0) m |= alphaLock;
	if ((state & ControlMask) != 0) m |= controlKey;
	if ((state & Mod1Mask) != 0) m |= optionKey;
	if ((state & Mod4Mask) != 0) m |= cmdKey;
	return m;
}

EventMouseButton mac_button(unsigned x_button)
{
	switch (x_button) {
	case Button1: return kEventMouseButtonPrimary;
	case Button3: return kEventMouseButtonSecondary;
	case Button2: return kEventMouseButtonTertiary;
	default: return EventMouseButton(x_button);
	}
}

bool unicode_to_mac_roman(UInt32 u, unsigned char& out)
{
	if (u < 0x80) {
		out = static_cast<unsigned char>(u);
		return true;
	}
	for (int c = 0x80; c < 0x100; ++c)
		if (standin::cf::mac_roman_to_unicode(static_cast<unsigned char>(c)) == u) {
			out = static_cast<unsigned char>(c);
			return true;
		}
	return false;
}

// Mac virtual key codes of the ANSI keyboard's character keys.
UInt32 ansi_key_code(unsigned char c)
{
	static const char* const keys = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\0lj'k;\\,/nm.\0\0`";
	if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
	for (UInt32 i = 0; i < 0x33; ++i)
		if (keys[i] != 0 && static_cast<unsigned char>(keys[i]) == c) return i;
	return 0;
}

// The Mac character and key code of a key, false for keys that have none (modifiers alone).
bool mac_key(XKeyEvent* ke, unsigned char& ch, UInt32& code)
{
	char buf[16];
	KeySym sym = 0;
	const int n = XLookupString(ke, buf, sizeof(buf), &sym, nullptr);
	switch (sym) {
	case XK_Return:
		ch = 13;
		code = kVK_Return;
		return true;
	case XK_KP_Enter:
		ch = 3;
		code = kVK_ANSI_KeypadEnter;
		return true;
	case XK_Escape:
		ch = 27;
		code = kVK_Escape;
		return true;
	case XK_BackSpace:
		ch = 8;
		code = kVK_Delete;
		return true;
	case XK_Tab:
		ch = 9;
		code = kVK_Tab;
		return true;
	case XK_Delete:
		ch = 127;
		code = kVK_ForwardDelete;
		return true;
	case XK_Left:
		ch = 28;
		code = kVK_LeftArrow;
		return true;
	case XK_Right:
		ch = 29;
		code = kVK_RightArrow;
		return true;
	case XK_Up:
		ch = 30;
		code = kVK_UpArrow;
		return true;
	case XK_Down:
		ch = 31;
		code = kVK_DownArrow;
		return true;
	case XK_Home:
		ch = 1;
		code = 0x73;
		return true;
	case XK_End:
		ch = 4;
		code = 0x77;
		return true;
	case XK_Page_Up:
		ch = 11;
		code = 0x74;
		return true;
	case XK_Page_Down:
		ch = 12;
		code = 0x79;
		return true;
	default: break;
	}
	UInt32 u = 0;
	if (n == 1)
		u = static_cast<unsigned char>(buf[0]);  // Latin-1, or a control character
	else if ((sym & 0xFF000000) == 0x01000000)
		u = UInt32(sym & 0x00FFFFFF);
	else if (sym >= 0x20 && sym <= 0xFF)
		u = UInt32(sym);
	else
		return false;
	if (!unicode_to_mac_roman(u, ch)) return false;
	code = ch == ' ' ? UInt32(kVK_Space) : ansi_key_code(ch);
	return true;
}

WindowRef window_of(Window xid)
{
	for (const auto& t : st().twins)
		if (t.second.xid == xid) return t.first;
	return nullptr;
}

void present_twin(WindowRef w, Twin& t, int x0, int y0, int x1, int y1)
{
	State& s = st();
	if (t.image == nullptr || !t.mapped) return;
	x1 = std::min(x1, t.width);
	y1 = std::min(y1, t.height);
	if (x0 >= x1 || y0 >= y1) return;
	fill_image(t.image, standin::windows::window_pixels(w).data(), t.width, x0, y0, x1, y1);
	XPutImage(s.d, t.xid, DefaultGC(s.d, s.screen), t.image, x0, y0, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
	XFlush(s.d);
}

// What the close box does: the window's close event, and the window hidden when nobody
// handles it.
void close_as_by_close_box(WindowRef w)
{
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, kEventAttributeNone, &e);
	SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof(w), &w);
	const OSStatus status = SendEventToEventTarget(e, GetWindowEventTarget(w));
	ReleaseEvent(e);
	if (status == eventNotHandledErr) HideWindow(w);
}

// The child of the root that holds a window: a window manager's frame around it, or the window.
Window top_level_of(Window w)
{
	State& s = st();
	for (;;) {
		Window root = 0, parent = 0;
		Window* children = nullptr;
		unsigned n = 0;
		if (XQueryTree(s.d, w, &root, &parent, &children, &n) == 0) return 0;
		if (children != nullptr) XFree(children);
		if (parent == root || parent == 0) return w;
		w = parent;
	}
}

// The root's children, bottom to top.
std::vector<Window> root_stacking()
{
	State& s = st();
	Window root = 0, parent = 0;
	Window* children = nullptr;
	unsigned n = 0;
	std::vector<Window> out;
	if (XQueryTree(s.d, s.root, &root, &parent, &children, &n) != 0 && children != nullptr) {
		out.assign(children, children + n);
		XFree(children);
	}
	return out;
}

// A window manager may raise a window over an open pop-up menu or over a modal window (a raise
// asked before the menu opened and done after, a click on the owner's title bar): the menu is
// raised again to the top, the modal window again above the window it belongs to. A few rounds
// a second at most, so that another client that insists on the top does not start an endless
// tug of war.
void keep_on_top()
{
	State& s = st();
	s.restack_due = false;
	if (s.d == nullptr || s.broken) return;
	std::vector<Window> raise;
	const std::vector<Window> stack = root_stacking();
	const auto index = [&](Window w) {
		const auto it = std::find(stack.begin(), stack.end(), w);
		return it == stack.end() ? -1 : int(it - stack.begin());
	};
	if (!s.menu_windows.empty()) {
		// Override-redirect: the menu's windows are the root's own children.
		if (stack.empty() || stack.back() != s.menu_windows.back()) raise = s.menu_windows;
	} else {
		for (const auto& t : s.twins) {
			if (!t.second.mapped || !standin::windows::is_modal(t.first) || !standin::windows::window_visible(t.first))
				continue;
			Window owner = 0;
			if (XGetTransientForHint(s.d, t.second.xid, &owner) == 0 || owner == 0) continue;
			const int mine = index(top_level_of(t.second.xid));
			const int theirs = index(top_level_of(owner));
			if (mine >= 0 && theirs > mine) raise.push_back(t.second.xid);
		}
	}
	if (raise.empty()) return;
	const auto now = std::chrono::steady_clock::now();
	if (now - s.restack_round > std::chrono::seconds(1)) {
		s.restack_round = now;
		s.restacks_in_round = 0;
	}
	if (++s.restacks_in_round > 20) return;
	// A managed window's raise goes to the window manager, which restacks its frame.
	for (Window w : raise) XRaiseWindow(s.d, w);
	XFlush(s.d);
}

// Events of the root's children (its SubstructureNotify): only their stacking matters here.
bool root_event(const XEvent& ev)
{
	State& s = st();
	if (ev.xany.window != s.root) return false;
	if (ev.type == ConfigureNotify || ev.type == MapNotify || ev.type == CirculateNotify) s.restack_due = true;
	return true;
}

// The close box of a window clicked while a modal wait runs: the wait ends first (its dialog
// cancelled, see session_ending), then the window is closed at the loop's next turn, when
// nothing of the wait is left on the stack.
void close_after_modal_wait(WindowRef w)
{
	State& s = st();
	const auto it = s.twins.find(w);
	if (it == s.twins.end() || s.loop == nullptr) return;
	PLATFORM_LOG_INFO("X11: window '%s' closed while a modal wait runs; the wait ends, then the window closes",
	                  standin::windows::window_title(w).c_str());
	s.close_pending.push_back(it->second.xid);
	if (s.close_timer != 0) return;
	s.close_timer = s.loop->add_timer(0.0, 0.0, []() {
		State& s = st();
		s.close_timer = 0;
		std::vector<Window> pending;
		pending.swap(s.close_pending);
		for (const Window xid : pending) {
			WindowRef w = window_of(xid);
			if (w != nullptr) close_as_by_close_box(w);
		}
	});
}

void handle(XEvent& ev)
{
	State& s = st();
	if (root_event(ev)) return;
	switch (ev.type) {
	case VisibilityNotify:
		if (ev.xvisibility.state != VisibilityUnobscured) s.restack_due = true;
		return;
	case Expose: {
		WindowRef w = window_of(ev.xexpose.window);
		if (w == nullptr) return;
		Twin& t = s.twins[w];
		t.mapped = true;
		present_twin(w, t, ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height);
		return;
	}
	case ConfigureNotify: {
		WindowRef w = window_of(ev.xconfigure.window);
		if (w == nullptr) return;
		int x = 0, y = 0;
		Window child;
		XTranslateCoordinates(s.d, ev.xconfigure.window, s.root, 0, 0, &x, &y, &child);
		const Rect b = standin::windows::window_bounds(w);
		if (x != b.left || y != b.top) standin::windows::display_moved(w, SInt16(x), SInt16(y));
		return;
	}
	case MapNotify:
		if (WindowRef w = window_of(ev.xmap.window)) s.twins[w].mapped = true;
		return;
	case UnmapNotify:
		if (WindowRef w = window_of(ev.xunmap.window)) s.twins[w].mapped = false;
		return;
	case ButtonPress: {
		const CGPoint p = CGPointMake(ev.xbutton.x_root, ev.xbutton.y_root);
		const UInt32 mods = mac_modifiers(ev.xbutton.state);
		const unsigned b = ev.xbutton.button;
		if (b >= 4 && b <= 7) {
			const EventMouseWheelAxis axis = b <= 5 ? kEventMouseWheelAxisY : kEventMouseWheelAxisX;
			const SInt32 delta = (b == 4 || b == 6) ? 1 : -1;
			standin::input::wheel(p, axis, delta, mods);
			return;
		}
		// The system's double-click rule, on the server's clock.
		const bool again = b == s.last_press_button && ev.xbutton.time - s.last_press_time <= GetDblTime() * 1000 / 60
		                   && std::abs(ev.xbutton.x_root - s.last_press_x) <= 4
		                   && std::abs(ev.xbutton.y_root - s.last_press_y) <= 4;
		s.last_clicks = again ? s.last_clicks + 1 : 1;
		s.last_press_button = b;
		s.last_press_time = ev.xbutton.time;
		s.last_press_x = ev.xbutton.x_root;
		s.last_press_y = ev.xbutton.y_root;
		standin::input::mouse_down(p, mac_button(b), mods, s.last_clicks);
		return;
	}
	case ButtonRelease: {
		const unsigned b = ev.xbutton.button;
		if (b >= 4 && b <= 7) return;
		standin::input::mouse_up(CGPointMake(ev.xbutton.x_root, ev.xbutton.y_root), mac_button(b),
		                         mac_modifiers(ev.xbutton.state));
		return;
	}
	case MotionNotify: {
		// Motion made before the last warp was measured from where the cursor no longer is; the
		// warp's own motion is no motion of the user.
		if (ev.xmotion.serial < s.warp_serial) return;
		if (s.warp_echo) {
			s.warp_echo = false;
			if (ev.xmotion.x_root == s.warp_x && ev.xmotion.y_root == s.warp_y) return;
		}
		standin::input::mouse_move(CGPointMake(ev.xmotion.x_root, ev.xmotion.y_root), mac_modifiers(ev.xmotion.state));
		return;
	}
	case KeyPress:
	case KeyRelease: {
		unsigned char ch = 0;
		UInt32 code = 0;
		const bool press = ev.type == KeyPress;
		UInt32 kind = press ? UInt32(kEventRawKeyDown) : UInt32(kEventRawKeyUp);
		if (press) {
			if (!s.keys_down.insert(ev.xkey.keycode).second) kind = kEventRawKeyRepeat;
		} else {
			s.keys_down.erase(ev.xkey.keycode);
		}
		if (!mac_key(&ev.xkey, ch, code)) return;
		standin::input::key(kind, ch, code, mac_modifiers(ev.xkey.state));
		return;
	}
	case ClientMessage: {
		WindowRef w = window_of(ev.xclient.window);
		if (w == nullptr || Atom(ev.xclient.data.l[0]) != s.wm_delete) return;
		// A message box's loop that waits in GetNextEvent is not to be left under a closed window.
		if (standin::windows::classic_loop_waiting() && !standin::windows::serves_classic_events(w)) {
			close_after_modal_wait(w);
			return;
		}
		close_as_by_close_box(w);
		return;
	}
	case DestroyNotify: {
		// Destroyed by another client (ours are forgotten before we destroy them): the window
		// is gone from the screen, as if the person had closed it.
		WindowRef w = window_of(ev.xdestroywindow.window);
		if (w == nullptr) return;
		PLATFORM_LOG_INFO("X11: a window was destroyed by another client; closing it");
		auto it = s.twins.find(w);
		if (it->second.image != nullptr) XDestroyImage(it->second.image);
		s.twins.erase(it);
		close_as_by_close_box(w);
		return;
	}
	default:
		return;
	}
}

int drain()
{
	State& s = st();
	int n = 0;
	while (s.d != nullptr && !s.broken) {
		if (XPending(s.d) > 0) {
			XEvent ev;
			XNextEvent(s.d, &ev);
			handle(ev);
			++n;
		} else if (s.restack_due) {
			keep_on_top();
		} else {
			break;
		}
	}
	return n;
}

// Requests with replies read events into Xlib's queue, where the descriptor watch no longer sees
// them: they are handled at the loop's next turn.
void schedule_drain()
{
	State& s = st();
	if (s.loop == nullptr || s.drain_timer != 0 || s.in_menu) return;
	s.drain_timer = s.loop->add_timer(0.0, 0.0, []() {
		st().drain_timer = 0;
		drain();
	});
}

// ---- Pop-up menus ---------------------------------------------------------------------------

struct MenuWin {
	MenuRef menu = nullptr;
	standin::menus::ShownMenu shown;
	Window xid = 0;
	int x = 0, y = 0, w = 0, h = 0;
	int highlight = 0;  // item, 0 for none
	int parent_item = 0;  // the entry of the menu before it that opened it
	std::vector<unsigned char> pixels;
	XImage* image = nullptr;
};

void draw_menu(MenuWin& m)
{
	State& s = st();
	m.pixels.assign(size_t(m.w) * size_t(m.h) * 4, 255);
	CGContextRef c = CGBitmapContextCreate(m.pixels.data(), size_t(m.w), size_t(m.h), 8, size_t(m.w) * 4, nullptr,
	                                       kCGImageAlphaLast);
	// Top-down coordinates, as the menu's geometry is given.
	CGContextTranslateCTM(c, 0, m.h);
	CGContextScaleCTM(c, 1, -1);
	CGContextSetRGBFillColor(c, 0.96, 0.96, 0.96, 1);
	CGContextFillRect(c, CGRectMake(0, 0, m.w, m.h));
	CGContextSetRGBStrokeColor(c, 0.55, 0.55, 0.55, 1);
	CGContextStrokeRect(c, CGRectMake(0.5, 0.5, m.w - 1, m.h - 1));
	CGContextSelectFont(c, "Lucida Grande", 12, kCGEncodingMacRoman);
	for (size_t i = 0; i < m.shown.items.size(); ++i) {
		const standin::menus::ShownItem& it = m.shown.items[i];
		const int top = standin::menus::item_top(m.shown, int(i) + 1);
		const int ih = standin::menus::item_height(it);
		if (it.separator) {
			CGContextSetRGBFillColor(c, 0.75, 0.75, 0.75, 1);
			CGContextFillRect(c, CGRectMake(1, top + ih / 2, m.w - 2, 1));
			continue;
		}
		const bool enabled = it.enabled && m.shown.enabled;
		const bool lit = enabled && m.highlight == int(i) + 1;
		if (lit) {
			CGContextSetRGBFillColor(c, 0.22, 0.45, 0.86, 1);
			CGContextFillRect(c, CGRectMake(1, top, m.w - 2, ih));
		}
		const double ink = lit ? 1.0 : (enabled ? 0.0 : 0.6);
		CGContextSetRGBFillColor(c, ink, ink, ink, 1);
		// Text is drawn the right way up: back to y upwards around the baseline.
		const int baseline = top + 13;
		auto text_at = [&](double x, const std::string& t) {
			CGContextSaveGState(c);
			CGContextTranslateCTM(c, x, baseline);
			CGContextScaleCTM(c, 1, -1);
			CGContextShowTextAtPoint(c, 0, 0, t.data(), t.size());
			CGContextRestoreGState(c);
		};
		text_at(20, it.text);
		if ((it.style & underline) != 0)
			CGContextFillRect(c, CGRectMake(20, baseline + 2, standin::cg::text_width(it.text.data(), it.text.size()), 1));
		if (it.submenu != 0) {
			const double cy = top + ih / 2.0;
			CGContextMoveToPoint(c, m.w - 14, cy - 4);
			CGContextAddLineToPoint(c, m.w - 14, cy + 4);
			CGContextAddLineToPoint(c, m.w - 8, cy);
			CGContextClosePath(c);
			CGContextFillPath(c);
		} else {
			if (it.mark == checkMark)
				text_at(6, "\xC3");  // a square-root sign looks like a tick
			else if (it.mark != 0)
				text_at(6, std::string(1, char(it.mark)));
			if (it.cmd != 0) text_at(m.w - 18, std::string(1, char(it.cmd)));
		}
	}
	CGContextRelease(c);
	if (m.image == nullptr) m.image = make_image(m.w, m.h);
	if (m.image == nullptr) return;
	fill_image(m.image, m.pixels.data(), m.w, 0, 0, m.w, m.h);
	XPutImage(s.d, m.xid, DefaultGC(s.d, s.screen), m.image, 0, 0, 0, 0, unsigned(m.w), unsigned(m.h));
}

MenuShown shown_of(const MenuWin& m)
{
	MenuShown out;
	out.id = m.shown.id;
	out.bounds = Rect{SInt16(m.y), SInt16(m.x), SInt16(m.y + m.h), SInt16(m.x + m.w)};
	for (size_t i = 0; i < m.shown.items.size(); ++i) {
		const int top = m.y + standin::menus::item_top(m.shown, int(i) + 1);
		out.items.push_back(Rect{SInt16(top), SInt16(m.x), SInt16(top + standin::menus::item_height(m.shown.items[i])),
		                         SInt16(m.x + m.w)});
	}
	return out;
}

bool open_menu(std::vector<MenuWin>& chain, MenuRef menu, int x, int y, int parent_item)
{
	State& s = st();
	CalcMenuSize(menu);
	MenuWin m;
	m.menu = menu;
	m.shown = standin::menus::describe(menu);
	m.w = std::max<int>(GetMenuWidth(menu), 40);
	m.h = std::max<int>(GetMenuHeight(menu), 8);
	const int sw = DisplayWidth(s.d, s.screen);
	const int sh = DisplayHeight(s.d, s.screen);
	m.x = std::max(0, std::min(x, sw - m.w));
	m.y = std::max(0, std::min(y, sh - m.h));
	m.parent_item = parent_item;
	XSetWindowAttributes a;
	a.override_redirect = True;
	a.save_under = True;
	a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask
	               | VisibilityChangeMask;
	m.xid = XCreateWindow(s.d, s.root, m.x, m.y, unsigned(m.w), unsigned(m.h), 0, s.depth, InputOutput, s.visual,
	                      CWOverrideRedirect | CWSaveUnder | CWEventMask, &a);
	if (m.xid == 0) return false;
	XStoreName(s.d, m.xid, "menu");
	XMapRaised(s.d, m.xid);
	s.menu_windows.push_back(m.xid);
	draw_menu(m);
	XSync(s.d, False);
	if (chain.empty()) {
		s.restacks_in_round = 0;
		// The menu takes all pointer and key input until it closes, before anyone acts on it.
		XGrabPointer(s.d, m.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
		             GrabModeAsync, None, None, CurrentTime);
		XGrabKeyboard(s.d, m.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime);
		Window r, c;
		int wx, wy;
		unsigned mask;
		XQueryPointer(s.d, s.root, &r, &c, &s.menu_start_x, &s.menu_start_y, &wx, &wy, &mask);
	}
	chain.push_back(std::move(m));
	if (s.menu_hook) s.menu_hook(shown_of(chain.back()));
	return true;
}

void close_menus_after(std::vector<MenuWin>& chain, size_t keep)
{
	State& s = st();
	while (chain.size() > keep) {
		MenuWin& m = chain.back();
		if (m.image != nullptr) XDestroyImage(m.image);
		XDestroyWindow(s.d, m.xid);
		s.menu_windows.erase(std::remove(s.menu_windows.begin(), s.menu_windows.end(), m.xid), s.menu_windows.end());
		chain.pop_back();
	}
}

// The menu (index in the chain, deepest first) and item under a global point; false outside all.
bool locate(const std::vector<MenuWin>& chain, int x, int y, size_t& menu, int& item)
{
	for (size_t k = chain.size(); k-- > 0;) {
		const MenuWin& m = chain[k];
		if (x < m.x || x >= m.x + m.w || y < m.y || y >= m.y + m.h) continue;
		menu = k;
		item = 0;
		for (size_t i = 0; i < m.shown.items.size(); ++i) {
			const int top = m.y + standin::menus::item_top(m.shown, int(i) + 1);
			if (y >= top && y < top + standin::menus::item_height(m.shown.items[i])) item = int(i) + 1;
		}
		return true;
	}
	return false;
}

bool choosable(const MenuWin& m, int item)
{
	if (item < 1 || size_t(item) > m.shown.items.size() || !m.shown.enabled) return false;
	const auto& it = m.shown.items[size_t(item) - 1];
	return it.enabled && !it.separator && it.submenu == 0;
}

void hover(std::vector<MenuWin>& chain, int x, int y)
{
	size_t k = 0;
	int item = 0;
	if (!locate(chain, x, y, k, item)) return;
	MenuWin& m = chain[k];
	if (m.highlight != item) {
		m.highlight = item;
		draw_menu(m);
	}
	const bool opens = item > 0 && m.shown.enabled && m.shown.items[size_t(item) - 1].enabled
	                   && m.shown.items[size_t(item) - 1].submenu != 0;
	if (chain.size() > k + 1 && (!opens || chain[k + 1].parent_item != item)) close_menus_after(chain, k + 1);
	if (opens && chain.size() == k + 1) {
		if (MenuRef sub = GetMenuHandle(m.shown.items[size_t(item) - 1].submenu)) {
			const int top = m.y + standin::menus::item_top(m.shown, item) - 4;
			open_menu(chain, sub, m.x + m.w - 4, top, item);
		}
	}
}

SInt32 run_menu(MenuRef menu, SInt16 top, SInt16 left)
{
	State& s = st();
	std::vector<MenuWin> chain;
	s.in_menu = true;
	if (!open_menu(chain, menu, left, top, 0)) {
		s.in_menu = false;
		return 0;
	}
	// Where the pointer was when the menu opened: a release there without a move keeps it open.
	const int start_x = s.menu_start_x;
	const int start_y = s.menu_start_y;
	bool moved = false;
	SInt32 result = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.menu_timeout);
	for (bool done = false; !done;) {
		if (s.broken) break;
		if (XPending(s.d) == 0) {
			if (s.broken) break;
			if (s.restack_due) {
				keep_on_top();
				continue;
			}
			// The session ends (a signal, --seconds, a close box): the menu is dismissed, as Escape
			// does, so that nothing waits on it.
			if (session_ending()) {
				PLATFORM_LOG_INFO("X11 pop-up menu %d: the session ends, dismissed", int(GetMenuID(menu)));
				break;
			}
			int wait_ms = -1;
			if (s.menu_timeout > 0) {
				const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
										 deadline - std::chrono::steady_clock::now())
				                         .count();
				if (left_ms <= 0) {
					PLATFORM_LOG_INFO("X11 pop-up menu %d: no answer in time, dismissed", int(GetMenuID(menu)));
					break;
				}
				wait_ms = int(left_ms);
			}
			// A signal may be taken on another thread: the session's end is asked a few times a
			// second, as the other modal waits do.
			if (s.end_check && (wait_ms < 0 || wait_ms > 100)) wait_ms = 100;
			pollfd p{ConnectionNumber(s.d), POLLIN, 0};
			::poll(&p, 1, wait_ms);
			continue;
		}
		XEvent ev;
		XNextEvent(s.d, &ev);
		size_t k = 0;
		int item = 0;
		switch (ev.type) {
		case MotionNotify:
			if (ev.xmotion.x_root != start_x || ev.xmotion.y_root != start_y) moved = true;
			hover(chain, ev.xmotion.x_root, ev.xmotion.y_root);
			break;
		case ButtonPress:
			if (!locate(chain, ev.xbutton.x_root, ev.xbutton.y_root, k, item)) done = true;
			moved = true;
			break;
		case ButtonRelease:
			if (ev.xbutton.button > 3) break;
			// The menu takes the release: the press that opened it is over for the windows too.
			standin::input::release_taken(mac_button(ev.xbutton.button));
			if (locate(chain, ev.xbutton.x_root, ev.xbutton.y_root, k, item)) {
				if (moved && choosable(chain[k], item)) {
					result = (SInt32(chain[k].shown.id) << 16) | SInt32(item);
					done = true;
				}
			} else if (moved) {
				done = true;
			}
			break;
		case KeyPress: {
			const KeySym sym = XLookupKeysym(&ev.xkey, 0);
			if (sym == XK_Escape) done = true;
			if (sym == XK_Return || sym == XK_KP_Enter) {
				const MenuWin& m = chain.back();
				if (choosable(m, m.highlight)) result = (SInt32(m.shown.id) << 16) | SInt32(m.highlight);
				done = true;
			}
			break;
		}
		case Expose: {
			bool mine = false;
			for (MenuWin& m : chain)
				if (m.xid == ev.xexpose.window) {
					draw_menu(m);
					mine = true;
				}
			if (!mine) handle(ev);
			break;
		}
		case ConfigureNotify:
		case MapNotify:
		case UnmapNotify:
		case CirculateNotify:
		case VisibilityNotify:
			handle(ev);
			break;
		case ClientMessage:
			// A close box clicked while the menu is up: the menu goes, then the window closes at
			// the loop's next turn, when the code that opened the menu has returned.
			if (Atom(ev.xclient.data.l[0]) == s.wm_delete) {
				WindowRef w = window_of(ev.xclient.window);
				if (w != nullptr) {
					close_after_modal_wait(w);
					done = true;
				}
			}
			break;
		default:
			break;  // the application's own input waits until the menu is gone
		}
	}
	XUngrabKeyboard(s.d, CurrentTime);
	XUngrabPointer(s.d, CurrentTime);
	close_menus_after(chain, 0);
	XSync(s.d, False);
	s.in_menu = false;
	schedule_drain();
	return result;
}

// ---- Back ends ------------------------------------------------------------------------------

class DisplayBackEnd : public standin::windows::BackEnd {
public:
	void window_created(WindowRef w) override
	{
		State& s = st();
		const Rect b = standin::windows::window_bounds(w);
		Twin t;
		t.width = b.right - b.left;
		t.height = b.bottom - b.top;
		XSetWindowAttributes a;
		a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask
		               | KeyReleaseMask | StructureNotifyMask;
		// A modal window learns that it is covered, and goes back above its owner.
		if (standin::windows::is_modal(w)) a.event_mask |= VisibilityChangeMask;
		a.background_pixel = WhitePixel(s.d, s.screen);
		t.xid = XCreateWindow(s.d, s.root, b.left, b.top, unsigned(t.width), unsigned(t.height), 0, s.depth, InputOutput,
		                      s.visual, CWEventMask | CWBackPixel, &a);
		t.image = make_image(t.width, t.height);
		XSetWMProtocols(s.d, t.xid, &s.wm_delete, 1);
		if (s.cursor_hidden) XDefineCursor(s.d, t.xid, s.blank);
		s.twins[w] = t;
		apply_hints(w);
		XFlush(s.d);
	}

	void window_disposed(WindowRef w) override
	{
		State& s = st();
		auto it = s.twins.find(w);
		if (it == s.twins.end()) return;
		if (it->second.image != nullptr) XDestroyImage(it->second.image);
		XDestroyWindow(s.d, it->second.xid);
		s.twins.erase(it);
		XFlush(s.d);
	}

	void window_visibility(WindowRef w, bool visible) override
	{
		State& s = st();
		auto it = s.twins.find(w);
		if (it == s.twins.end()) return;
		if (visible) {
			if (standin::windows::is_modal(w)) set_owner(w, it->second.xid);
			XMapRaised(s.d, it->second.xid);
		} else {
			XUnmapWindow(s.d, it->second.xid);
			it->second.mapped = false;
		}
		XFlush(s.d);
	}

	void window_changed(WindowRef w) override
	{
		State& s = st();
		auto it = s.twins.find(w);
		if (it == s.twins.end()) return;
		Twin& t = it->second;
		const Rect b = standin::windows::window_bounds(w);
		const int width = b.right - b.left;
		const int height = b.bottom - b.top;
		if (width != t.width || height != t.height) {
			if (t.image != nullptr) XDestroyImage(t.image);
			t.width = width;
			t.height = height;
			t.image = make_image(width, height);
		}
		apply_hints(w);
		XMoveResizeWindow(s.d, t.xid, b.left, b.top, unsigned(width), unsigned(height));
		XFlush(s.d);
	}

	void window_to_front(WindowRef w) override
	{
		State& s = st();
		auto it = s.twins.find(w);
		if (it == s.twins.end()) return;
		// Under a window manager a raise is done later, maybe over a menu or a modal window
		// shown meanwhile: nothing else is raised while they show, and a window already on
		// top is not raised again (the click that opens a menu raises its window first).
		if (!standin::windows::is_modal(w) && (s.in_menu || modal_shown())) return;
		const std::vector<Window> stack = root_stacking();
		const bool on_top = !stack.empty() && stack.back() == top_level_of(it->second.xid);
		if (!on_top) XRaiseWindow(s.d, it->second.xid);
		XFlush(s.d);
		schedule_drain();
	}

	void set_input_focus(WindowRef w) override
	{
		State& s = st();
		auto it = s.twins.find(w);
		if (it == s.twins.end() || !standin::windows::window_visible(w)) return;
		XSetInputFocus(s.d, it->second.xid, RevertToParent, CurrentTime);
		XFlush(s.d);
	}

	void present(WindowRef w, int x0, int y0, int x1, int y1) override
	{
		State& s = st();
		auto it = s.twins.find(w);
		if (it != s.twins.end()) present_twin(w, it->second, x0, y0, x1, y1);
	}

	void pump(double timeout) override
	{
		State& s = st();
		if (!s.broken && XPending(s.d) == 0 && !s.broken) {
			pollfd p{ConnectionNumber(s.d), POLLIN, 0};
			::poll(&p, 1, int(timeout * 1000));
		}
		if (!s.broken) drain();
		// The modal loop that waits here lets the event loop take no turn: the display of a
		// broken connection is closed now (this back end with it), and the loop goes on without.
		if (s.broken) {
			lose_display();
			return;
		}
		// The session ends: the box gets its default answer (Return), as it does without a display.
		if (session_ending() && standin::windows::classic_loop_waiting()) {
			PLATFORM_LOG_INFO("X11: the session ends; the message box gets its default answer");
			standin::windows::post_classic(nullptr, keyDown, Point{0, 0}, '\r');
		}
	}

	SInt32 pop_up_menu(OpaqueMenuRef* menu, SInt16 top, SInt16 left, SInt16) override
	{
		return run_menu(menu, top, left);
	}

private:
	static bool modal_shown()
	{
		for (const auto& t : st().twins)
			if (standin::windows::is_modal(t.first) && standin::windows::window_visible(t.first)) return true;
		return false;
	}

	// An alert or modal window belongs to the front window it comes over: the window manager
	// keeps it above that one.
	void set_owner(WindowRef w, Window xid)
	{
		State& s = st();
		Window owner = 0;
		for (WindowRef o : standin::windows::windows_front_to_back()) {
			if (o == w || !standin::windows::window_visible(o) || standin::windows::is_modal(o)) continue;
			auto it = s.twins.find(o);
			if (it == s.twins.end()) continue;
			owner = it->second.xid;
			break;
		}
		if (owner != 0)
			XSetTransientForHint(s.d, xid, owner);
		else
			XDeleteProperty(s.d, xid, XA_WM_TRANSIENT_FOR);
	}

	void apply_hints(WindowRef w)
	{
		State& s = st();
		Twin& t = s.twins[w];
		const Rect b = standin::windows::window_bounds(w);
		XSizeHints* h = XAllocSizeHints();
		h->flags = USPosition | PPosition | PMinSize | PMaxSize;
		h->x = b.left;
		h->y = b.top;
		h->min_width = h->max_width = t.width;
		h->min_height = h->max_height = t.height;
		XSetWMNormalHints(s.d, t.xid, h);
		XFree(h);
		const std::string title = standin::windows::window_title(w);
		XStoreName(s.d, t.xid, title.empty() ? "Vortigan" : title.c_str());
	}
};

class CursorBackEnd : public standin::cg::DisplayBackEnd {
public:
	void warp_cursor(int x, int y) override
	{
		State& s = st();
		s.warp_serial = NextRequest(s.d);
		XWarpPointer(s.d, None, s.root, 0, 0, 0, 0, x, y);
		s.warp_echo = true;
		s.warp_x = x;
		s.warp_y = y;
		// Handled by the server before any input that follows.
		XSync(s.d, False);
		schedule_drain();
	}

	void show_cursor(bool visible) override
	{
		State& s = st();
		s.cursor_hidden = !visible;
		for (const auto& t : s.twins) {
			if (visible)
				XUndefineCursor(s.d, t.second.xid);
			else
				XDefineCursor(s.d, t.second.xid, s.blank);
		}
		XFlush(s.d);
	}
};

}  // namespace

bool open_display(const char* name)
{
	State& s = st();
	if (s.d != nullptr) return true;
	XSetErrorHandler(on_x_error);
	const XIOErrorHandler prev = XSetIOErrorHandler(on_x_io_error);
	if (prev != on_x_io_error) s.prev_io_handler = prev;
	s.d = XOpenDisplay(name);
	if (s.d == nullptr) {
		PLATFORM_LOG_INFO("X11: cannot open display '%s'; windows stay off-screen", name != nullptr ? name : "");
		return false;
	}
#if defined(PLATFORM_X11_IO_ERROR_EXIT)
	XSetIOErrorExitHandler(s.d, on_x_io_error_exit, nullptr);
#endif
	s.broken = false;
	s.lost = false;
	s.screen = DefaultScreen(s.d);
	s.root = RootWindow(s.d, s.screen);
	s.visual = DefaultVisual(s.d, s.screen);
	s.depth = DefaultDepth(s.d, s.screen);
	s.red = channel_of(s.visual->red_mask);
	s.green = channel_of(s.visual->green_mask);
	s.blue = channel_of(s.visual->blue_mask);
	s.wm_protocols = XInternAtom(s.d, "WM_PROTOCOLS", False);
	s.wm_delete = XInternAtom(s.d, "WM_DELETE_WINDOW", False);
	// Restacking of the top-level windows (a window manager's frames among them), for menus and
	// modal windows that have to stay on top.
	XSelectInput(s.d, s.root, SubstructureNotifyMask);
	Bool supported = False;
	XkbSetDetectableAutoRepeat(s.d, True, &supported);
	// An empty cursor, for hiding.
	static const char empty[8] = {0};
	const Pixmap bits = XCreateBitmapFromData(s.d, s.root, empty, 8, 8);
	XColor black;
	std::memset(&black, 0, sizeof(black));
	s.blank = XCreatePixmapCursor(s.d, bits, bits, &black, &black, 0, 0);
	XFreePixmap(s.d, bits);
	standin::cg::set_main_display_size(DisplayWidth(s.d, s.screen), DisplayHeight(s.d, s.screen));
	{
		Window r, c;
		int rx = 0, ry = 0, wx, wy;
		unsigned mask;
		XQueryPointer(s.d, s.root, &r, &c, &rx, &ry, &wx, &wy, &mask);
		standin::cg::set_cursor_position(CGPointMake(rx, ry));
	}
	s.back_end = new DisplayBackEnd;
	s.cursor = new CursorBackEnd;
	standin::windows::set_back_end(s.back_end);
	standin::cg::set_display_back_end(s.cursor);
	s.loop = &EventLoop::use_current();
	s.watch = s.loop->add_watch(ConnectionNumber(s.d), EventLoop::IoEvent_READ, [](int, unsigned) { drain(); });
	// Windows made before the display opened appear now, back to front.
	std::vector<WindowRef> all = standin::windows::windows_front_to_back();
	for (auto it = all.rbegin(); it != all.rend(); ++it) {
		s.back_end->window_created(*it);
		if (standin::windows::window_visible(*it)) s.back_end->window_visibility(*it, true);
	}
	XSync(s.d, False);
	PLATFORM_LOG_INFO("X11: display '%s' open, %d x %d", DisplayString(s.d), DisplayWidth(s.d, s.screen),
	                  DisplayHeight(s.d, s.screen));
	return true;
}

void close_display()
{
	State& s = st();
	if (s.d == nullptr) return;
	standin::windows::set_back_end(nullptr);
	standin::cg::set_display_back_end(nullptr);
	for (auto& t : s.twins) {
		if (t.second.image != nullptr) XDestroyImage(t.second.image);
		XDestroyWindow(s.d, t.second.xid);
	}
	s.twins.clear();
	if (s.loop != nullptr) {
		s.loop->remove_watch(s.watch);
		if (s.drain_timer != 0) s.loop->remove_timer(s.drain_timer);
		if (s.lost_timer != 0) s.loop->remove_timer(s.lost_timer);
		if (s.close_timer != 0) s.loop->remove_timer(s.close_timer);
	}
	s.watch = 0;
	s.drain_timer = 0;
	s.lost_timer = 0;
	s.close_timer = 0;
	s.close_pending.clear();
	s.broken = false;
	s.loop = nullptr;
	XFreeCursor(s.d, s.blank);
	XCloseDisplay(s.d);
	s.d = nullptr;
	delete s.back_end;
	delete s.cursor;
	s.back_end = nullptr;
	s.cursor = nullptr;
	s.keys_down.clear();
	s.menu_windows.clear();
	s.restack_due = false;
	s.cursor_hidden = false;
	// Serials count again on the next connection.
	s.warp_serial = 0;
	s.warp_echo = false;
	s.last_press_time = 0;
	s.last_press_button = 0;
	standin::cg::set_main_display_size(1440, 900);
}

namespace {

// The display of a broken connection closed (the requests on it do nothing), and the windows
// it showed closed as by their close boxes; not the one a waiting modal loop serves, which has
// none: that loop gets its answer off-screen.
void lose_display()
{
	State& s = st();
	if (s.d == nullptr || !s.broken) return;
	PLATFORM_LOG_WARNING("X11: display '%s' lost; its windows are closed", DisplayString(s.d));
	std::vector<WindowRef> shown;
	for (const auto& t : s.twins)
		if (standin::windows::window_visible(t.first) && !standin::windows::serves_classic_events(t.first))
			shown.push_back(t.first);
	close_display();
	s.lost = true;
	for (WindowRef w : shown) close_as_by_close_box(w);
}

}  // namespace

bool is_open() { return st().d != nullptr; }

bool is_lost() { return st().lost; }

_XDisplay* get_display() { return st().d; }

unsigned long get_x_window(WindowRef window)
{
	State& s = st();
	auto it = s.twins.find(window);
	return it == s.twins.end() ? 0 : it->second.xid;
}

int dispatch_pending()
{
	State& s = st();
	if (s.d == nullptr) return 0;
	XSync(s.d, False);
	return drain();
}

int dispatch_modal(WindowRef modal, double timeout)
{
	State& s = st();
	if (s.d == nullptr || s.broken) {
		// The display is closed at the loop's next turn, when the modal wait is over.
		::poll(nullptr, 0, std::max(0, int(timeout * 1000)));
		return -1;
	}
	if (XPending(s.d) == 0) {
		pollfd p{ConnectionNumber(s.d), POLLIN, 0};
		::poll(&p, 1, std::max(0, int(timeout * 1000)));
	}
	// The session ends: the modal window is closed as by its close box (its wait then ends,
	// the dialog cancelled).
	if (modal != nullptr && session_ending() && standin::windows::window_visible(modal)) {
		PLATFORM_LOG_INFO("X11: the session ends; window '%s' is closed as by its close box",
		                  standin::windows::window_title(modal).c_str());
		close_as_by_close_box(modal);
	}
	int n = 0;
	while (s.d != nullptr && !s.broken && XPending(s.d) > 0) {
		XEvent ev;
		XNextEvent(s.d, &ev);
		++n;
		const auto it = s.twins.find(modal);
		const Window modal_xid = it != s.twins.end() ? it->second.xid : 0;
		switch (ev.type) {
		case Expose:
		case ConfigureNotify:
		case UnmapNotify:
		case DestroyNotify:
		case CirculateNotify:
		case VisibilityNotify: handle(ev); break;
		case MapNotify:
			handle(ev);
			// Typing goes to the dialog, wherever the pointer is.
			if (modal_xid != 0 && ev.xmap.event == modal_xid) XSetInputFocus(s.d, modal_xid, RevertToParent, CurrentTime);
			break;
		case ClientMessage:  // the close box
			if (modal_xid != 0 && ev.xany.window == modal_xid) {
				handle(ev);
			} else if (Atom(ev.xclient.data.l[0]) == s.wm_delete) {
				WindowRef w = window_of(ev.xclient.window);
				if (w != nullptr) close_after_modal_wait(w);
			}
			break;
		case ButtonPress:
		case ButtonRelease:
		case MotionNotify:
		case KeyPress:
			if (modal_xid != 0 && ev.xany.window == modal_xid) handle(ev);
			break;
		case KeyRelease:
			if (modal_xid != 0 && ev.xany.window == modal_xid)
				handle(ev);
			else
				s.keys_down.erase(ev.xkey.keycode);  // a key held before the dialog came up
			break;
		default: break;
		}
	}
	if (s.d != nullptr && s.restack_due) keep_on_top();
	if (s.d != nullptr) XFlush(s.d);
	return n;
}

void set_session_end_check(std::function<bool()> check) { st().end_check = std::move(check); }

bool session_ending()
{
	State& s = st();
	return !s.close_pending.empty() || (s.end_check && s.end_check());
}

void set_menu_shown_hook(std::function<void(const MenuShown&)> hook) { st().menu_hook = std::move(hook); }

void set_menu_timeout(double seconds) { st().menu_timeout = std::max(0.0, seconds); }

}  // namespace x11
}  // namespace platform
