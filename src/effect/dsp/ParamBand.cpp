/*
 * Converts each band parameter between its normalized 0 to 1 value, its natural value and its
 * text. denormalize_val and normalize_val are inverse curves, linear, exponential or stepped, so
 * their constants must change together or a value no longer survives the round trip. do_print_val
 * formats the natural value and do_scan_val reads it back. The scanners written out here set ok
 * only when they recognise the text and limit the result to the parameter's range; without ok the
 * returned 0 means nothing.
 */
#include "effect/dsp/ParamBand.h"

#include "effect/disto/DistType.h"
#include "effect/dsp/DistTypeMap.h"
#include "effect/dsp/ParamText.h"
#include "lib/basic/fnc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace param_text;

namespace {

const double LN2 = 0.6931471805599453;
const double VOLUME_C = 4.605170185988092;  // ln 100
const double GATE_C = 4.1588830833596715;  // ln 64

void print_percent(char* text, long size, double v, long keep)
{
	// The value is a fraction, so 0.5 is formatted as 50.0.
	put_fmt(text, size, keep, "%.1f", 100 * v);
}

// Without a number, ok and v stay as the caller set them. With a range of 0 to 1, the text 150
// gives 1.5, limited to 1.
bool scan_percent(const char* text, bool& ok, double lo, double hi, double& v)
{
	double d = 0;
	if (!scan_number(text, d)) {
		return false;
	}
	ok = true;
	v = limit(d / 100, lo, hi);
	return true;
}

// A percentage of -100 to 100 read as -1 to 1; 0 and ok untouched when there is no number.
double scan_bipolar_percent(const char* text, bool& ok)
{
	double d = 0;
	if (!scan_number(text, d)) {
		return 0;
	}
	ok = true;
	return limit(d * 0.01, -1, 1);
}

// Callers drop the returned flag: on failure v keeps their initial 0, which lies below the
// frequency ranges, so only ok tells a failed scan from a valid one.
bool scan_ranged(const char* text, bool& ok, double lo, double hi, double& v)
{
	double d = 0;
	if (!scan_number(text, d)) {
		return false;
	}
	ok = true;
	v = limit(d, lo, hi);
	return true;
}

void print_freq(char* text, long size, double v)
{
	char tmp[64];
	basic::print_float(tmp, v, 5);
	put(text, size, tmp, 5);
}

// Exponential curve from 0 at n = 0 to scale at n = 1; a larger c flattens the low end. With c =
// ln 100 and scale 10, n = 0.5 gives (10 - 1) / 99 * 10 = 0.909.
double expo_den(float n, double c, double scale)
{
	return (std::exp(c * n) - 1) / (std::exp(c) - 1) * scale;
}

}  // namespace

void ParamBandNamed::do_get_name_prefix(char* text, long size) const
{
	basic::strncpy_0(text, "B", size);
}

// ParamBandSplitFrq

void ParamBandSplitFrq::get_unit(char* text, long size) const { put(text, size, "Hz"); }
void ParamBandSplitFrq::do_get_name(char* text, long size) const { put(text, size, " Upper Freq"); }

double ParamBandSplitFrq::denormalize_val(float val_norm) const
{
	// The exponent is ln 1024, ten octaves: 0 gives 20 Hz, 0.5 gives 640 Hz and 1 gives 20480 Hz,
	// the limits the scanner also applies.
	return 20 * std::exp(6.931471805599453 * val_norm);
}

float ParamBandSplitFrq::normalize_val(double val) const
{
	// The factors are 1 / 20 and 1 / ln 1024, the inverse of denormalize_val. val must be above 0,
	// as its logarithm is taken.
	return float(std::log(0.05 * val)) * 0.14426951f;
}

void ParamBandSplitFrq::do_print_val(char* text, long size, double val) const { print_freq(text, size, val); }

double ParamBandSplitFrq::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	scan_ranged(text, ok, 20, 20480, v);
	return v;
}

