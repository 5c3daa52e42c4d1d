// The four picture formats: per-pixel arithmetic of blit, multiply and add, clipping, the
// whole-picture helpers, the whole-number dispatch of the sub-pixel entry points, and the
// factory.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaPicData8.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"
#include "lib/reviru/PicDataFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

using namespace reviru;
using pic_test::argb;
using pic_test::GuardedBuffer;

namespace {

// The values index the table in name_of, so both lists must stay in the same order.
enum Format { P8,
	          P24,
	          A8,
	          A24 };
enum Op { BLIT,
	      MULTIPLY,
	      ADD };

const char* name_of(Format f)
{
	static const char* names[] = {"PicData8", "PicData24", "AlphaPicData8", "AlphaPicData24"};
	return names[f];
}

// One picture with its own storage: colour channels r, g, b of each pixel, and a its alpha
// (the pixel's fourth byte for the opaque 24-bit format, the palette entry's for PicData8).
// Paletted formats get one palette entry per pixel.
class TestPic {
public:
	// The vectors are filled before the switch because the pictures receive raw data() pointers,
	// which a later push_back could invalidate. Indices are single bytes, so colour 256 would wrap
	// round to palette entry 0; colours must also hold w * h entries, which nothing here checks.
	TestPic(Format f, int w, int h, const std::vector<AlphaRGB>& colours)
	{
		const Coord2D size(w, h);
		_rgb = colours;
		for (size_t i = 0; i < colours.size(); ++i) {
			_index.push_back(uint8_t(i));
			_ap.push_back(pic_test::ap(int(i), colours[i].a));
			_pal.push_back(colours[i]);
			// Differs from the alpha in _ap, so a test can tell which of the two an AlphaPicData8
			// used: a blit at alpha 255 must leave 0x11 in the buffer.
			_pal.back().a = 0x11;  // the palette's own fourth byte
		}
		switch (f) {
		// The palette here is _rgb, not _pal, so the fourth byte that a blit stores is the alpha
		// the test asked for.
		case P8: _pic.reset(new PicData8(size, _index.data(), colours_with_own_alpha())); break;
		case P24: _pic.reset(new PicData24(size, _rgb.data())); break;
		case A8: _pic.reset(new AlphaPicData8(size, _ap.data(), _pal.data())); break;
		case A24: _pic.reset(new AlphaPicData24(size, _rgb.data())); break;
		}
	}
	PicDataInterface& operator*() { return *_pic; }
	PicDataInterface* operator->() { return _pic.get(); }

private:
	const AlphaRGB* colours_with_own_alpha() { return _rgb.data(); }

	std::vector<AlphaRGB> _rgb;
	std::vector<uint8_t> _index;
	std::vector<AlphaP> _ap;
	std::vector<AlphaRGB> _pal;
	// Declared last so that it is destroyed first, while the storage it was built on still exists.
	std::unique_ptr<PicDataInterface> _pic;
};

int run(PicDataInterface& pic, Op op, const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip)
{
	switch (op) {
	case BLIT: return pic.blit(buf_rect, rb, clip);
	case MULTIPLY: return pic.multiply(buf_rect, rb, clip);
	case ADD: return pic.add(buf_rect, rb, clip);
	}
	// Reached only for a value outside Op; the callers expect 0, so it shows up as a failure.
	return -1;
}

}  // namespace

