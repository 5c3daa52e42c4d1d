// Neither zenity nor kdialog installed: the prompt window on the test's X server, typed into
// through XTest (a person at the display), modal over the application's other windows.

#include "NavDialogsKit.h"

#include "lib/sys/FileSelector.h"
#include "platform/navigation/dialogs/Install.h"
#include "platform/windows/MacWindows.h"
#include "platform/x11/X11Display.h"
#include "support_x11/XTestSupport.h"

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace nav_dialogs_test {
void reset_responder();
}

namespace {

::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);

using nav_dialogs_test::FakeTools;

// The shown top-level window of that name on the display; 0 when none.
Window find_window(Display* d, const std::string& name)
{
	Window root = 0, parent = 0, found = 0;
	Window* children = nullptr;
	unsigned n = 0;
	if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) == 0) return 0;
	for (unsigned i = 0; i < n && found == 0; ++i) {
		char* title = nullptr;
		if (XFetchName(d, children[i], &title) != 0 && title != nullptr) {
			XWindowAttributes attr;
			if (name == title && XGetWindowAttributes(d, children[i], &attr) != 0 && attr.map_state == IsViewable)
				found = children[i];
			XFree(title);
		}
	}
	if (children != nullptr) XFree(children);
	return found;
}

// The display opened for the test, the system dialogs installed, and a person at the display
// on a thread of their own while the dialog runs on this one.
class PromptWindow : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test_x11::display_available()) GTEST_SKIP() << test_x11::why_unavailable();
		ASSERT_TRUE(platform::x11::open_display());
		standin::nav::dialogs::install();
	}
	void TearDown() override
	{
		nav_dialogs_test::reset_responder();
		platform::x11::close_display();
	}

	// Runs the dialog while `act` plays the person at the prompt window (its X id and place).
	// False when the window never showed.
	bool with_person(const std::string& title, const std::function<int()>& dialog, int& result,
	                 const std::function<void(Window, int, int)>& act)
	{
		std::atomic<bool> seen{false};
		std::thread person([&]() {
			std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(nullptr), &XCloseDisplay);
			Window w = 0;
			const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
			while (d != nullptr && w == 0 && std::chrono::steady_clock::now() < end) {
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
				w = find_window(d.get(), title);
			}
			if (w == 0) return;
			// Drawn: the text field's white shows.
			const auto drawn = [&]() {
				const test_x11::Image img = test_x11::capture_window(w);
				return img.width > 100 && img.height > 50 && img.at(100, 50)[0] == 0xFF && img.at(100, 50)[1] == 0xFF;
			};
			while (!drawn() && std::chrono::steady_clock::now() < end)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			int x = 0, y = 0;
			Window child = 0;
			XTranslateCoordinates(d.get(), w, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child);
			seen = true;
			act(w, x, y);
			// A dialog the person's keys did not end is cancelled with the mouse: the test then
			// fails instead of waiting for ever.
			for (int i = 0; i < 500 && find_window(d.get(), title) != 0; ++i)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			if (find_window(d.get(), title) != 0) {
				ADD_FAILURE() << "the prompt window did not close";
				test_x11::Driver().click(x + 410, y + 100);
			}
		});
		result = dialog();
		person.join();
		return seen;
	}
};

// A save dialog: the suggested path in the line editor, the name typed over, Return, while
// another window of the application holds the keyboard focus; a click on that window meanwhile
// does not reach it, and it has the focus again afterwards.
TEST_F(PromptWindow, ATypedPathIsTheAnswerAndOtherWindowsGetNoInput)
{
	FakeTools fake({});
	const std::string dir = fake.files();
	// Another window of the application, counting the clicks it is given.
	Rect bounds = {10, 10, 60, 110};
	WindowRef other = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &other));
	ShowWindow(other);
	int clicks = 0;
	const EventTypeSpec down = {kEventClassMouse, kEventMouseDown};
	EventHandlerRef handler = nullptr;
	InstallEventHandler(
		GetWindowEventTarget(other),
		[](EventHandlerCallRef, EventRef, void* n) -> OSStatus {
			++*static_cast<int*>(n);
			return noErr;
		},
		1, &down, &clicks, &handler);
	platform::x11::dispatch_pending();
	// It holds the keyboard focus (as a window does while its text is edited).
	SetUserFocusWindow(other);

	sys::FileSelector sel;
	sel.set_filter_list({sys::FileSelector::Filter{"Quarnel plug-in setting file (*.cfg.txt)", "*.cfg.txt"}});
	sel.set_filename(dir);
	sel.set_title("Save Setting File");
	int rc = -2;
	const bool seen = with_person(
		"Save Setting File", [&]() { return sel.select_file_for_saving(); }, rc, [&](Window w, int, int) {
			const test_x11::Image first = test_x11::capture_window(w);
			EXPECT_TRUE(test_x11::save_png(first, test_x11::output_path("nav_prompt_window.png")));
			test_x11::Driver person;
			person.click(60, 35);  // the other window
			for (int i = 0; i < int(std::string("untitled.cfg.txt").size()); ++i) person.tap(XK_BackSpace);
			person.type("mine.cfg.txt");
			// The window as typed into, once the application has drawn it all.
			test_x11::Image typed = test_x11::capture_window(w);
			for (int i = 0, same = 0; i < 250 && same < 3; ++i) {
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
				test_x11::Image now = test_x11::capture_window(w);
				same = (now.rgba == typed.rgba && now.rgba != first.rgba) ? same + 1 : 0;
				typed = std::move(now);
			}
			EXPECT_TRUE(test_x11::save_png(typed, test_x11::output_path("nav_prompt_window_typed.png")));
			person.tap(XK_Return); });
	ASSERT_TRUE(seen) << "the prompt window never showed";
	EXPECT_EQ(0, rc);
	EXPECT_EQ(dir + "/mine.cfg.txt", sel.get_filename());
	platform::x11::dispatch_pending();
	EXPECT_EQ(0, clicks) << "the other window got input while the dialog was up";
	EXPECT_EQ(other, GetUserFocusWindow()) << "the focus did not come back";
	// Afterwards it gets its clicks again.
	test_x11::Driver person;
	person.click(60, 35);
	platform::x11::dispatch_pending();
	EXPECT_EQ(1, clicks);
	RemoveEventHandler(handler);
	DisposeWindow(other);
}