// ParamBandFbkAmount

void ParamBandFbkAmount::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandFbkAmount::do_get_name(char* text, long size) const { put(text, size, " Fdbk Amnt"); }
double ParamBandFbkAmount::denormalize_val(float val_norm) const { return val_norm; }
float ParamBandFbkAmount::normalize_val(double val) const { return float(val); }
void ParamBandFbkAmount::do_print_val(char* text, long size, double val) const { print_percent(text, size, val, 7); }

double ParamBandFbkAmount::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	scan_percent(text, ok, 0, 1, v);
	return v;
}

// ParamBandFbkPitch

void ParamBandFbkPitch::get_unit(char* text, long size) const { put(text, size, "Hz"); }
void ParamBandFbkPitch::do_get_name(char* text, long size) const { put(text, size, " Fdbk Freq"); }

double ParamBandFbkPitch::denormalize_val(float val_norm) const
{
	// Six octaves up from 16 Hz: 0.5 gives 16 * 2^3 = 128 Hz and 1 gives 1024 Hz.
	return 16 * std::exp(6 * val_norm * LN2);
}

float ParamBandFbkPitch::normalize_val(double val) const
{
	// The factors are 1 / 16 and 1 / (6 ln 2); val must be above 0 here too.
	return float(std::log(0.0625 * val) * 0.24044917348149392);
}

void ParamBandFbkPitch::do_print_val(char* text, long size, double val) const { print_freq(text, size, val); }

double ParamBandFbkPitch::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	scan_ranged(text, ok, 16, 1024, v);
	return v;
}

// ParamBandFbkSpread

void ParamBandFbkSpread::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandFbkSpread::do_get_name(char* text, long size) const { put(text, size, " Fdbk Spread"); }
// The centre 0.5 maps to a spread of 0, and 0.25 to -0.5. Neither direction clamps; only the
// scanner limits its result.
double ParamBandFbkSpread::conv_n_t_d(float n) { return 2.0f * n - 1.0f; }
float ParamBandFbkSpread::conv_d_t_n(double v) { return float((1 + v) * 0.5); }
double ParamBandFbkSpread::denormalize_val(float val_norm) const { return conv_n_t_d(val_norm); }
float ParamBandFbkSpread::normalize_val(double val) const { return conv_d_t_n(val); }
void ParamBandFbkSpread::do_print_val(char* text, long size, double val) const { print_percent(text, size, val, 7); }

double ParamBandFbkSpread::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	scan_percent(text, ok, -1, 1, v);
	return v;
}

// ParamBandCharacter

void ParamBandCharacter::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandCharacter::do_get_name(char* text, long size) const { put(text, size, " Shape"); }
double ParamBandCharacter::denormalize_val(float val_norm) const { return val_norm; }
float ParamBandCharacter::normalize_val(double val) const { return float(val); }

void ParamBandCharacter::do_print_val(char* text, long size, double val) const
{
	// The negated comparison also sends a NaN to the neutral text, before it could reach the
	// integer rounding below.
	if (!(std::fabs(val - 0.5) > 0.004)) {
		put(text, size, "neutral", 31);
	} else if (val > 0.5) {
		// Each half of the range is shown as 0 to 100: 0.75 prints Sharp 50 and 0.25 prints Phat
		// 50.
		put_fmt(text, size, 31, "Sharp %d", int(basic::round_int((val - 0.5) * 200)));
	} else {
		put_fmt(text, size, 31, "Phat %d", int(basic::round_int((0.5 - val) * 200)));
	}
}

