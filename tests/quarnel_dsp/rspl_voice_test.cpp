// The resampling voice: reading, direction, loops, fades and the end of the sample.
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/quarnel/dsp/SplDataRetrievalInterface.h"
#include "lib/quarnel/dsp/rspl/Interpolators.h"
#include "lib/quarnel/dsp/rspl/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quarnel::dsp;
using namespace quarnel::dsp::rspl;

namespace {

// A sample in memory whose channel c holds c * 1000 + index; counts requests outside it.
class MemSource : public SplDataRetrievalInterface {
public:
	MemSource(int nbr_chn, int64_t len)
	: _data(size_t(nbr_chn), std::vector<float>(size_t(len)))
	{
		for (int c = 0; c < nbr_chn; ++c) {
			for (int64_t k = 0; k < len; ++k) {
				_data[size_t(c)][size_t(k)] = float(c * 1000 + k);
			}
		}
	}

	int64_t len() const { return int64_t(_data[0].size()); }
	// The tests expect this to stay 0: the voice itself has to keep its requests inside the sample
	// and supply the silence around it.
	int _nbr_bad = 0;

protected:
	// pos is the lowest index of the range in both directions; a backward request returns the same
	// samples in reverse order. For pos 10 and 3 samples that is 12, 11, 10. A request outside the
	// sample is counted and writes nothing.
	void do_get_data(float** chn_data_ptr_arr, int64_t pos, int32_t nbr_spl, bool backward_flag) override
	{
		if (pos < 0 || nbr_spl < 1 || pos + nbr_spl > len()) {
			++_nbr_bad;
			return;
		}
		for (size_t c = 0; c < _data.size(); ++c) {
			for (int32_t k = 0; k < nbr_spl; ++k) {
				const int64_t src = backward_flag ? pos + nbr_spl - 1 - k : pos + k;
				chn_data_ptr_arr[c][k] = _data[c][size_t(src)];
			}
		}
	}

private:
	std::vector<std::vector<float>> _data;
};

class VoiceTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { BasicMixingAlign::setup(); }

	// Sets the voice up at the sample's own frequency, so without a further rate setting it moves
	// one sample per output. Tests that loop over interpolators call it again on the same voice
	// with a new source.
	void prepare(InterpolatorInterface& interp, MemSource& src, int nbr_chn)
	{
		_voice.set_interpolator(interp);
		_voice.set_sample_freq(44100, 0);
		_voice.set_tmp_buf(_tmp.data(), int32_t(_tmp.size()));
		_voice.activate(src, src.len(), nbr_chn, 44100);
	}

	// Renders blocks of block_len into one channel's output until len samples are made.
	std::vector<float> render(int len, int block_len, int chn = 0)
	{
		// The rendering loop stops once the voice is inactive, so blocks after its last one keep
		// -77. A zero in the result was therefore written by the voice.
		std::vector<std::vector<float>> out(2, std::vector<float>(size_t(len), -77.0f));
		for (int pos = 0; pos < len && _voice.is_active(); pos += block_len) {
			const int n = std::min(block_len, len - pos);
			float* p[2] = {out[0].data() + pos, out[1].data() + pos};
			_voice.process_block(p, n);
		}
		return out[size_t(chn)];
	}

	std::vector<float> _tmp = std::vector<float>(2 * 300);
	Voice _voice;
};

}  // namespace

