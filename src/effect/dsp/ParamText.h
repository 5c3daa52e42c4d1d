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

// A gain in dB to one decimal, "-oo" at 1e-5 and below (or NaN), cut to keep characters.
void print_db_or_minus_inf(char* dst, long size, double gain, long keep);
// The gain of a text in dB, kept to 0 .. max_gain; any text holding "oo" is 0 (-oo dB).
double scan_db_or_minus_inf(const char* text, bool& ok, double max_gain);
// Dry/wet mixes (0 .. 1) as "dry/wet" in percent; a single number is the wet part.
void print_dry_wet(char* dst, long size, double val);
double scan_dry_wet(const char* text, bool& ok);
// On/off flags: "Off" below 0.5, "On" from 0.5 up, ERROR_TXT outside 0..1. A text holding
// "on" is 1, "off" 0, a number 1 from 0.5 up.
void print_flag(char* dst, long size, double val);
double scan_flag(const char* text, bool& ok);

}  // namespace param_text
