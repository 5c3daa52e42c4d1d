#pragma once

#include "effect/disto/DistoDspInterface.h"

#include <cmath>
#include <type_traits>

// Marker: a slew-rate limiter without a shaping table ("Slew 1").
struct DistoDspSlewRateNoWshp {
};

// Limits how fast the driven signal may move per sample (1000 to 10000 units
// per second, set by the alteration), then, unless F is the marker, shapes
// the limited signal (plus the bias) through the table F.
template <class F>
class DistoDspSlewRate final : public DistoDspInterface {
public:
	static constexpr bool HAS_WSHP = !std::is_same<F, DistoDspSlewRateNoWshp>::value;

	void do_set_sample_freq(float fs) override
	{
		_period = 1.0f / fs;
		_step = _rate * _period;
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
		slew(x * _pre_gain);
		if constexpr (HAS_WSHP) {
			return F::process_sample(_state + _bias);
		} else {
			return _state;
		}
	}
	float do_process_sample_tube(float x) override
	{
		slew(x);
		if constexpr (HAS_WSHP) {
			return F::process_sample(_state);
		} else {
			return _state;
		}
	}
	void do_clear_buffers() override { _state = 0.0f; }
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override
	{
		if constexpr (HAS_WSHP) {
			_bias = b;
		} else {
			(void)b;
		}
	}
	bool do_has_bias() const override { return HAS_WSHP; }
	void do_set_additional_parameter(float a) override
	{
		const double ln16 = 2.772588722239781;
		const float r = static_cast<float>((std::exp(static_cast<double>(a) * ln16) - 1.0) / (std::exp(ln16) - 1.0));
		_rate = r * 9000.0f + 1000.0f;
		_step = _rate * _period;
	}
	bool do_has_additional_parameter() const override { return true; }

	float get_step() const { return _step; }
	float get_state() const { return _state; }

private:
	inline void slew(float v)
	{
		const float d = _step;
		if (d > std::fabs(v - _state)) {
			_state = v;
		} else if (v > _state) {
			_state += d;
		} else {
			_state -= d;
		}
	}

	struct NoTable {
	};
	typedef typename std::conditional<HAS_WSHP, F, NoTable>::type TableMember;

	float _period = 1.0f / 44100.0f;
	float _rate = 1000.0f;
	float _step = 1.0f;
	float _state = 0.0f;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
	TableMember _table;  // its construction builds the shared table
};
