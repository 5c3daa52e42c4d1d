/*
 * Converts each hidden parameter between a normalized 0 to 1 value, its typed value and its text.
 * The stepped parameters multiply by their number of steps and round to the nearest, while the
 * morph time follows an exponential curve. Printing limits the value to the name table, so an
 * out-of-range value still shows an entry. Scanning prefers a whole match over a looser one, and
 * the code here only ever sets ok to true, so the caller must pass it in as false.
 */
#include "lib/rizi/zomi/ZomiParams.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/zomi/ZomiAlgoMgrInterface.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace rizi {

namespace {

// ln 65536: the morph time spans 16 octaves of beats.
constexpr double TIME_K = 11.090354888959125;

template <class T>
T clamp_val(T v, T lo, T hi)
{
	return (v < lo) ? lo : ((v > hi) ? hi : v);
}

// The text without surrounding blanks, for exact matching.
std::string trimmed(const char* text)
{
	std::string s(text);
	basic::trim_string(s, " \t\r\n");
	return s;
}

// Index of the entry equal to the whole text, ignoring case; -1 when none.
int find_whole(const char* text, const char* const* entry_arr, int nbr)
{
	const std::string t = trimmed(text);
	for (int i = 0; i < nbr; ++i) {
		if (basic::strcmp_ci(t.c_str(), entry_arr[i])) {
			return i;
		}
	}
	return -1;
}

// An index outside the table shows the first or last entry; nbr must be at least 1.
void copy_entry(char* text, long size, const char* const* entry_arr, int nbr, int index)
{
	basic::strncpy_0(text, entry_arr[clamp_val(index, 0, nbr - 1)], size);
}

// first_entry skips the leading names a variant lacks, and is added back at the end. Text "3"
// gives 2 either way: index 4 + 0 - 2 with the full table, index 3 + 1 - 2 without "All".
double scan_offset(const char* text, bool& ok, int first_entry)
{
	const char* const* entry_arr = ZomiKbdOffset::_type_name_short_0 + first_entry;
	const int nbr = ZomiKbdOffset::NBR_ENTRIES - first_entry;
	// The whole match comes first so that "10" is not taken for "1".
	int index = find_whole(text, entry_arr, nbr);
	for (int i = 0; i < nbr && index < 0; ++i) {
		if (basic::search_str_ci(text, entry_arr[i]) >= 0) {
			index = i;
		}
	}
	if (index < 0) {
		return 0;
	}
	ok = true;
	return double(index + first_entry + ZomiKbdOffset::OFFSET_MIN);
}

}  // namespace

const char* const ZomiKbdOffset::_type_name_short_0[NBR_ENTRIES] = {
	"All", "Off", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

const char* const ZomiKbdOffset::_type_name_0[NBR_ENTRIES] = {
	"All octaves", "No MIDI control", "Octave 1", "Octave 2", "Octave 3", "Octave 4",
	"Octave 5", "Octave 6", "Octave 7", "Octave 8", "Octave 9", "Octave 10"};

// Mode

ParamMKbdMode::ParamMKbdMode(const ZomiAlgoMgrMultiInterface& mgr)
: _nbr_modes(mgr.get_nbr_modes())
{
	_name_arr.resize(size_t(_nbr_modes > 0 ? _nbr_modes : 0));
	char name_0[128];
	for (int i = 0; i < _nbr_modes; ++i) {
		// Emptied on each turn, so a call that writes nothing gives an empty name and not the one
		// of the mode before.
		name_0[0] = '\0';
		mgr.get_mode_name(i, name_0, 127);
		_name_arr[size_t(i)] = name_0;
	}
}

void ParamMKbdMode::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Cordovan Kbd Mode", size);
}

void ParamMKbdMode::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, "", size);
}

double ParamMKbdMode::denormalize_val(float val_norm) const
{
	// With 5 modes, 0.6 scales to 2.4 and rounds to mode 2.
	const float scaled = float(_nbr_modes - 1) * val_norm;
	return std::floor(double(scaled) + 0.5);
}

float ParamMKbdMode::normalize_val(double val) const
{
	// A single mode would divide by zero, so it sits at 0.
	return (_nbr_modes > 1) ? float(val / double(_nbr_modes - 1)) : 0.0f;
}

