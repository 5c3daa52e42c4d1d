// The picture layers drawn over controls (top layer, highlight pictures, bounding outline)
// and the background leaf.
#include "reviru_tree/TreeProbes.h"

#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/RenderingBufferMem.h"

#include <gtest/gtest.h>

using namespace reviru;
using namespace reviru_test;

namespace {

AlphaRGB rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
	AlphaRGB c;
	c.r = r;
	c.g = g;
	c.b = b;
	c.a = a;
	return c;
}

bool same(const AlphaRGB& x, const AlphaRGB& y)
{
	return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// A solid opaque picture of w x h pixels, with its top-left pixel marked white.
class SolidPic {
public:
	SolidPic(int w, int h, const AlphaRGB& c)
	: pixels(size_t(w * h), c)
	, data(Coord2D(w, h), pixels.data())
	{
		pixels[0] = rgb(255, 255, 255);
		picture.set_data(data);
	}

	std::vector<AlphaRGB> pixels;
	PicData24 data;
	Picture picture;
};

// The pixels of the buffer that differ from black, as a bounding box.
Rect painted_box(const RenderingBufferMem& rb)
{
	Rect box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
	for (int y = 0; y < rb.get_size().y; ++y) {
		for (int x = 0; x < rb.get_size().x; ++x) {
			const AlphaRGB& p = rb.get_pixel(x, y);
			if (p.r != 0 || p.g != 0 || p.b != 0) {
				box = Rect(std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x + 1), std::max(box.y2, y + 1));
			}
		}
	}
	return box;
}

class TopLayerFixture : public ::testing::Test {
protected:
	TopLayerFixture()
	: ctrl(log, "c", Coord2D(0, 0), Coord2D(10, 10))
	, red(4, 4, rgb(255, 0, 0))
	, blue(4, 4, rgb(0, 0, 255))
	, buffer(Coord2D(64, 64))
	{
		ctrl.refresh_coord(Coord2D(30, 40));
		ctrl.set_father_sink(sink);
	}

	// Draws the top layer of the tile (x, y) of the window into a cleared buffer.
	Rect draw_top_layer(Coord2D tile_pos = Coord2D(0, 0))
	{
		buffer.fill(AlphaRGB());
		Redraw msg(buffer, Rect(tile_pos.x, tile_pos.y, tile_pos.x + 64, tile_pos.y + 64));
		EXPECT_EQ(ctrl.redraw_top_layer(msg, 0, 0), 0);
		return painted_box(buffer);
	}

	class Ctrl : public ProbeCtrl {
	public:
		using ProbeCtrl::ProbeCtrl;
		void set_father_sink(UpSink& s)
		{
			_fake_group.set_father(&s);
			set_group(_fake_group);
		}
		reviru::CtrlGroupNodeInterface _fake_group;
	};

	Log log;
	UpSink sink;
	Ctrl ctrl;
	SolidPic red;
	SolidPic blue;
	RenderingBufferMem buffer;
};

const Rect NOTHING(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);

}  // namespace

