// Every block mixing routine of every family against the reference model, then the
// rules the families promise: ramps, sums, aliasing, vector ramps and tails.
#include "MixingRef.h"

#include "lib/dsp/BasicMixing.h"
#include "lib/quarnel/archi/CpuId.h"
#include "lib/quarnel/archi/Vect128MemOpAlign.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/quarnel/dsp/BasicMixingFpu.h"
#include "lib/quarnel/dsp/BasicMixingSse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>
#include <set>

using namespace mixref;
using quarnel::dsp::BasicMixingFpu;
// The tests that call this variant directly pass it alignas(16) buffers, since it is built on the
// aligned form of the vector memory operations. A new direct call needs the same alignment.
typedef quarnel::dsp::BasicMixingSse<quarnel::archi::Vect128MemOpAlign> Sse;

namespace {

// dsp::BasicMixing has a subset of the operations: an entry whose routine is missing
// stays null.
#define MIXTEST_DETECT(name, Type, Kind) \
	template <class T> \
	auto detect_##name(int)->decltype(Ops::Type(&T::name)) \
	{ \
		return &T::name; \
	} \
	template <class T> \
	Ops::Type detect_##name(...) \
	{ \
		return nullptr; \
	}
// The argument 0 makes the int overload the better match. When T has no routine of that name, or
// none that converts to the listed pointer type, that overload drops out by substitution failure
// and the variadic one returns null. A routine with a changed signature therefore counts as
// missing rather than breaking the build.
QUARNEL_DSP_MIXING_OPS(MIXTEST_DETECT)
#undef MIXTEST_DETECT

std::vector<Entry> fpu_entries()
{
	std::vector<Entry> v;
#define MIXTEST_ADD(name, Type, Kind) v.push_back({#name, AnyOp(Ops::Type(&BasicMixingFpu::name))});
	QUARNEL_DSP_MIXING_OPS(MIXTEST_ADD)
#undef MIXTEST_ADD
	return v;
}

std::vector<Entry> sse_entries()
{
	std::vector<Entry> v;
// The Kind column is pasted onto MIXTEST_ADD_, so V and T rows add an entry while N rows expand to
// nothing. The vector class is then not asked for the N routines at all, which is why this list
// holds 102 entries and the plain one 106.
#define MIXTEST_ADD_V(name, Type) v.push_back({#name, AnyOp(Ops::Type(&Sse::name))});
#define MIXTEST_ADD_T MIXTEST_ADD_V
#define MIXTEST_ADD_N(name, Type)
#define MIXTEST_ADD(name, Type, Kind) MIXTEST_ADD_##Kind(name, Type)
	QUARNEL_DSP_MIXING_OPS(MIXTEST_ADD)
#undef MIXTEST_ADD
#undef MIXTEST_ADD_N
#undef MIXTEST_ADD_T
#undef MIXTEST_ADD_V
	return v;
}

std::vector<Entry> plain_dsp_entries()
{
	std::vector<Entry> v;
#define MIXTEST_ADD(name, Type, Kind) v.push_back({#name, AnyOp(detect_##name<dsp::BasicMixing>(0))});
	QUARNEL_DSP_MIXING_OPS(MIXTEST_ADD)
#undef MIXTEST_ADD
	return v;
}

std::vector<Entry> table_entries()
{
	std::vector<Entry> v;
// No address is taken here: the entry's present value goes into the list. The test therefore calls
// setup() before it builds this list or the aligned one.
#define MIXTEST_ADD(name, Type, Kind) v.push_back({#name, AnyOp(quarnel::dsp::BasicMixing::name)});
	QUARNEL_DSP_MIXING_OPS(MIXTEST_ADD)
#undef MIXTEST_ADD
	return v;
}

std::vector<Entry> align_entries()
{
	std::vector<Entry> v;
#define MIXTEST_ADD(name, Type, Kind) v.push_back({#name, AnyOp(quarnel::dsp::BasicMixingAlign::name)});
	QUARNEL_DSP_MIXING_OPS(MIXTEST_ADD)
#undef MIXTEST_ADD
	return v;
}

bool is_vect_op(const std::string& name)
{
	// These four routines are held to the plain arithmetic even in the aligned table on a machine
	// with SSE. They match the gap between the 106 plain and 102 vector entries.
	static const std::set<std::string> nchn = {"copy_1_ni1", "copy_ni1_1", "copy_nip_mip", "clear_nim"};
	return nchn.count(name) == 0;
}

// Short blocks, odd lengths and lengths with and without a tail after the groups.
const std::vector<int32_t> lengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16, 31, 33, 61, 64, 67};

