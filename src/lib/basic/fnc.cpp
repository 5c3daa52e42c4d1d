/*
 * Bounded C-string copying, case-insensitive comparison and search, number and date text
 * conversion, tokenizing, and wildcard matching of names. The functions share no state and build
 * on each other: strncat_0 finishes through strncpy_0, the date decoder uses search_str_ci, and
 * is_delimiter decides what counts as a separator for parsing, shortening and trimming. Text is
 * handled byte by byte, so a multi-byte character is not treated as a unit.
 */
#include "lib/basic/fnc.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace basic {

namespace {
// The cast matters because toupper and tolower are undefined for negative values other than EOF,
// which a signed char above 127 would give.
inline int up(char c) { return std::toupper(static_cast<unsigned char>(c)); }
inline int low(char c) { return std::tolower(static_cast<unsigned char>(c)); }
}  // namespace

void strncpy_0(char* dst, const char* src, long len)
{
	if (len <= 0) {
		return;
	}
	long pos = 0;
	while (pos < len - 1 && src[pos] != '\0') {
		dst[pos] = src[pos];
		++pos;
	}
	dst[pos] = '\0';
	// The last byte is written even when src is short, so dst really needs len bytes and not just
	// room for the text.
	dst[len - 1] = '\0';
}

void strncat_0(char* dst, const char* src, long len)
{
	if (len <= 0) {
		return;
	}
	long n = 0;
	while (n < len && dst[n] != '\0') {
		++n;
	}
	// No terminator within len bytes means there is no place to append, so dst is left as it is.
	if (n >= len) {
		return;
	}
	strncpy_0(dst + n, src, len - n);
}

bool str_jump_to_end(char*& p, long& remaining)
{
	const long n = long(std::strlen(p));
	p += n;
	remaining -= n;
	return remaining < 1;
}

bool str_jump_to_end(const char*& p, long& remaining)
{
	const long n = long(std::strlen(p));
	p += n;
	remaining -= n;
	return remaining < 1;
}

void to_lcase_inplace(char* s)
{
	for (; *s != '\0'; ++s) {
		*s = char(low(*s));
	}
}

void to_ucase_inplace(char* s)
{
	for (; *s != '\0'; ++s) {
		*s = char(up(*s));
	}
}

void to_lcase_inplace(std::string& s)
{
	for (char& c : s) {
		c = char(low(c));
	}
}

void to_ucase_inplace(std::string& s)
{
	for (char& c : s) {
		c = char(up(c));
	}
}

std::string to_lcase(const std::string& s)
{
	std::string r(s);
	to_lcase_inplace(r);
	return r;
}

std::string to_ucase(const std::string& s)
{
	std::string r(s);
	to_ucase_inplace(r);
	return r;
}

bool strcmp_ci(const char* a, const char* b)
{
	long pos = 0;
	for (;;) {
		if (up(a[pos]) != up(b[pos])) {
			return false;
		}
		// Reached only when both characters agree, so a NUL here ends both strings; strings of
		// unequal length already differ at the shorter one's NUL.
		if (a[pos] == '\0') {
			return true;
		}
		++pos;
	}
}

long search_str_ci(const char* sought, const char* text)
{
	for (long start = 0;; ++start) {
		long k = 0;
		while (sought[k] != '\0' && up(sought[k]) == up(text[start + k])) {
			++k;
		}
		// Tested before the end of text, so an empty sought gives 0 even in an empty text.
		if (sought[k] == '\0') {
			return start;
		}
		if (text[start] == '\0') {
			return -1;
		}
	}
}

bool is_delimiter(char c, const char* delimiters)
{
	// strchr also finds the terminating NUL, so without this test '\0' would count as a delimiter
	// in any set.
	if (c == '\0') {
		return false;
	}
	return std::strchr(delimiters, c) != nullptr;
}