void ParamMKbdMode::do_print_val(char* text, long size, double val) const
{
	// With no modes the name array is empty and the upper limit below would be -1.
	if (_nbr_modes <= 0) {
		basic::strncpy_0(text, "", size);
		return;
	}
	const int mode = clamp_val(int(basic::round_int(val)), 0, _nbr_modes - 1);
	basic::strncpy_0(text, _name_arr[size_t(mode)].c_str(), size);
}

double ParamMKbdMode::do_scan_val(const char* text, bool& ok) const
{
	const std::string t = trimmed(text);
	// Whole names win, so a mode whose name is part of another's can still be reached by typing it
	// in full.
	for (int i = 0; i < _nbr_modes; ++i) {
		if (basic::strcmp_ci(t.c_str(), _name_arr[size_t(i)].c_str())) {
			ok = true;
			return i;
		}
	}
	for (int i = 0; i < _nbr_modes; ++i) {
		if (basic::search_str_ci(_name_arr[size_t(i)].c_str(), text) >= 0) {
			ok = true;
			return i;
		}
	}
	// A number is the last resort and counts from 0; one beyond the last mode selects the last.
	int val = 0;
	if (_nbr_modes > 0 && std::sscanf(text, "%d", &val) == 1) {
		ok = true;
		return clamp_val(val, 0, _nbr_modes - 1);
	}
	return 0;
}

// Channel

const char* const ParamMKbdMidiCh::CH_NAME_0[CH_MAX - CH_MIN + 1] = {
	"Omni", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};

double ParamMKbdMidiCh::conv_n_to_d(float val_norm)
{
	// 17 values make 16 steps: 0.5 scales to 8 and gives channel 7, shown as "8".
	const float scaled = 16.0f * val_norm;
	return std::floor(double(scaled) + 0.5) - 1;
}

float ParamMKbdMidiCh::conv_d_to_n(double val)
{
	return float((1 + val) / 16);
}

void ParamMKbdMidiCh::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Cordovan Kbd Channel", size);
}

void ParamMKbdMidiCh::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, "", size);
}

void ParamMKbdMidiCh::do_print_val(char* text, long size, double val) const
{
	copy_entry(text, size, CH_NAME_0, CH_MAX - CH_MIN + 1, basic::round_int(val) - CH_MIN);
}

double ParamMKbdMidiCh::do_scan_val(const char* text, bool& ok) const
{
	const int nbr = CH_MAX - CH_MIN + 1;
	int index = find_whole(text, CH_NAME_0, nbr);
	for (int i = 0; i < nbr && index < 0; ++i) {
		if (basic::search_str_ci(CH_NAME_0[i], text) >= 0) {
			index = i;
		}
	}
	if (index >= 0) {
		ok = true;
		return double(index + CH_MIN);
	}
	// Typed channels count from 1, so "17" becomes 16 and is limited to 15, the last channel.
	long val = 0;
	if (std::sscanf(text, "%ld", &val) == 1) {
		ok = true;
		return double(clamp_val(val - 1, long(CH_MIN), long(CH_MAX)));
	}
	return 0;
}

// Offset

double ParamMKbdOffset::conv_n_to_d(float val_norm)
{
	// 11 values make 10 steps: 0 gives -1, 0.5 gives 4 and 1 gives 9.
	const float scaled = 10.0f * val_norm;
	return std::floor(double(scaled) + 0.5) - 1;
}

float ParamMKbdOffset::conv_d_to_n(double val)
{
	return float((1 + val) / 10);
}

void ParamMKbdOffset::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Cordovan Kbd Offset", size);
}

void ParamMKbdOffset::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, "Octave", size);
}

void ParamMKbdOffset::do_print_val(char* text, long size, double val) const
{
	// This is 1, which steps over "All" so that value -1 lands on "Off".
	const int first = VAL_MIN - ZomiKbdOffset::OFFSET_MIN;
	copy_entry(text, size, ZomiKbdOffset::_type_name_short_0 + first,
	           ZomiKbdOffset::NBR_ENTRIES - first, basic::round_int(val) - VAL_MIN);
}

double ParamMKbdOffset::do_scan_val(const char* text, bool& ok) const
{
	return scan_offset(text, ok, VAL_MIN - ZomiKbdOffset::OFFSET_MIN);
}

