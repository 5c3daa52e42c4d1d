/*
 * Tests ZomiMidiMgr as a whole: choosing one of seven algorithms, passing settings on to them, and
 * the rules its preset mutator applies to the 100 parameters. MgrRig initialises a manager with a
 * DSP, a bank and recorders. Notes then go in through send_midi_note_on(), after a mode is set and
 * the manager made active, and come out as recorded morphs whose target values the tests inspect.
 */
#include "cordovan/CordTestUtil.h"
#include "effect/dsp/MutatorParamBandFreq.h"
#include "effect/dsp/MutatorParamBias.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/rizi/ParamMutatorConst.h"
#include "lib/rizi/ParamMutatorDefault.h"
#include "lib/rizi/zomi/CordovanPresetSeqCore.h"
#include "lib/rizi/zomi/ParamMutatorDefaultInt.h"
#include "lib/rizi/zomi/ZomiAlgoBase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using cordtest::LedEvent;

struct MgrRig {
	MgrRig()
	: dsp(100)
	, bank(cordtest::make_bank(12))
	{
		mgr.init(dsp, morph, bank, led);
	}
	int nbr_led_resets() const
	{
		int n = 0;
		for (const LedEvent& e : led._list) {
			// A reset to key -1 darkens all LEDs; the tests use these as a count of real mode
			// switches.
			n += (e.kind == LedEvent::RESET_ASYNC && e.key == -1) ? 1 : 0;
		}
		return n;
	}
	const ZomiAlgoCfgInterface& cfg(int mode) const
	{
		// The algorithm has to implement the configuration interface as well, which holds for
		// modes 0 to 6.
		return *dynamic_cast<const ZomiAlgoCfgInterface*>(mgr.use_algo(mode));
	}

	cordtest::ParamDsp dsp;
	rizi::BankManager bank;
	cordtest::RecMorph morph;
	cordtest::RecLed led;
	ZomiMidiMgr mgr;
};

TEST(CordMgr, StartsOnMorphingBfWithTheModeUnset)
{
	MgrRig rig;
	EXPECT_EQ(rig.mgr.get_mode(), -1);
	EXPECT_EQ(rig.mgr.use_cur_algo(), rig.mgr.use_algo(1));
	EXPECT_EQ(rig.mgr.get_key_range(), 12);
	EXPECT_EQ(rig.mgr.get_nbr_modes(), 7);
	// The mode is still -1 here, so this counts as a change and resets the LEDs. Repeating it, or
	// asking for 7 or -2, changes nothing and resets nothing.
	rig.mgr.set_mode(0);
	EXPECT_EQ(rig.mgr.use_cur_algo(), rig.mgr.use_algo(0));
	EXPECT_EQ(rig.nbr_led_resets(), 1);
	rig.mgr.set_mode(0);
	EXPECT_EQ(rig.nbr_led_resets(), 1);
	rig.mgr.set_mode(7);
	rig.mgr.set_mode(-2);
	EXPECT_EQ(rig.mgr.get_mode(), 0);
	EXPECT_EQ(rig.nbr_led_resets(), 1);
}

TEST(CordMgr, RestoreThenInitSwitchesToEveryMode)
{
	for (int m = 0; m < 7; ++m) {
		MgrRig rig;
		rig.mgr.set_mode(m);
		rig.mgr.restore();
		EXPECT_EQ(rig.mgr.get_mode(), -1);
		// restore() takes the toolkit away from the algorithms, so init() has to run again before
		// they are used.
		EXPECT_FALSE(dynamic_cast<rizi::ZomiAlgoBase*>(rig.mgr.use_algo(m))->is_toolkit_set());
		rig.mgr.init(rig.dsp, rig.morph, rig.bank, rig.led);
		rig.mgr.set_mode(m);
		EXPECT_EQ(rig.mgr.get_mode(), m);
		EXPECT_EQ(rig.mgr.use_cur_algo(), rig.mgr.use_algo(m));
	}
}

