/*
 * Checks the plug-in parameters in the three forms in which a value appears: normalised 0..1, the
 * internal value, and the text shown or typed. Small helpers print, scan and name a parameter
 * through the common interface, and the tables list what each class must give. Typed or normalised
 * values outside a range have to end at its limits, while text that cannot be read is reported
 * through a flag. One test also follows the tempo parameter as it passes its value to a shared
 * time unit.
 */
#include "effect/dsp/DistTypeMap.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamGlobal.h"
#include "lib/rizi/TimeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

// The gate times' constants are defined with their class, which the library instantiates.
extern template class ParamBandTime<1l, 200l, 4l, 1l>;
// The arguments 2, 400 and 4 fit the 0.002 s, 0.4 s and 4.0 that GateThresholdAndTimes reads from
// ParamBandGateRlsTime.
extern template class ParamBandTime<2l, 400l, 4l, 1l>;

namespace {

std::string print(const rizi::NormalizedParamInterface& p, double v)
{
	// The preset text shows up in a comparison if print_val writes nothing, which an empty buffer
	// would hide.
	char buf[128] = "untouched";
	p.print_val(buf, sizeof(buf), v);
	return buf;
}

std::string print_n(const rizi::NormalizedParamInterface& p, float n)
{
	return print(p, p.denormalize_val(n));
}

std::string name(const rizi::NormalizedParamInterface& p)
{
	char buf[128];
	p.get_name(buf, sizeof(buf));
	return buf;
}

std::string unit(const rizi::NormalizedParamInterface& p)
{
	// Preset for the same reason as in print: an empty unit has to be written, not just left over.
	char buf[128] = "x";
	p.get_unit(buf, sizeof(buf));
	return buf;
}

// Keeps the success flag next to the value, because a value from a failed scan carries no meaning.
struct Scan {
	bool ok;
	double val;
};

Scan scan(const rizi::NormalizedParamInterface& p, const char* text)
{
	bool ok = false;
	const double v = p.scan_val(text, ok);
	return Scan{ok, v};
}

struct ScanCase {
	const char* text;
	bool ok;
	double val;
	double tol;
};

void check_scans(const rizi::NormalizedParamInterface& p, std::initializer_list<ScanCase> cases)
{
	for (const ScanCase& c : cases) {
		const Scan s = scan(p, c.text);
		EXPECT_EQ(c.ok, s.ok) << name(p) << " \"" << c.text << "\"";
		// The value is compared only after a scan that was expected to succeed and did. Rows for
		// refused text therefore carry zeros as fillers.
		if (c.ok && s.ok) {
			EXPECT_NEAR(c.val, s.val, c.tol) << name(p) << " \"" << c.text << "\"";
		}
	}
}

struct PrintCase {
	double val;
	const char* text;
};

void check_prints(const rizi::NormalizedParamInterface& p, std::initializer_list<PrintCase> cases)
{
	for (const PrintCase& c : cases) {
		EXPECT_EQ(std::string(c.text), print(p, c.val)) << name(p) << " " << c.val;
	}
}

// Builds a band parameter with the zero-based band number nbr. Its name counts from 1, so nbr 0
// prints as B1.
template <class P>
std::unique_ptr<P> numbered(int nbr)
{
	std::unique_ptr<P> p(new P);
	p->init(0.0, 0, nbr);
	return p;
}

TEST(Params, NamesUnitsRangeTypesMorphability)
{
	struct Case {
		std::shared_ptr<rizi::NormalizedParamInterface> p;
		const char* name;
		const char* unit;
		int range;
		bool morph;
	};
	// The shared pointer takes ownership of the raw pointer and deletes through ParamNumbered, so
	// that base needs a virtual destructor.
	auto nb = [](rizi::ParamNumbered* p, int nbr) {
		p->init(0.5, 0, nbr);
		return std::shared_ptr<rizi::NormalizedParamInterface>(p);
	};
	auto gl = [](rizi::NormalizedParamInterface* p) { return std::shared_ptr<rizi::NormalizedParamInterface>(p); };
	auto* atk = new ParamBandGateAtkTime;
	// The gate times take their name as an extra argument to init, so they cannot go through the
	// nb helper.
	atk->init(0.001, 0, 2, "Gate Atk Time");
	auto* rls = new ParamBandGateRlsTime;
	rls->init(0.002, 0, 0, "Gate Rls Time");
	// Range type 1 marks the parameters with distinct steps, which are the flags and the
	// distortion type. Not morphable are bypass, the global mix, master volume, input trim, solo
	// and mute.
	const Case cases[] = {
		{gl(new ParamTempo), "Tempo", "BPM", 0, true},
		{gl(new ParamBypassFlag), "Bypass", "", 1, false},
		{gl(new ParamDryWet), "Dry/Wet mix", "%", 0, false},
		{gl(new ParamMasterVol), "Master Vol", "dB", 0, false},
		{gl(new ParamInputTrim), "Input trim", "dB", 0, false},
		{gl(new ParamDynLinkFlag), "Stereo link", "", 1, true},
		{gl(new ParamToneFrq), "Tone Freq", "Hz", 0, true},
		{gl(new ParamToneColor), "Tone Shape", "%", 0, true},
		{gl(new ParamDistoAmount), "Pre Disto", "dB", 0, true},
		{gl(new ParamSpectrumDisplay), "Not Displayed", "", 0, true},
		{nb(new ParamBandSplitFrq, 0), "B1 Upper Freq", "Hz", 0, true},
		{nb(new ParamBandFbkAmount, 1), "B2 Fdbk Amnt", "%", 0, true},
		{nb(new ParamBandFbkPitch, 2), "B3 Fdbk Freq", "Hz", 0, true},
		{nb(new ParamBandFbkSpread, 3), "B4 Fdbk Spread", "%", 0, true},
		{nb(new ParamBandCharacter, 0), "B1 Shape", "%", 0, true},
		{nb(new ParamBandIntensity, 0), "B1 Body", "%", 0, true},
		{nb(new ParamBandDistoAmount, 0), "B1 Disto Gain", "dB", 0, true},
		{nb(new ParamBandDistoType, 0), "B1 Disto Type", "", 1, true},
		{nb(new ParamBandDistoBias, 0), "B1 Disto Bias", "%", 0, true},
		{nb(new ParamBandDistoModifier, 0), "B1 Disto Alteration", "%", 0, true},
		{nb(new ParamBandGateTreshold, 0), "B1 Gate Threshold", "dB", 0, true},
		{gl(atk), "B3 Gate Atk Time", "ms", 0, true},
		{gl(rls), "B1 Gate Rls Time", "ms", 0, true},
		{nb(new ParamBandGateInvert, 0), "B1 Gate Amount", "%", 0, true},
		{nb(new ParamBandPan, 0), "B1 Pan", "%", 0, true},
		{nb(new ParamBandVolume, 0), "B1 Volume", "dB", 0, true},
		{nb(new ParamBandDryWet, 0), "B1 Dry/Wet mix", "%", 0, true},
		{nb(new ParamBandMidSideFlag, 0), "B1 Mid Side mode", "", 1, true},
		{nb(new ParamBandSolo, 0), "B1 Solo", "", 1, false},
		{nb(new ParamBandMute, 3), "B4 Mute", "", 1, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(std::string(c.name), name(*c.p));
		EXPECT_EQ(std::string(c.unit), unit(*c.p)) << c.name;
		EXPECT_EQ(c.range, c.p->get_range_type()) << c.name;
		EXPECT_EQ(c.morph, c.p->is_morphable()) << c.name;
	}
	// A short buffer cuts the name.
	char buf[4];
	// Index 10 is the B1 Upper Freq row, so this depends on the order of the table. Four bytes
	// leave room for three characters and the terminating zero.
	cases[10].p->get_name(buf, sizeof(buf));
	EXPECT_EQ(std::string("B1 "), buf);
}

// Normalised values of the registration defaults.
TEST(Params, DefaultNormalisedValues)
{
	struct Case {
		std::shared_ptr<rizi::NormalizedParamInterface> p;
		double typed;
		float norm;
		float tol;
	};
	auto gl = [](rizi::NormalizedParamInterface* p) { return std::shared_ptr<rizi::NormalizedParamInterface>(p); };
	// Tempo is linear: (120 - 60) / (240 - 60) = 0.3333. Frequencies are logarithmic: 256 Hz in
	// 16..1024 is 4 of 6 octaves, or 0.6667. Unity gain in the -20..60 dB distortion range is 20 /
	// 80 = 0.25. The gate times come from floats that lie slightly above 0.001 and 0.002, hence
	// tiny values instead of 0.
	const Case cases[] = {
		{gl(new ParamTempo), 120, 0.33333334f, 1e-6f},
		{gl(new ParamMasterVol), 1, 0.6309f, 1e-4f},
		{gl(new ParamToneFrq), 5000, 0.6610f, 1e-4f},
		{gl(new ParamInputTrim), 1, 0.5f, 0.0f},
		{gl(new ParamDistoAmount), 1, 0.25f, 0.0f},
		{gl(new ParamDistoAmount), 0.1, 0.000145f, 2e-6f},
		{gl(new ParamBandFbkPitch), 256, 0.6667f, 1e-4f},
		{gl(new ParamBandVolume), 1, 0.5187f, 1e-4f},
		{gl(new ParamBandSplitFrq), 20480, 1.0f, 1e-6f},
		{gl(new ParamBandGateInvert), 0, 0.5f, 0.0f},
		{gl(new ParamBandGateInvert), 1, 1.0f, 0.0f},
		{gl(new ParamBandGateAtkTime), double(0.001f), 1.3e-9f, 1e-9f},
		{gl(new ParamBandGateRlsTime), double(0.002f), 1.3e-9f, 1e-9f},
		{gl(new ParamBandDistoAmount), 1, 0.25f, 0.0f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(c.norm, c.p->normalize_val(c.typed), c.tol) << name(*c.p) << " " << c.typed;
	}
}

TEST(Params, InputTrim)
{
	ParamInputTrim p;
	// Unity is the middle of the -40..40 dB range and must be hit exactly, so that a centred
	// control leaves the signal alone.
	EXPECT_EQ(0.5f, p.normalize_val(1.0));
	EXPECT_NEAR(0.01, p.denormalize_val(0.0f), 1e-4);
	EXPECT_EQ("-40.0", print_n(p, 0.0f));
	EXPECT_EQ("40.0", print_n(p, 1.0f));
	// Typed values stay inside the range: "-oo" is the lowest trim.
	check_scans(p, {{"-oo", true, 0.01, 1e-12}, {"oo", true, 0.01, 1e-12}, {"-60", true, 0.01, 1e-12}, {"60", true, 100, 1e-9}, {"6", true, 1.99526, 1e-4}, {"abc", false, 0, 0}});
	// Values outside the range, including 0, which has no logarithm, must end at the limits 0 and
	// 1.
	EXPECT_EQ(0.0f, p.normalize_val(0.0));
	EXPECT_EQ(1.0f, p.normalize_val(1e9));
	EXPECT_GE(p.denormalize_val(-3.0f), 0.0099);
}

TEST(Params, PreDisto)
{
	ParamDistoAmount p;
	// The lower limit sits a little below 0.1, so 0.1 itself gives a small positive value and not
	// 0.
	EXPECT_NEAR(0.000145f, p.normalize_val(0.1), 2e-6f);
	EXPECT_NEAR(0.1, p.denormalize_val(0.0f), 1e-3);
	// Typed decibels are cut to -20 and 60 first: -30 gives 0.1 and 70 gives 1000.
	check_scans(p, {{"-30", true, 0.1, 1e-9}, {"70", true, 1000, 1e-6}, {"0", true, 1, 1e-12}});
	EXPECT_EQ("-20.0", print(p, 0.1));
	EXPECT_EQ("60.0", print(p, 1000));
}

TEST(Params, MasterVolAndBandVolume)
{
	ParamMasterVol m;
	// Unlike the input trim, the bottom of this range is true silence, shown as minus infinity.
	EXPECT_EQ(0.0, m.denormalize_val(0.0f));
	EXPECT_EQ("-oo", print_n(m, 0.0f));
	EXPECT_NEAR(100.0, m.denormalize_val(1.0f), 1e-9);
	EXPECT_EQ("40.0", print_n(m, 1.0f));
	// Text for infinity of either sign means silence, while empty text is refused. 6 dB is 10^(6 /
	// 20) = 1.99526, and 100 dB is cut to the 40 dB maximum, a gain of 100.
	check_scans(m, {{"-oo", true, 0, 0}, {"oo", true, 0, 0}, {"", false, 0, 0}, {"6", true, 1.99526, 1e-4}, {"100", true, 100, 0}});
	auto v = numbered<ParamBandVolume>(0);
	// The band volume ends at 20 dB, a gain of 10, where the master volume goes up to 40 dB.
	EXPECT_NEAR(10.0, v->denormalize_val(1.0f), 1e-9);
	EXPECT_EQ("20.0", print_n(*v, 1.0f));
	check_scans(*v, {{"30", true, 10, 0}, {"-oo", true, 0, 0}});
	EXPECT_EQ(1.0f, v->normalize_val(50));
	EXPECT_EQ(0.0f, v->normalize_val(-1));
}

TEST(Params, BandDistoGain)
{
	auto p = numbered<ParamBandDistoAmount>(0);
	// The text is five characters wide, with a sign except for zero, which is padded with spaces.
	// A gain of 10^(6.0206 / 20), about 2, shows as +6.02.
	check_prints(*p, {{p->denormalize_val(0.25f), "    0"},
	                  {p->denormalize_val(0.0f), "-20.0"},
	                  {p->denormalize_val(1.0f), "+60.0"},
	                  {std::pow(10.0, 6.0206 / 20), "+6.02"}});
	// The lower limit is the float nearest to 0.1 widened to double, which explains the long
	// number.
	check_scans(*p, {{"-40", true, 0.10000000149011612, 1e-12}, {"80", true, 1000, 0}, {"0", true, 1, 1e-12}});
}

TEST(Params, BandDistoType)
{
	auto p = numbered<ParamBandDistoType>(0);
	// The parameter's value is a slot number, which is not the same as a type number.
	check_prints(*p, {{53, "3x Harder"}, {40, "Valve"}, {150, "Odd Valve"}, {0, "None"}, {2, "Soft Clip"}});
	// The whole name is matched: the longest name found wins.
	check_scans(*p, {{"3x Harder", true, 53, 0},
	                 {"Harder", true, 3, 0},
	                 {"odd soft clip", true, 76 + 26, 0},
	                 {"40", true, 53, 0},
	                 {"200", true, 137, 0},
	                 {"-3", true, 0, 0},
	                 {"None", true, 0, 0},
	                 {"xyz", false, 0, 0}});
	// Slots are spread over a scale of 150, so slot 53 lies at 53 / 150 and must come back as a
	// whole number.
	EXPECT_NEAR(53.0f / 150.0f, p->normalize_val(53), 1e-6f);
	EXPECT_EQ(53.0, p->denormalize_val(p->normalize_val(53)));
	// The way from type to normalised value and back must be exact, or a saved setting would come
	// back as another type.
	for (int t = 0; t < 112; ++t) {
		EXPECT_EQ(t, ParamBandDistoType::conv_n_to_type(ParamBandDistoType::conv_type_to_n(t))) << t;
	}
	// On the scale of 150 these are slots 39 and 51, which come back as the adjacent types 37 and
	// 38. Slots and types therefore do not run in step.
	EXPECT_EQ(37, ParamBandDistoType::conv_n_to_type(0.26f));
	EXPECT_EQ(38, ParamBandDistoType::conv_n_to_type(0.34f));
	// Every type's name reads back as that type.
	for (int t = 0; t < 112; ++t) {
		// A type is first turned into its slot, since that is what print and scan work with. The
		// round trip needs a different name for each type, and one name inside another, as Harder
		// in 3x Harder, must not win.
		const int slot = DistTypeMap::convert_type_to_slot(t);
		const Scan s = scan(*p, print(*p, slot).c_str());
		EXPECT_TRUE(s.ok) << t;
		EXPECT_EQ(double(slot), s.val) << t;
	}
}

TEST(Params, BandShape)
{
	auto p = numbered<ParamBandCharacter>(0);
	// The middle 0.5 is neutral, with a small margin that still covers 0.502. Beyond it the
	// distance is doubled and shown in percent: 0.75 gives (0.75 - 0.5) * 200 = 50.
	check_prints(*p, {{0.5, "neutral"}, {0.502, "neutral"}, {0.75, "Sharp 50"}, {0.25, "Phat 50"}, {1.0, "Sharp 100"}});
	// Scanning wants the number first and then the side, of which the first letter is enough. The
	// printed form Sharp 50 is therefore refused, and 300 is cut to the end of its side.
	check_scans(*p, {{"50 sharp", true, 0.75, 1e-12},
	                 {"50 phat", true, 0.25, 1e-12},
	                 {"neutral", true, 0.5, 0},
	                 {"Sharp 50", false, 0, 0},
	                 {"300 s", true, 1.0, 0},
	                 {"300 p", true, 0.0, 0}});
}

TEST(Params, BandPan)
{
	auto p = numbered<ParamBandPan>(0);
	// Pans below one percent print as Mid; otherwise a letter gives the side and the number has no
	// sign.
	check_prints(*p, {{0.004, "Mid"}, {-0.3, "L 30"}, {0.3, "R 30"}, {1.0, "R 100"}});
	// The side can be given by a letter, with or without a space, or by the sign. A word that
	// starts with l but has no number is refused.
	check_scans(*p, {{"L 30", true, -0.3, 1e-12},
	                 {"l30", true, -0.3, 1e-12},
	                 {"-30", true, -0.3, 1e-12},
	                 {"R 30", true, 0.3, 1e-12},
	                 {"30", true, 0.3, 1e-12},
	                 {"Mid", true, 0, 0},
	                 {"R 300", true, 1, 0},
	                 {"L 300", true, -1, 0},
	                 {"left", false, 0, 0}});
	// Pans stay inside -1..1 whatever the normalised value, so the pan law
	// never turns a channel's gain negative.
	EXPECT_EQ(-1.0, p->denormalize_val(-0.5f));
	EXPECT_EQ(1.0, p->denormalize_val(1.7f));
	EXPECT_EQ(1.0, ParamBandPan::conv_n_to_d(2.0f));
	EXPECT_EQ(0.0f, ParamBandPan::conv_d_to_n(-1.8));
	EXPECT_EQ(1.0f, ParamBandPan::conv_d_to_n(1.5));
	// The pan maps to (d + 1) / 2, so 0.2 gives 0.6, and 0.35 goes back to -0.3.
	EXPECT_EQ(0.6f, ParamBandPan::conv_d_to_n(0.2));
	EXPECT_FLOAT_EQ(-0.3f, float(ParamBandPan::conv_n_to_d(0.35f)));
}

TEST(Params, DryWet)
{
	ParamDryWet g;
	auto b = numbered<ParamBandDryWet>(0);
	// The casts give the list a single element type, which a braced list in a range-based for
	// needs. The global and the band mix must behave alike.
	for (const rizi::NormalizedParamInterface* p : {(const rizi::NormalizedParamInterface*)&g,
	                                                (const rizi::NormalizedParamInterface*)b.get()}) {
		check_prints(*p, {{0.7, "30/70"}, {0.0, "100/0"}, {1.0, "0/100"}});
		// Of two numbers the second, the wet share, counts; a single number is taken as the wet
		// share too. So 30/70 and 70 both give 0.7.
		check_scans(*p, {{"30/70", true, 0.7, 1e-12}, {"70", true, 0.7, 1e-12}, {"150", true, 1, 0}, {"-3", true, 0, 0}, {"x", false, 0, 0}});
	}
}

TEST(Params, GateThresholdAndTimes)
{
	auto thr = numbered<ParamBandGateTreshold>(0);
	// This is the value that GateTest.cpp passes to the gate's init, below or at which a gate
	// stays inactive.
	EXPECT_EQ(1e-5, ParamBandGateTreshold::activation_threshold);
	// Both words for silence give 0, which switches the gate off. The top of the range is 0 dB, so
	// 6 is cut to a gain of 1.
	check_scans(*thr, {{"off", true, 0, 0}, {"-oo", true, 0, 0}, {"-20", true, 0.1, 1e-12}, {"6", true, 1, 0}});
	EXPECT_EQ("-oo", print_n(*thr, 0.0f));
	EXPECT_NEAR(1.0, thr->denormalize_val(1.0f), 1e-12);
	EXPECT_EQ("-20.0", print(*thr, 0.1));

	ParamBandGateAtkTime atk;
	ParamBandGateRlsTime rls;
	EXPECT_EQ(0.001, ParamBandGateAtkTime::_min_s);
	EXPECT_EQ(0.2, ParamBandGateAtkTime::_max_s);
	EXPECT_EQ(0.002, ParamBandGateRlsTime::_min_s);
	EXPECT_EQ(0.4, ParamBandGateRlsTime::_max_s);
	EXPECT_EQ(4.0, ParamBandGateRlsTime::_c);
	// Times are typed in milliseconds and kept in seconds, so 50 becomes 0.05. The limits apply
	// after that: 0.5 ms is raised to the minimum of 1 ms.
	check_scans(atk, {{"0.5", true, 0.001, 0}, {"1000", true, 0.2, 0}, {"50", true, 0.05, 1e-8}});
	check_scans(rls, {{"0.5", true, 0.002, 0}, {"1000", true, 0.4, 0}});
	EXPECT_EQ("1.000", print(atk, 0.001));
	EXPECT_NEAR(0.001, atk.denormalize_val(0.0f), 1e-12);
	EXPECT_NEAR(0.2, atk.denormalize_val(1.0f), 1e-12);
	EXPECT_NEAR(0.5f, atk.normalize_val(atk.denormalize_val(0.5f)), 1e-6f);
}

TEST(Params, Tempo)
{
	// Declared before the parameter so that it outlives it, since writes to the parameter reach
	// this object.
	rizi::TimeUnit unit;
	ParamTempo p;
	p.init(120.0, 0, unit);
	check_scans(p, {{"300", true, 240, 0}, {"10", true, 60, 0}, {"100", true, 100, 0}});
	EXPECT_EQ("120.00", print(p, 120));
	EXPECT_EQ(60.0, p.denormalize_val(0.0f));
	EXPECT_EQ(240.0, p.denormalize_val(1.0f));
	// Without a host tempo a write sets the unit.
	p.write_val_norm(p.normalize_val(150));
	EXPECT_NEAR(150.0, unit.get_tempo(), 1e-4);
	// With one, writes cannot move the parameter away from the host's.
	p.set_can_host_do_tempo(true);
	p.force_tempo(100.0f);
	EXPECT_EQ(100.0, p.get_val());
	// The refused write must leave the normalised value at 100 BPM as well, or the two forms would
	// disagree.
	p.write_val_norm(p.normalize_val(200));
	EXPECT_EQ(100.0, p.get_val());
	EXPECT_NEAR(p.normalize_val(100), p.get_val_norm(), 1e-7f);
}

TEST(Params, Flags)
{
	ParamBypassFlag by;
	ParamDynLinkFlag link;
	auto ms = numbered<ParamBandMidSideFlag>(0);
	auto solo = numbered<ParamBandSolo>(0);
	auto mute = numbered<ParamBandMute>(0);
	for (const rizi::NormalizedParamInterface* p :
	     {(const rizi::NormalizedParamInterface*)&by, (const rizi::NormalizedParamInterface*)&link,
	      (const rizi::NormalizedParamInterface*)ms.get(), (const rizi::NormalizedParamInterface*)solo.get(),
	      (const rizi::NormalizedParamInterface*)mute.get()}) {
		// Numbers are rounded, so 0.7 switches on and 0.2 off, and other words are refused.
		check_scans(*p, {{"On", true, 1, 0}, {"on", true, 1, 0}, {"1", true, 1, 0}, {"0.7", true, 1, 0}, {"Off", true, 0, 0}, {"0", true, 0, 0}, {"0.2", true, 0, 0}, {"maybe", false, 0, 0}});
		// Printing does not round: values outside the range show an error text. The check after
		// the loop asks the same for NaN, which no ordinary comparison would catch as too large or
		// too small.
		check_prints(*p, {{2, "### ERROR ###"}, {-1, "### ERROR ###"}, {0, "Off"}, {1, "On"}});
		EXPECT_EQ(1.0, p->denormalize_val(0.6f));
		EXPECT_EQ(0.0, p->denormalize_val(0.4f));
	}
	EXPECT_EQ("### ERROR ###", print(by, std::nan("")));
}

TEST(Params, FrequenciesAndPercents)
{
	ParamToneFrq tone;
	auto split = numbered<ParamBandSplitFrq>(0);
	auto pitch = numbered<ParamBandFbkPitch>(0);
	// Each pair of lines checks the two ends of a range. The split range is ten octaves: 20 * 2^10
	// = 20480.
	EXPECT_NEAR(2000, tone.denormalize_val(0.0f), 1e-9);
	EXPECT_NEAR(8000, tone.denormalize_val(1.0f), 1e-6);
	EXPECT_NEAR(20, split->denormalize_val(0.0f), 1e-9);
	EXPECT_NEAR(20480, split->denormalize_val(1.0f), 1e-6);
	EXPECT_NEAR(16, pitch->denormalize_val(0.0f), 1e-9);
	EXPECT_NEAR(1024, pitch->denormalize_val(1.0f), 1e-6);
	check_scans(tone, {{"100", true, 2000, 0}, {"9000", true, 8000, 0}});
	check_scans(*split, {{"10", true, 20, 0}, {"30000", true, 20480, 0}, {"440", true, 440, 0}});
	check_scans(*pitch, {{"1", true, 16, 0}, {"5000", true, 1024, 0}});
	// Tone and split frequencies print without decimals, the lower feedback frequencies with one.
	EXPECT_EQ("5000", print(tone, 5000));
	EXPECT_EQ("20480", print(*split, 20480));
	EXPECT_EQ("256.0", print(*pitch, 256));

	ParamToneColor color;
	auto fb = numbered<ParamBandFbkAmount>(0);
	auto spread = numbered<ParamBandFbkSpread>(0);
	auto bias = numbered<ParamBandDistoBias>(0);
	auto gi = numbered<ParamBandGateInvert>(0);
	// Percentages are divided by 100 and cut to the range, which is 0..1 for the tone shape and
	// -1..1 for spread, bias and gate amount.
	check_scans(color, {{"50", true, 0.5, 1e-12}, {"150", true, 1, 0}, {"-5", true, 0, 0}});
	check_scans(*fb, {{"25", true, 0.25, 1e-12}});
	check_scans(*spread, {{"-150", true, -1, 0}, {"50", true, 0.5, 1e-12}});
	check_scans(*bias, {{"-50", true, -0.5, 1e-12}, {"200", true, 1, 0}});
	check_scans(*gi, {{"-100", true, -1, 0}});
	EXPECT_EQ("50.0", print(color, 0.5));
	EXPECT_EQ("-100.0", print(*spread, -1));
	// For a range of -1..1, normalised 0 is the negative end and the neutral 0 lies at 0.5.
	EXPECT_EQ(-1.0, bias->denormalize_val(0.0f));
	EXPECT_EQ(0.5f, gi->normalize_val(0.0));
}

TEST(Params, SpectrumDisplay)
{
	ParamSpectrumDisplay p;
	// This parameter has no text form: it prints as empty and refuses typed text, with 0 as the
	// value returned.
	EXPECT_EQ("", print(p, 1.0));
	bool ok = false;
	EXPECT_EQ(0.0, p.scan_val("1", ok));
	EXPECT_FALSE(ok);
}

}  // namespace
