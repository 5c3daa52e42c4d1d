// The effect's editor. The host adapter makes one per plug-in instance, hands it the host
// object, the audio object and the toolkit window (both of which the editor then owns and
// deletes), and drives it through the framework's editor contract: init (hidden-parameter links,
// pictures), set_default_state (builds the editor once), open / close whenever the host shows or
// hides the view, set_param for changes made elsewhere, set_tempo, update_bank, the host's
// automation marks, restore at the end, then deletion. From the build on, changes reach the
// controls whether the window is open or not.
//
// It owns everything on screen: the five panels (information, parameter edit, Cordovan presets,
// tempo, effect), the picture store, the control tree (a split at (-8, -9) holding the bottom,
// middle and top groups) over the background picture, the parameter binding (meta-controls and
// their master), the hidden-parameter binding, a window-sized button that deselects the current
// parameter, and one 1/30 s timer fanned out to the meters while the editor is open.
//
// Threads: everything runs on the editor thread (the host's main thread: the one that made the
// editor), also set_param when the host calls it there. A set_param made on any other thread
// (the audio thread when presets are morphed, automation or MIDI from there) only marks the
// parameter, without allocating or locking; the editor's timer (and open) then shows the
// parameter's value as it is at that moment, through the control's listeners on the editor
// thread. Controls are never touched from another thread.
#pragma once

#include "effect/gui/GuiEdit.h"
#include "effect/gui/GuiEffect.h"
#include "effect/gui/GuiInfo.h"
#include "effect/gui/GuiPresets.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/GuiTempo.h"
#include "effect/gui/HPGuiMgr.h"
#include "effect/gui/ListenerDeselect.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/CtrlGroupSplit.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/TimerMultiClient.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/ParamUpdateMarks.h"
#include "lib/rizi/gui/HPMasterMgr.h"
#include "lib/rizi/gui/MasterMgr.h"
#include "lib/rizi/gui/MetaControl.h"

#include <thread>

namespace reviru {
class WindowInterface;
}

namespace rizi {
class TimeUnit;
}

class VortiganDsp;

class VortiganGui : public VortiganGuiInterface {
public:
	// The editor's shared timer period, seconds.
	static constexpr double TIMER_PERIOD = 1.0 / 30;

	VortiganGui();
	// Deletes the window and the host object it was given.
	~VortiganGui() override;
	VortiganGui(const VortiganGui&) = delete;
	VortiganGui& operator=(const VortiganGui&) = delete;

