/*
 * Keeps the panel's boxes and the controls showing the same parameter value. A control movement
 * reaches change_num_val(), which has the parameter format the normalised value and writes the
 * text to a box found through the panel manager. A typed value goes the other way, through
 * send_custom_event(), and moves the control. Both paths leave the boxes alone while the manager,
 * parameter or box link they need is missing.
 */
#include "lib/rizi/gui/NumParamListener.h"

#include "lib/reviru/PotInterface.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"

#include <cmath>
#include <cstring>

namespace rizi {

namespace {

// The parameter texts are at most 127 characters long.
const long TEXT_SIZE = 128;

// Null when the listener is null or its control is not a text box; callers test for this before
// writing.
reviru::TextBox* use_text_box_of(const reviru::EventListenerInterface* listener_ptr)
{
	if (listener_ptr == nullptr) {
		return nullptr;
	}
	return dynamic_cast<reviru::TextBox*>(listener_ptr->use_ci());
}

void print_current_val(reviru::TextBox& tb, const NormalizedParamInterface& param)
{
	char txt[TEXT_SIZE];
	txt[0] = '\0';
	param.print_val(txt, TEXT_SIZE, param.get_val());
	txt[TEXT_SIZE - 1] = '\0';
	tb.set_text(txt);
}

}  // namespace

// NumValListenerInterface -------------------------------------------------------------------

void NumValListenerInterface::activate()
{
	NumParamMgrInterface* mgr_ptr = use_num_param_mgr();
	if (mgr_ptr != nullptr) {
		mgr_ptr->select();
	}
}

double NumValListenerInterface::change_num_val(double value, int tag)
{
	// The text is made from what the base class returns, so the box and the caller get the same
	// value.
	value = reviru::DefaultEventListener::change_num_val(value, tag);
	update_text(value);
	return value;
}

void NumValListenerInterface::update_text(double value)
{
	const NumParamMgrInterface* mgr_ptr = use_num_param_mgr();
	const NormalizedParamInterface* param_ptr = use_param();
	if (mgr_ptr == nullptr || param_ptr == nullptr) {
		return;
	}
	reviru::TextBox* tb_ptr = use_text_box_of(mgr_ptr->use_num_val_tb_listener_ptr());
	if (tb_ptr == nullptr) {
		return;
	}
	char txt[TEXT_SIZE];
	txt[0] = '\0';
	// print_val() takes the parameter's natural value while the control gives the normalised one,
	// hence the conversion.
	param_ptr->print_val(txt, TEXT_SIZE, param_ptr->denormalize_val(float(value)));
	txt[TEXT_SIZE - 1] = '\0';
	tb_ptr->set_text(txt);
}

// NumValTbListener ----------------------------------------------------------------------------

void NumValTbListener::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 2) {
		return;
	}
	reviru::TextBox* tb_ptr = dynamic_cast<reviru::TextBox*>(use_ci());
	const NumParamMgrInterface* mgr_ptr = use_num_param_mgr();
	NumValListenerInterface* val_listener_ptr =
		(mgr_ptr != nullptr) ? mgr_ptr->use_num_val_ctrl_listener_ptr() : nullptr;
	if (tb_ptr == nullptr || val_listener_ptr == nullptr) {
		return;
	}
	const NormalizedParamInterface* param_ptr = val_listener_ptr->use_param();
	reviru::ControlInterface* control_ptr = val_listener_ptr->use_ci();
	if (param_ptr == nullptr || control_ptr == nullptr) {
		return;
	}
	// The typed text becomes a natural value, a normalised value, then a control position. If it
	// cannot be read or the move is refused, the current value is printed back over it.
	bool ok_flag = false;
	const double val = param_ptr->scan_val(tb_ptr->get_text(), ok_flag);
	if (ok_flag) {
		const float val_norm = param_ptr->normalize_val(val);
		const double pos = val_listener_ptr->convert_norm_val_to_ctrl_pos(double(val_norm));
		control_ptr->stop_user_action();
		if (control_ptr->set_val_user(pos, 200)) {
			return;
		}
		// Refused (another writer holds the parameter): the box must not keep a value the
		// parameter does not have.
	}
	print_current_val(*tb_ptr, *param_ptr);
}

