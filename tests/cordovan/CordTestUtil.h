// Recording fakes for the Cordovan tests: a morpher and an LED manager that log what the key
// algorithms ask of them, a minimal audio object of n parameters, and a bank of presets whose
// values tell which preset they are.
#pragma once

#include "lib/rizi/BankManager.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/PluginInternal.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"
#include "support/LinearParam.h"
#include "support/StubDsp.h"

#include <string>
#include <vector>

namespace cordtest {

// Value of parameter i in preset k of the test bank.
inline float preset_val(int k, int i)
{
	return float(k) / 16.0f + float(i) / 4096.0f;
}

inline rizi::BankManager make_bank(int nbr_prog, int nbr_param = 100)
{
	rizi::BankManager bank(nbr_prog);
	for (int k = 0; k < nbr_prog; ++k) {
		bank[k].set_nbr_param(nbr_param);
		for (int i = 0; i < nbr_param; ++i) {
			bank[k][i] = preset_val(k, i);
		}
	}
	return bank;
}

// Which preset of the test bank the values are, -1 when none.
inline int which_preset(const float* val_arr, int nbr_param)
{
	if (nbr_param < 2) {
		return -1;
	}
	for (int k = 0; k < 16; ++k) {
		if (val_arr[0] == preset_val(k, 0) && val_arr[1] == preset_val(k, 1)) {
			return k;
		}
	}
	return -1;
}

struct MorphEvent {
	bool start;  // false: stop
	int preset;  // which_preset of the target, -1 when unknown or a stop
	float time;
	std::vector<float> val;
};

class RecMorph : public rizi::PMorpherCmdInterface {
public:
	RecMorph() { _list.reserve(256); }
	void do_start(const rizi::ProgramSlot& target, float time) override
	{
		MorphEvent e{true, -1, time, {}};
		e.val.assign(target.use_param_arr(), target.use_param_arr() + target.get_nbr_param());
		e.preset = which_preset(e.val.data(), target.get_nbr_param());
		_list.push_back(e);
	}
	void do_stop() override { _list.push_back(MorphEvent{false, -1, 0, {}}); }

	std::vector<MorphEvent> _list;
};

struct LedEvent {
	enum Kind { MORPH_KEY,
		        MORPH_LIST,
		        STOP,
		        RESET_ASYNC } kind;
	int key;
	float time;
	std::vector<rizi::ZomiLedMgrInterface::LedValue> list;
};

class RecLed : public rizi::ZomiLedMgrDspInterface {
public:
	int get_nbr_key() const override { return 12; }
	float get_key_led_value(int) const override { return 0; }
	void activate(bool) override {}
	bool is_active() const override { return true; }
	void reset_async(int key) override { _list.push_back(LedEvent{LedEvent::RESET_ASYNC, key, 0, {}}); }
	void init() override {}
	void restore() override {}
	void morph_to(int key, float t) override { _list.push_back(LedEvent{LedEvent::MORPH_KEY, key, t, {}}); }
	void morph_to(const LedValue* val_arr, float t, int nbr) override
	{
		_list.push_back(LedEvent{LedEvent::MORPH_LIST, -1, t, {val_arr, val_arr + nbr}});
	}
	void morph_back(float) override {}
	void stop() override { _list.push_back(LedEvent{LedEvent::STOP, -1, 0, {}}); }
	void reset(int) override {}
	void set_sample_freq(float) override {}
	void tick(int) override {}

	std::vector<LedEvent> _list;
};

// The effect's discrete and not-morphable parameters, by index.
const std::vector<int>& effect_discrete();
const std::vector<int>& effect_not_morphable();

// Registers n parameters in a plugin registry: the effect's layout of range types for n = 100.
void register_params(rizi::PluginInternal& plugin, int nbr_param);

// An audio object reduced to its parameter registry.
class ParamDsp : public virtual rizi::PluginInternal, public testsupport::StubDsp {
public:
	explicit ParamDsp(int nbr_param) { register_params(*this, nbr_param); }
	~ParamDsp() override { restore_plugin_internal(); }

	void set_values(const float* val_arr, int nbr);
	float get_value(int i) const { return get_param_ref(i).get_val_norm(); }

	int get_nbr_param() const override { return get_next_param_id(); }
	rizi::NormalizedParamInterface& get_param_ref(int index) const override
	{
		return use_registered_param(index);
	}
	std::string get_string_property(const char*) const override { return "CordTest"; }

protected:
	void do_set_program(const rizi::ProgramSlot& prog) override { set_values(prog.use_param_arr(), prog.get_nbr_param()); }
	void do_get_program(rizi::ProgramSlot& prog) override { get_program_parameters(prog); }
};

}  // namespace cordtest
