// CoreGraphics stand-in: the matrix and its y-flip, clipping, images over raw pixels, strokes,
// text positions, flush reports and the recorded cursor.
#include "platform/coregraphics/CoreGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An RGBA bitmap with helpers to read pixels by (x, row from the top).
struct Bitmap {
	int w, h;
	std::vector<unsigned char> px;
	CGContextRef ctx;
	Bitmap(int width, int height, CGBitmapInfo info = kCGImageAlphaLast)
	: w(width)
	, h(height)
	, px(size_t(width) * size_t(height) * 4, 0)
	{
		ctx = CGBitmapContextCreate(px.data(), size_t(w), size_t(h), 8, size_t(w) * 4, nullptr, info);
	}
	~Bitmap() { CGContextRelease(ctx); }
	const unsigned char* at(int x, int row) const { return &px[(size_t(row) * size_t(w) + size_t(x)) * 4]; }
	bool painted(int x, int row) const { return at(x, row)[3] != 0 || at(x, row)[0] != 0 || at(x, row)[2] != 0; }
	// Pixels painted, as rows of '#' and '.', for readable failures.
	std::vector<std::string> picture() const
	{
		std::vector<std::string> rows;
		for (int r = 0; r < h; ++r) {
			std::string s;
			for (int x = 0; x < w; ++x) s += painted(x, r) ? '#' : '.';
			rows.push_back(s);
		}
		return rows;
	}
};

// A 256 by 256 tile in the rendering buffer's layout: blue, green, red, ignored byte; each pixel
// encodes its own position.
struct Tile {
	static const int N = 256;
	std::vector<uint32_t> words;
	CGDataProviderRef provider;
	CGImageRef image;
	Tile()
	: words(N * N)
	{
		for (int y = 0; y < N; ++y)
			for (int x = 0; x < N; ++x) words[size_t(y) * N + size_t(x)] = uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A;
		CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
		provider = CGDataProviderCreateWithData(nullptr, words.data(), words.size() * 4, nullptr);
		image = CGImageCreate(N, N, 8, 32, N * 4, space, kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst,
		                      provider, nullptr, false, kCGRenderingIntentDefault);
		CGColorSpaceRelease(space);
	}
	~Tile()
	{
		CGImageRelease(image);
		CGDataProviderRelease(provider);
	}
};

// Which tile pixel landed at window pixel (x, row): red = tile x, green = tile y, blue 0x5A.
bool tile_pixel_at(const Bitmap& b, int x, int row, int& tx, int& ty)
{
	const unsigned char* p = b.at(x, row);
	if (p[2] != 0x5A) return false;
	tx = p[0];
	ty = p[1];
	return true;
}

}  // namespace

TEST(CoreGraphics, FlippedMatrixPutsTheOriginAtTheTop)
{
	Bitmap b(10, 8);
	CGContextSetRGBFillColor(b.ctx, 1, 0, 0, 1);
	CGContextFillRect(b.ctx, CGRectMake(2, 1, 3, 2));  // y up: rows 5 and 6 from the top
	EXPECT_EQ((std::vector<std::string>{"..........", "..........", "..........", "..........", "..........",
	                                    "..###.....", "..###.....", ".........."}),
	          b.picture());
	std::fill(b.px.begin(), b.px.end(), 0);
	CGContextSaveGState(b.ctx);
	CGContextTranslateCTM(b.ctx, 0, 8);
	CGContextScaleCTM(b.ctx, 1, -1);  // y down from the top, as in a view's context
	CGContextFillRect(b.ctx, CGRectMake(2, 1, 3, 2));
	CGContextRestoreGState(b.ctx);
	EXPECT_EQ((std::vector<std::string>{"..........", "..###.....", "..###.....", "..........", "..........",
	                                    "..........", "..........", ".........."}),
	          b.picture());
	// Restored: the matrix is the identity again.
	const CGAffineTransform t = CGContextGetCTM(b.ctx);
	EXPECT_EQ(1, t.d);
	EXPECT_EQ(0, t.ty);
}

