/*
 * Gives a placeholder parameter a fixed name, no unit and a plain number as its text.
 */
#include "lib/rizi/ParamReserved.h"

#include "lib/basic/fnc.h"

#include <cmath>
#include <cstdio>

namespace rizi {

void ParamReserved::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Reserved", size);
}

void ParamReserved::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, "", size);
}

void ParamReserved::do_print_val(char* text, long size, double val) const
{
	char tmp[64];
	// Printed into a local buffer first, because print_float is not told the size of the caller's.
	basic::print_float(tmp, val, 6);
	basic::strncpy_0(text, tmp, size);
}

double ParamReserved::do_scan_val(const char* text, bool& ok) const
{
	double val = 0;
	if (std::sscanf(text, "%lf", &val) == 1 && std::isfinite(val)) {
		// Written on success only, so the caller must clear ok beforehand.
		ok = true;
		if (!(val >= 0)) {
			val = 0;
		} else if (val > 1) {
			val = 1;
		}
	}
	return val;
}

}  // namespace rizi