// Runs every non-null entry on random data for every length and compares all buffers,
// bit for bit, with the reference. Returns the number of entries run.
int check_all(const std::vector<Entry>& list, const std::function<Arith(const std::string&)>& arith)
{
	int nbr_run = 0;
	// The seed starts from the same value in each call and moves on with every context, so a
	// failure can be reproduced by running the same list again.
	uint32_t seed = 1;
	for (const Entry& e : list) {
		if (e.is_null()) {
			// Null entries are skipped without being counted, so the returned number tells how
			// many routines exist. The callers compare it with a fixed count to notice a routine
			// that disappears.
			continue;
		}
		++nbr_run;
		// An entry that passes goes through 17 lengths times 3 repetitions, that is 51 random
		// contexts.
		for (int32_t n : lengths) {
			for (int rep = 0; rep < 3; ++rep) {
				Ctx in;
				randomise(e.name, in, seed++, n);
				// The routine and the reference each work on their own copy of the same input,
				// because both write into the context they get.
				Ctx got = in;
				invoke(e.op, got);
				Ctx exp = in;
				reference(e.name, exp, arith(e.name));
				if (!got.same_as(exp)) {
					ADD_FAILURE() << e.name << ", n = " << n << ": " << got.diff(exp);
					// Leaves both inner loops, so a broken routine reports one failure instead of
					// up to 51. It has already been counted, so the total does not change as well.
					goto next_entry;
				}
			}
		}
	next_entry:;
	}
	return nbr_run;
}

}  // namespace

TEST(BasicMixingFpu, EveryRoutineMatchesTheReference)
{
	EXPECT_EQ(106, check_all(fpu_entries(), [](const std::string&) { return Arith::PLAIN; }));
}

TEST(BasicMixingSse, EveryRoutineMatchesTheReferenceOfTheVectorArithmetic)
{
	EXPECT_EQ(102, check_all(sse_entries(), [](const std::string&) { return Arith::VECT; }));
}

TEST(DspBasicMixing, HasItsOperationsAndMatchesTheReference)
{
	const auto list = plain_dsp_entries();
	std::set<std::string> missing;
	for (const Entry& e : list) {
		if (e.is_null()) {
			missing.insert(e.name);
		}
	}
	const std::set<std::string> expected_missing = {
		"mult_1_1", "clear_nim", "linop_cst_1_1", "linop_cst_ip_1", "copy_4_4i", "copy_4i_4",
		"copy_2_4i2", "copy_4i2_2", "copy_1_ni1", "copy_ni1_1", "copy_nip_mip"};
	EXPECT_EQ(expected_missing, missing);
	// The 106 listed operations less the 11 missing names leave 95 to run.
	EXPECT_EQ(95, check_all(list, [](const std::string&) { return Arith::PLAIN; }));
}

TEST(BasicMixingTables, EveryEntryMatchesTheReferenceAfterSetUp)
{
	quarnel::dsp::BasicMixingAlign::setup();
	// These are fatal assertions because the lists below call through the tables; without a
	// completed set-up there would be nothing valid to call.
	ASSERT_TRUE(quarnel::dsp::BasicMixing::is_ready());
	ASSERT_TRUE(quarnel::dsp::BasicMixingAlign::is_ready());
	const bool sse = quarnel::archi::CpuId::use_instance()._sse_flag;

	EXPECT_EQ(106, check_all(table_entries(), [](const std::string&) { return Arith::PLAIN; }));
	// The aligned table's expected arithmetic depends on the processor: vector rounding where SSE
	// is present and the operation has a vector form, plain rounding otherwise. The other table is
	// expected to give plain results on every machine.
	EXPECT_EQ(106, check_all(align_entries(), [sse](const std::string& name) {
				  return (sse && is_vect_op(name)) ? Arith::VECT : Arith::PLAIN;
			  }));
}

