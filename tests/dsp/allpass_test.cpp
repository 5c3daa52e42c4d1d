/*
 * Exercises the first- and second-order all-pass sections alone, then the band splitter that is
 * built from them. Section tests use exact delays, impulse responses and bit comparison across
 * block sizes; bank tests split a signal into band buffers, combine them, and look at the bands or
 * the sum. The filters carry state between calls, so a test that compares two runs starts each
 * from a fresh, copied or cleared filter. Coefficients exist only after the frequency fields are
 * set and a transform is called; untouched sections act as pure delays.
 */
#include "lib/dsp/AllPass.h"
#include "lib/dsp/FilterBankAllPassPair.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace dsptest;

namespace {

// Filters a unit impulse in place. The filter is taken by reference and its state moves on, so the
// result is the true response only if f has processed nothing before.
template <class F>
std::vector<float> impulse_response(F& f, size_t n)
{
	std::vector<float> buf = impulse(n);
	f.process_block(buf.data(), int32_t(n));
	return buf;
}

// Designs one split point as a fifth-order Butterworth crossover.
void design_split(dsp::BandSplitButter5& s, float freq, float fs)
{
	// The fifth-order Butterworth prototype has one real pole and two conjugate pairs, with
	// damping 2cos(72°) = 0.618 and 2cos(36°) = 1.618. The second is the first plus one.
	const float damp_a = 0.61804f;
	const float damp_b = 1.0f + damp_a;
	// The real pole and the lightly damped pair go here, the heavily damped pair to branch_b. comp
	// receives the same coefficients as branch_a.
	for (dsp::AllPassCascade3* c : {&s.branch_a, &s.comp}) {
		c->s2p[0].sample_freq = fs;
		c->s2p[0].freq = freq;
		c->s2p[0].damping = damp_a;
		c->s2p[0].transform_s_to_z();
		c->s1p.sample_freq = fs;
		c->s1p.freq = freq;
		c->s1p.transform_s_to_z();
	}
	s.branch_b.sample_freq = fs;
	s.branch_b.freq = freq;
	s.branch_b.damping = damp_b;
	s.branch_b.transform_s_to_z();
}

// Owns the sample buffers that the filter bank only points to. Resizing a vector, or copying the
// struct, would leave bank.band pointing at the wrong storage.
struct Bank {
	dsp::FilterBankButter5 bank;
	std::vector<float> bands[4];

	Bank(int nbr_bands, size_t len, float fs = 44100.0f)
	{
		const float freqs[3] = {200.0f, 1500.0f, 6000.0f};
		for (int i = 0; i < 3; ++i) {
			design_split(bank.splits[i], freqs[i], fs);
		}
		// The buffer gets its full size before its address is taken, because assign may
		// reallocate. All four are connected whatever nbr_bands is.
		for (int b = 0; b < 4; ++b) {
			bands[b].assign(len, 0.0f);
			bank.band[b] = bands[b].data();
		}
		bank.nbr_bands = nbr_bands;
	}
};

}  // namespace

TEST(AllPass, fresh_sections_are_delays)
{
	const std::vector<float> in = noise(64, 1);
	struct Case {
		const char* name;
		int delay;
		std::function<void(float*, const float*, int32_t)> run;
	};
	dsp::AllPassZ1p z1;
	dsp::AllPassS1p s1;
	dsp::AllPassZ2p z2;
	dsp::AllPassS2p s2;
	const Case cases[] = {
		{"Z1p", 1, [&](float* d, const float* s, int32_t n) { z1.process_block(d, s, n); }},
		{"S1p", 1, [&](float* d, const float* s, int32_t n) { s1.process_block(d, s, n); }},
		{"Z2p", 2, [&](float* d, const float* s, int32_t n) { z2.process_block(d, s, n); }},
		{"S2p", 2, [&](float* d, const float* s, int32_t n) { s2.process_block(d, s, n); }},
	};
	for (const Case& c : cases) {
		std::vector<float> out(in.size());
		c.run(out.data(), in.data(), int32_t(in.size()));
		for (size_t i = 0; i < in.size(); ++i) {
			// With delay 2, outputs 0 and 1 are zero and output 2 equals input 0. Equality is
			// exact, so zero coefficients must add no rounding error.
			ASSERT_EQ(i < size_t(c.delay) ? 0.0f : in[i - c.delay], out[i]) << c.name << " " << i;
		}
	}
}

