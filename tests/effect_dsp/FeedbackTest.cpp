/*
 * Drives a four-band stereo feedback path built on delay lines, from its registered parameters
 * through to the audio. Parameter writes are taken up by tick, start_block then grants a piece
 * length that the active delays allow, the mix step adds the delayed signal to the buffers, the
 * read step stores the result for later, and end_block advances. The tests check the piece
 * lengths, gains, filters and glides along that path, and run_loop packs it into a helper for
 * whole signals.
 */
#include "effect/dsp/FeedbackLine2.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Registry {
	std::vector<basic::SharedPtr<rizi::NormalizedParamInterface>> params;
	void register_param(basic::SharedPtr<rizi::NormalizedParamInterface> p) { params.push_back(p); }
};

struct Fixture {
	Registry reg;
	// Members are destroyed in reverse order, so fb goes before the scratch area and the registry
	// it was given in init.
	std::unique_ptr<ScratchArea> scratch{new ScratchArea()};
	std::unique_ptr<FeedbackLine2> fb{new FeedbackLine2()};

	explicit Fixture(float fs = 44100.0f)
	{
		// init fills the registry that param() indexes, so nothing can be set before it has run.
		fb->init(reg, *scratch);
		fb->set_sample_freq(fs);
		fb->set_default_state();
		fb->tick();
	}
	// Band b's parameters: Fdbk Amnt, Fdbk Freq, Fdbk Spread, reserved.
	rizi::NormalizedParamInterface& param(int b, int k) { return *reg.params[4 * b + k]; }
	// The value is typed in the parameter's own unit, for instance 512.0 for a frequency in Hz. A
	// tick has to follow before the feedback is examined; run_loop does one for each piece.
	void set(int b, int k, double typed)
	{
		rizi::NormalizedParamInterface& p = param(b, k);
		p.write_val_norm(p.normalize_val(typed));
	}
};

TEST(FeedbackLine2, RegistersFourParametersPerBand)
{
	Fixture fx;
	ASSERT_EQ(16u, fx.reg.params.size());
	const char* names[] = {"B1 Fdbk Amnt", "B1 Fdbk Freq", "B1 Fdbk Spread", "Reserved"};
	for (int k = 0; k < 4; ++k) {
		char buf[64];
		fx.param(0, k).get_name(buf, sizeof(buf));
		EXPECT_EQ(std::string(names[k]), buf);
	}
	char buf[64];
	fx.param(3, 1).get_name(buf, sizeof(buf));
	EXPECT_EQ(std::string("B4 Fdbk Freq"), buf);
	EXPECT_EQ(256.0, fx.param(2, 1).get_val());
}

TEST(FeedbackLine2, IdleLinesDoNotLimitPieces)
{
	Fixture fx;
	EXPECT_FALSE(fx.fb->is_active());
	EXPECT_EQ(100, fx.fb->start_block(100));
	// With no feedback amount set, the request is cut at 512 and not by any delay. The write
	// position then stays at 0 because idle lines are not advanced.
	EXPECT_EQ(512, fx.fb->start_block(600));
	fx.fb->end_block(512);
	EXPECT_EQ(0, fx.fb->use_delay_line(0).get_write_pos());
	EXPECT_EQ(1.0f, fx.fb->get_norm_gain());
}

