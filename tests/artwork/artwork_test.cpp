// The bundle's pictures and font, loaded through the toolkit's own readers.
#include "support/FileBytes.h"
#include "effect/gui/GuiConstants.h"
#include "effect/gui/GuiPicIdentity.h"
#include "effect/gui/GuiPicTable.h"
#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaPicData8.h"
#include "lib/reviru/ApicFile.h"
#include "lib/reviru/FontFactory.h"
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"
#include "lib/reviru/PicDataFactory.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/Rect.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/reviru/TextFrame.h"
#include "lib/reviru/UnicolorFont.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The loads go through ResourceManager by bare picture name; this path serves only the tests that
// list the folder or compare its raw bytes.
const std::string kApicDir = std::string(VORTIGAN_BUNDLE_DIR) + "/Contents/Resources/apic2";

// Sets up the process-wide resource singletons around each test that loads artwork. The
// ArtworkTable tests, which read only constants, and the generator test, which reads files
// directly, do without it.
class Artwork : public ::testing::Test {
protected:
	void SetUp() override
	{
		sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
		sys::ResourceManager::use_instance().reset_for_tests();
		// The method is chosen after the reset, so the loads of the test run with this choice and
		// not with one left by an earlier test.
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	}
	// The singleton outlives the test, so it is reset again here; the plug-in path stays as set.
	void TearDown() override { sys::ResourceManager::use_instance().reset_for_tests(); }

	// Takes a picture name without folder or extension, such as "bkg". The factory's raw pointer
	// is owned by the caller from here on.
	static std::unique_ptr<reviru::PicDataInterface> load(const char* name)
	{
		return std::unique_ptr<reviru::PicDataInterface>(reviru::PicDataFactory::get_instance().create(name));
	}

	// Every pixel of a picture as 4-byte blue, green, red, alpha.
	static std::vector<reviru::AlphaRGB> pixels(const reviru::PicDataInterface& pic)
	{
		// The result is row by row without padding: pixel (x, y) is at y * width + x, which the
		// identity test uses to find its mark.
		std::vector<reviru::AlphaRGB> out(size_t(pic.get_size().x) * size_t(pic.get_size().y));
		// Alpha starts at full, so a copy that writes only the colours still leaves opaque pixels.
		for (reviru::AlphaRGB& p : out) p.a = 255;
		pic.copy(out.data());
		return out;
	}
};

// 0 alpha 8, 1 alpha 24, 2 opaque 8, 3 opaque 24: the knob's own order of the formats.
int kind_of(const reviru::PicDataInterface& p)
{
	// A picture of none of the four classes gives -1, which the size and format test rejects.
	if (dynamic_cast<const reviru::AlphaPicData8*>(&p) != nullptr) return 0;
	if (dynamic_cast<const reviru::AlphaPicData24*>(&p) != nullptr) return 1;
	if (dynamic_cast<const reviru::PicData8*>(&p) != nullptr) return 2;
	if (dynamic_cast<const reviru::PicData24*>(&p) != nullptr) return 3;
	return -1;
}

std::vector<uint8_t> read_file(const std::string& path)
{
	return testsupport::file_bytes(path);
}

// A sorted set makes two folders comparable with ==, whatever order readdir gives. Names starting
// with a dot are left out, which covers "." and ".."; a folder that cannot be opened gives an
// empty set.
std::set<std::string> list_dir(const std::string& dir)
{
	std::set<std::string> names;
	if (DIR* d = opendir(dir.c_str())) {
		while (dirent* e = readdir(d))
			if (e->d_name[0] != '.') names.insert(e->d_name);
		closedir(d);
	}
	return names;
}

// Finds the knob row that uses a series, either as its frames (ring false) or as its selection
// ring (ring true). With ring true, "out_sel" matches a row whose sel_base is "out". The first
// match wins; null means that the series plays no such part.
const GuiPotInfo* pot_row(const std::string& base, bool ring)
{
	for (const GuiPotInfo& p : GuiPicTable::_pot_info_arr) {
		if (!ring && base == p.base) return &p;
		// The null check must come first: a row without a ring may have a null sel_base, and a
		// std::string cannot be built from null.
		if (ring && p.sel_base != nullptr && base == std::string(p.sel_base) + "_sel") return &p;
	}
	return nullptr;
}

