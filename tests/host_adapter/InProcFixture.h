// The adapter in-process, with a stand-in audio object (FakeDsp, which can be told how its pins
// look and what it answers) and a recording editor, started for the stand-in host through the
// plug-in library exactly as a bundle starts.
#pragma once

#include "AdapterTestSupport.h"
#include "rizi_host/FakeDsp.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/gui/GuiSetupInterface.h"
#include "lib/rizi/gui/ListenerBase.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/SetupMgr.h"
#include "lib/rizi/gui/WebSiteJumpInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcessGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace adapter_test {

// How the next audio objects are made.
struct DspSetup {
	bool null_flag = false;
	bool throw_in_init = false;
	int nbr_in_pin = 1;
	int in_chn = 2;
	int out_chn = 2;
	double can_mono = 1.0;
	double hide_parameters = 0.0;
	int nbr_param = 8;
};

class ProbeDsp : public rizihost::FakeDsp {
public:
	struct MidiCall {
		const char* kind;
		int chn;
		int a;
		long b;
		long time_stamp;
	};

	explicit ProbeDsp(const DspSetup& setup);
	~ProbeDsp() override;

	int init() override;
	void restore() override;
	// Only an instance's audio object gets its default state; a throw-away one (the effect
	// types' probe) outlives the instance its host object points to.
	void set_default_state() override { _default_state_flag = true; }
	int get_nbr_in_pin() const override { return _setup.nbr_in_pin; }
	const rizi::PinProperty& get_input_pin_prop(int) const override { return _pin_in_probe; }
	const rizi::PinProperty& get_output_pin_prop(int) const override { return _pin_out_probe; }
	double get_property(const char* key) const override;
	void set_tempo(float bpm) override { _tempo_list.push_back(bpm); }

	mutable int _nbr_can_mono_asks = 0;
	bool _default_state_flag = false;
	std::vector<float> _tempo_list;
	std::vector<long> _block_list;  // lengths of the blocks processed
	std::vector<unsigned int> _mxcsr_list;  // the floating-point mode during each block
	std::vector<MidiCall> _midi_list;
	std::function<void()> _in_block;  // called inside each block (on the audio thread)
	long _time_stamp = 0;
	basic::SerializableInterface* _serializer = nullptr;  // the state's, not owned; none by default

protected:
	basic::SerializableInterface* do_get_serializer() const override { return _serializer; }
	void do_process_replacing(float** out, const float** in, long n, bool flag) override;
	void do_set_time_stamp(long t) override;
	int do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f) override;
	int do_send_midi_note_off(int c, int n, float v) override;
	int do_send_midi_program_change(int c, long p) override;
	int do_send_midi_cc(int c, int n, int v) override;
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override;

private:
	DspSetup _setup;
	rizi::PinProperty _pin_in_probe;
	rizi::PinProperty _pin_out_probe;
};

// An editor that records what reaches it; it owns the host object and the toolkit window it is
// given, and opens and closes that window on the host's window as an editor does.
class RecGui : public rizi::GuiInterface {
public:
	struct ParamCall {
		int index;
		float val;
		int prio;
	};
	struct TopLayerCall {
		int index;
		int pic;
	};
	~RecGui() override;
	void init() override;
	void set_default_state() override { ++_nbr_default_state; }
	void restore() override;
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
	void open(void* host_window) override;
	void close() override;
	void set_param(int index, float val, int prio) override { _param_list.push_back(ParamCall{index, val, prio}); }
	void set_hidden_param(int, float) override {}
	void update_bank(const rizi::BankManager&) override { ++_nbr_bank_updates; }
	void set_tempo(float bpm) override { _tempo_list.push_back(bpm); }
	void set_control_top_layer_pic(int index, int pic) override { _top_layer_list.push_back(TopLayerCall{index, pic}); }

	rizi::HostGuiInterface* _host_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	void* _msg_mgr_ptr = nullptr;
	std::vector<ParamCall> _param_list;
	std::vector<float> _tempo_list;
	std::vector<TopLayerCall> _top_layer_list;
	std::vector<void*> _open_list;  // the host windows it was opened on
	int _nbr_init = 0;
	int _nbr_default_state = 0;
	int _nbr_restore = 0;
	int _nbr_bank_updates = 0;
	int _nbr_close = 0;
	bool _open_flag = false;
	bool _throw_in_init = false;
};

// The recording editor with a setup menu over one control per parameter, each an invisible box
// the test places and shows or hides.
class SetupGui : public RecGui, public rizi::GuiSetupInterface {
public:
	class BoxCtrl : public reviru::ControlInterface {
	public:
		BoxCtrl();
		int redraw(reviru::Redraw&) override { return 0; }
		int mouse_move(reviru::MouseMove&) override { return 0; }
		int mouse_click(reviru::MouseClick&) override { return 0; }
		int notify(reviru::Notify&) override { return 0; }
		int show_object(reviru::ShowObject&) override { return 0; }
	};
	class Jump : public rizi::WebSiteJumpInterface {
	public:
		const char* get_url(Type) override { return "https://example.invalid/"; }
	};

	void set_default_state() override;
	rizi::SetupMgr& use_setup_mgr() override { return _setup; }
	// Window coordinates of parameter index's control, shown or hidden.
	void place(int index, const reviru::Rect& box, bool shown);

private:
	std::vector<std::unique_ptr<BoxCtrl>> _ctrl_arr;
	std::vector<std::unique_ptr<rizi::ListenerBase>> _listener_arr;
	rizi::MetaControlList _mcl;
	reviru::PushButton _button;
	Jump _jump;
	rizi::SetupMgr _setup{false, false};
};

struct GroupSetup {
	DspSetup dsp;
	bool gui_flag = true;
	bool gui_setup_flag = false;  // the editor has a setup menu with a control per parameter
	bool gui_throw_in_init = false;
	bool bkg_flag = true;
	bool midi_flag = true;
};

// The objects the creators made last (not owned).
struct Made {
	ProbeDsp* dsp = nullptr;
	RecGui* gui = nullptr;
	int can_mono_asks = -1;  // of the last audio object destroyed
	// The restores and deletions of the audio objects, editors and background containers, in
	// their order, each deletion with what its owner still held then.
	std::vector<std::string> teardown;
};

GroupSetup& use_group_setup();
Made& use_made();
CProcessGroupInterface* start_inproc_plugin(IPlugInHost* host);

class InProcFixture : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Starts the plug-in with the current setup.
	void start();
	// An instance of the type (mmRT, msRT, ssRT), with its audio object and editor.
	rizi::RtasMacProcessAS& create(const char* code = "ssRT", int32_t sample_rate = 44100);
	rizihost::HostInstance& inst() { return *_inst; }
	std::vector<std::string> log() const { return read_log_messages(_home->get_log_path()); }

	std::unique_ptr<TestHome> _home;
	std::unique_ptr<rizihost::BundleHost> _host;
	rizihost::HostInstance* _inst = nullptr;
	rizi::RtasMacProcessAS* _proc = nullptr;
	Made _made;
};

}  // namespace adapter_test
