/*
 * Plays key presses and releases on three morphing algorithms and checks which morph and LED calls
 * come out, in what order and with what times. AlgoRig wires an algorithm to a 100-value DSP, a
 * preset bank and two recorders; a test calls down() and up(), then reads the recorded lists
 * directly or as a short string from trace(). Since trace() empties both lists, single events have
 * to be looked at before it is called.
 */
#include "cordovan/CordTestUtil.h"
#include "lib/rizi/zomi/CordovanPresetKbd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cordtest::LedEvent;
using cordtest::MorphEvent;

// Compact trace of the morpher and LED calls: "m3" morph to preset 3, "s" stop, "mB" morph to
// the stored state, "l3" LED to key 3, "lS" LED stop, "l0*" LED list all to 0. Each morph
// call shows the LED call that followed it; LED calls beyond those follow as "+l..".
template <class A>
struct AlgoRig {
	explicit AlgoRig(int nbr_prog = 12)
	: dsp(100)
	, bank(cordtest::make_bank(nbr_prog))
	{
		rizi::ZomiToolkit tk;
		tk.init(dsp, bank, morph, led);
		algo.set_toolkit(tk);
		algo.init();
		algo.set_max_morph_time(2.0f);
		algo.set_sensibility(1.0f);
	}
	// MIDI velocity 64 becomes 1.0 and 127 becomes 1.984375, just short of 2.
	void down(int k, int midi_velo = 64) { algo.send_key_down(k, float(midi_velo) / 64.0f); }
	void up(int k) { algo.send_key_up(k, 0.5f); }
	std::string trace()
	{
		std::string s;
		// Next LED call to print. Pairing goes by position in the two lists, so a morph call
		// without its LED call would shift all later pairs.
		size_t li = 0;
		for (const MorphEvent& e : morph._list) {
			if (!s.empty()) {
				s += " ";
			}
			if (!e.start) {
				s += "s";
			} else if (e.preset >= 0) {
				s += "m" + std::to_string(e.preset);
			} else {
				s += "mB";
			}
			// The LED call that follows each morph call.
			if (li < led._list.size()) {
				s += "/" + led_text(led._list[li++]);
			}
		}
		for (; li < led._list.size(); ++li) {
			s += (s.empty() ? "+" : " +") + led_text(led._list[li]);
		}
		morph._list.clear();
		led._list.clear();
		return s;
	}
	float last_time() const { return morph._list.back().time; }
	static std::string led_text(const LedEvent& l)
	{
		switch (l.kind) {
		case LedEvent::MORPH_KEY: return "l" + std::to_string(l.key);
		case LedEvent::STOP: return "lS";
		case LedEvent::MORPH_LIST: return "l0*";
		case LedEvent::RESET_ASYNC: return "lR" + std::to_string(l.key);
		}
		return "l?";
	}

	cordtest::ParamDsp dsp;
	rizi::BankManager bank;
	cordtest::RecMorph morph;
	cordtest::RecLed led;
	A algo;
};

typedef AlgoRig<rizi::CordovanPresetKbd<12>> MorphRig;
typedef AlgoRig<rizi::CordovanPresetBfKbd<12>> BfRig;
typedef AlgoRig<rizi::CordovanPresetTrigKbd<12>> TrigRig;

TEST(CordMorphing, TimesFromVelocity)
{
	struct Row {
		float s;
		int velo;
		float t;
	};
	// The expected time is 2 x (1 - s x velo / 128): velocity 127 at full sensibility gives 2 /
	// 128 = 0.015625 s, 64 at half gives 2 x 0.75 = 1.5 s, and at zero sensibility velocity has no
	// effect.
	const Row rows[] = {{1.0f, 64, 1.0f}, {1.0f, 127, 0.015625f}, {0.0f, 64, 2.0f}, {0.0f, 127, 2.0f}, {0.5f, 64, 1.5f}};
	for (const Row& r : rows) {
		MorphRig rig;
		rig.algo.set_sensibility(r.s);
		rig.down(3, r.velo);
		ASSERT_EQ(rig.morph._list.size(), 1u);
		EXPECT_FLOAT_EQ(rig.morph._list[0].time, r.t);
		EXPECT_FLOAT_EQ(rig.led._list[0].time, r.t);
	}
}

TEST(CordMorphing, Scenarios)
{
	struct Step {
		char what;
		int key;
		int velo;
	};
	struct Row {
		std::vector<Step> steps;
		const char* trace;
	};
	// A press morphs to its own key even while a higher one is held. A release, even of a key that
	// was never pressed, restarts the morph to a key still held, or stops if there is none.
	// Pressing key 4 twice still makes one held key, so one release stops.
	const Row rows[] = {
		{{{'d', 3, 64}, {'d', 7, 127}, {'u', 7, 0}}, "m3/l3 m7/l7 m3/l3"},
		{{{'d', 3, 64}, {'u', 3, 0}}, "m3/l3 s/lS"},
		{{{'d', 7, 64}, {'d', 3, 64}, {'u', 3, 0}}, "m7/l7 m3/l3 m7/l7"},
		{{{'u', 5, 0}}, "s/lS"},
		{{{'d', 2, 64}, {'u', 5, 0}}, "m2/l2 m2/l2"},
		{{{'d', 4, 64}, {'d', 4, 100}, {'u', 4, 0}}, "m4/l4 m4/l4 s/lS"},
	};
	for (const Row& r : rows) {
		MorphRig rig;
		for (const Step& s : r.steps) {
			if (s.what == 'd') {
				rig.down(s.key, s.velo);
			} else {
				rig.up(s.key);
			}
		}
		EXPECT_EQ(rig.trace(), r.trace);
	}
	// The restart after a release uses the velocity of the last key-down.
	MorphRig rig;
	rig.down(3, 64);
	rig.down(7, 127);
	rig.up(7);
	EXPECT_FLOAT_EQ(rig.last_time(), 0.015625f);
	EXPECT_EQ(rig.algo.use_keyboard()._trig_count, 1);
	EXPECT_EQ(rig.algo.use_keyboard().get_active_mono_note(), 3);
}

