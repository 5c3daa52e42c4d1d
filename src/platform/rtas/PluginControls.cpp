/*
 * Turns user-facing settings into the 32-bit values a host stores, and back into numbers or text.
 * Each concrete constructor first fixes its limits and only then stores the default through
 * SetDefaultValue, which also becomes the current value. Discrete controls clamp to a step number,
 * while continuous ones convert through a fraction t of their range. A control built as plain
 * CPluginControl_Continuous keeps the value 0, about the middle of its range, until something sets
 * it.
 */
#include "platform/rtas/PluginControls.h"

#include <cmath>
#include <cstdio>

const PrefixDictionaryEntry cStandardPrefixDictionary[kStandardPrefixCount] = {
	{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3}, {"", 1.0}, {"k", 1e3}, {"M", 1e6}, {"G", 1e9}, {"T", 1e12}, {"P", 1e15}, {"E", 1e18}};

namespace {

// Shifts the signed range so that INT32_MIN counts as 0; both conversions use it with kValueSpan,
// which keeps them inverse to each other.
constexpr double kValueOffset = 2147483648.0;  // -INT32_MIN
constexpr double kValueSpan = 4294967295.0;  // INT32_MAX - INT32_MIN

}  // namespace

// CPluginControl --------------------------------------------------------------------------

CPluginControl::CPluginControl(int32_t id, const char* name, bool automatable)
: _id(id)
, _name(name != nullptr ? name : "")
, _automatable(automatable)
{
}

// Takes the first part that fits, which is the longest because the names are listed in decreasing
// length. With "Gain\nGn" and max_chars 3, "Gain" is passed over and "Gn" returned; with 1 the
// result is "G".
std::string CPluginControl::GetNameOfLength(int32_t max_chars) const
{
	if (max_chars <= 0) {
		return std::string();
	}
	std::string shortest;
	size_t pos = 0;
	while (pos <= _name.size()) {
		size_t end = _name.find('\n', pos);
		if (end == std::string::npos) {
			end = _name.size();
		}
		const std::string part = _name.substr(pos, end - pos);
		if (!part.empty()) {
			if (int32_t(part.size()) <= max_chars) {
				return part;
			}
			shortest = part;
		}
		pos = end + 1;
	}
	return shortest.substr(0, size_t(max_chars));
}

// CPluginControl_Discrete -----------------------------------------------------------------

CPluginControl_Discrete::CPluginControl_Discrete(int32_t id, const char* name, int32_t num_steps,
                                                 int32_t default_step, bool automatable)
: CPluginControl(id, name, automatable)
, _num_steps(num_steps < 1 ? 1 : num_steps)
{
	// Must follow the initialisation of _num_steps, which ClampValue reads.
	SetDefaultValue(ClampValue(default_step));
}

int32_t CPluginControl_Discrete::ClampValue(int32_t value) const
{
	if (value < 0) {
		return 0;
	}
	return (value >= _num_steps) ? _num_steps - 1 : value;
}

std::string CPluginControl_Discrete::GetValueString(int32_t value) const
{
	return std::to_string(ClampValue(value));
}

// CPluginControl_OnOff --------------------------------------------------------------------

CPluginControl_OnOff::CPluginControl_OnOff(int32_t id, const char* name, bool default_on,
                                           bool automatable, const char* off_label, const char* on_label)
: CPluginControl_Discrete(id, name, 2, default_on ? 1 : 0, automatable)
, _off_label(off_label != nullptr ? off_label : "off")
, _on_label(on_label != nullptr ? on_label : "on")
{
}

std::string CPluginControl_OnOff::GetValueString(int32_t value) const
{
	return (ClampValue(value) != 0) ? _on_label : _off_label;
}

// CPluginControl_Continuous ---------------------------------------------------------------

CPluginControl_Continuous::CPluginControl_Continuous(int32_t id, const char* name, double min,
                                                     double max, bool automatable)
: CPluginControl(id, name, automatable)
, _min(min)
, _max(max)
{
}

// Goes through the fraction t of the range. For [0, 10] and 5, t is 0.5, the shifted value is
// -0.5, and adding 0.5 before the floor gives 0. An empty or non-finite range leaves t at 0, so
// the result is INT32_MIN.
int32_t CPluginControl_Continuous::ConvertContinuousToControl(double continuous) const
{
	const double span = _max - _min;
	double t = 0.0;
	if (span != 0.0 && std::isfinite(span)) {
		t = (continuous - _min) / span;
	}
	// Written as a negation because every comparison with NaN is false.
	if (!(t > 0.0)) {  // NaN too
		t = 0.0;
	} else if (t > 1.0) {
		t = 1.0;
	}
	const double v = std::floor(t * kValueSpan - kValueOffset + 0.5);
	if (v >= 2147483647.0) {
		return INT32_MAX;
	}
	return int32_t(v);
}

double CPluginControl_Continuous::ConvertControlToContinuous(int32_t value) const
{
	const double t = (double(value) + kValueOffset) / kValueSpan;
	return _min + t * (_max - _min);
}

std::string CPluginControl_Continuous::GetValueString(int32_t value) const
{
	char txt[64];
	std::snprintf(txt, sizeof(txt), "%.4f", ConvertControlToContinuous(value));
	return txt;
}

// CPluginControl_Linear -------------------------------------------------------------------

CPluginControl_Linear::CPluginControl_Linear(int32_t id, const char* name, double min, double max,
                                             double step, double default_val, bool automatable,
                                             const PrefixDictionaryEntry* prefix_first,
                                             const PrefixDictionaryEntry* prefix_last)
: CPluginControl_Continuous(id, name, min, max, automatable)
, _num_steps(2)
, _prefix_first(prefix_first)
, _prefix_last(prefix_last)
{
	const double span = std::fabs(max - min);
	if (step > 0.0 && std::isfinite(span)) {
		// Adds one because both ends count: a range of 1 with step 0.1 gives 10 intervals and 11
		// steps. The count stays a double until it is limited, since a tiny step could exceed what
		// int32_t holds.
		const double n = std::floor(span / step + 0.5) + 1.0;
		_num_steps = (n > 2147483647.0) ? INT32_MAX : ((n < 2.0) ? 2 : int32_t(n));
	}
	SetDefaultValue(ConvertContinuousToControl(default_val));
}