TEST(CoreGraphics, ClipIntersectsAndIsRestored)
{
	Bitmap b(10, 6);
	CGContextSetRGBFillColor(b.ctx, 0, 0, 1, 1);
	CGContextSaveGState(b.ctx);
	CGContextClipToRect(b.ctx, CGRectMake(1, 0, 6, 6));
	CGContextClipToRect(b.ctx, CGRectMake(4, 2, 10, 2));
	const CGRect box = CGContextGetClipBoundingBox(b.ctx);
	EXPECT_TRUE(CGRectEqualToRect(CGRectMake(4, 2, 3, 2), box));
	CGContextFillRect(b.ctx, CGRectMake(0, 0, 10, 6));
	CGContextRestoreGState(b.ctx);
	EXPECT_EQ((std::vector<std::string>{"..........", "..........", "....###...", "....###...", "..........",
	                                    ".........."}),
	          b.picture());
	// A disjoint clip leaves nothing to draw.
	CGContextSaveGState(b.ctx);
	CGContextClipToRect(b.ctx, CGRectMake(0, 0, 2, 2));
	CGContextClipToRect(b.ctx, CGRectMake(5, 5, 2, 2));
	EXPECT_TRUE(CGRectIsNull(CGContextGetClipBoundingBox(b.ctx)));
	CGContextFillRect(b.ctx, CGRectMake(0, 0, 10, 6));
	CGContextRestoreGState(b.ctx);
	EXPECT_FALSE(b.painted(0, 5));
}

// A tile shown in a view's flipped context: clipped to its part, flipped back, drawn at
// (x, -y - buffer height); its top-left pixel lands on the window pixel (x, y).
TEST(CoreGraphics, TileBlitIntoAFlippedViewContext)
{
	Tile tile;
	ASSERT_NE(nullptr, tile.image);
	Bitmap win(736, 617);
	// The view's context: origin at the top-left, y downwards.
	CGContextTranslateCTM(win.ctx, 0, 617);
	CGContextScaleCTM(win.ctx, 1, -1);
	CGContextSaveGState(win.ctx);
	CGContextClipToRect(win.ctx, CGRectMake(522, 276, 78, 24));
	CGContextScaleCTM(win.ctx, 1, -1);
	CGContextDrawImage(win.ctx, CGRectMake(522, -276 - 256, 256, 256), tile.image);
	CGContextRestoreGState(win.ctx);
	int tx = -1, ty = -1;
	ASSERT_TRUE(tile_pixel_at(win, 522, 276, tx, ty));
	EXPECT_EQ(0, tx);
	EXPECT_EQ(0, ty);
	ASSERT_TRUE(tile_pixel_at(win, 599, 299, tx, ty));
	EXPECT_EQ(77, tx);
	EXPECT_EQ(23, ty);
	for (const auto& outside : {std::make_pair(521, 276), std::make_pair(600, 276), std::make_pair(522, 275),
	                            std::make_pair(522, 300)})
		EXPECT_FALSE(win.painted(outside.first, outside.second)) << outside.first << "," << outside.second;
}

TEST(CoreGraphics, TileBlitIntoAPortContext)
{
	Tile tile;
	Bitmap win(736, 617, kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst);
	// y up from the bottom: bottom = 617 - 0 - 0; clip (0, 361, 256, 256), image at (0, 361).
	CGContextSaveGState(win.ctx);
	CGContextClipToRect(win.ctx, CGRectMake(0, 361, 256, 256));
	CGContextDrawImage(win.ctx, CGRectMake(0, 617 - 256, 256, 256), tile.image);
	CGContextRestoreGState(win.ctx);
	// This bitmap is blue, green, red, x in memory: red (tile x) is byte 2.
	const unsigned char* p = win.at(0, 0);
	EXPECT_EQ(0x5A, p[0]);
	EXPECT_EQ(0, p[1]);
	EXPECT_EQ(0, p[2]);
	p = win.at(255, 10);
	EXPECT_EQ(10, p[1]);
	EXPECT_EQ(255, p[2]);
	EXPECT_EQ(0, win.at(256, 0)[0]);
	EXPECT_EQ(0, win.at(0, 256)[0]);
}

