/*
 * Checks the keyboard parameters in two stages. The first tests build parameter objects directly
 * and compare three views of a value: the normalised 0 to 1 position, the native value, and the
 * printed or scanned text. The later ones use MgrRig, where set() writes a normalised value into
 * the parameter store, and the next tick() makes the manager under test turn the stored values
 * into calls on RecMgr. RecMgr logs those calls as text, so the expectations fix both the settings
 * sent and their order.
 */
#include "cordovan/CordTestUtil.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/zomi/ZomiAlgoMgrInterface.h"
#include "lib/rizi/zomi/ZomiParamMgr.h"
#include "lib/rizi/zomi/ZomiParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const MODE_NAMES[7] = {
	"Morphing", "Morphing BF", "Morphing seq", "Morphing trig", "Morph seq trig", "Mutate", "Mut Part"};

// Logs every setting it receives, as text.
class RecMgr : public rizi::ZomiAlgoMgrMultiInterface {
public:
	std::vector<std::string> _log;

protected:
	// %g drops trailing zeros and flags arrive as 0 or 1, so the logs read "base 24", "sens 0.25"
	// or "act 1".
	void add(const char* what, double v)
	{
		char txt[64];
		std::snprintf(txt, sizeof(txt), "%s %g", what, v);
		_log.push_back(txt);
	}
	void do_set_sample_freq(float) override {}
	void do_tick(long) override {}
	void do_set_activity(bool f) override { add("act", f); }
	bool do_get_activity() const override { return false; }
	void do_set_base_key(int k) override { add("base", k); }
	int do_get_base_key() const override { return 0; }
	void do_set_channel(int c) override { add("chn", c); }
	int do_get_channel() const override { return 0; }
	void do_set_sensitivity(float s) override { add("sens", s); }
	float do_get_sensitivity() const override { return 0; }
	void do_set_max_morph_time(float t) override { add("time", t); }
	float do_get_max_morph_time() const override { return 0; }
	void do_set_kbd_loop(bool f) override { add("loop", f); }
	bool do_get_kbd_loop() const override { return false; }
	void do_set_mode(int m) override { add("mode", m); }
	int do_get_mode() const override { return 0; }
	int do_get_nbr_modes() const override { return 7; }
	int do_get_mode_name(int m, char* name_0, int len) const override
	{
		// The table is indexed as is, so m must be 0 to 6; printing mode 42 below relies on the
		// parameter limiting the value before it asks for a name.
		basic::strncpy_0(name_0, MODE_NAMES[m], len);
		return 0;
	}
};

std::string print(const rizi::NormalizedParamInterface& p, double v)
{
	char txt[64];
	p.print_val(txt, sizeof(txt), v);
	return txt;
}

// The scanned value, or 1000 when the text was not recognised.
double scan(const rizi::NormalizedParamInterface& p, const char* text)
{
	bool ok = false;
	const double v = p.scan_val(text, ok);
	// 1000 lies outside the ranges tested here; the largest native value is the 256 of the morph
	// time.
	return ok ? v : 1000;
}

