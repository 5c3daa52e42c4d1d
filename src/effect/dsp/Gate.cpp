/*
 * Turns one band's gate settings into open and closed gains for two per-channel gates, whose gain
 * follows a separate key signal and multiplies the audio. configure decides whether the gate is
 * active and pushes the settings into both gates; while _active_flag is false the process calls
 * leave the buffers untouched. Linked stereo also needs init first, because the shared key is
 * built in the scratch area.
 */
#include "effect/dsp/Gate.h"

#include <cmath>

Gate::Gate()
: _act_thr(1e-15f)
, _scratch_ptr(nullptr)
, _thr(0.0f)
, _link_req_flag(false)
, _invert_flag(false)
, _atk_time(0.005f)
, _rls_time(0.03f)
, _gain_close(0.0f)
, _sample_freq(44100.0f)
, _link_flag(false)
, _active_flag(false)
{
	for (dsp::Gate& g : _gate_arr) {
		g.set_analysis_time(0.03f);
	}
}

int Gate::init(ScratchArea& scratch, float act_thr)
{
	_scratch_ptr = &scratch;
	_act_thr = act_thr;
	return 0;
}

void Gate::configure(float thr, float atk, float rls, float amount)
{
	// 64^(1 - |a|) - 1 over 63: 0 for |a| = 1, 1 for a = 0.
	const double ln64 = std::log(64.0);
	// An amount of 0.5 or -0.5 gives (8 - 1) / 63 = 0.111, about -19 dB.
	const float g = float((std::exp((1.0 - std::fabs(double(amount))) * ln64) - 1.0) / (std::exp(ln64) - 1.0));

	_thr = thr;
	_link_flag = _link_req_flag;
	_atk_time = atk;
	_rls_time = rls;
	_invert_flag = (amount < 0);
	_gain_close = g;

	const float g_open = _invert_flag ? g : 1.0f;
	const float g_close = _invert_flag ? 1.0f : g;
	const bool active = (thr > _act_thr);
	_active_flag = active;
	for (dsp::Gate& gate : _gate_arr) {
		gate.set_gain_open(g_open);
		gate.set_gain_close(g_close);
		if (active) {
			gate.set_threshold_open(thr);
			// Closing at 30 % of the opening threshold, about 10.5 dB lower, keeps a key that
			// hovers near thr from toggling the gate.
			gate.set_threshold_close(0.3f * thr);
		}
		// Gate Atk Time always times the return to unity gain.
		gate.set_attack_time(_invert_flag ? rls : atk);
		gate.set_release_time(_invert_flag ? atk : rls);
		gate.update();
	}
}

void Gate::set_sample_freq(float fs)
{
	_sample_freq = fs;
	for (dsp::Gate& g : _gate_arr) {
		g.set_sample_freq(fs);
	}
}

void Gate::clear_buffers()
{
	for (dsp::Gate& g : _gate_arr) {
		g.clear_buffers();
	}
}

void Gate::process_block(float* buf, const float* key, long n)
{
	if (_active_flag) {
		do_process_block_unlink(buf, key, _gate_arr[0], n);
	}
}

void Gate::process_block_stereo(float* l, float* r, const float* key_l, const float* key_r, long n)
{
	if (!_active_flag) {
		return;
	}
	if (_link_flag) {
		do_process_block_link(l, r, key_l, key_r, n);
	} else {
		do_process_block_unlink(l, key_l, _gate_arr[0], n);
		do_process_block_unlink(r, key_r, _gate_arr[1], n);
	}
}

void Gate::do_process_block_unlink(float* buf, const float* key, dsp::Gate& gate, long n)
{
	gate.process_block_key_mul(buf, key, int32_t(n));
}

void Gate::do_process_block_link(float* l, float* r, const float* key_l, const float* key_r, long n)
{
	// Array 12 must hold n samples. The key is complete before either gate writes l or r, so a key
	// may be the audio buffer itself.
	float* key = (*_scratch_ptr)[12].data();
	for (long i = 0; i < n; ++i) {
		key[i] = (key_l[i] + key_r[i]) * 0.5f;
	}
	_gate_arr[0].process_block_key_mul(l, key, int32_t(n));
	_gate_arr[1].process_block_key_mul(r, key, int32_t(n));
}
