// The editor's view in the host's view tree: one custom view that covers the whole editor and
// hands the host's drawing requests to the toolkit window.
#pragma once

#include "platform/rtas/Views.h"

namespace reviru {
class WindowMachO;
}

class CBigOneControl : public CCustomView {
public:
	CBigOneControl() = default;

	// The toolkit window the view draws through; not owned.
	void set_win_ptr(reviru::WindowMachO* win_ptr) { _win_ptr = win_ptr; }
	reviru::WindowMachO* get_win_ptr() const { return _win_ptr; }

	// Marks the area (top, left, bottom, right) for redrawing in the toolkit window.
	void DrawContents(Rect* area) override;

private:
	reviru::WindowMachO* _win_ptr = nullptr;
};

// The creator registered under the view kind "CBigOneControl".
CPlugInView* CreateCBigOneControl();
