// The cursor manager's hiding and warping around captures, and the tile buffer's blit into a
// composited view's flipped context and into a port's context.
#include "MacTestKit.h"
#include "sys/LogCapture.h"

#include "lib/reviru/reviru_mac/CursorManager.h"
#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"

#include <gtest/gtest.h>

#include <vector>

using reviru::Coord2D;
using reviru::CursorManager;
using reviru::MouseCapture;
using reviru::RenderingBufferMachO;

namespace {

class CursorManagerTest : public ::testing::Test {
protected:
	void SetUp() override { standin::cg::reset_cursor_state(); }
	void TearDown() override { standin::cg::reset_cursor_state(); }

	static standin::cg::CursorState cursor() { return standin::cg::get_cursor_state(); }
};

TEST_F(CursorManagerTest, RelativeCaptureReportsTheMotionAndHoldsTheCursor)
{
	CursorManager mgr;
	EXPECT_EQ(0.0, cursor().suppression_interval);
	mgr.set_mouse_location(Coord2D(400, 300));
	mgr.capture(MouseCapture::TrackingType_RELATIVE);
	EXPECT_TRUE(mgr.is_mouse_captured());
	EXPECT_EQ(1, cursor().hide_level);

	mgr.set_mouse_location(Coord2D(405, 298));
	EXPECT_EQ(Coord2D(5, -2), mgr.get_delta_mouse_move());
	ASSERT_EQ(1u, cursor().warps.size());
	EXPECT_EQ(400, cursor().warps[0].x);
	EXPECT_EQ(300, cursor().warps[0].y);
	EXPECT_EQ(Coord2D(400, 300), mgr.get_mouse_location());
	// The next event counts from the held point again.
	mgr.set_mouse_location(Coord2D(397, 301));
	EXPECT_EQ(Coord2D(-3, 1), mgr.get_delta_mouse_move());

	mgr.release();
	EXPECT_FALSE(mgr.is_mouse_captured());
	EXPECT_EQ(0, cursor().hide_level);
	EXPECT_EQ(400, cursor().position.x);
	EXPECT_EQ(300, cursor().position.y);
}

TEST_F(CursorManagerTest, PlainCaptureNeitherHidesNorWarps)
{
	CursorManager mgr;
	mgr.set_mouse_location(Coord2D(10, 10));
	mgr.capture(MouseCapture::TrackingType_PLAIN);
	EXPECT_TRUE(mgr.is_mouse_captured());
	EXPECT_EQ(0, cursor().hide_level);
	mgr.set_mouse_location(Coord2D(50, 60));
	mgr.release();
	EXPECT_FALSE(mgr.is_mouse_captured());
	EXPECT_TRUE(cursor().warps.empty());
	EXPECT_EQ(Coord2D(50, 60), mgr.get_mouse_location());
}

TEST_F(CursorManagerTest, HiddenCaptureHidesWithoutHoldingTheCursor)
{
	CursorManager mgr;
	mgr.set_mouse_location(Coord2D(10, 10));
	mgr.capture(MouseCapture::TrackingType_HIDDEN);
	EXPECT_EQ(1, cursor().hide_level);
	mgr.set_mouse_location(Coord2D(30, 10));
	mgr.release();
	EXPECT_EQ(0, cursor().hide_level);
	EXPECT_TRUE(cursor().warps.empty());
}

TEST_F(CursorManagerTest, ReleaseAtAPlacePutsTheCursorThere)
{
	CursorManager mgr;
	mgr.set_mouse_location(Coord2D(400, 300));
	mgr.capture(MouseCapture::TrackingType_RELATIVE);
	mgr.release(Coord2D(10, 20));
	ASSERT_EQ(1u, cursor().warps.size());
	EXPECT_EQ(10, cursor().warps[0].x);
	EXPECT_EQ(20, cursor().warps[0].y);
	EXPECT_EQ(Coord2D(10, 20), mgr.get_mouse_location());
	EXPECT_EQ(0, cursor().hide_level);
}

// A capture taken again during a capture (a press whose release never came, another control
// taking over) must not leave the cursor hidden once the last capture ends.
TEST_F(CursorManagerTest, CaptureTakenAgainShowsTheCursorAfterOneRelease)
{
	CursorManager mgr;
	mgr.set_mouse_location(Coord2D(100, 100));
	mgr.capture(MouseCapture::TrackingType_HIDDEN);
	mgr.capture(MouseCapture::TrackingType_RELATIVE);
	mgr.capture(MouseCapture::TrackingType_RELATIVE);
	EXPECT_EQ(1, cursor().hide_level);
	mgr.release();
	EXPECT_EQ(0, cursor().hide_level);
	// A release with no capture in force changes nothing.
	mgr.release();
	EXPECT_EQ(0, cursor().hide_level);
	EXPECT_EQ(1u, cursor().warps.size());
}

TEST_F(CursorManagerTest, DestructorEndsACaptureInForce)
{
	{
		CursorManager mgr;
		mgr.set_mouse_location(Coord2D(200, 150));
		mgr.capture(MouseCapture::TrackingType_RELATIVE);
		mgr.set_mouse_location(Coord2D(260, 150));
		EXPECT_EQ(1, cursor().hide_level);
	}
	EXPECT_EQ(0, cursor().hide_level);
	EXPECT_EQ(200, cursor().position.x);
}

// Buffer --------------------------------------------------------------------------------------

const int WIN_W = 736;
const int WIN_H = 617;

// A window-sized RGBA bitmap, the top row first, 0 everywhere.
struct Surface {
	std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(WIN_W) * WIN_H * 4, 0);
	CGContextRef ctx = nullptr;

