/*
 * Designs coefficient sets for polyphase half-band filters, then feeds them to the 2x and 4x
 * resamplers and the 90-degree phase splitter. Most filter checks send a single impulse through,
 * collect the response and measure its spectrum with `dft_at` at chosen frequencies. The number of
 * coefficients is a template argument of each filter, so the attenuation and transition passed to
 * the designer must yield exactly that many. Other tests cover refused designs, block bounds,
 * denormal clearing and the absence of allocation while processing.
 */
#include "lib/dsp/PolyphaseIir2Designer.h"
#include "lib/dsp/Resampler2x.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dsptest;
using dsp::PolyphaseIir2Designer;

TEST(PolyphaseDesigner, designs_the_known_coefficient_sets)
{
	struct Case {
		double attenuation;
		double transition;
		size_t count;
		double first;
		double last;
	};
	const Case cases[] = {
		{69.0, 0.2, 3, 0.0814, 0.7098},
		{69.0, 0.01, 8, 0.0771, 0.9820},
		{40.0, 0.001, 8, 0.1579, 0.9973},
	};
	for (const Case& c : cases) {
		std::vector<double> v;
		PolyphaseIir2Designer::compute_coefs(v, c.attenuation, c.transition);
		ASSERT_EQ(c.count, v.size()) << c.attenuation << " " << c.transition;
		EXPECT_NEAR(c.first, v.front(), 1e-4);
		EXPECT_NEAR(c.last, v.back(), 1e-4);
		// Coefficients must lie strictly between 0 and 1, which keeps the poles of the all-pass
		// sections inside the unit circle, and must rise strictly, since the filters hand them out
		// to their cells by index.
		for (size_t i = 0; i < v.size(); ++i) {
			EXPECT_GT(v[i], 0.0);
			EXPECT_LT(v[i], 1.0);
			if (i > 0) {
				EXPECT_GT(v[i], v[i - 1]);
			}
		}
		EXPECT_EQ(int(c.count), PolyphaseIir2Designer::compute_nbr_coefs_from_proto(c.attenuation, c.transition));
	}
	std::vector<double> v;
	PolyphaseIir2Designer::compute_coefs(v, 69.0, 0.2);
	EXPECT_NEAR(0.3157, v[1], 1e-4);
}

TEST(PolyphaseDesigner, order_is_odd_and_at_least_three)
{
	for (double att : {1.0, 1.5, 3.0, 6.0, 20.0, 40.0, 69.0, 96.0, 140.0}) {
		for (double tr : {0.45, 0.3, 0.2, 0.1, 0.01, 0.001}) {
			double k;
			double q;
			PolyphaseIir2Designer::compute_transition_param(k, q, tr);
			const int order = PolyphaseIir2Designer::compute_order(att, q);
			EXPECT_EQ(1, order & 1) << att << " " << tr;
			EXPECT_GE(order, 3) << att << " " << tr;
		}
	}
}

TEST(PolyphaseDesigner, resizes_the_vector_to_the_design)
{
	// The design sets the size whatever the vector held: ten old values shrink to three, and an
	// empty vector grows to eight.
	std::vector<double> v(10, 5.0);
	PolyphaseIir2Designer::compute_coefs(v, 69.0, 0.2);
	EXPECT_EQ(3u, v.size());
	std::vector<double> e;
	PolyphaseIir2Designer::compute_coefs(e, 69.0, 0.01);
	EXPECT_EQ(8u, e.size());
	std::vector<double> s;
	// The 5 is the number of coefficients wanted, not the order of the filter.
	PolyphaseIir2Designer::compute_coefs_spec_order_tbw(s, 5, 0.05);
	EXPECT_EQ(5u, s.size());
}

// Below about 0.97 dB the order formula turns negative: the request is refused
// and the caller's vector stays as it was.
TEST(PolyphaseDesigner, refuses_an_attenuation_too_low_to_design)
{
	for (double att : {0.9, 0.5, 0.0, -3.0}) {
		std::vector<double> v(4, 0.25);
		EXPECT_THROW(PolyphaseIir2Designer::compute_coefs(v, att, 0.1), std::runtime_error) << att;
		EXPECT_EQ(std::vector<double>(4, 0.25), v);
		EXPECT_THROW(PolyphaseIir2Designer::compute_nbr_coefs_from_proto(att, 0.1), std::runtime_error);
	}
	std::vector<double> v;
	// 1 dB is just above the limit and must still give a usable design.
	EXPECT_NO_THROW(PolyphaseIir2Designer::compute_coefs(v, 1.0, 0.1));
	EXPECT_FALSE(v.empty());
}

