/*
 * Draws the four edges as separate runs, each clipped to the buffer, so the rectangle may reach
 * outside it.
 */
#include "lib/reviru/OutlineRect.h"

#include "lib/reviru/RenderingBufferInterface.h"

#include <algorithm>
#include <cstdint>

namespace reviru {

void OutlineRect::draw(RenderingBufferInterface& rb, const Rect& r) const
{
	const int64_t w = rb.get_size().x;
	const int64_t h = rb.get_size().y;
	AlphaRGB* data = rb.get_data_ptr();
	const int64_t left = r.x1;
	const int64_t right = int64_t(r.x2) - 1;
	const int64_t top = r.y1;
	const int64_t bottom = int64_t(r.y2) - 1;

	const int64_t col_beg = std::max<int64_t>(left, 0);
	const int64_t col_end = std::min<int64_t>(right, w - 1);
	const int64_t row_beg = std::max<int64_t>(top, 0);
	const int64_t row_end = std::min<int64_t>(bottom, h - 1);

	const auto draw_row = [&](int64_t y) {
		if (y >= 0 && y < h) {
			for (int64_t x = col_beg; x <= col_end; ++x) {
				data[y * w + x] = _color;
			}
		}
	};
	// An edge outside the buffer is dropped, not moved to the border: with w = 100, x1 = 90 and x2
	// = 120, the right edge at 119 is skipped while the rows run from 90 to 99.
	const auto draw_col = [&](int64_t x) {
		if (x >= 0 && x < w) {
			for (int64_t y = row_beg; y <= row_end; ++y) {
				data[y * w + x] = _color;
			}
		}
	};
	// Corners are written twice, which does no harm as pixels are overwritten, not blended.
	draw_row(top);
	draw_row(bottom);
	draw_col(left);
	draw_col(right);
}

}  // namespace reviru
