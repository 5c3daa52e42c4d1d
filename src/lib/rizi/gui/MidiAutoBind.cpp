/*
 * Lets the user pick, by activating a control, the parameter that MIDI autobind will target. Each
 * control gets an extra listener that reports its parameter index to the manager, which keeps it
 * as the candidate. Every change of candidate or of the on/off state goes through update_autobind,
 * which sets or clears the target in the MIDI manager. A finished binding is noticed only when the
 * manager is next called.
 */
#include "lib/rizi/gui/MidiAutoBind.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/gui/ListenerBase.h"
#include "lib/rizi/gui/MetaControl.h"

namespace rizi {

// MidiAutoBindListener ------------------------------------------------------------------------

void MidiAutoBindListener::init(MidiAutoBindMgr& mgr, ListenerBase& main)
{
	_mgr_ptr = &mgr;
	_main_ptr = &main;
	// Copied once, so the main listener must have its parameter before this call.
	_param_index = main.get_param_index();
	reviru::ControlInterface* control_ptr = main.use_ci();
	if (control_ptr != nullptr) {
		// Appended, so the main listener stays in place and keeps handling the value.
		control_ptr->push_back_listener(this);
	}
}

void MidiAutoBindListener::activate()
{
	if (_mgr_ptr != nullptr) {
		_mgr_ptr->select_param(_param_index);
	}
}

// MidiAutoBindMgr -----------------------------------------------------------------------------

int MidiAutoBindMgr::init(MetaControlList& controls, HostGuiInterface& host)
{
	_host_ptr = &host;
	// Sized before the loop, because each init hands its listener's address to a control.
	_listener_arr.resize(controls.size());
	for (long i = 0; i < controls.size(); ++i) {
		ListenerBase* main_ptr = controls[i].use_listener();
		if (main_ptr != nullptr) {
			_listener_arr[i].init(*this, *main_ptr);
		}
	}
	return 0;
}

void MidiAutoBindMgr::select_param(int index)
{
	_candidate = index;
	update_autobind();
}

void MidiAutoBindMgr::activate_autobind(bool on_flag)
{
	_activated_flag = on_flag;
	update_autobind();
}

bool MidiAutoBindMgr::is_autobind_activated()
{
	// The query can itself switch the flag off, when a binding in once mode has completed since
	// the last call.
	check_already_done();
	return _activated_flag;
}

NormalizedParamInterface* MidiAutoBindMgr::get_autobind_candidate_ref() const
{
	// Also rejects the -1 reported by a listener whose main listener had no parameter.
	if (_candidate < 0 || _candidate >= _listener_arr.size()) {
		return nullptr;
	}
	const ListenerBase* main_ptr = _listener_arr[_candidate].use_main_listener();
	if (main_ptr == nullptr) {
		return nullptr;
	}
	return const_cast<ListenerBase*>(main_ptr)->use_param();
}

void MidiAutoBindMgr::check_already_done()
{
	MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	if (midi_ptr == nullptr) {
		return;
	}
	int param = -1;
	long id = 0;
	const bool done_flag = midi_ptr->get_latest_autobind_info(param, id);
	if (_activated_flag && done_flag
	    && midi_ptr->use_persistent_midi_settings().get_autobind_mode() == PersistentMidiSettings::AutobindMode_ONCE) {
		_activated_flag = false;
		// Cleared along with the flag, so that one completed binding ends only one activation.
		midi_ptr->clear_latest_autobind_info();
	}
}

void MidiAutoBindMgr::update_autobind()
{
	// Comes first, so that a once-mode binding already completed is not armed again below.
	check_already_done();
	MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	if (midi_ptr == nullptr) {
		return;
	}
	const bool once_flag =
		(midi_ptr->use_persistent_midi_settings().get_autobind_mode() == PersistentMidiSettings::AutobindMode_ONCE);
	if (_activated_flag && once_flag) {
		midi_ptr->clear_latest_autobind_info();
	}
	if (_activated_flag && _candidate >= 0) {
		midi_ptr->set_autobind_param(_candidate);
		return;
	}
	// Reached when autobind is off or no candidate is chosen, so no earlier target stays armed.
	midi_ptr->clear_cur_autobind();
}

}  // namespace rizi
