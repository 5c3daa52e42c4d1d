/*
 * Transforms the array in place, forward and unscaled: it first reorders the values by
 * bit-reversed index, then joins them in butterflies of doubling length.
 */
#include "support/Fft.h"

#include "support/Signals.h"

#include <cmath>
#include <utility>

namespace testsupport {

void fft(std::vector<std::complex<double>>& a)
{
	const size_t n = a.size();
	for (size_t i = 1, j = 0; i < n; ++i) {
		size_t bit = n >> 1;
		// Adds one to j from its top bit down: n = 8 gives 4, 2, 6, 1, 5, 3, 7.
		for (; (j & bit) != 0; bit >>= 1) {
			j ^= bit;
		}
		j ^= bit;
		if (i < j) {
			std::swap(a[i], a[j]);
		}
	}
	for (size_t len = 2; len <= n; len <<= 1) {
		const double ang = -2.0 * testsupport::PI / double(len);
		const std::complex<double> w(std::cos(ang), std::sin(ang));
		for (size_t i = 0; i < n; i += len) {
			std::complex<double> wk(1.0, 0.0);
			for (size_t k = 0; k < len / 2; ++k) {
				const std::complex<double> u = a[i + k];
				const std::complex<double> v = a[i + k + len / 2] * wk;
				a[i + k] = u + v;
				a[i + k + len / 2] = u - v;
				wk *= w;
			}
		}
	}
}

}  // namespace testsupport
