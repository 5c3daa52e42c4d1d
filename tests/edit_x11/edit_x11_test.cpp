// vortigan-edit as a person uses it, on the test's X server: its window, a knob dragged with
// XTest, the window closed, the state it saved rendered by vortigan-render.

#include <algorithm>
#include "effect/gui/GuiConstants.h"
#include "support_x11/XTestSupport.h"
#include "support/AutoloadSettings.h"
#include "support/ForegroundSignals.h"
#include "support/KeyTempWatch.h"
#include "support/PrivateHome.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <sndfile.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);
// The programs this test starts inherit it: their logs and key stores stay out of the real home.
::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-edit-x11"));

namespace fs = std::filesystem;

struct Child {
	pid_t pid = -1;
	std::string log_path;
};

// Runs exe with args, standard output and error into log_path; env_display false drops DISPLAY.
// in_child runs in the child before the program starts (limits, another display).
Child spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& log_path,
            bool env_display = true, const std::function<void()>& in_child = {})
{
	Child c;
	c.log_path = log_path;
	c.pid = fork();
	if (c.pid == 0) {
		const int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(fd, STDOUT_FILENO);
		dup2(fd, STDERR_FILENO);
		if (!env_display) {
			unsetenv("DISPLAY");
		}
		test_support::signals_as_from_a_foreground();
		if (in_child) {
			in_child();
		}
		std::vector<std::string> all = {exe};
		all.insert(all.end(), args.begin(), args.end());
		std::vector<char*> argv;
		for (std::string& a : all) {
			argv.push_back(&a[0]);
		}
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	return c;
}

// The exit code; -1 when it did not end within the time (it is killed then).
int wait_for(Child& c, double seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (std::chrono::steady_clock::now() < end) {
		int status = 0;
		if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	::kill(c.pid, SIGKILL);
	waitpid(c.pid, nullptr, 0);
	return -1;
}

std::string read_text(const std::string& path)
{
	std::ifstream f(path);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The top-level window whose name starts with prefix; 0 when none.
Window find_window(Display* d, const std::string& prefix)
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
				if (std::string(name).compare(0, prefix.size(), prefix) == 0) {
					XWindowAttributes attr;
					if (XGetWindowAttributes(d, children[i], &attr) != 0 && attr.map_state == IsViewable) {
						found = children[i];
					}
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

class EditX11 : public ::testing::Test {
protected:
	void SetUp() override
	{
		dir = fs::temp_directory_path() / ("vortigan-edit-" + std::to_string(getpid()));
		fs::remove_all(dir);
		fs::create_directories(dir);
	}
	void TearDown() override { fs::remove_all(dir); }
	std::string p(const std::string& name) const { return (dir / name).string(); }
	// The names in the test's folder (a temporary file left behind shows here).
	std::set<std::string> names() const
	{
		std::set<std::string> list;
		for (const auto& e : fs::directory_iterator(dir)) {
			list.insert(e.path().filename().string());
		}
		return list;
	}
	// Polls the display for the editor's window; 0 when it does not come within 20 s.
	static Window wait_for_window(Display* d)
	{
		Window win = 0;
		for (int i = 0; i < 500 && win == 0; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(40));
			win = find_window(d, "Vortigan");
		}
		return win;
	}
	fs::path dir;
};

TEST_F(EditX11, WithoutADisplayItSaysSoAndFails)
{
	Child c = spawn(VORTIGAN_EDIT_EXE, {"-p", "0"}, p("log.txt"), false);
	EXPECT_EQ(1, wait_for(c, 30));
	EXPECT_NE(read_text(p("log.txt")).find("no display"), std::string::npos) << read_text(p("log.txt"));
}

// --out and --save-state follow the renderer's rules: "-" and a link to a pipe or a device
// are refused before the window opens, and the link stays.
TEST_F(EditX11, OutputsThatAreNotFilesAreRefusedAndKept)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	fs::create_symlink(p("fifo"), p("to_fifo"));
	fs::create_symlink("/dev/null", p("to_null"));
	// The program's streams go to a regular file (log.txt): the names of the streams lead there,
	// and are refused all the same.
	fs::create_symlink("/proc/self/fd/1", p("to_fd1"));
	const struct {
		std::vector<std::string> args;
		const char* message;
	} case_arr[] = {
		{{"--out", "-", VORTIGAN_DEMO_WAV}, "cannot be standard output"},
		{{"--out", p("to_fifo"), VORTIGAN_DEMO_WAV}, "is a link to"},
		{{"--save-state", p("to_null")}, "is a link to"},
		{{"--out", "/dev/stdout", VORTIGAN_DEMO_WAV}, "is a link to \"/proc/self/fd/1\""},
		{{"--out", p("to_fd1"), VORTIGAN_DEMO_WAV}, "is a link to \"/proc/self/fd/1\""},
		{{"--save-state", "/dev/stderr"}, "is a link to \"/proc/self/fd/2\""},
		{{"--save-state", "/dev/fd/1"}, "is a link to"},
	};
	for (const auto& c : case_arr) {
		Child child = spawn(VORTIGAN_EDIT_EXE, c.args, p("log.txt"), false);
		EXPECT_EQ(1, wait_for(child, 30));
		const std::string log = read_text(p("log.txt"));
		EXPECT_NE(log.find(c.message), std::string::npos) << log;
		EXPECT_EQ(log.find('\n'), log.size() - 1) << "only the message reached the stream: " << log;
		EXPECT_TRUE(fs::is_symlink(p("to_fifo")));
		EXPECT_TRUE(fs::is_symlink(p("to_null")));
		EXPECT_TRUE(fs::is_symlink(p("to_fd1")));
		EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
		EXPECT_TRUE(fs::is_symlink("/dev/stderr"));
	}
}

// Master Vol (parameter 3) dragged down on the editor: the saved state renders more quietly
// than the factory program it started from.
TEST_F(EditX11, AKnobDraggedOnTheWindowChangesTheSavedState)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
	Display* d = display.get();
	ASSERT_NE(nullptr, d);
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--save-state", p("edited.state"), "--seconds", "40", VORTIGAN_DEMO_WAV}, p("edit.txt"));
	Window win = 0;
	for (int i = 0; i < 500 && win == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(40));
		win = find_window(d, "Vortigan");
	}
	ASSERT_NE(0u, win) << read_text(p("edit.txt"));
	int wx = 0;
	int wy = 0;
	Window child = 0;
	XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
	// The window may show before the editor has drawn into it (slow on a busy machine or under
	// a sanitizer): wait until it has.
	const auto drawn = [](const test_x11::Image& img) {
		return std::any_of(img.rgba.begin(), img.rgba.end(), [](auto c) { return uint8_t(c) != 0xFF; });
	};
	test_x11::Image before = test_x11::capture_window(win);
	for (int i = 0; i < 200 && !drawn(before); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		before = test_x11::capture_window(win);
	}
	ASSERT_TRUE(drawn(before)) << "the editor never drew its window";

	// Master Vol's knob, a box of 22 x 21 at its place, the control tree standing at (-8, -9):
	// only its own pixels tell whether it turned, as the playing audio keeps redrawing the
	// output meter just above it.
	const reviru::Coord2D knob_org = reviru::Coord2D(707, 122) + reviru::Coord2D(-8, -9);
	const auto knob_pixels = [&](const test_x11::Image& img) {
		std::vector<unsigned char> px;
		for (int y = knob_org.y; y < knob_org.y + 21 && y < img.height; ++y) {
			const unsigned char* row = img.at(knob_org.x, y);
			px.insert(px.end(), row, row + 22 * 4);
		}
		return px;
	};
	// The knob as it stays: the same on a few captures in a row (a ring fading in or out
	// shows as a change).
	const auto steady_knob = [&](test_x11::Image& img) {
		std::vector<unsigned char> last = knob_pixels(img);
		int same = 0;
		for (int i = 0; i < 200 && same < 3; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			img = test_x11::capture_window(win);
			std::vector<unsigned char> now = knob_pixels(img);
			same = (now == last) ? same + 1 : 0;
			last = std::move(now);
		}
		return last;
	};
	const std::vector<unsigned char> knob_before = steady_knob(before);
	ASSERT_FALSE(knob_before.empty());
	EXPECT_TRUE(test_x11::save_png(before, test_x11::output_path("vortigan-edit-window.png")));

	const reviru::Coord2D knob = GuiConstants::get_param_ctrl_pos(3) + reviru::Coord2D(-8 + 9, -9 + 9);
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	mouse.drag(wx + knob.x, wy + knob.y, wx + knob.x, wy + knob.y + 150, 30);
	test_x11::Image after = test_x11::capture_window(win);
	std::vector<unsigned char> knob_after = knob_pixels(after);
	for (int i = 0; i < 100 && knob_after == knob_before; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		after = test_x11::capture_window(win);
		knob_after = knob_pixels(after);
	}
	knob_after = steady_knob(after);
	EXPECT_TRUE(test_x11::save_png(after, test_x11::output_path("vortigan-edit-window-dragged.png")));
	EXPECT_NE(knob_before, knob_after) << "the knob did not move on screen";

	// The window's close box, as a window manager sends it.
	XEvent ev = {};
	ev.xclient.type = ClientMessage;
	ev.xclient.window = win;
	ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
	ev.xclient.data.l[1] = CurrentTime;
	XSendEvent(d, win, False, NoEventMask, &ev);
	XFlush(d);
	ASSERT_EQ(0, wait_for(edit, 40)) << read_text(p("edit.txt"));
	display.reset();
	ASSERT_TRUE(fs::exists(p("edited.state"))) << read_text(p("edit.txt"));

	Child a = spawn(VORTIGAN_RENDER_EXE, {"-q", "--load-state", p("edited.state"), VORTIGAN_DEMO_WAV, p("a.wav")},
	                p("a.txt"));
	Child b = spawn(VORTIGAN_RENDER_EXE, {"-q", "-p", "0", VORTIGAN_DEMO_WAV, p("b.wav")}, p("b.txt"));
	ASSERT_EQ(0, wait_for(a, 50)) << read_text(p("a.txt"));
	ASSERT_EQ(0, wait_for(b, 50)) << read_text(p("b.txt"));
	render::AudioData da;
	render::AudioData db;
	ASSERT_EQ("", render::read_audio_file(da, p("a.wav")));
	ASSERT_EQ("", render::read_audio_file(db, p("b.wav")));
	ASSERT_EQ(da._chn.size(), db._chn.size());
	double ea = 0;
	double eb = 0;
	for (size_t c = 0; c < da._chn.size(); ++c) {
		for (float s : da._chn[c]) ea += double(s) * s;
		for (float s : db._chn[c]) eb += double(s) * s;
	}
	EXPECT_NE(da._chn, db._chn);
	EXPECT_LT(ea, eb) << "the volume went down";
}

}  // namespace

