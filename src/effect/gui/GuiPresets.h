// The Cordovan preset panel: twelve slot buttons laid out as one octave of a keyboard with a
// key LED over each, the memory flip-flop (recall or store), All, Load and Save and the flash
// of a loaded bank; the mode and morph-time pots with their text boxes; the mapping, channel,
// sensitivity and density menus gathered under "Cordovan settings" for the setup menu.
//
// Order: constructor, init, build, then time-unit changes (change_time_unit), banks from the
// host (use_zomi_preset_mgr().set_bank_from_dsp) and restore; destructor. Editor thread only.
#pragma once

#include "effect/gui/CordovanEdit.h"
#include "effect/gui/CordovanVuListener.h"
#include "effect/gui/GuiPart.h"
#include "effect/gui/ZomiListenerOffset.h"
#include "lib/basic/DynArray.h"
#include "lib/reviru/EmptyCtrl.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/TextBox.h"
#include "lib/reviru/VuMeterLed.h"
#include "lib/rizi/gui/CtrlBundle.h"
#include "lib/rizi/gui/PresetListenerBase.h"
#include "lib/rizi/gui/ProgStLdInterface.h"
#include "lib/rizi/gui/zomi/CordovanListener.h"
#include "lib/rizi/gui/zomi/CordovanMenus.h"
#include "lib/rizi/gui/zomi/ZomiPreMgr.h"
#include "lib/rizi/zomi/ZomiParams.h"

#include <vector>

namespace rizi {
class TimeUnit;
}

class VortiganGuiInterface;

class GuiPresets : public GuiPart {
public:
	enum {
		NBR_PRESETS = 12,
		NBR_LEDS = 12,
		NBR_NOTCHES = 36
	};

	// Flashes the load-success indicator by pressing it, as a user would.
	class ZomiPresetLoadBankSuccessListener : public rizi::LoadBankSuccessListener {
	public:
		void set_control(reviru::ControlInterface& control) { _control_ptr = &control; }
		// Nothing without a control (before build).
		void notify_load_bank_success() override;

	private:
		reviru::ControlInterface* _control_ptr = nullptr;
	};

	typedef rizi::CtrlBundle<reviru::PotInterp, rizi::CordovanParamMgr, rizi::CordovanListenerCtrl> ModeBundle;
	typedef rizi::CordovanListenerCtrlNotch<rizi::CordovanListenerCtrl, rizi::ParamMKbdTime> TimeListener;

	// Maximum morph times in beats at which the morph-time pot has notches.
	static const double _morph_time_notch_list[NBR_NOTCHES];

	GuiPresets();
	// A glide still running gives its timer back while its window handler (the flip-flop) lives.
	~GuiPresets() override;

	// Wires the panel to the editor's audio object (a VortiganDsp: std::bad_cast otherwise) and
	// hidden-parameter manager. Returns 0.
	int init(VortiganGuiInterface& gui);
	// Lays the panel out in the editor's middle group. Returns 0.
	int build();
	// Stops a running glide.
	void restore();
	// Notches, value and unit text of the morph-time pot follow the editor's unit and tempo.
	void change_time_unit(const rizi::TimeUnit& time_unit);

	rizi::ZomiPreMgr& use_zomi_preset_mgr() { return _preset_mgr; }
	// "Cordovan settings": mapping, sensitivity, density, channel.
	reviru::MenuList& use_cordovan_menu_list() { return _cordovan_menu_list; }

	// For the editor's tests and pictures.
	reviru::PushButton& use_button(int index) { return _button_arr[index]; }
	reviru::FlipFlop& use_mem_ff() { return _mem_ff; }
	reviru::PushButton& use_load_success() { return _load_success_pb; }
	reviru::VuMeterLed& use_led(int key) { return _led_arr[key]; }
	CordovanVuListener& use_led_listener(int key) { return _led_listener_arr[key]; }
	reviru::PotInterp& use_mode_pot() { return _mode_bundle._control; }
	reviru::PotInterp& use_time_pot() { return _time_pot; }
	reviru::TextBox& use_mode_tb() { return _mode_tb; }
	reviru::TextBox& use_time_tb() { return _time_val_tb; }
	reviru::TextBox& use_time_unit_tb() { return _time_unit_tb; }
	reviru::EmptyCtrl& use_chn_anchor() { return _chn_anchor; }
	reviru::EmptyCtrl& use_sens_anchor() { return _sens_anchor; }
	reviru::EmptyCtrl& use_offset_anchor() { return _offset_anchor; }
	TimeListener& use_time_listener() { return _time_listener; }
	ZomiListenerOffset& use_offset_listener() { return _offset_listener; }
	rizi::CordovanListenerChn& use_chn_listener() { return _chn_listener; }
	rizi::CordovanListenerSens& use_sens_listener() { return _sens_listener; }
	rizi::CordovanDensMenuMgr& use_dens_menu_mgr() { return _dens_menu_mgr; }
	CordovanEditMgr& use_edit_mgr() { return _edit_mgr; }
	const std::vector<double>& use_mode_notch_list() const { return _mode_notch_list; }

private:
	void connect_cordovan_param(int index, reviru::PotInterp& pot, rizi::CordovanParamMgr& mgr,
	                            rizi::CordovanListenerCtrl& ctrl_listener, CordovanEditElement& element,
	                            CordovanEditListener& edit_listener, reviru::TextBox& val_tb,
	                            rizi::CordovanListenerTb& tb_listener, reviru::TextBox* unit_tb_ptr);
	void connect_cordovan_menu_param(int index, reviru::ControlInterface& anchor, rizi::HPListenerBase& listener);
	void init_leds();
	void build_leds();
	void build_notch_lists();
	void init_tb(reviru::TextBox& tb, const reviru::Rect& rect);

	rizi::ZomiPreMgr _preset_mgr;
	basic::DynArray<reviru::PushButton> _button_arr;
	reviru::FlipFlop _mem_ff;
	reviru::PushButton _load_success_pb;
	ZomiPresetLoadBankSuccessListener _load_success_listener;
	rizi::ProgStLdDefault _prog_stld;

	ModeBundle _mode_bundle;
	reviru::TextBox _mode_tb;
	rizi::CordovanListenerTb _mode_tb_listener;
	std::vector<double> _mode_notch_list;

	reviru::PotInterp _time_pot;
	rizi::CordovanParamMgr _time_mgr;
	TimeListener _time_listener;
	reviru::TextBox _time_val_tb;
	reviru::TextBox _time_unit_tb;
	rizi::CordovanListenerTb _time_tb_listener;

	reviru::VuMeterLed _led_arr[NBR_LEDS];
	CordovanVuListener _led_listener_arr[NBR_LEDS];

	rizi::CordovanListenerChn _chn_listener;
	reviru::EmptyCtrl _chn_anchor;
	rizi::CordovanListenerSens _sens_listener;
	reviru::EmptyCtrl _sens_anchor;
	ZomiListenerOffset _offset_listener;
	reviru::EmptyCtrl _offset_anchor;

	CordovanEditMgr _edit_mgr;
	CordovanEditElement _mode_element;
	CordovanEditListener _mode_edit_listener;
	CordovanEditElement _time_element;
	CordovanEditListener _time_edit_listener;

	reviru::MenuList _cordovan_menu_list;
	rizi::CordovanDensMenuMgr _dens_menu_mgr;
};
