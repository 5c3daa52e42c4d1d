// Instance start's failure paths and the editor's view in-process, with the recording editor:
// a start without editor, background container or readable editor pictures, a process without
// effect type, the view tree, the host window handed over and withdrawn, events, drawing
// requests, idle time and the host's highlights.

#include "InProcFixture.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "lib/rizi/rizi_rtasmacho/CBigOneControl.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"
#include "platform/carbon_events/CarbonEvents.h"
#include "platform/quickdraw/QuickDraw.h"
#include "platform/rtas/Views.h"
#include "platform/windows/Input.h"
#include "platform/windows/MacWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace adapter_test;

// A host window of the editor's size, shown; disposed with the object.
class HostWindow {
public:
	explicit HostWindow(bool composited = true, short left = 100, short top = 100)
	{
		Rect r = {top, left, short(top + 617), short(left + 736)};
		CreateNewWindow(kDocumentWindowClass,
		                composited ? WindowAttributes(kWindowCompositingAttribute | kWindowStandardHandlerAttribute)
		                           : WindowAttributes(kWindowStandardHandlerAttribute),
		                &r, &_win);
		ShowWindow(_win);
	}
	~HostWindow() { DisposeWindow(_win); }
	HostWindow(const HostWindow&) = delete;
	HostWindow& operator=(const HostWindow&) = delete;
	WindowRef get() const { return _win; }
	GrafPtr port() const { return GetWindowPort(_win); }
	int handlers(UInt32 cls, UInt32 kind) const
	{
		return standin::events::count_handlers(GetWindowEventTarget(_win), cls, kind);
	}

private:
	WindowRef _win = nullptr;
};

class AdapterView : public InProcFixture {
protected:
	void TearDown() override
	{
		standin::input::reset();
		InProcFixture::TearDown();
	}
	std::vector<std::string> log_from(const std::string& first) const
	{
		const std::vector<std::string> l = log();
		int at = -1;
		for (int i = int(l.size()) - 1; i >= 0 && at < 0; --i) {
			if (l[size_t(i)].find(first) != std::string::npos) {
				at = i;
			}
		}
		return (at < 0) ? std::vector<std::string>() : std::vector<std::string>(l.begin() + at, l.end());
	}
	ComponentResult set_port(GrafPtr port) { return _inst->use_process().HostSetViewPort(port); }
};

// The parts the start needs: each missing one ends it at its step, logged, balanced and with no
// timer, node or host control; the instance still goes away cleanly.
TEST_F(AdapterView, AStartWithoutAPartItNeedsEndsCleanly)
{
	const struct {
		const char* name;
		bool gui, bkg, gui_throws;
		int32_t rate;
		const char* error;
		const char* step;  // the line after it, naming the step
		bool dsp_init_flag;
	} case_arr[] = {
		{"no editor", false, true, false, 44100, "ERROR RtasMacProcess::EffectInit unkown exception",
	     "ERROR RtasMacProcess::EffectInit step 'getting gui' failed: the creator gave no editor", false},
		{"no background container", true, false, false, 44100, "ERROR RtasMacProcess::EffectInit unkown exception",
	     "ERROR RtasMacProcess::EffectInit step 'getting bkg' failed: the creator gave no background container",
	     false},
		{"editor pictures missing", true, true, true, 44100,
	     "ERROR RtasMacProcess::EffectInit exception : VortiganGui::init() : Cannot initialize GUI.",
	     "ERROR RtasMacProcess::EffectInit step 'gui init' failed", true},
		{"a rate of 1 Hz", true, true, false, 1, "ERROR RtasMacProcess::EffectInit unkown exception",
	     "ERROR RtasMacProcess::EffectInit step 'getting dsp' failed: sample rate 1 Hz out of the audio object's range",
	     false},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		_host.reset();
		use_group_setup() = GroupSetup();
		use_group_setup().gui_flag = c.gui;
		use_group_setup().bkg_flag = c.bkg;
		use_group_setup().gui_throw_in_init = c.gui_throws;
		create("ssRT", c.rate);
		const std::vector<std::string> l = log_from("RtasMacProcess::EffectInit begin");
		const int at = find_message(l, c.error);
		ASSERT_NE(-1, at);
		ASSERT_LT(size_t(at) + 1, l.size());
		EXPECT_EQ(c.step, l[size_t(at) + 1]);
		EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit install fx_idle"));
		EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit end"));
		EXPECT_FALSE(_proc->is_dsp_ok());
		EXPECT_EQ(c.dsp_init_flag, find_message(l, "RtasMacProcess::EffectInit dsp init...") >= 0);
		EXPECT_EQ(0, _inst->get_nbr_controls());
		EXPECT_EQ(0, _inst->get_nbr_midi_nodes());
		const PlugInResourceFileRecord rec = _host->get_resource_file_record();
		EXPECT_EQ(0, rec.fDepth);
		EXPECT_EQ(rec.fUses, rec.fRestores);
		// The view is made all the same; the host window connects nothing to a missing editor.
		HostWindow win;
		EXPECT_EQ(0, set_port(win.port()));
		EXPECT_EQ(0, set_port(nullptr));
		_host->release_instance(_inst);
		EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::dtor end"));
	}
}

