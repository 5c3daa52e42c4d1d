// Shares one window timer among many handlers: every message it receives (each tick, and
// anything else) is passed to every client, in ascending order of address.
#pragma once

#include "lib/reviru/MessageHandlerInterface.h"

#include <set>

namespace reviru {

class TimerMultiClient : public MessageHandlerInterface {
public:
	TimerMultiClient() = default;
	// Stops the timer; the clients are not told.
	~TimerMultiClient() override;
	TimerMultiClient(const TimerMultiClient&) = delete;
	TimerMultiClient& operator=(const TimerMultiClient&) = delete;

	// Asks handler (the window, or anything whose up messages reach it) for a timer of this
	// period in seconds. Returns 0 when it runs, else the handler's answer. A timer that was
	// already running is stopped first, so the object never holds more than one.
	int start(double period, MessageHandlerInterface& handler);
	// Nothing when no timer runs.
	void stop();
	bool is_running() const { return _timer_id >= 0; }
	int get_timer_id() const { return _timer_id; }

	// A client is listed once; clients are not owned.
	void add_client(MessageHandlerInterface& client);
	void remove_client(MessageHandlerInterface& client);
	void clear_list();

	// Fans the message out and returns 0. A client may add or remove clients meanwhile: a
	// removed one gets nothing more, an added one gets the message if it sorts after the
	// client being served.
	int send_message(MessageInterface& msg) override;

private:
	typedef std::set<MessageHandlerInterface*> ClientSet;

	ClientSet _client_set;
	int _timer_id = -1;
	MessageHandlerInterface* _handler_ptr = nullptr;
};

}  // namespace reviru
