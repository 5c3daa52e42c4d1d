// A stand-in editor for tests: records what reaches it.
#pragma once

#include "lib/rizi/GuiInterface.h"

#include <vector>

namespace rizihost {

// Counts calls and stores their arguments in public fields that tests read directly. set_param()
// aborts the process when called from the audio thread, so a threading mistake ends the test run
// at once. The parameter lists only grow here; a test that wants a fresh start clears them itself.
class FakeGui : public rizi::GuiInterface {
public:
	struct ParamCall {
		int index;
		float val;
		int priority;
	};

	void init() override { ++_nbr_init; }
	void set_default_state() override { ++_nbr_default_state; }
	void restore() override { ++_nbr_restore; }
	rizi::HostGuiInterface* get_host() const override { return _host_ptr; }
	// The pointer is deleted by the destructor, so the host must come from new.
	void set_host(rizi::HostGuiInterface& host) override { _host_ptr = &host; }
	// Editors own the host object they were handed.
	~FakeGui() override;
	rizi::DspInterface* get_dsp() const override { return _dsp_ptr; }
	// Not owned, unlike the host.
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
	void open(void*) override { _open_flag = true; }
	void close() override { _open_flag = false; }
	void set_param(int index, float val, int priority) override;
	// This call carries no priority, so the stored 0 says nothing about the sender.
	void set_hidden_param(int index, float val) override { _hidden_list.push_back(ParamCall{index, val, 0}); }
	void update_bank(const rizi::BankManager&) override { ++_nbr_bank_updates; }
	void set_tempo(float bpm) override { _tempo = bpm; }
	void set_control_top_layer_pic(int, int) override {}

	// The value last shown for a parameter, or fallback when none was shown.
	float get_shown(int index, float fallback) const;

	// Kept in order of arrival, which get_shown() relies on: after 0.2 and then 0.7 for index 3,
	// its backward search returns 0.7.
	std::vector<ParamCall> _param_list;
	std::vector<ParamCall> _hidden_list;
	rizi::HostGuiInterface* _host_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	void* _msg_mgr_ptr = nullptr;
	int _nbr_init = 0;
	int _nbr_default_state = 0;
	int _nbr_restore = 0;
	int _nbr_bank_updates = 0;
	bool _open_flag = false;
	float _tempo = 0;
};

}  // namespace rizihost