// A factory bank that is missing, cut short or holds no program ends the start at its step,
// before the editor is made; the resource file is given back.
TEST_F(AdapterView, AnUnusableFactoryBankEndsTheStartBeforeTheEditor)
{
	namespace fs = std::filesystem;
	const std::string real = std::string(VORTIGAN_BUNDLE) + "/Contents/Resources/qvpb/static_presets.qvpb";
	std::ifstream in(real, std::ios::binary);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 64u);
	// The file's header with an image of no program: a count of 0, then the stride.
	std::vector<char> empty(bytes.begin(), bytes.begin() + 8);
	const char image[8] = {0, 0, 0, 0, bytes[12], bytes[13], bytes[14], bytes[15]};
	empty.insert(empty.end(), image, image + 8);
	empty[4] = 0;
	empty[5] = 0;
	empty[6] = 0;
	empty[7] = 8;
	const struct {
		const char* name;
		bool file_flag;
		std::vector<char> content;
	} case_arr[] = {
		{"missing", false, {}},
		{"cut short", true, std::vector<char>(bytes.begin(), bytes.begin() + 40)},
		{"no program", true, empty},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		const std::string bundle = _home->get_path() + "/Bad.dpm";
		fs::remove_all(bundle);
		fs::create_directories(bundle + "/Contents/Resources/qvpb");
		if (c.file_flag) {
			std::ofstream out(bundle + "/Contents/Resources/qvpb/static_presets.qvpb", std::ios::binary);
			out.write(c.content.data(), std::streamsize(c.content.size()));
		}
		sys::ResourceManager::use_instance().reset_for_tests();
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		sys::VarMac::use_instance().set_plugin_path(bundle);
		_host.reset();
		create();
		const std::vector<std::string> l = log_from("RtasMacProcess::EffectInit begin");
		std::string missing;
		EXPECT_TRUE(has_in_order(l, {"INFO RtasMacProcess::EffectInit load_bank_from_rsc...", "INFO RtasMacProcess::load_bank_from_rsc end with ret_val = ", "ERROR RtasMacProcess::EffectInit unkown exception", "ERROR RtasMacProcess::EffectInit step 'load_bank_from_rsc' failed: "
		                                                                                                                                                                                                          "no factory bank with a program"},
		                         &missing))
			<< missing;
		EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit getting gui..."));
		EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit install fx_idle"));
		EXPECT_EQ(nullptr, _proc->get_gui_ptr());
		EXPECT_EQ(nullptr, _proc->get_win_ptr());
		EXPECT_EQ(nullptr, _proc->get_midi_mgr_ptr());
		EXPECT_FALSE(_proc->is_dsp_ok());
		const PlugInResourceFileRecord rec = _host->get_resource_file_record();
		EXPECT_EQ(0, rec.fDepth);
		EXPECT_EQ(rec.fUses, rec.fRestores);
		_host.reset();
	}
	sys::ResourceManager::use_instance().reset_for_tests();
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE);
}