TEST_F(TopLayerFixture, DrawsTheCurrentEntryAtTheControlOrigin)
{
	EXPECT_EQ(ctrl.get_cur_top_layer_pic(), -1);
	EXPECT_EQ(ctrl.get_top_layer_nbr_pic(), 0);
	ctrl.enable_top_layer(true);
	ctrl.set_top_layer_nbr_pic(3);
	ctrl.set_top_layer_pic(1, red.picture);
	ctrl.set_top_layer_pic(2, blue.picture);

	// Selecting an entry asks for a redraw of the control (shown or not, it asks).
	ShowObject show(MessageDown::BROADCAST, true);
	ctrl.send_message(show);
	ctrl.set_cur_top_layer_pic(1);
	EXPECT_EQ(sink.zone_arr, (std::vector<Rect>{Rect(30, 40, 40, 50)}));

	EXPECT_EQ(draw_top_layer(), Rect(30, 40, 34, 44));
	EXPECT_TRUE(same(buffer.get_pixel(30, 40), rgb(255, 255, 255)));
	EXPECT_TRUE(same(buffer.get_pixel(31, 41), rgb(255, 0, 0)));
	// In another tile the same window pixels are drawn.
	EXPECT_EQ(draw_top_layer(Coord2D(20, 30)), Rect(10, 10, 14, 14));

	// The offset's picture point falls on the control's origin.
	ctrl.set_top_layer_offset(2, 1);
	EXPECT_EQ(draw_top_layer(), Rect(28, 39, 32, 43));
	EXPECT_TRUE(same(buffer.get_pixel(28, 39), rgb(255, 255, 255)));
	// dx, dy move it like the offset.
	buffer.fill(AlphaRGB());
	Redraw msg(buffer, Rect(0, 0, 64, 64));
	ctrl.redraw_top_layer(msg, -2, -1);
	EXPECT_EQ(painted_box(buffer), Rect(30, 40, 34, 44));
	ctrl.set_top_layer_offset(0, 0);

	ctrl.set_cur_top_layer_pic(2);
	draw_top_layer();
	EXPECT_TRUE(same(buffer.get_pixel(31, 41), rgb(0, 0, 255)));
}

TEST_F(TopLayerFixture, DrawsNothingWhenDisabledEmptyOrOutOfRange)
{
	ctrl.set_top_layer_nbr_pic(3);
	ctrl.set_top_layer_pic(0, red.picture);
	ctrl.set_top_layer_pic(1, red.picture);
	ctrl.set_cur_top_layer_pic(1);
	// Disabled: nothing, whatever the list holds.
	EXPECT_EQ(draw_top_layer(), NOTHING);
	ctrl.enable_top_layer(true);
	EXPECT_EQ(draw_top_layer(), Rect(30, 40, 34, 44));

	// Resizing empties every entry, also those that held a picture.
	ctrl.set_top_layer_nbr_pic(3);
	EXPECT_EQ(draw_top_layer(), NOTHING);
	ctrl.set_top_layer_pic(1, blue.picture);
	EXPECT_EQ(draw_top_layer(), Rect(30, 40, 34, 44));
	ctrl.set_top_layer_nbr_pic(1);
	EXPECT_EQ(ctrl.get_top_layer_nbr_pic(), 1);

	// An index that selects no entry draws nothing.
	ctrl.set_top_layer_pic(0, red.picture);
	const int index_table[] = {-1, 1, 7};
	for (int index : index_table) {
		ctrl.set_cur_top_layer_pic(index);
		EXPECT_EQ(draw_top_layer(), NOTHING) << index;
	}
	ctrl.set_cur_top_layer_pic(0);
	EXPECT_EQ(draw_top_layer(), Rect(30, 40, 34, 44));
	ctrl.set_top_layer_nbr_pic(0);
	EXPECT_EQ(draw_top_layer(), NOTHING);
}

TEST_F(TopLayerFixture, BoundingRectAlternatesGreenAndRed)
{
	Redraw msg(buffer, Rect(20, 30, 84, 94));
	const AlphaRGB green = rgb(0, 255, 0);
	const AlphaRGB red_c = rgb(255, 0, 0);
	for (int call = 0; call < 3; ++call) {
		buffer.fill(AlphaRGB());
		ctrl.draw_bounding_rect(msg);
		const AlphaRGB& expected = (call % 2 == 0) ? green : red_c;
		// Box (0, 0, 10, 10) at (30, 40) is buffer (10, 10) to (19, 19) in this tile.
		EXPECT_TRUE(same(buffer.get_pixel(10, 10), expected)) << call;
		EXPECT_TRUE(same(buffer.get_pixel(19, 19), expected)) << call;
		EXPECT_TRUE(same(buffer.get_pixel(15, 10), expected)) << call;
		EXPECT_TRUE(same(buffer.get_pixel(15, 15), AlphaRGB())) << call;
		EXPECT_EQ(painted_box(buffer), Rect(10, 10, 20, 20));
	}
	// Byte order blue, green, red, alpha: green is 00 FF 00 FF.
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&green);
	EXPECT_EQ(bytes[0], 0x00);
	EXPECT_EQ(bytes[1], 0xFF);
	EXPECT_EQ(bytes[3], 0xFF);
}

