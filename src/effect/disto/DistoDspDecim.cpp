#include "effect/disto/DistoDspDecim.h"

#include "effect/disto/DistoFastMath.h"

#include <algorithm>
#include <cmath>

// dsp::TableGenBlepMinPhase_build(_blep_table, 1), computed at build time (disto_tablegen).
DistoDspDecim::BlepTable DistoDspDecim::_blep_table = {{
#include "effect/disto/DistoBlepTable.inc"
}};

void DistoDspDecim::init_static_data_if_needed()
{
	// The table is ready before any code runs.
}

DistoDspDecim::DistoDspDecim()
{
	Table::init_coef();
	init_static_data_if_needed();
	for (auto& a : _snh.adders) {
		a.table = &_blep_table;
	}
	_filter.type = 0;
	_filter.p1 = 1.0f;
	_filter.p2 = 1.0f;
	_snh.sample_freq = _sample_freq;
	_filter.sample_freq = _sample_freq;
	_filter.transform_s_to_z();
	// The hold timing exists from the start (the update stays pending), so
	// that processing before the first update cannot stall on a zero step.
	compute_hold();
}

void DistoDspDecim::do_set_sample_freq(float fs)
{
	_sample_freq = fs;
	_snh.sample_freq = fs;
	// The cut-off stays in Hz; held below Nyquist until the pending update
	// places it properly.
	const float lim = 0.475f * fs;
	if (!(_filter.freq <= lim)) {
		_filter.freq = lim;
	}
	_filter.sample_freq = fs;
	_filter.transform_s_to_z();
	_update_flag = true;
}

void DistoDspDecim::do_update()
{
	if (!_update_flag) {
		return;
	}
	_update_flag = false;
	compute_hold();
}

void DistoDspDecim::compute_hold()
{
	const float fmax = 0.475f * _sample_freq;
	float f = ((4562.5f / (1.25f - _alteration)) - 3650.0f) + 400.0f;
	if (!(f <= fmax)) {
		f = fmax;
	}
	if (!(f >= 1.0f)) {
		f = 1.0f;  // out-of-range alterations only; keeps the hold step finite
	}
	_snh.hold_freq = f;

	// 2^(2b) by the cheap power of two, exact at whole octaves.
	float fc = f * DistoFastMath::pow2(_bias + _bias);
	if (!(fc <= fmax)) {
		fc = fmax;
	}
	if (!(fc >= 1.0f)) {
		fc = 1.0f;
	}
	_filter.freq = fc;
	_filter.update_eq();
	_snh.hold_period = _snh.sample_freq / f;
}

void DistoDspDecim::do_clear_buffers()
{
	// The held value and running steps carry over a clear, except values
	// that are no longer numbers (after a non-finite input), which would
	// otherwise outlive it.
	if (!std::isfinite(_snh.held_val)) {
		_snh.held_val = 0.0f;
	}
	for (auto& s : _snh.adders) {
		if (!std::isfinite(s.scale) || !std::isfinite(s.offset)) {
			s.position = SnH::Adder::LEN;
		}
	}
	_snh.samples_left = 0;
	_snh.event_frac = 0.0f;
	_snh.history[0] = 0.0f;
	_snh.history[1] = 0.0f;
	_filter.Biquad::clear_buffers();
}

float DistoDspDecim::do_process_sample_tube(float x)
{
	const float u = Table::process_sample(x);
	float w = _filter.process_sample(u);
	_snh.fill_next_warp_buffer(&w, 1);
	while (_snh.samples_left <= 0) {
		const float v = _snh.compute_interp_spl(&w, 0);
		_snh.update_internal(v);
	}
	float y = _snh.held_val;
	for (auto& s : _snh.adders) {
		if (!s.is_idle()) {
			y += s.next();
		}
	}
	--_snh.samples_left;
	_snh.history_index = 1 - _snh.history_index;
	return y;
}

void DistoDspDecim::do_process_block(float* dst, const float* src, long n)
{
	if (n < 1) {
		return;
	}
	const float g = _pre_gain;
	for (long i = 0; i < n; ++i) {
		dst[i] = Table::process_sample(src[i] * g);
	}
	_filter.process_block(dst, dst, static_cast<int32_t>(n));
	_snh.fill_next_warp_buffer(dst, n);

	long i = 0;
	while (i < n) {
		const long c = _snh.samples_left;
		long run;
		bool start = false;
		float v = 0.0f;
		if (n - i < c) {
			run = n - i;
		} else {
			run = (c > 0) ? c : 0;
			if (i + run < n) {
				start = true;
				v = _snh.compute_interp_spl(dst, i + run);  // before the run overwrites dst[i + run - 1]
			}
		}
		const float h = _snh.held_val;
		float* out = dst + i;
		for (long j = 0; j < run; ++j) {
			out[j] = h;
		}
		for (auto& s : _snh.adders) {
			if (!s.is_idle()) {
				const long cnt = std::min<long>(BLEP_LEN - s.position, run);
				for (long j = 0; j < cnt; ++j) {
					out[j] += s.next();
				}
			}
		}
		i += run;
		_snh.samples_left -= static_cast<int32_t>(run);
		if (start) {
			_snh.update_internal(v);
		}
	}
	_snh.history_index = 1 - _snh.history_index;
}
