// Neither zenity nor kdialog installed: the prompt window on the test's X server, typed into
// through XTest (a person at the display), modal over the application's other windows.

#include "NavDialogsKit.h"

#include "lib/sys/FileSelector.h"
#include "platform/coregraphics/CoreGraphics.h"
#include "platform/navigation/dialogs/Install.h"
#include "platform/navigation/dialogs/PromptWindow.h"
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
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
			// Drawn: the OK button's blue shows.
			const auto drawn = [&]() {
				const test_x11::Image img = test_x11::capture_window(w);
				return img.width > 500 && img.height > 100 && img.at(474, 94)[2] > 200 && img.at(474, 94)[0] < 100;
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
			person.tap(XK_End);  // the suggestion opens selected: keep the folder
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

// Escape cancels (the path stays), as does the Cancel button; OK takes the text as it stands,
// a folder whose name is not UTF-8 as it was suggested.
TEST_F(PromptWindow, EscapeAndCancelKeepThePathOkTakesIt)
{
	FakeTools fake({});
	const std::string dir = fake.files() + "/caf\xE9";
	ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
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

// The line editor as a person at the display sees it: where each character boundary of its text
// lies on the screen (the text shown from its start, as a suggestion that fits is).
struct Line {
	explicit Line(const std::string& t)
	: text(t)
	{
		for (size_t i = 0; i <= t.size(); ++i) offsets.push_back(TEXT_LEFT + standin::cg::text_width(t.data(), i));
	}
	static const int TEXT_LEFT = 17;  // the field's left edge and its margin
	static const int MIDDLE = 50;  // the field's middle row
	std::string text;
	std::vector<int> offsets;  // window coordinates, measured before the person acts
	int boundary(size_t i) const { return offsets[i]; }
	int middle_of(size_t i) const { return (offsets[i] + offsets[i + 1]) / 2; }
};

const std::string SUGGESTED = "/home/someone/Documents/untitled.cfg.txt";  // "untitled" is 24 to 32

// Keys and clicks at the prompt window as a person gives them, through the display, and the text
// it answers. A press far from the one before it counts as a first click (the display counts
// clicks by its own clock and place), so each click case starts with one at the field's far end.
TEST_F(PromptWindow, TheLineEditsLikeALineEditor)
{
	using test_x11::Driver;
	const Line line(SUGGESTED);
	const auto fresh_click = [](Driver& p, int x, int y) { p.click(x + 530, y + Line::MIDDLE); };
	const auto clicks = [](Driver& p, int x, int y, int n) {
		for (int i = 0; i < n; ++i) p.click(x, y + Line::MIDDLE);
	};
	const struct {
		const char* name;
		std::function<void(Driver&, int, int)> act;
		std::string answer;
	} cases[] = {
		{"typing replaces the suggestion", [](Driver& p, int, int) { p.type("/new"); }, "/new"},
		{"Ctrl+A selects all",
	     [](Driver& p, int, int) {
			 p.tap(XK_End);
			 p.tap(XK_a, {XK_Control_L});
			 p.type("/all");
		 },
	     "/all"},
		{"Shift+Home",
	     [](Driver& p, int, int) {
			 p.tap(XK_End);
			 for (int i = 0; i < 4; ++i) p.tap(XK_Left);
			 p.tap(XK_Home, {XK_Shift_L});
			 p.type("/name");
		 },
	     "/name.txt"},
		{"Shift+End and Delete",
	     [](Driver& p, int, int) {
			 p.tap(XK_Home);
			 for (int i = 0; i < 5; ++i) p.tap(XK_Right);
			 p.tap(XK_End, {XK_Shift_L});
			 p.tap(XK_Delete);
		 },
	     "/home"},
		{"Shift+Left and Shift+Right, BackSpace",
	     [](Driver& p, int, int) {
			 p.tap(XK_End);
			 for (int i = 0; i < 8; ++i) p.tap(XK_Left, {XK_Shift_L});
			 for (int i = 0; i < 4; ++i) p.tap(XK_Right, {XK_Shift_L});
			 p.tap(XK_BackSpace);
		 },
	     "/home/someone/Documents/untitled.cfg"},
		{"Left ends the selection at its start",
	     [](Driver& p, int, int) {
			 p.tap(XK_Left);
			 p.type("/x");
		 },
	     "/x" + SUGGESTED},
		{"a double click takes a word",
	     [&](Driver& p, int x, int y) {
			 fresh_click(p, x, y);
			 clicks(p, x + line.middle_of(27), y, 2);
			 p.type("mine");
		 },
	     "/home/someone/Documents/mine.cfg.txt"},
		{"a triple click takes the line",
	     [&](Driver& p, int x, int y) {
			 fresh_click(p, x, y);
			 clicks(p, x + line.middle_of(15), y, 3);
			 p.type("/line");
		 },
	     "/line"},
		{"a click places the cursor",
	     [&](Driver& p, int x, int y) {
			 fresh_click(p, x, y);
			 clicks(p, x + line.boundary(24), y, 1);
			 p.type("my");
		 },
	     "/home/someone/Documents/myuntitled.cfg.txt"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const standin::nav::dialogs::PromptQuestion q{"Edit the line", SUGGESTED, "All files (*.*)"};
		std::string answer;
		int rc = -2;
		const bool seen = with_person(
			q.title, [&]() { return standin::nav::dialogs::run_prompt(q, answer) ? 0 : 1; }, rc,
			[&](Window, int x, int y) {
				Driver person;
				c.act(person, x, y);
				person.tap(XK_Return);
			});
		ASSERT_TRUE(seen);
		EXPECT_EQ(0, rc);
		EXPECT_EQ(c.answer, answer);
	}
}

// The columns of the field that show the selection's highlight, first and last; -1 for none.
std::pair<int, int> highlighted(const test_x11::Image& img)
{
	int first = -1;
	int last = -1;
	for (int x = 13; x < 547 && x < img.width; ++x)
		for (int y = 39; y < 61 && y < img.height; ++y) {
			const unsigned char* px = img.at(x, y);
			if (std::abs(px[0] - 163) <= 8 && std::abs(px[1] - 204) <= 8 && px[2] >= 247) {
				if (first < 0) first = x;
				last = x;
				break;
			}
		}
	return {first, last};
}

// The selection shows on a highlight behind its characters, and only it: the whole suggestion at
// the start, a word after a double click, nothing (the cursor instead) once End ends it.
TEST_F(PromptWindow, TheSelectionIsHighlighted)
{
	const Line line(SUGGESTED);
	const standin::nav::dialogs::PromptQuestion q{"Save Setting File", SUGGESTED,
	                                              "Quarnel plug-in setting file (*.cfg.txt)"};
	std::string answer;
	int rc = -2;
	const bool seen = with_person(
		q.title, [&]() { return standin::nav::dialogs::run_prompt(q, answer) ? 0 : 1; }, rc,
		[&](Window w, int x, int y) {
			test_x11::Driver person;
			// Waits for the window to show what is expected; the last picture.
			const auto shows = [&](const std::function<bool(const test_x11::Image&)>& expected) {
				test_x11::Image img = test_x11::capture_window(w);
				for (int i = 0; i < 250 && !expected(img); ++i) {
					std::this_thread::sleep_for(std::chrono::milliseconds(20));
					img = test_x11::capture_window(w);
				}
				return img;
			};
			const auto spans = [&](size_t from, size_t to) {
				return [&line, from, to](const test_x11::Image& img) {
					const std::pair<int, int> h = highlighted(img);
					return std::abs(h.first - line.boundary(from)) <= 1 && std::abs(h.second - (line.boundary(to) - 1)) <= 1;
				};
			};
			test_x11::Image img = shows(spans(0, SUGGESTED.size()));
			EXPECT_TRUE(spans(0, SUGGESTED.size())(img)) << "the suggestion does not show selected";
			EXPECT_TRUE(test_x11::save_png(img, test_x11::output_path("nav_prompt_window_selected.png")));

			person.click(x + 530, y + Line::MIDDLE);
			person.click(x + line.middle_of(27), y + Line::MIDDLE);
			person.click(x + line.middle_of(27), y + Line::MIDDLE);
			img = shows(spans(24, 32));
			EXPECT_TRUE(spans(24, 32)(img)) << "the double-clicked word does not show selected";
			EXPECT_TRUE(test_x11::save_png(img, test_x11::output_path("nav_prompt_window_word.png")));

			person.tap(XK_End);
			const int caret = line.boundary(SUGGESTED.size());
			img = shows([&](const test_x11::Image& i) { return highlighted(i).first < 0 && i.at(caret, 44)[0] < 64; });
			EXPECT_EQ(-1, highlighted(img).first) << "a highlight without a selection";
			EXPECT_LT(img.at(caret, 44)[0], 64) << "no cursor at the end";
			person.tap(XK_Escape);
		});
	ASSERT_TRUE(seen);
	EXPECT_EQ(1, rc);
}

}  // namespace
