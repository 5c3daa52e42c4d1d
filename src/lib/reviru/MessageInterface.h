// Roots of the message tree. A message is a value built on the sender's stack and passed by
// reference; receivers find its kind by its dynamic type and keep neither the message nor the
// pointers inside it. Down messages go from the window towards the controls and carry their
// destination in window coordinates; up messages climb from a control to the window.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

namespace reviru {

class MessageInterface {
public:
	virtual ~MessageInterface() = default;

protected:
	MessageInterface() = default;
	MessageInterface(const MessageInterface&) = default;
	MessageInterface& operator=(const MessageInterface&) = default;
};

class MessageDown : public MessageInterface {
public:
	// Destination of the down messages that must reach every node and control.
	static constexpr Rect BROADCAST = Rect(-32000, -32000, 32000, 32000);

	explicit MessageDown(const Rect& dest)
	: _dest(dest)
	{}
	MessageDown(const MessageDown&) = default;
	MessageDown& operator=(const MessageDown&) = default;

	const Rect& get_dest_rect() const { return _dest; }

private:
	Rect _dest;
};

class MessageUp : public MessageInterface {
public:
	MessageUp() = default;
};

// Topic bases, mixed into the concrete messages.

class MouseMessage {
public:
	// 0: no button (a release); 1: main button; 2: secondary button (or main with Command);
	// any other value: the number of the button pressed.
	enum MouseState : int {
		MouseState_NONE = 0,
		MouseState_MAIN = 1,
		MouseState_SECONDARY = 2
	};
	// Bit set of the modifier keys held.
	enum AltKeys : int {
		AltKeys_NONE = 0,
		AltKeys_CONTROL = 1,
		AltKeys_SHIFT = 2,
		AltKeys_OPTION = 4
	};

	virtual ~MouseMessage() = default;
};

class GraphicMessage {
public:
	virtual ~GraphicMessage() = default;
};

class TimerMessage {
public:
	virtual ~TimerMessage() = default;
};

class KeyboardMessage {
public:
	virtual ~KeyboardMessage() = default;
};

}  // namespace reviru
