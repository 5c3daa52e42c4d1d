#include "effect/disto/DistoDspClick.h"

#include <cmath>

DistoDspClick::DistoDspClick()
{
	Table::init_coef();
	// Second-order Butterworth low-pass prototype; placed at each click.
	_filter.B0 = 1.0f;
	_filter.B1 = 0.0f;
	_filter.B2 = 0.0f;
	_filter.A0 = 1.0f;
	_filter.A1 = 1.4142135f;
	_filter.A2 = 1.0f;
	_filter.sample_freq = _sample_freq;
	do_clear_buffers();
	update_click_proba();
}

void DistoDspClick::do_set_sample_freq(float fs)
{
	_sample_freq = fs;
	_filter.sample_freq = fs;
	// Keep the cut-off below Nyquist when the rate falls under it.
	if (!(_filter.freq < 0.49f * fs)) {
		_filter.freq = 0.49f * fs;
	}
	_filter.transform_s_to_z();
	update_click_proba();
}

void DistoDspClick::do_clear_buffers()
{
	_click_len_rem = -1;
	_click_level = 0.0f;
	_filter.clear_buffers();
}

void DistoDspClick::update_click_proba()
{
	const double p = std::exp(static_cast<double>(_alteration) * 9.210340371976184) * 0.1
	                 / static_cast<double>(_sample_freq) * 2147483647.0;
	// Out-of-range values (a rate of 0, a huge alteration) saturate instead
	// of overflowing the conversion.
	if (p >= 2147483647.0) {
		_click_threshold = 2147483647;
	} else if (p > 0.0) {
		_click_threshold = static_cast<int32_t>(p);
	} else {
		_click_threshold = 0;
	}
}

void DistoDspClick::start_click()
{
	// Length: 0.1 ms times a log-normal factor.
	const float g1 = _gauss.gen_val();
	const float nl = g1 * 3.33f;
	const float len_f = 0.0001f * DistoFastMath::pow2(nl) * _sample_freq;
	const float len_floor = std::floor(len_f);
	if (len_floor >= 2147483646.0f || std::isnan(len_floor)) {
		_click_len = 2147483647;
	} else {
		_click_len = static_cast<int32_t>(len_floor) + 1;
	}
	_click_len_rem = _click_len;

	const float g2 = _gauss.gen_val();
	_click_level = g2 * std::fabs(g2) * 0.0625f;

	const int32_t s = _trigger.next();
	const float u = static_cast<float>(s) * 4.656612873077393e-10f;  // 2^-31
	_filter.freq = (u * u * u * 0.49f + 0.01f) * _sample_freq;
	_filter.transform_s_to_z();
}