TEST_F(VoiceTest, PlaysTheSampleThenSilenceAndEndsInThatBlock)
{
	InterpolatorLerp lerp;
	InterpolatorHermite43 herm;
	for (InterpolatorInterface* interp : {static_cast<InterpolatorInterface*>(&lerp), static_cast<InterpolatorInterface*>(&herm)}) {
		MemSource src(2, 100);
		prepare(*interp, src, 2);
		// The start values are deliberately not the expected ones, so the getter must really write
		// both.
		int64_t pos = -1;
		uint32_t frac = 1;
		_voice.get_playback_pos(pos, frac);
		EXPECT_EQ(0, pos);
		EXPECT_EQ(0u, frac);
		_voice.start(false);

		std::vector<float> out[2] = {std::vector<float>(128), std::vector<float>(128)};
		float* p[2] = {out[0].data(), out[1].data()};
		_voice.process_block(p, 64);
		EXPECT_TRUE(_voice.is_active());
		p[0] += 64;
		p[1] += 64;
		// This block covers outputs 64 to 127 and the sample ends at 100. The voice must clear the
		// remaining 28 outputs and go inactive in this same call.
		_voice.process_block(p, 64);
		EXPECT_FALSE(_voice.is_active());
		for (int k = 0; k < 128; ++k) {
			EXPECT_EQ(k < 100 ? float(k) : 0.0f, out[0][size_t(k)]) << k;
			EXPECT_EQ(k < 100 ? float(1000 + k) : 0.0f, out[1][size_t(k)]) << k;
		}
		EXPECT_EQ(0, src._nbr_bad);
	}
}

TEST_F(VoiceTest, BackwardsFromTheLastSample)
{
	InterpolatorLerp lerp;
	InterpolatorHermite43 herm;
	for (InterpolatorInterface* interp : {static_cast<InterpolatorInterface*>(&lerp), static_cast<InterpolatorInterface*>(&herm)}) {
		MemSource src(1, 100);
		prepare(*interp, src, 1);
		_voice.set_direction(true);
		_voice.set_playback_pos(99, 0);
		EXPECT_TRUE(_voice.is_running_backward());
		_voice.start(false);
		const std::vector<float> out = render(128, 32);
		for (int k = 0; k < 128; ++k) {
			EXPECT_EQ(k < 100 ? float(99 - k) : 0.0f, out[size_t(k)]) << k;
		}
		EXPECT_FALSE(_voice.is_active());
		EXPECT_EQ(0, src._nbr_bad);
	}
}

TEST_F(VoiceTest, PositionBeforeTheSampleStartsWithSilence)
{
	InterpolatorHermite43 herm;
	MemSource src(1, 50);
	prepare(herm, src, 1);
	_voice.set_playback_pos(-10, 0);
	_voice.start(false);
	const std::vector<float> out = render(40, 16);
	// Ten outputs of silence come before sample 0, and the source must not be asked for negative
	// positions to make them.
	for (int k = 0; k < 40; ++k) {
		EXPECT_EQ(k < 10 ? 0.0f : float(k - 10), out[size_t(k)]) << k;
	}
	EXPECT_EQ(0, src._nbr_bad);
}

TEST_F(VoiceTest, DirectionChangeKeepsThePosition)
{
	InterpolatorHermite43 herm;
	MemSource src(1, 100);
	prepare(herm, src, 1);
	// The fraction is in units of 1/2^32, so this is position 40.25.
	_voice.set_playback_pos(40, 0x40000000u);
	_voice.set_direction(true);
	int64_t pos;
	uint32_t frac;
	_voice.get_playback_pos(pos, frac);
	EXPECT_EQ(40, pos);
	EXPECT_EQ(0x40000000u, frac);

	int64_t p2;
	uint32_t f2;
	Voice::conv_pos_flt_to_fix(p2, f2, -1.25);
	// The integer part is rounded down: -1.25 is -2 + 0.75, and 0.75 * 2^32 is 0xC0000000.
	EXPECT_EQ(-2, p2);
	EXPECT_EQ(0xC0000000u, f2);
}

TEST_F(VoiceTest, PlainLoopWrapsManyTimesWithinABlock)
{
	InterpolatorLerp lerp;
	MemSource src(1, 300);
	prepare(lerp, src, 1);
	_voice.set_loop_info(Voice::LoopMode_NORMAL, 100, 50);
	_voice.start(false);
	const std::vector<float> out = render(1000, 1000);
	for (int k = 0; k < 1000; ++k) {
		// The loop covers 100 to 149, so output 150 is sample 100 again. The 850 outputs after the
		// first pass are 17 rounds of the loop, all in one call.
		const int expected = (k < 150) ? k : 100 + (k - 100) % 50;
		ASSERT_EQ(float(expected), out[size_t(k)]) << k;
	}
	EXPECT_TRUE(_voice.is_active());
	EXPECT_EQ(0, src._nbr_bad);
}

