// Fills a free place of a parameter list.
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"

namespace rizi {

// The value and its normalised form are the same number, so a reserved place needs no range of its
// own.
class ParamReserved : public NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override;
	void get_unit(char* text, long size) const override;
	// Neither conversion clamps; only scanned text is limited to 0..1.
	double denormalize_val(float val_norm) const override { return val_norm; }
	float normalize_val(double val) const override { return float(val); }

protected:
	void do_print_val(char* text, long size, double val) const override;
	double do_scan_val(const char* text, bool& ok) const override;
};

}  // namespace rizi
