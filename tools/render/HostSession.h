// What vortigan-render and vortigan-edit share: the renderer's own copy of the effect that
// reads banks, programs, saved states and value texts and prepares the state the options ask
// for, and the plug-in bundle run as a host runs it, which gets that state as the host's chunks.
#pragma once

#include "effect/disto/DistType.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/VortiganDsp.h"
#include "host/standin_host/BundleHost.h"
#include "host/standin_host/TestHost.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/basic/SettingMgrInterface.h"
#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbErr.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/VersionText.h"
#include "lib/sys/SafeFile.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "tools/render/RenderOptions.h"

#include <sys/stat.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace render {

// What --version prints: the tool, then the plug-in's name and version as its About box shows them.
inline std::string version_line(const char* tool)
{
	const VortiganDsp dsp;
	return std::string(tool) + " (" + dsp.get_string_property("plugin_name") + ") " + rizi::version_text(&dsp) + "\n";
}

// Priorities of the writers, as the host adapter gives them.
const int PRIO_PRESET = 140;
const int PRIO_USER = 200;

// A saved state is a few KiB; anything much larger is not one.
const size_t MAX_STATE_FILE_SIZE = 1024 * 1024;

class RenderError : public std::runtime_error {
public:
	explicit RenderError(const std::string& msg)
	: std::runtime_error(msg)
	{}
};

inline std::string in_quotes(const std::string& s)
{
	return "\"" + s + "\"";
}

