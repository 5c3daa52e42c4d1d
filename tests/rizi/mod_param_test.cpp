/*
 * Checks how a modulated parameter turns a source value into a modulation amount. The value goes
 * through a numbered curve, is kept either once or per voice, and is scaled by the sensitivity
 * when it is read. ModParam supplies plain conversions, so expected numbers can be written down
 * directly. The wired test links a ModSource to the parameter's destination through a ModChannel,
 * then repeats one order: set the source, notify the channel, read the result.
 */
#include "lib/rizi/MidiModParam.h"
#include "lib/rizi/ModChannel.h"
#include "lib/rizi/ModSource.h"
#include "lib/rizi/NotificationFlag.h"

#include "lib/basic/fnc.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

// Conversions are the identity apart from the cast to float, so natural and normalised values are
// the same number here.
class ModParam : public rizi::MidiModParam {
public:
	void get_name(char* text, long size) const override { basic::strncpy_0(text, "Cutoff", size); }
	void get_unit(char* text, long size) const override { basic::strncpy_0(text, "", size); }
	double denormalize_val(float v) const override { return v; }
	float normalize_val(double v) const override { return float(v); }
protected:
	void do_print_val(char* text, long size, double) const override { basic::strncpy_0(text, "", size); }
	double do_scan_val(const char*, bool&) const override { return 0; }
};

struct CurveCase {
	int curve;
	float x;
	float expected;
};

class ModCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(ModCurve, Maps)
{
	const CurveCase& c = GetParam();
	ModParam p;
	p.init(0, 0);
	p.set_curve(c.curve);
	EXPECT_NEAR(p.map_mod(c.x), c.expected, 1e-6) << "curve " << c.curve << " x " << c.x;
}

// Curves 26 and -1 lie outside the 26 curves counted further down (0 to 25) and map to 0. Curve 6
// is sampled at 0.3, 0.5 and 0.7 to catch both flat sides and the exact middle.
INSTANTIATE_TEST_SUITE_P(Cases, ModCurve, ::testing::Values(CurveCase{0, 0.25f, 0.25f}, CurveCase{13, 0.25f, -0.5f}, CurveCase{16, 0.25f, -0.25f}, CurveCase{12, 0.5f, 4.0f / 12}, CurveCase{25, 1.0f, 8.0f / 6 - 1}, CurveCase{11, 1.0f, 0.9375f}, CurveCase{24, 1.0f, 0.875f}, CurveCase{6, 0.5f, 0.5f}, CurveCase{6, 0.3f, 0.0f}, CurveCase{6, 0.7f, 1.0f}, CurveCase{1, 0.5f, 0.75f}, CurveCase{2, 0.5f, 0.9375f}, CurveCase{3, 0.5f, 0.25f}, CurveCase{4, 0.5f, 0.0625f}, CurveCase{5, 0.25f, 0.15625f}, CurveCase{7, 0.125f, 0.5f}, CurveCase{8, 0.875f, 0.5f}, CurveCase{9, 0.6f, 0.5f}, CurveCase{10, 0.5f, 0.5f}, CurveCase{14, 0.0f, -1.0f}, CurveCase{15, 1.0f, 1.0f}, CurveCase{17, 0.0f, -1.0f}, CurveCase{18, 0.75f, 0.5f}, CurveCase{19, 0.5f, 0.0f}, CurveCase{20, 1.0f, 1.0f}, CurveCase{21, 0.0f, -1.0f}, CurveCase{22, 0.6f, 0.0f}, CurveCase{23, 0.5f, 0.0f}, CurveCase{26, 0.7f, 0.0f}, CurveCase{-1, 0.7f, 0.0f}), [](const ::testing::TestParamInfo<CurveCase>& i) {
	// GoogleTest requires unique names, and curve 6 occurs three times, so x has to be part of the
	// name.
	return "curve" + testsupport::case_name(double(i.param.curve)) + "_x" + testsupport::case_name(i.param.x);
});

