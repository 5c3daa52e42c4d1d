// Algorithms with memory: Porridge, Decimator, Clicks, Slew 1 and 2, Angry
// Mouse, Hip and Hop, Freezer.

#include "effect/disto/DistoDspClick.h"
#include "effect/disto/DistoDspDecim.h"
#include "effect/disto/DistoDspFreezer.h"
#include "effect/disto/DistoDspHip.h"
#include "effect/disto/DistoDspLimiter.h"
#include "effect/disto/DistoDspSlewRate.h"
#include "effect/disto/DistoDspWshpLp.h"
#include "effect/disto/DistType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

typedef dsp::InterpFncFinite<64, DistType::FncTubeAtan> AtanTable;
typedef dsp::InterpFncFinite<12, DistType::FncTubeAsym3> Asym3Table;
typedef DistoDspSlewRate<DistoDspSlewRateNoWshp> Slew1;
typedef DistoDspSlewRate<AtanTable> Slew2;
typedef DistoDspWshpLp<Asym3Table> AngryMouse;

// Same order of calls as setup_algo, but on the concrete type, because these tests go on to read
// getters that belong to a single algorithm.
template <class T>
void setup(T& d, float fs, float g, float b, float a)
{
	d.do_set_additional_parameter(a);
	d.do_set_bias(b);
	d.do_set_pre_gain(g);
	d.do_set_sample_freq(fs);
	d.do_update();
}

// ---- Porridge ------------------------------------------------------------

TEST(Porridge, PassesQuietSignalAndLimitsLoudOne)
{
	DistoDspLimiter d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.0f);
	float y = 0.0f;
	for (int i = 0; i < 2000; ++i) {
		y = d.do_process_sample(0.2f);
		// An exact comparison: below the limit the signal has to come through bit for bit, not
		// merely close.
		ASSERT_EQ(y, 0.2f);
	}
	DistoDspLimiter e;
	setup(e, 44100.0f, 1.0f, 0.0f, 0.0f);
	for (int i = 0; i < 4000; ++i) {
		y = e.do_process_sample(1.0f);
	}
	// 4000 samples are about 91 ms at 44.1 kHz, long enough for a constant 1.0 to settle at 0.3.
	EXPECT_NEAR(y, 0.3f, 1e-5f);
}

TEST(Porridge, BiasWeightFallsWithDrive)
{
	// The bias is set to 1, so the bias in use reads directly as the weight. Gains of 0.5 and 1
	// share the weight 0.45; it falls only for the gains above 1.
	const float cases[][2] = {{1.0f, 0.45f}, {4.0f, 0.2747f}, {0.5f, 0.45f}, {2.0f, 0.333f}, {16.0f, 0.2164f}};
	for (const auto& c : cases) {
		DistoDspLimiter d;
		setup(d, 44100.0f, c[0], 1.0f, 0.0f);
		d.do_process_sample(0.0f);
		EXPECT_NEAR(d.get_bias_used(), c[1], 1e-3f) << c[0];
	}
}

TEST(Porridge, AnalysisTimeFromAlterationOnlyOnTheDrivenPaths)
{
	const float cases[][2] = {{0.0f, 0.002f}, {1.0f, 0.0001f}, {0.5f, 0.000533f}};
	for (const auto& c : cases) {
		DistoDspLimiter d;
		setup(d, 44100.0f, 1.0f, 0.0f, c[0]);
		float buf[4] = {};
		d.do_process_block(buf, 4);
		EXPECT_NEAR(d.get_analysis_time(), c[1], 2e-6f) << c[0];
	}
	// The tube entry receives samples that are already driven and does not take over the
	// alteration. The time stays at 0.0005 s although alteration 1 gives 0.0001 s on the block
	// path above.
	DistoDspLimiter t;
	t.do_set_additional_parameter(1.0f);
	t.do_update();
	for (int i = 0; i < 10; ++i) {
		t.do_process_sample_tube(0.5f);
	}
	EXPECT_EQ(t.get_analysis_time(), 0.0005f);
}

