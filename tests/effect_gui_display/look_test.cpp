// The display drawn as the editor shows it: over the editor's background, under its screen mask
// and reflection, fed by the real processor, with the editor's artwork. Each scene is written to
// a PNG file (VORTIGAN_DISPLAY_PICTURE_DIR), with the display's area also enlarged three times,
// and checked for what its pixels must show.
#include "DisplayKit.h"
#include "ProcessorRig.h"

#include "effect/gui/GuiConstants.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/PicDataFactory.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "reviru_tree/TestWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

using namespace display_test;
using reviru::AlphaRGB;
using reviru::Coord2D;
using reviru::Rect;
typedef VortiganCtrl V;

namespace {

const Coord2D kTreeOrigin(-8, -9);

class DisplayLook : public ::testing::Test {
protected:
	DisplayLook()
	: clock(1000.0)
	, window(Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL))
	{}
	~DisplayLook() override
	{
		if (window.is_open()) {
			window.close();
		}
		for (reviru::ControlInterface* c : placed_arr) {
			root.erase(*c);
		}
	}

	const reviru::Picture& pic(const std::string& name)
	{
		auto it = pic_map.find(name);
		if (it == pic_map.end()) {
			std::unique_ptr<Entry> entry(new Entry);
			entry->data.reset(reviru::PicDataFactory::get_instance().create(name.c_str()));
			entry->pic.set_data(*entry->data);
			it = pic_map.emplace(name, std::move(entry)).first;
		}
		return it->second->pic;
	}

	void place(reviru::ControlInterface& c, GuiConstants::MiscCtrl where, Coord2D size)
	{
		c.set_box(Rect(0, 0, size.x, size.y));
		c.set_rel_coord(GuiConstants::get_misc_ctrl_pos(where));
		root.push_back(c);
		placed_arr.push_back(&c);
	}

	// The editor's frame around the display, the processor's analysers on it.
	void build(VortiganDsp& dsp, int screen)
	{
		display_ptr.reset(new BoundDisplay(dsp.use_fft_mgr_input(), dsp.use_fft_mgr_output()));
		V& d = display_ptr->display;
		char name[16];
		std::snprintf(name, sizeof(name), "screen%02d", screen);
		d.set_startup_pic(pic(name));

		background.set_picture(pic("bkg"));
		background.refresh_coord(Coord2D(0, 0));
		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		root.refresh_coord(kTreeOrigin);
		d.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_DISPLAY));
		root.push_back(d);
		placed_arr.push_back(&d);
		mask.add_pic(pic("screen_mask"), 1.0f);
		place(mask, GuiConstants::MiscCtrl_DISPLAY_MASK, Coord2D(386, 122));
		reflect.set(pic("reflect"));
		place(reflect, GuiConstants::MiscCtrl_DISPLAY_REFLECT, Coord2D(388, 62));
		root.refresh_coord(kTreeOrigin);
		window.open(&window);
	}

	// A band layout with something of everything.
	void set_bands()
	{
		BoundDisplay& b = *display_ptr;
		b.set_splits(0.55, 0.3, 0.8);  // sorted by the display
		const double vol[4] = {0.35, 0.6, 0.85, 0.5};
		const double gain[4] = {0.2, 0.9, 0.5, 0.7};
		const double pan[4] = {0.5, 0.1, 0.5, 0.85};
		const double shape[4] = {0.5, 1.0, 0.0, 0.7};
		const double body[4] = {0.2, 1.0, 0.8, 0.5};
		for (int i = 0; i < 4; ++i) {
			b.set(V::BandKind_VOLUME, i, vol[i]);
			b.set(V::BandKind_GAIN, i, gain[i]);
			b.set(V::BandKind_PAN, i, pan[i]);
			b.set(V::BandKind_SHAPE, i, shape[i]);
			b.set(V::BandKind_BODY, i, body[i]);
		}
		// Band 2 gated (a period of 4 pixels), feedback dots on bands 1 and 3.
		b.set(V::BandKind_GATE_THRESHOLD, 2, 0.4);
		b.set(V::BandKind_GATE_AMOUNT, 2, 0.9);
		b.set(V::BandKind_GATE_ATTACK, 2, 0.1);
		b.set(V::BandKind_GATE_RELEASE, 2, 0.6);
		b.set(V::BandKind_FEEDBACK, 1, 0.8);
		b.set(V::BandKind_FEEDBACK, 3, 1.0);
	}

	// The display's rectangle in the window.
	static Rect display_rect()
	{
		const Coord2D p = GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_DISPLAY) + kTreeOrigin;
		return Rect(p.x, p.y, p.x + 386, p.y + 122);
	}

	void paint_all()
	{
		window.invalidate_window();
		window.paint();
	}

	void save(const std::string& name)
	{
		mkdir(VORTIGAN_DISPLAY_PICTURE_DIR, 0755);
		const std::string base = std::string(VORTIGAN_DISPLAY_PICTURE_DIR) + "/" + name;
		std::string error;
		EXPECT_TRUE(window.use_screen().save_png(base + ".png", &error)) << error;
		// The display's area, three times larger, with a margin.
		const Rect r = display_rect();
		const int m = 6;
		const Coord2D size((r.get_width() + 2 * m) * 3, (r.get_height() + 2 * m) * 3);
		reviru::RenderingBufferMem big(size);
		for (int y = 0; y < size.y; ++y) {
			for (int x = 0; x < size.x; ++x) {
				big.set_pixel(x, y, window.use_screen().get_pixel(r.x1 - m + x / 3, r.y1 - m + y / 3));
			}
		}
		EXPECT_TRUE(big.save_png(base + "_x3.png", &error)) << error;
	}

	const AlphaRGB& screen_at(int dx, int dy) { return window.use_screen().get_pixel(display_rect().x1 + dx, display_rect().y1 + dy); }

	struct Entry {
		std::unique_ptr<reviru::PicDataInterface> data;
		reviru::Picture pic;
	};

	reviru::ManualClock clock;
	reviru_test::TestWindow window;
	reviru::BackgroundItem background;
	reviru::CtrlGroupItem root;
	reviru::PicLayer mask;
	reviru::PictureAdd reflect;
	std::unique_ptr<BoundDisplay> display_ptr;
	std::vector<reviru::ControlInterface*> placed_arr;
	std::map<std::string, std::unique_ptr<Entry>> pic_map;
};