TEST(MidiModParam, IdsAndDestination)
{
	// The id counter is shared by the whole process, so ids are compared with its current value
	// instead of fixed numbers.
	const int before = rizi::ModBase::_next_id.load();
	rizi::ModBase a;
	rizi::ModBase b("named");
	EXPECT_EQ(a.get_id(), before + 1);
	EXPECT_EQ(b.get_id(), before + 2);
	EXPECT_EQ(b.get_name(), "named");

	ModParam p;
	p.init(0.3, 0);
	EXPECT_EQ(p.use_dest(0).get_name(), "Cutoff");
	EXPECT_EQ(p.use_dest(5).get_container(), &p);
	EXPECT_EQ(p.get_nbr_dest(), 1);
	EXPECT_EQ(p.get_nbr_curve(), 26);
	EXPECT_TRUE(p.use_dest(0).get_flag());
	EXPECT_EQ(p.get_val_norm(), 0.3f);
}

TEST(MidiModParam, MonoPolyAndSensitivity)
{
	ModParam p;
	rizi::NotificationFlag flag;
	rizi::NotificationFlag mod_flag;
	p.set_notified(&flag);
	p.set_notified_for_mod_change(&mod_flag);
	p.init(0.0, 0);
	rizi::ModSource src;
	rizi::ModChannel chn;
	chn.set_source(&src);
	chn.connect(p.use_dest(0));
	EXPECT_TRUE(flag());  // connection reset notifies the listener
	EXPECT_FALSE(mod_flag());
	flag.reset();

	// Sensitivity 0: no modulation whatever the source.
	src.set_val(1.0f, 60);
	chn.notify_value_changed();
	EXPECT_EQ(p.get_mod(60), 0.0f);
	EXPECT_TRUE(flag());
	EXPECT_TRUE(mod_flag());

	p.set_sensibility(0.5f);
	src.set_val(0.75f, 60);  // curve 0: 0.75
	chn.notify_value_changed();
	for (int voice : {-1, 0, 60, 127}) {
		EXPECT_EQ(p.get_mod(voice), 0.375f) << voice;  // mono ignores the voice
	}
	// This accessor gives the scaled amount as well: 0.75 * 0.5, not the raw 0.75.
	EXPECT_EQ(p.get_mod_field(), 0.375f);

	p.set_poly_mode(true);
	EXPECT_EQ(p.get_mod(60), 0.0f);  // switching modes resets
	// Voice 60 gets 0.5 * 0.5 = 0.25. Voice -1 reads the latest change, and voice 61 has received
	// nothing yet.
	src.set_val(0.5f, 60);
	chn.notify_value_changed();
	EXPECT_EQ(p.get_mod(60), 0.25f);
	EXPECT_EQ(p.get_mod(-1), 0.25f);
	EXPECT_EQ(p.get_mod(61), 0.0f);
	src.set_val(1.0f, -1);
	chn.notify_value_changed();
	EXPECT_EQ(p.get_mod(60), 0.5f);  // a voiceless change: every voice reads the last entry
	EXPECT_EQ(p.get_mod(61), 0.5f);
	src.set_val(0.2f, 61);
	chn.notify_value_changed();
	EXPECT_EQ(p.get_mod(60), 0.25f);  // voice 60 kept its own value
	// No notification follows, yet voice 61 reads 0.2 * 1.0 at once.
	p.set_sensibility(1.0f);
	EXPECT_EQ(p.get_mod(61), 0.2f);  // sensitivity applies at reading time
	// A voice beyond 127 never writes outside the table.
	src.set_val(0.9f, 500);
	chn.notify_value_changed();
	EXPECT_EQ(p.get_mod(-1), 0.9f);
}

TEST(MidiModParam, WithoutChannelEverythingIsZero)
{
	ModParam p;
	rizi::NotificationFlag flag;
	p.set_notified(&flag);
	p.init(0.0, 0);
	// Full sensitivity, so that the zero below comes from the absent channel and not from the
	// scaling.
	p.set_sensibility(1.0f);
	p.mod_value_changed(&p.use_dest(0));
	EXPECT_TRUE(flag());
	EXPECT_EQ(p.get_mod(0), 0.0f);
}

}  // namespace
