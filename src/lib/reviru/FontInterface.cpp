/*
 * Draws a line of text from a bitmap font, working in frame coordinates and cutting each glyph to
 * what the frame and the buffer both show. print places the glyphs and hands the visible part of
 * each to the font's own blit_char; clip_char limits a source rectangle and its destination to the
 * glyph rows and the buffer.
 */
#include "lib/reviru/FontInterface.h"

#include "lib/reviru/RenderingBufferInterface.h"
#include "lib/reviru/TextFrame.h"

#include <algorithm>

namespace reviru {

FontInterface::FontInterface(const Coord2D& pic_size)
: _pic_size(pic_size)
, _glyph_height(pic_size.y - 1)
{
}

void FontInterface::print(const Rect& r, RenderingBufferInterface& rb, const TextFrame& tf) const
{
	const int64_t frame_w = tf.get_size().x;
	const int64_t frame_h = tf.get_size().y;
	const int64_t col_beg = std::max<int64_t>(r.x1, 0);
	const int64_t col_end = std::min<int64_t>(frame_w, r.x2);
	const int64_t row_beg = std::max<int64_t>(r.y1, 0);
	const int64_t row_end = std::min<int64_t>({int64_t(_glyph_height), frame_h, int64_t(r.y2)});
	if (col_end <= col_beg || row_end <= row_beg) {
		return;
	}

	const std::string& text = tf.get_mapped_text();
	const size_t nbr_cells = _char_list.size();
	// 64-bit positions: a long text of wide glyphs must not wrap.
	int64_t x0 = 0;
	if (tf.get_justification() != TextFrame::Justification_LEFT) {
		int64_t text_w = 0;
		for (const char ch : text) {
			// Through unsigned char, since a plain char may be negative and would turn into a huge
			// index.
			const size_t c = static_cast<unsigned char>(ch);
			if (c < nbr_cells) {
				text_w += _char_list[c].width;
			}
		}
		// Text wider than the frame gives a negative start: centred, 130 columns in a frame of 100
		// start at -15 and lose 15 on each side.
		x0 = frame_w - text_w;
		if (tf.get_justification() == TextFrame::Justification_CENTER) {
			x0 /= 2;
		}
	}

	const int64_t vis_l = col_beg - r.x1;
	const int64_t vis_r = col_end - r.x1;
	const int dst_y = std::max(-r.y1, 0);
	const long colour = tf.get_font_color();
	// From here on positions are buffer pixels. With x0 = 5 and r.x1 = 10 the pen starts at -5, so
	// a glyph 8 wide loses 5 columns and its last 3 land at pixel 0.
	int64_t pen = x0 - r.x1;
	for (const char ch : text) {
		const size_t c = static_cast<unsigned char>(ch);
		// Skipped without moving the pen, matching the width sum above, so justification stays
		// exact.
		if (c >= nbr_cells) {
			continue;
		}
		const int64_t w = _char_list[c].width;
		const int64_t sx = _char_list[c].start;
		const int64_t cut_l = std::max<int64_t>(0, vis_l - pen);
		const int64_t cut_r = std::max<int64_t>(0, pen + w - vis_r);
		if (w > cut_l + cut_r) {
			const Rect src(int32_t(sx + cut_l), int32_t(row_beg), int32_t(sx + w - cut_r), int32_t(row_end));
			blit_char(src, Coord2D(int32_t(pen + cut_l), dst_y), rb, colour);
		}
		pen += w;
	}
}

bool FontInterface::clip_char(Rect& src, Coord2D& dst, const RenderingBufferInterface& rb) const
{
	const Coord2D& buf = rb.get_size();
	// Moving one corner moves the other by the same amount, so the remaining pixels keep their
	// place.
	if (src.x1 < 0) {
		dst.x -= src.x1;
		src.x1 = 0;
	}
	if (src.y1 < 0) {
		dst.y -= src.y1;
		src.y1 = 0;
	}
	if (dst.x < 0) {
		src.x1 -= dst.x;
		dst.x = 0;
	}
	if (dst.y < 0) {
		src.y1 -= dst.y;
		dst.y = 0;
	}
	// Comes last because the room left in the buffer depends on the corners already moved.
	src.x2 = std::min({src.x2, _pic_size.x, src.x1 + (buf.x - dst.x)});
	src.y2 = std::min({src.y2, _glyph_height, src.y1 + (buf.y - dst.y)});
	return src.x2 > src.x1 && src.y2 > src.y1;
}

}  // namespace reviru
