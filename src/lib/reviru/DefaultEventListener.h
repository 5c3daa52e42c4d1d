// The base of every listener: neutral answers for every hook, and value changes and message
// spying passed on to a misc manager when one is set.
#pragma once

#include "lib/reviru/EventListenerInterface.h"

namespace reviru {

class MiscMgrInterface;

class DefaultEventListener : public EventListenerInterface {
public:
	DefaultEventListener() = default;
	// Leaves neither the control's listener list nor the manager.
	~DefaultEventListener() override = default;

	void activate() override {}
	void deactivate() override {}
	bool can_num_val_be_changed(int /*tag*/) override { return true; }
	bool reserve_num_val(int /*tag*/) override { return true; }
	void release_num_val(int /*tag*/) override {}
	// Tells the misc manager; the value is returned unchanged whatever the manager does.
	double change_num_val(double value, int tag) override;
	double change_num_val_user(double value, int /*tag*/) override { return value; }
	double change_num_val_auto(double value, int /*tag*/) override { return value; }
	void send_custom_event(long /*id*/, void* /*data_ptr*/) override {}
	double convert_norm_val_to_ctrl_pos(double value) override { return value; }
	double convert_ctrl_pos_to_norm_val(double pos) override { return pos; }
	void spy_message_pre(const MessageInterface& msg) override;
	void spy_message_post(const MessageInterface& msg) override;
	void set_ci(ControlInterface& control) override { _control_ptr = &control; }
	// The control this listener was attached to last.
	ControlInterface* use_ci() const override { return _control_ptr; }

	// Stores the manager and registers this listener with it.
	virtual void set_misc_mgr(MiscMgrInterface& mgr);

	MiscMgrInterface* use_misc_mgr() const { return _misc_mgr_ptr; }

private:
	ControlInterface* _control_ptr = nullptr;
	MiscMgrInterface* _misc_mgr_ptr = nullptr;
};

}  // namespace reviru