TEST(CordParams, Conversions)
{
	RecMgr mgr;
	rizi::ParamMKbdMode mode(mgr);
	struct Row {
		const rizi::NormalizedParamInterface* p;
		float n;
		double v;
		const char* txt;
	};
	rizi::ParamMKbdMidiCh chn;
	rizi::ParamMKbdOffsetLoop off_loop;
	rizi::ParamMKbdOffset off;
	// Lists of N entries are spread over N - 1 intervals. Mode: 0.58 * 6 = 3.48 gives 3, where
	// seven equal bands would give 4. Channel: n * 16 - 1, so 1/16 is channel value 0, printed
	// "1". Offset with loop: n * 11 - 2; without: n * 10 - 1, so 0.3 gives 2.
	const Row rows[] = {
		{&mode, 0.5f, 3, "Morphing trig"},
		{&mode, 0.58f, 3, "Morphing trig"},
		{&mode, 1.0f, 6, "Mut Part"},
		{&mode, 0.0f, 0, "Morphing"},
		{&chn, 0.0f, -1, "Omni"},
		{&chn, 1.0f / 16, 0, "1"},
		{&chn, 1.0f, 15, "16"},
		{&off_loop, 0.0f, -2, "All"},
		{&off_loop, 1.0f / 11, -1, "Off"},
		{&off_loop, 1.0f, 9, "10"},
		{&off, 0.0f, -1, "Off"},
		{&off, 0.3f, 2, "3"},
		{&off, 1.0f, 9, "10"},
	};
	for (const Row& r : rows) {
		EXPECT_EQ(r.p->denormalize_val(r.n), r.v) << r.txt;
		EXPECT_EQ(print(*r.p, r.v), r.txt);
	}
	EXPECT_EQ(mode.normalize_val(3), 0.5f);
	EXPECT_EQ(rizi::ParamMKbdMidiCh::conv_d_to_n(0), 1.0f / 16);
	EXPECT_EQ(rizi::ParamMKbdOffsetLoop::conv_d_to_n(-1), 1.0f / 11);
	EXPECT_EQ(rizi::ParamMKbdOffset::conv_n_to_d(0.1f), 0);
	// Out-of-range values print the nearest entry.
	EXPECT_EQ(print(mode, 42), "Mut Part");
	EXPECT_EQ(print(chn, -7), "Omni");
	EXPECT_EQ(print(off_loop, 99), "10");

	rizi::ParamMKbdSensit sens;
	EXPECT_EQ(print(sens, 1.0), "+100.00");
	EXPECT_EQ(print(sens, 0.5), "+50.00");
	EXPECT_EQ(sens.denormalize_val(0.25f), 0.25);
	// Eight bytes hold seven characters and the terminator, which the expected text fills exactly.
	char name[8];
	sens.get_name(name, sizeof(name));
	EXPECT_STREQ(name, "Cordova");
}

TEST(CordParams, MorphTimeCurve)
{
	rizi::TimeUnit tu;
	rizi::ParamMKbdTime t;
	t.init(2.0, 0, tu);
	// The expected points fit 256 * (2^(16n) - 1) / (2^16 - 1): n = 0.5 gives 256 * 255 / 65535 =
	// 0.996, and the default of 2 beats sits at 0.56267.
	EXPECT_NEAR(t.get_val_norm(), 0.5626746f, 1e-7);
	EXPECT_NEAR(t.denormalize_val(0.5f), 0.996, 1e-3);
	EXPECT_NEAR(t.denormalize_val(0.75f), 16.0, 0.1);
	EXPECT_NEAR(t.denormalize_val(1.0f), 256.0, 1e-9);
	EXPECT_EQ(t.denormalize_val(0.0f), 0.0);
	for (float n : {0.1f, 0.4f, 0.9f}) {
		EXPECT_NEAR(t.normalize_val(t.denormalize_val(n)), n, 1e-6);
	}
	char unit[16];
	t.get_unit(unit, sizeof(unit));
	EXPECT_STREQ(unit, "ms");
	tu.set_unit(rizi::TimeUnit::UnitType_S);
	// Scanned times come back in beats, and a suffix in the text sets the unit. The result stops
	// at the maximum of 256.
	EXPECT_DOUBLE_EQ(scan(t, "150 s"), 256);  // 300 beats at 120 bpm
	EXPECT_DOUBLE_EQ(scan(t, "1 s"), 2);
	EXPECT_DOUBLE_EQ(scan(t, "500 ms"), 1);
	// A negative time is refused, whereas a negative sensitivity scans to 0.
	EXPECT_EQ(scan(t, "-3"), 1000);
	char txt[16];
	t.print_val(txt, sizeof(txt), 2.0);
	EXPECT_EQ(std::string(txt).substr(0, 1), "1");  // 2 beats at 120 bpm: one second
}

