/*
 * Checks a level-driven gate, an RMS limiter, a parameter smoother and a crossing detector against
 * hand-worked values or a second detector. In the gate tests a key signal feeds the detector, its
 * level is compared with the open or close threshold, and a trigger starts a gain curve that is
 * written out or multiplied in. Reference detectors are fresh or copied before the original runs,
 * since processing changes the state. Exact comparisons are used where both sides run the same
 * float arithmetic.
 */
#include "lib/dsp/CrossingDetector.h"
#include "lib/dsp/Gate.h"
#include "lib/dsp/LimiterRms1p.h"
#include "lib/dsp/ParamInertia.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

namespace {

dsp::Gate make_gate(float thr_open, float thr_close)
{
	dsp::Gate g;
	g.set_threshold_open(thr_open);
	g.set_threshold_close(thr_close);
	g.set_attack_time(0.002f);
	g.set_release_time(0.005f);
	g.update();
	return g;
}

}  // namespace

TEST(Gate, new_gate_stays_closed_on_silence)
{
	dsp::Gate g;
	g.update();
	std::vector<float> buf(1000, 0.0f);
	g.process_block(buf.data(), 1000);
	EXPECT_EQ(std::vector<float>(1000, 0.0f), buf);
	EXPECT_FALSE(g.open);
	EXPECT_EQ(0.0f, g.cur_gain);
}

TEST(Gate, opens_at_the_sample_whose_level_passes_the_threshold)
{
	dsp::Gate g = make_gate(0.5f, 0.15f);
	std::vector<float> key(4000, 0.0f);
	std::fill(key.begin() + 500, key.end(), 1.0f);
	// The sample that fires, found with a detector of our own.
	dsp::RmsDetector det;
	// A fresh detector starts in the same state as the gate's own, so it gives the expected index.
	// A level of 0.5 needs a mean square of 0.25. The loop has no bound and relies on the run of
	// ones being long enough.
	size_t k = 0;
	while (float(std::sqrt(det.process_sample_no_sqrt(key[k]))) < 0.5f) {
		++k;
	}
	ASSERT_GT(k, 500u);
	std::vector<float> gain(key.size(), -1.0f);
	g.process_block_key(gain.data(), key.data(), int32_t(key.size()));
	EXPECT_TRUE(g.open);
	for (size_t i = 0; i < k; ++i) {
		ASSERT_EQ(0.0f, gain[i]) << i;
	}
	// The attack starts from the gain reached and arrives within its tolerance
	// of the open gain after the computed count.
	dsp::EnvRCSection atk = g.attack_section;
	// Runs the attack on a copy, from 0 to 1 with the gate's own coefficient, to read its sample
	// count. Sample k still carries the starting gain of 0, so the curve arrives at k + cnt.
	atk.setup_and_set_val(1.0f, g.attack_section.coef, 0.01f, 0.0f);
	const size_t cnt = size_t(atk.remaining);
	EXPECT_EQ(0.0f, gain[k]);
	EXPECT_GT(gain[k + 1], 0.0f);
	EXPECT_LT(gain[k + cnt - 1], 1.0f);
	EXPECT_GE(gain[k + cnt], 1.0f - 1e-6f);
	EXPECT_LE(gain[k + cnt], 1.01f);
	EXPECT_EQ(gain[k + cnt], gain.back());
}

// A level exactly on a threshold fires it.
TEST(Gate, thresholds_are_inclusive)
{
	for (bool opening : {true, false}) {
		dsp::Gate g = make_gate(0.8f, 0.1f);
		g.detector.constant_block(0.4f, 2000);
		if (!opening) {
			g.process_trig(dsp::Gate::Trigger_OPEN);
		}
		// The copy takes the step g is about to take, which gives the exact level without
		// advancing g's detector.
		dsp::RmsDetector probe = g.detector;
		const float level = float(std::sqrt(probe.process_sample_no_sqrt(0.4f)));
		if (opening) {
			g.set_threshold_open(level);
		} else {
			g.set_threshold_close(level);
		}
		float x = 0.4f;
		// Holds the number of samples going in and the index of the firing sample coming out;
		// without a trigger it stays at the block length.
		long n = 1;
		const dsp::Gate::Trigger t = g.search_next_trig(&x, n);
		EXPECT_EQ(opening ? dsp::Gate::Trigger_OPEN : dsp::Gate::Trigger_CLOSE, t);
		EXPECT_EQ(0, n);
	}
}

TEST(Gate, block_without_trigger_feeds_every_sample_once)
{
	dsp::Gate g = make_gate(10.0f, 0.0f);
	const std::vector<float> in = noise(777, 3);
	// Equal mean squares show that each sample passed the detector once and in order. The open
	// threshold of 10 keeps the gate closed, so the output is zero.
	dsp::RmsDetector ref = g.detector;
	ref.analyse_block(in.data(), int32_t(in.size()));
	std::vector<float> buf = in;
	long n = long(in.size());
	dsp::Gate g2 = g;
	EXPECT_EQ(dsp::Gate::Trigger_NONE, g2.search_next_trig(in.data(), n));
	EXPECT_EQ(long(in.size()), n);
	g.process_block_mul(buf.data(), int32_t(buf.size()));
	EXPECT_EQ(ref.mean_sq, g.detector.mean_sq);
	EXPECT_EQ(ref.mean_sq, g2.detector.mean_sq);
	EXPECT_EQ(std::vector<float>(in.size(), 0.0f), buf);
}

