// What vortigan-render and vortigan-edit share: the renderer's own copy of the effect that
// reads banks, programs, saved states and value texts and prepares the state the options ask
// for, and the plug-in bundle run as a host runs it, which gets that state as the host's chunks.
#pragma once

#include "effect/disto/DistType.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/VortiganDsp.h"
#include "host/standin_host/BundleHost.h"
#include "host/standin_host/TestHost.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/basic/SettingMgrInterface.h"
#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbErr.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/VersionText.h"
#include "lib/sys/SafeFile.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/ValueText.h"

#include <sys/stat.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace render {

// What --version prints: the tool, then the plug-in's name and version as its About box shows them.
inline std::string version_line(const char* tool)
{
	const VortiganDsp dsp;
	return std::string(tool) + " (" + dsp.get_string_property("plugin_name") + ") " + rizi::version_text(&dsp) + "\n";
}

// Priorities of the writers, as the host adapter gives them.
const int PRIO_PRESET = 140;
const int PRIO_USER = 200;

// A saved state is a few KiB; anything much larger is not one.
const size_t MAX_STATE_FILE_SIZE = 1024 * 1024;

class RenderError : public std::runtime_error {
public:
	explicit RenderError(const std::string& msg)
	: std::runtime_error(msg)
	{}
};

inline std::string in_quotes(const std::string& s)
{
	return "\"" + s + "\"";
}

// Why the effect does not take audio of this rate; empty when it does.
inline std::string rate_refusal(const std::string& input, int32_t rate, const VortiganDsp& dsp)
{
	const int min_rate = dsp.get_min_sample_freq();
	const int max_rate = dsp.get_max_sample_freq();
	if (rate >= min_rate && rate <= max_rate) {
		return std::string();
	}
	return "audio file " + in_quotes(input) + " has a sample rate of " + std::to_string(rate) + " Hz; Vortigan works at "
	       + std::to_string(min_rate) + " to " + std::to_string(max_rate) + " Hz";
}

// The state --load-state names, read whole; empty without one.
inline std::vector<uint8_t> read_state_file(const RenderOptions& opt)
{
	std::vector<uint8_t> state;
	if (!opt._load_state.empty()) {
		const std::string err = sys::read_regular_file(state, opt._load_state, MAX_STATE_FILE_SIZE, "state file");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	return state;
}

inline bool is_dir(const std::string& p)
{
	struct stat st;
	return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline std::string state_code_text(int code)
{
	switch (code) {
	case -1: return "is damaged (a part runs past its end, or its settings are missing)";
	case -2: return "is damaged or incomplete (its bank of programs)";
	case -3: return "is damaged (a part appears twice), or holds a bank this version cannot read";
	case -4: return "is not a Vortigan state, or is from a newer version";
	case -5: return "is damaged or incomplete (its preset-morphing settings)";
	case -6: return "is damaged or incomplete (its High Quality and display settings)";
	default: return "cannot be read (code " + std::to_string(code) + ")";
	}
}

inline std::string bank_code_text(int code)
{
	switch (code) {
	case rizi::QvpbErr_OPEN: return "cannot be opened (missing, not a regular file, or not readable)";
	case rizi::QvpbErr_HEADER_SHORT: return "is not a preset-bank file (too short)";
	case rizi::QvpbErr_TAG: return "is not a preset-bank file";
	case rizi::QvpbErr_DATA_SHORT: return "is cut short";
	case rizi::QvpbErr_BANK_READ: return "is damaged";
	case rizi::QvpbErr_TOO_LARGE: return "is too large (larger than any bank of this Vortigan)";
	default: return "cannot be read (code " + std::to_string(code) + ")";
	}
}

// The bank as the payload of the host's bank chunk. A bank read from a file may hold programs
// shorter than its stride, which the bank's own writer (one stride, program 0's) refuses; here
// every program lies at the stride of the longest one, and each carries its own counts, so the
// plug-in reads back the programs the renderer read. Never longer than the image they came from.
inline std::vector<uint8_t> bank_chunk_image(const rizi::BankManager& bank)
{
	long stride = 0;
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		stride = std::max(stride, bank[i].get_object_size());
	}
	const long head = rizi::BankManager::get_header_size();
	std::vector<uint8_t> image(size_t(head + bank.get_nbr_prog() * stride), 0);
	rizi::be::write_s32(image.data(), int32_t(bank.get_nbr_prog()));
	rizi::be::write_s32(image.data() + 4, int32_t(stride));
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		if (bank[i].write_to_memory(image.data() + head + i * stride) != 0) {
			throw RenderError("the bank could not be written for the effect");
		}
	}
	return image;
}

