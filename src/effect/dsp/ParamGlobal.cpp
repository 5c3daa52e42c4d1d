/*
 * Converts processor-level parameters between a normalised 0..1 value, a typed value and display
 * text. Denormalising and normalising are inverse pairs, while printing and scanning go through
 * the param_text helpers, which cut the output and limit the input. A scan reports success through
 * ok and leaves it untouched when the text is refused, so the caller must preset it. The tempo is
 * the one parameter here with a link outside itself: it exchanges its value with a time unit, in a
 * direction that depends on the host flag.
 */
#include "effect/dsp/ParamGlobal.h"

#include "effect/dsp/ParamText.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/TimeUnit.h"

#include <cmath>

using namespace param_text;

namespace {

// The normalised value of a host or a program, kept to 0..1.
inline float limit_norm(float n)
{
	// The negated test also catches NaN, which becomes 0.
	if (!(n >= 0.0f)) {
		return 0.0f;
	}
	return (n > 1.0f) ? 1.0f : n;
}

// The curve spans a factor of 2^18. Halfway, at 0.5, the gain is (2^9 - 1) / (2^18 - 1) * 100,
// about 0.195 or -14.2 dB.
const double MASTER_C = 12.476649250079015;  // 18 ln 2

}  // namespace

// ParamTempo

void ParamTempo::init(double /*val*/, int /*tag*/)
{
	// The tempo needs its time unit: see the three-argument form.
}

// The pointer is stored before the base init, so that a do_set_val() run from there would already
// find the unit. Only the address is kept: the unit must outlive its use by this parameter.
void ParamTempo::init(double val, int tag, rizi::TimeUnit& unit)
{
	_time_unit_ptr = &unit;
	rizi::NormalizedParamInterface::init(val, tag);
}

void ParamTempo::get_name(char* text, long size) const
{
	put(text, size, "Tempo");
}

void ParamTempo::get_unit(char* text, long size) const
{
	put(text, size, "BPM");
}

// Linear from 60 to 240 BPM, so 0.5 gives 150. Nothing is limited here; do_scan_val() limits typed
// text.
double ParamTempo::denormalize_val(float val_norm) const
{
	return float(180.0f * val_norm + 60.0f);
}

// The factor is 1/180, the inverse of the span above: 150 BPM gives 90/180 = 0.5.
float ParamTempo::normalize_val(double val) const
{
	return float((val - 60.0) * 0.005555555555555556);
}

// With the host flag set, the unit's tempo replaces the parameter's value; otherwise the
// parameter's value goes to the unit. Before a unit is attached, nothing happens.
void ParamTempo::do_set_val()
{
	if (_time_unit_ptr == nullptr) {
		return;
	}
	if (can_host_do_tempo()) {
		const float t = float(_time_unit_ptr->get_tempo());
		const double d = std::fabs(double(t) - get_val());
		// Differences up to 1e-4 BPM count as equal, which keeps an unchanged tempo from notifying
		// the listener again.
		if (d > double(1e-4f) || std::isnan(d)) {
			set_val(t);
			set_val_norm(normalize_val(t));
			// The nested call compares again with the value just stored, and within the tolerance
			// it returns without notifying. Both forms of the value are set before the listener is
			// told.
			do_set_val();
			notify_listener();
		}
	} else {
		_time_unit_ptr->set_tempo(get_val());
	}
}

void ParamTempo::force_tempo(float bpm)
{
	if (_time_unit_ptr == nullptr) {
		return;
	}
	// The unit is written first because, under host tempo, do_set_val() copies the unit's tempo
	// into the parameter.
	_time_unit_ptr->set_tempo(bpm);
	do_set_val();
}

void ParamTempo::do_print_val(char* text, long size, double val) const
{
	put_fmt(text, size, 7, "%.2f", val);
}

double ParamTempo::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	if (!scan_number(text, v)) {
		return 0;
	}
	ok = true;
	// Out-of-range numbers are accepted and moved to the nearest bound: "300" gives 240.
	return limit(v, 60, 240);
}

// Flags

void ParamFlagBase::get_unit(char* text, long size) const
{
	put(text, size, "");
}

void ParamFlagBase::do_print_val(char* text, long size, double val) const
{
	print_flag(text, size, val);
}

double ParamFlagBase::do_scan_val(const char* text, bool& ok) const
{
	return scan_flag(text, ok);
}

void ParamBypassFlag::get_name(char* text, long size) const
{
	put(text, size, "Bypass");
}

void ParamDynLinkFlag::get_name(char* text, long size) const
{
	put(text, size, "Stereo link");
}

// ParamDryWet

void ParamDryWet::get_name(char* text, long size) const
{
	put(text, size, "Dry/Wet mix");
}

void ParamDryWet::get_unit(char* text, long size) const
{
	put(text, size, "%");
}

void ParamDryWet::do_print_val(char* text, long size, double val) const
{
	print_dry_wet(text, size, val);
}

double ParamDryWet::do_scan_val(const char* text, bool& ok) const
{
	return scan_dry_wet(text, ok);
}

// ParamMasterVol

void ParamMasterVol::get_name(char* text, long size) const
{
	put(text, size, "Master Vol");
}

