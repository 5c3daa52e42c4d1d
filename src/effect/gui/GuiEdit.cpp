/*
 * Gives the three text boxes of a parameter their look and place: one helper does the common work,
 * and each method adds what differs, such as editability, justification, placeholder and reaction
 * to the mouse. The helper takes size and position from the layout tables by box kind, and the
 * font through the pointer that init stores, so init comes first.
 */
#include "effect/gui/GuiEdit.h"

#include "effect/gui/GuiConstants.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/TextBox.h"

const reviru::Rect GuiEdit_MainEditCustomChecker::ZONE(-88, -20, 250, 12);

// One checker serves the value boxes of all parameters; sharing works because check_point only
// tests the point against a constant zone.
GuiEdit_MainEditCustomChecker GuiEdit::_main_edit_checker;

namespace {

void setup_param_tb(VortiganGuiInterface* gui_ptr, reviru::TextBox& tb, GuiConstants::MiscTb k, bool editable_flag,
                    reviru::TextFrame::Justification justification, const char* text_0)
{
	const reviru::Rect size = GuiConstants::get_misc_tb_size(k);
	// Without an editor pointer or a font the box keeps the font it had; the other settings still
	// apply.
	if (gui_ptr != nullptr) {
		const reviru::FontInterface* font_ptr = gui_ptr->use_gui_setup().get_font(GuiConstants::DEFAULT_FONT);
		if (font_ptr != nullptr) {
			tb.set_font(*font_ptr);
		}
	}
	tb.set_text_hot_point(reviru::Coord2D(0, 0));
	tb.set_editable_flag(editable_flag);
	tb.set_frame_size(reviru::Coord2D(size.get_width(), size.get_height()));
	tb.set_justification(justification);
	tb.set_font_color(GuiConstants::RED_FONT_COLOR);
	tb.set_text(text_0);
	tb.set_box(size);
	tb.set_rel_coord(GuiConstants::get_misc_tb_pos(k));
}

}  // namespace

bool GuiEdit_MainEditCustomChecker::check_point(const reviru::Coord2D& p)
{
	return ZONE.contains(p);
}

int GuiEdit::init(VortiganGuiInterface& gui)
{
	_gui_ptr = &gui;
	return 0;
}

void GuiEdit::setup_param_name_tb(reviru::TextBox& tb)
{
	setup_param_tb(_gui_ptr, tb, GuiConstants::MiscTb_PARAM_NAME, false, reviru::TextFrame::Justification_LEFT,
	               "1234567");
	tb.disable();
}

void GuiEdit::setup_param_val_tb(reviru::TextBox& tb)
{
	setup_param_tb(_gui_ptr, tb, GuiConstants::MiscTb_PARAM_VAL, true, reviru::TextFrame::Justification_RIGHT,
	               "12");
	tb.set_custom_checker(_main_edit_checker);
}

void GuiEdit::setup_param_unit_tb(reviru::TextBox& tb)
{
	setup_param_tb(_gui_ptr, tb, GuiConstants::MiscTb_PARAM_UNIT, false, reviru::TextFrame::Justification_LEFT,
	               "1234567");
	tb.disable();
}
