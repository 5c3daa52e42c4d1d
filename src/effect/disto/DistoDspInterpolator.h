#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoMixing.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

// True where Algo offers static process_block_group(Algo* const* algo_arr, float* const*
// buf_arr, int nbr, long n).
template <class Algo, class = void>
struct DistoHasBlockGroup : std::false_type {
};
template <class Algo>
struct DistoHasBlockGroup<Algo, std::void_t<decltype(Algo::process_block_group(
									static_cast<Algo* const*>(nullptr), static_cast<float* const*>(nullptr), 0,
									0L))>> : std::true_type {
};

template <class Algo, class GainMap>
class DistoDspInterpolator : public DistoDspInterface {
public:
	enum Control {
		Control_ADDITIONAL = 0,
		Control_BIAS,
		Control_PRE_GAIN,

		Control_NBR_ELT
	};

	static constexpr int RAMP_LEN = 64;

	DistoDspInterpolator()
	: _target{0.0f, 0.0f, 1.0f}
	, _dirty_flag(true)
	, _start{0.0f, 0.0f, 1.0f}
	, _end{0.0f, 0.0f, 0.5f}
	, _step{0.0f, 0.0f, 0.0f}
	, _ramp_mask(0)
	, _ramp_flag(true)
	, _ramp_pos(0)
	, _gain_end(1.0f)
	, _gain_map()
	, _disto()
	{
		_disto.do_set_additional_parameter(0.0f);
		_disto.do_set_bias(0.0f);
		_disto.do_set_pre_gain(0.5f);
		_disto.do_set_sample_freq(44100.0f);
		_disto.do_update();
	}

	void do_set_sample_freq(float fs) override
	{
		_disto.do_set_sample_freq(fs);
		_disto.do_update();
	}

	void do_process_block(float* dst, const float* src, long n) override
	{
		if (_ramp_pos <= 0) {
			if (!is_gain_usable()) {
				// Zero (or infinite) make-up gain: the processor is not run.
				DistoMixing::fill(dst, n, 1e-10f);
			} else {
				_disto.do_process_block(dst, src, n);
				DistoMixing::scale_1_v(dst, n, _gain_end);
			}
			return;
		}
		if (n <= 0) {
			return;
		}
		const long r = (_ramp_pos < n) ? _ramp_pos : n;
		process_ramp(dst, src, r);
		if (r < n) {
			_disto.do_process_block(dst + r, src + r, n - r);
			DistoMixing::scale_1_v(dst + r, n - r, _gain_end);
		}
	}

	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }

	// The algorithm's joint loop, then each side's gain, as do_process_block does on each:
	// outside ramps with a make-up gain in range on every side, or after ramps of the same
	// length on every side (run one side after the other).
	bool do_process_block_group(DistoDspInterface* const* proc_arr, float* const* buf_arr, int nbr,
	                            long n) override
	{
		if constexpr (DistoHasBlockGroup<Algo>::value) {
			enum { MAX_NBR = 8 };
			if (nbr < 1 || nbr > MAX_NBR || n <= 0 || proc_arr[0] != this) {
				return false;
			}
			DistoDspInterpolator* w_arr[MAX_NBR];
			Algo* algo_arr[MAX_NBR];
			// Every side ramping over the same length (r > 0) or none (r = 0).
			const long r = (_ramp_pos < n) ? ((_ramp_pos > 0) ? _ramp_pos : 0) : n;
			for (int c = 0; c < nbr; ++c) {
				DistoDspInterpolator* w = dynamic_cast<DistoDspInterpolator*>(proc_arr[c]);
				if (w == nullptr) {
					return false;
				}
				const long rc = (w->_ramp_pos < n) ? ((w->_ramp_pos > 0) ? w->_ramp_pos : 0) : n;
				if (rc != r || (r == 0 && !w->is_gain_usable())) {
					return false;
				}
				for (int k = 0; k < c; ++k) {
					if (w_arr[k] == w) {
						return false;
					}
				}
				w_arr[c] = w;
				algo_arr[c] = &w->_disto;
			}
			// The ramps sample by sample, then the rest together, as do_process_block does
			// on each side.
			if (r > 0) {
				for (int c = 0; c < nbr; ++c) {
					w_arr[c]->process_ramp(buf_arr[c], buf_arr[c], r);
				}
			}
			if (r < n) {
				float* rest_arr[MAX_NBR];
				for (int c = 0; c < nbr; ++c) {
					rest_arr[c] = buf_arr[c] + r;
				}
				Algo::process_block_group(algo_arr, rest_arr, nbr, n - r);
				for (int c = 0; c < nbr; ++c) {
					DistoMixing::scale_1_v(rest_arr[c], n - r, w_arr[c]->_gain_end);
				}
			}
			return true;
		} else {
			(void)proc_arr;
			(void)buf_arr;
			(void)nbr;
			(void)n;
			return false;
		}
	}

	// No per-sample processing through the wrapper.
	float do_process_sample(float) override { return 0.0f; }
	float do_process_sample_tube(float) override { return 0.0f; }

	void do_clear_buffers() override { _disto.do_clear_buffers(); }

	void do_set_pre_gain(float g) override { set_target(Control_PRE_GAIN, g); }

	void do_set_bias(float b) override
	{
		if (_disto.do_has_bias()) {
			set_target(Control_BIAS, b);
		}
	}

	bool do_has_bias() const override { return _disto.do_has_bias(); }

	void do_set_additional_parameter(float a) override
	{
		if (_disto.do_has_additional_parameter()) {
			set_target(Control_ADDITIONAL, a);
		}
	}

	bool do_has_additional_parameter() const override
	{
		return _disto.do_has_additional_parameter();
	}

	void do_update() override
	{
		if (!_dirty_flag) {
			return;
		}
		_dirty_flag = false;
		_ramp_mask = 0;
		const float p = static_cast<float>(_ramp_pos);
		for (int i = 0; i < Control_NBR_ELT; ++i) {
			_start[i] = _end[i] - p * _step[i];
			_end[i] = _target[i];
			_step[i] = (_end[i] - _start[i]) * 0.015625f;
			if (_step[i] != 0.0f) {  // a NaN step counts as a change
				_ramp_mask |= 1 << i;
			}
		}
		_ramp_flag = (_ramp_mask != 0);
		_gain_end = _gain_map.get_gain(_end[Control_PRE_GAIN], _end[Control_ADDITIONAL]);
		_ramp_pos = RAMP_LEN;
	}

	// Inspection, for tests and the benchmark.
	Algo& use_disto() { return _disto; }
	const GainMap& use_gain_map() const { return _gain_map; }
	int32_t get_ramp_pos() const { return _ramp_pos; }
	int32_t get_ramp_mask() const { return _ramp_mask; }
	float get_gain_end() const { return _gain_end; }

