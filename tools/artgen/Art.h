// The drawings of the editor's pictures, one drawer per series of the picture table.
#pragma once

#include "Image.h"

#include <string>

namespace artgen {

struct Picture {
	Image img;
	PixelFormat fmt;
};

// Draws frame `frame` of series `series` (indices of GuiPicTable::_series_arr), identity mark
// included. Throws std::runtime_error for a series it does not know.
Picture draw_picture(int series, int frame);

// The bitmap font "font_08": glyph cells for codes 0-127 side by side, 12 glyph rows and the
// marker row below them; coverage in the alpha bytes.
Image draw_font();

}  // namespace artgen
