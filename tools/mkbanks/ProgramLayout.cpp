/*
 * Builds the ordered list of program parameters and turns readable text into their normalised
 * values. The constructor appends each parameter through add(), which grows four parallel arrays,
 * so one index reaches a parameter, its default and its two flags. A caller usually gets an index
 * from find(), then passes it to scan() with the value's text; fill_defaults() supplies the
 * starting program. After construction the methods here only read the arrays.
 */
#include "ProgramLayout.h"

#include "effect/disto/DistType.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamGlobal.h"
#include "lib/rizi/ParamReserved.h"
#include "lib/rizi/ProgramSlot.h"

#include <cctype>
#include <cstring>

namespace {

std::string lower(std::string s)
{
	for (char& c : s) {
		// std::tolower is undefined for negative values other than EOF, which a plain char may
		// hold for non-ASCII bytes.
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	return s;
}

std::string trim(const std::string& s)
{
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
	return s.substr(b, e - b);
}

}  // namespace

// Returns a reference so the caller can chain init(). It stays valid as the arrays grow, since
// they move the pointers and not the parameter. The default is normalised here, before init()
// runs, and is independent of the value init() receives.
template <class P>
P& ProgramLayout::add(double default_val)
{
	P* param_ptr = new P;
	_param_arr.push_back(basic::SharedPtr<rizi::NormalizedParamInterface>(param_ptr));
	_default_arr.push_back(param_ptr->normalize_val(default_val));
	_reserved_arr.push_back(false);
	_type_arr.push_back(false);
	return *param_ptr;
}

ProgramLayout::ProgramLayout()
{
	add<ParamTempo>(120).init(120, 0, _time_unit);
	add<ParamBypassFlag>(0).init(0, 0);
	add<ParamDryWet>(1).init(1, 0);
	add<ParamMasterVol>(1).init(1, 0);
	add<ParamInputTrim>(1).init(1, 0);
	add<ParamDynLinkFlag>(0).init(0, 0);
	add<ParamToneFrq>(5000).init(5000, 0);
	add<ParamToneColor>(0).init(0, 0);
	add<ParamDistoAmount>(0.1).init(0.1, 0);
	for (int i = 0; i < 4; ++i) {
		add<rizi::ParamReserved>(0).init(0, 0);
		// back() is the entry just added, so the flag must be set before the next add().
		_reserved_arr.back() = true;
	}
	for (int s = 0; s < 3; ++s) {
		add<ParamBandSplitFrq>(20480).init(20480, 0, s);
	}
	for (int b = 0; b < 4; ++b) {
		add<ParamBandFbkAmount>(0).init(0, 0, b);
		add<ParamBandFbkPitch>(256).init(256, 0, b);
		add<ParamBandFbkSpread>(0).init(0, 0, b);
		add<rizi::ParamReserved>(0).init(0, 0);
		_reserved_arr.back() = true;
	}
	// Each band takes 17 consecutive entries from index 32 on: band 1 starts at 49, and its
	// distortion type is at 52. The last band ends at 99.
	for (int b = 0; b < 4; ++b) {
		add<ParamBandCharacter>(0.5).init(0.5, 0, b);
		add<ParamBandIntensity>(0).init(0, 0, b);
		add<ParamBandDistoAmount>(1).init(1, 0, b);
		add<ParamBandDistoType>(0).init(0, 0, b);
		_type_arr.back() = true;
		add<ParamBandDistoBias>(0).init(0, 0, b);
		add<ParamBandDistoModifier>(0).init(0, 0, b);
		add<ParamBandGateTreshold>(0).init(0, 0, b);
		// The processor registers the gate times from single-precision constants.
		add<ParamBandGateAtkTime>(double(0.001f)).init(double(0.001f), 0, b, "Gate Atk Time");
		add<ParamBandGateRlsTime>(double(0.002f)).init(double(0.002f), 0, b, "Gate Rls Time");
		// The default state opens the gate fully (amount 1), not the registration value 0.
		add<ParamBandGateInvert>(1).init(0, 0, b);
		add<ParamBandPan>(0).init(0, 0, b);
		add<ParamBandVolume>(1).init(1, 0, b);
		add<ParamBandDryWet>(1).init(1, 0, b);
		add<ParamBandMidSideFlag>(0).init(0, 0, b);
		add<ParamBandSolo>(0).init(0, 0, b);
		add<ParamBandMute>(0).init(0, 0, b);
		add<rizi::ParamReserved>(0).init(0, 0);
		_reserved_arr.back() = true;
	}
}

std::string ProgramLayout::get_name(int index) const
{
	char buf[256];
	buf[0] = '\0';
	_param_arr[size_t(index)]->get_name(buf, sizeof(buf));
	return buf;
}

int ProgramLayout::find(const std::string& name) const
{
	const std::string key = lower(trim(name));
	for (int i = 0; i < get_nbr_param(); ++i) {
		// Reserved entries are skipped, and the lowest index wins if two names match.
		if (!_reserved_arr[size_t(i)] && lower(get_name(i)) == key) {
			return i;
		}
	}
	return -1;
}

void ProgramLayout::fill_defaults(rizi::ProgramSlot& prog) const
{
	// The count is set before the slots are indexed.
	prog.set_nbr_param(get_nbr_param());
	for (int i = 0; i < get_nbr_param(); ++i) {
		prog[i] = _default_arr[size_t(i)];
	}
}

bool ProgramLayout::scan(int index, const std::string& text, float& val_norm) const
{
	const std::string t = trim(text);
	const rizi::NormalizedParamInterface& param = *_param_arr[size_t(index)];
	// Full type names are tried first; other text falls through to the parameter's own parser.
	if (_type_arr[size_t(index)]) {
		for (int type = 0; type < DistType::NBR_TYPES; ++type) {
			if (lower(t) == lower(DistType::_type_name_0_arr[type])) {
				val_norm = ParamBandDistoType::conv_type_to_n(type);
				return true;
			}
		}
	}
	bool ok = false;
	const double val = param.scan_val(t.c_str(), ok);
	if (!ok) {
		// val_norm keeps its former value on refusal.
		return false;
	}
	val_norm = param.normalize_val(val);
	return true;
}
