/*
 * Converts names between bytes and code points without losing any byte. The decoder tries a strict
 * UTF-8 character at each position and falls back to a one-byte escape; the encoder undoes both.
 */
#include "platform/files/Utf8Names.h"

namespace standin {
namespace files {

size_t decode_utf8_char(const unsigned char* p, size_t n, char32_t& u)
{
	if (n == 0) return 0;
	const unsigned c = p[0];
	size_t len = 0;
	if (c < 0x80) {
		u = c;
		// C0 and C1 are left out because they could only start overlong two-byte forms.
		return 1;
	} else if (c >= 0xC2 && c <= 0xDF) {
		u = c & 0x1F;
		len = 2;
	} else if (c >= 0xE0 && c <= 0xEF) {
		u = c & 0x0F;
		len = 3;
	} else if (c >= 0xF0 && c <= 0xF4) {
		u = c & 0x07;
		len = 4;
	} else {
		return 0;
	}
	if (len > n) return 0;
	for (size_t k = 1; k < len; ++k) {
		if ((p[k] & 0xC0) != 0x80) return 0;
		u = (u << 6) | (p[k] & 0x3F);
	}
	// The lead byte alone cannot rule out these cases: E0 80 80 passes the loop but yields 0,
	// below 0x800.
	if (len == 3 && (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))) return 0;
	if (len == 4 && (u < 0x10000 || u > 0x10FFFF)) return 0;
	return len;
}

std::u32string decode_utf8_name(const std::string& utf8)
{
	std::u32string out;
	const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
	for (size_t i = 0; i < utf8.size();) {
		char32_t u = 0;
		size_t len = decode_utf8_char(p + i, utf8.size() - i, u);
		if (len == 0) {
			// Only bytes from 0x80 up get here, since ASCII always decodes. Moving on by one byte
			// lets the next character be found: E2 41 gives U+DCE2, then "A".
			u = 0xDC00 + p[i];
			len = 1;
		}
		out.push_back(u);
		i += len;
	}
	return out;
}

std::string encode_utf8_name(const std::u32string& chars)
{
	std::string out;
	for (const char32_t u : chars) {
		if (u >= 0xDC80 && u <= 0xDCFF) {
			out += char(u - 0xDC00);
		} else if (u < 0x80) {
			out += char(u);
		} else if (u < 0x800) {
			out += char(0xC0 | (u >> 6));
			out += char(0x80 | (u & 0x3F));
		} else if (u < 0x10000) {
			out += char(0xE0 | (u >> 12));
			out += char(0x80 | ((u >> 6) & 0x3F));
			out += char(0x80 | (u & 0x3F));
		} else {
			out += char(0xF0 | (u >> 18));
			out += char(0x80 | ((u >> 12) & 0x3F));
			out += char(0x80 | ((u >> 6) & 0x3F));
			out += char(0x80 | (u & 0x3F));
		}
	}
	return out;
}

}  // namespace files
}  // namespace standin
