/*
 * Checks the window generator and the real FFT against a direct formula, a slow reference DFT and
 * signals with a known spectrum. A transform of length n puts the real parts of bins 0 to n/2
 * first and the imaginary parts of bins 1 to n/2 - 1 after them. The constructor prepares the
 * tables and the work buffer, so one object can run transforms repeatedly without allocating.
 */
#include "lib/dsp/FFTReal.h"
#include "lib/dsp/Window.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

namespace {

double bh_min_lobe(double x)
{
	const double t = PI * x;
	// The four weights add up to 1 at x = 0 and cancel to 0 at x = -1 and x = 1.
	return 0.355768 + 0.487396 * std::cos(t) + 0.144232 * std::cos(2 * t) + 0.012604 * std::cos(3 * t);
}

// Reference DFT in the transform's layout.
std::vector<double> reference_dft(const std::vector<float>& x)
{
	const size_t n = x.size();
	std::vector<double> out(n, 0.0);
	for (size_t k = 0; k <= n / 2; ++k) {
		double re = 0.0;
		double im = 0.0;
		for (size_t i = 0; i < n; ++i) {
			// Reducing k * i modulo n keeps the angle below one turn, so large products cost no
			// accuracy in the sine and cosine.
			const double w = 2.0 * PI * double((k * i) % n) / double(n);
			re += x[i] * std::cos(w);
			im += x[i] * std::sin(w);
		}
		out[k] = re;
		// Bins 0 and n/2 of a real signal have no imaginary part. Writing one for k = 0 would
		// overwrite the real part of bin n/2.
		if (k > 0 && k < n / 2) {
			out[n / 2 + k] = im;
		}
	}
	return out;
}

}  // namespace

TEST(Window, sampled_points)
{
	dsp::WinGeneric<dsp::WinCoefGenBHMinLobe> w;
	double one = -1.0;
	w.make_win(&one, 1);
	EXPECT_DOUBLE_EQ(1.0, one);
	double untouched = 5.0;
	w.make_win(&untouched, 0);
	EXPECT_EQ(5.0, untouched);
	double three[3];
	w.make_win(three, 3);
	// Points sit at 2(i + 1) / (n + 1) - 1, so three points fall on -0.5, 0 and 0.5. The zeros at
	// both ends are left out, which is why each value of the 4096-point window is above 0.
	EXPECT_DOUBLE_EQ(bh_min_lobe(-0.5), three[0]);
	EXPECT_DOUBLE_EQ(1.0, three[1]);
	EXPECT_DOUBLE_EQ(three[0], three[2]);
	std::vector<double> big(4096);
	dsp::WinInterface& iface = w;
	iface.make_win(big.data(), 4096);
	for (size_t i = 0; i < 2048; ++i) {
		ASSERT_DOUBLE_EQ(big[i], big[4095 - i]) << i;
		ASSERT_GT(big[i], 0.0) << i;
	}
	EXPECT_NEAR(0.0, dsp::WinCoefGenBHMinLobe()(1.0), 1e-12);
	EXPECT_NEAR(1.0, dsp::WinCoefGenBHMinLobe()(0.0), 1e-12);
}

TEST(FFTReal, tables_of_the_4096_point_transform)
{
	dsp::FFTReal<float> fft(4096);
	EXPECT_EQ(12, fft.nbr_bits);
	EXPECT_EQ(4096, fft.br_lut.size());
	EXPECT_EQ(2048, fft.br_lut[1]);
	EXPECT_EQ(1, fft.br_lut[2048]);
	EXPECT_EQ(4095, fft.br_lut[4095]);
	// Level L holds 2^(L - 1) cosines, and levels 3 to 11 give 4 + 8 + ... + 1024 = 2044.
	EXPECT_EQ(2044, fft.trigo_lut.size());
	EXPECT_EQ(0, fft.trigo_osc.size());
	EXPECT_EQ(4096, fft.buffer.size());
	// Level 3 holds cos(iπ/8), level 4 cos(iπ/16) from index 4.
	EXPECT_EQ(1.0f, fft.trigo_lut[0]);
	EXPECT_EQ(float(std::cos(PI / 8)), fft.trigo_lut[1]);
	EXPECT_EQ(float(std::cos(3 * PI / 16)), fft.trigo_lut[4 + 3]);
	dsp::FFTReal<float> small(8);
	EXPECT_EQ(0, small.trigo_lut.size());
	dsp::FFTReal<float> longer(1 << 14);
	EXPECT_EQ(2, longer.trigo_osc.size());
	EXPECT_EQ(float(std::cos(PI / 8192)), longer.trigo_osc[0].step_cos);
}

