/*
 * Checks string, rounding and formatting helpers against small literal cases. Tests with many
 * inputs keep them in a local table of input and expected output and run one loop over it, with
 * SCOPED_TRACE naming the row because the rows share the same assertions. The copy tests prefill
 * their buffer with a marker character to show which bytes a function left alone.
 */
#include "lib/basic/fnc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(StrCopy, Strncpy0BoundsAndTerminates)
{
	char dst[8];
	std::memset(dst, 'x', sizeof(dst));
	// The size includes the NUL: 4 allows three characters and the terminator.
	basic::strncpy_0(dst, "abcdef", 4);
	EXPECT_STREQ("abc", dst);
	EXPECT_EQ('x', dst[4]);  // no padding past the buffer size given

	std::memset(dst, 'x', sizeof(dst));
	basic::strncpy_0(dst, "ab", 4);
	EXPECT_STREQ("ab", dst);
	EXPECT_EQ('\0', dst[3]);

	std::memset(dst, 'x', sizeof(dst));
	basic::strncpy_0(dst, "ab", 0);
	basic::strncpy_0(dst, "ab", -3);
	EXPECT_EQ('x', dst[0]);
}

TEST(StrCopy, Strncat0)
{
	char dst[8] = "abc";
	// 6 is the size of the whole buffer, not the number of characters to append: abc, two more and
	// the NUL.
	basic::strncat_0(dst, "defgh", 6);
	EXPECT_STREQ("abcde", dst);

	// Already len - 1 characters: nothing appended, NUL kept.
	char full[6] = "abcde";
	basic::strncat_0(full, "x", 6);
	EXPECT_STREQ("abcde", full);

	// len characters or more without a NUL inside len: nothing written.
	char over[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', '\0'};
	basic::strncat_0(over, "x", 4);
	EXPECT_EQ(0, std::memcmp(over, "abcdefg", 8));
}

TEST(StrCopy, JumpToEndChainsAppends)
{
	char buf[16] = "abcd";
	char* p = buf;
	long remaining = 4;
	// The pointer moves to the end of the text while remaining drops by the characters passed.
	// True reports that nothing remains: 4 - 4 = 0 here, against 10 - 2 = 8 and false below.
	EXPECT_TRUE(basic::str_jump_to_end(p, remaining));
	EXPECT_EQ(buf + 4, p);
	EXPECT_EQ(0, remaining);

	const char* cp = "xy";
	long rem2 = 10;
	EXPECT_FALSE(basic::str_jump_to_end(cp, rem2));
	EXPECT_EQ(8, rem2);
}

TEST(StrCase, ConversionsAndComparisons)
{
	char txt[] = "MiXeD 1";
	basic::to_lcase_inplace(txt);
	EXPECT_STREQ("mixed 1", txt);
	basic::to_ucase_inplace(txt);
	EXPECT_STREQ("MIXED 1", txt);
	EXPECT_EQ("abc", basic::to_lcase("AbC"));
	EXPECT_EQ("ABC", basic::to_ucase("AbC"));

	EXPECT_TRUE(basic::strcmp_ci("abc", "ABC"));
	EXPECT_FALSE(basic::strcmp_ci("abc", "abcd"));
	EXPECT_FALSE(basic::strcmp_ci("abcd", "abc"));

	// The text to find comes first. The result is its index, or -1, and an empty text is found at
	// 0.
	EXPECT_EQ(1, basic::search_str_ci("B", "abc"));
	EXPECT_EQ(-1, basic::search_str_ci("bd", "abc"));
	EXPECT_EQ(0, basic::search_str_ci("", ""));
	EXPECT_EQ(0, basic::search_str_ci("", "abc"));
	EXPECT_EQ(-1, basic::search_str_ci("abcd", "abc"));
	EXPECT_EQ(3, basic::search_str_ci("DEF", "abcdef"));

	// strchr() would find the terminator of the delimiter string here, so NUL needs its own
	// answer: it is no delimiter.
	EXPECT_FALSE(basic::is_delimiter('\0', " "));
	EXPECT_TRUE(basic::is_delimiter(' ', " \t"));
	EXPECT_FALSE(basic::is_delimiter('a', ""));
}

// round takes halves towards plus infinity, as floor(x + 0.5) does: -1.5 gives -1 and -2.5 gives
// -2, where std::lround() would give -2 and -3.
struct RoundCase {
	double x;
	int32_t round, floor, ceil;
};

TEST(Rounding, HalvesUpFloorCeil)
{
	const RoundCase cases[] = {
		{0.5, 1, 0, 1},
		{-0.5, 0, -1, 0},
		{-1.5, -1, -2, -1},
		{2.5, 3, 2, 3},
		{-2.5, -2, -3, -2},
		{3.0, 3, 3, 3},
		{-3.0, -3, -3, -3},
		{44.1, 44, 44, 45},
		{43.5, 44, 43, 44},
		{44.0, 44, 44, 44},
		{0.0, 0, 0, 0},
		{-0.0, 0, 0, 0},
		{1e-12, 0, 0, 1},
		{-1e-12, 0, -1, 0},
		{1073741823.0, 1073741823, 1073741823, 1073741823},
		{-1073741823.75, -1073741824, -1073741824, -1073741823},
	};
	for (const RoundCase& c : cases) {
		SCOPED_TRACE(c.x);
		EXPECT_EQ(c.round, basic::round_int(c.x));
		EXPECT_EQ(c.floor, basic::floor_int(c.x));
		EXPECT_EQ(c.ceil, basic::ceil_int(c.x));
	}
}

// len limits the characters, not counting the NUL. Fraction digits are cut to fit, so 3.14159 in 6
// becomes 3.1415, but a number shown without a fraction is rounded: 12345.6 becomes 12346. Integer
// digits that do not fit are cut off too, as 214748 shows.
struct PrintFloatCase {
	double v;
	long len;
	const char* expected;
};

TEST(PrintFloat, FieldOfLen)
{
	const PrintFloatCase cases[] = {
		{3.14159, 6, "3.1415"},
		{12345.6, 6, "12346"},
		{-0.3, 6, "-0.300"},
		{-1000, 6, "-1000"},
		{9999.4, 6, "9999.4"},
		{10000.0, 6, "10000"},
		{-999.4, 6, "-999.4"},
		{-1000.2, 6, "-1000"},
		{0.25, 5, "0.250"},
		{1234.5, 5, "1235"},
		// Beyond 2^30 the integer branch no longer goes through a 32-bit conversion.
		{2147483648.0, 6, "214748"},
		{-3e9, 12, "-3000000000"},
		{4294967296.4, 10, "4294967296"},
		{1e20, 21, "100000000000000000000"},
		{-2147483648.6, 11, "-2147483649"},
	};
	for (const PrintFloatCase& c : cases) {
		SCOPED_TRACE(c.expected);
		char dst[64];
		EXPECT_EQ(dst, basic::print_float(dst, c.v, c.len));
		EXPECT_STREQ(c.expected, dst);
	}
}

TEST(CompileDate, Decodes)
{
	int y = 0, m = 0, d = 0;
	// Month and day come back counted from 0: Mar is 2 and the 14th is 13. An unknown month name
	// gives -1.
	basic::decode_compile_date(y, m, d, "Mar 14 2007");
	EXPECT_EQ(2007, y);
	EXPECT_EQ(2, m);
	EXPECT_EQ(13, d);
	basic::decode_compile_date(y, m, d, "Jan  1 2009");
	EXPECT_EQ(2009, y);
	EXPECT_EQ(0, m);
	EXPECT_EQ(0, d);
	basic::decode_compile_date(y, m, d, "dec 31 1999");
	EXPECT_EQ(11, m);
	basic::decode_compile_date(y, m, d, "Foo 14 2007");
	EXPECT_EQ(-1, m);
	basic::decode_compile_date(y, m, d, "Ja");  // shorter than the month field: no overread
	EXPECT_EQ(-1, m);
	basic::decode_compile_date(y, m, d, __DATE__);
	EXPECT_GE(y, 2024);
	EXPECT_GE(m, 0);
}

TEST(GenString, RepeatAndCut)
{
	EXPECT_EQ("", basic::gen_string(' ', 0));
	EXPECT_EQ("...", basic::gen_string('.', 3));
	EXPECT_EQ(std::string(1000, 'z'), basic::gen_string('z', 1000));
	// The pattern is repeated and cut at the length: abcabc cut at 5 is abcab. An empty pattern or
	// a negative length gives an empty string.
	EXPECT_EQ("abcab", basic::gen_string("abc", 5));
	EXPECT_EQ("abcabcabca", basic::gen_string(std::string("abc"), 10));
	EXPECT_EQ("", basic::gen_string("", 5));
	EXPECT_EQ("", basic::gen_string("ab", -1));
}

TEST(CompactString, Cases)
{
	EXPECT_EQ("/Users/.../file.txt",
	          basic::compact_string_for_display("/Users/someone/Library/Preferences/file.txt", 30, "/"));
	EXPECT_EQ("abcde", basic::compact_string_for_display("abcdefghij", 5, "/"));
	// Three dots replace the middle: 9 leaves six characters, three on each side. In the last case
	// 12 leaves nine, four in front and five at the end.
	EXPECT_EQ("abc...hij", basic::compact_string_for_display("abcdefghij", 9, "/"));
	EXPECT_EQ("short", basic::compact_string_for_display("short", 5, "/"));
	// Separators present but no pair fits: plain middle cut of exactly max_len characters.
	const std::string r = basic::compact_string_for_display("/aaaaaaaaaa/bbbbbbbbbb/cccccccccc", 12, "/");
	EXPECT_EQ("/aaa...ccccc", r);
}

TEST(ParseLine, TokensAndQuotes)
{
	struct Case {
		const char* line;
		std::vector<std::string> tokens;
	};
	// Quotes keep delimiters inside a token and can make an empty one. An opening quote also ends
	// the token before it, and a quote left open runs to the end of the line.
	const Case cases[] = {
		{"", {}},
		{"x", {"x"}},
		{"a \"b c\" \"\"", {"a", "b c", ""}},
		{"ab\"cd\"", {"ab", "cd"}},
		{"\"open", {"open"}},
		{"  lead  trail  ", {"lead", "trail"}},
		{"k\t=\tv", {"k", "=", "v"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line);
		std::vector<std::string> tokens;
		EXPECT_EQ(long(c.tokens.size()), basic::parse_line(tokens, c.line, " \n\t\b\v"));
		EXPECT_EQ(c.tokens, tokens);
	}
	std::vector<std::string> acc{"keep"};
	// The result counts the tokens added by this call; entries already in the vector stay.
	EXPECT_EQ(2, basic::parse_line(acc, "a b", " "));
	EXPECT_EQ((std::vector<std::string>{"keep", "a", "b"}), acc);
}

TEST(TestFilename, Patterns)
{
	struct Case {
		const char* name;
		const char* patterns;
		bool match;
	};
	const Case cases[] = {
		{"readme.txt", "*.doc,*.txt", true},
		{"readme.doc", "*.doc,*.txt", true},
		{"readme.pdf", "*.doc,*.txt", false},
		{"README", "*.*", true},
		{"a", "", false},
		{"", "", true},
		{"abc", "abc*", false},
		{"abc", "*", true},
		{"", "*", false},
		{"abc", "abc.*", true},
		{"abc", "abc.", true},
		{"a.b.txt", "*.txt", false},  // no backtracking
		{"Bank.QVPB", "*.qvpb", true},
		{"ab", "a?", true},
		{"a", "a?", false},
		{"abcd.x", "*??d.x", true},
		{"abd.x", "*???d.x", false},  // occurrence fewer than q characters ahead
		{"x.TXT", "*.txt", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " ~ " + c.patterns);
		EXPECT_EQ(c.match, basic::test_filename(c.name, c.patterns));
	}
}

TEST(TrimString, BothEnds)
{
	std::string s = "  ab  ";
	basic::trim_string(s, " ");
	EXPECT_EQ("ab", s);
	s = "   ";
	basic::trim_string(s, " ");
	EXPECT_EQ("", s);
	// An empty character set trims nothing.
	s = " ab ";
	basic::trim_string(s, "");
	EXPECT_EQ(" ab ", s);
	s = "\t\n x y\n";
	basic::trim_string(s, " \t\n");
	EXPECT_EQ("x y", s);
}

}  // namespace
