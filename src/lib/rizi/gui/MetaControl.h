// One control and its parameter listener, so that a change of the parameter made elsewhere
// (automation, presets, the morpher) reaches the control. The editor keeps one per host-visible
// parameter in a MetaControlList indexed by parameter number. Nothing is owned.
#pragma once

#include "lib/basic/DynArray.h"

namespace reviru {
class ControlInterface;
}

namespace rizi {

class ListenerBase;
class NormalizedParamInterface;

class MetaControl {
public:
	MetaControl() = default;
	virtual ~MetaControl() = default;
	MetaControl(const MetaControl&) = delete;
	MetaControl& operator=(const MetaControl&) = delete;

	// Makes the listener the control's only listener, unless it is already its first one
	// (then the listeners after it stay).
	void connect(reviru::ControlInterface& control, ListenerBase& listener);
	bool is_connected() const { return _control_ptr != nullptr && _listener_ptr != nullptr; }
	// Moves the control; its listeners decide whether it may move. Nothing when not connected.
	void set_param(double val_norm, int tag);
	// Shows the parameter's current value, as a refresh (tag 1).
	void update_param();
	NormalizedParamInterface* use_param();
	reviru::ControlInterface* use_control() const { return _control_ptr; }
	ListenerBase* use_listener() const { return _listener_ptr; }

private:
	reviru::ControlInterface* _control_ptr = nullptr;
	ListenerBase* _listener_ptr = nullptr;
};

class MetaControlList : public basic::DynArray<MetaControl> {};

}  // namespace rizi