// Escape cancels (the path stays), as does the Cancel button; OK takes the text as it stands.
TEST_F(PromptWindow, EscapeAndCancelKeepThePathOkTakesIt)
{
	FakeTools fake({});
	const std::string dir = fake.files();
	const struct {
		const char* name;
		std::function<void(test_x11::Driver&, int, int)> act;
		int rc;
	} case_arr[] = {
		{"Escape", [](test_x11::Driver& p, int, int) { p.tap(XK_Escape); }, 1},
		{"Cancel", [](test_x11::Driver& p, int x, int y) { p.click(x + 410, y + 100); }, 1},
		{"OK", [](test_x11::Driver& p, int x, int y) { p.click(x + 500, y + 100); }, 0},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		sys::DirectorySelector sel;
		sel.set_dir_path(dir);
		sel.set_title("Choose directory to scan");
		int rc = -2;
		const bool seen = with_person(
			"Choose directory to scan", [&]() { return sel.select_directory(); }, rc, [&](Window, int x, int y) {
				test_x11::Driver person;
				c.act(person, x, y); });
		ASSERT_TRUE(seen);
		EXPECT_EQ(c.rc, rc);
		EXPECT_EQ(dir, sel.get_dir_path());
	}
}

// While a dialog program runs, the application's windows stay on the display: an exposed window
// is drawn again from its pixels, and a click on it does not reach it.
TEST_F(PromptWindow, WhileADialogProgramRunsWindowsAreRedrawnAndGetNoInput)
{
	FakeTools fake({"zenity"});
	const std::string fifo = fake.files() + "/answer";
	ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
	::setenv("FAKE_DIALOG_FIFO", fifo.c_str(), 1);
	Rect bounds = {10, 10, 60, 110};
	WindowRef other = nullptr;
	ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &other));
	SetWTitle(other, reinterpret_cast<const unsigned char*>("\005other"));
	ShowWindow(other);
	CGContextRef c = nullptr;
	ASSERT_EQ(noErr, QDBeginCGContext(GetWindowPort(other), &c));
	CGContextSetRGBFillColor(c, 1, 0, 0, 1);
	CGContextFillRect(c, CGRectMake(0, 0, 100, 50));
	CGContextFlush(c);
	QDEndCGContext(GetWindowPort(other), &c);
	int clicks = 0;
	const EventTypeSpec down = {kEventClassMouse, kEventMouseDown};
	EventHandlerRef handler = nullptr;
	InstallEventHandler(
		GetWindowEventTarget(other),
		[](EventHandlerCallRef, EventRef, void* n) -> OSStatus {
			++*static_cast<int*>(n);
			return noErr;
		},
		1, &down, &clicks, &handler);
	platform::x11::dispatch_pending();
	const unsigned long xid = platform::x11::get_x_window(other);

	sys::FileSelector sel;
	sel.set_filename(fake.files());
	sel.set_title("Load preset bank");
	bool redrawn = false;
	std::thread person([&]() {
		std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(nullptr), &XCloseDisplay);
		// The program waits for its answer once it has its arguments.
		for (int i = 0; i < 1000 && fake.args().empty(); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		test_x11::Driver().click(60, 35);
		// The window cleared to its white background (as when it is uncovered) asks for its
		// pixels again.
		XClearArea(d.get(), xid, 0, 0, 0, 0, True);
		XSync(d.get(), False);
		for (int i = 0; i < 250 && !redrawn; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			const test_x11::Image img = test_x11::capture_window(xid);
			redrawn = img.width == 100 && img.at(50, 25)[0] == 0xFF && img.at(50, 25)[1] == 0;
		}
		std::ofstream(fifo) << fake.files() << "/a.pbk\n";
	});
	std::ofstream(fake.files() + "/a.pbk") << "x";
	const int rc = sel.select_file_for_opening();
	person.join();
	EXPECT_EQ(0, rc);
	EXPECT_EQ(fake.files() + "/a.pbk", sel.get_filename());
	EXPECT_TRUE(redrawn) << "the window was not drawn again while the dialog ran";
	platform::x11::dispatch_pending();
	EXPECT_EQ(0, clicks) << "the window got input while the dialog ran";
	RemoveEventHandler(handler);
	DisposeWindow(other);
}

}  // namespace
