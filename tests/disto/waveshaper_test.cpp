/*
 * Checks the processors that combine a lookup table with a small formula: plain shaping, hard
 * clipping with a shaped overshoot, cubing and squaring. All of them are built as
 * DistoDspInterface objects for the shared conformance checks, and then single samples are
 * compared with direct table lookups or fixed numbers. The tests also pin down when a control
 * acts: DistoDspWshp recomputes its effective bias in do_update, while its new pre-gain acts at
 * once.
 */
#include "DistoConformance.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoDspCube.h"
#include "effect/disto/DistoDspHardClip.h"
#include "effect/disto/DistoDspSquare.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/InterpFncFinite.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

template <int N, class F>
using T = dsp::InterpFncFinite<N, F>;

typedef DistoDspWshp<T<32, DistType::FncTubeLog>> SoftClip;
typedef DistoDspWshp<T<128, DistType::FncTubeInv>> Harder;
typedef DistoDspWshp<T<64, DistType::FncTubeAtan>> Stronger;
typedef DistoDspWshp<T<12, DistType::FncTubeTarn>> Crest;
typedef DistoDspWshp<T<12, DistType::FncTubeAsym1>> Hollowed;
typedef DistoDspWshp<T<12, DistType::FncTubeAsym3>> Lopsided;
typedef DistoDspWshp<T<32, DistType::FncTarn1>> Sastrugi;
typedef DistoDspWshp<T<4, DistType::FncPunch>> Puncher;
typedef DistoDspHardClip<T<15, DistType::FncTubeAsym2>> Antipole;
// Same table as Vacuum below, but used here by the clipper; the surrounding formula makes the two
// differ.
typedef DistoDspHardClip<T<32, DistType::FuncLowDist>> RottenLuck;
typedef DistoDspWshp<T<32, DistType::FuncLowDist>> Vacuum;
typedef DistoDspCube<T<64, DistType::FncTubeAtan>> Cubic;
typedef DistoDspWshp<T<32, DistType::FuncAbs>> Rectifier;
typedef DistoDspSquare<T<64, DistType::FncTubeAtan>> Squared;

// Pairs a label for failure messages with a factory, so that a check can ask for as many fresh,
// independent objects as it needs.
struct Named {
	const char* name;
	disto_test::Maker make;
};

template <class C>
Named named(const char* n)
{
	return Named{n, [] { return std::unique_ptr<DistoDspInterface>(new C); }};
}

std::vector<Named> all_shapers()
{
	return {named<SoftClip>("Soft Clip"), named<Harder>("Harder"),
	        named<Stronger>("Stronger"), named<Crest>("Crest"),
	        named<Hollowed>("Hollowed"), named<Lopsided>("Lopsided"),
	        named<Sastrugi>("Sastrugi"), named<Puncher>("Puncher"),
	        named<Antipole>("Antipole"), named<RottenLuck>("Rotten Luck"),
	        named<Vacuum>("Vacuum"), named<Cubic>("Cubic"),
	        named<Rectifier>("Rectifier"), named<Squared>("Squared")};
}

// Sets the controls first and updates last, so values derived from several of them are computed
// from the final set. Types without the alteration control ignore it.
void typical_setup(DistoDspInterface& d)
{
	d.do_set_additional_parameter(0.3f);
	d.do_set_bias(0.2f);
	d.do_set_pre_gain(3.0f);
	d.do_set_sample_freq(44100.0f);
	d.do_update();
}

}  // namespace

TEST(TableWaveshapers, BlockSampleAndInPlacePathsAgree)
{
	for (const auto& s : all_shapers()) {
		disto_test::expect_paths_agree(s.name, s.make, typical_setup);
	}
}

TEST(TableWaveshapers, FiniteOutputOnSilenceFullScaleAndNoise)
{
	for (const auto& s : all_shapers()) {
		disto_test::expect_finite_output(s.name, s.make, typical_setup);
	}
}

TEST(TableWaveshapers, ZeroLengthBlockLeavesDestinationAlone)
{
	Harder w;
	Cubic c;
	Squared q;
	for (DistoDspInterface* d : std::initializer_list<DistoDspInterface*>{&w, &c, &q}) {
		float src = 0.5f;
		float dst = 42.0f;
		d->do_process_block(&dst, &src, 0);
		// 42 is a marker that would be lost if a zero length still wrote one sample.
		EXPECT_EQ(dst, 42.0f);
	}
}

TEST(DistoDspWshp, DriveAndBias)
{
	Harder w;
	typedef T<128, DistType::FncTubeInv> F;
	w.do_update();
	for (float x : {-2.0f, -0.3f, 0.0f, 0.7f, 5.0f}) {
		// With the default drive and bias the normal path adds nothing, so it must equal the tube
		// path bit for bit.
		EXPECT_EQ(w.do_process_sample(x), w.do_process_sample_tube(x));
	}
	// Bias 0.5, pre-gain 4: shapes 4x + 1 (bias enters as b*sqrt(g)).
	w.do_set_bias(0.5f);
	w.do_set_pre_gain(4.0f);
	w.do_update();
	// The stored form is b / sqrt(g) = 0.5 / 2 = 0.25. It is added before the gain, so 4 * (x +
	// 0.25) = 4x + 1.
	EXPECT_FLOAT_EQ(w.get_effective_bias(), 0.25f);
	for (float x : {-1.0f, -0.25f, 0.0f, 0.3f}) {
		EXPECT_FLOAT_EQ(w.do_process_sample(x), F::process_sample(4 * x + 1)) << x;
	}
}

