// The analysis display's frame: held spectrum, level scale, frequency axis, spectrum curve,
// composition, intro timing, timer, clicks and the stale flags its listeners raise.
#include "DisplayKit.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "reviru_tree/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace display_test;
using reviru::AlphaRGB;

namespace {

// Held spectrum -------------------------------------------------------------------------

TEST(DisplaySpectrum, RisingBinJumpsToItsPowerAndFallsSlowlyThenFast)
{
	BoundDisplay d;
	FakeAnalyser a;
	VortiganCtrl::SpectrumArray held;
	VortiganCtrl::SpectrumArray coef;
	std::fill(held.begin(), held.end(), 0.0f);
	std::fill(coef.begin(), coef.end(), 0.85f);

	// The scale factors as the display uses them, in single precision.
	const float g = 1.0f - 0.9f;
	EXPECT_EQ(0.100000024f, g);
	EXPECT_EQ(9.999998f, 1.0f / g);

	// re 3, im 4 at bin 100; re 2 at bin 0 and at bin 2048.
	std::vector<float> f(4096, 0.0f);
	f[100] = 3;
	f[2048 + 100] = 4;
	f[0] = 2;
	f[2048] = 2;
	a.frame_arr.push_back(f);
	d.display.update_spectrum(a, held, coef);
	EXPECT_NEAR(25.0f, held[100], 25e-6f);
	EXPECT_EQ(0.9f, coef[100]);
	// The ends settle at ten times their squared real part.
	EXPECT_NEAR(40.0f, held[0], 40e-6f);
	EXPECT_NEAR(40.0f, held[2048], 40e-6f);
	// Untouched bins: power 0, which is not below 0, so they sit at 0 with coefficient 0.9.
	EXPECT_EQ(0.0f, held[50]);
	EXPECT_EQ(0.9f, coef[50]);

	// No new transform: nothing moves.
	d.display.update_spectrum(a, held, coef);
	EXPECT_NEAR(25.0f, held[100], 25e-6f);
	EXPECT_EQ(0.9f, coef[100]);

	// The tone stops: the coefficient shrinks by 1/128 per transform while it is 0.8 or more
	// (15 transforms), then by 1/8, and the held value falls by the coefficient each time.
	double expect_c = 0.9;
	double expect_y = 25.0;
	for (int n = 1; n <= 18; ++n) {
		a.push_zero();
		d.display.update_spectrum(a, held, coef);
		expect_c *= (expect_c < 0.8) ? 0.875 : 0.9921875;
		expect_y *= expect_c;
		EXPECT_NEAR(expect_c, coef[100], 1e-5) << "transform " << n;
		EXPECT_NEAR(expect_y, held[100], expect_y * 1e-4) << "transform " << n;
	}
	EXPECT_GE(0.9 * std::pow(0.9921875, 15), 0.8);
	EXPECT_LT(0.9 * std::pow(0.9921875, 16), 0.8);

	// A rising bin jumps to its power at once, whatever it held.
	a.push_bin(100, 0.0f, 10.0f);
	d.display.update_spectrum(a, held, coef);
	EXPECT_NEAR(100.0f, held[100], 1e-4f);
}

// Level scale ---------------------------------------------------------------------------

TEST(DisplayLevelScale, ApproximatesDecibelsAndMapsMinus96To0)
{
	// Exact where the mantissa is 1.
	EXPECT_NEAR(0.0f, VortiganCtrl::get_dB_fast(1.0f), 1e-6f);
	EXPECT_NEAR(6.0206f, VortiganCtrl::get_dB_fast(2.0f), 1e-4f);
	EXPECT_NEAR(-6.0206f, VortiganCtrl::get_dB_fast(0.5f), 1e-4f);
	// Within a tenth of a decibel everywhere else.
	for (double x = 1e-9; x < 1e9; x *= 1.37) {
		EXPECT_NEAR(20 * std::log10(x), VortiganCtrl::get_dB_fast(float(x)), 0.1) << x;
	}

	struct Case {
		float x;
		float amp;
		float amp_sq;
	};
	const Case case_arr[] = {
		{1.0f, 1.0f, 1.0f},
		{4.0f, 1.0f, 1.0f},  // above 0 dB: clamped
		{1e-20f, 0.0f, 0.0f},  // 1e-20 or less: 0
		{1e-21f, 0.0f, 0.0f},
		{0.0f, 0.0f, 0.0f},
		{-1.0f, 0.0f, 0.0f},
		{1e-6f, 0.0f, 0.375f},  // -120 dB as an amplitude, -60 dB as a power
		{0.1f, 0.79167f, 0.89583f},  // -20 dB, -10 dB
	};
	for (const Case& c : case_arr) {
		EXPECT_NEAR(c.amp, VortiganCtrl::normalize_amp(c.x), 0.004f) << c.x;
		EXPECT_NEAR(c.amp_sq, VortiganCtrl::normalize_amp_sq(c.x), 0.004f) << c.x;
	}
	// -96 dB is the floor.
	EXPECT_NEAR(0.0f, VortiganCtrl::normalize_amp(float(std::pow(10.0, -96.0 / 20))), 0.002f);
	EXPECT_NEAR(0.0f, VortiganCtrl::normalize_amp_sq(float(std::pow(10.0, -96.0 / 10))), 0.002f);
	EXPECT_EQ(0.0f, VortiganCtrl::normalize_amp_sq(std::nanf("")));
}

// Frequency axis --------------------------------------------------------------------------

TEST(DisplayFrequencyAxis, TwentyHertzToTheLeftEdgeAndItsThousandfoldToTheRight)
{
	const float w = 386;
	// Bin 1 at a rate that puts it on 20 Hz, and on 20480 Hz.
	EXPECT_NEAR(0.0f, VortiganCtrl::get_bin_x(1, 20.0f * 4096, w), 1e-4f);
	EXPECT_NEAR(w, VortiganCtrl::get_bin_x(1, 20480.0f * 4096, w), 1e-3f);
	// Below 20 Hz and bin 0 stay on the left edge.
	EXPECT_EQ(0.0f, VortiganCtrl::get_bin_x(0, 44100, w));
	EXPECT_EQ(0.0f, VortiganCtrl::get_bin_x(1, 44100, w));
	// The same frequency lies at the same place at every rate.
	const float x_1k = float(w * std::log(50.0) / std::log(1024.0));
	EXPECT_NEAR(x_1k, VortiganCtrl::get_bin_x(1, 1000.0f * 4096, w), 1e-3f);
	EXPECT_NEAR(VortiganCtrl::get_bin_x(64, 44100, w), VortiganCtrl::get_bin_x(128, 22050, w), 1e-4f);
	EXPECT_NEAR(VortiganCtrl::get_bin_x(96, 96000, w), VortiganCtrl::get_bin_x(48, 192000, w), 1e-4f);
}

// Frame, composition, intro -----------------------------------------------------------------

class DisplayFrame : public ::testing::Test {
protected:
	DisplayFrame()
	: clock(100.0)
	{}

