/*
 * Drives a real X server for tests: finds or starts one, sends it fake pointer and key input
 * through XTest, and reads its pixels back. One process-wide record, filled by SetUp and reset by
 * TearDown, says whether the server can be used and, if not, why. Driver and the captures each
 * open their own connection from $DISPLAY, which SetUp may point at an Xvfb of its own, so they
 * must come after it. PrivateServer runs a further Xvfb and leaves $DISPLAY alone.
 */
#include "XTestSupport.h"

#include "platform/coregraphics/CoreGraphics.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace test_x11 {

namespace {

struct Server {
	bool available = false;
	std::string why = "the X server environment was not set up";
	// Above 0 only while an Xvfb started by SetUp runs; TearDown goes by it both to stop the
	// server and to put $DISPLAY back.
	pid_t pid = -1;
	std::string saved_display;
	// Tells an unset $DISPLAY from an empty one, so that TearDown can unset it again.
	bool had_display = false;
};

Server& server()
{
	static Server s;
	return s;
}

// Xlib's default handler ends the process on a protocol error. With this one the failing call just
// returns its failure, such as a null image from XGetImage.
int on_error(Display*, XErrorEvent*) { return 0; }

// Starts Xvfb on a display it chooses and answers its number, or -1.
int start_xvfb(pid_t& pid, std::string& why)
{
	int fds[2];
	if (::pipe(fds) != 0) {
		why = "pipe() failed";
		return -1;
	}
	pid = ::fork();
	if (pid < 0) {
		why = "fork() failed";
		return -1;
	}
	if (pid == 0) {
		// The server goes when the test process goes, also when it dies.
		::prctl(PR_SET_PDEATHSIG, SIGTERM);
		::close(fds[0]);
		const int devnull = ::open("/dev/null", O_WRONLY);
		if (devnull >= 0) {
			::dup2(devnull, 1);
			::dup2(devnull, 2);
		}
		const std::string fd = std::to_string(fds[1]);
		// With -displayfd the server picks a free display and writes its number and a newline to
		// the pipe. -noreset keeps it from resetting when its last client leaves, as happens when
		// SetUp closes its probe connection.
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
		       "-noreset", static_cast<char*>(nullptr));
		::_exit(127);
	}
	::close(fds[1]);
	std::string number;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	// The number can come in pieces, so only the newline ends it: "9" then "9\n" is display 99.
	// The 20 seconds cover the whole wait, not each read. The parent's write end is closed by now,
	// so a server that dies ends the loop through a read of 0.
	while (number.empty() || number.back() != '\n') {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0) break;
		pollfd p{fds[0], POLLIN, 0};
		if (::poll(&p, 1, int(left.count())) <= 0) break;
		char buf[16];
		const ssize_t n = ::read(fds[0], buf, sizeof(buf));
		if (n <= 0) break;
		number.append(buf, size_t(n));
	}
	::close(fds[0]);
	if (number.empty() || number.back() != '\n') {
		int status = 0;
		if (::waitpid(pid, &status, WNOHANG) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 127)
			why = "Xvfb is not installed (scripts/install-deps.sh installs it)";
		else
			why = "Xvfb did not report a display";
		::kill(pid, SIGTERM);
		::waitpid(pid, nullptr, 0);
		pid = -1;
		return -1;
	}
	return std::atoi(number.c_str());
}

KeyCode code_of(Display* d, unsigned long keysym) { return XKeysymToKeycode(d, KeySym(keysym)); }

}  // namespace

