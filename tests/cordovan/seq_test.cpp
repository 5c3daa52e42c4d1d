/*
 * Plays the preset sequencer from its keys and reads back what it asked of the morpher and the
 * LEDs. SeqRig wires an algorithm to a test bank and two recorders; down(), up() and run() feed it
 * keys and time, and trace() and leds() return the recorded calls and empty the recorders. Keys 0
 * to 6 choose stored sequences, 7 and 8 play random picks, and 9 to 11 change the speed. Rig plays
 * while a key is held, TrigRig latches the key until it is pressed again. Time advances through
 * tick() alone, so step moments can be computed exactly in samples.
 */
#include "cordovan/CordTestUtil.h"
#include "lib/rizi/zomi/CordovanPresetSeqCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cordtest::LedEvent;
using cordtest::MorphEvent;

template <class A>
struct SeqRig {
	explicit SeqRig(int nbr_prog = 12, float fs = 1000)
	: dsp(100)
	, bank(cordtest::make_bank(nbr_prog))
	, algo(12)
	{
		// The toolkit goes in before init(), and the rate and step time follow it. At the default
		// 1000 Hz, 2 s make a step of 2000 samples.
		rizi::ZomiToolkit tk;
		tk.init(dsp, bank, morph, led);
		algo.set_toolkit(tk);
		algo.init();
		algo.set_sample_freq(fs);
		algo.set_max_morph_time(2.0f);
		algo.set_sensibility(1.0f);
	}
	// MIDI velocity 64 becomes 1.0, and 127 about 1.98.
	void down(int k, int midi_velo = 64) { algo.send_key_down(k, float(midi_velo) / 64.0f); }
	void up(int k) { algo.send_key_up(k, 0.5f); }
	// Runs n ticks of len samples.
	void run(int n, long len)
	{
		for (int i = 0; i < n; ++i) {
			algo.tick(len);
		}
	}
	// Presets morphed to ("s" for a stop), since the last call.
	std::string trace()
	{
		std::string s;
		for (const MorphEvent& e : morph._list) {
			s += (s.empty() ? "" : " ");
			s += e.start ? std::to_string(e.preset) : std::string("s");
		}
		morph._list.clear();
		return s;
	}
	// Keys the LEDs were sent to ("s" for a stop, "?" for anything else), since the last call.
	std::string leds()
	{
		std::string s;
		for (const LedEvent& e : led._list) {
			s += (s.empty() ? "" : " ");
			s += (e.kind == LedEvent::MORPH_KEY) ? std::to_string(e.key)
			     : (e.kind == LedEvent::STOP)    ? std::string("s")
			                                     : std::string("?");
		}
		led._list.clear();
		return s;
	}

	cordtest::ParamDsp dsp;
	rizi::BankManager bank;
	cordtest::RecMorph morph;
	cordtest::RecLed led;
	// Declared last, so it is destroyed before the bank and the recorders its toolkit was set up
	// with.
	A algo;
};

typedef SeqRig<rizi::CordovanPresetSeqKbd> Rig;
typedef SeqRig<rizi::CordovanPresetSeqTrigKbd> TrigRig;

TEST(CordSeq, HeldKeyStepsThroughItsSequence)
{
	Rig rig;  // 1000 Hz, 2 s per step: 2000 samples
	rig.down(0);
	EXPECT_EQ(rig.trace(), "0");
	EXPECT_EQ(rig.leds(), "0");  // the LEDs follow each step
	// 19 * 100 = 1900 samples, just short of the 2000 of a step; the next tick completes it.
	rig.run(19, 100);
	EXPECT_EQ(rig.trace(), "");
	rig.run(1, 100);
	EXPECT_EQ(rig.trace(), "2");
	rig.run(60, 100);
	EXPECT_EQ(rig.trace(), "0 2 0");
	// One entry more than the trace above, because the LEDs were not read after the first step to
	// 2.
	EXPECT_EQ(rig.leds(), "2 0 2 0");
	rig.up(0);
	EXPECT_EQ(rig.trace(), "s");
	EXPECT_EQ(rig.leds(), "s");
	EXPECT_EQ(rig.algo.get_run_mode(), 0);
	rig.run(100, 100);
	EXPECT_EQ(rig.trace(), "");
}

