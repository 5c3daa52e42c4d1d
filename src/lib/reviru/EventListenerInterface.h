// What a control asks and tells the objects that give its value a meaning. The control calls
// every listener in list order: all can_num_val_be_changed first, then the kind-specific hook
// (change_num_val_user or change_num_val_auto) through every listener, then change_num_val
// through every listener, each receiving the previous listener's result.
#pragma once

namespace reviru {

class ControlInterface;
class MessageInterface;

class EventListenerInterface {
public:
	virtual ~EventListenerInterface() = default;

	virtual void activate() = 0;
	virtual void deactivate() = 0;
	// Before any value change and any reservation; false refuses it.
	virtual bool can_num_val_be_changed(int tag) = 0;
	virtual bool reserve_num_val(int tag) = 0;
	virtual void release_num_val(int tag) = 0;
	// Every accepted change, user or program; returns the value to keep.
	virtual double change_num_val(double value, int tag) = 0;
	virtual double change_num_val_user(double value, int tag) = 0;
	virtual double change_num_val_auto(double value, int tag) = 0;
	virtual void send_custom_event(long id, void* data_ptr) = 0;
	virtual double convert_norm_val_to_ctrl_pos(double value) = 0;
	virtual double convert_ctrl_pos_to_norm_val(double pos) = 0;
	virtual void spy_message_pre(const MessageInterface& msg) = 0;
	virtual void spy_message_post(const MessageInterface& msg) = 0;
	// The listener is attached to this control.
	virtual void set_ci(ControlInterface& control) = 0;
	virtual ControlInterface* use_ci() const = 0;
};

}  // namespace reviru
