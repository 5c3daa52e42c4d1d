#include "cordovan/CordTestUtil.h"
#include "effect/dsp/CordovanMutPartZoneSel.h"
#include "effect/dsp/PresetConsistency.h"
#include "lib/rizi/PresetConsistencyInterface.h"
#include "lib/rizi/PresetMutatorInterface.h"
#include "lib/rizi/zomi/CordovanMutate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Adds amount / 8 to every value it is asked to mutate, and logs the indexes.
class AddMutator : public rizi::PresetMutatorInterface {
public:
	std::vector<int> _idx;
	std::vector<float> _amount;

protected:
	void do_mutate(rizi::ProgramSlot& dst, const rizi::ProgramSlot& src, float amount) override
	{
		do_mutate(dst, src, amount, 0, src.get_nbr_param());
	}
	void do_mutate(rizi::ProgramSlot& dst, const rizi::ProgramSlot& src, float amount, int first, int count) override
	{
		_amount.push_back(amount);
		for (int i = first; i < first + count; ++i) {
			dst[i] = src[i] + amount / 8;
			_idx.push_back(i);
		}
	}
};

// Sorts the three split frequencies, as the effect's repair does, and counts its calls.
class SortChecker : public rizi::PresetConsistencyInterface {
public:
	int _nbr = 0;

protected:
	void do_check_preset(rizi::ProgramSlot& prog) override
	{
		++_nbr;
		std::sort(prog.use_param_arr() + 13, prog.use_param_arr() + 16);
	}
};

template <class A>
struct MutRig {
	MutRig()
	: dsp(100)
	, bank(cordtest::make_bank(12))
	, algo(100)
	{
		rizi::ZomiToolkit tk;
		tk.init(dsp, bank, morph, mutator, led);
		algo.set_toolkit(tk);
		algo.set_consistency(checker);
		algo.init();
		algo.set_max_morph_time(2.0f);
		std::vector<float> v(100);
		for (int i = 0; i < 100; ++i) {
			v[size_t(i)] = 0.25f + float(i) / 1000.0f;
		}
		dsp.set_values(v.data(), 100);
		algo.activate(true);
	}
	void down(int k, int midi_velo = 64) { algo.send_key_down(k, float(midi_velo) / 64.0f); }
	void up(int k) { algo.send_key_up(k, 0.5f); }
	float src(int i) const { return algo.use_source()[i]; }
	float mut(int i) const { return algo.use_mutated()[i]; }
	// "M" morph to the mutated program, "S" to the source, "s" stop, "?" anything else.
	std::string trace()
	{
		std::string s;
		for (const cordtest::MorphEvent& e : morph._list) {
			const bool is_mut = e.val == std::vector<float>(algo.use_mutated().use_param_arr(), algo.use_mutated().use_param_arr() + 100);
			const bool is_src = e.val == std::vector<float>(algo.use_source().use_param_arr(), algo.use_source().use_param_arr() + 100);
			s += !e.start ? 's' : (is_mut ? 'M' : (is_src ? 'S' : '?'));
		}
		morph._list.clear();
		return s;
	}

	cordtest::ParamDsp dsp;
	rizi::BankManager bank;
	cordtest::RecMorph morph;
	cordtest::RecLed led;
	AddMutator mutator;
	SortChecker checker;
	A algo;
};

typedef MutRig<rizi::CordovanMutate> MRig;

struct PRig : MutRig<rizi::CordovanMutatePart> {
	PRig() { algo.set_zone_selector(zones); }
	CordovanMutPartZoneSel zones;
};

TEST(CordMutate, KeysAndAmounts)
{
	MRig rig;
	rig.down(8);
	EXPECT_EQ(rig.trace(), "M");
	ASSERT_EQ(rig.mutator._amount.size(), 1u);
	EXPECT_EQ(rig.mutator._amount[0], 1.0f);
	EXPECT_EQ(rig.checker._nbr, 1);
	EXPECT_EQ(rig.mut(50), rig.src(50) + 0.125f);
	for (int k = 0; k < 8; ++k) {
		rig.down(k);
		EXPECT_FLOAT_EQ(rig.mutator._amount.back(), float(k + 1) / 9.0f);
	}
	EXPECT_FLOAT_EQ(rig.morph._list.back().time, 1.0f);
}

TEST(CordMutate, TimesIgnoreTheManagersSensitivity)
{
	MRig rig;
	for (int velo : {64, 127, 1}) {
		rig.down(3, velo);
		EXPECT_FLOAT_EQ(rig.morph._list.back().time, 2.0f * float(128 - velo) / 128.0f);
	}
}

