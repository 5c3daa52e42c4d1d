/*
 * Tests the tone filter in two ways: by computing its gain from the coefficients of its sections,
 * and by running samples through it. Most tests get a tuned filter from make(), then read the gain
 * with gain_at() or process a buffer. Activation, limits and filter memory are checked through the
 * public section access.
 */
#include "effect/dsp/ToneFilter.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Response of the four left sections from their coefficients.
double gain_at(const ToneFilter& tf, double f, double fs)
{
	// z1 is a delay of one sample at frequency f: 1 at 0 Hz and -1 at fs / 2. The sections are in
	// series, so their gains multiply.
	const std::complex<double> z1 = std::polar(1.0, -2.0 * test_util::PI * f / fs);
	const std::complex<double> z2 = z1 * z1;
	std::complex<double> h(1.0, 0.0);
	for (int k = 0; k < 4; ++k) {
		const dsp::BiquadS& b = tf.use_section(0, k);
		h *= (double(b.b0) + double(b.b1) * z1 + double(b.b2) * z2) / (1.0 + double(b.a1) * z1 + double(b.a2) * z2);
	}
	return std::abs(h);
}

ToneFilter make(float color, float freq, float fs)
{
	ToneFilter tf;
	// The setters come first and update() last, so that one update works from all three values.
	tf.set_sample_freq(fs);
	tf.set_color(color);
	tf.set_freq(freq);
	tf.update();
	return tf;
}

// Peak gain and its frequency, searched on a fine grid below fs / 2.
void find_peak(const ToneFilter& tf, double fs, double& peak_db, double& peak_f)
{
	// Starts below any gain expected here, so the first grid point replaces it. The grid step is 1
	// Hz, which bounds how exact peak_f can be.
	peak_db = -1000;
	peak_f = 0;
	for (double f = 10; f < fs * 0.5; f += 1.0) {
		const double db = test_util::to_db(gain_at(tf, f, fs));
		if (db > peak_db) {
			peak_db = db;
			peak_f = f;
		}
	}
}

TEST(ToneFilter, ColourZeroIsBitExactPassThrough)
{
	ToneFilter tf = make(0.0f, 4000, 44100);
	EXPECT_FALSE(tf.is_active());
	std::vector<float> buf(300), ref(300);
	for (int i = 0; i < 300; ++i) {
		// At i = 0 the sine is 0 and the sample is just 1e-30, so even a tiny value must come
		// through unchanged.
		buf[i] = ref[i] = std::sin(float(i) * 0.37f) * 1.3f + 1e-30f;
	}
	tf.process_block_mono(buf.data(), 300);
	EXPECT_EQ(ref, buf);
}

TEST(ToneFilter, ButterworthAtHalfColour)
{
	ToneFilter tf = make(0.5f, 4000, 44100);
	ASSERT_TRUE(tf.is_active());
	EXPECT_NEAR(0.0, test_util::to_db(gain_at(tf, 1, 44100)), 1e-3);
	// A Butterworth low-pass has half power at its corner whatever its order, hence 10 *
	// log10(0.5) = -3.0103 dB.
	EXPECT_NEAR(-3.0103, test_util::to_db(gain_at(tf, 4000, 44100)), 0.02);
	// Eighth order: about 48 dB per octave well above the corner (the
	// bilinear map makes it steeper towards half the rate).
	const double slope = test_util::to_db(gain_at(tf, 8000, 44100)) - test_util::to_db(gain_at(tf, 16000, 44100));
	EXPECT_GT(slope, 45.0);
	// Monotonic: no resonance at colour 0.5.
	double prev = gain_at(tf, 10, 44100);
	for (double f = 100; f < 20000; f += 100) {
		const double g = gain_at(tf, f, 44100);
		EXPECT_LE(g, prev + 1e-6) << f;
		prev = g;
	}
}

TEST(ToneFilter, ResonantColours)
{
	struct Case {
		float color;
		double dc;
		double peak_db;
		double peak_f;
	};
	// The gain at 0 Hz drops as the resonance grows: 0.5 at colour 1 and about 0.707 at 0.75. Both
	// peaks lie a little below the 4000 Hz setting.
	const Case cases[] = {
		{1.0f, 0.5, 15.6, 3870},
		{0.75f, std::pow(2.0, -0.5), 7.2, 3713},
	};
	for (const Case& c : cases) {
		ToneFilter tf = make(c.color, 4000, 44100);
		EXPECT_NEAR(c.dc, gain_at(tf, 0, 44100), 1e-5) << c.color;
		double pk, pf;
		find_peak(tf, 44100, pk, pf);
		EXPECT_NEAR(c.peak_db, pk, 0.2) << c.color;
		EXPECT_NEAR(c.peak_f, pf, 40) << c.color;
	}
}

