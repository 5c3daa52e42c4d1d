/*
 * Sorts each control change into one of three paths. Controllers 98 to 101 pick a parameter number
 * and go to the client only, 6 and 38 are turned into a full RPN or NRPN value, and all others go
 * on as they are; the last two paths also reach the parameter mapping.
 */
#include "lib/rizi/MidiInCcMixin.h"

#include "lib/rizi/MidiMgr.h"

namespace rizi {

void MidiInCcMixin::process_control_change(int chn, int ctrl, int val)
{
	chn &= 15;
	ctrl &= 127;
	val &= 127;
	MidiChannelState& state = use_channel(chn);
	MidiMgr* mgr_ptr = use_midi_mgr();
	// Without a manager the standard order holds; the OLD setting swaps the high and low halves of
	// the parameter number.
	const bool std_flag = (mgr_ptr == nullptr)
	                      || mgr_ptr->use_persistent_midi_settings().get_nrpn_compatibility()
	                             != PersistentMidiSettings::NrpnCompatibility_OLD;
	MidiReceiverInterface* client_ptr = use_midi_client();

	bool select_flag = true;
	switch (ctrl) {
	case 99: std_flag ? state.set_nrpn_id_msb(val) : state.set_nrpn_id_lsb(val); break;
	case 98: std_flag ? state.set_nrpn_id_lsb(val) : state.set_nrpn_id_msb(val); break;
	case 101: std_flag ? state.set_rpn_id_msb(val) : state.set_rpn_id_lsb(val); break;
	case 100: std_flag ? state.set_rpn_id_lsb(val) : state.set_rpn_id_msb(val); break;
	default: select_flag = false; break;
	}
	if (select_flag) {
		if (client_ptr != nullptr) {
			client_ptr->send_midi_cc(chn, ctrl, val);
		}
		return;
	}

	if (ctrl == 6 || ctrl == 38) {
		if (ctrl == 6) {
			state.set_xrpn_msb(val);
		} else {
			state.set_xrpn_lsb(val);
		}
		long id = 0;
		int v = 0;
		if (state.get_data_entry_type() == 0) {
			const int nbr = state.get_rpn_id();
			id = MidiMgr::encode_ctrl_id(101, nbr);
			v = state.get_rpn_val();
			if (client_ptr != nullptr) {
				client_ptr->send_midi_rpn(chn, nbr, v);
			}
		} else {
			const int nbr = state.get_nrpn_id();
			id = MidiMgr::encode_ctrl_id(99, nbr);
			v = state.get_nrpn_val();
			if (client_ptr != nullptr) {
				client_ptr->send_midi_nrpn(chn, nbr, v);
			}
		}
		control_change_2_param(id, v);
		return;
	}

	if (client_ptr != nullptr) {
		client_ptr->send_midi_cc(chn, ctrl, val);
	}
	// The 7-bit value is scaled to 14 bits, so 127 gives 16256; controller 7 has id 458752, as
	// encode_ctrl_id() would build it.
	control_change_2_param(long(ctrl) * 65536, val * 128);
}

}  // namespace rizi