TEST(Porridge, ShortAnalysisTimeStaysStableAtLowRates)
{
	DistoDspLimiter d;
	// At 8 kHz the 0.1 ms asked for by alteration 1 is only 0.8 of a sample, against 4.41 samples
	// at 44.1 kHz. This is the case in which the analysis could become unstable.
	setup(d, 8000.0f, 10.0f, 0.0f, 1.0f);
	float y = 0.0f;
	for (int i = 0; i < 20000; ++i) {
		y = d.do_process_sample(std::sin(0.05f * i));
		ASSERT_TRUE(std::isfinite(y)) << i;
		ASSERT_LT(std::fabs(y), 20.0f);
	}
	// At 44.1 kHz the requested time is kept.
	setup(d, 44100.0f, 10.0f, 0.0f, 1.0f);
	d.do_process_sample(0.0f);
	EXPECT_NEAR(d.get_analysis_time(), 0.0001f, 1e-9f);
}

// ---- Decimator ---------------------------------------------------------------

TEST(Decimator, HoldFrequencyAndStep)
{
	// F follows 400 + 14600 * a * a: alteration 0.25 gives 400 + 912.5 = 1312.5 Hz. It is capped
	// at 0.475 * fs, which is why 22050 Hz yields 10473.75 instead of 15000. The hold step is fs /
	// F.
	const float cases[][4] = {
		// fs, alteration, F, hold step
		{44100.0f, 0.0f, 400.0f, 110.25f},
		{44100.0f, 0.25f, 1312.5f, 44100.0f / 1312.5f},
		{44100.0f, 1.0f, 15000.0f, 2.94f},
		{22050.0f, 1.0f, 10473.75f, 22050.0f / 10473.75f},
	};
	for (const auto& c : cases) {
		DistoDspDecim d;
		setup(d, c[0], 1.0f, 0.0f, c[1]);
		EXPECT_NEAR(d.get_hold_freq(), c[2], c[2] * 1e-6f);
		EXPECT_NEAR(d.get_hold_period(), c[3], c[3] * 1e-6f);
	}
}

TEST(Decimator, CutoffFollowsBiasInOctaves)
{
	// The cut-off is F times 4^bias, that is two octaves per unit of bias. For 0.25 the exact
	// factor would be 1.41421; 1.4166667 is the value of the approximation in use, and the
	// tolerance is tight enough to tell the two apart (566.67 Hz against 565.69 Hz).
	const float cases[][2] = {{0.0f, 1.0f}, {0.5f, 2.0f}, {-1.0f, 0.25f}, {0.25f, 1.4166667f}};
	for (const auto& c : cases) {
		DistoDspDecim d;
		setup(d, 44100.0f, 1.0f, c[0], 0.0f);
		EXPECT_NEAR(d.get_cutoff(), 400.0f * c[1], 1e-3f) << c[0];
	}
	DistoDspDecim d;
	setup(d, 44100.0f, 1.0f, 1.0f, 1.0f);
	// F = 15000 Hz with a bias of 1 asks for 60000 Hz, far above half the sample rate, so the cap
	// at 20947.5 Hz has to act.
	EXPECT_LE(d.get_cutoff(), 0.475f * 44100.0f);
}

TEST(Decimator, UpdateFlagOnRealChangesOnly)
{
	DistoDspDecim d;
	setup(d, 44100.0f, 1.0f, 0.3f, 0.4f);
	EXPECT_FALSE(d.is_update_pending());
	// Repeating the stored values must not raise the flag, and neither must a new pre-gain, which
	// leaves the pending state alone.
	d.do_set_bias(0.3f);
	d.do_set_additional_parameter(0.4f);
	d.do_set_pre_gain(7.0f);
	EXPECT_FALSE(d.is_update_pending());
	// NaN compares unequal to any stored value, so it has to count as a change.
	d.do_set_bias(std::nanf(""));
	EXPECT_TRUE(d.is_update_pending());
}

