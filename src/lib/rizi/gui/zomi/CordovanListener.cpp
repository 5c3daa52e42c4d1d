/*
 * Keeps a pot, its value box and a hidden parameter in agreement. Values taken by the pot are
 * printed into the box, while text validated in the box is parsed, normalised and sent to the pot
 * as a user move. The two listeners find each other through the shared CordovanParamMgr, and a
 * missing link makes the handler return early.
 */
#include "lib/rizi/gui/zomi/CordovanListener.h"

#include <string>

namespace rizi {

// CordovanListenerCtrl -----------------------------------------------------------------------

double CordovanListenerCtrl::change_num_val(double value, int tag)
{
	// The base class handles the change first, and the value it returns is the one printed.
	const double ret = reviru::DefaultEventListener::change_num_val(value, tag);
	update_text(ret);
	return ret;
}

void CordovanListenerCtrl::update_display()
{
	reviru::ControlInterface* ctrl_ptr = use_ci();
	const NormalizedParamInterface* param_ptr = use_param();
	if (ctrl_ptr == nullptr || param_ptr == nullptr) {
		return;
	}
	ctrl_ptr->set_val_auto(double(param_ptr->get_val_norm()), 0);
}

void CordovanListenerCtrl::update_text(double value)
{
	const NormalizedParamInterface* param_ptr = use_param();
	CordovanParamMgr* mgr_ptr = use_param_mgr();
	if (param_ptr == nullptr || mgr_ptr == nullptr || mgr_ptr->use_tb_val_ptr() == nullptr) {
		return;
	}
	// The text is made from the value passed in, not from the parameter's stored one, so the box
	// follows the pot itself.
	const double val = param_ptr->denormalize_val(float(value));
	char txt_0[TXT_LEN];
	txt_0[0] = '\0';
	param_ptr->print_val(txt_0, TXT_LEN, val);
	mgr_ptr->use_tb_val_ptr()->set_text(txt_0);
}

// CordovanListenerTb -------------------------------------------------------------------------

void CordovanListenerTb::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 2) {
		return;
	}
	auto* box_ptr = dynamic_cast<reviru::TextBox*>(use_ci());
	CordovanParamMgr* mgr_ptr = use_param_mgr();
	if (box_ptr == nullptr || mgr_ptr == nullptr) {
		return;
	}
	CordovanListenerBase* ctrl_listener_ptr = mgr_ptr->use_ctrl_listener_ptr();
	if (ctrl_listener_ptr == nullptr) {
		return;
	}
	const NormalizedParamInterface* param_ptr = ctrl_listener_ptr->use_param();
	if (param_ptr == nullptr) {
		return;
	}

	const std::string text = box_ptr->get_text();
	bool ok_flag = false;
	const double val = param_ptr->scan_val(text.c_str(), ok_flag);
	reviru::ControlInterface* pot_ptr = ctrl_listener_ptr->use_ci();
	if (ok_flag && pot_ptr != nullptr) {
		const float val_norm = param_ptr->normalize_val(val);
		const double pos = ctrl_listener_ptr->convert_norm_val_to_ctrl_pos(double(val_norm));
		// Any gesture in progress on the pot is ended before the typed value is applied as a new
		// user move.
		pot_ptr->stop_user_action();
		pot_ptr->set_val_user(pos, 200);
	} else {
		char txt_0[CordovanListenerCtrl::TXT_LEN];
		txt_0[0] = '\0';
		// Reached for unreadable text, and also when the listener has no pot: the box goes back to
		// the parameter's current value.
		param_ptr->print_val(txt_0, CordovanListenerCtrl::TXT_LEN, param_ptr->get_val());
		box_ptr->set_text(txt_0);
	}
}

}  // namespace rizi
