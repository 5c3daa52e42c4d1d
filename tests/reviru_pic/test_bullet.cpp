// The anti-aliased brush (patterns, dot placement, the scrolling window, both kinds of
// target) and the rectangle outline.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/Bullet.h"
#include "lib/reviru/OutlineRect.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace reviru;
using pic_test::argb;
using pic_test::GuardedBuffer;

TEST(Bullet, RoundPatternsAndDotPlacement)
{
	Bullet b;
	b.set_max_size(2, 2);
	b.set_pattern_round(1.0f, 4);
	EXPECT_EQ(16, b.get_nbr_patterns());
	EXPECT_EQ(Coord2D(3, 3), b.get_buf_size());
	std::vector<uint8_t> target(20 * 20, 0);
	b.draw_start(target.data(), 20, 20, 255);
	b.draw(5.3f, 7.8f);  // offset (1/4, 3/4): pattern 3 x 4 + 1
	EXPECT_EQ(Coord2D(4, 6), b.get_buf_pos());
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x) EXPECT_EQ(b.get_pattern(13, x, y), b.get_buf(x, y)) << x << "," << y;
	b.draw_end();
	EXPECT_EQ((b.get_pattern(13, 1, 1) * 255) >> 8, target[7 * 20 + 5]);

	// Discs of radius 1.5 in a 4 x 4 dot: full in the middle, empty in the corners (and, at
	// offset 0, in the last row and column); each step moves the disc by 1/n pixel.
	Bullet c;
	c.set_max_size(4, 4);
	c.set_pattern_round(1.5f, 4);
	EXPECT_EQ(255, c.get_pattern(0, 1, 1));
	EXPECT_EQ(255, c.get_pattern(0, 2, 2));
	EXPECT_EQ(0, c.get_pattern(0, 0, 0));
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ(0, c.get_pattern(0, 4, i));
		EXPECT_EQ(0, c.get_pattern(0, i, 4));
	}
	const auto centroid = [&c](int index, bool horizontal) {
		double sum = 0;
		double moment = 0;
		for (int y = 0; y < 5; ++y) {
			for (int x = 0; x < 5; ++x) {
				sum += c.get_pattern(index, x, y);
				moment += c.get_pattern(index, x, y) * (horizontal ? x : y);
			}
		}
		return moment / sum;
	};
	for (int a = 0; a < 4; ++a) {
		for (int b2 = 0; b2 < 4; ++b2) {
			for (int y = 0; y < 5; ++y)
				for (int x = 0; x < 5; ++x) EXPECT_EQ(c.get_pattern(a * 4 + b2, x, y), c.get_pattern(b2 * 4 + a, y, x));
			EXPECT_NEAR(centroid(0, true) + b2 * 0.25, centroid(a * 4 + b2, true), 0.05) << a << "," << b2;
			EXPECT_NEAR(centroid(0, false) + a * 0.25, centroid(a * 4 + b2, false), 0.05) << a << "," << b2;
		}
	}
}

TEST(Bullet, GaussianAndSquarePatterns)
{
	Bullet g;
	g.set_max_size(20, 20);
	g.set_pattern_gaussian(10.0f);
	EXPECT_EQ(1, g.get_nbr_patterns());
	EXPECT_EQ(255, g.get_pattern(0, 10, 10));
	EXPECT_EQ(12, g.get_pattern(0, 0, 10));
	EXPECT_EQ(12, g.get_pattern(0, 10, 0));
	for (int i = 0; i <= 20; ++i) {
		EXPECT_EQ(0, g.get_pattern(0, 20, i));
		EXPECT_EQ(0, g.get_pattern(0, i, 20));
	}
	// Square after gaussian: the last row and column hold nothing of the old pattern.
	g.set_max_size(3, 2);
	g.set_pattern_square();
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 4; ++x) EXPECT_EQ((x < 3 && y < 2) ? 255 : 0, g.get_pattern(0, x, y)) << x << "," << y;
}

TEST(Bullet, LineDotsAndTargets)
{
	// A 1 x 1 square dot marks target pixel (floor(x) - 1, floor(y) - 1).
	Bullet b;
	b.set_max_size(1, 1);
	b.set_pattern_square();
	std::vector<uint8_t> level(6 * 6, 0);
	b.draw_start(level.data(), 6, 6, 255);
	b.draw_line(1, 1, 4, 5);  // dots at t = 0, 0.2, ..., 1
	b.draw_end();
	std::string marks;
	for (int y = 0; y < 6; ++y) {
		for (int x = 0; x < 6; ++x) marks += level[size_t(y * 6 + x)] ? '#' : '.';
		marks += '/';
	}
	EXPECT_EQ("#...../.#..../.#..../..#.../...#../....../", marks);

	std::vector<uint8_t> single(4, 0);
	b.draw_start(single.data(), 2, 2, 255);
	b.draw_line(1.5f, 1.5f, 1.5f, 1.5f);
	b.draw_end();
	EXPECT_EQ((std::vector<uint8_t>{254, 0, 0, 0}), single);  // (255 * 255) >> 8

	// Level target: max(target, (v * level) >> 8).
	std::vector<uint8_t> lv = {100, 200};
	b.draw_start(lv.data(), 2, 1, 128);
	b.draw(1, 1);
	b.draw(2, 1);
	b.draw_end();
	EXPECT_EQ((std::vector<uint8_t>{127, 200}), lv);

	// Colour target: d + (((c - d) * alpha * v) >> 16), fourth byte kept.
	std::vector<AlphaRGB> img(1, argb(0, 0, 200, 0x99));
	b.draw_start(img.data(), 1, 1, argb(255, 10, 0, 255));
	b.draw(1, 1);
	b.draw_end();
	EXPECT_EQ(253, img[0].r);
	EXPECT_EQ((10 * 65025) >> 16, img[0].g);
	EXPECT_EQ(200 + ((-200 * 65025) >> 16), img[0].b);
	EXPECT_EQ(0x99, img[0].a);
}

