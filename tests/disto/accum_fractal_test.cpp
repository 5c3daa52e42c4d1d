/*
 * Checks two distortions whose output depends on earlier samples. Both first go through the shared
 * checks, which compare block, in-place and sample processing on fresh objects and look for
 * non-finite output. The later tests feed hand-picked samples to a single object and follow its
 * state, so the order of the calls is part of each expected value. They also pin down which
 * settings take effect at once, which wait for the update and what clearing resets.
 */
#include "DistoConformance.h"

#include "effect/disto/DistoDspAccum.h"
#include "effect/disto/DistoDspFractal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void setup(DistoDspInterface& d)
{
	disto_test::set_controls(d, 0.3f, 0.2f, 2.0f);
}

using disto_test::maker;

}  // namespace

TEST(DynamicalAndAccumulating, PathsAgreeAndStayFinite)
{
	disto_test::expect_paths_agree("Accumulator", maker<DistoDspAccum>(), setup);
	disto_test::expect_paths_agree("Fractal", maker<DistoDspFractal>(), setup);
	disto_test::expect_finite_output("Accumulator", maker<DistoDspAccum>(), setup);
	disto_test::expect_finite_output("Fractal", maker<DistoDspFractal>(), setup);
}

TEST(DistoDspAccum, ConstantInputsFromAClearedState)
{
	DistoDspAccum a;
	a.do_set_additional_parameter(0.0f);
	EXPECT_EQ(a.do_process_sample(0.5f), 0.5f);
	EXPECT_EQ(a.do_process_sample(0.5f), 0.5f);
	a.do_clear_buffers();
	// The output follows changes of the input, and falls are damped at first: 0 to -0.5 adds 0.9 *
	// -0.5 = -0.45. The repeated input changes nothing, so the output stays.
	EXPECT_FLOAT_EQ(a.do_process_sample(-0.5f), -0.45f);
	EXPECT_FLOAT_EQ(a.do_process_sample(-0.5f), -0.45f);
	EXPECT_FALSE(a.do_has_bias());
	EXPECT_TRUE(a.do_has_additional_parameter());
}

TEST(DistoDspAccum, RailsSwitchTheDampedDirection)
{
	DistoDspAccum a;
	a.do_set_additional_parameter(0.0f);
	EXPECT_EQ(a.do_process_sample_tube(1.0f), 1.0f);  // state exactly at +1
	// From now on rises are damped (0.9) and falls pass.
	EXPECT_FLOAT_EQ(a.do_process_sample_tube(1.5f), 1.45f);
	// The fall of 0.5 passes in full: 1.45 - 0.5 = 0.95.
	EXPECT_FLOAT_EQ(a.do_process_sample_tube(1.0f), 0.95f);
	DistoDspAccum b;
	b.do_set_additional_parameter(0.0f);
	b.do_process_sample_tube(-1.0f / 0.9f);  // damped fall to exactly about -1
	b.do_process_sample_tube(-2.0f);
	// Repeating -2 adds nothing, so s is simply the state, about -1 + 0.9 * -0.889 = -1.8.
	const float s = b.do_process_sample_tube(-2.0f);
	EXPECT_LT(s, -1.0f);
	// Below -1: falls damped again, rises pass.
	EXPECT_FLOAT_EQ(b.do_process_sample_tube(-1.0f), s + 1.0f);
}

TEST(DistoDspAccum, SineDriftsBetweenTheRails)
{
	DistoDspAccum a;
	a.do_set_additional_parameter(0.0f);
	a.do_set_sample_freq(96000.0f);  // ignored
	float hi = -10;
	float lo = 10;
	bool reached_top_first = false;
	for (int i = 0; i < 20000; ++i) {
		const float y = a.do_process_sample(0.5f * std::sin(0.01f * i));
		// lo is updated only afterwards, so this asks whether the top was reached before the
		// bottom ever was. Each cycle rises by 1 but falls by 0.9, hence the upward drift.
		if (y >= 1.0f && lo > -1.0f) {
			reached_top_first = true;
		}
		hi = std::max(hi, y);
		lo = std::min(lo, y);
	}
	EXPECT_TRUE(reached_top_first);
	EXPECT_GE(hi, 1.0f);
	EXPECT_LE(lo, -1.0f);
	EXPECT_LT(hi, 1.6f);
	EXPECT_GT(lo, -1.6f);
}

TEST(DistoDspFractal, SilenceSettlesAndDecays)
{
	DistoDspFractal f;
	f.do_set_sample_freq(44100.0f);
	f.do_set_pre_gain(1.0f);
	f.do_set_bias(0.0f);
	f.do_update();
	float y = 0;
	for (int i = 0; i < 44100; ++i) {
		y = f.do_process_sample(0.0f);
	}
	// The state rests at 0.5 while the output fades, so this constant must not reach the output.
	EXPECT_NEAR(f.get_state(), 0.5f, 1e-6f);
	EXPECT_LT(std::fabs(y), 0.01f);
}

TEST(DistoDspFractal, GrowthRateClampsAndLift)
{
	DistoDspFractal f;
	f.do_set_sample_freq(44100.0f);
	f.do_update();
	for (int i = 0; i < 1000; ++i) {
		f.do_process_sample(100.0f);  // r = 4
		EXPECT_GE(f.get_state(), 0.0f);
		EXPECT_LE(f.get_state(), 1.0f);
	}
	for (int i = 0; i < 200; ++i) {
		f.do_process_sample(-100.0f);  // r = 0.1: shrinks, lifted at the next sample
	}
	EXPECT_LT(f.get_state(), 1e-9f);
	EXPECT_GE(f.get_state(), 0.0f);
	EXPECT_TRUE(std::isfinite(f.do_process_sample(std::nanf(""))));
}

TEST(DistoDspFractal, ClearAndIterationCount)
{
	DistoDspFractal f;
	f.do_set_sample_freq(44100.0f);
	f.do_process_sample(0.3f);
	const float mem = f.use_hpf().mem_y;
	f.do_clear_buffers();
	EXPECT_EQ(f.get_state(), 0.5f);
	// Clearing resets the state to 0.5 but leaves the filter's memory alone.
	EXPECT_EQ(f.use_hpf().mem_y, mem);
	// The counts fit 3 + 12 * a with the fraction dropped: 0.5825 gives 9.99 and so 9, which
	// rounding would make 10.
	const struct {
		float a;
		int n;
	} cases[] = {{0.0f, 3}, {1.0f, 15}, {0.5825f, 9}, {0.5f, 9}};
	for (const auto& c : cases) {
		f.do_set_additional_parameter(c.a);
		EXPECT_EQ(f.get_nbr_iter(), c.n) << c.a;
	}
	f.do_set_additional_parameter(std::nanf(""));
	EXPECT_EQ(f.get_nbr_iter(), 0);
}

TEST(DistoDspFractal, PreGainAndBiasWaitForUpdate)
{
	DistoDspFractal a;
	DistoDspFractal b;
	a.do_set_sample_freq(44100.0f);
	b.do_set_sample_freq(44100.0f);
	a.do_set_bias(0.5f);  // offset unchanged until update
	// Both objects get the same samples, so only the bias can separate them later.
	EXPECT_EQ(a.do_process_sample(0.1f), b.do_process_sample(0.1f));
	a.do_update();
	EXPECT_NE(a.do_process_sample(0.1f), b.do_process_sample(0.1f));
}
