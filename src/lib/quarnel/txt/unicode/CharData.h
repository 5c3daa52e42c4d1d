// Per-character Unicode 5.1 properties from compiled tables, and grapheme, word and line
// boundaries.
#pragma once

#include "lib/quarnel/txt/unicode/Char.h"

#include <cstdint>

namespace quarnel {
namespace txt {
namespace unicode {

// The values index both dimensions of _table_break_grapheme, so a new or moved class needs a
// matching row and column there. The uint8_t base lets a value fit CharInfo::_grapheme_break.
enum GraphemeBreakProp : uint8_t {
	GraphemeBreakProp_OTHER = 0,
	GraphemeBreakProp_CR,
	GraphemeBreakProp_LF,
	GraphemeBreakProp_CONTROL,
	GraphemeBreakProp_EXTEND,
	GraphemeBreakProp_PREPEND,
	GraphemeBreakProp_SPACING_MARK,
	GraphemeBreakProp_L,
	GraphemeBreakProp_V,
	GraphemeBreakProp_T,
	GraphemeBreakProp_LV,
	GraphemeBreakProp_LVT,
	GraphemeBreakProp_NBR_ELT
};

// The order matters: OP to JT are 0 to 25 and index the pair table, while SA (26) and everything
// after it lie outside the table and need handling of their own before any lookup.
enum LineBreakProp : uint8_t {
	LineBreakProp_OP = 0,
	LineBreakProp_CL,
	LineBreakProp_QU,
	LineBreakProp_GL,
	LineBreakProp_NS,
	LineBreakProp_EX,
	LineBreakProp_SY,
	LineBreakProp_IS,
	LineBreakProp_PR,
	LineBreakProp_PO,
	LineBreakProp_NU,
	LineBreakProp_AL,
	LineBreakProp_ID,
	LineBreakProp_IN,
	LineBreakProp_HY,
	LineBreakProp_BA,
	LineBreakProp_BB,
	LineBreakProp_B2,
	LineBreakProp_ZW,
	LineBreakProp_CM,
	LineBreakProp_WJ,
	LineBreakProp_H2,
	LineBreakProp_H3,
	LineBreakProp_JL,
	LineBreakProp_JV,
	LineBreakProp_JT,
	LineBreakProp_SA,
	LineBreakProp_SP,
	// Holds value 28 so that BK stays at 29; without it each later class would move down by one.
	LineBreakProp_UNUSED_28,
	LineBreakProp_BK,
	LineBreakProp_CR,
	LineBreakProp_LF,
	LineBreakProp_NL,
	LineBreakProp_CB,
	LineBreakProp_SG,
	LineBreakProp_AI,
	LineBreakProp_XX,
	LineBreakProp_NBR_TABLE = 26  // classes covered by the pair table
};

enum WordBreakProp : uint8_t {
	WordBreakProp_OTHER = 0,
	WordBreakProp_CR,
	WordBreakProp_LF,
	WordBreakProp_NEWLINE,
	WordBreakProp_EXTEND,
	WordBreakProp_FORMAT,
	WordBreakProp_KATAKANA,
	WordBreakProp_ALETTER,
	WordBreakProp_MID_LETTER,
	WordBreakProp_MID_NUM,
	WordBreakProp_MID_NUM_LET,
	WordBreakProp_NUMERIC,
	WordBreakProp_EXTEND_NUM_LET,
	// Counts the 13 plain classes, 0 to 12. The context classes go on from the same value, 13, so
	// adding a plain class means renumbering them and resizing the word table.
	WordBreakProp_NBR_ELT,
	// Context classes of the word table: MidLetter / MidNumLet after or before a letter,
	// MidNum / MidNumLet after or before a number.
	WordBreakProp_CTX_MID_LETTER = 13,
	WordBreakProp_CTX_MID_NUM_LET_A,
	WordBreakProp_CTX_MID_NUM,
	WordBreakProp_CTX_MID_NUM_LET_N,
	WordBreakProp_NBR_TABLE = 17
};

enum BidiClass : uint8_t {
	BidiClass_L = 0,
	BidiClass_LRE,
	BidiClass_LRO,
	BidiClass_R,
	BidiClass_AL,
	BidiClass_RLE,
	BidiClass_RLO,
	BidiClass_PDF,
	BidiClass_EN,
	BidiClass_ES,
	BidiClass_ET,
	BidiClass_AN,
	BidiClass_CS,
	BidiClass_NSM,
	BidiClass_BN,
	BidiClass_B,
	BidiClass_S,
	BidiClass_WS,
	BidiClass_ON
};

enum LineBreakAction : int32_t {
	LineBreakAction_DIRECT = 0,
	LineBreakAction_INDIRECT,
	LineBreakAction_COMBINING_INDIRECT,
	LineBreakAction_COMBINING_PROHIBITED,
	LineBreakAction_PROHIBITED,
	LineBreakAction_EXPLICIT
};

// One character record: simple case mappings (0: maps to itself) and properties.
struct CharInfo {
	Char _upper;
	Char _lower;
	Char _title;
	// For example 0x21 is major class 2, subcategory 1: shift right by 4 for the first, mask with
	// 0x0F for the second.
	uint8_t _categ;  // major class in the high nibble, subcategory in the low one
	uint8_t _grapheme_break;  // GraphemeBreakProp
	uint8_t _line_break;  // LineBreakProp
	uint8_t _word_break;  // WordBreakProp
	uint8_t _bidi_class;  // BidiClass
};

class CharData {
public:
	// Has the signature of find_complex_line_breaks_default(), which can therefore be passed as
	// the complex_fnc of find_line_breaks().
	typedef unsigned long (*ComplexLineBreakFnc)(LineBreakAction* brk, const LineBreakProp* cls,
	                                             LineBreakProp cls_before, unsigned long n);

