/*
 * Checks one-pole and two-pole filters, shelves, a DC remover and the RIAA equaliser through their
 * coefficients, their frequency response and their output. Designs start from analog coefficients
 * in B and A, which transform_s_to_z() turns into the b and a values that the recursions use; it
 * has to run after a parameter changes. Histories in mem_x and mem_y carry a signal across blocks,
 * and a biquad's phase says which slot is the latest. Most block forms are compared bit for bit
 * with other block sizes or with single-sample steps, starting from equal copies.
 */
#include "lib/dsp/Biquad.h"
#include "lib/dsp/Filter2p.h"
#include "lib/dsp/OnePole.h"
#include "lib/dsp/Shelf.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

using namespace dsptest;

namespace {

// Magnitude of a designed biquad at frequency f for rate fs, from its coefficients.
double biquad_mag(const dsp::Biquad& f, double freq, double fs)
{
	const double w = 2.0 * PI * freq / fs;
	const std::complex<double> z1 = std::polar(1.0, -w);
	const std::complex<double> z2 = z1 * z1;
	const std::complex<double> num = double(f.b0) + double(f.b1) * z1 + double(f.b2) * z2;
	// The leading denominator term is taken as 1, so the coefficients must already be normalised.
	// With this sign, the recursion subtracts a1 and a2 times the past outputs.
	const std::complex<double> den = 1.0 + double(f.a1) * z1 + double(f.a2) * z2;
	return std::abs(num / den);
}

}  // namespace

TEST(OnePoleAndBiquad, fresh_filters_pass_their_input)
{
	const std::vector<float> in = noise(257, 3);
	dsp::OnePole op;
	dsp::OnePoleS ops;
	dsp::Biquad bq;
	dsp::BiquadS bqs;
	dsp::RiaaEq riaa;
	std::vector<float> out(in.size());
	op.process_block(out.data(), in.data(), int32_t(in.size()));
	EXPECT_TRUE(same_bits(out, in));
	ops.process_block(out.data(), in.data(), int32_t(in.size()));
	EXPECT_TRUE(same_bits(out, in));
	bq.process_block(out.data(), in.data(), int32_t(in.size()));
	EXPECT_TRUE(same_bits(out, in));
	bqs.process_block(out.data(), in.data(), int32_t(in.size()));
	EXPECT_TRUE(same_bits(out, in));
	// The equaliser passes its input through until a curve is designed, so a rate has to be set
	// before it has an effect.
	riaa.process_block(out.data(), const_cast<float*>(in.data()), int32_t(in.size()));
	EXPECT_TRUE(same_bits(out, in));
}

TEST(OnePoleAndBiquad, default_filter2p_is_a_unity_resonator)
{
	dsp::Filter2p f;
	EXPECT_EQ(2, f.type);
	EXPECT_STREQ("Resonator", dsp::Filter2p::TYPE_NAME_0[f.type]);
	for (double freq : {20.0, 300.0, 1000.0, 5000.0, 20000.0}) {
		EXPECT_NEAR(1.0, biquad_mag(f, freq, 44100.0), 1e-6) << freq;
	}
	const std::vector<float> in = noise(500, 4);
	std::vector<float> out(in.size());
	f.process_block(out.data(), in.data(), int32_t(in.size()));
	// A small tolerance is needed because poles and zeros cancel only up to float rounding.
	for (size_t i = 0; i < in.size(); ++i) {
		EXPECT_NEAR(in[i], out[i], 1e-5f);
	}
}

