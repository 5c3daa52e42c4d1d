#include "lib/quarnel/dsp/SweepingSin.h"

#include <cmath>

namespace quarnel {
namespace dsp {

SweepingSin::SweepingSin(double sample_freq, double freq_beg, double freq_end)
: _sample_freq(sample_freq)
, _freq_beg(freq_beg)
, _freq_end(freq_end)
{
}

void SweepingSin::generate(float* data_ptr, int32_t nbr_spl) const
{
	generate(data_ptr, nbr_spl, 0, nbr_spl);
}

void SweepingSin::generate(float* data_ptr, int32_t nbr_spl, int32_t pos, int32_t len) const
{
	const double two_pi = 2 * 3.1415926535897932384626433832795;
	if (len <= 0) {
		return;
	}

	if (_freq_beg == _freq_end) {
		const double omega = _freq_beg * two_pi / _sample_freq;
		double phase = double(pos) * omega;
		for (int32_t k = 0; k < len; ++k) {
			data_ptr[k] = float(sin(phase));
			phase += omega;
		}
	} else {
		// Phase at sample n: (w0 / L) * (exp(L * n) - 1), from the absolute index n so
		// that a sweep made in pieces is the very sweep made at once.
		const double omega_beg = _freq_beg * two_pi / _sample_freq;
		const double l = log(_freq_end / _freq_beg) / double(nbr_spl);
		const double k0 = log(omega_beg) - log(l);
		const double d = exp(log(omega_beg)) / l;
		for (int32_t k = 0; k < len; ++k) {
			const double n = double(int64_t(pos) + k);
			data_ptr[k] = float(sin(exp(n * l + k0) - d));
		}
	}
}

}  // namespace dsp
}  // namespace quarnel
