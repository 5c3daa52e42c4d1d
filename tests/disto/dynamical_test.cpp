/*
 * Checks three processors that move by their own dynamics rather than by a fixed curve alone. A
 * table runs them through the shared conformance helpers, then separate tests follow position,
 * speed, attractor and interval state from sample to sample. Sample rate and alteration are set
 * before the first sample, since the expected speeds, gravity and interval lengths are derived
 * from them. Several tests feed two objects different input to show which part of the state does
 * not depend on it.
 */
#include "DistoConformance.h"

#include "effect/disto/DistoDspBounce.h"
#include "effect/disto/DistoDspRandWalk.h"
#include "effect/disto/DistoDspZippy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void setup(DistoDspInterface& d)
{
	disto_test::set_controls(d, 0.4f, 0.1f, 3.0f);
}

using disto_test::maker;

}  // namespace

TEST(DynamicalAlgorithms, PathsAgreeAndStayFinite)
{
	const struct
	{
		const char* name;
		disto_test::Maker make;
	} algos[] = {
		{"Bounce", maker<DistoDspBounce>()},
		{"Zippy", maker<DistoDspZippy>()},
		{"Random Walk", maker<DistoDspRandWalk>()},
	};
	for (const auto& a : algos) {
		disto_test::expect_paths_agree(a.name, a.make, setup);
		disto_test::expect_finite_output(a.name, a.make, setup);
	}
}

TEST(DistoDspBounce, RestsOnSilenceAndJumpsOnAStep)
{
	DistoDspBounce b;
	b.do_set_sample_freq(44100.0f);
	b.do_set_additional_parameter(0.5f);
	for (int i = 0; i < 100; ++i) {
		// Silence is compared with the table's own value at 0, so the test holds even if the table
		// does not map 0 to exactly 0.
		EXPECT_EQ(b.do_process_sample(0.0f), DistoDspBounce::Table::process_sample(0.0f));
	}
	b.do_process_sample(1.0f);
	// A step from rest puts the position on the input and takes the size of the jump as speed. The
	// next sample adds that speed, 1 + 1 = 2, and the speed is then cut to 2000 / 44100, about
	// 0.045.
	EXPECT_EQ(b.get_pos(), 1.0f);
	EXPECT_EQ(b.get_speed(), 1.0f);
	const float y = b.do_process_sample(1.0f);
	EXPECT_EQ(b.get_pos(), 2.0f);
	EXPECT_EQ(y, DistoDspBounce::Table::process_sample(2.0f));
	EXPECT_FLOAT_EQ(b.get_speed(), 2000.0f / 44100.0f);
	// It climbs, then falls back onto the input.
	float top = 0;
	// 200000 samples are about 4.5 seconds at 44100 Hz, long enough for the bounces to die out
	// before the final position is checked.
	for (int i = 0; i < 200000; ++i) {
		b.do_process_sample(1.0f);
		top = std::max(top, b.get_pos());
	}
	EXPECT_GT(top, 2.0f);
	EXPECT_NEAR(b.get_pos(), 1.0f, 1e-3f);
}

TEST(DistoDspBounce, StaysBetweenInputAndCeiling)
{
	DistoDspBounce b;
	b.do_set_sample_freq(44100.0f);
	b.do_set_additional_parameter(0.0f);
	const auto in = disto_test::make_signal(20000, 15.0f);
	for (float x : in) {
		const float y = b.do_process_sample(x);
		EXPECT_GE(b.get_pos(), x);
		EXPECT_LE(b.get_pos(), x + 20.0f);
		// From position 8 upwards the output must be exactly the table's end value. The ceiling of
		// input + 20 lets the position go well past that point.
		if (b.get_pos() >= 8.0f) {
			EXPECT_EQ(y, DistoDspBounce::Table::_val_plus_inf);
		}
	}
	// At alteration 0 this is 50000 / 44100², about 2.57e-5 per sample squared, so the tolerance
	// has to be as small as 1e-9.
	EXPECT_NEAR(b.get_gravity(), 5000000.0f * 0.01f / (44100.0f * 44100.0f), 1e-9f);
}