TEST(FeedbackLine2, ActiveFeedbackLimitsPieces)
{
	struct Case {
		float fs;
		double pitch;
		long first_max;
		long settled_max;
	};
	// Taps keep their 44 samples from construction until read: at most 42.
	// At 8000 Hz they aim at 8 samples, a falling ramp that shortens the
	// first pieces further; once settled at 1024 Hz the pieces are 6 long.
	const Case cases[] = {{44100, 1024, 42, 42}, {8000, 1024, 36, 6}, {48000, 256, 42, 128}};
	// The delays aimed at are 44100 / 1024 = 43.07, 8000 / 1024 = 7.8125 and 48000 / 256 = 187.5
	// samples. The last is longer than the request, so its settled piece is the full 128.
	for (const Case& c : cases) {
		Fixture fx(c.fs);
		for (int b = 0; b < 4; ++b) {
			fx.set(b, 0, 0.5);
			fx.set(b, 1, c.pitch);
		}
		fx.fb->tick();
		EXPECT_EQ(c.first_max, fx.fb->start_block(128)) << c.fs;
		std::vector<float> l(128, 0.0f), r(128, 0.0f);
		float* bufs[2] = {l.data(), r.data()};
		const float* src[2] = {l.data(), r.data()};
		long last = 0;
		// Pieces hold at least one sample, so this covers an eighth of a second or more. That
		// outlasts the glide, which DelayGlidesOverActivePieces sees finished within 5010 samples
		// at 44100 Hz.
		for (int k = 0; k < int(c.fs) / 8; ++k) {
			fx.fb->tick();
			fx.fb->set_next_process_state(true);
			const long m = fx.fb->start_block(128);
			ASSERT_GE(m, 1);
			for (int b = 0; b < 4; ++b) {
				fx.fb->mix_feedback_stereo(bufs, m, b);
			}
			fx.fb->read_feedback_stereo(src, m);
			fx.fb->end_block(m);
			last = m;
		}
		// The minimum keeps the result within the 128 samples asked for, since the line itself may
		// allow more.
		EXPECT_EQ(c.settled_max, std::min(last, fx.fb->get_next_block_max_len())) << c.fs;
	}
}

TEST(FeedbackLine2, NormGainFromAmounts)
{
	struct Case {
		double amounts[4];
		float norm;
	};
	// Four full amounts give 1 / sqrt(4) = 0.5 and two give 1 / sqrt(2). Two half amounts leave
	// the gain at 1.
	const Case cases[] = {{{1, 1, 1, 1}, 0.5f}, {{0.5, 0.5, 0, 0}, 1.0f}, {{1, 0, 0, 1}, float(1 / std::sqrt(2.0))}};
	for (const Case& c : cases) {
		Fixture fx;
		for (int b = 0; b < 4; ++b) {
			fx.set(b, 0, c.amounts[b]);
		}
		fx.fb->tick();
		fx.fb->start_block(16);
		EXPECT_FLOAT_EQ(c.norm, fx.fb->get_norm_gain());
	}
}

TEST(FeedbackBandMix, AmountGain)
{
	// The amount is not a linear gain: the ends map to 0 and 1, but halfway gives 0.2.
	const double cases[][2] = {{0, 0}, {0.5, 0.2}, {1, 1}};
	for (const auto& c : cases) {
		FeedbackBandMix m;
		m.set_fdbk_amnt(float(c[0]));
		EXPECT_NEAR(c[1], m.get_amount_gain(), 1e-6) << c[0];
	}
}

TEST(FeedbackBandMix, LevelFactor)
{
	// The ratio of the third argument to the second sets the factor. Equal values give 0.5, a
	// ratio of 1.2 / 0.3 = 4 gives 1, and larger ratios stay at 1. A second argument near 0 must
	// not blow the result up.
	EXPECT_FLOAT_EQ(0.5f, FeedbackBandMix::process_sample_fdbk(1.0f, 0.3f, 0.3f));
	EXPECT_FLOAT_EQ(1.0f, FeedbackBandMix::process_sample_fdbk(1.0f, 0.3f, 1.2f));
	EXPECT_FLOAT_EQ(1.0f, FeedbackBandMix::process_sample_fdbk(1.0f, 0.3f, 100.0f));
	EXPECT_FLOAT_EQ(2.0f, FeedbackBandMix::process_sample_fdbk(2.0f, 1e-10f, 5.0f));
}

TEST(FeedbackBandMix, SpreadAndLinkMatrices)
{
	struct Case {
		float s;
		float m[4];
	};
	// Spread 1 keeps the channels apart, 0 gives both their mean and -1 swaps them. With 1 and 3
	// as input, the outputs are 1 and 3, then 2 and 2, then 3 and 1.
	const Case cases[] = {{1, {1, 0, 0, 1}}, {0, {0.5f, 0.5f, 0.5f, 0.5f}}, {-1, {0, 1, 1, 0}}};
	for (const Case& c : cases) {
		FeedbackBandMix m;
		m.set_fdbk_spread(c.s);
		const dsp::StereoLevel& l = m.use_spread_level();
		EXPECT_EQ(c.m[0], l.left_to_left);
		EXPECT_EQ(c.m[1], l.left_to_right);
		EXPECT_EQ(c.m[2], l.right_to_left);
		EXPECT_EQ(c.m[3], l.right_to_right);
		float a, b;
		FeedbackBandMix::mat_mix_stereo_spl(a, b, 1.0f, 3.0f, l);
		EXPECT_EQ(c.m[0] + 3 * c.m[2], a);
		EXPECT_EQ(c.m[1] + 3 * c.m[3], b);
	}
}

