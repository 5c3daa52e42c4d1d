/*
 * Links the DSP modules into one stereo path and checks that its output stays finite at six sample
 * rates and that running it allocates nothing. The constructor initialises the scratch users on
 * one shared area, then sets rates and parameters. run() works in place: it splits each block into
 * bands, treats and recombines them, then passes the result through the tone filter to the
 * feedback line, meter and FFT. Feedback is mixed in before it is read, so a block's output can
 * only return in a later block.
 */
#include "effect/dsp/BandMidSideModule.h"
#include "effect/dsp/BandSplitter.h"
#include "effect/dsp/FeedbackLine2.h"
#include "effect/dsp/FftDataMgr.h"
#include "effect/dsp/Gate.h"
#include "effect/dsp/LevelDetector.h"
#include "effect/dsp/ToneFilter.h"
#include "TestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Registry {
	std::vector<basic::SharedPtr<rizi::NormalizedParamInterface>> params;
	void register_param(basic::SharedPtr<rizi::NormalizedParamInterface> p) { params.push_back(p); }
};

// Every module of this folder, set up with its defaults at one rate, runs a
// stretch of audio in pieces of 128 through its audio-thread operations.
struct Chain {
	Registry reg;
	// Declared ahead of the modules that are initialised with it, so it is destroyed after them.
	std::unique_ptr<ScratchArea> scratch{new ScratchArea()};
	BandSplitter splitter;
	ToneFilter tone;
	LevelDetector meter;
	Gate gate;
	BandMidSideModule ms;
	std::unique_ptr<FeedbackLine2> fb{new FeedbackLine2()};
	std::unique_ptr<FftDataMgr<4096>> fft{new FftDataMgr<4096>()};

	explicit Chain(float fs)
	{
		splitter.init(*scratch);
		meter.init(*scratch);
		gate.init(*scratch, 1e-5f);
		fb->init(reg, *scratch);
		splitter.set_sample_freq(fs);
		const float split[3] = {20480, 20480, 20480};
		splitter.set_split_freq(split);
		splitter.update();
		tone.set_sample_freq(fs);
		tone.set_freq(5000);
		tone.set_color(0);
		tone.update();
		meter.set_sample_freq(fs);
		gate.set_sample_freq(fs);
		gate.configure(0, 0.001f, 0.002f, 1);
		fb->set_sample_freq(fs);
		fb->set_default_state();
		fft->set_enabled(true);
	}

	void run(float* l, float* r, int len)
	{
		fb->tick();
		fb->set_next_process_state(true);
		int pos = 0;
		while (pos < len) {
			// The block may be shorter than requested, so every step below uses m, and pos
			// advances by it.
			const int m = int(fb->start_block(std::min(128, len - pos)));
			float* pl = l + pos;
			float* pr = r + pos;
			ScratchArea& s = *scratch;
			splitter.split_block_stereo(pl, pr, m);
			for (int b = 0; b < 4; ++b) {
				// Band b keeps left and right in scratch buffers 2 + 2b and 3 + 2b: band 0 in 2
				// and 3, band 3 in 8 and 9.
				float* bufs[2] = {s[2 + 2 * b].data(), s[3 + 2 * b].data()};
				if (fb->is_active(b)) {
					fb->mix_feedback_stereo(bufs, m, b);
				}
				gate.process_block_stereo(bufs[0], bufs[1], bufs[0], bufs[1], m);
				ms.process_block_lr_to_ms(bufs[0], bufs[1], m);
				ms.process_block_ms_to_lr(bufs[0], bufs[1], m);
			}
			// The loop above wrote to all four bands; with one active band, buffers 4 to 9 are
			// zeroed here before recombining.
			for (int b = splitter.get_nbr_active_bands(); b < 4; ++b) {
				std::fill(s[2 + 2 * b].data(), s[2 + 2 * b].data() + m, 0.0f);
				std::fill(s[3 + 2 * b].data(), s[3 + 2 * b].data() + m, 0.0f);
			}
			splitter.combine_block_stereo(pl, pr, m);
			float* bufs[2] = {pl, pr};
			tone.process_block_stereo(bufs, m);
			if (fb->is_active()) {
				const float* src[2] = {pl, pr};
				fb->read_feedback_stereo(src, m);
			}
			fb->end_block(m);
			meter.process_stereo(pl, pr, m);
			fft->push_block_stereo(pl, pr, m, 1.0f);
			pos += m;
		}
	}
};

TEST(AudioPath, DefaultsGiveFiniteOutputAtEveryRate)
{
	for (float fs : {8000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
		Chain c(fs);
		const int len = int(fs / 4);
		std::vector<float> l(len), r(len);
		for (int i = 0; i < len; ++i) {
			// A click every 500 samples in a sine; the negated right channel leaves the mid at
			// zero and puts everything in the side.
			l[i] = (i % 500 == 0) ? 1.0f : std::sin(float(i) * 0.3f) * 0.5f;
			r[i] = -l[i];
		}
		for (int pos = 0; pos < len; pos += 512) {
			c.run(&l[pos], &r[pos], std::min(512, len - pos));
		}
		EXPECT_TRUE(test_util::all_finite(l.data(), len)) << fs;
		EXPECT_TRUE(test_util::all_finite(r.data(), len)) << fs;
		EXPECT_TRUE(std::isfinite(c.meter.get_cur_level())) << fs;
	}
}

TEST(AudioPath, NoAllocationWithFeedbackOn)
{
	Chain c(48000);
	for (int b = 0; b < 4; ++b) {
		// fb->init() filled the registry; this picks entries 0, 4, 8 and 12.
		rizi::NormalizedParamInterface& amount = *c.reg.params[4 * b];
		amount.write_val_norm(1.0f);
	}
	c.tone.set_color(0.8f);
	c.tone.update();
	std::vector<float> l(4096, 0.25f), r(4096, -0.25f);
	{
		// Setup allocates, so it stays above this scope. Each pass reprocesses the same 512
		// samples, taking the previous output as input.
		testsupport::AllocScope scope;
		for (int k = 0; k < 20; ++k) {
			c.run(l.data(), r.data(), 4096 / 8);
		}
		c.fb->set_sample_freq(48000);
		c.fb->set_sample_freq(96000);
		c.fb->clear_buffers();
		EXPECT_EQ(0u, scope.count());
	}
}

}  // namespace
