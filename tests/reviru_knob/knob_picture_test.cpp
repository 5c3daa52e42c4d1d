// The editor's gain knob (97 frames), its select ring with side-click zones, and a spin,
// drawn from the bundle's artwork through the test window into a screen image, written to
// tests/reviru_knob/pictures/ in the build folder to be looked at (knobs_blur.png: the jump
// blurred; knobs_ring_half.png: the ring fading in; knobs.png: ring shown, spin pressed). The checks say
// what the picture must show: each value its own frame, a blend between two frames, a blur
// that is neither end frame and sharpens on the next tick, lighter washed-out knobs, a ring
// that fades in.
#include "reviru_knob/KnobTestKit.h"

#include "effect/gui/GuiPicTable.h"
#include "lib/reviru/PicDataFactory.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/SideClick.h"
#include "lib/reviru/Spin.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace reviru;
using namespace knob_test;

namespace {

const Coord2D kWindowSize(600, 300);
const Coord2D kKnobSize(56, 56);
const int kGainType = 14;

class KnobPicture : public ::testing::Test {
protected:
	KnobPicture()
	: window(kWindowSize)
	{
		testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
		background.set_picture(bg.pic);
		background.refresh_coord(Coord2D(0, 0));
		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		root.refresh_coord(Coord2D(0, 0));
		window.open(&window);
	}
	~KnobPicture() override { sys::ResourceManager::use_instance().reset_for_tests(); }

	// A picture of the bundle with its table hot point; the data is kept by the fixture.
	Picture load(const std::string& name)
	{
		data_arr.emplace_back(PicDataFactory::get_instance().create(name.c_str()));
		Picture pic;
		pic.set_data(*data_arr.back());
		const int index = GuiPicTable::find_pic(name.c_str());
		if (index >= 0) {
			pic.set_hot(Coord2D(GuiPicTable::_pic_ref_arr[index].hot_x, GuiPicTable::_pic_ref_arr[index].hot_y));
		}
		return pic;
	}
	std::list<Picture> load_series(const std::string& base, int n, const char* fmt)
	{
		std::list<Picture> pic_list;
		for (int k = 0; k < n; ++k) {
			char name[64];
			snprintf(name, sizeof(name), fmt, base.c_str(), k);
			pic_list.push_back(load(name));
		}
		return pic_list;
	}
	// A knob set up as the editor does, placed at pos and showing v.
	PotInterp& add_knob(const Coord2D& pos, double v)
	{
		knob_arr.emplace_back(new PotInterp);
		PotInterp& pot = *knob_arr.back();
		pot.set_button_pics(gain_frames);
		pot.set_motion_blur(true);
		pot.set_height(256);
		pot.set_xy_rate(0.03125f);
		pot.set_box(Rect(0, 0, kKnobSize.x, kKnobSize.y));
		pot.set_rel_coord(pos);
		pot.set_val_auto(v, 0);
		root.push_back(pot);
		return pot;
	}
	// Mean of r + g + b over a control-sized square of the screen.
	double brightness(const Coord2D& pos, const Coord2D& size)
	{
		double sum = 0;
		for (int y = 0; y < size.y; ++y) {
			for (int x = 0; x < size.x; ++x) {
				const AlphaRGB c = window.use_screen().get_pixel(pos.x + x, pos.y + y);
				sum += c.r + c.g + c.b;
			}
		}
		return sum / (size.x * size.y);
	}
	std::vector<AlphaRGB> grab(const Coord2D& pos, const Coord2D& size)
	{
		std::vector<AlphaRGB> out;
		for (int y = 0; y < size.y; ++y) {
			for (int x = 0; x < size.x; ++x) {
				out.push_back(window.use_screen().get_pixel(pos.x + x, pos.y + y));
			}
		}
		return out;
	}
	static int diff(const std::vector<AlphaRGB>& a, const std::vector<AlphaRGB>& b)
	{
		int n = 0;
		for (size_t i = 0; i < a.size(); ++i) {
			n += (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) ? 1 : 0;
		}
		return n;
	}
	void paint_all()
	{
		window.invalidate_window();
		window.paint();
	}

	ManualClock clock{50.0};
	MemPic bg{kWindowSize, rgba(38, 40, 46)};
	BackgroundItem background;
	reviru_test::TestWindow window;
	CtrlGroupItem root;
	std::vector<std::unique_ptr<PicDataInterface>> data_arr;
	std::list<Picture> gain_frames;
	std::vector<std::unique_ptr<PotInterp>> knob_arr;
};

}  // namespace