// At a quarter of the sample rate the prewarped tangent is tan(pi * 12000 / 48000) = tan(pi/4) =
// 1, and the bilinear coefficient is proportional to the tangent minus one.
TEST(AllPass, first_order_at_quarter_rate_has_zero_coefficient)
{
	dsp::AllPassS1p s;
	s.sample_freq = 48000.0f;
	s.freq = 12000.0f;
	s.transform_s_to_z();
	EXPECT_LT(std::fabs(s.c), 1e-15f);
	s.transform_s_to_z_fast();
	EXPECT_LT(std::fabs(s.c), 0.03f);  // the polynomial tangent is rough this far up
}

// With damping 2 the denominator s² + 2s + 1 factors into (s + 1)², which is two equal first-order
// sections in series.
TEST(AllPass, second_order_with_damping_two_is_two_first_order_sections)
{
	for (float freq : {50.0f, 1000.0f, 9000.0f}) {
		dsp::AllPassS2p s2;
		s2.freq = freq;
		s2.damping = 2.0f;
		s2.transform_s_to_z();
		dsp::AllPassS1p s1a;
		s1a.freq = freq;
		s1a.transform_s_to_z();
		// Copied before any sample is processed, so both sections start with the same empty state.
		dsp::AllPassS1p s1b = s1a;
		const std::vector<float> in = noise(400, 7);
		std::vector<float> a(in.size());
		std::vector<float> b(in.size());
		s2.process_block(a.data(), in.data(), int32_t(in.size()));
		s1a.process_block(b.data(), in.data(), int32_t(in.size()));
		s1b.process_block(b.data(), int32_t(in.size()));
		for (size_t i = 0; i < in.size(); ++i) {
			ASSERT_NEAR(b[i], a[i], 1e-4f) << freq << " " << i;
		}
	}
}

TEST(AllPass, magnitude_is_one_everywhere)
{
	struct Case {
		float freq;
		float damping;
		bool fast;
	};
	const Case cases[] = {{30.0f, 0.3f, false}, {1000.0f, 1.0f, false}, {15000.0f, 1.618f, false}, {800.0f, 0.61804f, true}, {20000.0f, 2.5f, false}};
	for (const Case& c : cases) {
		dsp::AllPassS1p s1;
		s1.freq = c.freq;
		dsp::AllPassS2p s2;
		s2.freq = c.freq;
		s2.damping = c.damping;
		if (c.fast) {
			s1.transform_s_to_z_fast();
			s2.transform_s_to_z_fast();
		} else {
			s1.transform_s_to_z();
			s2.transform_s_to_z();
		}
		// The response must be long enough for the tail to die out, with the 30 Hz, 0.3 damping
		// case ringing longest. A cut tail would pull the DFT magnitude away from 1.
		const std::vector<float> h1 = impulse_response(s1, 1 << 15);
		const std::vector<float> h2 = impulse_response(s2, 1 << 15);
		for (double f : {0.001, 0.01, 0.1, 0.23, 0.37, 0.49}) {
			EXPECT_NEAR(1.0, std::abs(dft_at(h1, f)), 1e-3) << c.freq << " " << f;
			EXPECT_NEAR(1.0, std::abs(dft_at(h2, f)), 1e-3) << c.freq << " " << f;
		}
	}
}

TEST(AllPass, block_split_invariance)
{
	// s1 and s2 serve only as templates. Each runner call copies one into a new filter, so no run
	// inherits state from another.
	dsp::AllPassS1p s1;
	s1.freq = 700.0f;
	s1.transform_s_to_z();
	dsp::AllPassS2p s2;
	s2.freq = 3000.0f;
	s2.damping = 0.7f;
	s2.transform_s_to_z();
	const std::vector<float> in = noise(1500, 3);
	typedef std::function<std::vector<float>(const std::vector<int32_t>&)> Runner;
	const std::pair<const char*, Runner> cases[] = {
		{"Z1p", [&](const std::vector<int32_t>& p) {
			 dsp::AllPassZ1p f = s1;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block(d, s, n); });
		 }},
		{"Z1p_nd", [&](const std::vector<int32_t>& p) {
			 dsp::AllPassZ1p f = s1;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block_nd(d, s, n); });
		 }},
		{"Z2p", [&](const std::vector<int32_t>& p) {
			 dsp::AllPassZ2p f = s2;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block(d, s, n); });
		 }},
		{"Z2p_nd_inplace", [&](const std::vector<int32_t>& p) {
			 dsp::AllPassZ2p f = s2;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) {
				 std::copy(s, s + n, d);
				 f.process_block_nd(d, n);
			 });
		 }},
	};
	for (const auto& c : cases) {
		const std::vector<float> whole = c.second({int32_t(in.size())});
		// One-sample blocks are the extreme case: all state has to pass through the members at
		// every step. Comparing bits rather than using a tolerance means the arithmetic must not
		// depend on block length.
		EXPECT_TRUE(same_bits(whole, c.second(std::vector<int32_t>(in.size(), 1)))) << c.first;
		for (unsigned seed = 1; seed <= 4; ++seed) {
			EXPECT_TRUE(same_bits(whole, c.second(random_split(int32_t(in.size()), seed)))) << c.first;
		}
	}
}

