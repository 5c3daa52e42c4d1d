// The concrete toolkit messages. Pointers held inside a message are borrowed for the length
// of one send_message call.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/MessageInterface.h"
#include "lib/reviru/Rect.h"

#include <atomic>
#include <string>

namespace reviru {

class ControlInterface;
class MenuList;
class MessageHandlerInterface;
class RenderingBufferInterface;

// ---- Mouse -------------------------------------------------------------------------------

class MouseClick : public MessageDown, public MouseMessage {
public:
	// dbl_click: MouseState_MAIN when the press belongs to a multiple click, else MouseState_NONE.
	MouseClick(const Rect& dest, const Coord2D& pos, MouseState state, AltKeys alt_keys,
	           MouseState dbl_click)
	: MessageDown(dest)
	, _pos(pos)
	, _state(state)
	, _alt_keys(alt_keys)
	, _dbl_click(dbl_click)
	{}
	MouseClick(const MouseClick&) = default;
	MouseClick& operator=(const MouseClick&) = default;

	const Coord2D& get_pos() const { return _pos; }
	MouseState get_state() const { return _state; }
	AltKeys get_alt_keys() const { return _alt_keys; }
	MouseState get_dbl_click() const { return _dbl_click; }

private:
	Coord2D _pos;
	MouseState _state;
	AltKeys _alt_keys;
	MouseState _dbl_click;
};

// Sent only to the handler holding the mouse capture.
class MouseMove : public MessageDown, public MouseMessage {
public:
	MouseMove(const Rect& dest, const Coord2D& pos)
	: MessageDown(dest)
	, _pos(pos)
	{}

	const Coord2D& get_pos() const { return _pos; }

private:
	Coord2D _pos;
};

// The delta of the native wheel axis goes to its field; the other one is 0.
class MouseWheelMove : public MessageDown, public MouseMessage {
public:
	MouseWheelMove(const Rect& dest, const Coord2D& pos, float delta_x, float delta_y,
	               AltKeys alt_keys)
	: MessageDown(dest)
	, _pos(pos)
	, _delta_x(delta_x)
	, _delta_y(delta_y)
	, _alt_keys(alt_keys)
	{}
	MouseWheelMove(const MouseWheelMove&) = default;
	MouseWheelMove& operator=(const MouseWheelMove&) = default;

	const Coord2D& get_pos() const { return _pos; }
	float get_delta_x() const { return _delta_x; }
	float get_delta_y() const { return _delta_y; }
	AltKeys get_alt_keys() const { return _alt_keys; }

private:
	Coord2D _pos;
	float _delta_x;
	float _delta_y;
	AltKeys _alt_keys;
};

// To the former capturer when its capture ends.
class MouseCaptureLost : public MessageDown, public MouseMessage {
public:
	explicit MouseCaptureLost(const Rect& dest)
	: MessageDown(dest)
	{}
};

// To each control registered with MouseDirectCapture, on every mouse move.
class MouseDirectMove : public MessageDown, public MouseMessage {
public:
	MouseDirectMove(const Rect& dest, const Coord2D& pos)
	: MessageDown(dest)
	, _pos(pos)
	{}

	const Coord2D& get_pos() const { return _pos; }

private:
	Coord2D _pos;
};

// The target receives every later mouse message until it sends MouseRelease.
class MouseCapture : public MessageUp, public MouseMessage {
public:
	enum TrackingType : int {
		TrackingType_PLAIN = 0,  // cursor visible
		TrackingType_HIDDEN = 1,  // cursor hidden during the capture
		TrackingType_RELATIVE = 2  // hidden, motion relative to the capture point,
		// cursor put back at release
	};

	MouseCapture(MessageHandlerInterface& target, TrackingType type)
	: _target(&target)
	, _tracking_type(type)
	{}

	MessageHandlerInterface* get_target() const { return _target; }
	TrackingType get_tracking_type() const { return _tracking_type; }

private:
	MessageHandlerInterface* _target;
	TrackingType _tracking_type;
};

// Ends a capture, optionally moving the cursor to a new position in window coordinates.
class MouseRelease : public MessageUp, public MouseMessage {
public:
	explicit MouseRelease(MessageHandlerInterface& target)
	: _target(&target)
	, _new_pos(0, 0)
	, _has_new_pos(false)
	{}
	MouseRelease(MessageHandlerInterface& target, const Coord2D& new_pos)
	: _target(&target)
	, _new_pos(new_pos)
	, _has_new_pos(true)
	{}

	MessageHandlerInterface* get_target() const { return _target; }
	const Coord2D& get_new_pos() const { return _new_pos; }
	bool has_new_pos() const { return _has_new_pos; }

private:
	MessageHandlerInterface* _target;
	Coord2D _new_pos;
	bool _has_new_pos;
};

class MouseDirectCapture : public MessageUp, public MouseMessage {
public:
	explicit MouseDirectCapture(ControlInterface& target)
	: _target(&target)
	{}

	ControlInterface* get_target() const { return _target; }

private:
	ControlInterface* _target;
};

class MouseDirectRelease : public MessageUp, public MouseMessage {
public:
	explicit MouseDirectRelease(ControlInterface& target)
	: _target(&target)
	{}

	ControlInterface* get_target() const { return _target; }

private:
	ControlInterface* _target;
};

// ---- Graphics ----------------------------------------------------------------------------

// One tile: dest is the tile, whose top-left pixel is the buffer's origin.
class Redraw : public GraphicMessage, public MessageDown {
public:
	Redraw(RenderingBufferInterface& buffer, const Rect& dest)
	: MessageDown(dest)
	, _rend_buf_ptr(&buffer)
	{}

