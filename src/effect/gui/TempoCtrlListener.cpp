/*
 * Prints the tempo on each change and then has the editor refresh its time unit; init() supplies
 * the text box and the editor, and a missing one skips just its own step.
 */
#include "effect/gui/TempoCtrlListener.h"

#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"

namespace {

const long TEXT_SIZE = 128;

}  // namespace

void TempoCtrlListener::init(reviru::TextBox& tb, VortiganGuiInterface& gui)
{
	_tb_ptr = &tb;
	_gui_ptr = &gui;
}

double TempoCtrlListener::change_num_val(double value, int /*tag*/)
{
	print_tempo();
	if (_gui_ptr != nullptr) {
		_gui_ptr->change_time_unit();
	}
	return value;
}

void TempoCtrlListener::print_tempo()
{
	const rizi::NormalizedParamInterface* param_ptr = use_param();
	if (param_ptr == nullptr || _tb_ptr == nullptr) {
		return;
	}
	char txt[TEXT_SIZE];
	// Terminating the text at both ends covers a print that writes nothing and one that fills the
	// buffer.
	txt[0] = '\0';
	param_ptr->print_val(txt, TEXT_SIZE, param_ptr->get_val());
	txt[TEXT_SIZE - 1] = '\0';
	_tb_ptr->set_text(txt);
}
