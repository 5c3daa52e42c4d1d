/*
 * Looks up Unicode properties of code points and decides where text may break between graphemes,
 * words and lines. Case mappings and property getters each read one field of a shared record found
 * by use_info(). The word and line finders work on arrays of classes prepared by the caller and
 * write their decision for the position after character i into brk[i]. They reduce the context to
 * one pair of classes and look that up in a table, with the left character as row and the right
 * one as column. Line breaking handles one line per call.
 */
#include "lib/quarnel/txt/unicode/CharData.h"

namespace quarnel {
namespace txt {
namespace unicode {

// Indexed by the enum values, so rows and columns must keep the enum's order. 1 is a boundary, 0
// keeps the pair together: the CR row has 0 only under LF, which holds CR LF as one unit.
const unsigned char CharData::_table_break_grapheme[GraphemeBreakProp_NBR_ELT][GraphemeBreakProp_NBR_ELT] = {
	{1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1},  // Other
	{1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // CR
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // LF
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Control
	{1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1},  // Extend
	{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // Prepend
	{1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1},  // SpacingMark
	{1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0},  // L
	{1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1},  // V
	{1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1},  // T
	{1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1},  // LV
	{1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1},  // LVT
};

// The last four classes come from no character; find_word_breaks() substitutes them for a middle
// mark with a fitting neighbour. A plain middle mark has 1 throughout its row, while the letter
// variants have 0 next to ALetter, which is how "can't" stays one word.
const unsigned char CharData::_table_break_word[WordBreakProp_NBR_TABLE][WordBreakProp_NBR_TABLE] = {
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Other
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // CR
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // LF
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Newline
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Extend
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Format
	{1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},  // Katakana
	{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1},  // ALetter
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // MidLetter
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // MidNum
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // MidNumLet
	{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0},  // Numeric
	{1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1},  // ExtendNumLet
	{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // MidLetter(letter)
	{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // MidNumLet(letter)
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1},  // MidNum(number)
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1},  // MidNumLet(number)
};

namespace {
const LineBreakAction D = LineBreakAction_DIRECT;
const LineBreakAction I = LineBreakAction_INDIRECT;
const LineBreakAction CI = LineBreakAction_COMBINING_INDIRECT;
const LineBreakAction CP = LineBreakAction_COMBINING_PROHIBITED;
const LineBreakAction P = LineBreakAction_PROHIBITED;
}  // namespace

const LineBreakAction CharData::_table_break_line[LineBreakProp_NBR_TABLE][LineBreakProp_NBR_TABLE] = {
	{P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, CP, P, P, P, P, P, P},  // OP
	{D, P, I, I, P, P, P, P, I, I, D, D, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // CL
	{P, P, I, I, I, P, P, P, I, I, I, I, I, I, I, I, I, I, P, CI, P, I, I, I, I, I},  // QU
	{I, P, I, I, I, P, P, P, I, I, I, I, I, I, I, I, I, I, P, CI, P, I, I, I, I, I},  // GL
	{D, P, I, I, I, P, P, P, D, D, D, D, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // NS
	{D, P, I, I, I, P, P, P, D, D, D, D, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // EX
	{D, P, I, I, I, P, P, P, D, D, I, D, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // SY
	{D, P, I, I, I, P, P, P, D, D, I, I, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // IS
	{I, P, I, I, I, P, P, P, D, D, I, I, I, D, I, I, D, D, P, CI, P, I, I, I, I, I},  // PR
	{I, P, I, I, I, P, P, P, D, D, I, I, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // PO
	{D, P, I, I, I, P, P, P, I, I, I, I, D, I, I, I, D, D, P, CI, P, D, D, D, D, D},  // NU
	{D, P, I, I, I, P, P, P, D, D, I, I, D, I, I, I, D, D, P, CI, P, D, D, D, D, D},  // AL
	{D, P, I, I, I, P, P, P, D, I, D, D, D, I, I, I, D, D, P, CI, P, D, D, D, D, D},  // ID
	{D, P, I, I, I, P, P, P, D, D, D, D, D, I, I, I, D, D, P, CI, P, D, D, D, D, D},  // IN
	{D, P, I, D, I, P, P, P, D, D, I, D, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // HY
	{D, P, I, D, I, P, P, P, D, D, D, D, D, D, I, I, D, D, P, CI, P, D, D, D, D, D},  // BA
	{I, P, I, I, I, P, P, P, I, I, I, I, I, I, I, I, I, I, P, CI, P, I, I, I, I, I},  // BB
	{D, P, I, I, I, P, P, P, D, D, D, D, D, D, I, I, D, P, P, CI, P, D, D, D, D, D},  // B2
	{D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, P, D, D, D, D, D, D, D},  // ZW
	{D, P, I, I, I, P, P, P, D, D, I, I, D, I, I, I, D, D, P, CI, P, D, D, D, D, D},  // CM
	{I, P, I, I, I, P, P, P, I, I, I, I, I, I, I, I, I, I, P, CI, P, I, I, I, I, I},  // WJ
	{D, P, I, I, I, P, P, P, D, I, D, D, D, I, I, I, D, D, P, CI, P, D, D, D, I, I},  // H2
	{D, P, I, I, I, P, P, P, D, I, D, D, D, I, I, I, D, D, P, CI, P, D, D, D, D, I},  // H3
	{D, P, I, I, I, P, P, P, D, I, D, D, D, I, I, I, D, D, P, CI, P, I, I, I, I, D},  // JL
	{D, P, I, I, I, P, P, P, D, I, D, D, D, I, I, I, D, D, P, CI, P, D, D, D, I, I},  // JV
	{D, P, I, I, I, P, P, P, D, I, D, D, D, I, I, I, D, D, P, CI, P, D, D, D, D, I},  // JT
};

const CharInfo& CharData::use_info(Char c)
{
	// The unsigned cast turns negative values into large ones, so one comparison sends everything
	// outside the code range to record 0.
	const uint32_t u = uint32_t(c);
	if (u > 0x10FFFFu) {
		return _info_unique_list[0];
	}
	const uint16_t e = _index_page_list[u >> 8];
	// With the top bit set, all 256 code points of the page share the record named by the low 15
	// bits. Otherwise the entry is a block number: for U+0141 with entry 2, the record index is
	// read at 2 * 256 + 65 = 577.
	if ((e & 0x8000u) != 0) {
		return _info_unique_list[e & 0x7FFFu];
	}
	return _info_unique_list[_index_info_list[uint32_t(e) * 256u + (u & 0xFFu)]];
}

Char CharData::to_upper(Char c)
{
	const Char m = use_info(c)._upper;
	// 0 in a record means no mapping, so the character is returned unchanged. The result is a
	// single code point, so a mapping to several characters cannot be expressed.
	return (m == 0) ? c : m;
}

Char CharData::to_lower(Char c)
{
	const Char m = use_info(c)._lower;
	return (m == 0) ? c : m;
}

Char CharData::to_title(Char c)
{
	const Char m = use_info(c)._title;
	return (m == 0) ? c : m;
}

uint8_t CharData::get_categ(Char c)
{
	return use_info(c)._categ;
}

GraphemeBreakProp CharData::get_grapheme_break_prop(Char c)
{
	return GraphemeBreakProp(use_info(c)._grapheme_break);
}

LineBreakProp CharData::get_line_break_prop(Char c)
{
	return LineBreakProp(use_info(c)._line_break);
}

WordBreakProp CharData::get_word_break_prop(Char c)
{
	return WordBreakProp(use_info(c)._word_break);
}

BidiClass CharData::get_bidi_class(Char c)
{
	return BidiClass(use_info(c)._bidi_class);
}

// The order matters: c1 is the character before the position and c2 the one after it.
bool CharData::is_grapheme_cluster_boundary(Char c1, Char c2)
{
	return _table_break_grapheme[get_grapheme_break_prop(c1)][get_grapheme_break_prop(c2)] != 0;
}

namespace {

bool is_word_ext_or_fmt(WordBreakProp p)
{
	return p == WordBreakProp_EXTEND || p == WordBreakProp_FORMAT;
}

// Classes the pair table does not cover (AI, XX, SG, CB, ...) act as letters there, so that
// no look-up leaves the table.
int resolve_line_class(int c)
{
	return (c >= LineBreakProp_NBR_TABLE) ? int(LineBreakProp_AL) : c;
}

}  // namespace

// Slides a window of four classes over the text: prev, a, b and c, with the tested position
// between a and b. The outer two only serve to turn a middle mark into its letter or number
// variant. In "can't", the mark is such a variant both as b after 'n' and as a before 't', so both
// positions get 0. brk must hold n entries.
void CharData::find_word_breaks(unsigned char* brk, const WordBreakProp* prop, unsigned long n)
{
	if (n == 0) {
		return;
	}
	// Nothing precedes the text, so a middle mark in first place keeps its plain class.
	int prev = WordBreakProp_OTHER;
	unsigned long i = 0;
	while (i + 1 < n) {
		int a = prop[i];
		int b = prop[i + 1];
		const int a_start = a;
		if (a == WordBreakProp_CR && b == WordBreakProp_LF) {
			brk[i] = 0;
		} else if (a == WordBreakProp_CR || a == WordBreakProp_LF || a == WordBreakProp_NEWLINE
		           || b == WordBreakProp_CR || b == WordBreakProp_LF || b == WordBreakProp_NEWLINE) {
			brk[i] = 1;
		} else {
			// Skipped marks leave a unchanged while i moves to the last of them. For letter, mark,
			// mark, letter, brk[0] and brk[1] become 0, i ends at 2, and brk[2] is decided by the
			// pair letter and letter.
			if (is_word_ext_or_fmt(WordBreakProp(b))) {
				// Extend and Format attach to the character before them.
				brk[i] = 0;
				while (i + 2 < n && is_word_ext_or_fmt(prop[i + 2])) {
					++i;
					brk[i] = 0;
				}
				++i;
				if (i + 1 < n) {
					b = prop[i + 1];
				}
			}
			// False when the marks ran to the end of the text; the last entry is then set after
			// the loop.
			if (i + 1 < n) {
				if (prev == WordBreakProp_ALETTER) {
					if (a == WordBreakProp_MID_LETTER) {
						a = WordBreakProp_CTX_MID_LETTER;
					} else if (a == WordBreakProp_MID_NUM_LET) {
						a = WordBreakProp_CTX_MID_NUM_LET_A;
					}
				} else if (prev == WordBreakProp_NUMERIC) {
					if (a == WordBreakProp_MID_NUM) {
						a = WordBreakProp_CTX_MID_NUM;
					} else if (a == WordBreakProp_MID_NUM_LET) {
						a = WordBreakProp_CTX_MID_NUM_LET_N;
					}
				}
				// The class after b is sought past any Extend and Format, so a mark there does not
				// hide the letter or digit that decides b's variant.
				unsigned long j = i + 2;
				while (j < n && is_word_ext_or_fmt(prop[j])) {
					++j;
				}
				const int c = (j < n) ? int(prop[j]) : int(WordBreakProp_OTHER);
				if (c == WordBreakProp_ALETTER) {
					if (b == WordBreakProp_MID_LETTER) {
						b = WordBreakProp_CTX_MID_LETTER;
					} else if (b == WordBreakProp_MID_NUM_LET) {
						b = WordBreakProp_CTX_MID_NUM_LET_A;
					}
				} else if (c == WordBreakProp_NUMERIC) {
					if (b == WordBreakProp_MID_NUM) {
						b = WordBreakProp_CTX_MID_NUM;
					} else if (b == WordBreakProp_MID_NUM_LET) {
						b = WordBreakProp_CTX_MID_NUM_LET_N;
					}
				}
				brk[i] = _table_break_word[a][b];
			}
		}
		// Takes the class of the base character, not of the marks skipped after it, so a letter
		// with an accent still counts as a letter for the next step.
		prev = a_start;
		++i;
	}
	brk[n - 1] = 1;
}

// Fallback for runs of class SA: it forbids each break in the run and the one after it, and
// returns how many characters it dealt with. For SA, SA, AL it sets brk[0] and brk[1] and returns
// 2. A replacement must likewise fill the entries for the characters it counts.
unsigned long CharData::find_complex_line_breaks_default(LineBreakAction* brk,
                                                         const LineBreakProp* cls,
                                                         LineBreakProp /*cls_before*/,
                                                         unsigned long n)
{
	if (n < 2) {
		return 1;
	}
	unsigned long i = 1;
	for (; i < n; ++i) {
		brk[i - 1] = LineBreakAction_PROHIBITED;
		if (cls[i] != LineBreakProp_SA) {
			return i;
		}
	}
	return n;
}

// Handles text up to and including the first forced break, or the end, and returns the number of
// characters used; the last of them is marked EXPLICIT. For letter, LF, letter it returns 2, and
// the caller goes on from there. A null callback selects the default one.
unsigned long CharData::find_line_breaks(LineBreakAction* brk, const LineBreakProp* cls,
                                         unsigned long n, ComplexLineBreakFnc complex_fnc)
{
	if (n == 0) {
		return 0;
	}
	if (complex_fnc == nullptr) {
		complex_fnc = &find_complex_line_breaks_default;
	}
	// c is the class on the left of the pair. It is not simply that of the previous character:
	// spaces and attached combining marks leave it as it was.
	int c = cls[0];
	if (c == LineBreakProp_LF || c == LineBreakProp_NL) {
		c = LineBreakProp_BK;
	} else if (c == LineBreakProp_SP) {
		// A leading space has no row of its own, so WJ stands in; a letter after it then gives
		// INDIRECT.
		c = LineBreakProp_WJ;
	}
	if (n < 2 || c == LineBreakProp_BK) {
		brk[0] = LineBreakAction_EXPLICIT;
		return 1;
	}
	unsigned long i = 1;
	while (i < n && c != LineBreakProp_BK) {
		const int next = cls[i];
		// A CR not followed by LF ends the line by itself; with LF it waits, so that the break
		// falls after the pair.
		if (c == LineBreakProp_CR && next != LineBreakProp_LF) {
			brk[i - 1] = LineBreakAction_EXPLICIT;
			return i;
		}
		// No break before a space, and c stays: in "a b" the pair looked up later is letter and
		// letter, and the break lands after the space.
		if (next == LineBreakProp_SP) {
			brk[i - 1] = LineBreakAction_PROHIBITED;
		} else if (next == LineBreakProp_BK || next == LineBreakProp_NL || next == LineBreakProp_LF) {
			brk[i - 1] = LineBreakAction_PROHIBITED;
			c = LineBreakProp_BK;
		} else if (next == LineBreakProp_CR) {
			brk[i - 1] = LineBreakAction_PROHIBITED;
			c = LineBreakProp_CR;
		} else if (c == LineBreakProp_SA || next == LineBreakProp_SA) {
			// The callback's arrays start at the character before the current one, so its first
			// entry is the position between the two.
			const unsigned long len = complex_fnc(brk + (i - 1), cls + (i - 1), LineBreakProp(c), n - i + 1);
			// Resume at the first character after the run, never beyond the text.
			unsigned long resume = (i - 1) + (len < 1 ? 1 : len);
			if (resume >= n) {
				i = n;
				break;
			}
			c = cls[resume];
			i = resume + 1;
			continue;
		} else {
			const int cc = resolve_line_class(c);
			const int nn = resolve_line_class(next);
			const LineBreakAction action = _table_break_line[cc][nn];
			brk[i - 1] = action;
			// The table knows only the pair; whether a space came just before settles the
			// conditional actions. Two letters give I, which becomes PROHIBITED in "ab" but stays
			// INDIRECT after the space in "a b".
			switch (action) {
			case LineBreakAction_INDIRECT:
				brk[i - 1] = (cls[i - 1] == LineBreakProp_SP)
				                 ? LineBreakAction_INDIRECT
				                 : LineBreakAction_PROHIBITED;
				c = nn;
				break;
			case LineBreakAction_COMBINING_PROHIBITED:
				if (cls[i - 1] == LineBreakProp_SP) {
					c = nn;
				}
				break;
			// A mark directly after its base leaves c alone, so the next pair is judged by the
			// base's class. After a space there is no base, and the mark becomes the left class
			// itself.
			case LineBreakAction_COMBINING_INDIRECT:
				if (cls[i - 1] == LineBreakProp_SP) {
					c = nn;
				} else {
					brk[i - 1] = LineBreakAction_PROHIBITED;
				}
				break;
			default:
				c = nn;
				break;
			}
		}
		++i;
	}
	// Reached after a forced break or at the end of the text; i is one past the last character
	// handled.
	brk[i - 1] = LineBreakAction_EXPLICIT;
	return i;
}

}  // namespace unicode
}  // namespace txt
}  // namespace quarnel
