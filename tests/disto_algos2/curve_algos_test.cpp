// Memoryless curves: SmartE, NoizE, Bitcrush, Chastity Belt, Hole,
// Suspender Belt, Valve, at the points their behaviour is defined by.

#include "effect/disto/DistoDspBitCrush.h"
#include "effect/disto/DistoDspChastityBelt.h"
#include "effect/disto/DistoDspCircleWshp.h"
#include "effect/disto/DistoDspHole.h"
#include "effect/disto/DistoDspSuspenderBelt.h"
#include "effect/disto/DistoDspValve.h"
#include "effect/disto/DistoDspVell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct CurveCase {
	float alteration;
	float in;
	float expected;
	float tol;
};

TEST(SmartE, CurveAtItsDefiningPoints)
{
	// At alteration 0 an input of 0.1 gives 0.22 / 1.12, about 0.196, while +-1 map to themselves
	// at each alteration listed. The last row has a tolerance of 0: silence must stay exactly
	// silent.
	const CurveCase cases[] = {
		{0.0f, 0.1f, 0.1f * 2.2f / 1.12f, 1e-6f},
		{0.0f, 1.0f, 1.0f, 1e-6f},
		{0.0f, -1.0f, -1.0f, 1e-6f},
		{0.5f, 1.0f, 1.0f, 1e-6f},
		{0.5f, -1.0f, -1.0f, 1e-6f},
		{1.0f, 1.0f, 1.0f, 1e-6f},
		{1.0f, -1.0f, -1.0f, 1e-6f},
		{0.3f, 0.0f, 0.0f, 0.0f},
	};
	for (const auto& c : cases) {
		DistoDspVell d;
		d.do_set_additional_parameter(c.alteration);
		EXPECT_NEAR(d.do_process_sample_tube(c.in), c.expected, c.tol) << c.alteration << " " << c.in;
	}
	DistoDspVell d;
	d.do_set_additional_parameter(1.0f);
	// c is about -0.89 here, and a small positive input then comes out negative although 1.0 still
	// maps to 1.0.
	EXPECT_FLOAT_EQ(d.get_c(), 2.1f - 2.9899998f);
	EXPECT_LT(d.do_process_sample_tube(0.1f), 0.0f);
	// Large inputs tend to +-1 for every alteration; finite everywhere in [0, 1].
	for (float a = 0.0f; a <= 1.0f; a += 0.125f) {
		d.do_set_additional_parameter(a);
		EXPECT_NEAR(d.do_process_sample_tube(1e6f), 1.0f, 1e-5f);
		for (float v = -5.0f; v <= 5.0f; v += 0.01f) {
			EXPECT_TRUE(std::isfinite(d.do_process_sample_tube(v)));
		}
	}
}

TEST(SmartE, SamplePathAppliesBiasThenGain)
{
	DistoDspVell d;
	d.do_set_additional_parameter(0.0f);
	d.do_set_bias(0.25f);
	d.do_set_pre_gain(2.0f);
	// (0.25 + 0.25) * 2 = 1.0; applying the gain first would give 0.75.
	EXPECT_EQ(d.do_process_sample(0.25f), d.do_process_sample_tube(1.0f));
}

