/*
 * Checks the held-note bookkeeping of Keyboard and the fades of ZomiLedMgr. A keyboard's note
 * bits, its count and its mono note are separate state, and the tests show which calls bring them
 * into step. The LED manager takes requests at once but changes the shown values in tick(), which
 * counts time in samples and applies a pending reset only while the manager is active. LedRig
 * therefore activates and ticks once, so that its tests start with key 0 lit.
 */
#include "lib/rizi/zomi/Keyboard.h"
#include "lib/rizi/zomi/ZomiLedMgr.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CordKeyboard, FreshKeyboardHoldsNothing)
{
	rizi::Keyboard kbd;
	EXPECT_EQ(kbd.find_highest_note_on(), -1);
	EXPECT_EQ(kbd.find_lowest_note_on(), -1);
	EXPECT_EQ(kbd.count_notes_on(), 0);
	EXPECT_EQ(kbd._trig_count, 0);
	EXPECT_EQ(kbd.get_active_mono_note(), -1);
	EXPECT_FALSE(kbd._core.has_pressed_key());
}

TEST(CordKeyboard, ScansAcrossBytes)
{
	rizi::Keyboard kbd;
	for (int n : {0, 7, 8, 127}) {
		kbd._core.set_note(n, true);
	}
	// The core alone leaves the count and the mono note to the user.
	EXPECT_EQ(kbd._trig_count, 0);
	EXPECT_EQ(kbd.get_active_mono_note(), -1);
	EXPECT_EQ(kbd.find_highest_note_on(), 127);
	EXPECT_EQ(kbd.find_lowest_note_on(), 0);
	// The search includes its starting note (8 gives 8), and a start of 128, past the last note,
	// gives -1.
	const int next_table[][2] = {{0, 0}, {1, 7}, {8, 8}, {9, 127}, {127, 127}, {128, -1}};
	for (const auto& row : next_table) {
		EXPECT_EQ(kbd._core.get_next_note_on_from(row[0]), row[1]) << "from " << row[0];
	}
	EXPECT_EQ(kbd.count_notes_on(), 4);
	kbd.update_trig_count();
	EXPECT_EQ(kbd._trig_count, 4);
}

TEST(CordKeyboard, ClustersKeepTheCountAndMonoNote)
{
	rizi::Keyboard kbd;
	// Both ends belong to the cluster: 5 to 20 is 16 notes. Switching it on leaves the mono note
	// unset, while cluster_off() below sets it to the highest note still held.
	kbd.cluster_on(5, 20);
	EXPECT_EQ(kbd._trig_count, 16);
	for (int n = 0; n < 128; ++n) {
		EXPECT_EQ(kbd.is_note_on(n), n >= 5 && n <= 20) << n;
	}
	EXPECT_EQ(kbd.get_active_mono_note(), -1);
	kbd.cluster_off(10, 12);
	EXPECT_EQ(kbd._trig_count, 13);
	EXPECT_EQ(kbd.count_notes_on(), 13);
	EXPECT_EQ(kbd.get_active_mono_note(), 20);

	rizi::Keyboard one;
	one.cluster_on(3, 3);
	EXPECT_EQ(one.count_notes_on(), 1);
	EXPECT_TRUE(one.is_note_on(3));

	rizi::Keyboard wide;
	wide.cluster_on(0, 127);
	EXPECT_EQ(wide._trig_count, 128);
	// Only the two outermost notes stay on, hence the count of 2.
	wide.cluster_off(1, 126);
	EXPECT_EQ(wide._trig_count, 2);
	EXPECT_EQ(wide.get_active_mono_note(), 127);
}

TEST(CordKeyboard, AllNotesOnAndOff)
{
	rizi::Keyboard kbd;
	kbd.all_notes_on();
	EXPECT_EQ(kbd._trig_count, 128);
	EXPECT_EQ(kbd.get_active_mono_note(), 127);
	EXPECT_EQ(kbd.count_notes_on(), 128);
	rizi::Keyboard copy(kbd);
	kbd.all_notes_off();
	EXPECT_EQ(kbd._trig_count, 0);
	EXPECT_EQ(kbd.get_active_mono_note(), -1);
	EXPECT_EQ(copy.count_notes_on(), 128);
}

