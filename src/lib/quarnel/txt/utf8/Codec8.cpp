/*
 * Converts between UTF-8 byte sequences and code points without keeping any state: results come
 * back through references and the return value is an Err code. decode_char() takes the length from
 * the lead byte and gathers the payload bits; the check functions run it first and then test what
 * it lets through. Encoding goes the other way, with get_char_seq_len_ucs() choosing the length
 * and refusing values outside 0 to 0x10FFFF.
 */
#include "lib/quarnel/txt/utf8/Codec8.h"

#include "lib/quarnel/odbg/Log.h"

namespace quarnel {
namespace txt {
namespace utf8 {

bool Codec8::is_valid_utf8_byte(char c)
{
	const unsigned char u = static_cast<unsigned char>(c);
	// 0xC0 and 0xC1 could start nothing but overlong two-byte forms, and 0xF5 upwards would encode
	// values above 0x10FFFF.
	return u != 0xC0 && u != 0xC1 && u < 0xF5;
}

bool Codec8::is_valid_utf8_lead_byte(char c)
{
	const unsigned char u = static_cast<unsigned char>(c);
	return u < 0x80 || (u >= 0xC2 && u < 0xF5);
}

bool Codec8::is_valid_utf8_follow_byte(char c)
{
	return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool Codec8::is_char_single_byte(char c)
{
	return static_cast<unsigned char>(c) < 0x80;
}

int Codec8::get_char_seq_len_utf(int& len, char lead)
{
	const unsigned char u = static_cast<unsigned char>(lead);
	if (u < 0x80) {
		len = 1;
	} else if (u >= 0xC2 && u <= 0xDF) {
		len = 2;
	} else if (u >= 0xE0 && u <= 0xEF) {
		len = 3;
	} else if (u >= 0xF0 && u <= 0xF4) {
		len = 4;
	} else {
		// One byte, so a caller that skips bad input still moves forward.
		len = 1;
		return Err_INVALID_LEAD_BYTE;
	}
	return Err_OK;
}

int Codec8::get_char_seq_len_ucs(int& len, unicode::Char c)
{
	if (c < 0) {
		QLOG_ERROR("get_char_seq_len_ucs(): character out of range (negative 0x%1X%)", c);
		len = 0;
		return Err_OUT_OF_RANGE;
	}
	if (c > 0x10FFFF) {
		QLOG_ERROR("get_char_seq_len_ucs(): character out of range (0x%1X%)", c);
		len = 0;
		return Err_OUT_OF_RANGE;
	}
	len = (c <= 0x7F) ? 1 : (c <= 0x7FF) ? 2
	                    : (c <= 0xFFFF)  ? 3
	                                     : 4;
	return Err_OK;
}

int Codec8::decode_char(unicode::Char& c, const char* s, int& len)
{
	c = 0;
	len = 1;
	const unsigned char b = static_cast<unsigned char>(s[0]);
	if (b < 0x80) {
		c = b;
		return Err_OK;
	}
	if (b < 0xC2 || b > 0xF4) {
		return Err_INVALID_LEAD_BYTE;
	}
	len = (b < 0xE0) ? 2 : (b < 0xF0) ? 3
	                                  : 4;
	// The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
	// E2 82 AC gives 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 0x20AC.
	unicode::Char v = b & (0x7F >> len);
	for (int i = 1; i < len; ++i) {
		const unsigned char f = static_cast<unsigned char>(s[i]);
		// A NUL is no follow byte, so a truncated sequence stops here.
		if ((f & 0xC0) != 0x80) {
			QLOG_ERROR("decode_char(): Byte index %1% of the %2%-byte UTF-8 sequence is invalid (0x%3X%).",
			           i, len, int(f));
			return Err_INVALID_FOLLOW_BYTE;
		}
		v = v * 64 + (f & 0x3F);
	}
	// Set last, so a bad follow byte leaves c at 0.
	c = v;
	return Err_OK;
}

int Codec8::decode_char(unicode::Char& c, const char* s)
{
	int len;
	return decode_char(c, s, len);
}

int Codec8::check_char_valid(const char* s, int& len)
{
	unicode::Char c;
	int ret = decode_char(c, s, len);
	if (ret != Err_OK) {
		return ret;
	}
	if (c > 0x10FFFF) {
		return Err_OUT_OF_RANGE;
	}
	const int shortest = (c <= 0x7F) ? 1 : (c <= 0x7FF) ? 2
	                                   : (c <= 0xFFFF)  ? 3
	                                                    : 4;
	// E0 80 80 decodes to 0 from three bytes where one is enough, so it is refused here.
	if (shortest != len) {
		return Err_OVERLONG_FORM;
	}
	if (c >= 0xD800 && c <= 0xDFFF) {
		return Err_SURROGATE;
	}
	return Err_OK;
}

int Codec8::check_char_valid(const char* s)
{
	int len;
	return check_char_valid(s, len);
}

int Codec8::check_string_valid(const char* s)
{
	while (*s != '\0') {
		int len = 1;
		const int ret = check_char_valid(s, len);
		if (ret != Err_OK) {
			return ret;
		}
		// Cannot jump over the terminator, as a NUL inside a sequence has already failed as a
		// follow byte.
		s += len;
	}
	return Err_OK;
}

int Codec8::check_string_valid(const std::string& s)
{
	return check_string_valid(s.c_str());
}

int Codec8::encode_char(char* buf, unicode::Char c, int& len)
{
	const int ret = get_char_seq_len_ucs(len, c);
	if (ret != Err_OK) {
		return ret;
	}
	switch (len) {
	case 1:
		buf[0] = char(c);
		break;
	case 2:
		buf[0] = char(0xC0 | (c >> 6));
		buf[1] = char(0x80 | (c & 0x3F));
		break;
	case 3:
		buf[0] = char(0xE0 | (c >> 12));
		buf[1] = char(0x80 | ((c >> 6) & 0x3F));
		buf[2] = char(0x80 | (c & 0x3F));
		break;
	default:
		buf[0] = char(0xF0 | (c >> 18));
		buf[1] = char(0x80 | ((c >> 12) & 0x3F));
		buf[2] = char(0x80 | ((c >> 6) & 0x3F));
		buf[3] = char(0x80 | (c & 0x3F));
		break;
	}
	return Err_OK;
}

int Codec8::encode_char(char* buf, unicode::Char c)
{
	int len = 0;
	const int ret = encode_char(buf, c, len);
	// Four bytes and the NUL need a buf of 5; a refused character leaves an empty string.
	buf[(ret == Err_OK) ? len : 0] = '\0';
	return ret;
}

int Codec8::encode_char(std::string& s, unicode::Char c)
{
	char buf[5];
	const int ret = encode_char(buf, c);
	if (ret == Err_OK) {
		s = buf;
	}
	return ret;
}

}  // namespace utf8
}  // namespace txt
}  // namespace quarnel
