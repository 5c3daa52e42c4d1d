/*
 * Checks DistoDspInterpolator, which wraps a processor and smooths control changes over 64
 * samples. Setters store a new target, do_update starts a ramp for the controls that changed, and
 * the following blocks spend the ramp sample by sample before handing the rest to the inner
 * processor as one block. The output is scaled by a gain that a gain map derives from pre-gain and
 * alteration. A recording probe stands in for the inner processor, so the tests can see which
 * calls arrive, in what number and with which values.
 */
#include "DistoConformance.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoDspInterpolator.h"
#include "effect/disto/DistoDspNone.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/DistoGainMap.h"
#include "effect/disto/InterpFncFinite.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the wrapper hands it; output = 2 * pre-gain * x + bias.
template <bool HAS_BIAS, bool HAS_ADD>
class Probe : public DistoDspInterface {
public:
	void do_set_sample_freq(float fs) override { _fs = fs; }
	void do_process_block(float* dst, const float* src, long n) override
	{
		// Block and sample calls are counted apart, which shows where the wrapper changed from
		// ramp to steady processing.
		++_block_calls;
		_block_len += n;
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
			// Takes back the increment made by the call above, so that _sample_calls counts just
			// the calls made directly by the wrapper.
			--_sample_calls;
		}
	}
	// The wrapper is expected to use the two-pointer form even when its own caller works in place.
	void do_process_block(float*, long) override { ADD_FAILURE() << "in-place form used"; }
	float do_process_sample(float x) override
	{
		++_sample_calls;
		++_state;
		return 2 * _g * x + _b;
	}
	float do_process_sample_tube(float) override
	{
		ADD_FAILURE() << "tube path used";
		return 0;
	}
	void do_clear_buffers() override { ++_clears; }
	void do_set_pre_gain(float g) override
	{
		_g = g;
		_gains.push_back(g);
	}
	void do_set_bias(float b) override
	{
		_b = b;
		_biases.push_back(b);
	}
	// The wrapper asks this to decide whether bias changes are ramped and passed on; the template
	// flags let one probe play both kinds.
	bool do_has_bias() const override { return HAS_BIAS; }
	void do_set_additional_parameter(float a) override { _adds.push_back(a); }
	bool do_has_additional_parameter() const override { return HAS_ADD; }
	void do_update() override { ++_updates; }

	float _fs = 0;
	float _g = 0;
	float _b = 0;
	long _state = 0;
	int _block_calls = 0;
	long _block_len = 0;
	int _sample_calls = 0;
	int _clears = 0;
	int _updates = 0;
	std::vector<float> _gains;
	std::vector<float> _biases;
	std::vector<float> _adds;
};

typedef Probe<true, true> FullProbe;
typedef DistoDspInterpolator<FullProbe, DistoGainMapNone> Wrap;

// Gain map that reports the pre-gain it is asked for, to see per-sample gains.
class EchoMap {
public:
	// Weighting the alteration by 10 keeps the two inputs apart in the result: pre-gain 1 with
	// alteration 0.25 gives 3.5.
	float get_gain(float g, float a) const { return g + 10 * a; }
};

// Clears the logs but keeps _g and _b, since the probe must go on computing with the values it was
// last given.
void reset_log(FullProbe& p)
{
	p._gains.clear();
	p._biases.clear();
	p._adds.clear();
	p._updates = 0;
	p._sample_calls = 0;
	p._block_calls = 0;
	p._block_len = 0;
}

}  // namespace

TEST(DistoDspInterpolator, ConstructorSetsUpTheInnerProcessor)
{
	Wrap w;
	FullProbe& p = w.use_disto();
	EXPECT_EQ(p._adds, std::vector<float>{0.0f});
	EXPECT_EQ(p._biases, std::vector<float>{0.0f});
	// The inner processor starts at 0.5 while the wrapper's target is 1, so even the first
	// do_update without any setter starts a ramp.
	EXPECT_EQ(p._gains, std::vector<float>{0.5f});
	EXPECT_EQ(p._fs, 44100.0f);
	EXPECT_EQ(p._updates, 1);
	EXPECT_EQ(w.get_ramp_pos(), 0);
	EXPECT_EQ(w.get_gain_end(), 1.0f);
}

TEST(DistoDspInterpolator, BeforeFirstUpdateOutputIsTheInnerBlockTimesOne)
{
	Wrap w;
	std::vector<float> buf{1.0f, 2.0f, 3.0f};
	w.do_process_block(buf.data(), 3);
	EXPECT_EQ(buf, (std::vector<float>{1.0f, 2.0f, 3.0f}));  // 2 * 0.5 * x
	EXPECT_EQ(w.use_disto()._block_calls, 1);
}

