/*
 * Carries a typed tempo from the box to the spin: the parameter behind the spin's listener scans
 * and normalises the text, and the result is set on the spin, so the box does not write the
 * parameter itself.
 */
#include "effect/gui/TempoTextBoxListener.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/ListenerBase.h"

void TempoTextBoxListener::init(reviru::ControlInterface& spin, VortiganGuiInterface& gui)
{
	_spin_ptr = &spin;
	_gui_ptr = &gui;
}

void TempoTextBoxListener::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 2 || _spin_ptr == nullptr) {
		return;
	}
	auto* tb_ptr = dynamic_cast<reviru::TextBox*>(use_ci());
	auto* spin_listener_ptr = dynamic_cast<rizi::ListenerBase*>(_spin_ptr->get_listener());
	rizi::NormalizedParamInterface* param_ptr =
		(spin_listener_ptr != nullptr) ? spin_listener_ptr->use_param() : nullptr;
	if (tb_ptr == nullptr || param_ptr == nullptr) {
		return;
	}

	bool ok_flag = false;
	const double val = param_ptr->scan_val(tb_ptr->get_text(), ok_flag);
	// Unreadable text resends the current value, so that the ordinary change path prints the tempo
	// over what was typed.
	const double target = ok_flag ? double(param_ptr->normalize_val(val)) : double(param_ptr->get_val_norm());
	if (!_spin_ptr->set_val_user(target, 200)) {
		// Refused (another writer holds the tempo): the box must not keep the typed text.
		char txt[128];
		txt[0] = '\0';
		param_ptr->print_val(txt, long(sizeof(txt)), param_ptr->get_val());
		txt[sizeof(txt) - 1] = '\0';
		tb_ptr->set_text(txt);
	}
}