// A process the library made without an effect type gets no MIDI node (it is named after the
// type), but its main-loop timer and the setup-menu step as usual.
TEST_F(AdapterView, AProcessWithoutEffectTypeStillGetsItsTimer)
{
	start();
	rizi::RtasMacProcessAS* proc = new rizi::RtasMacProcessAS;
	proc->SetSampleRate(44100);
	proc->EffectInit();
	const std::vector<std::string> l = log_from("RtasMacProcess::EffectInit begin");
	std::string missing;
	EXPECT_TRUE(has_in_order(l, {"INFO RtasMacProcess::EffectInit _num_inputs = -1", "INFO RtasMacProcess::EffectInit _num_outputs = -1", "INFO RtasMacProcess::EffectInit MIDILogIn", "INFO RtasMacProcess::EffectInit MIDILogIn OK", "INFO RtasMacProcess::EffectInit install fx_idle", "INFO RtasMacProcess::EffectInit show rtas menu", "WARNING Warning : Gui class does not inherit from GuiSetupInterface ...", "INFO RtasMacProcess::EffectInit end"}, &missing)) << missing;
	EXPECT_EQ(-1, find_message(l, "CEffectMIDIDirectDeliveryNode"));
	EXPECT_TRUE(proc->is_dsp_ok());
	EXPECT_GE(_host->run_event_loop(0.05), 1);

	// No view was made: a port connects nothing and opens nothing.
	RecGui* gui = use_made().gui;
	ASSERT_NE(nullptr, gui);
	HostWindow win;
	proc->SetViewPort(win.port());
	const std::vector<std::string> lp = log_from("RtasMacProcess::SetViewPort begin");
	EXPECT_EQ((std::vector<std::string>{"INFO RtasMacProcess::SetViewPort begin",
	                                    "INFO RtasMacProcess::SetViewPort CEffectProcess::SetViewPort",
	                                    "INFO RtasMacProcess::SetViewPort port non null",
	                                    "INFO RtasMacProcess::SetViewPort end"}),
	          lp);
	EXPECT_TRUE(gui->_open_list.empty());
	EXPECT_FALSE(proc->is_window_connected());
	proc->Release();
}

// The start's lines are EffectInit's on its other paths too: an editor without a setup menu
// (the WARNING line of the setup-menu step), a step that fails (its ERROR lines).
TEST_F(AdapterView, TheStartsLinesAreEffectInitsOnEveryPath)
{
	const struct {
		const char* name;
		bool gui;
		const char* last;
	} case_arr[] = {
		{"editor without a setup menu", true, "RtasMacProcess::EffectInit end"},
		{"no editor", false, "RtasMacProcess::EffectInit step 'getting gui' failed: the creator gave no editor"},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		_host.reset();
		use_group_setup() = GroupSetup();
		use_group_setup().gui_flag = c.gui;
		create("ssRT");
		const std::vector<LogRecord> lines = read_last_start_lines(_home->get_log_path());
		ASSERT_GE(lines.size(), 2u);
		EXPECT_EQ(c.last, lines.back().message);
		int nbr_warnings = 0;
		for (const LogRecord& r : lines) {
			EXPECT_EQ(EFFECT_INIT_FUNCTION, r.function) << r.message;
			nbr_warnings += (r.level == "WARNING") ? 1 : 0;
		}
		EXPECT_EQ(c.gui ? 1 : 0, nbr_warnings);
	}
}

TEST_F(AdapterView, TheViewIsOneEditorSizedCustomViewInAContainer)
{
	create();
	CPlugInView* root = _proc->GetView();
	ASSERT_NE(nullptr, root);
	auto* container = dynamic_cast<CNoResourceView*>(root);
	ASSERT_NE(nullptr, container);
	EXPECT_EQ(736, container->GetWidth());
	EXPECT_EQ(617, container->GetHeight());
	ASSERT_EQ(1, container->GetNumViews());
	EXPECT_EQ(_proc->get_view_ptr(), container->GetView(0));
	EXPECT_EQ(736, container->GetView(0)->GetWidth());
	EXPECT_EQ(617, container->GetView(0)->GetHeight());
	int32_t w = 0;
	int32_t h = 0;
	EXPECT_EQ(0, _inst->use_process().HostGetViewSize(&w, &h));
	EXPECT_EQ(736, w);
	EXPECT_EQ(617, h);
	std::string missing;
	EXPECT_TRUE(has_in_order(log(), {"INFO RtasMacProcess::EffectInit end", "INFO RtasMacProcess::CreateCPlugInView", "INFO CNoResourceView created : ", "INFO width : 736 - height : 617 - _view_ptr : "},
	                         &missing))
		<< missing;
	// The toolkit window exists from the start and the editor has it.
	ASSERT_NE(nullptr, _proc->get_win_ptr());
	EXPECT_EQ(static_cast<reviru::WindowInterface*>(_proc->get_win_ptr()), _made.gui->_msg_mgr_ptr);
}

