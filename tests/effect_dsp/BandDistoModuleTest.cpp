/*
 * Tests a stereo distortion stage that holds 112 types, each as a pair of objects, one per
 * channel. A type request is only noted when made; a later tick() carries out the switch, and
 * process_block_stereo() then cross-fades from the old pair to the new one over 256 samples. The
 * tests follow this through the fade count and the current and old objects, and also cover control
 * glides, clear_buffers(), restore() and allocation. Most go through run(), which keeps the order
 * the stage needs: one tick, then one block.
 */
#include "effect/dsp/BandDistoModule.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "support/AllocCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class BandDistoModuleTest : public ::testing::Test {
protected:
	// Runs once, before the first test of the suite.
	static void SetUpTestSuite() { quarnel::dsp::BasicMixingAlign::setup(); }

	void SetUp() override { _scratch.reset(new ScratchArea); }

	// A stage as the band leaves it after its own init.
	std::unique_ptr<BandDistoModule> make_stage(float fs = 44100.0f)
	{
		// Stages made in one test share the scratch area, which the fixture owns, so it outlives
		// them.
		std::unique_ptr<BandDistoModule> s(new BandDistoModule);
		EXPECT_EQ(0, s->init(*_scratch));
		s->set_sample_freq(fs);
		// Prepares for 1,536,000 Hz, four times the highest rate used in this file, whatever fs
		// is.
		s->prepare_sample_freq(4.0f * 384000.0f);
		s->clear_buffers();
		return s;
	}

	// With the default arguments one period is exactly 100 samples.
	static std::vector<float> sine(long n, float amp = 0.5f, double f = 441.0, double fs = 44100.0)
	{
		return testsupport::sine_hz(size_t(n), f, fs, amp);
	}

	// Ticks and processes buf in blocks of the given lengths (cycled).
	static void run(BandDistoModule& s, std::vector<float>& l, std::vector<float>& r, long from, long to,
	                const std::vector<long>& lens)
	{
		// The cycle restarts with each call. lens must hold at least one entry, and its lengths
		// must be positive or pos never reaches the end; the last block is cut to fit.
		size_t k = 0;
		long pos = from;
		while (pos < to) {
			long len = std::min(lens[k % lens.size()], to - pos);
			++k;
			s.tick(len);
			s.process_block_stereo(l.data() + pos, r.data() + pos, len);
			pos += len;
		}
	}

	std::unique_ptr<ScratchArea> _scratch;
};

TEST_F(BandDistoModuleTest, BuildsAllPairsAndReleasesThemOnRestore)
{
	auto s = make_stage();
	ASSERT_EQ(112, s->get_nbr_pairs());
	for (int t = 0; t < 112; ++t) {
		ASSERT_NE(nullptr, s->use_pair(t)[0].get());
		ASSERT_NE(nullptr, s->use_pair(t)[1].get());
		// The channels must not share an object.
		EXPECT_NE(s->use_pair(t)[0].get(), s->use_pair(t)[1].get());
	}
	s->restore();
	EXPECT_EQ(0, s->get_nbr_pairs());
	EXPECT_EQ(nullptr, s->get_cur_disto(0));
	// With the pairs gone, a type request followed by processing must still work and leave the
	// signal untouched.
	std::vector<float> l = sine(64), r = sine(64), l0 = l;
	s->set_dist_type(7);
	s->tick(64);
	s->process_block_stereo(l.data(), r.data(), 64);
	EXPECT_EQ(l0, l);
}

TEST_F(BandDistoModuleTest, FreshStagePassesItsFirstSamplesThenFadesTheTypeIn)
{
	auto s = make_stage();
	s->set_pre_gain(30.0f);
	s->set_dist_type(3);
	const long n = 1024;
	std::vector<float> l = sine(n), r = sine(n);
	const std::vector<float> x = l;
	run(*s, l, r, 0, 256, {128});
	for (long i = 0; i < 256; ++i) {
		// Exact comparison: until the type is switched in, the input must pass bit for bit, even
		// with a pre-gain of 30 requested.
		ASSERT_EQ(x[i], l[i]) << i;
	}
	EXPECT_EQ(nullptr, s->get_cur_disto(0));
	run(*s, l, r, 256, n, {128});
	EXPECT_EQ(s->use_pair(3)[0].get(), s->get_cur_disto(0));
	double diff = 0.0;
	// A fade starting at sample 256 is over at 512, so from 600 on only the new type is heard.
	for (long i = 600; i < n; ++i) {
		diff += std::fabs(l[i] - x[i]);
	}
	EXPECT_GT(diff, 1.0);
}

