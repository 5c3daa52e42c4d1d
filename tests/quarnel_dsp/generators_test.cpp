/*
 * Checks a noise generator, a sine sweep and a biquad filter, above all that cutting the work into
 * blocks does not change the result. Noise and filter keep their state between calls, so their
 * blocks have to follow one another; the sweep is used as a const object and is told the total
 * length and the position instead. Expected values are fixed numbers, formulas or a
 * sample-by-sample reference loop.
 */
#include "lib/quarnel/dsp/Biquad.h"
#include "lib/quarnel/dsp/GenWhiteNoiseFast.h"
#include "lib/quarnel/dsp/SweepingSin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace quarnel::dsp;

TEST(GenWhiteNoiseFast, SequenceLevelsAndModes)
{
	GenWhiteNoiseFast gen;
	float x[5];
	gen.process_block(x, 5);
	// All are multiples of 1 / 256 and thus exact floats, so no tolerance is needed.
	const float expected[5] = {0.5f, 0.625f, -0.8359375f, 0.82421875f, -0.6484375f};
	for (int k = 0; k < 5; ++k) {
		EXPECT_EQ(expected[k], x[k]) << k;
	}
	EXPECT_EQ(0.99609375f, gen.get_max_level());

	// The state carries over from block to block.
	GenWhiteNoiseFast a;
	GenWhiteNoiseFast b;
	std::vector<float> whole(1000);
	std::vector<float> parts(1000);
	a.process_block(whole.data(), 1000);
	b.process_block(parts.data(), 333);
	b.process_block(parts.data() + 333, 667);
	EXPECT_EQ(whole, parts);

	struct Case {
		float level;
		GenWhiteNoiseFast::Mode mode;
		float lo;
		float hi;
		bool neg;
		bool pos;
	};
	// The level counts only by the power of two at or below its magnitude: 0.7 gives 0.5, while 3
	// and -3 give 2. The top is 1.9921875 times that, such as 2 * 1.9921875 = 3.984375. The mode
	// alone sets the sign, and value 7 acts like bipolar.
	const Case cases[] = {
		{0.7f, GenWhiteNoiseFast::Mode_BIPOLAR, 0.5f, 0.99609375f, true, true},
		{3.0f, GenWhiteNoiseFast::Mode_POSITIVE, 2.0f, 3.984375f, false, true},
		{-3.0f, GenWhiteNoiseFast::Mode_NEGATIVE, 2.0f, 3.984375f, true, false},
		{0.3f, GenWhiteNoiseFast::Mode(7), 0.25f, 0.498046875f, true, true},
	};
	for (const Case& c : cases) {
		GenWhiteNoiseFast g;
		g.set_rough_level(c.level, c.mode);
		std::vector<float> v(4000);
		g.process_block(v.data(), 4000);
		bool seen_neg = false;
		bool seen_pos = false;
		for (float s : v) {
			EXPECT_GE(std::fabs(s), c.lo);
			EXPECT_LE(std::fabs(s), c.hi);
			seen_neg = seen_neg || s < 0;
			seen_pos = seen_pos || s > 0;
		}
		EXPECT_EQ(c.neg, seen_neg) << c.level;
		EXPECT_EQ(c.pos, seen_pos) << c.level;
		EXPECT_EQ(c.mode == GenWhiteNoiseFast::Mode_NEGATIVE ? -c.hi : c.hi, g.get_max_level());
	}

	// A level of 0 leaves only mantissa bits: subnormal numbers.
	GenWhiteNoiseFast z;
	z.set_rough_level(0, GenWhiteNoiseFast::Mode_BIPOLAR);
	std::vector<float> v(100);
	z.process_block(v.data(), 100);
	for (float s : v) {
		EXPECT_LT(std::fabs(s), std::ldexp(1.0f, -126));
	}
}

TEST(SweepingSin, SteadySine)
{
	// Equal start and end frequencies give a period of 48 samples, ten of them in the block.
	const SweepingSin sine(48000, 1000, 1000);
	std::vector<float> v(480);
	sine.generate(v.data(), 480);
	for (int n = 0; n < 480; ++n) {
		EXPECT_NEAR(std::sin(2 * M_PI * 1000 * n / 48000.0), v[size_t(n)], 1e-6) << n;
	}
	// In pieces: the same up to the rounding of the running phase.
	std::vector<float> p(50);
	// After the buffer come the length of the whole sweep, the position in it and the number of
	// samples to write.
	sine.generate(p.data(), 480, 100, 50);
	for (int k = 0; k < 50; ++k) {
		EXPECT_NEAR(v[size_t(100 + k)], p[size_t(k)], 1e-6);
	}
	float untouched = 9;
	sine.generate(&untouched, 480, 0, 0);
	EXPECT_EQ(9.0f, untouched);
}

