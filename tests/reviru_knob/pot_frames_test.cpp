// The knob's film strip: which frame (or blend of two) a value shows, the motion blur and the
// last sharp frame after it, the washed-out colours of the transparency setting, the pixel
// formats, frames that are missing or do not fit, and what is drawn over the frame.
#include "reviru_knob/KnobTestKit.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"
#include "lib/reviru/PotInterp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace reviru;
using namespace knob_test;

namespace {

const Coord2D kPos(10, 10);
const Coord2D kSize(8, 6);

std::string str(const AlphaRGB& c)
{
	return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class PotFramesTest : public WindowFixture {
protected:
	// n solid frames of the knob's size; frame k is colour(k).
	void make_frames(int n, AlphaRGB (*colour)(int))
	{
		frame_arr.clear();
		for (int k = 0; k < n; ++k) {
			frame_arr.emplace_back(new MemPic(kSize, colour(k)));
		}
		pot.set_nbr_button_frames(n);
		for (int k = 0; k < n; ++k) {
			pot.set_button_pic(k, frame_arr[size_t(k)]->pic);
		}
	}
	// Sets the value as the program does and runs one redraw cycle.
	void show(double v)
	{
		pot.set_val_auto(v, 0);
		window.paint();
	}
	std::string frame_pixel() const
	{
		const AlphaRGB* buf = pot.get_frame_buffer();
		return buf == nullptr ? "none" : str(buf[0]);
	}
	std::string screen_pixel(int x, int y) { return str(screen().get_pixel(kPos.x + x, kPos.y + y)); }

	static AlphaRGB ramp(int k) { return rgba(20 * k, 255 - 20 * k, 7); }

	std::vector<std::unique_ptr<MemPic>> frame_arr;
	PotInterp pot;
	Placed placed{root, pot, kPos, kSize};
};

}  // namespace

// With 11 frames: 0.5 is frame 5, 0.55 blends frames 5 and 6 at t = 0.5, 0.5002 (t = 0.002)
// is frame 5 alone, t of 0.997 is frame 6 alone. Values outside [0, 1] show the end frames.
TEST_F(PotFramesTest, ValueToFrame)
{
	pot.set_motion_blur(false);
	make_frames(11, ramp);
	const struct {
		double v;
		const char* pixel;
	} case_arr[] = {
		{0.5, "100,155,7,255"},
		// 100 + (20 * 127 >> 8), 155 + (-20 * 127 >> 8)
		{0.55, "109,145,7,255"},
		{0.5002, "100,155,7,255"},
		{0.5997, "120,135,7,255"},
		{0.0, "0,255,7,255"},
		{1.0, "200,55,7,255"},
		{1.7, "200,55,7,255"},
		{-0.3, "0,255,7,255"},
		{std::numeric_limits<double>::quiet_NaN(), "0,255,7,255"},
		{std::numeric_limits<double>::infinity(), "200,55,7,255"},
	};
	for (const auto& c : case_arr) {
		show(c.v);
		EXPECT_EQ(c.pixel, frame_pixel()) << c.v;
		EXPECT_EQ(c.pixel, screen_pixel(3, 2)) << c.v;
	}
}

// Frames never set, frames without data or of another size, and a strip of no frame: nothing
// out of bounds, the buffer keeps what it showed, and with no frame nothing at all is drawn.
TEST_F(PotFramesTest, MissingOrUnfitFramesAreSkipped)
{
	pot.set_motion_blur(false);
	// Frames announced but never given: nothing to compute or draw.
	pot.set_nbr_button_frames(5);
	for (const double v : {0.0, 0.3, 1.0}) {
		show(v);
	}
	EXPECT_EQ("none", frame_pixel());
	EXPECT_EQ("9,9,9,255", screen_pixel(0, 0));

	make_frames(5, ramp);
	MemPic wrong_size(Coord2D(4, 4), rgba(1, 2, 3));
	Picture no_data;
	pot.set_button_pic(2, wrong_size.pic);
	pot.set_button_pic(3, no_data);
	pot.remove_button_pic(4);
	show(0.25);  // frame 1
	EXPECT_EQ("20,235,7,255", frame_pixel());
	for (const double v : {0.5, 0.75, 1.0, 0.6, 0.9}) {
		show(v);
		EXPECT_EQ("20,235,7,255", frame_pixel()) << v;
	}
	// Indexes outside the strip are ignored.
	pot.set_button_pic(-1, frame_arr[0]->pic);
	pot.set_button_pic(5, frame_arr[0]->pic);
	pot.remove_button_pic(99);

	// No frame at all: neither the frame nor the selection nor the top layer is drawn.
	MemPic sel(kSize, rgba(0, 0, 250));
	pot.set_selection_pic(sel.pic);
	pot.set_top_layer_nbr_pic(1);
	pot.set_top_layer_pic(0, sel.pic);
	pot.enable_top_layer(true);
	pot.set_cur_top_layer_pic(0);
	pot.activate();
	pot.set_nbr_button_frames(0);
	paint_all();
	EXPECT_EQ("9,9,9,255", screen_pixel(0, 0));
	// A negative count changes nothing.
	pot.set_nbr_button_frames(-3);
	EXPECT_EQ(0, pot.get_nbr_button_frames());
}

// A jump from 0 to 1 on a 101-frame knob shows the average of all 101 frames, in 14-bit fixed
// point; the last-shot timer's first tick brings frame 100.
TEST_F(PotFramesTest, MotionBlurAveragesThePassedFramesThenSharpens)
{
	make_frames(101, [](int k) { return rgba(2 * k, 255 - 2 * k, (k % 2) * 100); });
	show(0.0);
	EXPECT_EQ("0,255,0,255", frame_pixel());
	EXPECT_EQ(-1, pot.get_last_shot_timer_id());

	show(1.0);
	// s = 16384 / 101 = 162; r: (10100 * 162) >> 14 = 99, g: (15655 * 162) >> 14 = 154,
	// b: (5000 * 162) >> 14 = 49, a: (25755 * 162) >> 14 = 254.
	EXPECT_EQ("99,154,49,254", frame_pixel());
	const int shot_id = pot.get_last_shot_timer_id();
	ASSERT_NE(-1, shot_id);
	EXPECT_FLOAT_EQ(0.03f, window.delay_map[shot_id]);
	EXPECT_EQ(0.0, pot.get_last_drawn_val());

	clock.advance(0.03);
	ASSERT_TRUE(window.tick(shot_id));
	EXPECT_EQ(-1, pot.get_last_shot_timer_id());
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(1.0, pot.get_last_drawn_val());
	window.paint();
	EXPECT_EQ("200,55,0,255", frame_pixel());
	EXPECT_EQ("200,55,0,255", screen_pixel(0, 0));
}

// Never blurred: a change below 0.01, a change across at most 2 frames, or with the blur off.
TEST_F(PotFramesTest, SmallChangesAreNotBlurred)
{
	make_frames(101, [](int k) { return rgba(2 * k, 0, 0); });
	show(0.5);
	run_until_idle();
	const struct {
		bool blur;
		double from;
		double to;
		const char* pixel;
	} case_arr[] = {
		{true, 0.5, 0.509, "101,0,0,255"},  // t = 0.9: 100 + (2 * 229 >> 8)
		{true, 0.5, 0.52, "104,0,0,255"},  // frames 50 to 52
		{true, 0.52, 0.5, "100,0,0,255"},
		{false, 0.0, 1.0, "200,0,0,255"},
		{false, 1.0, 0.2, "40,0,0,255"},
		// 11 frames, 20 to 30: (550 * 1489) >> 14 and (2805 * 1489) >> 14
		{true, 0.2, 0.3, "49,0,0,254"},
	};
	for (const auto& c : case_arr) {
		pot.set_motion_blur(c.blur);
		show(c.from);
		run_until_idle();
		window.paint();
		show(c.to);
		EXPECT_EQ(c.pixel, frame_pixel()) << c.from << " -> " << c.to;
	}
}

// 0.25 lightens each colour byte c to (c >> 2) + 160 and 0.5 to (c >> 1) + 128; other values
// change nothing. The fourth byte is never touched. Setting the same value twice redraws
// nothing.
TEST_F(PotFramesTest, TransparencyWashesTheKnobOut)
{
	pot.set_motion_blur(false);
	make_frames(2, [](int k) { return k == 0 ? rgba(0, 0, 0, 200) : rgba(255, 255, 255, 200); });
	const struct {
		float t;
		double v;
		const char* pixel;
	} case_arr[] = {
		{0.25f, 0.0, "160,160,160,200"},
		{0.25f, 1.0, "223,223,223,200"},
		{0.5f, 0.0, "128,128,128,200"},
		{0.5f, 1.0, "255,255,255,200"},
		{0.3f, 0.0, "0,0,0,200"},
		{0.3f, 1.0, "255,255,255,200"},
		{1.0f, 1.0, "255,255,255,200"},
	};
	for (const auto& c : case_arr) {
		pot.set_transparency(c.t);
		show(c.v);
		EXPECT_EQ(c.pixel, frame_pixel()) << c.t << " at " << c.v;
	}

	window.paint();
	const size_t nbr_zones = window.zone_arr.size();
	pot.set_transparency(1.0f);
	EXPECT_EQ(nbr_zones, window.zone_arr.size());
	pot.set_transparency(0.5f);
	EXPECT_EQ(nbr_zones + 1, window.zone_arr.size());
	EXPECT_EQ(Rect(kPos, kPos + kSize), window.zone_arr.back());
}

// The frame buffer takes the family of the first frame: alpha formats give an alpha output,
// opaque ones an opaque output, with the first frame's hot point; blends work for each.
TEST_F(PotFramesTest, OutputFollowsTheFirstFramesFormat)
{
	pot.set_motion_blur(false);
	// Opaque 24-bit.
	{
		PotInterp opaque;
		std::vector<AlphaRGB> pix0(size_t(kSize.x * kSize.y), rgba(0, 100, 0, 0));
		std::vector<AlphaRGB> pix1(size_t(kSize.x * kSize.y), rgba(200, 100, 0, 0));
		PicData24 d0(kSize, pix0.data());
		PicData24 d1(kSize, pix1.data());
		Picture p0;
		Picture p1;
		p0.set_data(d0);
		p0.set_hot(Coord2D(3, 2));
		p1.set_data(d1);
		opaque.set_button_pics({p0, p1});
		EXPECT_EQ(2, opaque.get_nbr_button_frames());
		EXPECT_EQ(PotInterp::FrameKind_OPAQUE_24, opaque.get_frame_kind());
		EXPECT_NE(nullptr, dynamic_cast<PicData24*>(opaque.use_output_pic().get_data()));
		EXPECT_EQ(Coord2D(3, 2), opaque.use_output_pic().get_hot());
		opaque.calc_fixed_val(0.5);
		EXPECT_EQ(99, opaque.get_frame_buffer()[0].r);
	}
	// Opaque paletted.
	{
		PotInterp pal;
		const AlphaRGB palette[2] = {rgba(10, 20, 30), rgba(90, 120, 150)};
		std::vector<uint8_t> idx0(size_t(kSize.x * kSize.y), 0);
		std::vector<uint8_t> idx1(size_t(kSize.x * kSize.y), 1);
		PicData8 d0(kSize, idx0.data(), palette);
		PicData8 d1(kSize, idx1.data(), palette);
		Picture p0;
		Picture p1;
		p0.set_data(d0);
		p1.set_data(d1);
		pal.set_button_pics({p0, p1});
		EXPECT_EQ(PotInterp::FrameKind_OPAQUE_8, pal.get_frame_kind());
		EXPECT_NE(nullptr, dynamic_cast<PicData24*>(pal.use_output_pic().get_data()));
		pal.calc_fixed_val(1.0);
		EXPECT_EQ(90, pal.get_frame_buffer()[0].r);
	}
	// Alpha 24-bit, then an opaque frame that does not belong: it is not drawn.
	make_frames(3, ramp);
	EXPECT_EQ(PotInterp::FrameKind_ALPHA_24, pot.get_frame_kind());
	EXPECT_NE(nullptr, dynamic_cast<AlphaPicData24*>(pot.use_output_pic().get_data()));
	std::vector<AlphaRGB> pix(size_t(kSize.x * kSize.y), rgba(1, 1, 1));
	PicData24 foreign(kSize, pix.data());
	Picture foreign_pic;
	foreign_pic.set_data(foreign);
	pot.set_button_pic(2, foreign_pic);
	show(0.0);
	show(1.0);
	EXPECT_EQ("0,255,7,255", frame_pixel());
	show(0.75);  // blend of 1 and the foreign 2: skipped
	EXPECT_EQ("0,255,7,255", frame_pixel());
}

// Over the frame, in order: highlight pictures of the set flags, the selection picture while
// activated, the arrow while a drag is held, then the top layer.
TEST_F(PotFramesTest, PicturesOverTheFrame)
{
	pot.set_motion_blur(false);
	make_frames(2, [](int) { return rgba(50, 50, 50); });
	MemPic high(Coord2D(6, 6), rgba(255, 0, 0));
	MemPic sel(Coord2D(4, 6), rgba(0, 255, 0));
	MemPic arrow(Coord2D(2, 6), rgba(0, 0, 255));
	pot.set_highlight_pic(1, high.pic);
	pot.set_selection_pic(sel.pic);
	pot.set_arrow_pic(arrow.pic);
	show(0.0);

	auto row = [this]() {
		return screen_pixel(0, 1) + " " + screen_pixel(2, 1) + " " + screen_pixel(4, 1) + " " + screen_pixel(6, 1);
	};
	paint_all();
	EXPECT_EQ("50,50,50,255 50,50,50,255 50,50,50,255 50,50,50,255", row());
	pot.highlight(1, true);
	paint_all();
	EXPECT_EQ("255,0,0,255 255,0,0,255 255,0,0,255 50,50,50,255", row());
	pot.activate();
	paint_all();
	EXPECT_EQ("0,255,0,255 0,255,0,255 255,0,0,255 50,50,50,255", row());

	// A drag held: the arrow; released: it goes (the release redraws).
	ASSERT_EQ(1, window.press(kPos + Coord2D(1, 1)));
	window.paint();
	EXPECT_EQ("0,0,255,255 0,255,0,255 255,0,0,255 50,50,50,255", row());
	ASSERT_EQ(1, window.release(kPos + Coord2D(1, 1)));
	window.paint();
	EXPECT_EQ("0,255,0,255 0,255,0,255 255,0,0,255 50,50,50,255", row());

	pot.remove_selection_pic();
	pot.highlight(1, false);
	pot.remove_arrow_pic();
	paint_all();
	EXPECT_EQ("50,50,50,255 50,50,50,255 50,50,50,255 50,50,50,255", row());
	// Graduation and mask pictures are accepted and not drawn.
	pot.set_graduation_pic(high.pic);
	pot.set_mask_pic(high.pic);
	paint_all();
	EXPECT_EQ("50,50,50,255 50,50,50,255 50,50,50,255 50,50,50,255", row());
}