TEST_F(BandDistoModuleTest, TypeRequestsAreClampedAndRepeatsIgnored)
{
	BandDistoModule s;
	s.set_dist_type(200);
	EXPECT_EQ(111, s.get_dist_type());
	// The stage starts at type 0, so the clamped 111 counts as a change, while 0 and the clamped
	// -4 below do not.
	EXPECT_TRUE(s.is_type_change_pending());
	BandDistoModule s2;
	s2.set_dist_type(0);
	EXPECT_FALSE(s2.is_type_change_pending());
	s2.set_dist_type(-4);
	EXPECT_EQ(0, s2.get_dist_type());
	EXPECT_FALSE(s2.is_type_change_pending());
}

// Type A plays, B is requested: at the k-th sample after the switch the output
// is (256 - k)/256 A(x) + k/256 B(x), whatever the block lengths.
TEST_F(BandDistoModuleTest, TypeChangeCrossFadesOver256SamplesWhateverTheBlocks)
{
	const int type_a = 5;
	const int type_b = 20;
	// The lists put the fade's end in different places: 256 ends it with the block, while 7 ends
	// it inside one, 4 samples into the 37th block (36 * 7 = 252).
	const std::vector<std::vector<long>> splits = {{256}, {100, 128, 28}, {32}, {7}};
	for (const auto& lens : splits) {
		auto m1 = make_stage();  // A, then B
		auto m2 = make_stage();  // A throughout
		auto m3 = make_stage();  // nothing, then B
		for (auto* m : {m1.get(), m2.get(), m3.get()}) {
			m->set_pre_gain(8.0f);
		}
		m1->set_dist_type(type_a);
		m2->set_dist_type(type_a);
		// The glide takes 4410 samples at 44100 Hz, so the gain is constant by 6144 and all three
		// stages apply the same one.
		const long n0 = 6144;  // past the 0.1 s drive glide
		const long n = n0 + 512;
		const std::vector<float> x = sine(n, 0.7f, 330.0);
		std::vector<float> l1 = x, r1 = x, l2 = x, r2 = x, l3 = x, r3 = x;
		run(*m1, l1, r1, 0, n0, {128});
		run(*m2, l2, r2, 0, n0, {128});
		run(*m3, l3, r3, 0, n0, {128});
		ASSERT_EQ(0, m1->get_fade_count());
		m1->set_dist_type(type_b);
		m3->set_dist_type(type_b);
		run(*m1, l1, r1, n0, n, lens);
		run(*m2, l2, r2, n0, n, lens);
		run(*m3, l3, r3, n0, n, lens);
		for (long k = 0; k < 512; ++k) {
			const long i = n0 + k;
			const float w = (k < 256) ? float(k) / 256.0f : 1.0f;
			// m1 - m3 = (1 - w)(A - x)
			const float expect = l3[i] + (1.0f - w) * (l2[i] - x[i]);
			ASSERT_NEAR(expect, l1[i], 2e-5f) << "k=" << k << " blocks " << lens[0];
		}
	}
}

TEST_F(BandDistoModuleTest, RequestDuringFadeWaitsForItsEnd)
{
	auto s = make_stage();
	s->set_dist_type(4);
	std::vector<float> l = sine(4096), r = sine(4096);
	run(*s, l, r, 0, 1024, {128});
	s->set_dist_type(9);  // B
	run(*s, l, r, 1024, 1152, {128});
	// The count holds the samples still to fade: 256 - 128.
	EXPECT_EQ(128, s->get_fade_count());
	s->set_dist_type(30);  // C during the fade
	run(*s, l, r, 1152, 1216, {64});
	EXPECT_EQ(s->use_pair(9)[0].get(), s->get_cur_disto(0));
	EXPECT_EQ(64, s->get_fade_count());
	run(*s, l, r, 1216, 1280, {64});  // the fade ends here
	EXPECT_EQ(0, s->get_fade_count());
	run(*s, l, r, 1280, 1344, {64});  // first tick after it switches
	EXPECT_EQ(s->use_pair(30)[0].get(), s->get_cur_disto(0));
	EXPECT_EQ(s->use_pair(9)[0].get(), s->get_old_disto(0));
	// The switch and the first 64 samples of the new fade fall in the same block.
	EXPECT_EQ(256 - 64, s->get_fade_count());
}

