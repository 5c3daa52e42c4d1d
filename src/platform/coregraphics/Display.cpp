// The display's cursor and main display bounds: recorded, and passed to the back end if any.
#include "platform/coregraphics/CoreGraphics.h"

#include <mutex>

namespace {

// lock guards the other fields. back_end is borrowed and is not deleted here, so an installed
// object has to live until another pointer, or null, replaces it and any call in progress on it
// has returned.
struct DisplayState {
	std::mutex lock;
	standin::cg::CursorState cursor{CGPoint{0, 0}, 0, {}, -1.0, true};
	int width = 1440;
	int height = 900;
	standin::cg::DisplayBackEnd* back_end = nullptr;
};

DisplayState& state()
{
	static DisplayState* s = new DisplayState;  // never destroyed: usable from exit-time destructors
	return *s;
}

}  // namespace

CGError CGWarpMouseCursorPosition(CGPoint position)
{
	// The pointer is copied inside the block and used after the lock is gone, so a back end may
	// call set_cursor_position from warp_cursor without deadlocking on the non-recursive mutex.
	// The record keeps fractions but the back end gets truncated integers: 10.9 is stored as 10.9
	// and passed on as 10.
	DisplayState& s = state();
	standin::cg::DisplayBackEnd* back_end;
	{
		std::lock_guard<std::mutex> g(s.lock);
		s.cursor.position = position;
		s.cursor.warps.push_back(position);
		back_end = s.back_end;
	}
	if (back_end != nullptr) back_end->warp_cursor(int(position.x), int(position.y));
	return kCGErrorSuccess;
}

CGError CGSetLocalEventsSuppressionInterval(CFTimeInterval seconds)
{
	// Refused before anything is stored, because -1 in the record stands for an interval that was
	// not set.
	if (seconds < 0) return kCGErrorIllegalArgument;
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.cursor.suppression_interval = seconds;
	return kCGErrorSuccess;
}

CGError CGAssociateMouseAndMouseCursorPosition(Boolean connected)
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.cursor.associated = connected;
	return kCGErrorSuccess;
}

CGDirectDisplayID CGMainDisplayID() { return 1; }

CGRect CGDisplayBounds(CGDirectDisplayID display)
{
	// The id must match the one CGMainDisplayID returns; other ids get an empty rectangle.
	if (display != 1) return CGRectZero;
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	return CGRectMake(0, 0, s.width, s.height);
}

CGError CGDisplayHideCursor(CGDirectDisplayID)
{
	standin::cg::hide_cursor();
	return kCGErrorSuccess;
}

CGError CGDisplayShowCursor(CGDirectDisplayID)
{
	standin::cg::show_cursor();
	return kCGErrorSuccess;
}

namespace standin {
namespace cg {

void set_display_back_end(DisplayBackEnd* back_end)
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.back_end = back_end;
}

DisplayBackEnd* get_display_back_end()
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	return s.back_end;
}

CursorState get_cursor_state()
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	return s.cursor;
}

void reset_cursor_state()
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	// The back end is not called, and the display size stays as it was.
	s.cursor = CursorState{CGPoint{0, 0}, 0, {}, -1.0, true};
}

void set_cursor_position(CGPoint position)
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.cursor.position = position;
}

void hide_cursor()
{
	DisplayState& s = state();
	DisplayBackEnd* back_end = nullptr;
	{
		std::lock_guard<std::mutex> g(s.lock);
		// Hides nest, and only the step from 0 to 1 reaches the back end. After three hides, two
		// shows leave the level at 1 and the cursor hidden; the third brings it to 0 and calls
		// show_cursor(true).
		if (++s.cursor.hide_level == 1) back_end = s.back_end;
	}
	if (back_end != nullptr) back_end->show_cursor(false);
}

void show_cursor()
{
	DisplayState& s = state();
	DisplayBackEnd* back_end = nullptr;
	{
		std::lock_guard<std::mutex> g(s.lock);
		if (s.cursor.hide_level == 0) return;  // shows never go below visible
		if (--s.cursor.hide_level == 0) back_end = s.back_end;
	}
	if (back_end != nullptr) back_end->show_cursor(true);
}

void set_main_display_size(int width, int height)
{
	DisplayState& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	// A zero or negative side leaves both old values in place.
	if (width > 0 && height > 0) {
		s.width = width;
		s.height = height;
	}
}

}  // namespace cg
}  // namespace standin
