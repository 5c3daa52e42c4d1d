// Bitmap fonts: cells from the marker row, line layout with justification and tile cuts,
// glyph colours, and the font factory.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/FontFactory.h"
#include "lib/reviru/MulticolorFont.h"
#include "lib/reviru/TextFrame.h"
#include "lib/reviru/UnicolorFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace reviru;
using pic_test::argb;
using pic_test::GuardedBuffer;

namespace {

// A mask font whose glyph rows are full coverage, with the given marker row.
std::vector<uint8_t> mask_with_markers(const std::vector<uint8_t>& markers, int glyph_rows, uint8_t cover = 255)
{
	// The marker row goes last, below the glyph rows, so the image given to the font must be
	// glyph_rows + 1 high.
	std::vector<uint8_t> m(markers.size() * size_t(glyph_rows), cover);
	m.insert(m.end(), markers.begin(), markers.end());
	return m;
}

std::vector<std::pair<int, int>> cells_of(const FontInterface& f)
{
	// Pairs are (width, first column), in the order of the character codes.
	std::vector<std::pair<int, int>> v;
	for (const auto& c : f.get_char_list()) v.emplace_back(c.width, c.start);
	return v;
}

// Which buffer columns of row y changed from black.
std::string row_of(GuardedBuffer& rb, int y)
{
	std::string s;
	for (int x = 0; x < rb.get_size().x; ++x) s += rb.at(x, y).r != 0 ? '#' : '.';
	return s;
}

// Each glyph's column x holds coverage 255 only at its first column, so a printed text shows
// where every glyph starts.
class MarkFont {
public:
	// cells: widths of the glyph cells, left to right.
	MarkFont(const std::vector<int>& widths, int glyph_rows)
	{
		// The marker value flips between 0 and 255 at each new cell, since a change of value is
		// what separates two cells. Widths 1, 2, 3, 1 give markers 0, 255, 255, 0, 0, 0, 255 and a
		// glyph row of 255, 255, 128, 255, 128, 128, 255.
		std::vector<uint8_t> markers;
		std::vector<uint8_t> row;
		uint8_t v = 0;
		for (const int w : widths) {
			for (int i = 0; i < w; ++i) {
				markers.push_back(v);
				row.push_back(i == 0 ? 255 : 128);
			}
			v = uint8_t(255 - v);
		}
		for (int y = 0; y < glyph_rows; ++y) _mask.insert(_mask.end(), row.begin(), row.end());
		_mask.insert(_mask.end(), markers.begin(), markers.end());
		// The font is built only once the mask is complete, because the marker row is added last.
		// The mask is a member so that its bytes stay in place while the font is used for
		// printing.
		font.reset(new UnicolorFont(Coord2D(int(markers.size()), glyph_rows + 1), _mask.data()));
	}
	std::unique_ptr<UnicolorFont> font;

private:
	std::vector<uint8_t> _mask;
};

// The rectangle is in frame coordinates and the buffer has just its size, so column 0 of the
// result is frame column r.x1. Only the top row of the tile is turned into text.
std::string print_row(const FontInterface& f, const char* text, int frame_w, TextFrame::Justification j, Rect r)
{
	TextFrame tf;
	tf.set_size(Coord2D(frame_w, 10));
	tf.set_justification(j);
	tf.set_font_color(255, 255, 255);
	tf.set_text(text);
	GuardedBuffer rb(r.x2 - r.x1, r.y2 - r.y1, argb(0, 0, 0));
	f.print(r, rb, tf);
	EXPECT_TRUE(rb.guards_intact());
	std::string s;
	for (int x = 0; x < rb.get_size().x; ++x) {
		const int v = rb.at(x, 0).r;
		// White over black gives (255 * 255) >> 8 = 254 for a glyph's first column and 127 for the
		// others, so 200 tells them apart.
		s += v == 0 ? '.' : (v > 200 ? '|' : '-');
	}
	return s;
}

}  // namespace