	// The intro runs 4 s from activate(): get past it.
	void skip_intro()
	{
		d.display.activate();
		clock.advance(4.0);
		frame();
		ASSERT_FALSE(d.display.is_startup());
	}
	void frame()
	{
		reviru::RedrawBegin msg(reviru::Rect(0, 0, 1000, 1000));
		d.display.redraw_begin(msg);
	}
	const AlphaRGB& pix(int x, int y) const { return d.display.use_pixels()[size_t(y) * BoundDisplay::W + size_t(x)]; }

	reviru::ManualClock clock;
	BoundDisplay d;
};

TEST_F(DisplayFrame, BeforeTheFirstTransformBothCurvesLieOnTheBottomEdge)
{
	skip_intro();
	frame();
	for (VortiganCtrl::Layer l : {VortiganCtrl::Layer_SPECTRUM_IN, VortiganCtrl::Layer_SPECTRUM_OUT}) {
		int nbr_lit = 0;
		for (int y = 0; y < BoundDisplay::H; ++y) {
			for (int x = 0; x < BoundDisplay::W; ++x) {
				if (d.layer_at(l, x, y) != 0) {
					EXPECT_EQ(BoundDisplay::H - 1, y) << "column " << x;
					++nbr_lit;
				}
			}
		}
		EXPECT_GT(nbr_lit, 100);
	}
	// Half brightness for the input.
	int max_in = 0;
	int max_out = 0;
	for (int x = 0; x < BoundDisplay::W; ++x) {
		max_in = std::max(max_in, int(d.layer_at(VortiganCtrl::Layer_SPECTRUM_IN, x, BoundDisplay::H - 1)));
		max_out = std::max(max_out, int(d.layer_at(VortiganCtrl::Layer_SPECTRUM_OUT, x, BoundDisplay::H - 1)));
	}
	EXPECT_GT(max_out, 0);
	EXPECT_NEAR(max_out / 2, max_in, 1);
}

TEST_F(DisplayFrame, AToneLightsItsColumnUpToItsLevel)
{
	skip_intro();
	d.display.enable_fft_in(false);
	// 0 dB power at bin 93 (1001.3 Hz at 44.1 kHz): re^2 + im^2 = 1.
	d.analyser_out_own.push_bin(93, 0.6f, 0.8f);
	frame();
	const float x = VortiganCtrl::get_bin_x(93, 44100, BoundDisplay::W);
	const int col = int(std::floor(x));
	// Full level lies 20 pixels under the top: the peak's rows reach row 20 there and nowhere
	// else reaches that high.
	int top_col = -1;
	int top_row = BoundDisplay::H;
	for (int c = 0; c < BoundDisplay::W; ++c) {
		for (int y = 0; y < BoundDisplay::H; ++y) {
			if (d.layer_at(VortiganCtrl::Layer_SPECTRUM_OUT, c, y) > 64) {
				if (y < top_row) {
					top_row = y;
					top_col = c;
				}
				break;
			}
		}
	}
	EXPECT_NEAR(col, top_col, 1);
	EXPECT_NEAR(20, top_row, 1);
}

TEST_F(DisplayFrame, HighEndColumnsSpanFromTheHighestToTheLowestBin)
{
	skip_intro();
	d.display.enable_fft_in(false);
	// Bins 1500 and 1501 share a pixel column near the right edge; one is loud, the other
	// silent: the column spans from the loud level to the bottom.
	std::vector<float> f(4096, 0.0f);
	f[1500] = 1.0f;
	d.analyser_out_own.frame_arr.push_back(f);
	frame();
	const int col = int(std::floor(VortiganCtrl::get_bin_x(1500, 44100, BoundDisplay::W)));
	ASSERT_EQ(col, int(std::floor(VortiganCtrl::get_bin_x(1501, 44100, BoundDisplay::W))));
	for (int y = 22; y < BoundDisplay::H; ++y) {
		EXPECT_EQ(255, d.layer_at(VortiganCtrl::Layer_SPECTRUM_OUT, col, y)) << y;
	}
	EXPECT_EQ(0, d.layer_at(VortiganCtrl::Layer_SPECTRUM_OUT, col, 10));
}

TEST_F(DisplayFrame, CompositionColours)
{
	skip_intro();
	struct Case {
		int band;
		int dot;
		int in;
		int out;
		bool in_shown;
		bool out_shown;
		AlphaRGB expect;
	};
	auto rgba = [](int b, int g, int r, int a) {
		AlphaRGB c;
		c.b = uint8_t(b);
		c.g = uint8_t(g);
		c.r = uint8_t(r);
		c.a = uint8_t(a);
		return c;
	};
	const Case case_arr[] = {
		{0, 0, 0, 0, true, true, rgba(0, 0, 255, 0)},
		{100, 55, 0, 0, true, true, rgba(0, 0, 255, 155)},
		{255, 0, 0, 0, true, true, rgba(0, 0, 255, 255)},
		{255, 1, 0, 0, true, true, rgba(0, 0, 255, 255)},  // 256: q = 0
		{255, 145, 0, 0, true, true, rgba(90, 90, 255, 255)},  // 400: (4000 - 2550) >> 4
		{255, 255, 153, 0, true, true, rgba(255, 255, 255, 255)},  // 663
		{255, 255, 154, 0, true, true, rgba(255, 255, 255, 255)},  // 664: white
		{255, 255, 255, 255, true, true, rgba(255, 255, 255, 255)},
		{100, 0, 200, 200, false, false, rgba(0, 0, 255, 100)},  // hidden spectra do not count
		{100, 0, 200, 0, true, false, rgba(28, 28, 255, 255)},  // 300: (3000 - 2550) >> 4
	};
	for (const Case& c : case_arr) {
		d.display.enable_fft_in(c.in_shown);
		d.display.enable_fft_out(c.out_shown);
		d.display.use_layer(VortiganCtrl::Layer_BAND)[0] = uint8_t(c.band);
		d.display.use_layer(VortiganCtrl::Layer_DOT)[0] = uint8_t(c.dot);
		d.display.use_layer(VortiganCtrl::Layer_SPECTRUM_IN)[0] = uint8_t(c.in);
		d.display.use_layer(VortiganCtrl::Layer_SPECTRUM_OUT)[0] = uint8_t(c.out);
		d.display.mask();
		const int t = c.band + c.dot + (c.in_shown ? c.in : 0) + (c.out_shown ? c.out : 0);
		const AlphaRGB& p = pix(0, 0);
		EXPECT_EQ(c.expect.b, p.b) << "t " << t;
		EXPECT_EQ(c.expect.g, p.g) << "t " << t;
		EXPECT_EQ(c.expect.r, p.r) << "t " << t;
		EXPECT_EQ(c.expect.a, p.a) << "t " << t;
	}
}

// A start-up picture whose red byte is (x + 2 y) mod 256.
class StartupPic {
public:
	StartupPic()
	: pixel_arr(size_t(BoundDisplay::W * BoundDisplay::H))
	{
		for (int y = 0; y < BoundDisplay::H; ++y) {
			for (int x = 0; x < BoundDisplay::W; ++x) {
				AlphaRGB& p = pixel_arr[size_t(y * BoundDisplay::W + x)];
				p.r = red(x, y);
				p.g = 7;
				p.b = 9;
				p.a = 255;
			}
		}
		data_ptr.reset(new reviru::AlphaPicData24(reviru::Coord2D(BoundDisplay::W, BoundDisplay::H), pixel_arr.data()));
		pic.set_data(*data_ptr);
	}
	static uint8_t red(int x, int y) { return uint8_t((x + 2 * y) & 255); }

