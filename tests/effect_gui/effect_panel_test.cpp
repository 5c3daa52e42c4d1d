// The effect panel over the real processor: the split frequencies kept in order by their
// listeners, the linked-edit managers of every band control, the spectrum switches starting from
// their hidden parameters, the Input trim knob's longer travel, and what restore lets go of.
#include "effect_gui/RootKit.h"

#include "effect/gui/GuiEffect.h"
#include "effect/gui/HPGuiMgr.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using reviru::Coord2D;
using root_test::EditorRig;

// Splits at 0.2, 0.5, 0.8; split `moved` dragged to `to`: the three split values after.
struct SplitCase {
	const char* name;
	int moved;
	float to;
	std::array<float, 3> after;
};

const SplitCase kSplitCases[] = {
	{"FirstPushesSecond", 0, 0.6f, {{0.6f, 0.6f, 0.8f}}},
	{"FirstPushesBoth", 0, 0.9f, {{0.9f, 0.9f, 0.9f}}},
	{"LastPushesBothDown", 2, 0.1f, {{0.1f, 0.1f, 0.1f}}},
	{"MiddleBetweenNeighbours", 1, 0.3f, {{0.2f, 0.3f, 0.8f}}},
	{"MiddlePushesUp", 1, 0.85f, {{0.2f, 0.85f, 0.85f}}},
	{"MiddlePushesDown", 1, 0.05f, {{0.05f, 0.05f, 0.8f}}},
};

class SplitOrder : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitOrder, MovingOneSplitPushesTheNeighboursItPasses)
{
	const SplitCase& c = GetParam();
	EditorRig rig;
	const float start[3] = {0.2f, 0.5f, 0.8f};
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE(rig.host.host_automation(13 + i, start[i]));
	}
	rig.advance(1.0);
	rig.host.idle();
	rig.host.clear_host_writes();

	GuiEffect& effect = rig.gui->use_effect();
	// The value the knob's drag reports.
	effect.use_split(c.moved)._control.set_val_user(c.to, 200);
	for (int i = 0; i < 3; ++i) {
		EXPECT_FLOAT_EQ(c.after[size_t(i)], rig.param(13 + i)) << i;
		EXPECT_FLOAT_EQ(c.after[size_t(i)], float(effect.use_split(i)._control.get_val())) << i;
	}
	// Every push is a user change, and a pushed split pushes no further.
	for (const rizihost::HostWrite& w : rig.host.use_host_writes()) {
		if (w.kind == rizihost::HostWrite::VALUE) {
			EXPECT_EQ(200, w.priority) << w.index;
			EXPECT_FLOAT_EQ(c.to, w.val) << w.index;
		}
	}
	for (int i = 0; i < 3; ++i) {
		EXPECT_TRUE(effect.use_split(i)._listener.get_direct_set_val_flag()) << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitOrder, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A push the host refuses (the neighbour held by a writer above the editor) leaves the
// neighbour where it was, and the neighbour still pushes its own neighbours once the user
// moves it.
TEST(EffectPanel, SplitWhosePushWasRefusedStillPushesLater)
{
	EditorRig rig;
	const float start[3] = {0.2f, 0.5f, 0.8f};
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE(rig.host.host_automation(13 + i, start[i]));
	}
	rig.advance(1.0);
	rig.host.idle();
	ASSERT_TRUE(rig.host.use_prio_list().get(14, rig.host.get_time(), 300));

	GuiEffect& effect = rig.gui->use_effect();
	effect.use_split(0)._control.set_val_user(0.6, 200);
	EXPECT_FLOAT_EQ(0.6f, rig.param(13));
	EXPECT_FLOAT_EQ(0.5f, rig.param(14));
	EXPECT_FLOAT_EQ(0.5f, float(effect.use_split(1)._control.get_val()));
	EXPECT_TRUE(effect.use_split(1)._listener.get_direct_set_val_flag());

	// The hold runs out; the user moves split 1 past split 2.
	rig.advance(1.0);
	effect.use_split(1)._control.set_val_user(0.9, 200);
	EXPECT_FLOAT_EQ(0.9f, rig.param(14));
	EXPECT_FLOAT_EQ(0.9f, rig.param(15));
	EXPECT_FLOAT_EQ(0.9f, float(effect.use_split(2)._control.get_val()));
}

// The same through a real drag of the first split knob: past both neighbours, they follow it.
TEST(EffectPanel, DraggedSplitPushesItsNeighbours)
{
	EditorRig rig;
	const float start[3] = {0.2f, 0.5f, 0.8f};
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE(rig.host.host_automation(13 + i, start[i]));
	}
	rig.advance(1.0);
	reviru::ControlInterface& knob = rig.control(13);
	const reviru::Rect box = knob.get_box();
	const Coord2D p = knob.get_coord() + Coord2D((box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2);
	rig.window->press(p);
	ASSERT_EQ(&knob, rig.window->get_mouse_capturer());
	for (int k = 1; k <= 10; ++k) {
		rig.window->move(p + Coord2D(0, -25 * k));
		rig.advance(0.03);
		rig.window->tick_all();
	}
	rig.window->release(p + Coord2D(0, -250));
	for (int k = 0; k < 20; ++k) {
		rig.advance(0.03);
		rig.window->tick_all();
	}
	const float v = rig.param(13);
	EXPECT_GT(v, 0.8f);
	for (int i = 0; i < 3; ++i) {
		EXPECT_FLOAT_EQ(v, rig.param(13 + i)) << i;
		EXPECT_FLOAT_EQ(v, float(rig.control(13 + i).get_val())) << i;
	}
}