TEST(DistoDspWshp, EffectiveBiasWaitsForUpdateAndSameValueRaisesNoFlag)
{
	Harder w;
	w.do_set_bias(0.5f);
	w.do_set_pre_gain(1.0f);
	w.do_update();
	EXPECT_FLOAT_EQ(w.get_effective_bias(), 0.5f);
	// Raises the flag but leaves the effective bias computed for a gain of 1 in place until the
	// update.
	w.do_set_pre_gain(4.0f);
	EXPECT_TRUE(w.is_update_pending());
	EXPECT_FLOAT_EQ(w.get_effective_bias(), 0.5f);
	// New gain acts at once with the old effective bias.
	typedef T<128, DistType::FncTubeInv> F;
	// Until the update the shaper sees (0 + 0.5) * 4 = 2; afterwards it would see (0 + 0.25) * 4 =
	// 1.
	EXPECT_FLOAT_EQ(w.do_process_sample(0.0f), F::process_sample(0.5f * 4.0f));
	w.do_update();
	w.do_set_pre_gain(4.0f);
	w.do_set_bias(0.5f);
	EXPECT_FALSE(w.is_update_pending());
	// NaN is unequal to every stored value, so it counts as a change.
	w.do_set_bias(std::nanf(""));
	EXPECT_TRUE(w.is_update_pending());
}

TEST(DistoDspWshp, EndValuesForHugeInputs)
{
	// A generic lambda, because each caller passes a temporary of a different type.
	auto check = [](auto&& w, float lo, float hi) {
		w.do_update();
		EXPECT_FLOAT_EQ(w.do_process_sample(-1000.0f), lo);
		EXPECT_FLOAT_EQ(w.do_process_sample(1000.0f), hi);
	};
	check(SoftClip(), -3.4965076f, 3.4965076f);
	check(Harder(), -0.99224806f, 0.99224806f);
	// This curve ends lower on the right than on the left, so the signs are swapped.
	check(Puncher(), 0.7568025f, -0.7568025f);
	check(Rectifier(), 32.0f, 32.0f);
	check(Hollowed(), -2.4424441f, 1.0f);
}

TEST(DistoDspHardClip, PassesInsideUnitAndClipsBeyond)
{
	Antipole a;
	// Steps of 0.125 are exact in float, so both limits, -1 and 1, are tested and must still pass
	// unchanged.
	for (float x = -1.0f; x <= 1.0f; x += 0.125f) {
		EXPECT_EQ(a.do_process_sample(x), x);
	}
	// NaN is neither clipped nor sent through the table.
	EXPECT_TRUE(std::isnan(a.do_process_sample(std::nanf(""))));
	// The alteration sets what happens to the part beyond 1: 0 lets it rise, 0.5 holds it flat and
	// 1 folds it back.
	a.do_set_additional_parameter(0.5f);  // flat clip
	for (float x : {1.01f, 3.0f, 100.0f}) {
		EXPECT_FLOAT_EQ(a.do_process_sample(x), 1.0f);
		EXPECT_FLOAT_EQ(a.do_process_sample(-x), -1.0f);
	}
	a.do_set_additional_parameter(1.0f);  // folds back towards 1 + F(-inf) ~ 0
	EXPECT_NEAR(a.do_process_sample(1000.0f), 0.0f, 1e-6f);
	a.do_set_additional_parameter(0.0f);  // keeps rising towards 2
	// 1 plus the table's upper end of about 1 gives 2, mirrored for negative inputs.
	EXPECT_NEAR(a.do_process_sample(1000.0f), 2.0f, 1e-4f);
	EXPECT_NEAR(a.do_process_sample(-1000.0f), -2.0f, 1e-4f);
	// The bias is used at a quarter.
	Antipole b;
	b.do_set_bias(1.0f);
	// 0.5 + 1 / 4 = 0.75, still inside the range that passes. No do_update comes before it, so
	// this bias acts at once.
	EXPECT_FLOAT_EQ(b.do_process_sample(0.5f), 0.75f);
	EXPECT_TRUE(b.do_has_additional_parameter());
}

TEST(DistoDspCubeAndSquare, SignsAndIgnoredAlteration)
{
	Cubic c;
	Squared q;
	for (float x : {-3.0f, -0.5f, -0.01f, 0.01f, 0.5f, 3.0f}) {
		// An odd power keeps the sign of the input, whereas a square can give no negative value.
		EXPECT_EQ(std::signbit(c.do_process_sample(x)), std::signbit(x)) << x;
		EXPECT_GE(q.do_process_sample(x), 0.0f) << x;
	}
	const float before_c = c.do_process_sample(0.4f);
	const float before_q = q.do_process_sample(0.4f);
	c.do_set_additional_parameter(0.9f);
	q.do_set_additional_parameter(0.9f);
	// The update gives a wrongly stored alteration the chance to show in the results below.
	c.do_update();
	q.do_update();
	EXPECT_EQ(c.do_process_sample(0.4f), before_c);
	EXPECT_EQ(q.do_process_sample(0.4f), before_q);
	EXPECT_FALSE(c.do_has_additional_parameter());
	EXPECT_FALSE(q.do_has_additional_parameter());
	// Square: the drive acts on the square, the bias before it.
	q.do_set_bias(0.5f);
	q.do_set_pre_gain(2.0f);
	typedef T<64, DistType::FncTubeAtan> F;
	// (0.5 + 0.5)^2 * 2 = 2. Applying the drive before squaring would give 4 with the same bias.
	EXPECT_FLOAT_EQ(q.do_process_sample(0.5f), F::process_sample(2.0f));
	// The tube path leaves out both drive and bias: just 0.5^2 = 0.25 here and 0.5^3 = 0.125 for
	// the cube.
	EXPECT_FLOAT_EQ(q.do_process_sample_tube(0.5f), F::process_sample(0.25f));
	EXPECT_FLOAT_EQ(c.do_process_sample_tube(0.5f), F::process_sample(0.125f));
}