TEST(PicData, PerPixelArithmetic)
{
	struct Row {
		Format f;
		Op op;
		int s;  // source colour byte (all three channels)
		int a;  // source alpha
		int d;  // buffer byte before
		// For the alpha formats, multiply and add fit a blend from d towards the full-strength
		// result, which is clamped first. With s 200, a 128, d 100 the sum 300 becomes 255, and
		// 100 + ((155 * 128) >> 8) = 177.
		int out;  // buffer byte after
		int fourth;  // buffer's fourth byte after (0x99 before)
	};
	// The two alpha blits round differently. AlphaPicData8 fits d + (((s - d) * a) >> 8), where
	// the shift of a negative number rounds down: s 0, a 128, d 255 gives 255 - 128 = 127.
	// AlphaPicData24 fits (s * a + d * (255 - a)) >> 8, which gives 32385 >> 8 = 126. Merging the
	// formulas would break one of each such pair of rows.
	const Row rows[] = {
		// Opaque formats store the whole pixel or palette entry, fourth byte included.
		{P8, BLIT, 200, 0x33, 10, 200, 0x33},
		{P24, BLIT, 200, 0x33, 10, 200, 0x33},
		{P8, MULTIPLY, 128, 0x33, 200, 100, 0x99},
		{P24, MULTIPLY, 0, 0x33, 200, 0, 0x99},
		{P8, ADD, 200, 0x33, 100, 255, 0x99},
		{P24, ADD, 20, 0x33, 100, 120, 0x99},
		// Alpha formats: 0 leaves, 255 stores the whole pixel or palette entry (whose own fourth byte is 0x11).
		{A8, BLIT, 200, 0, 10, 10, 0x99},
		{A24, BLIT, 200, 0, 10, 10, 0x99},
		{A8, BLIT, 200, 255, 10, 200, 0x11},
		{A24, BLIT, 200, 255, 10, 200, 255},
		{A8, BLIT, 200, 254, 10, 198, 0x99},
		{A24, BLIT, 200, 254, 10, 198, 0x99},
		{A24, BLIT, 255, 128, 0, 127, 0x99},
		{A8, BLIT, 255, 128, 0, 127, 0x99},
		{A24, BLIT, 0, 128, 255, 126, 0x99},
		{A8, BLIT, 0, 128, 255, 127, 0x99},
		{A24, BLIT, 0, 1, 255, 253, 0x99},
		{A8, BLIT, 0, 1, 255, 254, 0x99},
		{A24, BLIT, 200, 100, 50, 108, 0x99},
		{A8, BLIT, 200, 100, 50, 108, 0x99},
		{A8, MULTIPLY, 0, 100, 200, 121, 0x99},
		{A24, MULTIPLY, 0, 100, 200, 121, 0x99},
		{A8, MULTIPLY, 128, 100, 200, 160, 0x99},
		{A24, MULTIPLY, 128, 255, 200, 100, 0x99},
		{A24, MULTIPLY, 128, 0, 200, 200, 0x99},
		{A8, ADD, 200, 255, 100, 255, 0x99},
		{A24, ADD, 200, 128, 100, 177, 0x99},
		{A8, ADD, 20, 128, 100, 110, 0x99},
		{A24, ADD, 20, 0, 100, 100, 0x99},
	};
	for (const Row& r : rows) {
		TestPic pic(r.f, 1, 1, {argb(r.s, r.s, r.s, r.a)});
		GuardedBuffer rb(1, 1, argb(r.d, r.d, r.d, 0x99));
		EXPECT_EQ(0, run(*pic, r.op, Rect(0, 0, 1, 1), rb, Rect(0, 0, 1, 1)));
		const AlphaRGB& o = rb.at(0, 0);
		EXPECT_EQ(r.out, o.r) << name_of(r.f) << " op " << r.op << " s " << r.s << " a " << r.a << " d " << r.d;
		EXPECT_EQ(r.out, o.g);
		EXPECT_EQ(r.out, o.b);
		EXPECT_EQ(r.fourth, o.a) << name_of(r.f) << " op " << r.op << " a " << r.a;
	}
}

TEST(PicData, ChannelsKeepTheirPlace)
{
	for (const Format f : {P8, P24, A8, A24}) {
		// Three different channel values expose a swapped channel, and alpha 255 makes the alpha
		// formats store them unblended.
		TestPic pic(f, 1, 1, {argb(10, 20, 30, 255)});
		GuardedBuffer rb(1, 1, argb(100, 100, 100, 0));
		pic->blit(Rect(0, 0, 1, 1), rb, Rect(0, 0, 1, 1));
		EXPECT_EQ(10, rb.at(0, 0).r) << name_of(f);
		EXPECT_EQ(20, rb.at(0, 0).g) << name_of(f);
		EXPECT_EQ(30, rb.at(0, 0).b) << name_of(f);
		// Adds the picture to its own blit, so each channel must double.
		pic->add(Rect(0, 0, 1, 1), rb, Rect(0, 0, 1, 1));
		EXPECT_EQ(20, rb.at(0, 0).r) << name_of(f);
		EXPECT_EQ(40, rb.at(0, 0).g) << name_of(f);
		EXPECT_EQ(60, rb.at(0, 0).b) << name_of(f);
	}
}

