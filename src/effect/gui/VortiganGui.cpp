#include "effect/gui/VortiganGui.h"

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiConstants.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/TextBox.h"
#include "lib/reviru/WindowInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/NumParamListener.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

#include <stdexcept>
#include <typeinfo>

namespace {

// Every control sits at its table position plus this: the tree's origin in the window.
const reviru::Coord2D TREE_ORIGIN(-8, -9);

}  // namespace

int VortiganGui::PendingParamClient::send_message(reviru::MessageInterface& /*msg*/)
{
	_gui.apply_pending_params();
	return 0;
}

VortiganGui::VortiganGui()
: _max_width(GuiConstants::W_TOTAL)
, _max_height(GuiConstants::H_TOTAL)
, _pending_client(*this)
, _editor_thread_id(std::this_thread::get_id())
{
}

VortiganGui::~VortiganGui()
{
	if (_open_flag) {
		try {
			close();
		} catch (...) {
			// The audio object is not ours to complain about here.
		}
	}
	_timer.stop();
	// Controls leave the tree while the window still runs their timers and captures.
	detach_controls();
	delete _win_ptr;
	_win_ptr = nullptr;
	delete _host_ptr;
	_host_ptr = nullptr;
}

void VortiganGui::detach_controls()
{
	for (reviru::CtrlGroupItem* cgi_ptr : {&_mid_cgi, &_top_cgi, &_btm_cgi}) {
		while (cgi_ptr->get_nbr_controls() > 0) {
			cgi_ptr->erase(0);
		}
	}
	_deselect_button.set_listener(nullptr);
}

void VortiganGui::set_dsp(rizi::DspInterface& dsp)
{
	_dsp_ptr = &dsp;
	_nbr_param = dsp.get_nbr_param();
	// Before the audio object runs: from here on the audio thread may mark parameters.
	_pending_marks.set_nbr_param(_nbr_param);
}

void VortiganGui::set_msg_mgr_ptr(void* msg_mgr_ptr)
{
	_win_ptr = static_cast<reviru::WindowInterface*>(msg_mgr_ptr);
}

void VortiganGui::get_max_window_size(int& width, int& height) const
{
	width = _max_width;
	height = _max_height;
}

VortiganDsp& VortiganGui::use_vortigan_dsp() const
{
	VortiganDsp* dsp_ptr = dynamic_cast<VortiganDsp*>(_dsp_ptr);
	if (dsp_ptr == nullptr) {
		throw std::bad_cast();
	}
	return *dsp_ptr;
}

// Life cycle ---------------------------------------------------------------------------------------

void VortiganGui::init()
{
	_editor_thread_id = std::this_thread::get_id();
	if (_host_ptr != nullptr) {
		_host_ptr->init();
	}
	VortiganDsp& dsp = use_vortigan_dsp();
	dsp.use_hp_main_mgr().set_gui_mgr(_hp_gui_mgr);
	_hp_gui_cmd.set_main_mgr(dsp.use_hp_main_mgr());
	// The framework's contract has no result: a failure here is as fatal as missing pictures.
	if (_hp_gui_mgr.init(*this) != 0 || _gui_setup.load_rsc() != 0) {
		throw std::runtime_error("VortiganGui::init() : Cannot initialize GUI.");
	}
}

void VortiganGui::set_default_state()
{
	if (_built_flag) {
		return;
	}
	if (build() != 0) {
		throw std::runtime_error("VortiganGui::set_default_state() : Cannot build GUI.");
	}
	_built_flag = true;

	// The controls start from the parameters as they are now, whoever holds them at the
	// moment (a control refused its first value would start out of step); anything other
	// threads marked before is older than that.
	for (int index = 0; index < _pending_marks.get_nbr_param(); ++index) {
		_pending_marks.take_gui(index);
	}
	for (int index = 0; index < _nbr_param && index < _mcl.size(); ++index) {
		show_param(index, _dsp_ptr->get_param_ref(index).get_val_norm(), SHOW_BUILT_PRIORITY);
	}
	_hp_gui_mgr.show_all();
}