TEST(CordSeq, FirstRandomPicks)
{
	{
		Rig rig;
		rig.down(8);
		// 100 ticks of 100 samples make five steps after the one at the key press, hence six
		// picks. The exact strings and the final state depend on the seed and on how many numbers
		// each step draws.
		rig.run(5 * 20, 100);
		EXPECT_EQ(rig.trace(), "0 1 9 5 6 2");
		EXPECT_EQ(rig.algo.get_rnd_state(), int32_t(470211272));
	}
	{
		Rig rig;
		rig.down(7);
		rig.run(5 * 20, 100);
		EXPECT_EQ(rig.trace(), "0 0 2 0 2 0");
	}
}

TEST(CordSeq, StepPeriodAndSpeedKeys)
{
	struct Row {
		float t_max;
		std::vector<int> keys;
		float factor;
		double period;
	};
	// Key 11 doubles the factor, 9 halves it and 10 sets it back to 1, within 1/16 to 16. The
	// period is the set time multiplied by the factor, but at least 0.0625 s: 0 * 4 is raised to
	// 0.0625, while 2 * 0.0625 = 0.125 stands.
	const Row rows[] = {
		{2.0f, {}, 1.0f, 2.0},
		{0.0f, {11, 11}, 4.0f, 0.0625},
		{2.0f, {11}, 2.0f, 4.0},
		{2.0f, {11, 11, 11, 11}, 16.0f, 32.0},
		{2.0f, {11, 11, 11, 11, 11}, 16.0f, 32.0},
		{2.0f, {9, 9, 9, 9}, 0.0625f, 0.125},
		{2.0f, {9, 9, 9, 9, 9}, 0.0625f, 0.125},
		{0.5f, {9, 9, 9}, 0.125f, 0.0625},
		{2.0f, {11, 11, 10}, 1.0f, 2.0},
	};
	for (const Row& r : rows) {
		Rig rig(12, 44100);
		rig.algo.set_max_morph_time(r.t_max);
		for (int k : r.keys) {
			rig.down(k);
			rig.up(k);
		}
		EXPECT_EQ(rig.trace(), "");  // speed keys start nothing
		rig.down(0);
		EXPECT_EQ(rig.algo.get_speed_factor(), r.factor);
		// The rate is in steps per sample: a 2 s period at 44100 Hz gives 1 / 88200.
		EXPECT_DOUBLE_EQ(rig.algo.get_step_rate(), 1.0 / (r.period * 44100.0)) << r.t_max;
	}
}

TEST(CordSeq, LastKeyPressedChoosesTheSequence)
{
	Rig rig;
	rig.down(3);  // 0 2 4 5 7 9
	rig.run(20, 100);
	rig.down(1);  // 0 2 4: no restart; index 1 goes on to 2
	EXPECT_EQ(rig.trace(), "0 2");
	rig.run(20, 100);
	EXPECT_EQ(rig.trace(), "4");
	rig.up(1);  // still held: key 3; sequence 1 stays current
	rig.run(20, 100);
	// Index 2 was the end of the three-step sequence, so it wraps to 0; sequence 3 would have gone
	// on to 5.
	EXPECT_EQ(rig.trace(), "0");
	EXPECT_EQ(rig.algo.get_cur_seq_len(), 3);
	rig.up(3);
	EXPECT_EQ(rig.trace(), "s");
}

TEST(CordSeq, TrigLatchesAndSwitches)
{
	TrigRig rig;
	// The release leaves the sequence running, and the second press of the latched key is what
	// stops it.
	rig.down(2);
	rig.up(2);
	EXPECT_EQ(rig.trace(), "0");
	EXPECT_EQ(rig.algo.get_latched_key(), 2);
	rig.down(2);
	EXPECT_EQ(rig.trace(), "s");
	EXPECT_EQ(rig.algo.get_run_mode(), 0);

	rig.down(2);
	rig.run(20, 100);
	rig.down(4);  // switches without a restart
	EXPECT_EQ(rig.trace(), "0 2");
	EXPECT_EQ(rig.algo.get_latched_key(), 4);
	EXPECT_EQ(rig.algo.get_run_mode(), 1);
	EXPECT_EQ(rig.algo.get_step_index(), 1);
	rig.run(20, 100);
	// Sequence 2 has 4 at this index, so the 2 proves that the switch took effect while the index
	// carried on.
	EXPECT_EQ(rig.trace(), "2");  // sequence 4, step 2
}