	std::vector<AlphaRGB> pixel_arr;
	std::unique_ptr<reviru::AlphaPicData24> data_ptr;
	reviru::Picture pic;
};

TEST_F(DisplayFrame, IntroFadesInHoldsThenOpensFromTheMiddle)
{
	StartupPic sp;
	d.display.set_startup_pic(sp.pic);
	d.display.activate();
	ASSERT_TRUE(d.display.is_startup());
	auto layer_is = [&](int v) {
		for (int y = 0; y < BoundDisplay::H; ++y) {
			for (int x = 0; x < BoundDisplay::W; ++x) {
				if (d.layer_at(VortiganCtrl::Layer_STARTUP, x, y) != v) {
					return false;
				}
			}
		}
		return true;
	};

	clock.set_time(100.25);
	frame();
	EXPECT_TRUE(layer_is(95));  // trunc(0.5 x 191)
	// The intro is opaque red: (0, 0, s, 255).
	EXPECT_EQ(95, pix(3, 3).r);
	EXPECT_EQ(0, pix(3, 3).g);
	EXPECT_EQ(255, pix(3, 3).a);
	clock.set_time(100.6);
	frame();
	EXPECT_TRUE(layer_is(191));
	clock.set_time(102.0);
	frame();
	EXPECT_TRUE(layer_is(191));

	// 2.1 s: p = 0.4, the previous frame at 2.0 s (p' = 0): L = 116, R = 270, L' = R' = 193.
	clock.set_time(102.1);
	frame();
	const int y = 50;
	EXPECT_EQ(191, d.layer_at(VortiganCtrl::Layer_STARTUP, 115, y));
	EXPECT_EQ(191, d.layer_at(VortiganCtrl::Layer_STARTUP, 271, y));
	EXPECT_EQ(191, d.layer_at(VortiganCtrl::Layer_STARTUP, 116, y));  // t = 0
	const float t = float(150 - 116) / float(193 - 116);
	EXPECT_EQ(int(std::trunc((1 - t) * 191 + t * float(StartupPic::red(150, y)))),
	          d.layer_at(VortiganCtrl::Layer_STARTUP, 150, y));
	EXPECT_EQ(StartupPic::red(193, y), d.layer_at(VortiganCtrl::Layer_STARTUP, 193, y));
	const float t2 = float(250 - 270) / float(193 - 270);
	EXPECT_EQ(int(std::trunc((1 - t2) * 191 + t2 * float(StartupPic::red(250, y)))),
	          d.layer_at(VortiganCtrl::Layer_STARTUP, 250, y));

	// From 2.25 s the whole width is open; one frame later nothing is still fading.
	clock.set_time(102.25);
	frame();
	clock.set_time(102.28);
	frame();
	bool picture_flag = true;
	for (int yy = 0; yy < BoundDisplay::H; ++yy) {
		for (int x = 0; x < BoundDisplay::W; ++x) {
			picture_flag &= (d.layer_at(VortiganCtrl::Layer_STARTUP, x, yy) == StartupPic::red(x, yy));
		}
	}
	EXPECT_TRUE(picture_flag);
	clock.set_time(103.99);
	frame();
	EXPECT_TRUE(d.display.is_startup());

	// 4 s: the analysis view.
	clock.set_time(104.0);
	frame();
	EXPECT_FALSE(d.display.is_startup());
	frame();
	EXPECT_EQ(255, pix(3, 3).r);
	EXPECT_EQ(0, pix(3, 3).a);  // nothing drawn up there

	// A click toggles to the dim picture view: (0, 0, 255, s >> 1).
	reviru::MouseClick press(reviru::Rect(), reviru::Coord2D(5, 40), reviru::MouseMessage::MouseState_MAIN,
	                         reviru::MouseMessage::AltKeys_NONE, reviru::MouseMessage::MouseState_NONE);
	EXPECT_EQ(1, d.display.send_message(press));
	EXPECT_FALSE(d.display.is_display_on());
	frame();
	EXPECT_EQ(255, pix(200, 60).r);
	EXPECT_EQ(StartupPic::red(200, 60) >> 1, pix(200, 60).a);
	reviru::MouseClick release(reviru::Rect(), reviru::Coord2D(5, 40), reviru::MouseMessage::MouseState_NONE,
	                           reviru::MouseMessage::AltKeys_NONE, reviru::MouseMessage::MouseState_NONE);
	EXPECT_EQ(0, d.display.send_message(release));
	EXPECT_FALSE(d.display.is_display_on());
	EXPECT_EQ(1, d.display.send_message(press));
	EXPECT_TRUE(d.display.is_display_on());

	// The intro never comes back, even after another activate().
	d.display.deactivate();
	d.display.activate();
	frame();
	EXPECT_FALSE(d.display.is_startup());
}

TEST_F(DisplayFrame, ClicksDuringTheIntroOnlyFlipTheViewForLater)
{
	d.display.activate();
	reviru::MouseClick press(reviru::Rect(), reviru::Coord2D(5, 40), reviru::MouseMessage::MouseState_SECONDARY,
	                         reviru::MouseMessage::AltKeys_NONE, reviru::MouseMessage::MouseState_NONE);
	EXPECT_EQ(1, d.display.send_message(press));
	clock.advance(1);
	frame();
	EXPECT_TRUE(d.display.is_startup());
	EXPECT_EQ(255, pix(0, 0).a);
	clock.advance(3);
	frame();
	frame();
	EXPECT_FALSE(d.display.is_display_on());
	EXPECT_EQ(0, pix(0, 0).a);  // picture view of an empty start-up picture
}

TEST_F(DisplayFrame, HiddenSpectrumFreezesItsHeldValuesAndResumesFromThem)
{
	skip_intro();
	d.analyser_in_own.push_bin(200, 3.0f, 4.0f);
	frame();
	EXPECT_NEAR(25.0f, d.display.use_held_spectrum(VortiganCtrl::Spectrum_IN)[200], 1e-4f);
	const int calls = d.analyser_in_own.nbr_calls;
	d.display.enable_fft_in(false);
	EXPECT_FALSE(d.display.is_fft_in_enabled());
	d.analyser_in_own.push_zero();
	frame();
	frame();
	EXPECT_EQ(calls, d.analyser_in_own.nbr_calls);
	EXPECT_NEAR(25.0f, d.display.use_held_spectrum(VortiganCtrl::Spectrum_IN)[200], 1e-4f);
	d.display.enable_fft_in(true);
	frame();
	EXPECT_NEAR(25.0f * 0.9f * 0.9921875f, d.display.use_held_spectrum(VortiganCtrl::Spectrum_IN)[200], 1e-3f);
}

TEST_F(DisplayFrame, SpectraKeepUpBehindTheIntroAndThePictureView)
{
	d.display.activate();
	d.analyser_out_own.push_bin(300, 0.0f, 2.0f);
	clock.advance(1);
	frame();
	EXPECT_TRUE(d.display.is_startup());
	EXPECT_NEAR(4.0f, d.display.use_held_spectrum(VortiganCtrl::Spectrum_OUT)[300], 1e-4f);
}

// Timer, listeners and the window ------------------------------------------------------------

class DisplayInWindow : public ::testing::Test {
protected:
	DisplayInWindow()
	: clock(10.0)
	, window(reviru::Coord2D(500, 200))
	{
		d.display.set_rel_coord(reviru::Coord2D(20, 30));
		window.set_ctrl_group_root(root);
		root.refresh_coord(reviru::Coord2D(0, 0));
		root.push_back(d.display);
		root.refresh_coord(reviru::Coord2D(0, 0));
		window.open(&window);
	}
	~DisplayInWindow() override
	{
		window.close();
		root.erase(d.display);
	}

