/*
 * Carries events from a producer thread to the audio thread and decodes them there. A control
 * change passes from process_midi_event() through process_control_change() to
 * control_change_2_param(), where the manager names the bound parameter, if there is one.
 * connect() and disconnect() only switch the active flag and leave waiting events in the FIFO.
 */
#include "lib/rizi/MidiInFifo.h"

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/PluginCmdInterface.h"

namespace rizi {

int MidiInFifo::connect()
{
	_active_flag.store(true, std::memory_order_release);
	return 0;
}

int MidiInFifo::disconnect()
{
	_active_flag.store(false, std::memory_order_release);
	return 0;
}

bool MidiInFifo::push_back_midi_event(int status, int data1, int data2, long time_stamp)
{
	Event evt;
	evt._status = status;
	evt._data1 = data1;
	evt._data2 = data2;
	evt._time_stamp = time_stamp;
	return _fifo.push(evt);
}

int MidiInFifo::process_pre()
{
	reset_time_stamp(0);
	MidiReceiverInterface* client_ptr = use_midi_client();
	Event evt;
	while (_fifo.pop(evt)) {
		// The pop goes on without a client, so that old events do not pile up and fill the FIFO.
		if (client_ptr != nullptr) {
			client_ptr->set_time_stamp(evt._time_stamp);
			process_midi_event(evt._status, evt._data1, evt._data2);
		}
	}
	return 0;
}

void MidiInFifo::process_midi_event(int status, int data1, int data2)
{
	// A byte below 128 is no status: it would reach the client as a channel command.
	if (status < 0x80 || status > 0xFF) {
		return;
	}
	// A status of 0x93 gives type 9, a note-on, and channel index 3.
	const int type = (status >> 4) & 15;
	const int chn = status & 15;
	const int d1 = data1 & 127;
	const int d2 = data2 & 127;
	MidiChannelState& state = use_channel(chn);
	switch (type) {
	case 8: state.midi_note_off(d1, d2); break;
	case 9:
		// Decided on the 7-bit velocity: a velocity byte of 0x80 is a note-off, not a note-on at 0.
		if (d2 != 0) {
			state.midi_note_on(d1, d2, 0.0f);
		} else {
			state.midi_note_off(d1, 0);
		}
		break;
	case 10: state.set_aftertouch(d1, d2); break;
	case 11: process_control_change(chn, d1, d2); break;
	case 12: state.set_program(d1); break;
	case 13: state.set_chn_pressure(d1); break;
	case 14: state.set_pitch_bend(d1, d2); break;
	default: return;  // system messages are dropped
	}
	// Sent after the state has changed; controllers come here too, after their own handling.
	state.transmit_channel_command(type, d1, d2);
}

void MidiInFifo::control_change_2_param(long id, int val)
{
	MidiMgr* mgr_ptr = use_midi_mgr();
	if (mgr_ptr == nullptr) {
		return;
	}
	int param = -1;
	float norm = -1.0f;
	mgr_ptr->autobind_cc_2_param(id, val, param, norm);
	// -1 means that no parameter is bound to this control.
	if (param < 0) {
		return;
	}
	DspInterface* dsp_ptr = use_dsp();
	if (dsp_ptr == nullptr) {
		return;
	}
	// Regular parameters are written through the plug-in interface; indexes from get_nbr_param()
	// up go straight to the DSP as messages.
	if (param < dsp_ptr->get_nbr_param()) {
		PluginCmdInterface* cmd_ptr = mgr_ptr->use_plugin_cmd();
		if (cmd_ptr != nullptr) {
			cmd_ptr->set_param_pi_and_host(param, norm, PRIORITY);
		}
	} else {
		dsp_ptr->send_scalar_msg(param, norm);
	}
}

}  // namespace rizi
