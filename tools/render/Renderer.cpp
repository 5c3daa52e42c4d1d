// vortigan-render's run (see Renderer.h): every file the command line names checked before the
// audio, the state prepared, the bundle started, the render block by block, and the files put in
// place all or none, then the warnings and the summary. Reading and writing audio are
// AudioReader.cpp's and AudioWriter.cpp's.
#include "tools/render/Renderer.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/MetaPLoader.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbErr.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "host/standin_host/BundleHost.h"
#include "host/standin_host/TestHost.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/Formats.h"
#include "tools/render/StandardStreams.h"
#include "tools/render/HostSession.h"
#include "tools/render/MidiFile.h"
#include "lib/sys/SafeFile.h"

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

class Progress {
public:
	explicit Progress(bool on)
	: _on(on && isatty(STDERR_FILENO))
	{}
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


// Reads, processes and writes one host block at a time, so memory stays the same whatever the
// length of the file. Returns the number of frames written; in_held is the number of frames
// the input turned out to hold.
int64_t render_stream(BundleRun& run, AudioReader& reader, AudioWriter& writer,
                      const std::vector<MidiMessage>& midi, const RenderOptions& opt, int64_t& in_held)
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
	in_held = std::min(in_frames, pos);
	return pos;
}

// What the user's settings file brings a MIDI file, when the effect took it at its start (the
// editor's Setup > Autoload is on): the controls bound to parameters, which then no longer
// answer their NRPN, and the bank files program changes load. The renderer's copy of the effect
// loads it as the plug-in does. When Autoload is on but the file named for it could not be
// taken, the effect starts without it, and this says why. Empty when Autoload is off or names
// no file.
std::string autoloaded_settings_text(Instance& inst)
{
	std::string path;
	std::string why_not;
	if (!find_autoloaded_settings(inst, path, why_not)) {
		return std::string();
	}
	if (!why_not.empty()) {
		return autoload_not_taken_line(why_not, Tool::RENDER);
	}
	// Parameter i answers NRPN i until a settings file binds it to another control.
	int nbr_bound = 0;
	if (rizi::MidiMgr* midi = inst.use_host().use_midi_mgr()) {
		for (const auto& binding : midi->get_param_mapping()) {
			nbr_bound += (binding.first != rizi::MidiMgr::encode_ctrl_id(99, binding.second)) ? 1 : 0;
		}
	}
	std::string bound = "no control bound to a parameter";
	if (nbr_bound == 1) {
		bound = "1 control bound to a parameter (which then no longer answers its NRPN)";
	} else if (nbr_bound > 1) {
		bound = std::to_string(nbr_bound) + " controls bound to parameters (which then no longer answer their NRPN)";
	}
	// The bank files lie in the folder the user chose, or below it. A program change to a file
	// that is no longer there does nothing.
	std::string banks = "program changes load nothing";
	const auto* loader = dynamic_cast<const rizi::MetaPLoader*>(inst.use_dsp().use_metapatch_loader_req());
	if (loader != nullptr && !loader->use_map().empty()) {
		std::vector<std::string> there;
		for (const auto& entry : loader->use_map()) {
			struct stat st;
			if (::stat(entry.second.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
				there.push_back(entry.second);
			}
		}
		const size_t nbr_missing = loader->use_map().size() - there.size();
		if (there.empty()) {
			banks += (nbr_missing == 1) ? std::string(" (the bank file named in the settings file is missing)")
			                            : " (the " + std::to_string(nbr_missing) + " bank files named in the settings file are missing)";
		} else {
			// The longest run of whole folder names the files share, each file's folder ending in '/'.
			std::string folder = there.front();
			for (const std::string& file : there) {
				size_t n = 0;
				while (n < folder.size() && n < file.size() && folder[n] == file[n]) {
					++n;
				}
				const size_t slash = folder.rfind('/', n == 0 ? 0 : n - 1);
				folder.resize((n == 0 || slash == std::string::npos) ? 0 : slash + 1);
			}
			if (folder.size() > 1 && folder.back() == '/') {
				folder.pop_back();
			}
			const size_t nbr = there.size();
			banks = "program changes load " + std::to_string(nbr) + (nbr == 1 ? " bank file" : " bank files") + " in "
			        + in_quotes(folder.empty() ? "." : folder);
			if (nbr_missing > 0) {
				banks += " (" + std::to_string(nbr_missing) + " more named in the settings file "
				         + (nbr_missing == 1 ? "is" : "are") + " missing)";
			}
		}
	}
	return "Setup > Autoload is on: MIDI settings taken from " + in_quotes(path) + ":\n" + bound + ", " + banks + ".\n";
}

// A file the render writes must not be one it reads, nor the other file it writes.
void check_file_names(const RenderOptions& opt, bool rendering)
{
	struct Named {
		const std::string& path;
		const char* what;
	};
	const Named read_arr[] = {
		{opt._input, "input"}, {opt._bank_path, "preset-bank file"}, {opt._midi_path, "MIDI file"}, {opt._load_state, "state file to load"}};
	auto check = [&](const std::string& out, const char* out_what, bool skip_load_state) {
		for (const Named& r : read_arr) {
			if (r.path.empty() || out.empty() || (skip_load_state && &r.path == &opt._load_state)) {
				continue;
			}
			if (sys::is_same_target(out, (&r.path == &opt._input) ? input_place(r.path) : r.path)) {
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
	if (rendering && !opt._save_state.empty() && sys::is_same_target(opt._save_state, opt._output)) {
		throw RenderError("the state file to save " + in_quotes(opt._save_state) + " is also the output");
	}
	if (!opt._snapshot.empty()) {
		check(opt._snapshot, "snapshot", false);
		for (const std::string* other : {&opt._output, &opt._save_state}) {
			if (!other->empty() && sys::is_same_target(opt._snapshot, *other)) {
				throw RenderError("the snapshot " + in_quotes(opt._snapshot) + " is also " + in_quotes(*other));
			}
		}
	}
}

int run_render_checked(const RenderOptions& opt)
{
	const std::string bundle = start_bundle(opt);

	const bool rendering = !opt._list_programs && !opt._list_params;
	check_file_names(opt, rendering);

	// Everything the command line names is checked before the effect starts and before any
	// audio is processed. The input comes last: a pipe is copied whole before its header is
	// read, and an endless one would fill the temporary folder before a wrong name were told.
	std::unique_ptr<Instance> inst(new Instance);
	MidiFile midi_file;
	if (rendering) {
		std::string err = sys::check_output_target(opt._output, "output file");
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
		const std::string err = sys::check_output_target(opt._save_state, "state file");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	if (!opt._snapshot.empty()) {
		const std::string err = sys::check_output_target(opt._snapshot, "snapshot");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	const std::vector<uint8_t> state_in = read_state_file(opt);
	const rizi::BankManager bank = load_bank(opt);
	const int prog_index = opt._list_programs ? 0 : find_program(bank, opt, bundle, see_listing(opt, false));
	if (rendering) {
		// The program and the value texts are judged before a pipe is read as well, in a copy
		// of the effect of its own at a common rate: what they take does not depend on the
		// rate. The state rendered is made below, at the input's rate.
		check_programs(*inst, bank, prog_index, opt);
		Instance probe;
		prepare_state(probe, bank, prog_index, opt, 44100.0f, 2, state_in);
	}

	// The temporary files come before the input too: a folder that cannot take one is found
	// before a pipe is read, and before the render, not after.
	AudioWriter writer;
	sys::TempFile state_tmp;
	sys::TempFile snapshot_tmp;
	AudioReader reader;
	int32_t out_format = 0;
	if (rendering) {
		std::string err = writer.create(opt._output);
		if (err.empty() && !opt._save_state.empty()) {
			err = state_tmp.create(opt._save_state, "state file");
		}
		if (err.empty() && !opt._snapshot.empty()) {
			err = snapshot_tmp.create(opt._snapshot, "snapshot");
		}
		if (!err.empty()) {
			throw RenderError(err);
		}
		// What depends on the input's header alone: its rate, which the effect must take, and the
		// output's format, which may follow the input's. A pipe's header is judged as soon as it
		// is read, before the rest of an endless stream fills the temporary folder, by the same
		// rules as a file's.
		const HeaderJudge judge = [&](const AudioHeader& h) -> std::string {
			const std::string rate_err = rate_refusal(opt._input, h._sample_rate, inst->use_dsp());
			if (!rate_err.empty()) {
				return rate_err;
			}
			if (h._format == 0) {
				return std::string();  // the rest is judged once the format is known
			}
			const std::string name_err = output_name_refusal(opt._output, h._format);
			if (!name_err.empty()) {
				return name_err;
			}
			SF_INFO check{};
			check.samplerate = h._sample_rate;
			check.channels = h._nbr_chn;
			check.format = format_for_output(opt._output, opt._format, h._format);
			const std::string unwritten = unwritten_source_refusal(opt._output, check.format);
			if (!unwritten.empty()) {
				return unwritten;
			}
			return sf_format_check(&check) ? std::string() : "the output format cannot hold this audio";
		};
		err = reader.open(opt._input, judge);
		if (!err.empty()) {
			throw RenderError(err);
		}
		out_format = format_for_output(opt._output, opt._format, reader.get_format());
	}

	if (opt._list_programs) {
		if (opt._bank_path.empty()) {
			// The host's program list; the editor's preset panel holds the other factory bank.
			std::printf("Programs of the factory bank \"static_presets\" (the host's program list):\n");
		} else {
			std::printf("Programs of the %s:\n", bank_name(opt).c_str());
		}
		for (int i = 0; i < bank.get_nbr_prog(); ++i) {
			std::printf("%3d  %s\n", i, bank[i].get_name());
		}
		if (opt._bank_path.empty()) {
			std::printf("The editor's preset panel starts with the other factory bank, \"default_preset_bank\"; "
			            "render its programs with --bank %s\n",
			            editor_bank_path(bundle).c_str());
		}
		return 0;
	}
	check_programs(*inst, bank, prog_index, opt);
	const float fs = float(rendering ? reader.get_sample_rate() : 44100);
	const int nbr_chn = rendering ? reader.get_nbr_chn() : 2;
	const std::vector<uint8_t> state_prepared = prepare_state(*inst, bank, prog_index, opt, fs, nbr_chn, state_in);
	// The user's settings change what a MIDI file does: say when the effect took them.
	if (rendering && !opt._quiet) {
		std::fputs(autoloaded_settings_text(*inst).c_str(), stderr);
	}
	// The summary names what is rendered: the program of that state (a loaded state brings its
	// own) and its High Quality.
	const std::string rendered_prog = inst->use_dsp().get_program_name();
	const bool rendered_hq = inst->use_dsp().get_oversampling_flag();
	const double settle_secs = settle_seconds(inst->use_dsp());
	// A listing shows (and saves) the state the options make, which is what the plug-in is
	// given; only a render needs the plug-in itself.
	std::unique_ptr<BundleRun> run_ptr;
	std::vector<uint8_t> state_out = state_prepared;
	if (rendering) {
		// The renderer's copy of the effect has done its part; the plug-in reuses its memory.
		inst.reset();
		run_ptr.reset(new BundleRun);
		// As an offline host: the editor's time (its intro, animations and timers) is the
		// rendered audio's, so a snapshot shows the editor at the end of the music.
		run_ptr->use_host().set_editor_clock_offered(true);
		run_ptr->load(bundle);
		run_ptr->start(int32_t(fs), nbr_chn);
		run_ptr->restore_bank_and_state(bank, state_prepared);
		// The state as the plug-in has it when the render starts; written only once the
		// render has succeeded.
		state_out = run_ptr->save_state();
	}
	if (opt._list_params) {
		VortiganDsp& dsp = inst->use_dsp();
		for (int i = 0; i < dsp.get_nbr_param(); ++i) {
			const rizi::NormalizedParamInterface& p = dsp.get_param_ref(i);
			std::printf("%3d  %-24s %s\n", i, param_name(p).c_str(), param_value_text(p).c_str());
		}
		std::printf("High Quality (4x oversampling, --hq): %s\n", dsp.get_oversampling_flag() ? "On" : "Off");
		if (!opt._save_state.empty()) {
			const std::string err = sys::write_file_safely(opt._save_state, state_out, "state file");
			if (!err.empty()) {
				throw RenderError(err);
			}
		}
		return 0;
	}

	// The frames to be written, when the input announces its own (those its file holds, when it is
	// cut short): a WAV file they take past 4 GiB is written as RF64, and a container that cannot
	// tell them is refused before the render.
	const int64_t out_frames = reader.is_length_known() ? std::min<int64_t>(reader.get_nbr_frames_held(), INT64_MAX / 4)
	                                                          + std::llround(opt._tail * reader.get_sample_rate())
	                                                    : AudioWriter::LENGTH_UNKNOWN;
	std::string err = writer.start(out_format, reader.get_sample_rate(), reader.get_nbr_chn(), out_frames);
	if (!err.empty()) {
		throw RenderError(err);
	}
	// The state is known and small: it is written and made durable now, so that after the
	// render only renames are left, none of which is more likely to fail than the first.
	if (state_tmp.is_active()) {
		if (!state_tmp.write_all(state_out.data(), state_out.size())) {
			err = "error while writing the state file " + in_quotes(opt._save_state) + ": " + std::strerror(errno);
		}
		if (err.empty()) {
			err = state_tmp.prepare();
		}
		if (!err.empty()) {
			throw RenderError(err);
		}
	}

	BundleRun& run = *run_ptr;
	// The restored state holds its parameters only for a while; let that pass before the
	// audio starts, so MIDI and the morpher reach every parameter from the first sample.
	// Meanwhile the effect settles at its settings, as it has long done in a host that
	// loaded a project before it plays (the silence it processes is not written).
	{
		FlushDenormals flush;
		run.settle(reader.get_sample_rate(), reader.get_nbr_chn(), opt._block, settle_secs, 1.0);
	}
	if (snapshot_tmp.is_active() && run.use_inst().open_editor("Vortigan") != 0) {
		throw RenderError("the effect's editor cannot be opened for the snapshot");
	}
	const std::vector<MidiMessage> midi = midi_file.render_messages(reader.get_sample_rate());
	const auto t0 = std::chrono::steady_clock::now();
	int64_t in_held = 0;
	const int64_t frames = render_stream(run, reader, writer, midi, opt, in_held);
	const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	const std::string read_warning = reader.get_read_warning();
	const bool missing_told_flag = reader.explains_missing_frames();
	const bool unread_flag = reader.left_audio_unread();
	reader.close();

	err = writer.finish();
	if (!err.empty()) {
		throw RenderError(err);
	}
	if (snapshot_tmp.is_active()) {
		// The editor's window as the render left it, written over the temporary file.
		const std::string tmp_path = "/proc/self/fd/" + std::to_string(snapshot_tmp.get_fd());
		run.idle();
		if (run.use_inst().save_editor_png(tmp_path) != 0) {
			throw RenderError("the editor's picture could not be written to " + in_quotes(opt._snapshot));
		}
		run.use_inst().close_editor();
		err = snapshot_tmp.prepare();
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	// Every file is complete and on the disk, and every target is checked again, before the
	// first one is replaced: an error leaves all the old files as they were.
	const struct {
		const std::string& target;
		const char* what;
		bool used;
	} target_arr[] = {{opt._save_state, "state file", state_tmp.is_active()},
	                  {opt._snapshot, "snapshot", snapshot_tmp.is_active()},
	                  {opt._output, "output file", true}};
	for (const auto& t : target_arr) {
		err = t.used ? sys::check_output_target(t.target, t.what) : std::string();
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	// All or none: a signal between two renames waits until the last one is done, and a target
	// refused at its rename (another process made it a folder meanwhile) puts the files already
	// renamed back. The output goes last, so a new output tells that the state and the snapshot
	// are new too, even after a SIGKILL.
	err = sys::commit_together({&state_tmp, &snapshot_tmp, &writer.use_file()});
	if (!err.empty()) {
		throw RenderError(err);
	}
	const int64_t in_announced = reader.get_nbr_frames();
	// Damage, and frames the audio library does not read, a line each.
	for (size_t at = 0; at < read_warning.size();) {
		const size_t end = std::min(read_warning.find('\n', at), read_warning.size());
		std::fprintf(stderr, "vortigan-render: warning: %s\n", read_warning.substr(at, end - at).c_str());
		at = end + 1;
	}
	if (!missing_told_flag && reader.is_length_known() && in_held < in_announced) {
		std::fprintf(stderr, "vortigan-render: warning: the audio file %s is shorter than its header says: "
		                     "%lld of its %lld frames are missing; the output ends where the file does\n",
		             in_quotes(opt._input).c_str(), (long long)(in_announced - in_held), (long long)in_announced);
	}
	// Told once, at the end, as the short input is: the count is the whole file's.
	for (const std::string& told : {clipping_warning(writer), padding_warning(writer)}) {
		if (!told.empty()) {
			std::fprintf(stderr, "vortigan-render: warning: %s\n", told.c_str());
		}
	}
	const double audio_secs = double(frames) / reader.get_sample_rate();
	if (!opt._quiet) {
		// A script that looks for "Rendered" never takes a render that left audio unread for whole.
		std::fprintf(stderr, "%s %.2f s of audio in %.2f s (%.1fx real time) with \"%s\"%s, written as %s%s.\n",
		             unread_flag ? "Partly rendered:" : "Rendered", audio_secs, secs, secs > 0 ? audio_secs / secs : 0.0,
		             rendered_prog.c_str(), rendered_hq ? " in High Quality" : "", format_description(writer.get_format_written()).c_str(),
		             unread_flag ? "; the input holds audio that was not read (see the warning above)" : "");
	}
	return 0;
}

}  // namespace

std::string get_default_bundle_dir()
{
	return VORTIGAN_BUNDLE_DIR;
}

std::string start_bundle(const RenderOptions& opt)
{
	const std::string bundle = opt._bundle.empty() ? get_default_bundle_dir() : opt._bundle;
	if (bundle.empty() || !is_dir(bundle)) {
		throw RenderError("plug-in bundle not found at \"" + bundle + "\" (use --bundle)");
	}
	sys::VarMac::use_instance().set_plugin_path(bundle);
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	quarnel::dsp::BasicMixingAlign::setup();
	return bundle;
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
