// Preset sequencer: keys select one of seven stored sequences of preset indices, or one of
// two random modes, and while a sequence runs the effect morphs to its next preset once per
// step period (the maximum morph time times the speed factor, at least 1/16 s).
//
//   CordovanPresetSeqKbd ("Morphing seq"): a sequence runs while its key is held.
//   CordovanPresetSeqTrigKbd ("Morph seq trig"): a press latches the sequence until the same
//   key is pressed again.
//
// Keys 0 to 6: stored sequences; 7: random between presets 0 and 2; 8: random over the key
// range; 9: slower (the period halves); 10: speed back to normal; 11: faster (the period
// doubles).
//
// Audio thread, apart from construction, init, restore and the sample rate. Nothing here
// allocates.
#pragma once

#include "lib/rizi/zomi/Keyboard.h"
#include "lib/rizi/zomi/ZomiAlgoBase.h"

#include <cstdint>

namespace rizi {

class CordovanPresetSeqCore : public virtual ZomiAlgoBase {
public:
	static constexpr int NBR_SEQ = 7;
	static constexpr int SEQ_LEN = 17;  // entries of a stored sequence, -1 included
	static constexpr int MAX_STEPS = SEQ_LEN - 1;
	typedef int32_t Sequence[SEQ_LEN];

	static const Sequence _default_sequence_arr[NBR_SEQ];

	enum RunMode : int32_t {
		RunMode_STOP = 0,
		RunMode_SEQ,
		RunMode_RND_PAIR,
		RunMode_RND_RANGE
	};

	explicit CordovanPresetSeqCore(int key_range);
	~CordovanPresetSeqCore() override = default;

	// A sequence is valid when it holds 1 to 16 indices below the key range, ended by -1.
	bool check_sequence(const Sequence& seq) const;
	// Copies up to and including the first -1; true when one was copied.
	static bool copy_sequence(int32_t* dst_ptr, const Sequence& seq);
	bool set_sequence(int index, const Sequence& seq);
	void change_sequence(int index);
	void start_sequence(int key, float velocity);
	void stop_sequence(int key, float velocity);
	void start_morphing_now();
	void stop_morphing_now();
	bool has_sequence() const { return _kbd._trig_count > 0; }
	void seq_speed_faster();
	void seq_speed_slower();
	void seq_speed_reset();

	int get_run_mode() const { return _run_mode; }
	int get_step_index() const { return _step_index; }
	double get_step_pos() const { return _step_pos; }
	double get_step_rate() const { return _step_rate; }
	float get_speed_factor() const { return _speed_factor; }
	int32_t get_rnd_state() const { return _rnd_state; }
	int get_cur_seq_len() const { return _cur_len; }
	int get_cur_seq_step(int i) const { return _cur_seq[i]; }
	const Keyboard& use_keyboard() const { return _kbd; }

protected:
	void do_set_sample_freq(float fs) override { _sample_freq = fs; }
	void do_tick(long nbr_spl) override;
	// Releases every key and stops a running sequence.
	void do_reset() override;
	int do_get_key_range() const override { return _key_range; }
	void do_activate(bool /*flag*/) override {}
	void do_init() override {}
	void do_restore() override {}
	void do_send_modifier(float /*val*/) override {}

	// Speed keys 9 to 11; true when key was one of them.
	bool handle_speed_key(int key);

private:
	double draw_rnd();

	int32_t _key_range;
	Keyboard _kbd;
	Sequence _seq_arr[NBR_SEQ];
	int32_t _cur_seq[MAX_STEPS];
	int32_t _cur_len = 0;
	int32_t _rnd_state = 1;
	float _velo = 0;
	float _sample_freq = 0;
	float _speed_factor = 1.0f;
	int32_t _run_mode = RunMode_STOP;
	int32_t _step_index = -1;
	double _step_pos = 0;
	double _step_rate = 0;
};

class CordovanPresetSeqKbd : public CordovanPresetSeqCore {
public:
	explicit CordovanPresetSeqKbd(int key_range)
	: CordovanPresetSeqCore(key_range)
	{}

protected:
	void do_send_key_down(int key, float velocity) override;
	void do_send_key_up(int key, float velocity) override;
};

class CordovanPresetSeqTrigKbd : public CordovanPresetSeqCore {
public:
	explicit CordovanPresetSeqTrigKbd(int key_range)
	: CordovanPresetSeqCore(key_range)
	{}

	int get_latched_key() const { return _latched_key; }

protected:
	void do_send_key_down(int key, float velocity) override;
	void do_send_key_up(int /*key*/, float /*velocity*/) override {}
	void do_reset() override;

private:
	int32_t _latched_key = -1;
};

}  // namespace rizi