TEST(BasicMixingSse, AgreesWithThePlainKernelsUpToRounding)
{
	const auto plain = fpu_entries();
	const auto vect = sse_entries();
	for (const Entry& v : vect) {
		// Entries are paired by name, not by index, because the vector list leaves out some rows
		// and its positions drift from those of the plain list.
		const auto p = std::find_if(plain.begin(), plain.end(), [&v](const Entry& e) { return e.name == v.name; });
		ASSERT_NE(plain.end(), p);
		// With groups of four frames, 5 is one group and a tail of one, 64 is whole groups, and 67
		// leaves a tail of three.
		for (int32_t n : {5, 64, 67}) {
			Ctx in;
			randomise(v.name, in, 7u + uint32_t(n), n);
			Ctx a = in;
			Ctx b = in;
			invoke(v.op, a);
			invoke(p->op, b);
			for (int buf = 0; buf < NBR_BUF; ++buf) {
				for (int k = 0; k < BUF_LEN; ++k) {
					ASSERT_NEAR(b.d[buf][k], a.d[buf][k], 1e-4f) << v.name << " n = " << n << " [" << k << "]";
				}
			}
		}
	}
}

// Ramps

TEST(BasicMixingRamps, StartAtBeginAndStopOneStepShortOfEnd)
{
	float b[4] = {1, 1, 1, 1};
	// The step is (1 - 0) / 4 = 0.25, giving gains 0, 0.25, 0.5 and 0.75. The end gain is left for
	// the first frame of the next block, so consecutive ramps join without repeating a value.
	BasicMixingFpu::scale_1_vlr(b, 4, 0, 1);
	EXPECT_EQ(0.0f, b[0]);
	EXPECT_EQ(0.25f, b[1]);
	EXPECT_EQ(0.5f, b[2]);
	EXPECT_EQ(0.75f, b[3]);

	BasicMixingFpu::fill_lr(b, 4, 1, 2);
	EXPECT_EQ(1.0f, b[0]);
	EXPECT_EQ(1.25f, b[1]);
	EXPECT_EQ(1.5f, b[2]);
	EXPECT_EQ(1.75f, b[3]);

	// n = 1: the single frame gets the begin gain.
	float x = 3;
	dsp::BasicMixing::scale_1_vlr(&x, 1, 0.5f, 7);
	EXPECT_EQ(1.5f, x);
}

TEST(BasicMixingRamps, OneGainDividesWhileSpreadAndMatrixMultiplyByTheReciprocal)
{
	float one[3] = {1, 1, 1};
	float g[3];
	BasicMixingFpu::fill_lr(g, 3, 0, 0.3f);
	// The step is the single division 0.3f / 3, which rounds to the float nearest 0.1. The exact
	// comparisons matter: changing the division to a multiplication by 1/3 would shift the result
	// by one unit in the last place.
	EXPECT_EQ(0.3f / 3.0f, g[1]);
	EXPECT_FLOAT_EQ(0.1f, g[1]);
	EXPECT_EQ(0.1f, g[1]);  // 0.100000001, the single nearest 0.1

	float l[3];
	float r[3];
	// Here 1/3 is rounded first and then multiplied by 0.3f. The two roundings add up and land on
	// the next float above 0.1, so the spread forms are not bit-identical to the one-gain forms.
	BasicMixingFpu::copy_spread_1_2_vlr(l, r, one, 3, 0, 0, 0.3f, 0.3f);
	EXPECT_EQ(std::nextafter(0.1f, 1.0f), l[1]);  // 0.100000009
	EXPECT_EQ(l[1], r[1]);

	quarnel::dsp::StereoLevel b0{0, 0, 0, 0};
	quarnel::dsp::StereoLevel e0{0.3f, 0, 0, 0};
	// The second source is silent and the other three levels stay at 0, so the left output is the
	// first level's ramp alone.
	float z[3] = {0, 0, 0};
	BasicMixingFpu::copy_mat_2_2_vlr(l, r, one, z, 3, b0, e0);
	EXPECT_EQ(std::nextafter(0.1f, 1.0f), l[1]);
}

