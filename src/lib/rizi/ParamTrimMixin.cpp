/*
 * Converts between linear gain and decibels for the trim templates. Normalised values go through
 * fast_log2 and fast_pow2, while text uses the library's log and exp.
 */
#include "lib/rizi/ParamTrimMixin.h"

#include "lib/basic/def.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/FastMath.h"

#include <cmath>
#include <cstdio>

namespace rizi {

namespace trim_detail {

float gain_to_db_fast(double gain)
{
	// About 6.02 dB for each doubling of the gain.
	static const float db_per_octave = 20.0f / float(basic::LOG2_10);
	return db_per_octave * fast_log2(float(gain));
}

double db_to_gain_fast(double db)
{
	// log2(10) / 20: octaves per dB.
	return fast_pow2(float(db * 0.1660964047443681));
}

void print_db(char* text, long size, double gain, bool minus_inf_flag)
{
	char tmp[64];
	// 1e-5 is -100 dB. Testing before the logarithm keeps a gain of 0 away from log.
	if (minus_inf_flag && gain <= 1e-5) {
		std::snprintf(tmp, sizeof(tmp), "-oo");
	} else {
		const double db = std::log(gain) * basic::LN_TO_DB;
		std::snprintf(tmp, sizeof(tmp), "%.1f", db);
		// Keeps at most five characters: "-12.3" stays whole, "-100.0" becomes "-100.".
		tmp[5] = '\0';
	}
	basic::strncpy_0(text, tmp, size);
}

double scan_db(const char* text, bool& ok, double min_gain, double max_gain, bool minus_inf_flag)
{
	// Accepts the text print_db writes for silence, which sscanf could not read as a number.
	if (minus_inf_flag && basic::search_str_ci("oo", text) >= 0) {
		ok = true;
		return 0;
	}
	double db = 0;
	if (std::sscanf(text, "%lf", &db) != 1 || !std::isfinite(db)) {
		return 0;
	}
	// "-6" gives about 0.501. A huge number overflows to infinity and then ends at max_gain.
	double gain = std::exp(db * basic::DB_TO_LN);
	if (!(gain >= min_gain)) {
		gain = min_gain;
	} else if (gain > max_gain) {
		gain = max_gain;
	}
	ok = true;
	return gain;
}

}  // namespace trim_detail

void trim_get_unit(char* text, long size)
{
	basic::strncpy_0(text, "dB", size);
}

}  // namespace rizi
