// The listener of a control that stands for one of the audio object's host-visible parameters.
// Every question and every write goes to the host object with the control's tag as the
// writer's priority (200 for a user's move), so the host's priority list arbitrates between
// the user, automation, presets and the morpher.
//
// Editor thread only: changes made on the audio thread reach the editor through the host
// adapter's deferred updates, never through these listeners.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

namespace rizi {

class HostGuiInterface;
class MetaControlList;
class NormalizedParamInterface;

class ListenerBase : public reviru::DefaultEventListener {
public:
	ListenerBase() = default;
	~ListenerBase() override = default;
	ListenerBase(const ListenerBase&) = delete;
	ListenerBase& operator=(const ListenerBase&) = delete;

	// An unbound listener (no host yet) answers as the toolkit's default listener.
	bool can_num_val_be_changed(int tag) override;
	bool reserve_num_val(int tag) override;
	void release_num_val(int tag) override;
	// Writes through the host. When the host refuses the write, the parameter's actual value
	// is returned, so that the control never shows a value the parameter does not have.
	double change_num_val_user(double value, int tag) override;

	virtual HostGuiInterface* get_host() const { return _host_ptr; }
	virtual void set_host(HostGuiInterface& host) { _host_ptr = &host; }
	virtual void associate_param(int index, NormalizedParamInterface& param);
	virtual const NormalizedParamInterface* use_param() const { return _param_ptr; }
	virtual NormalizedParamInterface* use_param() { return _param_ptr; }
	// Shows the parameter's value on the control, as a refresh (tag 1).
	virtual void update_display();

	void set_meta_list(MetaControlList& list) { _meta_list_ptr = &list; }
	MetaControlList* use_meta_list() const { return _meta_list_ptr; }
	int get_param_index() const { return _param_index; }

private:
	MetaControlList* _meta_list_ptr = nullptr;
	HostGuiInterface* _host_ptr = nullptr;
	int _param_index = -1;
	NormalizedParamInterface* _param_ptr = nullptr;
};

}  // namespace rizi
