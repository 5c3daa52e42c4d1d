// A manager shared by listeners that must see each other's changes (linked editing across
// controls). It hears the value changes and the messages of the controls whose
// DefaultEventListener names it.
#pragma once

namespace reviru {

class EventListenerInterface;
class MessageInterface;

class MiscMgrInterface {
public:
	virtual ~MiscMgrInterface() = default;

	// Each registration replaces the previous one.
	void set_listener(EventListenerInterface& listener) { _def_list_ptr = &listener; }
	// The listener registered last, or null.
	EventListenerInterface* get_def_list_ptr() const { return _def_list_ptr; }

	virtual void misc_change_num_val(double value, int tag) = 0;
	virtual void misc_spy_message_pre(const MessageInterface& msg) = 0;
	virtual void misc_spy_message_post(const MessageInterface& msg) = 0;

private:
	EventListenerInterface* _def_list_ptr = nullptr;
};

}  // namespace reviru