private:
	// The first r samples of a ramp: the controls move by one step per sample, the
	// algorithm runs sample by sample, its output times the gain map at the moving values.
	void process_ramp(float* dst, const float* src, long r)
	{
		const bool use_bias = _disto.do_has_bias() && (_ramp_mask & (1 << Control_BIAS)) != 0;
		const bool use_add = _disto.do_has_additional_parameter()
		                     && (_ramp_mask & (1 << Control_ADDITIONAL)) != 0;
		const bool use_gain = (_ramp_mask & (1 << Control_PRE_GAIN)) != 0;
		for (long k = 0; k < r; ++k) {
			--_ramp_pos;
			const float p = static_cast<float>(_ramp_pos);
			const float v_add = _end[Control_ADDITIONAL] - p * _step[Control_ADDITIONAL];
			const float v_bias = _end[Control_BIAS] - p * _step[Control_BIAS];
			const float v_gain = _end[Control_PRE_GAIN] - p * _step[Control_PRE_GAIN];
			if (use_bias) {
				_disto.do_set_bias(v_bias);
			}
			if (use_add) {
				_disto.do_set_additional_parameter(v_add);
			}
			if (use_gain) {
				_disto.do_set_pre_gain(v_gain);
			}
			if (_ramp_flag) {
				_disto.do_update();
			}
			const float y = _disto.do_process_sample(src[k]);
			dst[k] = _gain_map.get_gain(v_gain, v_add) * y;
		}
	}

	// False for a zero or infinite make-up gain: the processor is then not run and its
	// output is the anti-denormal constant.
	bool is_gain_usable() const
	{
		const double ga = std::fabs(static_cast<double>(_gain_end));
		return !(ga * static_cast<double>(1e-20f) >= ga);
	}

	void set_target(int i, float v)
	{
		if (v != _target[i]) {
			_target[i] = v;
			_dirty_flag = true;
		}
	}

	float _target[Control_NBR_ELT];
	bool _dirty_flag;
	float _start[Control_NBR_ELT];
	float _end[Control_NBR_ELT];
	float _step[Control_NBR_ELT];
	int32_t _ramp_mask;
	bool _ramp_flag;
	int32_t _ramp_pos;
	float _gain_end;
	GainMap _gain_map;
	Algo _disto;
};