	// rizi::GuiInterface
	// Throws std::bad_cast when the audio object is not a VortiganDsp, std::runtime_error
	// "VortiganGui::init() : Cannot initialize GUI." when the pictures or the font cannot be had.
	void init() override;
	// Builds once, showing every parameter and hidden parameter as it is then; a second call
	// builds nothing. Throws std::runtime_error "VortiganGui::set_default_state() : Cannot
	// build GUI." when the build fails (no audio object or window).
	void set_default_state() override;
	// Before the build (a start that failed) there is nothing to give back.
	void restore() override;
	rizi::HostGuiInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostGuiInterface& host) override { _host_ptr = &host; }
	rizi::DspInterface* get_dsp() const override { return _dsp_ptr; }
	void set_dsp(rizi::DspInterface& dsp) override;
	// The toolkit window, a reviru::WindowInterface* passed as void*.
	void set_msg_mgr_ptr(void* msg_mgr_ptr) override;
	void* get_msg_mgr_ptr() const override { return _win_ptr; }
	void get_max_window_size(int& width, int& height) const override;
	void get_window_size(int& width, int& height) const override { get_max_window_size(width, height); }
	// Throws std::bad_cast when the audio object is not a VortiganDsp. Opening an open editor
	// does nothing, and so does opening an editor that is not built; when the window cannot be
	// opened the editor stays closed (no timer, no metering).
	void open(void* host_window_ptr) override;
	// Closing a closed editor does nothing.
	void close() override;
	void set_param(int index, float val_norm, int priority) override;
	// Hidden parameters come through the hidden-parameter manager.
	void set_hidden_param(int /*index*/, float /*val_norm*/) override {}
	void update_bank(const rizi::BankManager& bank) override;
	// The tempo shown is the parameter's own; the argument is not used.
	void set_tempo(float bpm) override;
	void set_control_top_layer_pic(int index, int pic) override;

	// rizi::GuiSetupInterface
	rizi::SetupMgr& use_setup_mgr() override { return _info.use_setup_mgr(); }

	// VortiganGuiInterface
	rizi::MetaControlList& use_mcl() override { return _mcl; }
	reviru::CtrlGroupItem& use_btm_cgi() override { return _btm_cgi; }
	reviru::CtrlGroupItem& use_mid_cgi() override { return _mid_cgi; }
	reviru::CtrlGroupItem& use_top_cgi() override { return _top_cgi; }
	GuiSetup& use_gui_setup() override { return _gui_setup; }
	reviru::TimerMultiClient& use_timer_multi_client() override { return _timer; }
	rizi::HPGuiCmd& use_hp_gui_cmd() override { return _hp_gui_cmd; }
	HPGuiMgr& use_hp_gui_mgr() override { return _hp_gui_mgr; }
	reviru::MenuList& use_cordovan_menu_list() override { return _presets.use_cordovan_menu_list(); }
	void setup_main_param(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
	                      int index) override;
	void set_main_mgr(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
	                  int index) override;
	void change_time_unit() override;

	// The audio object's time unit; assigning one hands it to the preset panel too.
	rizi::TimeUnit& get_time_unit();
	void change_time_unit(const rizi::TimeUnit& time_unit);
	// Loads the pictures and the font again. 0 or -1.
	int load();

	// Editor thread: shows the changes other threads reported since the last call.
	void apply_pending_params();
	bool is_editor_thread() const { return std::this_thread::get_id() == _editor_thread_id; }
	bool is_built() const { return _built_flag; }
	bool is_open() const { return _open_flag; }
	int get_nbr_param() const { return _nbr_param; }

	// Panels and parts, for the host adapter's tests and pictures.
	GuiInfo& use_info() { return _info; }
	GuiEdit& use_edit() { return _edit; }
	GuiPresets& use_presets() { return _presets; }
	GuiTempo& use_tempo() { return _tempo; }
	GuiEffect& use_effect() { return _effect; }
	rizi::MasterMgr& use_master_mgr() { return _master_mgr; }
	reviru::PushButton& use_deselect_button() { return _deselect_button; }
	reviru::CtrlGroupSplit& use_root() { return _root; }
	reviru::BackgroundItem& use_background() { return _background; }
	reviru::WindowInterface* use_window() const { return _win_ptr; }

private:
	// A client of the shared timer: every tick shows what other threads reported.
	class PendingParamClient : public reviru::MessageHandlerInterface {
	public:
		explicit PendingParamClient(VortiganGui& gui)
		: _gui(gui)
		{}
		int send_message(reviru::MessageInterface& msg) override;

	private:
		VortiganGui& _gui;
	};

	// Above every writer's priority: the values shown to a freshly built editor pass any hold.
	static constexpr int SHOW_BUILT_PRIORITY = 1000;

	int build();
	VortiganDsp& use_vortigan_dsp() const;
	void show_param(int index, float val_norm, int priority);
	void detach_controls();

	GuiInfo _info;
	GuiEdit _edit;
	GuiPresets _presets;
	GuiTempo _tempo;
	GuiEffect _effect;
	GuiSetup _gui_setup;
	rizi::HostGuiInterface* _host_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	reviru::WindowInterface* _win_ptr = nullptr;
	reviru::CtrlGroupSplit _root;
	reviru::CtrlGroupItem _container_cgi;
	reviru::CtrlGroupItem _mid_cgi;
	reviru::CtrlGroupItem _top_cgi;
	reviru::CtrlGroupItem _btm_cgi;
	reviru::BackgroundItem _background;
	rizi::MetaControlList _mcl;
	rizi::MasterMgr _master_mgr;
	reviru::PushButton _deselect_button;
	ListenerDeselect _deselect_listener;
	rizi::HPGuiCmd _hp_gui_cmd;
	HPGuiMgr _hp_gui_mgr;
	rizi::HPMasterMgr _hp_master_mgr;
	reviru::TimerMultiClient _timer;
	int _nbr_param = -1;
	int _max_width;
	int _max_height;
	bool _built_flag = false;

	bool _open_flag = false;
	// Parameters other threads changed, shown at the next tick.
	rizi::ParamUpdateMarks _pending_marks;
	PendingParamClient _pending_client;
	std::thread::id _editor_thread_id;
};
