// Anything that receives toolkit messages: controls, layout nodes, timer fan-outs, the window.
// Result: 0 handled or nothing to do; non-zero from a control's down handler: taken (a group
// stops offering the message); -1: no receiver.
#pragma once

namespace reviru {

class MessageInterface;

class MessageHandlerInterface {
public:
	virtual ~MessageHandlerInterface() = default;

	virtual int send_message(MessageInterface& msg) = 0;
};

}  // namespace reviru
