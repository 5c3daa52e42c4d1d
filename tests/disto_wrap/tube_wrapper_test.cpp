// The tube amplifier wrapper ("3x" types): stage filters, control mapping,
// first samples, sample path against block path, clear, low rates.

#include "ProbeAlgo.h"
#include "support/AllocCounter.h"
#include "WrapCatalogue.h"

#include "effect/disto/DistoDspAmpTubeSim.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

typedef DistoDspAmpTubeSim<ProbeAlgo> Tube;

// Same start sequence as the shifter tests use, at a fixed 44.1 kHz. The expected gains, feedback
// values and call counts below depend on its exact calls, so a change here changes them too.
void interpolator_start(DistoDspInterface& d)
{
	d.do_set_additional_parameter(0.0f);
	d.do_set_bias(0.0f);
	d.do_set_pre_gain(0.5f);
	d.do_set_sample_freq(44100.0f);
	d.do_update();
}

struct CoefCase {
	int stage;
	int filter;  // 0 input, 1 feedback, 2 output
	float b0;
	float b1;
	float a1;
};

// Any filter number other than 0 or 1 selects the output filter.
const dsp::OnePoleS& filter_of(const Tube& t, int stage, int filter)
{
	const auto& st = t.use_stage(stage);
	return (filter == 0) ? st._filter_in : (filter == 1) ? st._filter_fb
	                                                     : st._filter_out;
}

TEST(TubeWrapper, StageFiltersAt44100)
{
	// The numbers fit a bilinear transform with K = tan(pi * f / fs). The input and feedback
	// filters are low-passes with b0 = b1 = K / (1 + K); the output filters are high-passes with
	// b0 = -b1 = 1 / (1 + K); a1 is (K - 1) / (K + 1) in both. For the 31 Hz output filter K is
	// 0.002208, so b0 = 0.9977965.
	const CoefCase cases[] = {
		{0, 0, 0.9964507f, 0.9964507f, 0.9929014f},
		{0, 1, 0.006089232f, 0.006089232f, -0.9878215f},
		{1, 0, 0.3342258f, 0.3342258f, -0.3315484f},
		{2, 0, 0.3342258f, 0.3342258f, -0.3315484f},
		{1, 1, 0.008616359f, 0.008616359f, -0.9827673f},
		{2, 1, 0.01113078f, 0.01113078f, -0.9777384f},
		{0, 2, 0.9977965f, -0.9977965f, -0.9955930f},
		{1, 2, 0.9977965f, -0.9977965f, -0.9955930f},
		{2, 2, 0.9977965f, -0.9977965f, -0.9955930f},
	};
	Tube t;
	interpolator_start(t);
	for (const auto& c : cases) {
		const dsp::OnePoleS& f = filter_of(t, c.stage, c.filter);
		// The tolerance is relative because the coefficients run from about 0.006 to nearly 1.
		EXPECT_NEAR(f.b0, c.b0, std::fabs(c.b0) * 2e-6f) << c.stage << " " << c.filter;
		EXPECT_NEAR(f.b1, c.b1, std::fabs(c.b1) * 2e-6f) << c.stage << " " << c.filter;
		EXPECT_NEAR(f.a1, c.a1, std::fabs(c.a1) * 2e-6f) << c.stage << " " << c.filter;
	}
	EXPECT_EQ(t.use_stage(0)._filter_in.freq, 22000.0f);

	t.do_set_sample_freq(48000.0f);
	EXPECT_NEAR(t.use_stage(0)._filter_in.b0, 0.8836635f, 2e-6f);
	EXPECT_NEAR(t.use_stage(0)._filter_in.a1, 0.7673270f, 2e-6f);
	t.do_set_sample_freq(44000.0f);
	// The corner is held to 0.499 of the rate: 0.499 * 44000 = 21956, below the nominal 22000. At
	// 44100 the limit is 22005.9, so the nominal corner is kept there.
	EXPECT_EQ(t.use_stage(0)._filter_in.freq, 21956.0f);
	for (int s = 0; s < 3; ++s) {
		EXPECT_EQ(t.use_stage(s)._filter_out.freq, 31.0f);
	}
}