TEST(CordParams, Scans)
{
	RecMgr mgr;
	rizi::ParamMKbdMode mode(mgr);
	rizi::ParamMKbdMidiCh chn;
	rizi::ParamMKbdOffsetLoop off_loop;
	rizi::ParamMKbdOffset off;
	rizi::ParamMKbdSensit sens;
	struct Row {
		const rizi::NormalizedParamInterface* p;
		const char* txt;
		double v;
	};
	// Numbers are typed as printed, one above the native value: "9" means mode 8 and is limited to
	// 6. Case and outer spaces do not matter, and a name inside a longer text is enough for "my
	// Morphing". Channel "20" gives 1, the value of entry "2", rather than the last channel.
	// Sensitivity is typed in percent.
	const Row rows[] = {
		// The whole text first: every printed value scans back to itself.
		{&mode, "Morphing seq", 2},
		{&mode, "morphing bf", 1},
		{&mode, " Mut Part ", 6},
		{&mode, "Mutate", 5},
		{&mode, "my Morphing", 0},
		{&mode, "9", 6},
		{&mode, "-4", 0},
		{&mode, "xyz", 1000},
		{&chn, "16", 15},
		{&chn, "12", 11},
		{&chn, "20", 1},
		{&chn, "OMNI", -1},
		{&chn, "0", -1},
		{&chn, "ch", 1000},
		{&off_loop, "10", 9},
		{&off_loop, "off", -1},
		{&off_loop, "All", -2},
		{&off_loop, "Octave 3", 1000},
		{&off_loop, "1", 0},
		{&off, "oFF", -1},
		{&off, "All", 1000},
		{&off, "7", 6},
		{&sens, "150", 1.0},
		{&sens, "50", 0.5},
		{&sens, "-3", 0.0},
		{&sens, "much", 1000},
	};
	for (const Row& r : rows) {
		EXPECT_EQ(scan(*r.p, r.txt), r.v) << "'" << r.txt << "'";
	}
	// "Morphing" also begins three other names, so a scan that took the first partial match would
	// fail here.
	for (int m = 0; m < 7; ++m) {
		EXPECT_EQ(scan(mode, print(mode, m).c_str()), m);
	}
	// Same trap with digits: "1" begins "10" to "16".
	for (int c = -1; c < 16; ++c) {
		EXPECT_EQ(scan(chn, print(chn, c).c_str()), c);
	}
	for (int o = -2; o < 10; ++o) {
		EXPECT_EQ(scan(off_loop, print(off_loop, o).c_str()), o);
	}
}

// Members are built in declaration order, so mgr exists before pm takes it, and pm is destroyed
// first. The loop flag selects the offset list: with it the list starts at All (-2), without it at
// Off (-1). Store indices 0 to 4 are mode, channel, offset, sensitivity and time.
struct MgrRig {
	explicit MgrRig(bool loop = true, int offset_default = -1)
	: dsp(0)
	, pm(mgr)
	{
		pm.init(dsp, hp, offset_default, loop);
	}
	void set(int index, float n) { hp.set_param(index, n); }
	std::vector<std::string> tick()
	{
		// Emptied first, so the returned log holds this tick's calls alone.
		mgr._log.clear();
		pm.tick();
		return mgr._log;
	}
	RecMgr mgr;
	cordtest::ParamDsp dsp;
	rizi::HPDspMgr hp;
	rizi::ZomiParamMgr pm;
};

typedef std::vector<std::string> Log;