TEST(ArtworkTable, SeriesTileThePictureTableInOrder)
{
	// The index at which the next series must start. Each series has to begin where the one before
	// ended, and the last must end at NBR_PIC, so there are neither gaps nor overlaps.
	int next = 0;
	for (const GuiPicSeries& s : GuiPicTable::_series_arr) {
		EXPECT_EQ(s.first, next) << s.name;
		EXPECT_GE(s.nbr_frames, 1) << s.name;
		next = s.first + s.nbr_frames;
	}
	EXPECT_EQ(next, GuiPicTable::NBR_PIC);
	for (int i = 0; i < GuiPicTable::NBR_PIC; ++i) {
		// If two rows shared a name, find_pic could give only one of their indices, and the other
		// row would fail here.
		ASSERT_EQ(GuiPicTable::find_pic(GuiPicTable::_pic_ref_arr[i].name), i) << "name given twice";
		ASSERT_GE(GuiPicTable::find_series_of_pic(i), 0);
	}
	// Fixed indices catch a shift of the table. The digits in a name are not always a frame
	// offset: pldist_101 lies 38 places after pldist_000, not 101.
	EXPECT_EQ(GuiPicTable::find_pic("pldist_101"), 1060);
	EXPECT_EQ(GuiPicTable::find_pic("pldist_000"), 1022);
	EXPECT_EQ(GuiPicTable::find_pic("trim_sel07"), 1447);
	EXPECT_EQ(GuiPicTable::find_pic("tl_02_1"), 1449);
	EXPECT_EQ(GuiPicTable::find_pic("nothing"), -1);
	// Only six pictures have a hot point.
	int hot = 0;
	// A hot point counts when either coordinate is non-zero, so one with only a y value, as -15
	// below, would count too.
	for (const GuiPicRef& r : GuiPicTable::_pic_ref_arr) hot += (r.hot_x != 0 || r.hot_y != 0) ? 1 : 0;
	EXPECT_EQ(hot, 6);
	const GuiPicRef& d0 = GuiPicTable::_pic_ref_arr[GuiPicTable::find_pic("spdist_d0")];
	EXPECT_EQ(d0.hot_y, -15);
	const GuiPicRef& t1 = GuiPicTable::_pic_ref_arr[GuiPicTable::find_pic("tl_02_1")];
	EXPECT_EQ(t1.hot_x, 4);
	EXPECT_EQ(t1.hot_y, 3);
	// Every knob row names frames and rings that exist, with the counts the table holds.
	for (const GuiPotInfo& p : GuiPicTable::_pot_info_arr) {
		const int s = GuiPicTable::find_series(p.base);
		ASSERT_GE(s, 0) << p.base;
		// The row's count may carry a sign, so only its magnitude is compared with the length of
		// the series.
		EXPECT_EQ(GuiPicTable::_series_arr[s].nbr_frames, std::abs(p.nbr_frames)) << p.base;
		// Rows without a ring are skipped, as their sel_base may be null and could not be joined
		// with "_sel".
		if (p.nbr_sel_frames > 0) {
			const int r = GuiPicTable::find_series((std::string(p.sel_base) + "_sel").c_str());
			ASSERT_GE(r, 0) << p.sel_base;
			EXPECT_EQ(GuiPicTable::_series_arr[r].nbr_frames, p.nbr_sel_frames);
			EXPECT_GT(p.nbr_zones, 0);
		}
		// A row's zones are the run from zone_first up to, but not including, zone_first +
		// nbr_zones, so the sum may equal NBR_ZONE but not pass it.
		EXPECT_LE(p.zone_first + p.nbr_zones, int(GuiPicTable::NBR_ZONE));
	}
}

