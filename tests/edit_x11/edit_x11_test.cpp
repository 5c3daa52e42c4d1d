// vortigan-edit as a person uses it, on the test's X server: its window, a knob dragged with
// XTest, the window closed, the state it saved rendered by vortigan-render.

#include <algorithm>
#include "effect/gui/GuiConstants.h"
#include "support_x11/XTestSupport.h"
#include "tools/render/AudioFile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);

namespace fs = std::filesystem;

struct Child {
	pid_t pid = -1;
	std::string log_path;
};

// Runs exe with args, standard output and error into log_path; env_display false drops DISPLAY.
Child spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& log_path,
            bool env_display = true)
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
	fs::path dir;
};

TEST_F(EditX11, WithoutADisplayItSaysSoAndFails)
{
	Child c = spawn(VORTIGAN_EDIT_EXE, {"-p", "0"}, p("log.txt"), false);
	EXPECT_EQ(1, wait_for(c, 30));
	EXPECT_NE(read_text(p("log.txt")).find("no display"), std::string::npos) << read_text(p("log.txt"));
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
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "--save-state", p("edited.state"), "--seconds", "40",
	                                       VORTIGAN_DEMO_WAV}, p("edit.txt"));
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
	// The editor reads its pictures when it first opens (slow on a busy machine or under a
	// sanitizer): wait until it has drawn.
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
	Child edit = spawn(VORTIGAN_EDIT_EXE, {"-p", "0", "-m", p("vol.mid"), "--seconds", "2", "--save-state",
	                                       p("midi.state"), VORTIGAN_DEMO_WAV}, p("edit.txt"));
	ASSERT_EQ(0, wait_for(edit, 40)) << read_text(p("edit.txt"));
	Child list = spawn(VORTIGAN_RENDER_EXE, {"--list-params", "--load-state", p("midi.state")}, p("list.txt"));
	ASSERT_EQ(0, wait_for(list, 40)) << read_text(p("list.txt"));
	EXPECT_NE(read_text(p("list.txt")).find("Master Vol               -oo dB"), std::string::npos)
		<< read_text(p("list.txt"));
}

}  // namespace
