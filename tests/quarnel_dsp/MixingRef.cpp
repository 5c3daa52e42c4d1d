/*
 * Models the block mixing operations in plain loops, so that a kernel's output can be compared
 * with it bit by bit. randomise() fills a context from a seed; the context can then be copied, one
 * copy going to invoke() with the routine and the other to reference(), and same_as() and diff()
 * compare the two memories. reference() first tries the names that have a loop of their own, then
 * splits off the gain suffix and picks a loop by the stem. As the comparison is exact, the order
 * of float operations in ramps and sums is part of the model.
 */
#include "MixingRef.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace mixref {

Ctx::Ctx()
{
	memset(_mem, 0, sizeof(_mem));
	link();
}

Ctx::Ctx(const Ctx& other)
{
	*this = other;
}

Ctx& Ctx::operator=(const Ctx& other)
{
	memcpy(_mem, other._mem, sizeof(_mem));
	n = other.n;
	memcpy(g, other.g, sizeof(g));
	lv[0] = other.lv[0];
	lv[1] = other.lv[1];
	memcpy(i, other.i, sizeof(i));
	// Same buffer roles, aliases included, over this object's memory.
	for (int k = 0; k < NBR_BUF; ++k) {
		// Turns each pointer into a row number of the other object and back into a pointer here;
		// copied as they are, the pointers would leave this object working on the other's memory.
		// If other.d[1] is row 4, the offset 2560 / 640 gives 4 and the alias is kept. The
		// pointers must lie in other._mem, and one inside a row falls back to the row's start.
		d[k] = _mem[(other.d[k] - &other._mem[0][0]) / BUF_LEN];
		s[k] = _mem[(other.s[k] - &other._mem[0][0]) / BUF_LEN];
	}
	return *this;
}

// Gives d rows 0 to 3 and s rows 4 to 7, with no aliases.
void Ctx::link()
{
	for (int k = 0; k < NBR_BUF; ++k) {
		d[k] = _mem[k];
		s[k] = _mem[NBR_BUF + k];
	}
}

// Compares bits over all eight rows, so 0.0f and -0.0f differ, and a write to a source or past the
// last sample shows up as well. The arguments n, g, lv and i are left out.
bool Ctx::same_as(const Ctx& other) const
{
	return (memcmp(_mem, other._mem, sizeof(_mem)) == 0);
}

// Stops at the first differing sample. Buffers 0 to 3 are the rows link() gives to d, 4 to 7 those
// of s; nine digits tell any two different floats apart.
std::string Ctx::diff(const Ctx& other) const
{
	std::ostringstream os;
	os.precision(9);
	for (int b = 0; b < NBR_BUF * 2; ++b) {
		for (int k = 0; k < BUF_LEN; ++k) {
			if (memcmp(&_mem[b][k], &other._mem[b][k], sizeof(float)) != 0) {
				os << "buffer " << b << " [" << k << "]: " << _mem[b][k]
				   << " vs expected " << other._mem[b][k];
				return os.str();
			}
		}
	}
	return "no difference";
}

bool Entry::is_null() const
{
	return std::visit([](auto f) { return f == nullptr; }, op);
}

