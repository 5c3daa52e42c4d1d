// vortigan-edit under a reparenting window manager (twm, on an Xvfb of the test's own): the
// pop-up menus and the About box stay above the editor's frame, whatever raises the editor, and
// the editor's display goes on once they are gone.

#include "effect/gui/GuiConstants.h"
#include "support_x11/XTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs exe with args on the display, its output into log_path; env: more variables (NAME=value).
pid_t start_program(const std::vector<std::string>& args, const std::string& display, const std::string& log_path,
                    const std::vector<std::string>& env = {})
{
	const pid_t pid = fork();
	if (pid == 0) {
		const int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(fd, STDOUT_FILENO);
		dup2(fd, STDERR_FILENO);
		setenv("DISPLAY", display.c_str(), 1);
		for (const std::string& e : env) {
			const size_t eq = e.find('=');
			setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
		}
		std::vector<std::string> all = args;
		std::vector<char*> argv;
		for (std::string& a : all) {
			argv.push_back(&a[0]);
		}
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	return pid;
}

// Polls the condition every 20 ms for at most the given time.
bool poll_until(const std::function<bool()>& cond, double seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (!cond()) {
		if (std::chrono::steady_clock::now() >= end) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

std::string read_text(const std::string& path)
{
	std::ifstream f(path);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool on_path(const std::string& program)
{
	const char* path = std::getenv("PATH");
	std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= dirs.size()) {
		const size_t end = std::min(dirs.find(':', start), dirs.size());
		const std::string file = dirs.substr(start, end - start) + "/" + program;
		if (::access(file.c_str(), X_OK) == 0) {
			return true;
		}
		start = end + 1;
	}
	return false;
}

// The root's children, bottom to top, as the server stacks them.
std::vector<Window> stacking(Display* d)
{
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int n = 0;
	std::vector<Window> out;
	if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
		out.assign(children, children + n);
		if (children != nullptr) {
			XFree(children);
		}
	}
	return out;
}

// The child of the root that holds w: the window manager's frame, or w itself.
Window top_level(Display* d, Window w)
{
	for (;;) {
		Window root = 0;
		Window parent = 0;
		Window* children = nullptr;
		unsigned int n = 0;
		if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) {
			return 0;
		}
		if (children != nullptr) {
			XFree(children);
		}
		if (parent == root || parent == 0) {
			return w;
		}
		w = parent;
	}
}

// The position of w's top level in the stacking, -1 when it is not there.
int stack_index(Display* d, Window w)
{
	const Window top = top_level(d, w);
	const std::vector<Window> all = stacking(d);
	const auto it = std::find(all.begin(), all.end(), top);
	return it == all.end() || top == 0 ? -1 : int(it - all.begin());
}

bool on_top(Display* d, Window w)
{
	const std::vector<Window> all = stacking(d);
	return w != 0 && !all.empty() && all.back() == top_level(d, w);
}

// The viewable window anywhere in the tree whose name starts with prefix; 0 when none.
Window find_named(Display* d, Window under, const std::string& prefix)
{
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int n = 0;
	if (XQueryTree(d, under, &root, &parent, &children, &n) == 0) {
		return 0;
	}
	std::vector<Window> list(children, children + n);
	if (children != nullptr) {
		XFree(children);
	}
	for (const Window w : list) {
		char* name = nullptr;
		bool match = false;
		if (XFetchName(d, w, &name) != 0 && name != nullptr) {
			match = std::string(name).compare(0, prefix.size(), prefix) == 0;
			XFree(name);
		}
		XWindowAttributes a;
		if (match && XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) {
			return w;
		}
		if (const Window found = find_named(d, w, prefix)) {
			return found;
		}
	}
	return 0;
}

struct Box {
	int x = 0;
	int y = 0;
	int w = 0;
	int h = 0;
};

// w's place on the screen, its border included.
Box screen_box(Display* d, Window w)
{
	XWindowAttributes a;
	Box b;
	if (XGetWindowAttributes(d, w, &a) == 0) {
		return b;
	}
	Window child = 0;
	XTranslateCoordinates(d, w, DefaultRootWindow(d), -a.border_width, -a.border_width, &b.x, &b.y, &child);
	b.w = a.width + 2 * a.border_width;
	b.h = a.height + 2 * a.border_width;
	return b;
}

Box union_of(const Box& a, const Box& b)
{
	Box u;
	u.x = std::max(0, std::min(a.x, b.x));
	u.y = std::max(0, std::min(a.y, b.y));
	u.w = std::max(a.x + a.w, b.x + b.w) - u.x;
	u.h = std::max(a.y + a.h, b.y + b.h) - u.y;
	return u;
}

// An Xvfb of the test's own with twm managing it, and vortigan-edit playing the demo on it.
// Every program it started is ended at the end; DISPLAY names its server meanwhile (the test's
// input and pictures go there).
class UnderTwm : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!on_path("twm")) {
			GTEST_SKIP() << "twm is not installed (scripts/install-deps.sh installs it): no window manager to test under";
		}
		dir = fs::temp_directory_path() / ("vortigan-twm-" + std::to_string(getpid()));
		fs::remove_all(dir);
		fs::create_directories(dir);
		server = std::make_unique<test_x11::PrivateServer>();
		ASSERT_TRUE(server->ok()) << server->why();
		const char* old = std::getenv("DISPLAY");
		had_display = old != nullptr;
		saved_display = old != nullptr ? old : "";
		setenv("DISPLAY", server->name().c_str(), 1);
		d = XOpenDisplay(server->name().c_str());
		ASSERT_NE(nullptr, d);
		// twm as it comes (title bars, transients decorated, a click on a title bar raises its
		// window), but moving a window without grabbing the server: a grab while XTest's press
		// waits for its release would hold this test's own connection. The font is the server's
		// own; the C locale needs no font set for it.
		{
			std::ofstream rc(p("twmrc"));
			rc << "NoGrabServer\nOpaqueMove\nDecorateTransients\nMoveDelta 3\n"
			   << "TitleFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nResizeFont \"fixed\"\n"
			   << "IconManagerFont \"fixed\"\n"
			   << "Function \"move-or-raise\" { f.move f.deltastop f.raise }\n"
			   << "Button1 = : title : f.function \"move-or-raise\"\n";
		}
		twm = start_program({"twm", "-f", p("twmrc")}, server->name(), p("twm.txt"), {"LC_ALL=C"});
		XWindowAttributes root;
		ASSERT_TRUE(poll_until(
			[&]() {
				return XGetWindowAttributes(d, DefaultRootWindow(d), &root) != 0
			           && (root.all_event_masks & SubstructureRedirectMask) != 0;
			},
			20))
			<< "twm did not start: " << read_text(p("twm.txt"));
		edit = start_program({VORTIGAN_EDIT_EXE, "-p", "0", "--seconds", "55", VORTIGAN_DEMO_WAV}, server->name(),
		                     p("edit.txt"));
		ASSERT_TRUE(poll_until([&]() { return (editor = find_named(d, DefaultRootWindow(d), "Vortigan")) != 0; }, 20))
			<< read_text(p("edit.txt"));
		ASSERT_NE(top_level(d, editor), editor) << "twm did not reparent the editor's window";
		const auto drawn = [&]() {
			const test_x11::Image img = test_x11::capture_window(editor);
			return std::any_of(img.rgba.begin(), img.rgba.end(), [](auto c) { return uint8_t(c) != 0xFF; });
		};
		ASSERT_TRUE(poll_until(drawn, 20)) << "the editor never drew its window";
		Window child = 0;
		XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &ex, &ey, &child);
		// A small window of the test's own in the screen's corner, for wm_sync().
		sync_win = XCreateSimpleWindow(d, DefaultRootWindow(d), 1240, 980, 16, 16, 0, 0, 0x404040);
		XStoreName(d, sync_win, "sync");
		managed_at(sync_win, 1240, 980);
		XMapWindow(d, sync_win);
		XSync(d, False);
		ASSERT_TRUE(poll_until(
			[&]() {
				XWindowAttributes a;
				return XGetWindowAttributes(d, sync_win, &a) != 0 && a.map_state == IsViewable;
			},
			10));
	}

	void TearDown() override
	{
		for (pid_t* pid : {&edit, &twm}) {
			if (*pid > 0) {
				::kill(*pid, SIGKILL);
				waitpid(*pid, nullptr, 0);
				*pid = -1;
			}
		}
		if (d != nullptr) {
			XCloseDisplay(d);
			d = nullptr;
		}
		server.reset();
		if (!saved_display.empty() || had_display) {
			setenv("DISPLAY", saved_display.c_str(), 1);
		} else {
			unsetenv("DISPLAY");
		}
		if (!dir.empty()) {
			fs::remove_all(dir);
		}
	}

	std::string p(const std::string& name) const { return (dir / name).string(); }

	// The pop-up menu's window (a child of the root: no window manager takes it); 0 for none.
	Window shown_menu() const
	{
		for (const Window w : stacking(d)) {
			char* name = nullptr;
			bool match = false;
			if (XFetchName(d, w, &name) != 0 && name != nullptr) {
				match = std::string(name) == "menu";
				XFree(name);
			}
			XWindowAttributes a;
			if (match && XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) {
				return w;
			}
		}
		return 0;
	}

	// The pop-up menu's window once it shows; 0 when it does not come.
	Window wait_for_menu() const
	{
		Window menu = 0;
		poll_until([&]() { return (menu = shown_menu()) != 0; }, 10);
		return menu;
	}

	// Returns once twm has handled everything the server sent it before: a resize asked of it is
	// done (a request to twm is handled after the events that came before it).
	void wm_sync()
	{
		sync_size = sync_size == 16 ? 17 : 16;
		XResizeWindow(d, sync_win, unsigned(sync_size), 16);
		XSync(d, False);
		ASSERT_TRUE(poll_until(
			[&]() {
				XWindowAttributes a;
				return XGetWindowAttributes(d, sync_win, &a) != 0 && a.width == sync_size;
			},
			10))
			<< "twm does not answer";
	}

	// twm places the window where it asks to be, without asking the person.
	void managed_at(Window w, int x, int y) const
	{
		XSizeHints* h = XAllocSizeHints();
		h->flags = USPosition | PPosition;
		h->x = x;
		h->y = y;
		XSetWMNormalHints(d, w, h);
		XFree(h);
	}

	// True once w is the top window and stays so on a few looks in a row (call after wm_sync:
	// what is left then is the editor's answer to what the window manager did).
	bool settles_on_top(Window w) const
	{
		int in_a_row = 0;
		return poll_until(
			[&]() {
				in_a_row = on_top(d, w) ? in_a_row + 1 : 0;
				return in_a_row >= 4;
			},
			5);
	}

	// The editor's pixels as the server has them.
	std::vector<char> editor_pixels() const
	{
		XWindowAttributes a;
		std::vector<char> out;
		if (XGetWindowAttributes(d, editor, &a) == 0 || a.map_state != IsViewable) {
			return out;
		}
		XImage* img = XGetImage(d, editor, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
		if (img != nullptr) {
			out.assign(img->data, img->data + size_t(img->bytes_per_line) * size_t(img->height));
			XDestroyImage(img);
		}
		return out;
	}

	// The editor's display moves (the meters follow the audio).
	bool display_runs() const
	{
		const std::vector<char> first = editor_pixels();
		return poll_until([&]() { return editor_pixels() != first; }, 10);
	}

	// Another window, placed over part of the editor away from what the test clicks, is raised:
	// the editor is not on top when it is clicked, so its own raise meets the menu.
	void cover_part_of_the_editor()
	{
		if (cover == 0) {
			cover = XCreateSimpleWindow(d, DefaultRootWindow(d), ex + 560, ey + 280, 120, 120, 0, 0, 0x808080);
			XStoreName(d, cover, "cover");
			managed_at(cover, ex + 560, ey + 280);
			XMapWindow(d, cover);
		}
		XRaiseWindow(d, cover);
		XSync(d, False);
		ASSERT_TRUE(poll_until([&]() { return on_top(d, cover); }, 5));
	}

	// Clicks the editor at a point of its window ten times; each time the menu shows on top, is
	// raised again after the editor is raised over it, Escape closes it, and the display runs.
	void open_menu_ten_times(const reviru::Coord2D& at, const std::string& picture)
	{
		test_x11::Driver input;
		ASSERT_TRUE(input.ok());
		for (int round = 1; round <= 10; ++round) {
			SCOPED_TRACE("opening " + std::to_string(round));
			cover_part_of_the_editor();
			input.click(ex + at.x, ey + at.y);
			const Window menu = wait_for_menu();
			ASSERT_NE(0u, menu) << read_text(p("edit.txt"));
			// twm has done what the click asked of it (the editor's raise among it).
			wm_sync();
			EXPECT_TRUE(settles_on_top(menu)) << "the menu is under the editor's frame";
			// Something raises the editor while the menu is open: the menu comes back on top.
			XRaiseWindow(d, editor);
			XSync(d, False);
			wm_sync();
			EXPECT_TRUE(settles_on_top(menu)) << "the menu stayed under the editor's frame";
			if (round == 1) {
				const Box shot = union_of(screen_box(d, top_level(d, editor)), screen_box(d, menu));
				EXPECT_TRUE(test_x11::save_png(test_x11::capture_screen(shot.x, shot.y, shot.w, shot.h),
				                               test_x11::output_path(picture)));
			}
			input.tap(XK_Escape);
			EXPECT_TRUE(poll_until([&]() { return shown_menu() == 0; }, 10));
			EXPECT_TRUE(display_runs()) << "the editor's display stopped after the menu";
			if (::testing::Test::HasFailure()) {
				return;
			}
		}
	}

	fs::path dir;
	std::unique_ptr<test_x11::PrivateServer> server;
	bool had_display = false;
	std::string saved_display;
	Display* d = nullptr;
	pid_t twm = -1;
	pid_t edit = -1;
	Window editor = 0;
	Window cover = 0;
	Window sync_win = 0;
	int sync_size = 16;
	int ex = 0;  // the editor's content on the screen
	int ey = 0;
};