TEST(BasicMixingRamps, AutoFormsPickTheConstantOrTheRampPath)
{
	alignas(16) float src[8] = {1, -2, 3, -4, 5, -6, 7, -8};
	alignas(16) float a[8];
	alignas(16) float b[8];

	BasicMixingFpu::copy_1_1_vlrauto(a, src, 8, 0.7f, 0.7f);
	BasicMixingFpu::copy_1_1_v(b, src, 8, 0.7f);
	// The comparison is on bits, not values: equal gains must give just what the constant form
	// gives, and different gains just what the ramp form gives.
	EXPECT_EQ(0, memcmp(a, b, sizeof(a)));

	BasicMixingFpu::copy_1_1_vlrauto(a, src, 8, 0.7f, 0.2f);
	BasicMixingFpu::copy_1_1_vlr(b, src, 8, 0.7f, 0.2f);
	EXPECT_EQ(0, memcmp(a, b, sizeof(a)));

	// A NaN end is not equal to the begin: the ramp runs and spreads the NaN (in the
	// vector kernel from the first lane on, whose gain is beg + 0 * step).
	const float nan = std::numeric_limits<float>::quiet_NaN();
	for (auto f : {&BasicMixingFpu::scale_1_vlrauto, &Sse::scale_1_vlrauto}) {
		alignas(16) float x[8] = {1, 1, 1, 1, 1, 1, 1, 1};
		f(x, 8, 0.5f, nan);
		EXPECT_TRUE(std::isnan(x[1]));
		EXPECT_TRUE(std::isnan(x[7]));
	}
	alignas(16) float y[2] = {1, 1};
	// In the plain kernel the first frame is scaled by the begin gain before the step is added, so
	// the NaN first shows in the second frame and y[0] is still 0.5.
	BasicMixingFpu::scale_1_vlrauto(y, 2, 0.5f, nan);
	EXPECT_EQ(0.5f, y[0]);
}

TEST(BasicMixingSse, RampTakesLaneOffsetsThenRecomputesTheTail)
{
	alignas(16) float x[8] = {1, 1, 1, 1, 1, 0, 0, 0};
	// The step is 1/5 = 0.2. The group takes the gains 0, 0.2, 0.4 and 0.6 as lane number times
	// step, and the tail frame gets 4 * 0.2. The expected values are written as products because
	// adding 0.2f repeatedly could round differently.
	Sse::scale_1_vlr(x, 5, 0, 1);
	EXPECT_EQ(0.0f, x[0]);
	EXPECT_EQ(1.0f * 0.2f, x[1]);
	EXPECT_EQ(2.0f * 0.2f, x[2]);
	EXPECT_EQ(3.0f * 0.2f, x[3]);
	EXPECT_EQ(4.0f * 0.2f, x[4]);  // the tail starts from the gain reached
	EXPECT_EQ(0.0f, x[5]);

	// Below four frames there is no group: the plain ramp, bit for bit.
	for (int32_t n = 1; n < 4; ++n) {
		alignas(16) float a[4] = {0.3f, -0.7f, 0.9f, 2};
		alignas(16) float b[4] = {0.3f, -0.7f, 0.9f, 2};
		Sse::scale_1_vlr(a, n, 0.1f, 0.9f);
		BasicMixingFpu::scale_1_vlr(b, n, 0.1f, 0.9f);
		EXPECT_EQ(0, memcmp(a, b, sizeof(a))) << n;
	}
}

// Layouts and constants

TEST(BasicMixingLayouts, SumsAreNotHalved)
{
	alignas(16) float one[4] = {1, 1, 1, 1};
	alignas(16) float inter[8] = {1, 1, 1, 1, 1, 1, 1, 1};
	alignas(16) float d[4];
	for (auto f : {&BasicMixingFpu::copy_2_1, &Sse::copy_2_1}) {
		// Two channels of ones must give 2, not 1: a caller that wants the average has to scale
		// the result.
		f(d, one, one, 4);
		EXPECT_EQ(2.0f, d[0]);
		EXPECT_EQ(2.0f, d[3]);
	}
	for (auto f : {&BasicMixingFpu::copy_2i_1, &Sse::copy_2i_1}) {
		f(d, inter, 4);
		EXPECT_EQ(2.0f, d[0]);
		EXPECT_EQ(2.0f, d[3]);
	}
}

TEST(BasicMixingLayouts, CrossFadeEnds)
{
	alignas(16) float s1[4] = {0.1f, -0.0f, 3, -7};
	alignas(16) float s2[4] = {5, 6, 0.3f, 8};
	alignas(16) float d[4];
	for (auto f : {&BasicMixingFpu::copy_xfade_2_1_v, &Sse::copy_xfade_2_1_v}) {
		// The result is s1 + gain * (s2 - s1). At gain 0 the second sample has -0 plus +0, which
		// is +0; EXPECT_EQ treats both zeros as equal.
		f(d, s1, s2, 4, 0);
		for (int k = 0; k < 4; ++k) {
			EXPECT_EQ(s1[k], d[k]);  // a negative zero may come out positive
		}
		f(d, s1, s2, 4, 1);
		for (int k = 0; k < 4; ++k) {
			// Gain 1 does not return s2 bit for bit. With s1 = 3 and s2 = 0.3 the difference is
			// rounded near 2.7, which loses low bits of 0.3, hence the second check with a
			// tolerance.
			EXPECT_EQ(s1[k] + (s2[k] - s1[k]), d[k]);
			EXPECT_NEAR(s2[k], d[k], 1e-6f);
		}
	}
}