TEST(Decimator, StartsSilentThenSettlesOnTheCurve)
{
	DistoDspDecim d;
	setup(d, 44100.0f, 2.0f, 0.0f, 0.0f);
	std::vector<float> out(4000);
	for (size_t i = 0; i < out.size(); ++i) {
		out[i] = d.do_process_sample(0.3f);
	}
	// The held value starts at 0 and the input is first heard when this hold runs out.
	for (int i = 0; i < 110; ++i) {  // floor(110.25) samples of the first hold
		ASSERT_EQ(out[i], 0.0f) << i;
	}
	EXPECT_NEAR(out.back(), DistoDspDecim::Table::process_sample(0.6f), 1e-5f);
}

TEST(Decimator, HoldCountsAverageTheStep)
{
	DistoDspDecim d;
	setup(d, 44100.0f, 1.0f, 0.0f, 1.0f);  // step 2.94
	int holds = 0;
	int prev_left = 0;
	const int n = 29400;
	for (int i = 0; i < n; ++i) {
		d.do_process_sample(std::sin(0.01f * i));
		const int left = d.get_samples_left();
		// The counter only rises when a new hold begins. It is read after that sample was
		// processed, so the length of the hold is left + 1.
		if (left > prev_left) {
			++holds;
			EXPECT_TRUE(left + 1 == 2 || left + 1 == 3) << left;
		}
		prev_left = left;
	}
	// Single holds last 2 or 3 samples; the fraction must be carried from hold to hold to average
	// 2.94, which makes 10000 holds here. Restarting from a rounded length would drift away from
	// that.
	EXPECT_NEAR(holds, n / 2.94, 2.0);
}

// ---- Clicks ------------------------------------------------------------------

TEST(Clicks, ThresholdPerSecondWhateverTheRate)
{
	struct Case {
		float fs;
		float alteration;
		int32_t threshold;
	};
	// The thresholds equal 2^31 * r / fs cut down to an integer, with r = 0.1 * 10^(4a) clicks per
	// second. Alteration 0.5 gives r = 10 and 486957 at 44.1 kHz. Dividing by the rate keeps the
	// density per second the same.
	const Case cases[] = {
		{44100.0f, 0.0f, 4869},
		{44100.0f, 0.5f, 486957},
		{44100.0f, 1.0f, 48695774},
		{96000.0f, 0.0f, 2236},
	};
	for (const auto& c : cases) {
		DistoDspClick d;
		setup(d, c.fs, 1.0f, 0.0f, c.alteration);
		EXPECT_EQ(d.get_click_threshold(), c.threshold) << c.fs << " " << c.alteration;
	}
}

TEST(Clicks, PairClicksTogetherWhateverTheInputs)
{
	DistoDspClick l;
	DistoDspClick r;
	setup(l, 44100.0f, 2.0f, 0.1f, 1.0f);
	setup(r, 44100.0f, 2.0f, 0.1f, 1.0f);
	int clicks = 0;
	// The two objects get different signals through different entries, sample by sample and as
	// blocks of one. Equal click states at each step show that the generator depends on neither,
	// which keeps a stereo pair together.
	for (int i = 0; i < 20000; ++i) {
		l.do_process_sample(std::sin(0.01f * i));
		float buf = -0.7f;
		r.do_process_block(&buf, 1);
		ASSERT_EQ(l.get_click_level(), r.get_click_level()) << i;
		ASSERT_EQ(l.get_click_len_remaining(), r.get_click_len_remaining()) << i;
		// One sample of the click has just been used up, so this counts each start once.
		if (l.get_click_len_remaining() == l.get_click_len() - 1) {
			++clicks;
		}
	}
	EXPECT_GT(clicks, 100);  // about 1000 per second at alteration 1
}

