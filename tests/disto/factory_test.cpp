/*
 * Checks how type numbers turn into pairs of processors and what is reported about them. The
 * factory fills a `DistoDspPair` for a number, and the tests compare dynamic types, reference
 * counts and audio output. `DistoInfo` is then held against a table of capabilities, and a long
 * conformance run sends audio through the buildable types at several sample rates. Numbers 0 to
 * 111 are type 0 followed by three families of 37, so t, t + 37 and t + 74 belong together. The
 * last test swaps in a logging processor to pin the order of construction and release.
 */
#include "DistoConformance.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/DistoDspInterpolator.h"
#include "effect/disto/DistoDspNone.h"
#include "effect/disto/DistoFactory.h"
#include "effect/disto/DistoInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

// The dynamic type of the object a pair holds.
const std::type_info& type_of(const DistoDspInterface& d)
{
	// Applied to a reference to a polymorphic class, `typeid` gives the most derived class. For a
	// gain-mapped pair that is the interpolator around the algorithm, not the algorithm itself.
	return typeid(d);
}

template <int N, class F>
using T = dsp::InterpFncFinite<N, F>;
template <class X, int P, int M>
using G = DistoGainMap<X, P, M>;
using L = DistoGainMapLog;

template <class A, class M>
const std::type_info& wrapped()
{
	// Both the algorithm and its gain map are part of the type, so a right algorithm with a wrong
	// map, row density or column count fails the comparison too.
	return typeid(DistoDspInterpolator<A, M>);
}

const DistoFactory& factory()
{
	return DistoFactory::use_instance();
}

struct Expected {
	int type;
	// `std::type_info` cannot be copied, so a reference is kept. It stays valid because the
	// objects `typeid` refers to live until the program ends.
	const std::type_info& cls;
};

// The classes the plain types must be built of (checked when available).
std::vector<Expected> plain_expectations()
{
	return {
		{0, wrapped<DistoDspNone, DistoGainMapNone>()},
		{2, wrapped<DistoDspWshp<T<32, DistType::FncTubeLog>>, G<L::MapWshpLog, 4, 0>>()},
		{3, wrapped<DistoDspWshp<T<128, DistType::FncTubeInv>>, G<L::MapWshpInv, 3, 0>>()},
		{4, wrapped<DistoDspWshp<T<64, DistType::FncTubeAtan>>, G<L::MapWshpAtan, 3, 0>>()},
		{5, wrapped<DistoDspWshp<T<12, DistType::FncTubeTarn>>, G<L::MapWshpTarn, 4, 0>>()},
		{6, wrapped<DistoDspWshp<T<12, DistType::FncTubeAsym1>>, G<L::MapWshpAsym1, 4, 0>>()},
		{7, wrapped<DistoDspWshp<T<12, DistType::FncTubeAsym3>>, G<L::MapWshpAsym3, 4, 0>>()},
		{8, wrapped<DistoDspAttract, G<L::MapAttract, 4, 0>>()},
		{10, wrapped<DistoDspWshp<T<32, DistType::FncTarn1>>, G<L::MapTarn1, 4, 0>>()},
		{11, wrapped<DistoDspWshp<T<4, DistType::FncPunch>>, G<L::MapSin, 4, 0>>()},
		{13, wrapped<DistoDspHardClip<T<15, DistType::FncTubeAsym2>>, G<L::MapHardClip1, 4, 5>>()},
		{14, wrapped<DistoDspHardClip<T<32, DistType::FuncLowDist>>, G<L::MapHardClip2, 5, 5>>()},
		{15, wrapped<DistoDspWshp<T<32, DistType::FuncLowDist>>, G<L::MapLowDist, 3, 0>>()},
		{16, wrapped<DistoDspCube<T<64, DistType::FncTubeAtan>>, G<L::MapCube, 7, 0>>()},
		{17, wrapped<DistoDspWshp<T<32, DistType::FuncAbs>>, G<L::MapAbs, 8, 0>>()},
		{18, wrapped<DistoDspSquare<T<64, DistType::FncTubeAtan>>, G<L::MapSq, 5, 0>>()},
		{21, wrapped<DistoDspRandWalk, G<L::MapRandWalk, 4, 0>>()},
		{25, wrapped<DistoDspJellyfish, DistoGainMapJellyfish>()},
		{26, wrapped<DistoDspFractal, G<L::MapFractal, 5, 20>>()},
		{27, wrapped<DistoDspAccum, G<L::MapAccum, 4, 20>>()},
		{35, wrapped<DistoDspBounce, G<L::MapBounce, 4, 0>>()},
		{36, wrapped<DistoDspZippy, G<L::MapZippy, 4, 0>>()},
	};
}

