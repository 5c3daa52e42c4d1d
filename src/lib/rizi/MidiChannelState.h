// The state of one MIDI channel of an input device: held notes with sustain and sostenuto
// pedals that delay note-offs, pitch bend scaled by the pitch-bend range, tuning, bank and
// program, and RPN/NRPN selection and data entry. Turns channel messages into calls of the
// MIDI client. Runs on the audio thread; init and restore on the main thread.
//
// Image (28 bytes, big-endian): version (1), channel, program, bank (16), sustain (8),
// sostenuto (8), RPN number (16), NRPN number (16), tuning value (16), pitch-bend range value
// (16), pitch bend (float bits).
#pragma once

#include "lib/basic/SerializableInterface.h"

#include <cstdint>
#include <vector>

namespace rizi {

class MidiReceiverInterface;

class MidiChannelState : public basic::SerializableInterface {
public:
	static constexpr int NBR_NOTES = 128;
	static constexpr int NBR_NRPN = 2048;
	static constexpr int NULL_RPN = 16383;
	static constexpr long IMAGE_SIZE = 28;

	MidiChannelState() = default;
	~MidiChannelState() override = default;

	int init(MidiReceiverInterface& receiver, int chn);
	void restore();

	void midi_note_on(int note, int velo, float offset);
	void midi_note_off(int note, int velo);
	bool filter_note_off(int note);
	void set_aftertouch(int note, int val);
	void set_chn_pressure(int val);
	void set_pitch_bend(int lsb, int msb);
	void set_program(int prog);
	void set_bank_msb(int val);
	void set_bank_lsb(int val);
	int get_bank() const { return _bank; }
	int get_program() const { return _program; }
	int transmit_channel_command(int cmd, int data1, int data2);

	void set_rpn_id_msb(int val);
	void set_rpn_id_lsb(int val);
	void set_nrpn_id_msb(int val);
	void set_nrpn_id_lsb(int val);
	void set_xrpn_msb(int val);
	void set_xrpn_lsb(int val);
	int get_data_entry_type() const { return _data_entry_type; }
	int get_rpn_id() const { return _rpn_id; }
	int get_nrpn_id() const { return _nrpn_id; }
	int get_rpn_val() const;
	int get_nrpn_val() const;

	void set_pitch_bend_range(int cents, int semitones);
	double get_pitch_bend() const { return _pitch_bend; }
	double get_pitch_bend_range() const { return _pb_range; }
	double get_pitch_modifier() const { return _pitch_mod; }
	int get_pitch_bend_range_val() const { return _pb_range_val; }
	int get_tuning_val() const { return _tuning_val; }
	void update_pitch_bend_range();
	void update_pitch_modifier();
	void rpn_reset();
	void send_delayed_notes_off();
	void update_note_off_filter();

	bool is_sustain() const { return _sustain_flag; }
	bool is_sostenuto() const { return _sostenuto_flag; }
	bool is_held(int note) const { return test_bit(_held, note); }
	int get_channel() const { return _chn; }

	long get_object_size() const override { return IMAGE_SIZE; }
	static long get_max_size() { return IMAGE_SIZE; }
	int write_to_memory(unsigned char* image) const override;
	int read_from_memory(const unsigned char* image) override;

private:
	typedef uint32_t NoteSet[4];

	static bool test_bit(const NoteSet& s, int note) { return (s[(note >> 5) & 3] >> (note & 31)) & 1u; }
	static void set_bit(NoteSet& s, int note) { s[(note >> 5) & 3] |= 1u << (note & 31); }
	static void clear_bit(NoteSet& s, int note) { s[(note >> 5) & 3] &= ~(1u << (note & 31)); }

	MidiReceiverInterface* _receiver_ptr = nullptr;
	int _chn = -1;
	NoteSet _held = {0, 0, 0, 0};
	NoteSet _filter = {0, 0, 0, 0};
	NoteSet _delayed = {0, 0, 0, 0};
	bool _sustain_flag = false;
	bool _sostenuto_flag = false;
	int _data_entry_type = 0;
	int _bank = -1;
	int _program = -1;
	int _rpn_id = -1;
	int _pb_range_val = -1;
	int _tuning_val = -1;
	int _nrpn_id = -1;
	std::vector<int16_t> _nrpn_val_arr;
	double _pitch_bend = 0;
	double _pb_range = 0;
	double _bend_factor = 0;
	double _pitch_mod = 0;
};

}  // namespace rizi
