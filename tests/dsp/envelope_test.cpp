/*
 * Checks the envelope followers, the RMS detector and the exponential gain section sample by
 * sample and against closed formulas. The peak follower tracks the absolute input, while the RMS
 * follower tracks the squared input with a hold before its release, and its root is taken on
 * output only. The gain section runs toward a target for a computed count and then holds.
 * Shortcuts such as skipping a block are compared with a copy that does the same work in single
 * steps.
 */
#include "lib/dsp/EnvFollowerBase.h"
#include "lib/dsp/EnvFollowerRms.h"
#include "lib/dsp/EnvRCSection.h"
#include "lib/dsp/RmsDetector.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

TEST(EnvFollower, peak_step)
{
	dsp::EnvFollowerBase f;
	float x = 1.0f;
	EXPECT_EQ(0.125f, f.analyse_block(&x, 1));
	// |x| equal to the envelope leaves it unchanged (release branch with d = 0).
	x = -0.125f;
	EXPECT_EQ(0.125f, f.analyse_block(&x, 1));
	float out[3];
	const float in[3] = {0.0f, 0.0f, 2.0f};
	f.process_block(out, in, 3);
	EXPECT_FLOAT_EQ(0.125f * 0.875f, out[0]);
	EXPECT_FLOAT_EQ(0.125f * 0.875f * 0.875f, out[1]);
	EXPECT_EQ(f.envelope, out[2]);
}

TEST(EnvFollower, peak_coefficients_from_times)
{
	dsp::EnvFollowerPeakAR f;
	EXPECT_NEAR(0.02242, f.attack_coef, 1e-5);
	EXPECT_NEAR(0.000756, f.release_coef, 1e-6);
	// A coefficient is 1 - exp(-1 / (time * rate)). The default attack of 1 ms covers 44.1 samples
	// at 44100 Hz and 88.2 after the rate doubles; a time of 0 gives 1, a jump in one step.
	EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f / 44.1f), f.attack_coef);
	f.set_sample_freq(88200.0f);
	EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f / 88.2f), f.attack_coef);
	f.set_attack_time(0.0f);
	EXPECT_EQ(1.0f, f.attack_coef);
}

// The closed-form skip lands where the same constant samples would.
TEST(EnvFollower, skip_constant_block_matches_the_steps)
{
	struct Case {
		float start;
		float x;
		int32_t n;
	};
	// The rows cover a rise, a fall, a negative input whose magnitude equals the envelope, and a
	// single step. In the first, the envelope reaches about 1 - exp(-100 / 44.1) = 0.896.
	const Case cases[] = {{0.0f, 1.0f, 100}, {1.0f, 0.1f, 500}, {0.5f, -0.5f, 10}, {0.2f, 0.9f, 1}};
	for (const Case& c : cases) {
		dsp::EnvFollowerPeakAR a;
		a.envelope = c.start;
		dsp::EnvFollowerPeakAR b = a;
		std::vector<float> in(size_t(c.n), c.x);
		a.analyse_block(in.data(), c.n);
		b.skip_constant_block(c.x, c.n);
		EXPECT_NEAR(a.envelope, b.envelope, 1e-4f) << c.x << " " << c.n;
	}
}

TEST(EnvFollower, denormal_flush_of_the_envelope)
{
	dsp::EnvFollowerBase f;
	f.envelope = -0.0f;
	EXPECT_FALSE(f.check_denormal());
	f.clear_denormal();
	EXPECT_TRUE(f.check_denormal());
	EXPECT_FALSE(std::signbit(f.envelope));
	// A block decaying into denormals ends flushed.
	f.envelope = 1e-37f;
	// Halving 1e-37 leaves the normal float range on the fourth step, yet after 20 steps it would
	// still be about 1e-43 and not zero. The check below therefore passes only if the block
	// flushes the envelope.
	f.release_coef = 0.5f;
	std::vector<float> zeros(20, 0.0f);
	f.analyse_block(zeros.data(), 20);
	EXPECT_TRUE(f.check_denormal());
}

TEST(EnvFollowerRms, hold_then_release)
{
	dsp::EnvFollowerRms f;
	EXPECT_EQ(882, f.hold_len);
	EXPECT_EQ(882, f.hold_cnt);
	EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f / 220.5f), f.attack_coef);
	EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f / 11025.0f), f.release_coef);
	// The mean square gets to about 1 - exp(-1000 / 220.5) = 0.989. It is still rising at the end,
	// so the hold is full when the zeros start, and the later 1.0 counts as a new rise.
	f.constant_block(1.0f, 1000);
	const float top = f.envelope;
	std::vector<float> zeros(882, 0.0f);
	std::vector<float> out(882);
	f.process_block_no_sqrt(out.data(), zeros.data(), 882);
	for (float v : out) {
		ASSERT_EQ(top, v);
	}
	float z = 0.0f;
	// This is silent sample 883, the first after the hold of 882.
	EXPECT_LT(f.analyse_block_no_sqrt(&z, 1), top);
	// A new rise restarts the hold.
	float one = 1.0f;
	f.analyse_block_no_sqrt(&one, 1);
	EXPECT_EQ(882, f.hold_cnt);
}