// Noise, a 220 Hz and a 3 kHz tone.
std::vector<float> test_signal(long n, float fs)
{
	std::vector<float> v(static_cast<size_t>(n));
	uint32_t seed = 12345;
	for (long i = 0; i < n; ++i) {
		seed = seed * 1664525u + 1013904223u;
		const float noise = (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.05f;
		v[size_t(i)] = noise + 0.3f * float(std::sin(2 * 3.141592653589793 * 220.0 * i / fs))
		               + 0.1f * float(std::sin(2 * 3.141592653589793 * 3000.0 * i / fs));
	}
	return v;
}

TEST_F(DisplayLook, IntroAnalysisAndPictureView)
{
	ProcessorRig rig(44100.0f);
	build(*rig.dsp, 7);
	V& d = display_ptr->display;
	set_bands();
	rig.dsp->enable_fft_analysis_input(true);
	rig.dsp->enable_fft_analysis_output(true);
	d.activate();

	// The fade-in, held at 191 of red over the start-up picture's place.
	clock.advance(1.0);
	paint_all();
	save("display_intro_1s");
	const AlphaRGB& c = screen_at(193, 61);
	EXPECT_GT(int(c.r), int(c.g) + 100);

	// Opening from the middle: the picture in the middle, the held red at the sides.
	clock.advance(1.0);
	paint_all();
	clock.advance(0.12);
	paint_all();
	save("display_intro_opening");

	// The analysis view with the processor's spectra.
	const std::vector<float> sig = test_signal(8192, 44100.0f);
	rig.process(sig, sig);
	clock.advance(2.0);
	paint_all();
	ASSERT_FALSE(d.is_startup());
	const std::vector<float> sig2 = test_signal(4096, 44100.0f);
	rig.process(sig2, sig2);
	paint_all();
	save("display_analysis");
	// The 220 Hz tone's peak stands far above the noise floor in its column.
	const int col_220 = int(386 * std::log(0.05 * 220) / std::log(1024.0));
	int top = 122;
	for (int y = 0; y < 122; ++y) {
		if (d.use_layer(V::Layer_SPECTRUM_OUT)[size_t(y) * 386 + size_t(col_220)] > 64) {
			top = y;
			break;
		}
	}
	EXPECT_LT(top, 45);

	// Input spectrum hidden: only the output's curve over the bands.
	d.enable_fft_in(false);
	paint_all();
	save("display_output_only");
	d.enable_fft_in(true);

	// The picture view.
	reviru::MouseClick press(Rect::make_point(Coord2D(0, 0)), Coord2D(0, 0), reviru::MouseMessage::MouseState_MAIN,
	                         reviru::MouseMessage::AltKeys_NONE, reviru::MouseMessage::MouseState_NONE);
	d.send_message(press);
	paint_all();
	save("display_picture_view");
	EXPECT_FALSE(d.is_display_on());
	d.deactivate();
	rig.dsp->enable_fft_analysis_input(false);
	rig.dsp->enable_fft_analysis_output(false);
}

TEST_F(DisplayLook, AnalysisAt96k)
{
	ProcessorRig rig(96000.0f);
	build(*rig.dsp, 12);
	V& d = display_ptr->display;
	set_bands();
	display_ptr->set(V::BandKind_MUTE, 1, 1.0);
	rig.dsp->enable_fft_analysis_input(true);
	rig.dsp->enable_fft_analysis_output(true);
	d.activate();
	clock.advance(4.5);
	paint_all();
	const std::vector<float> sig = test_signal(8192, 96000.0f);
	rig.process(sig, sig);
	paint_all();
	paint_all();
	save("display_analysis_96k_band1_muted");
	EXPECT_FALSE(d.is_band_playing(1));
	d.deactivate();
	rig.dsp->enable_fft_analysis_input(false);
	rig.dsp->enable_fft_analysis_output(false);
}

}  // namespace