namespace {

// std::visit needs an overload for each routine type in AnyOp, so the two lists have to grow
// together. Operands come from the front of each array: two destinations and one gain, for
// instance, are d[0], d[1] and g[0].
struct Invoker {
	Ctx& c;
	void operator()(Ops::D f) const { f(c.d[0], c.n); }
	void operator()(Ops::DV f) const { f(c.d[0], c.n, c.g[0]); }
	void operator()(Ops::DVV f) const { f(c.d[0], c.n, c.g[0], c.g[1]); }
	void operator()(Ops::DII f) const { f(c.d[0], c.n, c.i[0], c.i[1]); }
	void operator()(Ops::DD f) const { f(c.d[0], c.d[1], c.n); }
	void operator()(Ops::DDV f) const { f(c.d[0], c.d[1], c.n, c.g[0]); }
	void operator()(Ops::DDVV f) const { f(c.d[0], c.d[1], c.n, c.g[0], c.g[1]); }
	void operator()(Ops::DS f) const { f(c.d[0], c.s[0], c.n); }
	void operator()(Ops::DSV f) const { f(c.d[0], c.s[0], c.n, c.g[0]); }
	void operator()(Ops::DSVV f) const { f(c.d[0], c.s[0], c.n, c.g[0], c.g[1]); }
	void operator()(Ops::DSI f) const { f(c.d[0], c.s[0], c.n, c.i[0]); }
	void operator()(Ops::DSIII f) const { f(c.d[0], c.s[0], c.n, c.i[0], c.i[1], c.i[2]); }
	void operator()(Ops::DSS f) const { f(c.d[0], c.s[0], c.s[1], c.n); }
	void operator()(Ops::DSSV f) const { f(c.d[0], c.s[0], c.s[1], c.n, c.g[0]); }
	void operator()(Ops::DSSVV f) const { f(c.d[0], c.s[0], c.s[1], c.n, c.g[0], c.g[1]); }
	void operator()(Ops::DSSSS f) const { f(c.d[0], c.s[0], c.s[1], c.s[2], c.s[3], c.n); }
	void operator()(Ops::DDS f) const { f(c.d[0], c.d[1], c.s[0], c.n); }
	void operator()(Ops::DDSV f) const { f(c.d[0], c.d[1], c.s[0], c.n, c.g[0]); }
	void operator()(Ops::DDSVV f) const { f(c.d[0], c.d[1], c.s[0], c.n, c.g[0], c.g[1]); }
	void operator()(Ops::DDSVVVV f) const { f(c.d[0], c.d[1], c.s[0], c.n, c.g[0], c.g[1], c.g[2], c.g[3]); }
	void operator()(Ops::DDSS f) const { f(c.d[0], c.d[1], c.s[0], c.s[1], c.n); }
	void operator()(Ops::DDSSV f) const { f(c.d[0], c.d[1], c.s[0], c.s[1], c.n, c.g[0]); }
	void operator()(Ops::DDSSVV f) const { f(c.d[0], c.d[1], c.s[0], c.s[1], c.n, c.g[0], c.g[1]); }
	void operator()(Ops::DDSSL f) const { f(c.d[0], c.d[1], c.s[0], c.s[1], c.n, c.lv[0]); }
	void operator()(Ops::DDSSLL f) const { f(c.d[0], c.d[1], c.s[0], c.s[1], c.n, c.lv[0], c.lv[1]); }
	void operator()(Ops::DDDDS f) const { f(c.d[0], c.d[1], c.d[2], c.d[3], c.s[0], c.n); }
};

enum class Form { NONE,
	              V,
	              VLR,
	              VLRAUTO };

// How a ramp finds its step: one gain divides by n; spread and matrix ramps multiply
// by 1 / n, except that the vector spread ramp divides in its groups.
enum class StepKind { DIV,
	                  SPREAD,
	                  MAT };

// The two forms can differ in the last bit, as 1 / n is rounded before it is multiplied. n must
// not be 0.
float step_of(float b, float e, int32_t n, bool div)
{
	return div ? (e - b) / float(n) : (e - b) * (1.0f / float(n));
}

// Lists the gain of each sample. With VECT, n = 10, b = 0 and e = 10, two groups start from lanes
// 0, 1, 2, 3, grow by 4 and end with 8 reached; the tail of 2 then takes a new step, (10 - 8) / 2
// = 1, and gives 8 and 9. The ramp thus stops one step short of e.
std::vector<float> ramp(float b, float e, int32_t n, Arith arith, StepKind kind)
{
	std::vector<float> out(size_t(n > 0 ? n : 0));
	if (n <= 0) {
		return out;
	}
	const int32_t ng = (arith == Arith::VECT) ? (n / 4) : 0;
	float reached = b;
	if (ng > 0) {
		const float step = step_of(b, e, n, kind != StepKind::MAT);
		float lane[4];
		for (int k = 0; k < 4; ++k) {
			lane[k] = b + float(k) * step;
		}
		const float adv = step * 4.0f;
		// Lanes grow by repeated addition; working out b + index * step instead would round
		// differently. After the last group lane 0 holds the gain of sample 4 * ng, where the tail
		// starts.
		for (int32_t j = 0; j < ng; ++j) {
			for (int k = 0; k < 4; ++k) {
				out[size_t(4 * j + k)] = lane[k];
				lane[k] += adv;
			}
		}
		reached = lane[0];
	}
	const int32_t rem = n - 4 * ng;
	if (rem > 0) {
		const float step = step_of(reached, e, rem, kind == StepKind::DIV);
		float g = reached;
		for (int32_t t = 0; t < rem; ++t) {
			out[size_t(4 * ng + t)] = g;
			g += step;
		}
	}
	return out;
}

std::vector<float> constant(float v, int32_t n)
{
	return std::vector<float>(size_t(n > 0 ? n : 0), v);
}

// The gain sequences of a set of gains ramped together (one, the spread pair or the
// four matrix fields); _vlrauto keeps them constant only when every pair is equal.
std::vector<std::vector<float>> gains(Form form, const std::vector<float>& beg,
                                      const std::vector<float>& end, int32_t n,
                                      Arith arith, StepKind kind)
{
	std::vector<std::vector<float>> out;
	bool cst = (form == Form::V);
	if (form == Form::VLRAUTO) {
		cst = true;
		for (size_t k = 0; k < beg.size(); ++k) {
			cst = cst && (end[k] == beg[k]);
		}
	}
	for (size_t k = 0; k < beg.size(); ++k) {
		out.push_back(cst ? constant(beg[k], n) : ramp(beg[k], end[k], n, arith, kind));
	}
	return out;
}

bool starts_with(const std::string& s, const std::string& p)
{
	return s.compare(0, p.size(), p) == 0;
}

// Splits "copy_2i_1_vlr" into the stem "copy_2i_1" and the gain form.
Form split_form(const std::string& name, std::string& stem)
{
	static const char* const sfx[] = {"_vlrauto", "_vlr", "_v"};
	static const Form forms[] = {Form::VLRAUTO, Form::VLR, Form::V};
	for (int k = 0; k < 3; ++k) {
		const std::string s = sfx[k];
		if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
			stem = name.substr(0, name.size() - s.size());
			return forms[k];
		}
	}
	stem = name;
	return Form::NONE;
}

