/*
 * Cuts characters out of one picture and blends them into the buffer through a palette. The
 * constructor has the characters located from the picture's last row; blit_char() then clips a
 * character's rectangle and mixes it in pixel by pixel.
 */
#include "lib/reviru/MulticolorFont.h"

#include "lib/reviru/RenderingBufferInterface.h"

namespace reviru {

MulticolorFont::MulticolorFont(const Coord2D& size, const AlphaP* pixels, const AlphaRGB* palette)
: FontInterface(size)
, _pixels(pixels)
, _palette(palette)
{
	// Only the palette index marks the cells, not the alpha byte.
	const long marker_row = long(size.y - 1) * size.x;
	// Called from the body because the lambda reads _pixels, which is not yet set while the base
	// is constructed.
	build_char_list([this, marker_row](int x) { return int(_pixels[marker_row + x].p); });
}

void MulticolorFont::blit_char(const Rect& src_rect, const Coord2D& dst_pos, RenderingBufferInterface& rb, long) const
{
	Rect src = src_rect;
	Coord2D dst = dst_pos;
	if (!clip_char(src, dst, rb)) {
		return;
	}
	const int pic_w = get_pic_size().x;
	const int buf_w = rb.get_size().x;
	AlphaRGB* dst_row = rb.get_data_ptr() + long(dst.y) * buf_w + dst.x;
	const AlphaP* src_row = _pixels + long(src.y1) * pic_w + src.x1;
	for (int y = src.y1; y < src.y2; ++y) {
		for (int x = 0; x < src.x2 - src.x1; ++x) {
			const AlphaRGB& p = _palette[src_row[x].p];
			// Turns transparency into weight: alpha 127 gives 128, so blue 200 over 100 becomes
			// 100 + (100 * 128 >> 8) = 150.
			const int o = 255 - src_row[x].a;
			AlphaRGB& d = dst_row[x];
			d.b = uint8_t(d.b + (((p.b - d.b) * o) >> 8));
			d.g = uint8_t(d.g + (((p.g - d.g) * o) >> 8));
			d.r = uint8_t(d.r + (((p.r - d.r) * o) >> 8));
		}
		dst_row += buf_w;
		src_row += pic_w;
	}
}

}  // namespace reviru