TEST(CordMorphing, KeysBeyondTheBankOrOnEmptyProgramsDoNothing)
{
	MorphRig rig(8);
	for (int k = 8; k < 12; ++k) {
		rig.down(k);
		// The release is ignored too, whereas releasing a key that has a program gives a stop even
		// with nothing held.
		rig.up(k);
	}
	EXPECT_EQ(rig.trace(), "");
	EXPECT_EQ(rig.algo.use_keyboard()._trig_count, 0);

	MorphRig empty;
	empty.bank[5].set_nbr_param(0);
	empty.down(5);
	EXPECT_EQ(empty.trace(), "");
	empty.down(2);
	empty.down(5);
	empty.up(2);  // highest held would be 5, which has nothing to morph to
	EXPECT_EQ(empty.trace(), "m2/l2 s/lS");
}

TEST(CordMorphing, ResetForgetsHeldKeys)
{
	MorphRig rig;
	rig.down(3);
	rig.down(6);
	rig.algo.reset();
	EXPECT_EQ(rig.algo.use_keyboard()._trig_count, 0);
	// Drops the calls made so far. Had key 3 still counted as held, the release below would morph
	// to it instead of stopping.
	rig.trace();
	rig.up(6);
	EXPECT_EQ(rig.trace(), "s/lS");
}

TEST(CordMorphingBf, CapturesAndReturns)
{
	BfRig rig;
	std::vector<float> start(100);
	for (int i = 0; i < 100; ++i) {
		start[size_t(i)] = float(i) / 200.0f;
	}
	rig.dsp.set_values(start.data(), 100);
	rig.down(2);
	// If the press of key 5 captured again while key 2 is held, the final return would go to
	// preset 2 and not to start.
	rig.dsp.set_values(cordtest::make_bank(12)[2].use_param_arr(), 100);  // as if it morphed
	rig.down(5);
	rig.up(2);
	rig.up(5);
	EXPECT_EQ(rig.morph._list.back().val, start);
	EXPECT_EQ(rig.trace(), "m2/l2 m5/l5 m5/l5 mB/l0*");
}

TEST(CordMorphingBf, CaptureHappensBeforeTheValidityTest)
{
	BfRig rig(8);
	std::vector<float> start(100, 0.125f);
	rig.dsp.set_values(start.data(), 100);
	rig.down(10);
	EXPECT_EQ(rig.trace(), "");
	EXPECT_EQ(rig.algo.use_stored_state().get_nbr_param(), 100);
	// A release with nothing held goes back to the stored state once more.
	rig.up(3);
	rig.up(3);
	EXPECT_EQ(rig.trace(), "mB/l0* mB/l0*");
}

TEST(CordMorphingBf, NothingStoredNothingToGoBackTo)
{
	BfRig rig;
	// Plain morphing answers such a release with a stop; here there is no call at all.
	rig.up(4);
	EXPECT_EQ(rig.trace(), "");
}

TEST(CordMorphingBf, BackMorphLedListDarkensAll)
{
	BfRig rig;
	rig.down(1);
	rig.up(1);
	const LedEvent& e = rig.led._list.back();
	ASSERT_EQ(e.kind, LedEvent::MORPH_LIST);
	// One entry is enough to darken all keys, because keys missing from a list fade to 0.
	ASSERT_EQ(e.list.size(), 1u);
	EXPECT_EQ(e.list[0]._key, 0);
	EXPECT_EQ(e.list[0]._val, 0.0f);
}

TEST(CordMorphingTrig, LatchAndUnlatch)
{
	struct Row {
		std::vector<int> keys;
		const char* trace;
	};
	// Releases leave no trace here. A second press of the latched key stops, while another key
	// takes over the latch, so in the second row key 4 morphs again.
	const Row rows[] = {
		{{4, 4, 4}, "m4/l4 s/lS m4/l4"},
		{{4, 6, 4}, "m4/l4 m6/l6 m4/l4"},
	};
	for (const Row& r : rows) {
		TrigRig rig;
		for (int k : r.keys) {
			rig.down(k);
			rig.up(k);
		}
		EXPECT_EQ(rig.trace(), r.trace);
	}
	// The latched-key test comes before the validity test.
	TrigRig rig;
	rig.down(10);
	rig.bank.set_nbr_prog(8);
	// Key 11 is now beyond the bank and ignored, which leaves key 10 latched; key 10 is beyond it
	// too, yet its press still unlatches.
	rig.down(11);
	rig.down(10);
	EXPECT_EQ(rig.trace(), "m10/l10 s/lS");
	EXPECT_EQ(rig.algo.get_latched_key(), -1);
	rig.down(3);
	rig.algo.reset();
	EXPECT_EQ(rig.algo.get_latched_key(), -1);
}

}  // namespace
