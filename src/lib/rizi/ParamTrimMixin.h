// A symmetric decibel trim of -MAXG..+MAXG dB around unity gain, as linear gain. MAXG is the
// largest gain, so ParamTrimMixin<100> spans -40..+40 dB. The concrete parameter adds its name.
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"

#include <cmath>

namespace rizi {

namespace trim_detail {
// With minus_inf_flag set, gains up to 1e-5 print as "-oo" instead of a number.
void print_db(char* text, long size, double gain, bool minus_inf_flag);
// Sets ok to true on success and leaves it alone otherwise, so the caller must clear it first.
// Numbers outside the range are clamped, not rejected.
double scan_db(const char* text, bool& ok, double min_gain, double max_gain, bool minus_inf_flag);
float gain_to_db_fast(double gain);
double db_to_gain_fast(double db);
}  // namespace trim_detail

// MAXG must be above 1: at 1 the decibel range is zero and normalize_val would divide by it.
template <int MAXG>
class ParamTrimMixin : public virtual NormalizedParamInterface {
public:
	static const double MIN_VALUE;
	static const double MAX_VALUE;
	static const double MAX_DB;

	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override
	{
		// With MAXG 100, 0.75 gives half of +40 dB, so +20 dB and a gain of about 10; 0.5 gives
		// unity.
		const double db = (2.0 * val_norm - 1.0) * MAX_DB;
		return trim_detail::db_to_gain_fast(db);
	}
	float normalize_val(double val) const override
	{
		// The inverse: a gain of 10 is +20 dB, and (20 / 40 + 1) * 0.5 is 0.75. Gains outside the
		// range give results outside 0..1.
		const double db = trim_detail::gain_to_db_fast(val);
		return float((db / MAX_DB + 1.0) * 0.5);
	}

protected:
	void do_print_val(char* text, long size, double val) const override
	{
		trim_detail::print_db(text, size, val, true);
	}
	double do_scan_val(const char* text, bool& ok) const override
	{
		return trim_detail::scan_db(text, ok, MIN_VALUE, MAX_VALUE, true);
	}
};

template <int MAXG>
const double ParamTrimMixin<MAXG>::MIN_VALUE = 1.0 / MAXG;
template <int MAXG>
const double ParamTrimMixin<MAXG>::MAX_VALUE = MAXG;
// Computed at run time, and static members of templates have no fixed order of initialisation, so
// other static initialisers must not rely on it.
template <int MAXG>
const double ParamTrimMixin<MAXG>::MAX_DB = 20 * std::log10(double(MAXG));

// An asymmetric trim of MINDB..MAXDB dB, as linear gain.
template <int MINDB, int MAXDB>
class ParamTrimAsymMixin : public virtual NormalizedParamInterface {
public:
	// The limits in linear gain, used to clamp scanned text; the conversions work from MINDB and
	// MAXDB directly.
	static const double MIN_VALUE;
	static const double MAX_VALUE;

	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override
	{
		// For -60..+12 dB, 0.5 gives 72 * 0.5 - 60 = -24 dB. MAXDB must be above MINDB, or the
		// inverse divides by zero.
		const double db = double(MAXDB - MINDB) * val_norm + MINDB;
		return trim_detail::db_to_gain_fast(db);
	}
	float normalize_val(double val) const override
	{
		const double db = trim_detail::gain_to_db_fast(val);
		return float((db - MINDB) * (1.0 / double(MAXDB - MINDB)));
	}

protected:
	void do_print_val(char* text, long size, double val) const override
	{
		// No "-oo" here: the low end prints as an ordinary number, and scan_db does not accept
		// "oo" either.
		trim_detail::print_db(text, size, val, false);
	}
	double do_scan_val(const char* text, bool& ok) const override
	{
		return trim_detail::scan_db(text, ok, MIN_VALUE, MAX_VALUE, false);
	}
};

// Decibels to gain through the natural exponential: -20 dB gives 0.1.
template <int MINDB, int MAXDB>
const double ParamTrimAsymMixin<MINDB, MAXDB>::MIN_VALUE = std::exp(MINDB* std::log(10.0) / 20);
template <int MINDB, int MAXDB>
const double ParamTrimAsymMixin<MINDB, MAXDB>::MAX_VALUE = std::exp(MAXDB* std::log(10.0) / 20);

// Must be declared before the two definitions below: the call does not depend on the template
// arguments, so the name is looked up where they are written.
void trim_get_unit(char* text, long size);

template <int MAXG>
void ParamTrimMixin<MAXG>::get_unit(char* text, long size) const
{
	trim_get_unit(text, size);
}

template <int MINDB, int MAXDB>
void ParamTrimAsymMixin<MINDB, MAXDB>::get_unit(char* text, long size) const
{
	trim_get_unit(text, size);
}

}  // namespace rizi
