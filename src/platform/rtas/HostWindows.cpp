// The library's window service for hosts: document windows made with the bundle's own Window
// Manager, shown on a display when the host opened one.

#include "platform/rtas/ProcessGroup.h"

#include "platform/windows/MacWindows.h"
#if defined(PLATFORM_RTAS_X11)
#include "platform/navigation/dialogs/Install.h"
#include "platform/x11/X11Display.h"
#endif

#include <algorithm>
#include <cstring>

namespace {

// A port the host was given, as a window of this library; null otherwise.
WindowRef window_of(GrafPtr port)
{
	if (port == nullptr) {
		return nullptr;
	}
	WindowRef win = GetWindowFromPort(port);
	if (win == nullptr) {
		return nullptr;
	}
	const std::vector<WindowRef> all = standin::windows::windows_front_to_back();
	return (std::find(all.begin(), all.end(), win) != all.end()) ? win : nullptr;
}

}  // namespace

ComponentResult CProcessGroup::HostOpenDisplay(const char* name)
{
#if defined(PLATFORM_RTAS_X11)
	if (platform::x11::is_open() || platform::x11::open_display(name)) {
		// A person is at the display: the file dialogs are theirs to answer, and their waits end
		// when the host's session does.
		standin::nav::dialogs::install();
		platform::x11::set_session_end_check([]() { return PlugInLib_UseHost().IsSessionEnding(); });
		return kPlugInLib_NoErr;
	}
#else
	(void)name;
#endif
	return kPlugInLib_NoDisplay;
}

bool CProcessGroup::HostIsDisplayLost()
{
#if defined(PLATFORM_RTAS_X11)
	return platform::x11::is_lost();
#else
	return false;
#endif
}

ComponentResult CProcessGroup::HostNewWindow(int32_t width, int32_t height, const char* title, GrafPtr* port)
{
	if (port == nullptr || width <= 0 || height <= 0 || width > 0x7000 || height > 0x7000) {
		return kPlugInLib_BadParam;
	}
	*port = nullptr;
	const SInt16 left = 60;
	const SInt16 top = 60;
	Rect bounds = {top, left, SInt16(top + height), SInt16(left + width)};
	WindowRef win = nullptr;
	const WindowAttributes attr = kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute;
	if (CreateNewWindow(kDocumentWindowClass, attr, &bounds, &win) != noErr || win == nullptr) {
		return kPlugInLib_NoWindow;
	}
	Str255 ptitle;
	const size_t len = (title != nullptr) ? std::min<size_t>(std::strlen(title), 255) : 0;
	ptitle[0] = uint8_t(len);
	if (len > 0) {
		std::memcpy(ptitle + 1, title, len);
	}
	SetWTitle(win, ptitle);
	ShowWindow(win);
	*port = GetWindowPort(win);
	return kPlugInLib_NoErr;
}

void CProcessGroup::HostDisposeWindow(GrafPtr port)
{
	WindowRef win = window_of(port);
	if (win != nullptr) {
		DisposeWindow(win);
	}
}

bool CProcessGroup::HostIsWindowVisible(GrafPtr port)
{
	WindowRef win = window_of(port);
	return win != nullptr && IsWindowVisible(win);
}

ComponentResult CProcessGroup::HostSaveWindowPng(GrafPtr port, const char* path)
{
	WindowRef win = window_of(port);
	if (win == nullptr) {
		return kPlugInLib_NoWindow;
	}
	if (path == nullptr) {
		return kPlugInLib_BadParam;
	}
	standin::windows::update_window(win);
	return standin::windows::save_window_png(win, path) ? kPlugInLib_NoErr : kPlugInLib_NoWindow;
}
