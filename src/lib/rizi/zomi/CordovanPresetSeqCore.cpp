/*
 * Steps through preset indices in time with the audio and starts a morph at each step. Keys choose
 * a run mode and may load a stored sequence into _cur_seq; do_tick() moves a fractional position
 * by samples times _step_rate, and on reaching 1 advances _step_index and calls
 * start_morphing_now(), which picks the preset and computes the rate anew. The count of held keys
 * in _kbd decides between starting, carrying on and stopping. The two keyboard classes differ in
 * what they make of a press and a release.
 */
#include "lib/rizi/zomi/CordovanPresetSeqCore.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

#include <cmath>

namespace rizi {

const CordovanPresetSeqCore::Sequence CordovanPresetSeqCore::_default_sequence_arr[NBR_SEQ] = {
	{0, 2, -1},
	{0, 2, 4, -1},
	{0, 2, 4, 5, -1},
	{0, 2, 4, 5, 7, 9, -1},
	{0, 1, 2, 3, 4, 5, 6, 7, -1},
	{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1},
	{0, 0, 2, 2, 0, 0, 4, 2, 0, 4, -1}};

CordovanPresetSeqCore::CordovanPresetSeqCore(int key_range)
: _key_range(key_range)
{
	// The zeros matter when a default is refused below: with a key range of 10, the sequence
	// holding 10 and 11 fails the check, and its slot then plays as 16 steps of preset 0.
	for (auto& seq : _seq_arr) {
		for (auto& e : seq) {
			e = 0;
		}
	}
	for (auto& e : _cur_seq) {
		e = 0;
	}
	for (int i = 0; i < NBR_SEQ; ++i) {
		set_sequence(i, _default_sequence_arr[i]);
	}
	change_sequence(0);
}

bool CordovanPresetSeqCore::check_sequence(const Sequence& seq) const
{
	for (int i = 0; i < SEQ_LEN; ++i) {
		const int32_t e = seq[i];
		if (e == -1) {
			// A sequence without any step has nothing to play.
			return i > 0;
		}
		if (e < -1 || e >= _key_range) {
			return false;
		}
	}
	return false;
}

bool CordovanPresetSeqCore::copy_sequence(int32_t* dst_ptr, const Sequence& seq)
{
	for (int i = 0; i < SEQ_LEN; ++i) {
		dst_ptr[i] = seq[i];
		if (seq[i] == -1) {
			return true;
		}
	}
	return false;
}

bool CordovanPresetSeqCore::set_sequence(int index, const Sequence& seq)
{
	// As unsigned, a negative index becomes a huge value and fails the same test. The running copy
	// in _cur_seq is untouched: a new sequence is heard once change_sequence() loads it.
	if (unsigned(index) >= unsigned(NBR_SEQ) || !check_sequence(seq)) {
		return false;
	}
	copy_sequence(_seq_arr[index], seq);
	return true;
}

void CordovanPresetSeqCore::change_sequence(int index)
{
	if (index < 0 || index >= NBR_SEQ) {
		return;
	}
	_cur_len = 0;
	for (int i = 0; i < MAX_STEPS && _seq_arr[index][i] >= 0; ++i) {
		_cur_seq[_cur_len] = _seq_arr[index][i];
		++_cur_len;
	}
}

void CordovanPresetSeqCore::start_sequence(int key, float velocity)
{
	if (key == 7) {
		_run_mode = RunMode_RND_PAIR;
	} else if (key == 8) {
		_run_mode = RunMode_RND_RANGE;
	} else if (key >= 0 && key <= 6) {
		change_sequence(key);
		_run_mode = RunMode_SEQ;
	} else {
		return;
	}
	// Kept because the later steps are started from do_tick(), which has no velocity of its own.
	_velo = velocity;
	// Only the first key held restarts the step clock. A further key changes the mode or sequence
	// at once, but it is heard from the next step on.
	if (_kbd._trig_count <= 0) {
		_step_index = 0;
		_step_pos = 0;
		start_morphing_now();
	}
	if (!_kbd.is_note_on(key)) {
		_kbd._core.set_note(key, true);
		++_kbd._trig_count;
	}
	_kbd._active_mono_note = key;
}

void CordovanPresetSeqCore::stop_sequence(int key, float /*velocity*/)
{
	if (key < 0 || key > 8) {
		return;
	}
	if (_kbd.is_note_on(key)) {
		_kbd._core.set_note(key, false);
		--_kbd._trig_count;
	}
	_kbd._active_mono_note = _kbd.find_highest_note_on();
	if (_kbd._trig_count > 0) {
		return;
	}
	stop_morphing_now();
	_run_mode = RunMode_STOP;
}

double CordovanPresetSeqCore::draw_rnd()
{
	// Lehmer generator: the product is taken in 64 bits so it cannot overflow, and with a prime
	// modulus a state started at 1 stays within 1 to 2147483646, clear of 0 where it would stick.
	// The first draw turns 1 into 16807 and returns about 0.0000078.
	_rnd_state = int32_t((int64_t(_rnd_state) * 16807) % 2147483647);
	return double(_rnd_state - 1) / 2147483646.0;
}

void CordovanPresetSeqCore::start_morphing_now()
{
	const float max_time = get_max_morph_time();
	const float t = compute_morph_time(max_time, get_sensibility(), _velo);

	int p = -1;
	if (_run_mode == RunMode_RND_PAIR) {
		p = 2 * basic::round_int(draw_rnd());
	} else if (_run_mode == RunMode_RND_RANGE) {
		p = int(std::floor(draw_rnd() * _key_range));
	} else if (_step_index >= 0 && _step_index < _cur_len) {
		p = _cur_seq[_step_index];
	}

	const BankManager* bank_ptr = _toolkit.use_bank();
	if (bank_ptr != nullptr && is_preset_usable(*bank_ptr, p)) {
		_toolkit.use_morph()->do_start((*bank_ptr)[p], t);
		_toolkit.use_led()->morph_to(p, t);
	}

	// The rate is computed only here, so a new speed factor or sample rate takes effect at the
	// next step. A maximum time of 2 s and a factor of 0.5 give 1 s, or 1/48000 per sample at 48
	// kHz. The negated test also catches a NaN.
	double period = double(max_time * _speed_factor);
	if (!(period >= 0.0625)) {
		period = 0.0625;
	}
	// Without a sample rate the step timing stands still.
	_step_rate = (_sample_freq > 0) ? 1.0 / (period * _sample_freq) : 0.0;
}

void CordovanPresetSeqCore::stop_morphing_now()
{
	if (_toolkit.use_morph() != nullptr) {
		_toolkit.use_morph()->do_stop();
	}
	if (_toolkit.use_led() != nullptr) {
		_toolkit.use_led()->stop();
	}
}

void CordovanPresetSeqCore::seq_speed_faster()
{
	_speed_factor *= 2.0f;
	if (_speed_factor > 16.0f) {
		_speed_factor = 16.0f;
	}
}

void CordovanPresetSeqCore::seq_speed_slower()
{
	_speed_factor *= 0.5f;
	if (_speed_factor < 0.0625f) {
		_speed_factor = 0.0625f;
	}
}

void CordovanPresetSeqCore::seq_speed_reset()
{
	_speed_factor = 1.0f;
}

void CordovanPresetSeqCore::do_tick(long nbr_spl)
{
	if (_run_mode == RunMode_STOP || _cur_len <= 0) {
		return;
	}
	_step_pos += double(nbr_spl) * _step_rate;
	if (_step_pos >= 1.0) {
		// A long block may span several steps: position 2.25 at index 2 of 3 goes to index 1 and
		// keeps 0.25, so timing does not drift. The modulo also brings the index back into range
		// after a change to a shorter sequence.
		const double k = std::floor(_step_pos);
		_step_pos -= k;
		const uint64_t adv = uint64_t(k) % uint64_t(_cur_len);
		_step_index = int32_t((uint64_t(uint32_t(_step_index)) + adv) % uint64_t(_cur_len));
		start_morphing_now();
	}
}

void CordovanPresetSeqCore::do_reset()
{
	_kbd.all_notes_off();
	if (_run_mode != RunMode_STOP) {
		stop_morphing_now();
		_run_mode = RunMode_STOP;
	}
}

bool CordovanPresetSeqCore::handle_speed_key(int key)
{
	switch (key) {
	case 9:
		seq_speed_slower();
		return true;
	case 10:
		seq_speed_reset();
		return true;
	case 11:
		seq_speed_faster();
		return true;
	default:
		return false;
	}
}

void CordovanPresetSeqKbd::do_send_key_down(int key, float velocity)
{
	if (!handle_speed_key(key) && key >= 0 && key <= 8) {
		start_sequence(key, velocity);
	}
}

void CordovanPresetSeqKbd::do_send_key_up(int key, float velocity)
{
	if (key >= 0 && key <= 8) {
		stop_sequence(key, velocity);
	}
}

void CordovanPresetSeqTrigKbd::do_send_key_down(int key, float velocity)
{
	if (handle_speed_key(key) || key < 0 || key > 8) {
		return;
	}
	if (key == _latched_key) {
		stop_sequence(key, velocity);
		_latched_key = -1;
		return;
	}
	// Start the new key before stopping the old one: the held count goes from 1 to 2 and back to
	// 1, so the step clock runs on and the morph is not stopped in between.
	start_sequence(key, velocity);
	if (_latched_key >= 0) {
		stop_sequence(_latched_key, velocity);
	}
	_latched_key = key;
}

void CordovanPresetSeqTrigKbd::do_reset()
{
	CordovanPresetSeqCore::do_reset();
	// With a stale latch, the next press of that key would count as a stop instead of a start.
	_latched_key = -1;
}

}  // namespace rizi
