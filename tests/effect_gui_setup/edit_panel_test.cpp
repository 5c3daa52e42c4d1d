// The layout constants in the editor's tree and the parameter edit panel: every parameter's own
// name, value and unit boxes, shown for the parameter touched last, the value editable from
// anywhere on the strip.
#include "effect_gui_setup/EditorKit.h"

#include "effect/gui/GuiConstants.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <gtest/gtest.h>

#include <string>

using reviru::Coord2D;
using reviru::Rect;
using setup_test::EditorRig;
using setup_test::KnobBundle;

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

}  // namespace

// The tree lies at (-8, -9): a control at table position (x, y) is at window pixel
// (x - 8, y - 9); the background covers the window from (0, 0).
TEST(EditorLayout, TablePositionsLandEightAndNinePixelsUpLeft)
{
	EditorRig rig;
	KnobBundle& shape2 = rig.gui.add_knob(66, GuiSetup::PotType_SHAPE);
	EXPECT_EQ(Coord2D(427, 295), GuiConstants::get_param_ctrl_pos(66));
	EXPECT_EQ(Coord2D(419, 286), shape2._control.get_coord());
	EXPECT_EQ(Coord2D(426, 274), GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_LEVEL_METER, 2));
	EXPECT_EQ(Coord2D(161 + 266, 295), GuiConstants::get_param_ctrl_pos(32 + 17 * 2));
	EXPECT_EQ(Coord2D(0, 0), rig.gui.background.get_coord());
	EXPECT_EQ(Coord2D(129, 42), rig.gui.info.use_setup_button().get_coord());
	// Reserved parameters have controls, outside the window.
	for (const int index : {9, 12, 19, 48, 99}) {
		EXPECT_EQ(Coord2D(-100, -100), GuiConstants::get_param_ctrl_pos(index)) << index;
	}
	KnobBundle& reserved = rig.gui.add_knob(9, GuiSetup::PotType_BIAS);
	EXPECT_EQ(Coord2D(-108, -109), reserved._control.get_coord());
	EXPECT_FALSE(reserved._control.check_point(Coord2D(0, 0)));
}

// A press on a knob shows its parameter's name, value and unit boxes in the strip; a press on
// another knob replaces them, a press on an empty spot removes them.
TEST(EditPanel, TheParameterTouchedLastIsShown)
{
	EditorRig rig;
	KnobBundle& shape2 = rig.gui.add_knob(66, GuiSetup::PotType_SHAPE);
	KnobBundle& gain0 = rig.gui.add_knob(34, GuiSetup::PotType_GAIN);
	reviru::TextBox* name_tb = shape2._mgr.use_num_name_tb();
	reviru::TextBox* val_tb = shape2._mgr.use_num_val_tb();
	reviru::TextBox* unit_tb = shape2._mgr.use_num_unit_tb();
	ASSERT_NE(nullptr, val_tb);
	EXPECT_FALSE(in_group(rig.gui.mid, *val_tb));

	rig.click(shape2._control.get_coord() + Coord2D(16, 16));
	EXPECT_EQ(&shape2._mgr, rig.gui.master.use_current_mgr_ptr());
	for (reviru::TextBox* tb : {name_tb, val_tb, unit_tb}) {
		EXPECT_TRUE(in_group(rig.gui.mid, *tb));
	}
	char txt[128];
	rig.dsp.get_param_ref(66).get_name(txt, sizeof(txt));
	EXPECT_STREQ(txt, name_tb->get_text());
	// Where the table puts them, in window pixels.
	EXPECT_EQ(Coord2D(189, 53), name_tb->get_coord());
	EXPECT_EQ(Coord2D(259, 53), val_tb->get_coord());
	EXPECT_EQ(Coord2D(370, 53), unit_tb->get_coord());
	EXPECT_EQ(Rect(0, 0, 110, 12), name_tb->get_box());
	EXPECT_EQ(Rect(0, 0, 108, 12), val_tb->get_box());
	EXPECT_EQ(Rect(0, 0, 25, 12), unit_tb->get_box());
	EXPECT_EQ(reviru::TextFrame::Justification_RIGHT, val_tb->get_justification());
	// The unit starts right after the value's end, the name at the strip's start.
	EXPECT_EQ(reviru::TextFrame::Justification_LEFT, unit_tb->get_justification());
	EXPECT_EQ(reviru::TextFrame::Justification_LEFT, name_tb->get_justification());
	EXPECT_EQ(GuiConstants::RED_FONT_COLOR, val_tb->get_font_color());
	EXPECT_TRUE(val_tb->is_editable());
	EXPECT_FALSE(name_tb->is_editable());
	EXPECT_FALSE(name_tb->is_enable());
	EXPECT_FALSE(unit_tb->is_enable());

	rig.click(gain0._control.get_coord() + Coord2D(28, 28));
	EXPECT_EQ(&gain0._mgr, rig.gui.master.use_current_mgr_ptr());
	EXPECT_FALSE(in_group(rig.gui.mid, *val_tb));
	EXPECT_TRUE(in_group(rig.gui.mid, *gain0._mgr.use_num_val_tb()));

	rig.click(Coord2D(720, 600));
	EXPECT_EQ(nullptr, rig.gui.master.use_current_mgr_ptr());
	EXPECT_FALSE(in_group(rig.gui.mid, *gain0._mgr.use_num_val_tb()));
	EXPECT_FALSE(in_group(rig.gui.mid, *gain0._mgr.use_num_name_tb()));
}