TEST(Font, CellsFromTheMarkerRow)
{
	struct Row {
		std::vector<uint8_t> markers;
		std::vector<std::pair<int, int>> cells;
	};
	// In the first row the value changes at columns 3 and 5, which gives widths 3, 2 and 1. Any
	// difference counts, not just 0 against 255, as 1, 2, 3 shows. An image without columns still
	// yields one cell of width 0.
	const Row rows[] = {
		{{0, 0, 0, 255, 255, 0}, {{3, 0}, {2, 3}, {1, 5}}},
		{{7, 7, 7, 7}, {{4, 0}}},
		{{1, 2, 3}, {{1, 0}, {1, 1}, {1, 2}}},
		{{}, {{0, 0}}},
	};
	for (const Row& r : rows) {
		const std::vector<uint8_t> mask = mask_with_markers(r.markers, 2);
		UnicolorFont f(Coord2D(int(r.markers.size()), r.markers.empty() ? 3 : 3), mask.data());
		EXPECT_EQ(r.cells, cells_of(f));
		EXPECT_EQ(2, f.get_glyph_height());
	}
	// Multicolour: the palette index marks, the alpha byte does not.
	const std::vector<AlphaP> pix = {pic_test::ap(0, 0), pic_test::ap(0, 0), pic_test::ap(0, 0),
	                                 pic_test::ap(1, 9), pic_test::ap(1, 200), pic_test::ap(0, 200)};
	const std::vector<AlphaRGB> pal = {argb(0, 0, 0), argb(1, 1, 1)};
	MulticolorFont mf(Coord2D(3, 2), pix.data(), pal.data());
	// The second row is the marker row, with indexes 1, 1, 0. Its alpha goes from 9 to 200 after
	// the first column, yet the cell runs on to column 2.
	EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 0}, {1, 2}}), cells_of(mf));
	// No marker row at all: one empty cell, nothing read.
	UnicolorFont flat(Coord2D(5, 0), nullptr);
	EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}}), cells_of(flat));
}

TEST(Font, LineLayout)
{
	// Glyphs 1, 2, 3 of widths 2, 3, 1 (cell 0 is unused: a C string cannot hold it);
	// character 4 and beyond have no cell.
	MarkFont mf({1, 2, 3, 1}, 4);
	const FontInterface& f = *mf.font;
	const auto L = TextFrame::Justification_LEFT;
	const auto C = TextFrame::Justification_CENTER;
	const auto R = TextFrame::Justification_RIGHT;
	struct Row {
		const char* what;
		const char* text;
		int frame_w;
		TextFrame::Justification j;
		Rect r;
		const char* expected;
	};
	// A character code is the cell's index, so "\2\1\3" is 3 + 2 + 1 = 6 columns wide. In a frame
	// of 10 it starts at 4 when right-aligned and at 2 when centred; in a frame of 9 the excess 3
	// halves to 1. Two glyphs of 3 in a frame of 3 give -3 / 2 = -1, so the first column is cut
	// off. "\xFF" is negative where char is signed and must still be skipped, not used as an
	// index.
	const Row rows[] = {
		{"left", "\2\1\3", 10, L, Rect(0, 0, 10, 1), "|--|-|...."},
		{"without a cell: skipped, no advance", "\2\5\1\4\3", 10, L, Rect(0, 0, 10, 1), "|--|-|...."},
		{"right", "\2\1\3", 10, R, Rect(0, 0, 10, 1), "....|--|-|"},
		{"right ignores cell-less characters", "\2\1\xFF\3", 10, R, Rect(0, 0, 10, 1), "....|--|-|"},
		{"centred", "\2\1\3", 10, C, Rect(0, 0, 10, 1), "..|--|-|.."},
		{"centred, odd excess rounds towards zero", "\2\1\3", 9, C, Rect(0, 0, 9, 1), ".|--|-|.."},
		{"centred, wider than the frame by 3 starts at -1", "\2\2", 3, C, Rect(0, 0, 3, 1), "--|"},
		{"other justification values are right", "\1", 5, TextFrame::Justification(7), Rect(0, 0, 5, 1), "...|-"},
		{"right, wider than the frame: cut at the left edge", "\2\2\3", 5, R, Rect(0, 0, 5, 1), "-|--|"},
		{"frame narrower than the tile", "\2\2\2", 4, L, Rect(0, 0, 8, 1), "|--|...."},
		{"tile moved into the frame", "\2\1\3", 10, L, Rect(2, 0, 8, 1), "-|-|.."},
		{"tile starts left of the frame", "\2\1", 10, L, Rect(-3, 0, 5, 1), "...|--|-"},
		{"tile below the glyph rows", "\2", 10, L, Rect(0, 4, 10, 5), ".........."},
		{"empty frame", "\2", 0, L, Rect(0, 0, 4, 1), "...."},
	};
	for (const Row& r : rows) {
		EXPECT_EQ(std::string(r.expected), print_row(f, r.text, r.frame_w, r.j, r.r)) << r.what;
	}
}

