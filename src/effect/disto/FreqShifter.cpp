#include "effect/disto/FreqShifter.h"

#include "lib/dsp/PolyphaseIir2Designer.h"

#include <cmath>
#include <vector>

FreqShifter::FreqShifter()
{
	// The same design for every shifter of the process: made once.
	static const std::vector<double> coefs = [] {
		std::vector<double> c;
		dsp::PolyphaseIir2Designer::compute_coefs(c, 40.0, 0.001);
		return c;
	}();
	_net.set_coefs(coefs);
	// A Butterworth high-pass; designed by the first set_shift.
	_hp.type = dsp::Filter2p::Type_HIGHPASS;
	_hp.p2 = 1.0f;
	_hp.p1 = 0.70710677f;
}

void FreqShifter::set_shift(float f)
{
	_osc.set_freq(f);
	normalize_phasor();
	const float neg = -f;
	_hp.freq = (20.0f <= neg) ? neg : 20.0f;
	_hp.update_eq();
}

void FreqShifter::set_sample_freq(float fs)
{
	_hp.sample_freq = fs;
	_hp.transform_s_to_z();
	_osc.set_sample_freq(fs);
}

void FreqShifter::normalize_phasor()
{
	const float c = get_cos();
	const float s = get_sin();
	const float q = c * c + s * s;
	const float r = 1.0f / std::sqrt(q);
	set_phasor(c * r, s * r);
}

void FreqShifter::kill_denormal()
{
	_hp.Biquad::kill_denormal();
	_net.kill_denormal();
}

void FreqShifter::clear_buffers()
{
	_hp.Biquad::clear_buffers();
	for (auto& cell : _net.cell) {
		cell.mx[0] = cell.mx[1] = 0.0f;
		cell.my[0] = cell.my[1] = 0.0f;
	}
	_net.phase = 0;
	_net.prev = 0.0f;
	set_phasor(1.0f, 0.0f);
}

// Declared with the wrapper (DistoDspFreqShift2.h).
float disto_freq_shift_from_control(float s)
{
	// The curve is meant for [-1, 1]; beyond it the high-pass corners would
	// run into Nyquist.
	if (!(s >= -1.0f)) {
		s = std::isnan(s) ? 0.0f : -1.0f;
	} else if (s > 1.0f) {
		s = 1.0f;
	}
	double scale;
	float m;
	if (s >= 0.0f) {
		scale = 2000.0;
		m = s;
	} else {
		scale = -200.0;
		m = -s;
	}
	const double ln100 = 4.605170185988092;
	const double u = std::exp(static_cast<double>(m) * ln100) - 1.0;
	const double d = std::exp(ln100) - 1.0;
	return static_cast<float>(u / d * scale);
}