TEST(AllPass, nd_adds_offset_to_every_output)
{
	// Silence through default sections gives zeros, so whatever comes out is the offset itself.
	dsp::AllPassZ1p z1;
	dsp::AllPassZ2p z2;
	float a[3] = {0.0f, 0.0f, 0.0f};
	float b[3] = {0.0f, 0.0f, 0.0f};
	z1.process_block_nd(a, 3);
	z2.process_block_nd(b, 3);
	const float o = dsp::ANTI_DENORMAL;
	EXPECT_EQ(o, a[0]);
	EXPECT_EQ(o, b[0]);
	EXPECT_EQ(o, b[1]);
	EXPECT_EQ(o, b[2]);  // zero coefficients: the offset is never fed back
}

TEST(AllPass, memory_clipping_and_denormal_tests)
{
	dsp::AllPassZ2p z2;
	z2.y1 = 5.0f;
	z2.y2 = 7.0f;
	z2.clip_memory(2.0f);
	// Only y1 is limited; y2 stays at 7 although it exceeds the bound of 2.
	EXPECT_EQ(2.0f, z2.y1);
	EXPECT_EQ(7.0f, z2.y2);
	z2.y2 = -0.0f;
	EXPECT_FALSE(z2.check_denormal());
	z2.clear_buffers();
	EXPECT_TRUE(z2.check_denormal());
	dsp::AllPassZ1p z1;
	z1.mem_y = -3.0f;
	z1.clip_memory(1.0f);
	EXPECT_EQ(-1.0f, z1.mem_y);
	// This is below the smallest normal float, about 1.18e-38, yet not zero. The check is expected
	// to be true for the cleared memory above and false here.
	z1.mem_y = 1e-41f;
	EXPECT_FALSE(z1.check_denormal());
}

// Unprocessed bands add back to the input through an all-pass: flat magnitude.
TEST(BandSplit, unprocessed_bands_sum_to_a_flat_all_pass)
{
	for (int nbr_bands : {2, 3, 4}) {
		const size_t len = 1 << 14;
		Bank b(nbr_bands, len);
		std::vector<float> out(len);
		const std::vector<float> in = impulse(len);
		b.bank.split_block(in.data(), int32_t(len));
		b.bank.combine_block(out.data(), int32_t(len));
		// At 44100 Hz the splits at 1500 and 6000 Hz lie at 0.034 and 0.136, so the sum is also
		// tested right at those crossovers, where neighbouring bands overlap most.
		for (double f : {0.0005, 0.003, 0.01, 0.034, 0.1, 0.136, 0.3, 0.45}) {
			EXPECT_NEAR(1.0, std::abs(dft_at(out, f)), 1e-4) << nbr_bands << " bands, f " << f;
		}
	}
}

TEST(BandSplit, constant_input_lands_in_the_lowest_band)
{
	// One second at 44100 Hz lets the 200 Hz split settle; only the last sample of each band is
	// examined.
	const size_t len = 44100;
	Bank b(4, len);
	const std::vector<float> in(len, 1.0f);
	b.bank.split_block(in.data(), int32_t(len));
	EXPECT_NEAR(1.0f, b.bands[0].back(), 1e-4f);
	for (int k = 1; k < 4; ++k) {
		EXPECT_NEAR(0.0f, b.bands[k].back(), 1e-4f) << k;
	}
}

