#include "effect/dsp/ToneFilter.h"

#include <cmath>

namespace {

const double PI = 3.141592653589793;
const double LN2 = 0.6931471805599453;
const double LN16 = 2.772588722239781;

// NaN gives 0, so a broken colour can only flatten the response.
inline float limit_01(float x)
{
	if (!(x > 0.0f)) {
		return 0.0f;
	}
	return (x > 1.0f) ? 1.0f : x;
}

}  // namespace

void ToneFilter::update()
{
	const float max_freq = 0.475f * _sample_freq;
	const bool active = (max_freq > _freq) && !(std::fabs(_color) < 1e-9f);
	const bool was_active = _active_flag;
	_active_flag = active;
	if (!active) {
		return;
	}

	const float t = limit_01(_color * 2.0f);
	const float s = t * t * (3.0f - 2.0f * t);
	const float u = limit_01(_color * 2.0f - 1.0f);

	const double g = std::exp(-double(u) * LN16 / 16.0);
	const double g2 = g * g;
	const double gg = g2 * g2;
	const double h = (1.0 - double(s)) * std::exp(-8.0 * double(s) * LN2);

	for (int k = 0; k < NBR_SECTIONS; ++k) {
		const double a = double(2 * k + 1) * PI / 16.0;
		const double ca2 = 2.0 * std::cos(a);
		const double d = (ca2 - 2.0) * double(s) + 2.0;
		const double a1 = gg * d;
		float f = float((d / ca2) * std::pow(2.0, (k + 0.5) * (1.0 - double(s)))) * _freq;
		if (f > max_freq) {
			f = max_freq;
		}
		for (int chn = 0; chn < 2; ++chn) {
			dsp::BiquadS& biq = _biq_arr[chn * NBR_SECTIONS + k];
			biq.B0 = float(g);
			biq.B1 = float(g * h * a1);
			biq.B2 = float(g * h);
			biq.A0 = 1.0f;
			biq.A1 = float(a1);
			biq.A2 = 1.0f;
			biq.freq = f;
			biq.sample_freq = _sample_freq;
			biq.transform_s_to_z();
			if (!was_active) {
				biq.clear_buffers();
			}
		}
	}
}

void ToneFilter::process_block_mono(float* buf, int n)
{
	if (!_active_flag) {
		return;
	}
	for (int k = 0; k < NBR_SECTIONS; ++k) {
		_biq_arr[k].process_block(buf, n);
	}
}

void ToneFilter::process_block_stereo(float** bufs, int n)
{
	if (!_active_flag) {
		return;
	}
	for (int k = 0; k < NBR_SECTIONS; ++k) {
		_biq_arr[k].process_block(bufs[0], n);
		_biq_arr[NBR_SECTIONS + k].process_block(bufs[1], n);
	}
}

void ToneFilter::clear_buffers()
{
	for (dsp::BiquadS& biq : _biq_arr) {
		biq.clear_buffers();
	}
}

bool ToneFilter::check_denormal() const
{
	for (const dsp::BiquadS& biq : _biq_arr) {
		if (!biq.check_denormal()) {
			return false;
		}
	}
	return true;
}
