// A parameter that is its own normalised value (linear 0..1), named "Param <index>", printed
// with three decimals: for audio objects built for tests. The range type (1: stepped) and
// whether the morpher may move it are the test's.
#pragma once

#include "lib/basic/fnc.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <cstdio>

namespace testsupport {

class LinearParam : public rizi::NormalizedParamInterface {
public:
	explicit LinearParam(int index, int range_type = 0, bool morphable_flag = true)
	: _index(index)
	, _range_type(range_type)
	, _morphable_flag(morphable_flag)
	{}
	void get_name(char* text, long size) const override
	{
		char tmp[32];
		std::snprintf(tmp, sizeof(tmp), "Param %d", _index);
		basic::strncpy_0(text, tmp, size);
	}
	void get_unit(char* text, long size) const override { basic::strncpy_0(text, "", size); }
	int get_range_type() const override { return _range_type; }
	bool is_morphable() const override { return _morphable_flag; }
	double denormalize_val(float v) const override { return v; }
	float normalize_val(double v) const override { return float(v); }

protected:
	void do_print_val(char* text, long size, double val) const override
	{
		char tmp[32];
		std::snprintf(tmp, sizeof(tmp), "%.3f", val);
		basic::strncpy_0(text, tmp, size);
	}
	double do_scan_val(const char* text, bool& ok) const override
	{
		double v = 0;
		if (std::sscanf(text, "%lf", &v) == 1) {
			ok = true;
		}
		return v;
	}

private:
	int _index;
	int _range_type;
	bool _morphable_flag;
};

}  // namespace testsupport
