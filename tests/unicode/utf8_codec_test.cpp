/*
 * Checks how Codec8 decodes and encodes one character and validates whole strings, with the exact
 * negative code expected for each refused input. Decoding and validation differ on ED A0 80: the
 * first yields D800, the second returns -3495.
 */
#include "lib/quarnel/txt/utf8/Codec8.h"

#include <gtest/gtest.h>

#include <string>

using quarnel::txt::unicode::Char;
using quarnel::txt::utf8::Codec8;

TEST(Codec8, Decode)
{
	struct Case {
		const char* bytes;
		int ret;
		Char c;
		int len;
	};
	// A refused lead byte gives length 1. A bad or missing follow byte gives the length the lead
	// byte calls for: 3 for E2 82, though only two bytes are there.
	const Case cases[] = {
		{"A", 0, 0x41, 1},
		{"\xC3\xA9", 0, 0xE9, 2},
		{"\xC0\x80", -3496, 0, 1},
		{"\xE2\x82\x41", -3493, 0, 3},
		{"\xED\xA0\x80", 0, 0xD800, 3},  // decoded as such; refused by validation
		{"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
		{"\xF5\x80\x80\x80", -3496, 0, 1},
		{"\xE2\x82", -3493, 0, 3},  // cut short by the terminating NUL
	};
	for (const Case& k : cases) {
		// No row expects -7, so an output left unset on an error path fails.
		Char c = -7;
		int len = -7;
		EXPECT_EQ(Codec8::decode_char(c, k.bytes, len), k.ret) << k.bytes;
		EXPECT_EQ(c, k.c) << k.bytes;
		EXPECT_EQ(len, k.len) << k.bytes;
	}
}

TEST(Codec8, EncodeAndRange)
{
	char buf[5];
	int len = 0;
	ASSERT_EQ(Codec8::encode_char(buf, 0x10FFFF, len), 0);
	EXPECT_EQ(len, 4);
	EXPECT_EQ(std::string(buf, 4), "\xF4\x8F\xBF\xBF");
	EXPECT_EQ(Codec8::encode_char(buf, 0x110000), -3497);
	EXPECT_EQ(buf[0], '\0');
	EXPECT_EQ(Codec8::encode_char(buf, -1, len), -3497);
	std::string s = "keep";
	EXPECT_EQ(Codec8::encode_char(s, -1), -3497);
	EXPECT_EQ(s, "keep");
	// The values sit on both sides of each change of length, such as 7F and 80. Decoding starts at
	// the front of s, so encoding has to replace "keep", not append to it.
	for (Char c : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}) {
		ASSERT_EQ(Codec8::encode_char(s, c), 0);
		Char back = -1;
		EXPECT_EQ(Codec8::decode_char(back, s.c_str()), 0);
		EXPECT_EQ(back, c);
	}
}

TEST(Codec8, StrictValidation)
{
	struct Case {
		const char* s;
		int ret;
	};
	const Case cases[] = {
		{"", 0},
		{"plain ascii", 0},
		{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", 0},
		{"\xE0\x80\xAF", -3494},  // overlong '/'
		{"\xF0\x80\x80\xAF", -3494},
		{"\xED\xA0\x80", -3495},  // surrogate
		{"\xF4\x90\x80\x80", -3497},  // above U+10FFFF
		{"ok\xC3", -3493},  // truncated at the end
		{"\x80", -3496},
	};
	for (const Case& k : cases) {
		EXPECT_EQ(Codec8::check_string_valid(k.s), k.ret) << k.s;
		EXPECT_EQ(Codec8::check_string_valid(std::string(k.s)), k.ret) << k.s;
	}
}
