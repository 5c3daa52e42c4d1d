// Drawing at fractional positions, with an opacity, and rotated, for the two alpha formats;
// and the Picture entry points that lead there.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaPicData8.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"
#include "lib/reviru/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace reviru;
using pic_test::argb;
using pic_test::GuardedBuffer;

namespace {

// The same picture in both alpha formats (grey levels, one palette entry per pixel).
class AlphaPair {
public:
	AlphaPair(int w, int h, const std::vector<int>& grey, const std::vector<int>& alpha)
	: _rgb(grey.size())
	, _ap(grey.size())
	, _pal(grey.size())
	{
		for (size_t i = 0; i < grey.size(); ++i) {
			_rgb[i] = argb(grey[i], grey[i], grey[i], alpha[i]);
			_pal[i] = argb(grey[i], grey[i], grey[i], 0x42);
			_ap[i] = pic_test::ap(int(i), alpha[i]);
		}
		p24.reset(new AlphaPicData24(Coord2D(w, h), _rgb.data()));
		p8.reset(new AlphaPicData8(Coord2D(w, h), _ap.data(), _pal.data()));
	}

	std::unique_ptr<PicDataInterface> p24;
	std::unique_ptr<PicDataInterface> p8;

private:
	std::vector<AlphaRGB> _rgb;
	std::vector<AlphaP> _ap;
	std::vector<AlphaRGB> _pal;
};

bool same_pixels(GuardedBuffer& a, GuardedBuffer& b)
{
	for (int y = 0; y < a.get_size().y; ++y)
		for (int x = 0; x < a.get_size().x; ++x)
			if (std::memcmp(&a.at(x, y), &b.at(x, y), 4) != 0) return false;
	return true;
}

}  // namespace

TEST(SubPixel, WholePositionsBlendWithTheShiftedDifference)
{
	// Every source alpha: d + (((s - d) * a) >> 8), the fourth byte never written; the same
	// as AlphaPicData8::blit except at a = 255, where blit stores the pixel.
	for (int a = 0; a < 256; ++a) {
		AlphaPair pic(1, 1, {255}, {a});
		for (PicDataInterface* p : {pic.p24.get(), pic.p8.get()}) {
			GuardedBuffer rb(1, 1, argb(0, 0, 0, 0x99));
			p->do_blit_subpix_alpha(0.0f, 0.0f, Coord2D(1, 1), rb, Rect(0, 0, 1, 1), 1.0f);
			EXPECT_EQ((255 * a) >> 8, rb.at(0, 0).r) << a;
			EXPECT_EQ(0x99, rb.at(0, 0).a);
		}
		GuardedBuffer rb(1, 1, argb(0, 0, 0, 0x99));
		pic.p8->blit(Rect(0, 0, 1, 1), rb, Rect(0, 0, 1, 1));
		EXPECT_EQ(a == 255 ? 255 : (255 * a) >> 8, rb.at(0, 0).r) << a;
	}
}