// Computes the operations whose whole name selects the loop. For any other name it returns false
// with c untouched, which sends reference() on to the stems.
bool special(Ctx& c, const std::string& name, Arith arith)
{
	const int32_t n = c.n;
	float* d0 = c.d[0];
	float* d1 = c.d[1];
	const float* s0 = c.s[0];
	const float* s1 = c.s[1];
	if (name == "copy_4_4i") {
		// The interleaved side holds 4 * n samples, so n may go up to 640 / 4 = 160.
		for (int32_t k = 0; k < n; ++k)
			for (int j = 0; j < 4; ++j)
				d0[4 * k + j] = c.s[j][k];
	} else if (name == "copy_4i_4") {
		for (int32_t k = 0; k < n; ++k)
			for (int j = 0; j < 4; ++j)
				c.d[j][k] = s0[4 * k + j];
	} else if (name == "copy_2_4i2") {
		for (int32_t k = 0; k < n; ++k) {
			d0[4 * k] = s0[k];
			d0[4 * k + 1] = s1[k];
		}
	} else if (name == "copy_4i2_2") {
		for (int32_t k = 0; k < n; ++k) {
			d0[k] = s0[4 * k];
			d1[k] = s0[4 * k + 1];
		}
	} else if (name == "copy_1_ni1") {
		for (int32_t k = 0; k < n; ++k)
			d0[c.i[0] * k] = s0[k];
	} else if (name == "copy_ni1_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = s0[c.i[0] * k];
	} else if (name == "copy_nip_mip") {
		// Strides are i[0] for the destination and i[1] for the source, with i[2] channels copied.
		// With 3, 2 and 2, frame 1 moves s0[2] and s0[3] to d0[3] and d0[4] and leaves d0[5]
		// alone.
		for (int32_t k = 0; k < n; ++k)
			for (int j = 0; j < c.i[2]; ++j)
				d0[c.i[0] * k + j] = s0[c.i[1] * k + j];
	} else if (name == "mult_1_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = s0[k] * s1[k];
	} else if (name == "mult_ip_1_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] *= s0[k];
	} else if (name == "mult_ip_1_2") {
		for (int32_t k = 0; k < n; ++k) {
			d0[k] *= s0[k];
			d1[k] *= s0[k];
		}
	} else if (name == "mult_ip_2_2") {
		for (int32_t k = 0; k < n; ++k) {
			d0[k] *= s0[k];
			d1[k] *= s1[k];
		}
	} else if (name == "clear") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = 0.0f;
	} else if (name == "clear_nim") {
		// Frames are i[0] + i[1] long and only their first i[0] samples are cleared: with 2 and 3,
		// frame 1 clears d0[5] and d0[6] and keeps d0[7] to d0[9].
		for (int32_t k = 0; k < n; ++k)
			for (int j = 0; j < c.i[0]; ++j)
				d0[(c.i[0] + c.i[1]) * k + j] = 0.0f;
	} else if (name == "fill") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = c.g[0];
	} else if (name == "fill_lr" || name == "fill_lrauto") {
		// These two names lack the "_v" that split_form() looks for, so the gain form is chosen
		// here.
		const Form form = (name == "fill_lr") ? Form::VLR : Form::VLRAUTO;
		const auto gs = gains(form, {c.g[0]}, {c.g[1]}, n, arith, StepKind::DIV);
		for (int32_t k = 0; k < n; ++k)
			d0[k] = gs[0][size_t(k)];
	} else if (name == "add_cst_1_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] += c.g[0];
	} else if (name == "add_cst_1_2") {
		for (int32_t k = 0; k < n; ++k) {
			d0[k] += c.g[0];
			d1[k] += c.g[0];
		}
	} else if (name == "linop_cst_1_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = s0[k] * c.g[0] + c.g[1];
	} else if (name == "linop_cst_ip_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = d0[k] * c.g[0] + c.g[1];
	} else if (name == "add_sub_ip_2_2") {
		for (int32_t k = 0; k < n; ++k) {
			// Both inputs are read before either is written, as the difference still needs the old
			// d0[k].
			const float a = d0[k];
			const float b = d1[k];
			d0[k] = a + b;
			d1[k] = a - b;
		}
	} else {
		return false;
	}
	return true;
}

}  // namespace

