#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/FreqShifter.h"
#include "effect/disto/FreqShiftGroup.h"

#include <cmath>
#include <type_traits>

class DistoDspFractal;

// Maps a shift control value s in [-1, 1] to a shift in Hz: 2000 (100^s - 1)
// / 99 above 0 (up to +2000 Hz), -200 (100^-s - 1) / 99 below (down to
// -200 Hz). Values outside the range (or NaN) are held to it.
float disto_freq_shift_from_control(float s);

// The "Odd" distortion types: shift the input by f, distort it with the
// algorithm, shift the result back by -f. The bias sets the shift; the other
// controls go to the algorithm. Around "Fractal" the roles swap: the
// alteration sets the shift and the bias goes to the algorithm, whose own
// alteration stays at 0.7.
template <class Algo>
class DistoDspFreqShift2 final : public DistoDspInterface {
public:
	static constexpr bool SHIFT_ON_ADD = std::is_same<Algo, DistoDspFractal>::value;

	DistoDspFreqShift2()
	{
		if constexpr (SHIFT_ON_ADD) {
			_algo.do_set_additional_parameter(0.7f);
		}
	}

	void do_set_sample_freq(float fs) override
	{
		_shifter_1.set_sample_freq(fs);
		_shifter_2.set_sample_freq(fs);
		_algo.do_set_sample_freq(fs);
	}
	void do_process_block(float* dst, const float* src, long n) override
	{
		_shifter_1.kill_denormal();
		_shifter_2.kill_denormal();
		for (long i = 0; i < n; ++i) {
			dst[i] = process_sample(src[i]);
		}
		_shifter_1.normalize_phasor();
		_shifter_2.normalize_phasor();
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	// algo_arr[c] on buf_arr[c] for c < nbr (at most 8), side by side in lanes (see
	// FreqShiftGroup.h): the same bits as a do_process_block call on each.
	static void process_block_group(DistoDspFreqShift2* const* algo_arr, float* const* buf_arr, int nbr, long n)
	{
		enum { MAX_CHN = 8 };
		FreqShifter* s1_arr[MAX_CHN];
		FreqShifter* s2_arr[MAX_CHN];
		Algo* a_arr[MAX_CHN];
		for (int c = 0; c < nbr; ++c) {
			DistoDspFreqShift2& d = *algo_arr[c];
			d._shifter_1.kill_denormal();
			d._shifter_2.kill_denormal();
			s1_arr[c] = &d._shifter_1;
			s2_arr[c] = &d._shifter_2;
			a_arr[c] = &d._algo;
		}
		freq_shift_group<Algo>(s1_arr, s2_arr, a_arr, buf_arr, nbr, n);
		for (int c = 0; c < nbr; ++c) {
			algo_arr[c]->_shifter_1.normalize_phasor();
			algo_arr[c]->_shifter_2.normalize_phasor();
		}
	}
	float do_process_sample(float x) override { return process_sample(x); }
	float do_process_sample_tube(float x) override
	{
		const float u = _shifter_1.process_sample(x);
		const float a = _algo.Algo::do_process_sample_tube(u);
		return _shifter_2.process_sample(a);
	}
	// Silences both shifters (filter and network memories) and the
	// algorithm's running state; controls, shift and rate stay.
	void do_clear_buffers() override
	{
		_shifter_1.clear_buffers();
		_shifter_2.clear_buffers();
		_algo.do_clear_buffers();
	}
	void do_set_pre_gain(float g) override { _algo.do_set_pre_gain(g); }
	void do_set_bias(float b) override
	{
		if constexpr (SHIFT_ON_ADD) {
			_algo.do_set_bias(b);
		} else {
			set_shift(b);
		}
	}
	bool do_has_bias() const override
	{
		if constexpr (SHIFT_ON_ADD) {
			return _algo.do_has_bias();
		} else {
			return true;
		}
	}
	void do_set_additional_parameter(float a) override
	{
		if constexpr (SHIFT_ON_ADD) {
			set_shift((a + a) - 1.0f);
		} else {
			_algo.do_set_additional_parameter(a);
		}
	}
	bool do_has_additional_parameter() const override
	{
		if constexpr (SHIFT_ON_ADD) {
			return true;
		} else {
			return _algo.do_has_additional_parameter();
		}
	}
	void do_update() override { _algo.do_update(); }

	FreqShifter& use_shifter(int i) { return (i == 0) ? _shifter_1 : _shifter_2; }
	Algo& use_algo() { return _algo; }

private:
	inline float process_sample(float x)
	{
		const float u = _shifter_1.process_sample(x);
		const float a = _algo.Algo::do_process_sample(u);
		return _shifter_2.process_sample(a);
	}

	void set_shift(float s)
	{
		const float f = disto_freq_shift_from_control(s);
		_shifter_1.set_shift(f);
		_shifter_2.set_shift(-f);
	}

	Algo _algo;
	FreqShifter _shifter_1;
	FreqShifter _shifter_2;
};