TEST(SubPixel, WeightsAndOpacity)
{
	struct Row {
		const char* what;
		float x;
		float y;
		float alpha;
		int left;  // grey of source pixel 0
		int right;  // grey of source pixel 1 (alpha 0 when marked transparent)
		bool right_transparent;
		int d;  // buffer before
		int out;  // buffer pixel (0, 0) after
	};
	const Row rows[] = {
		{"halfway, right neighbour transparent", 0.5f, 0.0f, 1.0f, 255, 255, true, 0, (255 * 128 * 255) >> 16},
		{"halfway, both opaque", 0.5f, 0.0f, 1.0f, 255, 0, false, 0, (255 * 128 * 255) >> 16},
		{"quarter", 0.25f, 0.0f, 1.0f, 0, 200, false, 0, (200 * 64 * 255) >> 16},
		{"opacity 0 leaves the buffer", 0.25f, 0.0f, 0.0f, 255, 255, false, 77, 77},
		{"opacity 0.5 is A = 128", 0.0f, 0.0f, 0.5f, 255, 255, false, 0, (255 * 128 * 255) >> 16},
		{"opacity 0.999 is A = 255", 0.0f, 0.0f, 0.999f, 255, 255, false, 0, (255 * 255 * 255) >> 16},
		{"opacity 1.0 whole", 0.0f, 0.0f, 1.0f, 100, 0, false, 200, 200 + (((100 - 200) * 256 * 255) >> 16)},
		{"start before the picture", -0.25f, 0.0f, 1.0f, 255, 0, false, 0, (255 * 192 * 255) >> 16},
	};
	for (const Row& r : rows) {
		AlphaPair pic(2, 1, {r.left, r.right}, {255, r.right_transparent ? 0 : 255});
		for (PicDataInterface* p : {pic.p24.get(), pic.p8.get()}) {
			GuardedBuffer rb(2, 1, argb(r.d, r.d, r.d, 0x99));
			EXPECT_EQ(0, p->do_blit_subpix_alpha(r.x, r.y, Coord2D(2, 1), rb, Rect(0, 0, 2, 1), r.alpha));
			EXPECT_EQ(r.out, rb.at(0, 0).r) << r.what;
			EXPECT_EQ(0x99, rb.at(0, 0).a) << r.what;
			EXPECT_TRUE(rb.guards_intact());
		}
	}
}

TEST(SubPixel, TwoDimensionalWeightsSumToTheOpacity)
{
	// A 2 x 2 picture of one grey at fractions (0.3, 0.6): all four samples count and their
	// weights add up to A, so an opaque grey over black lands at (g * A * 255) >> 16.
	AlphaPair pic(2, 2, {200, 200, 200, 200}, {255, 255, 255, 255});
	for (PicDataInterface* p : {pic.p24.get(), pic.p8.get()}) {
		GuardedBuffer rb(1, 1, argb(0, 0, 0));
		p->do_blit_subpix_alpha(0.3f, 0.6f, Coord2D(1, 1), rb, Rect(0, 0, 2, 2), 1.0f);
		EXPECT_EQ((200 * 256 * 255) >> 16, rb.at(0, 0).r);
	}
	// Distinct values: each sample by its own weight.
	AlphaPair q(2, 2, {0, 100, 0, 0}, {255, 255, 255, 255});
	GuardedBuffer rb(1, 1, argb(0, 0, 0));
	q.p24->do_blit_subpix_alpha(0.5f, 0.5f, Coord2D(1, 1), rb, Rect(0, 0, 2, 2), 1.0f);
	// fx = fy = 0.5, A = 256: w11 = 64, w10 = 128 - 64 = 64.
	EXPECT_EQ((100 * 64 * 255) >> 16, rb.at(0, 0).r);
}

TEST(SubPixel, ClipperAndBufferBoundTheDrawing)
{
	std::vector<int> grey(16 * 16, 255);
	std::vector<int> alpha(16 * 16, 255);
	AlphaPair pic(16, 16, grey, alpha);
	for (PicDataInterface* p : {pic.p24.get(), pic.p8.get()}) {
		for (const float x : {-20.7f, -3.3f, 0.1f, 0.9f, 5.5f, 15.9f, 30.2f}) {
			for (const float y : {-3.5f, 0.25f, 12.75f}) {
				GuardedBuffer rb(8, 8, argb(0, 0, 0));
				p->do_blit_subpix_alpha(x, y, Coord2D(8, 8), rb, Rect(2, 3, 9, 14), 0.7f);
				EXPECT_TRUE(rb.guards_intact()) << x << "," << y;
				// Only buffer pixels whose source square touches the clipper change.
				for (int v = 0; v < 8; ++v) {
					for (int u = 0; u < 8; ++u) {
						const float sx = x + float(u);
						const float sy = y + float(v);
						const bool touches = sx > 1.0f && sx < 9.0f && sy > 2.0f && sy < 14.0f;
						if (!touches) {
							EXPECT_EQ(0, rb.at(u, v).r) << x << "," << y << " at " << u << "," << v;
						}
					}
				}
			}
		}
		// The area's right edge: a fraction must not add a column beyond it.
		GuardedBuffer rb(4, 1, argb(0, 0, 0));
		p->do_blit_subpix_alpha(0.1f, 0.0f, Coord2D(3, 1), rb, Rect(0, 0, 16, 16), 1.0f);
		EXPECT_EQ(0, rb.at(3, 0).r);
		EXPECT_NE(0, rb.at(2, 0).r);
	}
}

