/*
 * Forwards value changes and spied messages to the manager once set_misc_mgr has stored one; until
 * then those hooks skip the call.
 */
#include "lib/reviru/DefaultEventListener.h"

#include "lib/reviru/MiscMgrInterface.h"

namespace reviru {

double DefaultEventListener::change_num_val(double value, int tag)
{
	if (_misc_mgr_ptr != nullptr) {
		_misc_mgr_ptr->misc_change_num_val(value, tag);
	}
	return value;
}

void DefaultEventListener::spy_message_pre(const MessageInterface& msg)
{
	if (_misc_mgr_ptr != nullptr) {
		_misc_mgr_ptr->misc_spy_message_pre(msg);
	}
}

void DefaultEventListener::spy_message_post(const MessageInterface& msg)
{
	if (_misc_mgr_ptr != nullptr) {
		_misc_mgr_ptr->misc_spy_message_post(msg);
	}
}

void DefaultEventListener::set_misc_mgr(MiscMgrInterface& mgr)
{
	// Stored before registering, so hooks triggered from within set_listener already reach the
	// manager.
	_misc_mgr_ptr = &mgr;
	mgr.set_listener(*this);
}

}  // namespace reviru
