#include "tools/render/Renderer.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "host/standin_host/TestHost.h"
#include "tools/render/AudioFile.h"
#include "tools/render/MidiFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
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

class RenderError : public std::runtime_error {
public:
	explicit RenderError(const std::string& msg) : std::runtime_error(msg) {}
};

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

std::vector<unsigned char> read_file_bytes(const std::string& path, const char* what)
{
	std::ifstream f(path, std::ios::binary);
	if (!f) {
		throw RenderError(std::string("cannot open ") + what + " \"" + path + "\"");
	}
	return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::vector<unsigned char>& bytes, const char* what)
{
	const std::string tmp = path + ".part";
	{
		std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
		if (f) {
			f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		}
		if (!f) {
			std::remove(tmp.c_str());
			throw RenderError(std::string("cannot write ") + what + " \"" + path + "\"");
		}
	}
	if (std::rename(tmp.c_str(), path.c_str()) != 0) {
		std::remove(tmp.c_str());
		throw RenderError(std::string("cannot write ") + what + " \"" + path + "\"");
	}
}

std::string param_name(const rizi::NormalizedParamInterface& p)
{
	char txt[256] = {0};
	p.get_name(txt, sizeof(txt));
	return trim(txt);
}

std::string param_value_text(const rizi::NormalizedParamInterface& p)
{
	char txt[256] = {0};
	p.print_val(txt, sizeof(txt), p.get_val());
	char unit[64] = {0};
	p.get_unit(unit, sizeof(unit));
	std::string s = trim(txt);
	const std::string u = trim(unit);
	if (!u.empty()) {
		s += " " + u;
	}
	return s;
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
		_sample_freq = sample_freq;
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
		bool ok = false;
		const double v = p.scan_val(value.c_str(), ok);
		if (!ok) {
			throw RenderError("parameter \"" + name + "\" does not take the value \"" + value + "\"");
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

	std::vector<unsigned char> save_state() const
	{
		const basic::SerializableInterface* ser = _dsp.get_serializer();
		if (ser == nullptr) {
			throw RenderError("this build of the effect cannot save its state");
		}
		std::vector<unsigned char> bytes(size_t(ser->get_object_size()));
		if (ser->write_to_memory(bytes.data()) != 0) {
			throw RenderError("the effect could not write its state");
		}
		return bytes;
	}

	void load_state(const std::vector<unsigned char>& bytes)
	{
		basic::SerializableInterface* ser = _dsp.get_serializer();
		if (ser == nullptr) {
			throw RenderError("this build of the effect cannot load a state");
		}
		const int ret = ser->read_from_memory(bytes.data(), long(bytes.size()));
		if (ret != 0) {
			throw RenderError("the state file is damaged or of another plug-in (code "
				+ std::to_string(ret) + ")");
		}
		_host.idle();
	}

private:
	VortiganDsp _dsp;
	rizi::BkgContainer _bkg;
	rizihost::TestHost _host;
	float _sample_freq = 44100;
};

rizi::BankManager load_bank(const RenderOptions& opt, VortiganDsp& dsp)
{
	rizi::BankManager bank;
	if (!opt._bank_path.empty()) {
		const int ret = rizi::QvpbFileOp::load_bank(opt._bank_path.c_str(), bank, dsp.get_converter(), false);
		if (ret != 0) {
			throw RenderError("cannot read preset-bank file \"" + opt._bank_path + "\" (code "
				+ std::to_string(ret) + ")");
		}
		return bank;
	}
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
		throw RenderError("the factory bank is damaged (code " + std::to_string(ret) + ")");
	}
	return bank;
}

