// Writes PNG contact sheets of the drawn artwork for people to look at: one sheet per series of
// the picture table (every frame over a neutral grey, frame numbers beside), the font with sample
// texts, and a mock-up of the whole editor (background with a control of every kind in place).
//   artgen_sheets <apic-folder> <output-folder>
#include "Canvas.h"
#include "Image.h"

#include "effect/gui/GuiConstants.h"
#include "effect/gui/GuiPicTable.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using artgen::Image;

// Assembles four bytes, lowest first, into one value whatever the byte order of the machine. Each
// byte is widened before its shift, since a plain int would overflow for a top byte of 128 or
// more. The caller must make sure that at + 3 lies inside b.
uint32_t word(const std::vector<uint8_t>& b, size_t at)
{
	return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// Reads a picture file into straight-alpha pixels; a mask keeps its coverage in the alpha bytes.
bool read_apic(const std::string& path, Image& img)
{
	FILE* f = std::fopen(path.c_str(), "rb");
	if (f == nullptr) return false;
	std::vector<uint8_t> b;
	uint8_t buf[65536];
	size_t got;
	while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + got);
	std::fclose(f);
	// The last header word read below starts at byte 32 and ends at byte 35, so 36 bytes are the
	// least that word() can work on.
	if (b.size() < 36) return false;
	const uint32_t type = word(b, 8), depth = word(b, 12), w = word(b, 16), h = word(b, 20), pix = word(b, 28),
				   pal = word(b, 32);
	// Bytes per pixel: four for depth 24; for depth 8 a palette index, followed by an alpha byte
	// when type is 1; for any other depth a single coverage byte.
	const uint32_t bpp = depth == 24 ? 4 : (depth == 8 ? (type == 1 ? 2 : 1) : 1);
	// The limit of 4096 keeps w * h at 16777216 or less, so the 32-bit loop counter below cannot
	// wrap. The end of the pixel data is computed in 64 bits for the same reason, as the offset
	// comes straight from the file.
	if (w > 4096 || h > 4096 || pix + uint64_t(w) * h * bpp > b.size()) return false;
	img = Image(int(w), int(h));
	for (uint32_t i = 0; i < w * h; ++i) {
		uint8_t* o = &img.px[size_t(i) * 4];
		const uint8_t* p = &b[pix + size_t(i) * bpp];
		if (depth == 24) {
			std::memcpy(o, p, 4);
			// For type 0 the fourth byte is not taken as alpha: the pixel is made opaque.
			if (type == 0) o[3] = 255;
		} else if (depth == 8) {
			// A palette entry takes four bytes and must lie wholly inside the file: index 255
			// needs 1024 bytes from pal on. This is tested per pixel, so a failure here leaves img
			// already sized and partly filled, whereas the earlier failures leave it untouched.
			if (pal + 4 * (uint64_t(p[0]) + 1) > b.size()) return false;
			std::memcpy(o, &b[pal + 4 * size_t(p[0])], 3);
			o[3] = type == 1 ? p[1] : 255;
		} else {
			o[0] = o[1] = o[2] = 255;
			o[3] = p[0];
		}
	}
	return true;
}

// Blends img over the cairo surface at (x, y).
void place(cairo_surface_t* s, const Image& img, int x, int y)
{
	// Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards;
	// without them, drawing and direct writes could miss each other.
	cairo_surface_flush(s);
	unsigned char* data = cairo_image_surface_get_data(s);
	const int stride = cairo_image_surface_get_stride(s);
	const int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
	for (int j = 0; j < img.h; ++j)
		for (int i = 0; i < img.w; ++i) {
			const int X = x + i, Y = y + j;
			// Pixels outside the surface are skipped one by one, so a picture may hang over any
			// edge.
			if (X < 0 || Y < 0 || X >= sw || Y >= sh) continue;
			uint8_t* d = data + size_t(Y) * size_t(stride) + size_t(X) * 4;
			const uint8_t* p = img.at(i, j);
			const unsigned a = p[3];
			// Straight-alpha blend in integers, rounded down: a source of 200 with alpha 128 over
			// 100 gives (200 * 128 + 100 * 127) / 255 = 150. The sum never exceeds 255 * 255, so
			// the result fits a byte.
			for (int c = 0; c < 3; ++c) d[c] = uint8_t((p[c] * a + d[c] * (255 - a)) / 255);
			d[3] = 255;
		}
	cairo_surface_mark_dirty(s);
}

