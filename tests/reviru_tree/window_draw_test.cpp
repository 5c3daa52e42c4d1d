// A window of a few controls drawn through the in-memory tile buffer: the first paint covers
// the window in nine tiles; a value change, a drag and a timer-driven blink repaint only the
// zones their controls asked for, and the screen then matches a full repaint pixel for pixel.
// Set VORTIGAN_SHOT_DIR to keep the screenshots (window.png, after_changes.png, blink.png).
#include "reviru_tree/TestWindow.h"
#include "reviru_tree/TreeProbes.h"

#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/CtrlGroupSplit.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/PicData24.h"
#include "sys/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace reviru;
using namespace reviru_test;

namespace {

AlphaRGB rgb(int r, int g, int b)
{
	AlphaRGB c;
	c.r = uint8_t(r);
	c.g = uint8_t(g);
	c.b = uint8_t(b);
	c.a = 255;
	return c;
}

// Pixels owned by the test, shown through PicData24.
class PicStore {
public:
	PicStore(int w, int h)
	: pixels(size_t(w) * size_t(h))
	, data(Coord2D(w, h), pixels.data())
	{}

	void set(int x, int y, const AlphaRGB& c) { pixels[size_t(y) * size_t(data.get_size().x) + size_t(x)] = c; }
	Picture make_picture(Coord2D hot = Coord2D()) const
	{
		Picture p;
		p.set_data(const_cast<PicData24&>(data));
		p.set_hot(hot);
		return p;
	}

	std::vector<AlphaRGB> pixels;
	PicData24 data;
};

// Fills rect (control coordinates) into the part of the buffer the tile covers.
void fill_rect(RenderingBufferInterface& rb, const Rect& tile_in_ctrl, const Rect& rect, const AlphaRGB& c)
{
	const int x1 = std::max(rect.x1, tile_in_ctrl.x1);
	const int y1 = std::max(rect.y1, tile_in_ctrl.y1);
	const int x2 = std::min(rect.x2, tile_in_ctrl.x2);
	const int y2 = std::min(rect.y2, tile_in_ctrl.y2);
	AlphaRGB* data = rb.get_data_ptr();
	const int stride = rb.get_size().x;
	for (int y = y1; y < y2; ++y) {
		for (int x = x1; x < x2; ++x) {
			data[(y - tile_in_ctrl.y1) * stride + (x - tile_in_ctrl.x1)] = c;
		}
	}
}

// A vertical gauge: a dark frame, a bar as high as the value, then the highlight pictures
// and the top layer. Dragging it up or down changes the value; it can blink on a timer.
class GaugeCtrl : public ControlInterface, public virtual HighlightInterface, public virtual HighlightMixin {
public:
	GaugeCtrl(const Coord2D& rel, const Coord2D& size, const AlphaRGB& color, double val)
	: ControlInterface(rel, nullptr, val, size)
	, _color(color)
	{}

	int redraw(Redraw& msg) override
	{
		++nbr_redraw;
		RenderingBufferInterface& rb = *msg.get_rend_buf_ref();
		const Rect r = msg.get_dest_rect() - get_coord();
		const Rect box = get_box();
		fill_rect(rb, r, box, rgb(30, 30, 36));
		const Rect inner(box.x1 + 3, box.y1 + 3, box.x2 - 3, box.y2 - 3);
		fill_rect(rb, r, inner, _blink_on ? rgb(240, 240, 240) : rgb(60, 60, 70));
		const int h = int(double(inner.get_height()) * get_val() + 0.5);
		fill_rect(rb, r, Rect(inner.x1, inner.y2 - h, inner.x2, inner.y2), _color);
		for (int i = 0; i < HighlightInfo::NBR_HIGHLIGHTS; ++i) {
			if (is_highlighted(i) && has_highlight_pic(i)) {
				use_highlight_pic(i).blit(r, rb);
			}
		}
		return redraw_top_layer(msg, 0, 0);
	}

	int mouse_click(MouseClick& msg) override
	{
		if (msg.get_state() != MouseMessage::MouseState_NONE) {
			_drag_y = msg.get_pos().y;
			_drag_val = get_val();
			MouseCapture capture(*this, MouseCapture::TrackingType_PLAIN);
			send_message(capture);
		} else {
			MouseRelease release(*this);
			send_message(release);
		}
		return 1;
	}
	int mouse_move(MouseMove& msg) override
	{
		const double val = _drag_val + double(_drag_y - msg.get_pos().y) / double(get_box().get_height());
		set_val_user(std::min(1.0, std::max(0.0, val)), 200);
		return 1;
	}

