// Shared text helpers of the parameter classes.
#pragma once

namespace param_text {

// Writes txt cut to keep characters (keep < 0: not cut) into the caller's buffer.
void put(char* dst, long size, const char* txt, long keep = -1);
// Writes printf-formatted text cut to keep characters.
void put_fmt(char* dst, long size, long keep, const char* fmt, ...);
// A finite number at the start of text (leading blanks skipped); val untouched otherwise.
bool scan_number(const char* text, double& val);
bool contains(const char* text, const char* sought);
double limit(double v, double lo, double hi);
// "### ERROR ###" for values outside 0..1 or not a number.
bool is_flag_value_valid(double v);
extern const char* const ERROR_TXT;

}  // namespace param_text
