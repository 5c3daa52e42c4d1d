// An editor of the panels built here (information, edit and tempo panels, the picture set-up
// and the hidden-parameter manager) over the real processor, laid out as the editor root lays
// its tree out: three layer groups in a split placed at (-8, -9), the background at (0, 0).
// The host side is small and scripted: the tempo source, refused writes, the plug-in folder.
#pragma once

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiEdit.h"
#include "effect/gui/GuiInfo.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/GuiTempo.h"
#include "effect/gui/HPGuiMgr.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/CtrlGroupSplit.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/TimerMultiClient.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/gui/CtrlBundle.h"
#include "lib/rizi/gui/HPMasterMgr.h"
#include "lib/rizi/gui/MasterMgr.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/NumParamListener.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"
#include "reviru_tree/TestWindow.h"
#include "support/StubHostDsp.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace setup_test {

// Resources from the build's bundle: the artwork, the factory banks, the message-box pictures.
// The resource cache starts afresh, and with it the pictures loaded before (they show the
// cache's bytes): g_resource_generation counts the fresh starts.
void point_resources_at_bundle();
extern int g_resource_generation;

class FakeHostDsp : public testsupport::StubHostDsp {
public:
	// "can_tempo" answers can_tempo; everything else 0.
	double get_property(const char* key) const override;

	double can_tempo = 0;
};

struct HostWrite {
	int index;
	float val;
	int priority;
};

class TestEditor;

// The editor's host: a write reaches the parameter and comes back to the editor, as the host
// adapter shows every accepted write; parameters in held_set refuse every writer.
class FakeHostGui : public rizi::HostGuiInterface {
public:
	FakeHostGui(rizi::DspInterface& dsp, TestEditor& gui)
	: _dsp(dsp)
	, _gui(gui)
	{}
	void init() override { ++nbr_init; }
	double get_property(const char*) const override { return 0; }
	std::string get_string_property(const char*) const override { return std::string(); }
	bool is_param_free(int index, int) override { return held_set.count(index) == 0; }
	bool reserve_param(int index, int) override { return held_set.count(index) == 0; }
	void release_param(int, int) override {}
	bool set_param(int index, float val_norm, int priority) override;
	void set_program(const rizi::ProgramSlot&, int) override {}
	void update_dsp_bank(const rizi::BankManager&) override {}
	bool resize_window(int, int) override { return false; }
	std::string get_plugin_dir() override { return plugin_dir; }
	rizi::MidiMgr* use_midi_interface() override { return nullptr; }

	std::set<int> held_set;
	std::vector<HostWrite> write_arr;
	std::string plugin_dir = "/tmp";
	int nbr_init = 0;

private:
	rizi::DspInterface& _dsp;
	TestEditor& _gui;
};

// A parameter's knob with its panel manager and listener, as the effect panel binds them.
typedef rizi::CtrlBundle<reviru::PotInterp, rizi::NumParamMgrInterface, rizi::NumValListenerInterface> KnobBundle;

// Deselects the current parameter (the window-sized button under every control).
class DeselectListener : public reviru::DefaultEventListener {
public:
	explicit DeselectListener(rizi::MasterMgr& master)
	: _master(master)
	{}
	void send_custom_event(long id, void* data_ptr) override;

private:
	rizi::MasterMgr& _master;
};

class TestEditor : public VortiganGuiInterface {
public:
	TestEditor();
	~TestEditor() override;

