#include "effect/dsp/ParamText.h"

#include "lib/basic/fnc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace param_text {

const char* const ERROR_TXT = "### ERROR ###";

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

}  // namespace param_text