	Surface()
	{
		ctx = CGBitmapContextCreate(rgba.data(), WIN_W, WIN_H, 8, WIN_W * 4, nullptr, kCGImageAlphaLast);
	}
	~Surface() { CGContextRelease(ctx); }
	// As a composited view lends it: origin at the top-left, y down.
	void flip()
	{
		CGContextTranslateCTM(ctx, 0, WIN_H);
		CGContextScaleCTM(ctx, 1, -1);
	}
	const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * WIN_W + size_t(x)) * 4]; }
};

// Tile pixel (i, j) gets red i, green j, blue 77.
void fill_pattern(RenderingBufferMachO& buf)
{
	reviru::AlphaRGB* p = buf.get_data_ptr();
	for (int j = 0; j < buf.get_size().y; ++j) {
		for (int i = 0; i < buf.get_size().x; ++i) {
			reviru::AlphaRGB& c = p[j * buf.get_size().x + i];
			c.r = uint8_t(i);
			c.g = uint8_t(j);
			c.b = 77;
			c.a = 0;  // ignored by the screen
		}
	}
}

// Counts the pixels of the surface that differ from what a tile blitted at origin with the
// given shown size should leave: the pattern inside, untouched (0) outside.
int count_wrong(const Surface& s, int ox, int oy, int w, int h)
{
	int wrong = 0;
	for (int y = 0; y < WIN_H; ++y) {
		for (int x = 0; x < WIN_W; ++x) {
			const unsigned char* p = s.at(x, y);
			const bool inside = (ox <= x && x < ox + w && oy <= y && y < oy + h);
			if (inside) {
				wrong += (p[0] != x - ox || p[1] != y - oy || p[2] != 77 || p[3] != 255) ? 1 : 0;
			} else {
				wrong += (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0) ? 1 : 0;
			}
		}
	}
	return wrong;
}

TEST(RenderingBufferMachO, CompositedBlitPutsTheTileOnItsWindowPixelsOnly)
{
	RenderingBufferMachO buf(Coord2D(256, 256));
	fill_pattern(buf);
	Surface s;
	s.flip();
	buf.set_composited(true);
	buf.set_context(s.ctx);
	buf.blit(Coord2D(522, 276), Coord2D(78, 24));
	EXPECT_EQ(0, count_wrong(s, 522, 276, 78, 24));
	// The context's state is as it was: a second blit elsewhere lands right too.
	buf.blit(Coord2D(0, 0), Coord2D(256, 256));
	EXPECT_EQ(255, s.at(255, 255)[0]);
	EXPECT_EQ(255, s.at(255, 255)[1]);
	EXPECT_EQ(0, s.at(256, 0)[3]);
}

TEST(RenderingBufferMachO, PortBlitCountsFromTheBottomWithTheOffset)
{
	RenderingBufferMachO buf(Coord2D(256, 256));
	fill_pattern(buf);
	{
		Surface s;
		buf.set_composited(false);
		buf.set_bounds(WIN_W, WIN_H);
		buf.set_offset(0, 0);
		buf.set_context(s.ctx);
		buf.blit(Coord2D(0, 0), Coord2D(256, 256));
		EXPECT_EQ(0, count_wrong(s, 0, 0, 256, 256));
		buf.set_context(nullptr);
	}
	{
		// The plug-in area 5 pixels right of and 22 below the port's corner.
		Surface s;
		buf.set_offset(5, 22);
		buf.set_context(s.ctx);
		buf.blit(Coord2D(512, 512), Coord2D(224, 105 - 22));
		EXPECT_EQ(0, count_wrong(s, 517, 534, 224 - 5, 83));
		buf.set_context(nullptr);
	}
}

TEST(RenderingBufferMachO, BlitWithoutAContextLogsAndDrawsNothing)
{
	sys_test::LogCapture log;
	RenderingBufferMachO buf(Coord2D(256, 256));
	buf.blit(Coord2D(0, 0), Coord2D(10, 10));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_ERROR, "### ERROR : RenderingBufferMachO::blit () : _context_ref == 0"));
}

// The image refers to the tile's memory: what is drawn after one blit shows at the next.
TEST(RenderingBufferMachO, ImageReadsTheTileMemoryItself)
{
	RenderingBufferMachO buf(Coord2D(256, 256));
	Surface s;
	s.flip();
	buf.set_composited(true);
	buf.set_context(s.ctx);
	buf.blit(Coord2D(0, 0), Coord2D(4, 4));
	EXPECT_EQ(0, s.at(1, 1)[0]);
	buf.get_data_ptr()[256 + 1].r = 200;
	buf.blit(Coord2D(0, 0), Coord2D(4, 4));
	EXPECT_EQ(200, s.at(1, 1)[0]);
	EXPECT_EQ(255, s.at(1, 1)[3]);
}

}  // namespace