TEST(SweepingSin, SweepInPiecesIsTheSweepAtOnce)
{
	const SweepingSin sweep;  // 20 Hz to 20 kHz at 44.1 kHz
	const int len = 44100;
	std::vector<float> whole(len);
	sweep.generate(whole.data(), len);
	EXPECT_NEAR(0.0f, whole[0], 1e-6);  // phase 0, up to the rounding of exp and log

	const int splits[] = {100, 50, 1, 7, 4096, 12345};
	std::vector<float> parts(len);
	int pos = 0;
	int s = 0;
	while (pos < len) {
		const int n = std::min(splits[s++ % 6], len - pos);
		sweep.generate(parts.data() + pos, len, pos, n);
		pos += n;
	}
	EXPECT_EQ(0, memcmp(whole.data(), parts.data(), sizeof(float) * len));

	// Halfway the instantaneous frequency is the geometric mean, about 632.5 Hz.
	for (int n = 22045; n < 22056; ++n) {
		const double y = whole[size_t(n)];
		if (std::fabs(y) > 0.5) {
			// For a steady sine, y[n - 1] + y[n + 1] = 2 * cos(w) * y[n], which yields the phase
			// step w. Small y[n] are passed over, as dividing by them would magnify the rounding.
			const double c = (whole[size_t(n - 1)] + whole[size_t(n + 1)]) / (2 * y);
			const double f = std::acos(c) * 44100 / (2 * M_PI);
			EXPECT_NEAR(std::sqrt(20.0 * 20000.0), f, 2.0) << n;
		}
	}
}

namespace {

// The filter's rule written out sample by sample.
std::vector<float> biquad_ref(const Biquad& f, const std::vector<float>& x)
{
	// Both histories are rings of two: p marks the newer entry and 1 - p the older one, which the
	// new sample overwrites before p flips.
	float xm[2] = {0, 0};
	float ym[2] = {0, 0};
	int p = 0;
	std::vector<float> y(x.size());
	for (size_t i = 0; i < x.size(); ++i) {
		// The bracketing fixes the order of rounding, and the test compares exactly.
		const float v = (f._b[0] * x[i] + (f._b[1] * xm[p] + f._b[2] * xm[1 - p]))
		                - (f._a[1] * ym[p] + f._a[2] * ym[1 - p]);
		xm[1 - p] = x[i];
		ym[1 - p] = v;
		p = 1 - p;
		y[i] = v;
	}
	return y;
}

}  // namespace

TEST(QuarnelBiquad, AnySplitOfTheSignalGivesTheSameOutput)
{
	std::vector<float> x(301);
	for (size_t i = 0; i < x.size(); ++i) {
		x[i] = std::sin(float(i) * 0.37f) + ((i % 7) == 0 ? 0.5f : 0.0f);
	}

	// Coefficients left as constructed pass the signal through unchanged.
	Biquad fresh;
	std::vector<float> y(x.size());
	fresh.process_block(y.data(), x.data(), int32_t(x.size()));
	EXPECT_EQ(x, y);

	Biquad f;
	f._b[0] = 0.2f;
	f._b[1] = 0.35f;
	f._b[2] = 0.2f;
	f._a[1] = -0.6f;
	f._a[2] = 0.3f;
	const std::vector<float> ref = biquad_ref(f, x);
	for (int block : {1, 2, 3, 64, 301}) {
		// Drops the memory left by the previous block size; otherwise its last samples would leak
		// into the first outputs.
		f.clear_buffers();
		std::vector<float> out(x);  // in place
		for (size_t pos = 0; pos < out.size(); pos += size_t(block)) {
			const int32_t n = int32_t(std::min(size_t(block), out.size() - pos));
			f.process_block(out.data() + pos, out.data() + pos, n);
		}
		EXPECT_EQ(ref, out) << block;
	}
}
