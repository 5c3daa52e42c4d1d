// The effect's 100 program parameters in program-layout order, as objects of their own
// classes, for tools that write programs from readable text: each parameter is found by the
// name the editor shows and set from the text its value box accepts.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"

#include <string>
#include <vector>

namespace rizi {
class ProgramSlot;
}

class ProgramLayout {
public:
	enum { NBR_PARAM = 100 };

	ProgramLayout();

	int get_nbr_param() const { return int(_param_arr.size()); }
	const rizi::NormalizedParamInterface& use_param(int index) const { return *_param_arr[size_t(index)]; }
	// The parameter object itself, to register it with an audio object (tests).
	basic::SharedPtr<rizi::NormalizedParamInterface> share_param(int index) const { return _param_arr[size_t(index)]; }
	std::string get_name(int index) const;
	// Index of the parameter of that name (letters compared without regard to case), or -1.
	// The reserved parameters cannot be found.
	int find(const std::string& name) const;

	// Normalised value of the default state: what every program starts from.
	float get_default(int index) const { return _default_arr[size_t(index)]; }
	// A program of 100 default values, no extra bytes.
	void fill_defaults(rizi::ProgramSlot& prog) const;

	// Normalised value from a text as the editor's value box takes it; "Disto Type" also
	// takes every full type name ("3x Harder", "Odd Valve"). false when the text is refused.
	bool scan(int index, const std::string& text, float& val_norm) const;

private:
	template <class P>
	P& add(double default_val);

	rizi::TimeUnit _time_unit;
	std::vector<basic::SharedPtr<rizi::NormalizedParamInterface>> _param_arr;
	std::vector<float> _default_arr;
	std::vector<bool> _reserved_arr;
	std::vector<bool> _type_arr;
};
