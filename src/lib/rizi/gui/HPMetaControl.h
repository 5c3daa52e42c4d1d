// One editor control and its hidden-parameter listener. The editor's hidden-parameter manager
// keeps one per hidden parameter in an HPMetaControlList and shows the audio object's changes
// through it. Nothing is owned.
#pragma once

#include "lib/basic/DynArray.h"

namespace reviru {
class ControlInterface;
}

namespace rizi {

class HPListenerBase;
class NormalizedParamInterface;

class HPMetaControl {
public:
	HPMetaControl() = default;
	virtual ~HPMetaControl() = default;
	HPMetaControl(const HPMetaControl&) = delete;
	HPMetaControl& operator=(const HPMetaControl&) = delete;

	// Always makes the listener the control's only listener.
	void connect(reviru::ControlInterface& control, HPListenerBase& listener);
	bool is_connected() const { return _control_ptr != nullptr && _listener_ptr != nullptr; }
	// Moves the control. Nothing when not connected.
	void set_param(double val_norm, int tag);
	// Shows the parameter's current value, as a refresh (tag 1).
	void update_param();
	NormalizedParamInterface* use_param();
	reviru::ControlInterface* use_control() const { return _control_ptr; }
	HPListenerBase* use_listener() const { return _listener_ptr; }

private:
	reviru::ControlInterface* _control_ptr = nullptr;
	HPListenerBase* _listener_ptr = nullptr;
};

class HPMetaControlList : public basic::DynArray<HPMetaControl> {};

}  // namespace rizi
