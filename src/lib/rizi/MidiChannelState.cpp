/*
 * Tracks one MIDI channel and turns its messages into scaled calls to a receiver. Three sets of
 * 128 note bits work together: _held marks notes not yet released, _filter those whose note-off
 * must wait, and _delayed those whose note-off is waiting. A pedal change flushes the waiting
 * notes and rebuilds the filter. Data entry edits packed 14-bit values, from which the update
 * methods derive the bend range and tuning that later messages use. init must come first, as it
 * sets the receiver, the defaults and the NRPN table.
 */
#include "lib/rizi/MidiChannelState.h"

#include "lib/rizi/BigEndian.h"
#include "lib/rizi/MidiReceiverInterface.h"

namespace rizi {

namespace {

// Maps 64 to 1.0 and 127 to about 1.98, for velocities and aftertouch alike.
constexpr double VELO_SCALE = 1.0 / 64;
constexpr double BEND_STEP = 1.0 / 8192;  // 2^-13

int clamp_14(int v)
{
	return (v < 0) ? 0 : ((v > 16383) ? 16383 : v);
}

}  // namespace

int MidiChannelState::init(MidiReceiverInterface& receiver, int chn)
{
	_receiver_ptr = &receiver;
	_chn = chn;
	for (int i = 0; i < 4; ++i) {
		_held[i] = 0;
		_filter[i] = 0;
		_delayed[i] = 0;
	}
	// Sizes the table here, so that data entry on the audio thread only indexes it and does not
	// allocate.
	_nrpn_val_arr.assign(NBR_NRPN, 0);
	_program = 0;
	_bank = 0;
	_rpn_id = 0;
	_nrpn_id = 0;
	_data_entry_type = 0;
	_pitch_bend = 0;
	_pitch_mod = 0;
	// Both values hold semitones in the upper bits and hundredths in the low seven: 256 is 2 *
	// 128, a range of two semitones, and 8192 is 64 * 128, no detuning.
	_pb_range_val = 256;
	_tuning_val = 8192;
	update_pitch_bend_range();
	update_note_off_filter();
	return 0;
}

void MidiChannelState::restore()
{
	_receiver_ptr = nullptr;
	_chn = -1;
}

void MidiChannelState::midi_note_on(int note, int velo, float offset)
{
	note &= 127;
	// The pitch is in semitones: note 60 with offset 0.5 and a _pitch_mod of -1 gives 59.5.
	const float pitch = float(double(float(note + offset)) + _pitch_mod);
	set_bit(_held, note);
	// A note struck again must not be cut by the note-off still waiting from its earlier press.
	clear_bit(_delayed, note);
	if (_receiver_ptr != nullptr) {
		_receiver_ptr->send_midi_note_on(_chn, note, pitch, 0.0f, float(velo * VELO_SCALE), true);
	}
}

// True means the note-off may go out now; false means it has been put in _delayed.
bool MidiChannelState::filter_note_off(int note)
{
	note &= 127;
	if (!test_bit(_filter, note)) {
		return true;
	}
	set_bit(_delayed, note);
	return false;
}

void MidiChannelState::midi_note_off(int note, int velo)
{
	note &= 127;
	// A delayed note keeps its _held bit, because send_delayed_notes_off releases only notes found
	// in both sets.
	if (filter_note_off(note)) {
		clear_bit(_held, note);
		if (_receiver_ptr != nullptr) {
			_receiver_ptr->send_midi_note_off(_chn, note, float(velo * VELO_SCALE));
		}
	}
}

void MidiChannelState::set_aftertouch(int note, int val)
{
	if (_receiver_ptr != nullptr) {
		_receiver_ptr->send_midi_velo(_chn, note, float(val * VELO_SCALE));
	}
}

void MidiChannelState::set_chn_pressure(int /*val*/)
{
}

void MidiChannelState::set_pitch_bend(int lsb, int msb)
{
	// The 14-bit value is centred on 8192, so msb 64 with lsb 0 gives no bend. With a range of 2
	// semitones, 0 and 0 give -2, and 127 and 127 give just under 2.
	_pitch_bend = double((msb * 128 + lsb) - 8192) * _bend_factor;
	if (_receiver_ptr != nullptr) {
		_receiver_ptr->send_midi_pitch_bend(_chn, float(_pitch_bend));
	}
}

void MidiChannelState::set_program(int prog)
{
	// The bank forms the upper part of the number: bank 2 with program 5 gives 261.
	_program = _bank * 128 + prog;
	if (_receiver_ptr != nullptr) {
		_receiver_ptr->send_midi_program_change(_chn, _program);
	}
}

void MidiChannelState::set_bank_msb(int val)
{
	_bank = (_bank & 0x3F80) + val;
}

void MidiChannelState::set_bank_lsb(int val)
{
	_bank = (_bank & 0x7F) + val * 128;
}

int MidiChannelState::transmit_channel_command(int cmd, int data1, int data2)
{
	// Command 11 is a control change; controllers 64 and 66 are the sustain and sostenuto pedals,
	// down from value 64. Only a change of state acts, so a repeated value does not flush the
	// notes again.
	if (cmd == 11) {
		const bool on_flag = (data2 >= 64);
		if (data1 == 64 && on_flag != _sustain_flag) {
			_sustain_flag = on_flag;
			send_delayed_notes_off();
			update_note_off_filter();
		} else if (data1 == 66 && on_flag != _sostenuto_flag) {
			_sostenuto_flag = on_flag;
			// The flush must precede the new filter, which copies _held for sostenuto and would
			// otherwise take in notes whose keys are already up.
			send_delayed_notes_off();
			update_note_off_filter();
		}
	}
	if (_receiver_ptr != nullptr) {
		return _receiver_ptr->send_midi_chn_cmd(_chn, cmd, data1, data2);
	}
	return 0;
}

void MidiChannelState::set_rpn_id_msb(int val)
{
	// Replaces the upper seven bits and keeps the lower ones: msb 1 over a low part of 2 gives
	// 130. Choosing a number also decides whether data entry goes to RPN (0) or NRPN (1).
	_rpn_id = (_rpn_id & 0x7F) + (val & 127) * 128;
	_data_entry_type = 0;
}

void MidiChannelState::set_rpn_id_lsb(int val)
{
	_rpn_id = (_rpn_id & 0x3F80) + (val & 127);
	_data_entry_type = 0;
}

void MidiChannelState::set_nrpn_id_msb(int val)
{
	_nrpn_id = (_nrpn_id & 0x7F) + (val & 127) * 128;
	_data_entry_type = 1;
}

void MidiChannelState::set_nrpn_id_lsb(int val)
{
	_nrpn_id = (_nrpn_id & 0x3F80) + (val & 127);
	_data_entry_type = 1;
}

void MidiChannelState::set_xrpn_msb(int val)
{
	val &= 127;
	if (_data_entry_type == 1) {
		// Numbers from 2048 up have no slot, and data entry for them is ignored.
		if (_nrpn_id >= 0 && _nrpn_id < int(_nrpn_val_arr.size())) {
			int16_t& v = _nrpn_val_arr[size_t(_nrpn_id)];
			v = int16_t(uint16_t((v & 0x7F) + val * 128));
		}
	} else if (_data_entry_type == 0) {
		switch (_rpn_id) {
		case 0:
			_pb_range_val = (_pb_range_val & 0x7F) + val * 128;
			update_pitch_bend_range();
			break;
		case 1:
			_tuning_val = (_tuning_val & 0x7F) + val * 128;
			update_pitch_modifier();
			break;
		case 2:
			// Number 2 carries whole semitones, so the low bits are cleared: 65 gives 8320, one
			// semitone up.
			_tuning_val = val * 128;
			update_pitch_modifier();
			break;
		case NULL_RPN:
			rpn_reset();
			break;
		default:
			break;
		}
	}
}

void MidiChannelState::set_xrpn_lsb(int val)
{
	val &= 127;
	if (_data_entry_type == 1) {
		if (_nrpn_id >= 0 && _nrpn_id < int(_nrpn_val_arr.size())) {
			int16_t& v = _nrpn_val_arr[size_t(_nrpn_id)];
			v = int16_t((v & 0x3F80) + val);
		}
	} else if (_data_entry_type == 0) {
		switch (_rpn_id) {
		case 0:
			_pb_range_val = (_pb_range_val & 0x3F80) + val;
			update_pitch_bend_range();
			break;
		case 1:
			_tuning_val = (_tuning_val & 0x3F80) + val;
			update_pitch_modifier();
			break;
		case NULL_RPN:
			rpn_reset();
			break;
		default:
			break;
		}
	}
}

int MidiChannelState::get_rpn_val() const
{
	switch (_rpn_id) {
	case 0: return _pb_range_val;
	case 1: return _tuning_val;
	case 2: return _tuning_val >> 7;
	default: return 0;
	}
}

int MidiChannelState::get_nrpn_val() const
{
	if (_nrpn_id >= 0 && _nrpn_id < int(_nrpn_val_arr.size())) {
		return _nrpn_val_arr[size_t(_nrpn_id)];
	}
	return 0;
}

void MidiChannelState::set_pitch_bend_range(int cents, int semitones)
{
	// Packs the range as data entry does: 12 semitones and 50 cents give 1586 and a range of 12.5.
	_pb_range_val = semitones * 128 + cents;
	_pb_range = semitones + (cents & 127) * 0.01;
	_bend_factor = _pb_range * BEND_STEP;
}

void MidiChannelState::update_pitch_bend_range()
{
	_pb_range = (_pb_range_val >> 7) + (_pb_range_val & 127) * 0.01;
	_bend_factor = _pb_range * BEND_STEP;
}

void MidiChannelState::update_pitch_modifier()
{
	// 64 in the upper bits is the centre: 8192 gives 0, and 8192 + 50 gives 0.5 semitone.
	_pitch_mod = ((_tuning_val >> 7) - 64) + (_tuning_val & 127) * 0.01;
}

void MidiChannelState::rpn_reset()
{
	_rpn_id = 0;
	_pb_range_val = 256;
	_tuning_val = 8192;
	_pitch_mod = 0;
	// Writes directly what the update methods would derive from 256 and 8192.
	_pb_range = 2.0;
	_bend_factor = 2 * BEND_STEP;
}

void MidiChannelState::send_delayed_notes_off()
{
	for (int note = 0; note < NBR_NOTES; ++note) {
		if (test_bit(_delayed, note)) {
			clear_bit(_delayed, note);
			if (test_bit(_held, note)) {
				if (_receiver_ptr != nullptr) {
					// The original release velocity was not kept, so a fixed 1.0 is sent, the same
					// as velocity 64.
					_receiver_ptr->send_midi_note_off(_chn, note, 1.0f);
				}
				clear_bit(_held, note);
			}
		}
	}
}

void MidiChannelState::update_note_off_filter()
{
	// Sustain wins and delays every note-off. Sostenuto alone takes a snapshot of the notes held
	// now, so notes played later are released normally.
	for (int i = 0; i < 4; ++i) {
		if (_sustain_flag) {
			_filter[i] = 0xFFFFFFFFu;
		} else if (_sostenuto_flag) {
			_filter[i] = _held[i];
		} else {
			_filter[i] = 0;
		}
	}
}

int MidiChannelState::write_to_memory(unsigned char* image) const
{
	be::write_u32(image, 1);
	be::write_s32(image + 4, _chn);
	be::write_s32(image + 8, _program);
	be::write_s16(image + 12, int16_t(_bank));
	image[14] = _sustain_flag ? 1 : 0;
	image[15] = _sostenuto_flag ? 1 : 0;
	be::write_s16(image + 16, int16_t(_rpn_id));
	be::write_s16(image + 18, int16_t(_nrpn_id));
	be::write_s16(image + 20, int16_t(_tuning_val));
	be::write_s16(image + 22, int16_t(_pb_range_val));
	be::write_f32(image + 24, float(_pitch_bend));
	return 0;
}

int MidiChannelState::read_from_memory(const unsigned char* image)
{
	// Version 0 leaves the state as it is. The stored channel is not read back, so the object
	// stays on the channel given to init.
	if (be::read_u32(image) == 0) {
		return 0;
	}
	_program = be::read_s32(image + 8);
	_bank = clamp_14(be::read_s16(image + 12));
	_sustain_flag = (image[14] != 0);
	_sostenuto_flag = (image[15] != 0);
	_rpn_id = clamp_14(be::read_s16(image + 16));
	_nrpn_id = clamp_14(be::read_s16(image + 18));
	_tuning_val = be::read_s16(image + 20);
	_pb_range_val = clamp_14(be::read_s16(image + 22));
	_pitch_bend = be::read_f32(image + 24);
	// The derived values are not in the image, so they are rebuilt once the raw values and pedal
	// flags are in place.
	update_pitch_bend_range();
	update_pitch_modifier();
	update_note_off_filter();
	if (_receiver_ptr != nullptr) {
		// The restored bend is already in semitones and is sent without applying _bend_factor
		// again.
		_receiver_ptr->send_midi_pitch_bend(_chn, float(_pitch_bend));
	}
	return 0;
}

}  // namespace rizi