// A port connects handler and timer and opens the editor; a second port replaces the pair; a
// null port removes them and closes; so does the instance's end.
TEST_F(AdapterView, PortsConnectAndDisconnectTheHostWindow)
{
	create();
	RecGui* gui = _made.gui;
	HostWindow a;
	HostWindow b(false);
	const int base_a = a.handlers(kEventClassMouse, kEventMouseDown);
	const int base_b = b.handlers(kEventClassMouse, kEventMouseDown);

	// A null port first: nothing to remove, the editor is closed all the same.
	EXPECT_EQ(0, set_port(nullptr));
	EXPECT_EQ(1, gui->_nbr_close);
	EXPECT_FALSE(_proc->is_window_connected());

	EXPECT_EQ(0, set_port(a.port()));
	EXPECT_TRUE(_proc->is_window_connected());
	EXPECT_EQ(base_a + 1, a.handlers(kEventClassMouse, kEventMouseDown));
	ASSERT_EQ(1u, gui->_open_list.size());
	EXPECT_EQ(static_cast<void*>(a.get()), gui->_open_list[0]);
	EXPECT_EQ(_proc->get_win_ptr(), _proc->get_view_ptr()->get_win_ptr());
	std::string missing;
	EXPECT_TRUE(has_in_order(log_from("RtasMacProcess::SetViewPort begin"), {"INFO RtasMacProcess::SetViewPort begin", "INFO RtasMacProcess::SetViewPort CEffectProcess::SetViewPort", "INFO RtasMacProcess::SetViewPort port non null", "INFO _win_tr : ", "INFO InstallEventHandler", "INFO InstallEventLoopTimer", "INFO gui_ptr->open ...", "INFO _win_ptr->idle", "INFO done", "INFO RtasMacProcess::SetViewPort end"}, &missing)) << missing;
	// The editor's timer keeps the host's loop turning.
	EXPECT_GE(_host->run_event_loop(0.05), 1);

	// Another port without a null one between: the first window's handler goes.
	EXPECT_EQ(0, set_port(b.port()));
	EXPECT_EQ(base_a, a.handlers(kEventClassMouse, kEventMouseDown));
	EXPECT_EQ(base_b + 1, b.handlers(kEventClassMouse, kEventMouseDown));

	EXPECT_EQ(0, set_port(nullptr));
	EXPECT_FALSE(_proc->is_window_connected());
	EXPECT_EQ(base_b, b.handlers(kEventClassMouse, kEventMouseDown));
	EXPECT_EQ(2, gui->_nbr_close);

	// Released while connected: the handler leaves the host's window with the instance.
	EXPECT_EQ(0, set_port(a.port()));
	EXPECT_EQ(base_a + 1, a.handlers(kEventClassMouse, kEventMouseDown));
	_host->release_instance(_inst);
	EXPECT_EQ(base_a, a.handlers(kEventClassMouse, kEventMouseDown));
	standin::input::mouse_down(standin::input::to_global(a.get(), CGPointMake(10, 10)));
	standin::input::mouse_up(standin::input::to_global(a.get(), CGPointMake(10, 10)));
}

// A port that belongs to no window connects nothing and opens nothing.
TEST_F(AdapterView, APortOfNoWindowConnectsNothing)
{
	create();
	CGrafPtr port = standin::qd::create_port(nullptr);
	EXPECT_EQ(0, set_port(port));
	EXPECT_FALSE(_proc->is_window_connected());
	EXPECT_TRUE(_made.gui->_open_list.empty());
	EXPECT_EQ(0, set_port(nullptr));
	standin::qd::dispose_port(port);
}

TEST_F(AdapterView, TheToolkitWindowSitsAtTheNegatedPortCorner)
{
	create();
	HostWindow win;
	GrafPtr old_port = nullptr;
	GetPort(&old_port);
	SetPort(win.port());
	SetOrigin(-5, -22);
	SetPort(old_port);
	Rect bounds;
	GetPortBounds(win.port(), &bounds);
	ASSERT_EQ(-5, bounds.left);
	ASSERT_EQ(-22, bounds.top);
	EXPECT_EQ(0, set_port(win.port()));
	int x = 0;
	int y = 0;
	_proc->get_win_ptr()->get_offset(x, y);
	EXPECT_EQ(5, x);
	EXPECT_EQ(22, y);
	EXPECT_EQ(0, set_port(nullptr));
}

