#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoFastMath.h"
#include "lib/basic/def.h"
#include "lib/dsp/Filter2p.h"

#include <cmath>

// Shapes the driven signal through the table F, low-pass filters it and
// shapes it through F again ("Angry Mouse"). Drive and alteration set the
// filter: the cut-off sweeps from 500 Hz (or 3000 - 2500 g for g <= 1) up to
// 3000 Hz with the alteration, and a drive above 1 raises Q to about g^0.3.
template <class F>
class DistoDspWshpLp final : public DistoDspInterface {
public:
	DistoDspWshpLp()
	{
		_filter.type = 0;
		_filter.p1 = 4.0f;
		_filter.p2 = 1.0f;
		_filter.freq = 100.0f;
	}

	void do_set_sample_freq(float fs) override
	{
		_filter.sample_freq = fs;
		_filter.transform_s_to_z();
	}
	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return do_process_sample_tube((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float x) override
	{
		const float u = F::process_sample(x);
		const float w = _filter.process_sample(u);
		return F::process_sample(w);
	}
	// Our design: a clear discards the filter's history too, like every
	// other stateful algorithm.
	void do_clear_buffers() override { _filter.Biquad::clear_buffers(); }
	void do_set_pre_gain(float g) override
	{
		if (!(g == _pre_gain)) {
			_pre_gain = g;
			_update_flag = true;
		}
	}
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		if (!(a == _alteration)) {
			_alteration = a;
			_update_flag = true;
		}
	}
	bool do_has_additional_parameter() const override { return true; }
	void do_update() override
	{
		if (!_update_flag) {
			return;
		}
		_update_flag = false;
		const float g = _pre_gain;
		float q;
		float width;
		if (g > 1.0f) {
			const float k_db = 20.0f / static_cast<float>(basic::LOG2_10);
			const float d = k_db * DistoFastMath::log2(g);
			q = DistoFastMath::pow2(d * 0.3f * 0.1660964f);
			width = 2500.0f;
		} else {
			q = 1.0f;
			width = 2500.0f * g;
		}
		const double ln100 = 4.605170185988092;
		const float t = static_cast<float>(
			std::log(1.0 + (1.0 - static_cast<double>(_alteration)) * (std::exp(ln100) - 1.0)) / ln100);
		_filter.freq = 3000.0f - t * width;
		_filter.p1 = q;
		_filter.update_eq();
	}

	const dsp::Filter2p& use_filter() const { return _filter; }
	bool is_update_pending() const { return _update_flag; }

private:
	F _table;  // its construction builds the shared table
	dsp::Filter2p _filter;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
	float _alteration = 0.0f;
	bool _update_flag = true;
};