namespace {

// A MIDI file plays into the instance while the editor is open: an NRPN turns Master Vol
// (parameter 3) all the way down at 0.25 s, and the state saved at the end holds it.
TEST_F(EditX11, AMidiFileMovesItsParameterAndTheStateKeepsIt)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	const std::vector<unsigned char> track = {0x81, 0x70, 0xB0, 99, 0, 0x00, 0xB0, 98, 3, 0x00, 0xB0, 6, 0,
	                                          0x00, 0xB0, 38, 0, 0x00, 0xFF, 0x2F, 0x00};
	std::vector<unsigned char> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
	                                  'M', 'T', 'r', 'k', 0, 0, 0, (unsigned char)track.size()};
	smf.insert(smf.end(), track.begin(), track.end());
	{
		std::ofstream f(p("vol.mid"), std::ios::binary);
		f.write(reinterpret_cast<const char*>(smf.data()), std::streamsize(smf.size()));
	}
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "-m", p("vol.mid"), "--seconds", "2", "--save-state", p("midi.state"), VORTIGAN_DEMO_WAV}, p("edit.txt"));
	ASSERT_EQ(0, wait_for(edit, 40)) << read_text(p("edit.txt"));
	Child list = spawn(VORTIGAN_RENDER_EXE, {"--list-params", "--load-state", p("midi.state")}, p("list.txt"));
	ASSERT_EQ(0, wait_for(list, 40)) << read_text(p("list.txt"));
	EXPECT_NE(read_text(p("list.txt")).find("Master Vol               -oo dB"), std::string::npos)
		<< read_text(p("list.txt"));
}