// Gain at the design frequency, for each type of the two-pole designs.
TEST(OnePoleAndBiquad, filter2p_gain_at_its_frequency)
{
	struct Case {
		int type;
		float p1;
		float p2;
		double gain_at_f;
		double gain_low;
		double gain_high;
	};
	// In each row p1 is the gain at 1 kHz, whatever p2 is. The two outer gains are taken near DC
	// and at 22050 Hz, half the rate, where the bilinear transform puts infinite analog frequency
	// and a low-pass reaches 0.
	const Case cases[] = {
		{0, 2.0f, 1.0f, 2.0, 1.0, 0.0},  // low-pass, Q 2
		{0, 0.7071f, 1.0f, 0.7071, 1.0, 0.0},  // low-pass Butterworth
		{1, 2.0f, 1.0f, 2.0, 0.0, 1.0},  // high-pass, Q 2
		{2, 4.0f, 3.0f, 4.0, 1.0, 1.0},  // resonator, +12 dB
		{2, 0.25f, 1.0f, 0.25, 1.0, 1.0},  // resonator as a notch-like cut
		{3, 0.5f, 2.0f, 0.5, 0.0, 0.0},  // band-pass
	};
	for (const Case& c : cases) {
		dsp::Filter2p f;
		f.type = c.type;
		f.p1 = c.p1;
		f.p2 = c.p2;
		f.freq = 1000.0f;
		f.update_eq();
		EXPECT_NEAR(c.gain_at_f, biquad_mag(f, 1000.0, 44100.0), 1e-4) << c.type;
		EXPECT_NEAR(c.gain_low, biquad_mag(f, 1e-3, 44100.0), 1e-4) << c.type;
		EXPECT_NEAR(c.gain_high, biquad_mag(f, 22050.0, 44100.0), 1e-4) << c.type;
	}
}

// Coefficients of the one-pole designs the tube stages use, to seven digits.
TEST(OnePoleAndBiquad, one_pole_designs_match_known_coefficients)
{
	struct Case {
		float fs;
		float freq;
		bool high_pass;
		double b0;
		double b1;
		double a1;
	};
	const Case cases[] = {
		{44100.0f, 22000.0f, false, 0.9964507, 0.9964507, 0.9929014},
		{44100.0f, 86.0f, false, 0.006089232, 0.006089232, -0.9878215},
		{44100.0f, 6531.0f, false, 0.3342258, 0.3342258, -0.3315484},
		{44100.0f, 122.0f, false, 0.008616359, 0.008616359, -0.9827673},
		{44100.0f, 158.0f, false, 0.01113078, 0.01113078, -0.9777384},
		{44100.0f, 31.0f, true, 0.9977965, -0.9977965, -0.9955930},
		{48000.0f, 22000.0f, false, 0.8836635, 0.8836635, 0.7673270},
	};
	for (const Case& c : cases) {
		dsp::OnePoleS f;
		// The analog forms are 1 / (1 + s) and s / (1 + s). With k = 1 / tan(pi * freq / fs) the
		// low-pass gets b0 = 1 / (1 + k) and a1 = (1 - k) / (1 + k). For 22000 Hz at 44100 Hz, k
		// is about 0.00356, which gives 0.99645 and 0.99290.
		f.B0 = c.high_pass ? 0.0f : 1.0f;
		f.B1 = c.high_pass ? 1.0f : 0.0f;
		f.A0 = 1.0f;
		f.A1 = 1.0f;
		f.sample_freq = c.fs;
		f.freq = c.freq;
		f.mem_x = 0.25f;
		f.mem_y = -0.5f;
		f.transform_s_to_z();
		EXPECT_NEAR(c.b0, f.b0, std::fabs(c.b0) * 1e-6) << c.freq;
		EXPECT_NEAR(c.b1, f.b1, std::fabs(c.b1) * 1e-6) << c.freq;
		EXPECT_NEAR(c.a1, f.a1, std::fabs(c.a1) * 1e-6) << c.freq;
		EXPECT_EQ(1.0f, f.a0);
		// Designing never touches the history.
		EXPECT_EQ(0.25f, f.mem_x);
		EXPECT_EQ(-0.5f, f.mem_y);
	}
}