// Capabilities of the plain types 1..37: {bias, additional parameter}.
const bool PLAIN_CAPS[38][2] = {
	{false, false},  // 0 None
	{true, true},
	{true, false},
	{true, false},
	{true, false},
	{true, false},
	{true, false},
	{true, false},
	{true, true},
	{true, true},
	{true, false},
	{true, false},
	{true, false},
	{true, true},
	{true, true},
	{true, false},
	{true, false},
	{true, false},
	{true, false},
	{false, true},
	{true, true},
	{false, true},
	{true, true},
	{true, true},
	{true, true},
	{true, true},
	{true, true},
	{false, true},
	{true, true},
	{true, true},
	{true, true},
	{true, true},
	{true, true},
	{false, true},
	{true, true},
	{true, true},
	{true, true},
	{true, true},
};

std::vector<int> available_types()
{
	std::vector<int> v;
	for (int t = 0; t < 112; ++t) {
		// A type counts as available when the factory has a setup for it, so the conformance run
		// follows the factory's own table instead of a second list.
		if (DistoFactory::find_setup(t) != nullptr) {
			v.push_back(t);
		}
	}
	return v;
}

}  // namespace

TEST(DistoFactory, BuildsTheClassOfEachType)
{
	for (const auto& e : plain_expectations()) {
		SCOPED_TRACE(e.type);
		DistoDspPair pair;
		ASSERT_EQ(factory().create_gain_mapped_disto(pair, e.type), 0);
		// `ASSERT` rather than `EXPECT`, because the next lines dereference the pointer.
		ASSERT_NE(pair[0].get(), nullptr);
		EXPECT_TRUE(type_of(*pair[0]) == e.cls);
		EXPECT_TRUE(type_of(*pair[1]) == e.cls);
	}
}

TEST(DistoFactory, EveryTypeNumberBuildsTwoDistinctProcessors)
{
	for (int t = 0; t < 112; ++t) {
		SCOPED_TRACE(t);
		DistoDspPair pair;
		const int ret = factory().create_gain_mapped_disto(pair, t);
		EXPECT_EQ(ret, 0);
		EXPECT_NE(DistoFactory::find_setup(t), nullptr);
		ASSERT_NE(pair[0].get(), nullptr);
		ASSERT_NE(pair[1].get(), nullptr);
		EXPECT_NE(pair[0].get(), pair[1].get());
		// A count of 1 shows that the pair is the sole owner, with no reference left behind in the
		// factory.
		EXPECT_EQ(pair[0].get_count(), 1);
		EXPECT_EQ(pair[1].get_count(), 1);
		EXPECT_TRUE(type_of(*pair[0]) == type_of(*pair[1]));
	}
}

TEST(DistoFactory, NumbersOutOfRangeGiveThePassThrough)
{
	for (int t : {112, 1000, -1, INT_MIN, INT_MAX}) {
		SCOPED_TRACE(t);
		DistoDspPair pair;
		// The call reports -1 but still fills both elements, so a caller that ignores the result
		// holds usable processors.
		EXPECT_EQ(factory().create_gain_mapped_disto(pair, t), -1);
		// The extra parentheses are needed: without them the comma between the template arguments
		// would split the macro's argument in two.
		EXPECT_TRUE(type_of(*pair[0]) == (wrapped<DistoDspNone, DistoGainMapNone>()));
		EXPECT_TRUE(type_of(*pair[1]) == (wrapped<DistoDspNone, DistoGainMapNone>()));
	}
}

TEST(DistoFactory, RebuildingReleasesOnlyWhatNobodyElseHolds)
{
	DistoDspPair pair;
	factory().create_gain_mapped_disto(pair, 3);
	// This second owner raises the count to 2. Rebuilding the pair drops only the pair's own
	// reference, so the old object survives with a count of 1.
	basic::SharedPtr<DistoDspInterface> kept = pair[0];
	DistoDspInterface* const left_old = pair[0].get();
	EXPECT_EQ(kept.get_count(), 2);
	factory().create_gain_mapped_disto(pair, 0);
	EXPECT_NE(pair[0].get(), left_old);
	EXPECT_EQ(kept.get(), left_old);
	EXPECT_EQ(kept.get_count(), 1);
	EXPECT_EQ(pair[0].get_count(), 1);
}