TEST(ArtworkTable, LayoutConstants)
{
	EXPECT_EQ(GuiConstants::W_TOTAL, 736);
	EXPECT_EQ(GuiConstants::H_TOTAL, 617);
	EXPECT_EQ(GuiConstants::get_param_ctrl_pos(66), reviru::Coord2D(427, 295));
	EXPECT_EQ(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_LEVEL_METER, 2), reviru::Coord2D(426, 274));
	// The bands are not evenly spaced in whole pixels: the steps are 133, 134 and 133, which gives
	// x = 179, 312, 446 and 579.
	const int offsets[4] = {0, 133, 267, 400};
	for (int b = 0; b < 4; ++b)
		EXPECT_EQ(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_FAMILY_3, b).x, 179 + offsets[b]);
	// These indices share one position, left of and above the layout's origin.
	for (long i : {9L, 10L, 11L, 12L, 19L, 23L, 27L, 31L, 48L, 65L, 82L, 99L})
		EXPECT_EQ(GuiConstants::get_param_ctrl_pos(i), reviru::Coord2D(-100, -100)) << i;
	// Slot 11 is reached by counting on from slot 0, so the slots' enum values must stay
	// consecutive. The sum is an int and needs the cast back.
	EXPECT_EQ(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl(GuiConstants::MiscCtrl_PRESET_SLOT_0 + 11)),
	          reviru::Coord2D(665, 114));
	EXPECT_EQ(GuiConstants::get_misc_tb_size(GuiConstants::MiscTb_PARAM_VAL), reviru::Rect(0, 0, 108, 12));
	EXPECT_EQ(GuiConstants::get_hidden_param_ctr_pos(4), reviru::Coord2D(616, 52));
	EXPECT_EQ(GuiConstants::get_param_ctrl_pos(3), reviru::Coord2D(707, 122));
	EXPECT_EQ(GuiConstants::get_param_ctrl_pos(69), reviru::Coord2D(456, 437));
	EXPECT_EQ(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_OUTPUT_METER), reviru::Coord2D(700, 109));
	EXPECT_EQ(GuiConstants::get_misc_tb_pos(GuiConstants::MiscTb_TEMPO), reviru::Coord2D(124, 75));
	// Knob rows from the layout, field by field: Master Vol's, the band volume's and a meter's.
	const struct {
		// Index of the row in _pot_info_arr. The zone fields of the expected rows are left at 0
		// and not compared; the zones of row 6 are checked separately below.
		int type;
		GuiPotInfo row;
	} pot_arr[] = {
		{6, {"in", 97, 22, 21, 8, 12, 10, "out", 79, 89, -42, -34, 0, 0}},
		{21, {"vol", 40, 148, 136, 8, 59, 96, "mixer", 101, 101, 7, 9, 0, 0}},
		{25, {"vudyn", 46, 13, 46, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0}},
	};
	for (const auto& p : pot_arr) {
		const GuiPotInfo& row = GuiPicTable::_pot_info_arr[p.type];
		// The field checks print no row of their own, so the trace adds the row's index to a
		// failure message.
		SCOPED_TRACE(p.type);
		EXPECT_STREQ(p.row.base, row.base);
		EXPECT_EQ(p.row.nbr_frames, row.nbr_frames);
		EXPECT_EQ(p.row.box_w, row.box_w);
		EXPECT_EQ(p.row.box_h, row.box_h);
		EXPECT_EQ(p.row.nbr_sel_frames, row.nbr_sel_frames);
		EXPECT_EQ(p.row.tl_off_x, row.tl_off_x);
		EXPECT_EQ(p.row.tl_off_y, row.tl_off_y);
		// The ring fields are compared only where a ring exists; row 25 has none, and its ring
		// name is null.
		if (p.row.nbr_sel_frames > 0) {
			EXPECT_STREQ(p.row.sel_base, row.sel_base);
			EXPECT_EQ(p.row.sel_w, row.sel_w);
			EXPECT_EQ(p.row.sel_h, row.sel_h);
			EXPECT_EQ(p.row.sel_off_x, row.sel_off_x);
			EXPECT_EQ(p.row.sel_off_y, row.sel_off_y);
		}
	}
	// Master Vol's two zones, (21, 51, 44, 63) -> 0 and (64, 51, 77, 63) -> 1.
	const GuiPotInfo& vol = GuiPicTable::_pot_info_arr[6];
	// Stops the test before the two zones are indexed if the row does not have exactly two.
	ASSERT_EQ(2, vol.nbr_zones);
	const GuiSideClickZone& z0 = GuiPicTable::_zone_arr[vol.zone_first];
	const GuiSideClickZone& z1 = GuiPicTable::_zone_arr[vol.zone_first + 1];
	EXPECT_EQ(21, z0.x1);
	EXPECT_EQ(51, z0.y1);
	EXPECT_EQ(44, z0.x2);
	EXPECT_EQ(63, z0.y2);
	EXPECT_EQ(0.0, z0.value);
	EXPECT_EQ(64, z1.x1);
	EXPECT_EQ(51, z1.y1);
	EXPECT_EQ(77, z1.x2);
	EXPECT_EQ(63, z1.y2);
	EXPECT_EQ(1.0, z1.value);
}