TEST(Clicks, ClickLevelReturnsToZeroSoNoOffsetRemains)
{
	DistoDspClick d;
	setup(d, 44100.0f, 1.0f, 0.0f, 1.0f);
	for (int i = 0; i < 44100; ++i) {
		d.do_process_sample_tube(0.0f);
		if (d.get_click_len_remaining() == 0) {
			// The level must be exactly 0, since a remainder left by each click would add up to a
			// lasting offset.
			ASSERT_EQ(d.get_click_level(), 0.0f);
		}
	}
	// No more clicks: once the last one has run out the output goes quiet.
	d.do_set_additional_parameter(-10.0f);
	// At -10 the click rate is so small that the threshold is cut down to 0.
	EXPECT_EQ(d.get_click_threshold(), 0);
	float y = 1.0f;
	// Ten seconds of silence give a click still under way and the tail behind it time to fade.
	for (int i = 0; i < 10 * 44100; ++i) {
		y = d.do_process_sample_tube(0.0f);
	}
	EXPECT_LT(std::fabs(y), 1e-6f);
}

// ---- Slew 1 and 2 ------------------------------------------------------------

TEST(Slew, StepLimitedRamp)
{
	Slew1 d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.0f);
	// The limit is 1000 units per second at alteration 0. 44 steps reach 0.9977; the 45th would
	// overshoot to 1.0204, so it has to stop on the target.
	const float step = 1000.0f * (1.0f / 44100.0f);
	EXPECT_NEAR(d.get_step(), 0.0226757f, 1e-7f);
	for (int i = 1; i <= 44; ++i) {
		const float y = d.do_process_sample(1.0f);
		ASSERT_NEAR(y, step * i, 1e-5f) << i;
		ASSERT_LT(y, 1.0f);
	}
	EXPECT_EQ(d.do_process_sample(1.0f), 1.0f);  // the 45th sample lands exactly

	Slew1 f;
	setup(f, 44100.0f, 1.0f, 0.0f, 1.0f);
	EXPECT_NEAR(f.get_step(), 10.0f * step, 1e-6f);
	// The step is expected to follow the alteration and the rate at once: no do_update is called
	// between these setters and the getter.
	f.do_set_additional_parameter(0.5f);
	EXPECT_NEAR(f.get_step(), 2800.0f / 44100.0f, 1e-6f);
	f.do_set_sample_freq(88200.0f);
	EXPECT_NEAR(f.get_step(), 2800.0f / 88200.0f, 1e-6f);
}

TEST(Slew, SmallMovesPassAndClearRestarts)
{
	Slew1 d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.0f);
	float x = 0.0f;
	for (int i = 0; i < 100; ++i) {
		// A move of 0.01 is below the step of about 0.0227, so the limiter must not touch the
		// value at all.
		x += 0.01f;
		ASSERT_EQ(d.do_process_sample(x), x);
	}
	d.do_clear_buffers();
	EXPECT_EQ(d.get_state(), 0.0f);
	// x had climbed to about 1.0, so without the reset this sample would pass almost unlimited.
	// After the clear the ramp begins at 0 again.
	EXPECT_NEAR(d.do_process_sample(1.0f), 0.0226757f, 1e-7f);
}

TEST(Slew, BiasAfterTheLimiterOnlyWithATable)
{
	Slew2 d;
	setup(d, 44100.0f, 2.0f, 0.5f, 1.0f);
	float y = 0.0f;
	for (int i = 0; i < 200; ++i) {
		y = d.do_process_sample(0.2f);
	}
	// 200 samples are ample for the ramp to arrive, so the table is read at the settled value 0.4
	// plus the bias, 0.9. Without a table the same setup ends at 0.4, the bias being ignored.
	EXPECT_EQ(y, AtanTable::process_sample(0.2f * 2.0f + 0.5f));
	EXPECT_TRUE(d.do_has_bias());

	Slew1 s;
	setup(s, 44100.0f, 2.0f, 0.5f, 1.0f);
	EXPECT_FALSE(s.do_has_bias());
	for (int i = 0; i < 200; ++i) {
		y = s.do_process_sample(0.2f);
	}
	EXPECT_EQ(y, 0.4f);
}

// ---- Angry Mouse -------------------------------------------------------------

