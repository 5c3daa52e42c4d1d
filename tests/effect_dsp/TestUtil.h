/*
 * Small numeric helpers for filter tests: frequency response, decibels, test frequencies and a
 * finiteness check.
 */
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace test_util {

const double PI = 3.141592653589793;

// Response of an impulse response at frequency f.
inline std::complex<double> response_at(const std::vector<float>& h, double f, double fs)
{
	std::complex<double> acc(0.0, 0.0);
	const double w = -2.0 * PI * f / fs;
	for (size_t n = 0; n < h.size(); ++n) {
		acc += double(h[n]) * std::polar(1.0, w * double(n));
	}
	return acc;
}

// g is an amplitude ratio: 0.5 gives about -6.02 dB, and 0 gives minus infinity.
inline double to_db(double g) { return 20.0 * std::log10(g); }

// Log-spaced frequencies from f0 to f1.
inline std::vector<double> log_freqs(double f0, double f1, int nbr)
{
	// Needs nbr of at least 2. From 100 to 10000 with 3 points: 100, 1000, 10000.
	std::vector<double> v;
	for (int i = 0; i < nbr; ++i) {
		v.push_back(f0 * std::pow(f1 / f0, double(i) / double(nbr - 1)));
	}
	return v;
}

inline bool all_finite(const float* buf, long n)
{
	for (long i = 0; i < n; ++i) {
		if (!std::isfinite(buf[i])) {
			return false;
		}
	}
	return true;
}

}  // namespace test_util
