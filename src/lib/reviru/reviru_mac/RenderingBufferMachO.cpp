/*
 * Draws a block of pixels in memory into a CoreGraphics context, through an image made anew for
 * each blit. The provider reads the pixels in place and does not own them, so they must not be
 * reallocated while it is in use.
 */
#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"

#include "lib/quarnel/odbg/Log.h"

namespace reviru {

// A negative side counts as 0, since its cast to size_t would wrap around to a huge count.
RenderingBufferMachO::RenderingBufferMachO(const Coord2D& size)
: RenderingBufferInterface(size)
, _pixels(size_t(size.x > 0 ? size.x : 0) * size_t(size.y > 0 ? size.y : 0))
{
	_color_space_ref = CGColorSpaceCreateDeviceRGB();
	if (_color_space_ref == nullptr) {
		QLOG_ERROR("### ERROR : RenderingBufferMachO::RenderingBufferMachO () : _color_space_ref == 0");
	}
	const size_t nbr_bytes = (_pixels.size() * sizeof(AlphaRGB)) & ~size_t(3);
	_provider_ref = CGDataProviderCreateWithData(nullptr, _pixels.data(), nbr_bytes, nullptr);
	if (_provider_ref == nullptr) {
		QLOG_ERROR("### ERROR : RenderingBufferMachO::RenderingBufferMachO () : _provider_ref == 0");
	}
}

RenderingBufferMachO::~RenderingBufferMachO()
{
	if (_color_space_ref != nullptr) {
		CGColorSpaceRelease(_color_space_ref);
	}
	if (_provider_ref != nullptr) {
		CGDataProviderRelease(_provider_ref);
	}
}

void RenderingBufferMachO::blit(const Coord2D& pos, const Coord2D& size)
{
	const Coord2D& buf_size = get_size();
	CGImageRef image_ref = nullptr;
	if (_provider_ref != nullptr && _color_space_ref != nullptr && buf_size.x > 0 && buf_size.y > 0) {
		image_ref = CGImageCreate(size_t(buf_size.x), size_t(buf_size.y), 8, 32, size_t(buf_size.x) * 4,
		                          _color_space_ref, BITMAP_INFO, _provider_ref, nullptr, false,
		                          kCGRenderingIntentDefault);
	}
	if (image_ref == nullptr) {
		QLOG_ERROR("### ERROR : RenderingBufferMachO::blit () : image_ref == 0");
	}
	if (_context_ref == nullptr) {
		QLOG_ERROR("### ERROR : RenderingBufferMachO::blit () : _context_ref == 0");
	}
	if (image_ref == nullptr || _context_ref == nullptr) {
		if (image_ref != nullptr) {
			CGImageRelease(image_ref);
		}
		return;
	}

	// Keeps the clip and the flip of this tile from adding up with those of the next one.
	CGContextSaveGState(_context_ref);
	if (_composited_flag) {
		// The view's context has its origin at the top-left and y pointing down: flip it back
		// so the image stands the right way up.
		CGContextClipToRect(_context_ref, CGRectMake(pos.x, pos.y, size.x, size.y));
		CGContextScaleCTM(_context_ref, 1, -1);
		// After the flip y is negated: with pos.y 10 and a buffer 64 high the image spans -74 to
		// -10, which is 10 to 74 in the view. The whole buffer is drawn; the clip cuts it to the
		// tile.
		CGContextDrawImage(_context_ref, CGRectMake(pos.x, -pos.y - buf_size.y, buf_size.x, buf_size.y), image_ref);
	} else {
		// The port's context has its origin at the bottom-left and y pointing up.
		const CGFloat bottom = CGFloat(_bounds_h) - pos.y - _offset_y;
		// Here bottom is the tile's upper edge, measured up from the port's lower edge. With
		// height 400, pos.y 10 and no offset it is 390; a tile 20 high is clipped to 370-390.
		CGContextClipToRect(_context_ref, CGRectMake(pos.x + _offset_x, bottom - size.y, size.x, size.y));
		CGContextDrawImage(_context_ref, CGRectMake(pos.x + _offset_x, bottom - buf_size.y, buf_size.x, buf_size.y),
		                   image_ref);
	}
	CGContextRestoreGState(_context_ref);
	CGImageRelease(image_ref);
}

}  // namespace reviru