TEST(PicData, ClippingPlacesAndLimitsEveryOperation)
{
	// A 4 x 3 picture of distinct pixels.
	std::vector<AlphaRGB> colours;
	// Red is the pixel's number plus one: it identifies the pixel and is never 0, so a write over
	// black is visible. Alpha 255 lets all four formats share the same expected values.
	for (int i = 0; i < 12; ++i) colours.push_back(argb(i + 1, 0, 0, 255));
	struct Row {
		const char* what;
		Rect buf_rect;
		Rect clip;
		int bw;
		int bh;
		// buffer (x, y) of picture pixel (0, 0) and the count of written pixels
		int x0;
		int y0;
		int count;
	};
	// The buffer area is given in picture coordinates with exclusive right and bottom edges, so x0
	// and y0 are its negated corner. An area starting at (2, 1) puts picture pixel (0, 0) at
	// buffer (-2, -1), leaving columns 2 to 3 and rows 1 to 2 of the 4 x 3 picture: 4 pixels.
	const Row rows[] = {
		{"at the origin", Rect(0, 0, 8, 8), Rect(0, 0, 4, 3), 8, 8, 0, 0, 12},
		{"moved by the buffer area", Rect(-10, -10, 246, 246), Rect(0, 0, 4, 3), 256, 256, 10, 10, 12},
		{"clipper keeps the middle", Rect(-2, -1, 6, 7), Rect(1, 1, 3, 2), 8, 8, 2, 1, 2},
		{"area cuts the picture", Rect(2, 1, 10, 9), Rect(0, 0, 4, 3), 8, 8, -2, -1, 4},
		{"area outside the picture", Rect(4, 0, 12, 8), Rect(0, 0, 4, 3), 8, 8, -4, 0, 0},
		{"empty clipper", Rect(0, 0, 8, 8), Rect(2, 2, 2, 3), 8, 8, 0, 0, 0},
	};
	for (const Format f : {P8, P24, A8, A24}) {
		for (const Op op : {BLIT, MULTIPLY, ADD}) {
			for (const Row& r : rows) {
				TestPic pic(f, 4, 3, colours);
				GuardedBuffer rb(r.bw, r.bh, argb(0, 0, 0));
				// Multiplying black would change nothing, so red starts at 255. Sources 1 to 12
				// then give (255 * s) >> 8 = s - 1, which cannot be mistaken for an untouched 255.
				if (op == MULTIPLY) {
					for (int y = 0; y < r.bh; ++y)
						for (int x = 0; x < r.bw; ++x) rb.at(x, y) = argb(255, 0, 0);
				}
				EXPECT_EQ(0, run(*pic, op, r.buf_rect, rb, r.clip));
				int count = 0;
				for (int y = 0; y < r.bh; ++y) {
					for (int x = 0; x < r.bw; ++x) {
						const int v = rb.at(x, y).r;
						const bool written = (op == MULTIPLY) ? v != 255 : v != 0;
						if (!written) continue;
						++count;
						const int px = x - r.x0;
						const int py = y - r.y0;
						// Rebuilds the source red from the position, the inverse of how the
						// colours were numbered.
						const int s = py * 4 + px + 1;
						ASSERT_TRUE(px >= r.clip.x1 && px < r.clip.x2 && py >= r.clip.y1 && py < r.clip.y2)
							<< name_of(f) << " " << r.what;
						EXPECT_EQ(op == MULTIPLY ? (255 * s) >> 8 : s, v) << name_of(f) << " " << r.what;
					}
				}
				// The loop checks only pixels that changed; the count catches those that should
				// have been drawn and were not.
				EXPECT_EQ(r.count, count) << name_of(f) << " op " << op << " " << r.what;
				EXPECT_TRUE(rb.guards_intact());
			}
		}
	}
}

TEST(PicData, AreaLargerThanTheBufferStaysInside)
{
	// A caller that breaks the size rule must not make a write leave the buffer.
	std::vector<AlphaRGB> pix(64 * 64, argb(9, 9, 9, 200));
	PicData24 p24(Coord2D(64, 64), pix.data());
	AlphaPicData24 a24(Coord2D(64, 64), pix.data());
	GuardedBuffer rb(8, 8);
	// The area claims 64 x 64 pixels although the buffer has 8 x 8. Buffer (7, 7) shows picture
	// (3, 3), so drawing must still reach the last real pixel.
	p24.blit(Rect(-4, -4, 60, 60), rb, Rect(0, 0, 64, 64));
	EXPECT_EQ(9, rb.at(7, 7).r);
	// Here the clipper also reaches beyond the picture on all sides.
	a24.add(Rect(-4, -4, 60, 60), rb, Rect(-5, -5, 100, 100));
	a24.blit_subpix(0.5f, 0.5f, Coord2D(64, 64), rb, Rect(0, 0, 64, 64));
	EXPECT_TRUE(rb.guards_intact());
}

