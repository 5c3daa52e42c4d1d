// What the window, view, input and menu stand-ins share inside the library.
#pragma once

#include "platform/carbon_events/EventLoop.h"
#include "platform/windows/Controls.h"
#include "platform/windows/MacWindows.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct OpaqueControlRef {
	WindowRef window = nullptr;
	OpaqueControlRef* parent = nullptr;
	std::vector<OpaqueControlRef*> children;
	HIRect frame{{0, 0}, {0, 0}};  // in the parent's coordinates
	UInt32 features = 0;
	bool visible = true;
	EventTargetRef target = nullptr;
	HIViewID id{0, 0};
};

struct OpaqueWindowPtr {
	UInt32 number = 0;
	WindowClass window_class = 0;
	WindowAttributes attributes = 0;
	Rect bounds{0, 0, 0, 0};  // global content rectangle
	std::string title;
	bool visible = false;
	bool update_pending = false;  // classic update event owed
	int update_depth = 0;
	CGrafPtr port = nullptr;
	std::vector<unsigned char> pixels;
	EventTargetRef target = nullptr;
	OpaqueControlRef* content = nullptr;
	ControlRef focus = nullptr;
	Rect invalid{0, 0, 0, 0};  // pixel coordinates; empty when nothing is owed
	platform::carbon_events::EventLoop* loop = nullptr;
	platform::carbon_events::EventLoop::Id redraw_timer = 0;

	int width() const { return bounds.right - bounds.left; }
	int height() const { return bounds.bottom - bounds.top; }
};

namespace standin {
namespace windows {
namespace detail {

struct Scripted {
	enum Kind { MOVE,
		        DOWN,
		        UP,
		        KEY } kind;
	Point local;  // front window's coordinates; unused when global_set
	char key;
	bool global_set;
	Point global;
};

struct State {
	std::recursive_mutex lock;
	std::vector<WindowRef> windows;  // back to front
	UInt32 next_number = 1;
	std::deque<Scripted> events;
	Responder responder;
	bool button = false;  // classic button state
	BackEnd* back_end = nullptr;
	WindowRef user_focus = kUserFocusAuto;
	WindowRef active = nullptr;
	// Calls of GetNextEvent under way, and the window the innermost one serves (its front window).
	int classic_waits = 0;
	WindowRef classic_window = nullptr;
};

State& state();
bool is_window(WindowRef window);
// Adds a rectangle (pixel coordinates) to what the window redraws at the next loop turn.
void invalidate_pixels(WindowRef window, Rect r);
// Tells the display that pixels changed.
void present(WindowRef window, int x0, int y0, int x1, int y1);
// Sends a window event with the window as direct object; the dispatch's answer.
OSStatus send_window_event(WindowRef window, UInt32 kind);
// The view's frame in window (pixel) coordinates, and the part of it that shows.
Rect view_window_rect(ControlRef view, Rect* visible);
void dispose_views(WindowRef window);
void create_content_view(WindowRef window);
void draw_views(WindowRef window, const Rect& area);
void resize_content_view(WindowRef window);

}  // namespace detail
}  // namespace windows
}  // namespace standin