TEST(AngryMouse, FilterFromDriveAndAlteration)
{
	// Above a pre-gain of 1 the Q grows roughly as the gain to the power 0.3, so 4 gives about
	// 1.52. Below 1 the Q stays at 1 and the cut-off rises instead: 0.5 gives 1750 Hz, halfway
	// between 500 and 3000.
	const float cases[][4] = {
		// pre-gain, alteration, cut-off, Q
		{1.0f, 0.0f, 500.0f, 1.0f},
		{1.0f, 1.0f, 3000.0f, 1.0f},
		{4.0f, 0.0f, 500.0f, 1.52f},
		{0.5f, 0.0f, 1750.0f, 1.0f},
		{2.0f, 0.0f, 500.0f, 1.23f},
		{10.0f, 0.0f, 500.0f, 1.9917f},
	};
	for (const auto& c : cases) {
		AngryMouse d;
		setup(d, 44100.0f, c[0], 0.0f, c[1]);
		EXPECT_NEAR(d.use_filter().freq, c[2], 1e-2f) << c[0] << " " << c[1];
		EXPECT_NEAR(d.use_filter().p1, c[3], 5e-3f) << c[0] << " " << c[1];
		EXPECT_EQ(d.use_filter().type, 0);
	}
	AngryMouse d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.5f);
	// The alteration acts on a bent scale: 0.5 covers 85.2 % of the way from 3000 down to 500 Hz
	// and lands near 870 Hz.
	EXPECT_NEAR(d.use_filter().freq, 3000.0f - 0.852f * 2500.0f, 2.0f);
}

TEST(AngryMouse, UpdateFlagRules)
{
	AngryMouse d;
	EXPECT_TRUE(d.is_update_pending());
	setup(d, 44100.0f, 3.0f, 0.0f, 0.2f);
	EXPECT_FALSE(d.is_update_pending());
	// The bias has no part in the filter design, so changing it must not ask for an update; the
	// two calls after it repeat stored values.
	d.do_set_bias(0.7f);
	d.do_set_pre_gain(3.0f);
	d.do_set_additional_parameter(0.2f);
	EXPECT_FALSE(d.is_update_pending());
	d.do_set_additional_parameter(std::nanf(""));
	EXPECT_TRUE(d.is_update_pending());
}

// ---- Hip and Hop -------------------------------------------------------------

struct ArcCase {
	float fs;
	float alteration;
	// first and end bound the taps in use as a half-open range, so 1 and 14 mean taps 1 to 13.
	int first;
	int end;
	int edge;  // index of an edge tap, or -1
	float edge_value;
};

TEST(HipHop, ArcTable)
{
	const ArcCase cases[] = {
		{44100.0f, 0.0f, 1, 2, -1, 0.0f},
		{44100.0f, 0.25f, 0, 7, 0, -0.14453125f},
		{44100.0f, 0.5f, 1, 14, 1, -0.046875f},
		{44100.0f, 1.0f, 1, 34, 1, -0.125f},
		{176400.0f, 1.0f, 0, 127, 63, 0.0f},
	};
	for (const auto& c : cases) {
		DistoDspHip<false> d;
		setup(d, c.fs, 1.0f, 0.0f, c.alteration);
		EXPECT_EQ(d.get_first_tap(), c.first) << c.alteration;
		EXPECT_EQ(d.get_end_tap(), c.end) << c.alteration;
		if (c.edge >= 0) {
			EXPECT_FLOAT_EQ(d.get_arc(c.edge), c.edge_value);
			// The arc is symmetric. For taps 1 to 13 the mirror of tap 1 is 1 + 14 - 1 - 1 = 13.
			// In the last row tap 63 is its own mirror, the centre, where the arc is 0.
			EXPECT_FLOAT_EQ(d.get_arc(c.first + c.end - 1 - c.edge), c.edge_value);
		}
	}
}

