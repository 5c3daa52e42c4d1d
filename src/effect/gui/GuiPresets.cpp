/*
 * Connects the preset panel's controls to the bank manager, the key LEDs and five hidden
 * parameters, then lays them out in the editor's middle group. Parameters 0 (mode) and 4 (morph
 * time) each get a pot and text boxes, while 1, 2 and 3 are driven from menus and use tiny anchor
 * controls in place of a pot. init does all the wiring and must run first, since build relies on
 * the stored editor and the resized button array. build then sets pictures, positions and notches,
 * and refreshes the displays last.
 */
#include "effect/gui/GuiPresets.h"

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiConstants.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/HPGuiMgr.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/TimerMultiClient.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/HPMetaControl.h"

#include <string>

// Values rise from 0 to 256. The array size is fixed by NBR_NOTCHES, so both change together: an
// extra value would not compile, and a missing one would silently become a 0 at the end.
const double GuiPresets::_morph_time_notch_list[NBR_NOTCHES] = {
	0, 1.0 / 256, 1.0 / 192, 1.0 / 128, 1.0 / 92, 1.0 / 64, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12,
	1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1, 4.0 / 3,
	3.0 / 2, 2, 3, 4, 6, 8, 12, 16, 24, 32,
	48, 64, 96, 128, 192, 256};

namespace {

// The null test has to come before the cast, which works on a reference and throws std::bad_cast
// by itself only for an object of another type.
VortiganDsp& use_vortigan_dsp(VortiganGuiInterface& gui)
{
	rizi::DspInterface* dsp_ptr = gui.get_dsp();
	if (dsp_ptr == nullptr) {
		throw std::bad_cast();
	}
	return dynamic_cast<VortiganDsp&>(*dsp_ptr);
}

}  // namespace

void GuiPresets::ZomiPresetLoadBankSuccessListener::notify_load_bank_success()
{
	if (_control_ptr == nullptr) {
		return;
	}
	// A main-button click without modifier keys; its box and position are all zero because no real
	// mouse event lies behind it.
	reviru::MouseClick click(reviru::Rect(0, 0, 0, 0), reviru::Coord2D(0, 0), reviru::MouseMessage::MouseState_MAIN,
	                         reviru::MouseMessage::AltKeys_NONE, reviru::MouseMessage::MouseState_NONE);
	_control_ptr->send_message(click);
}

GuiPresets::GuiPresets()
: _preset_mgr(NBR_PRESETS)
, _time_listener(_morph_time_notch_list, NBR_NOTCHES)
{
}

GuiPresets::~GuiPresets()
{
	// _mem_ff is declared after _preset_mgr and so is destroyed before it. The glide has to be
	// stopped here, in the body, while every member is still alive.
	_preset_mgr.restore();
}