TEST(CordParamMgr, RegistersFiveAndAppliesAtTheFirstTick)
{
	MgrRig rig;
	ASSERT_EQ(rig.hp.get_nbr_param(), 5);
	const char* names[] = {"Cordovan Kbd Mode", "Cordovan Kbd Channel", "Cordovan Kbd Offset",
	                       "Cordovan Kbd Sens", "Cordovan morph time"};
	for (int i = 0; i < 5; ++i) {
		char txt[64];
		rig.hp.use_param_ref(i).get_name(txt, sizeof(txt));
		EXPECT_STREQ(txt, names[i]);
	}
	EXPECT_EQ(rig.hp.use_param_ref(2).get_val(), -1);
	// Off is the second of the twelve offset entries: (-1 + 2) / 11.
	EXPECT_NEAR(rig.hp.use_param_ref(2).get_val_norm(), 1.0f / 11, 1e-7);
	// The start-up state ("No MIDI control") reaches the manager at once.
	EXPECT_EQ(rig.tick(), (Log{"act 0", "mode 0", "chn -1", "sens 1", "time 1"}));
	// Nothing changed since the last tick, so nothing is sent again.
	EXPECT_EQ(rig.tick(), Log{});
}

TEST(CordParamMgr, OctaveMappingAndTempo)
{
	MgrRig rig;
	rig.tick();
	rig.set(2, 4.0f / 11);  // octave 3 (offset 2)
	// 4/11 * 11 - 2 = offset 2, and 2 * 12 = base key 24. One changed parameter resends the whole
	// group.
	EXPECT_EQ(rig.tick(), (Log{"base 24", "loop 0", "act 1", "mode 0", "chn -1", "sens 1", "time 1"}));
	rig.set(2, 0.0f);  // all octaves
	// All octaves sends no base key, just the loop flag.
	EXPECT_EQ(rig.tick(), (Log{"act 1", "loop 1", "mode 0", "chn -1", "sens 1", "time 1"}));
	rig.set(2, 1.0f);  // octave 10
	EXPECT_EQ(rig.tick()[0], "base 108");

	// No parameter moves here: the same 2 beats last 2 s at 60 bpm, and update_time() comes before
	// the tick that sends the new time.
	rig.dsp.get_time_unit().set_tempo(60);
	rig.pm.update_time();
	EXPECT_EQ(rig.tick().back(), "time 2");
	rig.set(0, 0.5f);
	rig.set(1, 1.0f / 16);
	rig.set(3, 0.25f);
	EXPECT_EQ(rig.tick(), (Log{"base 108", "loop 0", "act 1", "mode 3", "chn 0", "sens 0.25", "time 2"}));
}

// Values from a damaged state chunk stay within their tables.
TEST(CordParamMgr, OutOfRangeValuesAreClamped)
{
	MgrRig rig;
	rig.tick();
	rig.set(0, 7.0f);
	rig.set(1, -3.0f);
	rig.set(2, 5.0f);
	// 7 acts as 1.0 (mode 6), -3 as 0.0 (channel -1) and 5 as 1.0 (offset 9, base 9 * 12 = 108).
	EXPECT_EQ(rig.tick(), (Log{"base 108", "loop 0", "act 1", "mode 6", "chn -1", "sens 1", "time 1"}));
	rig.set(1, 9.0f);
	rig.set(2, -4.0f);
	rig.set(0, -1.0f);
	EXPECT_EQ(rig.tick(), (Log{"act 1", "loop 1", "mode 0", "chn 15", "sens 1", "time 1"}));

	MgrRig plain(false, 0);
	EXPECT_EQ(plain.tick()[0], "base 0");
	// Without the loop entry the low end is Off, so the same kind of value deactivates instead of
	// selecting all octaves.
	plain.set(2, -1.0f);
	EXPECT_EQ(plain.tick()[0], "act 0");
}

TEST(CordParamMgr, RestoreDropsItsReferences)
{
	MgrRig rig;
	rizi::NormalizedParamInterface* p = rig.pm.use_param(4);
	ASSERT_NE(p, nullptr);
	rig.pm.restore();
	EXPECT_EQ(rig.pm.use_param(4), nullptr);
	EXPECT_EQ(&rig.hp.use_param_ref(4), p);  // the store keeps its own
	// No tick has run yet, so the empty log shows that even the start-up settings are dropped
	// after restore().
	rig.pm.notify(*p);
	EXPECT_EQ(rig.tick(), Log{});
}

}  // namespace