TEST(CordMutate, HeldKeyRelease)
{
	MRig rig;
	rig.down(5);
	EXPECT_EQ(rig.trace(), "M");
	rig.down(2);
	rig.up(5);
	EXPECT_EQ(rig.trace(), "M");
	rig.up(2);
	EXPECT_EQ(rig.trace(), "s");
	rig.down(9);
	rig.up(9);
	EXPECT_EQ(rig.trace(), "M");
	rig.down(11);
	rig.up(11);
	rig.up(10);
	EXPECT_EQ(rig.trace(), "S");
}

TEST(CordMutate, RecaptureKeepsTheLastMutation)
{
	MRig rig;
	rig.down(4);
	const std::vector<float> mutation = rig.morph._list.back().val;
	std::vector<float> now(100, 0.6f);
	rig.dsp.set_values(now.data(), 100);
	rig.down(10);
	EXPECT_EQ(rig.trace(), "M");
	EXPECT_EQ(rig.src(7), 0.6f);
	rig.down(9);
	EXPECT_EQ(rig.morph._list.back().val, mutation);
	rig.down(11);
	EXPECT_EQ(rig.morph._list.back().val, now);
}

TEST(CordMutate, ActivationCapturesTheCurrentSound)
{
	MRig rig;
	std::vector<float> now(100, 0.7f);
	rig.dsp.set_values(now.data(), 100);
	rig.algo.activate(false);
	EXPECT_NE(rig.src(0), 0.7f);
	rig.algo.activate(true);
	EXPECT_EQ(rig.src(0), 0.7f);
	EXPECT_EQ(rig.mut(99), 0.7f);
}

TEST(CordMutatePart, ZonesAccumulateAndRestartFromTheSource)
{
	PRig rig;
	rig.down(1);
	EXPECT_EQ(rig.trace(), "M");
	rig.down(1);
	EXPECT_EQ(rig.trace(), "M");
	// The second press draws band 1 afresh from the source.
	EXPECT_EQ(rig.mut(32), rig.src(32) + 0.0625f);
	EXPECT_EQ(rig.mut(38), rig.src(38));
	EXPECT_EQ(rig.mutator._amount, (std::vector<float>(28, 0.5f)));
	rig.down(7);
	EXPECT_EQ(rig.trace(), "M");
	EXPECT_EQ(rig.mut(32), rig.src(32) + 0.0625f);  // zones add up
	EXPECT_EQ(rig.mut(42), rig.src(42) + 0.0625f);
	rig.down(11);
	EXPECT_EQ(rig.trace(), "S");
	rig.down(2);
	// The pans and volumes of key 7 are gone: the zone-2 mutation starts from the source.
	EXPECT_EQ(rig.mut(42), rig.src(42));
	EXPECT_EQ(rig.mut(49), rig.src(49) + 0.0625f);
	EXPECT_EQ(rig.trace(), "M");
	for (int k = 0; k < 12; ++k) {
		rig.up(k);
	}
	EXPECT_EQ(rig.trace(), "");
}

// The effect's own repair runs on the mutated program before the morph starts: the morph
// target has its split frequencies in order, the source keeps its own.
TEST(CordMutatePart, RepairSortsTheSplitFrequencies)
{
	PRig rig;
	PresetConsistency repair;
	rig.algo.set_consistency(repair);
	std::vector<float> v(100, 0.3f);
	v[13] = 0.9f;
	v[14] = 0.2f;
	v[15] = 0.5f;
	rig.dsp.set_values(v.data(), 100);
	rig.down(10);  // takes the sound as source
	rig.down(0);
	ASSERT_FALSE(rig.morph._list.empty());
	const cordtest::MorphEvent& e = rig.morph._list.back();
	ASSERT_TRUE(e.start);
	ASSERT_EQ(e.val.size(), 100u);
	// Zone 0 moves the splits (the stub adds amount / 8 = 0.0625 to each); the repair put
	// them in order.
	EXPECT_FLOAT_EQ(e.val[13], 0.2625f);
	EXPECT_FLOAT_EQ(e.val[14], 0.5625f);
	EXPECT_FLOAT_EQ(e.val[15], 0.9625f);
	EXPECT_FLOAT_EQ(rig.mut(13), 0.2625f);
	EXPECT_EQ(rig.src(13), 0.9f);
	rig.algo.part_demutation(0);
	EXPECT_EQ(rig.mut(13), 0.9f);
}

TEST(CordMutatePart, UnknownZoneOnlyRepairsAndMorphs)
{
	PRig rig;
	rig.algo.part_mutation(12, 0.5f);
	EXPECT_TRUE(rig.mutator._idx.empty());
	EXPECT_EQ(rig.checker._nbr, 1);
}

}  // namespace