// --out beyond full scale (Master Vol raised) says once, when the session ends, how many samples
// the integer file clipped: there, those at either end of the 24-bit range (an unclipped sample
// lands exactly on one only by a chance of about one in 2^23 near full scale).
TEST_F(EditX11, AnOutputThatClipsSaysHowManySamples)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--set", "Master Vol=+12 dB", "--seconds", "2", "--out", p("loud.wav"), VORTIGAN_DEMO_WAV}, p("edit.txt"));
	ASSERT_EQ(0, wait_for(edit, 40)) << read_text(p("edit.txt"));
	SF_INFO info{};
	SNDFILE* f = sf_open(p("loud.wav").c_str(), SFM_READ, &info);
	ASSERT_NE(nullptr, f) << read_text(p("edit.txt"));
	ASSERT_EQ(SF_FORMAT_WAV | SF_FORMAT_PCM_24, info.format);
	std::vector<int32_t> spl(size_t(info.frames) * size_t(info.channels));
	ASSERT_EQ(info.frames, sf_readf_int(f, spl.data(), info.frames));
	sf_close(f);
	int64_t at_ends = 0;
	for (const int32_t x : spl) {
		at_ends += (x >> 8 == (1 << 23) - 1 || x >> 8 == -(1 << 23)) ? 1 : 0;
	}
	ASSERT_GT(at_ends, 0);
	const std::string want = "vortigan-edit: warning: the output file \"" + p("loud.wav") + "\" is clipped: "
	                         + std::to_string(at_ends) + " of its " + std::to_string(spl.size())
	                         + " samples reached full scale and were cut there; lower Master Vol or the input's level\n";
	const std::string log = read_text(p("edit.txt"));
	EXPECT_NE(log.find(want), std::string::npos) << log;
	EXPECT_EQ(log.find("clipped"), log.rfind("clipped")) << log;
}

}  // namespace

namespace {

// An input through a pipe plays in a loop as its file does: each turn starts again from the file
// the stream was copied into, since the stream itself cannot be read twice. The output holds every
// turn.
TEST_F(EditX11, APipedInputPlaysInALoopAsItsFileDoes)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, VORTIGAN_DEMO_WAV), "");
	for (std::vector<float>& chn : demo._chn) {
		chn.resize(size_t(demo._sample_rate) / 4);
	}
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("quarter.wav")), "");
	const std::string in_path = p("quarter.wav");
	// The child's standard input is a pipe that a process of its own fills with the file, as
	// "cat quarter.wav |" does.
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--seconds", "2", "--out", p("loop.wav"), "-"}, p("edit.txt"), true, [in_path]() {
		int fds[2];
		if (::pipe(fds) != 0) {
			_exit(126);
		}
		if (fork() == 0) {
			::close(fds[0]);
			std::ifstream in(in_path, std::ios::binary);
			const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			for (size_t done = 0; done < bytes.size();) {
				const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
				if (n <= 0) {
					break;
				}
				done += size_t(n);
			}
			_exit(0);
		}
		::dup2(fds[0], STDIN_FILENO);
		::close(fds[0]);
		::close(fds[1]);
	});
	ASSERT_EQ(0, wait_for(edit, 40)) << read_text(p("edit.txt"));
	render::AudioData out;
	ASSERT_EQ(render::read_audio_file(out, p("loop.wav")), "") << read_text(p("edit.txt"));
	// Two seconds of quarter-second turns.
	EXPECT_GE(out.get_nbr_frames(), 6 * int64_t(demo.get_nbr_frames())) << read_text(p("edit.txt"));
	EXPECT_EQ(read_text(p("edit.txt")).find("cannot"), std::string::npos) << read_text(p("edit.txt"));
}