TEST(BasicMixingLayouts, AddSubAndClearAndFill)
{
	alignas(16) float a[4] = {1, 1, 1, 1};
	alignas(16) float b[4] = {1, 1, 1, 1};
	// Both results come from the old values: a = 1 + 1 = 2 and b = 1 - 1 = 0. Storing a first and
	// then reading it back for b would give 1.
	dsp::BasicMixing::add_sub_ip_2_2(a, b, 4);
	EXPECT_EQ(2.0f, a[0]);
	EXPECT_EQ(0.0f, b[0]);

	for (auto fill : {&BasicMixingFpu::fill, &Sse::fill}) {
		alignas(16) float x[20];
		fill(x, 20, -0.0f);
		for (float v : x) {
			EXPECT_TRUE(v == 0 && std::signbit(v));
		}
	}
	for (auto clear : {&BasicMixingFpu::clear, &Sse::clear}) {
		alignas(16) float x[20];
		// Negative zeros make the clear visible: written elements turn into positive zeros, while
		// x[19], one past the requested 19, must keep its sign bit.
		std::fill(x, x + 20, -0.0f);
		clear(x, 19);
		for (int k = 0; k < 19; ++k) {
			EXPECT_TRUE(x[k] == 0 && !std::signbit(x[k]));
		}
		EXPECT_TRUE(std::signbit(x[19]));
	}
}

TEST(BasicMixingLayouts, FourChannelRoundTripAndPartialFrames)
{
	for (int32_t n : {1, 3, 4, 7, 12}) {
		alignas(16) float inter[64];
		for (int k = 0; k < 64; ++k) {
			// The values are all different and positive, so a swapped channel shows and none can
			// be mistaken for the -1 that marks untouched output.
			inter[k] = float(k) + 0.5f;
		}
		alignas(16) float c[4][16];
		alignas(16) float back[64];
		std::fill(back, back + 64, -1.0f);
		Sse::copy_4i_4(c[0], c[1], c[2], c[3], inter, n);
		Sse::copy_4_4i(back, c[0], c[1], c[2], c[3], n);
		EXPECT_EQ(0, memcmp(inter, back, sizeof(float) * size_t(4 * n))) << n;
		EXPECT_EQ(-1.0f, back[4 * n]);

		// Channels 2 and 3 of every frame stay as they were.
		for (auto f : {&BasicMixingFpu::copy_2_4i2, &Sse::copy_2_4i2}) {
			alignas(16) float frames[64];
			std::copy(inter, inter + 64, frames);
			// Channels 3 and 2 are passed in swapped order, so the written places differ from what
			// was there. The first frame goes from 0.5, 1.5, 2.5, 3.5 to 3.5, 2.5, 2.5, 3.5.
			f(frames, c[3], c[2], n);
			for (int32_t k = 0; k < n; ++k) {
				EXPECT_EQ(inter[4 * k + 3], frames[4 * k]);
				EXPECT_EQ(inter[4 * k + 2], frames[4 * k + 1]);
				EXPECT_EQ(inter[4 * k + 2], frames[4 * k + 2]);
				EXPECT_EQ(inter[4 * k + 3], frames[4 * k + 3]);
			}
		}
	}
}

// Aliasing: a destination may be the very buffer of a source of the same layout.

