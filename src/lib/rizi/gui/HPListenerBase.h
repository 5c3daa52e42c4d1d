// The listener of an editor control bound to a hidden parameter. A user's change goes to the
// audio object's main manager through the editor's command object: no priority, no host.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

namespace rizi {

class HPGuiCmdInterface;
class HPMetaControlList;
class NormalizedParamInterface;

class HPListenerBase : public reviru::DefaultEventListener {
public:
	HPListenerBase() = default;
	~HPListenerBase() override = default;
	HPListenerBase(const HPListenerBase&) = delete;
	HPListenerBase& operator=(const HPListenerBase&) = delete;

	// Sends the value through the command object (the tag is not used); returns it unchanged.
	double change_num_val_user(double value, int tag) override;

	virtual HPGuiCmdInterface* get_cmd() const { return _cmd_ptr; }
	virtual void set_cmd(HPGuiCmdInterface& cmd) { _cmd_ptr = &cmd; }
	virtual void associate_param(int index, NormalizedParamInterface& param);
	virtual const NormalizedParamInterface* use_param() const { return _param_ptr; }
	virtual NormalizedParamInterface* use_param() { return _param_ptr; }
	// Shows the parameter's value on the control, as a refresh (tag 1).
	virtual void update_display();

	void set_meta_list(HPMetaControlList& list) { _meta_list_ptr = &list; }
	HPMetaControlList* use_meta_list() const { return _meta_list_ptr; }
	int get_param_index() const { return _param_index; }

private:
	HPMetaControlList* _meta_list_ptr = nullptr;
	HPGuiCmdInterface* _cmd_ptr = nullptr;
	int _param_index = -1;
	NormalizedParamInterface* _param_ptr = nullptr;
};

}  // namespace rizi
