// Host controls of the plug-in library. A control holds one 32-bit value, the form in which
// the host stores and automates it:
// - discrete controls (on/off, lists) hold the step number, 0 .. steps - 1;
// - continuous controls map their range [min, max] linearly onto the whole 32-bit range,
//   min on INT32_MIN and max on INT32_MAX.
// A control's name holds up to four names of decreasing length separated by '\n'.
#pragma once

#include "platform/rtas/PlugInLibTypes.h"

#include <string>

// One entry of a prefix dictionary: a unit prefix and its multiplier.
struct PrefixDictionaryEntry {
	const char* fPrefix;
	double fMultiplier;
};

// The SI prefixes from pico to exa, in ascending order; the entry with the empty prefix
// (multiplier 1) is cStandardPrefixDictionary + kStandardPrefixUnity.
extern const PrefixDictionaryEntry cStandardPrefixDictionary[];
enum : int32_t {
	kStandardPrefixCount = 11,
	kStandardPrefixUnity = 4,
	kStandardPrefixExa = 10
};

class CPluginControl {
public:
	CPluginControl(int32_t id, const char* name, bool automatable);
	virtual ~CPluginControl() = default;
	CPluginControl(const CPluginControl&) = delete;
	CPluginControl& operator=(const CPluginControl&) = delete;

	int32_t GetID() const { return _id; }
	const std::string& GetName() const { return _name; }
	// The name of at most max_chars characters: the longest of the control's names that fits,
	// else the shortest cut to max_chars.
	std::string GetNameOfLength(int32_t max_chars) const;
	bool IsAutomatable() const { return _automatable; }

	int32_t GetValue() const { return _value; }
	// Kept within the control's range.
	void SetValue(int32_t value) { _value = ClampValue(value); }
	int32_t GetDefaultValue() const { return _default_value; }

	virtual int32_t GetKind() const = 0;
	virtual int32_t GetNumSteps() const = 0;
	virtual int32_t ClampValue(int32_t value) const = 0;
	// The text the library shows when the plug-in gives none.
	virtual std::string GetValueString(int32_t value) const = 0;

protected:
	void SetDefaultValue(int32_t value)
	{
		_default_value = value;
		_value = value;
	}

private:
	int32_t _id;
	std::string _name;
	bool _automatable;
	int32_t _value = 0;
	int32_t _default_value = 0;
};

class CPluginControl_Discrete : public CPluginControl {
public:
	CPluginControl_Discrete(int32_t id, const char* name, int32_t num_steps, int32_t default_step,
	                        bool automatable);

	int32_t GetDiscrete() const { return GetValue(); }
	int32_t GetKind() const override { return kControlKind_Discrete; }
	int32_t GetNumSteps() const override { return _num_steps; }
	int32_t ClampValue(int32_t value) const override;
	std::string GetValueString(int32_t value) const override;

private:
	int32_t _num_steps;
};

// Two steps, off (0) and on (1), with an optional label for each.
class CPluginControl_OnOff : public CPluginControl_Discrete {
public:
	CPluginControl_OnOff(int32_t id, const char* name, bool default_on, bool automatable,
	                     const char* off_label, const char* on_label);

	std::string GetValueString(int32_t value) const override;

private:
	std::string _off_label;
	std::string _on_label;
};

class CPluginControl_Continuous : public CPluginControl {
public:
	CPluginControl_Continuous(int32_t id, const char* name, double min, double max, bool automatable);

	double GetMin() const { return _min; }
	double GetMax() const { return _max; }
	// A value outside [min, max] is kept to the nearer end; NaN counts as min.
	int32_t ConvertContinuousToControl(double continuous) const;
	double ConvertControlToContinuous(int32_t value) const;
	double GetContinuous() const { return ConvertControlToContinuous(GetValue()); }
	void SetContinuous(double continuous) { SetValue(ConvertContinuousToControl(continuous)); }

	int32_t GetKind() const override { return kControlKind_Continuous; }
	int32_t ClampValue(int32_t value) const override { return value; }
	std::string GetValueString(int32_t value) const override;

private:
	double _min;
	double _max;
};

class CPluginControl_Linear : public CPluginControl_Continuous {
public:
	// step: the smallest change automation resolves; steps = (max - min) / step + 1.
	// prefix_first .. prefix_last: the unit prefixes the host may show (inclusive).
	CPluginControl_Linear(int32_t id, const char* name, double min, double max, double step,
	                      double default_val, bool automatable,
	                      const PrefixDictionaryEntry* prefix_first = nullptr,
	                      const PrefixDictionaryEntry* prefix_last = nullptr);

	int32_t GetNumSteps() const override { return _num_steps; }
	const PrefixDictionaryEntry* GetPrefixFirst() const { return _prefix_first; }
	const PrefixDictionaryEntry* GetPrefixLast() const { return _prefix_last; }

private:
	int32_t _num_steps;
	const PrefixDictionaryEntry* _prefix_first;
	const PrefixDictionaryEntry* _prefix_last;
};
