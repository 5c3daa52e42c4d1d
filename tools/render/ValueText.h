// Parameter value texts as the renderer reads and prints them: a value as --list-params shows it
// (with its unit), the words a parameter with named choices takes, and a text read completely, every
// number and word of it the value's own, or refused saying why.
#pragma once

#include "effect/disto/DistType.h"
#include "effect/dsp/ParamBand.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "tools/render/RenderOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace render {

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

}  // namespace render