// The whole strip edits the value: relative to the value box, a press from 88 pixels left (on
// the name) to 250 right, 20 above to 12 below, starts the line editor on the value; outside
// it does not. The typed value reaches the parameter as the user's change.
TEST(EditPanel, APressAnywhereOnTheStripEditsTheValue)
{
	const struct {
		Coord2D rel;
		bool edits;
	} case_arr[] = {
		{{-70, -2}, true},
		{{249, 11}, true},
		{{-88, -20}, true},
		{{0, 0}, true},
		{{250, 0}, false},
		{{0, 12}, false},
		{{-89, 0}, false},
		{{0, -21}, false},
		{{120, 5}, true},
	};
	EditorRig rig;
	KnobBundle& shape2 = rig.gui.add_knob(66, GuiSetup::PotType_SHAPE);
	rig.click(shape2._control.get_coord() + Coord2D(16, 16));
	reviru::TextBox& val_tb = *shape2._mgr.use_num_val_tb();
	const Coord2D org = val_tb.get_coord();
	auto& editor = rig.window.use_line_editor();
	for (const auto& c : case_arr) {
		const size_t before = editor.begin_text_arr.size();
		rig.window.press(org + c.rel);
		const bool started = editor.begin_text_arr.size() > before;
		EXPECT_EQ(c.edits, started) << c.rel.x << "," << c.rel.y;
		if (started) {
			EXPECT_EQ(std::string(val_tb.get_text()), editor.begin_text_arr.back());
			editor.finish("", false);
		}
		rig.window.release(org + c.rel);
		// A press outside the strip may land on the deselect button: select again.
		rig.click(shape2._control.get_coord() + Coord2D(16, 16));
	}

	// A typed value goes to the parameter at the user's priority (a parameter whose texts read
	// back).
	KnobBundle& gain0 = rig.gui.add_knob(34, GuiSetup::PotType_GAIN);
	rig.click(gain0._control.get_coord() + Coord2D(28, 28));
	const rizi::NormalizedParamInterface& param = rig.dsp.get_param_ref(34);
	char typed[128];
	param.print_val(typed, sizeof(typed), param.denormalize_val(0.3f));
	rig.window.press(org + Coord2D(10, 5));
	rig.host_gui->write_arr.clear();
	editor.finish(typed, true);
	rig.window.release(org + Coord2D(10, 5));
	bool ok = false;
	const double expected = param.normalize_val(param.scan_val(typed, ok));
	ASSERT_TRUE(ok) << typed;
	EXPECT_NE(0.3f, param.get_val_norm_init());
	EXPECT_FLOAT_EQ(float(expected), param.get_val_norm());
	EXPECT_FLOAT_EQ(float(expected), float(gain0._control.get_val()));
	ASSERT_FALSE(rig.host_gui->write_arr.empty());
	EXPECT_EQ(200, rig.host_gui->write_arr.front().priority);
}

// A value typed while the knob still glides after a flick stops the glide: the typed value
// stays on the knob and in the parameter.
TEST(EditPanel, ATypedValueStopsTheKnobsGlide)
{
	EditorRig rig;
	KnobBundle& gain0 = rig.gui.add_knob(34, GuiSetup::PotType_GAIN);
	const Coord2D centre = gain0._control.get_coord() + Coord2D(28, 28);
	rig.click(centre);
	const rizi::NormalizedParamInterface& param = rig.dsp.get_param_ref(34);
	const double start = gain0._control.get_val();
	rig.clock.advance(1.0);
	// One step of the knob's glide (its own timer only, 30 ms on); false when it is at rest.
	auto glide_step = [&] {
		const int id = gain0._control.use_behaviour().get_timer_id();
		if (id < 0) {
			return false;
		}
		rig.clock.advance(0.03);
		rig.window.tick(id);
		return true;
	};

	// A flick up by 64 pixels, released at once: the knob glides on towards start + 0.25.
	rig.window.press(centre);
	ASSERT_EQ(&static_cast<reviru::MessageHandlerInterface&>(gain0._control), rig.window.get_mouse_capturer());
	rig.clock.advance(0.01);
	rig.window.move(centre + Coord2D(0, -64));
	rig.window.release(centre + Coord2D(0, -64));
	ASSERT_TRUE(glide_step());
	const double mid_glide = gain0._control.get_val();
	ASSERT_GT(mid_glide, start);
	ASSERT_LT(mid_glide, start + 0.25 - 1e-3);
	ASSERT_GE(gain0._control.use_behaviour().get_timer_id(), 0);

	char typed[128];
	param.print_val(typed, sizeof(typed), param.denormalize_val(float(start)));
	bool ok = false;
	const float expected = param.normalize_val(param.scan_val(typed, ok));
	ASSERT_TRUE(ok) << typed;
	const Coord2D box = gain0._mgr.use_num_val_tb()->get_coord() + Coord2D(10, 5);
	rig.window.press(box);
	rig.window.use_line_editor().finish(typed, true);
	rig.window.release(box);
	for (int i = 0; i < 200 && glide_step(); ++i) {
	}
	EXPECT_FLOAT_EQ(expected, param.get_val_norm());
	EXPECT_FLOAT_EQ(expected, float(gain0._control.get_val()));
}
