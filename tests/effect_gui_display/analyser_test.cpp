// The spectrum analyser's hand-over: the rate it reports follows the processor, its shared
// window is complete before any instance uses it, and a tone run through the real processor
// lights the display column of its frequency.
#include "DisplayKit.h"
#include "ProcessorRig.h"

#include "effect/dsp/FftDataMgr.h"
#include "lib/reviru/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace display_test;

namespace {

TEST(Analyser, ReportsTheProcessorsRate)
{
	for (float fs : {44100.0f, 48000.0f, 96000.0f, 22050.0f}) {
		ProcessorRig rig(fs);
		EXPECT_EQ(fs, rig.dsp->use_fft_mgr_input().get_sample_freq());
		EXPECT_EQ(fs, rig.dsp->use_fft_mgr_output().get_sample_freq());
	}
	// Before any rate is given: the processor's own default.
	FftDataMgr<4096> mgr;
	EXPECT_EQ(44100.0f, mgr.get_sample_freq());
}

// Instances made on several threads at once each find the window whole on return.
TEST(Analyser, SharedWindowIsCompleteForEveryFirstInstance)
{
	typedef FftDataMgr<512> Mgr;
	std::vector<double> ref(512);
	dsp::WinGeneric<dsp::WinCoefGenBHMinLobe> maker;
	maker.make_win(ref.data(), 512);

	std::atomic<int> go{0};
	std::atomic<int> nbr_bad{0};
	std::vector<std::thread> thread_arr;
	for (int t = 0; t < 8; ++t) {
		thread_arr.emplace_back([&] {
			while (go.load() == 0) {
			}
			Mgr mgr;
			if (!Mgr::is_static_inited()) {
				++nbr_bad;
			}
			const float* w = Mgr::use_window();
			for (int i = 0; i < 512; ++i) {
				if (w[i] != float(ref[size_t(i)] * 0.015625)) {
					++nbr_bad;
					break;
				}
			}
		});
	}
	go.store(1);
	for (std::thread& t : thread_arr) {
		t.join();
	}
	EXPECT_EQ(0, nbr_bad.load());
	EXPECT_TRUE(Mgr::is_static_inited());
}

// The analyser's edge cases on the writer and reader sides.
TEST(Analyser, FullRingOnlyAndTheRestOfAPieceIsLost)
{
	FftDataMgr<4096> mgr;
	mgr.set_enabled(true);
	std::vector<float> dst(4096, 7.0f);
	std::vector<float> in(6000, 1.0f);
	EXPECT_EQ(4095, mgr.push_block(in.data(), 4095));
	EXPECT_FALSE(mgr.update_spectrum(dst.data()));
	EXPECT_EQ(std::vector<float>(4096, 7.0f), dst);
	// A piece longer than the room: the ring fills and the rest is dropped.
	EXPECT_EQ(1, mgr.push_block(in.data(), 6000));
	EXPECT_TRUE(mgr.update_spectrum(dst.data()));
	double sum = 0;
	for (int i = 0; i < 4096; ++i) {
		sum += FftDataMgr<4096>::use_window()[i];
	}
	EXPECT_NEAR(sum, dst[0], sum * 1e-5);
	EXPECT_FALSE(mgr.update_spectrum(dst.data()));
}

// A 1 kHz sine through the processor: the display's peak lies in the column that the
// frequency axis gives for 1 kHz, at any rate.
class ToneThroughProcessor : public ::testing::TestWithParam<float> {
};

TEST_P(ToneThroughProcessor, LightsTheColumnOfItsFrequency)
{
	const float fs = GetParam();
	reviru::ManualClock clock(50.0);
	ProcessorRig rig(fs);
	rig.dsp->enable_fft_analysis_input(true);
	rig.dsp->enable_fft_analysis_output(true);
	const std::vector<float> sine = make_sine(8192, 1000.0, fs, 0.5f);
	rig.process(sine, sine);

	BoundDisplay d(rig.dsp->use_fft_mgr_input(), rig.dsp->use_fft_mgr_output());
	d.display.activate();
	clock.advance(5);
	reviru::RedrawBegin msg(reviru::Rect(0, 0, 1000, 1000));
	d.display.redraw_begin(msg);  // takes the transforms, ends the intro
	ASSERT_FALSE(d.display.is_startup());
	d.display.redraw_begin(msg);  // the analysis view

	const int expect_col = int(std::floor(BoundDisplay::W * std::log(0.05 * 1000.0) / std::log(1024.0)));
	EXPECT_EQ(217, expect_col);
	for (VortiganCtrl::Layer l : {VortiganCtrl::Layer_SPECTRUM_IN, VortiganCtrl::Layer_SPECTRUM_OUT}) {
		// The highest lit row, and the weighted middle of that row's pixels.
		int top_row = BoundDisplay::H;
		for (int y = 0; y < BoundDisplay::H && top_row == BoundDisplay::H; ++y) {
			for (int c = 0; c < BoundDisplay::W; ++c) {
				if (d.layer_at(l, c, y) > 32) {
					top_row = y;
				}
			}
		}
		ASSERT_LT(top_row, BoundDisplay::H);
		double sum = 0;
		double sum_x = 0;
		for (int c = 0; c < BoundDisplay::W; ++c) {
			sum += d.layer_at(l, c, top_row);
			sum_x += double(d.layer_at(l, c, top_row)) * (c + 0.5);
		}
		const int top_col = int(std::floor(sum_x / sum));
		EXPECT_NEAR(expect_col, top_col, 1) << "layer " << l;
		EXPECT_LT(top_row, 60) << "layer " << l;
	}
	rig.dsp->enable_fft_analysis_input(false);
	rig.dsp->enable_fft_analysis_output(false);
}

INSTANTIATE_TEST_SUITE_P(Rates, ToneThroughProcessor, ::testing::Values(44100.0f, 96000.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
							 return "fs" + std::to_string(int(info.param));
						 });

}  // namespace
