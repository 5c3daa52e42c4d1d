/*
 * Checks CharData's lookups by code point against fixed values, then its two array scanners
 * against short sequences of property classes. The scanner cases hand in classes directly, so they
 * do not depend on the lookup tables being right. Both scanners write into a buffer the caller has
 * sized to the input, and the line scanner also returns how far it got.
 */
#include "lib/quarnel/txt/unicode/CharData.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quarnel::txt::unicode;

TEST(CharData, CaseMappingsAndCategories)
{
	EXPECT_EQ(CharData::to_upper(0x61), 0x41);
	// Sharp s has no single-character capital, so it maps to itself.
	EXPECT_EQ(CharData::to_upper(0xDF), 0xDF);
	// This digraph has a title case form distinct from its upper case one, 0x1C4.
	EXPECT_EQ(CharData::to_title(0x1C6), 0x1C5);
	EXPECT_EQ(CharData::to_lower(0x130), 0x69);
	EXPECT_EQ(CharData::to_upper(0xE9), 0xC9);
	EXPECT_EQ(CharData::get_categ(0x2C6D), 0x00);  // Lu, added in 5.1
	EXPECT_EQ(CharData::get_categ(0x2C70), 0x64);  // added later: unassigned here
	EXPECT_EQ(CharData::get_categ(0x4E00), 0x04);  // inside a range of UnicodeData
	EXPECT_EQ(CharData::get_categ(0xAC01), 0x04);
	// One past the last code point; this and a negative value get the same answer as an unassigned
	// one instead of indexing a table.
	EXPECT_EQ(CharData::get_categ(0x110000), 0x64);
	EXPECT_EQ(CharData::get_categ(-5), 0x64);
	EXPECT_EQ(CharData::get_bidi_class(0x5D0), BidiClass_R);
	EXPECT_EQ(CharData::get_bidi_class(0x41), BidiClass_L);
	EXPECT_EQ(CharData::get_line_break_prop(0x41), LineBreakProp_AL);
	EXPECT_EQ(CharData::get_line_break_prop(0x20), LineBreakProp_SP);
	EXPECT_EQ(CharData::get_line_break_prop(0x0378), LineBreakProp_XX);
	EXPECT_EQ(CharData::get_word_break_prop(0x3A), WordBreakProp_MID_LETTER);
	EXPECT_EQ(CharData::get_word_break_prop(0x27), WordBreakProp_MID_NUM_LET);
}

TEST(CharData, GraphemeBoundaries)
{
	// CR and LF hold together only in this order; the reverse pair below is two clusters.
	EXPECT_FALSE(CharData::is_grapheme_cluster_boundary(0x0D, 0x0A));
	EXPECT_TRUE(CharData::is_grapheme_cluster_boundary(0x0A, 0x0D));
	EXPECT_FALSE(CharData::is_grapheme_cluster_boundary(0x1100, 0x1161));
	EXPECT_FALSE(CharData::is_grapheme_cluster_boundary(0x61, 0x300));
	EXPECT_TRUE(CharData::is_grapheme_cluster_boundary(0x300, 0x61));
	EXPECT_TRUE(CharData::is_grapheme_cluster_boundary(0x61, 0x62));
}

TEST(CharData, WordBreaks)
{
	struct Case {
		std::vector<WordBreakProp> prop;
		// Entry k tells whether a break follows element k: CR, LF gives {0, 1}, none between them
		// and one at the end.
		std::vector<unsigned char> brk;
	};
	const Case cases[] = {
		{{WordBreakProp_ALETTER, WordBreakProp_MID_LETTER, WordBreakProp_ALETTER}, {0, 0, 1}},
		{{WordBreakProp_NUMERIC, WordBreakProp_MID_NUM, WordBreakProp_NUMERIC}, {0, 0, 1}},
		{{WordBreakProp_ALETTER, WordBreakProp_MID_LETTER, WordBreakProp_OTHER}, {1, 1, 1}},
		{{WordBreakProp_CR, WordBreakProp_LF}, {0, 1}},
		{{WordBreakProp_ALETTER}, {1}},
		{{WordBreakProp_ALETTER, WordBreakProp_EXTEND, WordBreakProp_ALETTER}, {0, 0, 1}},
	};
	for (const Case& k : cases) {
		// 9 is neither answer, so an entry the scanner leaves unwritten fails the comparison.
		std::vector<unsigned char> brk(k.prop.size(), 9);
		CharData::find_word_breaks(brk.data(), k.prop.data(), k.prop.size());
		EXPECT_EQ(brk, k.brk);
	}
}

TEST(CharData, LineBreaks)
{
	struct Case {
		std::vector<LineBreakProp> cls;
		std::vector<LineBreakAction> brk;
		// Number of classes consumed, up to and including the first explicit break: AL CR LF AL
		// gives 3, leaving the last AL for another call.
		unsigned long ret;
	};
	const LineBreakAction P = LineBreakAction_PROHIBITED;
	const LineBreakAction I = LineBreakAction_INDIRECT;
	const LineBreakAction E = LineBreakAction_EXPLICIT;
	const Case cases[] = {
		{{LineBreakProp_AL}, {E}, 1},
		{{LineBreakProp_AL, LineBreakProp_SP, LineBreakProp_AL}, {P, I, E}, 3},
		{{LineBreakProp_AL, LineBreakProp_CR, LineBreakProp_LF, LineBreakProp_AL}, {P, P, E}, 3},
		{{LineBreakProp_AL, LineBreakProp_SA, LineBreakProp_SA, LineBreakProp_AL}, {P, P, P, E}, 4},
		{{LineBreakProp_XX, LineBreakProp_AI, LineBreakProp_SP, LineBreakProp_ID}, {P, P, LineBreakAction_DIRECT, E}, 4},
	};
	for (const Case& k : cases) {
		std::vector<LineBreakAction> brk(k.cls.size(), LineBreakAction(-1));
		const unsigned long n = CharData::find_line_breaks(brk.data(), k.cls.data(), k.cls.size(),
		                                                   &CharData::find_complex_line_breaks_default);
		EXPECT_EQ(n, k.ret);
		// Entries past the returned count belong to the next line and are not compared.
		brk.resize(n);
		EXPECT_EQ(brk, k.brk);
	}
}