TEST(DistoDspInterpolator, FirstUpdateRampsOnlyThePreGain)
{
	Wrap w;
	reset_log(w.use_disto());
	w.do_update();
	// Bit value 4 stands for the pre-gain, the one control whose start differs from its target.
	EXPECT_EQ(w.get_ramp_mask(), 4);
	EXPECT_EQ(w.get_ramp_pos(), 64);
	std::vector<float> buf(64, 1.0f);
	w.do_process_block(buf.data(), 64);
	const auto& g = w.use_disto()._gains;
	ASSERT_EQ(g.size(), 64u);
	// The step is (1 - 0.5) / 64 = 0.0078125 and is applied before the first sample, so the ramp
	// begins at 0.5078125 and its 64th sample lands exactly on 1.
	EXPECT_EQ(g[0], 0.5078125f);
	EXPECT_EQ(g[63], 1.0f);
	EXPECT_TRUE(w.use_disto()._biases.empty());
	EXPECT_TRUE(w.use_disto()._adds.empty());
	// Each ramp sample needs its own update, because the inner processor may derive values from
	// the controls.
	EXPECT_EQ(w.use_disto()._updates, 64);
	EXPECT_EQ(w.use_disto()._sample_calls, 64);
	EXPECT_EQ(w.get_ramp_pos(), 0);
}

TEST(DistoDspInterpolator, BlockSplitAfterARampStart)
{
	DistoDspInterpolator<FullProbe, EchoMap> w;
	// Set before the first update, so the ramp runs from the inner start value 0.5 straight to 2,
	// not by way of 1.
	w.do_set_pre_gain(2.0f);
	w.do_update();
	reset_log(w.use_disto());
	std::vector<float> buf(100, 1.0f);
	w.do_process_block(buf.data(), buf.data(), 100);
	FullProbe& p = w.use_disto();
	EXPECT_EQ(p._sample_calls, 64);
	EXPECT_EQ(p._block_calls, 1);
	// 100 samples less the 64 of the ramp, delivered in a single call.
	EXPECT_EQ(p._block_len, 36);
	// Ramp samples carry their own gain (EchoMap gives the pre-gain back).
	const float step = (2.0f - 0.5f) * 0.015625f;
	for (int k = 0; k < 64; ++k) {
		// Counted back from the target, so that rounding cannot leave the last sample beside it: k
		// = 63 gives exactly 2.
		const float v = 2.0f - static_cast<float>(63 - k) * step;
		EXPECT_EQ(buf[k], v * (2 * v * 1.0f)) << k;
	}
	for (int k = 64; k < 100; ++k) {
		// Steady part: the probe gives 2 * 2 * 1 = 4 and the end gain of 2 makes it 8.
		EXPECT_EQ(buf[k], 2.0f * 4.0f) << k;
	}
}

TEST(DistoDspInterpolator, RampContinuesAcrossShortBlocks)
{
	Wrap w;
	w.do_update();
	std::vector<float> buf(10, 1.0f);
	w.do_process_block(buf.data(), 10);
	// The position counts the samples still to go: 64 - 10 = 54.
	EXPECT_EQ(w.get_ramp_pos(), 54);
	w.do_process_block(buf.data(), 10);
	EXPECT_EQ(w.get_ramp_pos(), 44);
	EXPECT_EQ(w.use_disto()._gains.back(), 0.5f + 20 * 0.0078125f);
}

TEST(DistoDspInterpolator, SameValueMarksNothingAndUpdateKeepsRunningRamp)
{
	Wrap w;
	w.do_update();
	std::vector<float> buf(20, 1.0f);
	w.do_process_block(buf.data(), 20);
	w.do_set_pre_gain(1.0f);  // already the target
	w.do_set_bias(0.0f);
	// Negative zero compares equal to the stored 0, so it does not count as a change.
	w.do_set_bias(-0.0f);
	w.do_update();
	// 64 - 20 = 44: an update with nothing marked must not restart the ramp.
	EXPECT_EQ(w.get_ramp_pos(), 44);
}

TEST(DistoDspInterpolator, RestartFromTheReachedValue)
{
	Wrap w;
	w.do_update();  // 0.5 -> 1.0
	std::vector<float> buf(24, 1.0f);
	w.do_process_block(buf.data(), 24);
	ASSERT_EQ(w.get_ramp_pos(), 40);
	w.do_set_pre_gain(3.0f);
	w.do_update();
	EXPECT_EQ(w.get_ramp_pos(), 64);
	reset_log(w.use_disto());
	std::vector<float> b2(64, 1.0f);
	w.do_process_block(b2.data(), 64);
	// 40 steps short of the target 1, which is 0.6875. Starting the new ramp from here avoids a
	// jump back to 0.5 or ahead to 1.
	const float reached = 1.0f - 40.0f * 0.0078125f;
	const float step = (3.0f - reached) * 0.015625f;
	EXPECT_EQ(w.use_disto()._gains[0], 3.0f - 63.0f * step);
	EXPECT_EQ(w.use_disto()._gains[63], 3.0f);
}

