#include "platform/windows/MacWindows.h"

#include "lib/quarnel/odbg/Log.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

struct OpaqueGrafPtr {
	WindowRef window;
};

struct OpaqueWindowPtr {
	UInt32 number;
	WindowClass window_class;
	Rect bounds;  // global
	std::string title;
	bool visible = false;
	bool update_pending = false;
	int update_depth = 0;
	OpaqueGrafPtr port;
	std::vector<unsigned char> pixels;
};

namespace {

struct Scripted {
	enum Kind { MOVE, DOWN, UP, KEY } kind;
	Point local;
	char key;
};

struct State {
	std::recursive_mutex lock;
	std::vector<WindowRef> windows;  // back to front
	UInt32 next_number = 1;
	GrafPtr current_port = nullptr;
	OpaqueGrafPtr screen_port{nullptr};
	std::deque<Scripted> events;
	standin::windows::Responder responder;
	Point mouse{0, 0};  // global
	bool button = false;
};

State& state()
{
	static State* s = new State;  // never destroyed: usable from exit-time destructors
	return *s;
}

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

Point to_global(WindowRef w, Point local)
{
	if (w == nullptr) return local;
	return Point{SInt16(local.v + w->bounds.top), SInt16(local.h + w->bounds.left)};
}

}  // namespace

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes, const Rect* contentBounds, WindowRef* outWindow)
{
	if (contentBounds == nullptr || outWindow == nullptr) return paramErr;
	const int w = contentBounds->right - contentBounds->left;
	const int h = contentBounds->bottom - contentBounds->top;
	if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return paramErr;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	auto* win = new OpaqueWindowPtr;
	win->number = s.next_number++;
	win->window_class = windowClass;
	win->bounds = *contentBounds;
	win->port.window = win;
	win->pixels.assign(size_t(w) * size_t(h) * 4, 255);
	s.windows.push_back(win);
	*outWindow = win;
	return noErr;
}

OSStatus RepositionWindow(WindowRef window, WindowRef, WindowPositionMethod method)
{
	if (window == nullptr) return paramErr;
	const int w = window->bounds.right - window->bounds.left;
	const int h = window->bounds.bottom - window->bounds.top;
	int left = (standin::windows::ScreenSize::WIDTH - w) / 2;
	int top = method == kWindowAlertPositionOnMainScreen ? (standin::windows::ScreenSize::HEIGHT - h) / 5
	                                                     : (standin::windows::ScreenSize::HEIGHT - h) / 2;
	window->bounds = Rect{SInt16(top), SInt16(left), SInt16(top + h), SInt16(left + w)};
	return noErr;
}

void SetWTitle(WindowRef window, ConstStr255Param title)
{
	if (window != nullptr && title != nullptr) window->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
}