namespace {

typedef std::vector<std::pair<int, int>> Alias;  // (destination, source) pairs

// Gives the alias sets to try for an operation, each one a separate run. The gain suffix is cut
// first so that all gain forms share a rule: copy_xfade_2_1_v becomes copy_xfade_2_1 and may alias
// its destination with either source. A name in no group returns an empty list and is not run.
std::vector<Alias> alias_cases(const std::string& name, bool dsp_family)
{
	std::string stem = name;
	for (const char* sfx : {"_vlrauto", "_vlr", "_v"}) {
		const std::string s = sfx;
		if (stem.size() > s.size() && stem.compare(stem.size() - s.size(), s.size(), s) == 0) {
			stem.resize(stem.size() - s.size());
			break;
		}
	}
	const Alias d0s0 = {{0, 0}};
	const Alias d0s1 = {{0, 1}};
	const Alias d1s0 = {{1, 0}};
	const Alias straight = {{0, 0}, {1, 1}};
	const Alias crossed = {{0, 1}, {1, 0}};
	const std::set<std::string> one_one = {"copy_1_1", "mix_1_1", "mult_ip_1_1", "linop_cst_1_1"};
	const std::set<std::string> one_two = {"copy_1_2", "mix_1_2", "copy_spread_1_2", "mix_spread_1_2", "mult_ip_1_2"};
	const std::set<std::string> two_one = {"copy_2_1", "mix_2_1", "copy_xfade_2_1", "mult_1_1"};
	const std::set<std::string> two_two = {"copy_2_2", "mix_2_2", "copy_mat_2_2", "mix_mat_2_2", "mult_ip_2_2"};
	if (one_one.count(stem)) {
		return {d0s0};
	}
	if (one_two.count(stem)) {
		return {d0s0, d1s0};
	}
	if (two_one.count(stem)) {
		return {d0s0, d0s1};
	}
	if (two_two.count(stem)) {
		// The block copy copies channel by channel; the plain family's product reads
		// the second factor after storing the first product.
		if (name == "copy_2_2" || (dsp_family && name == "mult_ip_2_2")) {
			return {straight};
		}
		return {straight, crossed};
	}
	return {};
}

// Runs each operation twice on equal samples, once with separate buffers and once with the source
// pointers redirected to the destinations, and expects the same result. The contents must be
// copied before the context is duplicated; otherwise the two runs would start from different
// input.
int check_aliasing(const std::vector<Entry>& list, bool dsp_family)
{
	int nbr_cases = 0;
	uint32_t seed = 1000;
	for (const Entry& e : list) {
		if (e.is_null()) {
			continue;
		}
		for (const Alias& alias : alias_cases(e.name, dsp_family)) {
			for (int32_t n : {1, 6, 17}) {
				Ctx sep;
				randomise(e.name, sep, seed++, n);
				// Each aliased source starts with its destination's content.
				for (const auto& a : alias) {
					memcpy(sep.s[a.second], sep.d[a.first], sizeof(float) * BUF_LEN);
				}
				Ctx same = sep;
				for (const auto& a : alias) {
					same.s[a.second] = same.d[a.first];
				}
				invoke(e.op, sep);
				invoke(e.op, same);
				EXPECT_TRUE(same.same_as(sep)) << e.name << ", n = " << n << ": " << same.diff(sep);
				++nbr_cases;
			}
		}
	}
	return nbr_cases;
}

}  // namespace

TEST(BasicMixingAliasing, DestinationMayBeASourceOfTheSameLayout)
{
	// The bound guards the name matching: if no stem were recognised, no case would run and the
	// check would pass without testing anything.
	EXPECT_LT(0, check_aliasing(fpu_entries(), false));
	EXPECT_LT(0, check_aliasing(sse_entries(), false));
	EXPECT_LT(0, check_aliasing(plain_dsp_entries(), true));
}

TEST(BasicMixingAliasing, CrossedChannelsNeedTheGainForm)
{
	// copy_2_2_v copies both channels frame by frame, so a swap works.
	alignas(16) float a[5] = {1, 2, 3, 4, 5};
	alignas(16) float b[5] = {-1, -2, -3, -4, -5};
	// The destinations are b, a and the sources a, b. Copying one whole channel first would
	// overwrite b before it was read, and both buffers would end up holding the content of a.
	BasicMixingFpu::copy_2_2_v(b, a, a, b, 5, 1.0f);
	EXPECT_EQ(-1.0f, a[0]);
	EXPECT_EQ(5.0f, b[4]);
}

TEST(BasicMixingAliasing, ProductOfTwoChannelsDiffersBetweenTheFamilies)
{
	// d1 is also the second factor: the plain family uses the product it just stored.
	float d1a[1] = {3};
	float d2a[1] = {5};
	const float s1[1] = {2};
	dsp::BasicMixing::mult_ip_2_2(d1a, d2a, s1, d1a, 1);
	EXPECT_EQ(6.0f, d1a[0]);
	EXPECT_EQ(30.0f, d2a[0]);

	float d1b[1] = {3};
	float d2b[1] = {5};
	// This family reads both factors before storing: 3 * 2 = 6 and 5 * 3 = 15, where the plain
	// family gives 5 * 6 = 30.
	BasicMixingFpu::mult_ip_2_2(d1b, d2b, s1, d1b, 1);
	EXPECT_EQ(6.0f, d1b[0]);
	EXPECT_EQ(15.0f, d2b[0]);
}