// The interleaved outputs of the 2x upsampler are the half-band filter applied
// to the zero-stuffed input (times two): flat pass band, attenuated stop band.
TEST(PolyphaseResampler, half_band_response_meets_the_design)
{
	struct Case {
		double attenuation;
		double transition;
	};
	const Case cases[] = {{69.0, 0.2}, {69.0, 0.01}, {40.0, 0.05}};
	for (const Case& c : cases) {
		std::vector<double> coefs;
		PolyphaseIir2Designer::compute_coefs(coefs, c.attenuation, c.transition);
		// The coefficient count is fixed at compile time, so both sizes exist and the design's
		// size picks one at run time.
		dsp::Upsampler2x<8> up8;
		dsp::Upsampler2x<3> up3;
		const size_t n = 1 << 14;
		std::vector<float> h(2 * n);
		for (size_t i = 0; i < n; ++i) {
			const float x = (i == 0) ? 1.0f : 0.0f;
			if (coefs.size() == 8) {
				// Setting the coefficients again before each sample must leave the filter memory
				// alone; otherwise the tail of the impulse would be lost and the response would be
				// wrong.
				up8.set_coefs(coefs);
				up8.process_sample(h[2 * i], h[2 * i + 1], x);
			} else {
				up3.set_coefs(coefs);
				up3.process_sample(h[2 * i], h[2 * i + 1], x);
			}
		}
		// Frequencies are fractions of the doubled rate, so the band is split at 0.25. A
		// transition of 0.2 puts the edges at 0.15 and 0.35.
		const double pass_edge = 0.25 - c.transition / 2;
		const double stop_edge = 0.25 + c.transition / 2;
		for (double f : {0.001, pass_edge * 0.5, pass_edge * 0.9}) {
			EXPECT_NEAR(1.0, std::abs(dft_at(h, f)) / 2, 1e-3) << c.attenuation << " f " << f;
		}
		// At the middle of the transition a half-band filter of this kind passes half the power,
		// whatever the design.
		EXPECT_NEAR(std::sqrt(0.5), std::abs(dft_at(h, 0.25)) / 2, 1e-3);
		// Half a decibel of slack: for 69 dB the limit is 10^(-68.5/20), about 0.000376.
		const double stop_max = std::pow(10.0, -(c.attenuation - 0.5) / 20.0);
		for (double f : {stop_edge, stop_edge + 0.01, 0.4, 0.49}) {
			EXPECT_LT(std::abs(dft_at(h, f)) / 2, stop_max) << c.attenuation << " f " << f;
		}
	}
}

// Up by two then down by two with the same coefficients is the all-pass P0·P1.
TEST(PolyphaseResampler, up_then_down_is_an_all_pass)
{
	std::vector<double> coefs;
	PolyphaseIir2Designer::compute_coefs(coefs, 69.0, 0.01);
	dsp::Upsampler2x<8> up;
	up.set_coefs(coefs);
	dsp::Downsampler2x<8> down;
	down.set_coefs(coefs);
	const size_t n = 1 << 13;
	std::vector<float> h(n);
	for (size_t i = 0; i < n; ++i) {
		float pair[2];
		up.process_sample(pair[0], pair[1], (i == 0) ? 1.0f : 0.0f);
		h[i] = down.process_sample(pair);
	}
	// Only the magnitude is checked, as an all-pass is free to shift the phase.
	for (double f : {0.001, 0.05, 0.2, 0.3, 0.45}) {
		EXPECT_NEAR(1.0, std::abs(dft_at(h, f)), 1e-3) << f;
	}
}

TEST(PolyphaseResampler, upsampler_4x_passes_dc)
{
	std::vector<double> c3;
	std::vector<double> c8;
	PolyphaseIir2Designer::compute_coefs(c3, 69.0, 0.2);
	PolyphaseIir2Designer::compute_coefs(c8, 69.0, 0.01);
	// The stage from 1x to 2x needs the narrow transition, as the signal may reach close to half
	// the input rate. After it the band is half empty, so three coefficients are enough for the
	// stage from 2x to 4x.
	dsp::Upsampler4x<3, 8> up;
	up.stage_2x_4x.set_coefs(c3);
	up.stage_1x_2x.set_coefs(c8);
	const std::vector<float> in(4000, 1.0f);
	std::vector<float> out(4 * in.size());
	up.process_block(out.data(), in.data(), int32_t(in.size()));
	// The last four outputs all come from the last input sample, long after the start-up transient
	// has died out.
	for (size_t i = out.size() - 4; i < out.size(); ++i) {
		EXPECT_NEAR(1.0f, out[i], 1e-5f) << i;
	}
}