// Adds img (an additive overlay) onto the surface.
void add(cairo_surface_t* s, const Image& img, int x, int y)
{
	// Sums the three colour bytes and ignores the alpha of img. There is no clipping as in
	// place(): the caller must position img entirely inside the surface.
	cairo_surface_flush(s);
	unsigned char* data = cairo_image_surface_get_data(s);
	const int stride = cairo_image_surface_get_stride(s);
	for (int j = 0; j < img.h; ++j)
		for (int i = 0; i < img.w; ++i) {
			uint8_t* d = data + size_t(y + j) * size_t(stride) + size_t(x + i) * 4;
			// The sum is held at 255, so 200 + 100 stays at full brightness instead of wrapping
			// round to 44.
			for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(255, d[c] + img.at(i, j)[c]));
		}
	cairo_surface_mark_dirty(s);
}

// The cells are indexed by character code. The last row of img is not part of the glyphs: it marks
// where the cells begin and end.
struct Font {
	Image img;
	std::vector<std::pair<int, int>> cells;  // width, first column
};

Font load_font(const std::string& dir)
{
	Font f;
	read_apic(dir + "/font_08.apic", f.img);
	// A cell lasts as long as the alpha in the bottom row stays the same, so neighbouring cells
	// must differ there. A row of 255 255 255 0 0 gives the cells {3, 0} and {2, 3}. The step x ==
	// w closes the last cell, and its test comes first so that no pixel beyond the row is read.
	const int y = f.img.h - 1;
	int start = 0;
	for (int x = 1; x <= f.img.w; ++x)
		if (x == f.img.w || f.img.at(x, y)[3] != f.img.at(start, y)[3]) {
			f.cells.push_back({x - start, start});
			start = x;
		}
	return f;
}

// Prints text as the toolkit's one-colour font does: cells side by side from the frame's left.
void print(cairo_surface_t* s, const Font& f, const std::string& text, int x, int y, unsigned colour)
{
	Image glyph(1, 1);
	// Taken as unsigned, so that codes above 127 do not become negative indices. A code without a
	// cell prints nothing and does not advance x.
	for (unsigned char ch : text) {
		if (ch >= f.cells.size()) continue;
		const auto cell = f.cells[ch];
		// One row less than the font picture, which leaves out the marker row.
		Image g(cell.first, f.img.h - 1);
		for (int j = 0; j < g.h; ++j)
			for (int i = 0; i < g.w; ++i) {
				uint8_t* o = g.at(i, j);
				// The colour is given as 0xRRGGBB while pixels hold blue first: 0xff2a2b is stored
				// as 2b, 2a, ff. The glyph's coverage becomes the alpha, and place() does the
				// blending.
				o[0] = uint8_t(colour & 255);
				o[1] = uint8_t((colour >> 8) & 255);
				o[2] = uint8_t((colour >> 16) & 255);
				o[3] = f.img.at(cell.second + i, j)[3];
			}
		place(s, g, x, y);
		x += cell.first;
	}
}