TEST(HipHop, ArcStageIsTheDilationOfTheEqualisedInput)
{
	for (float a : {0.0f, 0.25f, 1.0f}) {
		DistoDspHip<true> d;
		setup(d, 44100.0f, 1.0f, 0.0f, a);
		dsp::RiaaEq eq;
		eq.set_sample_freq(44100.0f);
		eq.set_type(1);
		std::vector<float> u;
		for (int i = 0; i < 300; ++i) {
			// One spike among small values lets the shape of the arc show in the output for as
			// long as the spike stays within the taps.
			const float x = (i == 40) ? 3.0f : 0.1f * std::sin(0.3f * i);
			u.push_back(eq.filter.process_sample(x));
			const float got = d.dilate(x);
			float best = -1e30f;
			// Reference by brute force: the largest of u[i - k] + arc[k] over the taps in use.
			// Input from before the start counts as 0, matching a cleared delay line.
			for (int k = d.get_first_tap(); k < d.get_end_tap(); ++k) {
				const int j = i - k;
				const float cand = ((j >= 0) ? u[j] : 0.0f) + d.get_arc(k);
				best = (cand > best) ? cand : best;
			}
			ASSERT_EQ(got, best) << a << " " << i;
			float dummy = got;
			d.process_sample_post_amp(dummy);
		}
	}
}

TEST(HipHop, CapabilitiesClearAndTubePath)
{
	EXPECT_FALSE(DistoDspHip<false>().do_has_bias());
	EXPECT_TRUE(DistoDspHip<true>().do_has_bias());
	EXPECT_TRUE(DistoDspHip<false>().do_has_additional_parameter());

	DistoDspHip<false> used;
	DistoDspHip<false> fresh;
	setup(used, 44100.0f, 1.0f, 0.0f, 0.6f);
	setup(fresh, 44100.0f, 1.0f, 0.0f, 0.6f);
	for (int i = 0; i < 500; ++i) {
		used.do_process_sample(std::sin(0.02f * i));
	}
	used.do_clear_buffers();
	for (int i = 0; i < 200; ++i) {
		ASSERT_EQ(used.do_process_sample(0.0f), fresh.do_process_sample(0.0f));
	}

	DistoDspHip<true> a;
	DistoDspHip<true> b;
	setup(a, 44100.0f, 1.0f, 0.0f, 0.3f);
	setup(b, 44100.0f, 1.0f, 0.0f, 0.3f);
	for (int i = 0; i < 300; ++i) {
		const float x = std::sin(0.05f * i);
		// With gain 1 and bias 0 the drive changes nothing, so both entries must agree exactly.
		ASSERT_EQ(a.do_process_sample(x), b.do_process_sample_tube(x));
	}
}

// ---- Freezer -----------------------------------------------------------------

// Lengths of the runs of equal states in a state trace.
std::vector<std::pair<int, int>> runs(const std::vector<int>& states)
{
	std::vector<std::pair<int, int>> r;
	for (int s : states) {
		if (r.empty() || r.back().first != s) {
			// A new run starts at 0 because the increment below counts its first sample as well.
			r.push_back({s, 0});
		}
		++r.back().second;
	}
	return r;
}

TEST(Freezer, AlterationZeroRecordsTwoPeriodsAndLoopsTwo)
{
	DistoDspFreezer d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.0f);
	const int period = 100;
	std::vector<int> st;
	for (int i = 0; i < 20 * period; ++i) {
		// The offset of 50.5 puts the zero crossings midway between two samples, so rounding
		// cannot move them and each run can be expected to last exactly one period.
		d.do_process_sample(std::sin(2.0f * 3.14159265f * (i + 50.5f) / period));
		st.push_back(d.get_state());
	}
	const auto r = runs(st);
	ASSERT_GT(r.size(), 8u);
	// The first two runs and the last are left out, as start-up and the end of the trace may cut
	// them short. The others must step through the states 0, 1, 2, 3 and back to 0.
	for (size_t k = 2; k + 1 < r.size(); ++k) {
		EXPECT_EQ(r[k].second, period) << "run " << k << " state " << r[k].first;
		EXPECT_EQ(r[k].first, (r[k - 1].first + 1) & 3);
	}
}

