#include "effect/dsp/CordovanMutPartZoneSel.h"
#include "effect/dsp/MutatorParamBandFreq.h"
#include "effect/dsp/MutatorParamBias.h"
#include "lib/basic/Subset.h"
#include "lib/rizi/ParamMutatorDefault.h"
#include "lib/rizi/zomi/ParamMutatorDefaultInt.h"
#include "lib/rizi/zomi/PresetMutator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The generator every mutator draws from: x = (x 1103515245 + 12345) AND 2^31 - 1, from 1.
std::vector<float> reference_draws(int n)
{
	std::vector<float> u;
	uint32_t x = 1;
	for (int i = 0; i < n; ++i) {
		x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
		u.push_back(float(double(x) / 2147483647.0));
	}
	return u;
}

TEST(CordMutator, GeneratorFirstStates)
{
	rizi::ParamMutatorDefault mut;
	EXPECT_EQ(mut.get_rnd_state(), 1);
	mut.mutate(0.5f, 0.0f);  // tests and fails: one draw
	EXPECT_EQ(mut.get_rnd_state(), 1103527590);
	mut.mutate(0.5f, 0.0f);
	EXPECT_EQ(mut.get_rnd_state(), 377401575);
	mut.mutate(0.5f, 0.0f);
	EXPECT_EQ(mut.get_rnd_state(), 662824084);
}

TEST(CordMutator, DiscreteProbabilityCurve)
{
	struct Row {
		float amount;
		float p;
	};
	const Row rows[] = {{0.0f, -0.454833984375f}, {0.5f, 0.2057f}, {1.0f, 0.5f}};
	for (const Row& r : rows) {
		EXPECT_NEAR(rizi::ParamMutatorDefaultInt::compute_probability(r.amount), r.p, 1e-4) << r.amount;
	}
	EXPECT_LT(rizi::ParamMutatorDefaultInt::compute_probability(0.2395f), 0.0f);
	EXPECT_GT(rizi::ParamMutatorDefaultInt::compute_probability(0.2397f), 0.0f);
	EXPECT_NEAR(rizi::ParamMutatorDefaultInt::compute_probability(1.0f / 3.0f), 0.099, 1e-3);

	// Below the threshold nothing ever moves.
	rizi::ParamMutatorDefaultInt mut;
	for (int i = 0; i < 1000; ++i) {
		EXPECT_EQ(mut.mutate(0.3f, 2.0f / 9.0f), 0.3f);
	}
}

// Each rule on the generator's first draws, worked out by hand:
// u0 = 0.5138701, u1 = 0.1757413, u2 = 0.3086515 (see GeneratorFirstStates).
TEST(CordMutator, RulesFollowTheirDraws)
{
	const std::vector<float> u = reference_draws(3);
	ASSERT_NEAR(u[0], 0.5138701f, 1e-7);
	ASSERT_NEAR(u[1], 0.1757413f, 1e-7);
	ASSERT_NEAR(u[2], 0.3086515f, 1e-7);
	{
		// Probability 0.7 >= u0: moves by (2 u1 - 1) x amount x step 0.5.
		rizi::ParamMutatorDefault mut;
		EXPECT_NEAR(mut.mutate(0.5f, 1.0f), 0.5f - 0.6485174f * 0.5f, 1e-6);  // 0.1757413
	}
	{
		// Probability 0.5 at full amount: u0 fails; u1 passes and u2 moves the value by
		// (2 u2 - 1) x amount.
		rizi::ParamMutatorDefaultInt mut;
		EXPECT_EQ(mut.mutate(0.5f, 1.0f), 0.5f);
		EXPECT_NEAR(mut.mutate(0.5f, 1.0f), 0.1173030f, 1e-6);
	}
	{
		// Probability 0.35 at half amount: the same draws, half the step.
		MutatorParamBandFreq mut;
		EXPECT_EQ(mut.mutate(0.6f, 0.5f), 0.6f);
		EXPECT_NEAR(mut.mutate(0.6f, 0.5f), 0.4086515f, 1e-6);
	}
	{
		// Bias 0.75 is +0.5 bipolar; s = 2 u1 - 1 = -0.6485174 pulls it by -s^2 = -0.4205748
		// to 0.0794252, whose signed square 0.0063084 is 0.5031542 as a value.
		MutatorParamBias mut;
		EXPECT_NEAR(mut.mutate(0.75f, 1.0f), 0.5031542f, 1e-6);
	}
	{
		// Results outside the range are held at its ends.
		rizi::ParamMutatorDefaultInt mut;
		mut.mutate(0.05f, 1.0f);
		EXPECT_EQ(mut.mutate(0.05f, 1.0f), 0.0f);
	}
}

TEST(CordMutator, BandFreqAtTheTopSeldomMovesAndOnlyDown)
{
	MutatorParamBandFreq mut;
	int moved = 0;
	for (int i = 0; i < 20000; ++i) {
		const float r = mut.mutate(1.0f, 1.0f);
		EXPECT_LE(r, 1.0f);
		moved += (r != 1.0f) ? 1 : 0;
	}
	EXPECT_NEAR(double(moved) / 20000.0, 0.07 * 0.5, 0.01);  // half of the moves go up and clamp to 1
}

TEST(CordMutator, BiasPullsTowardsTheCentre)
{
	// Once its test passes, a value goes through the square law: y^2 keeps its sign.
	MutatorParamBias mut;
	int changed = 0;
	for (int i = 0; i < 5000; ++i) {
		const float r = mut.mutate(0.75f, 1.0f);
		EXPECT_GE(r, 0.0f);
		EXPECT_LE(r, 1.0f);
		changed += (r != 0.75f) ? 1 : 0;
	}
	EXPECT_GT(changed, 4000);
	// Near the centre the probability halves; a result near the centre becomes exactly 0.5.
	MutatorParamBias centre;
	int exact = 0;
	int moved = 0;
	for (int i = 0; i < 20000; ++i) {
		const float r = centre.mutate(0.5f, 1.0f);
		exact += (r == 0.5f) ? 1 : 0;
		moved += (r != 0.5f) ? 1 : 0;
	}
	EXPECT_GT(exact, 10000);
	EXPECT_GT(moved, 5000);
}