// All frames are loaded before the sheet is created, because its layout depends on the largest
// width and height among them. One unreadable frame ends the function with false and no sheet is
// written.
bool series_sheet(const std::string& dir, const std::string& out, const Font& font, int s)
{
	const GuiPicSeries& series = GuiPicTable::_series_arr[s];
	std::vector<Image> frames(size_t(series.nbr_frames));
	int fw = 0, fh = 0;
	for (int f = 0; f < series.nbr_frames; ++f) {
		if (!read_apic(dir + "/" + GuiPicTable::_pic_ref_arr[series.first + f].name + ".apic", frames[size_t(f)])) return false;
		fw = std::max(fw, frames[size_t(f)].w);
		fh = std::max(fh, frames[size_t(f)].h);
	}
	// Small pictures are shown three times enlarged, without smoothing.
	const int zoom = fw <= 60 && fh <= 60 ? 3 : 1;
	// Each cell has 8 spare columns as a gap and 20 spare rows for the frame number. The sheet
	// aims at 1200 pixels in width but has at least one column. For 31 frames of 40 x 40, zoom is
	// 3 and cw 128, which gives 9 columns and, rounded up, 4 rows.
	const int cw = fw * zoom + 8, ch = fh * zoom + 20;
	const int cols = std::max(1, std::min(series.nbr_frames, 1200 / cw));
	const int rows = (series.nbr_frames + cols - 1) / cols;
	cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cw + 8, rows * ch + 30);
	cairo_t* cr = cairo_create(surf);
	cairo_set_source_rgb(cr, 0.22, 0.23, 0.25);
	cairo_paint(cr);
	cairo_surface_flush(surf);
	print(surf, font, std::string(series.name) + "  (" + std::to_string(series.nbr_frames) + " frames, " + std::to_string(fw) + " x " + std::to_string(fh) + (zoom > 1 ? ", shown x3)" : ")"),
	      6, 6, 0xffffff);
	for (int f = 0; f < series.nbr_frames; ++f) {
		const Image& src = frames[size_t(f)];
		Image big(src.w * zoom, src.h * zoom);
		for (int j = 0; j < big.h; ++j)
			for (int i = 0; i < big.w; ++i) std::memcpy(big.at(i, j), src.at(i / zoom, j / zoom), 4);
		// Frames run left to right, then down; the 26 rows at the top leave room for the title.
		// With 9 columns of 128 x 140, frame 11 falls in column 2, row 1, at (264, 166).
		const int x = 8 + (f % cols) * cw, y = 26 + (f / cols) * ch;
		place(surf, big, x, y);
		// The number's height comes from the tallest frame, not from this one, so the numbers of a
		// row line up.
		print(surf, font, std::to_string(f), x, y + fh * zoom + 3, 0xb0b0b0);
	}
	const bool ok = cairo_surface_write_to_png(surf, (out + "/" + series.name + ".png").c_str()) == CAIRO_STATUS_SUCCESS;
	cairo_destroy(cr);
	cairo_surface_destroy(surf);
	return ok;
}

bool font_sheet(const std::string& out, const Font& font)
{
	cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 240);
	cairo_t* cr = cairo_create(surf);
	cairo_set_source_rgb(cr, 0.09, 0.08, 0.08);
	cairo_paint(cr);
	static const char* lines[] = {
		"font_08: ",
		"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
		"abcdefghijklmnopqrstuvwxyz",
		"0123456789 +-.,:;%/()[]<>=!?#&*'\"_@ ~^`{}|\\$",
		"Band 2 Disto Gain   12.35 dB   Upper Freq 1  1234.5 Hz",
		"Pre Disto  -3.50   Fdbk Spread  62 %   Tempo :  120.00",
		"Gate Thresh -48.0 dB  Attack 0.25 ms  Mode  Recall 4",
	};
	int y = 8;
	for (const char* l : lines) {
		print(surf, font, l, 8, y, 0xff2a2b);
		y += 16;
	}
	// The raw picture, enlarged, with its marker row: cut in strips of 310 columns, so that
	// every glyph is shown.
	y += 8;
	const int zoom = 2;
	for (int x0 = 0; x0 < font.img.w; x0 += 310) {
		// At zoom 2 a full strip is 620 pixels wide, which fits the 640 of the sheet with its
		// margin of 8. The last strip holds just the columns that are left.
		Image big(std::min(font.img.w - x0, 310) * zoom, font.img.h * zoom);
		for (int j = 0; j < big.h; ++j)
			for (int i = 0; i < big.w; ++i) {
				// Coverage is shown as an opaque grey level, which makes the marker row visible
				// along with the glyphs.
				const uint8_t a = font.img.at(x0 + i / zoom, j / zoom)[3];
				uint8_t* o = big.at(i, j);
				o[0] = o[1] = o[2] = a;
				o[3] = 255;
			}
		place(surf, big, 8, y);
		y += big.h + 4;
	}
	bool ok = cairo_surface_write_to_png(surf, (out + "/font_08.png").c_str()) == CAIRO_STATUS_SUCCESS;
	// The same texts three times enlarged, pixel for pixel, to judge the glyphs.
	cairo_surface_t* zs = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320 * 3, 118 * 3);
	cairo_t* zc = cairo_create(zs);
	// The scale has to be set before the source, because cairo fixes the source's position with
	// the matrix in force at that moment. The filter is a property of the source pattern, so it
	// can only be set after it.
	cairo_scale(zc, 3, 3);
	cairo_set_source_surface(zc, surf, 0, 0);
	cairo_pattern_set_filter(cairo_get_source(zc), CAIRO_FILTER_NEAREST);
	cairo_paint(zc);
	ok = ok && cairo_surface_write_to_png(zs, (out + "/font_08_x3.png").c_str()) == CAIRO_STATUS_SUCCESS;
	cairo_destroy(zc);
	cairo_surface_destroy(zs);
	cairo_destroy(cr);
	cairo_surface_destroy(surf);
	return ok;
}