TEST(Freezer, HighAlterationRecordsOnePeriodAndLoopsOne)
{
	DistoDspFreezer d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.7f);
	const int period = 200;
	std::vector<int> st;
	for (int i = 0; i < 40 * period; ++i) {
		d.do_process_sample(std::sin(2.0f * 3.14159265f * i / period));
		st.push_back(d.get_state());
	}
	const auto r = runs(st);
	ASSERT_GT(r.size(), 12u);
	// Here only the sum of two neighbouring runs is fixed, at one period of 200. Crossings fall on
	// the samples themselves in this signal, hence the tolerance of one sample.
	for (size_t k = 4; k + 2 < r.size(); k += 2) {
		EXPECT_NEAR(r[k].second + r[k + 1].second, period, 1) << "runs " << k;
	}
}

TEST(Freezer, CrossFadeCurveIsComplementary)
{
	DistoDspFreezer d;
	const float* w = DistoDspFreezer::_window;
	EXPECT_LT(w[0], 0.01f);
	EXPECT_GT(w[15], 0.99f);
	for (int i = 0; i < 16; ++i) {
		// A fade-in and its mirrored fade-out add up to 1 at each point, so fading between two
		// equal signals leaves the level unchanged.
		EXPECT_NEAR(w[i] + w[15 - i], 1.0f, 1e-7f);
		if (i > 0) {
			EXPECT_GT(w[i], w[i - 1]);
		}
	}
}

TEST(Freezer, PreGainChangeRescalesEnvelopeAndReference)
{
	DistoDspFreezer d;
	setup(d, 44100.0f, 2.0f, 0.0f, 0.7f);
	for (int i = 0; i < 3000; ++i) {
		d.do_process_sample(std::sin(0.03f * i));
	}
	const float ms = d.get_mean_square();
	const float ref = d.get_ref_gain();
	d.do_set_pre_gain(6.0f);
	// Going from 2 to 6 scales by 3, not by 9: despite its name this value follows the gain
	// linearly.
	EXPECT_FLOAT_EQ(d.get_mean_square(), ms * 3.0f);
	EXPECT_FLOAT_EQ(d.get_ref_gain(), ref * 3.0f);
	// A pre-gain of 0 and back leaves nothing NaN.
	d.do_set_pre_gain(0.0f);
	// Coming back from 0, a plain new / old ratio would be 1 / 0, and infinity times an envelope
	// scaled to zero is NaN, which would then stay in the state.
	d.do_set_pre_gain(1.0f);
	EXPECT_FALSE(std::isnan(d.get_mean_square()));
	EXPECT_FALSE(std::isnan(d.get_ref_gain()));
	for (int i = 0; i < 1000; ++i) {
		ASSERT_TRUE(std::isfinite(d.do_process_sample(std::sin(0.03f * i))));
	}
}

TEST(Freezer, ReleaseAndLevelFactorFromAlteration)
{
	// The level factor is twice the alteration, held at 1 from 0.5 upwards. The release time stays
	// at 0.1 s up to 0.5 and is down to 1 ms at alteration 1.
	const float cases[][3] = {{0.0f, 0.0f, 0.1f}, {0.25f, 0.5f, 0.1f}, {0.5f, 1.0f, 0.1f}, {1.0f, 1.0f, 0.001f}};
	for (const auto& c : cases) {
		DistoDspFreezer d;
		d.do_set_additional_parameter(c[0]);
		EXPECT_EQ(d.get_level_factor(), c[1]);
		EXPECT_NEAR(d.get_release_time(), c[2], c[2] * 1e-6f);
	}
}