struct LedRig {
	LedRig(float fs = 44100)
	{
		led.init();
		led.set_sample_freq(fs);
		// Has to come before the tick, since an inactive manager would leave the reset waiting.
		led.activate(true);
		led.tick(1);  // takes the start-up reset to key 0
	}
	rizi::ZomiLedMgr<12> led;
};

TEST(CordLed, FreshManagerLightsKeyZeroAtItsFirstActiveTick)
{
	rizi::ZomiLedMgr<12> led;
	led.init();
	led.set_sample_freq(44100);
	led.tick(64);  // inactive: the request waits
	EXPECT_EQ(led.get_key_led_value(0), 0.0f);
	led.activate(true);
	led.tick(64);
	EXPECT_EQ(led.get_key_led_value(0), 1.0f);
	for (int k = 1; k < 12; ++k) {
		EXPECT_EQ(led.get_key_led_value(k), 0.0f);
	}
}

TEST(CordLed, MorphFollowsTheSamplesLinearly)
{
	LedRig rig;
	rig.led.morph_to(3, 0.5f);
	EXPECT_EQ(rig.led.get_morph_len(), 22050);
	rig.led.tick(128);
	// Half a second at 44100 Hz is 22050 samples, so one tick of 128 covers about 0.0058 of the
	// fade; key 3 rises by that share while key 0 falls by it.
	const float f = 128.0f / 22050.0f;
	EXPECT_FLOAT_EQ(rig.led.get_key_led_value(3), f);
	EXPECT_FLOAT_EQ(rig.led.get_key_led_value(0), 1.0f - f);
	EXPECT_EQ(rig.led.get_key_led_value(5), 0.0f);
	// 200 x 128 = 25600 samples run past the end of the fade; the values must stop exactly at 1
	// and 0.
	for (int i = 0; i < 200; ++i) {
		rig.led.tick(128);
	}
	EXPECT_EQ(rig.led.get_key_led_value(3), 1.0f);
	EXPECT_EQ(rig.led.get_key_led_value(0), 0.0f);
}

TEST(CordLed, MorphLengthRoundsUpAndIsAtLeastOneSample)
{
	struct Row {
		float fs;
		float t;
		int32_t len;
	};
	// 22.0502 s at 1000 Hz is 22050.2 samples, rounded up to 22051. Zero and negative times still
	// give one sample.
	const Row rows[] = {
		{44100, 0.5f, 22050}, {1000, 22.0502f, 22051}, {44100, 0.0f, 1}, {44100, -1.0f, 1}, {48000, 1.0f, 48000}};
	for (const Row& r : rows) {
		LedRig rig(r.fs);
		rig.led.morph_to(2, r.t);
		EXPECT_EQ(rig.led.get_morph_len(), r.len) << r.fs << " " << r.t;
	}
	LedRig rig;
	rig.led.morph_to(4, 0.0f);
	rig.led.tick(32);
	EXPECT_EQ(rig.led.get_key_led_value(4), 1.0f);
	EXPECT_EQ(rig.led.get_key_led_value(0), 0.0f);
}

TEST(CordLed, StopFreezesAndMorphBackReturns)
{
	LedRig rig;
	rig.led.morph_to(6, 0.01f);  // 441 samples
	rig.led.tick(100);
	// About 100 / 441 = 0.227, with key 0 at about 0.773.
	const float v6 = rig.led.get_key_led_value(6);
	const float v0 = rig.led.get_key_led_value(0);
	rig.led.stop();
	for (int i = 0; i < 10; ++i) {
		rig.led.tick(128);
	}
	EXPECT_EQ(rig.led.get_key_led_value(6), v6);
	EXPECT_EQ(rig.led.get_key_led_value(0), v0);

	rig.led.morph_to(6, 0.01f);
	rig.led.tick(100);
	// 0.001 s is 45 samples once rounded up, so two ticks of 128 complete the return.
	rig.led.morph_back(0.001f);
	for (int i = 0; i < 2; ++i) {
		rig.led.tick(128);
	}
	// Back to the values shown when the second morph started.
	EXPECT_FLOAT_EQ(rig.led.get_key_led_value(6), v6);
	EXPECT_FLOAT_EQ(rig.led.get_key_led_value(0), v0);
}