// The display goes away under the editor (the X server ends, or xkill kills the editor's
// connection): the session ends as closing the window ends it (the state saved, the audio
// written so far completed), then the program says why and fails. A broken pipe on the way
// does not end it sooner.
TEST_F(EditX11, WhenTheDisplayGoesAwayTheSessionEndsAsByClosingTheWindow)
{
	for (const bool kill_server : {true, false}) {
		SCOPED_TRACE(kill_server ? "the server ends" : "the connection is killed");
		fs::remove_all(dir);
		fs::create_directories(dir);
		test_x11::PrivateServer server;
		if (!server.ok()) {
			GTEST_SKIP() << server.why();
		}
		const std::string display_name = server.name();
		Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--save-state", p("lost.state"), "--out", p("lost.wav"), "--seconds", "60", VORTIGAN_DEMO_WAV}, p("edit.txt"), true,
		                   [display_name]() { setenv("DISPLAY", display_name.c_str(), 1); });
		// Our own connection goes before the server: Xlib would end this program with it.
		std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(display_name.c_str()), &XCloseDisplay);
		ASSERT_NE(nullptr, display.get());
		const Window win = wait_for_window(display.get());
		ASSERT_NE(0u, win) << read_text(p("edit.txt"));
		// Some audio written to the output's temporary file.
		const auto written = [&]() {
			for (const std::string& n : names()) {
				if (n.compare(0, 9, ".lost.wav") == 0 && fs::file_size(dir / n) > 100000) {
					return true;
				}
			}
			return false;
		};
		for (int i = 0; i < 1000 && !written(); ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		ASSERT_TRUE(written()) << read_text(p("edit.txt"));
		// A write on the connection after the server dropped it raises SIGPIPE in the editor
		// (whether a write or a read meets the loss first is a matter of timing): it must not
		// end the program before the state is saved.
		::kill(edit.pid, SIGPIPE);
		if (kill_server) {
			display.reset();
			server.kill();
		} else {
			XKillClient(display.get(), win);
			XSync(display.get(), False);
		}
		const int rc = wait_for(edit, 30);
		const std::string out = read_text(p("edit.txt"));
		EXPECT_NE(0, rc) << out;
		EXPECT_NE(-1, rc) << "still running or killed by a signal\n"
						  << out;
		EXPECT_NE(out.find("connection to the display was lost"), std::string::npos) << out;
		EXPECT_TRUE(fs::exists(p("lost.state"))) << out;
		EXPECT_EQ((std::set<std::string>{"edit.txt", "lost.state", "lost.wav"}), names()) << out;
		render::AudioData data;
		EXPECT_EQ("", render::read_audio_file(data, p("lost.wav")));
		EXPECT_FALSE(data._chn.empty() || data._chn[0].empty());
	}
}

// Another client destroys the editor's window (XDestroyWindow on its own connection): the
// session ends as when the window is closed.
TEST_F(EditX11, AWindowDestroyedByAnotherClientEndsTheSession)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
	Display* d = display.get();
	ASSERT_NE(nullptr, d);
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--save-state", p("destroyed.state"), "--seconds", "60"},
	                   p("edit.txt"));
	const Window win = wait_for_window(d);
	ASSERT_NE(0u, win) << read_text(p("edit.txt"));
	XDestroyWindow(d, win);
	XSync(d, False);
	EXPECT_EQ(0, wait_for(edit, 30)) << read_text(p("edit.txt"));
	EXPECT_TRUE(fs::exists(p("destroyed.state"))) << read_text(p("edit.txt"));
}

// With the editor's Setup > Autoload on, the effect starts without a settings file it cannot
// take (here a damaged one): the session says why, in the line a render gives, and goes on.
TEST_F(EditX11, ASettingsFileAutoloadCannotTakeIsNamed)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	const std::string home = p("home");
	fs::create_directories(home);
	test_support::write_damaged_settings_file(p("damaged.cfg.txt"));
	ASSERT_TRUE(test_support::set_autoload(home, "1", p("damaged.cfg.txt")));
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--seconds", "2", VORTIGAN_DEMO_WAV}, p("edit.txt"), true,
	                   [home]() { ::setenv("VORTIGAN_HOME", home.c_str(), 1); });
	ASSERT_EQ(0, wait_for(edit, 40)) << read_text(p("edit.txt"));
	const std::string out = read_text(p("edit.txt"));
	const std::string line = "Setup > Autoload is on, but its MIDI settings were not taken: settings file \"" + p("damaged.cfg.txt")
	                         + "\" is damaged or not Vortigan's (code -2044); the session goes on without them.\n";
	const size_t at = out.find(line);
	ASSERT_NE(std::string::npos, at) << out;
	EXPECT_TRUE(at == 0 || out[at - 1] == '\n') << out;
	EXPECT_EQ(std::string::npos, out.find(line, at + 1)) << out;
	EXPECT_NE(std::string::npos, out.find("Editing \"")) << out;
}