inline bool is_dir(const std::string& p)
{
	struct stat st;
	return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline std::string trim(const std::string& s)
{
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
	return s.substr(b, e - b);
}

inline std::string lower(std::string s)
{
	for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

// Words of a value text: split at blanks and at '/' ("30/70").
inline std::vector<std::string> words_of(const std::string& s)
{
	std::vector<std::string> v;
	std::string cur;
	for (const char c : s) {
		if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
			if (!cur.empty()) {
				v.push_back(lower(cur));
				cur.clear();
			}
		} else {
			cur += c;
		}
	}
	if (!cur.empty()) {
		v.push_back(lower(cur));
	}
	return v;
}

// A whole word that reads as one finite number.
inline bool is_finite_number(const std::string& w)
{
	if (w.empty()) {
		return false;
	}
	char* end = nullptr;
	errno = 0;
	const double v = std::strtod(w.c_str(), &end);
	return end == w.c_str() + w.size() && std::isfinite(v);
}

inline std::string param_name(const rizi::NormalizedParamInterface& p)
{
	char txt[256] = {0};
	p.get_name(txt, sizeof(txt));
	return trim(txt);
}

inline std::string param_unit(const rizi::NormalizedParamInterface& p)
{
	char unit[64] = {0};
	p.get_unit(unit, sizeof(unit));
	return trim(unit);
}

inline std::string param_print(const rizi::NormalizedParamInterface& p, double v)
{
	char txt[256] = {0};
	p.print_val(txt, sizeof(txt), v);
	return trim(txt);
}

// The text of v with the parameter's unit, as --list-params shows it.
inline std::string param_text_with_unit(const rizi::NormalizedParamInterface& p, double v)
{
	std::string s = param_print(p, v);
	const std::string u = param_unit(p);
	if (!u.empty()) {
		s += " " + u;
	}
	return s;
}

inline std::string param_value_text(const rizi::NormalizedParamInterface& p)
{
	return param_text_with_unit(p, p.get_val());
}

// The values a parameter takes, as the ends of its range print: "-oo dB to 40.0 dB".
inline std::string range_text(const rizi::NormalizedParamInterface& p)
{
	return param_text_with_unit(p, p.denormalize_val(0.0f)) + " to " + param_text_with_unit(p, p.denormalize_val(1.0f));
}

// The words a parameter with named choices takes, in the order its menu lists them; empty
// for a parameter that takes numbers.
inline std::vector<std::string> choice_words(const rizi::NormalizedParamInterface& p)
{
	std::vector<std::string> words;
	if (dynamic_cast<const ParamBandDistoType*>(&p) != nullptr) {
		// The type menu lists the types in their numbers' order.
		words.assign(std::begin(DistType::_type_name_0_arr), std::end(DistType::_type_name_0_arr));
		return words;
	}
	if (p.get_range_type() != 1) {
		return words;
	}
	for (int k = 0; k <= 256; ++k) {
		const std::string t = param_print(p, p.denormalize_val(float(k) / 256.0f));
		if (std::find(words.begin(), words.end(), t) == words.end()) {
			words.push_back(t);
		}
	}
	return words;
}

// The text without the parameter's unit, if it ends with it.
inline std::string without_unit(const rizi::NormalizedParamInterface& p, const std::string& text)
{
	std::string t = trim(text);
	const std::string unit = lower(param_unit(p));
	if (!unit.empty() && t.size() > unit.size() && lower(t).compare(t.size() - unit.size(), unit.size(), unit) == 0) {
		t = trim(t.substr(0, t.size() - unit.size()));
	}
	return t;
}

// True when a text for a parameter with named choices is a number rather than words.
inline bool is_choice_number(const rizi::NormalizedParamInterface& p, const std::string& text)
{
	const std::vector<std::string> w = words_of(without_unit(p, text));
	return w.size() == 1 && is_finite_number(w[0]) && !choice_words(p).empty();
}

// Why a value text is refused.
enum class ValueFault {
	NONE,
	FORM,  // not a value of the parameter: unknown words, junk, two values in one text
	RANGE  // a value beyond an end of the parameter's range
};

namespace detail {

// The parameter's own reading of a text. Some parameters print their word first ("Phat 60") but
// read the number first ("60 Phat"): what is printed must read back, so the number first is
// tried too.
inline double scan_either_order(const rizi::NormalizedParamInterface& p, const std::string& t, bool& ok)
{
	ok = false;
	double v = p.scan_val(t.c_str(), ok);
	if (!ok) {
		std::string nums;
		std::string others;
		std::istringstream in(t);
		std::string w;
		while (in >> w) {
			std::string& dst = is_plain_number(w) ? nums : others;
			dst += (dst.empty() ? "" : " ") + w;
		}
		if (!nums.empty() && !others.empty()) {
			v = p.scan_val((nums + " " + others).c_str(), ok);
		}
	}
	return v;
}

// True when the number x of a text is the printed number y: printing rounds or cuts x to y's
// last digit. Where the parameter's reading stopped x at an end of the range, x must be that
// end itself: anything else lies beyond it.
inline bool number_reads_as(double x, const std::string& y_text, bool stopped)
{
	const double y = std::strtod(y_text.c_str(), nullptr);
	const double d = std::fabs(x - y);
	if (stopped) {
		return d <= 1e-9 * std::max(1.0, std::fabs(y));
	}
	const size_t point = y_text.find('.');
	const int decimals = (point == std::string::npos) ? 0 : int(y_text.size() - point - 1);
	return d < std::pow(10.0, -decimals);
}

// The numbers of a text as they stand in it: where each starts and how long it is.
inline std::vector<std::pair<size_t, size_t>> number_spans(const std::string& t)
{
	std::vector<std::pair<size_t, size_t>> spans;
	for (size_t b = 0; b < t.size();) {
		size_t e = b;
		while (e < t.size() && !std::isspace(static_cast<unsigned char>(t[e])) && t[e] != '/') {
			++e;
		}
		if (e > b && is_plain_number(t.substr(b, e - b))) {
			spans.emplace_back(b, e - b);
		}
		b = e + 1;
	}
	return spans;
}

// True when the parameter's reading of t no longer follows the number at span: moved a little
// either way, it reads as the same v (a value beyond an end, which the reading stops there).
inline bool reading_stops(const rizi::NormalizedParamInterface& p, const std::string& t,
                          const std::pair<size_t, size_t>& span, double v)
{
	const double x = std::strtod(t.substr(span.first, span.second).c_str(), nullptr);
	const double step = 1e-6 * std::max(1.0, std::fabs(x));
	for (const double moved : {x - step, x + step}) {
		char num[64];
		std::snprintf(num, sizeof(num), "%.12f", moved);
		std::string t2 = t;
		t2.replace(span.first, span.second, num);
		bool ok = false;
		const double v2 = scan_either_order(p, t2, ok);
		if (!ok || v2 != v) {
			return false;
		}
	}
	return true;
}

// The numbers of a text that reads as v must be those v prints: a second value ("-12 -oo"), a
// dry part that disagrees with the wet part ("99/70") or a value that the reading stopped at an
// end of the range ("100" for a gain of at most 40 dB) is not the value taken.
inline ValueFault check_numbers(const rizi::NormalizedParamInterface& p, const std::string& t, double v)
{
	const std::string printed = param_print(p, v);
	const std::vector<std::pair<size_t, size_t>> t_spans = number_spans(t);
	const size_t t_words = words_of(t).size() - t_spans.size();
	std::vector<std::string> p_nums;
	for (const std::string& w : words_of(printed)) {
		if (is_plain_number(w)) {
			p_nums.push_back(w);
		}
	}
	if (p_nums.empty()) {
		// A word ("-oo", "Mid", "neutral") is taken alone, or for a lone number it stands for
		// ("-200" dB prints as "-oo").
		return (t_spans.empty() || (t_spans.size() == 1 && t_words == 0)) ? ValueFault::NONE : ValueFault::FORM;
	}
	// A lone number of a mix is its wet part, the last one printed ("70" for "30/70").
	if (t_spans.size() != p_nums.size() && !(t_spans.size() == 1 && p_nums.size() == 2)) {
		return ValueFault::FORM;
	}
	// Only an end of the range prints as v does when the reading stopped the value there.
	const bool at_end = printed == param_print(p, p.denormalize_val(0.0f))
	                    || printed == param_print(p, p.denormalize_val(1.0f));
	const size_t skip = p_nums.size() - t_spans.size();
	for (size_t k = 0; k < t_spans.size(); ++k) {
		const double x = std::strtod(t.substr(t_spans[k].first, t_spans[k].second).c_str(), nullptr);
		const std::string& y = p_nums[k + skip];
		const bool stopped = at_end && reading_stops(p, t, t_spans[k], v);
		// A minus sign may stand for the side a word prints ("-30" for "L 30").
		const bool same = number_reads_as(x, y, stopped) || (x < 0 && t_words == 0 && number_reads_as(-x, y, stopped));
		if (!same) {
			return at_end ? ValueFault::RANGE : ValueFault::FORM;
		}
	}
	return ValueFault::NONE;
}

}  // namespace detail

// Reads a value text completely: after an optional unit, every word is a number or a word of the
// text the parameter prints for the value read ("40 Phat" for "Phat 40"), and its numbers are
// those printed, to their last digit. Trailing junk ("12abc"), unknown words, numbers of other
// forms than plain decimals ("0x10", "1e1", "inf"), two values in one text ("-12 -oo") and values
// beyond the range are refused. A parameter with named choices takes its words, or the number of
// one (from 0, in its menu's order) written as a whole decimal number; every other number ("3.7",
// "0x10", "2147483648") is refused rather than read as some choice.
inline ValueFault read_value_text(const rizi::NormalizedParamInterface& p, const std::string& text, double& val)
{
	const std::string t = without_unit(p, text);
	if (t.empty()) {
		return ValueFault::FORM;
	}
	const std::vector<std::string> choices = choice_words(p);
	if (is_choice_number(p, t)) {
		const size_t digits = (t[0] == '+' || t[0] == '-') ? 1 : 0;
		if (t.size() == digits || t.find_first_not_of("0123456789", digits) != std::string::npos) {
			return ValueFault::FORM;
		}
		errno = 0;
		const long long k = std::strtoll(t.c_str(), nullptr, 10);
		if (errno != 0 || k < 0 || k >= (long long)choices.size()) {
			return ValueFault::FORM;
		}
		bool ok = false;
		const double v = p.scan_val(std::to_string(k).c_str(), ok);
		if (!ok || !std::isfinite(v) || param_print(p, v) != choices[size_t(k)]) {
			return ValueFault::FORM;
		}
		val = v;
		return ValueFault::NONE;
	}
	bool ok = false;
	const double v = detail::scan_either_order(p, t, ok);
	if (!ok || !std::isfinite(v) || std::isnan(p.normalize_val(v))) {
		return ValueFault::FORM;
	}
	// A choice's words are all its own: a number beside them ("5 Harder") is not one of them.
	const std::vector<std::string> printed = words_of(param_print(p, v));
	for (const std::string& w : words_of(t)) {
		if ((!is_plain_number(w) || !choices.empty()) && std::find(printed.begin(), printed.end(), w) == printed.end()) {
			return ValueFault::FORM;
		}
	}
	if (choices.empty()) {
		const ValueFault fault = detail::check_numbers(p, t, v);
		if (fault != ValueFault::NONE) {
			return fault;
		}
	}
	val = v;
	return ValueFault::NONE;
}

// Returns false when the text is refused (see read_value_text).
inline bool scan_value_text(const rizi::NormalizedParamInterface& p, const std::string& text, double& val)
{
	return read_value_text(p, text, val) == ValueFault::NONE;
}

// The normalised value, nearest to v's, that prints as v does (or as `prefer` when a value next
// to v prints that: "-0.0" as given rather than the "0.0" of unity gain). A value rounds on its
// way to the normalised scale and back, and some parameters convert with approximations that
// miss by thousands of float steps ("-34.6 dB" of the input trim came back as "-34.7 dB"): so
// the normalised value is not computed from v but found where the parameter's own denormalised
// values cross v, by halving the interval 0..1 on the bit patterns of its floats (ordered as
// their values): some 30 halvings, whatever the scale.
inline float normalized_for_print(const rizi::NormalizedParamInterface& p, double v, const std::string& prefer = "")
{
	const std::string want = param_print(p, v);
	const bool rising = p.denormalize_val(1.0f) >= p.denormalize_val(0.0f);
	const auto before_v = [&](uint32_t bits) {
		float n = 0;
		std::memcpy(&n, &bits, sizeof(n));
		const double d = p.denormalize_val(n);
		return rising ? d < v : d > v;
	};
	const float one = 1.0f;
	uint32_t hi = 0;
	std::memcpy(&hi, &one, sizeof(hi));
	uint32_t lo = 0;
	// Invariant: lo is before v and hi is not, unless v lies beyond an end.
	if (!before_v(lo)) {
		hi = lo;
	} else if (before_v(hi)) {
		lo = hi;
	}
	while (hi - lo > 1) {
		const uint32_t mid = lo + (hi - lo) / 2;
		(before_v(mid) ? lo : hi) = mid;
	}
	float cand[2];
	std::memcpy(&cand[0], &hi, sizeof(float));
	std::memcpy(&cand[1], &lo, sizeof(float));
	for (const std::string& text : {prefer, want}) {
		for (const float n : cand) {
			if (!text.empty() && param_print(p, p.denormalize_val(n)) == text) {
				return n;
			}
		}
	}
	// No float prints the text (a step of the scale is wider than the text's values): the nearest.
	return std::fabs(p.denormalize_val(cand[0]) - v) <= std::fabs(p.denormalize_val(cand[1]) - v) ? cand[0] : cand[1];
}

inline std::string state_code_text(int code)
{
	switch (code) {
	case -1: return "is damaged (a part runs past its end, or its settings are missing)";
	case -2: return "is damaged or incomplete (its bank of programs)";
	case -3: return "is damaged (a part appears twice), or holds a bank this version cannot read";
	case -4: return "is not a Vortigan state, or is from a newer version";
	case -5: return "is damaged or incomplete (its preset-morphing settings)";
	case -6: return "is damaged or incomplete (its High Quality and display settings)";
	default: return "cannot be read (code " + std::to_string(code) + ")";
	}
}

inline std::string bank_code_text(int code)
{
	switch (code) {
	case rizi::QvpbErr_OPEN: return "cannot be opened (missing, not a regular file, or not readable)";
	case rizi::QvpbErr_HEADER_SHORT: return "is not a preset-bank file (too short)";
	case rizi::QvpbErr_TAG: return "is not a preset-bank file";
	case rizi::QvpbErr_DATA_SHORT: return "is cut short";
	case rizi::QvpbErr_BANK_READ: return "is damaged";
	case rizi::QvpbErr_TOO_LARGE: return "is too large (larger than any bank of this Vortigan)";
	default: return "cannot be read (code " + std::to_string(code) + ")";
	}
}

// The bank as the payload of the host's bank chunk. A bank read from a file may hold programs
// shorter than its stride, which the bank's own writer (one stride, program 0's) refuses; here
// every program lies at the stride of the longest one, and each carries its own counts, so the
// plug-in reads back the programs the renderer read. Never longer than the image they came from.
inline std::vector<uint8_t> bank_chunk_image(const rizi::BankManager& bank)
{
	long stride = 0;
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		stride = std::max(stride, bank[i].get_object_size());
	}
	const long head = rizi::BankManager::get_header_size();
	std::vector<uint8_t> image(size_t(head + bank.get_nbr_prog() * stride), 0);
	rizi::be::write_s32(image.data(), int32_t(bank.get_nbr_prog()));
	rizi::be::write_s32(image.data() + 4, int32_t(stride));
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		if (bank[i].write_to_memory(image.data() + head + i * stride) != 0) {
			throw RenderError("the bank could not be written for the effect");
		}
	}
	return image;
}