TEST(OnePoleAndBiquad, sample_step_is_the_block_step_bit_for_bit)
{
	dsp::OnePoleS f;
	f.B0 = 0.0f;
	f.B1 = 1.0f;
	f.freq = 31.0f;
	f.transform_s_to_z();
	dsp::OnePoleS g = f;
	const std::vector<float> in = noise(300, 9);
	std::vector<float> blk(in.size());
	std::vector<float> spl(in.size());
	// Changing from the nd form to the plain one halfway also checks that both leave the history
	// in the same state.
	f.process_block_nd(blk.data(), in.data(), 150);
	f.process_block(blk.data() + 150, in.data() + 150, 150);
	for (size_t i = 0; i < 150; ++i) {
		spl[i] = g.process_sample_nd(in[i]);
	}
	for (size_t i = 150; i < in.size(); ++i) {
		spl[i] = g.process_sample(in[i]);
	}
	EXPECT_TRUE(same_bits(blk, spl));
	EXPECT_EQ(f.mem_x, g.mem_x);
	EXPECT_EQ(f.mem_y, g.mem_y);
	// The anti-denormal term is added after the recursion: silence gives exactly 1e-20.
	dsp::OnePole z;
	EXPECT_EQ(dsp::ANTI_DENORMAL, z.process_sample_nd(0.0f));
}

TEST(OnePoleAndBiquad, low_shelf_with_zero_gain_removes_dc)
{
	dsp::Shelf s;
	s.freq = 5.0f;
	s.gain = 0.0f;
	s.make_low_shelf();
	// Opposite coefficients put a zero at DC, so a constant input leaves just a decaying start. At
	// 5 Hz the time constant is about 1400 samples, and one second is long enough to get far below
	// 1e-6.
	EXPECT_EQ(s.b0, -s.b1);
	std::vector<float> buf(44100, 1.0f);
	s.process_block(buf.data(), int32_t(buf.size()));
	EXPECT_LT(std::fabs(buf.back()), 1e-6f);
	// The high shelf keeps DC and scales the top.
	dsp::Shelf h;
	h.freq = 1000.0f;
	h.gain = 0.5f;
	h.make_high_shelf();
	// A shelf is first order; the biquad's b2 and a2 stay at 0, so the magnitude helper can be
	// used.
	dsp::Biquad as_bq;
	as_bq.b0 = h.b0;
	as_bq.b1 = h.b1;
	as_bq.a1 = h.a1;
	EXPECT_NEAR(1.0, biquad_mag(as_bq, 1e-3, 44100.0), 1e-6);
	EXPECT_NEAR(0.5, biquad_mag(as_bq, 22050.0, 44100.0), 1e-6);
}

TEST(OnePoleAndBiquad, dc_killer_set_dc_gives_exact_zero)
{
	dsp::DcKiller1 k;
	k.set_sample_freq(48000.0f);
	for (int i = 0; i < 10; ++i) {
		k.process_sample(0.3f * float(i));
	}
	k.clear_buffers();
	// Sets the history as if 0.75 had always been the input, which makes the output zero from the
	// first sample. Clearing first removes what the ramp above left behind.
	k.set_dc(0.75f);
	for (int i = 0; i < 1000; ++i) {
		ASSERT_EQ(0.0f, k.process_sample(0.75f)) << i;
	}
	// Without set_dc the same input gives a decaying step.
	k.clear_buffers();
	EXPECT_GT(k.process_sample(0.75f), 0.7f);
}