int GuiPresets::init(VortiganGuiInterface& gui)
{
	_gui_ptr = &gui;
	const int nbr_presets = _preset_mgr.get_nbr_presets();
	// The slots come first, then All, Load and Save. With 12 presets, 0 to 11 are slots, 12 is
	// All, 13 is Load and 14 is Save; build uses the same indices. The slot pointers are taken
	// only after this resize, so they point into the final storage.
	_button_arr.resize(nbr_presets + 3);
	std::vector<reviru::ControlInterface*> slot_ptr_arr(size_t(nbr_presets), nullptr);
	for (int k = 0; k < nbr_presets; ++k) {
		slot_ptr_arr[size_t(k)] = &_button_arr[k];
	}

	init_leds();

	VortiganDsp& dsp = use_vortigan_dsp(gui);
	rizi::ZomiLedMgrInterface& led_mgr = dsp.use_led_mgr();

	_preset_mgr.init(gui, &_prog_stld, slot_ptr_arr.data(), _mem_ff, _button_arr[nbr_presets],
	                 _button_arr[nbr_presets + 1], _button_arr[nbr_presets + 2], led_mgr, "default_preset_bank");
	_preset_mgr.set_gui_transition_time(0.3f);
	rizi::HostGuiInterface* host_ptr = gui.get_host();
	const std::string dir = (host_ptr != nullptr) ? host_ptr->get_plugin_dir() : std::string();
	// Without a host or a plug-in folder, the manager's bank directory is left as it was.
	if (!dir.empty()) {
		_preset_mgr.set_bank_dir(dir.c_str());
	}

	// The mode has no unit, hence the null last argument; the morph time below passes a second
	// text box for its unit.
	connect_cordovan_param(0, _mode_bundle._control, _mode_bundle._mgr, _mode_bundle._listener, _mode_element,
	                       _mode_edit_listener, _mode_tb, _mode_tb_listener, nullptr);
	connect_cordovan_param(4, _time_pot, _time_mgr, _time_listener, _time_element, _time_edit_listener,
	                       _time_val_tb, _time_tb_listener, &_time_unit_tb);

	_offset_listener.init();
	connect_cordovan_menu_param(2, _offset_anchor, _offset_listener);
	_chn_listener.init();
	connect_cordovan_menu_param(1, _chn_anchor, _chn_listener);
	_sens_listener.init();
	connect_cordovan_menu_param(3, _sens_anchor, _sens_listener);

	// Density takes the audio object directly and has no hidden-parameter index, so it needs no
	// anchor.
	_dens_menu_mgr.init(dsp, 10000, 30000);

	// Emptied first so that another init does not list the menus twice.
	_cordovan_menu_list.clear();
	_cordovan_menu_list.set_label("Cordovan settings");
	_cordovan_menu_list.push_back(_offset_listener.use_menu_list());
	_cordovan_menu_list.push_back(_sens_listener.use_menu_list());
	_cordovan_menu_list.push_back(_dens_menu_mgr.use_menu_list());
	_cordovan_menu_list.push_back(_chn_listener.use_menu_list());

	return 0;
}

// Ties one hidden parameter to a pot and a value box. Both listeners get the same parameter and
// the same manager, and the manager in turn knows both listeners and the boxes, so either control
// can reach the other's display through it. Throws std::bad_cast when the editor's
// hidden-parameter manager is not an HPGuiMgr.
void GuiPresets::connect_cordovan_param(int index, reviru::PotInterp& pot, rizi::CordovanParamMgr& mgr,
                                        rizi::CordovanListenerCtrl& ctrl_listener, CordovanEditElement& element,
                                        CordovanEditListener& edit_listener, reviru::TextBox& val_tb,
                                        rizi::CordovanListenerTb& tb_listener, reviru::TextBox* unit_tb_ptr)
{
	HPGuiMgr& hp_mgr = dynamic_cast<HPGuiMgr&>(_gui_ptr->use_hp_gui_mgr());
	rizi::HPMetaControlList& mcl = hp_mgr.use_hp_mcl();
	rizi::HPGuiCmd& cmd = _gui_ptr->use_hp_gui_cmd();
	rizi::NormalizedParamInterface& param = hp_mgr.use_param_ref(index);

	mgr.set_ctrl_listener(&ctrl_listener);
	mgr.set_tb_val_listener(&tb_listener);
	mgr.set_tb_val(&val_tb);
	if (unit_tb_ptr != nullptr) {
		mgr.set_tb_unit(unit_tb_ptr);
	}

	ctrl_listener.set_meta_list(mcl);
	ctrl_listener.set_cmd(cmd);
	ctrl_listener.associate_param(index, param);
	ctrl_listener.set_param_mgr(mgr);

	tb_listener.set_meta_list(mcl);
	tb_listener.set_cmd(cmd);
	tb_listener.associate_param(index, param);
	tb_listener.set_param_mgr(mgr);
	tb_listener.set_ci(val_tb);
	val_tb.set_listener(&tb_listener);

	// Connected only once the listener has its list, command object, parameter and manager, so
	// that it is complete before the pot can use it.
	mcl[index].connect(pot, ctrl_listener);

	std::vector<reviru::TextBox*> tb_list;
	tb_list.push_back(&val_tb);
	if (unit_tb_ptr != nullptr) {
		tb_list.push_back(unit_tb_ptr);
	}
	// The edit element covers one box for the mode and two, value and unit, for the morph time.
	element.init(_edit_mgr, edit_listener, tb_list);
	pot.push_back_listener(&edit_listener);
}