// The instance and the host that drives it.
class Instance {
public:
	Instance()
	{
		_host.attach(_dsp, nullptr, &_bkg);
		// This copy never plays: the plug-in the state is handed to does.
		_host.set_audio_unused(true);
		_host.enable_midi("vortigan-render MIDI In");
	}
	~Instance() { _host.stop(); }

	void start(float sample_freq, int nbr_chn, const rizi::BankManager& bank)
	{
		// A mono file is a mono-in, mono-out instance.
		_host.set_nbr_chn(nbr_chn, nbr_chn);
		_host.set_shared_bank(bank);
		const int ret = _host.start(sample_freq);
		if (ret != 0) {
			throw RenderError("the effect failed to start (code " + std::to_string(ret)
			                  + "); is the plug-in bundle complete?");
		}
	}

	VortiganDsp& use_dsp() { return _dsp; }
	rizihost::TestHost& use_host() { return _host; }

	int find_param(const std::string& name) const
	{
		const std::string want = lower(trim(name));
		for (int i = 0; i < _dsp.get_nbr_param(); ++i) {
			if (lower(param_name(_dsp.get_param_ref(i))) == want) {
				return i;
			}
		}
		return -1;
	}

	// see: where the parameters are listed, as a refusal points to it.
	void set_param_text(const std::string& assignment, const std::string& see = "see --list-params")
	{
		const size_t eq = assignment.find('=');
		const std::string name = trim(assignment.substr(0, eq));
		const std::string value = trim(assignment.substr(eq + 1));
		const int index = find_param(name);
		if (index < 0) {
			throw RenderError("unknown parameter \"" + name + "\" (" + see + ")");
		}
		const rizi::NormalizedParamInterface& p = _dsp.get_param_ref(index);
		double v = 0;
		const ValueFault fault = read_value_text(p, value, v);
		const std::string refused = "parameter \"" + param_name(p) + "\" does not take the value \"" + value + "\"";
		if (fault == ValueFault::FORM) {
			const std::vector<std::string> choices = choice_words(p);
			std::string takes = " (" + see + " for the form of its values)";
			if (!choices.empty()) {
				takes = is_choice_number(p, value) ? " (a number must be whole, from 0 to "
				                                         + std::to_string(choices.size() - 1) + ")"
				                                   : std::string();
				takes += "; it takes one of: ";
				for (size_t k = 0; k < choices.size(); ++k) {
					takes += (k == 0 ? "" : ", ") + choices[k];
				}
			}
			throw RenderError(refused + takes);
		}
		// A host-driven tempo takes back any value written to it: say so rather than ignore it.
		if (&p == &_dsp.use_param_tempo() && _dsp.use_param_tempo().can_host_do_tempo()) {
			throw RenderError("parameter \"" + param_name(p) + "\" cannot be set: the effect follows the "
			                                                   "host's tempo, and this host gives none (the effect plays at "
			                  + param_value_text(p) + ")");
		}
		// The ends themselves are taken; the parameter's reading would stop anything beyond them there.
		if (fault == ValueFault::RANGE) {
			throw RenderError(refused + "; it takes values from " + range_text(p));
		}
		const float norm = normalized_for_print(p, v, without_unit(p, value));
		_host.set_param_pi_and_host(index, norm, PRIO_USER);
		_host.idle();
	}