TEST(PolyphaseResampler, downsampler_block_reads_two_per_output)
{
	std::vector<double> coefs;
	PolyphaseIir2Designer::compute_coefs(coefs, 69.0, 0.01);
	dsp::Downsampler2x<8> a;
	a.set_coefs(coefs);
	// The copy is taken before any processing, so both start from the same state and `b` can serve
	// as the sample-by-sample reference.
	dsp::Downsampler2x<8> b = a;
	std::vector<float> src = noise(8, 3);
	src.push_back(std::numeric_limits<float>::quiet_NaN());  // must not be read
	std::vector<float> dst(5, 7.0f);
	dsp::Downsampler2xInterface& iface = a;
	// Four outputs use inputs 0 to 7. The NaN at index 8 would show a read too far, and the 7.0
	// left in `dst[4]` a write too far.
	iface.process_block(dst.data(), src.data(), 4);
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(b.process_sample(src.data() + 2 * i), dst[i]);
	}
	EXPECT_EQ(7.0f, dst[4]);
	EXPECT_TRUE(a.check_denormal());
	// A negative zero compares equal to zero but must still fail the check.
	a.y[3] = -0.0f;
	EXPECT_FALSE(a.check_denormal());
	a.clear_buffers();
	EXPECT_TRUE(a.check_denormal());
	const float fc[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
	a.set_coefs(fc);
	EXPECT_EQ(0.8f, a.coef[7]);
}

// With the (40 dB, 0.001) design the first output leads the second by 90
// degrees within 0.7 degree over nearly the whole band.
TEST(PolyphaseResampler, phase90_pair_is_in_quadrature)
{
	std::vector<double> coefs;
	PolyphaseIir2Designer::compute_coefs(coefs, 40.0, 0.001);
	dsp::Phase90Iir<8> ph;
	ph.set_coefs(coefs);
	// Coefficient 2 sits in cell 1 and coefficient 3 in cell 5: the even and odd ones feed
	// separate chains, one per output.
	EXPECT_EQ(float(coefs[2]), ph.cell[1].c);
	EXPECT_EQ(float(coefs[3]), ph.cell[5].c);
	const size_t n = 1 << 16;
	std::vector<float> h0(n);
	std::vector<float> h1(n);
	for (size_t i = 0; i < n; ++i) {
		ph.process_sample(h0[i], h1[i], (i == 0) ? 1.0f : 0.0f);
	}
	for (double f : {0.002, 0.01, 0.1, 0.25, 0.4, 0.498}) {
		const std::complex<double> a = dft_at(h0, f);
		const std::complex<double> b = dft_at(h1, f);
		// Taking the angle of the quotient gives the phase difference directly, without the wrap
		// that subtracting two separate angles could bring.
		double diff = std::arg(a / b) * 180.0 / PI;
		EXPECT_NEAR(90.0, diff, 0.7) << f;
		EXPECT_NEAR(1.0, std::abs(a), 1e-3) << f;
		EXPECT_NEAR(1.0, std::abs(b), 1e-3) << f;
	}
	// 1e-42 is below the smallest normal float, about 1.18e-38. The negative zero needs the sign
	// check below, since an equality test cannot tell it from zero.
	ph.cell[2].my[1] = 1e-42f;
	ph.cell[6].my[0] = -0.0f;
	ph.kill_denormal();
	EXPECT_EQ(0.0f, ph.cell[2].my[1]);
	EXPECT_FALSE(std::signbit(ph.cell[6].my[0]));
}

TEST(PolyphaseResampler, processing_allocates_nothing)
{
	std::vector<double> c3;
	std::vector<double> c8;
	PolyphaseIir2Designer::compute_coefs(c3, 69.0, 0.2);
	PolyphaseIir2Designer::compute_coefs(c8, 69.0, 0.01);
	dsp::Upsampler4x<3, 8> up;
	up.stage_2x_4x.set_coefs(c3);
	up.stage_1x_2x.set_coefs(c8);
	dsp::Downsampler2x<3> d3;
	dsp::Downsampler2x<8> d8;
	d3.set_coefs(c3);
	d8.set_coefs(c8);
	std::vector<float> in = noise(128, 1);
	std::vector<float> x4(512);
	std::vector<float> x2(256);
	// Counting starts only once the buffers and filters exist, so what is counted comes from
	// processing alone.
	testsupport::AllocScope scope;
	up.process_block(x4.data(), in.data(), 128);
	// The count is in output samples: 256 here reads all 512 samples of `x4`.
	d3.process_block(x2.data(), x4.data(), 256);
	d8.process_block(in.data(), x2.data(), 128);
	EXPECT_EQ(0u, scope.count());
}