// The instance and the host that drives it.
class Instance {
public:
	Instance()
	{
		_host.attach(_dsp, nullptr, &_bkg);
		// This copy never plays: the plug-in the state is handed to does.
		_host.set_audio_unused(true);
		_host.enable_midi("vortigan-render MIDI In");
	}
	~Instance() { _host.stop(); }

	void start(float sample_freq, int nbr_chn, const rizi::BankManager& bank)
	{
		// A mono file is a mono-in, mono-out instance.
		_host.set_nbr_chn(nbr_chn, nbr_chn);
		_host.set_shared_bank(bank);
		const int ret = _host.start(sample_freq);
		if (ret != 0) {
			throw RenderError("the effect failed to start (code " + std::to_string(ret)
			                  + "); is the plug-in bundle complete?");
		}
	}

	VortiganDsp& use_dsp() { return _dsp; }
	rizihost::TestHost& use_host() { return _host; }

	int find_param(const std::string& name) const
	{
		const std::string want = lower(trim(name));
		for (int i = 0; i < _dsp.get_nbr_param(); ++i) {
			if (lower(param_name(_dsp.get_param_ref(i))) == want) {
				return i;
			}
		}
		return -1;
	}

	// see: where the parameters are listed, as a refusal points to it.
	void set_param_text(const std::string& assignment, const std::string& see = "see --list-params")
	{
		const size_t eq = assignment.find('=');
		const std::string name = trim(assignment.substr(0, eq));
		const std::string value = trim(assignment.substr(eq + 1));
		const int index = find_param(name);
		if (index < 0) {
			throw RenderError("unknown parameter \"" + name + "\" (" + see + ")");
		}
		const rizi::NormalizedParamInterface& p = _dsp.get_param_ref(index);
		double v = 0;
		const ValueFault fault = read_value_text(p, value, v);
		const std::string refused = "parameter \"" + param_name(p) + "\" does not take the value \"" + value + "\"";
		if (fault == ValueFault::FORM) {
			const std::vector<std::string> choices = choice_words(p);
			std::string takes = " (" + see + " for the form of its values)";
			if (!choices.empty()) {
				takes = is_choice_number(p, value) ? " (a number must be whole, from 0 to "
				                                         + std::to_string(choices.size() - 1) + ")"
				                                   : std::string();
				takes += "; it takes one of: ";
				for (size_t k = 0; k < choices.size(); ++k) {
					takes += (k == 0 ? "" : ", ") + choices[k];
				}
			}
			throw RenderError(refused + takes);
		}
		// A host-driven tempo takes back any value written to it: say so rather than ignore it.
		if (&p == &_dsp.use_param_tempo() && _dsp.use_param_tempo().can_host_do_tempo()) {
			throw RenderError("parameter \"" + param_name(p) + "\" cannot be set: the effect follows the "
			                                                   "host's tempo, and this host gives none (the effect plays at "
			                  + param_value_text(p) + ")");
		}
		// The ends themselves are taken; the parameter's reading would stop anything beyond them there.
		if (fault == ValueFault::RANGE) {
			throw RenderError(refused + "; it takes values from " + range_text(p));
		}
		const float norm = normalized_for_print(p, v, without_unit(p, value));
		_host.set_param_pi_and_host(index, norm, PRIO_USER);
		_host.idle();
	}

	void apply_program(const rizi::ProgramSlot& prog)
	{
		_host.set_program_pi_and_host(prog, PRIO_PRESET, false, true);
		_host.idle();
	}

	std::vector<uint8_t> save_state() const
	{
		const basic::SerializableInterface* ser = _dsp.get_serializer();
		if (ser == nullptr) {
			throw RenderError("this build of the effect cannot save its state");
		}
		std::vector<uint8_t> bytes(size_t(ser->get_object_size()));
		if (ser->write_to_memory(bytes.data()) != 0) {
			throw RenderError("the effect could not write its state");
		}
		return bytes;
	}