TEST(ToneFilter, QuarterColourShelvesDown)
{
	ToneFilter tf = make(0.25f, 4000, 44100);
	// h is 0.03125 for one section. The four in series give 2^-20, about 9.5e-7, at half the rate,
	// hence the very small tolerance.
	const double h = 0.5 * std::pow(2.0, -4.0);
	EXPECT_NEAR(1.0, gain_at(tf, 0, 44100), 1e-5);
	EXPECT_NEAR(std::pow(h, 4.0), gain_at(tf, 22050, 44100), 1e-9);
}

TEST(ToneFilter, InactiveWhenFrequencyAboveRateLimit)
{
	for (float c : {0.1f, 0.5f, 1.0f}) {
		EXPECT_FALSE(make(c, 8000, 16000).is_active()) << c;
	}
	// At 16000 Hz the limit of 0.475 fs is 7600 Hz: 7599 still runs, while 8000 above does not.
	EXPECT_TRUE(make(0.5f, 7599, 16000).is_active());
	EXPECT_FALSE(make(1e-10f, 4000, 44100).is_active());
	EXPECT_TRUE(make(-0.2f, 4000, 44100).is_active());
}

// Section frequencies never pass 0.475 fs; a negative colour is unity gain.
TEST(ToneFilter, SectionFrequencyHeldBelowLimit)
{
	ToneFilter tf = make(0.01f, 8000, 44100);
	for (int k = 0; k < 4; ++k) {
		EXPECT_LE(tf.use_section(0, k).freq, 0.475f * 44100.0f);
	}
	// The limit is 20947.5 Hz here. The last section lands exactly on it, so the test sees the
	// clamp at work and not just a low value.
	EXPECT_EQ(0.475f * 44100.0f, tf.use_section(0, 3).freq);
	ToneFilter neg = make(-0.5f, 4000, 44100);
	for (double f : {10.0, 1000.0, 4000.0, 15000.0}) {
		EXPECT_NEAR(1.0, gain_at(neg, f, 44100), 1e-5) << f;
	}
}

TEST(ToneFilter, ActivationClearsStateLaterChangesKeepIt)
{
	ToneFilter tf = make(0.5f, 4000, 44100);
	std::vector<float> buf(64, 1.0f);
	tf.process_block_mono(buf.data(), 64);
	// The block of ones must leave something in the memory, otherwise the later checks for zero
	// would prove nothing.
	EXPECT_NE(0.0f, tf.use_section(0, 0).mem_y[0] + tf.use_section(0, 0).mem_y[1]);
	tf.set_color(0.6f);
	tf.update();
	EXPECT_NE(0.0f, tf.use_section(0, 0).mem_y[0] + tf.use_section(0, 0).mem_y[1]);
	// Only the way through the inactive state clears the memory. The change from 0.5 to 0.6 above
	// stays active and keeps it, which avoids a break in the sound.
	tf.set_color(0.0f);
	tf.update();
	EXPECT_FALSE(tf.is_active());
	tf.set_color(0.3f);
	tf.update();
	for (int chn = 0; chn < 2; ++chn) {
		for (int k = 0; k < 4; ++k) {
			EXPECT_EQ(0.0f, tf.use_section(chn, k).mem_y[0]);
			EXPECT_EQ(0.0f, tf.use_section(chn, k).mem_y[1]);
		}
	}
}

TEST(ToneFilter, StereoMatchesMono)
{
	ToneFilter a = make(0.8f, 3000, 48000);
	ToneFilter b = make(0.8f, 3000, 48000);
	std::vector<float> l(200), r(200), m(200);
	for (int i = 0; i < 200; ++i) {
		l[i] = m[i] = std::sin(float(i) * 0.1f);
		// The right channel gets a different signal, so any leak from it into the left would break
		// the match with the mono run.
		r[i] = 0.5f;
	}
	float* bufs[2] = {l.data(), r.data()};
	a.process_block_stereo(bufs, 200);
	b.process_block_mono(m.data(), 200);
	EXPECT_EQ(m, l);
}

TEST(ToneFilter, NanColourStaysFinite)
{
	ToneFilter tf = make(std::nanf(""), 4000, 44100);
	std::vector<float> buf(64, 0.5f);
	tf.process_block_mono(buf.data(), 64);
	EXPECT_TRUE(test_util::all_finite(buf.data(), 64));
}

TEST(ToneFilter, FiniteAtEveryRateWithDefaultsAndExtremes)
{
	for (float fs : {8000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
		for (float c : {0.0f, 0.5f, 1.0f}) {
			// Some settings lie above half the rate, such as 5000 Hz at a rate of 8000, so the
			// limit handling is covered too.
			for (float f : {2000.0f, 5000.0f, 8000.0f}) {
				ToneFilter tf = make(c, f, fs);
				std::vector<float> buf(4096);
				for (int i = 0; i < 4096; ++i) {
					buf[i] = (i % 50 == 0) ? 1.0f : std::sin(float(i));
				}
				tf.process_block_mono(buf.data(), 4096);
				EXPECT_TRUE(test_util::all_finite(buf.data(), 4096)) << fs << " " << c << " " << f;
			}
		}
	}
}

}  // namespace