void ParamMasterVol::get_unit(char* text, long size) const
{
	put(text, size, "dB");
}

double ParamMasterVol::denormalize_val(float val_norm) const
{
	return (std::exp(MASTER_C * val_norm) - 1) / (std::exp(MASTER_C) - 1) * 100;
}

// Inverse of the curve above. The 1 added inside the logarithm makes a gain of 0 give log(1) = 0
// instead of minus infinity.
float ParamMasterVol::normalize_val(double val) const
{
	return float(std::log(0.009999999776482582 * val * (std::exp(MASTER_C) - 1) + 1) / MASTER_C);
}

void ParamMasterVol::do_print_val(char* text, long size, double val) const
{
	print_db_or_minus_inf(text, size, val, 5);
}

double ParamMasterVol::do_scan_val(const char* text, bool& ok) const
{
	// The cap of 100 is the top of the curve, +40 dB.
	return scan_db_or_minus_inf(text, ok, 100);
}

// ParamToneFrq

void ParamToneFrq::get_name(char* text, long size) const
{
	put(text, size, "Tone Freq");
}

void ParamToneFrq::get_unit(char* text, long size) const
{
	put(text, size, "Hz");
}

// Equals 2000 * 4^n, two octaves: 0 gives 2000 Hz, 0.5 gives 4000 and 1 gives 8000.
double ParamToneFrq::denormalize_val(float val_norm) const
{
	return 2000 * std::exp(2 * val_norm * 0.6931471805599453);
}

// The last factor is 1 / (2 ln 2). For 4000 Hz, ln 2 times it gives 0.5. The value must be above 0
// for the logarithm.
float ParamToneFrq::normalize_val(double val) const
{
	return float(std::log(0.0005 * val) * 0.7213475204444817);
}

void ParamToneFrq::do_print_val(char* text, long size, double val) const
{
	char tmp[64];
	basic::print_float(tmp, val, 5);
	put(text, size, tmp, 5);
}

double ParamToneFrq::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	if (!scan_number(text, v)) {
		return 0;
	}
	ok = true;
	return limit(v, 2000, 8000);
}

// ParamToneColor

void ParamToneColor::get_name(char* text, long size) const
{
	put(text, size, "Tone Shape");
}

void ParamToneColor::get_unit(char* text, long size) const
{
	put(text, size, "%");
}

void ParamToneColor::do_print_val(char* text, long size, double val) const
{
	// Five characters just hold the longest regular text, "100.0".
	put_fmt(text, size, 5, "%.1f", 100 * val);
}

double ParamToneColor::do_scan_val(const char* text, bool& ok) const
{
	double v = 0;
	if (!scan_number(text, v)) {
		return 0;
	}
	ok = true;
	// Text is in percent while the value is a fraction: "25" gives 0.25.
	return limit(v / 100, 0, 1);
}

// ParamSpectrumDisplay

void ParamSpectrumDisplay::get_name(char* text, long size) const
{
	put(text, size, "Not Displayed");
}

void ParamSpectrumDisplay::get_unit(char* text, long size) const
{
	put(text, size, "");
}

void ParamSpectrumDisplay::do_print_val(char* text, long size, double /*val*/) const
{
	// No text of its own; an empty one keeps the caller's buffer terminated.
	put(text, size, "");
}

double ParamSpectrumDisplay::do_scan_val(const char* /*text*/, bool& /*ok*/) const
{
	// ok is left as it was, so no text is ever reported as read.
	return 0;
}

// ParamInputTrim

void ParamInputTrim::get_name(char* text, long size) const
{
	put(text, size, "Input trim");
}

float ParamInputTrim::normalize_val(double val) const
{
	// Limited on both sides of the mapping: the typed value first, so the base never sees one out
	// of range or NaN, then the result, against rounding just past 0 or 1.
	return limit_norm(rizi::ParamTrimMixin<100>::normalize_val(limit(val, MIN_VALUE, MAX_VALUE)));
}

double ParamInputTrim::denormalize_val(float val_norm) const
{
	return rizi::ParamTrimMixin<100>::denormalize_val(limit_norm(val_norm));
}

double ParamInputTrim::do_scan_val(const char* text, bool& ok) const
{
	// "-oo" as printed is the lowest trim, not silence.
	const double v = rizi::ParamTrimMixin<100>::do_scan_val(text, ok);
	// The limit applies only to a successful scan; a refused text returns the base's value
	// unchanged.
	return ok ? limit(v, MIN_VALUE, MAX_VALUE) : v;
}

// ParamDistoAmount

void ParamDistoAmount::get_name(char* text, long size) const
{
	put(text, size, "Pre Disto");
}

float ParamDistoAmount::normalize_val(double val) const
{
	// Same double limit as for the input trim, here with this class's own bounds.
	return limit_norm(rizi::ParamTrimAsymMixin<-20, 60>::normalize_val(limit(val, MIN_VALUE, MAX_VALUE)));
}

double ParamDistoAmount::denormalize_val(float val_norm) const
{
	return rizi::ParamTrimAsymMixin<-20, 60>::denormalize_val(limit_norm(val_norm));
}
