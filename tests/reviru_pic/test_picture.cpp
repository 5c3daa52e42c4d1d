// The Picture handle: hot point, source clipper, hit test and the placement of its drawing.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/Picture.h"

#include <gtest/gtest.h>

using namespace reviru;
using pic_test::argb;
using pic_test::GuardedBuffer;

namespace {

class Pic40x30 {
public:
	Pic40x30()
	: pixels(40 * 30)
	{
		for (int y = 0; y < 30; ++y)
			for (int x = 0; x < 40; ++x) pixels[size_t(y * 40 + x)] = argb(x + 1, y + 1, 0, 255);
	}
	std::vector<AlphaRGB> pixels;
	PicData24 opaque{Coord2D(40, 30), pixels.data()};
	AlphaPicData24 alpha{Coord2D(40, 30), pixels.data()};
};

}  // namespace

TEST(Picture, EmptyUntilDataIsSet)
{
	Picture p;
	EXPECT_FALSE(p.has_data());
	EXPECT_EQ(Rect(0, 0, 0, 0), p.get_src_clipper());
	EXPECT_FALSE(p.check_point(Coord2D(0, 0)));
	GuardedBuffer rb(4, 4, argb(1, 1, 1));
	EXPECT_EQ(0, p.blit(Rect(0, 0, 4, 4), rb));
	EXPECT_EQ(0, p.blit_rotate_alpha(0, 0, Coord2D(4, 4), 1.0f, rb, 1.0f));
	EXPECT_EQ(1, rb.at(0, 0).r);
}

TEST(Picture, ClipperAndHotPoint)
{
	Pic40x30 d;
	Picture p;
	p.set_data(d.opaque);
	EXPECT_EQ(Rect(0, 0, 40, 30), p.get_box());
	EXPECT_EQ(Rect(0, 0, 40, 30), p.get_src_clipper());
	struct Row {
		Rect in;
		Rect out;
	};
	for (const Row& r : {Row{Rect(-5, -5, 1000, 1000), Rect(0, 0, 40, 30)}, Row{Rect(20, 0, 10, 30), Rect(0, 0, 0, 0)},
	                     Row{Rect(5, 30, 8, 40), Rect(5, 30, 8, 30)}, Row{Rect(3, 4, 5, 6), Rect(3, 4, 5, 6)}}) {
		p.set_src_clipper(r.in);
		EXPECT_EQ(r.out, p.get_src_clipper());
	}
	p.set_src_clipper(Rect(0, 0, 40, 30));
	p.set_hot(Coord2D(10, 5));
	EXPECT_EQ(Coord2D(10, 5), p.get_hot());
	EXPECT_EQ(Rect(-10, -5, 30, 25), p.get_box());
	EXPECT_TRUE(p.check_point(Coord2D(-10, -5)));
	EXPECT_FALSE(p.check_point(Coord2D(30, 25)));
	EXPECT_TRUE(p.check_point(Coord2D(29, 24)));
	// The clipper narrows the hit zone too.
	p.set_src_clipper(Rect(10, 5, 40, 30));
	EXPECT_FALSE(p.check_point(Coord2D(-1, 0)));
	EXPECT_TRUE(p.check_point(Coord2D(0, 0)));
	// Copies share the data and keep box and clipper.
	const Picture q(p);
	EXPECT_EQ(&d.opaque, q.get_data());
	EXPECT_EQ(p.get_box(), q.get_box());
	EXPECT_EQ(p.get_src_clipper(), q.get_src_clipper());
	// New data resets both.
	p.set_data(d.alpha);
	EXPECT_EQ(Coord2D(0, 0), p.get_hot());
	EXPECT_EQ(Rect(0, 0, 40, 30), p.get_src_clipper());
	p.remove_data();
	EXPECT_FALSE(p.has_data());
	EXPECT_EQ(Rect(0, 0, 40, 30), p.get_box());
}

TEST(Picture, DrawingFollowsTheHotPointAndClipper)
{
	Pic40x30 d;
	Picture p;
	p.set_data(d.opaque);
	p.set_hot(Coord2D(10, 5));
	p.set_src_clipper(Rect(10, 5, 20, 15));
	// Tile (-12, -6) .. (-4, 2) of the owner: owner (-10, -5) is picture (0, 0), outside the
	// clipper; owner (0, 0) is picture (10, 5), the clipper's corner, at buffer (12, 6).
	GuardedBuffer rb(16, 16, argb(0, 0, 0));
	p.blit(Rect(-12, -6, 4, 10), rb);
	EXPECT_EQ(0, rb.at(11, 6).r);
	EXPECT_EQ(11, rb.at(12, 6).r);
	EXPECT_EQ(6, rb.at(12, 6).g);
	EXPECT_EQ(0, rb.at(12, 5).r);
	EXPECT_EQ(14, rb.at(15, 6).r);
	// A box wholly outside the tile leaves the buffer untouched.
	GuardedBuffer far(16, 16, argb(0, 0, 0));
	p.blit(Rect(100, 100, 116, 116), far);
	p.blit_alpha(Rect(100, 100, 116, 116), far, 1.0f);
	p.blit_subpix(100.5f, 100.0f, Coord2D(16, 16), far);
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x) ASSERT_EQ(0, far.at(x, y).r);
	// blit_alpha of an opaque picture ignores the opacity; of an alpha picture it blends
	// through the sub-pixel routine, at the same place.
	GuardedBuffer op(16, 16, argb(0, 0, 0));
	p.blit_alpha(Rect(-12, -6, 4, 10), op, 0.25f);
	EXPECT_EQ(11, op.at(12, 6).r);
	p.set_data(d.alpha);
	p.set_hot(Coord2D(10, 5));
	GuardedBuffer al(16, 16, argb(0, 0, 0));
	p.blit_alpha(Rect(-12, -6, 4, 10), al, 0.5f);
	EXPECT_EQ((11 * 128 * 255) >> 16, al.at(12, 6).r);
	EXPECT_EQ((12 * 128 * 255) >> 16, al.at(13, 7).r);
	EXPECT_TRUE(al.guards_intact());
}
