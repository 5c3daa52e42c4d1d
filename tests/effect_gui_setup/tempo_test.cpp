// The tempo panel: the spin and typing exist only while the host gives no tempo; the text box
// always shows parameter 0; typed tempi are clamped, junk and refused changes show the tempo
// again; the spin steps one beat per minute, five when held long.
#include "effect_gui_setup/EditorKit.h"

#include "effect/gui/GuiConstants.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using reviru::Coord2D;
using setup_test::EditorRig;

namespace {

bool in_group(const reviru::CtrlGroupItem& group, const reviru::ControlInterface& control)
{
	for (int i = 0; i < group.get_nbr_controls(); ++i) {
		if (&group.use_control(i) == &control) {
			return true;
		}
	}
	return false;
}

// Window positions of the tempo box and of the spin's buttons.
const Coord2D kBox = EditorRig::win(Coord2D(124, 75)) + Coord2D(20, 6);
const Coord2D kUp = EditorRig::win(Coord2D(115, 69)) + Coord2D(4, 3);
const Coord2D kDown = EditorRig::win(Coord2D(115, 69)) + Coord2D(4, 19);

// Types text into the tempo box as the user does; false when no edit started.
bool type_tempo(EditorRig& rig, const std::string& text)
{
	auto& editor = rig.window.use_line_editor();
	const size_t before = editor.begin_text_arr.size();
	rig.window.press(kBox);
	const bool started = editor.begin_text_arr.size() > before;
	if (started) {
		editor.finish(text, true);
	}
	rig.window.release(kBox);
	return started;
}

// The host's tempo source changes; the host adapter passes the tempo to the processor and then
// to the editor.
void host_tempo(EditorRig& rig, double can_tempo, float bpm)
{
	rig.host_dsp->can_tempo = can_tempo;
	rig.dsp.set_tempo(bpm);
	rig.gui.set_tempo(bpm);
}

std::string box_text(EditorRig& rig)
{
	return rig.gui.tempo.use_text_box().get_text();
}

}  // namespace

// Without a host tempo the spin sits at (115, 69) of the tree and the box takes typed tempi:
// in range as typed, out of range clamped, junk leaves the tempo and shows it again.
TEST(TempoPanel, WithoutHostTempoTheTempoIsTyped)
{
	EditorRig rig(0.0);
	GuiTempo& tempo = rig.gui.tempo;
	EXPECT_TRUE(tempo.is_spin_shown());
	EXPECT_TRUE(in_group(rig.gui.mid, tempo.use_spin()));
	EXPECT_EQ(Coord2D(107, 60), tempo.use_spin().get_coord());
	EXPECT_EQ(Coord2D(116, 66), tempo.use_text_box().get_coord());
	EXPECT_TRUE(tempo.use_text_box().is_editable());
	EXPECT_TRUE(tempo.use_text_box().is_enable());
	EXPECT_EQ("Tempo :", tempo.use_text_box().get_legend());
	EXPECT_EQ(reviru::TextFrame::Justification_CENTER, tempo.use_text_box().get_justification());
	EXPECT_EQ(&tempo.use_spin(), rig.gui.mcl[0].use_control());
	EXPECT_EQ("120.00", box_text(rig));

	const struct {
		const char* typed;
		double tempo;
		const char* shown;
	} case_arr[] = {
		{"90", 90, "90.00"},
		{"300", 240, "240.00"},
		{"abc", 240, "240.00"},
		{"30", 60, "60.00"},
		{"", 60, "60.00"},
		{"133.5", 133.5, "133.50"},
		{"nan", 133.5, "133.50"},
		{"1e9", 240, "240.00"},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.typed);
		const int nbr_time_unit = rig.gui.nbr_change_time_unit;
		rig.host_gui->write_arr.clear();
		ASSERT_TRUE(type_tempo(rig, c.typed));
		EXPECT_NEAR(c.tempo, rig.tempo(), 1e-3);
		EXPECT_EQ(c.shown, box_text(rig));
		EXPECT_NEAR(rig.tempo_norm(), tempo.use_spin().get_val(), 1e-7);
		// Every change goes to the host as the user's and re-applies the time unit.
		ASSERT_FALSE(rig.host_gui->write_arr.empty());
		EXPECT_EQ(0, rig.host_gui->write_arr.front().index);
		EXPECT_EQ(200, rig.host_gui->write_arr.front().priority);
		EXPECT_GT(rig.gui.nbr_change_time_unit, nbr_time_unit);
	}
}

// A typed tempo the parameter's holder refuses leaves the tempo and shows it again, not the
// typed text.
TEST(TempoPanel, ARefusedTypedTempoShowsTheTempoAgain)
{
	EditorRig rig(0.0);
	ASSERT_TRUE(type_tempo(rig, "100"));
	rig.host_gui->held_set.insert(0);
	ASSERT_TRUE(type_tempo(rig, "150"));
	EXPECT_NEAR(100, rig.tempo(), 1e-3);
	EXPECT_EQ("100.00", box_text(rig));
}

