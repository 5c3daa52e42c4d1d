// The bitmap font "font_08": DejaVu Sans rendered through cairo with full hinting at the size that
// fills a 12-pixel text frame (capitals 7 pixels high, descenders inside the frame), one cell per
// code 0-127 with the glyph's whole advance, so cells laid side by side space the text as the face
// does.
#include "Art.h"
#include "Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

namespace {

const int kGlyphRows = 12;
const double kPixelSize = 10.0;
const double kBaseline = 9.0;
const int kFirstPrintable = 32, kLastPrintable = 126;

}  // namespace

Image draw_font()
{
	// Measure every cell first.
	cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
	cairo_t* pcr = cairo_create(probe);
	Canvas dummy(1, 1);  // shares the face set-up
	(void)dummy;
	struct Cell {
		int width;
		double pen;  // where the glyph origin lies inside the cell
	};
	std::vector<Cell> cells(128, Cell{1, 0});
	cairo_font_options_t* fo = cairo_font_options_create();
	cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
	cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
	cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
	Canvas measure(8, 8);
	measure.font(Face::REGULAR, kPixelSize);
	cairo_font_face_t* face = cairo_get_font_face(measure.cr());
	for (cairo_t* cr : {pcr}) {
		cairo_set_font_face(cr, face);
		cairo_set_font_size(cr, kPixelSize);
		cairo_set_font_options(cr, fo);
	}
	for (int code = kFirstPrintable; code <= kLastPrintable; ++code) {
		const char s[2] = {char(code), 0};
		cairo_text_extents_t e;
		cairo_text_extents(pcr, s, &e);
		const int adv = int(std::lround(e.x_advance));
		// Keep the ink of glyphs that overhang their advance (j, f, ...) inside the cell.
		// A fringe of less than half a pixel past the advance is left out.
		const int left = e.width > 0 ? std::min(0, int(std::floor(e.x_bearing + 0.5))) : 0;
		const int right = e.width > 0 ? std::max(adv, int(std::floor(e.x_bearing + e.width + 0.5))) : adv;
		cells[size_t(code)] = Cell{std::max(1, right - left), double(-left)};
	}
	// Figures share the widest one's cell, so right-aligned values keep their columns.
	int figure = 0;
	for (int code = '0'; code <= '9'; ++code) figure = std::max(figure, cells[size_t(code)].width);
	for (int code = '0'; code <= '9'; ++code) {
		Cell& c = cells[size_t(code)];
		c.pen += (figure - c.width) / 2;
		c.width = figure;
	}
	int total = 0;
	for (const Cell& c : cells) total += c.width;

	cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, total, kGlyphRows);
	cairo_t* cr = cairo_create(surf);
	cairo_set_font_face(cr, face);
	cairo_set_font_size(cr, kPixelSize);
	cairo_set_font_options(cr, fo);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	int x = 0;
	for (int code = 0; code < 128; ++code) {
		const Cell& cell = cells[size_t(code)];
		if (code >= kFirstPrintable && code <= kLastPrintable) {
			const char s[2] = {char(code), 0};
			cairo_save(cr);
			cairo_rectangle(cr, x, 0, cell.width, kGlyphRows);
			cairo_clip(cr);
			cairo_move_to(cr, x + cell.pen, kBaseline);
			cairo_show_text(cr, s);
			cairo_restore(cr);
		}
		x += cell.width;
	}
	cairo_surface_flush(surf);

	Image img(total, kGlyphRows + 1);
	const unsigned char* data = cairo_image_surface_get_data(surf);
	const int stride = cairo_image_surface_get_stride(surf);
	for (int y = 0; y < kGlyphRows; ++y)
		for (int i = 0; i < total; ++i) {
			// A touch of gamma: light text on the dark panels reads thin otherwise.
			const double cov = data[size_t(y) * size_t(stride) + size_t(i)] / 255.0;
			img.at(i, y)[3] = uint8_t(std::lround(255.0 * std::pow(cov, 0.8)));
		}
	// Marker row: cells alternate between 0 and 255.
	x = 0;
	for (int code = 0; code < 128; ++code) {
		for (int i = 0; i < cells[size_t(code)].width; ++i) img.at(x + i, kGlyphRows)[3] = (code % 2) ? 255 : 0;
		x += cells[size_t(code)].width;
	}
	cairo_destroy(cr);
	cairo_surface_destroy(surf);
	cairo_destroy(pcr);
	cairo_surface_destroy(probe);
	cairo_font_options_destroy(fo);
	return img;
}

}  // namespace artgen