double ParamMKbdOffsetLoop::conv_n_to_d(float val_norm)
{
	// One more value than the plain variant, hence 11 steps. Normalized values do not carry over
	// between the two: octave 0 is 0.1 there and 2/11, about 0.18, here.
	const float scaled = 11.0f * val_norm;
	return std::floor(double(scaled) + 0.5) - 2;
}

float ParamMKbdOffsetLoop::conv_d_to_n(double val)
{
	return float((2 + val) / 11);
}

void ParamMKbdOffsetLoop::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Cordovan Kbd Offset", size);
}

void ParamMKbdOffsetLoop::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, "Octave", size);
}

void ParamMKbdOffsetLoop::do_print_val(char* text, long size, double val) const
{
	copy_entry(text, size, ZomiKbdOffset::_type_name_short_0, ZomiKbdOffset::NBR_ENTRIES,
	           basic::round_int(val) - VAL_MIN);
}

double ParamMKbdOffsetLoop::do_scan_val(const char* text, bool& ok) const
{
	return scan_offset(text, ok, 0);
}

// Sensitivity

void ParamMKbdSensit::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Cordovan Kbd Sens", size);
}

void ParamMKbdSensit::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, "%", size);
}

void ParamMKbdSensit::do_print_val(char* text, long size, double val) const
{
	// A negative size would turn into a huge limit when cast to size_t.
	if (size <= 0) {
		return;
	}
	// Shown as a signed percentage: 0.5 prints as "+50.00".
	std::snprintf(text, size_t(size), "%+3.2f", val * 100);
}

double ParamMKbdSensit::do_scan_val(const char* text, bool& ok) const
{
	double val = 0;
	// sscanf accepts "inf" and "nan" as numbers, so they are turned down here.
	if (std::sscanf(text, "%lf", &val) != 1 || !std::isfinite(val)) {
		return 0;
	}
	ok = true;
	val /= 100;
	// Out-of-range numbers are accepted and limited: "-20" gives 0 and "150" gives 1, both with ok
	// set.
	if (!(val >= 0)) {
		return 0;
	}
	return (val > 1) ? 1 : val;
}

// Morph time

void ParamMKbdTime::init(double val, int tag, TimeUnit& time_unit)
{
	_time_unit_ptr = &time_unit;
	NormalizedParamInterface::init(val, tag);
}

void ParamMKbdTime::get_name(char* text, long size) const
{
	basic::strncpy_0(text, "Cordovan morph time", size);
}

void ParamMKbdTime::get_unit(char* text, long size) const
{
	basic::strncpy_0(text, (_time_unit_ptr != nullptr) ? _time_unit_ptr->get_unit_txt_0() : "", size);
}

double ParamMKbdTime::denormalize_val(float val_norm) const
{
	// TIME_K makes the exponential run from 1 to 65536, and subtracting 1 puts 0 at exactly 0
	// beats. The middle, 0.5, gives 256 x 255 / 65535, about 1 beat, so short times get half of
	// the range.
	return MAX_BEATS * (std::exp(TIME_K * double(val_norm)) - 1) / (std::exp(TIME_K) - 1);
}

float ParamMKbdTime::normalize_val(double val) const
{
	// Exact inverse of the curve above: 2 beats give ln(513) / TIME_K, about 0.56.
	return float(std::log(1 + val / MAX_BEATS * (std::exp(TIME_K) - 1)) / TIME_K);
}

void ParamMKbdTime::do_print_val(char* text, long size, double val) const
{
	if (size <= 0) {
		return;
	}
	if (_time_unit_ptr == nullptr) {
		basic::strncpy_0(text, "", size);
		return;
	}
	// Printed locally under a fixed limit of 6, then cut to the caller's size.
	char tmp_0[6 + 1];
	_time_unit_ptr->print_time(tmp_0, _time_unit_ptr->convert_beats_to_time(val), 6);
	basic::strncpy_0(text, tmp_0, size);
}

double ParamMKbdTime::do_scan_val(const char* text, bool& ok) const
{
	if (_time_unit_ptr == nullptr) {
		return 0;
	}
	const double t = _time_unit_ptr->scan_time(text, ok);
	if (!ok) {
		return t;
	}
	const double beats = _time_unit_ptr->convert_time_to_beats(t);
	// Written as a negation so that a NaN also ends up at the maximum.
	if (!(beats <= MAX_BEATS)) {
		return MAX_BEATS;
	}
	return (beats < 0) ? 0 : beats;
}

}  // namespace rizi