// LfoPerCtrlListener --------------------------------------------------------------------------

LfoPerCtrlListener::LfoPerCtrlListener(const double* table_0, long nbr_notches)
: _nbr_notches(nbr_notches)
, _table_0(table_0)
{
	build_notch_list();
}

double LfoPerCtrlListener::beats_to_norm_pos(double beats) const
{
	// Needs a non-empty table. With a table from 0.25 to 16, 2 beats give log(8) / log(64) = 0.5.
	// A single-entry table gives 0 / 0 for its own notch, a NaN that becomes 1.0 below.
	const double first = _table_0[0];
	const double last = _table_0[_nbr_notches - 1];
	const double x = std::log(beats / first) / std::log(last / first);
	if (x > 1 || std::isnan(x)) {
		return 1.0;
	}
	if (x < 0) {
		return 0.0;
	}
	return x;
}

void LfoPerCtrlListener::build_notch_list()
{
	// A null table or a count below 1 gives an empty list, and beats_to_norm_pos() is then not
	// called.
	const long n = (_table_0 != nullptr && _nbr_notches > 0) ? _nbr_notches : 0;
	_notch_arr.resize(size_t(n));
	for (long i = 0; i < n; ++i) {
		_notch_arr[size_t(i)] = beats_to_norm_pos(_table_0[i]);
	}
}

double LfoPerCtrlListener::change_num_val(double value, int /*tag*/)
{
	const NumParamMgrInterface* mgr_ptr = use_num_param_mgr();
	const NormalizedParamInterface* param_ptr = use_param();
	if (mgr_ptr == nullptr || param_ptr == nullptr) {
		return value;
	}
	reviru::TextBox* tb_ptr = use_text_box_of(mgr_ptr->use_lfo_per_tb_listener_ptr());
	if (tb_ptr == nullptr) {
		return value;
	}
	char txt[TEXT_SIZE];
	txt[0] = '\0';
	param_ptr->print_val(txt, TEXT_SIZE, param_ptr->denormalize_val(float(value)));
	txt[TEXT_SIZE - 1] = '\0';
	size_t len = std::strlen(txt);
	// One byte is kept for the terminator: at length 126 the blank still fits, then the unit is
	// dropped because 127 + 1 is not below 128.
	if (_space_before_unit_flag && len + 1 < size_t(TEXT_SIZE)) {
		txt[len] = ' ';
		++len;
		txt[len] = '\0';
	}
	if (_unit_display_flag && len + 1 < size_t(TEXT_SIZE)) {
		param_ptr->get_unit(txt + len, TEXT_SIZE - long(len));
		txt[TEXT_SIZE - 1] = '\0';
	}
	tb_ptr->set_text(txt);
	return value;
}

void LfoPerCtrlListener::change_time_unit(const TimeUnit& time_unit)
{
	reviru::ControlInterface* control_ptr = use_ci();
	const int unit = int(time_unit.get_unit());
	const bool beats_flag = (unit == TimeUnit::UnitType_BEATS);
	if (unit != _time_unit) {
		if (control_ptr != nullptr) {
			control_ptr->stop_user_action();
		}
		_time_unit = unit;
		// Only a pot takes notches; another kind of control just gets its display updated.
		auto* pot_ptr = dynamic_cast<reviru::PotInterface*>(control_ptr);
		if (pot_ptr != nullptr) {
			if (beats_flag) {
				pot_ptr->set_notch_list(_notch_arr);
			} else {
				pot_ptr->remove_notch_list();
			}
		}
		update_display();
	}
	const double tempo = time_unit.get_tempo();
	// In beats, a new tempo is recorded without a redraw; a later change of unit redraws through
	// the block above.
	if (tempo != _tempo) {
		if (!beats_flag) {
			if (control_ptr != nullptr) {
				control_ptr->stop_user_action();
			}
			update_display();
		}
		_tempo = tempo;
	}
}

}  // namespace rizi
