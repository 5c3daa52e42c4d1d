/*
 * Feeds steady signals to a level follower and compares the level it reports. The detector works
 * on a mean square and reports its root, so a constant input settles at its magnitude. State
 * carries over between calls, which is why the tests first run seconds of signal before they
 * measure hold, release, gain or clearing.
 */
#include "effect/dsp/LevelDetector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Fixture {
	std::unique_ptr<ScratchArea> scratch{new ScratchArea()};
	LevelDetector det;
	Fixture() { det.init(*scratch); }
	// Splits n samples into blocks of at most 512, the size of buf, so a test can place an exact
	// sample count.
	void feed(float v, int n)
	{
		std::vector<float> buf(512, v);
		while (n > 0) {
			const int len = std::min(n, 512);
			det.process_mono(buf.data(), len);
			n -= len;
		}
	}
};

TEST(LevelDetector, ConstantInputReadsItsMagnitude)
{
	for (float v : {0.5f, -0.5f}) {
		Fixture a;
		a.feed(v, 44100 * 3);
		EXPECT_NEAR(0.5f, a.det.get_cur_level(), 1e-4f) << v;
		Fixture b;
		b.det.process_constant(v, 44100 * 3);
		EXPECT_NEAR(0.5f, b.det.get_cur_level(), 1e-4f) << v;
	}
}

TEST(LevelDetector, StereoMeasuresTheChannelMean)
{
	Fixture fx;
	std::vector<float> l(256), r(256);
	for (int i = 0; i < 256; ++i) {
		l[i] = std::sin(float(i) * 0.2f);
		// Opposite channels cancel to a mean of exactly 0, so the level must not move at all.
		r[i] = -l[i];
	}
	for (int k = 0; k < 100; ++k) {
		fx.det.process_stereo(l.data(), r.data(), 256);
	}
	EXPECT_EQ(0.0f, fx.det.get_cur_level());
	std::fill(l.begin(), l.end(), 0.75f);
	std::fill(r.begin(), r.end(), 0.25f);
	for (int k = 0; k < 800; ++k) {
		fx.det.process_stereo(l.data(), r.data(), 256, 2.0f);
	}
	// The mean is (0.75 + 0.25) / 2 = 0.5, and the gain of 2 makes it 1.
	EXPECT_NEAR(1.0f, fx.det.get_cur_level(), 1e-4f);
}

TEST(LevelDetector, GainScalesOnlyTheReportedLevel)
{
	Fixture fx;
	std::vector<float> buf(512, 0.25f);
	for (int k = 0; k < 400; ++k) {
		fx.det.process_mono(buf.data(), 512);
	}
	fx.det.process_mono(buf.data(), 512, 2.0f);
	EXPECT_NEAR(0.5f, fx.det.get_cur_level(), 1e-4f);
	// If the gain had entered the detector's state, the level could not be back at 0.25 after a
	// single block without it.
	fx.det.process_mono(buf.data(), 512);
	EXPECT_NEAR(0.25f, fx.det.get_cur_level(), 1e-4f);
}

TEST(LevelDetector, HoldKeepsTheLevelThenFalls)
{
	Fixture fx;
	fx.det.set_hold_time(0.1f);
	fx.feed(0.5f, 44100 * 3);
	const float settled = fx.det.get_cur_level();
	// 0.1 s at 44100 Hz is 4410 samples. The level holds exactly through the last of them and
	// falls with the next one.
	fx.feed(0.0f, 4410);
	EXPECT_EQ(settled, fx.det.get_cur_level());
	fx.feed(0.0f, 1);
	EXPECT_LT(fx.det.get_cur_level(), settled);
}

TEST(LevelDetector, ReleaseShorterThanASampleFollowsAtOnce)
{
	Fixture fx;
	// 1e-6 s is less than one sample at 44100 Hz, which lasts about 2.3e-5 s, so one silent sample
	// must empty the level.
	fx.det.set_release_time(1e-6f);
	fx.feed(0.5f, 44100 * 3);
	fx.feed(0.0f, 1);
	EXPECT_EQ(0.0f, fx.det.get_cur_level());
}

TEST(LevelDetector, ApplyVolumeScalesTheMeanSquare)
{
	struct Case {
		float release;
		float expected;
	};
	for (const Case& c : {Case{0.0f, 0.0f}, Case{3600.0f, 1.0f}}) {
		Fixture fx;
		fx.det.set_hold_time(0.0f);
		fx.feed(0.5f, 44100 * 4);
		fx.det.set_release_time(c.release);
		// The mean square of 0.25 becomes 1, so the level goes from 0.5 to 1 and not to 2. The one
		// silent sample that follows then wipes it out or hardly changes it, depending on the
		// release.
		fx.det.apply_volume(4.0f);
		fx.det.process_zero(1);
		EXPECT_NEAR(c.expected, fx.det.get_cur_level(), 1e-4f) << c.release;
	}
}

TEST(LevelDetector, ClearResetsAtOnce)
{
	Fixture fx;
	fx.feed(0.5f, 10000);
	ASSERT_GT(fx.det.get_cur_level(), 0.0f);
	fx.det.clear_buffers();
	EXPECT_EQ(0.0f, fx.det.get_cur_level());
}

}  // namespace