TEST(FeedbackBandMix, FilterEdgesAndGain)
{
	struct Case {
		float fs;
		int band;
		float lo, hi;
		float tone;
		float hp, lp;
		float c;
	};
	// A low edge of 5 Hz is raised to 80. High edges of 200 and 2000 widen by 1.5 to 300 and 3000,
	// while 20947.5 comes down to 8000 and 3800 stays as it is at a rate of 8000. The gain c is 1
	// for the tones up to 0.5, then 2^-0.5 at 0.75 and 0.5 at 1.
	const Case cases[] = {
		{44100, 0, 5, 200, 0.5f, 80, 300, 1.0f},
		{44100, 3, 8000, 20947.5f, 0.75f, 8000, 8000, 0.70710677f},
		{44100, 1, 200, 2000, 1.0f, 200, 3000, 0.5f},
		{8000, 3, 2000, 3800, 0.0f, 2000, 3800, 1.0f},
	};
	for (const Case& c : cases) {
		Fixture fx(c.fs);
		fx.set(c.band, 0, 1.0);
		fx.fb->tick();
		fx.fb->notify_band_cutoff(c.lo, c.hi, c.band);
		fx.fb->notify_tone_filter_color(c.tone);
		FeedbackBandMix& m = fx.fb->use_band_mix(c.band);
		m.update_filter_sync();
		EXPECT_FLOAT_EQ(c.hp, m.get_hp_freq()) << c.fs << " " << c.band;
		EXPECT_FLOAT_EQ(c.lp, m.get_lp_freq()) << c.fs << " " << c.band;
		dsp::Shelf ref;
		// A low shelf with gain 0 removes the lows, so it serves as the reference high-pass. The
		// filters of both channels must carry its b0 scaled by c.
		ref.sample_freq = c.fs;
		ref.freq = c.hp;
		ref.gain = 0;
		ref.make_low_shelf();
		EXPECT_NEAR(ref.b0 * c.c, m.use_hp(0).b0, 1e-6f);
		EXPECT_NEAR(ref.b0 * c.c, m.use_hp(1).b0, 1e-6f);
	}
}

// Runs stereo pieces of a signal through the feedback road of one band:
// mix into a working copy, then write that copy back as the processed sum.
std::vector<float> run_loop(Fixture& fx, const std::vector<float>& in, int band)
{
	std::vector<float> out;
	std::vector<float> l(128), r(128);
	size_t pos = 0;
	while (pos < in.size()) {
		// The tick comes before start_block because the delays it updates decide how long the
		// piece may be.
		fx.fb->tick();
		fx.fb->set_next_process_state(true);
		const long m = fx.fb->start_block(long(std::min<size_t>(128, in.size() - pos)));
		for (long i = 0; i < m; ++i) {
			// Both channels get the same input. Only the left one is returned, with the feedback
			// already mixed in.
			l[i] = r[i] = in[pos + i];
		}
		float* bufs[2] = {l.data(), r.data()};
		if (fx.fb->is_active(band)) {
			fx.fb->mix_feedback_stereo(bufs, m, band);
		}
		// Writing back depends on any band being active, while mixing depends on the one band
		// asked for.
		if (fx.fb->is_active()) {
			const float* src[2] = {l.data(), r.data()};
			fx.fb->read_feedback_stereo(src, m);
		}
		fx.fb->end_block(m);
		out.insert(out.end(), l.begin(), l.begin() + m);
		pos += size_t(m);
	}
	return out;
}

