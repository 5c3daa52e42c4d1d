/*
 * Collects samples until a full frame of 4096 is present, then hands out one windowed spectrum and
 * starts again. push_block returns how many samples it took, which is 0 while the feed is off or
 * the frame is full. update_spectrum returns false and leaves the target alone until a frame is
 * complete.
 */
#include "effect/dsp/FftDataMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef FftDataMgr<4096> Mgr;

TEST(FftDataMgr, NeedsAFullRing)
{
	Mgr mgr;
	EXPECT_EQ(44100.0f, mgr.get_sample_freq());
	EXPECT_EQ(4096, mgr.get_spectrum_length());
	std::vector<float> in(4095, 0.0f), dst(4096, 7.0f);
	EXPECT_EQ(0, mgr.push_block(in.data(), 4095));  // feed off
	mgr.set_enabled(true);
	EXPECT_EQ(4095, mgr.push_block(in.data(), 4095));
	EXPECT_FALSE(mgr.update_spectrum(dst.data()));
	EXPECT_EQ(std::vector<float>(4096, 7.0f), dst);
	// A single sample of value 0 completes a silent frame, whose spectrum must be exactly 0.
	const float one = 0.0f;
	EXPECT_EQ(1, mgr.push_block(&one, 1));
	EXPECT_TRUE(mgr.update_spectrum(dst.data()));
	EXPECT_EQ(std::vector<float>(4096, 0.0f), dst);
	// The frame was used up by the call before, so a second read needs 4096 new samples.
	EXPECT_FALSE(mgr.update_spectrum(dst.data()));
}

TEST(FftDataMgr, OverflowDropsTheRest)
{
	Mgr mgr;
	mgr.set_enabled(true);
	std::vector<float> in(5000, 1.0f), l(100, 1.0f), r(100, 3.0f), dst(4096);
	EXPECT_EQ(4096, mgr.push_block(in.data(), 5000));
	EXPECT_EQ(0, mgr.push_block_stereo(l.data(), r.data(), 100, 1.0f));
	// A constant 1 gives the sum of the window in bin 0.
	ASSERT_TRUE(mgr.update_spectrum(dst.data()));
	double sum = 0;
	for (long i = 0; i < 4096; ++i) {
		sum += Mgr::use_window()[i];
	}
	EXPECT_NEAR(sum, dst[0], sum * 1e-5);
	// Reading the spectrum has freed the ring, so input is accepted again.
	EXPECT_EQ(100, mgr.push_block_stereo(l.data(), r.data(), 100, 0.5f));
	mgr.set_enabled(false);
	EXPECT_EQ(0, mgr.push_block_stereo(l.data(), r.data(), 100, 0.5f));
}

TEST(FftDataMgr, WindowShape)
{
	Mgr mgr;
	const float* w = Mgr::use_window();
	// Symmetric, peak near 1/64 in the middle, small but not 0 at the ends.
	EXPECT_EQ(w[0], w[4095]);
	EXPECT_EQ(w[100], w[3995]);
	EXPECT_NEAR(0.015625, w[2048], 1e-6);
	EXPECT_GT(w[0], 0.0f);
	EXPECT_LT(w[0], 1e-7f);
}

TEST(FftDataMgr, SineLandsInItsBin)
{
	Mgr mgr;
	mgr.set_enabled(true);
	std::vector<float> in(4096), dst(4096);
	for (int i = 0; i < 4096; ++i) {
		in[i] = float(std::cos(2.0 * 3.141592653589793 * 100.0 * i / 4096.0));
	}
	mgr.push_block(in.data(), 4096);
	ASSERT_TRUE(mgr.update_spectrum(dst.data()));
	// Real parts lie at k and imaginary parts at 2048 + k. Bins 0 and 2048 have no imaginary part.
	auto mag = [&](int k) { return std::hypot(dst[k], (k > 0 && k < 2048) ? dst[2048 + k] : 0.0f); };
	EXPECT_GT(mag(100), 100.0f * mag(110));
	EXPECT_GT(mag(100), 100.0f * mag(50));
}

}  // namespace