TEST(EnvFollowerRms, short_attack_jumps_and_one_sample_analysis)
{
	dsp::EnvFollowerRms f;
	// A time shorter than one sample gives a coefficient of exactly 1, where the exponential
	// formula would give about 0.59.
	f.set_attack_time(1.0f / 50000);
	EXPECT_EQ(1.0f, f.attack_coef);
	float x = 0.5f;
	EXPECT_EQ(0.5f, f.analyse_block(&x, 1));
	EXPECT_EQ(0.25f, f.envelope);
	f.set_hold_time(0.01f);
	EXPECT_EQ(441, f.hold_len);
	f.clear_buffers();
	EXPECT_EQ(0.0f, f.envelope);
	EXPECT_EQ(441, f.hold_cnt);
	float out;
	f.process_block(&out, &x, 1);
	EXPECT_EQ(0.5f, out);
}

TEST(RmsDetector, settles_on_the_square_and_ignores_empty_blocks)
{
	dsp::RmsDetector d;
	d.constant_block(0.5f, 44100);
	EXPECT_NEAR(0.25, d.mean_sq, 0.25 * 1e-5);  // unity DC gain up to the float coefficients
	float x = 0.5f;
	EXPECT_NEAR(0.5f, d.analyse_block(&x, 1), 1e-5f);
	const double before = d.mean_sq;
	// A loop that tested its count only after the first step would feed this 3.0.
	d.constant_block(3.0f, 0);
	d.process_block(&x, &x, 0);
	EXPECT_EQ(before, d.mean_sq);
	d.clear_buffers();
	EXPECT_EQ(0.0, d.mean_sq);
	EXPECT_TRUE(d.check_denormal());
	// This is a normal double but lies below the smallest normal float, about 1.18e-38, so the
	// check works to float limits.
	d.mean_sq = 1e-41;
	EXPECT_FALSE(d.check_denormal());
	d.mean_sq = -0.0;
	EXPECT_FALSE(d.check_denormal());
}

TEST(RmsDetector, coefficients_are_the_prewarped_one_pole)
{
	dsp::RmsDetector d;
	const double k = 1.0 / std::tan(PI / double(0.03f * 44100.0f));
	// The tangent takes the analysis time in samples, 0.03 * 44100 = 1323, which gives k of about
	// 421 and b of about 0.00237. A longer time raises k and so lowers b.
	EXPECT_EQ(float(1.0 / (k + 1.0)), d.b);
	EXPECT_EQ(float((1.0 - k) / (k + 1.0)), d.a);
	d.set_analysis_time(0.1f);
	EXPECT_LT(d.b, float(1.0 / (k + 1.0)));
	const std::vector<float> in = noise(100, 2);
	std::vector<float> a(100);
	std::vector<float> b(100);
	dsp::RmsDetector d2 = d;
	d.process_block(a.data(), in.data(), 100);
	d2.process_block_no_sqrt(b.data(), in.data(), 100);
	for (int i = 0; i < 100; ++i) {
		EXPECT_FLOAT_EQ(a[i] * a[i], b[i]);
	}
}

TEST(EnvRCSection, new_section_decays_from_one_to_zero)
{
	dsp::EnvRCSection s;
	// The default factor is 255/256, and 1417 is the smallest n for which (255/256)^n is at most
	// 1/256.
	EXPECT_EQ(1417, s.remaining);
	std::vector<float> out(1500);
	s.process_block(out.data(), 1500);
	EXPECT_EQ(1.0f, out[0]);
	EXPECT_NEAR(255.0 / 256, out[1], 1e-7);
	EXPECT_GT(out[1416], 1.0f / 256);
	EXPECT_LE(out[1417], 1.0f / 256);
	EXPECT_EQ(0, s.remaining);
	// After the count the section holds a value within the tolerance.
	EXPECT_EQ(out[1417], out[1499]);
	EXPECT_LE(std::fabs(out[1499]), 1.0f / 256);
}

