// Generic part of a Cordovan algorithm manager: the key mapping (activity, MIDI channel, base
// key, keyboard loop) and the forwarding of keys, the modulation wheel, resets and ticks to the
// current key algorithm. The product's manager chooses the algorithms and makes one current.
//
// Answers to the MIDI dispatcher: 0 not concerned, 1 handled (pass it on), 2 consumed.
// Audio thread, apart from the set-up the product's manager does in its init.
#pragma once

#include "lib/rizi/zomi/ZomiAlgoMgrInterface.h"

#include <cstdint>

namespace rizi {

class ZomiAlgoInterface;

class ZomiAlgoMgrMixin : public virtual ZomiAlgoMgrInterface {
public:
	static constexpr int RET_IGNORED = 0;
	static constexpr int RET_HANDLED = 1;
	static constexpr int RET_CONSUMED = 2;

	ZomiAlgoMgrMixin() = default;
	~ZomiAlgoMgrMixin() override = default;

	bool filter_note(int chn, int note) const;
	// Key of the current algorithm for the note (reduced into the key range when looping).
	int get_note_offset(int note) const;

	ZomiAlgoInterface* use_cur_algo() const { return _cur_algo_ptr; }
	int get_key_range() const { return _key_range; }

protected:
	// Deactivates the current algorithm, if any, and activates algo in its place.
	void make_algo_current(ZomiAlgoInterface& algo);

	// MidiReceiverInterface
	void do_set_time_stamp(long time_stamp) override;
	int do_send_midi_note_on(int chn, int note, float pitch, float pitch2, float velo,
	                         bool flag) override;
	int do_send_midi_note_off(int chn, int note, float velo) override;
	int do_send_midi_cc(int chn, int ctrl, int val) override;
	int do_send_midi_chn_cmd(int chn, int cmd, int data1, int data2) override;
	int do_send_midi_reset() override;

	// ZomiAlgoMgrInterface
	void do_tick(long nbr_spl) override;
	void do_set_activity(bool flag) override;
	bool do_get_activity() const override { return _active_flag; }
	void do_set_base_key(int key) override;
	int do_get_base_key() const override { return _base_key; }
	void do_set_channel(int chn) override;
	int do_get_channel() const override { return _channel; }
	void do_set_sensitivity(float s) override { _sensitivity = s; }
	float do_get_sensitivity() const override { return _sensitivity; }
	void do_set_max_morph_time(float t) override { _max_morph_time = t; }
	float do_get_max_morph_time() const override { return _max_morph_time; }
	void do_set_kbd_loop(bool flag) override;
	bool do_get_kbd_loop() const override { return _kbd_loop_flag; }

private:
	void reset_cur_algo();

	bool _active_flag = false;
	int32_t _base_key = 0;
	int32_t _channel = -1;
	float _sensitivity = 0;
	float _max_morph_time = 0;
	bool _kbd_loop_flag = false;
	int32_t _key_range = -1;
	ZomiAlgoInterface* _cur_algo_ptr = nullptr;
};

}  // namespace rizi