	// With 256 code points to a page, 0x1100 * 0x100 = 0x110000, the whole range 0 to 0x10FFFF.
	static const int32_t NBR_PAGES = 0x1100;

	static const CharInfo& use_info(Char c);
	static Char to_upper(Char c);
	static Char to_lower(Char c);
	static Char to_title(Char c);
	static uint8_t get_categ(Char c);
	static GraphemeBreakProp get_grapheme_break_prop(Char c);
	static LineBreakProp get_line_break_prop(Char c);
	static WordBreakProp get_word_break_prop(Char c);
	static BidiClass get_bidi_class(Char c);

	static bool is_grapheme_cluster_boundary(Char c1, Char c2);
	static void find_word_breaks(unsigned char* brk, const WordBreakProp* prop, unsigned long n);
	static unsigned long find_line_breaks(LineBreakAction* brk, const LineBreakProp* cls,
	                                      unsigned long n, ComplexLineBreakFnc complex_fnc);
	static unsigned long find_complex_line_breaks_default(LineBreakAction* brk,
	                                                      const LineBreakProp* cls,
	                                                      LineBreakProp cls_before,
	                                                      unsigned long n);

	// The two lists below without a bound have an incomplete array type here, so sizeof cannot
	// give their length to users of this header.
	static const int32_t NBR_INFO_BLOCKS;
	static const int32_t NBR_INFO_RECORDS;

	static const uint16_t _index_page_list[NBR_PAGES];
	static const int16_t _index_info_list[];
	static const CharInfo _info_unique_list[];

	static const unsigned char _table_break_grapheme[GraphemeBreakProp_NBR_ELT][GraphemeBreakProp_NBR_ELT];
	static const unsigned char _table_break_word[WordBreakProp_NBR_TABLE][WordBreakProp_NBR_TABLE];
	// Both indices must be below 26: a class such as SP (27) or BK (29) would read past the row or
	// the table.
	static const LineBreakAction _table_break_line[LineBreakProp_NBR_TABLE][LineBreakProp_NBR_TABLE];
};

}  // namespace unicode
}  // namespace txt
}  // namespace quarnel
