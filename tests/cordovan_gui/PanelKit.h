// The preset panel in a small editor over the real processor behind the stand-in host: the
// editor's shared objects (picture set-up with the bundle's artwork, hidden-parameter manager
// and command, the 1/30 s timer, the three layer groups placed as the editor root places them,
// the background), and what the editor does for the panel when it builds, opens, closes and
// receives a bank. The editor's host face counts the banks handed over.
#pragma once

#include "cordovan_gui/CordGuiKit.h"

#include "effect/gui/GuiPresets.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/HPGuiMgr.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/CtrlGroupSplit.h"
#include "lib/reviru/TimerMultiClient.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/SetupMgr.h"

#include <string>

namespace cord_test {

class PanelEditor : public VortiganGuiInterface {
public:
	PanelEditor();
	~PanelEditor() override;

	// rizi::GuiInterface
	void init() override;
	void set_default_state() override;
	void restore() override { presets.restore(); }
	rizi::HostGuiInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostGuiInterface& host) override { _host_ptr = &host; }
	rizi::DspInterface* get_dsp() const override { return _dsp_ptr; }
	void set_dsp(rizi::DspInterface& dsp) override { _dsp_ptr = &dsp; }
	void set_msg_mgr_ptr(void* ptr) override { _win_ptr = static_cast<reviru_test::TestWindow*>(ptr); }
	void* get_msg_mgr_ptr() const override { return _win_ptr; }
	void get_max_window_size(int& w, int& h) const override;
	void get_window_size(int& w, int& h) const override { get_max_window_size(w, h); }
	// Starts the shared timer, switches the LEDs on and shows morph times in beats.
	void open(void* parent) override;
	void close() override;
	void set_param(int, float, int) override {}
	void set_hidden_param(int index, float val_norm) override { hp_mgr.set_param(index, val_norm); }
	void update_bank(const rizi::BankManager& bank) override;
	void set_tempo(float) override {}
	void set_control_top_layer_pic(int, int) override {}

	// rizi::GuiSetupInterface
	rizi::SetupMgr& use_setup_mgr() override { return setup_mgr; }

	// VortiganGuiInterface
	rizi::MetaControlList& use_mcl() override { return mcl; }
	reviru::CtrlGroupItem& use_btm_cgi() override { return btm; }
	reviru::CtrlGroupItem& use_mid_cgi() override { return mid; }
	reviru::CtrlGroupItem& use_top_cgi() override { return top; }
	GuiSetup& use_gui_setup() override { return gui_setup; }
	reviru::TimerMultiClient& use_timer_multi_client() override { return timer; }
	rizi::HPGuiCmd& use_hp_gui_cmd() override { return hp_cmd; }
	HPGuiMgr& use_hp_gui_mgr() override { return hp_mgr; }
	reviru::MenuList& use_cordovan_menu_list() override { return presets.use_cordovan_menu_list(); }
	void setup_main_param(rizi::NumParamMgrInterface&, rizi::NumValListenerInterface&, int) override {}
	void set_main_mgr(rizi::NumParamMgrInterface&, rizi::NumValListenerInterface&, int) override {}
	// The audio object's time unit to the panel.
	void change_time_unit() override;

	// Takes every control of the panel out of the middle group.
	void unbuild();

	GuiSetup gui_setup;
	reviru::CtrlGroupSplit root;
	reviru::CtrlGroupItem container;
	reviru::CtrlGroupItem btm;
	reviru::CtrlGroupItem mid;
	reviru::CtrlGroupItem top;
	reviru::BackgroundItem background;
	rizi::MetaControlList mcl;
	rizi::HPGuiCmd hp_cmd;
	HPGuiMgr hp_mgr;
	reviru::TimerMultiClient timer;
	rizi::SetupMgr setup_mgr{false, false};
	GuiPresets presets;
	int nbr_update_bank = 0;

private:
	rizi::HostGuiInterface* _host_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	reviru_test::TestWindow* _win_ptr = nullptr;
};

// The processor and the editor behind the stand-in host, started at 44.1 kHz; the editor is
// open in a test window of the editor's size unless told otherwise.
class PanelRig {
public:
	explicit PanelRig(bool open_flag = true);
	~PanelRig();
	PanelRig(const PanelRig&) = delete;
	PanelRig& operator=(const PanelRig&) = delete;

	// Window position of a position in the middle group.
	static reviru::Coord2D win(const reviru::Coord2D& rel) { return rel + reviru::Coord2D(-8, -9); }
	void click(const reviru::Coord2D& win_pos);
	// Host blocks of silence (the audio thread).
	void block(long nbr_spl = 64);
	// The clocks and the host's idle by dt, then one tick of the editor's shared timer.
	void timer_tick(double dt = 1.0 / 30);
	// Ticks every window timer until none but the shared one runs, 30 ms a round.
	void run_timers();
	// The window redrawn and saved as PNG under the test's picture folder, whole and as a 4x
	// enlargement of the panel's zone; returns the path of the whole picture.
	std::string save_pictures(const std::string& name);

	gui_test::TempHome home;
	reviru::ManualClock clock{1000.0};
	VortiganDsp dsp;
	rizi::BkgContainer bkg;
	reviru_test::TestWindow window;
	PanelEditor gui;
	rizihost::TestHost host;
	CountingHost* counting_host = nullptr;  // owned by the editor
};

}  // namespace cord_test
