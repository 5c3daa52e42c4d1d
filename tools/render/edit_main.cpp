// vortigan-edit: the stand-in host as a program a person uses. One instance of the plug-in
// bundle with its editor in a real window on the user's display, fed an audio file in a loop at
// the file's own pace (no sound device is assumed: --out writes what was processed), MIDI from a
// file, and the instance's state saved when the window closes, so that vortigan-render
// --load-state renders exactly what the person set.

#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/Formats.h"
#include "tools/render/StandardStreams.h"
#include "tools/render/HostSession.h"
#include "tools/render/MidiFile.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Renderer.h"
#include "lib/sys/SafeFile.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop_flag = 0;

void on_signal(int)
{
	g_stop_flag = 1;
}

// The input, read again from its start each time it ends; silence without a file.
class LoopingInput {
public:
	std::string open(const std::string& path)
	{
		_path = path;
		return _reader.open(path);
	}
	bool has_file() const { return !_path.empty(); }
	int get_nbr_chn() const { return has_file() ? _reader.get_nbr_chn() : 2; }
	int32_t get_sample_rate() const { return has_file() ? _reader.get_sample_rate() : 44100; }
	int32_t get_format() const { return _reader.get_format(); }

	void read(float** chn, int32_t n)
	{
		int32_t done = 0;
		int empty_turns = 0;
		while (done < n && has_file()) {
			float* at[2] = {chn[0] + done, chn[1] + done};
			std::string err;
			const int64_t got = _reader.read(at, n - done, err);
			if (got < 0) {
				throw render::RenderError(err);
			}
			done += int32_t(got);
			if (done < n) {
				// A file without frames would never fill a block.
				if (got == 0 && ++empty_turns > 1) {
					break;
				}
				// Back to its start in the file it is read from: a stream cannot be read again.
				err = _reader.rewind();
				if (!err.empty()) {
					throw render::RenderError(err);
				}
			}
		}
		for (int c = 0; c < 2; ++c) {
			for (int32_t i = done; i < n; ++i) {
				chn[c][i] = 0.0f;
			}
		}
		if (get_nbr_chn() == 1) {
			std::copy(chn[0], chn[0] + n, chn[1]);
		}
	}

private:
	std::string _path;
	render::AudioReader _reader;
};