// The short form for parameters set from a menu: the meta-control list pairs a control with a
// listener, so an anchor takes the pot's place. No text box or parameter manager is involved.
void GuiPresets::connect_cordovan_menu_param(int index, reviru::ControlInterface& anchor, rizi::HPListenerBase& listener)
{
	HPGuiMgr& hp_mgr = dynamic_cast<HPGuiMgr&>(_gui_ptr->use_hp_gui_mgr());
	rizi::HPMetaControlList& mcl = hp_mgr.use_hp_mcl();
	listener.set_meta_list(mcl);
	listener.set_cmd(_gui_ptr->use_hp_gui_cmd());
	listener.associate_param(index, hp_mgr.use_param_ref(index));
	mcl[index].connect(anchor, listener);
}

void GuiPresets::init_leds()
{
	rizi::ZomiLedMgrInterface& led_mgr = use_vortigan_dsp(*_gui_ptr).use_led_mgr();
	for (int k = 0; k < NBR_LEDS; ++k) {
		// Listener k follows key k of the audio object's LED manager and serves LED k alone.
		_led_listener_arr[k].init(led_mgr, k);
		_led_arr[k].push_back_listener(&_led_listener_arr[k]);
	}
}

int GuiPresets::build()
{
	const int nbr_presets = _preset_mgr.get_nbr_presets();
	reviru::CtrlGroupItem& group = _gui_ptr->use_mid_cgi();
	GuiSetup& setup = _gui_ptr->use_gui_setup();
	_edit_mgr.set_edit_cgi(group);

	for (int k = 0; k < nbr_presets; ++k) {
		setup.setup_pb_preset(_button_arr[k], k);
		// Slot positions are found by adding k to the first enumerator, so the slot enumerators
		// must stay consecutive and in key order.
		_button_arr[k].set_rel_coord(
			GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl(GuiConstants::MiscCtrl_PRESET_SLOT_0 + k)));
	}
	setup.setup_ff_mem(_mem_ff);
	_mem_ff.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_PRESET_MEM));
	reviru::PushButton& all_pb = _button_arr[nbr_presets];
	setup.setup_pb_all(all_pb);
	all_pb.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_PRESET_ALL));
	all_pb.disable();
	reviru::PushButton& load_pb = _button_arr[nbr_presets + 1];
	setup.setup_pb_load(load_pb);
	load_pb.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_PRESET_LOAD));
	reviru::PushButton& save_pb = _button_arr[nbr_presets + 2];
	setup.setup_pb_save(save_pb);
	save_pb.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_PRESET_SAVE));

	for (int i = 0; i < nbr_presets + 3; ++i) {
		group.push_back(_button_arr[i]);
	}
	group.push_back(_mem_ff);

	build_leds();

	setup.setup_pb_load_success(_load_success_pb);
	_load_success_pb.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_PRESET_LOAD_SUCCESS));
	group.push_back(_load_success_pb);
	// The control is set before the listener is registered, so a notification finds something to
	// click.
	_load_success_listener.set_control(_load_success_pb);
	_preset_mgr.register_load_bank_success_listener(_load_success_listener);

	setup.setup_pot(_mode_bundle._control, GuiSetup::PotType_PRESET_2);
	// Hidden-parameter positions use the same index as the wiring in init: 0 for the mode, 4 for
	// the morph time.
	_mode_bundle._control.set_rel_coord(GuiConstants::get_hidden_param_ctr_pos(0));
	group.push_back(_mode_bundle._control);
	setup.setup_pot(_time_pot, GuiSetup::PotType_PRESET_1);
	_time_pot.set_rel_coord(GuiConstants::get_hidden_param_ctr_pos(4));
	group.push_back(_time_pot);

	// The anchors have no picture to give them a size, so each gets a one-pixel box at the group's
	// origin.
	for (reviru::EmptyCtrl* anchor_ptr : {&_offset_anchor, &_chn_anchor, &_sens_anchor}) {
		anchor_ptr->set_box(reviru::Rect(0, 0, 1, 1));
		anchor_ptr->set_rel_coord(reviru::Coord2D(0, 0));
		group.push_back(*anchor_ptr);
	}

	init_tb(_mode_tb, GuiConstants::get_misc_tb_size(GuiConstants::MiscTb_PRESET_MODE));
	_mode_tb.set_rel_coord(GuiConstants::get_misc_tb_pos(GuiConstants::MiscTb_PRESET_MODE));
	init_tb(_time_val_tb, GuiConstants::get_misc_tb_size(GuiConstants::MiscTb_PRESET_TIME_VAL));
	_time_val_tb.set_rel_coord(GuiConstants::get_misc_tb_pos(GuiConstants::MiscTb_PRESET_TIME_VAL));
	init_tb(_time_unit_tb, GuiConstants::get_misc_tb_size(GuiConstants::MiscTb_PRESET_TIME_UNIT));
	_time_unit_tb.set_rel_coord(GuiConstants::get_misc_tb_pos(GuiConstants::MiscTb_PRESET_TIME_UNIT));
	// Must follow init_tb, which makes every box editable; the unit is display only.
	_time_unit_tb.set_editable_flag(false);

	build_notch_lists();

	// The displays are refreshed after the boxes have their fonts and the pots their positions,
	// since init_tb leaves each text empty.
	_mode_bundle._listener.update_display();
	_time_listener.update_display();
	_chn_listener.update_display();
	_sens_listener.update_display();
	_offset_listener.update_display();
	_dens_menu_mgr.update_display();

	_mode_edit_listener.activate();
	return 0;
}