	void load_state(const std::vector<uint8_t>& bytes, const std::string& path)
	{
		basic::SerializableInterface* ser = _dsp.get_serializer();
		if (ser == nullptr) {
			throw RenderError("this build of the effect cannot load a state");
		}
		int ret = 0;
		try {
			ret = ser->read_from_memory(bytes.data(), long(bytes.size()));
		} catch (const std::exception&) {
			throw RenderError("state file " + in_quotes(path)
			                  + ": its program is of a version this Vortigan cannot read");
		}
		if (ret != 0) {
			throw RenderError("state file " + in_quotes(path) + " " + state_code_text(ret));
		}
		_host.idle();
	}

	// High Quality, as a saved state sets it.
	void set_high_quality(bool flag)
	{
		_dsp.set_state_oversampling_flag(flag);
		_host.idle();
	}

private:
	VortiganDsp _dsp;
	rizi::BkgContainer _bkg;
	rizihost::TestHost _host;
};

// The user's settings file the effect takes as it starts when the editor's Setup > Autoload is
// on: false when Autoload is off or names no file. Else path names the file, and why_not says
// why the effect started without it, empty when it took it (the effect logs the code only; the
// file's own read tells what is wrong with it).
inline bool find_autoloaded_settings(Instance& inst, std::string& path, std::string& why_not)
{
	why_not.clear();
	const rizi::SettingAutoload* autoload = inst.use_dsp().use_settings().use_autoload();
	if (autoload == nullptr || !autoload->is_latest_config_file_autoloading_enabled()
	    || autoload->check_and_retrieve_latest_config_file(path) != 0) {
		return false;
	}
	const int autoload_ret = inst.use_host().get_autoload_result();
	if (autoload_ret != 0) {
		std::vector<uint8_t> bytes;
		why_not = sys::read_regular_file(bytes, path, basic::SettingMgrInterface::MAX_FILE_SIZE, "settings file");
		if (why_not.empty()) {
			why_not = "settings file " + in_quotes(path) + " is damaged or not Vortigan's (code " + std::to_string(autoload_ret) + ")";
		}
	}
	return true;
}

// The line that says why the effect started without Autoload's settings file: a render goes on
// without them, and so does a session of the editor.
inline std::string autoload_not_taken_line(const std::string& why_not, Tool tool)
{
	return "Setup > Autoload is on, but its MIDI settings were not taken: " + why_not + "; the "
	       + (tool == Tool::EDIT ? "session" : "render") + " goes on without them.\n";
}

// The silence a render plays before the music: until the slowest glide of the effect toward the
// settings it was given has ended, and SETTLE_ROOM_SECONDS more. The glides are those of the
// effect's control smoothers, as the renderer's copy of the effect (the plug-in's own code) has
// them: the split frequencies', the dry level's and, in each band, the distortion controls',
// the dynamics' and the feedback delay's, each a fixed time at any rate. High Quality runs a
// band's distortion stage at HQ_RATE_RATIO times the rate while its smoothers advance by the
// host's samples: there they glide that many times as long (0.4 s rather than 0.1 s).
// The input stage's level detectors hold nothing but the silence when the music starts.
const double HQ_RATE_RATIO = 4.0;
// After the last step of a glide: the rest of its sub-block (128 samples), the distortion's
// own smoothing (64 of its samples), a type's cross-fade (512 of them) and the band gain ramps
// (256 samples), under 0.1 s at 8 kHz, the lowest rate; then the distortions' own filters
// meet their final controls. The renderer has always given 0.15 s.
const double SETTLE_ROOM_SECONDS = 0.15;

inline double settle_seconds(VortiganDsp& fx)
{
	const double ratio = fx.get_oversampling_flag() ? HQ_RATE_RATIO : 1.0;
	double glide = fx.use_dry_vol_inertia().inertia_time;
	for (int i = 0; i < 3; ++i) {
		glide = std::max(glide, double(fx.use_split_frq_inertia(i).inertia_time));
	}
	for (int b = 0; b < VortiganDsp::NBR_BANDS; ++b) {
		const BandModule& band = fx.use_band(b);
		const BandDistoModule& disto = band.use_disto();
		for (const dsp::ParamInertia* in :
		     {&disto.use_pre_gain_inertia(), &disto.use_bias_inertia(), &disto.use_additional_inertia()}) {
			glide = std::max(glide, ratio * in->inertia_time);
		}
		for (const dsp::ParamInertia* in :
		     {&band.use_dynamic().use_shape_inertia(), &band.use_dynamic().use_body_inertia(),
		      &fx.use_feedback_line().use_band_mix(b).use_delay_time_inertia()}) {
			glide = std::max(glide, double(in->inertia_time));
		}
	}
	return glide + SETTLE_ROOM_SECONDS;
}

