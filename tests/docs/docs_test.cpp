// The README and the pages of docs/ as a user takes them, against the built programs: the
// commands the README marks run as written, in a folder that holds the files they name; the
// option lists the pages give are what the programs' --help prints; the refusals the README
// quotes are the renderer's words; its picture of the preset panel is the editor's layout; every
// link, anchor and repository path leads somewhere.
#include "effect/gui/GuiConstants.h"
#include "lib/reviru/Coord2D.h"
#include "support/ForegroundSignals.h"
#include "support/PrivateHome.h"
#include "support/SmfBytes.h"
#include "tools/render/AudioReader.h"
#if VORTIGAN_DOCS_X11
#include "support_x11/XTestSupport.h"

#include <X11/Xlib.h>
#endif

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The programs the commands start keep their logs and key stores out of the real home.
::testing::Environment* const home_env = ::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-docs"));

const fs::path source_dir = VORTIGAN_SOURCE_DIR;

const char* const RUN_MARKER = "<!-- run -->";
const char* const DISPLAY_MARKER = "<!-- run with a display -->";

std::string read_text(const fs::path& p)
{
	std::ifstream f(p, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

// A fenced block of a page: the line just before its fence (a marker, or anything), the fence's
// word ("sh", "text"), its lines each ending in a newline, and the fence's line (from 1).
struct Block {
	std::string before;
	std::string info;
	std::string text;
	int line = 0;
};

std::vector<Block> fenced_blocks(const std::string& page)
{
	const std::vector<std::string> lines = lines_of(page);
	std::vector<Block> blocks;
	for (size_t i = 0; i < lines.size(); ++i) {
		if (lines[i].compare(0, 3, "```") != 0) {
			continue;
		}
		Block b;
		b.before = (i > 0) ? lines[i - 1] : std::string();
		b.info = lines[i].substr(3);
		b.line = int(i + 1);
		for (++i; i < lines.size() && lines[i] != "```"; ++i) {
			b.text += lines[i] + "\n";
		}
		blocks.push_back(b);
	}
	return blocks;
}

// The page without its fenced blocks, for what is said in its prose.
std::string prose_of(const std::string& page)
{
	std::string prose;
	bool fenced = false;
	for (const std::string& line : lines_of(page)) {
		if (line.compare(0, 3, "```") == 0) {
			fenced = !fenced;
		} else if (!fenced) {
			prose += line + "\n";
		}
	}
	return prose;
}

std::string squeeze_spaces(const std::string& s)
{
	std::string out;
	for (const char c : s) {
		if (std::isspace(static_cast<unsigned char>(c))) {
			if (!out.empty() && out.back() != ' ') out += ' ';
		} else {
			out += c;
		}
	}
	return out;
}

std::string shell_quoted(const std::string& s)
{
	std::string q = "'";
	for (const char c : s) {
		q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
	}
	return q + "'";
}

struct Ran {
	int code = -1;  // the exit code; -1 when ended by a signal or killed at the time limit
	std::string out;  // standard output and error together
};

// Starts bash on the script in dir: the built programs first on PATH, standard input from
// /dev/null, standard output and error into log; on display when one is given, else on none.
pid_t start_bash(const std::string& script, const fs::path& dir, const fs::path& log, const std::string& display)
{
	const std::string path = fs::path(VORTIGAN_RENDER_EXE).parent_path().string() + ":"
	                         + fs::path(VORTIGAN_EDIT_EXE).parent_path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
	const pid_t pid = ::fork();
	if (pid == 0) {
		::setpgid(0, 0);
		const int in = ::open("/dev/null", O_RDONLY);
		const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (in < 0 || out < 0 || ::chdir(dir.c_str()) != 0) {
			::_exit(126);
		}
		::dup2(in, STDIN_FILENO);
		::dup2(out, STDOUT_FILENO);
		::dup2(out, STDERR_FILENO);
		test_support::signals_as_from_a_foreground();
		::setenv("PATH", path.c_str(), 1);
		if (display.empty()) {
			::unsetenv("DISPLAY");
		} else {
			::setenv("DISPLAY", display.c_str(), 1);
		}
		::execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
		::_exit(127);
	}
	if (pid > 0) {
		// Its own process group from the start, whichever of the two runs first.
		::setpgid(pid, pid);
	}
	return pid;
}

// The exit code once it ended; -1 when ended by a signal, or when it is still running after
// `seconds` (its process group is killed then).
int wait_for(pid_t pid, double seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	for (;;) {
		int status = 0;
		if (::waitpid(pid, &status, WNOHANG) == pid) {
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		if (std::chrono::steady_clock::now() >= end) {
			::kill(-pid, SIGKILL);
			::waitpid(pid, nullptr, 0);
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

Ran run_bash(const std::string& script, const fs::path& dir, const std::string& display = std::string())
{
	const fs::path log = dir / ".run.log";
	Ran r;
	r.code = wait_for(start_bash(script, dir, log, display), 45);
	r.out = read_text(log);
	fs::remove(log);
	return r;
}

// A fresh folder for each test, removed at its end; make_files() puts in it the files the
// README's commands name, as a user would have them: an audio file, a bank of their own, a MIDI
// file, a folder of tracks (one of them cut short, an Ogg and an Opus song, one with a space in
// its name, and notes that are no audio), a voice memo in Opus recorded at 16 kHz, an M4A file
// and a loud file of six channels; the tracks and the memo only where they are used (tracks_flag).
class DocsCheck : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string tmpl = (fs::temp_directory_path() / "vortigan-docs-XXXXXX").string();
		ASSERT_NE(nullptr, ::mkdtemp(&tmpl[0]));
		dir = tmpl;
	}
	void TearDown() override
	{
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	void make_files(bool tracks_flag = true)
	{
		const std::string tracks = "mkdir tracks\n"
								   "sox in.wav tracks/take1.wav trim 0 1\n"
								   "sox in.wav tracks/take2.flac trim 1 1\n"
								   "sox in.wav tracks/TAKE3.WAV trim 2 1\n"
								   "head -c 200000 in.wav > tracks/cut.wav\n"
								   "ffmpeg -nostdin -v error -i in.wav -t 1 -c:a libvorbis 'tracks/take 4.ogg'\n"
								   "ffmpeg -nostdin -v error -i in.wav -t 1 -c:a libopus tracks/take5.opus\n"
								   "echo 'take 4: keep the second half' > tracks/notes.txt\n"
								   "ffmpeg -nostdin -v error -i in.wav -ar 16000 -ac 1 -c:a libopus memo.opus\n";
		const Ran made = run_bash("set -euo pipefail\n"
		                          "cp "
		                              + shell_quoted(VORTIGAN_DEMO_WAV) + " in.wav\n"
		                              + "cp " + shell_quoted(VORTIGAN_FACTORY_BANK) + " my.pbk\n" + (tracks_flag ? tracks : std::string())
		                              + "ffmpeg -nostdin -v error -i in.wav -c:a aac in.m4a\n"
		                                "sox -M in.wav in.wav in.wav surround.wav gain -n -0.1\n",
		                          dir);
		ASSERT_EQ(0, made.code) << made.out;
		// NRPN 3 (Master Vol) to three quarters of its range, then a note.
		const std::vector<uint8_t> track = {0, 0xB0, 99, 0, 0, 0xB0, 98, 3, 0, 0xB0, 6, 96, 0, 0xB0, 38, 0,
		                                    0x83, 0x60, 0x90, 60, 100, 0x81, 0x70, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
		const std::vector<uint8_t> smf = testsupport::smf(0, 480, {track});
		std::ofstream(dir / "song.mid", std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), std::streamsize(smf.size()));
	}

	fs::path dir;
};

// The largest magnitude of an audio file's samples, read as the renderer reads it; -1 when it
// cannot be read.
double peak_of(const fs::path& file)
{
	render::AudioData d;
	if (!render::read_audio_file(d, file.string()).empty()) {
		return -1;
	}
	double peak = 0;
	for (const std::vector<float>& chn : d._chn) {
		for (const float v : chn) {
			peak = std::max(peak, double(std::fabs(v)));
		}
	}
	return peak;
}

int64_t frames_of(const fs::path& file)
{
	render::AudioData d;
	return render::read_audio_file(d, file.string()).empty() ? d.get_nbr_frames() : -1;
}

// The rate the renderer reads an audio file at; -1 when it cannot be read.
int32_t rate_of(const fs::path& file)
{
	render::AudioData d;
	return render::read_audio_file(d, file.string()).empty() ? d._sample_rate : -1;
}

// The first number after `after` in text; NaN when there is none.
double number_after(const std::string& text, const std::string& after)
{
	const size_t at = text.find(after);
	return (at == std::string::npos) ? std::nan("") : std::strtod(text.c_str() + at + after.size(), nullptr);
}

// The files of a folder by name, with what they hold.
std::map<std::string, std::string> files_in(const fs::path& folder)
{
	std::map<std::string, std::string> files;
	std::error_code ec;
	for (const auto& e : fs::directory_iterator(folder, ec)) {
		files[e.path().filename().string()] = read_text(e.path());
	}
	return files;
}

// The files a block's commands name as their outputs, as a user reads them: a render's last word,
// ffmpeg's (not its null output), whole commands only (not the lines a heredoc writes into a file).
std::vector<std::string> outputs_named(const std::string& script)
{
	std::vector<std::string> names;
	std::string command;
	std::string heredoc_end;
	for (const std::string& line : lines_of(script)) {
		if (!heredoc_end.empty()) {
			heredoc_end = (line == heredoc_end) ? std::string() : heredoc_end;
			continue;
		}
		const size_t heredoc = line.find("<<'");
		if (heredoc != std::string::npos) {
			heredoc_end = line.substr(heredoc + 3, line.find('\'', heredoc + 3) - heredoc - 3);
			continue;
		}
		if (!line.empty() && line.back() == '\\') {
			command += line.substr(0, line.size() - 1);
			continue;
		}
		command += line;
		size_t at = std::string::npos;
		for (const char* tool : {"vortigan-render ", "ffmpeg "}) {
			const size_t found = command.rfind(tool);
			at = (found != std::string::npos && (at == std::string::npos || found > at)) ? found : at;
		}
		std::string part = (at == std::string::npos) ? std::string() : command.substr(at);
		command.clear();
		for (const char* end : {" |", " 2>", ";"}) {
			part = part.substr(0, part.find(end));
		}
		if (part.empty() || part.find("--list-") != std::string::npos || part.find("-f null") != std::string::npos) {
			continue;
		}
		const std::string last = part.substr(part.find_last_of(' ') + 1);
		if (!last.empty() && last[0] != '-') {
			names.push_back(last);
		}
	}
	return names;
}

TEST_F(DocsCheck, EveryCommandTheReadmeMarksRunsAsWritten)
{
	const std::string readme = read_text(source_dir / "README.md");
	ASSERT_FALSE(readme.empty());
	// The folder the README puts on PATH is the one the build puts the programs in.
	const std::string programs = "build/" + fs::path(VORTIGAN_RENDER_EXE).parent_path().lexically_relative(VORTIGAN_BUILD_DIR).string();
	EXPECT_NE(readme.find("export PATH=\"$PWD/" + programs + ":$PATH\""), std::string::npos) << programs;
	make_files();
	int runs = 0;
	std::string loop_said;  // what the folder script's loop and its parallel run said
	std::string parallel_said;
	std::map<std::string, std::string> loop_out;  // the files the loop left in out/
	for (const Block& b : fenced_blocks(readme)) {
		if (b.info != "sh") {
			continue;
		}
		// A shell block the tests would not run could go wrong unseen.
		EXPECT_TRUE(b.before == RUN_MARKER || b.before == DISPLAY_MARKER) << "README.md line " << b.line << ": a sh block without " << RUN_MARKER;
		if (b.before != RUN_MARKER) {
			continue;
		}
		++runs;
		// Two commands of one block writing one name: a user keeps only the last one's file.
		std::vector<std::string> names = outputs_named(b.text);
		std::sort(names.begin(), names.end());
		EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end()) << "README.md line " << b.line << ": two commands write one file";
		// The parallel run writes the loop's outputs anew, into a folder without them.
		const bool parallel_flag = b.text.find("xargs") != std::string::npos;
		if (parallel_flag) {
			loop_out = files_in(dir / "out");
			fs::remove_all(dir / "out");
		}
		// Pasted into a shell, a block leaves its options as it found them.
		const Ran r = run_bash("set -euo pipefail\nvortigan_docs_options=$(shopt -p; set +o)\n" + b.text
		                           + "\n[ \"$vortigan_docs_options\" = \"$(shopt -p; set +o)\" ] || { echo \"the block changed the shell's options\"; exit 99; }\n",
		                       dir);
		EXPECT_EQ(0, r.code) << "README.md line " << b.line << ":\n"
							 << b.text << "gave:\n"
							 << r.out;
		if (parallel_flag) {
			parallel_said = r.out;
		} else if (b.text.find("for f in tracks/") != std::string::npos) {
			loop_said = r.out;
		}
	}
	EXPECT_GE(runs, 10);
	// The folder script tells the cut track from the others by the renderer's warning.
	EXPECT_NE(read_text(dir / "out" / "cut.wav.log").find("vortigan-render: warning: "), std::string::npos);
	EXPECT_EQ(read_text(dir / "out" / "take1.wav.log"), "");
	// A recorder's upper-case name is rendered too, and no two inputs share an output.
	EXPECT_TRUE(fs::exists(dir / "out" / "TAKE3.WAV.wav"));
	EXPECT_TRUE(fs::exists(dir / "out" / "take2.flac.wav"));
	// Every kind of input the renderer reads is taken, whole, whatever its name; what is left out
	// is named, and nothing failed.
	for (const char* song : {"take 4.ogg", "take5.opus"}) {
		EXPECT_EQ(frames_of(dir / "out" / (std::string(song) + ".wav")), frames_of(dir / "tracks" / song)) << song;
		EXPECT_GT(frames_of(dir / "tracks" / song), 0) << song;
	}
	for (const std::string* said : {&loop_said, &parallel_said}) {
		EXPECT_NE(said->find("LEFT OUT: tracks/notes.txt\n"), std::string::npos) << *said;
		EXPECT_NE(said->find("CHECK: tracks/cut.wav\n"), std::string::npos) << *said;
		EXPECT_EQ(said->find("FAILED"), std::string::npos) << *said;
	}
	EXPECT_NE(loop_said.find("\n0 file(s) failed\n"), std::string::npos) << loop_said;
	// Four at a time, the same outputs and logs, byte for byte.
	EXPECT_EQ(loop_out.size(), 12u);
	EXPECT_TRUE(files_in(dir / "out") == loop_out);
	// A loud 5.1 mix, its six channels at -0.1 dBFS, mixed down with its LFE stays below full scale
	// (its gains as written, 2.9 on each side, would clip it), and loud.
	const double downmix = peak_of(dir / "stereo-lfe.wav");
	EXPECT_LT(downmix, 0.99);
	EXPECT_GT(downmix, 0.5);
	// A float render past full scale keeps every peak: the peak the README quotes is the render's,
	// and lowered by that and 1 dB more, as it says, none was clipped and the output sits just
	// below full scale.
	const double rendered = peak_of(dir / "out-float.wav");
	EXPECT_GT(rendered, 1.0);
	const double quoted_db = number_after(readme, "`Peak level dB: ");
	EXPECT_NEAR(quoted_db, 20 * std::log10(rendered), 0.01);
	const double lowered_db = number_after(readme, "-af volume=-");
	EXPECT_NEAR(lowered_db, quoted_db + 1, 0.5);
	const double lowered = peak_of(dir / "out-24bit.wav");
	EXPECT_NEAR(lowered, rendered * std::pow(10.0, -lowered_db / 20), 1e-4 * rendered);
	EXPECT_LT(lowered, 1.0);
	// The voice memo renders at the rate it was recorded at, and decoded by ffmpeg as the README
	// says, at the session's rate, whole.
	EXPECT_EQ(16000, rate_of(dir / "memo.opus"));
	EXPECT_EQ(48000, rate_of(dir / "memo-48k.wav"));
	EXPECT_EQ(48000, rate_of(dir / "memo-out.wav"));
	EXPECT_EQ(frames_of(dir / "memo-out.wav"), frames_of(dir / "memo-48k.wav"));
	EXPECT_NEAR(double(frames_of(dir / "memo-out.wav")), 3.0 * double(frames_of(dir / "memo.opus")), 3.0 * 16000 / 100);
}

// The README's folder script beside a user's own file named render-one: pasted into a shell, it
// says so and leaves the file and the shell as they were, running nothing; without one it writes
// its script and renders, and so again when pasted a second time.
TEST_F(DocsCheck, TheFolderScriptNeverReplacesAUsersOwnRenderOne)
{
	std::string block;
	for (const Block& b : fenced_blocks(read_text(source_dir / "README.md"))) {
		if (b.before == RUN_MARKER && b.text.find("for f in tracks/") != std::string::npos) {
			block = b.text;
		}
	}
	ASSERT_FALSE(block.empty()) << "no folder script in the README";
	ASSERT_EQ(0, run_bash("mkdir tracks && sox " + shell_quoted(VORTIGAN_DEMO_WAV) + " tracks/a.wav trim 0 0.1", dir).code);
	const std::string own = "#!/bin/sh\n# my own render-one\necho mine\n";
	std::ofstream(dir / "render-one", std::ios::binary) << own;
	// As typed into an interactive shell: no `exit` ends it, and the status says it did not run.
	const Ran kept = run_bash(block + "echo \"the shell goes on: $?\"\n", dir);
	EXPECT_EQ(0, kept.code) << kept.out;
	EXPECT_NE(kept.out.find("render-one"), std::string::npos) << kept.out;
	EXPECT_NE(kept.out.find("the shell goes on: 1\n"), std::string::npos) << kept.out;
	EXPECT_EQ(read_text(dir / "render-one"), own);
	EXPECT_FALSE(fs::exists(dir / "out"));
	fs::remove(dir / "render-one");
	for (int run = 0; run < 2; ++run) {
		SCOPED_TRACE(run);
		const Ran r = run_bash("set -euo pipefail\n" + block, dir);
		EXPECT_EQ(0, r.code) << r.out;
		EXPECT_EQ(r.out, "0 file(s) failed\n");
		EXPECT_EQ(frames_of(dir / "out" / "a.wav.wav"), frames_of(dir / "tracks" / "a.wav"));
		EXPECT_NE(read_text(dir / "render-one").find("vortigan-render"), std::string::npos);
		fs::remove_all(dir / "out");
	}
}

TEST_F(DocsCheck, TheRefusalsTheReadmeQuotesAreTheRenderersWords)
{
	const std::string readme = squeeze_spaces(prose_of(read_text(source_dir / "README.md")));
	make_files(false);
	for (const char* input : {"in.m4a", "surround.wav"}) {
		SCOPED_TRACE(input);
		const Ran r = run_bash(std::string("vortigan-render -p \"Panel Grit\" ") + input + " refused.wav", dir);
		EXPECT_EQ(1, r.code) << r.out;
		const std::string prefix = "vortigan-render: ";
		ASSERT_EQ(r.out.compare(0, prefix.size(), prefix), 0) << r.out;
		const std::string said = r.out.substr(prefix.size(), r.out.find('\n') - prefix.size());
		EXPECT_NE(readme.find("`" + squeeze_spaces(said) + "`"), std::string::npos) << "the README does not quote: " << said;
		EXPECT_FALSE(fs::exists(dir / "refused.wav"));
	}
}

#if VORTIGAN_DOCS_X11
// The top-level window whose name begins with prefix and shows; 0 when none.
Window shown_window(Display* d, const std::string& prefix)
{
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int n = 0;
	Window found = 0;
	if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
		for (unsigned int i = 0; i < n && found == 0; ++i) {
			char* name = nullptr;
			if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
				XWindowAttributes attr;
				if (std::string(name).compare(0, prefix.size(), prefix) == 0 && XGetWindowAttributes(d, children[i], &attr) != 0
				    && attr.map_state == IsViewable) {
					found = children[i];
				}
				XFree(name);
			}
		}
		if (children != nullptr) {
			XFree(children);
		}
	}
	return found;
}
#endif

// The editor's commands: vortigan-edit as written, closed as soon as its window shows by SIGTERM
// (which ends a session as closing the window does), then the commands after it.
TEST_F(DocsCheck, TheReadmesEditorCommandsRunOnADisplay)
{
#if VORTIGAN_DOCS_X11
	const std::string readme = read_text(source_dir / "README.md");
	std::vector<Block> blocks;
	for (const Block& b : fenced_blocks(readme)) {
		if (b.before == DISPLAY_MARKER) {
			blocks.push_back(b);
		}
	}
	ASSERT_FALSE(blocks.empty()) << "no block marked " << DISPLAY_MARKER;
	test_x11::PrivateServer server;
	if (!server.ok()) {
		GTEST_SKIP() << server.why();
	}
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(server.name().c_str()), &XCloseDisplay);
	ASSERT_NE(nullptr, display.get());
	ASSERT_EQ(0, ::system(("cp " + shell_quoted(VORTIGAN_DEMO_WAV) + " " + shell_quoted((dir / "in.wav").string())).c_str()));
	int editors = 0;
	for (const Block& b : blocks) {
		for (const std::string& line : lines_of(b.text)) {
			SCOPED_TRACE("README.md line " + std::to_string(b.line) + ": " + line);
			if (line.compare(0, 14, "vortigan-edit ") != 0) {
				const Ran r = run_bash("set -euo pipefail\n" + line, dir, server.name());
				EXPECT_EQ(0, r.code) << r.out;
				continue;
			}
			++editors;
			const fs::path log = dir / ".edit.log";
			const pid_t pid = start_bash("exec " + line, dir, log, server.name());
			ASSERT_GT(pid, 0);
			Window win = 0;
			int status = 0;
			bool ended = false;
			const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
			while (win == 0 && !ended && std::chrono::steady_clock::now() < end) {
				std::this_thread::sleep_for(std::chrono::milliseconds(40));
				win = shown_window(display.get(), "Vortigan");
				ended = ::waitpid(pid, &status, WNOHANG) == pid;
			}
			if (ended) {
				ADD_FAILURE() << "it ended before its window showed:\n"
							  << read_text(log);
				continue;
			}
			EXPECT_NE(0u, win) << "no window showed:\n"
							   << read_text(log);
			::kill(pid, SIGTERM);
			EXPECT_EQ(0, wait_for(pid, 30)) << read_text(log);
		}
	}
	EXPECT_GE(editors, 1);
#else
	GTEST_SKIP() << "built without X11";
#endif
}

// The README's picture of the preset panel, a text block of rows of buttons such as "[M]" and
// "[4]": its rows are the editor's from top to bottom, the buttons of a row are in the editor's
// order from left to right, and each slot button stands where the slot of its number is, which
// stores and recalls the program of that number.
TEST(DocsPicture, TheReadmesPresetPanelIsTheEditorsLayout)
{
	std::string picture;
	for (const Block& b : fenced_blocks(read_text(source_dir / "README.md"))) {
		if (b.info == "text" && b.text.find("[M]") != std::string::npos) {
			picture = b.text;
		}
	}
	ASSERT_FALSE(picture.empty()) << "no picture of the preset panel in the README";
	std::map<std::string, GuiConstants::MiscCtrl> ctrl_of = {{"M", GuiConstants::MiscCtrl_PRESET_MEM},
	                                                         {"ALL", GuiConstants::MiscCtrl_PRESET_ALL},
	                                                         {"Load", GuiConstants::MiscCtrl_PRESET_LOAD},
	                                                         {"Save", GuiConstants::MiscCtrl_PRESET_SAVE}};
	for (int k = 0; k < 12; ++k) {
		ctrl_of[std::to_string(k)] = GuiConstants::MiscCtrl(GuiConstants::MiscCtrl_PRESET_SLOT_0 + k);
	}
	struct Shown {
		std::string label;
		int row;
		size_t col;
		reviru::Coord2D pos;
	};
	std::vector<Shown> shown;
	const std::regex button_re(R"(\[([A-Za-z0-9]+)\])");
	const std::vector<std::string> rows = lines_of(picture);
	for (size_t r = 0; r < rows.size(); ++r) {
		for (std::sregex_iterator it(rows[r].begin(), rows[r].end(), button_re), end; it != end; ++it) {
			const auto found = ctrl_of.find((*it)[1]);
			ASSERT_NE(found, ctrl_of.end()) << "no such button: " << (*it)[0];
			shown.push_back({found->first, int(r), size_t(it->position()), GuiConstants::get_misc_ctrl_pos(found->second)});
			ctrl_of.erase(found);
		}
	}
	EXPECT_TRUE(ctrl_of.empty()) << ctrl_of.size() << " buttons missing, " << (ctrl_of.empty() ? "" : ctrl_of.begin()->first) << " the first";
	const auto is_slot = [](const Shown& s) { return std::isdigit(static_cast<unsigned char>(s.label[0])) != 0; };
	for (const Shown& a : shown) {
		for (const Shown& b : shown) {
			SCOPED_TRACE(a.label + " and " + b.label);
			EXPECT_EQ(a.row < b.row, a.pos.y < b.pos.y);
			if (a.row == b.row || (is_slot(a) && is_slot(b))) {
				EXPECT_EQ(a.col < b.col, a.pos.x < b.pos.x);
			}
		}
	}
}

bool has_heading(const std::string& page, const std::string& title)
{
	for (const std::string& line : lines_of(prose_of(page))) {
		const size_t hashes = line.find_first_not_of('#');
		if (hashes > 0 && hashes <= 6 && hashes != std::string::npos && line.compare(hashes, std::string::npos, " " + title) == 0) {
			return true;
		}
	}
	return false;
}

// The option lists of docs/renderer.md and docs/editor.md: the block after the marker is what
// the program's --help prints, byte for byte.
TEST_F(DocsCheck, TheOptionListsAreWhatTheProgramsHelpPrints)
{
	const struct {
		const char* page;
		const char* marker;
		const char* exe;
	} case_arr[] = {{"docs/renderer.md", "<!-- help: vortigan-render -->", VORTIGAN_RENDER_EXE},
	                {"docs/editor.md", "<!-- help: vortigan-edit -->", VORTIGAN_EDIT_EXE}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.page);
		std::vector<std::string> lists;
		for (const Block& b : fenced_blocks(read_text(source_dir / c.page))) {
			if (b.before == c.marker) {
				lists.push_back(b.text);
			}
		}
		ASSERT_EQ(1u, lists.size()) << "one block after " << c.marker;
		const Ran r = run_bash(shell_quoted(c.exe) + " --help 2>/dev/null", dir);
		EXPECT_EQ(0, r.code);
		EXPECT_EQ(r.out, lists[0]);
		// A section of the README the help names is a heading there.
		const std::regex section_re("README, section \"([^\"]+)\"");
		for (std::sregex_iterator it(r.out.begin(), r.out.end(), section_re), end; it != end; ++it) {
			EXPECT_TRUE(has_heading(read_text(source_dir / "README.md"), (*it)[1])) << "the help names the README's section " << (*it)[1];
		}
	}
}

