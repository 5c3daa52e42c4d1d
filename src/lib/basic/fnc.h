// String and number helpers used all over the system. All are stateless and reentrant.
// A length argument `len` of the bounded C-string functions is the full size of the
// destination buffer, the terminating NUL included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

namespace basic {

// Bounded copy and append that always terminate.
void strncpy_0(char* dst, const char* src, long len);
void strncat_0(char* dst, const char* src, long len);
// Moves p to the NUL of its string and takes the string's length off remaining.
// True when no room is left (remaining < 1).
bool str_jump_to_end(char*& p, long& remaining);
bool str_jump_to_end(const char*& p, long& remaining);

void to_lcase_inplace(char* s);
void to_ucase_inplace(char* s);
void to_lcase_inplace(std::string& s);
void to_ucase_inplace(std::string& s);
std::string to_lcase(const std::string& s);
std::string to_ucase(const std::string& s);
// Equality ignoring case (no ordering).
bool strcmp_ci(const char* a, const char* b);
// Index of the first case-insensitive occurrence of sought in text, or -1; 0 for "".
long search_str_ci(const char* sought, const char* text);
bool is_delimiter(char c, const char* delimiters);

// Prints v into at most len characters; dst must hold len + 1 bytes. Returns dst.
char* print_float(char* dst, double v, long len);
// Splits a build date like "Mar 14 2007" (__DATE__); month and day count from 0,
// month is -1 when the text starts with no month name.
void decode_compile_date(int& year, int& month, int& day, const char* date);

std::string gen_string(char c, long n);
std::string gen_string(const char* pattern, long len);
std::string gen_string(const std::string& pattern, long len);
// At most max_len characters, a middle part replaced by "...", cut at separators if possible.
std::string compact_string_for_display(const std::string& s, long max_len, const char* separators);
// Appends the tokens of line (quoted parts kept whole); returns how many were appended.
long parse_line(std::vector<std::string>& tokens, const char* line, const char* delimiters);
// True when name matches one of the comma-separated wildcard patterns.
bool test_filename(const char* name, const char* patterns);
// Removes the characters of chars from the end, then from the start of s.
void trim_string(std::string& s, const char* chars);

namespace fnc_detail {
// Processor conversion of a double to int32 with round-to-nearest-even.
inline int32_t conv_int_fast(double x)
{
#if defined(__SSE2__)
	return _mm_cvtsd_si32(_mm_set_sd(x));
#else
	return int32_t(std::nearbyint(x));
#endif
}
}  // namespace fnc_detail

// Nearest integer, halves toward plus infinity. Exact for |x| < 2^30.
inline int32_t round_int(double x)
{
	static const double round_to_nearest = 0.5;
	return fnc_detail::conv_int_fast(x + x + round_to_nearest) >> 1;
}

// floor(x). Exact for |x| < 2^30.
inline int32_t floor_int(double x)
{
	static const double round_toward_m_i = -0.5;
	return fnc_detail::conv_int_fast(x + x + round_toward_m_i) >> 1;
}

// ceil(x). Exact for |x| < 2^30.
inline int32_t ceil_int(double x)
{
	static const double round_toward_p_i = -0.5;
	return -(fnc_detail::conv_int_fast(round_toward_p_i - (x + x)) >> 1);
}

}  // namespace basic