TEST(TubeWrapper, LowRatesKeepEveryCornerBelowNyquist)
{
	// 13062 and 13100 Hz lie on either side of the point where the 6531 Hz corner meets the limit:
	// 0.499 * 13062 = 6517.9 cuts it, 0.499 * 13100 = 6536.9 does not.
	for (float fs : {8000.0f, 11025.0f, 13062.0f, 13100.0f, 16000.0f}) {
		Tube t;
		interpolator_start(t);
		t.do_set_sample_freq(fs);
		for (int s = 0; s < 3; ++s) {
			const auto& in = t.use_stage(s)._filter_in;
			EXPECT_LT(in.freq, fs * 0.5f) << fs;
			// A one-pole filter is stable only while the magnitude of its feedback coefficient is
			// below 1.
			EXPECT_LT(std::fabs(in.a1), 1.0f) << fs << " stage " << s;
			EXPECT_TRUE(std::isfinite(in.b0));
		}
		// Unchanged wherever the fixed corner already fits.
		if (fs * 0.499f > 6531.0f) {
			EXPECT_EQ(t.use_stage(1)._filter_in.freq, 6531.0f);
		}
	}
}

TEST(TubeWrapper, ConstructionAndStartValues)
{
	Tube t;
	for (int s = 0; s < 3; ++s) {
		EXPECT_EQ(t.use_stage(s)._gain, 1.0f);
		EXPECT_EQ(t.use_stage(s)._fb_ofs, 0.25f);
		EXPECT_EQ(t.use_stage(s)._fb_mul, -0.5f);
	}
	interpolator_start(t);
	for (int s = 0; s < 3; ++s) {
		const auto& st = t.use_stage(s);
		// The cube root of 0.5, about 0.794: three stages in a row multiply back to the requested
		// gain.
		EXPECT_FLOAT_EQ(st._gain, std::exp(std::log(0.5f) / 3.0f));
		EXPECT_EQ(st._fb_ofs, 0.0f);
		EXPECT_EQ(st._fb_mul, 0.0f);
		EXPECT_EQ(st._algo._nbr_add, 1);
		EXPECT_EQ(st._algo._nbr_update, 1);
		EXPECT_EQ(st._algo._nbr_rate, 1);
		EXPECT_EQ(st._algo._fs, 44100.0f);
		// The algorithms keep their own drive and bias.
		EXPECT_EQ(st._algo._pre_gain, 1.0f);
		EXPECT_EQ(st._algo._bias, 0.0f);
	}
}

TEST(TubeWrapper, PreGainSharedAsCubeRoot)
{
	// Zero and negative gains, which have no usable logarithm, must give silence rather than NaN
	// or infinity.
	const float cases[][2] = {
		{1.0f, 1.0f},
		{8.0f, 2.0f},
		{27.0f, 3.0f},
		{1000.0f, 10.0f},
		{0.0f, 0.0f},
		{-3.0f, 0.0f},
	};
	for (const auto& c : cases) {
		Tube t;
		t.do_set_pre_gain(c[0]);
		for (int s = 0; s < 3; ++s) {
			// The tolerance scales with the expected gain, so the two zero cases must match
			// exactly.
			EXPECT_NEAR(t.use_stage(s)._gain, c[1], c[1] * 1e-6f) << c[0];
		}
	}
	Tube t;
	t.do_set_pre_gain(1.0f);
	EXPECT_EQ(t.use_stage(0)._gain, 1.0f);
	t.do_set_pre_gain(std::nanf(""));
	EXPECT_EQ(t.use_stage(2)._gain, 0.0f);
}