int run_edit(const render::RenderOptions& opt)
{
	using namespace render;
	const std::string bundle = start_bundle(opt);

	for (const std::string* out : {&opt._save_state, &opt._out}) {
		if (out->empty()) {
			continue;
		}
		for (const std::string* in : {&opt._input, &opt._bank_path, &opt._midi_path}) {
			if (!in->empty() && sys::is_same_target(*out, (in == &opt._input) ? render::input_place(*in) : *in)) {
				throw RenderError("\"" + *out + "\" would overwrite \"" + *in + "\", which is read");
			}
		}
		const std::string err = sys::check_output_target(*out, (out == &opt._out) ? "output file" : "state file");
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	if (!opt._save_state.empty() && !opt._out.empty() && sys::is_same_target(opt._save_state, opt._out)) {
		throw RenderError("the state file and the output are the same file");
	}

	LoopingInput input;
	if (!opt._input.empty()) {
		std::string err = input.open(opt._input);
		if (err.empty() && !opt._out.empty()) {
			err = output_name_refusal(opt._out, input.get_format());
		}
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	std::unique_ptr<Instance> inst(new Instance);
	const int32_t rate = input.get_sample_rate();
	const std::string rate_err = rate_refusal(opt._input, rate, inst->use_dsp());
	if (!rate_err.empty()) {
		throw RenderError(rate_err);
	}
	MidiFile midi_file;
	if (!opt._midi_path.empty()) {
		const std::string err = midi_file.load(opt._midi_path);
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	const std::vector<uint8_t> state_in = read_state_file(opt);
	const rizi::BankManager bank = load_bank(opt);
	const int prog_index = find_program(bank, opt, bundle, see_listing(opt, false));
	check_programs(*inst, bank, prog_index, opt);
	const int nbr_chn = input.get_nbr_chn();
	const std::vector<uint8_t> state = prepare_state(*inst, bank, prog_index, opt, float(rate), nbr_chn, state_in);
	// The user's settings change what MIDI does: say when the effect started without them.
	std::string autoload_path;
	std::string why_not;
	if (find_autoloaded_settings(*inst, autoload_path, why_not) && !why_not.empty()) {
		std::fputs(autoload_not_taken_line(why_not, Tool::EDIT).c_str(), stderr);
	}
	// The program as the state names it (a loaded state brings its own).
	const std::string prog_name = inst->use_dsp().get_program_name();
	inst.reset();

	BundleRun run;
	run.load(bundle);
	if (!run.use_host().open_display()) {
		throw RenderError("no display to open the editor on: set DISPLAY to a running X server "
		                  "(vortigan-render --snapshot FILE.png draws the editor without one)");
	}
	run.start(rate, nbr_chn);
	run.restore_bank_and_state(bank, state);
	const std::string title = "Vortigan - " + prog_name;
	if (run.use_inst().open_editor(title) != 0) {
		throw RenderError("the editor's window cannot be opened");
	}

	AudioWriter writer;
	if (!opt._out.empty()) {
		const std::string err = writer.open(opt._out, format_for_output(opt._out, std::string(), input.get_format()),
		                                    rate, nbr_chn);
		if (!err.empty()) {
			throw RenderError(err);
		}
	}
	std::printf("Editing \"%s\"%s%s. Close the window to end%s.\n", prog_name.c_str(),
	            input.has_file() ? " playing " : "", input.has_file() ? opt._input.c_str() : "",
	            opt._save_state.empty() ? "; your changes will not be kept (to keep them, start with "
	                                      "--save-state FILE)"
	                                    : " and save the state");
	std::fflush(stdout);

	const int32_t block = opt._block;
	std::vector<float> in_buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	std::vector<float> out_buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	float* in_all[2] = {in_buf[0].data(), in_buf[1].data()};
	float* in_arr[2] = {in_buf[0].data(), (nbr_chn == 2) ? in_buf[1].data() : nullptr};
	float* out_arr[2] = {out_buf[0].data(), (nbr_chn == 2) ? out_buf[1].data() : nullptr};
	const float* out_c[2] = {out_buf[0].data(), out_buf[1].data()};
	const std::vector<MidiMessage> midi = midi_file.render_messages(rate);
	size_t midi_pos = 0;
	std::vector<DirectMidiPacket> packets;
	rizihost::BundleHost& host = run.use_host();
	rizihost::HostInstance& hi = run.use_inst();

	// The restored state holds its parameters only for a while; the host's clock starts past
	// that, so MIDI reaches every parameter from the first block.
	const double clock0 = host.get_clock() + 1.0;
	host.set_clock(clock0);
	run.idle();
	typedef std::chrono::steady_clock Clock;
	const Clock::time_point t0 = Clock::now();
	// The audio plays on a thread of its own, as in a host: the editor's thread may wait (a
	// file dialog, a message box) while it goes on.
	std::atomic<bool> audio_stop{false};
	std::atomic<bool> audio_failed{false};
	// What ended the session early (the output not written, the input unreadable): the state is
	// saved all the same before it is reported. Written by the audio thread, read after it ended.
	std::string session_err;
	std::thread audio([&]() {
		int64_t pos = 0;
		try {
			while (!audio_stop.load(std::memory_order_acquire)) {
				const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
				host.set_clock(clock0 + elapsed);
				// The blocks that are due by now, at the file's pace.
				const int64_t due = int64_t(elapsed * rate);
				for (int k = 0; k < 8 && pos + block <= due; ++k) {
					input.read(in_all, block);
					packets.clear();
					while (midi_pos < midi.size() && midi[midi_pos]._sample < pos + block) {
						const MidiMessage& m = midi[midi_pos];
						DirectMidiPacket packet;
						std::memset(&packet, 0, sizeof(packet));
						packet.mTimestamp = int32_t(std::max<int64_t>(0, m._sample - pos));
						packet.mLength = std::max(1, std::min(m._len, 3));
						std::memcpy(packet.mData, m._data, 3);
						packets.push_back(packet);
						++midi_pos;
					}
					if (!packets.empty()) {
						hi.deliver_midi(packets.data(), int32_t(packets.size()));
					}
					if (hi.render(in_arr, out_arr, block) != 0) {
						throw RenderError("the effect failed to process audio");
					}
					if (!opt._out.empty()) {
						const std::string err = writer.write(out_c, block);
						if (!err.empty()) {
							throw RenderError(err);
						}
					}
					pos += block;
				}
				// A late loop does not catch up forever: it drops what it cannot play.
				if (due - pos > int64_t(rate)) {
					pos = due - due % block;
				}
				const double next = double(pos + block) / rate - elapsed;
				std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, std::min(next, 1.0 / 60.0))));
			}
		} catch (const std::exception& e) {
			session_err = dynamic_cast<const RenderError*>(&e) != nullptr ? std::string(e.what())
			                                                              : std::string("audio failed (") + e.what() + ")";
			audio_failed.store(true, std::memory_order_release);
		}
	});
	// What ends the session besides the window's close box; a file dialog or a message box that
	// waits on this thread asks it too, and gives up (cancelled) when it says so.
	const auto session_ending = [&]() {
		return g_stop_flag != 0 || audio_failed.load(std::memory_order_acquire)
		       || (opt._seconds > 0 && std::chrono::duration<double>(Clock::now() - t0).count() >= opt._seconds);
	};
	host.set_session_end_check(session_ending);
	struct EndCheckReset {
		rizihost::BundleHost& host;
		~EndCheckReset() { host.set_session_end_check(nullptr); }
	} end_check_reset{host};
	while (!session_ending() && hi.is_editor_visible()) {
		hi.idle();
		host.clear_control_log();
		host.run_event_loop(1.0 / 60.0);
	}
	audio_stop.store(true, std::memory_order_release);
	audio.join();
	// The display went away under the window (the X server gone, the connection killed): its
	// windows were closed, and the session ends as closing the window ends it.
	const bool display_lost = host.is_display_lost();

	// The state as the person left it, saved first: the edits outlast any failure of the audio.
	const std::vector<uint8_t> state_out = run.save_state();
	hi.close_editor();
	std::string state_err;
	if (!opt._save_state.empty()) {
		state_err = sys::write_file_safely(opt._save_state, state_out, "state file");
		if (state_err.empty()) {
			std::printf("State saved to \"%s\".\n", opt._save_state.c_str());
			std::fflush(stdout);
		}
	}
	// The audio written so far is completed unless the session failed (a failure leaves no
	// partial output).
	if (!opt._out.empty()) {
		if (session_err.empty()) {
			session_err = writer.finish();
			if (session_err.empty()) {
				session_err = writer.commit();
			}
		} else {
			writer.discard();
		}
	}
	// The output's clipping is told once it is in place, as the renderer tells it.
	if (!opt._out.empty() && session_err.empty()) {
		for (const std::string& told : {clipping_warning(writer), padding_warning(writer)}) {
			if (!told.empty()) {
				std::fprintf(stderr, "vortigan-edit: warning: %s\n", told.c_str());
			}
		}
	}
	int ret_val = 0;
	for (const std::string* err : {&state_err, &session_err}) {
		if (!err->empty()) {
			std::fprintf(stderr, "vortigan-edit: %s\n", err->c_str());
			ret_val = 1;
		}
	}
	if (display_lost) {
		std::fprintf(stderr, "vortigan-edit: the connection to the display was lost (the X server went away "
		                     "or the connection was killed); the session ended as if the window had been closed\n");
		ret_val = 1;
	}
	return ret_val;
}

}  // namespace

