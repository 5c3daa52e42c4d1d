// One instance of the effect driven as the command-line renderer drives it: the stand-in host,
// the build's plug-in bundle with its factory banks, a host clock that follows the audio and
// the host's idle timer every 1/60 s of audio. Link `test_support_effect`.
#pragma once

#include "effect/dsp/VortiganDsp.h"
#include "host/standin_host/TestHost.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BkgContainer.h"

#include <string>
#include <vector>

namespace testsupport {

class EffectRig {
public:
	static constexpr int PRIO_PRESET = 140;
	static constexpr int PRIO_USER = 200;

	EffectRig();
	~EffectRig();
	EffectRig(const EffectRig&) = delete;
	EffectRig& operator=(const EffectRig&) = delete;

	// A factory bank of the bundle ("default_preset_bank" or "static_presets"), read through
	// the plug-in's own converter. Throws std::runtime_error when it cannot be read.
	static rizi::BankManager load_factory_bank(const std::string& name);

	// Starts the instance (1 or 2 channels in and out); the instance's init code.
	int start(float sample_freq, int nbr_chn = 2);
	void apply_program(const rizi::ProgramSlot& prog);
	// Index of the parameter of that name (case as listed), -1 when none.
	int find_param(const std::string& name) const;
	// Sets a parameter from its value text, as a user would; false when the text is refused.
	bool set_param_text(const std::string& name, const std::string& value);
	void set_param_norm(int index, float val_norm);
	// Lets the host clock run so that the set-up's writes stop holding their parameters.
	void settle(double seconds = 1.0);

	// Runs the channels through the instance in host blocks of block_len samples; out gets
	// as many channels and samples as in.
	void process(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
	             long block_len = 512);
	// Raw MIDI for the next block.
	void push_midi(int status, int data1, int data2, long offset);

	VortiganDsp& use_dsp() { return _dsp; }
	rizihost::TestHost& use_host() { return _host; }
	float get_sample_freq() const { return _sample_freq; }

private:
	VortiganDsp _dsp;
	rizi::BkgContainer _bkg;
	rizihost::TestHost _host;
	float _sample_freq = 0;
	int _nbr_chn = 2;
	double _idle_acc = 0;
};

}  // namespace testsupport