TEST_F(Artwork, FolderHoldsExactlyTheTableAndTheFont)
{
	// Comparing whole sets finds both a missing picture and a stray file. The font lies in the
	// same folder with the same extension, so it has to be added to the pictures' names.
	std::set<std::string> expected;
	for (const GuiPicRef& r : GuiPicTable::_pic_ref_arr) expected.insert(std::string(r.name) + ".apic");
	expected.insert(std::string(GuiPicTable::_font_name_arr[0]) + ".apic");
	EXPECT_EQ(list_dir(kApicDir), expected);
}

TEST_F(Artwork, EveryPictureLoadsWithTheSizeAndFormatItsControlExpects)
{
	// Sizes the controls' boxes ask for, beside the knob rows.
	struct Box {
		// Matched by name against the series table; the size then applies to every frame of that
		// series.
		const char* series;
		int w, h;
	};
	static const Box boxes[] = {
		{"bkg", 736, 617}, {"all", 24, 14}, {"mem", 18, 14}, {"ff_spec_in", 18, 13}, {"ff_spec_out", 20, 13}, {"spot", 15, 15}, {"spotm", 10, 11}, {"spotmall", 86, 41}, {"pldist", 34, 24}, {"backlight", 24, 57}, {"screen", 386, 122}, {"screen_mask", 386, 122}, {"reflect", 388, 62}, {"tempo_reflect", 37, 10}, {"zomi_reflect", 80, 10}, {"matrix", 379, 113}, {"vl_in", 7, 7}, {"bias", 51, 31}};
	std::set<int> kinds;
	for (int s = 0; s < GuiPicTable::NBR_SERIES; ++s) {
		const GuiPicSeries& series = GuiPicTable::_series_arr[s];
		// Either pointer may be null. A series that is neither knob nor ring is held only to the
		// box list and, with more than two frames, to the size of its own first frame.
		const GuiPotInfo* knob = pot_row(series.name, false);
		const GuiPotInfo* ring = pot_row(series.name, true);
		int kind = -2;
		reviru::Coord2D size;
		for (int f = 0; f < series.nbr_frames; ++f) {
			const char* name = GuiPicTable::_pic_ref_arr[series.first + f].name;
			std::unique_ptr<reviru::PicDataInterface> pic;
			// A throwing load or an empty result ends the test with the picture's name, before the
			// pointer is used.
			ASSERT_NO_THROW(pic = load(name)) << name;
			ASSERT_TRUE(pic) << name;
			const int k = kind_of(*pic);
			ASSERT_GE(k, 0) << name;
			kinds.insert(k);
			// A knob blends neighbouring frames, which must share their size and format.
			if (f == 0) {
				kind = k;
				size = pic->get_size();
			} else if (knob != nullptr || ring != nullptr || series.nbr_frames > 2) {
				// Two-frame series outside the knob rows are exempt, so their frames may differ in
				// size and format.
				EXPECT_EQ(k, kind) << name;
				EXPECT_EQ(pic->get_size(), size) << name;
			}
			if (knob != nullptr) {
				EXPECT_EQ(pic->get_size(), reviru::Coord2D(knob->box_w, knob->box_h)) << name;
			}
			if (ring != nullptr) {
				EXPECT_EQ(pic->get_size(), reviru::Coord2D(ring->sel_w, ring->sel_h)) << name;
			}
			for (const Box& b : boxes) {
				if (std::strcmp(b.series, series.name) == 0) {
					EXPECT_EQ(pic->get_size(), reviru::Coord2D(b.w, b.h)) << name;
				}
			}
		}
	}
	// Every pixel format of the toolkit occurs.
	EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));
	// The spin's three parts stack into its 9 x 22 box through their hot points.
	for (const char* n : {"spdist_u0", "spdist_h0", "spdist_d0"}) {
		// A part's top edge lies at -hot_y. For spdist_d0 that is 15, so it may be at most 7
		// pixels high to stay within the 22.
		const GuiPicRef& r = GuiPicTable::_pic_ref_arr[GuiPicTable::find_pic(n)];
		const auto pic = load(n);
		EXPECT_EQ(pic->get_size().x, 9) << n;
		EXPECT_LE(-r.hot_y + pic->get_size().y, 22) << n;
	}
	// The automation marks centre on their hot points.
	for (const char* n : {"tl_02_0", "tl_02_1"}) {
		const GuiPicRef& r = GuiPicTable::_pic_ref_arr[GuiPicTable::find_pic(n)];
		const auto pic = load(n);
		// An odd size has a true centre pixel: the hot point (4, 3) of tl_02_1 asks for a picture
		// of 9 x 7.
		EXPECT_EQ(pic->get_size().x, 2 * r.hot_x + 1) << n;
		EXPECT_EQ(pic->get_size().y, 2 * r.hot_y + 1) << n;
	}
}