TEST(TubeWrapper, BiasSetsFeedback)
{
	const float nan = std::nanf("");
	const float inf = std::numeric_limits<float>::infinity();
	// For a bias b from 0 up, the values fit c = b * b and k = 2 * b - b * b: 0.5 gives 0.25 and
	// 0.75. For a negative bias with a = -b they fit c = a - a * a / 2 and k = -a * a / 2: -0.5
	// gives 0.375 and -0.125. NaN and infinities switch the feedback off. The results are exact
	// binary fractions, so they are compared without a tolerance.
	const float cases[][3] = {
		// bias, c, k
		{1.0f, 1.0f, 1.0f},
		{0.5f, 0.25f, 0.75f},
		{0.0f, 0.0f, 0.0f},
		{-0.0f, 0.0f, 0.0f},
		{-0.5f, 0.375f, -0.125f},
		{-1.0f, 0.5f, -0.5f},
		{2.0f, 4.0f, 0.0f},
		{-2.0f, 0.0f, -2.0f},
		{nan, 0.0f, 0.0f},
		{inf, 0.0f, 0.0f},
		{-inf, 0.0f, 0.0f},
	};
	for (const auto& c : cases) {
		Tube t;
		t.do_set_bias(c[0]);
		for (int s = 0; s < 3; ++s) {
			EXPECT_EQ(t.use_stage(s)._fb_ofs, c[1]) << c[0];
			EXPECT_EQ(t.use_stage(s)._fb_mul, c[2]) << c[0];
		}
	}
}

TEST(TubeWrapper, CapabilitiesTubePathAndUpdate)
{
	Tube t;
	interpolator_start(t);
	EXPECT_TRUE(t.do_has_bias());
	ProbeAlgo::_has_add = false;
	EXPECT_FALSE(t.do_has_additional_parameter());
	ProbeAlgo::_has_add = true;
	EXPECT_TRUE(t.do_has_additional_parameter());
	t.do_set_additional_parameter(0.3f);
	for (int s = 0; s < 3; ++s) {
		EXPECT_EQ(t.use_stage(s)._algo._add, 0.3f);
		// The start sequence set the parameter once and left this count at 1 in spite of its own
		// do_update(). This second set makes it 2, so the update comes with the parameter.
		EXPECT_EQ(t.use_stage(s)._algo._nbr_update, 2);
	}
	const int tubes = t.use_stage(0)._algo._nbr_tube;
	// The wrapper does not offer the tube path itself: it returns 0, and the unchanged counter
	// shows that the algorithm was not reached.
	EXPECT_EQ(t.do_process_sample_tube(0.7f), 0.0f);
	EXPECT_EQ(t.use_stage(0)._algo._nbr_tube, tubes);
}

TEST(TubeWrapper, FirstSampleAfterClear)
{
	ProbeAlgo::_identity = true;
	Tube t;
	interpolator_start(t);
	t.do_set_bias(0.5f);
	// Fills the filter memories and the feedback, so that the clear has something to remove.
	t.do_process_sample(0.3f);
	t.do_clear_buffers();
	const float x = 0.4f;
	float v = x;
	// Rebuilds the first sample by hand. With all memories at zero each filter reduces to its b0
	// term, and the bias has no effect yet because it acts through the feedback value, which is
	// still 0.
	for (int s = 0; s < 3; ++s) {
		const auto& st = t.use_stage(s);
		const float x1 = st._filter_in.b0 * v;
		const float y = x1 * st._gain;  // identity algorithm, fb = 0
		v = st._filter_out.b0 * y + 1e-20f;
	}
	EXPECT_EQ(t.do_process_sample(x), v);
	const auto& st = t.use_stage(0);
	// The value kept for the loop is what the feedback filter has just produced, so feedback
	// reaches the next sample at the earliest.
	EXPECT_EQ(st._fb, st._filter_fb.mem_y);
	ProbeAlgo::_identity = false;
}

TEST(TubeWrapper, ClearKeepsSettingsAndClearsAlgorithms)
{
	Tube t;
	interpolator_start(t);
	t.do_set_bias(-0.5f);
	t.do_set_pre_gain(8.0f);
	for (int i = 0; i < 100; ++i) {
		t.do_process_sample(std::sin(0.1f * i));
	}
	const float b0 = t.use_stage(1)._filter_in.b0;
	t.do_clear_buffers();
	for (int s = 0; s < 3; ++s) {
		const auto& st = t.use_stage(s);
		EXPECT_EQ(st._fb, 0.0f);
		EXPECT_EQ(st._filter_in.mem_x, 0.0f);
		EXPECT_EQ(st._filter_fb.mem_y, 0.0f);
		EXPECT_EQ(st._filter_out.mem_y, 0.0f);
		EXPECT_EQ(st._algo._nbr_clear, 1);
		EXPECT_EQ(st._algo._mem, 0.0f);
		// Settings survive the clear: a bias of -0.5 still gives 0.375, and a pre-gain of 8 still
		// gives 2 in each stage.
		EXPECT_EQ(st._fb_ofs, 0.375f);
		EXPECT_FLOAT_EQ(st._gain, 2.0f);
	}
	EXPECT_EQ(t.use_stage(1)._filter_in.b0, b0);
}