// Window position of a layout-table position (the control tree stands at (-8, -9)).
reviru::Coord2D win(const reviru::Coord2D& rel) { return rel + reviru::Coord2D(-8, -9); }

TEST_F(UnderTwm, TheTypeMenuStaysAboveTheEditor)
{
	const reviru::Coord2D type_menu =
		win(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, 0)) + reviru::Coord2D(10, 5);
	open_menu_ten_times(type_menu, "vortigan-edit-twm-type-menu.png");
}

TEST_F(UnderTwm, TheSetupMenuStaysAboveTheEditor)
{
	const reviru::Coord2D setup = win(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_SETUP)) + reviru::Coord2D(6, 6);
	open_menu_ten_times(setup, "vortigan-edit-twm-setup-menu.png");
}

// Setup > About...: a click on the editor's title bar raises the editor's frame; the box comes
// back above it, and once it is answered the display runs.
TEST_F(UnderTwm, TheAboutBoxStaysAboveTheEditorWhenItsTitleBarIsClicked)
{
	test_x11::Driver input;
	ASSERT_TRUE(input.ok());
	const reviru::Coord2D setup = win(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_SETUP)) + reviru::Coord2D(6, 6);
	input.click(ex + setup.x, ey + setup.y);
	const Window menu = wait_for_menu();
	ASSERT_NE(0u, menu) << read_text(p("edit.txt"));
	const Box m = screen_box(d, menu);
	// "About..." is the menu's first entry, 18 pixels high below a 4-pixel margin.
	input.click(m.x + 40, m.y + 4 + 9);
	Window about = 0;
	ASSERT_TRUE(poll_until([&]() { return (about = find_named(d, DefaultRootWindow(d), "About")) != 0; }, 10))
		<< read_text(p("edit.txt"));
	ASSERT_TRUE(settles_on_top(about));

	// The editor's title bar, on a point the box does not cover.
	const Window frame = top_level(d, editor);
	const Box f = screen_box(d, frame);
	const Box a = screen_box(d, top_level(d, about));
	const int title_y = (f.y + ey) / 2;
	ASSERT_GT(ey - f.y, 6) << "the editor's frame has no title bar";
	int title_x = ex + 250;
	if (title_x >= a.x - 5 && title_x <= a.x + a.w + 5 && title_y >= a.y && title_y < a.y + a.h) {
		title_x = a.x > ex + 60 ? a.x - 30 : a.x + a.w + 30;
	}
	input.click(title_x, title_y);
	// twm raises the editor's frame for the click (move-or-raise); the box is raised again.
	wm_sync();
	int in_a_row = 0;
	EXPECT_TRUE(poll_until(
		[&]() {
			in_a_row = stack_index(d, about) > stack_index(d, editor) ? in_a_row + 1 : 0;
			return in_a_row >= 4;
		},
		5))
		<< "the About box stayed under the editor";
	const Box shot = union_of(f, a);
	EXPECT_TRUE(test_x11::save_png(test_x11::capture_screen(shot.x, shot.y, shot.w, shot.h),
	                               test_x11::output_path("vortigan-edit-twm-about.png")));

	// Return answers the box (its keyboard focus may be elsewhere after the click: the
	// pointer goes over it first, as twm's focus follows it).
	const Box ab = screen_box(d, about);
	input.move_to(ab.x + ab.w / 2, ab.y + 10);
	input.tap(XK_Return);
	EXPECT_TRUE(poll_until([&]() { return find_named(d, DefaultRootWindow(d), "About") == 0; }, 10))
		<< read_text(p("edit.txt"));
	EXPECT_TRUE(display_runs()) << "the editor's display stopped after the About box";
}

}  // namespace