TEST(Gate, multiplying_forms_apply_the_gain_curve)
{
	const std::vector<float> key = sine(3000, 0.01, 0.9);
	const std::vector<float> sig = noise(3000, 4);
	dsp::Gate a = make_gate(0.3f, 0.09f);
	dsp::Gate b = a;
	dsp::Gate c = a;
	std::vector<float> curve(3000);
	a.process_block_key(curve.data(), key.data(), 3000);
	std::vector<float> mul = sig;
	b.process_block_key_mul(mul.data(), key.data(), 3000);
	std::vector<float> self = key;
	// The buffer is its own key here, so the detector has to read a sample before the gain
	// overwrites it, or the triggers would differ from those in curve.
	c.process_block_mul(self.data(), 3000);
	for (size_t i = 0; i < 3000; ++i) {
		ASSERT_EQ(sig[i] * curve[i], mul[i]) << i;
		ASSERT_EQ(key[i] * curve[i], self[i]) << i;
	}
	EXPECT_TRUE(a.open || a.cur_gain < 1.0f);
}

TEST(Gate, clear_while_open_starts_closed_from_the_close_gain)
{
	dsp::Gate g = make_gate(0.2f, 0.05f);
	g.set_gain_close(0.25f);
	g.update();
	std::vector<float> key(2000, 1.0f);
	std::vector<float> gain(2000);
	g.process_block_key(gain.data(), key.data(), 2000);
	ASSERT_TRUE(g.open);
	g.clear_buffers();
	EXPECT_FALSE(g.open);
	EXPECT_EQ(0.25f, g.cur_gain);
	EXPECT_EQ(0.0, g.detector.mean_sq);
	std::vector<float> zeros(10, 0.0f);
	g.process_block_key(gain.data(), zeros.data(), 10);
	EXPECT_EQ(0.25f, gain[0]);
	EXPECT_EQ(0.25f, gain[9]);
}

// With the close threshold at or above the open threshold, a level between
// the two fires both tests; the gate must still get through the block.
TEST(Gate, inverted_thresholds_still_advance)
{
	struct Case {
		float thr_open;
		float thr_close;
	};
	// In the first case the level settles at 0.3, above the open and below the close threshold, so
	// each trigger makes the other one due at once. A search that kept stopping on the same sample
	// would never end.
	const Case cases[] = {{0.1f, 0.5f}, {0.3f, 0.3f}};
	for (const Case& c : cases) {
		dsp::Gate g = make_gate(c.thr_open, c.thr_close);
		std::vector<float> key(4000, 0.3f);
		// The fill of -1 makes an unwritten sample break the lower bound below. The bounds leave
		// room for a curve that runs slightly past its end gain.
		std::vector<float> gain(4000, -1.0f);
		g.process_block_key(gain.data(), key.data(), 4000);
		std::vector<float> buf(4000, 0.3f);
		g.process_block_mul(buf.data(), 4000);
		for (float v : gain) {
			ASSERT_GE(v, -0.02f);
			ASSERT_LE(v, 1.02f);
		}
	}
}

TEST(Gate, processing_allocates_nothing)
{
	dsp::Gate g = make_gate(0.3f, 0.09f);
	const std::vector<float> key = sine(512, 0.003, 0.9);
	std::vector<float> buf(512, 1.0f);
	testsupport::AllocScope scope;
	for (int i = 0; i < 8; ++i) {
		g.process_block_key_mul(buf.data(), key.data(), 512);
	}
	EXPECT_EQ(0u, scope.count());
}

TEST(LimiterRms1p, pulls_a_loud_constant_down_to_the_level)
{
	dsp::LimiterRms1p lim;
	lim.level = 0.3f;
	// The threshold applies to the mean square and is the level squared, 0.3 * 0.3 = 0.09, so
	// limiting sets in at a gain of 1. The input of 0.6 then settles at a gain of 0.3 / 0.6 = 0.5.
	lim.threshold = 0.09f;
	std::vector<float> buf(44100, 0.6f);
	lim.process_block(buf.data(), buf.data(), 44100);
	EXPECT_EQ(0.6f, buf[0]);  // the mean square starts below the threshold
	EXPECT_NEAR(0.3f, buf.back(), 1e-5f);
	size_t first_limited = 0;
	while (buf[first_limited] == 0.6f) {
		++first_limited;
	}
	for (size_t i = first_limited; i < buf.size(); ++i) {
		ASSERT_LT(buf[i], 0.6f);
	}
}

