// The numeric panel of one parameter control: the name, unit and value boxes that show the
// parameter when its control is selected, the group items in which they appear, and an
// optional LFO section (type, amplitude and period controls with their boxes and listeners).
// Selecting a manager hides the boxes of the one selected before and shows its own; the
// editor's MasterMgr records which one is selected. The manager shares ownership of its
// boxes, LFO controls and LFO listeners; the parameter control and its listener belong to the
// editor. Editor thread only.
#pragma once

#include "lib/basic/SharedPtr.h"

namespace reviru {
class ControlInterface;
class CtrlGroupItem;
class PotInterface;
class TextBox;
}  // namespace reviru

namespace rizi {

class LfoAmpCtrlListener;
class LfoAmpTbListener;
class LfoPerCtrlListener;
class LfoPerTbListener;
class LfoTypeCtrlListener;
class LfoTypeTbListener;
class MasterMgr;
class NumValListenerInterface;
class NumValTbListener;
class TimeUnit;

class NumParamMgrInterface {
public:
	NumParamMgrInterface();
	virtual ~NumParamMgrInterface();
	NumParamMgrInterface(const NumParamMgrInterface&) = delete;
	NumParamMgrInterface& operator=(const NumParamMgrInterface&) = delete;

	// Links and indices.
	void set_master_mgr_ptr(MasterMgr* mgr_ptr) { _master_mgr_ptr = mgr_ptr; }
	MasterMgr* use_master_mgr() const { return _master_mgr_ptr; }
	void set_param_ctrl_index(int index) { _param_ctrl_index = index; }
	int get_param_ctrl_index() const { return _param_ctrl_index; }
	void set_lfo_per_ctrl_index(int index) { _lfo_per_ctrl_index = index; }
	void set_lfo_amp_ctrl_index(int index) { _lfo_amp_ctrl_index = index; }
	void set_lfo_type_ctrl_index(int index) { _lfo_type_ctrl_index = index; }

	// The parameter control's listener (not owned); it learns its manager.
	void set_num_val_listener(NumValListenerInterface* listener_ptr);
	NumValListenerInterface* use_num_val_ctrl_listener_ptr() const { return _num_val_listener_ptr; }

	// Group items (not owned) that receive the controls and boxes while selected.
	void set_type_ctrl_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_TYPE_CTRL] = ptr; }
	void set_amp_ctrl_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_AMP_CTRL] = ptr; }
	void set_per_ctrl_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_PER_CTRL] = ptr; }
	void set_type_tb_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_TYPE_TB] = ptr; }
	void set_amp_tb_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_AMP_TB] = ptr; }
	void set_per_tb_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_PER_TB] = ptr; }
	void set_num_val_tb_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_VAL_TB] = ptr; }
	void set_num_unit_tb_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_UNIT_TB] = ptr; }
	void set_num_name_tb_cgi_ptr(reviru::CtrlGroupItem* ptr) { _cgi_arr[Slot_NAME_TB] = ptr; }
	reviru::CtrlGroupItem* use_type_ctrl_cgi_ptr() const { return _cgi_arr[Slot_TYPE_CTRL]; }
	reviru::CtrlGroupItem* use_amp_ctrl_cgi_ptr() const { return _cgi_arr[Slot_AMP_CTRL]; }
	reviru::CtrlGroupItem* use_per_ctrl_cgi_ptr() const { return _cgi_arr[Slot_PER_CTRL]; }
	reviru::CtrlGroupItem* use_type_tb_cgi_ptr() const { return _cgi_arr[Slot_TYPE_TB]; }
	reviru::CtrlGroupItem* use_amp_tb_cgi_ptr() const { return _cgi_arr[Slot_AMP_TB]; }
	reviru::CtrlGroupItem* use_per_tb_cgi_ptr() const { return _cgi_arr[Slot_PER_TB]; }
	reviru::CtrlGroupItem* use_num_val_tb_cgi_ptr() const { return _cgi_arr[Slot_VAL_TB]; }
	reviru::CtrlGroupItem* use_num_unit_tb_cgi_ptr() const { return _cgi_arr[Slot_UNIT_TB]; }
	reviru::CtrlGroupItem* use_num_name_tb_cgi_ptr() const { return _cgi_arr[Slot_NAME_TB]; }

	// Shared listeners; each learns this manager.
	void set_lfo_type_ctrl_listener_sptr(const basic::SharedPtr<LfoTypeCtrlListener>& sptr);
	void set_lfo_amp_ctrl_listener_sptr(const basic::SharedPtr<LfoAmpCtrlListener>& sptr);
	void set_lfo_per_ctrl_listener_sptr(const basic::SharedPtr<LfoPerCtrlListener>& sptr);
	void set_lfo_type_tb_listener_sptr(const basic::SharedPtr<LfoTypeTbListener>& sptr);
	void set_lfo_per_tb_listener_sptr(const basic::SharedPtr<LfoPerTbListener>& sptr);
	void set_lfo_amp_tb_listener_sptr(const basic::SharedPtr<LfoAmpTbListener>& sptr);
	void set_num_val_tb_listener_sptr(const basic::SharedPtr<NumValTbListener>& sptr);
	LfoTypeCtrlListener* use_lfo_type_ctrl_listener_ptr() const { return _lfo_type_ctrl_listener.get(); }
	LfoAmpCtrlListener* use_lfo_amp_ctrl_listener_ptr() const { return _lfo_amp_ctrl_listener.get(); }
	LfoPerCtrlListener* use_lfo_per_ctrl_listener_ptr() const { return _lfo_per_ctrl_listener.get(); }
	LfoTypeTbListener* use_lfo_type_tb_listener_ptr() const { return _lfo_type_tb_listener.get(); }
	LfoPerTbListener* use_lfo_per_tb_listener_ptr() const { return _lfo_per_tb_listener.get(); }
	LfoAmpTbListener* use_lfo_amp_tb_listener_ptr() const { return _lfo_amp_tb_listener.get(); }
	NumValTbListener* use_num_val_tb_listener_ptr() const { return _num_val_tb_listener.get(); }

	// Shared text boxes. The LFO boxes also get their listener (once, last).
	void set_num_val_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr);
	void set_num_unit_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr);
	void set_num_name_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr);
	void set_lfo_type_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr);
	void set_lfo_amp_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr);
	void set_lfo_per_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr);
	reviru::TextBox* use_num_val_tb() const { return _num_val_tb.get(); }
	reviru::TextBox* use_num_unit_tb() const { return _num_unit_tb.get(); }
	reviru::TextBox* use_num_name_tb() const { return _num_name_tb.get(); }
	reviru::TextBox* use_lfo_type_tb() const { return _lfo_type_tb.get(); }
	reviru::TextBox* use_lfo_amp_tb() const { return _lfo_amp_tb.get(); }
	reviru::TextBox* use_lfo_per_tb() const { return _lfo_per_tb.get(); }

	// Shared LFO controls; each also gets its listener (once, last).
	void set_lfo_type_ctrl_sptr(const basic::SharedPtr<reviru::ControlInterface>& sptr);
	void set_lfo_amp_ctrl_sptr(const basic::SharedPtr<reviru::PotInterface>& sptr);
	void set_lfo_per_ctrl_sptr(const basic::SharedPtr<reviru::PotInterface>& sptr);
	reviru::ControlInterface* use_lfo_type_ctrl() const { return _lfo_type_ctrl.get(); }
	reviru::PotInterface* use_lfo_amp_ctrl() const { return _lfo_amp_ctrl.get(); }
	reviru::PotInterface* use_lfo_per_ctrl() const { return _lfo_per_ctrl.get(); }

	void activate_lfo_beat_unit_display(bool flag) { _lfo_beat_unit_display_flag = flag; }
	bool has_lfo() const { return _lfo_per_ctrl_index >= 0 || _lfo_amp_ctrl_index >= 0; }

	// Binds the LFO controls and puts the value box's listener on the value box.
	void associate_param();
	// Shows this parameter's texts, deselects the manager selected before, becomes the
	// selected one and shows its boxes.
	void select();
	// Only for the selected manager: hides its boxes, deactivates the control, leaves the
	// panel without a selection.
	void deselect();
	void change_time_unit(const TimeUnit& time_unit);
	void check_param_highlight() { do_check_param_highlight(); }