TEST(CordMgr, ModeNames)
{
	MgrRig rig;
	const char* names[] = {"Morphing", "Morphing BF", "Morphing seq", "Morphing trig", "Morph seq trig",
	                       "Mutate", "Mut Part"};
	char buf[32];
	for (int m = 0; m < 7; ++m) {
		EXPECT_EQ(rig.mgr.get_mode_name(m, buf, 32), 0);
		EXPECT_STREQ(buf, names[m]);
	}
	// The size includes the terminating zero: 5 leaves room for four letters, and 12 just fits the
	// 11 letters of "Morphing BF". With size 0 the buffer isn't touched, and an unknown mode gives
	// an empty string.
	rig.mgr.get_mode_name(1, buf, 5);
	EXPECT_STREQ(buf, "Morp");
	rig.mgr.get_mode_name(1, buf, 12);
	EXPECT_STREQ(buf, "Morphing BF");
	buf[0] = 'x';
	rig.mgr.get_mode_name(1, buf, 0);
	EXPECT_EQ(buf[0], 'x');
	rig.mgr.get_mode_name(9, buf, 32);
	EXPECT_STREQ(buf, "");
}

TEST(CordMgr, SensitivityAndMorphTimeReachTheirModes)
{
	MgrRig rig;
	rig.mgr.set_sensitivity(0.5f);
	rig.mgr.set_max_morph_time(3.0f);
	EXPECT_EQ(rig.mgr.get_sensitivity(), 0.5f);
	EXPECT_EQ(rig.mgr.get_max_morph_time(), 3.0f);
	for (int m = 0; m < 7; ++m) {
		// The two mutation modes, 5 and 6, keep a sensibility of 1, while the morph time reaches
		// all seven.
		EXPECT_EQ(rig.cfg(m).get_sensibility(), (m <= 4) ? 0.5f : 1.0f) << m;
		EXPECT_EQ(rig.cfg(m).get_max_morph_time(), 3.0f) << m;
	}
}

TEST(CordMgr, SampleRateBeforeInitReachesTheAlgorithms)
{
	ZomiMidiMgr mgr;
	mgr.set_sample_freq(1000);
	cordtest::ParamDsp dsp(100);
	rizi::BankManager bank = cordtest::make_bank(12);
	cordtest::RecMorph morph;
	cordtest::RecLed led;
	mgr.init(dsp, morph, bank, led);
	mgr.set_max_morph_time(1.0f);
	mgr.set_mode(2);
	mgr.set_activity(true);
	mgr.set_kbd_loop(true);
	mgr.send_midi_note_on(0, 60, 0, 0, 1.0f, true);
	auto* seq = dynamic_cast<rizi::CordovanPresetSeqCore*>(mgr.use_algo(2));
	EXPECT_DOUBLE_EQ(seq->get_step_rate(), 1.0 / 1000.0);
	// At 1000 Hz a step of 1 s lasts 1000 samples. The note-on gives the first morph, and 1100
	// samples pass one step boundary, which gives the second. At 44100 Hz the second would not
	// come yet.
	for (int i = 0; i < 11; ++i) {
		mgr.tick(100);
	}
	EXPECT_EQ(morph._list.size(), 2u);
}