TEST(CoreGraphics, ImageRefersToTheProvidersBytes)
{
	static int released = 0;
	std::vector<uint32_t> words(4, 0x00FF0000u);  // red: blue, green, red, x in memory
	CGDataProviderRef provider = CGDataProviderCreateWithData(
		nullptr, words.data(), 16, [](void*, const void*, size_t) { ++released; });
	// Too few bytes for 2 by 3 pixels: refused.
	EXPECT_EQ(nullptr, CGImageCreate(2, 3, 8, 32, 8, nullptr, kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst,
	                                 provider, nullptr, false, kCGRenderingIntentDefault));
	EXPECT_EQ(nullptr, CGImageCreate(2, 2, 8, 24, 8, nullptr, kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst,
	                                 provider, nullptr, false, kCGRenderingIntentDefault));
	CGImageRef image = CGImageCreate(2, 2, 8, 32, 8, nullptr, kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst,
	                                 provider, nullptr, false, kCGRenderingIntentDefault);
	ASSERT_NE(nullptr, image);
	CGDataProviderRelease(provider);
	EXPECT_EQ(0, released);  // the image keeps it
	words[0] = 0x000000FFu;  // changed after the image was made: blue
	Bitmap b(2, 2);
	CGContextDrawImage(b.ctx, CGRectMake(0, 0, 2, 2), image);
	EXPECT_EQ(255, b.at(0, 0)[2]);  // blue, from the changed word
	EXPECT_EQ(0, b.at(0, 0)[0]);
	EXPECT_EQ(255, b.at(1, 1)[0]);  // red
	CGImageRelease(image);
	EXPECT_EQ(1, released);
}

TEST(CoreGraphics, StrokesCoverOnePixelPerUnitOfWidth)
{
	Bitmap b(9, 7);
	CGContextSetRGBStrokeColor(b.ctx, 0, 0, 0, 1);
	CGContextSetLineWidth(b.ctx, 1);
	// A vertical line at x = 2 from y = 1 to 5: column 2, rows 7-5 to 7-1.
	CGContextMoveToPoint(b.ctx, 2, 1);
	CGContextAddLineToPoint(b.ctx, 2, 5);
	CGContextStrokePath(b.ctx);
	EXPECT_TRUE(CGContextIsPathEmpty(b.ctx));
	// A rectangle outline around (4, 1, 4, 4): its edges centred on the rectangle's sides.
	CGContextStrokeRect(b.ctx, CGRectMake(4, 1, 4, 4));
	EXPECT_EQ((std::vector<std::string>{".........", "....#####", "..#.#...#", "..#.#...#", "..#.#...#", "..#.#####",
	                                    "........."}),
	          b.picture());
}

TEST(CoreGraphics, FilledPathAndDiagonalStroke)
{
	Bitmap b(8, 8);
	CGContextSetRGBFillColor(b.ctx, 0, 0, 0, 1);
	CGContextMoveToPoint(b.ctx, 0, 0);
	CGContextAddLineToPoint(b.ctx, 8, 0);
	CGContextAddLineToPoint(b.ctx, 0, 8);
	CGContextClosePath(b.ctx);
	CGContextFillPath(b.ctx);
	// The lower-left half triangle: row r from the top has r (centres below the diagonal) pixels.
	const std::vector<std::string> pic = b.picture();
	for (int r = 0; r < 8; ++r) EXPECT_EQ(std::string(size_t(r), '#') + std::string(size_t(8 - r), '.'), pic[size_t(r)]);
	Bitmap d(8, 8);
	CGContextSetLineWidth(d.ctx, 1.5);
	CGContextMoveToPoint(d.ctx, 0, 8);
	CGContextAddLineToPoint(d.ctx, 8, 0);
	CGContextStrokePath(d.ctx);
	for (int i = 0; i < 8; ++i) EXPECT_TRUE(d.painted(i, i)) << i;  // on the diagonal
	EXPECT_FALSE(d.painted(7, 0));
	EXPECT_FALSE(d.painted(0, 7));
}

