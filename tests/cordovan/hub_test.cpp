/*
 * Checks how the manager mixin turns MIDI calls into calls on its current algorithm: filtering by
 * activity and channel, mapping notes to 12 keys, the mod wheel, channel commands and the resets
 * that go with changed settings. RecAlgo logs what arrives, Mgr gives the tests access to
 * make_algo_current, and HubRig joins the two with activity on and an empty log. Setters can log a
 * reset of their own, so tests clear the log between setup and the call they measure.
 */
#include "lib/rizi/zomi/ZomiAlgoBase.h"
#include "lib/rizi/zomi/ZomiAlgoMgrMixin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs what reaches it.
class RecAlgo : public rizi::ZomiAlgoInterface {
public:
	// key is -1 for events that have no key; a "tick" stores its sample count there instead.
	struct Ev {
		std::string what;
		int key;
		float val;
	};
	std::vector<Ev> _log;
	bool _capture = false;

protected:
	void do_set_sample_freq(float) override {}
	void do_tick(long n) override { _log.push_back({"tick", int(n), 0}); }
	void do_send_key_down(int key, float v) override { _log.push_back({"down", key, v}); }
	void do_send_key_up(int key, float v) override { _log.push_back({"up", key, v}); }
	void do_send_modifier(float v) override { _log.push_back({"mod", -1, v}); }
	void do_reset() override { _log.push_back({"reset", -1, 0}); }
	bool do_is_capturing_modifier() const override { return _capture; }
	int do_get_key_range() const override { return 12; }
	void do_activate(bool f) override { _log.push_back({f ? "on" : "off", -1, 0}); }
};

class Mgr : public rizi::ZomiAlgoMgrMixin {
public:
	explicit Mgr(RecAlgo& algo) { make_algo_current(algo); }
	void set_algo(RecAlgo& algo) { make_algo_current(algo); }

protected:
	void do_set_sample_freq(float) override {}
};

struct HubRig {
	HubRig()
	: mgr(algo)
	{
		mgr.set_activity(true);
		// Drops the "on" that make_algo_current logged while mgr was being constructed, so tests
		// count from zero.
		algo._log.clear();
	}
	int note_on(int chn, int note, float v = 1.0f, bool flag = true)
	{
		return mgr.send_midi_note_on(chn, note, 0, 0, v, flag);
	}
	// Must stay declared before mgr: members are built in this order, and mgr's constructor
	// already calls into algo.
	RecAlgo algo;
	Mgr mgr;
};

TEST(CordHub, FreshMixinIsInactiveOnAnyChannel)
{
	RecAlgo algo;
	Mgr mgr(algo);
	EXPECT_FALSE(mgr.get_activity());
	EXPECT_EQ(mgr.get_channel(), -1);
	EXPECT_EQ(mgr.get_base_key(), 0);
	EXPECT_FALSE(mgr.get_kbd_loop());
	EXPECT_EQ(mgr.get_key_range(), 12);
	ASSERT_EQ(algo._log.size(), 1u);
	EXPECT_EQ(algo._log[0].what, "on");
	// Note 0 on base 0 would be key 0 and any channel is accepted, so inactivity alone explains
	// the 0.
	EXPECT_EQ(mgr.send_midi_note_on(0, 0, 0, 0, 1, true), 0);
}