TEST(CordLed, ResetsNewestWinsAndMinusOneDarkens)
{
	LedRig rig;
	rig.led.reset_async(5);
	// Both requests come before a tick, so key 5 must never light up.
	rig.led.reset_async(7);
	rig.led.tick(16);
	for (int k = 0; k < 12; ++k) {
		EXPECT_EQ(rig.led.get_key_led_value(k), (k == 7) ? 1.0f : 0.0f) << k;
	}
	rig.led.reset_async(-1);
	rig.led.tick(16);
	for (int k = 0; k < 12; ++k) {
		EXPECT_EQ(rig.led.get_key_led_value(k), 0.0f);
	}
	EXPECT_EQ(rig.led.get_morph_len(), 0);
}

TEST(CordLed, InactiveManagerIgnoresMorphsAndKeepsResetsPending)
{
	LedRig rig;
	rig.led.activate(false);
	// This morph is dropped for good, while the reset on the next line waits for the first active
	// tick.
	rig.led.morph_to(9, 0.0f);
	rig.led.reset_async(4);
	rig.led.tick(16);
	rig.led.activate(true);
	EXPECT_EQ(rig.led.get_key_led_value(0), 1.0f);  // old values still shown
	EXPECT_EQ(rig.led.get_key_led_value(9), 0.0f);
	rig.led.tick(16);
	EXPECT_EQ(rig.led.get_key_led_value(4), 1.0f);
	EXPECT_EQ(rig.led.get_key_led_value(0), 0.0f);
}

TEST(CordLed, PatternTakesTheLaterValueOfARepeatedKey)
{
	LedRig rig;
	const rizi::ZomiLedMgrInterface::LedValue list[] = {{2, 0.3f}, {2, 0.8f}, {5, 0.5f}, {40, 1.0f}};
	rig.led.morph_to(list, 0.0f, 4);
	rig.led.tick(1);
	EXPECT_EQ(rig.led.get_key_led_value(2), 0.8f);
	EXPECT_EQ(rig.led.get_key_led_value(5), 0.5f);
	// Key 0 was lit by the rig and isn't in the list, so it goes dark.
	EXPECT_EQ(rig.led.get_key_led_value(0), 0.0f);
	EXPECT_EQ(rig.led.get_key_led_value(40), 0.0f);  // outside: nothing, no crash
}

// Resets posted from the editor and from the audio thread at once: every request is either
// applied whole or replaced by a newer one; the LEDs always show one lit key or none.
TEST(CordLed, ResetsFromTwoThreadsStayWhole)
{
	LedRig rig;
	std::thread editor([&] {
		for (int i = 0; i < 20000; ++i) {
			rig.led.reset_async(i % 12);
		}
	});
	for (int i = 0; i < 20000; ++i) {
		// This thread posts too, every fourth round, so dark and single-key requests compete for
		// the same pending reset.
		if ((i & 3) == 0) {
			rig.led.reset_async(-1);
		}
		rig.led.tick(1);
		int lit = 0;
		for (int k = 0; k < 12; ++k) {
			const float v = rig.led.get_key_led_value(k);
			// A value between 0 and 1, or two lit keys, would mean that a reset was applied only
			// in part.
			ASSERT_TRUE(v == 0.0f || v == 1.0f);
			lit += (v == 1.0f) ? 1 : 0;
		}
		ASSERT_LE(lit, 1);
	}
	// The thread uses rig by reference and must end before rig is destroyed.
	editor.join();
}

}  // namespace