TEST(CoreGraphics, TextAdvancesThePositionAlsoWhenInvisible)
{
	Bitmap b(120, 40);
	CGContextSelectFont(b.ctx, "Arial", 24, kCGEncodingMacRoman);
	CGContextSetTextDrawingMode(b.ctx, kCGTextInvisible);
	CGContextSetTextPosition(b.ctx, 0, 0);
	CGContextShowText(b.ctx, "Hello", 5);
	const CGPoint p = CGContextGetTextPosition(b.ctx);
	EXPECT_DOUBLE_EQ(standin::cg::text_width("Hello", 5) * 2.0, p.x);
	EXPECT_EQ(0, p.y);
	for (int r = 0; r < 40; ++r)
		for (int x = 0; x < 120; ++x) ASSERT_FALSE(b.painted(x, r));
	// Drawn: ink above the baseline (y = 10, row 30) in a normal context...
	CGContextSetTextDrawingMode(b.ctx, kCGTextFill);
	CGContextSetRGBFillColor(b.ctx, 0, 0, 0, 1);
	CGContextShowTextAtPoint(b.ctx, 2, 10, "H", 1);
	int top = 40, bottom = -1;
	for (int r = 0; r < 40; ++r)
		for (int x = 0; x < 120; ++x)
			if (b.painted(x, r)) {
				top = std::min(top, r);
				bottom = std::max(bottom, r);
			}
	EXPECT_EQ(29, bottom);
	EXPECT_EQ(30 - standin::cg::text_ascent() * 2, top);
	// ...and mirrored below it in a flipped one, as on the Mac.
	Bitmap f(120, 40);
	CGContextTranslateCTM(f.ctx, 0, 40);
	CGContextScaleCTM(f.ctx, 1, -1);
	CGContextSelectFont(f.ctx, "Arial", 24, kCGEncodingMacRoman);
	CGContextShowTextAtPoint(f.ctx, 2, 10, "H", 1);
	int ftop = 40, fbottom = -1;
	for (int r = 0; r < 40; ++r)
		for (int x = 0; x < 120; ++x)
			if (f.painted(x, r)) {
				ftop = std::min(ftop, r);
				fbottom = std::max(fbottom, r);
			}
	EXPECT_EQ(10, ftop);
	EXPECT_EQ(10 + standin::cg::text_ascent() * 2 - 1, fbottom);
}

TEST(CoreGraphics, FlushReportsTheRectangleDrawnInto)
{
	struct Seen {
		int calls = 0;
		int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	} seen;
	Bitmap b(50, 40);
	standin::cg::set_flush_hook(
		b.ctx,
		[](void* data, int x0, int y0, int x1, int y1) {
			auto* s = static_cast<Seen*>(data);
			++s->calls;
			s->x0 = x0;
			s->y0 = y0;
			s->x1 = x1;
			s->y1 = y1;
		},
		&seen);
	CGContextFlush(b.ctx);
	EXPECT_EQ(0, seen.calls);  // nothing drawn yet
	CGContextFillRect(b.ctx, CGRectMake(3, 4, 5, 6));
	CGContextFillRect(b.ctx, CGRectMake(20, 30, 2, 2));
	CGContextFlush(b.ctx);
	EXPECT_EQ(1, seen.calls);
	EXPECT_EQ(3, seen.x0);
	EXPECT_EQ(40 - 32, seen.y0);
	EXPECT_EQ(22, seen.x1);
	EXPECT_EQ(40 - 4, seen.y1);
	CGContextFlush(b.ctx);
	EXPECT_EQ(1, seen.calls);
}

TEST(CoreGraphics, CursorCallsAreRecorded)
{
	standin::cg::reset_cursor_state();
	EXPECT_EQ(kCGErrorSuccess, CGSetLocalEventsSuppressionInterval(0.0));
	CGWarpMouseCursorPosition(CGPointMake(400, 300));
	standin::cg::set_cursor_position(CGPointMake(405, 298));  // the user moved
	CGWarpMouseCursorPosition(CGPointMake(400, 300));
	standin::cg::hide_cursor();
	standin::cg::hide_cursor();
	standin::cg::show_cursor();
	standin::cg::CursorState s = standin::cg::get_cursor_state();
	EXPECT_EQ(0.0, s.suppression_interval);
	ASSERT_EQ(2u, s.warps.size());
	EXPECT_EQ(400, s.warps[1].x);
	EXPECT_EQ(300, s.position.y);
	EXPECT_EQ(1, s.hide_level);
	standin::cg::show_cursor();
	standin::cg::show_cursor();  // never below visible
	EXPECT_EQ(0, standin::cg::get_cursor_state().hide_level);
	const CGRect screen = CGDisplayBounds(CGMainDisplayID());
	EXPECT_GT(screen.size.width, 0);
	standin::cg::reset_cursor_state();
}