int VortiganGui::build()
{
	if (_dsp_ptr == nullptr || _win_ptr == nullptr) {
		return -1;
	}
	_nbr_param = _dsp_ptr->get_nbr_param();
	if (_pending_marks.get_nbr_param() != _nbr_param) {
		_pending_marks.set_nbr_param(_nbr_param);
	}
	_mcl.resize(_nbr_param);

	_master_mgr.set_mcl_ptr(&_mcl);
	_master_mgr.set_host_gui_ptr(_host_ptr);
	_master_mgr.set_current_mgr_ptr(nullptr);
	_master_mgr.set_dsp(*_dsp_ptr);

	_hp_master_mgr.set_cmd_ptr(&_hp_gui_cmd);
	_hp_master_mgr.set_dsp_ptr(_dsp_ptr);
	_hp_master_mgr.set_mcl_ptr(&_hp_gui_mgr.use_hp_mcl());
	_hp_master_mgr.set_mgr_ptr(&_hp_gui_mgr);

	_info.init(*this);
	_edit.init(*this);
	_presets.init(*this);
	_tempo.init(*this);
	_effect.init(*this);

	// Under every control: a click nobody takes deselects the current parameter.
	_deselect_button.set_nbr_button_frames(0);
	_deselect_button.set_transition_time(0);
	_deselect_button.set_box(reviru::Rect(0, 0, GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
	_deselect_button.set_listener(&_deselect_listener);
	_deselect_listener.set_master_mgr(_master_mgr);
	_btm_cgi.push_back(_deselect_button);

	_info.build();
	_edit.build();
	_presets.build();
	_tempo.build();
	_effect.build();
	_info.post_build();

	_background.set_picture(_gui_setup.get_pic("bkg"));
	_background.refresh_coord(reviru::Coord2D(0, 0));
	_win_ptr->set_background_root(_background);

	// The top group is searched first for the mouse, the bottom group last.
	_container_cgi.push_back(_btm_cgi);
	_container_cgi.push_back(_mid_cgi);
	_container_cgi.push_back(_top_cgi);
	_root.set_type(reviru::SPTreeSplit::Type(1));
	_root.push_back(_container_cgi, GuiConstants::W_TOTAL);
	_root.refresh_coord(TREE_ORIGIN);
	_win_ptr->set_ctrl_group_root(_root);

	_win_ptr->set_max_size(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
	_win_ptr->set_size(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));

	// Changes other threads report are shown at the ticks.
	_timer.add_client(_pending_client);
	return 0;
}

void VortiganGui::restore()
{
	if (!_built_flag) {
		return;
	}
	_tempo.restore();
	_info.restore();
	_edit.restore();
	_presets.restore();
	_effect.restore();
}

void VortiganGui::open(void* host_window_ptr)
{
	if (_open_flag || !_built_flag) {
		return;
	}
	VortiganDsp& dsp = use_vortigan_dsp();

	const double can_resize = (_host_ptr != nullptr) ? _host_ptr->get_property("can_resize_window") : 0.0;
	_win_ptr->set_resize_flag(!(can_resize == 0));

	// Every control shows its parameter as it is now, so nothing marked before counts.
	for (int index = 0; index < _pending_marks.get_nbr_param(); ++index) {
		_pending_marks.take_gui(index);
	}
	for (int index = 0; index < _mcl.size(); ++index) {
		rizi::MetaControl& mc = _mcl[index];
		rizi::NormalizedParamInterface* param_ptr = mc.use_param();
		if (mc.is_connected() && param_ptr != nullptr) {
			mc.use_control()->set_neutral_val(double(param_ptr->get_val_norm_init()));
			mc.update_param();
		}
	}
	_tempo.check_tempo_ctrl();

	// A window that could not be opened shows nothing: no timer, no metering for it.
	if (_win_ptr->open(host_window_ptr) != 0) {
		return;
	}
	_open_flag = true;
	_timer.start(TIMER_PERIOD, *_win_ptr);

	dsp.use_led_mgr().activate(true);
	dsp.enable_rms(true);
	dsp.enable_fft_analysis_input(true);
	dsp.enable_fft_analysis_output(true);

	_effect.show();
	_info.update_menu_items();

	// The editor always shows times in beats.
	rizi::TimeUnit time_unit(dsp.get_time_unit());
	time_unit.set_unit(rizi::TimeUnit::UnitType_BEATS);
	dsp.get_time_unit() = time_unit;
	_presets.change_time_unit(time_unit);
}

void VortiganGui::close()
{
	if (!_open_flag) {
		return;
	}
	_timer.stop();
	VortiganDsp& dsp = use_vortigan_dsp();
	dsp.enable_fft_analysis_output(false);
	dsp.enable_fft_analysis_input(false);
	dsp.enable_rms(false);
	dsp.use_led_mgr().activate(false);
	_effect.hide();
	_win_ptr->close();
	_open_flag = false;
}

// Changes from elsewhere ---------------------------------------------------------------------------

void VortiganGui::set_param(int index, float val_norm, int priority)
{
	if (index < 0 || index >= _nbr_param) {
		return;
	}
	if (!is_editor_thread()) {
		// Controls belong to the editor thread: the next tick shows the parameter's value.
		_pending_marks.mark_gui(index, (priority > 0) ? priority : 1);
		return;
	}
	// Newer than anything another thread marked.
	_pending_marks.take_gui(index);
	show_param(index, val_norm, priority);
}

void VortiganGui::show_param(int index, float val_norm, int priority)
{
	if (index < _mcl.size()) {
		_mcl[index].set_param(double(val_norm), priority);
	}
}

void VortiganGui::apply_pending_params()
{
	if (!is_editor_thread() || _dsp_ptr == nullptr) {
		return;
	}
	const int nbr = _pending_marks.get_nbr_param();
	for (int index = 0; index < nbr; ++index) {
		const int priority = _pending_marks.take_gui(index);
		if (priority != 0) {
			show_param(index, _dsp_ptr->get_param_ref(index).get_val_norm(), priority);
		}
	}
}

void VortiganGui::update_bank(const rizi::BankManager& bank)
{
	if (!_built_flag) {
		return;
	}
	_presets.use_zomi_preset_mgr().set_bank_from_dsp(bank);
}

void VortiganGui::set_tempo(float /*bpm*/)
{
	if (!_built_flag) {
		return;
	}
	_tempo.check_tempo_ctrl();
	if (_mcl.size() > 0) {
		_mcl[0].update_param();
	}
}

void VortiganGui::set_control_top_layer_pic(int index, int pic)
{
	if (index < 0 || index >= _mcl.size()) {
		return;
	}
	reviru::ControlInterface* control_ptr = _mcl[index].use_control();
	if (control_ptr != nullptr) {
		control_ptr->set_cur_top_layer_pic(pic);
	}
}

// Binding ------------------------------------------------------------------------------------------

void VortiganGui::setup_main_param(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
                                   int index)
{
	mgr.set_master_mgr_ptr(&_master_mgr);
	mgr.set_param_ctrl_index(index);
	mgr.set_num_val_tb_cgi_ptr(&_mid_cgi);
	mgr.set_num_unit_tb_cgi_ptr(&_mid_cgi);
	mgr.set_num_name_tb_cgi_ptr(&_mid_cgi);

	basic::SharedPtr<reviru::TextBox> val_tb(new reviru::TextBox);
	_edit.setup_param_val_tb(*val_tb);
	mgr.set_num_val_tb_sptr(val_tb);
	mgr.set_num_val_tb_listener_sptr(basic::SharedPtr<rizi::NumValTbListener>(new rizi::NumValTbListener));
	basic::SharedPtr<reviru::TextBox> unit_tb(new reviru::TextBox);
	_edit.setup_param_unit_tb(*unit_tb);
	mgr.set_num_unit_tb_sptr(unit_tb);
	basic::SharedPtr<reviru::TextBox> name_tb(new reviru::TextBox);
	_edit.setup_param_name_tb(*name_tb);
	mgr.set_num_name_tb_sptr(name_tb);

	listener.set_meta_list(_mcl);
	if (_host_ptr != nullptr) {
		listener.set_host(*_host_ptr);
	}
	listener.associate_param(index, _dsp_ptr->get_param_ref(index));
	mgr.set_num_val_listener(&listener);
}

void VortiganGui::set_main_mgr(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
                               int index)
{
	setup_main_param(mgr, listener, index);
	mgr.associate_param();
}

// Time unit ----------------------------------------------------------------------------------------

rizi::TimeUnit& VortiganGui::get_time_unit()
{
	return use_vortigan_dsp().get_time_unit();
}

void VortiganGui::change_time_unit()
{
	rizi::TimeUnit& time_unit = get_time_unit();
	const rizi::TimeUnit copy(time_unit);
	time_unit = copy;
	_presets.change_time_unit(copy);
}

void VortiganGui::change_time_unit(const rizi::TimeUnit& time_unit)
{
	get_time_unit() = time_unit;
	_presets.change_time_unit(time_unit);
}

int VortiganGui::load()
{
	return _gui_setup.load_rsc();
}