TEST(DistoFactory, PairElementsAreIndependent)
{
	DistoDspPair pair;
	ASSERT_EQ(factory().create_gain_mapped_disto(pair, 27), 0);  // stateful accumulator
	for (auto* d : {pair[0].get(), pair[1].get()}) {
		d->do_set_sample_freq(44100.0f);
		d->do_set_pre_gain(1.0f);
		d->do_update();
	}
	std::vector<float> a = disto_test::make_signal(200, 0.8f);
	std::vector<float> b(200, 0.0f);
	pair[0]->do_process_block(a.data(), 200);
	// The first processor has already run on a loud signal. Any state shared between the two would
	// show up here as output from silence.
	pair[1]->do_process_block(b.data(), 200);
	for (float v : b) {
		EXPECT_EQ(v, 0.0f);
	}
}

TEST(DistoFactory, InputStageWaveshapers)
{
	DistoDspPair pair;
	EXPECT_EQ(factory().create_input_disto(pair), 0);
	EXPECT_TRUE(type_of(*pair[0]) == typeid(DistoDspWshp<T<128, DistType::FncTubeInv>>));
	EXPECT_NE(pair[0].get(), pair[1].get());
	EXPECT_TRUE(pair[0]->do_has_bias());
	EXPECT_FALSE(pair[0]->do_has_additional_parameter());
}

TEST(DistoFactory, OneInstanceUnderConcurrentFirstCalls)
{
	std::vector<std::thread> threads;
	std::vector<const DistoFactory*> seen(8, nullptr);
	std::atomic<bool> go(false);
	for (int i = 0; i < 8; ++i) {
		// The threads spin on `go` so that their first calls fall as close together as possible.
		// `i` is captured by value because the loop variable changes while the threads run.
		threads.emplace_back([&, i] {
			while (!go.load()) {
			}
			// `seen` has its full size beforehand and each thread writes its own element, so no
			// lock is needed; the main thread reads it only after the joins.
			seen[i] = &DistoFactory::use_instance();
		});
	}
	go = true;
	for (auto& t : threads) {
		t.join();
	}
	for (auto* p : seen) {
		EXPECT_EQ(p, seen[0]);
	}
}

TEST(DistType, TypeNames)
{
	const auto& n = DistType::_type_name_0_arr;
	EXPECT_STREQ(n[0], "None");
	EXPECT_STREQ(n[1], "Porridge");
	EXPECT_STREQ(n[9], "SmartE");
	EXPECT_STREQ(n[12], "NoizE");
	EXPECT_STREQ(n[30], "Chastity Belt");
	EXPECT_STREQ(n[37], "Valve");
	EXPECT_STREQ(n[74], "3x Valve");
	EXPECT_STREQ(n[111], "Odd Valve");
	for (int t = 1; t <= 37; ++t) {
		// The names are plain C strings, so they are wrapped in `std::string` to join them and
		// compare text rather than pointers. For t = 37 this checks entries 74 and 111.
		EXPECT_EQ(std::string(n[t + 37]), "3x " + std::string(n[t])) << t;
		EXPECT_EQ(std::string(n[t + 74]), "Odd " + std::string(n[t])) << t;
	}
}

