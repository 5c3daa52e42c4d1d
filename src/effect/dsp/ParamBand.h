// The per-band parameter classes. Numbered ones are named "B", the band
// number from 1, then their own text.
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ParamNumbered.h"

#include <string>

// Numbered parameter whose name is "B" + number + a fixed text.
class ParamBandNamed : public rizi::ParamNumbered {
protected:
	void do_get_name_prefix(char* text, long size) const override;
};

#define VORTIGAN_PARAM_BAND_COMMON \
public: \
	void get_unit(char* text, long size) const override; \
	double denormalize_val(float val_norm) const override; \
	float normalize_val(double val) const override; \
\
protected: \
	void do_get_name(char* text, long size) const override; \
	void do_print_val(char* text, long size, double val) const override; \
	double do_scan_val(const char* text, bool& ok) const override;

// Upper edge of a band, 20 to 20480 Hz.
class ParamBandSplitFrq : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

class ParamBandFbkAmount : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

// Feedback frequency, 16 to 1024 Hz: the feedback delay is one period.
class ParamBandFbkPitch : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

class ParamBandFbkSpread : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
public:
	static double conv_n_t_d(float n);
	static float conv_d_t_n(double v);
};

// Shape: "Phat" below 0.5, neutral at 0.5, "Sharp" above.
class ParamBandCharacter : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

class ParamBandIntensity : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

// Gain into the distortion, -20 to +60 dB as linear gain.
class ParamBandDistoAmount : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
public:
	static const float _min_value;
	static const float _max_value;
};

// Distortion type as a selector slot 0 to 150 (see DistTypeMap).
class ParamBandDistoType : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
public:
	int get_range_type() const override { return 1; }
	static double conv_n_to_d(float n);
	static float conv_d_to_n(double v);
	static float conv_type_to_n(int type);
	static int conv_n_to_type(float n);
	// Type named in text, the longest name found winning; -1 when none.
	static int find_type_name(const char* text);
};

class ParamBandDistoBias : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

class ParamBandDistoModifier : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

// Gate threshold, linear level 0 to 1 on an exponential curve.
class ParamBandGateTreshold : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
public:
	static const double activation_threshold;
};

// Gate Amount, -1 to 1; negative values invert the gate.
class ParamBandGateInvert : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

// Pan, -1 (left) to 1 (right). Values are held inside that range: beyond it
// the linear pan law would invert one channel.
class ParamBandPan : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
public:
	using rizi::ParamNumbered::init;
	void init(double val, int tag, int nbr) override;
	static double conv_n_to_d(float n);
	static float conv_d_to_n(double v);
};

// Band gain, 0 to 10 (+20 dB) on an exponential curve.
class ParamBandVolume : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

class ParamBandDryWet : public ParamBandNamed {
	VORTIGAN_PARAM_BAND_COMMON
};

class ParamBandFlagBase : public ParamBandNamed {
public:
	void get_unit(char* text, long size) const override;
	int get_range_type() const override { return 1; }

protected:
	double do_scan_val(const char* text, bool& ok) const override;
};

class ParamBandMidSideFlag : public ParamBandFlagBase {
public:
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_get_name(char* text, long size) const override;
	void do_print_val(char* text, long size, double val) const override;
};

class ParamBandSolo : public ParamBandFlagBase {
public:
	bool is_morphable() const override { return false; }
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_get_name(char* text, long size) const override;
	void do_print_val(char* text, long size, double val) const override;
};

class ParamBandMute : public ParamBandSolo {
protected:
	void do_get_name(char* text, long size) const override;
};

#undef VORTIGAN_PARAM_BAND_COMMON

// Gate attack and release times in seconds, shown in milliseconds. MINMS
// and MAXMS are the bounds in milliseconds, C the curve.
template <long MINMS, long MAXMS, long C, long X>
class ParamBandTime : public rizi::NormalizedParamInterface {
public:
	static const double _min_s;
	static const double _max_s;
	static const double _c;

	using rizi::NormalizedParamInterface::init;
	void init(double val, int tag, int band, const char* name);
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	double denormalize_val(float val_norm) const override;
	float normalize_val(double val) const override;

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;

private:
	std::string _name;
};

typedef ParamBandTime<1l, 200l, 4l, 1l> ParamBandGateAtkTime;
typedef ParamBandTime<2l, 400l, 4l, 1l> ParamBandGateRlsTime;