TEST_F(Artwork, FontIsAOneColourMaskWithACellPerCode)
{
	std::unique_ptr<reviru::FontInterface> font;
	ASSERT_NO_THROW(font.reset(reviru::FontFactory::get_instance().create(GuiPicTable::_font_name_arr[0])));
	// The cast also gives null for a missing font, so this one check covers both cases before font
	// is used.
	ASSERT_NE(dynamic_cast<reviru::UnicolorFont*>(font.get()), nullptr);
	// The same file is opened a second time in raw form, because the ink check needs the mask
	// bytes themselves.
	const reviru::ApicFile file(GuiPicTable::_font_name_arr[0]);
	EXPECT_EQ(file.get_type(), 2);
	EXPECT_EQ(file.get_depth(), 0);
	// The loops below index the list by character code up to 126, so a shorter list must end the
	// test here.
	ASSERT_EQ(font->get_char_list().size(), 128u);
	EXPECT_EQ(font->get_glyph_height(), 12);
	// Printable characters have ink inside their own cell, the space has none.
	const uint8_t* mask = file.get_image_ptr();
	const int w = file.get_size().x;
	for (int code = 32; code < 127; ++code) {
		const auto& cell = font->get_char_list()[size_t(code)];
		int ink = 0;
		// The mask has one byte per pixel in rows of w. A cell is a column range, from start to
		// start + width, over the full glyph height of 12.
		for (int y = 0; y < 12; ++y)
			for (int x = cell.start; x < cell.start + cell.width; ++x) ink += mask[y * w + x];
		if (code == ' ') {
			EXPECT_EQ(ink, 0);
		} else {
			// One mask byte is at most 255, so a larger sum needs at least two inked pixels.
			EXPECT_GT(ink, 255) << "code " << code;
		}
		EXPECT_GE(cell.width, 2) << "code " << code;
		EXPECT_LE(cell.width, 12) << "code " << code;
	}
	// Figures share one width, so right-aligned values do not jitter.
	for (int code = '1'; code <= '9'; ++code)
		EXPECT_EQ(font->get_char_list()[size_t(code)].width, font->get_char_list()['0'].width);
	// A parameter text fits its 110-pixel box and prints in the box's colour.
	reviru::TextFrame tf;
	tf.set_size(reviru::Coord2D(110, 12));
	tf.set_font_color(GuiConstants::RED_FONT_COLOR);
	tf.set_text("Band 4 Fdbk Spread");
	// The buffer is larger than the text's 110 x 12 box, so text running over the right or lower
	// edge lands in pixels the checks can see.
	reviru::RenderingBufferMem rb(reviru::Coord2D(128, 16));
	font->print(reviru::Rect(0, 0, 128, 16), rb, tf);
	int lit = 0, right = 0;
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 128; ++x)
			if (rb.get_pixel(x, y).r > 128) {
				++lit;
				right = std::max(right, x);
				EXPECT_LT(y, 12);
			}
	// Without a least number of lit pixels, a print that drew nothing would pass the edge checks.
	EXPECT_GT(lit, 60);
	EXPECT_LT(right, 110);
}