TEST(CordSeq, SequenceValidity)
{
	Rig rig;
	// Sixteen steps closed by -1 are accepted; seventeen steps without the end mark are not.
	// Before the end mark a step must be 0 to 11, and whatever follows it is ignored, as in
	// trailing.
	rizi::CordovanPresetSeqCore::Sequence full16 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, -1};
	rizi::CordovanPresetSeqCore::Sequence full17 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4};
	rizi::CordovanPresetSeqCore::Sequence too_big = {0, 12, -1};
	rizi::CordovanPresetSeqCore::Sequence minus2 = {0, -2, -1};
	rizi::CordovanPresetSeqCore::Sequence empty = {-1};
	rizi::CordovanPresetSeqCore::Sequence trailing = {3, -1, 99, -5};
	EXPECT_TRUE(rig.algo.set_sequence(6, full16));
	EXPECT_FALSE(rig.algo.set_sequence(6, full17));
	EXPECT_FALSE(rig.algo.set_sequence(6, too_big));
	EXPECT_FALSE(rig.algo.set_sequence(6, minus2));
	// A sequence without steps would be played as an empty list.
	EXPECT_FALSE(rig.algo.set_sequence(6, empty));
	EXPECT_TRUE(rig.algo.set_sequence(5, trailing));
	// Slots run from 0 to 6, so both neighbours of that range are refused.
	EXPECT_FALSE(rig.algo.set_sequence(7, trailing));
	EXPECT_FALSE(rig.algo.set_sequence(-1, trailing));
	rig.algo.change_sequence(6);
	EXPECT_EQ(rig.algo.get_cur_seq_len(), 16);
	rig.algo.change_sequence(5);
	EXPECT_EQ(rig.algo.get_cur_seq_len(), 1);
	rig.algo.change_sequence(9);
	// An unknown number leaves the current sequence in place, here the one-step sequence 5.
	EXPECT_EQ(rig.algo.get_cur_seq_len(), 1);
}

// The default sequences as stored.
TEST(CordSeq, DefaultSequences)
{
	const std::vector<std::vector<int>> expect = {
		{0, 2}, {0, 2, 4}, {0, 2, 4, 5}, {0, 2, 4, 5, 7, 9}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 0, 2, 2, 0, 0, 4, 2, 0, 4}};
	Rig rig;
	for (int s = 0; s < 7; ++s) {
		// The step getters read the current sequence only, so each one is selected before it is
		// compared.
		rig.algo.change_sequence(s);
		std::vector<int> got;
		for (int i = 0; i < rig.algo.get_cur_seq_len(); ++i) {
			got.push_back(rig.algo.get_cur_seq_step(i));
		}
		EXPECT_EQ(got, expect[size_t(s)]) << s;
	}
}

// A reset releases the keys and stops a running sequence.
TEST(CordSeq, ResetStopsTheSequence)
{
	Rig rig;
	rig.down(0);
	rig.algo.reset();
	EXPECT_EQ(rig.trace(), "0 s");
	EXPECT_EQ(rig.algo.get_run_mode(), 0);
	rig.run(100, 100);
	EXPECT_EQ(rig.trace(), "");
	rig.up(0);  // the late release stops again, harmlessly
	EXPECT_EQ(rig.trace(), "s");
	rig.algo.reset();
	EXPECT_EQ(rig.trace(), "");  // nothing runs: nothing to stop

	TrigRig trig;
	trig.down(3);
	trig.algo.reset();
	EXPECT_EQ(trig.algo.get_latched_key(), -1);
	// Drops the start and stop recorded so far, so that the next trace shows the new press alone.
	trig.trace();
	// Had the latch survived the reset, this press would count as the second one and stop.
	trig.down(3);  // starts again rather than stopping
	EXPECT_EQ(trig.trace(), "0");
}

TEST(CordSeq, ReleaseOfAKeyNotHeldStopsAndStepsBeyondTheBankSkip)
{
	Rig rig;
	rig.up(4);
	EXPECT_EQ(rig.trace(), "s");
	EXPECT_EQ(rig.leds(), "s");

	Rig small(3);  // presets 0 to 2 only
	small.down(3);  // 0 2 4 5 7 9
	// Three steps reach index 3, but presets 4 and 5 are not in the bank and cause no morph. The
	// index still advances, so the timing of later steps is kept.
	small.run(20 * 3, 100);
	EXPECT_EQ(small.trace(), "0 2");
	small.run(20, 100);
	EXPECT_EQ(small.algo.get_step_index(), 4);
}

TEST(CordSeq, WithoutSampleRateNothingSteps)
{
	// With a rate of 0 the step at the key press still plays, but no amount of ticks leads to a
	// second one.
	Rig rig(12, 0);
	rig.down(0);
	rig.run(1000, 128);
	EXPECT_EQ(rig.trace(), "0");
}

}  // namespace