TEST(DistoInfo, CapabilitiesAgreeWithTheTypeTable)
{
	const DistoInfo& info = DistoInfo::get_instance();
	EXPECT_EQ(&info, &DistoInfo::get_instance());
	EXPECT_FALSE(info.dist_has_bias(0));
	EXPECT_FALSE(info.dist_has_additional_parameter(0));
	for (int t = 1; t <= 37; ++t) {
		if (DistoFactory::find_setup(t) == nullptr) {
			continue;
		}
		SCOPED_TRACE(t);
		EXPECT_EQ(info.dist_has_bias(t), PLAIN_CAPS[t][0]);
		EXPECT_EQ(info.dist_has_additional_parameter(t), PLAIN_CAPS[t][1]);
		// The derived families have bias even where the plain type has none, but they take over
		// its additional parameter. Type 19 has no bias, while 56 and 93 do.
		for (int fam : {37, 74}) {
			if (DistoFactory::find_setup(t + fam) != nullptr) {
				EXPECT_TRUE(info.dist_has_bias(t + fam));
				EXPECT_EQ(info.dist_has_additional_parameter(t + fam), PLAIN_CAPS[t][1]);
			}
		}
	}
	// A few types pinned by number, so a wrong table row fails here too.
	EXPECT_FALSE(info.dist_has_bias(19));
	EXPECT_TRUE(info.dist_has_bias(56));
	EXPECT_TRUE(info.dist_has_bias(93));
	EXPECT_FALSE(info.dist_has_additional_parameter(2));
	EXPECT_FALSE(info.dist_has_additional_parameter(39));
	EXPECT_FALSE(info.dist_has_additional_parameter(76));
	EXPECT_TRUE(info.dist_has_bias(500));
	int no_bias = 0;
	int no_add = 0;
	for (int t = 0; t < 112; ++t) {
		no_bias += info.dist_has_bias(t) ? 0 : 1;
		no_add += info.dist_has_additional_parameter(t) ? 0 : 1;
	}
	EXPECT_EQ(no_bias, 5);  // 0, 19, 21, 27, 33
	// Type 0 plus 13 plain types without the parameter (2 to 7, 10 to 12 and 15 to 18), each
	// repeated in the two derived families: 1 + 3 * 13 = 40.
	EXPECT_EQ(no_add, 40);
	// Above 111: the answers of 111; below 0: those of 0.
	EXPECT_EQ(info.dist_has_bias(500), info.dist_has_bias(111));
	EXPECT_EQ(info.dist_has_additional_parameter(500), info.dist_has_additional_parameter(111));
	EXPECT_FALSE(info.dist_has_bias(-3));
}

TEST(DistoInfoElem, InitAndRestore)
{
	DistoInfo::DistoInfoElem e;
	EXPECT_FALSE(e.has_bias());
	DistoDspPair pair;
	factory().create_gain_mapped_disto(pair, 13);
	e.init(pair[0]);
	EXPECT_TRUE(e.has_bias());
	EXPECT_TRUE(e.has_additional_parameter());
	// A null pointer leaves the stored answers as they were; only `restore` puts them back to
	// false.
	e.init(basic::SharedPtr<DistoDspInterface>());
	EXPECT_TRUE(e.has_bias());
	e.restore();
	EXPECT_FALSE(e.has_bias());
	EXPECT_FALSE(e.has_additional_parameter());
}