	void apply_program(const rizi::ProgramSlot& prog)
	{
		_host.set_program_pi_and_host(prog, PRIO_PRESET, false, true);
		_host.idle();
	}

	std::vector<uint8_t> save_state() const
	{
		const basic::SerializableInterface* ser = _dsp.get_serializer();
		if (ser == nullptr) {
			throw RenderError("this build of the effect cannot save its state");
		}
		std::vector<uint8_t> bytes(size_t(ser->get_object_size()));
		if (ser->write_to_memory(bytes.data()) != 0) {
			throw RenderError("the effect could not write its state");
		}
		return bytes;
	}

	void load_state(const std::vector<uint8_t>& bytes, const std::string& path)
	{
		basic::SerializableInterface* ser = _dsp.get_serializer();
		if (ser == nullptr) {
			throw RenderError("this build of the effect cannot load a state");
		}
		int ret = 0;
		try {
			ret = ser->read_from_memory(bytes.data(), long(bytes.size()));
		} catch (const std::exception&) {
			throw RenderError("state file " + in_quotes(path)
			                  + ": its program is of a version this Vortigan cannot read");
		}
		if (ret != 0) {
			throw RenderError("state file " + in_quotes(path) + " " + state_code_text(ret));
		}
		_host.idle();
	}

	// High Quality, as a saved state sets it.
	void set_high_quality(bool flag)
	{
		_dsp.set_state_oversampling_flag(flag);
		_host.idle();
	}

private:
	VortiganDsp _dsp;
	rizi::BkgContainer _bkg;
	rizihost::TestHost _host;
};