// What the handler passes on and what it answers.
TEST_F(AdapterView, TheHostWindowsEventsReachTheToolkitWindow)
{
	create();
	HostWindow win;
	EXPECT_EQ(0, set_port(win.port()));
	void* const instance = static_cast<rizi::RtasMacProcess*>(_proc);
	const struct {
		const char* name;
		UInt32 cls, kind;
		OSStatus expected;
	} case_arr[] = {
		{"draw content", kEventClassWindow, kEventWindowDrawContent, -9874},
		{"bounds changed", kEventClassWindow, kEventWindowBoundsChanged, -9874},
		{"activated", kEventClassWindow, kEventWindowActivated, -9874},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		EventRef e = nullptr;
		ASSERT_EQ(noErr, CreateEvent(nullptr, c.cls, c.kind, 0, kEventAttributeNone, &e));
		WindowRef w = win.get();
		SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof(w), &w);
		EXPECT_EQ(c.expected, rizi::RtasMacProcess::event_handler_proc(nullptr, e, instance));
		ReleaseEvent(e);
	}
	// A press inside the editor is the editor's; one beyond its area is the host's.
	EXPECT_EQ(noErr, standin::input::mouse_down(standin::input::to_global(win.get(), CGPointMake(30, 40))));
	standin::input::mouse_up(standin::input::to_global(win.get(), CGPointMake(30, 40)));
	EXPECT_EQ(0, set_port(nullptr));
}

// The host's drawing requests: nothing before a window, then an invalidation of the area.
TEST_F(AdapterView, DrawRequestsInvalidateTheirAreaOnceThereIsAWindow)
{
	create();
	CBigOneControl* view = _proc->get_view_ptr();
	ASSERT_NE(nullptr, view);
	Rect area = {10, 20, 30, 40};
	view->DrawContents(&area);  // no window yet: nothing, and no crash

	HostWindow win;
	EXPECT_EQ(0, set_port(win.port()));
	standin::windows::update_window(win.get());
	ASSERT_TRUE(EmptyRect(&(const Rect&)standin::windows::invalid_rect(win.get())));
	view->DrawContents(&area);
	const Rect r = standin::windows::invalid_rect(win.get());
	EXPECT_EQ(10, r.top);
	EXPECT_EQ(20, r.left);
	EXPECT_EQ(30, r.bottom);
	EXPECT_EQ(40, r.right);
	EXPECT_EQ(0, set_port(nullptr));
}

// Idle time reaches the library, the window and the view with the plug-in's resource file.
TEST_F(AdapterView, IdleTimeReachesTheViewInsideThePluginsResourceFile)
{
	create();
	const int32_t idle_before = _proc->get_view_ptr()->GetIdleCount();
	const PlugInResourceFileRecord before = _host->get_resource_file_record();
	EXPECT_EQ(0, _inst->idle());
	const PlugInResourceFileRecord after = _host->get_resource_file_record();
	EXPECT_EQ(idle_before + 1, _proc->get_view_ptr()->GetIdleCount());
	EXPECT_EQ(1, after.fUses - before.fUses);
	EXPECT_EQ(1, after.fRestores - before.fRestores);
	EXPECT_EQ(0, after.fDepth);
	EXPECT_EQ(0, _proc->UpdateControlGraphic(2, 0));
	EXPECT_EQ(kPlugInLib_BadControlIndex, _proc->UpdateControlGraphic(999, 0));
}

// Host control c is parameter c - 2; the colour picks the picture.
TEST_F(AdapterView, HighlightsMapToTopLayerPictures)
{
	create();  // 8 parameters: host controls 2 to 9
	RecGui* gui = _made.gui;
	const struct {
		const char* name;
		int32_t control;
		int16_t on, colour;
		int index, pic;  // index -1: no call
	} case_arr[] = {
		{"bypass control", 1, 1, 0, -1, 0},
		{"control 0", 0, 1, 0, -1, 0},
		{"past the parameters", 10, 1, 0, -1, 0},
		{"negative", -3, 1, 2, -1, 0},
		{"colour 0", 7, 1, 0, 5, 1},
		{"colour 2", 7, 1, 2, 5, 2},
		{"colour 1 changes nothing", 7, 1, 1, -1, 0},
		{"colour 3 changes nothing", 7, 1, 3, -1, 0},
		{"off clears whatever the colour", 7, 0, 3, 5, 0},
		{"first parameter", 2, 1, 0, 0, 1},
		{"last parameter", 9, 1, 2, 7, 2},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		gui->_top_layer_list.clear();
		EXPECT_EQ(0, _inst->use_process().HostSetControlHighlight(c.control, c.on, c.colour));
		if (c.index < 0) {
			EXPECT_TRUE(gui->_top_layer_list.empty());
		} else {
			ASSERT_EQ(1u, gui->_top_layer_list.size());
			EXPECT_EQ(c.index, gui->_top_layer_list[0].index);
			EXPECT_EQ(c.pic, gui->_top_layer_list[0].pic);
		}
	}
	gui->_top_layer_list.clear();
	_proc->set_highlight_color(4, 2, 1);
	ASSERT_EQ(1u, gui->_top_layer_list.size());
	EXPECT_EQ(2, gui->_top_layer_list[0].index);
	EXPECT_EQ(2, gui->_top_layer_list[0].pic);
}