TEST_F(VoiceTest, PingPongLoopPlaysEachEndSampleTwice)
{
	InterpolatorLerp lerp;
	InterpolatorHermite43 herm;
	for (InterpolatorInterface* interp : {static_cast<InterpolatorInterface*>(&lerp), static_cast<InterpolatorInterface*>(&herm)}) {
		for (int block : {1, 7, 400}) {
			MemSource src(1, 300);
			prepare(*interp, src, 1);
			_voice.set_loop_info(Voice::LoopMode_PINGPONG, 100, 50);
			_voice.start(false);
			std::vector<float> out(400);
			std::vector<bool> backward(400);
			for (int pos = 0; pos < 400; pos += block) {
				float* p = out.data() + pos;
				_voice.process_block(&p, std::min(block, 400 - pos));
				// The direction is stored after the block at the index of its first output, so it
				// describes a single sample just when the block length is 1.
				backward[size_t(pos)] = _voice.is_running_backward();
			}
			// ..., 148, 149, 149, 148, ..., 101, 100, 100, 101, ...
			for (int k = 0; k < 400; ++k) {
				int expected = k;
				if (k >= 150) {
					// One round is 50 samples down and 50 up. Outputs 199 and 200 are both sample
					// 100, and outputs 249 and 250 are both sample 149.
					const int t = (k - 150) % 100;
					expected = (t < 50) ? 149 - t : 100 + (t - 50);
				}
				ASSERT_EQ(float(expected), out[size_t(k)]) << k << " block " << block;
			}
			if (block == 1) {
				// The direction turns at each end (the exact sample depends on the
				// interpolator's window).
				EXPECT_FALSE(backward[140]);
				EXPECT_TRUE(backward[160]);
				EXPECT_TRUE(backward[190]);
				EXPECT_FALSE(backward[210]);
			}
			EXPECT_EQ(0, src._nbr_bad);
		}
	}
}

TEST_F(VoiceTest, PositionBeyondTheLoopPlaysToTheEnd)
{
	InterpolatorLerp lerp;
	MemSource src(1, 200);
	prepare(lerp, src, 1);
	_voice.set_loop_info(Voice::LoopMode_NORMAL, 100, 50);
	// Position 160 lies past the loop end at 150, so the loop is not entered: samples 160 to 199
	// give 40 outputs, then silence.
	_voice.set_playback_pos(160, 0);
	_voice.start(false);
	const std::vector<float> out = render(64, 64);
	for (int k = 0; k < 64; ++k) {
		EXPECT_EQ(k < 40 ? float(160 + k) : 0.0f, out[size_t(k)]) << k;
	}
	EXPECT_FALSE(_voice.is_active());
}

TEST_F(VoiceTest, GlidingRateReadsAtTheClosedFormPosition)
{
	InterpolatorLerp lerp;
	MemSource src(1, 5000);
	prepare(lerp, src, 1);
	_voice.set_playback_pos(3, 0x80000000u);
	_voice.set_rate(0.5, 1.0 / 256);
	_voice.start(false);
	const std::vector<float> out = render(200, 200);
	for (int n = 0; n < 200; ++n) {
		// The rate grows after each output: for n = 2 the position is 3.5 + 1 + 1/256.
		const double expected = 3.5 + n * 0.5 + (1.0 / 256) * n * (n - 1) / 2;
		EXPECT_NEAR(expected, out[size_t(n)], 1e-3) << n;
	}
	// The scratch buffer (300 per channel) is smaller than the block's span: the voice
	// reads in several runs and still joins them.
	EXPECT_EQ(0, src._nbr_bad);
}

