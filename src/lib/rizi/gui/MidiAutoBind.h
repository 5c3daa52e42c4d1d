// MIDI learn, editor side. One MidiAutoBindListener per parameter control reports the control
// the user touched last (the candidate); MidiAutoBindMgr arms that parameter in the MIDI
// manager while learn is on. The binding itself happens on the audio thread when a controller
// moves; the manager hands it back through its learn FIFO, which the editor side reads here
// (check_already_done) to switch learn off after one binding in the bind-once mode.
// Editor thread only.
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/reviru/DefaultEventListener.h"

namespace rizi {

class HostGuiInterface;
class ListenerBase;
class MetaControlList;
class MidiAutoBindMgr;
class NormalizedParamInterface;

class MidiAutoBindListener : public reviru::DefaultEventListener {
public:
	MidiAutoBindListener() = default;
	~MidiAutoBindListener() override = default;
	MidiAutoBindListener(const MidiAutoBindListener&) = delete;
	MidiAutoBindListener& operator=(const MidiAutoBindListener&) = delete;

	// Takes the parameter index of main and joins the listeners of main's control.
	void init(MidiAutoBindMgr& mgr, ListenerBase& main);
	ListenerBase* use_main_listener() const { return _main_ptr; }
	int get_param_index() const { return _param_index; }

	// The user activated the control: it becomes the learn candidate.
	void activate() override;

private:
	MidiAutoBindMgr* _mgr_ptr = nullptr;
	ListenerBase* _main_ptr = nullptr;
	int _param_index = -1;
};

class MidiAutoBindMgr {
public:
	MidiAutoBindMgr() = default;
	virtual ~MidiAutoBindMgr() = default;
	MidiAutoBindMgr(const MidiAutoBindMgr&) = delete;
	MidiAutoBindMgr& operator=(const MidiAutoBindMgr&) = delete;

	// Once the editor has built and connected its controls: one learn listener per element of
	// the list, joined to the element's control. Elements not connected get an idle listener.
	// The controls keep these listeners in their lists: destroy the controls, or empty their
	// lists, no later than this manager. Returns 0.
	int init(MetaControlList& controls, HostGuiInterface& host);

	void select_param(int index);
	void activate_autobind(bool on_flag);
	// Switched off meanwhile when a binding was learnt in the bind-once mode.
	bool is_autobind_activated();
	int get_autobind_candidate_index() const { return _candidate; }
	// The candidate's parameter, null when there is no candidate or it has no parameter.
	NormalizedParamInterface* get_autobind_candidate_ref() const;
	void check_already_done();
	void update_autobind();

	long get_nbr_listeners() const { return _listener_arr.size(); }

private:
	basic::DynArray<MidiAutoBindListener> _listener_arr;
	HostGuiInterface* _host_ptr = nullptr;
	int _candidate = -1;
	bool _activated_flag = false;
};

}  // namespace rizi