TEST(OnePoleAndBiquad, denormal_tests_and_flush)
{
	struct Case {
		float v;
		bool ok;
	};
	const Case cases[] = {
		{1e-40f, false},
		{-0.0f, false},
		{-1e-40f, false},
		{0.0f, true},
		{1e-30f, true},
		{-1.0f, true},
		{std::numeric_limits<float>::infinity(), true},
	};
	for (const Case& c : cases) {
		dsp::OnePole op;
		op.mem_y = c.v;
		EXPECT_EQ(c.ok, op.check_denormal()) << c.v;
		dsp::Biquad bq;
		// Only the second history slot is set, so the check and the flush both have to look beyond
		// the first.
		bq.mem_y[1] = c.v;
		EXPECT_EQ(c.ok, bq.check_denormal()) << c.v;
		op.kill_denormal();
		bq.kill_denormal();
		EXPECT_TRUE(op.check_denormal());
		EXPECT_TRUE(bq.check_denormal());
		// A flagged value, negative zero included, must come out as positive zero, while an
		// accepted one, infinity included, must be left alone.
		if (!c.ok) {
			EXPECT_FALSE(std::signbit(op.mem_y));
			EXPECT_EQ(0.0f, bq.mem_y[1]);
		} else {
			EXPECT_EQ(c.v, op.mem_y);
		}
	}
}

// Every block routine that runs the plain recursion gives the same output
// whether the signal comes in one block or in random pieces.
TEST(OnePoleAndBiquad, block_split_invariance)
{
	dsp::Filter2p proto;
	proto.type = 0;
	proto.p1 = 3.0f;
	proto.freq = 2000.0f;
	proto.update_eq();
	dsp::OnePoleS op_proto;
	op_proto.B0 = 0.0f;
	op_proto.B1 = 1.0f;
	op_proto.freq = 300.0f;
	op_proto.transform_s_to_z();

	const std::vector<float> in = noise(2000, 11, 2.0f);
	// Takes a list of block sizes and returns the joined output. Each runner copies its filter on
	// entry, so every run starts from the same state.
	typedef std::function<std::vector<float>(const std::vector<int32_t>&)> Runner;
	struct Case {
		const char* name;
		Runner run;
	};
	// The biquad's nd form has no row here because its offsets depend on where blocks begin and
	// end. The one-pole adds its offset on each sample, so it can be split anywhere.
	const std::vector<Case> cases = {
		{"onepole", [&](const std::vector<int32_t>& p) {
			 dsp::OnePole f = op_proto;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block(d, s, n); });
		 }},
		{"onepole_nd", [&](const std::vector<int32_t>& p) {
			 dsp::OnePole f = op_proto;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block_nd(d, s, n); });
		 }},
		{"biquad", [&](const std::vector<int32_t>& p) {
			 dsp::Biquad f = proto;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block(d, s, n); });
		 }},
		{"biquad_inplace", [&](const std::vector<int32_t>& p) {
			 dsp::Biquad f = proto;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) {
				 std::copy(s, s + n, d);
				 f.process_block(d, n);
			 });
		 }},
		{"biquad_mix", [&](const std::vector<int32_t>& p) {
			 dsp::Biquad f = proto;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) {
				 // The mixing form uses what the destination holds, so it needs the same contents
				 // in each run.
				 std::fill(d, d + n, 0.5f);
				 f.process_block_mix(d, s, n);
			 });
		 }},
		{"biquad_clip", [&](const std::vector<int32_t>& p) {
			 dsp::Biquad f = proto;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) { f.process_block_clip(d, s, n, 1.5f); });
		 }},
		{"biquad_limit", [&](const std::vector<int32_t>& p) {
			 dsp::Biquad f = proto;
			 // The follower lives outside the inner lambda because its envelope has to carry over
			 // from block to block just like the filter history.
			 dsp::EnvFollowerBase env;
			 env.attack_coef = 0.3f;
			 env.release_coef = 0.01f;
			 return run_split(in, p, [&](float* d, const float* s, int32_t n) {
				 f.process_block_limit(d, s, n, env, 2.0f);
			 });
		 }},
	};
	for (const Case& c : cases) {
		const std::vector<float> whole = c.run({int32_t(in.size())});
		// Blocks of one sample take the odd-length path each time, so the phase flips between
		// calls.
		std::vector<float> per_sample = c.run(std::vector<int32_t>(in.size(), 1));
		EXPECT_TRUE(same_bits(whole, per_sample)) << c.name;
		for (unsigned seed = 1; seed <= 4; ++seed) {
			const std::vector<float> split = c.run(random_split(int32_t(in.size()), seed));
			EXPECT_TRUE(same_bits(whole, split)) << c.name << " seed " << seed;
		}
	}
}