protected:
	virtual void do_associate_param() {}
	virtual void do_select() {}
	virtual void do_change_time_unit(const TimeUnit& /*time_unit*/) {}
	// The value control is highlighted while the LFO amplitude is not zero.
	virtual void do_check_param_highlight();

private:
	enum Slot : int {
		Slot_TYPE_CTRL = 0,
		Slot_AMP_CTRL,
		Slot_PER_CTRL,
		Slot_TYPE_TB,
		Slot_AMP_TB,
		Slot_PER_TB,
		Slot_VAL_TB,
		Slot_UNIT_TB,
		Slot_NAME_TB,

		Slot_NBR_ELT
	};

	// The control or box that goes into the group item of slot, null when none.
	reviru::ControlInterface* use_slot_control(int slot) const;

	MasterMgr* _master_mgr_ptr = nullptr;
	int _param_ctrl_index = -1;
	int _lfo_per_ctrl_index = -1;
	int _lfo_amp_ctrl_index = -1;
	int _lfo_type_ctrl_index = -1;
	bool _lfo_beat_unit_display_flag = true;
	bool _highlight_flag = false;
	basic::SharedPtr<LfoTypeCtrlListener> _lfo_type_ctrl_listener;
	basic::SharedPtr<LfoAmpCtrlListener> _lfo_amp_ctrl_listener;
	basic::SharedPtr<LfoPerCtrlListener> _lfo_per_ctrl_listener;
	basic::SharedPtr<LfoTypeTbListener> _lfo_type_tb_listener;
	basic::SharedPtr<LfoPerTbListener> _lfo_per_tb_listener;
	basic::SharedPtr<LfoAmpTbListener> _lfo_amp_tb_listener;
	basic::SharedPtr<NumValTbListener> _num_val_tb_listener;
	NumValListenerInterface* _num_val_listener_ptr = nullptr;
	reviru::CtrlGroupItem* _cgi_arr[Slot_NBR_ELT];
	basic::SharedPtr<reviru::TextBox> _lfo_type_tb;
	basic::SharedPtr<reviru::TextBox> _lfo_amp_tb;
	basic::SharedPtr<reviru::TextBox> _lfo_per_tb;
	basic::SharedPtr<reviru::TextBox> _num_val_tb;
	basic::SharedPtr<reviru::TextBox> _num_unit_tb;
	basic::SharedPtr<reviru::TextBox> _num_name_tb;
	basic::SharedPtr<reviru::ControlInterface> _lfo_type_ctrl;
	basic::SharedPtr<reviru::PotInterface> _lfo_amp_ctrl;
	basic::SharedPtr<reviru::PotInterface> _lfo_per_ctrl;
};

}  // namespace rizi