void ShowWindow(WindowRef window)
{
	if (window == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	window->visible = true;
	window->update_pending = true;  // a newly shown window asks to be drawn
}

void HideWindow(WindowRef window)
{
	if (window != nullptr) window->visible = false;
}

void DisposeWindow(WindowRef window)
{
	if (window == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	for (auto it = s.windows.begin(); it != s.windows.end(); ++it) {
		if (*it == window) {
			s.windows.erase(it);
			break;
		}
	}
	if (s.current_port == &window->port) s.current_port = nullptr;
	delete window;
}

CGrafPtr GetWindowPort(WindowRef window) { return window == nullptr ? nullptr : &window->port; }

void SetPortWindowPort(WindowRef window) { SetPort(GetWindowPort(window)); }

void GetPort(GrafPtr* port)
{
	if (port == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	*port = s.current_port != nullptr ? s.current_port : &s.screen_port;
}

void SetPort(GrafPtr port)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.current_port = port;
}

void BeginUpdate(WindowRef window)
{
	if (window != nullptr) ++window->update_depth;
}

void EndUpdate(WindowRef window)
{
	if (window == nullptr) return;
	if (window->update_depth > 0) --window->update_depth;
	window->update_pending = false;
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context)
{
	if (port == nullptr || context == nullptr || port->window == nullptr) return paramErr;
	WindowRef w = port->window;
	const int width = w->bounds.right - w->bounds.left;
	const int height = w->bounds.bottom - w->bounds.top;
	*context = CGBitmapContextCreate(w->pixels.data(), size_t(width), size_t(height), 8, size_t(width) * 4, nullptr,
	                                 kCGImageAlphaLast);
	return *context != nullptr ? OSStatus(noErr) : OSStatus(paramErr);
}

OSStatus QDEndCGContext(CGrafPtr, CGContextRef* context)
{
	if (context == nullptr) return paramErr;
	CGContextRelease(*context);
	*context = nullptr;
	return noErr;
}

UInt32 TickCount()
{
	const auto d = std::chrono::steady_clock::now() - g_start;
	return UInt32(std::chrono::duration_cast<std::chrono::microseconds>(d).count() * 60 / 1000000);
}

Boolean GetNextEvent(EventMask, EventRecord* event)
{
	if (event == nullptr) return false;
	State& s = state();
	std::unique_lock<std::recursive_mutex> g(s.lock);
	std::memset(event, 0, sizeof(*event));
	event->when = TickCount();
	event->where = s.mouse;
	WindowRef front = standin::windows::front_window();
	if (front != nullptr && front->update_pending && front->update_depth == 0) {
		front->update_pending = false;
		event->what = updateEvt;
		event->message = front->number;
		return true;
	}
	if (s.events.empty() && front != nullptr) {
		standin::windows::Responder r = s.responder;
		if (r) {
			g.unlock();
			r(front);
			g.lock();
		}
		if (s.events.empty()) {
			QLOG_INFO("Window '%1%': no scripted input left, pressing Return", front->title);
			s.events.push_back(Scripted{Scripted::KEY, Point{0, 0}, '\r'});
		}
	}
	if (s.events.empty()) {
		event->what = nullEvent;
		return false;
	}
	const Scripted e = s.events.front();
	s.events.pop_front();
	switch (e.kind) {
	case Scripted::MOVE:
		s.mouse = to_global(front, e.local);
		event->what = nullEvent;
		event->where = s.mouse;
		return false;
	case Scripted::DOWN:
		s.mouse = to_global(front, e.local);
		s.button = true;
		event->what = mouseDown;
		event->where = s.mouse;
		return true;
	case Scripted::UP:
		s.mouse = to_global(front, e.local);
		s.button = false;
		event->what = mouseUp;
		event->where = s.mouse;
		return true;
	case Scripted::KEY:
		event->what = keyDown;
		event->message = UInt32(static_cast<unsigned char>(e.key));
		return true;
	}
	return false;
}

Boolean Button()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return s.button;
}

void GetMouse(Point* mouseLoc)
{
	if (mouseLoc == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	*mouseLoc = s.mouse;
	if (s.current_port != nullptr && s.current_port->window != nullptr) {
		mouseLoc->v = SInt16(mouseLoc->v - s.current_port->window->bounds.top);
		mouseLoc->h = SInt16(mouseLoc->h - s.current_port->window->bounds.left);
	}
}

void InitCursor() {}

namespace standin {
namespace windows {

namespace {

void post(Scripted e)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.events.push_back(e);
}

}  // namespace

void post_mouse_move(Point local) { post(Scripted{Scripted::MOVE, local, 0}); }
void post_mouse_down(Point local) { post(Scripted{Scripted::DOWN, local, 0}); }
void post_mouse_up(Point local) { post(Scripted{Scripted::UP, local, 0}); }
void post_key(char c) { post(Scripted{Scripted::KEY, Point{0, 0}, c}); }

void post_click(Point local)
{
	post_mouse_down(local);
	post_mouse_up(local);
}

void clear_events()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.events.clear();
	s.button = false;
}

void set_responder(Responder responder)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.responder = std::move(responder);
}

WindowRef front_window()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
		if ((*it)->visible) return *it;
	}
	return nullptr;
}

std::string window_title(WindowRef window) { return window == nullptr ? std::string() : window->title; }
Rect window_bounds(WindowRef window) { return window == nullptr ? Rect{0, 0, 0, 0} : window->bounds; }
bool window_visible(WindowRef window) { return window != nullptr && window->visible; }

int window_count()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return int(s.windows.size());
}

const std::vector<unsigned char>& window_pixels(WindowRef window)
{
	static const std::vector<unsigned char> none;
	return window == nullptr ? none : window->pixels;
}

bool save_window_png(WindowRef window, const std::string& path)
{
	if (window == nullptr) return false;
	return standin::cg::write_png(path, window->pixels.data(), window->bounds.right - window->bounds.left,
	                              window->bounds.bottom - window->bounds.top);
}

}  // namespace windows
}  // namespace standin