double ParamBandCharacter::do_scan_val(const char* text, bool& ok) const
{
	char cut[31];
	basic::strncpy_0(cut, text, long(sizeof(cut)));
	double d = 0;
	// The letter picks the half and the number must come with it: Sharp 50 gives 50 / 200 + 0.5 =
	// 0.75. A letter without a number falls through to the later tests, and a bare number matches
	// none of them, so ok stays unset.
	if (contains(cut, "S") && scan_number(cut, d)) {
		ok = true;
		return limit(d / 200 + 0.5, 0.5, 1);
	}
	if (contains(cut, "P") && scan_number(cut, d)) {
		ok = true;
		// The negative divisor mirrors the number into the lower half: Phat 50 gives 0.25, and
		// anything over 100 is held at 0.
		return limit(d / -200 + 0.5, 0, 0.5);
	}
	if (contains(cut, "n")) {
		ok = true;
		return 0.5;
	}
	return 0;
}

// ParamBandIntensity

void ParamBandIntensity::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandIntensity::do_get_name(char* text, long size) const { put(text, size, " Body"); }
double ParamBandIntensity::denormalize_val(float val_norm) const { return val_norm; }
float ParamBandIntensity::normalize_val(double val) const { return float(val); }
void ParamBandIntensity::do_print_val(char* text, long size, double val) const { print_percent(text, size, val, 5); }

double ParamBandIntensity::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	scan_percent(text, ok, 0, 1, v);
	return v;
}

// ParamBandDistoAmount

const float ParamBandDistoAmount::_min_value = 0.1f;
const float ParamBandDistoAmount::_max_value = 1000.0f;

void ParamBandDistoAmount::get_unit(char* text, long size) const { put(text, size, "dB"); }
void ParamBandDistoAmount::do_get_name(char* text, long size) const { put(text, size, " Disto Gain"); }

double ParamBandDistoAmount::denormalize_val(float val_norm) const
{
	// 4 * n - 1 is a power of ten: 0 gives a gain of 0.1 (-20 dB), 0.25 gives 1 (0 dB) and 1 gives
	// 1000 (+60 dB).
	return std::exp((4 * val_norm - 1) * 2.302585092994046);
}

float ParamBandDistoAmount::normalize_val(double val) const
{
	// The factor is 1 / (4 ln 10) and 0.25 is the position of unity gain. val must be above 0.
	return float(std::log(val) * 0.10857362047581294 + 0.25);
}

void ParamBandDistoAmount::do_print_val(char* text, long size, double val) const
{
	// The last factor is 1 / ln 10, so this is 20 * log10(val): a gain of 10 gives 20 dB.
	const double d = std::log(val) * 20 * 0.43429448190325176;
	// At exactly +-0.1 dB the signed forms are used.
	if (d >= 0.1) {
		put_fmt(text, size, 5, "+%f", d);
	} else if (d <= -0.1) {
		put_fmt(text, size, 5, "%f", d);
	} else {
		put(text, size, "    0", 5);
	}
}

double ParamBandDistoAmount::do_scan_val(const char* text, bool& ok) const
{
	double d = 0;
	if (!scan_number(text, d)) {
		return 0;
	}
	ok = true;
	// The text is in decibels but the limits are linear gains: 20 reads as 10, while 80 would be
	// 10000 and is held at 1000.
	return limit(std::exp(2.302585092994046 * d / 20), _min_value, _max_value);
}

// ParamBandDistoType

void ParamBandDistoType::get_unit(char* text, long size) const { put(text, size, ""); }
void ParamBandDistoType::do_get_name(char* text, long size) const { put(text, size, " Disto Type"); }

double ParamBandDistoType::conv_n_to_d(float n)
{
	// The natural value is a slot number, 150 steps over the range, so 0.5 is slot 75. Rounding
	// absorbs the float error of the inverse factor, and a slot survives the round trip.
	return basic::round_int(150.0f * n);
}

float ParamBandDistoType::conv_d_to_n(double v)
{
	return float(basic::round_int(v)) * 0.006666667f;
}

float ParamBandDistoType::conv_type_to_n(int type)
{
	// The parameter holds a slot, not a type index, so types must go through DistTypeMap in both
	// directions; scaling a type index directly would select another slot's type.
	return float(DistTypeMap::convert_type_to_slot(type)) * 0.006666667f;
}