TEST(Bullet, ScrollingWindowWritesWhatSeparateDotsWould)
{
	// Each dot stamped in a pass of its own gives the reference: a level target keeps the
	// maximum, so one pass over a whole line must give the same bytes.
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> pos(-6.0f, 38.0f);
	for (int round = 0; round < 40; ++round) {
		Bullet b;
		b.set_max_size(5, 4);
		if (round % 2 == 0)
			b.set_pattern_round(2.2f, 4);
		else
			b.set_pattern_gaussian(2.5f);
		const float x1 = pos(rng), y1 = pos(rng), x2 = pos(rng), y2 = pos(rng);
		std::vector<uint8_t> line(32 * 32, 0);
		b.draw_start(line.data(), 32, 32, 200);
		b.draw_line(x1, y1, x2, y2);
		b.draw(x2 + 7.5f, y2 - 9.25f);  // a jump: the window hands over what it holds
		b.draw_end();

		std::vector<uint8_t> ref(32 * 32, 0);
		const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
		const int m = int(std::ceil(len));
		for (int i = 0; i <= m; ++i) {
			const float t = float(i) / float(m);
			b.draw_start(ref.data(), 32, 32, 200);
			b.draw((1 - t) * x1 + t * x2, y1 * (1 - t) + y2 * t);
			b.draw_end();
		}
		b.draw_start(ref.data(), 32, 32, 200);
		b.draw(x2 + 7.5f, y2 - 9.25f);
		b.draw_end();
		EXPECT_EQ(ref, line) << round;
	}
}

TEST(Bullet, DotsPartlyOutsideWriteOnlyInside)
{
	Bullet b;
	b.set_max_size(6, 6);
	b.set_pattern_square();
	GuardedBuffer rb(4, 4, argb(0, 0, 0));
	for (const float x : {-2.0f, 0.5f, 3.0f, 6.0f}) {
		for (const float y : {-3.0f, 2.0f, 5.5f}) {
			b.draw_start(rb.get_data_ptr(), 4, 4, argb(255, 255, 255, 255));
			b.draw(x, y);
			b.draw_end();
			EXPECT_TRUE(rb.guards_intact()) << x << "," << y;
		}
	}
	std::vector<uint8_t> t(4 * 4, 0);
	b.draw_start(t.data(), 4, 4, 255);
	b.draw(3.0f, 3.0f);  // window at (2, 2): 6 x 6 square from there
	b.draw_end();
	EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 254, 254, 0, 0, 254, 254}), t);
}

TEST(OutlineRect, EdgesInsideTheBuffer)
{
	struct Row {
		Rect r;
		const char* expected;  // 8 x 6 buffer, rows separated by '/'
	};
	const Row rows[] = {
		{Rect(2, 3, 6, 5), "......../......../......../..####../..####../......../"},
		{Rect(1, 1, 4, 5), "......../.###..../.#.#..../.#.#..../.###..../......../"},
		{Rect(-10, 5, -5, 20), "......../......../......../......../......../......../"},
		{Rect(-3, 2, 20, 4), "......../......../########/########/......../......../"},
		{Rect(-3, -2, 3, 3), "..#...../..#...../###...../......../......../......../"},
	};
	for (const Row& r : rows) {
		GuardedBuffer rb(8, 6, argb(0, 0, 0, 0));
		OutlineRect o;
		o.set_color(argb(1, 2, 3, 4));
		o.draw(rb, r.r);
		std::string s;
		for (int y = 0; y < 6; ++y) {
			for (int x = 0; x < 8; ++x) {
				const AlphaRGB& c = rb.at(x, y);
				s += (c.r == 1 && c.g == 2 && c.b == 3 && c.a == 4) ? '#' : '.';
			}
			s += '/';
		}
		EXPECT_EQ(r.expected, s) << r.r.x1 << "," << r.r.y1 << "," << r.r.x2 << "," << r.r.y2;
		EXPECT_TRUE(rb.guards_intact());
	}
}