TEST(Font, GlyphCutByTileEdgesIsCompletedByTheNextTile)
{
	MarkFont mf({1, 2, 3, 1}, 3);
	// The text is 3 + 3 + 2 + 1 + 3 = 12 columns wide and starts at column 2. The first tile thus
	// ends after one column of the first glyph, and the next tile must resume at that glyph's
	// second column.
	const std::string whole = print_row(*mf.font, "\2\2\1\3\2", 16, TextFrame::Justification_CENTER, Rect(0, 0, 16, 1));
	std::string tiled;
	for (int x = 0; x < 16; x += 3) {
		tiled += print_row(*mf.font, "\2\2\1\3\2", 16, TextFrame::Justification_CENTER, Rect(x, 0, x + 3, 1));
	}
	// Six tiles of 3 cover 18 columns, so the two beyond the frame are dropped before comparing.
	EXPECT_EQ(whole, tiled.substr(0, 16));
}

TEST(Font, FrameHeightLimitsTheRows)
{
	// Glyphs 9 rows high in a frame 4 rows high: glyph rows 0 to 3 only.
	const std::vector<uint8_t> mask = mask_with_markers({0, 255}, 9);
	// Two cells of one column each; the text "\1" uses the second and is drawn in column 0, hence
	// "#." for a filled row.
	UnicolorFont f(Coord2D(2, 10), mask.data());
	TextFrame tf;
	tf.set_size(Coord2D(2, 4));
	tf.set_font_color(0xFFFFFF);
	tf.set_text("\1");
	GuardedBuffer rb(2, 12, argb(0, 0, 0));
	f.print(Rect(0, 0, 2, 12), rb, tf);
	for (int y = 0; y < 12; ++y) EXPECT_EQ(y < 4 ? "#." : "..", row_of(rb, y)) << y;
	// A tile starting at frame row 2 puts glyph row 2 at its top.
	GuardedBuffer low(2, 4, argb(0, 0, 0));
	f.print(Rect(0, 2, 2, 6), low, tf);
	// Row 1 of this buffer is frame row 3, the last inside the frame. Row 2 is frame row 4 and
	// stays black although the glyph has more rows.
	EXPECT_EQ("#.", row_of(low, 1));
	EXPECT_EQ("..", row_of(low, 2));
}

TEST(Font, GlyphColours)
{
	// One-colour: set_font_color(255, 42, 43) is 0xFF2A2B; coverage 255 over black.
	const std::vector<uint8_t> mask = mask_with_markers({0}, 1, 255);
	UnicolorFont uf(Coord2D(1, 2), mask.data());
	TextFrame tf;
	tf.set_font_color(255, 42, 43);
	EXPECT_EQ(0xFF2A2B, tf.get_font_color());
	GuardedBuffer rb(1, 1, argb(0, 0, 0, 0x99));
	// The rectangle selects the part of the font image to copy, here without the marker row, and
	// the coordinate says where it lands in the buffer.
	uf.blit_char(Rect(0, 0, 1, 1), Coord2D(0, 0), rb, tf.get_font_color());
	// Over black the result is (c * 255) >> 8: 255 gives 254, 42 gives 41 and 43 gives 42. Full
	// coverage therefore falls one short of the font colour, and the fourth byte keeps its old
	// value.
	EXPECT_EQ(254, rb.at(0, 0).r);
	EXPECT_EQ(41, rb.at(0, 0).g);
	EXPECT_EQ(42, rb.at(0, 0).b);
	EXPECT_EQ(0x99, rb.at(0, 0).a);
	// Half coverage over white towards black: 255 + ((-255 * 128) >> 8) = 127.
	const std::vector<uint8_t> half = mask_with_markers({0}, 1, 128);
	UnicolorFont hf(Coord2D(1, 2), half.data());
	GuardedBuffer white(1, 1, argb(255, 255, 255));
	hf.blit_char(Rect(0, 0, 1, 1), Coord2D(0, 0), white, 0);
	EXPECT_EQ(127, white.at(0, 0).r);

	// Multicolour: alpha is a transparency, the colour argument is not used.
	const std::vector<AlphaRGB> pal = {argb(200, 100, 255, 0x11)};
	struct Row {
		int t;
		int r;
	};
	// The weight is 255 minus the alpha byte. Alpha 255 leaves the background at 30, alpha 0 gives
	// 30 + 169 = 199, and alpha 128 gives 30 + 84 = 114.
	for (const Row& row : {Row{255, 30}, Row{0, 30 + (((200 - 30) * 255) >> 8)}, Row{128, 30 + (((200 - 30) * 127) >> 8)}}) {
		const std::vector<AlphaP> pix = {pic_test::ap(0, row.t), pic_test::ap(0, 0)};
		MulticolorFont mf(Coord2D(1, 2), pix.data(), pal.data());
		GuardedBuffer b(1, 1, argb(30, 30, 30, 0x99));
		mf.blit_char(Rect(0, 0, 1, 1), Coord2D(0, 0), b, 0x123456);
		EXPECT_EQ(row.r, b.at(0, 0).r) << row.t;
		// Neither the palette entry's fourth byte, 0x11, nor anything from the colour argument
		// reaches the buffer's own fourth byte.
		EXPECT_EQ(0x99, b.at(0, 0).a);
	}
}

