#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/WsInterFtor.h"

// "Bounce": a ball thrown up by the signal and pulled down by gravity; it
// never ends a sample below the input nor more than _ceiling above it. The
// output is the tanh of its height.
class DistoDspBounce : public DistoDspInterface {
public:
	typedef dsp::InterpFncFiniteAsym<-8, 8, dsp::WsInterFtorTanh> Table;

	DistoDspBounce()
	{
		Table::init_coef();
		do_clear_buffers();
	}

	void do_set_sample_freq(float fs) override
	{
		_sample_freq = fs;
		update_coefs();
	}

	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}

	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }

	float do_process_sample(float x) override
	{
		return do_process_sample_tube((x + _bias) * _pre_gain);
	}

	float do_process_sample_tube(float x) override
	{
		_pos += _speed;
		float cap;
		if (x > _pos) {
			cap = contact(x, x);
		} else if (_pos > x + _ceiling) {
			cap = contact(x, x + _ceiling);
		} else {
			cap = _max_rise;
		}
		const float s = _speed - _gravity;
		_speed = (s <= cap) ? s : cap;
		_prev_input = x;
		return Table::process_sample(_pos);
	}

	void do_clear_buffers() override
	{
		_pos = 0.0f;
		_speed = 0.0f;
		_prev_input = 0.0f;
	}

	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }

	void do_set_additional_parameter(float a) override
	{
		_alt_inv = 1.0f - a;
		update_coefs();
	}

	bool do_has_additional_parameter() const override { return true; }

	float get_pos() const { return _pos; }
	float get_speed() const { return _speed; }
	float get_gravity() const { return _gravity; }
	float get_max_rise() const { return _max_rise; }

private:
	// The ball meets the floor (the input) or the ceiling: its speed relative
	// to the moving contact is reversed and halved. Returns the speed cap.
	float contact(float x, float at)
	{
		const float d = x - _prev_input;
		_pos = at;
		_speed = (d - _speed) * _restitution + d;
		return (d >= _max_rise) ? d : _max_rise;
	}

	void update_coefs()
	{
		const float inv_fs = 1.0f / _sample_freq;
		_max_rise = inv_fs * 2000.0f;
		_gravity = inv_fs * 5000000.0f * inv_fs * (1.01f - _alt_inv);
	}

	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alt_inv = 0.0f;
	float _pos = 0.0f;
	float _speed = 0.0f;
	float _gravity = 1.0f;
	float _restitution = 0.5f;
	float _prev_input = 0.0f;
	float _max_rise = 0.0f;
	float _ceiling = 20.0f;
};