TEST(PicData, WholeNumberPositionsTakeTheWholePixelPath)
{
	for (const Format f : {P8, P24, A8, A24}) {
		std::vector<AlphaRGB> colours;
		for (int i = 0; i < 6; ++i) colours.push_back(argb(40 * i, 255 - 40 * i, 7, 255));
		TestPic pic(f, 3, 2, colours);
		GuardedBuffer whole(5, 5, argb(1, 2, 3, 4));
		GuardedBuffer sub(5, 5, argb(1, 2, 3, 4));
		pic->blit(Rect(-1, -2, 4, 3), whole, Rect(0, 0, 3, 2));
		// Position (-1, -2) with size 5 x 5 is the same area as Rect(-1, -2, 4, 3) above.
		pic->blit_subpix(-1.0f, -2.0f, Coord2D(5, 5), sub, Rect(0, 0, 3, 2));
		for (int y = 0; y < 5; ++y) {
			for (int x = 0; x < 5; ++x) {
				// Four bytes are compared because the fourth one tells the paths apart: a
				// whole-pixel blit at alpha 255 stores it, while blending would leave the 4.
				EXPECT_EQ(0, std::memcmp(&whole.at(x, y), &sub.at(x, y), 4)) << name_of(f) << " " << x << "," << y;
			}
		}
		// Halfway: the opaque formats snap down to whole pixels, the alpha formats blend.
		GuardedBuffer half(5, 5, argb(0, 0, 0, 0));
		pic->blit_subpix(-1.5f, -2.0f, Coord2D(5, 5), half, Rect(0, 0, 3, 2));
		if (f == P8 || f == P24) {
			GuardedBuffer floor_pos(5, 5, argb(0, 0, 0, 0));
			// Snapping rounds down, not towards zero: -1.5 becomes -2, hence an area from -2 to 3.
			pic->blit(Rect(-2, -2, 3, 3), floor_pos, Rect(0, 0, 3, 2));
			for (int y = 0; y < 5; ++y)
				for (int x = 0; x < 5; ++x) EXPECT_EQ(0, std::memcmp(&floor_pos.at(x, y), &half.at(x, y), 4));
		} else {
			// Buffer pixel (2, 2) sees source x 0.5: half of pixel 0 and half of pixel 1.
			EXPECT_EQ((0 * 128 * 255 + 40 * 128 * 255) >> 16, half.at(2, 2).r) << name_of(f);
		}
	}
}

TEST(PicData, InterpolateAccumulateCopy)
{
	for (const Format f : {P8, P24, A8, A24}) {
		const bool alpha = (f == A8 || f == A24);
		// Channels run from 0 to 255 and back between the two pictures, so differences of both
		// signs are tried at full range.
		TestPic a(f, 2, 1, {argb(0, 255, 10, 0), argb(100, 3, 4, 255)});
		TestPic b(f, 2, 1, {argb(255, 0, 10, 255), argb(50, 3, 4, 0)});
		std::vector<AlphaRGB> out(2, argb(1, 1, 1, 0x77));

		a->interpolate(out.data(), *b, 0.0f);
		EXPECT_EQ(0, out[0].r) << name_of(f);
		EXPECT_EQ(255, out[0].g);
		EXPECT_EQ(100, out[1].r);
		// The result is a + (((b - a) * k) >> 8), so even k = 255 does not quite reach b when
		// rising: (255 * 255) >> 8 = 254. Falling, the shift rounds down to -255 and reaches 0
		// exactly.
		a->interpolate(out.data(), *b, 1.0f);  // k = 255
		EXPECT_EQ(254, out[0].r) << name_of(f);
		EXPECT_EQ(0, out[0].g);
		EXPECT_EQ(10, out[0].b);
		EXPECT_EQ(100 + ((-50 * 255) >> 8), out[1].r);
		// The opaque formats leave the caller's fourth byte alone, here the 0x77 marker.
		EXPECT_EQ(alpha ? 254 : 0x77, out[0].a) << name_of(f);
		EXPECT_EQ(alpha ? 0 : 0x77, out[1].a) << name_of(f);
		a->interpolate(out.data(), *b, 0.5f);  // k = floor(127.5) = 127
		EXPECT_EQ((255 * 127) >> 8, out[0].r) << name_of(f);

		std::vector<AlphaRGBInt> acc(2);
		// A nonzero start shows that accumulate adds to what is there. For the alpha formats the
		// sum is 5 + 0 + 255 = 260, more than a byte could hold.
		acc[0].a = 5;
		a->accumulate(acc.data());
		b->accumulate(acc.data());
		EXPECT_EQ(255, acc[0].r) << name_of(f);
		EXPECT_EQ(255, acc[0].g);
		EXPECT_EQ(20, acc[0].b);
		EXPECT_EQ(150, acc[1].r);
		EXPECT_EQ(alpha ? 5 + 255 : 5, acc[0].a) << name_of(f);
		EXPECT_EQ(alpha ? 255 : 0, acc[1].a) << name_of(f);

		std::vector<AlphaRGB> copy(2, argb(1, 1, 1, 0x77));
		b->copy(copy.data());
		EXPECT_EQ(255, copy[0].r) << name_of(f);
		EXPECT_EQ(0, copy[0].g);
		EXPECT_EQ(10, copy[0].b);
		// For AlphaPicData8 this must be the pixel's own alpha, not the palette's 0x11.
		EXPECT_EQ(alpha ? 255 : 0x77, copy[0].a) << name_of(f);
		EXPECT_EQ(alpha ? 0 : 0x77, copy[1].a) << name_of(f);
	}
}