// The output cannot be written on (here the file-size limit, as a full disk would): the state
// is saved all the same, the unfinished output removed, and the program says why and fails; of
// the clipping of an output that is not written (Master Vol raised) it says nothing.
TEST_F(EditX11, AnOutputWriteErrorStillSavesTheState)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--set", "Master Vol=+12 dB", "--save-state", p("kept.state"), "--out", p("full.wav"), "--seconds", "30", VORTIGAN_DEMO_WAV}, p("edit.txt"), true, []() {
		// About a second of the demo's audio; the state is far smaller.
		const rlimit lim = {256 * 1024, 256 * 1024};
		setrlimit(RLIMIT_FSIZE, &lim);
	});
	const int rc = wait_for(edit, 25);
	const std::string out = read_text(p("edit.txt"));
	EXPECT_EQ(1, rc) << out;
	EXPECT_NE(out.find("full.wav"), std::string::npos) << out;
	EXPECT_NE(out.find("State saved"), std::string::npos) << out;
	EXPECT_EQ(out.find("clipped"), std::string::npos) << out;
	EXPECT_EQ((std::set<std::string>{"edit.txt", "kept.state"}), names()) << out;
	Child list = spawn(VORTIGAN_RENDER_EXE, {"--list-params", "--load-state", p("kept.state")}, p("list.txt"));
	EXPECT_EQ(0, wait_for(list, 40)) << read_text(p("list.txt"));
}

}  // namespace

namespace {

// A signal ends the session as closing the window does (the state saved, the output completed,
// no temporary file left), SIGQUIT too; a signal the caller ignores (SIGHUP under nohup) stays
// ignored and the session runs its time. The output's name sets its format.
TEST_F(EditX11, SignalsEndTheSessionAsClosingTheWindowDoes)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
	ASSERT_NE(nullptr, display.get());
	const struct {
		int sig;
		bool ignored;
		const char* seconds;
	} case_arr[] = {{SIGQUIT, false, "60"}, {SIGTERM, false, "60"}, {SIGHUP, true, "3"}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(strsignal(c.sig) + std::string(c.ignored ? " ignored" : ""));
		fs::remove_all(dir);
		fs::create_directories(dir);
		const auto t0 = std::chrono::steady_clock::now();
		Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--save-state", p("sig.state"), "--out", p("sig.flac"), "--seconds", c.seconds, VORTIGAN_DEMO_WAV}, p("edit.txt"), true, [c]() {
			const rlimit no_core = {0, 0};
			setrlimit(RLIMIT_CORE, &no_core);
			signal(c.sig, c.ignored ? SIG_IGN : SIG_DFL);
		});
		const Window win = wait_for_window(display.get());
		ASSERT_NE(0u, win) << read_text(p("edit.txt"));
		::kill(edit.pid, c.sig);
		const int rc = wait_for(edit, 30);
		const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
		const std::string out = read_text(p("edit.txt"));
		EXPECT_EQ(0, rc) << out;
		EXPECT_NE(out.find("State saved"), std::string::npos) << out;
		EXPECT_EQ((std::set<std::string>{"edit.txt", "sig.state", "sig.flac"}), names()) << out;
		SF_INFO info{};
		SNDFILE* f = sf_open(p("sig.flac").c_str(), SFM_READ, &info);
		ASSERT_NE(nullptr, f) << out;
		sf_close(f);
		EXPECT_EQ(SF_FORMAT_FLAC, info.format & SF_FORMAT_TYPEMASK);
		if (c.ignored) {
			EXPECT_GE(secs, 3.0) << out;
		} else {
			EXPECT_LT(secs, 40.0) << out;
		}
	}
}

}  // namespace

namespace {

// A signal the moment the key store writes a key while the editor starts (the program's own copy
// of the effect sets keys, then the plug-in bundle's) ends the session as closing the window
// does: the set ends first, and no temporary of the key store stays in any key folder.
class EditKeySetSignal : public EditX11, public ::testing::WithParamInterface<int> {
protected:
	// A fresh home with these folders in its Preferences; returns the Preferences.
	std::string fresh_home(const std::string& name, const std::vector<fs::path>& folders)
	{
		return test_support::KeyTempWatch::fresh_prefs(dir / name, folders);
	}
	Child edit_in(const std::string& prefs, const char* seconds)
	{
		const std::string home = fs::path(prefs).parent_path().string();
		return spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--seconds", seconds}, p("edit.txt"), true,
		             [home]() { ::setenv("VORTIGAN_HOME", home.c_str(), 1); });
	}
};

TEST_P(EditKeySetSignal, NoKeyTemporaryStays)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	const int sig = GetParam();
	// The key folders a start makes, made before each later start, so that every temporary it
	// makes is seen; and how many it makes.
	const std::string first = fresh_home("home0", {});
	Child c = edit_in(first, "0.2");
	ASSERT_EQ(0, wait_for(c, 30)) << read_text(p("edit.txt"));
	const std::vector<fs::path> folders = test_support::KeyTempWatch::folders_under(first);
	const std::string count_prefs = fresh_home("count", folders);
	int count_rc = -1;
	const size_t total = test_support::KeyTempWatch::count_during(count_prefs, [&] {
		c = edit_in(count_prefs, "0.2");
		count_rc = wait_for(c, 30);
	});
	ASSERT_EQ(0, count_rc) << read_text(p("edit.txt"));
	ASSERT_GE(total, 2u);
	for (size_t k = 1; k <= total; ++k) {
		SCOPED_TRACE("temporary " + std::to_string(k) + " of " + std::to_string(total));
		const std::string prefs = fresh_home("home" + std::to_string(k), folders);
		test_support::KeyTempWatch watch(prefs);
		ASSERT_TRUE(watch.ok());
		const auto t0 = std::chrono::steady_clock::now();
		c = edit_in(prefs, "40");
		const bool made = watch.wait_for(k, 30000);
		::kill(c.pid, made ? sig : SIGKILL);
		const int rc = wait_for(c, 30);
		const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
		ASSERT_TRUE(made) << read_text(p("edit.txt"));
		EXPECT_EQ(0, rc) << read_text(p("edit.txt"));
		EXPECT_LT(secs, 35.0);
		EXPECT_EQ(std::vector<std::string>(), test_support::KeyTempWatch::left_under(prefs));
	}
}