// The plug-in as a host runs it: the bundle loaded through the stand-in host, one instance of
// the effect type that fits the file, its state handed over as the host's state chunk, audio
// blocks, MIDI packets, the plug-in's main-loop timer and its editor.
class BundleRun {
public:
	~BundleRun()
	{
		if (_inst != nullptr) {
			_host.release_instance(_inst);
		}
		_host.unload();
	}

	void load(const std::string& bundle)
	{
		if (!_host.load(bundle)) {
			throw RenderError("the plug-in bundle \"" + bundle + "\" cannot be loaded: " + _host.get_error());
		}
		_host.get_manufacturer_names(&_maker);
		_version = _host.get_version();
	}

	void start(int32_t sample_rate, int nbr_chn)
	{
		// A mono file is a mono-in, mono-out instance.
		const int type = _host.find_effect_type(make_plugin_fcc((nbr_chn == 1) ? "mmRT" : "ssRT"));
		if (type < 0) {
			throw RenderError("the plug-in offers no " + std::string((nbr_chn == 1) ? "mono" : "stereo")
			                  + " effect type");
		}
		_inst = _host.create_instance(type, sample_rate);
		// A start that failed declares no host controls.
		if (_inst == nullptr || _inst->get_nbr_controls() <= 1) {
			throw RenderError("the effect failed to start; is the plug-in bundle complete?");
		}
	}

	void restore(const char* id, const std::vector<uint8_t>& payload, const char* what)
	{
		const rizihost::HostChunk chunk = rizihost::HostInstance::make_chunk(
			make_plugin_fcc(id), payload.data(), int32_t(payload.size()), _maker, _version);
		const ComponentResult ret = _inst->restore_chunk(make_plugin_fcc(id), chunk);
		if (ret != 0) {
			throw RenderError(std::string("the effect refused ") + what + " (code " + std::to_string(ret) + ")");
		}
	}

	// As a host restores a project: the bank, then the state chunk.
	void restore_bank_and_state(const rizi::BankManager& bank, const std::vector<uint8_t>& state)
	{
		restore("QVPB", bank_chunk_image(bank), "the bank");
		restore("QVOC", state, "the state");
	}

	std::vector<uint8_t> save_state()
	{
		rizihost::HostChunk chunk;
		const ComponentResult ret = _inst->save_chunk(make_plugin_fcc("QVOC"), chunk);
		if (ret != 0 || chunk.get_payload_size() < 0) {
			throw RenderError("the effect could not write its state (code " + std::to_string(ret) + ")");
		}
		return std::vector<uint8_t>(chunk.use_payload(), chunk.use_payload() + chunk.get_payload_size());
	}

	// Idle time as the host gives it between blocks: the plug-in's main-loop timers that are
	// due and the process's idle call.
	void idle()
	{
		_host.run_event_loop(0);
		_inst->idle();
	}