// The user's settings file the effect takes as it starts when the editor's Setup > Autoload is
// on: false when Autoload is off or names no file. Else path names the file, and why_not says
// why the effect started without it, empty when it took it (the effect logs the code only; the
// file's own read tells what is wrong with it).
inline bool find_autoloaded_settings(Instance& inst, std::string& path, std::string& why_not)
{
	why_not.clear();
	const rizi::SettingAutoload* autoload = inst.use_dsp().use_settings().use_autoload();
	if (autoload == nullptr || !autoload->is_latest_config_file_autoloading_enabled()
	    || autoload->check_and_retrieve_latest_config_file(path) != 0) {
		return false;
	}
	const int autoload_ret = inst.use_host().get_autoload_result();
	if (autoload_ret != 0) {
		std::vector<uint8_t> bytes;
		why_not = sys::read_regular_file(bytes, path, basic::SettingMgrInterface::MAX_FILE_SIZE, "settings file");
		if (why_not.empty()) {
			why_not = "settings file " + in_quotes(path) + " is damaged or not Vortigan's (code " + std::to_string(autoload_ret) + ")";
		}
	}
	return true;
}

// The line that says why the effect started without Autoload's settings file: a render goes on
// without them, and so does a session of the editor.
inline std::string autoload_not_taken_line(const std::string& why_not, Tool tool)
{
	return "Setup > Autoload is on, but its MIDI settings were not taken: " + why_not + "; the "
	       + (tool == Tool::EDIT ? "session" : "render") + " goes on without them.\n";
}

