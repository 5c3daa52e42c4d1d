/*
 * Blends glyphs from a coverage mask into the rendering buffer in a single colour. The constructor
 * feeds the mask's bottom row to build_char_list, and blit_char clips a glyph before mixing it
 * pixel by pixel.
 */
#include "lib/reviru/UnicolorFont.h"

#include "lib/reviru/RenderingBufferInterface.h"

namespace reviru {

// The mask is kept by pointer, not copied, so it must outlive the font.
UnicolorFont::UnicolorFont(const Coord2D& size, const uint8_t* mask)
: FontInterface(size)
, _mask(mask)
{
	const long marker_row = long(size.y - 1) * size.x;
	build_char_list([this, marker_row](int x) { return int(_mask[marker_row + x]); });
}

void UnicolorFont::blit_char(const Rect& src_rect, const Coord2D& dst_pos, RenderingBufferInterface& rb, long colour) const
{
	Rect src = src_rect;
	Coord2D dst = dst_pos;
	if (!clip_char(src, dst, rb)) {
		return;
	}
	const int k_r = int((colour >> 16) & 255);
	const int k_g = int((colour >> 8) & 255);
	const int k_b = int(colour & 255);
	const int pic_w = get_pic_size().x;
	const int buf_w = rb.get_size().x;
	AlphaRGB* dst_row = rb.get_data_ptr() + long(dst.y) * buf_w + dst.x;
	const uint8_t* src_row = _mask + long(src.y1) * pic_w + src.x1;
	for (int y = src.y1; y < src.y2; ++y) {
		for (int x = 0; x < src.x2 - src.x1; ++x) {
			const int m = src_row[x];
			AlphaRGB& d = dst_row[x];
			// Moves the channel m/256 of the way to the colour: 100 towards 200 with m = 128 gives
			// 150. Full coverage can stop one short, as 0 towards 255 gives 254.
			d.b = uint8_t(d.b + (((k_b - d.b) * m) >> 8));
			d.g = uint8_t(d.g + (((k_g - d.g) * m) >> 8));
			d.r = uint8_t(d.r + (((k_r - d.r) * m) >> 8));
		}
		dst_row += buf_w;
		src_row += pic_w;
	}
}

}  // namespace reviru
