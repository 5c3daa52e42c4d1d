// The processor-level parameter classes: mapping between normalised and
// typed values, names, units, printing and scanning.
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ParamTrimMixin.h"

#include <atomic>

namespace rizi {
class TimeUnit;
}

// Tempo in BPM. With a host tempo the parameter follows the host; without
// one it sets the framework's time unit.
class ParamTempo : public rizi::NormalizedParamInterface {
public:
	using rizi::NormalizedParamInterface::init;
	void init(double val, int tag) override;
	void init(double val, int tag, rizi::TimeUnit& unit);
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

	void force_tempo(float bpm);
	void set_can_host_do_tempo(bool flag) { _host_tempo_flag.store(flag, std::memory_order_relaxed); }
	bool can_host_do_tempo() const { return _host_tempo_flag.load(std::memory_order_relaxed); }

protected:
	void do_set_val() override;
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;

private:
	rizi::TimeUnit* _time_unit_ptr = nullptr;
	// Set on the main thread, read wherever the parameter is written (main or audio thread).
	std::atomic<bool> _host_tempo_flag{false};
};

// On/off switches: 1 at or above 0.5, else 0.
class ParamFlagBase : public rizi::NormalizedParamInterface {
public:
	void get_unit(char* text, long size) const override;
	int get_range_type() const override { return 1; }
	double denormalize_val(float val_norm) const override { return (val_norm >= 0.5f) ? 1.0 : 0.0; }
	float normalize_val(double val) const override { return (val >= 0.5) ? 1.0f : 0.0f; }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

class ParamBypassFlag : public ParamFlagBase {
public:
	void get_name(char* text, long size) const override;
	bool is_morphable() const override { return false; }
};

class ParamDynLinkFlag : public ParamFlagBase {
public:
	void get_name(char* text, long size) const override;
};

class ParamDryWet : public rizi::NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	bool is_morphable() const override { return false; }
	double denormalize_val(float val_norm) const override { return val_norm; }
	float normalize_val(double val) const override { return float(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

// Linear gain 0 to 100 (+40 dB) on an exponential curve.
class ParamMasterVol : public rizi::NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	bool is_morphable() const override { return false; }
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

class ParamToneFrq : public rizi::NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

class ParamToneColor : public rizi::NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override { return val_norm; }
	float normalize_val(double val) const override { return float(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

// Hidden switch of a spectrum display: shown at 0.5 or more.
class ParamSpectrumDisplay : public rizi::NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override { return val_norm; }
	float normalize_val(double val) const override { return float(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

// Input trim, -40 to +40 dB as linear gain. Every value it takes, typed or
// normalised, stays inside that range, since its reciprocal is used later.
class ParamInputTrim : public rizi::ParamTrimMixin<100> {
public:
	void get_name(char* text, long size) const override;
	bool is_morphable() const override { return false; }
	float normalize_val(double val) const override;
	double denormalize_val(float val_norm) const override;

protected:
	double do_scan_val(const char* text, bool& ok) const override;
};

// Gain of the input shaping stage, -20 to +60 dB as linear gain.
class ParamDistoAmount : public rizi::ParamTrimAsymMixin<-20, 60> {
public:
	void get_name(char* text, long size) const override;
	float normalize_val(double val) const override;
	double denormalize_val(float val_norm) const override;
};
