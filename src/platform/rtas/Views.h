// The plug-in library's view tree: views that the host places in its window for a process.
// A container (CNoResourceView) owns the views added to it; custom view kinds are registered
// by name with a creator function and made when a view of that kind is added.
#pragma once

#include "platform/rtas/PlugInLibTypes.h"

#include <memory>
#include <string>
#include <vector>

// The Event Manager's event record (platform/windows/MacWindows.h); a view's idle call takes
// a null one for a plain idle call.
struct EventRecord;

class CPlugInView {
public:
	CPlugInView() = default;
	virtual ~CPlugInView() = default;
	CPlugInView(const CPlugInView&) = delete;
	CPlugInView& operator=(const CPlugInView&) = delete;

	virtual void DoIdle(EventRecord* event);
	// The port the host hands to the view tree; null when the host withdraws it.
	virtual void SetViewPort(GrafPtr port) { _port = port; }
	GrafPtr GetViewPort() const { return _port; }

	void SetPosition(int32_t left, int32_t top)
	{
		_left = left;
		_top = top;
	}
	void SetSize(int32_t width, int32_t height)
	{
		_width = width;
		_height = height;
	}
	int32_t GetLeft() const { return _left; }
	int32_t GetTop() const { return _top; }
	int32_t GetWidth() const { return _width; }
	int32_t GetHeight() const { return _height; }
	int32_t GetIdleCount() const { return _idle_count; }

private:
	GrafPtr _port = nullptr;
	int32_t _left = 0;
	int32_t _top = 0;
	int32_t _width = 0;
	int32_t _height = 0;
	int32_t _idle_count = 0;
};

// A view drawn by the plug-in itself.
class CCustomView : public CPlugInView {
public:
	typedef CPlugInView* (*ViewCreator)();

	// Registers (or replaces) the creator of a view kind, process-wide.
	static void AddNewViewProc(const char* kind, ViewCreator creator);
	// A new view of the kind; null for a kind nobody registered.
	static CPlugInView* CreateView(const std::string& kind);

	// The host asks the view to redraw the area (top, left, bottom, right).
	virtual void DrawContents(Rect* area);
};

// A container without a resource description, built in code.
class CNoResourceView : public CPlugInView {
public:
	CNoResourceView() = default;
	~CNoResourceView() override;

	// Adds a view named "!Kind[...]" (a custom view of a registered kind) or any other name (a
	// plain view) at (left, top) with the given size; the container owns it. Returns the view,
	// null when the kind is not registered.
	CPlugInView* AddView2(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
	                      int32_t flag);
	int32_t GetNumViews() const { return int32_t(_view_arr.size()); }
	CPlugInView* GetView(int32_t index) const { return _view_arr[size_t(index)].get(); }

	void DoIdle(EventRecord* event) override;
	void SetViewPort(GrafPtr port) override;

private:
	std::vector<std::unique_ptr<CPlugInView>> _view_arr;
};
