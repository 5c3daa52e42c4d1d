/*
 * Turns mouse positions into steps and warps the cursor for relative captures. For each event
 * set_mouse_location must come before get_delta_mouse_move, which returns the stored step and puts
 * the cursor back for the next one.
 */
#include "lib/reviru/reviru_mac/CursorManager.h"

#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/MacWindows.h"

namespace reviru {

CursorManager::CursorManager()
{
	CGSetLocalEventsSuppressionInterval(0.0);
}

CursorManager::~CursorManager()
{
	if (_captured_flag) {
		release();
	}
}

void CursorManager::set_mouse_location(const Coord2D& location)
{
	// Taken before the location is overwritten. Held at (300, 200), an event at (305, 198) gives
	// (5, -2).
	_motion = location - _location;
	_location = location;
}

bool CursorManager::hides_cursor(MouseCapture::TrackingType type)
{
	return type == MouseCapture::TrackingType_HIDDEN || type == MouseCapture::TrackingType_RELATIVE;
}

void CursorManager::capture(MouseCapture::TrackingType type)
{
	_tracking_type = type;
	if (type == MouseCapture::TrackingType_RELATIVE) {
		_saved_location = _location;
	}
	if (hides_cursor(type)) {
		hide_mouse();
	} else {
		// A plain capture taken over a hidden one shows the cursor again.
		show_mouse();
	}
	_captured_flag = true;
}

void CursorManager::release()
{
	if (!_captured_flag) {
		return;
	}
	if (_tracking_type == MouseCapture::TrackingType_RELATIVE) {
		restore_mouse_location();
	}
	show_mouse();
	_captured_flag = false;
}

void CursorManager::release(const Coord2D& location)
{
	if (_captured_flag && _tracking_type == MouseCapture::TrackingType_RELATIVE) {
		// Moving the held point is enough: release() warps the cursor to it.
		_saved_location = location;
	}
	release();
}

Coord2D CursorManager::get_delta_mouse_move()
{
	restore_mouse_location();
	return _motion;
}

void CursorManager::restore_mouse_location()
{
	CGWarpMouseCursorPosition(CGPointMake(_saved_location.x, _saved_location.y));
	// The warp itself sends no mouse event, so the location is set by hand; otherwise the next
	// step would include the way back.
	_location = _saved_location;
}

void CursorManager::show_mouse()
{
	if (_hidden_flag) {
		ShowCursor();
		_hidden_flag = false;
	}
}

void CursorManager::hide_mouse()
{
	if (!_hidden_flag) {
		HideCursor();
		_hidden_flag = true;
	}
}

}  // namespace reviru
