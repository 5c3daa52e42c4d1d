// Conversion between UTF-8 byte sequences and code points, and validity checks.
#pragma once

#include "lib/quarnel/txt/unicode/Char.h"

#include <string>

namespace quarnel {
namespace txt {
namespace utf8 {

class Codec8 {
public:
	enum Err : int {
		Err_OK = 0,
		Err_INVALID_FOLLOW_BYTE = -3493,
		Err_OVERLONG_FORM = -3494,
		Err_SURROGATE = -3495,
		Err_INVALID_LEAD_BYTE = -3496,
		Err_OUT_OF_RANGE = -3497
	};

	static bool is_valid_utf8_byte(char c);
	static bool is_valid_utf8_lead_byte(char c);
	static bool is_valid_utf8_follow_byte(char c);
	static bool is_char_single_byte(char c);
	static int get_char_seq_len_utf(int& len, char lead);
	static int get_char_seq_len_ucs(int& len, unicode::Char c);

	// Decodes one sequence. Checks only the lead byte and the form of the following bytes;
	// the strict checks are in check_char_valid and check_string_valid.
	static int decode_char(unicode::Char& c, const char* s, int& len);
	static int decode_char(unicode::Char& c, const char* s);

	// Strict: also refuse overlong forms, surrogates and values above U+10FFFF.
	static int check_char_valid(const char* s);
	static int check_string_valid(const char* s);
	static int check_string_valid(const std::string& s);

	static int encode_char(char* buf, unicode::Char c, int& len);
	static int encode_char(char* buf, unicode::Char c);
	static int encode_char(std::string& s, unicode::Char c);

private:
	static int check_char_valid(const char* s, int& len);
};

}  // namespace utf8
}  // namespace txt
}  // namespace quarnel