// The silence a render plays before the music: until the slowest glide of the effect toward the
// settings it was given has ended, and SETTLE_ROOM_SECONDS more. The glides are those of the
// effect's control smoothers, as the renderer's copy of the effect (the plug-in's own code) has
// them: the split frequencies', the dry level's and, in each band, the distortion controls',
// the dynamics' and the feedback delay's, each a fixed time at any rate. High Quality runs a
// band's distortion stage at HQ_RATE_RATIO times the rate while its smoothers advance by the
// host's samples: there they glide that many times as long (0.4 s rather than 0.1 s).
// The input stage's level detectors hold nothing but the silence when the music starts.
const double HQ_RATE_RATIO = 4.0;
// After the last step of a glide: the rest of its sub-block (128 samples), the distortion's
// own smoothing (64 of its samples), a type's cross-fade (512 of them) and the band gain ramps
// (256 samples), under 0.1 s at 8 kHz, the lowest rate; then the distortions' own filters
// meet their final controls. The renderer has always given 0.15 s.
const double SETTLE_ROOM_SECONDS = 0.15;

inline double settle_seconds(VortiganDsp& fx)
{
	const double ratio = fx.get_oversampling_flag() ? HQ_RATE_RATIO : 1.0;
	double glide = fx.use_dry_vol_inertia().inertia_time;
	for (int i = 0; i < 3; ++i) {
		glide = std::max(glide, double(fx.use_split_frq_inertia(i).inertia_time));
	}
	for (int b = 0; b < VortiganDsp::NBR_BANDS; ++b) {
		const BandModule& band = fx.use_band(b);
		const BandDistoModule& disto = band.use_disto();
		for (const dsp::ParamInertia* in :
		     {&disto.use_pre_gain_inertia(), &disto.use_bias_inertia(), &disto.use_additional_inertia()}) {
			glide = std::max(glide, ratio * in->inertia_time);
		}
		for (const dsp::ParamInertia* in :
		     {&band.use_dynamic().use_shape_inertia(), &band.use_dynamic().use_body_inertia(),
		      &fx.use_feedback_line().use_band_mix(b).use_delay_time_inertia()}) {
			glide = std::max(glide, double(in->inertia_time));
		}
	}
	return glide + SETTLE_ROOM_SECONDS;
}

// The plug-in as a host runs it: the bundle loaded through the stand-in host, one instance of
// the effect type that fits the file, its state handed over as the host's state chunk, audio
// blocks, MIDI packets, the plug-in's main-loop timer and its editor.
class BundleRun {
public:
	~BundleRun()
	{
		if (_inst != nullptr) {
			_host.release_instance(_inst);
		}
		_host.unload();
	}

	void load(const std::string& bundle)
	{
		if (!_host.load(bundle)) {
			throw RenderError("the plug-in bundle \"" + bundle + "\" cannot be loaded: " + _host.get_error());
		}
		_host.get_manufacturer_names(&_maker);
		_version = _host.get_version();
	}

	void start(int32_t sample_rate, int nbr_chn)
	{
		// A mono file is a mono-in, mono-out instance.
		const int type = _host.find_effect_type(make_plugin_fcc((nbr_chn == 1) ? "mmRT" : "ssRT"));
		if (type < 0) {
			throw RenderError("the plug-in offers no " + std::string((nbr_chn == 1) ? "mono" : "stereo")
			                  + " effect type");
		}
		_inst = _host.create_instance(type, sample_rate);
		// A start that failed declares no host controls.
		if (_inst == nullptr || _inst->get_nbr_controls() <= 1) {
			throw RenderError("the effect failed to start; is the plug-in bundle complete?");
		}
	}

