// Split frequencies sorted, active bands counted, volumes balanced to a geometric mean of 1,
// the weighted pan mean removed.
#include "effect/dsp/PresetConsistency.h"
#include "lib/rizi/ProgramSlot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The volume curve runs over ln(1..100), so dividing by ln 100 brings its top, volume 10, to
// exactly 1.
const double LN_100 = std::log(100.0);

// Volume 0 gives log(1) = 0 and volume 10 gives log(100) / LN_100 = 1; volume 1 lands near 0.519.
// The tests can therefore state volumes in plain units and compare the two ends exactly.
float vol_to_n(double v) { return float(std::log(1 + v / 10 * 99) / LN_100); }
double n_to_vol(float n) { return (std::exp(double(n) * LN_100) - 1) / 99 * 10; }

// Every band starts neutral: volume 1, centred pan, middle shape and no body. The splits at 13 to
// 15 are left at the common 0.3, so a test that depends on band widths has to set them itself.
rizi::ProgramSlot make_prog()
{
	rizi::ProgramSlot prog;
	prog.set_nbr_param(100);
	for (int i = 0; i < 100; ++i) {
		prog[i] = 0.3f;
	}
	for (int b = 0; b < 4; ++b) {
		prog[PresetConsistency::index_volume(b)] = vol_to_n(1.0);
		prog[PresetConsistency::index_pan(b)] = 0.5f;
		prog[PresetConsistency::index_shape(b)] = 0.5f;
		prog[PresetConsistency::index_body(b)] = 0.0f;
	}
	return prog;
}

// The program is corrected in place, while the band count and weights are read from pc afterwards.
// The same pc may check several programs in a row, each check replacing the settings of the last.
void check(PresetConsistency& pc, rizi::ProgramSlot& prog)
{
	rizi::PresetConsistencyInterface& itf = pc;
	itf.check_preset(prog);
}

}  // namespace