TEST(CordHub, NoteMapping)
{
	struct Row {
		bool loop;
		int base;
		int chn_field;
		int chn;
		int note;
		int ret;
		int key;
	};
	// Without the loop the key is note - base and must lie in 0..11: 47 - 36 = 11 passes, 48 - 36
	// = 12 is refused. With the loop it wraps modulo 12 and stays non-negative: 35 - 36 = -1
	// becomes 11. A channel of -1, in the setting or in the message, matches anything, while a
	// setting of 16 matches none of 0..15.
	const Row rows[] = {
		{false, 36, -1, 0, 36, 2, 0},
		{false, 36, -1, 0, 47, 2, 11},
		{false, 36, -1, 0, 35, 0, -1},
		{false, 36, -1, 0, 48, 0, -1},
		{true, 0, -1, 0, 61, 2, 1},
		{true, 36, -1, 0, 35, 2, 11},
		{true, 36, -1, 0, 0, 2, 0},
		{true, 36, -1, 0, 48, 2, 0},
		{true, 0, -1, 15, 5, 2, 5},
		{true, 0, 3, 3, 5, 2, 5},
		{true, 0, 3, 2, 5, 0, -1},
		{true, 0, 3, -1, 5, 2, 5},
		{true, 0, 16, 15, 5, 0, -1},
	};
	for (const Row& r : rows) {
		HubRig rig;
		rig.mgr.set_kbd_loop(r.loop);
		rig.mgr.set_base_key(r.base);
		rig.mgr.set_channel(r.chn_field);
		// The setters above log a reset when they change the mapping, which would shift the
		// indices checked below.
		rig.algo._log.clear();
		EXPECT_EQ(rig.note_on(r.chn, r.note, 0.5f), r.ret) << r.note << " base " << r.base;
		// The release must map like the press, or the key would stay held.
		EXPECT_EQ(rig.mgr.send_midi_note_off(r.chn, r.note, 0.25f), r.ret);
		if (r.key < 0) {
			EXPECT_TRUE(rig.algo._log.empty());
		} else {
			ASSERT_EQ(rig.algo._log.size(), 2u);
			EXPECT_EQ(rig.algo._log[0].what, "down");
			EXPECT_EQ(rig.algo._log[0].key, r.key);
			EXPECT_EQ(rig.algo._log[0].val, 0.5f);
			EXPECT_EQ(rig.algo._log[1].what, "up");
			EXPECT_EQ(rig.algo._log[1].key, r.key);
			EXPECT_EQ(rig.algo._log[1].val, 0.25f);
		}
	}
}

TEST(CordHub, AnyChannelAcceptsAllSixteen)
{
	HubRig rig;
	rig.mgr.set_kbd_loop(true);
	for (int c = 0; c < 16; ++c) {
		EXPECT_EQ(rig.note_on(c, 60), 2) << c;
	}
}

TEST(CordHub, FlagFalseAndInactivity)
{
	HubRig rig;
	rig.mgr.set_kbd_loop(true);
	rig.algo._log.clear();
	// The note maps to key 0 of an active manager; only the false flag stops it.
	EXPECT_EQ(rig.note_on(0, 60, 1.0f, false), 0);
	EXPECT_TRUE(rig.algo._log.empty());

	rig.mgr.set_activity(false);
	ASSERT_EQ(rig.algo._log.size(), 1u);
	EXPECT_EQ(rig.algo._log[0].what, "reset");
	rig.mgr.set_activity(false);  // no second reset
	EXPECT_EQ(rig.algo._log.size(), 1u);
	EXPECT_EQ(rig.note_on(0, 60), 0);
	EXPECT_EQ(rig.mgr.send_midi_note_off(0, 60, 0), 0);
	// The wheel and all-notes-off still reach the algorithm.
	EXPECT_EQ(rig.mgr.send_midi_cc(0, 1, 64), 1);
	EXPECT_EQ(rig.mgr.send_midi_chn_cmd(0, 11, 123, 0), 1);
	ASSERT_EQ(rig.algo._log.size(), 3u);
	EXPECT_EQ(rig.algo._log[1].what, "mod");
	EXPECT_EQ(rig.algo._log[2].what, "reset");
	// Switching on again adds no entry: the reset belongs to the change from on to off.
	rig.mgr.set_activity(true);
	EXPECT_EQ(rig.algo._log.size(), 3u);
}

