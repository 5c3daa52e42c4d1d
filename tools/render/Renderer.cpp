#include "tools/render/Renderer.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbErr.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "host/standin_host/BundleHost.h"
#include "host/standin_host/TestHost.h"
#include "tools/render/AudioFile.h"
#include "tools/render/MidiFile.h"
#include "tools/render/SafeFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef VORTIGAN_BUNDLE_DIR
#define VORTIGAN_BUNDLE_DIR ""
#endif

namespace render {

namespace {

// Priorities of the writers, as the host adapter gives them.
const int PRIO_PRESET = 140;
const int PRIO_USER = 200;

// A saved state is a few KiB; anything much larger is not one.
const size_t MAX_STATE_FILE_SIZE = 1024 * 1024;

class RenderError : public std::runtime_error {
public:
	explicit RenderError(const std::string& msg) : std::runtime_error(msg) {}
};

std::string in_quotes(const std::string& s)
{
	return "\"" + s + "\"";
}

bool is_dir(const std::string& p)
{
	struct stat st;
	return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string trim(const std::string& s)
{
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
	return s.substr(b, e - b);
}

std::string lower(std::string s)
{
	for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

// Words of a value text: split at blanks and at '/' ("30/70").
std::vector<std::string> words_of(const std::string& s)
{
	std::vector<std::string> v;
	std::string cur;
	for (const char c : s) {
		if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
			if (!cur.empty()) {
				v.push_back(lower(cur));
				cur.clear();
			}
		} else {
			cur += c;
		}
	}
	if (!cur.empty()) {
		v.push_back(lower(cur));
	}
	return v;
}

// A whole word that reads as one finite number.
bool is_finite_number(const std::string& w)
{
	if (w.empty()) {
		return false;
	}
	char* end = nullptr;
	errno = 0;
	const double v = std::strtod(w.c_str(), &end);
	return end == w.c_str() + w.size() && std::isfinite(v);
}

std::string param_name(const rizi::NormalizedParamInterface& p)
{
	char txt[256] = {0};
	p.get_name(txt, sizeof(txt));
	return trim(txt);
}

std::string param_unit(const rizi::NormalizedParamInterface& p)
{
	char unit[64] = {0};
	p.get_unit(unit, sizeof(unit));
	return trim(unit);
}

std::string param_print(const rizi::NormalizedParamInterface& p, double v)
{
	char txt[256] = {0};
	p.print_val(txt, sizeof(txt), v);
	return trim(txt);
}

std::string param_value_text(const rizi::NormalizedParamInterface& p)
{
	std::string s = param_print(p, p.get_val());
	const std::string u = param_unit(p);
	if (!u.empty()) {
		s += " " + u;
	}
	return s;
}

// Reads a value text completely: after an optional unit, every word is a finite number or a
// word of the text the parameter prints for the value read ("40 Phat" for "Phat 40"). Trailing
// junk ("12abc"), unknown words and non-finite numbers are refused. Returns false when refused.
bool scan_value_text(const rizi::NormalizedParamInterface& p, const std::string& text, double& val)
{
	std::string t = trim(text);
	const std::string unit = lower(param_unit(p));
	if (!unit.empty() && t.size() > unit.size() && lower(t).compare(t.size() - unit.size(), unit.size(), unit) == 0) {
		t = trim(t.substr(0, t.size() - unit.size()));
	}
	if (t.empty()) {
		return false;
	}
	bool ok = false;
	const double v = p.scan_val(t.c_str(), ok);
	if (!ok || !std::isfinite(v) || std::isnan(p.normalize_val(v))) {
		return false;
	}
	const std::vector<std::string> printed = words_of(param_print(p, v));
	for (const std::string& w : words_of(t)) {
		if (!is_finite_number(w) && std::find(printed.begin(), printed.end(), w) == printed.end()) {
			return false;
		}
	}
	val = v;
	return true;
}

std::string state_code_text(int code)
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

std::string bank_code_text(int code)
{
	switch (code) {
	case rizi::QvpbErr_OPEN: return "cannot be opened (missing, not a regular file, or not readable)";
	case rizi::QvpbErr_HEADER_SHORT: return "is not a preset-bank file (too short)";
	case rizi::QvpbErr_TAG: return "is not a preset-bank file";
	case rizi::QvpbErr_DATA_SHORT: return "is cut short";
	case rizi::QvpbErr_BANK_READ: return "is damaged";
	case rizi::QvpbErr_CONVERTER: return "holds programs of a version this Vortigan cannot read";
	default: return "cannot be read (code " + std::to_string(code) + ")";
	}
}

// The instance and the host that drives it.
class Instance {
public:
	Instance()
	{
		_host.attach(_dsp, nullptr, &_bkg);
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

	void set_param_text(const std::string& assignment)
	{
		const size_t eq = assignment.find('=');
		const std::string name = trim(assignment.substr(0, eq));
		const std::string value = trim(assignment.substr(eq + 1));
		const int index = find_param(name);
		if (index < 0) {
			throw RenderError("unknown parameter \"" + name + "\" (see --list-params)");
		}
		const rizi::NormalizedParamInterface& p = _dsp.get_param_ref(index);
		double v = 0;
		if (!scan_value_text(p, value, v)) {
			throw RenderError("parameter \"" + param_name(p) + "\" does not take the value \"" + value
				+ "\" (see --list-params for the form of its values)");
		}
		const float norm = std::min(1.0f, std::max(0.0f, p.normalize_val(v)));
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

	rizihost::BundleHost& use_host() { return _host; }
	rizihost::HostInstance& use_inst() { return *_inst; }

private:
	rizihost::BundleHost _host;
	rizihost::HostInstance* _inst = nullptr;
	OSType _maker = 0;
	int32_t _version = 0;
};

rizi::BankManager load_bank(const RenderOptions& opt, VortiganDsp& dsp)
{
	rizi::BankManager bank;
	if (!opt._bank_path.empty()) {
		const int ret = rizi::QvpbFileOp::load_bank(opt._bank_path.c_str(), bank, dsp.get_converter(), false);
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
		const int ret = rizi::QvpbFileOp::load_bank_mem(data, size, bank, dsp.get_converter(), false);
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

std::string bank_name(const RenderOptions& opt)
{
	return opt._bank_path.empty() ? std::string("the factory bank")
		: "preset-bank file " + in_quotes(opt._bank_path);
}

std::string program_refused_text(const rizi::BankManager& bank, int index, const RenderOptions& opt)
{
	return "program " + std::to_string(index) + " " + in_quotes(bank[index].get_name()) + " of "
		+ bank_name(opt) + " is of a version this Vortigan cannot read";
}

int find_program(const rizi::BankManager& bank, const std::string& key)
{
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
	throw RenderError("no program named \"" + key + "\" in the bank (see --list-programs)");
}

class Progress {
public:
	explicit Progress(bool on) : _on(on && isatty(STDERR_FILENO)) {}
	void show(int64_t done, int64_t total)
	{
		if (!_on || total <= 0) {
			return;
		}
		const int pct = int(std::min<int64_t>(100, done * 100 / total));
		if (pct == _last) {
			return;
		}
		_last = pct;
		const int width = 40;
		const int fill = pct * width / 100;
		std::fprintf(stderr, "\r[%.*s%*s] %3d%%", fill, "########################################",
			width - fill, "", pct);
		std::fflush(stderr);
	}
	void done()
	{
		if (_on && _last >= 0) {
			std::fprintf(stderr, "\n");
		}
	}
private:
	bool _on;
	int _last = -1;
};

// Denormal numbers are flushed while the effect runs, as audio hosts do.
class FlushDenormals {
public:
	FlushDenormals() : _old(_mm_getcsr()) { _mm_setcsr(_old | 0x8040u); }
	~FlushDenormals() { _mm_setcsr(_old); }
private:
	unsigned int _old;
};

// Reads, processes and writes one host block at a time, so memory stays the same whatever the
// length of the file. Returns the number of frames written.
int64_t render_stream(BundleRun& run, AudioReader& reader, AudioWriter& writer,
                      const std::vector<MidiMessage>& midi, const RenderOptions& opt)
{
	const int32_t block = opt._block;
	const int nbr_chn = reader.get_nbr_chn();
	const double rate = reader.get_sample_rate();
	const int64_t tail = std::llround(opt._tail * rate);
	// The header's count, until the file turns out to hold fewer frames.
	int64_t in_frames = std::min<int64_t>(reader.get_nbr_frames(), INT64_MAX / 4);
	int64_t total = in_frames + tail;

	std::vector<float> in_buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	std::vector<float> out_buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	float* in_w[2] = {in_buf[0].data(), in_buf[1].data()};
	const float* out_c[2] = {out_buf[0].data(), out_buf[1].data()};
	rizihost::BundleHost& host = run.use_host();
	rizihost::HostInstance& inst = run.use_inst();
	// The instance's channels: one for a mono file (mmRT), two for a stereo one (ssRT).
	float* in_arr[2] = {in_buf[0].data(), (nbr_chn == 2) ? in_buf[1].data() : nullptr};
	float* out_arr[2] = {out_buf[0].data(), (nbr_chn == 2) ? out_buf[1].data() : nullptr};
	std::vector<DirectMidiPacket> packets;
	packets.reserve(64);
	const double idle_period = 1.0 / 60.0;
	double idle_acc = 0;
	size_t midi_pos = 0;
	Progress progress(!opt._quiet);
	FlushDenormals flush;

	int64_t pos = 0;
	while (pos < total) {
		int32_t n = int32_t(std::min<int64_t>(block, total - pos));
		int64_t got = 0;
		const int64_t want_in = std::min<int64_t>(n, in_frames - pos);
		if (want_in > 0) {
			std::string err;
			got = reader.read(in_w, want_in, err);
			if (got < 0) {
				throw RenderError(err);
			}
			if (got < want_in) {
				// Fewer frames than announced: the input ends here, and the block sizes
				// follow from the real length.
				in_frames = pos + got;
				total = in_frames + tail;
				n = int32_t(std::min<int64_t>(block, total - pos));
				if (n <= 0) {
					break;
				}
			}
		}
		for (int32_t i = int32_t(got); i < n; ++i) {
			in_buf[0][size_t(i)] = 0.0f;
		}
		if (nbr_chn == 2) {
			for (int32_t i = int32_t(got); i < n; ++i) {
				in_buf[1][size_t(i)] = 0.0f;
			}
		} else {
			std::copy(in_buf[0].begin(), in_buf[0].begin() + n, in_buf[1].begin());
		}
		// The block's MIDI, time-stamped within the block, reaches the instance's node before
		// the block, as a host delivers it.
		packets.clear();
		while (midi_pos < midi.size() && midi[midi_pos]._sample < pos + n) {
			const MidiMessage& m = midi[midi_pos];
			const int32_t offset = int32_t(std::max<int64_t>(0, m._sample - pos));
			DirectMidiPacket packet;
			std::memset(&packet, 0, sizeof(packet));
			packet.mTimestamp = offset;
			packet.mLength = std::max(1, std::min(m._len, 3));
			std::memcpy(packet.mData, m._data, 3);
			packets.push_back(packet);
			++midi_pos;
		}
		if (!packets.empty()) {
			inst.deliver_midi(packets.data(), int32_t(packets.size()));
		}
		const ComponentResult ret = inst.render(in_arr, out_arr, n);
		if (ret != 0) {
			throw RenderError("the effect failed to process audio (code " + std::to_string(ret) + ")");
		}
		const std::string werr = writer.write(out_c, n);
		if (!werr.empty()) {
			throw RenderError(werr);
		}
		// The host's clock and its main-thread timer follow the audio, so a render is
		// repeatable whatever the machine's speed.
		const double dt = double(n) / rate;
		host.advance_clock(dt);
		idle_acc += dt;
		if (idle_acc >= idle_period) {
			idle_acc -= idle_period;
			run.idle();
			// The stand-in host records every control write for tests; a render does not need them.
			host.clear_control_log();
		}
		pos += n;
		progress.show(pos, total);
	}
	progress.done();
	return pos;
}

// A file the render writes must not be one it reads, nor the other file it writes.
void check_file_names(const RenderOptions& opt, bool rendering)
{
	struct Named {
		const std::string& path;
		const char* what;
	};
	const Named read_arr[] = {
		{opt._input, "input"}, {opt._bank_path, "preset-bank file"}, {opt._midi_path, "MIDI file"},
		{opt._load_state, "state file to load"}};
	auto check = [&](const std::string& out, const char* out_what, bool skip_load_state) {
		for (const Named& r : read_arr) {
			if (r.path.empty() || out.empty() || (skip_load_state && &r.path == &opt._load_state)) {
				continue;
			}
			if (is_same_target(out, r.path)) {
				if (&r.path == &opt._input) {
					throw RenderError(std::string("the ") + out_what + " would overwrite the input "
						+ in_quotes(opt._input));
				}
				throw RenderError(std::string("the ") + out_what + " " + in_quotes(out) + " is also the "
					+ r.what);
			}
		}
	};
	if (rendering) {
		check(opt._output, "output", false);
	}
	// Saving the state over the state just loaded is fine: it is read first.
	check(opt._save_state, "state file to save", true);
	if (rendering && !opt._save_state.empty() && is_same_target(opt._save_state, opt._output)) {
		throw RenderError("the state file to save " + in_quotes(opt._save_state) + " is also the output");
	}
	if (!opt._snapshot.empty()) {
		check(opt._snapshot, "snapshot", false);
		for (const std::string* other : {&opt._output, &opt._save_state}) {
			if (!other->empty() && is_same_target(opt._snapshot, *other)) {
				throw RenderError("the snapshot " + in_quotes(opt._snapshot) + " is also " + in_quotes(*other));
			}
		}
	}
}

int run_render_checked(const RenderOptions& opt)
{
	const std::string bundle = opt._bundle.empty() ? get_default_bundle_dir() : opt._bundle;
	if (bundle.empty() || !is_dir(bundle)) {
		throw RenderError("plug-in bundle not found at \"" + bundle + "\" (use --bundle)");
	}
	sys::VarMac::use_instance().set_plugin_path(bundle);
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	quarnel::dsp::BasicMixingAlign::setup();

	const bool rendering = !opt._list_programs && !opt._list_params;
	check_file_names(opt, rendering);

	// Everything the command line names is checked before the effect starts and before any
	// audio is processed.
	std::unique_ptr<Instance> inst(new Instance);
	AudioReader reader;
	MidiFile midi_file;
	int32_t out_format = 0;
	if (rendering) {
		std::string err = reader.open(opt._input);
		if (!err.empty()) {
			throw RenderError(err);
		}
		// Refused before the effect sizes anything by the rate.
		const int32_t rate = reader.get_sample_rate();
		const int min_rate = inst->use_dsp().get_min_sample_freq();
		const int max_rate = inst->use_dsp().get_max_sample_freq();
		if (rate < min_rate || rate > max_rate) {
			throw RenderError("audio file " + in_quotes(opt._input) + " has a sample rate of "
				+ std::to_string(rate) + " Hz; Vortigan works at " + std::to_string(min_rate) + " to "
				+ std::to_string(max_rate) + " Hz");
		}
		out_format = opt._format.empty() ? reader.get_format() : format_from_name(opt._format, reader.get_format());
		SF_INFO check{};
		check.samplerate = rate;
		check.channels = reader.get_nbr_chn();
		check.format = out_format;
		if (!sf_format_check(&check)) {
			throw RenderError("the output format cannot hold this audio");
		}
		err = check_output_target(opt._output, "output file");
		if (!err.empty()) {
			throw RenderError(err);
		}
		if (!opt._midi_path.empty()) {
			err = midi_file.load(opt._midi_path);
			if (!err.empty()) {
				throw RenderError(err);
			}
		}
	}
	if (!opt._save_state.empty()) {
		const std::string err = check_output_target(opt._save_state, "state file");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	if (!opt._snapshot.empty()) {
		const std::string err = check_output_target(opt._snapshot, "snapshot");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	std::vector<uint8_t> state_in;
	if (!opt._load_state.empty()) {
		const std::string err = read_regular_file(state_in, opt._load_state, MAX_STATE_FILE_SIZE, "state file");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}

	const rizi::BankManager bank = load_bank(opt, inst->use_dsp());
	if (opt._list_programs) {
		for (int i = 0; i < bank.get_nbr_prog(); ++i) {
			std::printf("%3d  %s\n", i, bank[i].get_name());
		}
		return 0;
	}
	const int prog_index = find_program(bank, opt._program);
	// A bank is taken when some of its programs are usable; the host starts on program 0, then
	// the chosen one is applied: both must be readable.
	for (const int i : {0, prog_index}) {
		rizi::ProgramSlot prog(bank[i]);
		rizi::BankConverterInterface* conv = inst->use_dsp().get_converter();
		if (conv != nullptr && !conv->convert_prog(prog)) {
			throw RenderError(program_refused_text(bank, i, opt));
		}
	}

	const float fs = float(rendering ? reader.get_sample_rate() : 44100);
	try {
		inst->start(fs, rendering ? reader.get_nbr_chn() : 2, bank);
	} catch (const RenderError&) {
		throw;
	} catch (const std::exception&) {
		throw RenderError(program_refused_text(bank, 0, opt));
	}
	try {
		inst->apply_program(bank[prog_index]);
	} catch (const std::exception&) {
		throw RenderError(program_refused_text(bank, prog_index, opt));
	}
	inst->use_dsp().set_program_name(bank[prog_index].get_name());
	if (!opt._load_state.empty()) {
		inst->load_state(state_in, opt._load_state);
	}
	for (const std::string& s : opt._set_list) {
		inst->set_param_text(s);
	}
	if (opt._hq) {
		inst->set_high_quality(true);
	}
	// The state the options make, prepared in the renderer's own copy of the effect, goes to the
	// plug-in as a host restores a project: its bank, then its state chunk.
	const std::vector<uint8_t> state_prepared = inst->save_state();
	BundleRun run;
	run.load(bundle);
	run.start(int32_t(fs), rendering ? reader.get_nbr_chn() : 2);
	{
		const rizi::BankManager& state_bank = bank;
		std::vector<uint8_t> image(size_t(state_bank.get_object_size()));
		if (state_bank.write_to_memory(image.data()) != 0) {
			throw RenderError("the bank could not be written for the effect");
		}
		run.restore("QVPB", image, "the bank");
	}
	run.restore("QVOC", state_prepared, "the state");
	// The state as the plug-in has it when the render starts; written only once the render
	// has succeeded, and what --list-params shows.
	const std::vector<uint8_t> state_out = run.save_state();
	inst->load_state(state_out, "(the effect's own state)");
	if (opt._list_params) {
		VortiganDsp& dsp = inst->use_dsp();
		for (int i = 0; i < dsp.get_nbr_param(); ++i) {
			const rizi::NormalizedParamInterface& p = dsp.get_param_ref(i);
			std::printf("%3d  %-24s %s\n", i, param_name(p).c_str(), param_value_text(p).c_str());
		}
		std::printf("High Quality (4x oversampling, --hq): %s\n", dsp.get_oversampling_flag() ? "On" : "Off");
		if (!opt._save_state.empty()) {
			const std::string err = write_file_safely(opt._save_state, state_out, "state file");
			if (!err.empty()) {
				throw RenderError(err);
			}
		}
		return 0;
	}

	// The output's temporary file comes first: a folder that cannot take it is found before
	// the render, not after.
	AudioWriter writer;
	std::string err = writer.open(opt._output, out_format, reader.get_sample_rate(), reader.get_nbr_chn());
	if (!err.empty()) {
		throw RenderError(err);
	}

	// The renderer's copy of the effect has done its part.
	inst.reset();
	// The restored state holds its parameters only for a while; let that pass before the
	// audio starts, so MIDI and the morpher reach every parameter from the first sample.
	run.use_host().advance_clock(1.0);
	run.idle();
	TempFile snapshot_tmp;
	if (!opt._snapshot.empty()) {
		err = snapshot_tmp.create(opt._snapshot, "snapshot");
		if (err.empty() && run.use_inst().open_editor("Vortigan") != 0) {
			err = "the effect's editor cannot be opened for the snapshot";
		}
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	const std::vector<MidiMessage> midi = midi_file.render_messages(reader.get_sample_rate());
	const auto t0 = std::chrono::steady_clock::now();
	const int64_t frames = render_stream(run, reader, writer, midi, opt);
	const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	reader.close();

	err = writer.finish();
	if (!err.empty()) {
		throw RenderError(err);
	}
	TempFile state_tmp;
	if (!opt._save_state.empty()) {
		err = state_tmp.create(opt._save_state, "state file");
		if (err.empty() && !state_tmp.write_all(state_out.data(), state_out.size())) {
			err = "error while writing the state file " + in_quotes(opt._save_state) + ": " + std::strerror(errno);
		}
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	if (snapshot_tmp.is_active()) {
		// The editor's window as the render left it, written over the temporary file.
		const std::string tmp_path = "/proc/self/fd/" + std::to_string(snapshot_tmp.get_fd());
		run.idle();
		if (run.use_inst().save_editor_png(tmp_path) != 0) {
			throw RenderError("the editor's picture could not be written to " + in_quotes(opt._snapshot));
		}
		run.use_inst().close_editor();
	}
	err = writer.commit();
	if (!err.empty()) {
		throw RenderError(err);
	}
	if (snapshot_tmp.is_active()) {
		err = snapshot_tmp.commit();
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	if (state_tmp.is_active()) {
		err = state_tmp.commit();
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	const double audio_secs = double(frames) / reader.get_sample_rate();
	if (!opt._quiet) {
		std::fprintf(stderr, "Rendered %.2f s of audio in %.2f s (%.1fx real time) with \"%s\".\n",
			audio_secs, secs, secs > 0 ? audio_secs / secs : 0.0, bank[prog_index].get_name());
	}
	return 0;
}

}  // namespace

std::string get_default_bundle_dir()
{
	return VORTIGAN_BUNDLE_DIR;
}

int run_render(const RenderOptions& opt)
{
	try {
		return run_render_checked(opt);
	} catch (const RenderError& e) {
		std::fprintf(stderr, "vortigan-render: %s\n", e.what());
	} catch (const std::bad_alloc&) {
		std::fprintf(stderr, "vortigan-render: out of memory\n");
	}
	return 1;
}

}  // namespace render
