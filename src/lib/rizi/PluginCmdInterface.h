// The host adapter's command side, to which both host faces forward.
#pragma once

namespace rizi {

class ProgramSlot;

class PluginCmdInterface {
public:
	virtual ~PluginCmdInterface() = default;

	// Priority-list operations at the current time stamp.
	virtual bool is_param_free(int index, int priority) = 0;
	virtual bool reserve_param(int index, int priority) = 0;
	virtual void release_param(int index, int priority) = 0;
	// The one road of a parameter write: priority test, store, notify, editor.
	virtual bool set_param_pi(long index, float val_norm, int priority) = 0;
	// Sends the value to the host's control of the parameter.
	virtual bool set_param_host(long index, float val_norm, int priority) = 0;
	virtual bool set_param_pi_and_host(long index, float val_norm, int priority) = 0;
	virtual void set_program_pi_and_host(const ProgramSlot& prog, int priority, bool flag_a, bool flag_b) = 0;
};

}  // namespace rizi