void XServerEnvironment::SetUp()
{
	Server& s = server();
	const char* display = std::getenv("DISPLAY");
	s.had_display = display != nullptr;
	if (display != nullptr) s.saved_display = display;
	const bool own = std::getenv("VORTIGAN_TEST_OWN_XVFB") != nullptr;
	// The variable's mere presence, even empty, forces a server of our own although $DISPLAY names
	// one.
	if (display == nullptr || *display == 0 || own) {
		const int n = start_xvfb(s.pid, s.why);
		if (n < 0) return;
		::setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
	}
	XSetErrorHandler(on_error);
	Display* d = XOpenDisplay(nullptr);
	if (d == nullptr) {
		s.why = std::string("cannot connect to display ") + std::getenv("DISPLAY");
		return;
	}
	int event_base, error_base, major, minor;
	if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
		s.why = "the X server has no XTest extension";
		XCloseDisplay(d);
		return;
	}
	// This connection was only a probe.
	XCloseDisplay(d);
	s.available = true;
	s.why.clear();
}

void XServerEnvironment::TearDown()
{
	Server& s = server();
	if (s.pid > 0) {
		::kill(s.pid, SIGTERM);
		::waitpid(s.pid, nullptr, 0);
		s.pid = -1;
		if (s.had_display)
			::setenv("DISPLAY", s.saved_display.c_str(), 1);
		else
			::unsetenv("DISPLAY");
	}
	s.available = false;
}

PrivateServer::PrivateServer()
{
	pid_t pid = -1;
	const int n = start_xvfb(pid, _why);
	if (n >= 0) {
		_pid = pid;
		_name = ":" + std::to_string(n);
	}
}

PrivateServer::~PrivateServer()
{
	kill();
}

void PrivateServer::kill()
{
	// Clearing _pid makes a second call do nothing, so a test may kill the server itself before
	// the destructor does.
	if (_pid > 0) {
		::kill(_pid, SIGTERM);
		::waitpid(_pid, nullptr, 0);
		_pid = -1;
	}
}

bool display_available() { return server().available; }
std::string why_unavailable() { return server().why; }

// The other methods hand _display to Xlib unchecked, so a test asks display_available() first.
Driver::Driver()
: _display(XOpenDisplay(nullptr))
{}

Driver::~Driver()
{
	if (_display != nullptr) XCloseDisplay(_display);
}

// Returns once the server has handled the requests sent so far; the program under test may still
// have to read its events. False keeps the events queued on this connection.
void Driver::sync() const { XSync(_display, False); }

void Driver::move_to(int x, int y)
{
	// Screen -1 is the one the pointer is on; CurrentTime, which is 0, means no delay.
	XTestFakeMotionEvent(_display, -1, x, y, CurrentTime);
	sync();
}

void Driver::move_by(int dx, int dy)
{
	XTestFakeRelativeMotionEvent(_display, dx, dy, CurrentTime);
	sync();
}

void Driver::press(unsigned button)
{
	XTestFakeButtonEvent(_display, button, True, CurrentTime);
	sync();
}

void Driver::release(unsigned button)
{
	XTestFakeButtonEvent(_display, button, False, CurrentTime);
	sync();
}

void Driver::click(int x, int y, unsigned button)
{
	move_to(x, y);
	press(button);
	release(button);
}

void Driver::drag(int x0, int y0, int x1, int y1, int steps)
{
	move_to(x0, y0);
	press(1);
	// Multiplying before dividing lands the last step exactly on the target: from 10 to 20 in 4
	// steps gives 12, 15, 17, 20. With no steps the button goes down and up at the start point.
	for (int i = 1; i <= steps; ++i) move_to(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
	release(1);
}

void Driver::key_down(unsigned long keysym)
{
	XTestFakeKeyEvent(_display, code_of(_display, keysym), True, CurrentTime);
	sync();
}

void Driver::key_up(unsigned long keysym)
{
	XTestFakeKeyEvent(_display, code_of(_display, keysym), False, CurrentTime);
	sync();
}

void Driver::tap(unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
	for (unsigned long m : modifiers) key_down(m);
	key_down(keysym);
	key_up(keysym);
	// Released in reverse order, the way fingers leave a chord.
	for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) key_up(*it);
}

