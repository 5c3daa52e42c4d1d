// The strict UTF-8 decoders against Unicode's table of well-formed sequences.

#include "lib/quarnel/txt/utf8/Codec8.h"
#include "platform/corefoundation/CoreFoundation.h"
#include "platform/files/Utf8Names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using quarnel::txt::utf8::Codec8;

// The length of the well-formed sequence that starts b (four bytes), 0 where none does: for each
// lead byte, its length and the range of the byte after it; every later byte is 80..BF.
size_t well_formed_length(const unsigned char* b)
{
	struct Lead {
		unsigned first, last;
		size_t length;
		unsigned second_min, second_max;
	};
	static const Lead table[] = {
		{0x00, 0x7F, 1, 0, 0},
		{0xC2, 0xDF, 2, 0x80, 0xBF},
		{0xE0, 0xE0, 3, 0xA0, 0xBF},
		{0xE1, 0xEC, 3, 0x80, 0xBF},
		{0xED, 0xED, 3, 0x80, 0x9F},
		{0xEE, 0xEF, 3, 0x80, 0xBF},
		{0xF0, 0xF0, 4, 0x90, 0xBF},
		{0xF1, 0xF3, 4, 0x80, 0xBF},
		{0xF4, 0xF4, 4, 0x80, 0x8F},
	};
	for (const Lead& l : table) {
		if (b[0] < l.first || b[0] > l.last) continue;
		if (l.length == 1) return 1;
		if (b[1] < l.second_min || b[1] > l.second_max) return 0;
		for (size_t k = 2; k < l.length; ++k) {
			if (b[k] < 0x80 || b[k] > 0xBF) return 0;
		}
		return l.length;
	}
	return 0;
}

char32_t code_point(const unsigned char* b, size_t length)
{
	if (length == 1) return b[0];
	char32_t u = b[0] & (0x7F >> length);
	for (size_t k = 1; k < length; ++k) u = (u << 6) | (b[k] & 0x3F);
	return u;
}

struct Row {
	std::string name;
	std::string bytes;
	char32_t u;  // the character the bytes begin with; 0 with length 0
	size_t length;  // of that character, 0 when the bytes begin with none
};

}  // namespace

// Each strict decoder takes exactly UTF-8's characters, U+0000 to U+10FFFF less the surrogates,
// each in its shortest form: the one decoder of a character, the names' codec built on it (a
// refused lead byte stands alone as U+DC00 + byte, and every name comes back as it came), Core
// Foundation's UTF-8 strings (null when the bytes do not decode) and the text library's strict
// check. Every lead byte followed by the lowest and by the highest follow byte, then the edges.
TEST(StrictUtf8, EveryDecoderTakesTheWellFormedSequencesOnly)
{
	std::vector<Row> rows;
	for (unsigned lead = 0; lead <= 0xFF; ++lead) {
		for (unsigned follow : {0x80u, 0xBFu}) {
			const unsigned char b[4] = {(unsigned char)lead, (unsigned char)follow, (unsigned char)follow,
			                            (unsigned char)follow};
			const size_t length = well_formed_length(b);
			char name[40];
			std::snprintf(name, sizeof(name), "lead 0x%02X, then 0x%02X", lead, follow);
			rows.push_back({name, std::string(reinterpret_cast<const char*>(b), 4),
			                length != 0 ? code_point(b, length) : 0, length});
		}
	}
	const Row edges[] = {
		{"U+10FFFF, the last character", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
		{"U+110000, beyond the last", "\xF4\x90\x80\x80", 0, 0},
		{"the largest of lead F4", "\xF4\xBF\xBF\xBF", 0, 0},
		{"lead F5", "\xF5\x80\x80\x80", 0, 0},
		{"lead F7, the largest of four bytes", "\xF7\xBF\xBF\xBF", 0, 0},
		{"U+10000, the first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4},
		{"U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
		{"U+FFFF", "\xEF\xBF\xBF", 0xFFFF, 3},
		{"U+0800, the first of three bytes", "\xE0\xA0\x80", 0x800, 3},
		{"U+07FF in three bytes", "\xE0\x9F\xBF", 0, 0},
		{"U+0080, the first of two bytes", "\xC2\x80", 0x80, 2},
		{"U+007F in two bytes", "\xC1\xBF", 0, 0},
		{"U+0000 in two bytes", "\xC0\x80", 0, 0},
		{"U+D7FF, before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
		{"U+D800, the first surrogate", "\xED\xA0\x80", 0, 0},
		{"U+DFFF, the last surrogate", "\xED\xBF\xBF", 0, 0},
		{"U+E000, after the surrogates", "\xEE\x80\x80", 0xE000, 3},
		{"U+10FFFF cut short", "\xF4\x8F\xBF", 0, 0},
		{"a follow byte that is none", "\xE2\x28\xA1", 0, 0},
	};
	rows.insert(rows.end(), std::begin(edges), std::end(edges));

	for (const Row& r : rows) {
		SCOPED_TRACE(r.name);
		const auto* b = reinterpret_cast<const unsigned char*>(r.bytes.data());
		char32_t u = 0;
		EXPECT_EQ(r.length, standin::files::decode_utf8_char(b, r.bytes.size(), u));
		if (r.length != 0) {
			EXPECT_EQ(uint32_t(r.u), uint32_t(u));
		}

		const std::u32string chars = standin::files::decode_utf8_name(r.bytes);
		EXPECT_EQ(uint32_t(r.length != 0 ? r.u : 0xDC00 + b[0]), uint32_t(chars.empty() ? 0xFFFFFFFF : chars[0]));
		EXPECT_EQ(r.bytes, standin::files::encode_utf8_name(chars));

		// The character alone, or the bytes that begin with no character.
		const std::string taken = r.bytes.substr(0, r.length != 0 ? r.length : r.bytes.size());
		CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(taken.data()),
		                                        CFIndex(taken.size()), kCFStringEncodingUTF8, false);
		EXPECT_EQ(r.length != 0, s != nullptr);
		if (s != nullptr) {
			EXPECT_EQ(r.u >= 0x10000 ? 2 : 1, CFStringGetLength(s));
			UInt8 back[8] = {};
			CFIndex used = 0;
			CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingUTF8, 0, false, back,
			                 sizeof(back), &used);
			EXPECT_EQ(taken, std::string(reinterpret_cast<const char*>(back), size_t(used)));
			CFRelease(s);
		}

		// The text library reads up to a NUL: U+0000 is its end, not a character.
		if (b[0] != 0) {
			EXPECT_EQ(r.length != 0, Codec8::check_char_valid(r.bytes.c_str()) == Codec8::Err_OK);
		}
	}
}
