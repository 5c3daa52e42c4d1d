#include "lib/reviru/TimerMultiClient.h"

#include "lib/reviru/Messages.h"

namespace reviru {

TimerMultiClient::~TimerMultiClient()
{
	stop();
}

int TimerMultiClient::start(double period, MessageHandlerInterface& handler)
{
	// A second timer would keep ticking this object after stop() and after its destruction.
	stop();
	_handler_ptr = &handler;
	int id = -1;
	SetTimer msg(*this, float(period), id);
	const int ret = handler.send_message(msg);
	if (ret != 0) {
		return ret;
	}
	_timer_id = id;
	return 0;
}

void TimerMultiClient::stop()
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		_timer_id = -1;
		_handler_ptr->send_message(msg);
	}
}

void TimerMultiClient::add_client(MessageHandlerInterface& client)
{
	_client_set.insert(&client);
}

void TimerMultiClient::remove_client(MessageHandlerInterface& client)
{
	_client_set.erase(&client);
}

void TimerMultiClient::clear_list()
{
	_client_set.clear();
}

int TimerMultiClient::send_message(MessageInterface& msg)
{
	// Steps by address rather than by iterator, so a client that edits the set cannot leave
	// the walk on an erased element.
	ClientSet::iterator it = _client_set.begin();
	while (it != _client_set.end()) {
		MessageHandlerInterface* client_ptr = *it;
		client_ptr->send_message(msg);
		it = _client_set.upper_bound(client_ptr);
	}
	return 0;
}

}  // namespace reviru