// Reads the mark from the pixels of each loaded picture and compares it with the table, so a file
// holding another picture's image is found even when size and format agree.
TEST_F(Artwork, IdentityMarkNamesSeriesAndFrameOfEveryPicture)
{
	for (int s = 0; s < GuiPicTable::NBR_SERIES; ++s) {
		const GuiPicSeries& series = GuiPicTable::_series_arr[s];
		// The place depends on the series alone, so one lookup serves all its frames.
		const GuiPicIdentity::Place m = GuiPicIdentity::get_place(s);
		for (int f = 0; f < series.nbr_frames; ++f) {
			const char* name = GuiPicTable::_pic_ref_arr[series.first + f].name;
			const auto pic = load(name);
			const std::vector<reviru::AlphaRGB> px = pixels(*pic);
			// Points into px, which must stay alive and unchanged while mark is used. The mark
			// runs to the right from here, MARK_LEN pixels along one row.
			const reviru::AlphaRGB* mark = &px[size_t(m.y) * size_t(pic->get_size().x) + size_t(m.x)];
			// No series or frame has the number -1, so a decode that reports success without
			// setting them still fails below.
			int gs = -1, gf = -1;
			ASSERT_TRUE(GuiPicIdentity::decode(&mark->b, gs, gf)) << name;
			EXPECT_EQ(gs, s) << name;
			EXPECT_EQ(gf, f) << name;
			// The loop runs only for a place flagged opaque; elsewhere the mark's pixels may have
			// any alpha.
			for (int i = 0; m.opaque && i < GuiPicIdentity::MARK_LEN; ++i) EXPECT_EQ(mark[i].a, 255) << name;
		}
	}
}

TEST_F(Artwork, RenderedPixelsTellWhichKnobFrameTheyCameFrom)
{
	// A knob frame blitted into a window buffer at the knob's place still carries its mark.
	const int s = GuiPicTable::find_series("gain");
	const GuiPicIdentity::Place m = GuiPicIdentity::get_place(s);
	reviru::RenderingBufferMem rb(reviru::Coord2D(256, 256));
	const auto bkg = load("bkg");
	for (int f : {0, 48, 96}) {
		const auto pic = load(GuiPicTable::_pic_ref_arr[GuiPicTable::_series_arr[s].first + f].name);
		// Declared after pic and so destroyed before it; the pixel data outlives p however p
		// refers to it.
		reviru::Picture p;
		p.set_data(*pic);
		// The refill wipes the previous frame, so its mark cannot be read in place of the new one.
		rb.fill(reviru::AlphaRGB{40, 40, 40, 0});
		// The knob at (100, 70) of the tile: the tile shows owner area (-100, -70)-(156, 186).
		p.blit(reviru::Rect(-100, -70, 156, 186), rb);
		// The tile's left edge is owner x = -100, so owner pixel (0, 0) lands at (100, 70) and the
		// mark at that point plus its place. Only the first pixel's address is handed on, so the
		// buffer's pixels must lie side by side in memory.
		const reviru::AlphaRGB* row = &rb.get_pixel(100 + m.x, 70 + m.y);
		int gs = -1, gf = -1;
		ASSERT_TRUE(GuiPicIdentity::decode(&row->b, gs, gf));
		EXPECT_EQ(gs, s);
		EXPECT_EQ(gf, f);
	}
}

