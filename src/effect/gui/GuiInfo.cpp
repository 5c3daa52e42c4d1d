/*
 * Puts the effect's entries into the framework's setup menu and takes them out again. init stores
 * the editor and readies the two listeners, build places the button and ties each listener to its
 * menu item, and post_build gives the button to the setup manager before adding the entries.
 * _entries_added_flag records that this succeeded, so restore removes only what was added.
 */
#include "effect/gui/GuiInfo.h"

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiConstants.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/rizi/HostGuiInterface.h"

#include <string>
#include <typeinfo>

namespace {

// A null editor, a missing audio object and one of another type all end in the same std::bad_cast,
// because dynamic_cast of a null pointer gives null.
VortiganDsp& use_vortigan_dsp(VortiganGuiInterface* gui_ptr)
{
	VortiganDsp* dsp_ptr = (gui_ptr != nullptr) ? dynamic_cast<VortiganDsp*>(gui_ptr->get_dsp()) : nullptr;
	if (dsp_ptr == nullptr) {
		throw std::bad_cast();
	}
	return *dsp_ptr;
}

}  // namespace

GuiInfo::GuiInfo()
: _setup_mgr(true, false)
, _prog_change_item("Program Change assignation", false, true, false)
, _oversampling_item("High Quality", false, true, false)
{
}

GuiInfo::~GuiInfo()
{
	// The button is the first member and so is destroyed last; detached here, it keeps no pointer
	// to a listener that dies before it.
	_setup_button.set_listener(nullptr);
}

int GuiInfo::init(VortiganGuiInterface& gui)
{
	_gui_ptr = &gui;
	VortiganDsp& dsp = use_vortigan_dsp(_gui_ptr);
	rizi::HostGuiInterface* host_ptr = gui.get_host();
	const std::string folder = (host_ptr != nullptr) ? host_ptr->get_plugin_dir() : std::string();
	_scan_listener.init(dsp.use_metapatch_loader_req(), folder);
	_oversampling_listener.init(dsp);
	return 0;
}

int GuiInfo::build()
{
	if (_gui_ptr == nullptr) {
		return -1;
	}
	// An invisible click zone over the button drawn in the background picture.
	_gui_ptr->use_gui_setup().setup_pb_menu_setup(_setup_button);
	_setup_button.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_SETUP));
	_gui_ptr->use_mid_cgi().push_back(_setup_button);

	_prog_change_item.set_listener(_scan_listener);
	_prog_change_item.set_checkable(false);

	_oversampling_item.set_listener(_oversampling_listener);
	_oversampling_item.set_checkable(true);
	_oversampling_item.set_check(use_vortigan_dsp(_gui_ptr).get_oversampling_flag());
	return 0;
}

int GuiInfo::post_build()
{
	if (_gui_ptr == nullptr) {
		return -1;
	}
	const int ret = _setup_mgr.init(*_gui_ptr, _gui_ptr->use_mcl(), _setup_button, _web_site_jump, true);
	if (ret != 0) {
		// The flag stays false, so a later restore leaves the menu alone.
		return ret;
	}
	_setup_mgr.add_menu_entry(_delimiter);
	_setup_mgr.add_menu_entry(_prog_change_item);
	_setup_mgr.add_menu_entry(_oversampling_item);
	_setup_mgr.add_menu_entry(_gui_ptr->use_cordovan_menu_list());
	_entries_added_flag = true;
	return 0;
}

void GuiInfo::restore()
{
	// Clearing the flag makes a second call skip the removals; the listeners are restored either
	// way.
	if (_gui_ptr != nullptr && _entries_added_flag) {
		_setup_mgr.remove_menu_entry(_gui_ptr->use_cordovan_menu_list());
		_setup_mgr.remove_menu_entry(_prog_change_item);
		_setup_mgr.remove_menu_entry(_delimiter);
		_setup_mgr.remove_menu_entry(_oversampling_item);
		_entries_added_flag = false;
	}
	_scan_listener.restore();
	_oversampling_listener.restore();
}

void GuiInfo::update_menu_items()
{
	_oversampling_item.set_check(use_vortigan_dsp(_gui_ptr).get_oversampling_flag());
}