// A linked move of a band control reaches the same control of the three other bands: every
// band control's manager knows its base and stride.
TEST(EffectPanel, LinkedEditManagersFindTheOtherBands)
{
	EditorRig rig(false);
	GuiEffect& effect = rig.gui->use_effect();
	for (int b = 0; b < 4; ++b) {
		for (int k = 0; k < 17; ++k) {
			int arr[3] = {-1, -1, -1};
			effect.use_band_rc_mgr(b, k).find_ind_mirror_arr(arr);
			int n = 0;
			for (int o = 0; o < 4; ++o) {
				if (o != b) {
					EXPECT_EQ(32 + 17 * o + k, arr[n]) << b << " " << k;
					++n;
				}
			}
		}
		for (int k = 0; k < 4; ++k) {
			int arr[3] = {-1, -1, -1};
			effect.use_fdbk_rc_mgr(b, k).find_ind_mirror_arr(arr);
			int n = 0;
			for (int o = 0; o < 4; ++o) {
				if (o != b) {
					EXPECT_EQ(16 + 4 * o + k, arr[n]) << b << " " << k;
					++n;
				}
			}
		}
	}
	// Pan of band 0 reaches 59, 76 and 93; Fdbk Freq of band 0 reaches 21, 25, 29.
	int pan[3];
	effect.use_band_rc_mgr(0, GuiEffect::BandKind_PAN).find_ind_mirror_arr(pan);
	EXPECT_EQ(59, pan[0]);
	EXPECT_EQ(93, pan[2]);
	int freq[3];
	effect.use_fdbk_rc_mgr(0, GuiEffect::FdbkKind_FREQ).find_ind_mirror_arr(freq);
	EXPECT_EQ(21, freq[0]);
	EXPECT_EQ(29, freq[2]);
}

// Each spectrum switch starts in the state its hidden parameter holds and the display follows,
// with no user action; a click flips the switch, the hidden parameter and the display.
TEST(EffectPanel, SpectrumSwitchesFollowTheirHiddenParameters)
{
	EditorRig rig;
	GuiEffect& effect = rig.gui->use_effect();
	HPGuiMgr& hp = rig.gui->use_hp_gui_mgr();
	GuiEffect::HpSpectrumBundle* sw_arr[2] = {&effect.use_spectrum_in(), &effect.use_spectrum_out()};
	for (int s = 0; s < 2; ++s) {
		const float stored = hp.use_param_ref(5 + s).get_val_norm();
		EXPECT_FLOAT_EQ(stored, float(sw_arr[s]->_ff.get_val())) << s;
		const bool shown = (s == 0) ? effect.use_display().is_fft_in_enabled() : effect.use_display().is_fft_out_enabled();
		EXPECT_EQ(stored >= 0.5f, shown) << s;

		rig.click(sw_arr[s]->_ff.get_coord() + Coord2D(5, 5));
		rig.advance(0.1);
		rig.tick();
		const float now = hp.use_param_ref(5 + s).get_val_norm();
		EXPECT_NE(stored >= 0.5f, now >= 0.5f) << s;
		const bool shown_now =
			(s == 0) ? effect.use_display().is_fft_in_enabled() : effect.use_display().is_fft_out_enabled();
		EXPECT_EQ(now >= 0.5f, shown_now) << s;
	}
}

// The Input trim knob needs twice the mouse travel of the other knobs for the same change.
TEST(EffectPanel, InputTrimHasTwiceTheTravel)
{
	EditorRig rig;
	auto drag = [&rig](int index, int dy) {
		reviru::ControlInterface& knob = rig.control(index);
		const double before = knob.get_val();
		const reviru::Rect box = knob.get_box();
		const Coord2D p = knob.get_coord() + Coord2D((box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2);
		rig.window->press(p);
		EXPECT_EQ(&knob, rig.window->get_mouse_capturer()) << index;
		for (int k = 1; k <= 4; ++k) {
			rig.window->move(p + Coord2D(0, -dy * k / 4));
			rig.advance(0.03);
			rig.window->tick_all();
		}
		rig.window->release(p + Coord2D(0, -dy));
		return knob.get_val() - before;
	};
	ASSERT_TRUE(rig.host.host_automation(4, 0.2f));
	ASSERT_TRUE(rig.host.host_automation(3, 0.2f));
	rig.advance(1.0);
	const double trim = drag(4, 40);
	rig.advance(1.0);
	const double master = drag(3, 40);
	EXPECT_GT(trim, 0.0);
	EXPECT_NEAR(0.5, trim / master, 0.05) << trim << " " << master;
}

// restore lets the input LEDs and the spectrum switches go of the processor and the display.
TEST(EffectPanel, RestoreDetachesLedsAndSwitches)
{
	EditorRig rig(false);
	GuiEffect& effect = rig.gui->use_effect();
	for (int k = 0; k < 3; ++k) {
		EXPECT_EQ(&rig.dsp.use_rms_input(), effect.use_input_led_listener(k).use_detector()) << k;
	}
	EXPECT_EQ(&effect.use_display(), effect.use_spectrum_in()._listener.use_display());
	effect.restore();
	for (int k = 0; k < 3; ++k) {
		EXPECT_EQ(nullptr, effect.use_input_led_listener(k).use_detector()) << k;
	}
	EXPECT_EQ(nullptr, effect.use_spectrum_in()._listener.use_display());
	EXPECT_EQ(nullptr, effect.use_spectrum_out()._listener.use_display());
}

}  // namespace
