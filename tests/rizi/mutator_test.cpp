/*
 * Compares the mutators with a generator stepped by hand, bit for bit, then checks limits and
 * rates over many calls. Each call to the default mutator draws one number to decide whether to
 * mutate, and a second one for the size of the step if it does. Since the state carries over, both
 * generators must draw in the same order and equally often.
 */
#include "lib/rizi/ParamMutatorConst.h"
#include "lib/rizi/ParamMutatorDefault.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The generator by hand: state' = (state * 1103515245 + 12345) mod 2^32, low 31 bits kept.
struct RefGen {
	uint32_t state = 1;
	float next()
	{
		state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
		// Dividing by 2^31 - 1 gives a range of 0 to 1 with both ends included.
		return float(double(state) / 2147483647.0);
	}
};

TEST(ParamMutator, FirstValuesOfAFreshDefaultMutator)
{
	RefGen ref;
	const float u1 = ref.next();
	EXPECT_NEAR(u1, 0.5139, 1e-4);  // so amount 1 with probability 0.7 mutates
	const float u2 = ref.next();

	rizi::ParamMutatorDefault mut;
	const float v = mut.mutate(0.5f, 1.0f);
	const float expected = ((u2 + u2) - 1.0f) * 1.0f * 0.5f + 0.5f;
	EXPECT_EQ(v, expected);
	// Equal states show that exactly two numbers were drawn.
	EXPECT_EQ(uint32_t(mut.get_rnd_state()), ref.state);
}

TEST(ParamMutator, SequenceMatchesTheReferenceGenerator)
{
	struct Case {
		float amount;
		float weight;
		float prob;
		float lo;
		float hi;
	};
	const Case cases[] = {
		{1.0f, 2.0f, 0.7f, 0.0f, 1.0f},
		{0.3f, 2.0f, 0.7f, 0.0f, 1.0f},
		{1.0f, 4.0f, 1.0f, 0.2f, 0.4f},
		{0.8f, 1.0f, 0.5f, 0.0f, 1.0f},
	};
	for (const Case& c : cases) {
		rizi::ParamMutatorDefault mut;
		mut.set_weight(c.weight);
		mut.set_mutation_probability(c.prob);
		mut.set_min_max(c.lo, c.hi);
		RefGen ref;
		float val = 0.9f;
		for (int i = 0; i < 200; ++i) {
			// Every third step feeds 0.9 again. In the case limited to 0.2..0.4, this also
			// supplies inputs above the range.
			const float in = (i % 3 == 0) ? 0.9f : val;
			float expected = in;
			const float u1 = ref.next();
			// When the gate stays closed, one number is used and the input comes back unclamped.
			if (c.amount * c.prob >= u1) {
				const float u2 = ref.next();
				float v = (u2 + u2) - 1.0f;
				v *= c.amount;
				// Multiply by the reciprocal as written: dividing by the weight could round
				// differently, and the comparison is exact.
				v *= 1.0f / c.weight;
				v += in;
				expected = (v < c.lo) ? c.lo : ((c.hi < v) ? c.hi : v);
			}
			val = mut.mutate(in, c.amount);
			ASSERT_EQ(val, expected) << "step " << i;
		}
	}
}

TEST(ParamMutator, AmountZeroLeavesTheValue)
{
	rizi::ParamMutatorDefault mut;
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(mut.mutate(0.37f, 0.0f), 0.37f);
	}
}

TEST(ParamMutator, ClampsMutatedValuesOnly)
{
	rizi::ParamMutatorDefault mut;
	mut.set_min_max(0.2f, 0.4f);
	mut.set_mutation_probability(1.0f);
	int moved = 0;
	for (int i = 0; i < 300; ++i) {
		const float v = mut.mutate(0.9f, 1.0f);
		// 0.9 lies outside the range, so a mutated value cannot equal it.
		if (v != 0.9f) {
			++moved;
			EXPECT_GE(v, 0.2f);
			EXPECT_LE(v, 0.4f);
		}
	}
	EXPECT_GT(moved, 250);

	// With the default range, 0.9 pushed up by a step close to +0.5 ends at the maximum.
	rizi::ParamMutatorDefault up;
	bool hit_max = false;
	for (int i = 0; i < 2000 && !hit_max; ++i) {
		hit_max = (up.mutate(0.9f, 1.0f) == 1.0f);
	}
	EXPECT_TRUE(hit_max);
}

TEST(ParamMutator, WeightBoundsTheStepAndProbabilityTheRate)
{
	rizi::ParamMutatorDefault mut;
	mut.set_weight(4.0f);
	EXPECT_EQ(mut.get_step_factor(), 0.25f);
	int moved = 0;
	const int n = 10000;
	for (int i = 0; i < n; ++i) {
		const float v = mut.mutate(0.5f, 1.0f);
		EXPECT_LE(std::fabs(v - 0.5f), 0.25f + 1e-6f);
		moved += (v != 0.5f);
	}
	// The expected rate is amount times probability, 1.0 * 0.7.
	EXPECT_NEAR(double(moved) / n, 0.7, 0.03);
}

TEST(ParamMutator, ConstNeverMoves)
{
	rizi::ParamMutatorConst mut;
	EXPECT_EQ(mut.mutate(0.123f, 1.0f), 0.123f);
	// 2.0 comes back unchanged, so this mutator does not clamp either.
	EXPECT_EQ(mut.mutate(2.0f, 0.5f), 2.0f);
}

}  // namespace