TEST_F(Artwork, RingsFadeFromNearlyClearAndOverlaysStayDark)
{
	for (int s = 0; s < GuiPicTable::NBR_SERIES; ++s) {
		const GuiPicSeries& series = GuiPicTable::_series_arr[s];
		if (pot_row(series.name, true) == nullptr) continue;
		// The largest alpha in a frame bounds the whole picture: a low maximum means no pixel
		// stands out, a high one only that some pixel is strong.
		auto max_alpha = [&](int f) {
			const auto pic = load(GuiPicTable::_pic_ref_arr[series.first + f].name);
			int a = 0;
			for (const reviru::AlphaRGB& p : pixels(*pic)) a = std::max(a, int(p.a));
			return a;
		};
		// The limits are on a scale of 255: at most 24, about a tenth, in the first frame, and at
		// least 200 somewhere in the last.
		EXPECT_LE(max_alpha(0), 24) << series.name << ": the hidden frame shows";
		EXPECT_GE(max_alpha(series.nbr_frames - 1), 200) << series.name;
	}
	// Added over the display: dark, so they light it only a little.
	for (const char* n : {"reflect", "tempo_reflect", "zomi_reflect"}) {
		const auto pic = load(n);
		int top = 0;
		// The maximum runs over all three colour channels, so a single bright pixel in any one of
		// them breaks the limit.
		for (const reviru::AlphaRGB& p : pixels(*pic)) top = std::max({top, int(p.r), int(p.g), int(p.b)});
		EXPECT_LE(top, 48) << n;
	}
	// The load flash rests invisible over the preset panel.
	const auto rest = load("spotmall00");
	// An ASSERT stops at the first visible pixel; an EXPECT could report up to 86 x 41 = 3526
	// failures.
	for (const reviru::AlphaRGB& p : pixels(*rest)) ASSERT_EQ(p.a, 0);
}

TEST_F(Artwork, KnobFilmStripsMoveOnEveryFrame)
{
	for (const GuiPotInfo& row : GuiPicTable::_pot_info_arr) {
		const GuiPicSeries& series = GuiPicTable::_series_arr[GuiPicTable::find_series(row.base)];
		// Holds the pixels of the frame before. It lives outside the frame loop and starts empty,
		// so comparing begins at frame 1.
		std::vector<reviru::AlphaRGB> prev;
		for (int f = 0; f < series.nbr_frames; ++f) {
			const auto pic = load(GuiPicTable::_pic_ref_arr[series.first + f].name);
			std::vector<reviru::AlphaRGB> px = pixels(*pic);
			if (f > 0) {
				// Beyond the identity mark's two low bits, something must change.
				int changed = 0;
				// Two low bits can change a value by at most 3, so only larger differences in red
				// or alpha count. The shared index i relies on all frames of a knob having one
				// size, which the size and format test checks.
				for (size_t i = 0; i < px.size(); ++i)
					changed += std::abs(int(px[i].r) - int(prev[i].r)) > 3 || std::abs(int(px[i].a) - int(prev[i].a)) > 3;
				EXPECT_GT(changed, 0) << row.base << " frame " << f;
			}
			prev.swap(px);
		}
	}
}

// Runs the generator once and compares its output with the bundle's own folder, which serves as
// the other run. A change in what the generator writes therefore fails here until the bundle's
// artwork is written anew.
TEST(ArtworkGenerator, TwoRunsWriteTheSameBytes)
{
	// mkdtemp overwrites the X's with the name it chose, so this must be a writable array and not
	// a pointer to a literal.
	char tmpl[] = "/tmp/artgen-XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	const std::string dir = tmpl;
	// The single quotes keep a path with spaces together as one shell argument. The output folder
	// comes first, then the font folder.
	const std::string cmd = std::string("'") + VORTIGAN_ARTGEN_EXE + "' '" + dir + "' '" + VORTIGAN_DEJAVU_DIR + "'";
	ASSERT_EQ(std::system(cmd.c_str()), 0);
	const std::set<std::string> names = list_dir(dir);
	// An EXPECT, so that a mismatch still lets the clean-up below run.
	EXPECT_EQ(names, list_dir(kApicDir));
	int differing = 0;
	for (const std::string& n : names) {
		if (read_file(dir + "/" + n) != read_file(kApicDir + "/" + n)) ++differing;
		// Each file is deleted once it has been compared, because rmdir removes only an empty
		// folder.
		std::remove((dir + "/" + n).c_str());
	}
	rmdir(dir.c_str());
	// Checked after the clean-up, as one count for all files.
	EXPECT_EQ(differing, 0);
}

}  // namespace
