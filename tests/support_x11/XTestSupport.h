// Test support for real windows: an X server to run on, input through the XTest extension, and
// screenshots taken from the server.
//
// Use in a GoogleTest executable that links test_support_x11:
//
//   static ::testing::Environment* const x_env =
//       ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);
//
//   TEST(MyWindows, Something) {
//       if (!test_x11::display_available()) GTEST_SKIP() << test_x11::why_unavailable();
//       platform::x11::open_display();          // the windows now show on the test's server
//       test_x11::Driver mouse;                  // its own connection
//       mouse.click(x, y);                       // handled by the server when it returns
//       platform::x11::dispatch_pending();       // the application receives what it caused
//       test_x11::Image shot = test_x11::capture_window(platform::x11::get_x_window(w));
//   }
//
// The environment uses $DISPLAY when it is set (and VORTIGAN_TEST_OWN_XVFB is not); otherwise it
// starts an Xvfb of its own on a free display (Xvfb picks it with -displayfd), sets $DISPLAY for the
// process, and stops the server at the end. Each test process (ctest runs one per test) gets its
// own server, so tests run in parallel without sharing a pointer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct _XDisplay;

namespace test_x11 {

class XServerEnvironment : public ::testing::Environment {
public:
	void SetUp() override;
	void TearDown() override;
};

// True once the environment has a server the tests can connect to.
bool display_available();
std::string why_unavailable();

// An X server (Xvfb) of one test's own, apart from the environment's, for a test that takes it
// away under a client. Stopped at the latest by the destructor.
class PrivateServer {
public:
	PrivateServer();
	~PrivateServer();
	PrivateServer(const PrivateServer&) = delete;
	PrivateServer& operator=(const PrivateServer&) = delete;

	bool ok() const { return _pid > 0; }
	const std::string& why() const { return _why; }
	// ":N", for DISPLAY or XOpenDisplay.
	const std::string& name() const { return _name; }
	// Ends the server (SIGTERM: it drops its clients' connections and goes) and waits until it
	// is gone.
	void kill();

private:
	int _pid = -1;
	std::string _name;
	std::string _why;
};

// Input through XTest on a connection of its own. Every call returns after the server handled it,
// so the events it caused are already on their way to the application.
class Driver {
public:
	Driver();
	~Driver();
	Driver(const Driver&) = delete;
	Driver& operator=(const Driver&) = delete;

	bool ok() const { return _display != nullptr; }
	void move_to(int x, int y);
	void move_by(int dx, int dy);
	// X buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down, 6 and 7 left and right.
	void press(unsigned button = 1);
	void release(unsigned button = 1);
	void click(int x, int y, unsigned button = 1);
	// Press at the start, move in steps to the end, release.
	void drag(int x0, int y0, int x1, int y1, int steps);
	// Keys by their X key symbol (XK_...), with modifiers held around them.
	void key_down(unsigned long keysym);
	void key_up(unsigned long keysym);
	void tap(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
	// Printable ASCII, Shift added where the keymap needs it.
	void type(const std::string& text);
	// Where the server has the pointer.
	void pointer(int& x, int& y) const;

private:
	void sync() const;
	// The key gives the symbol on its second (shifted) level only.
	bool needs_shift(unsigned char keycode, unsigned long keysym) const;
	_XDisplay* _display = nullptr;
};

// A picture taken from the server, 8-bit RGBA, the top row first.
struct Image {
	int width = 0;
	int height = 0;
	std::vector<unsigned char> rgba;
	const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// The window's content as the server shows it (what a person sees of it).
Image capture_window(unsigned long xid);
// A rectangle of the screen, menus and all.
Image capture_screen(int x, int y, int width, int height);
bool save_png(const Image& image, const std::string& path);
// Folder for pictures a test leaves to look at: $VORTIGAN_TEST_OUTPUT, else the working folder.
std::string output_path(const std::string& name);

}  // namespace test_x11