	void start_blink()
	{
		SetTimer set(*this, 0.25f, _timer_id);
		send_message(set);
	}
	int notify(Notify& msg) override
	{
		if (msg.get_id() == _timer_id) {
			_blink_on = !_blink_on;
			invalidate_all();
		}
		return 0;
	}
	void stop_user_action() override { _timer_id = -1; }

	int nbr_redraw = 0;

protected:
	void do_highlight(int /*index*/, bool /*on*/) override { invalidate_all(); }

private:
	AlphaRGB _color;
	int _drag_y = 0;
	double _drag_val = 0;
	int _timer_id = -1;
	bool _blink_on = false;
};

// The editor's shape: a split root at (-8, -9) holding two groups side by side, a
// background picture at (0, 0), a 736 x 617 window (three columns and three rows of tiles).
class DrawFixture : public ::testing::Test {
protected:
	static constexpr int W = 736;
	static constexpr int H = 617;

	DrawFixture()
	: window(Coord2D(W, H))
	, back_pixels(W, H)
	, mark_pixels(12, 12)
	, ring_pixels(40, 40)
	, root(1)
	, left_bar(Coord2D(60, 60), Coord2D(60, 180), rgb(230, 120, 30), 0.25)
	, mid_bar(Coord2D(230, 20), Coord2D(60, 180), rgb(40, 180, 90), 0.5)  // across x = 256
	, wide_bar(Coord2D(20, 490), Coord2D(200, 60), rgb(60, 120, 230), 0.75)  // across y = 512
	, right_bar(Coord2D(120, 80), Coord2D(50, 140), rgb(200, 50, 160), 0.6)
	, blinker(Coord2D(200, 300), Coord2D(40, 40), rgb(250, 220, 40), 0.0)
	{
		paint_background();
		for (int y = 0; y < 12; ++y) {
			for (int x = 0; x < 12; ++x) {
				mark_pixels.set(x, y, (x + y) % 4 < 2 ? rgb(255, 40, 40) : rgb(255, 255, 255));
			}
		}
		for (int y = 0; y < 40; ++y) {
			for (int x = 0; x < 40; ++x) {
				const bool edge = x < 2 || y < 2 || x >= 38 || y >= 38;
				ring_pixels.set(x, y, edge ? rgb(255, 255, 0) : rgb(80, 80, 0));
			}
		}
		Picture back = back_pixels.make_picture();
		background.set_picture(back);
		background.refresh_coord(Coord2D(0, 0));

		left.push_back(left_bar);
		left.push_back(mid_bar);
		left.push_back(wide_bar);
		right.push_back(right_bar);
		right.push_back(blinker);
		root.push_back(left, 368);
		root.push_back(right, 368);
		root.refresh_coord(Coord2D(-8, -9));

		// The right bar shows an automation mark in its top layer, the left one a highlight.
		right_bar.enable_top_layer(true);
		right_bar.set_top_layer_nbr_pic(2);
		right_bar.set_top_layer_pic(1, mark_pixels.make_picture());
		right_bar.set_top_layer_offset(-19, -4);
		right_bar.set_cur_top_layer_pic(1);
		// Controls draw inside their box: what lies outside is not redrawn when they change.
		left_bar.set_highlight_pic(0, ring_pixels.make_picture());

		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		EXPECT_EQ(window.open(&window), 0);
		left_bar.highlight(0, true);
		window.invalidate_window();
	}

	void paint_background()
	{
		for (int y = 0; y < H; ++y) {
			for (int x = 0; x < W; ++x) {
				AlphaRGB c = rgb(20 + x * 40 / W, 28 + y * 40 / H, 48);
				if (x % 32 == 0 || y % 32 == 0) {
					c = rgb(50, 58, 80);
				}
				if (x % 256 == 0 || y % 256 == 0) {
					c = rgb(90, 60, 60);  // tile limits, to see them in the picture
				}
				back_pixels.set(x, y, c);
			}
		}
	}