	void restore(const char* id, const std::vector<uint8_t>& payload, const char* what)
	{
		const rizihost::HostChunk chunk = rizihost::HostInstance::make_chunk(
			make_plugin_fcc(id), payload.data(), int32_t(payload.size()), _maker, _version);
		const ComponentResult ret = _inst->restore_chunk(make_plugin_fcc(id), chunk);
		if (ret != 0) {
			throw RenderError(std::string("the effect refused ") + what + " (code " + std::to_string(ret) + ")");
		}
	}

	// As a host restores a project: the bank, then the state chunk.
	void restore_bank_and_state(const rizi::BankManager& bank, const std::vector<uint8_t>& state)
	{
		restore("QVPB", bank_chunk_image(bank), "the bank");
		restore("QVOC", state, "the state");
	}

	std::vector<uint8_t> save_state()
	{
		rizihost::HostChunk chunk;
		const ComponentResult ret = _inst->save_chunk(make_plugin_fcc("QVOC"), chunk);
		if (ret != 0 || chunk.get_payload_size() < 0) {
			throw RenderError("the effect could not write its state (code " + std::to_string(ret) + ")");
		}
		return std::vector<uint8_t>(chunk.use_payload(), chunk.use_payload() + chunk.get_payload_size());
	}

	// Idle time as the host gives it between blocks: the plug-in's main-loop timers that are
	// due and the process's idle call.
	void idle()
	{
		_host.run_event_loop(0);
		_inst->idle();
	}