void invoke(const AnyOp& op, Ctx& c)
{
	std::visit(Invoker{c}, op);
}

void reference(const std::string& name, Ctx& c, Arith arith)
{
	if (special(c, name, arith)) {
		return;
	}

	std::string stem;
	const Form form = split_form(name, stem);
	const int32_t n = c.n;
	const bool mix = starts_with(stem, "mix_");
	float* d0 = c.d[0];
	float* d1 = c.d[1];
	const float* s0 = c.s[0];
	const float* s1 = c.s[1];
	auto put = [mix](float& d, float x) { d = mix ? x + d : x; };

	if (stem == "copy_spread_1_2" || stem == "mix_spread_1_2") {
		const bool v = (form == Form::V);
		const auto gs = gains(form, {c.g[0], c.g[1]}, {v ? c.g[0] : c.g[2], v ? c.g[1] : c.g[3]},
		                      n, arith, StepKind::SPREAD);
		for (int32_t k = 0; k < n; ++k) {
			// Read once before the writes, so the second output stays right when d[0] and s[0] are
			// the same buffer.
			const float x = s0[k];
			put(d0[k], x * gs[0][size_t(k)]);
			put(d1[k], x * gs[1][size_t(k)]);
		}
		return;
	}
	if (stem == "copy_mat_2_2" || stem == "mix_mat_2_2") {
		const Level& b = c.lv[0];
		const Level& e = (form == Form::V) ? c.lv[0] : c.lv[1];
		const auto gs = gains(form,
		                      {b.left_to_left, b.left_to_right, b.right_to_left, b.right_to_right},
		                      {e.left_to_left, e.left_to_right, e.right_to_left, e.right_to_right},
		                      n, arith, StepKind::MAT);
		for (int32_t k = 0; k < n; ++k) {
			const float a = s0[k];
			const float bb = s1[k];
			const size_t i = size_t(k);
			// gs follows the order of the lists above: 0 and 2 feed the left output, 1 and 3 the
			// right.
			put(d0[k], a * gs[0][i] + bb * gs[2][i]);
			put(d1[k], a * gs[1][i] + bb * gs[3][i]);
		}
		return;
	}

	std::vector<float> g;
	// Without a gain suffix g stays empty, and apply() hands the sample through with no
	// multiplication.
	if (form != Form::NONE) {
		const float e = (form == Form::V) ? c.g[0] : c.g[1];
		g = gains(form, {c.g[0]}, {e}, n, arith, StepKind::DIV)[0];
	}
	auto apply = [&g](float x, int32_t k) { return g.empty() ? x : x * g[size_t(k)]; };
	// The vector kernels add the two sources of mix_2_1 to the destination in turn.
	const int32_t vect_end = (arith == Arith::VECT) ? (n & ~3) : 0;

	if (stem == "scale_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = apply(d0[k], k);
	} else if (stem == "scale_2") {
		for (int32_t k = 0; k < n; ++k) {
			d0[k] = apply(d0[k], k);
			d1[k] = apply(d1[k], k);
		}
	} else if (stem == "copy_xfade_2_1") {
		for (int32_t k = 0; k < n; ++k)
			d0[k] = s0[k] + apply(s1[k] - s0[k], k);
	} else if (stem == "copy_1_1" || stem == "mix_1_1") {
		for (int32_t k = 0; k < n; ++k)
			put(d0[k], apply(s0[k], k));
	} else if (stem == "copy_1_2" || stem == "mix_1_2") {
		for (int32_t k = 0; k < n; ++k) {
			const float x = apply(s0[k], k);
			put(d0[k], x);
			put(d1[k], x);
		}
	} else if (stem == "copy_2_1" || stem == "mix_2_1") {
		for (int32_t k = 0; k < n; ++k) {
			// With n = 10 in VECT, mix samples 0 to 7 add the two scaled sources one after the
			// other, while 8 and 9 scale the sum of the sources and then add it, as PLAIN does
			// throughout. The two ways can round differently.
			if (mix && k < vect_end)
				d0[k] = (d0[k] + apply(s0[k], k)) + apply(s1[k], k);
			else
				put(d0[k], apply(s0[k] + s1[k], k));
		}
	} else if (stem == "copy_2_2" || stem == "mix_2_2") {
		for (int32_t k = 0; k < n; ++k) {
			put(d0[k], apply(s0[k], k));
			put(d1[k], apply(s1[k], k));
		}
	} else if (stem == "copy_1_2i" || stem == "mix_1_2i") {
		for (int32_t k = 0; k < n; ++k) {
			const float x = apply(s0[k], k);
			put(d0[2 * k], x);
			put(d0[2 * k + 1], x);
		}
	} else if (stem == "copy_2_2i" || stem == "mix_2_2i") {
		for (int32_t k = 0; k < n; ++k) {
			put(d0[2 * k], apply(s0[k], k));
			put(d0[2 * k + 1], apply(s1[k], k));
		}
	} else if (stem == "copy_2i_1" || stem == "mix_2i_1") {
		for (int32_t k = 0; k < n; ++k)
			put(d0[k], apply(s0[2 * k] + s0[2 * k + 1], k));
	} else if (stem == "copy_2i_2" || stem == "mix_2i_2") {
		for (int32_t k = 0; k < n; ++k) {
			put(d0[k], apply(s0[2 * k], k));
			put(d1[k], apply(s0[2 * k + 1], k));
		}
	} else {
		throw std::logic_error("no reference for " + name);
	}
}