int main(int argc, char** argv)
{
	// Before any file is opened: none may take the place of a closed standard stream.
	render::open_closed_standard_streams();
	render::RenderOptions opt;
	const std::string err = render::parse_options(opt, argc, argv, render::Tool::EDIT);
	if (!err.empty()) {
		std::fprintf(stderr, "vortigan-edit: %s\n\n%s", err.c_str(), render::usage_text(render::Tool::EDIT));
		return 2;
	}
	if (opt._help) {
		std::fputs(render::usage_text(render::Tool::EDIT), stdout);
		return 0;
	}
	if (opt._version) {
		std::fputs(render::version_line("vortigan-edit").c_str(), stdout);
		return 0;
	}
	// Closing by a signal is closing the window: the state is saved and the output completed
	// all the same. A signal the caller chose to ignore (nohup) stays ignored.
	struct sigaction sa;
	std::memset(&sa, 0, sizeof(sa));
	sa.sa_handler = &on_signal;
	sigemptyset(&sa.sa_mask);
	for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
		struct sigaction old;
		if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
			continue;
		}
		sigaction(sig, &sa, nullptr);
	}
	// A write over the file-size limit fails as an error, so the session still ends cleanly.
	std::signal(SIGXFSZ, SIG_IGN);
	// A write on the display's connection after the X server dropped it would end the program
	// by SIGPIPE before the state is saved: the write fails instead, and the lost connection
	// ends the session as closing the window does.
	std::signal(SIGPIPE, SIG_IGN);
	try {
		return run_edit(opt);
	} catch (const render::RenderError& e) {
		std::fprintf(stderr, "vortigan-edit: %s\n", e.what());
	} catch (const std::bad_alloc&) {
		std::fprintf(stderr, "vortigan-edit: out of memory\n");
	} catch (const std::exception& e) {
		std::fprintf(stderr, "vortigan-edit: unexpected failure (%s)\n", e.what());
	}
	return 1;
}