int ParamBandDistoType::conv_n_to_type(float n)
{
	return DistTypeMap::convert_slot_to_type(basic::round_int(150.0f * n));
}

double ParamBandDistoType::denormalize_val(float val_norm) const { return conv_n_to_d(val_norm); }
float ParamBandDistoType::normalize_val(double val) const { return conv_d_to_n(val); }

void ParamBandDistoType::do_print_val(char* text, long size, double val) const
{
	const int type = DistTypeMap::convert_slot_to_type(basic::round_int(val));
	// A slot that maps to no valid type shows the error text, because the index would otherwise
	// run outside the name table.
	if (type < 0 || type >= DistType::NBR_TYPES) {
		put(text, size, ERROR_TXT);
	} else {
		put(text, size, DistType::_type_name_0_arr[type]);
	}
}

int ParamBandDistoType::find_type_name(const char* text)
{
	// Names contain one another ("3x Harder", "Harder"): the longest wins.
	int best = -1;
	size_t best_len = 0;
	for (int t = 0; t < DistType::NBR_TYPES; ++t) {
		const char* name = DistType::_type_name_0_arr[t];
		const size_t len = std::strlen(name);
		// The strict comparison skips empty names, since best_len starts at 0, and keeps the first
		// of two matches of equal length.
		if (len > best_len && contains(text, name)) {
			best = t;
			best_len = len;
		}
	}
	return best;
}

double ParamBandDistoType::do_scan_val(const char* text, bool& ok) const
{
	// Names go before numbers because a name can start with a digit: read as a number first, "3x
	// Harder" would select type 3.
	int type = find_type_name(text);
	if (type >= 0) {
		ok = true;
	} else {
		int nbr = 0;
		if (std::sscanf(text, "%d", &nbr) != 1) {
			return 0;
		}
		ok = true;
		// A plain number is taken as a type index, clamped to the table, and not as a slot. The
		// return below converts it to the slot that serves as the natural value.
		type = (nbr < 0) ? 0 : (nbr > DistType::NBR_TYPES - 1) ? DistType::NBR_TYPES - 1
		                                                       : nbr;
	}
	return DistTypeMap::convert_type_to_slot(type);
}

// ParamBandDistoBias

void ParamBandDistoBias::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandDistoBias::do_get_name(char* text, long size) const { put(text, size, " Disto Bias"); }
double ParamBandDistoBias::denormalize_val(float val_norm) const { return 2.0f * val_norm - 1.0f; }
float ParamBandDistoBias::normalize_val(double val) const { return float((1 + val) * 0.5); }
void ParamBandDistoBias::do_print_val(char* text, long size, double val) const { print_percent(text, size, val, 7); }

double ParamBandDistoBias::do_scan_val(const char* text, bool& ok) const
{
	return scan_bipolar_percent(text, ok);
}

// ParamBandDistoModifier

void ParamBandDistoModifier::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandDistoModifier::do_get_name(char* text, long size) const { put(text, size, " Disto Alteration"); }
double ParamBandDistoModifier::denormalize_val(float val_norm) const { return val_norm; }
float ParamBandDistoModifier::normalize_val(double val) const { return float(val); }
void ParamBandDistoModifier::do_print_val(char* text, long size, double val) const { print_percent(text, size, val, 5); }

double ParamBandDistoModifier::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	scan_percent(text, ok, 0, 1, v);
	return v;
}

// ParamBandGateTreshold

const double ParamBandGateTreshold::activation_threshold = 1e-5;

void ParamBandGateTreshold::get_unit(char* text, long size) const { put(text, size, "dB"); }
void ParamBandGateTreshold::do_get_name(char* text, long size) const { put(text, size, " Gate Threshold"); }
// This is (64^n - 1) / 63: 0 at n = 0, 0.111 at 0.5 and 1, or 0 dB, at the top.
double ParamBandGateTreshold::denormalize_val(float val_norm) const { return expo_den(val_norm, GATE_C, 1); }

