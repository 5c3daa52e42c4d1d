/*
 * Holds the boxes, LFO controls and listeners of one parameter and swaps them in and out of the
 * editor's group items as the selection moves. The setters store the parts and link the listeners
 * back to this manager, then associate_param() binds the LFO controls to their parameters through
 * the MasterMgr. After that, select() and deselect() work as a pair around the MasterMgr's current
 * manager, which is the only record of who is shown. Without a MasterMgr, binding and selection do
 * nothing.
 */
#include "lib/rizi/gui/NumParamMgrInterface.h"

#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/PotInterface.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/MasterMgr.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/NumParamListener.h"

#include <cmath>

namespace rizi {

namespace {

// The parameter texts are at most 127 characters long.
const long TEXT_SIZE = 128;

// Gives the listener its host, list and parameter before the list element is connected to it. A
// negative index marks an absent LFO part, and the whole binding is then skipped, box included.
// The host, the list and the DSP are each optional, and their step is left out when null.
void bind_lfo(MasterMgr& master, MetaControlList* mcl_ptr, reviru::ControlInterface* control_ptr,
              ListenerBase* listener_ptr, reviru::TextBox* tb_ptr, reviru::EventListenerInterface* tb_listener_ptr,
              int index)
{
	if (listener_ptr == nullptr || index < 0 || control_ptr == nullptr) {
		return;
	}
	// The setters may have joined this listener already, so the unique variant is used to keep it
	// from being notified twice.
	control_ptr->push_back_listener_unique(listener_ptr);
	if (master.use_host_gui_ptr() != nullptr) {
		listener_ptr->set_host(*master.use_host_gui_ptr());
	}
	if (mcl_ptr != nullptr) {
		listener_ptr->set_meta_list(*mcl_ptr);
	}
	if (master.use_dsp() != nullptr) {
		listener_ptr->associate_param(index, master.use_dsp()->get_param_ref(index));
	}
	if (tb_ptr != nullptr && tb_listener_ptr != nullptr) {
		tb_ptr->push_back_listener_unique(tb_listener_ptr);
	}
	// An index equal to or beyond the list size leaves the control bound to its parameter but
	// without a list element.
	if (mcl_ptr != nullptr && index < mcl_ptr->size()) {
		(*mcl_ptr)[index].connect(*control_ptr, *listener_ptr);
	}
}

}  // namespace

NumParamMgrInterface::NumParamMgrInterface()
{
	// The array has no initialiser in the class. Null means that the slot has no group item, and
	// select() and deselect() skip it.
	for (auto& cgi_ptr : _cgi_arr) {
		cgi_ptr = nullptr;
	}
}

// Here, where the shared types are complete.
NumParamMgrInterface::~NumParamMgrInterface() = default;

void NumParamMgrInterface::set_num_val_listener(NumValListenerInterface* listener_ptr)
{
	// Null is accepted: select() then swaps the boxes but leaves their texts as they are.
	_num_val_listener_ptr = listener_ptr;
	if (listener_ptr != nullptr) {
		listener_ptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_lfo_type_ctrl_listener_sptr(const basic::SharedPtr<LfoTypeCtrlListener>& sptr)
{
	_lfo_type_ctrl_listener = sptr;
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_lfo_amp_ctrl_listener_sptr(const basic::SharedPtr<LfoAmpCtrlListener>& sptr)
{
	_lfo_amp_ctrl_listener = sptr;
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_lfo_per_ctrl_listener_sptr(const basic::SharedPtr<LfoPerCtrlListener>& sptr)
{
	_lfo_per_ctrl_listener = sptr;
	// The link back to the manager is what lets this listener find the period box when the knob
	// moves.
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_lfo_type_tb_listener_sptr(const basic::SharedPtr<LfoTypeTbListener>& sptr)
{
	_lfo_type_tb_listener = sptr;
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_lfo_per_tb_listener_sptr(const basic::SharedPtr<LfoPerTbListener>& sptr)
{
	_lfo_per_tb_listener = sptr;
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_lfo_amp_tb_listener_sptr(const basic::SharedPtr<LfoAmpTbListener>& sptr)
{
	_lfo_amp_tb_listener = sptr;
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_num_val_tb_listener_sptr(const basic::SharedPtr<NumValTbListener>& sptr)
{
	_num_val_tb_listener = sptr;
	if (sptr.is_valid()) {
		sptr->set_num_param_mgr(*this);
	}
}

void NumParamMgrInterface::set_num_val_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr)
{
	_num_val_tb = sptr;
}

void NumParamMgrInterface::set_num_unit_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr)
{
	_num_unit_tb = sptr;
}

void NumParamMgrInterface::set_num_name_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr)
{
	_num_name_tb = sptr;
}

void NumParamMgrInterface::set_lfo_type_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr)
{
	_lfo_type_tb = sptr;
	// The listener is joined here only if its own setter ran first. In the other order, bind_lfo()
	// joins it later, provided that the LFO index and the control are set.
	if (sptr.is_valid() && _lfo_type_tb_listener.is_valid()) {
		sptr->push_back_listener_unique(_lfo_type_tb_listener.get());
	}
}

void NumParamMgrInterface::set_lfo_amp_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr)
{
	_lfo_amp_tb = sptr;
	if (sptr.is_valid() && _lfo_amp_tb_listener.is_valid()) {
		sptr->push_back_listener_unique(_lfo_amp_tb_listener.get());
	}
}

void NumParamMgrInterface::set_lfo_per_tb_sptr(const basic::SharedPtr<reviru::TextBox>& sptr)
{
	_lfo_per_tb = sptr;
	if (sptr.is_valid() && _lfo_per_tb_listener.is_valid()) {
		sptr->push_back_listener_unique(_lfo_per_tb_listener.get());
	}
}

void NumParamMgrInterface::set_lfo_type_ctrl_sptr(const basic::SharedPtr<reviru::ControlInterface>& sptr)
{
	_lfo_type_ctrl = sptr;
	if (sptr.is_valid() && _lfo_type_ctrl_listener.is_valid()) {
		sptr->push_back_listener_unique(_lfo_type_ctrl_listener.get());
	}
}

void NumParamMgrInterface::set_lfo_amp_ctrl_sptr(const basic::SharedPtr<reviru::PotInterface>& sptr)
{
	_lfo_amp_ctrl = sptr;
	if (sptr.is_valid() && _lfo_amp_ctrl_listener.is_valid()) {
		sptr->push_back_listener_unique(_lfo_amp_ctrl_listener.get());
	}
}

void NumParamMgrInterface::set_lfo_per_ctrl_sptr(const basic::SharedPtr<reviru::PotInterface>& sptr)
{
	_lfo_per_ctrl = sptr;
	if (sptr.is_valid() && _lfo_per_ctrl_listener.is_valid()) {
		sptr->push_back_listener_unique(_lfo_per_ctrl_listener.get());
	}
}

void NumParamMgrInterface::associate_param()
{
	if (_master_mgr_ptr == nullptr) {
		return;
	}
	MasterMgr& master = *_master_mgr_ptr;
	MetaControlList* mcl_ptr = master.use_mcl_ptr();
	bind_lfo(master, mcl_ptr, _lfo_type_ctrl.get(), _lfo_type_ctrl_listener.get(), _lfo_type_tb.get(),
	         _lfo_type_tb_listener.get(), _lfo_type_ctrl_index);
	bind_lfo(master, mcl_ptr, _lfo_amp_ctrl.get(), _lfo_amp_ctrl_listener.get(), _lfo_amp_tb.get(),
	         _lfo_amp_tb_listener.get(), _lfo_amp_ctrl_index);
	bind_lfo(master, mcl_ptr, _lfo_per_ctrl.get(), _lfo_per_ctrl_listener.get(), _lfo_per_tb.get(),
	         _lfo_per_tb_listener.get(), _lfo_per_ctrl_index);
	// The derived class runs once the LFO controls are bound, and before the value box gets its
	// listener.
	do_associate_param();
	if (_num_val_tb.is_valid() && _num_val_tb_listener.is_valid()) {
		// Unlike the LFO joins, this one is not the unique variant, so each call of
		// associate_param() asks for the listener to be added again.
		_num_val_tb->push_back_listener(_num_val_tb_listener.get());
	}
}

reviru::ControlInterface* NumParamMgrInterface::use_slot_control(int slot) const
{
	// The cases must follow the same slots as the set_..._cgi_ptr() setters, since select() and
	// deselect() pair this control with _cgi_arr[slot].
	switch (slot) {
	case Slot_TYPE_CTRL: return _lfo_type_ctrl.get();
	case Slot_AMP_CTRL: return _lfo_amp_ctrl.get();
	case Slot_PER_CTRL: return _lfo_per_ctrl.get();
	case Slot_TYPE_TB: return _lfo_type_tb.get();
	case Slot_AMP_TB: return _lfo_amp_tb.get();
	case Slot_PER_TB: return _lfo_per_tb.get();
	case Slot_VAL_TB: return _num_val_tb.get();
	case Slot_UNIT_TB: return _num_unit_tb.get();
	case Slot_NAME_TB: return _num_name_tb.get();
	default: return nullptr;
	}
}

void NumParamMgrInterface::select()
{
	if (_master_mgr_ptr == nullptr) {
		return;
	}
	// Read before anything changes, because deselect() clears the current manager.
	NumParamMgrInterface* cur_ptr = _master_mgr_ptr->use_current_mgr_ptr();

	const NormalizedParamInterface* param_ptr =
		(_num_val_listener_ptr != nullptr) ? _num_val_listener_ptr->use_param() : nullptr;
	// The texts are written even when this manager is already selected, so selecting again
	// refreshes them, and they are ready before the boxes appear.
	if (param_ptr != nullptr) {
		char txt[TEXT_SIZE];
		txt[0] = '\0';
		param_ptr->get_name(txt, TEXT_SIZE);
		txt[TEXT_SIZE - 1] = '\0';
		if (_num_name_tb.is_valid()) {
			_num_name_tb->set_text(txt);
		}
		txt[0] = '\0';
		param_ptr->get_unit(txt, TEXT_SIZE);
		txt[TEXT_SIZE - 1] = '\0';
		if (_num_unit_tb.is_valid()) {
			_num_unit_tb->set_text(txt);
		}
		txt[0] = '\0';
		param_ptr->print_val(txt, TEXT_SIZE, param_ptr->get_val());
		txt[TEXT_SIZE - 1] = '\0';
		if (_num_val_tb.is_valid()) {
			_num_val_tb->set_text(txt);
		}
	}

	const bool changed_flag = (cur_ptr != this);
	// The old manager must leave while the MasterMgr still names it: deselect() returns at once
	// for a manager that is not current, and its boxes would stay in their group items.
	if (changed_flag && cur_ptr != nullptr) {
		cur_ptr->deselect();
	}
	do_select();
	_master_mgr_ptr->set_current_mgr_ptr(this);

	// Selecting the current manager again must not push its controls into the group items a second
	// time.
	if (changed_flag) {
		for (int slot = 0; slot < Slot_NBR_ELT; ++slot) {
			reviru::CtrlGroupItem* cgi_ptr = _cgi_arr[slot];
			reviru::ControlInterface* control_ptr = use_slot_control(slot);
			if (cgi_ptr != nullptr && control_ptr != nullptr) {
				cgi_ptr->push_back(*control_ptr);
				cgi_ptr->refresh_child_coord();
				control_ptr->refresh_display();
			}
		}
	}
}

void NumParamMgrInterface::deselect()
{
	// Only the current manager has its boxes in the group items, so there is nothing to take out
	// for another one.
	if (_master_mgr_ptr == nullptr || _master_mgr_ptr->use_current_mgr_ptr() != this) {
		return;
	}
	for (int slot = 0; slot < Slot_NBR_ELT; ++slot) {
		reviru::CtrlGroupItem* cgi_ptr = _cgi_arr[slot];
		reviru::ControlInterface* control_ptr = use_slot_control(slot);
		if (cgi_ptr != nullptr && control_ptr != nullptr) {
			cgi_ptr->erase(*control_ptr);
			cgi_ptr->invalidate_all();
		}
	}
	reviru::ControlInterface* control_ptr =
		(_num_val_listener_ptr != nullptr) ? _num_val_listener_ptr->use_ci() : nullptr;
	if (control_ptr != nullptr) {
		// NumValListenerInterface leaves deactivate() empty, so this call does not come back here
		// through it.
		control_ptr->deactivate();
		control_ptr->refresh_display();
	}
	_master_mgr_ptr->set_current_mgr_ptr(nullptr);
}

void NumParamMgrInterface::change_time_unit(const TimeUnit& time_unit)
{
	if (has_lfo() && _lfo_per_ctrl_listener.is_valid()) {
		const bool beats_flag = (time_unit.get_unit() == TimeUnit::UnitType_BEATS);
		// The unit is hidden in one case only: beats, with the beat unit display off. Set before
		// change_time_unit(), which may rebuild the period text with this flag.
		_lfo_per_ctrl_listener->activate_unit_display(!(beats_flag && !_lfo_beat_unit_display_flag));
		_lfo_per_ctrl_listener->change_time_unit(time_unit);
		if (_lfo_per_ctrl.is_valid()) {
			_lfo_per_ctrl->refresh_display();
		}
	}
	const NormalizedParamInterface* param_ptr =
		(_num_val_listener_ptr != nullptr) ? _num_val_listener_ptr->use_param() : nullptr;
	// Not limited to the selected manager, so a hidden unit box is up to date when it is shown
	// next.
	if (param_ptr != nullptr && _num_unit_tb.is_valid()) {
		char txt[TEXT_SIZE];
		txt[0] = '\0';
		param_ptr->get_unit(txt, TEXT_SIZE);
		txt[TEXT_SIZE - 1] = '\0';
		_num_unit_tb->set_text(txt);
	}
	// Last, so that a derived class finds the LFO display and the unit box already updated.
	do_change_time_unit(time_unit);
}

void NumParamMgrInterface::do_check_param_highlight()
{
	if (_num_val_listener_ptr == nullptr || !_lfo_amp_ctrl_listener.is_valid()) {
		return;
	}
	const NormalizedParamInterface* amp_ptr = _lfo_amp_ctrl_listener->use_param();
	reviru::ControlInterface* control_ptr = _num_val_listener_ptr->use_ci();
	if (amp_ptr == nullptr || control_ptr == nullptr) {
		return;
	}
	// The sign does not matter: -0.2 counts as on, and anything under 1e-9 in size as zero.
	const bool on_flag = (std::fabs(amp_ptr->get_val()) >= 1e-9);
	// The control is called only on a transition: 0 to 0.2 highlights it, 0.2 to 0.5 does nothing.
	// The flag starts false, so a first check at zero makes no call.
	if (on_flag != _highlight_flag) {
		_highlight_flag = on_flag;
		control_ptr->highlight(0, on_flag);
	}
}

}  // namespace rizi