TEST_F(KnobPicture, GainKnobsRingAndSpin)
{
	const GuiPotInfo& info = GuiPicTable::_pot_info_arr[kGainType];
	ASSERT_STREQ("gain", info.base);
	gain_frames = load_series(info.base, info.nbr_frames, "%s%02d");
	ASSERT_EQ(97u, gain_frames.size());

	// Row 1: nine values from 0 to 1.
	for (int i = 0; i <= 8; ++i) {
		add_knob(Coord2D(8 + 64 * i, 10), i / 8.0);
	}
	// Row 2: a blend between two frames, a jump blurred, then washed out at 0.5 and 0.25.
	PotInterp& blend = add_knob(Coord2D(8, 90), 0.5 + 0.5 / 96);
	PotInterp& blur = add_knob(Coord2D(72, 90), 0.0);
	PotInterp& half = add_knob(Coord2D(136, 90), 0.75);
	half.set_transparency(0.5f);
	PotInterp& quarter = add_knob(Coord2D(200, 90), 0.75);
	quarter.set_transparency(0.25f);
	PotInterp& plain = add_knob(Coord2D(264, 90), 0.75);

	// Row 3: a knob with its select ring (side-click zones), selected so the ring fades in.
	SideClick ring;
	ring.set_button_pics(load_series(info.sel_base, info.nbr_sel_frames, "%s_sel%02d"));
	for (int z = info.zone_first; z < info.zone_first + info.nbr_zones; ++z) {
		const GuiSideClickZone& zone = GuiPicTable::_zone_arr[z];
		ring.add_zone(Rect(zone.x1, zone.y1, zone.x2, zone.y2), zone.value);
	}
	const Coord2D ring_knob_pos(380, 190);
	ring.set_box(Rect(0, 0, info.sel_w, info.sel_h));
	ring.set_rel_coord(ring_knob_pos + Coord2D(info.sel_off_x, info.sel_off_y));
	root.push_back(ring);
	PotInterp& ringed = add_knob(ring_knob_pos, 0.3);
	ringed.bind(ring);

	// A spin of the distortion-type selector's parts.
	Spin spin;
	spin.set_button_up_pic_up(load("spdist_u0"));
	spin.set_button_up_pic_down(load("spdist_u1"));
	spin.set_button_center_pic_up(load("spdist_h0"));
	spin.set_button_center_pic_down(load("spdist_h1"));
	spin.set_button_down_pic_up(load("spdist_d0"));
	spin.set_button_down_pic_down(load("spdist_d1"));
	spin.set_box(Rect(0, 0, 9, 22));
	spin.set_rel_coord(Coord2D(560, 200));
	root.push_back(spin);

	root.refresh_coord(Coord2D(0, 0));
	paint_all();
	// First redraw: every knob sharp.
	std::vector<std::vector<AlphaRGB>> row1;
	for (int i = 0; i <= 8; ++i) {
		row1.push_back(grab(Coord2D(8 + 64 * i, 10), kKnobSize));
	}
	for (int i = 1; i <= 8; ++i) {
		EXPECT_GT(diff(row1[size_t(i - 1)], row1[size_t(i)]), 20) << "values " << i - 1 << "/8 and " << i << "/8";
	}
	EXPECT_TRUE(window.get_timer_list().empty());

	// The blend lies between frames 48 and 49.
	{
		PotInterp probe;
		probe.set_button_pics(gain_frames);
		probe.calc_fixed_val(0.5);
		std::vector<AlphaRGB> f48(probe.get_frame_buffer(), probe.get_frame_buffer() + 56 * 56);
		probe.calc_fixed_val(0.5 + 1.0 / 96);
		std::vector<AlphaRGB> f49(probe.get_frame_buffer(), probe.get_frame_buffer() + 56 * 56);
		std::vector<AlphaRGB> mid(blend.get_frame_buffer(), blend.get_frame_buffer() + 56 * 56);
		EXPECT_GT(diff(mid, f48), 0);
		EXPECT_GT(diff(mid, f49), 0);
	}

	// Lighter when washed out, 0.25 the lightest.
	const double b_plain = brightness(plain.get_coord(), kKnobSize);
	const double b_half = brightness(half.get_coord(), kKnobSize);
	const double b_quarter = brightness(quarter.get_coord(), kKnobSize);
	EXPECT_GT(b_half, b_plain);
	EXPECT_GT(b_quarter, b_half);

	// The jump from 0 to 1 is blurred until the last-shot tick.
	const std::vector<AlphaRGB> blur_before = grab(blur.get_coord(), kKnobSize);
	blur.set_val_auto(1.0, 0);
	window.paint();
	const std::vector<AlphaRGB> blurred = grab(blur.get_coord(), kKnobSize);
	mkdir(VORTIGAN_KNOB_PICTURE_DIR, 0755);
	const std::string dir = VORTIGAN_KNOB_PICTURE_DIR;
	ASSERT_TRUE(window.use_screen().save_png(dir + "/knobs_blur.png"));

	ringed.activate();
	for (int k = 0; k < 2; ++k) {  // the ring half-way
		clock.advance(0.03);
		window.tick_all();
	}
	ASSERT_EQ(SideClick::State_FADING_IN, ring.get_state());
	window.paint();
	const std::vector<AlphaRGB> ring_half = grab(ring.get_coord(), Coord2D(info.sel_w, info.sel_h));

	ASSERT_TRUE(window.use_screen().save_png(dir + "/knobs_ring_half.png"));

	for (int k = 0; k < 5; ++k) {
		clock.advance(0.03);
		window.tick_all();
	}
	window.paint();
	EXPECT_EQ(SideClick::State_SHOWN, ring.get_state());
	const std::vector<AlphaRGB> sharp = grab(blur.get_coord(), kKnobSize);
	EXPECT_GT(diff(blurred, blur_before), 20);
	EXPECT_GT(diff(blurred, sharp), 20);
	EXPECT_EQ(0, diff(sharp, row1[8]));
	const std::vector<AlphaRGB> ring_full = grab(ring.get_coord(), Coord2D(info.sel_w, info.sel_h));
	EXPECT_GT(diff(ring_full, ring_half), 20);

	// A press on the spin's up button shows its pressed look.
	window.press(spin.get_coord() + Coord2D(4, 2));
	window.paint();
	ASSERT_TRUE(window.use_screen().save_png(dir + "/knobs.png"));
	window.release(spin.get_coord() + Coord2D(4, 2));

	for (auto& pot : knob_arr) {
		root.erase(*pot);
	}
	root.erase(ring);
	root.erase(spin);
}