// The control under a point, through the editor's setup menu and its control list, in
// parameter order; hidden controls do not count. A hit is logged with its parameter's index.
TEST_F(AdapterView, TheHostFindsTheShownControlUnderAPoint)
{
	use_group_setup().gui_setup_flag = true;
	create();  // 8 parameters
	auto* gui = dynamic_cast<SetupGui*>(_made.gui);
	ASSERT_NE(nullptr, gui);
	for (int i = 0; i < 8; ++i) {
		gui->place(i, reviru::Rect(1000, 1000, 1001, 1001), false);
	}
	gui->place(5, reviru::Rect(10, 20, 50, 60), true);  // x 10..50, y 20..60
	gui->place(2, reviru::Rect(200, 100, 260, 160), true);
	gui->place(6, reviru::Rect(230, 130, 300, 200), true);  // over parameter 2's lower right
	gui->place(4, reviru::Rect(400, 400, 440, 440), false);  // hidden
	const struct {
		const char* name;
		int16_t x, y;
		int32_t control;
	} case_arr[] = {
		{"inside parameter 5", 30, 40, 7},
		{"parameter 5's top-left corner", 10, 20, 7},
		{"over 2 and 6: the lower index", 240, 140, 4},
		{"over 6 only", 280, 180, 8},
		{"over a hidden control only", 420, 420, 0},
		{"outside every control", 5, 5, 0},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		int32_t control = 99;
		Point pt;
		pt.h = c.x;
		pt.v = c.y;
		const int nbr_found = count_messages(log(), "INFO ChooseControl : found param");
		EXPECT_EQ(0, _inst->use_process().HostChooseControl(pt, &control));
		EXPECT_EQ(c.control, control);
		const std::vector<std::string> l = log();
		if (c.control != 0) {
			EXPECT_EQ("INFO ChooseControl : found param " + std::to_string(c.control - 2), l.back());
		} else {
			EXPECT_EQ(nbr_found, count_messages(l, "INFO ChooseControl : found param"));
		}
	}
	const std::vector<std::string> l = log();
	EXPECT_EQ(6, std::count(l.begin(), l.end(), std::string("INFO ChooseControl")));
	EXPECT_EQ(4, count_messages(l, "INFO ChooseControl : found param "));
}

// An editor without setup menu has no controls to look up.
TEST_F(AdapterView, ChoosingAControlNeedsTheEditorsControlList)
{
	create();
	int32_t control = 99;
	EXPECT_EQ(0, _inst->use_process().HostChooseControl(Point{40, 30}, &control));
	EXPECT_EQ(0, control);
	EXPECT_NE(-1, find_message(log(), "INFO ChooseControl"));
}

}  // namespace

// The toolkit's clock (the intro, animations and timer stamps of the editor) is the editor
// time of the plug-in library: the host's clock while the host paces its editors, as an
// offline render does. A clock installed before (a test's) stays; the plug-in's goes with it.
TEST_F(AdapterView, TheToolkitsClockFollowsTheHostWhileItPacesTheEditors)
{
	{
		reviru::ManualClock manual(7.0);
		start();
		_host->set_editor_clock_offered(true);
		_host->advance_clock(3.0);
		EXPECT_EQ(7.0, reviru::Clock::get_time_stamp());
		_host.reset();
	}
	EXPECT_EQ(nullptr, reviru::Clock::get_source());

	start();
	ASSERT_NE(nullptr, reviru::Clock::get_source());
	_host->set_editor_clock_offered(true);
	const double t0 = reviru::Clock::get_time_stamp();
	_host->advance_clock(4.5);
	EXPECT_DOUBLE_EQ(t0 + 4.5, reviru::Clock::get_time_stamp());
	_host->set_editor_clock_offered(false);
	_host.reset();
	EXPECT_EQ(nullptr, reviru::Clock::get_source());
}