TEST(CordHub, ModWheelAndChannelCommands)
{
	HubRig rig;
	EXPECT_EQ(rig.mgr.send_midi_cc(4, 1, 127), 1);
	ASSERT_EQ(rig.algo._log.size(), 1u);
	// The wheel value is divided by 128, not 127: 127 / 128 = 0.9921875, so it stays below 1.
	EXPECT_EQ(rig.algo._log[0].val, 0.9921875f);
	EXPECT_EQ(rig.mgr.send_midi_cc(4, 7, 127), 0);
	rig.algo._capture = true;
	// The result rises from 1 to 2 while the algorithm reports that it captures the modifier.
	EXPECT_EQ(rig.mgr.send_midi_cc(4, 1, 0), 2);
	rig.mgr.set_channel(3);
	rig.algo._log.clear();
	EXPECT_EQ(rig.mgr.send_midi_cc(4, 1, 0), 0);
	EXPECT_EQ(rig.mgr.send_midi_cc(3, 1, 0), 2);
	EXPECT_EQ(rig.mgr.send_midi_cc(-1, 1, 0), 2);

	struct Row {
		int status;
		int data1;
		bool reset;
	};
	// Status 11 is a MIDI control change. Only controllers 120 and 123 reset; the last row has 123
	// as data of a note-off, which must not. The commands go out on channel 9 while the manager is
	// set to 3, so this path does not filter by channel.
	const Row rows[] = {{11, 120, true}, {11, 123, true}, {11, 121, false}, {9, 60, false}, {8, 123, false}};
	for (const Row& r : rows) {
		rig.algo._log.clear();
		EXPECT_EQ(rig.mgr.send_midi_chn_cmd(9, r.status, r.data1, 0), 1);
		EXPECT_EQ(rig.algo._log.size(), r.reset ? 1u : 0u) << r.status << " " << r.data1;
	}
	rig.algo._log.clear();
	EXPECT_EQ(rig.mgr.send_midi_reset(), 1);
	EXPECT_EQ(rig.algo._log.size(), 1u);
	EXPECT_EQ(rig.mgr.send_midi_pitch_bend(0, 0.5f), 0);
	EXPECT_EQ(rig.mgr.send_midi_program_change(0, 3), 0);
}

// Held keys would stay stuck when their releases map elsewhere: a mapping change resets.
TEST(CordHub, MappingChangesResetTheAlgorithm)
{
	HubRig rig;
	struct Step {
		const char* what;
		int val;
		bool reset;
	};
	// The steps build on one another in a single rig. The first of each kind repeats the initial
	// value (base 0, loop off, channel -1), the second changes it, and the third repeats the new
	// one; only the change may reset.
	const Step steps[] = {
		{"base", 0, false},
		{"base", 24, true},
		{"base", 24, false},
		{"loop", 0, false},
		{"loop", 1, true},
		{"loop", 1, false},
		{"chn", -1, false},
		{"chn", 5, true},
		{"chn", 5, false},
	};
	for (const Step& s : steps) {
		rig.algo._log.clear();
		const std::string w = s.what;
		if (w == "base") {
			rig.mgr.set_base_key(s.val);
		} else if (w == "loop") {
			rig.mgr.set_kbd_loop(s.val != 0);
		} else {
			rig.mgr.set_channel(s.val);
		}
		EXPECT_EQ(rig.algo._log.size(), s.reset ? 1u : 0u) << s.what << " " << s.val;
	}
}

TEST(CordHub, TickGoesToTheCurrentAlgorithmWhateverTheActivity)
{
	HubRig rig;
	RecAlgo other;
	rig.mgr.set_activity(false);
	rig.mgr.tick(64);
	rig.mgr.set_algo(other);
	rig.mgr.tick(32);
	// The three entries are the reset from switching off, the tick of 64, and the "off" sent when
	// the other algorithm takes over.
	ASSERT_EQ(rig.algo._log.size(), 3u);
	EXPECT_EQ(rig.algo._log[1].key, 64);
	EXPECT_EQ(rig.algo._log[2].what, "off");
	ASSERT_EQ(other._log.size(), 2u);
	EXPECT_EQ(other._log[0].what, "on");
	EXPECT_EQ(other._log[1].key, 32);
}

TEST(CordHub, MorphTimeFromVelocityAndSensitivity)
{
	struct Row {
		float t_max;
		float s;
		int midi_velo;
		float t;
	};
	// The expected times fit t_max * (1 - s * v / 2) with v = velocity / 64. Velocity 127 gives v
	// = 1.984375, so 2 * (1 - 0.9921875) = 0.015625; velocity 64 at sensitivity 0.5 gives 2 * (1 -
	// 0.25) = 1.5.
	const Row rows[] = {
		{2.0f, 1.0f, 64, 1.0f},
		{2.0f, 1.0f, 127, 0.015625f},
		{2.0f, 0.0f, 64, 2.0f},
		{2.0f, 0.0f, 127, 2.0f},
		{2.0f, 0.5f, 64, 1.5f},
		{1.0f, 1.0f, 0, 1.0f},
	};
	for (const Row& r : rows) {
		EXPECT_FLOAT_EQ(rizi::ZomiAlgoBase::compute_morph_time(r.t_max, r.s, float(r.midi_velo) / 64.0f), r.t)
			<< r.t_max << " " << r.s << " " << r.midi_velo;
	}
}

}  // namespace