TEST(Rotation, OpacityRoundsAndTheRangeStaysInTheBuffer)
{
	struct Row {
		float alpha;
		int a;
	};
	// A uniform opaque 3 x 3 picture turned by a small angle: all four samples of the middle
	// pixel count, whatever the fractions, and their weights sum to A.
	const Row rows[] = {{1.0f, 256}, {0.999f, 256}, {0.5f, 128}, {0.0f, 0}};
	for (const Row& r : rows) {
		AlphaPair pic(3, 3, std::vector<int>(9, 255), std::vector<int>(9, 255));
		for (PicDataInterface* p : {pic.p24.get(), pic.p8.get()}) {
			GuardedBuffer rb(3, 3, argb(0, 0, 0, 0x99));
			p->blit_rotate_alpha(0.0f, 0.0f, Coord2D(3, 3), 0.01f, rb, Rect(0, 0, 3, 3), r.alpha);
			EXPECT_EQ((255 * r.a * 255) >> 16, rb.at(1, 1).r) << r.alpha;
			EXPECT_EQ(0x99, rb.at(1, 1).a);
			EXPECT_TRUE(rb.guards_intact());
		}
	}
	// The sub-pixel routine floors the opacity instead: 0.999 gives A = 255.
	AlphaPair one(1, 1, {255}, {255});
	GuardedBuffer rb(1, 1, argb(0, 0, 0));
	one.p24->do_blit_subpix_alpha(0.0f, 0.0f, Coord2D(1, 1), rb, Rect(0, 0, 1, 1), 0.999f);
	EXPECT_EQ((255 * 255 * 255) >> 16, rb.at(0, 0).r);
	// Large pictures turned about far points never write outside the buffer.
	std::vector<int> grey(40 * 30, 200);
	std::vector<int> alpha(40 * 30, 255);
	AlphaPair big(40, 30, grey, alpha);
	for (const float angle : {0.1f, 0.7f, 1.5708f, 2.5f, -1.0f, 3.1f}) {
		for (const float x : {-100.0f, -5.5f, 10.25f, 60.0f}) {
			GuardedBuffer rb(16, 16, argb(0, 0, 0));
			big.p24->blit_rotate(x, -3.0f, Coord2D(16, 16), angle, rb, Rect(0, 0, 40, 30));
			big.p8->blit_rotate_alpha(x, 7.0f, Coord2D(16, 16), angle, rb, Rect(3, 3, 37, 27), 0.6f);
			EXPECT_TRUE(rb.guards_intact()) << angle << " " << x;
		}
	}
}

TEST(Rotation, QuarterTurnMapsColumnsToRows)
{
	// A 3 x 1 horizontal bar turned by a quarter turn: buffer pixel (u, v) shows the picture
	// point (c u + x - s v, s u + y + c v) = (x - v, y + u) for c = 0, s = 1.
	AlphaPair pic(3, 1, {50, 150, 250}, {255, 255, 255});
	GuardedBuffer rb(5, 5, argb(0, 0, 0));
	pic.p24->blit_rotate(2.0f, -2.0f, Coord2D(5, 5), float(M_PI / 2), rb, Rect(0, 0, 3, 1));
	// Picture x = 2 - v, picture y = -2 + u: the bar lies in column u = 2, rows v = 2, 1, 0.
	// cos(pi/2) in single precision is not exactly 0, so the picture may shift by a fraction
	// of a pixel; the brightest pixel of the bar stays on top.
	EXPECT_GT(rb.at(2, 0).r, rb.at(2, 1).r);
	EXPECT_GT(rb.at(2, 1).r, rb.at(2, 2).r);
	EXPECT_EQ(0, rb.at(0, 0).r);
	EXPECT_EQ(0, rb.at(4, 4).r);
}