	// What a host gives an instance between loading a project and playing it: the settings
	// take effect over `seconds` of silence (the split frequencies, distortion controls, gain
	// ramps and the input stage's level glide from their start values; see settle_seconds), so
	// the music starts on a settled effect. The silence is played in host blocks, with the
	// main-loop timer's turns, and its output is dropped; then the clock is where it would be
	// after `pre_roll` s (the silence is part of it). Nothing is cleared afterwards: a host
	// does not clear an instance before it plays.
	void settle(double rate, int nbr_chn, int32_t block, double seconds, double pre_roll)
	{
		const int64_t frames = std::llround(seconds * rate);
		std::vector<float> sink[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
		std::vector<float> in[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
		float* in_arr[2] = {in[0].data(), (nbr_chn == 2) ? in[1].data() : nullptr};
		float* out_arr[2] = {sink[0].data(), (nbr_chn == 2) ? sink[1].data() : nullptr};
		const double idle_period = 1.0 / 60.0;
		double idle_acc = 0;
		double played = 0;
		for (int64_t pos = 0; pos < frames;) {
			const int32_t n = int32_t(std::min<int64_t>(block, frames - pos));
			// Silence in every block: the host's input buffer is its own, whatever the plug-in did to it.
			std::fill(in[0].begin(), in[0].begin() + n, 0.0f);
			std::fill(in[1].begin(), in[1].begin() + n, 0.0f);
			const ComponentResult ret = _inst->render(in_arr, out_arr, n);
			if (ret != 0) {
				throw RenderError("the effect failed to process audio (code " + std::to_string(ret) + ")");
			}
			const double dt = double(n) / rate;
			_host.advance_clock(dt);
			played += dt;
			idle_acc += dt;
			if (idle_acc >= idle_period) {
				idle_acc -= idle_period;
				idle();
				_host.clear_control_log();
			}
			pos += n;
		}
		_host.advance_clock(std::max(0.0, pre_roll - played));
		idle();
	}

	rizihost::BundleHost& use_host() { return _host; }
	rizihost::HostInstance& use_inst() { return *_inst; }

private:
	rizihost::BundleHost _host;
	rizihost::HostInstance* _inst = nullptr;
	OSType _maker = 0;
	int32_t _version = 0;
};

inline rizi::BankManager load_bank(const RenderOptions& opt)
{
	rizi::BankManager bank;
	if (!opt._bank_path.empty()) {
		// Read as the plug-in reads its host's bank chunk: the effect converts the bank it takes.
		const int ret = rizi::QvpbFileOp::load_bank(opt._bank_path.c_str(), bank, nullptr, false);
		if (ret != 0) {
			throw RenderError("preset-bank file " + in_quotes(opt._bank_path) + " " + bank_code_text(ret));
		}
	} else {
		void* data = nullptr;
		int32_t size = 0;
		try {
			sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", "static_presets");
		} catch (const std::exception&) {
			data = nullptr;
		}
		if (data == nullptr || size <= 0) {
			throw RenderError("the factory bank is missing from the plug-in bundle");
		}
		const int ret = rizi::QvpbFileOp::load_bank_mem(data, size, bank, nullptr, false);
		if (ret != 0) {
			throw RenderError("the factory bank of the plug-in bundle " + bank_code_text(ret));
		}
	}
	if (bank.get_nbr_prog() <= 0) {
		throw RenderError(opt._bank_path.empty() ? std::string("the factory bank holds no program")
		                                         : "preset-bank file " + in_quotes(opt._bank_path) + " holds no program");
	}
	return bank;
}

inline std::string bank_name(const RenderOptions& opt)
{
	return opt._bank_path.empty() ? std::string("the factory bank")
	                              : "preset-bank file " + in_quotes(opt._bank_path);
}

inline std::string program_refused_text(const rizi::BankManager& bank, int index, const RenderOptions& opt)
{
	return "program " + std::to_string(index) + " " + in_quotes(bank[index].get_name()) + " of "
	       + bank_name(opt) + " is of a version this Vortigan cannot read";
}

// Where the programs (params false) or the parameters are listed, for a refusal to point to:
// the renderer's own listing, or, from the editor, which lists nothing, the renderer's with the
// options that give the same bank (and, for the parameters, the same program or state).
inline std::string see_listing(const RenderOptions& opt, bool params)
{
	const std::string listing = params ? "--list-params" : "--list-programs";
	if (opt._tool == Tool::RENDER) {
		return "see " + listing;
	}
	std::string see = "see vortigan-render " + listing;
	if (!opt._bundle.empty()) {
		see += " --bundle " + in_quotes(opt._bundle);
	}
	if (!opt._bank_path.empty()) {
		see += " --bank " + in_quotes(opt._bank_path);
	}
	if (params && !opt._program.empty()) {
		see += " -p " + in_quotes(opt._program);
	}
	if (params && !opt._load_state.empty()) {
		see += " --load-state " + in_quotes(opt._load_state);
	}
	return see;
}

// The editor's factory bank as a file of the bundle, the one --list-programs names.
inline std::string editor_bank_path(const std::string& bundle)
{
	return bundle + "/Contents/Resources/qvpb/default_preset_bank.qvpb";
}

// Where a program name the host's factory bank does not have lies instead: the editor's factory
// bank, as the --bank to add ("; the editor's factory bank has it: add --bank ..."); empty when
// another bank was chosen or that one does not have it either.
inline std::string other_factory_bank_hint(const RenderOptions& opt, const std::string& bundle, const std::string& key)
{
	if (!opt._bank_path.empty() || bundle.empty()) {
		return std::string();
	}
	const std::string path = editor_bank_path(bundle);
	rizi::BankManager other;
	if (rizi::QvpbFileOp::load_bank(path.c_str(), other, nullptr, false) != 0) {
		return std::string();
	}
	const std::string want = lower(trim(key));
	for (int i = 0; i < other.get_nbr_prog(); ++i) {
		if (lower(trim(other[i].get_name())) == want) {
			return "; the editor's factory bank has it: add --bank " + in_quotes(path);
		}
	}
	return std::string();
}

// The index of the program a -p names (a number, or a name in any case); a name the bank does not
// have is refused, pointing to `see` and, when the editor's factory bank has it, to the --bank that
// gives it.
inline int find_program(const rizi::BankManager& bank, const RenderOptions& opt, const std::string& bundle, const std::string& see)
{
	const std::string& key = opt._program;
	if (key.empty()) {
		return 0;
	}
	char* end = nullptr;
	errno = 0;
	const long n = std::strtol(key.c_str(), &end, 10);
	if (end != key.c_str() && *end == '\0') {
		if (errno != 0 || n < 0 || n >= bank.get_nbr_prog()) {
			throw RenderError("program " + key + " does not exist; the bank has "
			                  + std::to_string(bank.get_nbr_prog()) + " programs (0 to "
			                  + std::to_string(bank.get_nbr_prog() - 1) + ")");
		}
		return int(n);
	}
	const std::string want = lower(trim(key));
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		if (lower(trim(bank[i].get_name())) == want) {
			return i;
		}
	}
	throw RenderError("no program named \"" + key + "\" in the bank (" + see + ")" + other_factory_bank_hint(opt, bundle, key));
}

// Denormal numbers are flushed while the effect runs, as audio hosts do.
class FlushDenormals {
public:
	FlushDenormals()
	: _old(_mm_getcsr())
	{
		_mm_setcsr(_old | 0x8040u);
	}
	~FlushDenormals() { _mm_setcsr(_old); }
private:
	unsigned int _old;
};

// A bank is taken when some of its programs are usable; the host starts on program 0, then the
// chosen one is applied: both must be readable.
inline void check_programs(Instance& inst, const rizi::BankManager& bank, int prog_index, const RenderOptions& opt)
{
	for (const int i : {0, prog_index}) {
		rizi::ProgramSlot prog(bank[i]);
		rizi::BankConverterInterface* conv = inst.use_dsp().get_converter();
		if (conv != nullptr && !conv->convert_prog(prog)) {
			throw RenderError(program_refused_text(bank, i, opt));
		}
	}
}

// The state the options ask for (the bank's program, a saved state, value texts, High
// Quality), made in the renderer's own copy of the effect, started at fs with nbr_chn channels.
inline std::vector<uint8_t> prepare_state(Instance& inst, const rizi::BankManager& bank, int prog_index,
                                          const RenderOptions& opt, float fs, int nbr_chn,
                                          const std::vector<uint8_t>& state_in)
{
	try {
		inst.start(fs, nbr_chn, bank);
	} catch (const RenderError&) {
		throw;
	} catch (const std::exception&) {
		throw RenderError(program_refused_text(bank, 0, opt));
	}
	try {
		inst.apply_program(bank[prog_index]);
	} catch (const std::exception&) {
		throw RenderError(program_refused_text(bank, prog_index, opt));
	}
	inst.use_dsp().set_program_name(bank[prog_index].get_name());
	if (!opt._load_state.empty()) {
		inst.load_state(state_in, opt._load_state);
	}
	for (const std::string& s : opt._set_list) {
		inst.set_param_text(s, see_listing(opt, true));
	}
	if (opt._hq) {
		inst.set_high_quality(true);
	}
	return inst.save_state();
}

}  // namespace render