void GuiPresets::build_leds()
{
	reviru::CtrlGroupItem& group = _gui_ptr->use_mid_cgi();
	GuiSetup& setup = _gui_ptr->use_gui_setup();
	for (int k = 0; k < NBR_LEDS; ++k) {
		setup.setup_vu_led_preset(_led_arr[k]);
		// Each LED shares the position of its slot button and joins the group after it.
		_led_arr[k].set_rel_coord(
			GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl(GuiConstants::MiscCtrl_PRESET_SLOT_0 + k)));
		// The LED's own timer is turned off because the editor's shared timer serves all twelve.
		_led_arr[k].select_built_in_timer(false);
		_gui_ptr->use_timer_multi_client().add_client(_led_arr[k]);
		group.push_back(_led_arr[k]);
	}
}

void GuiPresets::build_notch_lists()
{
	HPGuiMgr& hp_mgr = dynamic_cast<HPGuiMgr&>(_gui_ptr->use_hp_gui_mgr());
	const rizi::NormalizedParamInterface& mode_param = hp_mgr.use_param_ref(0);
	_mode_notch_list.clear();
	// One notch for each whole mode value from 0 to 6, converted by the parameter itself to the
	// normalized scale, so the notches follow its range.
	for (int v = 0; v < 7; ++v) {
		_mode_notch_list.push_back(double(mode_param.normalize_val(double(v))));
	}
	_mode_bundle._control.set_notch_list(_mode_notch_list);
}

// Gives a box its common look. Only the size comes from rect; callers set the position afterwards.
// If the font is not found, the box keeps the one it has.
void GuiPresets::init_tb(reviru::TextBox& tb, const reviru::Rect& rect)
{
	const reviru::FontInterface* font_ptr = _gui_ptr->use_gui_setup().get_font(GuiConstants::DEFAULT_FONT);
	if (font_ptr != nullptr) {
		tb.set_font(*font_ptr);
	}
	tb.set_text_hot_point(reviru::Coord2D(0, 0));
	tb.set_editable_flag(true);
	tb.set_frame_size(reviru::Coord2D(rect.get_width(), rect.get_height()));
	tb.set_justification(reviru::TextFrame::Justification_CENTER);
	tb.set_font_color(GuiConstants::RED_FONT_COLOR);
	tb.set_legend("zomi text box");
	tb.set_box(rect);
	tb.set_text("");
}

void GuiPresets::restore()
{
	_preset_mgr.restore();
}

void GuiPresets::change_time_unit(const rizi::TimeUnit& time_unit)
{
	// Only the morph time depends on the unit, so the mode's listener is not told.
	_time_listener.change_time_unit(time_unit);
}
