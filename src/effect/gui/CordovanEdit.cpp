/*
 * Swaps which pot's text boxes sit in the shared edit group. A press reaches the listener's
 * activate, which passes it to its element; that element has the previously active one take its
 * boxes out, then adds its own. The group and the active pointer live in the manager, so a press
 * has no effect until init has linked the element to both listener and manager.
 */
#include "effect/gui/CordovanEdit.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/TextBox.h"

void CordovanEditElement::init(CordovanEditMgr& mgr, CordovanEditListener& listener,
                               const std::vector<reviru::TextBox*>& tb_list)
{
	_tb_list = tb_list;
	_mgr_ptr = &mgr;
	_listener_ptr = &listener;
	listener.set_element(*this);
}

void CordovanEditElement::notify_activation()
{
	if (_mgr_ptr == nullptr) {
		return;
	}
	CordovanEditElement* active_ptr = _mgr_ptr->get_active_element();
	// Pressing the pot already active stops here, so its boxes are not pushed into the group a
	// second time.
	if (active_ptr == this) {
		return;
	}
	if (active_ptr != nullptr) {
		active_ptr->hide();
	}
	_mgr_ptr->set_active_element(this);
	show();
}

void CordovanEditElement::show()
{
	reviru::CtrlGroupItem* cgi_ptr = (_mgr_ptr != nullptr) ? _mgr_ptr->use_edit_cgi() : nullptr;
	if (cgi_ptr == nullptr) {
		return;
	}
	for (reviru::TextBox* tb_ptr : _tb_list) {
		cgi_ptr->push_back(*tb_ptr);
		cgi_ptr->refresh_child_coord();
		tb_ptr->refresh_display();
	}
	cgi_ptr->invalidate_all();
}

void CordovanEditElement::hide()
{
	if (_listener_ptr != nullptr && _listener_ptr->use_ci() != nullptr) {
		reviru::ControlInterface& pot = *_listener_ptr->use_ci();
		pot.deactivate();
		pot.refresh_display();
	}
	reviru::CtrlGroupItem* cgi_ptr = (_mgr_ptr != nullptr) ? _mgr_ptr->use_edit_cgi() : nullptr;
	// By now the pot has been deactivated, even if there is no group to take boxes from.
	if (cgi_ptr == nullptr) {
		return;
	}
	for (reviru::TextBox* tb_ptr : _tb_list) {
		cgi_ptr->erase(*tb_ptr);
	}
	cgi_ptr->invalidate_all();
}

void CordovanEditElement::restore()
{
	if (_listener_ptr != nullptr) {
		_listener_ptr->clear_element();
	}
	_tb_list.clear();
	_mgr_ptr = nullptr;
	_listener_ptr = nullptr;
}

void CordovanEditListener::activate()
{
	if (_element_ptr != nullptr) {
		_element_ptr->notify_activation();
	}
}
