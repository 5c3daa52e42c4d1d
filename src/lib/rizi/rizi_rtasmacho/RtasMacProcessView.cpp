// The editor's view: the view tree the host places in its window, the host window's port
// handed over and withdrawn, idle time, the control under a point and the host's automation
// highlights. Main thread only.

#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/gui/GuiSetupInterface.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/SetupMgr.h"
#include "lib/rizi/rizi_rtasmacho/CBigOneControl.h"
#include "platform/quickdraw/QuickDraw.h"
#include "platform/rtas/ProcessGroup.h"
#include "platform/rtas/Views.h"
#include "platform/windows/MacWindows.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

// CBigOneControl ---------------------------------------------------------------------------

void CBigOneControl::DrawContents(Rect* area)
{
	// Before the host's first port the view has no window to draw through.
	if (_win_ptr == nullptr || area == nullptr) {
		return;
	}
	reviru::Invalidate msg(area->left, area->top, area->right, area->bottom);
	_win_ptr->send_message(msg);
}

namespace rizi {

namespace {

constexpr double kWinIdleInterval = 1.0 / 60.0;
constexpr OSStatus kEventNotHandled = -9874;

}  // namespace

CPlugInView* RtasMacProcess::CreateCPlugInView()
{
	QLOG_INFO("RtasMacProcess::CreateCPlugInView");
	std::unique_ptr<CNoResourceView> root;
	try {
		root.reset(new CNoResourceView);
		QLOG_INFO("CNoResourceView created : %1%", static_cast<const void*>(root.get()));
		// An instance whose start ended before the editor's size was known gets an empty view.
		const int32_t w = (_width > 0) ? _width : 0;
		const int32_t h = (_height > 0) ? _height : 0;
		root->SetSize(w, h);
		CPlugInView* view = root->AddView2("!CBigOneControl[('NoID')]", 0, 0, w, h, 1);
		_view_ptr = dynamic_cast<CBigOneControl*>(view);
		QLOG_INFO("width : %1% - height : %2% - _view_ptr : %3%", _width, _height,
		          static_cast<const void*>(_view_ptr));
	} catch (const std::exception& e) {
		QLOG_ERROR("RtasMacProcess::CreateCPlugInView exception : %1%", e.what());
		root.reset();
		_view_ptr = nullptr;
	} catch (...) {
		QLOG_ERROR("RtasMacProcess::CreateCPlugInView unknown exception");
		root.reset();
		_view_ptr = nullptr;
	}
	return root.release();
}

void RtasMacProcess::disconnect_window()
{
	if (_win_timer_ref != nullptr) {
		platform::carbon_events::RemoveEventLoopTimer(_win_timer_ref);
		_win_timer_ref = nullptr;
	}
	if (_win_handler_ref != nullptr) {
		RemoveEventHandler(_win_handler_ref);
		_win_handler_ref = nullptr;
	}
}

void RtasMacProcess::SetViewPort(GrafPtr port)
{
	try {
		QLOG_INFO("RtasMacProcess::SetViewPort begin");
		QLOG_INFO("RtasMacProcess::SetViewPort CEffectProcess::SetViewPort");
		CEffectProcess::SetViewPort(port);
		if (port == nullptr) {
			disconnect_window();
			if (_gui_ptr != nullptr) {
				_gui_ptr->close();
			}
		} else {
			QLOG_INFO("RtasMacProcess::SetViewPort port non null");
			// A start that ended early has no editor or window to connect.
			if (_view_ptr != nullptr && _win_ptr != nullptr && _gui_ptr != nullptr) {
				_view_ptr->set_win_ptr(_win_ptr);
				_win_tr = GetWindowFromPort(port);
				QLOG_INFO("_win_tr : %1%", static_cast<const void*>(_win_tr));
				// A port of no window has nothing to take a handler or the editor.
				if (_win_tr == nullptr) {
					QLOG_INFO("RtasMacProcess::SetViewPort end");
					return;
				}
				int nbr_events = 0;
				const EventTypeSpec* event_arr = _win_ptr->get_handled_event_arr(nbr_events);
				// A second port without a null one between: the old pair goes first, so no
				// handler or timer is left without its reference.
				disconnect_window();
				QLOG_INFO("InstallEventHandler");
				InstallEventHandler(GetWindowEventTarget(_win_tr), &RtasMacProcess::event_handler_proc,
				                    ItemCount(nbr_events), event_arr, this, &_win_handler_ref);
				QLOG_INFO("InstallEventLoopTimer");
				platform::carbon_events::InstallEventLoopTimer(
					platform::carbon_events::GetCurrentEventLoop(), 0.0, kWinIdleInterval,
					&RtasMacProcess::idle_proc, this, &_win_timer_ref);
				Rect bounds = {0, 0, 0, 0};
				GetPortBounds(port, &bounds);
				_win_ptr->set_offset(-bounds.left, -bounds.top);
				if (_win_ptr->get_rd_ptr() != nullptr) {
					_win_ptr->get_rd_ptr()->set_offset(0, 0);
				}
				QLOG_INFO("gui_ptr->open ...");
				_gui_ptr->open(_win_tr);
				QLOG_INFO("_win_ptr->idle");
				_win_ptr->idle();
				QLOG_INFO("done");
			}
		}
		QLOG_INFO("RtasMacProcess::SetViewPort end");
	} catch (const std::exception& e) {
		QLOG_ERROR("RtasMacProcess::SetViewPort exception : %1%", e.what());
	} catch (...) {
		QLOG_ERROR("RtasMacProcess::SetViewPort unkown exception");
	}
}

OSStatus RtasMacProcess::event_handler_proc(EventHandlerCallRef /*call*/, EventRef event, void* instance)
{
	try {
		RtasMacProcess* plugin = static_cast<RtasMacProcess*>(instance);
		reviru::WindowMachO* win_ptr = plugin->_win_ptr;
		if (GetEventClass(event) == kEventClassWindow
		    && (GetEventKind(event) == kEventWindowDrawContent || GetEventKind(event) == kEventWindowBoundsChanged)) {
			return kEventNotHandled;
		}
		if (win_ptr == nullptr) {
			return kEventNotHandled;
		}
		return win_ptr->handle_event(event) ? OSStatus(0) : kEventNotHandled;
	} catch (const std::runtime_error& e) {
		QLOG_ERROR("runtime_error caught in RtasMacProcess::event_handler_proc : '%1%'", e.what());
	} catch (const std::bad_alloc&) {
		QLOG_ERROR("bad_alloc caught in RtasMacProcess::event_handler_proc.");
	} catch (...) {
		QLOG_ERROR("Unknown exception caught in RtasMacProcess::event_handler_proc.");
	}
	return kEventNotHandled;
}

void RtasMacProcess::idle_proc(EventLoopTimerRef /*timer*/, void* /*instance*/)
{
	// Only keeps the host's event loop turning while the editor is shown.
}

void RtasMacProcess::DoTokenIdle()
{
	try {
		CEffectProcess::DoTokenIdle();
		if (_win_ptr != nullptr) {
			_win_ptr->idle();
		}
		if (_view_ptr != nullptr) {
			const int16_t previous = CProcessGroup::UseResourceFile();
			_view_ptr->DoIdle(nullptr);
			CProcessGroup::RestoreResourceFile(previous);
		}
	} catch (...) {
		// Idle time has nobody to report to.
	}
}

ComponentResult RtasMacProcess::UpdateControlGraphic(int32_t control, int32_t value)
{
	if (_win_ptr != nullptr) {
		_win_ptr->idle();
	}
	return CEffectProcess::UpdateControlGraphic(control, value);
}

ComponentResult RtasMacProcess::ChooseControl(Point point, int32_t* control)
{
	QLOG_INFO("ChooseControl");
	if (control == nullptr) {
		return 0;
	}
	*control = 0;
	GuiSetupInterface* setup_ptr = dynamic_cast<GuiSetupInterface*>(_gui_ptr.get());
	if (setup_ptr == nullptr) {
		return 0;
	}
	MetaControlList* mcl_ptr = setup_ptr->use_setup_mgr().use_mcl();
	DspInterface* dsp_ptr = _gui_ptr->get_dsp();
	if (mcl_ptr == nullptr || dsp_ptr == nullptr) {
		return 0;
	}
	const reviru::Coord2D pos(point.h, point.v);
	// The list holds one entry per parameter once the editor is built; never read past it.
	const long n = std::min<long>(dsp_ptr->get_nbr_param(), long(mcl_ptr->size()));
	for (long i = 0; i < n; ++i) {
		const reviru::ControlInterface* ctrl_ptr = (*mcl_ptr)[i].use_control();
		if (ctrl_ptr != nullptr && ctrl_ptr->is_shown() && ctrl_ptr->check_point(pos)) {
			QLOG_INFO("ChooseControl : found param %1%", int(i));
			*control = int32_t(i + 2);
			return 0;
		}
	}
	return 0;
}

ComponentResult RtasMacProcess::SetControlHighliteInfo(int32_t control, int16_t highlighted, int16_t color)
{
	set_highlight_color(control, color, highlighted);
	return 0;
}

void RtasMacProcess::set_highlight_color(long control, short colour, short on)
{
	if (_dsp_ptr == nullptr || _gui_ptr == nullptr) {
		return;
	}
	const long index = control - 2;
	if (index < 0 || index >= _dsp_ptr->get_nbr_param()) {
		return;
	}
	if (on == 0) {
		_gui_ptr->set_control_top_layer_pic(int(index), 0);
	} else if (colour == 0) {
		_gui_ptr->set_control_top_layer_pic(int(index), 1);
	} else if (colour == 2) {
		_gui_ptr->set_control_top_layer_pic(int(index), 2);
	}
}

}  // namespace rizi