int find_program(const rizi::BankManager& bank, const std::string& key)
{
	if (key.empty()) {
		return 0;
	}
	char* end = nullptr;
	const long n = std::strtol(key.c_str(), &end, 10);
	if (end != key.c_str() && *end == '\0') {
		if (n < 0 || n >= bank.get_nbr_prog()) {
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
		const int pct = int(done * 100 / total);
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
		if (_on) {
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

void render_audio(Instance& inst, const AudioData& in, AudioData& out, const std::vector<MidiMessage>& midi,
                  const RenderOptions& opt)
{
	const int32_t block = opt._block;
	const int64_t in_frames = in.get_nbr_frames();
	const int64_t total = in_frames + int64_t(std::llround(opt._tail * in._sample_rate));
	const bool mono = (in._chn.size() == 1);
	out._sample_rate = in._sample_rate;
	out._format = in._format;
	out._chn.assign(in._chn.size(), std::vector<float>(size_t(total), 0.0f));

	std::vector<float> in_buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	std::vector<float> out_buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	rizihost::TestHost& host = inst.use_host();
	const double idle_period = 1.0 / 60.0;
	double idle_acc = 0;
	size_t midi_pos = 0;
	Progress progress(!opt._quiet);
	FlushDenormals flush;

	for (int64_t pos = 0; pos < total; pos += block) {
		const int32_t n = int32_t(std::min<int64_t>(block, total - pos));
		for (int c = 0; c < 2; ++c) {
			const std::vector<float>& src = in._chn[mono ? 0 : size_t(c)];
			for (int32_t i = 0; i < n; ++i) {
				const int64_t k = pos + i;
				in_buf[c][size_t(i)] = (k < in_frames) ? src[size_t(k)] : 0.0f;
			}
		}
		while (midi_pos < midi.size() && midi[midi_pos]._sample < pos + n) {
			const MidiMessage& m = midi[midi_pos];
			const long offset = long(std::max<int64_t>(0, m._sample - pos));
			host.push_midi_bytes(m._data[0], m._data[1], m._data[2], offset);
			++midi_pos;
		}
		float* out_ptr[2] = {out_buf[0].data(), out_buf[1].data()};
		const float* in_ptr[2] = {in_buf[0].data(), in_buf[1].data()};
		host.process(out_ptr, in_ptr, n, false);
		for (size_t c = 0; c < out._chn.size(); ++c) {
			std::copy(out_buf[c].begin(), out_buf[c].begin() + n, out._chn[c].begin() + pos);
		}
		// The host's clock and its main-thread timer follow the audio, so a render is
		// repeatable whatever the machine's speed.
		const double dt = double(n) / in._sample_rate;
		host.advance_time(dt);
		idle_acc += dt;
		if (idle_acc >= idle_period) {
			idle_acc -= idle_period;
			host.idle();
		}
		progress.show(pos + n, total);
	}
	progress.done();
}

}  // namespace

std::string get_default_bundle_dir()
{
	return VORTIGAN_BUNDLE_DIR;
}

int run_render(const RenderOptions& opt)
{
	try {
		const std::string bundle = opt._bundle.empty() ? get_default_bundle_dir() : opt._bundle;
		if (bundle.empty() || !is_dir(bundle)) {
			throw RenderError("plug-in bundle not found at \"" + bundle + "\" (use --bundle)");
		}
		sys::VarMac::use_instance().set_plugin_path(bundle);
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		quarnel::dsp::BasicMixingAlign::setup();

		AudioData in;
		MidiFile midi_file;
		int32_t out_format = 0;
		if (!opt._list_programs && !opt._list_params) {
			if (is_same_file(opt._input, opt._output)) {
				throw RenderError("the output would overwrite the input \"" + opt._input + "\"");
			}
			const std::string err = read_audio_file(in, opt._input);
			if (!err.empty()) {
				throw RenderError(err);
			}
			out_format = opt._format.empty() ? in._format
				: format_from_name(opt._format, in._format);
			SF_INFO check{};
			check.samplerate = in._sample_rate;
			check.channels = int(in._chn.size());
			check.format = out_format;
			if (!sf_format_check(&check)) {
				throw RenderError("the output format cannot hold this audio");
			}
			if (!opt._midi_path.empty()) {
				const std::string merr = midi_file.load(opt._midi_path);
				if (!merr.empty()) {
					throw RenderError(merr);
				}
			}
		}

		std::unique_ptr<Instance> inst(new Instance);
		const rizi::BankManager bank = load_bank(opt, inst->use_dsp());
		if (opt._list_programs) {
			for (int i = 0; i < bank.get_nbr_prog(); ++i) {
				std::printf("%3d  %s\n", i, bank[i].get_name());
			}
			return 0;
		}
		const int prog_index = find_program(bank, opt._program);

		const float fs = float(in._sample_rate > 0 ? in._sample_rate : 44100);
		inst->start(fs, in._chn.empty() ? 2 : int(in._chn.size()), bank);
		inst->apply_program(bank[prog_index]);
		inst->use_dsp().set_program_name(bank[prog_index].get_name());
		if (!opt._load_state.empty()) {
			inst->load_state(read_file_bytes(opt._load_state, "state file"));
		}
		for (const std::string& s : opt._set_list) {
			inst->set_param_text(s);
		}
		if (!opt._save_state.empty()) {
			write_file_bytes(opt._save_state, inst->save_state(), "state file");
		}
		if (opt._list_params) {
			VortiganDsp& dsp = inst->use_dsp();
			for (int i = 0; i < dsp.get_nbr_param(); ++i) {
				const rizi::NormalizedParamInterface& p = dsp.get_param_ref(i);
				std::printf("%3d  %-24s %s\n", i, param_name(p).c_str(), param_value_text(p).c_str());
			}
			return 0;
		}

		// The set-up's writes hold their parameters only for a while; let that pass before the
		// audio starts, so MIDI and the morpher reach every parameter from the first sample.
		inst->use_host().advance_time(1.0);
		inst->use_host().idle();
		const std::vector<MidiMessage> midi = midi_file.render_messages(in._sample_rate);
		AudioData out;
		const auto t0 = std::chrono::steady_clock::now();
		render_audio(*inst, in, out, midi, opt);
		const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

		const std::string werr = write_audio_file(out, out_format, opt._output);
		if (!werr.empty()) {
			throw RenderError(werr);
		}
		const double audio_secs = double(out.get_nbr_frames()) / out._sample_rate;
		if (!opt._quiet) {
			std::fprintf(stderr, "Rendered %.2f s of audio in %.2f s (%.1fx real time) with \"%s\".\n",
				audio_secs, secs, secs > 0 ? audio_secs / secs : 0.0, bank[prog_index].get_name());
		}
		return 0;
	} catch (const RenderError& e) {
		std::fprintf(stderr, "vortigan-render: %s\n", e.what());
		return 1;
	}
}

}  // namespace render
