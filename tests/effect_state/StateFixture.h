// A small audio object for the state tests: the effect's 100 parameters in program-layout
// order (real classes), seven hidden parameters with the ranges of the preset-morphing
// settings and the spectrum switches, an oversampling flag, and a host that records the
// banks handed to it.
#pragma once

#include "ProgramLayout.h"

#include "effect/dsp/VortiganState.h"
#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/NotifiedInterface.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/PluginInternal.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/zomi/ZomiParams.h"
#include "support/StubDsp.h"
#include "support/StubHostDsp.h"

#include <cstdio>
#include <string>
#include <vector>

namespace state_test {

class CountingListener : public rizi::NotifiedInterface {
public:
	void notify(rizi::NotifierInterface&) override { ++_count; }
	int _count = 0;
};

// Typed value linear between min and max; optionally whole numbers.
class HiddenParam : public rizi::NormalizedParamInterface {
public:
	HiddenParam(double min_val, double max_val, bool int_flag)
	: _min(min_val)
	, _max(max_val)
	, _int_flag(int_flag)
	{}
	void get_name(char* text, long size) const override { std::snprintf(text, size_t(size), "Hidden"); }
	void get_unit(char* text, long size) const override { std::snprintf(text, size_t(size), "%s", ""); }
	double denormalize_val(float n) const override
	{
		const double v = _min + double(n) * (_max - _min);
		return _int_flag ? double(long(v + (v >= 0 ? 0.5 : -0.5))) : v;
	}
	float normalize_val(double v) const override { return float((v - _min) / (_max - _min)); }
protected:
	void do_print_val(char* text, long size, double) const override { text[0] = (size > 0) ? '\0' : text[0]; }
	double do_scan_val(const char*, bool&) const override { return 0; }
private:
	double _min;
	double _max;
	bool _int_flag;
};

// Records the banks handed to it.
class FakeHost : public testsupport::StubHostDsp {
public:
	void update_bank(const rizi::BankManager& bank) override
	{
		_bank_arr.push_back(bank);
	}
	std::vector<rizi::BankManager> _bank_arr;
protected:
	std::string do_get_plugin_dir() override { return std::string(); }
};

class FakeProc : public testsupport::StubDsp, public rizi::PluginInternal, public rizi::HPDspPart, public StateOwnerInterface {
public:
	FakeProc();
	~FakeProc() override = default;

	// rizi::DspInterface, where it does more than the stub
	rizi::HostDspInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostDspInterface& host) override { _host_ptr = &host; }
	int get_max_sample_freq() const override { return 384000; }
	int get_nbr_param() const override { return get_next_param_id(); }
	rizi::NormalizedParamInterface& get_param_ref(int index) const override { return use_registered_param(index); }
	void set_program_name(const std::string& name) override { _name = name; }
	std::string get_program_name() const override { return _name; }

	// StateOwnerInterface
	void apply_state_program(const rizi::ProgramSlot& prog) override
	{
		VortiganState::apply_program(*this, prog, false, "VortiganDsp::apply_program_full ()");
	}
	bool get_state_oversampling_flag() const override { return _oversampling_flag; }
	void set_state_oversampling_flag(bool flag) override
	{
		_oversampling_flag = flag;
		++_nbr_oversampling_sets;
	}

	int get_nbr_notified() const;
	double hidden(int index) { return use_hp_dsp_mgr().use_param_ref(index).get_val(); }
	// As a restored state sets it: the typed value exactly, not its normalised rounding.
	void set_hidden(int index, double typed)
	{
		rizi::NormalizedParamInterface& p = use_hp_dsp_mgr().use_param_ref(index);
		use_hp_dsp_cmd().set_param(index, p.normalize_val(typed));
		p.set_val(typed);
	}

	ProgramLayout _layout;
	VortiganState _state;
	FakeHost _host;
	std::vector<CountingListener> _listener_arr;
	bool _oversampling_flag = false;
	int _nbr_oversampling_sets = 0;

protected:
	void do_set_program(const rizi::ProgramSlot& prog) override
	{
		VortiganState::apply_program(*this, prog, true, "VortiganDsp::apply_program_morphable_only ()");
	}
	void do_get_program(rizi::ProgramSlot& prog) override;

private:
	rizi::HostDspInterface* _host_ptr = nullptr;
	std::string _name = "Init";
};

inline FakeProc::FakeProc()
: _state(*this, *this)
, _listener_arr(ProgramLayout::NBR_PARAM)
{
	for (int i = 0; i < _layout.get_nbr_param(); ++i) {
		basic::SharedPtr<rizi::NormalizedParamInterface> p = _layout.share_param(i);
		p->set_notified(&_listener_arr[size_t(i)]);
		register_param(p);
	}
	init_hp();
	// Cordovan's own classes where they stand alone; its mode needs the key-algorithm
	// manager, so a stand-in with its seven modes.
	typedef basic::SharedPtr<rizi::NormalizedParamInterface> Sptr;
	rizi::ParamMKbdTime* time_ptr = new rizi::ParamMKbdTime;
	time_ptr->init(16.0, 0, get_time_unit());
	const Sptr hidden_arr[7] = {
		Sptr(new HiddenParam(0, 6, true)), Sptr(new rizi::ParamMKbdMidiCh),
		Sptr(new rizi::ParamMKbdOffsetLoop), Sptr(new rizi::ParamMKbdSensit), Sptr(time_ptr),
		Sptr(new HiddenParam(0, 1, false)), Sptr(new HiddenParam(0, 1, false))};
	for (const Sptr& p : hidden_arr) {
		use_hp_dsp_mgr().register_param(p);
	}
	set_host(_host);
}

inline int FakeProc::get_nbr_notified() const
{
	int n = 0;
	for (const auto& l : _listener_arr) {
		n += l._count;
	}
	return n;
}

inline void FakeProc::do_get_program(rizi::ProgramSlot& prog)
{
	do_get_program_parameters(prog);
	prog.set_extra_byte_size(48);
	_state.use_converter().write_chunk_v0(prog);
}

}  // namespace state_test