	// The screen as a full repaint of the whole window draws it now.
	std::vector<AlphaRGB> full_repaint()
	{
		TestWindow fresh(Coord2D(W, H));
		fresh.set_background_root(background);
		fresh.set_ctrl_group_root(root);
		fresh.open(&fresh);
		fresh.invalidate_window();
		fresh.paint();
		std::vector<AlphaRGB> pixels(fresh.use_screen().get_pixels(), fresh.use_screen().get_pixels() + W * H);
		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		return pixels;
	}
	bool screen_equals(const std::vector<AlphaRGB>& pixels)
	{
		const AlphaRGB* p = window.use_screen().get_pixels();
		for (size_t i = 0; i < pixels.size(); ++i) {
			if (std::memcmp(&p[i], &pixels[i], 3) != 0) {
				ADD_FAILURE() << "first difference at " << i % W << ", " << i / W;
				return false;
			}
		}
		return true;
	}

	void shoot(const char* name)
	{
		const char* dir = std::getenv("VORTIGAN_SHOT_DIR");
		const std::string path = std::string(dir != nullptr ? dir : temp.path().c_str()) + "/" + name;
		std::string error;
		EXPECT_TRUE(window.use_screen().save_png(path, &error)) << error;
	}

	sys_test::TempRoot temp;
	TestWindow window;
	PicStore back_pixels;
	PicStore mark_pixels;
	PicStore ring_pixels;
	BackgroundItem background;
	CtrlGroupSplit root;
	CtrlGroupItem left;
	CtrlGroupItem right;
	GaugeCtrl left_bar;
	GaugeCtrl mid_bar;
	GaugeCtrl wide_bar;
	GaugeCtrl right_bar;
	GaugeCtrl blinker;
};

}  // namespace

TEST_F(DrawFixture, FirstPaintCoversTheWindowInNineTiles)
{
	EXPECT_EQ(window.paint(), 1);
	const std::vector<Rect>& blits = window.use_tile().blit_arr;
	ASSERT_EQ(blits.size(), 9u);
	EXPECT_EQ(blits[0], Rect(0, 0, 256, 256));
	EXPECT_EQ(blits[2], Rect(0, 512, 256, 617));
	EXPECT_EQ(blits[8], Rect(512, 512, 736, 617));
	shoot("window.png");

	// Controls sit at the root's origin (-8, -9) plus their group stripe and position.
	EXPECT_EQ(left_bar.get_coord(), Coord2D(52, 51));
	EXPECT_EQ(right_bar.get_coord(), Coord2D(480, 71));
	const RenderingBufferMem& screen = window.use_screen();
	// Background, gauge frame, bar (value 0.25 of 174 pixels from the bottom), empty part.
	EXPECT_EQ(screen.get_pixel(20, 20).r, 20 + 20 * 40 / W);
	EXPECT_EQ(screen.get_pixel(53, 100).r, 30);
	EXPECT_EQ(screen.get_pixel(80, 51 + 180 - 10).r, 230);
	EXPECT_EQ(screen.get_pixel(80, 150).r, 60);
	// The highlight ring in the left gauge's corner, the top-layer mark in the right one's.
	EXPECT_EQ(screen.get_pixel(53, 60).g, 255);
	EXPECT_EQ(screen.get_pixel(60, 60).r, 80);
	EXPECT_EQ(screen.get_pixel(480 + 19, 71 + 4).r, 255);
	EXPECT_EQ(screen.get_pixel(480 + 19, 71 + 4).g, 40);
	EXPECT_EQ(screen.get_pixel(480 + 19 + 2, 71 + 4).g, 255);

	// Nothing changed: nothing to paint.
	EXPECT_EQ(window.paint(), 0);
	EXPECT_EQ(window.use_tile().blit_arr.size(), 9u);
}