TEST(PictureDrawing, RotationByAlmostNothingIsTheSubPixelDrawing)
{
	std::vector<AlphaRGB> rgb;
	for (int i = 0; i < 12; ++i) rgb.push_back(argb(20 * i, 255 - 20 * i, 3 * i, 100 + 10 * i));
	std::vector<uint8_t> index(12);
	for (int i = 0; i < 12; ++i) index[size_t(i)] = uint8_t(i);
	PicData24 o24(Coord2D(4, 3), rgb.data());
	PicData8 o8(Coord2D(4, 3), index.data(), rgb.data());
	AlphaPicData24 a24(Coord2D(4, 3), rgb.data());
	PicDataInterface* all[] = {&o24, &o8, &a24};
	for (PicDataInterface* d : all) {
		Picture pic;
		pic.set_data(*d);
		pic.set_hot(Coord2D(1, 1));
		GuardedBuffer rot(6, 6, argb(9, 9, 9));
		GuardedBuffer sub(6, 6, argb(9, 9, 9));
		pic.blit_rotate(-2.5f, -1.25f, Coord2D(6, 6), 1e-10f, rot);
		pic.blit_subpix(-2.5f, -1.25f, Coord2D(6, 6), sub);
		EXPECT_TRUE(same_pixels(rot, sub));
		GuardedBuffer rot_a(6, 6, argb(9, 9, 9));
		GuardedBuffer sub_a(6, 6, argb(9, 9, 9));
		pic.blit_rotate_alpha(-2.5f, -1.25f, Coord2D(6, 6), -1e-10f, rot_a, 0.5f);
		pic.blit_subpix_alpha(-2.5f, -1.25f, Coord2D(6, 6), sub_a, 0.5f);
		EXPECT_TRUE(same_pixels(rot_a, sub_a));
		// A real angle: the opaque formats draw nothing.
		GuardedBuffer turned(6, 6, argb(9, 9, 9));
		pic.blit_rotate(-2.5f, -1.25f, Coord2D(6, 6), 0.1f, turned);
		const bool opaque = (d != &a24);
		EXPECT_EQ(opaque, turned.at(2, 2).r == 9 && turned.at(3, 3).r == 9);
	}
}

TEST(PictureDrawing, RotationTurnsAboutTheHotPoint)
{
	// One opaque pixel at picture (2, 1), hot point (2, 1): wherever the turn, it stays at
	// the owner's origin, so the buffer pixel showing the origin gets it.
	std::vector<AlphaRGB> rgb(4 * 3, argb(0, 0, 0, 0));
	rgb[1 * 4 + 2] = argb(255, 255, 255, 255);
	AlphaPicData24 d(Coord2D(4, 3), rgb.data());
	Picture pic;
	pic.set_data(d);
	pic.set_hot(Coord2D(2, 1));
	for (const float angle : {0.3f, 1.2f, 2.0f, -0.8f}) {
		GuardedBuffer rb(9, 9, argb(0, 0, 0));
		pic.blit_rotate(-4.0f, -4.0f, Coord2D(9, 9), angle, rb);
		int best = 0;
		int bx = -1;
		int by = -1;
		for (int v = 0; v < 9; ++v)
			for (int u = 0; u < 9; ++u)
				if (rb.at(u, v).r > best) {
					best = rb.at(u, v).r;
					bx = u;
					by = v;
				}
		EXPECT_NEAR(4, bx, 1) << angle;
		EXPECT_NEAR(4, by, 1) << angle;
		EXPECT_TRUE(rb.guards_intact());
	}
}
