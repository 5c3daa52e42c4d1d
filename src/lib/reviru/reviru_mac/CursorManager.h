// Keeps the global mouse position and hides, shows and warps the cursor while a control holds
// the mouse capture. With a relative capture (TrackingType_RELATIVE) the cursor stays hidden on
// the point where the drag began and every mouse event reports the motion since the previous
// one: a knob can be turned for ever without the cursor reaching the edge of the screen.
//
// The system counts hides and shows; the manager holds at most one hide of its own (the hidden
// flag), so a capture taken again during a capture never leaves the cursor hidden after the
// release. Main thread only.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Messages.h"

namespace reviru {

class CursorManager {
public:
	// Sets the system's local-events suppression interval to 0 s, so that warping the cursor
	// does not hold back the mouse events that follow.
	CursorManager();
	// A capture still in force is released as by release().
	virtual ~CursorManager();
	CursorManager(const CursorManager&) = delete;
	CursorManager& operator=(const CursorManager&) = delete;

	// Global position of the last mouse event; the motion becomes the step from the previous one.
	void set_mouse_location(const Coord2D& location);
	const Coord2D& get_mouse_location() const { return _location; }

	// Relative: the current location is kept as the point the cursor is held on. Hidden and
	// relative: the cursor is hidden.
	void capture(MouseCapture::TrackingType type);
	// Relative: the cursor goes back to the held point. The cursor shows again.
	void release();
	// As release(), but a relative capture puts the cursor at location (global) instead.
	void release(const Coord2D& location);
	// Puts the cursor back on the held point and returns the motion since the previous event.
	Coord2D get_delta_mouse_move();
	bool is_mouse_captured() const { return _captured_flag; }
	MouseCapture::TrackingType get_tracking_type() const { return _tracking_type; }
	bool is_hidden() const { return _hidden_flag; }

	void show_mouse();
	void hide_mouse();
	// Warps the cursor to the held point, which becomes the location.
	void restore_mouse_location();

private:
	static bool hides_cursor(MouseCapture::TrackingType type);

	Coord2D _location{-1000, -1000};
	Coord2D _motion{-1000, -1000};
	Coord2D _saved_location{-1000, -1000};
	bool _captured_flag = false;
	MouseCapture::TrackingType _tracking_type = MouseCapture::TrackingType_PLAIN;
	bool _hidden_flag = false;
};

}  // namespace reviru