// Draws everything from one generator in a fixed order, so equal arguments give equal values, and
// an extra draw shifts those after it. n is stored unchecked: with a stride of 5 in copy_1_ni1,
// sample 127 lands at 635, so n may not exceed 128 there.
void randomise(const std::string& name, Ctx& c, uint32_t seed, int32_t n)
{
	std::mt19937 rng(seed);
	std::uniform_real_distribution<float> val(-1.0f, 1.0f);
	std::uniform_real_distribution<float> gain(-2.0f, 2.0f);
	for (int b = 0; b < NBR_BUF; ++b) {
		for (int k = 0; k < BUF_LEN; ++k) {
			c.d[b][k] = val(rng);
			c.s[b][k] = val(rng);
		}
	}
	c.n = n;
	for (float& x : c.g) {
		x = gain(rng);
	}
	for (Level& l : c.lv) {
		l.left_to_left = gain(rng);
		l.left_to_right = gain(rng);
		l.right_to_left = gain(rng);
		l.right_to_right = gain(rng);
	}
	// Half of the _vlrauto calls get equal ends.
	if (name.find("lrauto") != std::string::npos && (rng() & 1) != 0) {
		// A spread ramp runs from g[0], g[1] to g[2], g[3], a single gain from g[0] to g[1], so
		// different entries are made equal. The levels are copied in both cases, which covers the
		// matrix operations.
		if (name.find("spread") != std::string::npos) {
			c.g[2] = c.g[0];
			c.g[3] = c.g[1];
		} else {
			c.g[1] = c.g[0];
		}
		c.lv[1] = c.lv[0];
	}
	// Both ends are included: pick(1, 5) adds 0 to 4 to 1.
	auto pick = [&rng](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
	if (name == "copy_1_ni1" || name == "copy_ni1_1") {
		c.i[0] = pick(1, 5);
	} else if (name == "copy_nip_mip") {
		c.i[0] = pick(1, 6);
		c.i[1] = pick(1, 6);
		// No more channels than the smaller stride, or one frame would run into the next.
		c.i[2] = pick(1, std::min(c.i[0], c.i[1]));
	} else if (name == "clear_nim") {
		c.i[0] = pick(1, 4);
		c.i[1] = pick(0, 3);
	}
}

}  // namespace mixref
