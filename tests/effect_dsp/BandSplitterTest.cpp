#include "effect/dsp/BandSplitter.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct SplitterFixture {
	std::unique_ptr<ScratchArea> scratch{new ScratchArea()};
	BandSplitter splitter;

	SplitterFixture(float fs, float f0, float f1, float f2)
	{
		splitter.init(*scratch);
		splitter.set_sample_freq(fs);
		const float f[3] = {f0, f1, f2};
		splitter.set_split_freq(f);
		splitter.update();
	}

	// Splits, leaves the bands untouched except for silencing the inactive
	// ones as the core path does, and recombines, in pieces of 128.
	std::vector<float> run_mono(const std::vector<float>& in, bool drop_inactive)
	{
		std::vector<float> out(in.size());
		const int n_act = splitter.get_nbr_active_bands();
		for (size_t pos = 0; pos < in.size(); pos += 128) {
			const int len = int(std::min<size_t>(128, in.size() - pos));
			splitter.split_block_mono(&in[pos], len);
			if (drop_inactive) {
				for (int b = n_act; b < 4; ++b) {
					std::fill((*scratch)[2 + 2 * b].data(), (*scratch)[2 + 2 * b].data() + len, 0.0f);
				}
			}
			splitter.combine_block_mono(&out[pos], len);
		}
		return out;
	}
};

struct ActiveCase {
	float fs;
	float f0, f1, f2;
	int active;
};

TEST(BandSplitter, ActiveBandCount)
{
	const ActiveCase cases[] = {
		{44100, 200, 2000, 20480, 3},
		{44100, 20480, 100, 1000, 3},
		{44100, 20, 20, 20, 4},
		{44100, 20000, 20000, 20000, 4},  // exactly the limit is active
		{44100, 20480, 20480, 20480, 1},
		{32000, 1000, 15000, 15900, 3},
		{32000, 15300, 15400, 15500, 1},
		{8000, 100, 1000, 3900, 3},
		{8000, 100, 3800, 3801, 3},
		{192000, 100, 1000, 20001, 3},
	};
	for (const ActiveCase& c : cases) {
		SplitterFixture fx(c.fs, c.f0, c.f1, c.f2);
		EXPECT_EQ(c.active, fx.splitter.get_nbr_active_bands())
			<< c.fs << " " << c.f0 << " " << c.f1 << " " << c.f2;
	}
}

TEST(BandSplitter, SortsSplitFrequencies)
{
	SplitterFixture fx(44100, 20480, 100, 1000);
	EXPECT_EQ(100.0f, fx.splitter.get_split_freq(0));
	EXPECT_EQ(1000.0f, fx.splitter.get_split_freq(1));
	EXPECT_EQ(20480.0f, fx.splitter.get_split_freq(2));
	SplitterFixture fx2(44100, 3000, 2000, 1000);
	EXPECT_EQ(1000.0f, fx2.splitter.get_split_freq(0));
	EXPECT_EQ(2000.0f, fx2.splitter.get_split_freq(1));
	EXPECT_EQ(3000.0f, fx2.splitter.get_split_freq(2));
}

// Four untouched bands sum to an all-pass copy of the input.
TEST(BandSplitter, RecombinedSumIsFlat)
{
	struct Case {
		float fs, f0, f1, f2;
		double tol_low;  // tolerance below 60 Hz
	};
	// Splits at 20 Hz put the poles so close to z = 1 that single-precision
	// rounding in the all-pass recursions shows up as about 0.2 dB near 20 Hz.
	const Case cases[] = {
		{44100, 200, 2000, 8000, 0.01},
		{44100, 20, 20, 20, 0.25},
		{48000, 80, 640, 5120, 0.01},
		{96000, 150, 1500, 15000, 0.01},
		{32000, 100, 1000, 10000, 0.01},
	};
	const int len = 1 << 15;
	std::vector<float> imp(len, 0.0f);
	imp[0] = 1.0f;
	for (const Case& c : cases) {
		SplitterFixture fx(c.fs, c.f0, c.f1, c.f2);
		const std::vector<float> h = fx.run_mono(imp, false);
		for (double f : test_util::log_freqs(20.0, 20000.0, 60)) {
			const double db = test_util::to_db(std::abs(test_util::response_at(h, f, c.fs)));
			EXPECT_NEAR(0.0, db, (f < 60) ? c.tol_low : 0.01) << "fs " << c.fs << " split " << c.f0 << " f " << f;
		}
	}
}