	reviru::ManualClock clock;
	reviru_test::TestWindow window;
	reviru::CtrlGroupItem root;
	BoundDisplay d;
};

TEST_F(DisplayInWindow, OneFrameTimerPerActivation)
{
	d.display.activate();
	const int id = d.display.get_timer_id();
	d.display.activate();
	EXPECT_EQ(id, d.display.get_timer_id());
	ASSERT_EQ(1u, window.delay_map.size());
	EXPECT_FLOAT_EQ(0.03f, window.delay_map.begin()->second);
	d.display.deactivate();
	EXPECT_EQ(-1, d.display.get_timer_id());
	EXPECT_TRUE(window.delay_map.empty());
	d.display.deactivate();  // without a timer: nothing
	EXPECT_TRUE(window.delay_map.empty());
	d.display.activate();
	EXPECT_EQ(1u, window.delay_map.size());
	d.display.deactivate();
}

TEST_F(DisplayInWindow, TicksAskForFramesOnlyWhileSomethingMoves)
{
	d.display.activate();
	const int id = d.display.get_timer_id();
	const reviru::Rect box(20, 30, 20 + BoundDisplay::W, 30 + BoundDisplay::H);
	window.zone_arr.clear();
	EXPECT_TRUE(window.tick(id));
	ASSERT_FALSE(window.zone_arr.empty());
	EXPECT_EQ(box, window.zone_arr.back());

	// Past the intro, both spectra hidden and the band picture drawn: a tick asks for nothing.
	clock.advance(4.5);
	d.display.enable_fft_in(false);
	d.display.enable_fft_out(false);
	window.paint();
	window.paint();
	EXPECT_FALSE(d.display.is_startup());
	EXPECT_FALSE(d.display.is_band_picture_stale());
	window.zone_arr.clear();
	window.tick(id);
	EXPECT_TRUE(window.zone_arr.empty());

	// A bound control moves: the band picture is stale and the next tick asks again.
	d.set(VortiganCtrl::BandKind_GAIN, 2, 0.7);
	EXPECT_TRUE(d.display.is_band_picture_stale());
	window.zone_arr.clear();
	window.tick(id);
	EXPECT_FALSE(window.zone_arr.empty());
	window.paint();
	EXPECT_FALSE(d.display.is_band_picture_stale());

	// A spectrum shown again: every tick asks for a frame.
	d.display.enable_fft_out(true);
	window.paint();
	window.zone_arr.clear();
	window.tick(id);
	EXPECT_FALSE(window.zone_arr.empty());
	d.display.deactivate();
}

TEST_F(DisplayInWindow, ListenersMarkTheirPartsStale)
{
	d.display.activate();
	clock.advance(5);
	window.paint();
	d.display.draw_bands();
	ASSERT_FALSE(d.display.is_band_picture_stale());

	for (int k = 0; k < VortiganCtrl::BandKind_NBR_ELT; ++k) {
		d.display.draw_bands();
		window.zone_arr.clear();
		d.set(VortiganCtrl::BandKind(k), 1, 0.3 + 0.01 * k);
		EXPECT_TRUE(d.display.is_band_picture_stale()) << k;
		EXPECT_FALSE(window.zone_arr.empty()) << k;
	}
	d.display.draw_bands();
	d.split[1].set_val_auto(0.4, 0);
	EXPECT_TRUE(d.display.is_band_picture_stale());
	// The value passes on unchanged and each control carries the display's listener once.
	EXPECT_DOUBLE_EQ(0.4, d.split[1].get_val());
	d.display.set_freq_ctrl(1, d.split[1]);
	EXPECT_EQ(1, d.split[1].get_nbr_listeners());
	d.display.deactivate();
}

TEST_F(DisplayInWindow, BlitsItsPictureAtItsPlace)
{
	d.display.activate();
	clock.advance(5);
	window.invalidate_window();
	window.paint();
	// Past the intro: the analysis view with the default controls (volume 0: bands on the
	// bottom edge) drawn over black.
	d.set_all(VortiganCtrl::BandKind_VOLUME, 0.5);
	d.set_all(VortiganCtrl::BandKind_GAIN, 1.0);
	d.set_all(VortiganCtrl::BandKind_SHAPE, 0.5);
	d.set_all(VortiganCtrl::BandKind_BODY, 0.5);
	d.set_splits(0.25, 0.5, 0.75);
	window.invalidate_window();
	window.paint();
	// Band 1 spans 96.5 .. 193 on the display; its middle at the base's height is red.
	const reviru::AlphaRGB& p = window.use_screen().get_pixel(20 + 145, 30 + 80);
	EXPECT_GT(p.r, 40);
	EXPECT_EQ(0, p.b);
	// Outside the display's box nothing was drawn.
	EXPECT_EQ(0, window.use_screen().get_pixel(10, 10).r);
	d.display.deactivate();
}

}  // namespace