void Driver::type(const std::string& text)
{
	for (const char c : text) {
		// Printable Latin-1 characters have keysyms equal to their codes; line ends need the
		// Return key.
		const KeySym sym = c == '\n' || c == '\r' ? XK_Return : KeySym(static_cast<unsigned char>(c));
		const KeyCode code = code_of(_display, sym);
		// Shift when the symbol is the key's second level.
		const bool shifted = needs_shift(code, sym);
		tap(sym, shifted ? std::vector<unsigned long>{XK_Shift_L} : std::vector<unsigned long>{});
	}
}

bool Driver::needs_shift(unsigned char code, unsigned long sym) const
{
	int per = 0;
	KeySym* syms = XGetKeyboardMapping(_display, code, 1, &per);
	bool second = false;
	if (syms != nullptr) {
		// For a key listing a and A, 'A' needs Shift and 'a' doesn't. A symbol found on both
		// levels is typed without it.
		second = per > 1 && syms[0] != KeySym(sym) && syms[1] == KeySym(sym);
		XFree(syms);
	}
	return second;
}

void Driver::pointer(int& x, int& y) const
{
	Window root, child;
	int wx, wy;
	unsigned mask;
	XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, &x, &y, &wx, &wy, &mask);
}

namespace {

// Takes over img and destroys it; a null one gives an empty Image.
Image from_ximage(Display* d, XImage* img, int w, int h)
{
	Image out;
	if (img == nullptr) return out;
	out.width = w;
	out.height = h;
	// Filling with 255 makes every pixel opaque, as the loop writes only red, green and blue.
	out.rgba.assign(size_t(w) * size_t(h) * 4, 255);
	Visual* v = DefaultVisual(d, DefaultScreen(d));
	auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned char {
		// Without this the search for the lowest set bit would never end.
		if (mask == 0) return 0;
		int shift = 0;
		while (((mask >> shift) & 1) == 0) ++shift;
		int bits = 0;
		while (((mask >> (shift + bits)) & 1) != 0) ++bits;
		const unsigned long value = (pixel & mask) >> shift;
		// Brings a channel to 8 bits: a full 5-bit one, 31, becomes 31 << 3 = 248, while a 10-bit
		// one loses its lowest 2 bits.
		return static_cast<unsigned char>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
	};
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			const unsigned long p = XGetPixel(img, x, y);
			unsigned char* o = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
			o[0] = channel(p, v->red_mask);
			o[1] = channel(p, v->green_mask);
			o[2] = channel(p, v->blue_mask);
		}
	XDestroyImage(img);
	return out;
}

}  // namespace

Image capture_window(unsigned long xid)
{
	Display* d = XOpenDisplay(nullptr);
	if (d == nullptr || xid == 0) {
		if (d != nullptr) XCloseDisplay(d);
		return Image();
	}
	XWindowAttributes a;
	Image out;
	// XGetImage fails on a window that isn't viewable, so such a window gives an empty Image.
	if (XGetWindowAttributes(d, Window(xid), &a) && a.map_state == IsViewable)
		out = from_ximage(d, XGetImage(d, Window(xid), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap),
		                  a.width, a.height);
	XCloseDisplay(d);
	return out;
}

Image capture_screen(int x, int y, int width, int height)
{
	Display* d = XOpenDisplay(nullptr);
	if (d == nullptr) return Image();
	// An area reaching outside the root window makes XGetImage fail, and the result is then empty.
	const Image out = from_ximage(
		d, XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap), width, height);
	XCloseDisplay(d);
	return out;
}

bool save_png(const Image& image, const std::string& path)
{
	// Refuses the empty Image of a failed capture.
	if (image.width <= 0 || image.height <= 0) return false;
	return standin::cg::write_png(path, image.rgba.data(), image.width, image.height);
}

std::string output_path(const std::string& name)
{
	// Unset or empty, the variable means the current directory.
	const char* dir = std::getenv("VORTIGAN_TEST_OUTPUT");
	return (dir != nullptr && *dir != 0 ? std::string(dir) : std::string(".")) + "/" + name;
}

}  // namespace test_x11