TEST(FFTReal, matches_a_reference_dft_for_every_small_length)
{
	for (long n : {1L, 2L, 4L, 8L, 16L, 32L, 64L, 256L}) {
		dsp::FFTReal<float> fft(n);
		const std::vector<float> x = noise(size_t(n), unsigned(n));
		const std::vector<float> keep = x;
		// The fill of -7 exposes an output slot that is left unwritten.
		std::vector<float> out(size_t(n), -7.0f);
		fft.do_fft(out.data(), x.data());
		EXPECT_EQ(keep, x);
		const std::vector<double> ref = reference_dft(x);
		for (long k = 0; k < n; ++k) {
			ASSERT_NEAR(ref[size_t(k)], out[size_t(k)], 1e-4 * std::sqrt(double(n))) << "n " << n << " k " << k;
		}
	}
}

TEST(FFTReal, impulse_constant_and_sine)
{
	const long n = 4096;
	dsp::FFTReal<float> fft(n);
	std::vector<float> out(n);
	fft.do_fft(out.data(), impulse(n).data());
	for (long k = 0; k <= n / 2; ++k) {
		ASSERT_EQ(1.0f, out[k]) << k;
	}
	for (long k = n / 2 + 1; k < n; ++k) {
		ASSERT_EQ(0.0f, out[k]) << k;
	}
	const std::vector<float> ones(n, 1.0f);
	fft.do_fft(out.data(), ones.data());
	EXPECT_EQ(float(n), out[0]);
	for (long k = 1; k < n; ++k) {
		ASSERT_NEAR(0.0f, out[k], 1e-3f) << k;
	}
	fft.do_fft(out.data(), sine(n, 1.0 / n).data());
	// One sine cycle of amplitude 1 lands in the imaginary part of bin 1 as n/2 = 2048. It is
	// positive because the layout sums with +sin.
	EXPECT_NEAR(n / 2, out[n / 2 + 1], 1e-2);
	EXPECT_NEAR(0.0f, out[1], 1e-2f);
	for (long k = 2; k < n / 2; ++k) {
		ASSERT_NEAR(0.0f, out[k], 1e-2f) << k;
		ASSERT_NEAR(0.0f, out[n / 2 + k], 1e-2f) << k;
	}
}

// Passes from level 13 on take their twiddles from rotating oscillators.
TEST(FFTReal, long_transform_with_oscillator_passes)
{
	const long n = 1 << 15;
	dsp::FFTReal<float> fft(n);
	ASSERT_EQ(3, fft.trigo_osc.size());
	const long bin = 1234;
	std::vector<float> x(n);
	for (long i = 0; i < n; ++i) {
		// The modulo keeps the phase exact, so leakage into other bins comes from the transform
		// and not from the input.
		x[i] = float(std::cos(2.0 * PI * double((bin * i) % n) / double(n)));
	}
	std::vector<float> out(n);
	fft.do_fft(out.data(), x.data());
	EXPECT_NEAR(n / 2, out[bin], 0.5);
	double max_other = 0.0;
	for (long k = 0; k < n; ++k) {
		if (k != bin) {
			max_other = std::max(max_other, double(std::fabs(out[k])));
		}
	}
	EXPECT_LT(max_other, 0.5);
}

TEST(FFTReal, transform_allocates_nothing)
{
	dsp::FFTReal<float> fft(4096);
	const std::vector<float> x = noise(4096, 1);
	std::vector<float> out(4096);
	testsupport::AllocScope scope;
	fft.do_fft(out.data(), x.data());
	EXPECT_EQ(0u, scope.count());
}
