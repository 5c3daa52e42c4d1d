// Test kit for the framework's editor side: a small editor (GuiInterface) whose controls are
// bound to parameters and hidden parameters through the framework's listeners, a temporary
// per-user home so that key-store writes stay inside the test, and a rig that runs the test
// audio object behind the stand-in host with that editor.
#pragma once

#include "host/standin_host/TestHost.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/EmptyCtrl.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/HPInterfaces.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/gui/HPListenerBase.h"
#include "lib/rizi/gui/HPMasterMgr.h"
#include "lib/rizi/gui/HPMetaControl.h"
#include "lib/rizi/gui/ListenerBase.h"
#include "lib/rizi/gui/MasterMgr.h"
#include "lib/rizi/gui/MetaControl.h"
#include "rizi_host/FakeDsp.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui_test {

// VORTIGAN_HOME points into a fresh folder while the object lives.
class TempHome {
public:
	TempHome();
	~TempHome();
	TempHome(const TempHome&) = delete;
	TempHome& operator=(const TempHome&) = delete;

	const std::string& path() const { return _path; }

private:
	std::string _path;
	std::string _old;
	bool _had_old = false;
};

// Records what reaches it; answers like the toolkit's default listener.
class SpyListener : public reviru::DefaultEventListener {
public:
	void activate() override
	{
		log.push_back("activate");
		if (on_activate) on_activate();
	}
	void deactivate() override
	{
		log.push_back("deactivate");
		if (on_deactivate) on_deactivate();
	}
	double change_num_val(double value, int tag) override
	{
		val_arr.push_back(value);
		tag_arr.push_back(tag);
		return value;
	}

	std::vector<std::string> log;
	std::vector<double> val_arr;
	std::vector<int> tag_arr;
	std::function<void()> on_activate;
	std::function<void()> on_deactivate;
};

// The editor's hidden-parameter manager: shows the audio object's changes on the bound
// controls with tag 0 and hands out the audio object's own parameter objects.
class TestHPGuiMgr : public rizi::HPGuiMgrInterface {
public:
	void set_param(int index, float val_norm) override;
	int get_nbr_param() override { return (_main_ptr != nullptr) ? _main_ptr->get_nbr_param() : 0; }
	rizi::NormalizedParamInterface& use_param_ref(int index) override { return _main_ptr->use_param_ref(index); }
	const rizi::NormalizedParamInterface& use_param_ref(int index) const override
	{
		return static_cast<const rizi::HPMainMgrInterface*>(_main_ptr)->use_param_ref(index);
	}

	rizi::HPMainMgrInterface* _main_ptr = nullptr;
	rizi::HPMetaControlList* _mcl_ptr = nullptr;
	int nbr_set = 0;
};

// An editor of a few controls. set_default_state builds one control per index of
// param_index_arr (bound with a ListenerBase, or the listener made by make_listener) and one per
// index of hidden_index_arr (bound with an HPListenerBase).
class TestEditor : public rizi::GuiInterface {
public:
	TestEditor() = default;
	~TestEditor() override;

	void init() override;
	void set_default_state() override;
	void restore() override { ++nbr_restore; }
	rizi::HostGuiInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostGuiInterface& host) override { _host_ptr = &host; }
	rizi::DspInterface* get_dsp() const override { return _dsp_ptr; }
	void set_dsp(rizi::DspInterface& dsp) override { _dsp_ptr = &dsp; }
	void set_msg_mgr_ptr(void* ptr) override { _msg_mgr_ptr = ptr; }
	void* get_msg_mgr_ptr() const override { return _msg_mgr_ptr; }
	void get_max_window_size(int& w, int& h) const override
	{
		w = 736;
		h = 617;
	}
	void get_window_size(int& w, int& h) const override
	{
		w = 736;
		h = 617;
	}
	void open(void*) override {}
	void close() override {}
	// Shows the value on the parameter's control; a call from the audio thread is counted as
	// a fault (the editor belongs to the main thread).
	void set_param(int index, float val_norm, int priority) override;
	void set_hidden_param(int index, float val_norm) override { hp_mgr.set_param(index, val_norm); }
	void update_bank(const rizi::BankManager&) override {}
	void set_tempo(float) override {}
	void set_control_top_layer_pic(int, int) override {}

	// The control bound to parameter index (null when none).
	reviru::ControlInterface* use_control(int index) const;
	reviru::ControlInterface* use_hidden_control(int index) const;
	rizi::ListenerBase* use_listener(int index) const;

	std::vector<int> param_index_arr;
	std::vector<int> hidden_index_arr;
	std::function<reviru::ControlInterface*()> make_control = [] { return new reviru::EmptyCtrl; };
	std::function<rizi::ListenerBase*(int)> make_listener = [](int) { return new rizi::ListenerBase; };
	// Called for each bound control, after binding (to place it in a window, say).
	std::function<void(int, reviru::ControlInterface&)> on_bound;

	rizi::MetaControlList mcl;
	rizi::MasterMgr master;
	rizi::HPMetaControlList hp_mcl;
	rizi::HPGuiCmd hp_cmd;
	rizi::HPMasterMgr hp_master;
	TestHPGuiMgr hp_mgr;
	int nbr_audio_thread_calls = 0;
	int nbr_restore = 0;

private:
	struct Bound {
		int index;
		std::unique_ptr<reviru::ControlInterface> control;
		std::unique_ptr<rizi::ListenerBase> listener;
	};
	struct HPBound {
		int index;
		std::unique_ptr<reviru::ControlInterface> control;
		std::unique_ptr<rizi::HPListenerBase> listener;
	};

	rizi::HostGuiInterface* _host_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	void* _msg_mgr_ptr = nullptr;
	std::vector<Bound> _bound_arr;
	std::vector<HPBound> _hp_bound_arr;
};

// The framework's test audio object, which can also claim to hide its parameters.
class TestDsp : public rizihost::FakeDsp {
public:
	using rizihost::FakeDsp::FakeDsp;
	double get_property(const char* key) const override;

	double hide_parameters = 0;
};

// The framework's test audio object behind the stand-in host, with a TestEditor.
class EditorRig {
public:
	explicit EditorRig(const rizihost::FakeDsp::Config& cfg = rizihost::FakeDsp::Config(), bool midi_flag = false);
	~EditorRig();

	// start() after filling the editor's index lists; the audio object's init code.
	int start();
	// One block of silence through the audio object (the audio thread).
	void block(long nbr_spl = 64);
	// Both clocks of the editor side (the host's priority clock and the toolkit's) move on.
	void advance(double dt);

	reviru::ManualClock clock{1000.0};
	TestDsp dsp;
	TestEditor gui;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
};

}  // namespace gui_test
