/*
 * Turns times held in seconds into text in the chosen unit, and typed text back into seconds.
 * Printing in beats applies the tempo first, then looks for a short fraction that fits the
 * caller's width. When scanning, a unit typed in the text overrides the chosen one. scan_time sets
 * ok to true and the three scanners behind it only clear it, so a direct caller of those must set
 * it first.
 */
#include "lib/rizi/TimeUnit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cctype>

namespace rizi {

namespace {

// Must stay in ascending order: the search stops at the first denominator that is too long, and a
// tie keeps the smaller one.
const int frac_list[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 24, 32, 48, 64, 96, 128, 192, 256};

// Copies src into text, cut to size characters (text holds size + 1 bytes).
void copy_cut(char* text, const char* src, int size)
{
	if (size < 0) {
		size = 0;
	}
	const size_t len = std::min(std::strlen(src), size_t(size));
	std::memcpy(text, src, len);
	text[len] = '\0';
}

bool contains_ci(const char* text, const char* pattern)
{
	const size_t plen = std::strlen(pattern);
	for (const char* p = text; *p != '\0'; ++p) {
		size_t k = 0;
		// toupper is undefined for negative values, hence the casts; the end test keeps p[k] from
		// running past the text.
		while (k < plen && p[k] != '\0'
		       && std::toupper(static_cast<unsigned char>(p[k]))
		              == std::toupper(static_cast<unsigned char>(pattern[k]))) {
			++k;
		}
		if (k == plen) {
			return true;
		}
	}
	return plen == 0;
}

int pow10_int(int digits)
{
	int p = 1;
	for (int i = 0; i < digits; ++i) {
		p *= 10;
	}
	return p;
}

}  // namespace

const char* const TimeUnit::UNIT_TXT_0[UnitType_NBR_ELT] = {"s", "beat", "ms"};

const char* TimeUnit::get_unit_txt_0() const
{
	// Read once, so that the range test and the index use the same unit even if another thread
	// changes it.
	const UnitType unit = get_unit();
	return (unit >= 0 && unit < UnitType_NBR_ELT) ? UNIT_TXT_0[unit] : "";
}

double TimeUnit::convert_time(double t) const
{
	switch (get_unit()) {
	case UnitType_BEATS: return convert_time_to_beats(t);
	case UnitType_MS: return t * 1000;
	default: return t;
	}
}

void TimeUnit::print_time(char* text, double t, int size) const
{
	if (get_unit() == UnitType_BEATS) {
		print_beat_fraction(text, convert_time_to_beats(t), size);
		return;
	}
	const double val = (get_unit() == UnitType_MS) ? t * 1000 : t;
	char tmp[64];
	std::snprintf(tmp, sizeof(tmp), "%g", val * 1.00001);
	copy_cut(text, tmp, size);
}

void TimeUnit::print_beat_fraction(char* text, double beats, int size)
{
	// Scaling up slightly lets a value just under a whole one reach it: 2.99999 becomes about
	// 3.00002 and floors to 3.
	const double x = beats * 1.00001;
	const double i_dbl = std::floor(x);
	// Beyond the int range no fraction is meaningful: print the integer part alone.
	if (!(std::fabs(i_dbl) < 1e9)) {
		char tmp[64];
		// NaN fails the negated test above too; it and infinity print as 0.
		std::snprintf(tmp, sizeof(tmp), "%.0f", std::isfinite(i_dbl) ? i_dbl : 0.0);
		copy_cut(text, tmp, size);
		return;
	}
	const int i = int(i_dbl);

	char int_txt[32] = "";
	int int_len = 0;
	if (i > 0) {
		std::snprintf(int_txt, sizeof(int_txt), "%d", i);
		int_len = int(std::strlen(int_txt)) + 1;
	}

	// Characters left for digits once the integer, its space and the slash are counted; an odd one
	// goes to the denominator. For 1.5 beats and size 8, e is 5, the limits are 99 and 999, and
	// the text is "1 1/2".
	const int e = size - int_len - 1;
	const int num_digits = std::min(e / 2, 4);
	const int den_digits = std::min(e - e / 2, 4);
	if (e / 2 <= 0) {
		copy_cut(text, (int_len <= size) ? int_txt : "", size);
		return;
	}
	const int max_num = pow10_int(num_digits) - 1;
	const int max_den = pow10_int(den_digits) - 1;

	const double f = x - i;
	int best_num = 0;
	int best_den = 1;
	double best_err = 1.0;
	for (int d : frac_list) {
		const int n = int(std::floor(f * d + 0.5));
		const bool fit_flag = (n <= max_num && d <= max_den);
		// A denominator one digit too long still passes if the numerator leaves a digit spare:
		// with both limits at 99, 1/128 is accepted.
		if (!fit_flag && !(10 * n <= max_num && d <= 10 * max_den + 9)) {
			break;
		}
		const double err = std::fabs(f - double(n) / double(d));
		if (err < best_err) {
			// Given room for two-digit numerators, a closer match such as 63/64 ends the search
			// and the simpler fraction found before it stays.
			if (max_num > 9 && d > 15 && n > 8) {
				break;
			}
			best_num = n;
			best_den = d;
			best_err = err;
		}
	}

	char tmp[64];
	if (i == 0 && best_num == 0) {
		std::snprintf(tmp, sizeof(tmp), "0");
	} else if (best_num == best_den) {
		// The fraction rounded up to a whole: 1.99 beats at size 8 finds 2/2 and prints "2".
		std::snprintf(tmp, sizeof(tmp), "%d", i + 1);
	} else if (best_num == 0) {
		std::snprintf(tmp, sizeof(tmp), "%s", int_txt);
	} else if (int_len > 0) {
		std::snprintf(tmp, sizeof(tmp), "%d %d/%d", i, best_num, best_den);
	} else {
		std::snprintf(tmp, sizeof(tmp), "%d/%d", best_num, best_den);
	}
	copy_cut(text, tmp, size);
}

double TimeUnit::scan_time(const char* text, bool& ok) const
{
	ok = true;
	// Tested before "s", which "ms" contains as well.
	if (contains_ci(text, "ms")) {
		return scan_time_ms(text, ok);
	}
	if (contains_ci(text, "s")) {
		return scan_time_s(text, ok);
	}
	switch (get_unit()) {
	case UnitType_BEATS: return scan_time_beats(text, ok);
	case UnitType_MS: return scan_time_ms(text, ok);
	default: return scan_time_s(text, ok);
	}
}

double TimeUnit::scan_time_ms(const char* text, bool& ok) const
{
	double val = 0;
	if (std::sscanf(text, "%lf", &val) != 1) {
		ok = false;
		return val;
	}
	// Written as a negation so that NaN, which sscanf can read, is refused too.
	if (!(val >= 0) || !std::isfinite(val)) {
		ok = false;
		return val;
	}
	return val * 0.001;
}

double TimeUnit::scan_time_s(const char* text, bool& ok) const
{
	double val = 0;
	if (std::sscanf(text, "%lf", &val) != 1 || !(val >= 0) || !std::isfinite(val)) {
		ok = false;
	}
	return val;
}

double TimeUnit::scan_time_beats(const char* text, bool& ok) const
{
	double a = 0;
	double b = 0;
	double c = 0;
	char sep1[16] = "";
	char sep2[16] = "";
	// The count of items read selects the form: "3/4" gives 3 and 0.75 beats, "1 3/4" gives 5 and
	// 1.75 beats, which is 0.875 s at tempo 120. Even counts only mean a trailing separator.
	int r = std::sscanf(text, "%lf%15[/ ]%lf%15[/ ]%lf", &a, sep1, &b, sep2, &c);
	if (r < 0) {
		r = 0;
	}
	if ((r >= 1 && !(a >= 0 && std::isfinite(a))) || (r >= 3 && !(b >= 0 && std::isfinite(b)))
	    || (r >= 5 && !(c >= 0 && std::isfinite(c)))) {
		ok = false;
	}
	double val = 0;
	switch (r) {
	case 1:
	case 2:
		val = a;
		break;
	case 3:
	case 4:
		if (std::fabs(b) < 1e-9) {
			ok = false;
		} else {
			val = a / b;
		}
		break;
	case 5:
		if (std::fabs(c) < 1e-9) {
			ok = false;
		} else {
			val = a + b / c;
		}
		break;
	default:
		ok = false;
		break;
	}
	if (ok) {
		return val * 60 / get_tempo();
	}
	return val;
}

}  // namespace rizi