// ---- sample path against block path, for every algorithm ------------------

std::vector<float> test_signal(size_t len, uint32_t seed)
{
	std::mt19937 rng(seed);
	std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
	std::vector<float> v(len);
	for (size_t i = 0; i < len; ++i) {
		// The weights 0.8 and 0.2 keep the sum within -1 to 1.
		v[i] = std::sin(0.017f * static_cast<float>(i)) * 0.8f + dist(rng) * 0.2f;
	}
	return v;
}

using testsupport::same_bits;

TEST(TubeWrapper, SampleAndBlockPathsAreBitIdenticalForEveryAlgorithm)
{
	const auto in = test_signal(2048, 4);
	uint32_t seed = 77;
	for (const auto& e : disto_wrap::tube_catalogue()) {
		SCOPED_TRACE(e.name);
		auto smp = e.make();
		auto blk = e.make();
		auto ip = e.make();
		auto mix = e.make();
		for (auto* d : {smp.get(), blk.get(), ip.get(), mix.get()}) {
			interpolator_start(*d);
			// A bias other than zero keeps the feedback loop running; at zero a path that
			// mishandled the loop state could still match.
			d->do_set_bias(0.4f);
			d->do_set_pre_gain(6.0f);
			d->do_set_additional_parameter(0.6f);
			d->do_update();
		}
		std::vector<float> o_smp(in.size());
		std::vector<float> o_blk(in.size());
		std::vector<float> o_ip(in);
		std::vector<float> o_mix(in.size());
		std::mt19937 rng(seed++);
		std::uniform_int_distribution<long> len_dist(1, 150);
		std::vector<long> parts;
		for (size_t pos = 0; pos < in.size();) {
			// Lengths are at least 1, so the loop moves on, and the last one is cut to make the
			// parts add up to the whole input.
			const long n = std::min<long>(len_dist(rng), static_cast<long>(in.size() - pos));
			parts.push_back(n);
			pos += static_cast<size_t>(n);
		}
		{
			// The buffers and the list of parts are made before this scope, so the zero count
			// checks the processing paths alone.
			testsupport::AllocScope scope;
			for (size_t i = 0; i < in.size(); ++i) {
				o_smp[i] = smp->do_process_sample(in[i]);
			}
			size_t pos = 0;
			for (long n : parts) {
				blk->do_process_block(&o_blk[pos], &in[pos], n);
				ip->do_process_block(&o_ip[pos], n);
				// The interpolator's pattern: a few samples one by one, then
				// the rest of the block.
				const long k = std::min<long>(n, 3);
				// Switching between the two paths inside one part checks that they leave the same
				// state behind, not just the same output.
				for (long j = 0; j < k; ++j) {
					o_mix[pos + j] = mix->do_process_sample(in[pos + j]);
				}
				if (n > k) {
					mix->do_process_block(&o_mix[pos + k], &in[pos + k], n - k);
				}
				pos += static_cast<size_t>(n);
			}
			EXPECT_EQ(scope.count(), 0u);
		}
		int bad = 0;
		// Stops after three differing samples per algorithm; once the state has diverged, the rest
		// would most likely differ too.
		for (size_t i = 0; i < in.size() && bad < 3; ++i) {
			if (!same_bits(o_smp[i], o_blk[i]) || !same_bits(o_blk[i], o_ip[i]) || !same_bits(o_blk[i], o_mix[i])) {
				ADD_FAILURE() << "sample " << i << ": " << o_smp[i] << " " << o_blk[i] << " " << o_ip[i] << " "
							  << o_mix[i];
				++bad;
			}
		}
	}
}

}  // namespace