	// What a host gives an instance between loading a project and playing it: the settings
	// take effect over `seconds` of silence (the split frequencies, distortion controls, gain
	// ramps and the input stage's level glide from their start values; see settle_seconds), so
	// the music starts on a settled effect. The silence is played in host blocks, with the
	// main-loop timer's turns, and its output is dropped; then the clock is where it would be
	// after `pre_roll` s (the silence is part of it). Nothing is cleared afterwards: a host
	// does not clear an instance before it plays.
	void settle(double rate, int nbr_chn, int32_t block, double seconds, double pre_roll)
	{
		const int64_t frames = std::llround(seconds * rate);
		std::vector<float> sink[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
		std::vector<float> in[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
		float* in_arr[2] = {in[0].data(), (nbr_chn == 2) ? in[1].data() : nullptr};
		float* out_arr[2] = {sink[0].data(), (nbr_chn == 2) ? sink[1].data() : nullptr};
		const double idle_period = 1.0 / 60.0;
		double idle_acc = 0;
		double played = 0;
		for (int64_t pos = 0; pos < frames;) {
			const int32_t n = int32_t(std::min<int64_t>(block, frames - pos));
			// Silence in every block: the host's input buffer is its own, whatever the plug-in did to it.
			std::fill(in[0].begin(), in[0].begin() + n, 0.0f);
			std::fill(in[1].begin(), in[1].begin() + n, 0.0f);
			const ComponentResult ret = _inst->render(in_arr, out_arr, n);
			if (ret != 0) {
				throw RenderError("the effect failed to process audio (code " + std::to_string(ret) + ")");
			}
			const double dt = double(n) / rate;
			_host.advance_clock(dt);
			played += dt;
			idle_acc += dt;
			if (idle_acc >= idle_period) {
				idle_acc -= idle_period;
				idle();
				_host.clear_control_log();
			}
			pos += n;
		}
		_host.advance_clock(std::max(0.0, pre_roll - played));
		idle();
	}

	rizihost::BundleHost& use_host() { return _host; }
	rizihost::HostInstance& use_inst() { return *_inst; }

private:
	rizihost::BundleHost _host;
	rizihost::HostInstance* _inst = nullptr;
	OSType _maker = 0;
	int32_t _version = 0;
};

inline rizi::BankManager load_bank(const RenderOptions& opt)
{
	rizi::BankManager bank;
	if (!opt._bank_path.empty()) {
		// Read as the plug-in reads its host's bank chunk: the effect converts the bank it takes.
		const int ret = rizi::QvpbFileOp::load_bank(opt._bank_path.c_str(), bank, nullptr, false);
		if (ret != 0) {
			throw RenderError("preset-bank file " + in_quotes(opt._bank_path) + " " + bank_code_text(ret));
		}
	} else {
		void* data = nullptr;
		int32_t size = 0;
		try {
			sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", "static_presets");
		} catch (const std::exception&) {
			data = nullptr;
		}
		if (data == nullptr || size <= 0) {
			throw RenderError("the factory bank is missing from the plug-in bundle");
		}
		const int ret = rizi::QvpbFileOp::load_bank_mem(data, size, bank, nullptr, false);
		if (ret != 0) {
			throw RenderError("the factory bank of the plug-in bundle " + bank_code_text(ret));
		}
	}
	if (bank.get_nbr_prog() <= 0) {
		throw RenderError(opt._bank_path.empty() ? std::string("the factory bank holds no program")
		                                         : "preset-bank file " + in_quotes(opt._bank_path) + " holds no program");
	}
	return bank;
}

inline std::string bank_name(const RenderOptions& opt)
{
	return opt._bank_path.empty() ? std::string("the factory bank")
	                              : "preset-bank file " + in_quotes(opt._bank_path);
}

inline std::string program_refused_text(const rizi::BankManager& bank, int index, const RenderOptions& opt)
{
	return "program " + std::to_string(index) + " " + in_quotes(bank[index].get_name()) + " of "
	       + bank_name(opt) + " is of a version this Vortigan cannot read";
}

// Where the programs (params false) or the parameters are listed, for a refusal to point to:
// the renderer's own listing, or, from the editor, which lists nothing, the renderer's with the
// options that give the same bank (and, for the parameters, the same program or state).
inline std::string see_listing(const RenderOptions& opt, bool params)
{
	const std::string listing = params ? "--list-params" : "--list-programs";
	if (opt._tool == Tool::RENDER) {
		return "see " + listing;
	}
	std::string see = "see vortigan-render " + listing;
	if (!opt._bundle.empty()) {
		see += " --bundle " + in_quotes(opt._bundle);
	}
	if (!opt._bank_path.empty()) {
		see += " --bank " + in_quotes(opt._bank_path);
	}
	if (params && !opt._program.empty()) {
		see += " -p " + in_quotes(opt._program);
	}
	if (params && !opt._load_state.empty()) {
		see += " --load-state " + in_quotes(opt._load_state);
	}
	return see;
}

inline int find_program(const rizi::BankManager& bank, const std::string& key, const std::string& see)
{
	if (key.empty()) {
		return 0;
	}
	char* end = nullptr;
	errno = 0;
	const long n = std::strtol(key.c_str(), &end, 10);
	if (end != key.c_str() && *end == '\0') {
		if (errno != 0 || n < 0 || n >= bank.get_nbr_prog()) {
			throw RenderError("program " + key + " does not exist; the bank has "
			                  + std::to_string(bank.get_nbr_prog()) + " programs (0 to "
			                  + std::to_string(bank.get_nbr_prog() - 1) + ")");
		}
		return int(n);
	}
	const std::string want = lower(trim(key));
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		if (lower(trim(bank[i].get_name())) == want) {
			return i;
		}
	}
	throw RenderError("no program named \"" + key + "\" in the bank (" + see + ")");
}

// Denormal numbers are flushed while the effect runs, as audio hosts do.
class FlushDenormals {
public:
	FlushDenormals()
	: _old(_mm_getcsr())
	{
		_mm_setcsr(_old | 0x8040u);
	}
	~FlushDenormals() { _mm_setcsr(_old); }
private:
	unsigned int _old;
};

// A bank is taken when some of its programs are usable; the host starts on program 0, then the
// chosen one is applied: both must be readable.
inline void check_programs(Instance& inst, const rizi::BankManager& bank, int prog_index, const RenderOptions& opt)
{
	for (const int i : {0, prog_index}) {
		rizi::ProgramSlot prog(bank[i]);
		rizi::BankConverterInterface* conv = inst.use_dsp().get_converter();
		if (conv != nullptr && !conv->convert_prog(prog)) {
			throw RenderError(program_refused_text(bank, i, opt));
		}
	}
}

// The state the options ask for (the bank's program, a saved state, value texts, High
// Quality), made in the renderer's own copy of the effect, started at fs with nbr_chn channels.
inline std::vector<uint8_t> prepare_state(Instance& inst, const rizi::BankManager& bank, int prog_index,
                                          const RenderOptions& opt, float fs, int nbr_chn,
                                          const std::vector<uint8_t>& state_in)
{
	try {
		inst.start(fs, nbr_chn, bank);
	} catch (const RenderError&) {
		throw;
	} catch (const std::exception&) {
		throw RenderError(program_refused_text(bank, 0, opt));
	}
	try {
		inst.apply_program(bank[prog_index]);
	} catch (const std::exception&) {
		throw RenderError(program_refused_text(bank, prog_index, opt));
	}
	inst.use_dsp().set_program_name(bank[prog_index].get_name());
	if (!opt._load_state.empty()) {
		inst.load_state(state_in, opt._load_state);
	}
	for (const std::string& s : opt._set_list) {
		inst.set_param_text(s, see_listing(opt, true));
	}
	if (opt._hq) {
		inst.set_high_quality(true);
	}
	return inst.save_state();
}

}  // namespace render