// At Nyquist a first-order all-pass has gain -1 and a second-order one +1. branch_a holds one of
// each and branch_b a single second-order section, so the branches have opposite signs: they
// cancel in the low band and leave -1 in the high band.
TEST(BandSplit, nyquist_goes_to_the_high_band_inverted)
{
	dsp::BandSplitButter5 s;
	design_split(s, 1000.0f, 44100.0f);
	const size_t len = 2000;
	std::vector<float> in(len);
	for (size_t i = 0; i < len; ++i) {
		in[i] = (i & 1) ? -1.0f : 1.0f;
	}
	std::vector<float> lo(len);
	std::vector<float> hi(len);
	s.split_block(lo.data(), hi.data(), in.data(), int32_t(len));
	// The last ten samples are used because the start still contains the filters' transient.
	for (size_t i = len - 10; i < len; ++i) {
		EXPECT_NEAR(0.0f, lo[i], 1e-4f);
		EXPECT_NEAR(-in[i], hi[i], 1e-4f);
	}
}

TEST(BandSplit, combine_uses_bands_as_scratch)
{
	const size_t len = 256;
	Bank b(4, len);
	const std::vector<float> in = noise(len, 5);
	b.bank.split_block(in.data(), int32_t(len));
	// Copies are taken between split and combine, since the band contents do not survive
	// combining. Code that needs the bands must read them at this point.
	const std::vector<float> band0 = b.bands[0];
	const std::vector<float> band2 = b.bands[2];
	std::vector<float> out(len);
	b.bank.combine_block(out.data(), int32_t(len));
	EXPECT_NE(band0, b.bands[0]);
	EXPECT_NE(band2, b.bands[2]);
}

TEST(BandSplit, other_band_counts_touch_nothing)
{
	for (int nbr_bands : {0, 1, 5, -1}) {
		const size_t len = 64;
		Bank b(nbr_bands, len);
		for (int k = 0; k < 4; ++k) {
			// Each band gets its own marker, 1 to 4, and the output gets 9, so a stray write shows
			// up even if it writes zeros. Filling keeps the storage, so the bank's pointers stay
			// valid.
			std::fill(b.bands[k].begin(), b.bands[k].end(), float(k + 1));
		}
		const std::vector<float> in = noise(len, 6);
		std::vector<float> out(len, 9.0f);
		b.bank.split_block(in.data(), int32_t(len));
		b.bank.combine_block(out.data(), int32_t(len));
		for (int k = 0; k < 4; ++k) {
			EXPECT_EQ(std::vector<float>(len, float(k + 1)), b.bands[k]) << nbr_bands;
		}
		EXPECT_EQ(std::vector<float>(len, 9.0f), out) << nbr_bands;
	}
}

// Splitting and combining in blocks of any sizes gives the same output;
// clear_buffers brings a used bank back to the state of a fresh one.
TEST(BandSplit, block_split_invariance_and_clear)
{
	const size_t len = 3000;
	const std::vector<float> in = noise(len, 8);
	auto run = [&](Bank& b, const std::vector<int32_t>& parts) {
		std::vector<float> out(len);
		int32_t pos = 0;
		for (int32_t n : parts) {
			// Band buffers are 1-block scratch: work at the start of them.
			b.bank.split_block(in.data() + pos, n);
			b.bank.combine_block(out.data() + pos, n);
			pos += n;
		}
		return out;
	};
	for (int nbr_bands : {2, 3, 4}) {
		Bank whole_bank(nbr_bands, len);
		const std::vector<float> whole = run(whole_bank, {int32_t(len)});
		for (unsigned seed = 1; seed <= 3; ++seed) {
			Bank b(nbr_bands, len);
			EXPECT_TRUE(same_bits(whole, run(b, random_split(int32_t(len), seed, 200)))) << nbr_bands;
		}
		// Without this the second run would begin with the tail of the first. Matching bits also
		// show that clearing keeps the coefficients and the band count.
		whole_bank.bank.clear_buffers();
		EXPECT_TRUE(same_bits(whole, run(whole_bank, {int32_t(len)}))) << nbr_bands;
	}
}

TEST(BandSplit, processing_allocates_nothing)
{
	Bank b(4, 512);
	std::vector<float> buf = noise(512, 1);
	// Counting starts after the bank and the input exist, so their own allocations are left out.
	// The same buffer can be input and output because the split has finished reading it before the
	// combine writes.
	testsupport::AllocScope scope;
	b.bank.split_block(buf.data(), 512);
	b.bank.combine_block(buf.data(), 512);
	EXPECT_EQ(0u, scope.count());
}