	RenderingBufferInterface* get_rend_buf_ref() const { return _rend_buf_ptr; }

private:
	RenderingBufferInterface* _rend_buf_ptr;
};

// dest: the whole area about to be redrawn.
class RedrawBegin : public GraphicMessage, public MessageDown {
public:
	explicit RedrawBegin(const Rect& dest)
	: MessageDown(dest)
	{}
};

class RedrawEnd : public GraphicMessage, public MessageDown {
public:
	explicit RedrawEnd(const Rect& dest)
	: MessageDown(dest)
	{}
};

// Marks a zone, in window coordinates, for redrawing.
class Invalidate : public MessageUp, public GraphicMessage {
public:
	Invalidate() = default;
	Invalidate(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
	: _zone(x1, y1, x2, y2)
	{}
	explicit Invalidate(const Rect& zone)
	: _zone(zone)
	{}
	Invalidate(const Coord2D& top_left, const Coord2D& bottom_right)
	: _zone(top_left, bottom_right)
	{}

	const Rect& get_zone() const { return _zone; }
	void set_zone(const Rect& zone) { _zone = zone; }

private:
	Rect _zone;
};

// ---- Timers ------------------------------------------------------------------------------

// Asks the window for a periodic timer that sends Notify to the target every delay seconds.
class SetTimer : public MessageUp, public TimerMessage {
public:
	// Process-wide source of timer ids: the first id is 1 and ids are never reused.
	class TimerIdGenerator {
	public:
		virtual ~TimerIdGenerator() = default;

		static TimerIdGenerator& get_instance();
		int get_id();

	private:
		TimerIdGenerator() = default;

		// The last id handed out. Atomic so that a timer set up on another thread
		// cannot hand out a duplicate.
		std::atomic<int> _last_id{0};
	};

	// Takes the next id and writes it to id, whether or not the window accepts the request.
	SetTimer(MessageHandlerInterface& target, float delay, int& id)
	: _target(&target)
	, _delay(delay)
	, _id(TimerIdGenerator::get_instance().get_id())
	{
		id = _id;
	}

	MessageHandlerInterface* get_target() const { return _target; }
	float get_delay() const { return _delay; }
	int get_id() const { return _id; }

private:
	MessageHandlerInterface* _target;
	float _delay;
	int _id;
};

class ClearTimer : public MessageUp, public TimerMessage {
public:
	explicit ClearTimer(int id)
	: _id(id)
	{}

	int get_id() const { return _id; }

private:
	int _id;
};

// A timer tick, sent straight to the timer's target. time_stamp: seconds, from the toolkit clock.
class Notify : public MessageDown, public TimerMessage {
public:
	Notify(const Rect& dest, int id, double time_stamp)
	: MessageDown(dest)
	, _id(id)
	, _time_stamp(time_stamp)
	{}
	Notify(int id, double time_stamp)
	: MessageDown(Rect())
	, _id(id)
	, _time_stamp(time_stamp)
	{}

	int get_id() const { return _id; }
	double get_time_stamp() const { return _time_stamp; }

private:
	int _id;
	double _time_stamp;
};

// ---- Keyboard and text input -------------------------------------------------------------

class KeyPressed : public KeyboardMessage, public MessageDown {
public:
	explicit KeyPressed(const Rect& dest)
	: MessageDown(dest)
	{}
};

// Opens the one-line editor over zone; the strings are copied.
class TextInputRequest : public MessageUp, public KeyboardMessage {
public:
	TextInputRequest(MessageHandlerInterface& target, const std::string& text, const Rect& zone,
	                 const std::string& legend)
	: _target(&target)
	, _text(text)
	, _legend(legend)
	, _zone(zone)
	{}

	MessageHandlerInterface* get_target() const { return _target; }
	const std::string& get_text() const { return _text; }
	const std::string& get_legend() const { return _legend; }
	const Rect& get_zone() const { return _zone; }

private:
	MessageHandlerInterface* _target;
	std::string _text;
	std::string _legend;
	Rect _zone;
};

class TextInputStop : public MessageUp, public KeyboardMessage {
public:
	explicit TextInputStop(bool validated)
	: _validated(validated)
	{}

	bool is_validated() const { return _validated; }

private:
	bool _validated;
};

// Sent to the target of the request when the editor ends.
class TextInputFinished : public MessageDown, public KeyboardMessage {
public:
	TextInputFinished(const std::string& text, bool validated)
	: MessageDown(Rect())
	, _text(text)
	, _validated(validated)
	{}

	const std::string& get_text() const { return _text; }
	bool is_validated() const { return _validated; }

private:
	std::string _text;
	bool _validated;
};

// ---- Without topic -----------------------------------------------------------------------

class ShowObject : public MessageDown {
public:
	ShowObject(const Rect& dest, bool shown)
	: MessageDown(dest)
	, _shown(shown)
	{}

	bool is_shown() const { return _shown; }

private:
	bool _shown;
};

// Broadcast by the window when it closes.
class Disconnecting : public MessageDown {
public:
	Disconnecting()
	: MessageDown(BROADCAST)
	{}
};

// Pops up a menu; pos is an offset from the mouse position at which it opens.
class MenuRequest : public MessageUp {
public:
	MenuRequest(MenuList& menu, Coord2D pos)
	: _menu_ptr(&menu)
	, _pos(pos)
	{}

	MenuList& use_menu_data() const { return *_menu_ptr; }
	const Coord2D& get_pos() const { return _pos; }
	void set_pos(const Coord2D& pos) { _pos = pos; }

private:
	MenuList* _menu_ptr;
	Coord2D _pos;
};

class MenuStop : public MessageUp {
public:
	MenuStop() = default;
};

}  // namespace reviru