char* print_float(char* dst, double v, long len)
{
	if (len < 0) {
		len = 0;
	}
	// p is about 10 to the power len. For len 8 the fixed-point branch takes values between
	// -99999.5 and 999999.5, whose integer part, point and first decimal fit in 8 characters; the
	// later cut to len drops only further decimals.
	const double p = std::exp(double(len) * 2.302585092994046);
	// Room for the widest "%lf" or "%.0f" text of a double.
	char txt[512];
	if (0.5 - p * 0.001 < v && v < p * 0.01 - 0.5) {
		std::snprintf(txt, sizeof(txt), "%lf", v);
	} else if (std::fabs(v) < 1073741824.0) {
		std::snprintf(txt, sizeof(txt), "%d", int(round_int(v)));
	} else {
		// Beyond the exact range of round_int: round half up in double instead of
		// letting the integer conversion overflow.
		std::snprintf(txt, sizeof(txt), "%.0f", std::floor(v + 0.5));
	}
	if (long(sizeof(txt)) - 1 > len) {
		txt[len] = '\0';
	}
	std::strcpy(dst, txt);
	return dst;
}

void decode_compile_date(int& year, int& month, int& day, const char* date)
{
	static const char* const month_names[12] = {
		"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
	month = -1;
	for (int m = 0; m < 12 && month < 0; ++m) {
		if (search_str_ci(month_names[m], date) == 0) {
			month = m;
		}
	}
	// Never read past the text's end when it is shorter than the month field.
	const size_t len = std::strlen(date);
	const char* day_ptr = date + (len < 4 ? len : 4);
	char* end_ptr = nullptr;
	// For "Mar 14 2007" parsing starts at offset 4 and gives day 13; end_ptr then stands on the
	// blank before 2007, which the next strtol skips.
	day = int(std::strtol(day_ptr, &end_ptr, 10)) - 1;
	year = int(std::strtol(end_ptr, nullptr, 10));
}

std::string gen_string(char c, long n)
{
	if (n <= 0) {
		return std::string();
	}
	std::string s(1, c);
	// Doubling keeps the number of appends logarithmic: for n = 5 the size goes 1, 2, 4, and the
	// last character is appended below.
	while (long(s.size()) * 2 <= n) {
		s += s;
	}
	s.append(std::size_t(n) - s.size(), c);
	return s;
}

std::string gen_string(const char* pattern, long len)
{
	return gen_string(std::string(pattern), len);
}

std::string gen_string(const std::string& pattern, long len)
{
	if (len <= 0 || pattern.empty()) {
		return std::string();
	}
	std::string s(pattern);
	while (long(s.size()) * 2 <= len) {
		s += s;
	}
	// "ab" with len 5 doubles to "abab" and takes "a" from its own start, giving "ababa". A
	// pattern longer than len skips both steps and is cut by resize.
	if (long(s.size()) < len) {
		s += s.substr(0, std::size_t(len) - s.size());
	}
	s.resize(std::size_t(len));
	return s;
}

std::string compact_string_for_display(const std::string& s, long max_len, const char* separators)
{
	const long len = long(s.size());
	if (len <= max_len) {
		return s;
	}
	if (max_len < 6) {
		return s.substr(0, std::size_t(max_len));
	}
	std::vector<long> pos;
	for (long k = 0; k < len; ++k) {
		if (is_delimiter(s[k], separators)) {
			pos.push_back(k);
		}
	}
	const long count = long(pos.size());
	if (count >= 2) {
		// Starts at the middle pair of separators and widens the gap alternately to the left and
		// right until the text fits, keeping both separators. "C:/aa/bb/cc/dd.txt" with '/' and
		// max_len 14 tries lengths 19 and 16, then returns the 13 characters "C:/.../dd.txt".
		long i = (count - 1) / 2;
		long j = i + 1;
		bool move_left = true;
		while (i >= 0 && j < count) {
			if (pos[i] + 1 + (len - pos[j]) + 3 <= max_len) {
				return s.substr(0, std::size_t(pos[i] + 1)) + "..." + s.substr(std::size_t(pos[j]));
			}
			if (move_left) {
				--i;
			} else {
				++j;
			}
			move_left = !move_left;
		}
	}
	// No separator pair fits, so the cut ignores separators: max_len 10 keeps 3 characters on the
	// left and 4 on the right around the dots.
	const long left = (max_len - 3) / 2;
	const long right = max_len - left - 3;
	return s.substr(0, std::size_t(left)) + "..." + s.substr(std::size_t(len - right));
}

long parse_line(std::vector<std::string>& tokens, const char* line, const char* delimiters)
{
	long nbr = 0;
	bool in_quote = false;
	bool in_token = false;
	long start = 0;
	long k = 0;
	for (; line[k] != '\0'; ++k) {
		const char c = line[k];
		if (!in_quote) {
			// A quote also ends a token in progress, so ab"c d" gives the two tokens ab and c d.
			if (c == '"') {
				if (in_token) {
					tokens.emplace_back(line + start, std::size_t(k - start));
					++nbr;
					in_token = false;
				}
				in_quote = true;
			} else if (!in_token) {
				if (!is_delimiter(c, delimiters)) {
					in_token = true;
					start = k;
				}
			} else if (is_delimiter(c, delimiters)) {
				tokens.emplace_back(line + start, std::size_t(k - start));
				++nbr;
				in_token = false;
			}
		} else {
			// start is set on the first character after the opening quote. If that is already the
			// closing quote, the length is 0 and an empty token is stored, unlike repeated
			// delimiters, which store nothing.
			if (!in_token) {
				in_token = true;
				start = k;
			}
			if (c == '"') {
				tokens.emplace_back(line + start, std::size_t(k - start));
				++nbr;
				in_token = false;
				in_quote = false;
			}
		}
	}
	// Stores a token that runs up to the end of the line, including one whose closing quote never
	// came.
	if (in_token) {
		tokens.emplace_back(line + start, std::size_t(k - start));
		++nbr;
	}
	return nbr;
}

namespace {

// Rest of the pattern after the name has ended: "." followed only by '*', or a lone ".".
bool match_after_name_end(const char* p)
{
	if (*p != '.') {
		return false;
	}
	++p;
	while (*p == '*') {
		++p;
	}
	return *p == '\0';
}

bool match_one(const char* n, const char* p)
{
	for (;;) {
		if (*p == '\0') {
			return *n == '\0';
		}
		// The name is used up but the pattern is not: "README" still matches "README.*" through
		// this call.
		if (*n == '\0') {
			return match_after_name_end(p);
		}
		if (*p == '?') {
			++n;
			++p;
		} else if (*p == '*') {
			const char* wild = p;
			long q = 0;
			while (*p == '*' || *p == '?') {
				if (*p == '?') {
					++q;
				}
				++p;
			}
			if (*p == '\0') {
				return true;
			}
			const char x = *p;
			const char* hit = std::strchr(n, up(x));
			if (hit == nullptr) {
				hit = std::strchr(n, low(x));
			}
			if (hit == nullptr) {
				// Lets "*.*" accept names without a dot, such as "README".
				return x == '.' && std::strcmp(wild, "*.*") == 0;
			}
			// Each '?' in the wildcard run demands one character, so the next literal must lie at
			// least q characters ahead.
			if (hit - n < q) {
				return false;
			}
			n = hit;
		} else {
			if (up(*n) != up(*p)) {
				return false;
			}
			++n;
			++p;
		}
	}
}

}  // namespace

bool test_filename(const char* name, const char* patterns)
{
	const char* part = patterns;
	for (;;) {
		const char* comma = std::strchr(part, ',');
		if (comma == nullptr) {
			return match_one(name, part);
		}
		// match_one stops at a NUL, so a pattern followed by a comma is copied out first; the last
		// one is matched in place. Blanks around commas stay part of the pattern.
		const std::string one(part, std::size_t(comma - part));
		if (match_one(name, one.c_str())) {
			return true;
		}
		part = comma + 1;
	}
}

void trim_string(std::string& s, const char* chars)
{
	while (!s.empty() && is_delimiter(s.back(), chars)) {
		s.pop_back();
	}
	std::size_t first = 0;
	while (first < s.size() && is_delimiter(s[first], chars)) {
		++first;
	}
	s.erase(0, first);
}

}  // namespace basic
