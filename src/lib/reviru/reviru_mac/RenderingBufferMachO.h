// The window's 256 by 256 tile on the Mac: pixels in memory that the layout trees draw into,
// shown a tile at a time in the window through CoreGraphics, in a composited window (the
// drawing view's flipped context) as in a non-composited one (a context on the window's port).
//
// Pixels are 32-bit words whose bytes lie in memory as blue, green, red and one ignored byte:
// CoreGraphics' little-endian 32-bit layout with the first component skipped (0x2006), which is
// the toolkit's AlphaRGB. Main thread only.
#pragma once

#include "lib/reviru/RenderingBufferInterface.h"

#include "platform/coregraphics/CoreGraphics.h"

#include <vector>

namespace reviru {

class RenderingBufferMachO : public RenderingBufferInterface {
public:
	static const CGBitmapInfo BITMAP_INFO = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;

	// All pixels 0. A failure to make the colour space or the data provider is logged; every
	// blit then draws nothing.
	explicit RenderingBufferMachO(const Coord2D& size);
	~RenderingBufferMachO() override;
	RenderingBufferMachO(const RenderingBufferMachO&) = delete;
	RenderingBufferMachO& operator=(const RenderingBufferMachO&) = delete;

	AlphaRGB* get_data_ptr() override { return _pixels.data(); }
	// Shows the tile's top-left size.x by size.y pixels with pixel (0, 0) on window pixel pos,
	// through the context lent for the paint; without one it logs and draws nothing.
	void blit(const Coord2D& pos, const Coord2D& size) override;

	// Lent by the window for one paint; null afterwards.
	void set_context(CGContextRef context) { _context_ref = context; }
	CGContextRef get_context() const { return _context_ref; }
	void set_composited(bool flag) { _composited_flag = flag; }
	bool is_composited() const { return _composited_flag; }
	// Position of the plug-in area in the port (not composited).
	void set_offset(int x, int y)
	{
		_offset_x = x;
		_offset_y = y;
	}
	void get_offset(int& x, int& y) const
	{
		x = _offset_x;
		y = _offset_y;
	}
	// Width and height of the area drawn into (not composited).
	void set_bounds(int width, int height)
	{
		_bounds_w = width;
		_bounds_h = height;
	}
	void get_bounds(int& width, int& height) const
	{
		width = _bounds_w;
		height = _bounds_h;
	}

private:
	std::vector<AlphaRGB> _pixels;
	CGContextRef _context_ref = nullptr;
	CGColorSpaceRef _color_space_ref = nullptr;
	CGDataProviderRef _provider_ref = nullptr;
	bool _composited_flag = false;
	int _offset_x = 0;
	int _offset_y = 0;
	int _bounds_w = -1;
	int _bounds_h = -1;
};

}  // namespace reviru