TEST_F(DrawFixture, ChangesRepaintOnlyWhatTheyTouch)
{
	window.paint();
	const std::vector<AlphaRGB> before = full_repaint();
	ASSERT_TRUE(screen_equals(before));
	std::vector<Rect>& blits = window.use_tile().blit_arr;

	// A value from the program: one tile, exactly the gauge's box; no other control draws.
	blits.clear();
	const int left_redraws = left_bar.nbr_redraw;
	const int right_redraws = right_bar.nbr_redraw;
	left_bar.set_val_auto(0.9, 1);
	EXPECT_EQ(window.paint(), 1);
	EXPECT_EQ(blits, (std::vector<Rect>{Rect(52, 51, 112, 231)}));
	EXPECT_EQ(left_bar.nbr_redraw, left_redraws + 1);
	EXPECT_EQ(right_bar.nbr_redraw, right_redraws);

	// Two changes in one pass that stay apart: each zone is redrawn on its own.
	blits.clear();
	wide_bar.set_val_auto(0.3, 1);
	left_bar.highlight(0, false);
	EXPECT_EQ(window.paint(), 2);
	EXPECT_EQ(blits, (std::vector<Rect>{Rect(12, 481, 212, 541), Rect(52, 51, 112, 231)}));

	// A gauge across the tile column boundary x = 256 is still one tile: tiles start at the
	// corner of the zone being redrawn.
	blits.clear();
	mid_bar.set_val_auto(0.1, 1);
	EXPECT_EQ(window.paint(), 1);
	EXPECT_EQ(blits, (std::vector<Rect>{Rect(222, 11, 282, 191)}));

	// A drag on the right gauge: the press captures, the moves change the value through the
	// capture (also far outside the gauge), the release lets go. The split root answers 0
	// whatever its children did.
	blits.clear();
	EXPECT_EQ(window.press(Coord2D(500, 150)), 0);
	EXPECT_EQ(window.get_mouse_capturer(), &right_bar);
	window.move(Coord2D(700, 150 - 28));  // 28 of 140 pixels: + 0.2
	EXPECT_EQ(window.release(Coord2D(700, 122)), 1);
	EXPECT_EQ(window.get_mouse_capturer(), nullptr);
	EXPECT_NEAR(right_bar.get_val(), 0.8, 1e-9);
	window.paint();
	EXPECT_EQ(blits, (std::vector<Rect>{Rect(480, 71, 530, 211)}));

	// Switching the top layer off redraws the gauge only.
	blits.clear();
	right_bar.set_cur_top_layer_pic(0);
	window.paint();
	EXPECT_EQ(blits, (std::vector<Rect>{Rect(480, 71, 530, 211)}));

	// A zone larger than a tile is cut into tiles, column by column, from its own corner.
	blits.clear();
	Invalidate big(Rect(100, 100, 700, 400));
	window.send_message(big);
	window.paint();
	EXPECT_EQ(blits, (std::vector<Rect>{Rect(100, 100, 356, 356), Rect(100, 356, 356, 400),
	                                    Rect(356, 100, 612, 356), Rect(356, 356, 612, 400),
	                                    Rect(612, 100, 700, 356), Rect(612, 356, 700, 400)}));

	// What the partial repaints built is what a full repaint draws.
	shoot("after_changes.png");
	EXPECT_TRUE(screen_equals(full_repaint()));
}

TEST_F(DrawFixture, TimerDrivenBlinkRepaintsItsTileOnEachTick)
{
	ManualClock clock(100.0);
	window.paint();
	blinker.start_blink();
	ASSERT_EQ(window.get_timer_list().size(), 1u);
	const int timer_id = window.get_timer_list().begin()->first;
	EXPECT_FLOAT_EQ(window.delay_map[timer_id], 0.25f);

	for (int tick = 0; tick < 3; ++tick) {
		const size_t from = window.use_tile().blit_arr.size();
		clock.advance(0.25);
		EXPECT_TRUE(window.tick(timer_id));
		EXPECT_EQ(window.paint(), 1);
		// The blinker sits at (360 + 200, 291).
		EXPECT_EQ(std::vector<Rect>(window.use_tile().blit_arr.begin() + long(from), window.use_tile().blit_arr.end()),
		          (std::vector<Rect>{Rect(560, 291, 600, 331)}));
		EXPECT_EQ(window.use_screen().get_pixel(560 + 20, 291 + 5).r, (tick % 2 == 0) ? 240 : 60);
	}
	shoot("blink.png");

	// Erasing the blinker clears its timer: no tick reaches it any more.
	right.erase(blinker);
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_FALSE(window.tick(timer_id));
	// Erasing from a shown tree does not ask for a redraw by itself; the owner asks.
	right.invalidate_all();
	window.paint();
	EXPECT_NE(window.use_screen().get_pixel(560 + 20, 291 + 5).r, 240);
	EXPECT_NE(window.use_screen().get_pixel(560 + 20, 291 + 5).r, 60);
}

TEST_F(DrawFixture, ClosedWindowDropsInvalidationsAndReopens)
{
	window.paint();
	window.close();
	EXPECT_FALSE(left_bar.is_shown());
	const size_t zones = window.zone_arr.size();
	left_bar.set_val_auto(0.3, 1);  // hidden: no zone at all
	EXPECT_EQ(window.zone_arr.size(), zones);
	EXPECT_EQ(window.paint(), 0);
	window.open(&window);
	EXPECT_TRUE(left_bar.is_shown());
	window.invalidate_window();
	EXPECT_EQ(window.paint(), 1);
	EXPECT_EQ(window.use_screen().get_pixel(80, 220).r, 230);
}