// The spin: a press on the up button adds one beat per minute, on the down button takes one
// away; held for more than two seconds, every tick adds five.
TEST(TempoPanel, TheSpinStepsOneBeatAndFiveWhenHeld)
{
	EditorRig rig(0.0);
	reviru::Spin& spin = rig.gui.tempo.use_spin();
	ASSERT_NEAR(120, rig.tempo(), 1e-3);
	rig.window.press(kUp);
	EXPECT_NEAR(121, rig.tempo(), 1e-3);
	EXPECT_EQ("121.00", box_text(rig));
	rig.window.release(kUp);
	rig.window.press(kDown);
	rig.window.release(kDown);
	EXPECT_NEAR(120, rig.tempo(), 1e-3);

	rig.window.press(kUp);
	const int timer_id = spin.get_timer_id();
	ASSERT_GE(timer_id, 0);
	for (int i = 0; i < 40 && spin.get_repeat_phase() != reviru::Spin::RepeatPhase_VERY_QUICK; ++i) {
		rig.clock.advance(0.1);
		rig.window.tick(spin.get_timer_id());
	}
	ASSERT_EQ(reviru::Spin::RepeatPhase_VERY_QUICK, spin.get_repeat_phase());
	for (int i = 0; i < 3; ++i) {
		const double before = rig.tempo();
		rig.clock.advance(0.03);
		rig.window.tick(spin.get_timer_id());
		EXPECT_NEAR(before + 5, rig.tempo(), 1e-3);
	}
	rig.window.release(kUp);
	EXPECT_EQ(-1, spin.get_timer_id());
	char txt[32];
	rig.dsp.get_param_ref(0).print_val(txt, sizeof(txt), rig.tempo());
	EXPECT_EQ(std::string(txt), box_text(rig));
}

// With a host tempo there is no spin, and the box shows the tempo without taking an edit.
TEST(TempoPanel, WithHostTempoTheBoxOnlyShowsIt)
{
	EditorRig rig(1.0);
	GuiTempo& tempo = rig.gui.tempo;
	EXPECT_FALSE(tempo.is_spin_shown());
	EXPECT_FALSE(in_group(rig.gui.mid, tempo.use_spin()));
	EXPECT_TRUE(in_group(rig.gui.mid, tempo.use_text_box()));
	EXPECT_FALSE(tempo.use_text_box().is_editable());
	EXPECT_TRUE(tempo.use_text_box().is_enable());
	EXPECT_EQ("120.00", box_text(rig));
	EXPECT_FALSE(type_tempo(rig, "90"));
	EXPECT_NEAR(120, rig.tempo(), 1e-3);
	rig.window.press(kUp);
	rig.window.release(kUp);
	EXPECT_NEAR(120, rig.tempo(), 1e-3);

	// The host's tempo, forced into the parameter, shows after set_tempo.
	rig.dsp.set_tempo(98.5f);
	rig.gui.set_tempo(1234.0f);
	EXPECT_EQ("98.50", box_text(rig));
	EXPECT_NEAR(rig.tempo_norm(), tempo.use_spin().get_val(), 1e-7);
}

// The host starts and stops giving a tempo: the spin leaves and comes back at its place, the
// box is disabled while the spin is gone and editable again with it.
TEST(TempoPanel, TheSpinFollowsTheHostsTempo)
{
	EditorRig rig(0.0);
	GuiTempo& tempo = rig.gui.tempo;
	host_tempo(rig, 1, 120);
	EXPECT_FALSE(tempo.is_spin_shown());
	EXPECT_FALSE(in_group(rig.gui.mid, tempo.use_spin()));
	EXPECT_FALSE(tempo.use_text_box().is_enable());
	EXPECT_FALSE(tempo.use_text_box().is_editable());
	EXPECT_FALSE(type_tempo(rig, "90"));

	// A NaN counts as a tempo.
	host_tempo(rig, std::nan(""), 120);
	EXPECT_FALSE(tempo.is_spin_shown());

	host_tempo(rig, 0, 120);
	EXPECT_TRUE(tempo.is_spin_shown());
	EXPECT_TRUE(in_group(rig.gui.mid, tempo.use_spin()));
	EXPECT_EQ(Coord2D(107, 60), tempo.use_spin().get_coord());
	EXPECT_TRUE(tempo.use_text_box().is_enable());
	EXPECT_TRUE(type_tempo(rig, "90"));
	EXPECT_NEAR(90, rig.tempo(), 1e-3);

	// A spin first shown after the editor was built (the host gave a tempo at first) takes its
	// place too.
	EditorRig late(1.0);
	late.gui.close();
	late.host_dsp->can_tempo = 0;
	late.dsp.set_tempo(120);
	late.gui.open(nullptr);
	EXPECT_EQ(Coord2D(107, 60), late.gui.tempo.use_spin().get_coord());
	late.window.press(kUp);
	late.window.release(kUp);
	EXPECT_NEAR(121, late.tempo(), 1e-3);
}

// Automation, presets and the host's own changes of parameter 0 show in the box.
TEST(TempoPanel, EveryChangeOfTheParameterShows)
{
	EditorRig rig(0.0);
	rizi::NormalizedParamInterface& param = rig.dsp.get_param_ref(0);
	const float v = param.normalize_val(180.0);
	param.write_val_norm(v);
	rig.gui.set_param(0, v, 100);
	EXPECT_EQ("180.00", box_text(rig));
	EXPECT_DOUBLE_EQ(double(v), rig.gui.tempo.use_spin().get_val());
	// set_tempo shows the parameter's own value whatever it is given.
	param.write_val_norm(param.normalize_val(75.0));
	rig.gui.set_tempo(200.0f);
	EXPECT_EQ("75.00", box_text(rig));
}
