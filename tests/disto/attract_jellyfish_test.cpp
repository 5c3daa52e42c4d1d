/*
 * Checks two distortion processors, first through the shared conformance helpers and then one
 * sample at a time against worked values. The helpers take a maker for the processor and `setup`
 * for its controls, while the direct tests build their own object and read its state through
 * accessors. The order of samples matters in the swing test, because each output continues from
 * the one before. The band test instead overwrites the follower envelopes, so that its expected
 * values do not depend on earlier input.
 */
#include "DistoConformance.h"

#include "effect/disto/DistoDspAttract.h"
#include "effect/disto/DistoDspJellyfish.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void setup(DistoDspInterface& d)
{
	disto_test::set_controls(d, 0.4f, 0.1f, 3.0f);
}

using disto_test::maker;

}  // namespace

TEST(AttractAndJellyfish, PathsAgreeAndStayFinite)
{
	disto_test::expect_paths_agree("Attractor", maker<DistoDspAttract>(), setup);
	disto_test::expect_finite_output("Attractor", maker<DistoDspAttract>(), setup);
	// The Jellyfish block path drives with g*x + g*b (last-bit differences
	// from the sample path), so only its in-place form is compared.
	disto_test::expect_paths_agree("Jellyfish", maker<DistoDspJellyfish>(), setup, false);
	disto_test::expect_finite_output("Jellyfish", maker<DistoDspJellyfish>(), setup);
}

TEST(DistoDspAttract, QuietInputPassesAndSetsTheState)
{
	DistoDspAttract a;
	a.do_set_sample_freq(44100.0f);
	EXPECT_EQ(a.do_process_sample_tube(0.0005f), 0.0005f);
	EXPECT_EQ(a.do_process_sample_tube(-0.0009f), -0.0009f);
}

TEST(DistoDspAttract, ConstantInputSwingsBetweenTheRails)
{
	DistoDspAttract a;
	a.do_set_sample_freq(44100.0f);
	EXPECT_NEAR(a.do_process_sample(3.0f), 15.0f / 13.0f, 1e-5f);
	EXPECT_TRUE(a.is_swinging());
	float prev = 15.0f / 13.0f;
	int steps = 0;
	float y = 0;
	// The output falls by 1/256 per sample until the first rise. That rising sample is counted as
	// well, so the falls are `steps - 1`: 808 / 256 = 3.156 takes 15/13 = 1.154 down to -2.002.
	// The loop has no bound of its own and relies on the swing turning under constant input.
	for (;;) {
		y = a.do_process_sample(3.0f);
		++steps;
		if (y > prev) {
			break;
		}
		EXPECT_NEAR(prev - y, 1.0f / 256, 1e-6f);
		prev = y;
	}
	EXPECT_EQ(steps - 1, 808);
	EXPECT_NEAR(prev, -2.0024f, 1e-3f);
	// A triangle of about 2050 samples per period.
	int up_steps = 1;
	// `up_steps` starts at 1 because the sample that ended the loop above was already the first
	// rise. When this loop breaks, `y` still holds the peak, as the falling sample stays in `v`.
	for (;;) {
		const float v = a.do_process_sample(3.0f);
		if (v < y) {
			break;
		}
		y = v;
		++up_steps;
	}
	EXPECT_NEAR(y, 2.0f, 0.01f);
	EXPECT_NEAR(2 * up_steps, 2050, 10);
	// Input drops to 0: the swing step of that sample runs, then silence.
	const float last = a.do_process_sample(0.0f);
	EXPECT_NE(last, 0.0f);
	EXPECT_FALSE(a.is_swinging());
	EXPECT_EQ(a.do_process_sample(0.0f), 0.0f);
}

TEST(DistoDspAttract, AlterationSetsFollowerTimes)
{
	const struct
	{
		float a;
		float attack;
		float release;
	} cases[] = {{0.0f, 1.0f / 16384, 1.0f / 64}, {0.5f, 1.0f, 1.0f}, {1.0f, 1.0f / 64, 1.0f / 16384}};
	for (const auto& c : cases) {
		DistoDspAttract a;
		a.do_set_additional_parameter(c.a);
		// The tolerance scales with the expected time: a fixed 1e-5 would be about 16% of 1/16384
		// but negligible beside 1.
		EXPECT_NEAR(a.use_env().attack_time, c.attack, c.attack * 1e-5f) << c.a;
		EXPECT_NEAR(a.use_env().release_time, c.release, c.release * 1e-5f) << c.a;
		EXPECT_EQ(a.use_env().hold_time, 0.0f);
	}
}

TEST(DistoDspJellyfish, MirrorsInsideTheBand)
{
	DistoDspJellyfish j;
	// Freeze the followers at lo = 0.2 (fast) and hi = 0.5 (slow).
	for (auto* e : {&j.use_env_fast(), &j.use_env_slow()}) {
		e->attack_coef = 0.0f;
		e->release_coef = 0.0f;
	}
	// The envelopes hold squared levels: 0.04 is 0.2 squared and 0.25 is 0.5 squared.
	j.use_env_fast().envelope = 0.04f;
	j.use_env_slow().envelope = 0.25f;
	// Inside the band the magnitude becomes lo + hi - |x| and the sign is kept: 0.2 + 0.5 - 0.3 =
	// 0.4, and -0.45 gives -0.25.
	EXPECT_FLOAT_EQ(j.do_process_sample_tube(0.3f), 0.4f);
	EXPECT_FLOAT_EQ(j.do_process_sample_tube(-0.45f), -0.25f);
	EXPECT_EQ(j.do_process_sample_tube(0.1f), 0.1f);
	// The upper edge itself passes unchanged; mirroring it would give -0.2.
	EXPECT_EQ(j.do_process_sample_tube(-0.5f), -0.5f);
	EXPECT_EQ(j.do_process_sample_tube(0.7f), 0.7f);
	j.use_env_slow().envelope = 0.0400001f;  // band narrower than 0.0001
	EXPECT_EQ(j.do_process_sample_tube(0.2f), 0.2f);
}

TEST(DistoDspJellyfish, SilencePreGainAndTimeRatio)
{
	DistoDspJellyfish j;
	j.do_set_sample_freq(44100.0f);
	j.do_clear_buffers();
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(j.do_process_sample(0.0f), 0.0f);
	}
	j.use_env_fast().envelope = 0.3f;
	j.use_env_slow().envelope = 0.1f;
	j.do_set_pre_gain(2.0f);
	EXPECT_FLOAT_EQ(j.use_env_fast().envelope, 0.6f);
	EXPECT_FLOAT_EQ(j.use_env_slow().envelope, 0.2f);
	const struct
	{
		float a;
		float ratio;
	} cases[] = {{0.0f, 10.0f}, {0.5f, 99.93f}, {1.0f, 1003.0f}};
	for (const auto& c : cases) {
		j.do_set_additional_parameter(c.a);
		EXPECT_NEAR(j.get_time_ratio(), c.ratio, c.ratio * 2e-3f) << c.a;
		// Only the slow follower is stretched by the ratio: at a = 0 its times are 10 * 0.005 =
		// 0.05, while the fast attack checked after the loop is still 0.005.
		EXPECT_FLOAT_EQ(j.use_env_slow().attack_time, j.get_time_ratio() * 0.005f);
		EXPECT_FLOAT_EQ(j.use_env_slow().release_time, j.get_time_ratio() * 0.005f);
	}
	EXPECT_FLOAT_EQ(j.use_env_fast().attack_time, 0.005f);
}
