/*
 * Keeps a tree of views and a process-wide table that maps kind names to creator functions. A kind
 * has to be registered first; AddView2 then takes the kind from the view's name, has the creator
 * make the view and owns the result. Idle calls and port changes given to a container go on to its
 * children in the order they were added.
 */
#include "platform/rtas/Views.h"

#include <map>
#include <mutex>

namespace {

std::mutex& view_kind_lock()
{
	static std::mutex m;
	return m;
}

std::map<std::string, CCustomView::ViewCreator>& view_kinds()
{
	// Built on first use, so a registration made during another file's static initialisation still
	// finds a constructed map.
	static std::map<std::string, CCustomView::ViewCreator> kinds;
	return kinds;
}

// "!Kind[...]" gives "Kind"; any other name gives "".
std::string kind_of(const std::string& name)
{
	if (name.empty() || name[0] != '!') {
		return std::string();
	}
	// For "!Knob[3]" end is 5, so four characters from index 1 give "Knob".
	const size_t end = name.find('[');
	return name.substr(1, (end == std::string::npos) ? std::string::npos : end - 1);
}

}  // namespace

void CPlugInView::DoIdle(EventRecord* /*event*/)
{
	++_idle_count;
}

void CCustomView::AddNewViewProc(const char* kind, ViewCreator creator)
{
	if (kind == nullptr) {
		return;
	}
	std::lock_guard<std::mutex> lock(view_kind_lock());
	view_kinds()[kind] = creator;
}

CPlugInView* CCustomView::CreateView(const std::string& kind)
{
	ViewCreator creator = nullptr;
	{
		std::lock_guard<std::mutex> lock(view_kind_lock());
		const auto it = view_kinds().find(kind);
		if (it != view_kinds().end()) {
			creator = it->second;
		}
	}
	// Runs with the lock released: the mutex is not recursive, and a creator may itself register
	// kinds or make views.
	return (creator != nullptr) ? creator() : nullptr;
}

void CCustomView::DrawContents(Rect* /*area*/)
{
}

CNoResourceView::~CNoResourceView() = default;

CPlugInView* CNoResourceView::AddView2(const char* name, int32_t left, int32_t top, int32_t width,
                                       int32_t height, int32_t /*flag*/)
{
	const std::string kind = kind_of((name != nullptr) ? name : "");
	std::unique_ptr<CPlugInView> view;
	if (kind.empty()) {
		view.reset(new CPlugInView);
	} else {
		view.reset(CCustomView::CreateView(kind));
		if (!view) {
			return nullptr;
		}
	}
	view->SetPosition(left, top);
	view->SetSize(width, height);
	// A view added after the port was set would otherwise have none until the next SetViewPort.
	view->SetViewPort(GetViewPort());
	_view_arr.push_back(std::move(view));
	return _view_arr.back().get();
}

void CNoResourceView::DoIdle(EventRecord* event)
{
	CPlugInView::DoIdle(event);
	for (auto& v : _view_arr) {
		v->DoIdle(event);
	}
}

void CNoResourceView::SetViewPort(GrafPtr port)
{
	CPlugInView::SetViewPort(port);
	for (auto& v : _view_arr) {
		v->SetViewPort(port);
	}
}