TEST(DistoDspInterpolator, ControlsTheInnerProcessorDoesNotUseAreIgnored)
{
	DistoDspInterpolator<Probe<false, false>, EchoMap> w;
	EXPECT_FALSE(w.do_has_bias());
	EXPECT_FALSE(w.do_has_additional_parameter());
	w.do_update();
	std::vector<float> buf(64, 1.0f);
	// Runs the start-up ramp to its end, so that a nonzero position later could come only from the
	// ignored controls.
	w.do_process_block(buf.data(), 64);
	const float before = w.get_gain_end();
	w.do_set_bias(0.7f);
	w.do_set_additional_parameter(0.7f);
	w.do_update();
	EXPECT_EQ(w.get_ramp_pos(), 0);
	// EchoMap would add 7 for an alteration of 0.7, so an unchanged end gain shows that the value
	// was dropped before it reached the map.
	EXPECT_EQ(w.get_gain_end(), before);
	auto& p = w.use_disto();
	EXPECT_EQ(p._biases.size(), 1u);  // the constructor's only
	EXPECT_EQ(p._adds.size(), 1u);
}

TEST(DistoDspInterpolator, AllControlsRampTogether)
{
	DistoDspInterpolator<FullProbe, EchoMap> w;
	w.do_update();
	std::vector<float> buf(64, 1.0f);
	w.do_process_block(buf.data(), 64);
	reset_log(w.use_disto());
	w.do_set_bias(0.5f);
	w.do_set_additional_parameter(0.25f);
	w.do_update();
	// Bias and alteration share the two lower bits; the pre-gain already stands at its target and
	// stays out of the ramp.
	EXPECT_EQ(w.get_ramp_mask(), 3);
	w.do_process_block(buf.data(), 64);
	auto& p = w.use_disto();
	EXPECT_EQ(p._biases.size(), 64u);
	EXPECT_EQ(p._adds.size(), 64u);
	EXPECT_TRUE(p._gains.empty());
	EXPECT_EQ(p._biases.back(), 0.5f);
	EXPECT_EQ(p._adds.back(), 0.25f);
	EXPECT_EQ(w.get_gain_end(), 1.0f + 2.5f);
}

TEST(DistoDspInterpolator, ZeroEndGainFillsWithTinyOffsetOutsideRamps)
{
	DistoDspInterpolator<FullProbe, EchoMap> w;
	// With alteration 0 the map returns the pre-gain itself, so the end gain becomes 0.
	w.do_set_pre_gain(0.0f);
	w.do_update();
	std::vector<float> buf(80, 1.0f);
	// 64 ramp samples and then 16 steady ones in the same call.
	w.do_process_block(buf.data(), 80);
	// Samples after the ramp in that block: inner output times 0, not the fill.
	EXPECT_EQ(buf[70], 0.0f);
	reset_log(w.use_disto());
	std::vector<float> b2(16, 1.0f);
	w.do_process_block(b2.data(), 16);
	for (float v : b2) {
		EXPECT_EQ(v, 1e-10f);
	}
	// With no ramp running and an end gain of 0, the inner processor is skipped altogether.
	EXPECT_EQ(w.use_disto()._block_calls, 0);
}

TEST(DistoDspInterpolator, SamplePathsReturnZeroAndClearKeepsTheRamp)
{
	Wrap w;
	// The wrapper works on blocks; its single-sample paths answer 0 for any input.
	EXPECT_EQ(w.do_process_sample(0.5f), 0.0f);
	EXPECT_EQ(w.do_process_sample_tube(0.5f), 0.0f);
	w.do_update();
	std::vector<float> buf(8, 1.0f);
	w.do_process_block(buf.data(), 8);
	w.do_clear_buffers();
	w.do_set_sample_freq(96000.0f);
	// 64 - 8 = 56: clearing and a new sample rate are forwarded to the inner processor but leave
	// the ramp where it was.
	EXPECT_EQ(w.get_ramp_pos(), 56);
	EXPECT_EQ(w.use_disto()._clears, 1);
	EXPECT_EQ(w.use_disto()._fs, 96000.0f);
}

TEST(DistoDspInterpolator, PassThroughTypeKeepsTheSignal)
{
	DistoDspInterpolator<DistoDspNone, DistoGainMapNone> w;
	w.do_set_pre_gain(30.0f);
	w.do_set_bias(0.3f);
	w.do_update();
	// 300 samples cover the 64 of the ramp and a steady remainder, and both must return the input
	// exactly.
	const auto in = disto_test::make_signal(300, 1.0f);
	auto out = in;
	w.do_process_block(out.data(), 300);
	EXPECT_EQ(out, in);
}

TEST(DistoDspInterpolator, NoAllocationWhileProcessing)
{
	typedef dsp::InterpFncFinite<128, DistType::FncTubeInv> F;
	DistoDspInterpolator<DistoDspWshp<F>, DistoGainMap<DistoGainMapLog::MapWshpInv, 3, 0>> w;
	std::vector<float> buf = disto_test::make_signal(512, 1.0f);
	// Started after the wrapper and the signal are built, so their own allocations are not
	// counted.
	testsupport::AllocScope counter;
	w.do_set_pre_gain(5.0f);
	w.do_set_bias(0.1f);
	w.do_update();
	w.do_process_block(buf.data(), 512);
	// The first block held the ramp and its remainder; this one runs without a ramp.
	w.do_process_block(buf.data(), 512);
	EXPECT_EQ(counter.count(), 0u);
}