// Fades

TEST_F(VoiceTest, FadeInThenFadeOutOfTheDefaultLength)
{
	InterpolatorLerp lerp;
	MemSource src(1, 100000);
	prepare(lerp, src, 1);
	_voice.set_rate(0, 0);  // sample 0 (value 0) would hide the fade: hold sample 1
	_voice.set_playback_pos(1, 0);
	_voice.start(true);
	std::vector<float> out = render(256, 64);
	// 0.005 s at 44100 Hz is 220.5 samples, rounded to even: 220.
	EXPECT_EQ(0.0f, out[0]);
	// The held sample has the value 1, so the output is the fade gain itself: n / 220 while
	// rising, with output 219 still just below 1.
	EXPECT_NEAR(100.0f / 220.0f, out[100], 1e-5);
	EXPECT_NEAR(1.0f, out[230], 1e-5);
	EXPECT_LT(out[219], 1.0f);

	_voice.stop(true);
	out = render(256, 256);
	EXPECT_FALSE(_voice.is_active());
	EXPECT_NEAR(1.0f, out[0], 1e-5);
	EXPECT_NEAR(0.5f, out[110], 1e-5);
	for (int k = 220; k < 256; ++k) {
		EXPECT_EQ(0.0f, out[size_t(k)]) << k;
	}
}

TEST_F(VoiceTest, StopRightAfterAFadedStartIsSilent)
{
	InterpolatorLerp lerp;
	MemSource src(1, 1000);
	prepare(lerp, src, 1);
	_voice.set_playback_pos(10, 0);
	_voice.start(true);
	// No output was made since the start, so the fade-in is still at level 0 and the fade-out has
	// nothing to lower. Position 10 holds a non-zero value, so any leak would show.
	_voice.stop(true);
	const std::vector<float> out = render(64, 64);
	EXPECT_FALSE(_voice.is_active());
	for (float v : out) {
		EXPECT_EQ(0.0f, v);
	}
}

TEST_F(VoiceTest, UnfadedStartThenFadedStopFadesFromFullLevel)
{
	InterpolatorLerp lerp;
	MemSource src(1, 1000);
	prepare(lerp, src, 1);
	_voice.set_fade_duration(0.001);  // 44.1 -> 44 samples
	_voice.set_rate(0, 0);
	_voice.set_playback_pos(1, 0);
	_voice.start(false);
	// An unfaded start counts as full level even before the first block. The 44-sample fade
	// therefore begins at 1, passes 0.5 at output 22 and reaches 0 at output 44.
	_voice.stop(true);
	const std::vector<float> out = render(64, 64);
	EXPECT_FALSE(_voice.is_active());
	EXPECT_EQ(1.0f, out[0]);
	EXPECT_NEAR(0.5f, out[22], 1e-5);
	EXPECT_GT(out[43], 0.0f);
	EXPECT_EQ(0.0f, out[44]);
}

TEST_F(VoiceTest, CheckFinishedClearsTheRestOnceTheSampleIsLeft)
{
	InterpolatorLerp lerp;
	MemSource src(1, 10);
	prepare(lerp, src, 1);
	std::vector<float> out(20, 5.0f);
	float* p = out.data();
	// pos is read and written: it is the first output not yet filled. Inside the sample it stays
	// at 4; once the position reaches the length of 10, outputs 4 to 19 are cleared and it moves
	// to 20, so no more rendering is due in the block.
	int32_t pos = 4;
	_voice.check_finished(&p, pos, 20);
	EXPECT_EQ(4, pos);  // still inside
	_voice.set_playback_pos(10, 0);
	_voice.check_finished(&p, pos, 20);
	EXPECT_EQ(20, pos);
	EXPECT_EQ(5.0f, out[3]);
	EXPECT_EQ(0.0f, out[4]);
	EXPECT_EQ(0.0f, out[19]);
}