TEST(Freezer, RateChangeResizesRingAndRestartsRecording)
{
	// The ring lengths are powers of two: 4096 samples are about 93 ms at 44.1 kHz, and 512 are 64
	// ms at 8 kHz. The first row repeats the rate already set, and a full restart is expected
	// there too.
	const float cases[][2] = {{44100.0f, 4096}, {48000.0f, 4096}, {96000.0f, 8192}, {192000.0f, 16384}, {8000.0f, 512}, {768000.0f, 65536}};
	DistoDspFreezer d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.0f);
	for (const auto& c : cases) {
		for (int i = 0; i < 5000; ++i) {
			d.do_process_sample(std::sin(0.07f * i));
		}
		d.do_set_sample_freq(c[0]);
		EXPECT_EQ(d.get_ring_len(), static_cast<int32_t>(c[1]));
		EXPECT_EQ(d.get_state(), 0);
		EXPECT_EQ(d.get_write_pos(), 0);
		EXPECT_EQ(d.get_rec_count(), 0);
		EXPECT_EQ(d.get_loop_len(), 1);
	}
}

// The ring is all zeros after every sizing and every clear, whatever was recorded before at
// another length: rings sized first for four times the rate, down again, up again, cleared.
TEST(Freezer, EverySizingAndClearLeavesTheWholeRingAtZero)
{
	const float rate_arr[] = {176400.0f, 44100.0f, 44100.0f, 176400.0f, 768000.0f, 8000.0f, 192000.0f, 48000.0f};
	DistoDspFreezer d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.0f);
	ASSERT_TRUE(d.is_ring_clear());
	uint32_t seed = 1;
	const auto play = [&](int nbr) {
		for (int i = 0; i < nbr; ++i) {
			// Unsigned overflow wraps by definition, which makes this a repeatable noise source.
			// Read as signed and scaled by 2^-31, the value spans -1 to 1.
			seed = seed * 1664525u + 1013904223u;
			d.do_process_sample(float(int32_t(seed)) * (1.0f / 2147483648.0f));
		}
	};
	for (const float fs : rate_arr) {
		SCOPED_TRACE(fs);
		// More samples than the longest ring holds, 65536 at 768 kHz.
		play(70000);
		d.do_set_sample_freq(fs);
		EXPECT_TRUE(d.is_ring_clear());
		play(3000);
		d.do_clear_buffers();
		EXPECT_TRUE(d.is_ring_clear());
		d.do_set_sample_freq(fs);
		EXPECT_TRUE(d.is_ring_clear());
	}
	// Down and straight up again: what the long ring recorded of a slow wave is gone too.
	d.do_set_sample_freq(768000.0f);
	for (int i = 0; i < 200000; ++i) {
		d.do_process_sample(std::sin(2.0f * 3.14159265f * float(i) / 40000.0f));
	}
	// Guards the test itself: the recording must have gone beyond the 16384 samples of the 192 kHz
	// ring, or there would be nothing old for the last check to find. The stop at 8 kHz uses only
	// 512, so clearing just the length in use would leave the rest behind.
	ASSERT_GT(d.get_rec_count(), 16384);
	d.do_set_sample_freq(8000.0f);
	d.do_set_sample_freq(192000.0f);
	EXPECT_TRUE(d.is_ring_clear());
}

TEST(Freezer, LongSilenceKeepsTheLoopLengthWithinTheRing)
{
	DistoDspFreezer d;
	setup(d, 44100.0f, 1.0f, 0.0f, 0.7f);
	std::vector<float> buf(20000, 0.0f);
	d.do_process_block(buf.data(), static_cast<long>(buf.size()));
	EXPECT_EQ(d.get_state(), 0);
	// Silence brings no crossing to end the recording, so it stays in state 0. After 20000 samples
	// both counts must have stopped at the ring length of 4096, or a later loop would read past
	// the ring.
	EXPECT_EQ(d.get_loop_len(), d.get_ring_len());
	EXPECT_EQ(d.get_rec_count(), d.get_ring_len());
	// A loop that then starts plays the ring, finite and bounded.
	for (int i = 0; i < 20000; ++i) {
		const float y = d.do_process_sample(std::sin(0.01f * i));
		ASSERT_TRUE(std::isfinite(y));
		ASSERT_LE(std::fabs(y), 1.0f);
	}
}

}  // namespace
