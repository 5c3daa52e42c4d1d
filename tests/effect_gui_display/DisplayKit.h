// Shared pieces of the display tests: an analyser whose transforms the test supplies, a display
// with all 51 controls bound to value-only controls, and a level detector set to an exact level.
#pragma once

#include "effect/dsp/FftDataMgrInterface.h"
#include "effect/dsp/LevelDetector.h"
#include "effect/gui/VortiganCtrl.h"
#include "lib/reviru/EmptyCtrl.h"

#include <array>
#include <deque>
#include <vector>

namespace display_test {

// Hands out the transforms queued by the test, one per update_spectrum call.
class FakeAnalyser : public FftDataMgrInterface {
public:
	explicit FakeAnalyser(float fs = 44100.0f)
	: sample_freq(fs)
	{}

	float get_sample_freq() const override { return sample_freq; }
	long get_spectrum_length() const override { return 4096; }
	bool update_spectrum(float* dst) override
	{
		++nbr_calls;
		if (frame_arr.empty()) {
			return false;
		}
		std::copy(frame_arr.front().begin(), frame_arr.front().end(), dst);
		frame_arr.pop_front();
		return true;
	}

	// A transform with re[k] and im[k] at one bin (im ignored at bins 0 and 2048).
	void push_bin(int k, float re, float im)
	{
		std::vector<float> f(4096, 0.0f);
		f[size_t(k)] = re;
		if (k > 0 && k < 2048) {
			f[size_t(2048 + k)] = im;
		}
		frame_arr.push_back(f);
	}
	void push_zero() { frame_arr.emplace_back(4096, 0.0f); }

	float sample_freq;
	int nbr_calls = 0;
	std::deque<std::vector<float>> frame_arr;
};

// The display at the editor's size with every control bound; values through set().
class BoundDisplay {
public:
	enum { W = 386,
		   H = 122 };

	BoundDisplay()
	: BoundDisplay(analyser_in_own, analyser_out_own)
	{}
	BoundDisplay(FftDataMgrInterface& in, FftDataMgrInterface& out)
	{
		for (int i = 0; i < 3; ++i) {
			display.set_freq_ctrl(i, split[size_t(i)]);
		}
		for (int k = 0; k < VortiganCtrl::BandKind_NBR_ELT; ++k) {
			for (int b = 0; b < 4; ++b) {
				display.set_band_ctrl(VortiganCtrl::BandKind(k), b, band[size_t(k)][size_t(b)]);
			}
		}
		display.set_fft_mgr(in, out);
		display.set_box(reviru::Rect(0, 0, W, H));
		display.init();
	}

	reviru::EmptyCtrl& ctrl(VortiganCtrl::BandKind k, int b) { return band[size_t(k)][size_t(b)]; }
	void set(VortiganCtrl::BandKind k, int b, double v) { ctrl(k, b).set_val_auto(v, 0); }
	void set_all(VortiganCtrl::BandKind k, double v)
	{
		for (int b = 0; b < 4; ++b) {
			set(k, b, v);
		}
	}
	void set_splits(double a, double b, double c)
	{
		split[0].set_val_auto(a, 0);
		split[1].set_val_auto(b, 0);
		split[2].set_val_auto(c, 0);
	}
	uint8_t layer_at(VortiganCtrl::Layer l, int x, int y) const
	{
		return display.use_layer(l)[size_t(y) * W + size_t(x)];
	}

	FakeAnalyser analyser_in_own;
	FakeAnalyser analyser_out_own;
	std::array<reviru::EmptyCtrl, 3> split;
	std::array<std::array<reviru::EmptyCtrl, 4>, VortiganCtrl::BandKind_NBR_ELT> band;
	VortiganCtrl display;
};

// The detector's level becomes exactly v (an instant attack on a fresh follower).
inline void set_level(LevelDetector& d, float v)
{
	d.clear_buffers();
	d.set_attack_time(0.0f);
	d.process_constant(v, 1);
}

}  // namespace display_test