// A two-way splitter: a sine at its frequency reaches both outputs 3 dB
// down; at half the rate the low output is 0 and the high output is -x.
TEST(BandSplitter, TwoWaySplitterEdges)
{
	SplitterFixture fx(44100, 1000, 4000, 10000);
	auto& sp = fx.splitter.use_filter_bank(0).splits[1];
	const int len = 1 << 14;
	std::vector<float> lo(len), hi(len), imp(len, 0.0f);
	imp[0] = 1.0f;
	sp.split_block(lo.data(), hi.data(), imp.data(), len);
	EXPECT_NEAR(-3.0103, test_util::to_db(std::abs(test_util::response_at(lo, 4000, 44100))), 0.01);
	EXPECT_NEAR(-3.0103, test_util::to_db(std::abs(test_util::response_at(hi, 4000, 44100))), 0.01);
	EXPECT_NEAR(0.0, std::abs(test_util::response_at(lo, 22050, 44100)), 1e-5);
	const std::complex<double> h_ny = test_util::response_at(hi, 22050, 44100);
	EXPECT_NEAR(-1.0, h_ny.real(), 1e-4);
	EXPECT_NEAR(0.0, h_ny.imag(), 1e-4);
	// Power complementary at any frequency.
	for (double f : {100.0, 2000.0, 6000.0, 15000.0}) {
		const double pl = std::norm(test_util::response_at(lo, f, 44100));
		const double ph = std::norm(test_util::response_at(hi, f, 44100));
		EXPECT_NEAR(1.0, pl + ph, 1e-4) << f;
	}
}

TEST(BandSplitter, BypassPassesBandZeroOnly)
{
	SplitterFixture fx(44100, 200, 2000, 8000);
	ScratchArea& s = *fx.scratch;
	for (int a = 2; a < 10; ++a) {
		std::fill(s[a].begin(), s[a].end(), 7.0f);
	}
	std::vector<float> l(100), r(100), ol(100), orr(100);
	for (int i = 0; i < 100; ++i) {
		l[i] = float(i) * 0.01f;
		r[i] = -float(i) * 0.02f;
	}
	fx.splitter.split_block_stereo_bypass(l.data(), r.data(), 100);
	for (int a = 4; a < 10; ++a) {
		for (int i = 0; i < 100; ++i) {
			ASSERT_EQ(0.0f, s[a][i]);
		}
	}
	fx.splitter.combine_block_stereo_bypass(ol.data(), orr.data(), 100);
	EXPECT_EQ(l, ol);
	EXPECT_EQ(r, orr);
}

// With the default split of 20480 Hz, every rate gives finite output, also
// below 40960 Hz where that split lies at or above half the rate.
TEST(BandSplitter, DefaultsStayFiniteAtEveryRate)
{
	for (float fs : {8000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
		SplitterFixture fx(fs, 20480, 20480, 20480);
		std::vector<float> in(int(fs), 0.0f);
		for (size_t i = 0; i < in.size(); ++i) {
			in[i] = float(std::sin(double(i) * 0.3) * 0.5 + ((i % 97) == 0 ? 1.0 : 0.0));
		}
		const std::vector<float> out = fx.run_mono(in, true);
		EXPECT_TRUE(test_util::all_finite(out.data(), long(out.size()))) << fs;
		float peak = 0;
		for (float v : out) {
			peak = std::max(peak, std::fabs(v));
		}
		EXPECT_LT(peak, 10.0f) << fs;
	}
}

// A rate drop keeps the previous split design stable until the next update.
TEST(BandSplitter, RateDropBeforeUpdateStaysFinite)
{
	SplitterFixture fx(48000, 200, 2000, 20480);
	fx.splitter.set_sample_freq(8000);
	std::vector<float> in(8000);
	for (size_t i = 0; i < in.size(); ++i) {
		in[i] = float(std::sin(double(i) * 0.7));
	}
	const std::vector<float> out = fx.run_mono(in, false);
	EXPECT_TRUE(test_util::all_finite(out.data(), long(out.size())));
}

}  // namespace