TEST(HighlightMixin, KeepsFourPicturesByIndex)
{
	class Highlighted : public HighlightMixin {
	} h;
	HighlightInterface& hi = h;
	SolidPic red(4, 4, rgb(255, 0, 0));
	for (int i = 0; i < 4; ++i) {
		EXPECT_FALSE(hi.has_highlight_pic(i));
		EXPECT_FALSE(hi.use_highlight_pic(i).has_data());
	}
	hi.set_highlight_pic(2, red.picture);
	EXPECT_TRUE(hi.has_highlight_pic(2));
	EXPECT_FALSE(hi.has_highlight_pic(1));
	EXPECT_EQ(hi.use_highlight_pic(2).get_data(), &red.data);
	// A copy: changing the original later does not change the highlight.
	red.picture.set_hot(Coord2D(1, 1));
	EXPECT_EQ(hi.use_highlight_pic(2).get_hot(), Coord2D(0, 0));
	const HighlightInterface& chi = h;
	EXPECT_EQ(chi.use_highlight_pic(2).get_data(), &red.data);

	hi.remove_highlight_pic(2);
	EXPECT_FALSE(hi.has_highlight_pic(2));
	EXPECT_FALSE(hi.use_highlight_pic(2).has_data());
}

TEST(BackgroundItem, DrawsItsPictureIntoEachTile)
{
	SolidPic pic(100, 80, rgb(10, 20, 30));
	RenderingBufferMem buffer(Coord2D(64, 64));
	BackgroundItem background;
	background.set_picture(pic.picture);
	background.refresh_coord(Coord2D(5, 6));
	EXPECT_EQ(background.get_picture().get_data(), &pic.data);
	// Drawn whatever the shown flag says, and every message is answered 0.
	EXPECT_FALSE(background.is_shown());
	Redraw first(buffer, Rect(0, 0, 64, 64));
	EXPECT_EQ(background.send_message(first), 0);
	EXPECT_EQ(painted_box(buffer), Rect(5, 6, 64, 64));
	EXPECT_TRUE(same(buffer.get_pixel(5, 6), rgb(255, 255, 255)));
	buffer.fill(AlphaRGB());
	Redraw last(buffer, Rect(64, 64, 128, 128));
	EXPECT_EQ(background.send_message(last), 0);
	EXPECT_EQ(painted_box(buffer), Rect(0, 0, 41, 22));
	Disconnecting other;
	EXPECT_EQ(background.send_message(other), 0);

	UpSink sink;
	background.set_father(&sink);
	background.invalidate();
	Picture clipped = pic.picture;
	clipped.set_src_clipper(Rect(10, 10, 20, 30));
	background.set_picture(clipped);
	background.invalidate();
	EXPECT_EQ(sink.zone_arr, (std::vector<Rect>{Rect(5, 6, 105, 86), Rect(15, 16, 25, 36)}));
	// With a hot point the picture, and so the zone, moves by minus the hot point.
	clipped.set_hot(Coord2D(3, 4));
	background.set_picture(clipped);
	background.invalidate();
	EXPECT_EQ(sink.zone_arr.back(), Rect(12, 12, 22, 32));
	buffer.fill(AlphaRGB());
	Redraw again(buffer, Rect(0, 0, 64, 64));
	background.send_message(again);
	EXPECT_EQ(painted_box(buffer), Rect(12, 12, 22, 32));
}