TEST(LimiterRms1p, stereo_follows_the_first_input_only)
{
	dsp::LimiterRms1p lim;
	lim.level = 0.1f;
	lim.threshold = 0.01f;
	const std::vector<float> quiet(1000, 0.0f);
	const std::vector<float> loud = noise(1000, 5, 4.0f);
	std::vector<float> o1(1000);
	std::vector<float> o2(1000);
	lim.process_block_stereo(o1.data(), o2.data(), quiet.data(), loud.data(), 1000);
	EXPECT_EQ(loud, o2);
	EXPECT_EQ(quiet, o1);
	// A loud first input limits both channels with the same gain.
	lim.clear_buffers();
	// With ones as the second input, o2 is the gain itself.
	std::vector<float> ones(1000, 1.0f);
	lim.process_block_stereo(o1.data(), o2.data(), loud.data(), ones.data(), 1000);
	EXPECT_LT(o2.back(), 1.0f);
	EXPECT_EQ(loud.back() * o2.back(), o1.back());
	EXPECT_TRUE(lim.check_denormal());
}

TEST(ParamInertia, ramp_ends_exactly_on_target)
{
	dsp::ParamInertia p;
	p.set_val(1.0f);
	// The default ramp lasts 0.1 s, which is 4410 samples at 44100 Hz.
	EXPECT_EQ(double(1.0f / (44100.0f * 0.1f)), p.step);
	p.tick(4409);
	EXPECT_NE(0.0, p.step);
	EXPECT_LT(p.current, 1.0);
	// The last tick puts current on the target itself, free of the rounding of 4410 added steps,
	// and a step of 0 marks the end of the ramp.
	p.tick(1);
	EXPECT_EQ(1.0, p.current);
	EXPECT_EQ(0.0, p.step);
	EXPECT_EQ(1.0f, p.ramp_start);
	p.set_val(1.0f);
	EXPECT_EQ(0.0, p.step);
	// Large ticks never overshoot.
	p.set_val(-2.0f);
	p.tick(100000);
	EXPECT_EQ(-2.0, p.current);
}

TEST(ParamInertia, redirect_and_rate_change)
{
	dsp::ParamInertia p;
	p.set_val(1.0f);
	p.tick(2205);
	const float mid = float(p.current);
	p.set_val(0.0f);
	EXPECT_EQ(mid, p.ramp_start);
	EXPECT_LT(p.step, 0.0);
	p.tick(100000);
	EXPECT_EQ(0.0, p.current);

	dsp::ParamInertia q;
	q.set_val(1.0f);
	q.tick(2205);
	const double step = q.step;
	// Half the ramp is left; at twice the rate it takes 4410 ticks instead of 2205, hence the
	// halved step. Checking at 4408 and 4412 leaves room for rounding.
	q.set_sample_freq(88200.0f);
	EXPECT_EQ(step * 0.5, q.step);
	q.tick(4408);
	EXPECT_NE(0.0, q.step);
	q.tick(4);
	EXPECT_EQ(0.0, q.step);
	EXPECT_EQ(1.0, q.current);

	dsp::ParamInertia j;
	j.inertia_time = 0.0f;
	j.set_val(0.7f);
	EXPECT_EQ(0.7f, j.get_val());
	EXPECT_EQ(0.0, j.step);
}

TEST(CrossingDetector, rising_crossings_of_a_sine)
{
	dsp::CrossingDetector c;
	c.set_dir(true, false);
	c.clear_buffers();
	const size_t period = 50;
	const std::vector<float> s = sine(3 * period, 1.0 / period);
	std::vector<size_t> hits;
	for (size_t i = 0; i < s.size(); ++i) {
		if (c.process_sample(s[i])) {
			hits.push_back(i);
		}
	}
	ASSERT_FALSE(hits.empty());
	EXPECT_EQ(1u, hits[0]);
	for (size_t h : hits) {
		EXPECT_GE(s[h], 0.0f);
		if (h > 1) {
			EXPECT_LT(s[h - 1], 0.0f);
		}
	}
	EXPECT_EQ(3u, hits.size());
}

TEST(CrossingDetector, table_of_steps)
{
	struct Case {
		bool rising;
		bool falling;
		std::vector<float> in;
		std::vector<bool> out;
	};
	// Each row gets a fresh detector whose previous value is 0. NaN fails every ordered
	// comparison, so neither the step onto it nor the step off it counts.
	const Case cases[] = {
		{true, true, {1.0f, -1.0f, 1.0f}, {true, true, true}},  // leaving 0 after a clear counts
		{true, false, {1.0f, -1.0f, 1.0f}, {true, false, true}},
		{false, true, {1.0f, 0.0f, -1.0f}, {false, true, true}},  // on the level: reached and left
		{true, true, {0.0f, 0.0f, 0.5f}, {false, false, true}},
		{true, true, {std::nanf(""), -1.0f}, {false, false}},
	};
	for (const Case& c : cases) {
		dsp::CrossingDetector d;
		d.set_dir(c.rising, c.falling);
		for (size_t i = 0; i < c.in.size(); ++i) {
			EXPECT_EQ(c.out[i], d.process_sample(c.in[i])) << i;
		}
	}
	dsp::CrossingDetector d;
	d.process_sample(0.5f);
	d.set_level(1.0f);
	// The previous value is kept relative to the level, so raising the level by 1 turns 0.5 into
	// -0.5.
	EXPECT_EQ(-0.5f, d.previous);
	EXPECT_TRUE(d.process_sample(1.5f));
}