TEST(PresetConsistency, SplitsAreSortedAndActiveBandsCounted)
{
	// A split at 1.0 closes the bands above it, so the active count is one more than the number of
	// splits below 1.0: {1.0, 0.3, 1.0} sorts to one such split and gives 2.
	const struct {
		float in[3];
		float out[3];
		int active;
	} cases[] = {
		{{0.8f, 0.2f, 0.5f}, {0.2f, 0.5f, 0.8f}, 4},
		{{1.0f, 0.3f, 1.0f}, {0.3f, 1.0f, 1.0f}, 2},
		{{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1},
		{{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, 4},
	};
	for (const auto& c : cases) {
		rizi::ProgramSlot prog = make_prog();
		for (int s = 0; s < 3; ++s) {
			prog[13 + s] = c.in[s];
		}
		PresetConsistency pc;
		check(pc, prog);
		EXPECT_EQ(c.active, pc.use_settings()._nbr_active_bands);
		for (int s = 0; s < 3; ++s) {
			// Exact comparison holds because sorting only moves values and does no arithmetic on
			// them.
			EXPECT_EQ(c.out[s], prog[13 + s]);
		}
	}
}

TEST(PresetConsistency, ActiveVolumesGetGeometricMeanOne)
{
	rizi::ProgramSlot prog = make_prog();
	prog[13] = 0.3f;  // two active bands
	prog[14] = 1.0f;
	prog[15] = 1.0f;
	prog[PresetConsistency::index_volume(0)] = vol_to_n(2.0);
	prog[PresetConsistency::index_volume(1)] = vol_to_n(8.0);
	prog[PresetConsistency::index_volume(2)] = vol_to_n(5.0);
	prog[PresetConsistency::index_volume(3)] = vol_to_n(0.0);
	PresetConsistency pc;
	check(pc, prog);
	// The two active volumes 2 and 8 have the geometric mean sqrt(16) = 4, and dividing by it
	// gives 0.5 and 2.
	EXPECT_NEAR(0.5, n_to_vol(prog[PresetConsistency::index_volume(0)]), 1e-5);
	EXPECT_NEAR(2.0, n_to_vol(prog[PresetConsistency::index_volume(1)]), 1e-5);
	EXPECT_NEAR(5.0, n_to_vol(prog[PresetConsistency::index_volume(2)]), 1e-5);  // inactive: kept
	EXPECT_EQ(0.0f, prog[PresetConsistency::index_volume(3)]);

	// A silent active band stays silent and is left out of the product.
	rizi::ProgramSlot prog2 = make_prog();
	prog2[13] = 0.3f;
	prog2[14] = 0.6f;
	prog2[15] = 1.0f;
	prog2[PresetConsistency::index_volume(0)] = vol_to_n(0.0);
	prog2[PresetConsistency::index_volume(1)] = vol_to_n(4.0);
	prog2[PresetConsistency::index_volume(2)] = vol_to_n(1.0);
	check(pc, prog2);
	EXPECT_EQ(0.0f, prog2[PresetConsistency::index_volume(0)]);
	// The silent band is left out of the product but still counts in the root: three active bands
	// give 4^(-1/3), about 0.63, not 4^(-1/2). The volumes end near 2.52 and 0.63.
	const float g = std::pow(4.0f, -1.0f / 3.0f);
	EXPECT_NEAR(4.0 * g, n_to_vol(prog2[PresetConsistency::index_volume(1)]), 1e-5);
	EXPECT_NEAR(1.0 * g, n_to_vol(prog2[PresetConsistency::index_volume(2)]), 1e-5);

	// Beyond 10 the stored value is 1.
	rizi::ProgramSlot prog3 = make_prog();
	prog3[13] = 0.3f;
	prog3[14] = 1.0f;
	prog3[15] = 1.0f;
	prog3[PresetConsistency::index_volume(0)] = vol_to_n(10.0);
	prog3[PresetConsistency::index_volume(1)] = vol_to_n(0.05);
	check(pc, prog3);
	// g = (10 x 0.05)^(-1/2) = sqrt(2): band 1 asks for 14.1, stored as the top of the range.
	EXPECT_EQ(1.0f, prog3[PresetConsistency::index_volume(0)]);
}

TEST(PresetConsistency, WeightsAreWidthsOfUnitLengthWhenShapeIsNeutral)
{
	rizi::ProgramSlot prog = make_prog();
	prog[13] = 0.2f;
	prog[14] = 0.5f;
	prog[15] = 0.9f;
	PresetConsistency pc;
	check(pc, prog);
	// Widths are the gaps between 0, the sorted splits and 1: 0.2, 0.5 - 0.2, 0.9 - 0.5 and 1 -
	// 0.9. Their squares sum to 0.30, so the first weight is 0.2 / 0.548, about 0.365.
	const double w[4] = {0.2, 0.3, 0.4, 0.1};
	const double len = std::sqrt(0.04 + 0.09 + 0.16 + 0.01);
	for (int b = 0; b < 4; ++b) {
		EXPECT_NEAR(w[b] / len, pc.use_settings()._weight_arr[b], 1e-6) << b;
	}
	// Body 1 and shape 0 (fully "Phat") double a band's weight before the normalisation.
	rizi::ProgramSlot prog2 = prog;
	prog2[13] = 0.2f;
	prog2[14] = 0.5f;
	prog2[15] = 0.9f;
	prog2[PresetConsistency::index_shape(0)] = 0.0f;
	prog2[PresetConsistency::index_body(0)] = 1.0f;
	check(pc, prog2);
	// Doubling the first width from 0.2 to 0.4 turns its square from 0.04 into 0.16. The length
	// changes with it, so the other three weights shrink although their bands did not change.
	const double len2 = std::sqrt(0.16 + 0.09 + 0.16 + 0.01);
	EXPECT_NEAR(0.4 / len2, pc.use_settings()._weight_arr[0], 1e-6);
}

TEST(PresetConsistency, PansLoseTheirWeightedMean)
{
	rizi::ProgramSlot prog = make_prog();
	prog[13] = 0.5f;  // two bands of equal width
	prog[14] = 1.0f;
	prog[15] = 1.0f;
	PresetConsistency pc;
	check(pc, prog);
	EXPECT_EQ(0.5f, prog[PresetConsistency::index_pan(0)]);  // centred stays centred
	EXPECT_EQ(0.5f, prog[PresetConsistency::index_pan(1)]);

	prog[PresetConsistency::index_pan(0)] = 1.0f;  // R 100
	prog[PresetConsistency::index_pan(1)] = 0.75f;  // R 50
	check(pc, prog);
	// Weights 1/sqrt2 each: S = (1 + 0.5)/sqrt2; pans become 1 - S/sqrt2 = 0.25 and -0.25.
	EXPECT_NEAR(0.625, prog[PresetConsistency::index_pan(0)], 1e-6);
	// Pan -0.25 on the -1..1 scale is stored as (-0.25 + 1) / 2 = 0.375.
	EXPECT_NEAR(0.375, prog[PresetConsistency::index_pan(1)], 1e-6);

	// A correction beyond the range is stored outside 0..1.
	rizi::ProgramSlot wide = make_prog();
	wide[13] = 0.95f;
	wide[14] = 1.0f;
	wide[15] = 1.0f;
	wide[PresetConsistency::index_pan(0)] = 1.0f;
	wide[PresetConsistency::index_pan(1)] = 0.0f;
	check(pc, wide);
	// Widths 0.95 and 0.05 give weights of about 0.999 and 0.053, hence S of about 0.946. The
	// second pan becomes -1 - 0.946 x 0.053, about -1.05, stored near -0.025; a clamp to 0 would
	// fail here.
	EXPECT_LT(wide[PresetConsistency::index_pan(1)], 0.0f);
}

TEST(PresetConsistency, FastExp2IsExactAtWholeNumbersAndClose)
{
	EXPECT_EQ(0.5f, PresetConsistency::fast_exp2(-1.0f));
	EXPECT_EQ(1.0f, PresetConsistency::fast_exp2(0.0f));
	EXPECT_EQ(2.0f, PresetConsistency::fast_exp2(1.0f));
	// The step 0.125 is exact in binary, so the loop reaches 1.0 itself and tests both ends.
	for (float x = -1.0f; x <= 1.0f; x += 0.125f) {
		EXPECT_NEAR(std::exp2(x), PresetConsistency::fast_exp2(x), 0.01) << x;
	}
	EXPECT_EQ(1.0f, PresetConsistency::fast_exp2(std::nanf("")));
}

TEST(PresetConsistency, ShortProgramsAreLeftAlone)
{
	// 13 values stop just before the first split at index 13, while 99 is one short of a full
	// program.
	for (int n : {0, 13, 95, 99}) {
		rizi::ProgramSlot prog;
		prog.set_nbr_param(n);
		for (int i = 0; i < n; ++i) {
			// Falling values put the three splits in the wrong order, so a sort run on a program
			// that has them would show up.
			prog[i] = 0.9f - 0.001f * float(i);
		}
		const rizi::ProgramSlot before(prog);
		PresetConsistency pc;
		check(pc, prog);
		ASSERT_EQ(n, prog.get_nbr_param());
		for (int i = 0; i < n; ++i) {
			EXPECT_EQ(before[i], prog[i]) << n << " " << i;
		}
	}
}
