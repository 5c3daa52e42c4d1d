#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoFastMath.h"
#include "effect/disto/DistoTanhCommon.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/Biquad.h"
#include "lib/dsp/Lfo.h"

#include <cmath>
#include <cstdint>

// "Clicks": random clicks of random level and colour (a low-pass at a random
// cut-off) are added to the signal before the drive, then tanh saturates.
// The clicks follow only the object's own generators, so the two objects of
// a pair click together whatever their inputs.
class DistoDspClick final : public DistoDspInterface {
public:
	struct WaveshaperFnc {
		double operator()(double x) const { return std::tanh(x); }
	};
	typedef dsp::InterpFncFiniteAsym<-8, 8, WaveshaperFnc> Table;

	DistoDspClick();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override
	{
		disto_tanh_common_block(*this, dst, src, n, _pre_gain, _bias);
	}
	void do_process_block(float* buf, long n) override
	{
		disto_tanh_common_block(*this, buf, buf, n, _pre_gain, _bias);
	}
	float do_process_sample(float x) override
	{
		const float c = click_step();
		return Table::process_sample((x + _bias + c) * _pre_gain);
	}
	float do_process_sample_tube(float v) override
	{
		const float c = click_step();
		return Table::process_sample(v + _pre_gain * c);
	}
	void do_clear_buffers() override;
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		_alteration = a;
		update_click_proba();
	}
	bool do_has_additional_parameter() const override { return true; }

	void process_block_tube_inplace(float* buf, long n)
	{
		for (long i = 0; i < n; ++i) {
			buf[i] = do_process_sample_tube(buf[i]);
		}
	}

	void update_click_proba();

	int32_t get_click_threshold() const { return _click_threshold; }
	float get_click_level() const { return _click_level; }
	int32_t get_click_len() const { return _click_len; }
	int32_t get_click_len_remaining() const { return _click_len_rem; }

private:
	// Advances the generators by one sample, starts a click when the trigger
	// fires, and returns the click filter's output for this sample.
	inline float click_step()
	{
		const int32_t s = _trigger.next();
		if (_click_threshold > s) {
			start_click();
		}
		const float c = _filter.process_sample(_click_level);
		// A click feeds its level to the filter for its length only, so
		// that it leaves no constant offset behind.
		if (_click_len_rem > 0) {
			--_click_len_rem;
			if (_click_len_rem == 0) {
				_click_level = 0.0f;
			}
		}
		return c;
	}
	void start_click();

	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _click_level = 0.0f;
	int32_t _click_threshold = 0;
	int32_t _click_len = 0;
	int32_t _click_len_rem = -1;
	DistoParkMiller _trigger;
	dsp::RandGaussian _gauss;
	dsp::BiquadS _filter;
};