TEST(CordMgr, MutatorRuleAssignment)
{
	MgrRig rig;
	const auto& arr = rig.mgr.use_preset_mutator().use_list()._mutator_arr;
	// Groups the parameters by rule object. Raw pointers are used as keys so that the map adds
	// nothing to the reference counts checked at the end.
	std::map<const rizi::ParamMutatorInterface*, std::set<int>> users;
	for (int i = 0; i < 100; ++i) {
		ASSERT_TRUE(arr[i].is_valid()) << i;
		users[arr[i].get()].insert(i);
	}
	ASSERT_EQ(users.size(), 6u);
	auto kind = [&](int i) -> std::string {
		const rizi::ParamMutatorInterface* p = arr[i].get();
		if (dynamic_cast<const rizi::ParamMutatorConst*>(p)) return "const";
		if (dynamic_cast<const rizi::ParamMutatorDefaultInt*>(p)) return "int";
		if (dynamic_cast<const MutatorParamBias*>(p)) return "bias";
		if (dynamic_cast<const MutatorParamBandFreq*>(p)) return "freq";
		// The volume rule has the same class as the default one and is told apart by its settings
		// alone.
		auto* d = dynamic_cast<const rizi::ParamMutatorDefault*>(p);
		if (d != nullptr) {
			return (d->get_mutation_probability() == 0.4f && d->get_min() == 0.25f && d->get_max() == 0.75f
			        && d->get_step_factor() == 0.5f)
			           ? "vol"
			           : "default";
		}
		return "?";
	};
	// These sets hold 36 parameters, which leaves 64 for the default rule. With six kinds found
	// and six objects in use, each kind has a single shared object.
	std::map<std::string, std::set<int>> expect = {
		{"const", {2, 3, 4, 38, 55, 72, 89}},
		{"int", {1, 5, 35, 45, 46, 47, 52, 62, 63, 64, 69, 79, 80, 81, 86, 96, 97, 98}},
		{"bias", {36, 53, 70, 87}},
		{"vol", {43, 60, 77, 94}},
		{"freq", {13, 14, 15}},
	};
	std::map<std::string, std::set<int>> got;
	for (int i = 0; i < 100; ++i) {
		got[kind(i)].insert(i);
	}
	EXPECT_EQ(got["default"].size(), 64u);
	for (const auto& e : expect) {
		EXPECT_EQ(got[e.first], e.second) << e.first;
	}
	// The list holds the only references.
	for (const auto& u : users) {
		EXPECT_EQ(arr[*u.second.begin()].get_count(), int(u.second.size()));
	}
}

TEST(CordMgr, WholeMutationKeepsTheConstantsAndIsReproducible)
{
	std::vector<float> result[2];
	for (int run = 0; run < 2; ++run) {
		MgrRig rig;
		rig.mgr.set_mode(5);
		rig.mgr.set_activity(true);
		rig.mgr.set_kbd_loop(true);
		rig.mgr.set_max_morph_time(2.0f);
		// Key 8 asks for the full mutation amount. Velocity 1.0 with a limit of 2 s gives 2 x (1 -
		// 0.5) = 1 s.
		rig.mgr.send_midi_note_on(0, 8, 0, 0, 1.0f, true);
		ASSERT_EQ(rig.morph._list.size(), 1u);
		EXPECT_FLOAT_EQ(rig.morph._list[0].time, 1.0f);
		result[run] = rig.morph._list[0].val;
		for (int i : {2, 3, 4, 38, 55, 72, 89}) {
			EXPECT_EQ(result[run][size_t(i)], 0.5f);
		}
	}
	// Each run builds new rules whose random generators start from the same state, so the draws
	// repeat exactly.
	EXPECT_EQ(result[0], result[1]);
	int changed = 0;
	for (float v : result[0]) {
		changed += (v != 0.5f) ? 1 : 0;
	}
	EXPECT_GT(changed, 30);
}

TEST(CordMgr, SmallAmountsLeaveDiscreteParametersAlone)
{
	MgrRig rig;
	rig.mgr.set_mode(5);
	rig.mgr.set_activity(true);
	rig.mgr.set_kbd_loop(true);
	// The generators run on from press to press, so each repetition tests new draws.
	for (int rep = 0; rep < 50; ++rep) {
		// Keys 0 and 1 give amounts of 1/9 and 2/9. Both lie below about 0.2396, where the
		// probability for discrete parameters first rises above zero; key 2, at 1/3, would already
		// move some.
		for (int key : {0, 1}) {
			rig.mgr.send_midi_note_on(0, key, 0, 0, 1.0f, true);
			for (int i : cordtest::effect_discrete()) {
				EXPECT_EQ(rig.morph._list.back().val[size_t(i)], 0.5f);
			}
		}
	}
}

}  // namespace