TEST(OnePoleAndBiquad, biquad_block_equals_sample_steps_and_empty_block_keeps_state)
{
	dsp::Filter2p f;
	f.type = 1;
	f.p1 = 0.8f;
	f.freq = 150.0f;
	f.update_eq();
	dsp::Biquad g = f;
	const std::vector<float> in = noise(101, 5);
	std::vector<float> out(in.size());
	f.process_block(out.data(), in.data(), int32_t(in.size()));
	for (size_t i = 0; i < in.size(); ++i) {
		ASSERT_EQ(out[i], g.process_sample(in[i])) << i;
	}
	const dsp::Biquad before = f;
	f.process_block(out.data(), in.data(), 0);
	f.process_block_nd(out.data(), in.data(), 0);
	// Comparing raw bytes covers coefficients, history and phase together.
	EXPECT_EQ(0, std::memcmp(&before, &f, sizeof(dsp::Biquad)));
}

// The offset lands on the first sample of each pair that starts at phase 0,
// so a silent input shows the offset pattern directly.
TEST(OnePoleAndBiquad, biquad_nd_offset_pattern)
{
	struct Case {
		int start_phase;
		int32_t n;
		std::vector<float> expected;
	};
	const float o = dsp::ANTI_DENORMAL;
	// At phase 1 the first sample is handled alone to get back to phase 0. For 4 samples that
	// leaves the pair 1 and 2, with the offset on 1, and sample 3 alone without one. A block of
	// one sample thus gets no offset.
	const Case cases[] = {
		{0, 5, {o, 0.0f, o, 0.0f, 0.0f}},
		{1, 5, {0.0f, o, 0.0f, o, 0.0f}},
		{1, 4, {0.0f, o, 0.0f, 0.0f}},
		{0, 1, {0.0f}},
	};
	for (const Case& c : cases) {
		dsp::Biquad f;  // pass-through: y = x (+ offset)
		f.phase = c.start_phase;
		std::vector<float> buf(size_t(c.n), 0.0f);
		f.process_block_nd(buf.data(), c.n);
		EXPECT_EQ(c.expected, buf) << c.start_phase << " " << c.n;
		// The phase flips once per sample, so its parity follows the start phase plus the length.
		EXPECT_EQ((c.start_phase + c.n) & 1, f.phase);
	}
}

TEST(OnePoleAndBiquad, clip_feeds_the_clipped_value_back)
{
	dsp::Biquad f;
	f.a1 = -1.0f;  // y = x + y[n-1]
	float buf[2] = {1.0f, 0.0f};
	f.process_block_clip(buf, 2, 1.0f);
	// At a limit of 1 the clipper computes y - y^3 / 6, so 1 becomes 5/6. The second output starts
	// from that 5/6 and comes out near 0.737; feeding back the unclipped 1 would give 5/6 again.
	EXPECT_NEAR(5.0f / 6.0f, buf[0], 1e-7f);
	const float y1 = buf[0];
	EXPECT_NEAR(y1 * (1.0f - y1 * y1 / 6.0f), buf[1], 1e-7f);
	EXPECT_EQ(buf[1], f.mem_y[f.phase]);
}