TEST(NoizE, FoldsIntoMinusOneToOne)
{
	// The curve reflects at +-1 and repeats every 4: 1.5 folds back to 0.5, 3.0 reaches -1, and
	// 5.0 is at 1 again.
	const float cases[][2] = {
		{0.5f, 0.5f},
		{1.5f, 0.5f},
		{2.0f, 0.0f},
		{3.0f, -1.0f},
		{5.0f, 1.0f},
		{-1.5f, -0.5f},
		{-2.0f, 0.0f},
		{-3.0f, 1.0f},
		{1.0f, 1.0f},
		{-1.0f, -1.0f},
	};
	DistoDspCircleWshp d;
	for (const auto& c : cases) {
		EXPECT_FLOAT_EQ(d.do_process_sample_tube(c[0]), c[1]) << c[0];
	}
	d.do_set_bias(0.5f);
	d.do_set_pre_gain(2.0f);
	EXPECT_FLOAT_EQ(d.do_process_sample(0.0f), 1.0f);
	EXPECT_FALSE(d.do_has_additional_parameter());
	// Hostile inputs stay in range.
	for (float v : {1e12f, -1e12f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
		const float y = d.do_process_sample_tube(v);
		// Both comparisons are false for a NaN, so this check rejects a NaN output as well.
		EXPECT_TRUE(y >= -1.0f && y <= 1.0f) << v << " -> " << y;
	}
}

TEST(Bitcrush, GridAndClip)
{
	DistoDspBitCrush d;
	d.do_set_additional_parameter(1.0f);
	EXPECT_DOUBLE_EQ(d.get_q(), 1.0);
	// With a grid step of 1, halves round upwards: 0.5 goes to 1 but -0.5 goes to 0. 1.7 would
	// round to 2 and is clipped to 1.
	const float cases[][2] = {
		{-0.5f, 0.0f},
		{0.0f, 0.0f},
		{0.49f, 0.0f},
		{0.5f, 1.0f},
		{1.7f, 1.0f},
		{-0.7f, -1.0f},
		{-3.0f, -1.0f},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(d.do_process_sample_tube(c[0]), c[1]) << c[0];
	}
	d.do_set_additional_parameter(0.5f);
	EXPECT_NEAR(d.get_q(), 1.8962, 1e-4);
	d.do_set_additional_parameter(0.0f);
	for (float v = -1.0f; v <= 1.0f; v += 0.0625f) {
		EXPECT_NEAR(d.do_process_sample_tube(v), v, 1e-7f);
	}
	EXPECT_EQ(d.do_process_sample_tube(3.0f), 1.0f);
	EXPECT_EQ(d.do_process_sample_tube(-3.0f), -1.0f);
}

float tanh_table(float x)
{
	// Filled here so that the helper does not depend on an object having been constructed first.
	// The Hole and Suspender Belt tests take their expected values from this table too.
	DistoDspChastityBelt::Table::init_coef();
	return DistoDspChastityBelt::Table::process_sample(x);
}

TEST(ChastityBelt, MantissaBendBeforeTheTable)
{
	// alteration, input, value handed to the table
	const float cases[][3] = {
		{0.5f, 3.0f, 3.0f},
		{0.5f, -0.3f, -0.3f},
		{0.5f, 1.7f, 1.7f},
		{0.25f, 3.0f, 2.0f},
		{0.25f, -0.75f, -0.5f},
		{0.25f, 1.999f, 1.0f},
		{0.0f, 3.0f, 1.0f},
		{0.0f, 1.25f, 0.75f},
		{0.0f, -0.75f, -0.25f},
		{1.0f, 1.5f, 1.5f},
		{1.0f, 1.25f, 2.0f},
		{1.0f, 1.75f, 1.0f},
	};
	// Sign and exponent are kept and only the mantissa is bent. 3.0 is 1.5 * 2: alteration 0.25
	// flattens the 1.5 to 1, giving 2.0, and alteration 0 mirrors it to 0.5, giving 1.0. At
	// alteration 1 the mantissa falls from 2.0 at 1.25 to 1.0 at 1.75, with 1.5 staying in place.
	for (const auto& c : cases) {
		DistoDspChastityBelt d;
		d.do_set_additional_parameter(c[0]);
		EXPECT_EQ(d.do_process_sample_tube(c[1]), tanh_table(c[2])) << c[0] << " " << c[1];
	}
	DistoDspChastityBelt d;
	d.do_set_additional_parameter(0.0f);
	// 1.999 collapses towards 0 (about 0.001 before the table).
	EXPECT_NEAR(d.do_process_sample_tube(1.999f), tanh_table(0.001f), 1e-4f);
	for (float a : {0.0f, 0.3f, 0.7f, 1.0f}) {
		d.do_set_additional_parameter(a);
		EXPECT_EQ(d.do_process_sample_tube(0.0f), tanh_table(0.0f));
		EXPECT_EQ(d.do_process_sample_tube(-0.0f), tanh_table(0.0f));
	}
	d.do_set_additional_parameter(std::nanf(""));
	EXPECT_TRUE(std::isnan(d.get_k()));  // second form chosen (4a - 2)
}

TEST(Hole, DeadBandRampAndShift)
{
	const float cases[][3] = {
		// alteration, input, value handed to the table
		{0.0f, 0.3f, 0.0f},
		{0.0f, 1.0f, 0.48f},
		{0.0f, -0.5f, -0.51f},
		{0.5f, 0.3f, 0.0f},
		{0.5f, 1.0f, 0.98f},
		{1.0f, 0.5f, 0.98f},
		{1.0f, -0.2f, -0.21f},
	};
	// Beyond the dead band the positive rows fit input + alteration - 0.52, so 1.0 gives 0.48 at
	// alteration 0 and 0.98 at 0.5. Both negative rows move 0.01 away from zero, whatever the
	// alteration.
	for (const auto& c : cases) {
		DistoDspHole d;
		d.do_set_additional_parameter(c[0]);
		EXPECT_NEAR(d.do_process_sample_tube(c[1]), tanh_table(c[2]), 2e-6f) << c[0] << " " << c[1];
	}
	DistoDspHole d;
	d.do_set_additional_parameter(0.5f);
	// The shift alone would give 0.495; the table gets only about 0.25 because 0.515 is still on
	// the ramp.
	EXPECT_NEAR(d.do_process_sample_tube(0.515f), tanh_table(0.25f), 1e-3f);
	// NaN alteration: t = s = 0.5.
	DistoDspHole n;
	n.do_set_additional_parameter(std::nanf(""));
	EXPECT_EQ(n.do_process_sample_tube(0.3f), tanh_table(0.0f));
}

TEST(SuspenderBelt, HalvesTheExponent)
{
	const float cases[][2] = {
		{0.25f, 0.5f},
		{-0.25f, -0.5f},
		{0.0625f, 0.25f},
		{0.125f, 0.375f},
		{0.5f, 0.75f},
		{0.75f, 1.0f},
		{0.0f, 0.0f},
		{1e-38f, 0.0f},
		{-1e-38f, 0.0f},
	};
	// 0.25 is 2^-2 and becomes 2^-1. With an odd exponent the left-over half is added to the
	// mantissa as 0.5: 0.125 is 2^-3 and becomes 1.5 * 2^-2 = 0.375.
	for (const auto& c : cases) {
		const float y = DistoDspSuspenderBelt::shape(c[0]);
		EXPECT_EQ(y, c[1]) << c[0];
		// 1e-38 is below the smallest normal float and is flushed to zero. EXPECT_EQ takes -0 and
		// +0 as equal, so the sign needs its own check.
		if (c[1] == 0.0f) {
			EXPECT_FALSE(std::signbit(y));
		}
	}
	// 0.9 is 1.8 * 2^-1; adding 0.5 to the mantissa carries into the next exponent and gives 1.3.
	// Just below 0.5 the exponent is even and the result is close to 1.0, so the curve drops to
	// 0.75 at 0.5.
	EXPECT_NEAR(DistoDspSuspenderBelt::shape(0.9f), 1.3f, 1e-6f);
	EXPECT_NEAR(DistoDspSuspenderBelt::shape(0.4999999f), 1.0f, 1e-5f);
	DistoDspSuspenderBelt d;
	EXPECT_EQ(d.do_process_sample_tube(0.3f), DistoDspSuspenderBelt::shape(tanh_table(0.3f)));
}

TEST(Valve, LimitFromDriveAndAlteration)
{
	const float cases[][3] = {
		// pre-gain, alteration, L
		{1.0f, 0.0f, 4.0f},
		{1.0f, 1.0f, 1.0f},
		{4.0f, 0.0f, 8.0f},
		{1000.0f, 1.0f, 10.0f},
	};
	// The rows fit 4 * sqrt(gain) at alteration 0 and the cube root of the gain at alteration 1: 4
	// * sqrt(4) = 8, and 1000 gives 10.
	for (const auto& c : cases) {
		DistoDspValve d;
		d.do_set_pre_gain(c[0]);
		d.do_set_additional_parameter(c[1]);
		d.do_update();
		EXPECT_NEAR(d.get_limit(), c[2], 1e-5f * c[2]) << c[0] << " " << c[1];
	}
	DistoDspValve d;
	d.do_set_additional_parameter(0.0f);
	d.do_update();
	typedef DistoDspValve::Table T;
	// Negative input goes straight through the table. From zero upwards the table is driven with x
	// / L and scaled back by L, here with L = 4, so 2.0 reads the table at 0.5.
	EXPECT_EQ(d.do_process_sample_tube(-0.5f), T::process_sample(-0.5f));
	EXPECT_EQ(d.do_process_sample_tube(0.0f), 4.0f * T::process_sample(0.0f));
	EXPECT_EQ(d.do_process_sample_tube(2.0f), 4.0f * T::process_sample(2.0f * 0.25f));
}

}  // namespace