TEST(PicData, InterpolateRefusesAnotherKindOrSize)
{
	TestPic a(A24, 2, 1, {argb(0, 0, 0), argb(0, 0, 0)});
	TestPic b(P24, 2, 1, {argb(0, 0, 0), argb(0, 0, 0)});
	// Same format and same number of pixels as the first picture, but another shape, so comparing
	// pixel counts would not be enough to refuse it.
	TestPic c(A24, 1, 2, {argb(0, 0, 0), argb(0, 0, 0)});
	std::vector<AlphaRGB> out(2);
	EXPECT_THROW(a->interpolate(out.data(), *b, 0.5f), std::invalid_argument);
	EXPECT_THROW(a->interpolate(out.data(), *c, 0.5f), std::invalid_argument);
}

class PicDataFactoryTest : public pic_test::BundleFixture {};

TEST_F(PicDataFactoryTest, EachKindBecomesItsFormatOverTheResourcePixels)
{
	using pic_test::apic_24;
	using pic_test::apic_8;
	// The explicit length keeps the zero index byte, which would otherwise end the string. Index 1
	// comes first, so the left pixel takes the second palette entry.
	install("op8", apic_8(0, 2, 1, std::string("\1\0", 2), {argb(1, 2, 3), argb(200, 100, 50)}));
	install("op24", apic_24(0, 1, 2, {argb(1, 2, 3), argb(4, 5, 6)}));
	// The pixel is two bytes, palette index 1 and then alpha 0x80 = 128.
	install("al8", apic_8(1, 1, 1, std::string("\1\x80", 2), {argb(0, 0, 0), argb(255, 255, 255)}));
	install("al24", apic_24(1, 3, 1, {argb(1, 2, 3, 255), argb(4, 5, 6, 0), argb(7, 8, 9, 9)}));
	install("mask", pic_test::apic_mask(2, 2, {0, 255, 0, 255}));
	PicDataFactory& fac = PicDataFactory::get_instance();
	EXPECT_EQ(&fac, &PicDataFactory::get_instance());

	// The caller owns what create returns, so each result goes straight into a unique_ptr.
	std::unique_ptr<PicDataInterface> op8(fac.create("op8"));
	std::unique_ptr<PicDataInterface> op24(fac.create("op24"));
	std::unique_ptr<PicDataInterface> al8(fac.create("al8"));
	std::unique_ptr<PicDataInterface> al24(fac.create("al24"));
	EXPECT_NE(nullptr, dynamic_cast<PicData8*>(op8.get()));
	EXPECT_NE(nullptr, dynamic_cast<PicData24*>(op24.get()));
	EXPECT_NE(nullptr, dynamic_cast<AlphaPicData8*>(al8.get()));
	EXPECT_NE(nullptr, dynamic_cast<AlphaPicData24*>(al24.get()));
	EXPECT_EQ(Coord2D(2, 1), op8->get_size());
	EXPECT_EQ(Coord2D(1, 2), op24->get_size());
	EXPECT_EQ(Coord2D(3, 1), al24->get_size());

	GuardedBuffer rb(2, 2, argb(0, 0, 0));
	op8->blit(Rect(0, 0, 2, 2), rb, Rect(0, 0, 2, 1));
	EXPECT_EQ(200, rb.at(0, 0).r);
	EXPECT_EQ(1, rb.at(1, 0).r);
	// The area starts at row -1, so the picture lands in buffer row 1. The one-row blit before it
	// left that row black, and white at alpha 128 gives 127 there.
	al8->blit(Rect(0, -1, 2, 1), rb, Rect(0, 0, 1, 1));
	EXPECT_EQ(0 + ((255 * 128) >> 8), rb.at(0, 1).r);

	EXPECT_EQ("Wrong type for picture. Name = mask", pic_test::error_of([&] { fac.create("mask"); }));
	EXPECT_EQ("Can't find file " + _bundle + "/Contents/Resources/none.apic",
	          pic_test::error_of([&] { fac.create("none"); }));
}
