/*
 * Turns parameter values into short text and user text back into values. Printing ends in put(),
 * which applies the display cut and then the caller's buffer size. Scanning mostly rests on
 * scan_number(), which rejects non-finite numbers; results are then limited or turned into a flag,
 * and ok is set only on success.
 */
#include "effect/dsp/ParamText.h"

#include "lib/basic/def.h"
#include "lib/basic/fnc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace param_text {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be local to this file.
const char* const ERROR_TXT = "### ERROR ###";

// The cut is made in a local copy, so txt is never modified. Text beyond 255 characters is lost,
// and keep = 0 gives an empty text.
void put(char* dst, long size, const char* txt, long keep)
{
	char tmp[256];
	basic::strncpy_0(tmp, txt, long(sizeof(tmp)));
	if (keep >= 0 && keep < long(sizeof(tmp))) {
		tmp[keep] = '\0';
	}
	basic::strncpy_0(dst, tmp, size);
}

void put_fmt(char* dst, long size, long keep, const char* fmt, ...)
{
	char tmp[256];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(tmp, sizeof(tmp), fmt, ap);
	va_end(ap);
	put(dst, size, tmp, keep);
}

bool scan_number(const char* text, double& val)
{
	// "nan" and "inf" read as numbers; no parameter takes them.
	double v = 0;
	// Blank text makes sscanf return EOF rather than 0, hence the test against 1. Trailing
	// characters are ignored: "12 dB" reads as 12.
	if (std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v)) {
		return false;
	}
	val = v;
	return true;
}

bool contains(const char* text, const char* sought)
{
	return basic::search_str_ci(sought, text) >= 0;
}

double limit(double v, double lo, double hi)
{
	// A NaN gives the lower bound.
	if (!(v >= lo)) {
		return lo;
	}
	return (v > hi) ? hi : v;
}

bool is_flag_value_valid(double v)
{
	return v >= 0 && v <= 1;
}

void print_db_or_minus_inf(char* dst, long size, double gain, long keep)
{
	// Written as a negation so that NaN joins zero and negative gains here and never reaches the
	// logarithm.
	if (!(gain > 1e-5)) {
		put(dst, size, "-oo", keep);
	} else {
		put_fmt(dst, size, keep, "%.1f", std::log(gain) * basic::LN_TO_DB);
	}
}

double scan_db_or_minus_inf(const char* text, bool& ok, double max_gain)
{
	if (contains(text, "oo")) {
		ok = true;
		return 0;
	}
	double d = 0;
	if (!scan_number(text, d)) {
		return 0;
	}
	ok = true;
	// A huge dB figure overflows to infinity, which the limit brings down to max_gain. "20" gives
	// a gain of 10.
	return limit(std::exp(basic::DB_TO_LN * d), 0, max_gain);
}

void print_dry_wet(char* dst, long size, double val)
{
	// Only the wet part is rounded and the dry part is its complement, so both always total 100:
	// 0.334 prints as "67/33".
	const int w = basic::round_int(100 * val);
	put_fmt(dst, size, 5, "%d/%d", 100 - w, w);
}

double scan_dry_wet(const char* text, bool& ok)
{
	double dry = 0;
	double wet = 0;
	// "70/30" fills both and gives 0.3. A lone "30" matches one field and is read again as the wet
	// part.
	if (std::sscanf(text, "%lf/%lf", &dry, &wet) != 2) {
		if (!scan_number(text, wet)) {
			return 0;
		}
	}
	if (!std::isfinite(wet)) {
		return 0;
	}
	ok = true;
	return limit(wet, 0, 100) * 0.01;
}

void print_flag(char* dst, long size, double val)
{
	if (!is_flag_value_valid(val)) {
		put(dst, size, ERROR_TXT);
	} else {
		put(dst, size, (val < 0.5) ? "Off" : "On");
	}
}

double scan_flag(const char* text, bool& ok)
{
	// A text holding both words counts as on, since this test comes first.
	if (contains(text, "on")) {
		ok = true;
		return 1;
	}
	if (contains(text, "off")) {
		ok = true;
		return 0;
	}
	double v = 0;
	if (!scan_number(text, v)) {
		return 0;
	}
	ok = true;
	return (v >= 0.5) ? 1 : 0;
}

}  // namespace param_text
