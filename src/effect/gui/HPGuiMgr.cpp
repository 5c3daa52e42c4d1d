/*
 * Carries hidden parameter values to their meta-controls, at once on the editor thread or through
 * one atomic mark per parameter from elsewhere. A mark holds no value: the value is read when the
 * mark is handled, so several changes between two ticks show once, as the latest. init() must run
 * first, since it records the thread and the main manager that the other methods rely on.
 */
#include "effect/gui/HPGuiMgr.h"

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/TimerMultiClient.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <typeinfo>

int HPGuiMgr::init(VortiganGuiInterface& gui)
{
	rizi::DspInterface* dsp_ptr = gui.get_dsp();
	// The cast yields null for a missing audio object as well as for one of another type, so both
	// throw.
	VortiganDsp* vortigan_ptr = dynamic_cast<VortiganDsp*>(dsp_ptr);
	if (vortigan_ptr == nullptr) {
		throw std::bad_cast();
	}
	_main_mgr_ptr = &vortigan_ptr->use_hp_main_mgr();
	_editor_thread_id = std::this_thread::get_id();
	_hp_mcl.resize(get_nbr_param());
	for (auto& pending : _pending_arr) {
		pending.store(false, std::memory_order_relaxed);
	}
	// Joins the timer last, when the list is sized and the marks are cleared.
	gui.use_timer_multi_client().add_client(*this);
	return 0;
}

bool HPGuiMgr::is_editor_thread() const
{
	return std::this_thread::get_id() == _editor_thread_id;
}

bool HPGuiMgr::has_pending(int index) const
{
	return index >= 0 && index < NBR_PARAM && _pending_arr[index].load(std::memory_order_acquire);
}

void HPGuiMgr::set_param(int index, float val_norm)
{
	if (index < 0 || index >= NBR_PARAM || index >= _hp_mcl.size()) {
		return;
	}
	if (!is_editor_thread()) {
		// The parameter already holds the value (the main manager writes it first).
		_pending_arr[index].store(true, std::memory_order_release);
		return;
	}
	// A newer value than anything still marked.
	_pending_arr[index].store(false, std::memory_order_relaxed);
	show(index, val_norm);
}

void HPGuiMgr::show(int index, float val_norm)
{
	rizi::HPMetaControl& mc = _hp_mcl[index];
	if (mc.is_connected()) {
		mc.set_param(double(val_norm), 0);
	}
}

void HPGuiMgr::apply_pending()
{
	if (_main_mgr_ptr == nullptr || !is_editor_thread()) {
		return;
	}
	const int nbr = (_hp_mcl.size() < NBR_PARAM) ? int(_hp_mcl.size()) : int(NBR_PARAM);
	const int nbr_reg = _main_mgr_ptr->get_nbr_param();
	for (int index = 0; index < nbr; ++index) {
		// Reads and clears the mark in one step, before the value is fetched, so a change arriving
		// later marks it again for the next tick. The acquire side pairs with the release in
		// set_param(). Marks beyond the registered parameters are cleared without being shown.
		if (_pending_arr[index].exchange(false, std::memory_order_acq_rel) && index < nbr_reg) {
			show(index, use_param_ref(index).get_val_norm());
		}
	}
}

void HPGuiMgr::show_all()
{
	if (_main_mgr_ptr == nullptr || !is_editor_thread()) {
		return;
	}
	const int nbr = (_hp_mcl.size() < NBR_PARAM) ? int(_hp_mcl.size()) : int(NBR_PARAM);
	const int nbr_reg = _main_mgr_ptr->get_nbr_param();
	for (int index = 0; index < nbr && index < nbr_reg; ++index) {
		// Anything marked is older than the value shown now.
		_pending_arr[index].store(false, std::memory_order_relaxed);
		show(index, use_param_ref(index).get_val_norm());
	}
}

int HPGuiMgr::send_message(reviru::MessageInterface& /*msg*/)
{
	apply_pending();
	return 0;
}

rizi::NormalizedParamInterface& HPGuiMgr::use_param_ref(int index)
{
	// Needs a successful init(), as the pointer is not checked.
	return _main_mgr_ptr->use_param_ref(index);
}

const rizi::NormalizedParamInterface& HPGuiMgr::use_param_ref(int index) const
{
	// The cast selects the manager's const overload; constness here covers the pointer, not what
	// it points to.
	return static_cast<const rizi::HPMainMgr*>(_main_mgr_ptr)->use_param_ref(index);
}