float ParamBandGateTreshold::normalize_val(double val) const
{
	// The added 1 keeps the logarithm defined for a threshold of 0, which maps back to exactly 0;
	// a threshold of 1 gives ln 64 / ln 64 = 1.
	return float(std::log(val * (std::exp(GATE_C) - 1) + 1) / GATE_C);
}

void ParamBandGateTreshold::do_print_val(char* text, long size, double val) const
{
	print_db_or_minus_inf(text, size, val, 15);
}

double ParamBandGateTreshold::do_scan_val(const char* text, bool& ok) const
{
	// These texts stand for a threshold of 0, which no finite decibel number can express, so they
	// are tested before the number scan.
	if (contains(text, "oo") || contains(text, "off")) {
		ok = true;
		return 0;
	}
	double d = 0;
	if (!scan_number(text, d)) {
		return 0;
	}
	ok = true;
	// -20 reads as 10^-1 = 0.1; positive decibels would exceed full scale and are held at 1.
	return limit(std::pow(10.0, d / 20), 0, 1);
}

// ParamBandGateInvert

void ParamBandGateInvert::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandGateInvert::do_get_name(char* text, long size) const { put(text, size, " Gate Amount"); }
double ParamBandGateInvert::denormalize_val(float val_norm) const { return 2.0f * val_norm - 1.0f; }
float ParamBandGateInvert::normalize_val(double val) const { return float((1 + val) * 0.5); }
void ParamBandGateInvert::do_print_val(char* text, long size, double val) const { print_percent(text, size, val, 7); }

double ParamBandGateInvert::do_scan_val(const char* text, bool& ok) const
{
	// The text -50 gives -0.5. The sign has to survive, since it selects the inverted gate.
	return scan_bipolar_percent(text, ok);
}

// ParamBandPan

void ParamBandPan::init(double val, int tag, int nbr)
{
	rizi::ParamNumbered::init(val, tag, nbr);
}

void ParamBandPan::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandPan::do_get_name(char* text, long size) const { put(text, size, " Pan"); }

double ParamBandPan::conv_n_to_d(float n)
{
	// Both pan conversions clamp, unlike those of spread, bias and gate amount, so an out-of-range
	// value stays at full left or right.
	return limit(2.0f * n - 1.0f, -1, 1);
}

float ParamBandPan::conv_d_to_n(double v)
{
	return float((1 + limit(v, -1, 1)) * 0.5);
}

double ParamBandPan::denormalize_val(float val_norm) const { return conv_n_to_d(val_norm); }
float ParamBandPan::normalize_val(double val) const { return conv_d_to_n(val); }

void ParamBandPan::do_print_val(char* text, long size, double val) const
{
	// Within half a percent of the centre the number would round to about 0, so no side letter is
	// printed. A NaN lands here as well, before the rounding.
	if (!(std::fabs(val) > 0.005)) {
		put(text, size, "Mid");
		return;
	}
	const int p = basic::round_int(std::fabs(100 * val));
	// The sign moves into the letter and the number is the magnitude: -0.3 prints L 30.
	put_fmt(text, size, -1, (val > 0) ? "R %d" : "L %d", p);
}

double ParamBandPan::do_scan_val(const char* text, bool& ok) const
{
	if (contains(text, "mid")) {
		ok = true;
		return 0;
	}
	const long pl = basic::search_str_ci("l", text);
	const long pr = basic::search_str_ci("r", text);
	// The later of the two letters decides the side, and the number is read from the text after
	// it: L 30 gives 30 * -0.01 = -0.3. A letter with no number behind it fails the scan.
	const long p = (pl > pr) ? pl : pr;
	double d = 0;
	double sign = 0.01;
	if (p >= 0) {
		if (!scan_number(text + p + 1, d)) {
			return 0;
		}
		sign = (p == pl) ? -0.01 : 0.01;
	} else {
		// Without a side letter a minus means left. The scan starts after the minus, so the number
		// comes out positive and the sign is applied once, by the factor: -30 gives -0.3.
		const long pm = basic::search_str_ci("-", text);
		if (pm >= 0) {
			if (!scan_number(text + pm + 1, d)) {
				return 0;
			}
			sign = -0.01;
		} else if (!scan_number(text, d)) {
			return 0;
		}
	}
	ok = true;
	return limit(d * sign, -1, 1);
}