INSTANTIATE_TEST_SUITE_P(Signals, EditKeySetSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "TERM" : "INT"); });

}  // namespace

namespace {

// Waits until the editor has drawn its window, then chooses an entry of its Setup menu (by
// default Save..., the ninth; About... is the first; none, the menu left open, when entry is
// negative): false when the menu does not show.
bool choose_setup_save(Display* d, Window win, int entry = 8)
{
	int wx = 0;
	int wy = 0;
	Window child = 0;
	XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
	test_x11::Image img = test_x11::capture_window(win);
	const auto blank = [](const test_x11::Image& i) {
		return std::all_of(i.rgba.begin(), i.rgba.end(), [](auto c) { return uint8_t(c) == 0xFF; });
	};
	for (int i = 0; i < 200 && blank(img); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		img = test_x11::capture_window(win);
	}
	test_x11::Driver mouse;
	const reviru::Coord2D setup =
		GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_SETUP) + reviru::Coord2D(-8 + 6, -9 + 6);
	mouse.click(wx + setup.x, wy + setup.y);
	Window menu = 0;
	for (int i = 0; i < 500 && menu == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		menu = find_window(d, "menu");
	}
	if (menu == 0) {
		return false;
	}
	int mx = 0;
	int my = 0;
	if (entry < 0) {
		return true;
	}
	XTranslateCoordinates(d, menu, DefaultRootWindow(d), 0, 0, &mx, &my, &child);
	// "Save..." is the menu's ninth entry (About, the web title and its four entries, the
	// Settings title, Load...), each 18 pixels high below a 4-pixel margin.
	mouse.click(mx + 40, my + 4 + entry * 18 + 9);
	return true;
}

// The window's close box, as a window manager sends it.
void close_window(Display* d, Window win)
{
	XEvent ev = {};
	ev.xclient.type = ClientMessage;
	ev.xclient.window = win;
	ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
	ev.xclient.data.l[1] = CurrentTime;
	XSendEvent(d, win, False, NoEventMask, &ev);
	XFlush(d);
}

// Runs its function at the end of the scope (a failed test leaves no program behind).
struct AtExit {
	std::function<void()> f;
	~AtExit() { f(); }
};

