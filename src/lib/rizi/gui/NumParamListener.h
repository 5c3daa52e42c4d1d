// Listeners of the numeric parameter panel: each knows the panel manager of its parameter.
//   NumValListenerInterface: on the parameter's own control; selects the panel when the
//     control is activated and keeps the value box in step with the control.
//   NumValTbListener: on the value box; reads a typed value and moves the control with it.
//   LfoPerCtrlListener: on an LFO period knob; notches in beats and the period text.
//   The other LFO listeners carry no behaviour of their own; they bind their controls to
//   parameters like any NumParamListener.
#pragma once

#include "lib/rizi/gui/ListenerBase.h"

#include <vector>

namespace rizi {

class NumParamMgrInterface;
class TimeUnit;

class NumParamListener : public ListenerBase {
public:
	void set_num_param_mgr(NumParamMgrInterface& mgr) { _num_param_mgr_ptr = &mgr; }
	NumParamMgrInterface* use_num_param_mgr() const { return _num_param_mgr_ptr; }

private:
	NumParamMgrInterface* _num_param_mgr_ptr = nullptr;
};

class NumValListenerInterface : public NumParamListener {
public:
	// Selects the manager (shows this parameter in the panel).
	void activate() override;
	void deactivate() override {}
	// The misc manager is told, then the value box shows v.
	double change_num_val(double value, int tag) override;

	// The value box shows the parameter's text for the normalised value v.
	void update_text(double value);
};

class NumValTbListener : public NumParamListener {
public:
	// Event 2 (an edit validated in the value box) is handled; the others are ignored.
	void send_custom_event(long id, void* data_ptr) override;
};

class LfoPerCtrlListener : public NumParamListener {
public:
	// table_0: notch values in beats, ascending, not owned; its first and last entries bound
	// the knob's logarithmic scale.
	LfoPerCtrlListener(const double* table_0, long nbr_notches);

	// The period box shows the value, then a blank (when asked) and the unit (when shown).
	double change_num_val(double value, int tag) override;
	// Notches in beats only; the display follows a change of unit or tempo.
	virtual void change_time_unit(const TimeUnit& time_unit);

	void activate_unit_display(bool flag) { _unit_display_flag = flag; }
	void activate_space_before_unit(bool flag) { _space_before_unit_flag = flag; }
	// 0 .. 1 on the logarithmic scale of the table.
	double beats_to_norm_pos(double beats) const;
	void build_notch_list();
	const std::vector<double>& use_notch_list() const { return _notch_arr; }

private:
	bool _unit_display_flag = false;
	bool _space_before_unit_flag = true;
	int _time_unit = -1;
	double _tempo = -1.0;
	long _nbr_notches;
	const double* _table_0;
	std::vector<double> _notch_arr;
};

class LfoTypeCtrlListener : public NumParamListener {};
class LfoAmpCtrlListener : public NumParamListener {};
class LfoTypeTbListener : public NumParamListener {};
class LfoPerTbListener : public NumParamListener {};
class LfoAmpTbListener : public NumParamListener {};

}  // namespace rizi