// The editor as it will look: background, then a control of every kind at its place, the
// control tree being at (-8, -9).
bool mock_sheet(const std::string& dir, const std::string& out, const Font& font)
{
	cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 736, 617);
	auto pic = [&](const char* name) {
		Image img;
		read_apic(dir + "/" + name + ".apic", img);
		return img;
	};
	// Converts a control position to the sheet by removing the tree's origin of (-8, -9). hx and
	// hy are subtracted too, so a negative hy moves the picture down: -8 puts it 8 rows lower.
	auto at = [&](const char* name, reviru::Coord2D p, int hx = 0, int hy = 0) {
		place(surf, pic(name), p.x - 8 - hx, p.y - 9 - hy);
	};
	auto knob = [&](const char* base, int frames, double v, reviru::Coord2D p) {
		char name[32];
		// Picks the frame nearest to v, which must be in 0..1: 0.7 of 97 frames gives int(67.7),
		// hence "in67". The number is padded to two digits to match the picture names.
		std::snprintf(name, sizeof name, "%s%02d", base, int(v * (frames - 1) + 0.5));
		at(name, p);
	};
	place(surf, pic("bkg"), 0, 0);
	using GC = GuiConstants;
	knob("in", 97, 0.7, GC::get_param_ctrl_pos(4));
	knob("in", 97, 0.5, GC::get_param_ctrl_pos(3));
	knob("freq", 97, 1.0, GC::get_param_ctrl_pos(2));
	knob("dial", 97, 0.66, GC::get_param_ctrl_pos(6));
	knob("dial", 97, 0.4, GC::get_param_ctrl_pos(7));
	knob("dial", 97, 0.25, GC::get_param_ctrl_pos(8));
	at("spot00", GC::get_param_ctrl_pos(1));
	at("spot04", GC::get_param_ctrl_pos(5));
	for (int i = 0; i < 3; ++i) knob("band", 97, 0.26 + 0.25 * i, GC::get_param_ctrl_pos(13 + i));
	for (int b = 0; b < 4; ++b) {
		// The parameters of a band are 17 apart, so the bands start at 32, 49, 66 and 83. The
		// value v grows with the band, so that the knobs show different frames.
		const int base = 32 + 17 * b;
		const double v = 0.2 + 0.2 * b;
		knob("shape", 97, v, GC::get_param_ctrl_pos(base));
		knob("body", 97, 1 - v, GC::get_param_ctrl_pos(base + 1));
		knob("gain", 97, v, GC::get_param_ctrl_pos(base + 2));
		char t[16];
		std::snprintf(t, sizeof t, "pldist_%03d", b == 0 ? 0 : (b == 1 ? 7 : (b == 2 ? 112 : 233)));
		at(t, GC::get_misc_ctrl_band_pos(GC::MiscCtrlBand_TYPE_PIC, b));
		at("spdist_u0", GC::get_param_ctrl_pos(base + 3));
		at("spdist_h0", GC::get_param_ctrl_pos(base + 3), 0, -8);
		at("spdist_d0", GC::get_param_ctrl_pos(base + 3), 0, -15);
		knob("bias", 24, v, GC::get_param_ctrl_pos(base + 4));
		knob("mode", 31, v, GC::get_param_ctrl_pos(base + 5));
		for (int k = 6; k <= 8; ++k) knob("mix", 31, v, GC::get_param_ctrl_pos(base + k));
		knob("amt", 31, v, GC::get_param_ctrl_pos(base + 9));
		knob("pan", 97, v, GC::get_param_ctrl_pos(base + 10));
		knob("mix", 31, 1.0, GC::get_param_ctrl_pos(base + 12));
		at(b == 1 ? "spot04" : "spot00", GC::get_param_ctrl_pos(base + 13));
		at(b == 2 ? "spot04" : "spot00", GC::get_param_ctrl_pos(base + 14));
		at("spot00", GC::get_param_ctrl_pos(base + 15));
		// These three belong to a second block, with a stride of 4 per band from 16 on, and not to
		// the block at base.
		knob("fdbk", 97, v, GC::get_param_ctrl_pos(16 + 4 * b));
		knob("freq", 97, v, GC::get_param_ctrl_pos(17 + 4 * b));
		knob("freq", 97, 0.5, GC::get_param_ctrl_pos(18 + 4 * b));
		at("vu18", GC::get_misc_ctrl_band_pos(GC::MiscCtrlBand_LEVEL_METER, b));
		at(b == 3 ? "backlight01" : "backlight00", GC::get_misc_ctrl_band_pos(GC::MiscCtrlBand_LIMITER_LED, b));
		knob("vudyn", 46, 0.3, GC::get_misc_ctrl_band_pos(GC::MiscCtrlBand_DYN_METER, b));
		knob("vol", 40, 0.75, GC::get_param_ctrl_pos(base + 11));
	}
	at("mixer_sel07", GC::get_param_ctrl_pos(32 + 11) + reviru::Coord2D(7, 9));
	knob("vu", 26, 0.8, GC::get_misc_ctrl_pos(GC::MiscCtrl_OUTPUT_METER));
	at("vl_in", GC::get_misc_ctrl_pos(GC::MiscCtrl_INPUT_LED_1));
	at("vl_in", GC::get_misc_ctrl_pos(GC::MiscCtrl_INPUT_LED_2));
	at("mem00", GC::get_misc_ctrl_pos(GC::MiscCtrl_PRESET_MEM));
	at("all00", GC::get_misc_ctrl_pos(GC::MiscCtrl_PRESET_ALL));
	for (int k = 0; k < 12; ++k)
		at(k == 4 ? "spotm04" : "spotm00", GC::get_misc_ctrl_pos(GC::MiscCtrl(GC::MiscCtrl_PRESET_SLOT_0 + k)));
	knob("mix", 31, 0.5, GC::get_hidden_param_ctr_pos(0));
	knob("mix", 31, 0.3, GC::get_hidden_param_ctr_pos(4));
	at("spdist_u0", GC::get_misc_ctrl_pos(GC::MiscCtrl_TEMPO_SPIN));
	at("spdist_h0", GC::get_misc_ctrl_pos(GC::MiscCtrl_TEMPO_SPIN), 0, -8);
	at("spdist_d0", GC::get_misc_ctrl_pos(GC::MiscCtrl_TEMPO_SPIN), 0, -15);
	// Order matters from here: each picture covers what was placed before it, so the mask must
	// follow the screen and both spectrum pictures.
	at("screen03", GC::get_misc_ctrl_pos(GC::MiscCtrl_DISPLAY));
	at("ff_spec_in_1", GC::get_misc_ctrl_pos(GC::MiscCtrl_SPECTRUM_IN));
	at("ff_spec_out_0", GC::get_misc_ctrl_pos(GC::MiscCtrl_SPECTRUM_OUT));
	at("screen_mask", GC::get_misc_ctrl_pos(GC::MiscCtrl_DISPLAY_MASK));
	// The selected knob's ring and an automated knob's mark.
	at("shape_sel07", GC::get_param_ctrl_pos(32 + 17) + reviru::Coord2D(-40, -42));
	// The offset and the last two arguments combine to 25 pixels right and 25 down from the
	// control's position.
	at("tl_02_1", GC::get_param_ctrl_pos(32 + 17 * 2 + 2) + reviru::Coord2D(29, 28), 4, 3);
	auto text = [&](GC::MiscTb tb, const std::string& s, int justify) {
		const reviru::Coord2D p = GC::get_misc_tb_pos(tb);
		const reviru::Rect r = GC::get_misc_tb_size(tb);
		int w = 0;
		// Adds up the widths exactly as print() advances, skipping codes without a cell, so that
		// the alignment agrees with what is printed. In a box with x2 = 60, a text 40 wide starts
		// at 10 when centred (1) and at 20 when set right (2).
		for (unsigned char ch : s) w += ch < font.cells.size() ? font.cells[ch].first : 0;
		const int x0 = justify == 0 ? 0 : (justify == 1 ? (r.x2 - w) / 2 : r.x2 - w);
		print(surf, font, s, p.x - 8 + x0, p.y - 9, 0xff2a2b);
	};
	text(GC::MiscTb_PARAM_NAME, "Band 2 Shape", 0);
	text(GC::MiscTb_PARAM_VAL, "63.5", 2);
	text(GC::MiscTb_PARAM_UNIT, "%", 0);
	text(GC::MiscTb_TEMPO, "120.00", 1);
	text(GC::MiscTb_PRESET_MODE, "Recall", 1);
	// The reflections come last because they add light to what is already there, the texts
	// included; anything placed later would cover them.
	add(surf, pic("reflect"), 183 - 8, 57 - 9);
	add(surf, pic("tempo_reflect"), 126 - 8, 74 - 9);
	add(surf, pic("zomi_reflect"), 594 - 8, 72 - 9);
	bool ok = cairo_surface_write_to_png(surf, (out + "/editor_mock.png").c_str()) == CAIRO_STATUS_SUCCESS;
	// Enlarged views of the busiest parts.
	struct Crop {
		const char* name;
		int x, y, w, h;
	};
	static const Crop crops[] = {{"left", 0, 36, 200, 170}, {"right", 566, 36, 170, 170}, {"band", 105, 200, 260, 417}, {"display", 170, 40, 400, 140}};
	for (const Crop& c : crops) {
		const int zoom = 3;
		cairo_surface_t* zs = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.w * zoom, c.h * zoom);
		cairo_t* zc = cairo_create(zs);
		cairo_scale(zc, zoom, zoom);
		// The offset is in unscaled pixels, since the scale is already in force. It brings the
		// crop's corner to the origin, and each source pixel then fills a 3 x 3 block.
		cairo_set_source_surface(zc, surf, -c.x, -c.y);
		cairo_pattern_set_filter(cairo_get_source(zc), CAIRO_FILTER_NEAREST);
		cairo_paint(zc);
		ok = ok && cairo_surface_write_to_png(zs, (out + "/editor_mock_" + c.name + ".png").c_str()) == CAIRO_STATUS_SUCCESS;
		cairo_destroy(zc);
		cairo_surface_destroy(zs);
	}
	cairo_surface_destroy(surf);
	return ok;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: artgen_sheets apic-folder output-folder\n");
		return 2;
	}
	const std::string dir = argv[1], out = argv[2];
	const Font font = load_font(dir);
	// The font is needed by every sheet, so an empty cell list stops the run before anything is
	// written. The first failure also ends the loop over the series, leaving the sheets already
	// written in place.
	bool ok = !font.cells.empty() && font_sheet(out, font) && mock_sheet(dir, out, font);
	for (int s = 0; ok && s < GuiPicTable::NBR_SERIES; ++s) ok = series_sheet(dir, out, font, s);
	if (!ok) std::fprintf(stderr, "artgen_sheets: cannot read the pictures in %s or write into %s\n", dir.c_str(), out.c_str());
	return ok ? 0 : 1;
}