// C and then B again during the fade to B: the pair that already plays is not
// switched to a second time.
TEST_F(BandDistoModuleTest, ReturningToTheActiveTypeStartsNoFade)
{
	auto s = make_stage();
	s->set_dist_type(4);
	std::vector<float> l = sine(4096), r = sine(4096);
	run(*s, l, r, 0, 1024, {128});
	s->set_dist_type(9);
	run(*s, l, r, 1024, 1152, {128});
	s->set_dist_type(30);
	s->set_dist_type(9);
	// The request stays pending although type 9 is already the one fading in; the run below covers
	// the fade's remaining 128 samples and must clear it.
	EXPECT_TRUE(s->is_type_change_pending());
	run(*s, l, r, 1152, 2048, {128});
	EXPECT_FALSE(s->is_type_change_pending());
	EXPECT_EQ(0, s->get_fade_count());
	EXPECT_EQ(s->use_pair(9)[0].get(), s->get_cur_disto(0));
	EXPECT_TRUE(std::isfinite(l[2047]));
}

TEST_F(BandDistoModuleTest, ControlsGlideOverATenthOfASecondAtTheStageRate)
{
	for (float mult : {1.0f, 4.0f}) {
		auto s = make_stage(44100.0f * mult);
		s->set_dist_type(2);
		std::vector<float> l(128, 0.0f), r(128, 0.0f);
		s->set_pre_gain(10.0f);
		long ticks = 0;
		// A non-zero step means the glide is still running, and it is set by set_pre_gain()
		// itself, before any tick. The limit of 10000 keeps a glide that never ends from hanging
		// the test.
		while (s->use_pre_gain_inertia().step != 0.0 && ticks < 10000) {
			s->tick(128);  // sub-block length at the band's rate
			++ticks;
		}
		const double expect_samples = 0.1 * 44100.0 * mult;
		// About 34.5 ticks at 44100 Hz and 137.8 at four times that; the glide lasts equally long
		// in time, not in samples.
		EXPECT_NEAR(expect_samples / 128.0, double(ticks), 1.0) << mult;
		// Exact equality: the glide has to land on its target without leaving a rounding error.
		EXPECT_EQ(10.0, s->use_pre_gain_inertia().current);
	}
}

TEST_F(BandDistoModuleTest, ClearEndsAFadeAndMakesAPendingSwitchAtOnce)
{
	auto s = make_stage();
	s->set_dist_type(4);
	std::vector<float> l = sine(2048), r = sine(2048);
	run(*s, l, r, 0, 1024, {128});
	s->set_dist_type(9);
	run(*s, l, r, 1024, 1152, {128});
	ASSERT_GT(s->get_fade_count(), 0);
	s->set_bias(0.5f);
	// Nothing is pending here, so clearing drops the old pair and puts the gliding bias straight
	// on its target.
	s->clear_buffers();
	EXPECT_EQ(0, s->get_fade_count());
	EXPECT_EQ(nullptr, s->get_old_disto(0));
	EXPECT_EQ(0.0, s->use_bias_inertia().step);
	EXPECT_FLOAT_EQ(0.5f, float(s->use_bias_inertia().current));
	s->set_dist_type(12);
	s->clear_buffers();
	// With a request pending, clearing switches without a tick, yet the new type still gets a full
	// fade.
	EXPECT_EQ(256, s->get_fade_count());
	EXPECT_EQ(s->use_pair(12)[0].get(), s->get_cur_disto(0));
}

TEST_F(BandDistoModuleTest, EveryTypeStaysFiniteAtEveryRateAndAllocatesNothing)
{
	auto s = make_stage();
	std::vector<float> l(512), r(512);
	for (float fs : {8000.0f, 44100.0f, 96000.0f, 384000.0f}) {
		s->set_sample_freq(fs);
		// The stage is not cleared between types; each round's 512 samples leave room for the
		// 256-sample fade before the next request.
		for (int t = 0; t < 112; ++t) {
			const std::vector<float> x = sine(512, 0.9f, 1000.0, fs);
			l = x;
			r = x;
			size_t allocs = 0;
			{
				testsupport::AllocScope scope;
				s->set_dist_type(t);
				// Alternating the gain gives each type a new target, so a glide runs together with
				// the fade.
				s->set_pre_gain(t % 2 == 0 ? 30.0f : 0.5f);
				s->set_bias(0.3f);
				s->set_additional_param(0.7f);
				s->tick(128);
				s->process_block_stereo(l.data(), r.data(), 256);
				s->tick(128);
				s->process_block_stereo(l.data() + 256, r.data() + 256, 256);
				// Copied out so that the checks, whose failure messages may allocate, run after
				// the scope has closed.
				allocs = scope.count();
			}
			EXPECT_EQ(0u, allocs) << "type " << t;
			for (long i = 0; i < 512; ++i) {
				ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "type " << t << " fs " << fs;
			}
		}
	}
}

}  // namespace
