// The five hidden parameters of Cordovan: key algorithm (mode), MIDI channel of the keys,
// octave mapping, velocity sensitivity and maximum morph time (held in beats).
//
// Typed values: mode 0 to number of modes - 1; channel -1 (any) or 0 to 15; offset -2 (all
// octaves, loop variant only), -1 (no MIDI control) or octave 0 to 9 (base key 12 x octave);
// sensitivity 0 to 1; morph time 0 to 256 beats.
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"

#include <string>
#include <vector>

namespace rizi {

class TimeUnit;
class ZomiAlgoMgrMultiInterface;

class ZomiKbdOffset {
public:
	static constexpr int OFFSET_MIN = -2;  // first entry of the tables
	static constexpr int OFFSET_MAX = 9;
	static constexpr int NBR_ENTRIES = OFFSET_MAX - OFFSET_MIN + 1;

	// "All", "Off", "1" to "10"
	static const char* const _type_name_short_0[NBR_ENTRIES];
	// "All octaves", "No MIDI control", "Octave 1" to "Octave 10"
	static const char* const _type_name_0[NBR_ENTRIES];
};

class ParamMKbdMode : public NormalizedParamInterface {
public:
	explicit ParamMKbdMode(const ZomiAlgoMgrMultiInterface& mgr);

	int get_nbr_modes() const { return _nbr_modes; }

	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	int get_range_type() const override { return 1; }
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;

private:
	std::vector<std::string> _name_arr;
	int32_t _nbr_modes = 0;
};

class ParamMKbdMidiCh : public NormalizedParamInterface {
public:
	static constexpr int CH_MIN = -1;
	static constexpr int CH_MAX = 15;
	// "Omni", then "1" to "16" for the values -1 to 15.
	static const char* const CH_NAME_0[CH_MAX - CH_MIN + 1];

	static double conv_n_to_d(float val_norm);
	static float conv_d_to_n(double val);

	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	int get_range_type() const override { return 1; }
	double denormalize_val(float val_norm) const override { return conv_n_to_d(val_norm); }
	float normalize_val(double val) const override { return conv_d_to_n(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

// Octave mapping without the "All octaves" value.
class ParamMKbdOffset : public NormalizedParamInterface {
public:
	static constexpr int VAL_MIN = -1;

	static double conv_n_to_d(float val_norm);
	static float conv_d_to_n(double val);

	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	int get_range_type() const override { return 1; }
	double denormalize_val(float val_norm) const override { return conv_n_to_d(val_norm); }
	float normalize_val(double val) const override { return conv_d_to_n(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

class ParamMKbdOffsetLoop : public NormalizedParamInterface {
public:
	static constexpr int VAL_MIN = -2;

	static double conv_n_to_d(float val_norm);
	static float conv_d_to_n(double val);

	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	int get_range_type() const override { return 1; }
	double denormalize_val(float val_norm) const override { return conv_n_to_d(val_norm); }
	float normalize_val(double val) const override { return conv_d_to_n(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

class ParamMKbdSensit : public NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override { return val_norm; }
	float normalize_val(double val) const override { return float(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

// Maximum morph time in beats, shown and read in the plug-in's time unit.
class ParamMKbdTime : public virtual NormalizedParamInterface {
public:
	static constexpr double MAX_BEATS = 256;

	using NormalizedParamInterface::init;
	virtual void init(double val, int tag, TimeUnit& time_unit);

	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;

private:
	TimeUnit* _time_unit_ptr = nullptr;
};

}  // namespace rizi