// ParamBandVolume

void ParamBandVolume::get_unit(char* text, long size) const { put(text, size, "dB"); }
void ParamBandVolume::do_get_name(char* text, long size) const { put(text, size, " Volume"); }
// The top of the range is a gain of 10, or +20 dB.
double ParamBandVolume::denormalize_val(float val_norm) const { return expo_den(val_norm, VOLUME_C, 10); }

float ParamBandVolume::normalize_val(double val) const
{
	// A gain of 1 gives ln(0.1 * 99 + 1) / ln 100 = 0.519, so unity sits just above the middle.
	// The result is limited, and a gain above 10 returns 1.
	return float(limit(std::log(val / 10 * (std::exp(VOLUME_C) - 1) + 1) / VOLUME_C, 0, 1));
}

void ParamBandVolume::do_print_val(char* text, long size, double val) const
{
	print_db_or_minus_inf(text, size, val, 5);
}

double ParamBandVolume::do_scan_val(const char* text, bool& ok) const
{
	return scan_db_or_minus_inf(text, ok, 10);
}

// ParamBandDryWet

void ParamBandDryWet::get_unit(char* text, long size) const { put(text, size, "%"); }
void ParamBandDryWet::do_get_name(char* text, long size) const { put(text, size, " Dry/Wet mix"); }
double ParamBandDryWet::denormalize_val(float val_norm) const { return val_norm; }
float ParamBandDryWet::normalize_val(double val) const { return float(val); }

void ParamBandDryWet::do_print_val(char* text, long size, double val) const
{
	print_dry_wet(text, size, val);
}

double ParamBandDryWet::do_scan_val(const char* text, bool& ok) const
{
	return scan_dry_wet(text, ok);
}

// Flags

void ParamBandFlagBase::get_unit(char* text, long size) const { put(text, size, ""); }

double ParamBandFlagBase::do_scan_val(const char* text, bool& ok) const
{
	return scan_flag(text, ok);
}

void ParamBandMidSideFlag::do_get_name(char* text, long size) const { put(text, size, " Mid Side mode"); }
// Both directions switch at 0.5 and yield exactly 0 or 1, whatever the input.
double ParamBandMidSideFlag::denormalize_val(float val_norm) const { return (val_norm >= 0.5f) ? 1.0 : 0.0; }
float ParamBandMidSideFlag::normalize_val(double val) const { return (val >= 0.5) ? 1.0f : 0.0f; }

void ParamBandMidSideFlag::do_print_val(char* text, long size, double val) const
{
	print_flag(text, size, val);
}

void ParamBandSolo::do_get_name(char* text, long size) const { put(text, size, " Solo"); }
// Rounds instead of comparing with 0.5, so an out-of-range 2 stays 2, where the mid-side flag
// would turn it into 1.
double ParamBandSolo::denormalize_val(float val_norm) const { return basic::round_int(val_norm); }
float ParamBandSolo::normalize_val(double val) const { return float(basic::round_int(val)); }

void ParamBandSolo::do_print_val(char* text, long size, double val) const
{
	// Checked before rounding, so a value that is_flag_value_valid rejects shows the error text
	// and does not pass for On.
	if (!is_flag_value_valid(val)) {
		put(text, size, ERROR_TXT);
	} else {
		put(text, size, (basic::round_int(val) == 0) ? "Off" : "On");
	}
}

void ParamBandMute::do_get_name(char* text, long size) const { put(text, size, " Mute"); }

// ParamBandTime