TEST(OnePoleAndBiquad, limit_divides_by_the_envelope_above_one)
{
	dsp::Biquad f;
	dsp::EnvFollowerBase env;
	env.attack_coef = 1.0f;  // follows a rise at once
	env.release_coef = 0.0f;  // and holds it
	float buf[4] = {0.5f, 4.0f, 2.0f, 8.0f};
	f.process_block_limit(buf, 4, env, 1.0f);
	// The envelope goes 0.5, 4, 4, 8. While it is not above 1 the sample passes unchanged; after
	// that the output is the sample divided by the envelope, so 4 / 4 = 1, 2 / 4 = 0.5 and 8 / 8 =
	// 1.
	EXPECT_EQ(0.5f, buf[0]);
	EXPECT_EQ(1.0f, buf[1]);
	EXPECT_EQ(0.5f, buf[2]);
	EXPECT_EQ(1.0f, buf[3]);
	EXPECT_EQ(8.0f, env.envelope);
}

TEST(OnePoleAndBiquad, in_place_mix_adds_input_and_output)
{
	dsp::Biquad f;
	f.b0 = 0.5f;
	float buf[3] = {1.0f, 2.0f, -4.0f};
	f.process_block_mix(buf, 3);
	// The filter yields half the input, so each result is 1.5 times the original sample.
	EXPECT_EQ(1.5f, buf[0]);
	EXPECT_EQ(3.0f, buf[1]);
	EXPECT_EQ(-6.0f, buf[2]);
}

TEST(OnePoleAndBiquad, memory_helpers)
{
	dsp::Biquad f;
	f.set_mem_dc(0.5f);
	EXPECT_EQ(0.5f, f.mem_x[0]);
	EXPECT_EQ(0.5f, f.mem_x[1]);
	f.mem_y[0] = 3.0f;
	// NaN fails both range comparisons, so clipping leaves it in place and does not hide it.
	f.mem_y[1] = -std::numeric_limits<float>::quiet_NaN();
	f.clip_memory(2.0f);
	EXPECT_EQ(2.0f, f.mem_y[0]);
	EXPECT_TRUE(std::isnan(f.mem_y[1]));
	dsp::OnePole o;
	o.mem_y = -5.0f;
	o.clip_memory(1.0f);
	EXPECT_EQ(-1.0f, o.mem_y);
	o.set_mem_dc(0.25f);
	EXPECT_EQ(0.25f, o.mem_x);
	// Setting a DC value changes the input history and leaves the output history as it was.
	EXPECT_EQ(-1.0f, o.mem_y);
}

TEST(OnePoleAndBiquad, fast_design_and_frequency_warping)
{
	dsp::BiquadS exact;
	exact.B0 = 1.0f;
	exact.B1 = 0.0f;
	exact.B2 = 0.0f;
	exact.A1 = 1.41421f;
	exact.freq = 200.0f;
	dsp::BiquadS fast = exact;
	exact.transform_s_to_z();
	fast.transform_s_to_z_fast();
	EXPECT_NEAR(exact.b0, fast.b0, 1e-6);
	EXPECT_NEAR(exact.a1, fast.a1, 1e-4);
	EXPECT_NEAR(exact.a2, fast.a2, 1e-4);
	// The result is relative to the design frequency: tan(pi * f / fs) / tan(pi * 200 / fs). The
	// design frequency itself gives 1, and 20 kHz gives about 477 where a linear scale would give
	// 100.
	EXPECT_FLOAT_EQ(1.0f, exact.wrap_freq_blt(200.0f));
	EXPECT_FLOAT_EQ(1.0f, exact.wrap_freq_blt_fast(200.0f));
	// Near Nyquist the prewarped axis stretches far beyond the linear ratio.
	EXPECT_GT(exact.wrap_freq_blt(20000.0f), 100.0f);
	EXPECT_NEAR(0.5f, exact.wrap_freq_blt(100.0f), 1e-3f);
}