TEST(Font, BlitCharStaysInTheBuffer)
{
	const std::vector<uint8_t> mask = mask_with_markers({0, 0, 0, 0}, 4);
	UnicolorFont f(Coord2D(4, 5), mask.data());
	GuardedBuffer rb(3, 3, argb(0, 0, 0));
	// Clipped on the right and bottom: the 4 x 4 glyph area placed at (1, 1) fills columns and
	// rows 1 and 2 of the 3 x 3 buffer.
	f.blit_char(Rect(0, 0, 4, 4), Coord2D(1, 1), rb, 0xFFFFFF);
	f.blit_char(Rect(0, 0, 4, 5), Coord2D(-2, -2), rb, 0xFFFFFF);  // marker row and outside parts left out
	EXPECT_TRUE(rb.guards_intact());
	// The second call puts glyph rows 2 and 3 on buffer rows 0 and 1, columns 0 and 1. Together
	// with the first call this leaves just two opposite corners black.
	EXPECT_EQ("##.", row_of(rb, 0));
	EXPECT_EQ("###", row_of(rb, 1));
	EXPECT_EQ(".##", row_of(rb, 2));
}

TEST(TextFrame, DefaultsAndMappedText)
{
	TextFrame tf;
	EXPECT_EQ(Coord2D(0, 0), tf.get_size());
	EXPECT_EQ(TextFrame::Justification_LEFT, tf.get_justification());
	EXPECT_EQ(0x808080, tf.get_font_color());
	EXPECT_EQ("", tf.get_mapped_text());
	// A byte above 127 must come back unchanged.
	tf.set_text("Gain \xE9");
	EXPECT_EQ("Gain \xE9", tf.get_mapped_text());
	// The mapped text was already read once, so a result kept from the first text would show here.
	tf.set_text("x");
	EXPECT_EQ("x", tf.get_mapped_text());
	// A null pointer is accepted and clears the text.
	tf.set_text(nullptr);
	EXPECT_EQ("", tf.get_text());
}

class FontFactoryTest : public pic_test::BundleFixture {};

TEST_F(FontFactoryTest, MaskAndPalettedAlphaResourcesOnly)
{
	// The second row of six bytes is the marker row: 0, 0, 0, 255, 255, 0 gives the cells of
	// widths 3, 2 and 1 expected below.
	install("font_08", pic_test::apic_mask(6, 2, {255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0}));
	// Two rows of two AlphaP pixels; the marker row has indexes 0 and 1, so each column is a cell.
	// The length 8 keeps the zero bytes in the string.
	install("font_mc", pic_test::apic_8(1, 2, 2, std::string("\0\0\0\0\0\0\1\0", 8), {argb(1, 2, 3), argb(4, 5, 6)}));
	// This picture and the next are well formed, so the reader accepts them and it is the factory
	// that refuses their type and depth.
	install("opaque", pic_test::apic_24(0, 1, 1, {argb(1, 2, 3)}));
	install("alpha24", pic_test::apic_24(1, 1, 1, {argb(1, 2, 3)}));
	FontFactory& fac = FontFactory::get_instance();
	// The caller owns the font that create returns, so it goes straight into a unique_ptr.
	std::unique_ptr<FontInterface> u(fac.create("font_08"));
	std::unique_ptr<FontInterface> m(fac.create("font_mc"));
	// The base pointer does not show which class was chosen; the casts confirm that a mask gives
	// the one-colour font and paletted alpha the multicolour one.
	EXPECT_NE(nullptr, dynamic_cast<UnicolorFont*>(u.get()));
	EXPECT_NE(nullptr, dynamic_cast<MulticolorFont*>(m.get()));
	EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 0}, {2, 3}, {1, 5}}), cells_of(*u));
	EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}), cells_of(*m));
	EXPECT_EQ("Wrong apic type & depth for font. Name = opaque", pic_test::error_of([&] { fac.create("opaque"); }));
	EXPECT_EQ("Wrong apic type & depth for font. Name = alpha24", pic_test::error_of([&] { fac.create("alpha24"); }));
	// For a missing resource the resource manager's own text comes through the factory unchanged.
	EXPECT_EQ("Can't find file " + _bundle + "/Contents/Resources/nofont.apic",
	          pic_test::error_of([&] { fac.create("nofont"); }));
}