// A heading's anchor as the repository's web view makes it: lower case, spaces to hyphens,
// other punctuation dropped; a repeated heading gets -1, -2, ...
std::set<std::string> anchors_of(const std::string& page)
{
	std::set<std::string> anchors;
	std::map<std::string, int> seen;
	for (const std::string& line : lines_of(prose_of(page))) {
		const size_t hashes = line.find_first_not_of('#');
		if (hashes == 0 || hashes == std::string::npos || hashes > 6 || line[hashes] != ' ') {
			continue;
		}
		std::string slug;
		for (const char c : line.substr(hashes + 1)) {
			const unsigned char u = static_cast<unsigned char>(c);
			if (std::isalnum(u) || c == '-' || c == '_') {
				slug += char(std::tolower(u));
			} else if (c == ' ') {
				slug += '-';
			}
		}
		const int n = seen[slug]++;
		anchors.insert(n == 0 ? slug : slug + "-" + std::to_string(n));
	}
	return anchors;
}

TEST(DocsLinks, EveryLinkAnchorAndPathLeadsSomewhere)
{
	std::vector<fs::path> pages = {source_dir / "README.md"};
	for (const auto& e : fs::directory_iterator(source_dir / "docs")) {
		if (e.path().extension() == ".md") {
			pages.push_back(e.path());
		}
	}
	ASSERT_GE(pages.size(), 2u);
	const std::regex link_re(R"(\[[^\]]*\]\(([^)\s]+)\))");
	const std::regex code_re("`([^`]+)`");
	const std::regex path_re(R"((src|tests|tools|scripts|cmake|bench|resources|docs|\.ci)/[A-Za-z0-9_.+/-]*)");
	int links = 0;
	int paths = 0;
	for (const fs::path& page : pages) {
		const std::string prose = prose_of(read_text(page));
		const std::string name = page.lexically_relative(source_dir).string();
		for (std::sregex_iterator it(prose.begin(), prose.end(), link_re), end; it != end; ++it) {
			const std::string target = (*it)[1];
			if (target.find("://") != std::string::npos || target.compare(0, 7, "mailto:") == 0) {
				continue;
			}
			++links;
			const size_t hash = target.find('#');
			const fs::path file = (hash == 0) ? page : (page.parent_path() / target.substr(0, hash)).lexically_normal();
			if (!fs::exists(file)) {
				ADD_FAILURE() << name << ": the link " << target << " leads to no file";
				continue;
			}
			if (hash != std::string::npos) {
				const std::string anchor = target.substr(hash + 1);
				EXPECT_TRUE(anchors_of(read_text(file)).count(anchor)) << name << ": the link " << target << " names no heading of " << file.filename();
			}
		}
		for (std::sregex_iterator it(prose.begin(), prose.end(), code_re), end; it != end; ++it) {
			const std::string code = (*it)[1];
			if (!std::regex_match(code, path_re)) {
				continue;
			}
			++paths;
			EXPECT_TRUE(fs::exists(source_dir / code)) << name << ": `" << code << "` is not in the repository";
		}
	}
	EXPECT_GE(links, 10);
	EXPECT_GE(paths, 10);
}

}  // namespace