// Every buildable type through silence, a sine, full-scale noise and a type
// change, at several rates: finite output, and the same output whether a
// stream is processed in one block or in pieces.
TEST(DistoFactoryConformance, EveryTypeAtEveryRate)
{
	const float rates[] = {44100.0f, 48000.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f};
	const auto types = available_types();
	std::vector<float> sine(1024);
	for (size_t i = 0; i < sine.size(); ++i) {
		sine[i] = 0.9f * std::sin(0.07f * static_cast<float>(i));
	}
	std::vector<float> noise = disto_test::make_signal(1024, 1.0f, 3);
	for (float& v : noise) {
		// Keeping only the sign turns the signal into full-scale jumps between -1 and 1.
		v = (v > 0) ? 1.0f : -1.0f;
	}
	const std::vector<float> silence(1024, 0.0f);
	for (float fs : rates) {
		for (int t : types) {
			SCOPED_TRACE(testing::Message() << "type " << t << " at " << fs);
			DistoDspPair one;
			DistoDspPair split;
			factory().create_gain_mapped_disto(one, t);
			factory().create_gain_mapped_disto(split, t);
			auto setup = [fs](DistoDspInterface& d) {
				// The rate goes in first and is applied by an update before the controls are set;
				// the second update applies the controls. Both objects get the same sequence,
				// which the bit comparison below depends on.
				d.do_set_sample_freq(fs);
				d.do_update();
				d.do_set_bias(0.3f);
				d.do_set_additional_parameter(0.6f);
				d.do_set_pre_gain(20.0f);
				d.do_update();
			};
			setup(*one[0]);
			setup(*split[0]);
			// The casts give the braced list a single pointer type; `&silence` alone points to
			// const, and mixed types would not deduce. The three signals run through the same
			// objects without a reset, so the sine starts from the state that silence left.
			for (const std::vector<float>* in : {&silence, static_cast<const std::vector<float>*>(&sine),
			                                     static_cast<const std::vector<float>*>(&noise)}) {
				std::vector<float> a = *in;
				std::vector<float> b = *in;
				one[0]->do_process_block(a.data(), static_cast<long>(a.size()));
				long pos = 0;
				long len = 1;
				while (pos < static_cast<long>(b.size())) {
					const long n = std::min<long>(len, static_cast<long>(b.size()) - pos);
					split[0]->do_process_block(&b[pos], n);
					pos += n;
					// The pieces are 1, 3, 7 and so on up to 511 samples. Those add up to 1013,
					// and a last piece of 11 completes the 1024.
					len = len * 2 + 1;
				}
				// The "Odd" types renormalise their oscillators at the end of
				// each block, so their output depends on the partition by
				// float rounding.
				const bool split_exact = t < 75;
				for (size_t i = 0; i < a.size(); ++i) {
					ASSERT_TRUE(std::isfinite(a[i])) << i;
					if (split_exact) {
						ASSERT_TRUE(disto_test::same_bits(a[i], b[i])) << i << ": " << a[i] << " " << b[i];
					}
				}
			}
			// A type change: the next type's pair takes over the stream.
			DistoDspPair next;
			// The modulo wraps type 111 round to 0. The new pair has processed nothing yet and
			// meets the sine directly, which tests its start-up.
			factory().create_gain_mapped_disto(next, (t + 1) % 112);
			setup(*next[0]);
			std::vector<float> c = sine;
			next[0]->do_process_block(c.data(), static_cast<long>(c.size()));
			for (float v : c) {
				ASSERT_TRUE(std::isfinite(v));
			}
		}
	}
}

namespace {

// Logs constructions and destructions; the n-th construction can be made to throw.
std::vector<std::string> probe_log;
int probe_serial = 0;
// Serial numbers start at 1, so -1 matches none of them and switches the throw off.
int probe_throw_at = -1;

class LoggedProbe : public DistoDspNone {
public:
	LoggedProbe()
	: _id(++probe_serial)
	{
		// The throw comes before the log entry, and the destructor of an object whose constructor
		// threw does not run. A refused probe therefore uses up a number but leaves no line in the
		// log.
		if (_id == probe_throw_at) {
			throw std::runtime_error("LoggedProbe: refused");
		}
		probe_log.push_back("new " + std::to_string(_id));
	}
	~LoggedProbe() override { probe_log.push_back("del " + std::to_string(_id)); }
	int _id;
};

}  // namespace

TEST(DistoFactoryHelper, ReleasesEachOldProcessorRightAfterItsReplacementIsBuilt)
{
	// The log and both counters are globals, so they are reset for the numbers below to hold when
	// the test is repeated in one process.
	probe_log.clear();
	probe_serial = 0;
	probe_throw_at = -1;
	{
		DistoDspPair pair;
		DistoFactoryHelper<LoggedProbe>::setup_disto(pair);  // 1, 2
		DistoFactoryHelper<LoggedProbe>::setup_disto(pair);  // 3, 4
		EXPECT_EQ(probe_log, (std::vector<std::string>{"new 1", "new 2", "new 3", "del 1", "new 4",
		                                               "del 2"}));
		// A constructor that throws for element 1: element 0 keeps its new
		// processor, element 1 its previous one.
		probe_throw_at = 6;
		// Probe 5 replaces 3 in element 0, then 6 throws before element 1 is touched, which leaves
		// 5 and 4 in the pair.
		EXPECT_THROW(DistoFactoryHelper<LoggedProbe>::setup_disto(pair), std::runtime_error);
		EXPECT_EQ(static_cast<LoggedProbe*>(pair[0].get())->_id, 5);
		EXPECT_EQ(static_cast<LoggedProbe*>(pair[1].get())->_id, 4);
		EXPECT_EQ(pair[1].get_count(), 1);
	}
	EXPECT_EQ(probe_log.back(), "del 5");  // element 1 (4) then element 0 (5) at the end
	probe_throw_at = -1;
}