// Setup > Save... on the editor opens the save dialog of a fake zenity first on PATH: it is
// asked for the settings file with its title, filter and suggested name (not to confirm a
// replacement: the editor asks that itself), the audio goes on playing while it is open, and
// the file it answers is written.
TEST_F(EditX11, SettingsSaveAsksZenityWhileTheAudioPlays)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	fs::create_directories(dir / "bin");
	ASSERT_EQ(0, ::mkfifo(p("answer").c_str(), 0600));
	{
		std::ofstream f(p("bin/zenity"));
		f << "#!/bin/sh\n"
		  << "printf '%s\\0' \"$@\" > '" << p("args") << "'\n"
		  << "read -r answer < '" << p("answer") << "'\n"
		  << "printf '%s\\n' \"$answer\"\n";
	}
	::chmod(p("bin/zenity").c_str(), 0755);
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
	Display* d = display.get();
	ASSERT_NE(nullptr, d);
	const std::string bin = p("bin");
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--out", p("out.wav"), "--seconds", "50", VORTIGAN_DEMO_WAV},
	                   p("edit.txt"), true, [bin]() {
						   const char* path = std::getenv("PATH");
						   setenv("PATH", (bin + ":" + (path != nullptr ? path : "")).c_str(), 1);
					   });
	bool ended = false;
	const AtExit end_all{[&]() {
		if (!ended) {
			::kill(edit.pid, SIGKILL);
			waitpid(edit.pid, nullptr, 0);
		}
		// A dialog program still waiting for its answer gets one.
		const int fd = ::open(p("answer").c_str(), O_RDWR | O_NONBLOCK);
		if (fd >= 0) {
			(void)!::write(fd, "\n", 1);
			::close(fd);
		}
	}};
	const Window win = wait_for_window(d);
	ASSERT_NE(0u, win) << read_text(p("edit.txt"));
	ASSERT_TRUE(choose_setup_save(d, win)) << read_text(p("edit.txt"));

	// The dialog program, asked as the settings' save dialog asks.
	const auto asked = [&]() { return fs::exists(p("args")); };
	for (int i = 0; i < 1000 && !asked(); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	ASSERT_TRUE(asked()) << read_text(p("edit.txt"));
	std::string args = read_text(p("args"));
	for (int i = 0; i < 100 && (args.empty() || args.back() != '\0'); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		args = read_text(p("args"));
	}
	const std::string home = std::getenv("VORTIGAN_HOME");
	const std::vector<std::string> expected = {"--file-selection",
	                                           "--title=Save Setting File",
	                                           "--save",
	                                           "--filename=" + home + "/Documents/untitled.cfg.txt",
	                                           "--file-filter=Quarnel plug-in setting file (*.cfg.txt) | *.cfg.txt"};
	std::string expected_args;
	for (const std::string& a : expected) {
		expected_args += a + '\0';
	}
	EXPECT_EQ(expected_args, args);

	// The audio goes on while the dialog is open: the output grows by a second's worth.
	const auto out_size = [&]() {
		uintmax_t size = 0;
		for (const auto& e : fs::directory_iterator(dir)) {
			if (e.path().filename().string().compare(0, 8, ".out.wav") == 0) {
				size = fs::file_size(e.path());
			}
		}
		return size;
	};
	const uintmax_t size0 = out_size();
	const uintmax_t second = 44100 * 2 * 2;
	for (int i = 0; i < 1000 && out_size() < size0 + second; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_GE(out_size(), size0 + second) << "the audio stopped while the dialog was open";

	// The answer: the settings are written there.
	{
		std::ofstream answer(p("answer"));
		answer << p("mine.cfg.txt") << "\n";
	}
	for (int i = 0; i < 1000 && !fs::exists(p("mine.cfg.txt")); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_TRUE(fs::exists(p("mine.cfg.txt"))) << read_text(p("edit.txt"));

	close_window(d, win);
	EXPECT_EQ(0, wait_for(edit, 20)) << read_text(p("edit.txt"));
	ended = true;
	// Without --save-state the person is told at the start that the edits are not kept, and how
	// to keep them.
	EXPECT_NE(read_text(p("edit.txt"))
	              .find("Close the window to end; your changes will not be kept (to keep them, start with "
	                    "--save-state FILE)."),
	          std::string::npos)
		<< read_text(p("edit.txt"));
}

// Neither zenity nor kdialog on PATH: Setup > Save... shows the prompt window over the editor,
// with the suggested path; the name typed over it and Return save the settings there.
TEST_F(EditX11, WithNeitherProgramThePromptWindowAsks)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	fs::create_directories(dir / "bin");
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
	Display* d = display.get();
	ASSERT_NE(nullptr, d);
	const std::string bin = p("bin");
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--seconds", "50", VORTIGAN_DEMO_WAV}, p("edit.txt"), true,
	                   [bin]() { setenv("PATH", bin.c_str(), 1); });
	bool ended = false;
	const AtExit end_all{[&]() {
		if (!ended) {
			::kill(edit.pid, SIGKILL);
			waitpid(edit.pid, nullptr, 0);
		}
	}};
	const Window win = wait_for_window(d);
	ASSERT_NE(0u, win) << read_text(p("edit.txt"));
	ASSERT_TRUE(choose_setup_save(d, win)) << read_text(p("edit.txt"));
	Window prompt = 0;
	for (int i = 0; i < 500 && prompt == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		prompt = find_window(d, "Save Setting File");
	}
	ASSERT_NE(0u, prompt) << read_text(p("edit.txt"));
	// The prompt over the editor, once drawn (its OK button's blue shows).
	XWindowAttributes attr;
	XGetWindowAttributes(d, win, &attr);
	int wx = 0;
	int wy = 0;
	Window child = 0;
	XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
	for (int i = 0; i < 250; ++i) {
		const test_x11::Image img = test_x11::capture_window(prompt);
		if (img.width > 500 && img.height > 100 && img.at(474, 94)[2] > 200 && img.at(474, 94)[0] < 100) {
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_TRUE(test_x11::save_png(test_x11::capture_screen(wx, wy, attr.width, attr.height),
	                               test_x11::output_path("vortigan-edit-prompt.png")));
	test_x11::Driver keys;
	keys.tap(XK_End);  // the suggestion opens selected: keep its folder
	for (size_t i = 0; i < std::string("untitled.cfg.txt").size(); ++i) {
		keys.tap(XK_BackSpace);
	}
	keys.type("typed.cfg.txt");
	keys.tap(XK_Return);
	const std::string saved = std::string(std::getenv("VORTIGAN_HOME")) + "/Documents/typed.cfg.txt";
	for (int i = 0; i < 1000 && !fs::exists(saved); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_TRUE(fs::exists(saved)) << read_text(p("edit.txt"));
	if (!fs::exists(saved)) {
		keys.tap(XK_Escape);  // the window closes only once the prompt is gone
	}
	fs::remove(saved);
	close_window(d, win);
	EXPECT_EQ(0, wait_for(edit, 20)) << read_text(p("edit.txt"));
	ended = true;
}

}  // namespace

namespace {

// True while a process of that number lives (a zombie counts as ended).
bool process_alive(pid_t pid)
{
	std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
	std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	const size_t paren = stat.rfind(')');
	return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// What ends the session while the editor waits for a dialog.
enum class Ender { SECONDS,
	               TERM_SIGNAL,
	               CLOSE_BOX };

const char* ender_name(Ender e)
{
	return e == Ender::SECONDS ? "--seconds" : e == Ender::TERM_SIGNAL ? "SIGTERM"
	                                                                   : "the close box";
}

// What the editor waits for.
enum class Wait { PROGRAM,
	              PROMPT,
	              MESSAGE_BOX,
	              MENU };

const char* wait_name(Wait w)
{
	return w == Wait::PROGRAM       ? "a dialog program that never ends"
	       : w == Wait::PROMPT      ? "the prompt window"
	       : w == Wait::MESSAGE_BOX ? "the About box"
	                                : "the Setup menu left open";
}

// The editor opens a dialog through its Setup menu, which nobody answers, and the session is
// ended by ender: it ends in time as closing the window does (state saved, output written), the
// dialog cancelled; a dialog program (a script that ignores SIGTERM and has a child that does
// too) is gone with all it started.
class EndWhileWaiting : public EditX11 {
protected:
	void run_case(Wait what, Ender ender)
	{
		SCOPED_TRACE(std::string(wait_name(what)) + ", ended by " + ender_name(ender));
		fs::remove_all(dir);
		fs::create_directories(dir / "bin");
		if (what == Wait::PROGRAM) {
			std::ofstream f(p("bin/zenity"));
			f << "#!/bin/sh\n"
			  << "PATH=/usr/bin:/bin\n"
			  << "trap '' TERM\n"
			  << "sleep 300 &\n"
			  << "echo \"$$ $!\" > '" << p("pids.tmp") << "'\n"
			  << "mv '" << p("pids.tmp") << "' '" << p("pids") << "'\n"
			  << "wait\n";
			f.close();
			::chmod(p("bin/zenity").c_str(), 0755);
		}
		std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
		Display* d = display.get();
		ASSERT_NE(nullptr, d);
		const std::string bin = p("bin");
		// The --seconds case ends by itself; it is long enough for the dialog to come up first.
		const double seconds = ender == Ender::SECONDS ? 12 : 60;
		const auto t0 = std::chrono::steady_clock::now();
		Child edit = spawn(VORTIGAN_EDIT_EXE,
		                   {"-p", "0", "--save-state", p("kept.state"), "--out", p("kept.wav"), "--seconds",
		                    std::to_string(int(seconds)), VORTIGAN_DEMO_WAV},
		                   p("edit.txt"), true, [bin]() { setenv("PATH", bin.c_str(), 1); });
		std::vector<pid_t> dialog_pids;
		bool ended = false;
		const AtExit end_all{[&]() {
			if (!ended) {
				::kill(edit.pid, SIGKILL);
				waitpid(edit.pid, nullptr, 0);
			}
			for (const pid_t pid : dialog_pids) {
				::kill(pid, SIGKILL);
			}
		}};
		const Window win = wait_for_window(d);
		ASSERT_NE(0u, win) << read_text(p("edit.txt"));
		const int entry = what == Wait::MESSAGE_BOX ? 0 : what == Wait::MENU ? -1
		                                                                     : 8;
		ASSERT_TRUE(choose_setup_save(d, win, entry)) << read_text(p("edit.txt"));
		// The dialog is up.
		const auto up = [&]() {
			if (what == Wait::PROGRAM) {
				return fs::exists(p("pids"));
			}
			if (what == Wait::MENU) {
				return find_window(d, "menu") != 0;
			}
			return find_window(d, what == Wait::PROMPT ? "Save Setting File" : "About...") != 0;
		};
		for (int i = 0; i < 1000 && !up(); ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		ASSERT_TRUE(up()) << read_text(p("edit.txt"));
		if (what == Wait::PROGRAM) {
			std::istringstream pids(read_text(p("pids")));
			pid_t pid = 0;
			while (pids >> pid) {
				dialog_pids.push_back(pid);
			}
			ASSERT_EQ(2u, dialog_pids.size());
		}
		int status = 0;
		ASSERT_EQ(0, waitpid(edit.pid, &status, WNOHANG)) << "the session ended before the dialog was up";
		switch (ender) {
		case Ender::SECONDS: break;
		case Ender::TERM_SIGNAL: ::kill(edit.pid, SIGTERM); break;
		case Ender::CLOSE_BOX: close_window(d, win); break;
		}
		const int rc = wait_for(edit, 30);
		ended = true;
		const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
		const std::string out = read_text(p("edit.txt"));
		EXPECT_EQ(0, rc) << out;
		EXPECT_LT(secs, ender == Ender::SECONDS ? seconds + 10 : 40) << out;
		EXPECT_NE(out.find("State saved"), std::string::npos) << out;
		EXPECT_NE(out.find("Close the window to end and save the state."), std::string::npos) << out;
		EXPECT_TRUE(fs::exists(p("kept.state"))) << out;
		render::AudioData data;
		EXPECT_EQ("", render::read_audio_file(data, p("kept.wav"))) << out;
		// Nothing of the dialog program is left.
		for (const pid_t pid : dialog_pids) {
			for (int i = 0; i < 250 && process_alive(pid); ++i) {
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			EXPECT_FALSE(process_alive(pid)) << "process " << pid << " of the dialog program is left";
		}
	}
};

TEST_F(EndWhileWaiting, ADialogProgramThatNeverEndsDoesNotHoldTheSession)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	for (const Ender ender : {Ender::SECONDS, Ender::TERM_SIGNAL, Ender::CLOSE_BOX}) {
		run_case(Wait::PROGRAM, ender);
	}
}

TEST_F(EndWhileWaiting, NeitherDoesThePromptWindowNorAMessageBox)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	for (const Wait what : {Wait::PROMPT, Wait::MESSAGE_BOX}) {
		for (const Ender ender : {Ender::TERM_SIGNAL, Ender::CLOSE_BOX}) {
			run_case(what, ender);
		}
	}
}

// An open pop-up menu holds the pointer and the keyboard: it is dismissed when the session ends.
TEST_F(EndWhileWaiting, NorAnOpenMenu)
{
	if (!test_x11::display_available()) {
		GTEST_SKIP() << test_x11::why_unavailable();
	}
	for (const Ender ender : {Ender::TERM_SIGNAL, Ender::CLOSE_BOX}) {
		run_case(Wait::MENU, ender);
	}
}

}  // namespace