TEST(DistoDspZippy, SilenceGivesSilenceWhileTheAttractorRuns)
{
	DistoDspZippy z;
	z.do_set_sample_freq(44100.0f);
	z.do_set_additional_parameter(0.5f);
	z.do_clear_buffers();
	const float z0 = z.get_lorenz_z();
	for (int i = 0; i < 1000; ++i) {
		EXPECT_EQ(z.do_process_sample(0.0f), 0.0f);
	}
	EXPECT_NE(z.get_lorenz_z(), z0);
	// Two objects cleared together follow the same trajectory, whatever the input.
	DistoDspZippy a;
	DistoDspZippy b;
	for (auto* d : {&a, &b}) {
		d->do_set_sample_freq(44100.0f);
		d->do_set_additional_parameter(0.7f);
		d->do_clear_buffers();
	}
	const auto in = disto_test::make_signal(500, 1.0f);
	for (float x : in) {
		a.do_process_sample(x);
		// The second object gets the input inverted and scaled. Equal z at the end therefore shows
		// that the input does not feed back into the attractor.
		b.do_process_sample(-x * 0.3f);
	}
	EXPECT_EQ(a.get_lorenz_z(), b.get_lorenz_z());
}

TEST(DistoDspZippy, SubStepsPerSample)
{
	const struct
	{
		float a;
		int n;
		float step;
	} cases[] = {{1.0f, 5, 0.02f}, {0.5f, 1, 0.01f}, {0.0f, 1, 0.001f}};
	for (const auto& c : cases) {
		DistoDspZippy z;
		z.do_set_sample_freq(44100.0f);
		z.do_set_additional_parameter(c.a);
		EXPECT_EQ(z.get_nbr_steps(), c.n) << c.a;
		EXPECT_NEAR(z.get_lorenz_step(), c.step, c.step * 1e-5f) << c.a;
	}
}

TEST(DistoDspRandWalk, FirstOutputsAndSharedIntervals)
{
	DistoDspRandWalk r;
	r.do_set_sample_freq(44100.0f);
	r.do_set_additional_parameter(0.25f);
	EXPECT_EQ(r.do_process_sample(0.5f), 0.0f);
	const int32_t len1 = r.get_len();
	const float shaped = DistoDspRandWalk::Table::process_sample(0.5f);
	const float second = r.do_process_sample(0.5f);
	// The walk runs in a straight line from 0 to the shaped input over `len1` samples, so the
	// second output is one `len1`-th of the way. With a length of 1 it lands on the target at
	// once, which is why the upper bound below is inclusive.
	EXPECT_FLOAT_EQ(second, shaped / static_cast<float>(len1));
	EXPECT_GT(second, 0.0f);
	EXPECT_LE(second, shaped);
	// Left and right objects draw the same interval lengths.
	DistoDspRandWalk a;
	DistoDspRandWalk b;
	for (auto* d : {&a, &b}) {
		d->do_set_sample_freq(44100.0f);
		d->do_set_additional_parameter(0.3f);
	}
	for (int i = 0; i < 2000; ++i) {
		a.do_process_sample(0.5f * std::sin(0.01f * i));
		b.do_process_sample(-0.9f);
		// The inputs differ on purpose: the lengths must come from the random draws alone.
		// `ASSERT` stops at the first mismatch instead of reporting up to 2000 of them.
		ASSERT_EQ(a.get_len(), b.get_len()) << i;
	}
	EXPECT_FALSE(a.do_has_bias());
}

TEST(DistoDspRandWalk, FullAlterationFollowsOneSampleLate)
{
	DistoDspRandWalk r;
	r.do_set_sample_freq(44100.0f);
	r.do_set_additional_parameter(1.0f);
	EXPECT_NEAR(r.get_mean_len(), 44100.0f / 256000.0f, 1e-6f);
	const auto in = disto_test::make_signal(1000, 1.0f);
	int follow = 0;
	float prev_shaped = 0;
	for (size_t i = 0; i < in.size(); ++i) {
		const float y = r.do_process_sample(in[i]);
		// The mean length is about 0.17 samples, so most intervals last one sample and the output
		// reaches the previous shaped input. Longer intervals can still be drawn, hence more than
		// 900 matches out of 999 rather than all of them.
		if (i > 0 && std::fabs(y - prev_shaped) < 1e-6f) {
			++follow;
		}
		prev_shaped = DistoDspRandWalk::Table::process_sample(in[i]);
	}
	EXPECT_GT(follow, 900);
}
