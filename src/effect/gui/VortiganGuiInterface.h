// What the editor's panels, control builders and the preset panel ask of the editor: its
// shared objects and the binding of a parameter's control bundle. The editor VortiganGui
// implements it (its only other faces are the framework's editor contract and the setup-menu
// access, both inherited from here), so the panels can be built and tested without it.
// Editor thread only.
#pragma once

#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/gui/GuiSetupInterface.h"

namespace reviru {
class CtrlGroupItem;
class MenuList;
class TimerMultiClient;
}  // namespace reviru

namespace rizi {
class HPGuiCmd;
class MetaControlList;
class NumParamMgrInterface;
class NumValListenerInterface;
}  // namespace rizi

class GuiSetup;
class HPGuiMgr;

class VortiganGuiInterface : public rizi::GuiInterface, public rizi::GuiSetupInterface {
public:
	~VortiganGuiInterface() override = default;

	// The parameter meta-controls, one per host parameter, by parameter index.
	virtual rizi::MetaControlList& use_mcl() = 0;
	// The three layers of the control tree: bottom (deselect button, band volume rings),
	// middle (most controls and every text box), top (select rings, masks, reflections).
	virtual reviru::CtrlGroupItem& use_btm_cgi() = 0;
	virtual reviru::CtrlGroupItem& use_mid_cgi() = 0;
	virtual reviru::CtrlGroupItem& use_top_cgi() = 0;
	// Pictures, font and the looks of every kind of control.
	virtual GuiSetup& use_gui_setup() = 0;
	// The editor's 1/30 s timer, fanned out to its clients while the editor is open.
	virtual reviru::TimerMultiClient& use_timer_multi_client() = 0;
	virtual rizi::HPGuiCmd& use_hp_gui_cmd() = 0;
	virtual HPGuiMgr& use_hp_gui_mgr() = 0;
	// The preset panel's menus, added to the setup menu by the information panel.
	virtual reviru::MenuList& use_cordovan_menu_list() = 0;

	// Binds one parameter's control bundle: manager links, its own name, value and unit boxes
	// (set up by the edit panel) and the listener's parameter. set_main_mgr then connects the
	// bundle into the parameter's meta-control.
	virtual void setup_main_param(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
	                              int index) = 0;
	virtual void set_main_mgr(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
	                          int index) = 0;
	// Re-applies the audio object's time unit and hands it to the preset panel (after every
	// tempo change).
	virtual void change_time_unit() = 0;
};