TEST(OnePoleAndBiquad, riaa_curve_and_its_inverse)
{
	for (float fs : {44100.0f, 96000.0f}) {
		dsp::RiaaEq play;
		play.set_sample_freq(fs);
		dsp::RiaaEq rec;
		// Type 1 is the inverse curve, so the product of the two magnitudes below has to be 1 at
		// each frequency.
		rec.set_type(1);
		rec.set_sample_freq(fs);
		// About 0 dB at 1 kHz, +19.3 dB at 20 Hz, about −19.6 dB at 20 kHz.
		EXPECT_NEAR(0.0, 20.0 * std::log10(biquad_mag(play.filter, 1000.0, fs)), 0.2) << fs;
		EXPECT_NEAR(19.3, 20.0 * std::log10(biquad_mag(play.filter, 20.0, fs)), 0.5) << fs;
		EXPECT_LT(20.0 * std::log10(biquad_mag(play.filter, 20000.0, fs)), -18.0) << fs;
		for (double f : {20.0, 100.0, 1000.0, 5000.0, 15000.0}) {
			const double prod = biquad_mag(play.filter, f, fs) * biquad_mag(rec.filter, f, fs);
			EXPECT_NEAR(1.0, prod, 1e-3) << fs << " " << f;
		}
	}
}

// The upper zero sits at 0.49·fs, never above 50 kHz.
TEST(OnePoleAndBiquad, riaa_upper_zero_frequency)
{
	struct Case {
		float fs;
		float fp;
	};
	// 0.49 * 96000 = 47040 stays below the cap. 102041 is the lowest whole rate at which 0.49 * fs
	// passes 50000, and at 192000 the product of 94080 is cut to 50000.
	const Case cases[] = {{96000.0f, 47040.0f}, {102041.0f, 50000.0f}, {192000.0f, 50000.0f}};
	for (const Case& c : cases) {
		dsp::RiaaEq eq;
		eq.set_sample_freq(c.fs);
		dsp::BiquadS ref;
		ref.freq = 500.0f;
		ref.sample_freq = c.fs;
		const float w50 = ref.wrap_freq_blt(50.0f);
		const float w2122 = ref.wrap_freq_blt(2122.0f);
		const float w500 = ref.wrap_freq_blt(500.0f);
		const float wp = ref.wrap_freq_blt(c.fp);
		ref.B0 = 1.0f;
		// Multiplying out (1 + s / w500)(1 + s / wp) gives the sum of the reciprocals for B1 and
		// the reciprocal of the product for B2. The poles at 50 and 2122 Hz fill A1 and A2 in the
		// same way.
		ref.B1 = 1.0f / w500 + 1.0f / wp;
		ref.B2 = 1.0f / (w500 * wp);
		ref.A0 = 1.0f;
		ref.A1 = 1.0f / w50 + 1.0f / w2122;
		ref.A2 = 1.0f / (w50 * w2122);
		ref.transform_s_to_z();
		// The unscaled curve is about 0.1 at 1 kHz, so a factor of 10 brings it to roughly 0 dB.
		// It applies to the b coefficients alone, as scaling a as well would cancel it. The match
		// is exact, so the order of the float operations matters.
		EXPECT_EQ(ref.b0 * 10.0f, eq.filter.b0) << c.fs;
		EXPECT_EQ(ref.b1 * 10.0f, eq.filter.b1) << c.fs;
		EXPECT_EQ(ref.a2, eq.filter.a2) << c.fs;
	}
}

TEST(OnePoleAndBiquad, block_processing_allocates_nothing)
{
	dsp::Filter2p f;
	dsp::OnePoleS o;
	dsp::EnvFollowerBase env;
	std::vector<float> buf = noise(256, 2);
	// The scope starts after the noise buffer is built, so that allocation is not counted.
	testsupport::AllocScope scope;
	f.process_block(buf.data(), 256);
	f.process_block_nd(buf.data(), 256);
	f.process_block_clip(buf.data(), 256, 1.0f);
	f.process_block_limit(buf.data(), 256, env, 1.0f);
	o.process_block_nd(buf.data(), 256);
	EXPECT_EQ(0u, scope.count());
}
