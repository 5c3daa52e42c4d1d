#pragma once

#include "lib/dsp/OnePole.h"

// One stage of the tube amplifier: an input low-pass, the stage gain, the
// algorithm (driven through its bare tube path), a low-pass feedback loop
// around it and an output high-pass at 31 Hz.
//
//   u = I(x) * g - fb;  y = A(u);  fb = F(y * k - c);  out = O(y)
//
// The feedback and output filters carry the anti-denormal offset; the input
// filter does not. The wrapper reads and writes the fields directly.
template <class Algo>
class TubeStage {
public:
	TubeStage()
	{
		_filter_in.B0 = 1.0f;
		_filter_in.B1 = 0.0f;
		_filter_in.A0 = 1.0f;
		_filter_in.A1 = 1.0f;
		_filter_fb.B0 = 1.0f;
		_filter_fb.B1 = 0.0f;
		_filter_fb.A0 = 1.0f;
		_filter_fb.A1 = 1.0f;
		_filter_out.B0 = 0.0f;
		_filter_out.B1 = 1.0f;
		_filter_out.A0 = 1.0f;
		_filter_out.A1 = 1.0f;
		_filter_out.freq = 31.0f;
	}
	virtual ~TubeStage() = default;

	// The caller writes the input and feedback corners first.
	void set_sample_freq(float fs)
	{
		_filter_in.sample_freq = fs;
		_filter_in.transform_s_to_z();
		_filter_fb.sample_freq = fs;
		_filter_fb.transform_s_to_z();
		_filter_out.sample_freq = fs;
		_filter_out.transform_s_to_z();
		_algo.do_set_sample_freq(fs);
	}

	// The drive, non-linearity and feedback steps on one input-filtered
	// sample x1; returns the algorithm's output y. The algorithm is held by
	// value, so its tube path is called directly (no virtual dispatch).
	inline float process_core(float x1)
	{
		const float u = x1 * _gain - _fb;
		const float y = _algo.Algo::do_process_sample_tube(u);
		_fb = _filter_fb.process_sample_nd(y * _fb_mul - _fb_ofs);
		return y;
	}

	inline float process_sample(float x)
	{
		const float x1 = _filter_in.process_sample(x);
		const float y = process_core(x1);
		return _filter_out.process_sample_nd(y);
	}

	// Stage by stage over a block, with the same per-sample arithmetic.
	void process_block(float* dst, const float* src, long n)
	{
		_filter_in.process_block(dst, src, static_cast<int32_t>(n));
		for (long i = 0; i < n; ++i) {
			dst[i] = process_core(dst[i]);
		}
		_filter_out.process_block_nd(dst, dst, static_cast<int32_t>(n));
	}

	void clear_buffers()
	{
		_filter_in.clear_buffers();
		_filter_fb.clear_buffers();
		_filter_out.clear_buffers();
		_algo.do_clear_buffers();
		_fb = 0.0f;
	}

	dsp::OnePoleS _filter_in;
	dsp::OnePoleS _filter_fb;
	dsp::OnePoleS _filter_out;
	float _gain = 1.0f;
	float _fb = 0.0f;
	float _fb_ofs = 0.0f;
	float _fb_mul = 0.0f;
	Algo _algo;
};
