// The in-memory rendering buffer: tiles blitted into a screen image, and PNG files that
// libpng reads back to the same pixels.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/RenderingBufferMem.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

using namespace reviru;
using pic_test::argb;

namespace {

// Reads a PNG with libpng alone, as 8-bit RGB.
bool read_rgb(const std::string& path, std::vector<uint8_t>& rgb, int& w, int& h)
{
	png_image image;
	std::memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
	image.format = PNG_FORMAT_RGB;
	w = int(image.width);
	h = int(image.height);
	rgb.resize(PNG_IMAGE_SIZE(image));
	return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(RenderingBufferMem, TilesBuildTheScreen)
{
	RenderingBufferMem screen(Coord2D(10, 7));
	RenderingBufferMem tile(Coord2D(4, 4));
	EXPECT_EQ(Coord2D(4, 4), tile.get_size());
	tile.set_screen(&screen);
	// Tiles of 4 x 4 over a 10 x 7 window; the last column and row of tiles are partial.
	for (int ty = 0; ty < 7; ty += 4) {
		for (int tx = 0; tx < 10; tx += 4) {
			for (int y = 0; y < 4; ++y)
				for (int x = 0; x < 4; ++x) tile.set_pixel(x, y, argb(tx + x, ty + y, 77, 0xEE));
			tile.blit(Coord2D(tx, ty), Coord2D(std::min(4, 10 - tx), std::min(4, 7 - ty)));
		}
	}
	for (int y = 0; y < 7; ++y) {
		for (int x = 0; x < 10; ++x) {
			EXPECT_EQ(x, screen.get_pixel(x, y).r);
			EXPECT_EQ(y, screen.get_pixel(x, y).g);
		}
	}
	// Positions partly or wholly off the screen copy only what lands on it.
	screen.fill(argb(0, 0, 0));
	tile.fill(argb(1, 1, 1));
	tile.blit(Coord2D(-2, 5), Coord2D(4, 4));
	tile.blit(Coord2D(20, 0), Coord2D(4, 4));
	tile.blit(Coord2D(9, -3), Coord2D(40, 40));
	int count = 0;
	for (int y = 0; y < 7; ++y)
		for (int x = 0; x < 10; ++x) count += screen.get_pixel(x, y).r;
	EXPECT_EQ(2 * 2 + 1, count);
	tile.set_screen(nullptr);
	tile.blit(Coord2D(0, 0), Coord2D(4, 4));
}

TEST(RenderingBufferMem, PngReopensToTheSamePixels)
{
	sys_test::TempRoot root;
	RenderingBufferMem buf(Coord2D(37, 23));
	for (int y = 0; y < 23; ++y)
		for (int x = 0; x < 37; ++x) buf.set_pixel(x, y, argb((x * 7) & 255, (y * 11) & 255, (x * y) & 255, 0x5A));
	const std::string path = root.path() + "/shot.png";
	std::string error;
	ASSERT_TRUE(buf.save_png(path, &error)) << error;

	std::vector<uint8_t> rgb;
	int w = 0;
	int h = 0;
	ASSERT_TRUE(read_rgb(path, rgb, w, h));
	ASSERT_EQ(37, w);
	ASSERT_EQ(23, h);
	for (int y = 0; y < 23; ++y) {
		for (int x = 0; x < 37; ++x) {
			const AlphaRGB& c = buf.get_pixel(x, y);
			const uint8_t* p = &rgb[size_t((y * 37 + x) * 3)];
			ASSERT_EQ(c.r, p[0]) << x << "," << y;
			ASSERT_EQ(c.g, p[1]);
			ASSERT_EQ(c.b, p[2]);
		}
	}

	// Our own reader: same colours, the fourth byte opaque since the file has no alpha.
	const std::unique_ptr<RenderingBufferMem> back = RenderingBufferMem::load_png(path, &error);
	ASSERT_NE(nullptr, back) << error;
	ASSERT_EQ(Coord2D(37, 23), back->get_size());
	for (int y = 0; y < 23; ++y) {
		for (int x = 0; x < 37; ++x) {
			AlphaRGB want = buf.get_pixel(x, y);
			want.a = 255;
			ASSERT_EQ(0, std::memcmp(&want, &back->get_pixel(x, y), 4)) << x << "," << y;
		}
	}
}

TEST(RenderingBufferMem, PngFailuresAreReported)
{
	sys_test::TempRoot root;
	std::string error;
	EXPECT_FALSE(RenderingBufferMem(Coord2D(0, 5)).save_png(root.path() + "/empty.png", &error));
	EXPECT_FALSE(RenderingBufferMem(Coord2D(2, 2)).save_png(root.path() + "/no/such/folder/x.png", &error));
	EXPECT_FALSE(error.empty());
	EXPECT_EQ(nullptr, RenderingBufferMem::load_png(root.path() + "/missing.png"));
	const std::string junk = root.write("junk.png", "not a picture at all");
	EXPECT_EQ(nullptr, RenderingBufferMem::load_png(junk, &error));
	// A negative size counts as 0.
	EXPECT_EQ(Coord2D(0, 4), RenderingBufferMem(Coord2D(-3, 4)).get_size());
}