	// rizi::GuiInterface
	void init() override;
	void set_default_state() override;
	void restore() override;
	rizi::HostGuiInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostGuiInterface& host) override { _host_ptr = &host; }
	rizi::DspInterface* get_dsp() const override { return _dsp_ptr; }
	void set_dsp(rizi::DspInterface& dsp) override { _dsp_ptr = &dsp; }
	void set_msg_mgr_ptr(void* ptr) override { _win_ptr = static_cast<reviru_test::TestWindow*>(ptr); }
	void* get_msg_mgr_ptr() const override { return _win_ptr; }
	void get_max_window_size(int& w, int& h) const override;
	void get_window_size(int& w, int& h) const override { get_max_window_size(w, h); }
	void open(void* parent) override;
	void close() override;
	void set_param(int index, float val_norm, int priority) override;
	void set_hidden_param(int, float) override {}
	void update_bank(const rizi::BankManager&) override {}
	void set_tempo(float bpm) override;
	void set_control_top_layer_pic(int index, int pic) override;

	// rizi::GuiSetupInterface
	rizi::SetupMgr& use_setup_mgr() override { return info.use_setup_mgr(); }

	// VortiganGuiInterface
	rizi::MetaControlList& use_mcl() override { return mcl; }
	reviru::CtrlGroupItem& use_btm_cgi() override { return btm; }
	reviru::CtrlGroupItem& use_mid_cgi() override { return mid; }
	reviru::CtrlGroupItem& use_top_cgi() override { return top; }
	GuiSetup& use_gui_setup() override { return gui_setup; }
	reviru::TimerMultiClient& use_timer_multi_client() override { return timer; }
	rizi::HPGuiCmd& use_hp_gui_cmd() override { return hp_cmd; }
	HPGuiMgr& use_hp_gui_mgr() override { return hp_mgr; }
	reviru::MenuList& use_cordovan_menu_list() override { return cordovan_menu; }
	void setup_main_param(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
	                      int index) override;
	void set_main_mgr(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
	                  int index) override;
	void change_time_unit() override;

	// A knob of the given type for parameter index, at its table position, bound like the
	// effect panel binds its knobs.
	KnobBundle& add_knob(int index, GuiSetup::PotType type);

	VortiganDsp& use_vortigan_dsp() { return dynamic_cast<VortiganDsp&>(*_dsp_ptr); }

	GuiInfo info;
	GuiEdit edit;
	GuiTempo tempo;
	GuiSetup gui_setup;
	reviru::CtrlGroupSplit root;
	reviru::CtrlGroupItem container;
	reviru::CtrlGroupItem mid;
	reviru::CtrlGroupItem top;
	reviru::CtrlGroupItem btm;
	reviru::BackgroundItem background;
	rizi::MetaControlList mcl;
	rizi::MasterMgr master;
	reviru::PushButton deselect_button;
	DeselectListener deselect_listener;
	rizi::HPGuiCmd hp_cmd;
	HPGuiMgr hp_mgr;
	rizi::HPMasterMgr hp_master;
	reviru::TimerMultiClient timer;
	reviru::MenuList cordovan_menu;
	reviru::MenuItem cordovan_item;
	std::vector<std::unique_ptr<KnobBundle>> knob_arr;

	int nbr_change_time_unit = 0;
	bool built_flag = false;

private:
	rizi::HostGuiInterface* _host_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	reviru_test::TestWindow* _win_ptr = nullptr;
};

// The processor as the host adapter starts it, with the editor above built and open in a test
// window of the editor's size. can_tempo is the host's "can_tempo" at the start.
class EditorRig {
public:
	explicit EditorRig(double can_tempo = 0, bool open_flag = true);
	~EditorRig();
	EditorRig(const EditorRig&) = delete;
	EditorRig& operator=(const EditorRig&) = delete;

	// Window position of a table position.
	static reviru::Coord2D win(const reviru::Coord2D& rel) { return rel + reviru::Coord2D(-8, -9); }
	// A press and a release at a window position.
	void click(const reviru::Coord2D& pos);
	// Tempo in beats per minute, from the parameter.
	double tempo() const;
	float tempo_norm() const;

	reviru::ManualClock clock{5000.0};
	VortiganDsp dsp;
	rizi::BkgContainer bkg;
	FakeHostDsp* host_dsp = nullptr;  // owned by the processor
	FakeHostGui* host_gui = nullptr;  // owned by the editor
	reviru_test::TestWindow window;
	TestEditor gui;
};

}  // namespace setup_test