template <long MINMS, long MAXMS, long C, long X>
const double ParamBandTime<MINMS, MAXMS, C, X>::_min_s = double(MINMS) * 0.001;
template <long MINMS, long MAXMS, long C, long X>
const double ParamBandTime<MINMS, MAXMS, C, X>::_max_s = double(MAXMS) * 0.001;
// C is the curve's exponent in powers of two: with 4, the curve is 2^4 = 16 times as steep at its
// end as at its start, which gives short times more of the range.
template <long MINMS, long MAXMS, long C, long X>
const double ParamBandTime<MINMS, MAXMS, C, X>::_c = double(C);

// Builds the full name once, so get_name only copies it out. Bands count from 0 but are shown from
// 1: band 0 gives "B1 " followed by name. The text is copied into _name, so name need not outlive
// the call.
template <long MINMS, long MAXMS, long C, long X>
void ParamBandTime<MINMS, MAXMS, C, X>::init(double val, int tag, int band, const char* name)
{
	rizi::NormalizedParamInterface::init(val, tag);
	char buf[64];
	char nbr[16];
	std::snprintf(nbr, sizeof(nbr), "%d ", band + 1);
	basic::strncpy_0(buf, "B", long(sizeof(buf)));
	basic::strncat_0(buf, nbr, long(sizeof(buf)));
	basic::strncat_0(buf, name, long(sizeof(buf)));
	_name = buf;
}

template <long MINMS, long MAXMS, long C, long X>
void ParamBandTime<MINMS, MAXMS, C, X>::get_name(char* text, long size) const
{
	put(text, size, _name.c_str());
}

template <long MINMS, long MAXMS, long C, long X>
void ParamBandTime<MINMS, MAXMS, C, X>::get_unit(char* text, long size) const
{
	put(text, size, "ms");
}

template <long MINMS, long MAXMS, long C, long X>
double ParamBandTime<MINMS, MAXMS, C, X>::denormalize_val(float val_norm) const
{
	// The fraction of the span is (2^(C n) - 1) / (2^C - 1). For 1 to 200 ms with C = 4, n = 0.5
	// gives 1 + 3 / 15 * 199 = 40.8 ms, returned in seconds.
	const double k = _c * LN2;
	return _min_s + (std::exp(val_norm * k) - 1) / (std::exp(k) - 1) * (_max_s - _min_s);
}

template <long MINMS, long MAXMS, long C, long X>
float ParamBandTime<MINMS, MAXMS, C, X>::normalize_val(double val) const
{
	const double k = _c * LN2;
	// val is in seconds. _min_s leaves ln 1 = 0 and _max_s gives k / k = 1; the result is not
	// clamped outside that range.
	return float(std::log((val - _min_s) / (_max_s - _min_s) * (std::exp(k) - 1) + 1) / k);
}

template <long MINMS, long MAXMS, long C, long X>
void ParamBandTime<MINMS, MAXMS, C, X>::do_print_val(char* text, long size, double val) const
{
	char tmp[64];
	// The value is held in seconds and shown in milliseconds, matching get_unit.
	basic::print_float(tmp, 1000 * val, 5);
	put(text, size, tmp, 5);
}

template <long MINMS, long MAXMS, long C, long X>
double ParamBandTime<MINMS, MAXMS, C, X>::do_scan_val(const char* text, bool& ok) const
{
	double d = 0;
	if (!scan_number(text, d)) {
		return 0;
	}
	ok = true;
	// The factor lies slightly above 0.001, so a typed 200 lands just over 0.2 s and the limit
	// brings it back to _max_s.
	return limit(d * 0.0010000000474974513, _min_s, _max_s);
}

// The template's members are defined in this source file, so each range used elsewhere must be
// instantiated here or its users fail to link. These two cover 1 to 200 ms and 2 to 400 ms, with
// the same curve.
template class ParamBandTime<1l, 200l, 4l, 1l>;
template class ParamBandTime<2l, 400l, 4l, 1l>;