TEST(FeedbackLine2, ZeroWetGainRemovesFeedback)
{
	std::vector<float> in(20000);
	for (size_t i = 0; i < in.size(); ++i) {
		in[i] = std::sin(float(i) * 0.05f) * 0.5f;
	}
	Fixture on;
	on.set(1, 0, 1.0);
	on.fb->notify_band_cutoff(100, 5000, 1);
	const std::vector<float> fed = run_loop(on, in, 1);
	EXPECT_NE(in, fed);
	Fixture off;
	off.set(1, 0, 1.0);
	off.fb->notify_band_cutoff(100, 5000, 1);
	off.fb->notify_master_vol(0.0f);
	// A wet gain of zero must add exactly nothing, so the samples are compared without a
	// tolerance. Either the master or the band volume is enough to cause it.
	EXPECT_EQ(in, run_loop(off, in, 1));
	Fixture off_band;
	off_band.set(1, 0, 1.0);
	off_band.fb->notify_band_vol(0.0f, 1);
	EXPECT_EQ(in, run_loop(off_band, in, 1));
}

TEST(FeedbackLine2, DelayGlidesOverActivePieces)
{
	Fixture fx;
	fx.set(0, 0, 0.5);
	fx.set(0, 1, 512.0);
	fx.fb->tick();
	// The glide moves with the processed samples, so 5010 of them are run to let it reach 1 / 512
	// s, which is 86.13 samples at 44100 Hz.
	std::vector<float> in(4410 + 600, 0.0f);
	run_loop(fx, in, 0);
	FeedbackBandMix& m = fx.fb->use_band_mix(0);
	EXPECT_EQ(0.0, m.use_delay_time_inertia().step);
	EXPECT_FLOAT_EQ(1.0f / 512.0f, m.use_delay_time_inertia().get_val());
	EXPECT_NEAR(44100.0f / 512.0f, fx.fb->use_delay_line(0).use_tap(0).get_delay_cur(), 5e-3f);
	EXPECT_NEAR(44100.0f / 512.0f, fx.fb->use_delay_line(1).use_tap(0).get_delay_cur(), 5e-3f);
	// A glide in progress ends at once on a buffer clear.
	fx.set(0, 1, 256.0);
	fx.fb->tick();
	// 200 samples are too few to finish the glide, so the clear below has one to cut short. It
	// must land on the target of 1 / 256 s and not stay at the value reached so far.
	run_loop(fx, std::vector<float>(200, 0.0f), 0);
	EXPECT_NE(0.0, m.use_delay_time_inertia().step);
	fx.fb->clear_buffers();
	EXPECT_EQ(0.0, m.use_delay_time_inertia().step);
	EXPECT_FLOAT_EQ(0.00390625f, m.use_delay_time_inertia().get_val());
}

TEST(FeedbackLine2, FiniteAtEveryRate)
{
	for (float fs : {8000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
		// Amount 0 takes the idle path and amount 1 the strongest feedback.
		for (double amount : {0.0, 1.0}) {
			Fixture fx(fs);
			for (int b = 0; b < 4; ++b) {
				fx.set(b, 0, amount);
				fx.set(b, 2, (b % 2) ? -1.0 : 0.5);
				fx.fb->notify_band_cutoff(b * 1000.0f + 5.0f, b * 1000.0f + 900.0f, b);
			}
			fx.fb->notify_stereo_link(true);
			std::vector<float> in(int(fs / 2));
			for (size_t i = 0; i < in.size(); ++i) {
				// Single full-scale samples every 331 positions add sharp steps to the smooth
				// sine.
				in[i] = (i % 331 == 0) ? 1.0f : std::sin(float(i) * 0.01f);
			}
			const std::vector<float> out = run_loop(fx, in, 2);
			EXPECT_TRUE(test_util::all_finite(out.data(), long(out.size()))) << fs << " " << amount;
		}
	}
}

TEST(FeedbackLine2, MonoUsesLineZero)
{
	Fixture fx;
	fx.set(0, 0, 1.0);
	fx.set(0, 2, -1.0);
	fx.fb->tick();
	std::vector<float> buf(40, 0.25f);
	// 40 samples fit below the first limit of 42, so the whole buffer is granted.
	const long m = fx.fb->start_block(40);
	fx.fb->mix_feedback_mono(buf.data(), m, 0);
	fx.fb->read_feedback_mono(buf.data(), m);
	fx.fb->end_block(m);
	EXPECT_EQ(m, fx.fb->use_delay_line(0).get_write_pos());
	// The second line is not fed in mono, yet it advances too, which keeps both write positions in
	// step.
	EXPECT_EQ(m, fx.fb->use_delay_line(1).get_write_pos());
}

}  // namespace