TEST(EnvRCSection, start_close_to_the_target_lands_at_once)
{
	struct Case {
		float coef;
		float tol;
		float v;
		int32_t remaining;
	};
	// A start this near the target skips the curve and takes the target value. With a coefficient
	// of 1 no curve could ever arrive, so the count is NEVER, yet the value still lands.
	const Case cases[] = {
		{0.99f, 0.01f, 0.505f, 0},
		{0.99f, 0.01f, 0.49f, 0},
		{1.0f, 0.01f, 0.505f, dsp::EnvRCSection::NEVER},
		{0.99f, 0.1f, 0.54f, 0},  // the 0.05 bound holds even with a wider tolerance
	};
	for (const Case& c : cases) {
		dsp::EnvRCSection s;
		s.setup_and_set_val(0.5f, c.coef, c.tol, c.v);
		EXPECT_EQ(c.remaining, s.remaining) << c.v;
		EXPECT_EQ(0.5f, s.get_val());
		float out[4];
		s.process_block(out, 4);
		EXPECT_EQ(0.5f, out[3]);
	}
	dsp::EnvRCSection s;
	// At 0.06 from the target the start is outside the 0.05 bound, so a curve runs although the
	// tolerance of 0.1 would cover the distance.
	s.setup_and_set_val(0.5f, 0.99f, 0.1f, 0.56f);
	EXPECT_GT(s.remaining, 0);
	EXPECT_NE(0.5f, s.get_val());
}

TEST(EnvRCSection, skip_lands_on_target_while_processing_ends_within_tolerance)
{
	dsp::EnvRCSection a;
	a.setup_and_set_val(0.8f, 0.99f, 0.01f, 0.1f);
	dsp::EnvRCSection b = a;
	// Going 10 samples past the end takes both copies through the finish, where they differ: the
	// skip stores the target, while processing keeps the last curve value.
	const int32_t n = a.remaining + 10;
	std::vector<float> out(size_t(n), 0.0f);
	a.process_block(out.data(), n);
	b.skip_block(n);
	EXPECT_EQ(0.8f, b.get_val());
	EXPECT_NEAR(0.8f, a.get_val(), 0.01f);
	EXPECT_NEAR(0.8f, out.back(), 0.01f);
	// A partial skip follows the same curve as processing.
	dsp::EnvRCSection c;
	c.setup_and_set_val(0.8f, 0.99f, 0.01f, 0.1f);
	dsp::EnvRCSection d = c;
	std::vector<float> tmp(37);
	c.process_block(tmp.data(), 37);
	d.skip_block(37);
	EXPECT_NEAR(c.get_val(), d.get_val(), 1e-5f);
	EXPECT_EQ(c.remaining, d.remaining);
}

TEST(EnvRCSection, setup_starts_from_the_current_output)
{
	dsp::EnvRCSection s;
	std::vector<float> tmp(100);
	s.process_block(tmp.data(), 100);
	const float cur = s.get_val();
	const long cnt = s.setup(1.0f, 0.9f, 0.01f);
	EXPECT_EQ(cnt, s.remaining);
	EXPECT_FLOAT_EQ(cur, s.get_val());
	// The curve aims beyond the target of 1 so that it gets there after a finite count.
	EXPECT_EQ(1.01f, s.base);
	// A fourth argument sets the count directly.
	s.setup(0.0f, 0.9f, 0.01f, 5);
	EXPECT_EQ(5, s.remaining);
	// Multiplying form scales the buffer by the same curve.
	dsp::EnvRCSection a;
	dsp::EnvRCSection b;
	std::vector<float> curve(50);
	std::vector<float> buf(50, 2.0f);
	a.process_block(curve.data(), 50);
	b.process_block_mul(buf.data(), 50);
	for (int i = 0; i < 50; ++i) {
		EXPECT_EQ(2.0f * curve[i], buf[i]);
	}
}

TEST(EnvRCSection, block_split_invariance)
{
	auto run = [](const std::vector<int32_t>& parts) {
		dsp::EnvRCSection s;
		// The decay ends well before sample 2000, so the splits cut both the curve and the held
		// part.
		s.setup_and_set_val(0.3f, 0.995f, 0.01f, 1.0f);
		std::vector<float> out;
		for (int32_t n : parts) {
			std::vector<float> b(static_cast<size_t>(n));
			s.process_block(b.data(), n);
			out.insert(out.end(), b.begin(), b.end());
		}
		return out;
	};
	const std::vector<float> whole = run({2000});
	for (unsigned seed = 1; seed <= 3; ++seed) {
		const std::vector<float> split = run(random_split(2000, seed, 300));
		for (size_t i = 0; i < whole.size(); ++i) {
			// The offset is stored as a float between blocks.
			ASSERT_NEAR(whole[i], split[i], 1e-6f) << i;
		}
	}
}
