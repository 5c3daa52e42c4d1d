// The meter and LED listeners on their scales, and the "High Quality" menu entry.
#include "DisplayKit.h"
#include "ProcessorRig.h"

#include "effect/gui/ListenerOversample.h"
#include "effect/gui/ListenerThreshold.h"
#include "effect/gui/ListenerVuMeter.h"
#include "lib/reviru/MenuItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace display_test;

namespace {

// Counts the user changes a control makes.
class ChangeCounter : public reviru::DefaultEventListener {
public:
	double change_num_val_user(double v, int tag) override
	{
		++nbr;
		last_tag = tag;
		return v;
	}
	int nbr = 0;
	int last_tag = -1;
};

TEST(MeterListeners, Scales)
{
	struct Case {
		float level;
		double vu;
		double dyn;
		double lim;
	};
	const Case case_arr[] = {
		{1e-7f, 0.0, 0.0, 1.0},  // below 1e-6: -120 dB
		{0.0f, 0.0, 0.0, 1.0},
		{1.0f, 94.0 / 120, 0.5, 0.0},  // 0 dB
		{4.4668359f, 1.0, 0.5 + 13.0 / 108, 0.0},  // +13 dB: the top of the level meter
		{0.0044668359f, 0.0, 0.5 - 47.0 / 108, 1.0},  // -47 dB: the bottom of the level meter
		{0.31622777f, 74.0 / 120, 0.5 - 10.0 / 108, 1.0},  // -10 dB
		{0.70794578f, (94.0 - 6) / 120, 0.5 - 3.0 / 108, 0.3},  // -3 dB
	};
	for (const Case& c : case_arr) {
		LevelDetector det;
		set_level(det, c.level);
		ASSERT_FLOAT_EQ(c.level, det.get_cur_level());

		reviru::EmptyCtrl vu;
		reviru::EmptyCtrl dyn;
		reviru::EmptyCtrl lim;
		ListenerVuMeter l_vu;
		ListenerVuDyn l_dyn;
		ListenerVuLim l_lim;
		vu.set_listener(&l_vu);
		dyn.set_listener(&l_dyn);
		lim.set_listener(&l_lim);
		l_vu.set_detector(det);
		l_dyn.set_detector(det);
		l_lim.set_detector(det);
		// The meters' tick.
		vu.send_custom_event(0, nullptr);
		dyn.send_custom_event(0, nullptr);
		lim.send_custom_event(0, nullptr);
		EXPECT_NEAR(c.vu, vu.get_val(), 1e-5) << c.level;
		EXPECT_NEAR(c.dyn, dyn.get_val(), 1e-5) << c.level;
		EXPECT_NEAR(c.lim, lim.get_val(), 1e-5) << c.level;
	}
}

TEST(MeterListeners, SetTheMeterOnlyWhenTheValueMovedByMoreThanTheStep)
{
	LevelDetector det;
	reviru::EmptyCtrl meter;
	ListenerVuMeter l;
	ChangeCounter counter;
	meter.set_listener(&l);
	meter.push_back_listener(&counter);
	l.set_detector(det);
	EXPECT_FLOAT_EQ(1.0f / 120, l.get_step());

	// The first tick always sets the meter (last value -1), even at silence.
	set_level(det, 0.0f);
	meter.send_custom_event(0, nullptr);
	EXPECT_EQ(1, counter.nbr);
	EXPECT_EQ(2, counter.last_tag);
	// Two ticks at the same level set it once.
	set_level(det, 0.5f);
	meter.send_custom_event(0, nullptr);
	meter.send_custom_event(0, nullptr);
	EXPECT_EQ(2, counter.nbr);
	// Under one step (0.5 dB = 1/120 on this scale) nothing moves; over it, it does.
	set_level(det, 0.5f * float(std::pow(10.0, 0.45 / 20)));
	meter.send_custom_event(0, nullptr);
	EXPECT_EQ(2, counter.nbr);
	set_level(det, 0.5f * float(std::pow(10.0, 0.55 / 20)));
	meter.send_custom_event(0, nullptr);
	EXPECT_EQ(3, counter.nbr);
	// Other custom events do nothing.
	set_level(det, 1.0f);
	meter.send_custom_event(1, nullptr);
	EXPECT_EQ(3, counter.nbr);
	// A level that is not a number moves nothing.
	set_level(det, std::numeric_limits<float>::quiet_NaN());
	meter.send_custom_event(0, nullptr);
	EXPECT_EQ(3, counter.nbr);

	// Precision: p > 0 gives a step of 1 / p, anything else makes every change count.
	l.set_precision(10);
	EXPECT_FLOAT_EQ(0.1f, l.get_step());
	l.set_precision(0);
	EXPECT_FLOAT_EQ(1e-9f, l.get_step());
	set_level(det, 0.5f);
	meter.send_custom_event(0, nullptr);
	set_level(det, 0.5001f);
	meter.send_custom_event(0, nullptr);
	EXPECT_EQ(5, counter.nbr);
	meter.set_listener(nullptr);
}

TEST(ThresholdListener, InputLedsLightInTurn)
{
	LevelDetector det;
	const float bound_arr[3][2] = {{1e-5f, 0.125f}, {0.125f, 0.25f}, {0.25f, 1.0f}};
	reviru::EmptyCtrl led[3];
	ListenerThreshold l[3];
	for (int k = 0; k < 3; ++k) {
		l[k].init(det, bound_arr[k][0], bound_arr[k][1]);
		led[k].set_listener(&l[k]);
	}
	auto tick = [&] {
		for (reviru::EmptyCtrl& c : led) {
			c.send_custom_event(0, nullptr);
		}
	};
	set_level(det, 0.2f);
	tick();
	EXPECT_FLOAT_EQ(1.0f, float(led[0].get_val()));
	EXPECT_NEAR(0.6, led[1].get_val(), 1e-6);
	EXPECT_EQ(0.0, led[2].get_val());
	set_level(det, 2.0f);
	tick();
	for (reviru::EmptyCtrl& c : led) {
		EXPECT_EQ(1.0, c.get_val());
	}
	set_level(det, 0.0f);
	tick();
	for (reviru::EmptyCtrl& c : led) {
		EXPECT_EQ(0.0, c.get_val());
	}

	// A user change at priority 200, only when the value moved.
	ChangeCounter counter;
	led[1].push_back_listener(&counter);
	set_level(det, 0.2f);
	tick();
	tick();
	EXPECT_EQ(1, counter.nbr);
	EXPECT_EQ(200, counter.last_tag);

	// Equal bounds: 0 under, 1 over and at the bound.
	ListenerThreshold eq;
	reviru::EmptyCtrl eq_led;
	eq_led.set_listener(&eq);
	eq.init(det, 0.5f, 0.5f);
	set_level(det, 0.4f);
	eq.refresh_led_state();
	EXPECT_EQ(0.0, eq_led.get_val());
	set_level(det, 0.5f);
	eq.refresh_led_state();
	EXPECT_EQ(1.0, eq_led.get_val());

	// Restored: detached from the detector, a tick does nothing.
	l[1].restore();
	EXPECT_EQ(nullptr, l[1].use_detector());
	set_level(det, 0.15f);
	tick();
	EXPECT_EQ(1, counter.nbr);
	EXPECT_NEAR(0.6, led[1].get_val(), 1e-6);
	led[1].set_listener(nullptr);
	for (reviru::EmptyCtrl& c : led) {
		c.set_listener(nullptr);
	}
	eq_led.set_listener(nullptr);
}

TEST(OversampleListener, HighQualityTwiceReturnsToTheFirstStateAndTheCheckMarkFollows)
{
	ProcessorRig rig(44100.0f);
	reviru::MenuItem item("High Quality", false, true, false);
	ListenerOversample l;
	item.set_listener(l);
	l.init(*rig.dsp);
	const bool first = rig.dsp->get_oversampling_flag();
	EXPECT_EQ(0, l.act());
	EXPECT_NE(first, rig.dsp->get_oversampling_flag());
	EXPECT_EQ(rig.dsp->get_oversampling_flag(), item.is_checked());
	EXPECT_EQ(0, l.act());
	EXPECT_EQ(first, rig.dsp->get_oversampling_flag());
	EXPECT_EQ(first, item.is_checked());
	// The change reaches the audio thread at its next block.
	std::vector<float> in(256, 0.1f);
	rig.process(in, in);
	l.restore();
	EXPECT_EQ(0, l.act());
	EXPECT_EQ(first, rig.dsp->get_oversampling_flag());
}

}  // namespace