TEST(CordMutator, VolumeRuleKeepsToItsRange)
{
	rizi::ParamMutatorDefault vol;
	vol.set_mutation_probability(0.4f);
	vol.set_min_max(0.25f, 0.75f);
	for (int i = 0; i < 2000; ++i) {
		const float hi = vol.mutate(0.9f, 1.0f);
		EXPECT_TRUE(hi == 0.9f || hi <= 0.75f) << hi;
		const float lo = vol.mutate(0.1f, 1.0f);
		EXPECT_TRUE(lo == 0.1f || lo >= 0.25f) << lo;
	}
}

TEST(CordMutator, PresetMutatorVisitsTheRangeInOrderWithSharedRules)
{
	rizi::PresetMutator<100> pm;
	typedef basic::SharedPtr<rizi::ParamMutatorInterface> MutSPtr;
	const MutSPtr shared(new rizi::ParamMutatorDefault);
	for (int i = 0; i < 100; ++i) {
		pm.use_list()._mutator_arr[i] = shared;
	}
	rizi::ProgramSlot src;
	src.set_nbr_param(100);
	for (int i = 0; i < 100; ++i) {
		src[i] = 0.5f;
	}
	rizi::ProgramSlot dst = src;
	dst.set_name("Kept");

	// The same rule object, fed in index order, gives the reference sequence.
	rizi::ParamMutatorDefault ref;
	std::vector<float> expect(100);
	for (int i = 0; i < 100; ++i) {
		expect[size_t(i)] = ref.mutate(0.5f, 1.0f);
	}
	pm.mutate(dst, src, 1.0f);
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(dst[i], expect[size_t(i)]) << i;
	}
	EXPECT_STREQ(dst.get_name(), "Kept");
	EXPECT_EQ(src[0], 0.5f);

	// One value only, from its own rule.
	rizi::ProgramSlot one = src;
	const int32_t state = static_cast<rizi::ParamMutatorBase*>(
							  dynamic_cast<rizi::ParamMutatorDefault*>(shared.get()))
	                          ->get_rnd_state();
	pm.mutate(one, src, 1.0f, 42, 1);
	for (int i = 0; i < 100; ++i) {
		if (i != 42) {
			EXPECT_EQ(one[i], 0.5f);
		}
	}
	EXPECT_NE(dynamic_cast<rizi::ParamMutatorDefault*>(shared.get())->get_rnd_state(), state);

	// Ranges beyond the programs or the list are cut, empty rules skipped.
	rizi::ProgramSlot small;
	small.set_nbr_param(10);
	pm.mutate(small, src, 1.0f, 5, 200);
	pm.use_list()._mutator_arr[3].destroy();
	pm.mutate(small, src, 1.0f, -4, 8);
	pm.mutate(small, src, 1.0f, 0, 0);
}

TEST(CordZones, ZoneTable)
{
	struct Row {
		int zone;
		std::vector<int> idx;
	};
	auto range = [](int a, int b) {
		std::vector<int> v;
		for (int i = a; i <= b; ++i) {
			v.push_back(i);
		}
		return v;
	};
	auto cat = [](std::vector<std::vector<int>> parts) {
		std::vector<int> v;
		for (auto& p : parts) {
			v.insert(v.end(), p.begin(), p.end());
		}
		return v;
	};
	const Row rows[] = {
		{0, range(13, 15)},
		{1, cat({range(16, 18), range(32, 37), range(39, 43)})},
		{2, {32, 33, 39, 40, 41, 49, 50, 56, 57, 58, 66, 67, 73, 74, 75, 83, 84, 90, 91, 92}},
		{3, cat({range(20, 22), range(49, 54), range(56, 60)})},
		{4, cat({range(34, 37), range(51, 54), range(68, 71), range(85, 88)})},
		{5, cat({range(16, 18), range(20, 22), range(24, 26), range(28, 30)})},
		{6, cat({range(24, 26), range(66, 71), range(73, 77)})},
		{7, {42, 43, 59, 60, 76, 77, 93, 94}},
		{8, cat({range(28, 30), range(83, 88), range(90, 94)})},
		{9, {}},
		{-1, {}},
	};
	CordovanMutPartZoneSel sel;
	basic::Subset set;
	set.set_nbr_elt(100);
	for (const Row& r : rows) {
		set.activate_elt(99);  // the zone clears what was there
		sel.get_zone(r.zone, set);
		std::vector<int> got;
		for (set.start(); set.end(); set.next()) {
			got.push_back(int(set.get_cur_pos()));
		}
		EXPECT_EQ(got, r.idx) << "zone " << r.zone;
	}
	for (int band = 1; band <= 4; ++band) {
		sel.get_zone((band == 1) ? 1 : (band == 2) ? 3
		                           : (band == 3)   ? 6
		                                           : 8,
		             set);
		int n = 0;
		for (set.start(); set.end(); set.next()) {
			++n;
		}
		EXPECT_EQ(n, 14);
	}
	// A set for fewer parameters keeps to its size.
	basic::Subset small;
	small.set_nbr_elt(40);
	sel.get_zone(2, small);
	std::vector<int> got;
	for (small.start(); small.end(); small.next()) {
		got.push_back(int(small.get_cur_pos()));
	}
	EXPECT_EQ(got, (std::vector<int>{32, 33, 39}));
}

}  // namespace
