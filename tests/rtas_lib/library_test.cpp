// The plug-in library's classes in-process: control numbering and the library's error, touch
// counting, linear conversions, the chunk header, the order in which a process starts, and
// destruction through every base.

#include "host/standin_host/BundleHost.h"
#include "platform/carbon_events/EventLoop.h"
#include "platform/rtas/PlugInLibError.h"
#include "platform/rtas/Process.h"
#include "platform/rtas/ProcessGroup.h"
#include "platform/rtas/Views.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// Counts the destructors of TestProcess and of the custom view in the views test. Being global, it
// must be set to zero right before the part that is measured.
int g_dtor_count = 0;
// Start and update callbacks append to this text, so one string comparison checks their order,
// their number and the values they saw.
std::string g_order;

// Joins the MIDI and RTAS branches in one process. The deletion test converts it to the bases they
// share, which compiles only while each of those bases occurs once in the object.
class TestProcess : public virtual CEffectProcessMIDI, public CEffectProcessRTAS {
public:
	TestProcess() { g_order += "ctor;"; }
	~TestProcess() override { ++g_dtor_count; }

	void EffectInit() override
	{
		// Writing the sample rate and channel counts here proves that the library sets them before
		// it calls EffectInit.
		g_order += "EffectInit sr=" + std::to_string(GetSampleRate())
		           + " in=" + std::to_string(GetNumInputs()) + " out=" + std::to_string(GetNumOutputs()) + ";";
		AddControl(new CPluginControl_OnOff(1, "Bypass", false, true, nullptr, nullptr));
		AddControl(new CPluginControl_Linear(2, "Level", 0.0, 1.0, 0.0001, 0.25, true));
	}
	CPlugInView* CreateCPlugInView() override
	{
		// A count of 2 shows that the controls already exist when the view is made.
		g_order += "CreateCPlugInView controls=" + std::to_string(GetNumControls()) + ";";
		return CProcess::CreateCPlugInView();
	}
	void UpdateControlValueInAlgorithm(int32_t control) override
	{
		g_order += "Update " + std::to_string(control) + ";";
	}
};

CEffectProcess* new_test_process()
{
	return new TestProcess;
}

// Derived from TestProcess so that its destruction is counted as well.
class NoViewProcess : public TestProcess {
public:
	CPlugInView* CreateCPlugInView() override { return nullptr; }
};

CEffectProcess* new_no_view_process()
{
	return new NoViewProcess;
}

class TestGroup : public virtual CEffectGroup, public CEffectGroupMIDI {
public:
	void CreateEffectTypes() override
	{
		DefineManufacturerNamesAndID("Test\n", make_plugin_fcc("Tst1"));
		// The order of the types gives the index for HostCreateProcess: both are stereo, so "tsSS"
		// is 0 and "tsNV", whose process has no view, is 1.
		CEffectTypeRTAS* type = new CEffectTypeRTAS(make_plugin_fcc("tsSS"), make_plugin_fcc("Tplg"), 0);
		type->DefineStemFormats(ePlugIn_StemFormat_Stereo, ePlugIn_StemFormat_Stereo, ePlugIn_StemFormat_Mono);
		type->AttachEffectProcessCreator(&new_test_process, nullptr);
		AddEffectType(type);
		type = new CEffectTypeRTAS(make_plugin_fcc("tsNV"), make_plugin_fcc("Tplg"), 0);
		type->DefineStemFormats(ePlugIn_StemFormat_Stereo, ePlugIn_StemFormat_Stereo, ePlugIn_StemFormat_Mono);
		type->AttachEffectProcessCreator(&new_no_view_process, nullptr);
		AddEffectType(type);
	}
};

CProcessGroupInterface* make_test_group()
{
	return new TestGroup;
}

// Given to the host as the plug-in's start function. It hands the library the host and the factory
// for this file's group, so no separate plug-in file is loaded.
CProcessGroupInterface* start_test_plugin(IPlugInHost* host)
{
	return PlugInLib_StartPlugIn(host, &make_test_group);
}

class LibraryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		g_dtor_count = 0;
		g_order.clear();
		// A failed start is fatal here, and the test framework then skips the test body, so no
		// test runs on a host without a group.
		ASSERT_TRUE(_host.start(&start_test_plugin));
	}

	rizihost::BundleHost _host;
};

TEST_F(LibraryTest, ControlsAreNumberedFromOneAndAMissingOneRaisesTheLibraryError)
{
	static_assert(!std::is_base_of<std::exception, CPlugInLibError>::value,
	              "the library's error is its own type");
	TestProcess proc;
	proc.AddControl(new CPluginControl_OnOff(7, "A", false, true, nullptr, nullptr));
	// AddControl returns the new control's number. The ids 7 and 8 differ from the numbers 1 and
	// 2, so mixing up the two would show.
	EXPECT_EQ(2, proc.AddControl(new CPluginControl_Linear(8, "B", 0.0, 1.0, 0.01, 0.0, true)));
	EXPECT_EQ(7, proc.GetControl(1)->GetID());
	EXPECT_EQ(8, proc.GetControl(2)->GetID());
	// With two controls the valid numbers are 1 and 2: the cases are just below, just past,
	// negative and the largest value.
	for (int32_t bad : {0, 3, -1, std::numeric_limits<int32_t>::max()}) {
		SCOPED_TRACE(bad);
		bool lib_error = false;
		bool std_error = false;
		// The inner handler would take the error if it derived from std::exception; otherwise it
		// passes on to the outer one. The two flags tell which of them caught it.
		try {
			try {
				proc.GetControl(bad);
			} catch (const std::exception&) {
				std_error = true;
			}
		} catch (const CPlugInLibError& e) {
			lib_error = (e.GetErrorCode() == kPlugInLib_BadControlIndex);
		}
		EXPECT_TRUE(lib_error);
		EXPECT_FALSE(std_error);
	}
}

TEST_F(LibraryTest, OnlyTheFirstTouchAndTheLastReleaseReachTheHost)
{
	IProcess2* p = _host.use_group()->HostCreateProcess(0, 44100);
	ASSERT_NE(nullptr, p);
	TestProcess& proc = dynamic_cast<TestProcess&>(*p);
	// Two touches bring the count to 2. The first release leaves 1 and sends nothing, the second
	// reaches 0 and tells the host, so the log holds touch, value, release.
	proc.TouchControl(2);
	proc.TouchControl(2);
	proc.SetControlValue(2, 1234);
	proc.ReleaseControl(2);
	EXPECT_EQ(1, proc.GetTouchCount(2));
	proc.ReleaseControl(2);
	// The count must not go below zero, or the next touch would no longer count as a first one.
	proc.ReleaseControl(2);  // no touch left: ignored
	proc.ReleaseControl(1);  // never touched: ignored
	const std::vector<rizihost::HostControlEvent> log = _host.get_control_log();
	ASSERT_EQ(3u, log.size());
	EXPECT_EQ(rizihost::HostControlEvent::TOUCH, log[0]._kind);
	EXPECT_EQ(rizihost::HostControlEvent::VALUE, log[1]._kind);
	EXPECT_EQ(1234, log[1]._value);
	EXPECT_EQ(rizihost::HostControlEvent::RELEASE, log[2]._kind);
	for (const auto& e : log) {
		EXPECT_EQ(2, e._control);
	}
	p->Release();
}

TEST(LibraryControls, LinearConversionsRoundTrip)
{
	// The step count is (max - min) / step + 1, as both ends are included: 48 / 0.5 + 1 = 97.
	const struct {
		double min, max, step;
		int32_t steps;
	} range_arr[] = {
		{0.0, 1.0, 0.0001, 10001},
		{-24.0, 24.0, 0.5, 97},
		{20.0, 20000.0, 1.0, 19981},
	};
	for (const auto& r : range_arr) {
		SCOPED_TRACE(r.max);
		CPluginControl_Linear c(1, "x", r.min, r.max, r.step, r.min, true);
		EXPECT_EQ(r.steps, c.GetNumSteps());
		// The range is spread over the whole 32-bit integer range, and values outside it are held
		// at the nearer end.
		EXPECT_EQ(INT32_MIN, c.ConvertContinuousToControl(r.min));
		EXPECT_EQ(INT32_MAX, c.ConvertContinuousToControl(r.max));
		EXPECT_EQ(INT32_MIN, c.ConvertContinuousToControl(r.min - 1e9));
		EXPECT_EQ(INT32_MAX, c.ConvertContinuousToControl(r.max + 1e9));
		// NaN fails every ordered comparison, so a plain clamp could let it through to the integer
		// conversion. It has to give the minimum.
		EXPECT_EQ(INT32_MIN, c.ConvertContinuousToControl(std::nan("")));
		// One integer step is the width divided by 2^32, about 2.3e-10 of it, so this allows an
		// error of roughly four steps whatever the range.
		const double tol = (r.max - r.min) * 1e-9;
		for (int i = 0; i <= 100; ++i) {
			const double x = r.min + (r.max - r.min) * i / 100.0;
			EXPECT_NEAR(x, c.ConvertControlToContinuous(c.ConvertContinuousToControl(x)), tol);
		}
		// The way back must be exact. It also shows that values do not snap to the control's own
		// steps: with 10001 steps each would span about 429,000 integers, yet 1 stays 1.
		for (int32_t v : {INT32_MIN, -1000000, -1, 0, 1, 77777777, INT32_MAX}) {
			EXPECT_EQ(v, c.ConvertContinuousToControl(c.ConvertControlToContinuous(v)));
		}
	}
}

TEST(LibraryControls, OnOffAndDiscreteKeepTheirSteps)
{
	// The name holds variants from long to short, split by line breaks. The longest one that fits
	// is used, and if none does the shortest is cut: three characters give "Byp", two give "By".
	CPluginControl_OnOff on_off(make_plugin_fcc("bypa"), "Master Bypass\nMstr Byp\nMBYP\nByp", false, true,
	                            nullptr, nullptr);
	// The first character goes into the highest byte: 'b' is 0x62 and 'a' is 0x61.
	EXPECT_EQ(0x62797061, on_off.GetID());
	EXPECT_EQ(2, on_off.GetNumSteps());
	on_off.SetValue(5);
	EXPECT_EQ(1, on_off.GetDiscrete());
	on_off.SetValue(-3);
	EXPECT_EQ(0, on_off.GetDiscrete());
	EXPECT_EQ("Master Bypass", on_off.GetNameOfLength(31));
	EXPECT_EQ("Mstr Byp", on_off.GetNameOfLength(8));
	EXPECT_EQ("Byp", on_off.GetNameOfLength(3));
	EXPECT_EQ("By", on_off.GetNameOfLength(2));

	// A written value is kept within 0 to n - 1, at both ends and just past them.
	CPluginControl_Discrete five(make_plugin_fcc("type"), "Type", 5, 2, true);
	const struct {
		int32_t written, read;
	} step_arr[] = {{-1, 0}, {0, 0}, {1, 1}, {4, 4}, {5, 4}, {6, 4}};
	for (const auto& s : step_arr) {
		five.SetValue(s.written);
		EXPECT_EQ(s.read, five.GetDiscrete()) << s.written;
		// The text is asked for with the written value, not the stored one, so GetValueString has
		// to limit it by itself: 6 gives "4".
		EXPECT_EQ(std::to_string(s.read), five.GetValueString(s.written)) << s.written;
	}
	for (const auto& s : {std::make_pair(-1, 0), std::make_pair(0, 0), std::make_pair(1, 1), std::make_pair(2, 1),
	                      std::make_pair(3, 1)}) {
		on_off.SetValue(s.first);
		EXPECT_EQ(s.second, on_off.GetDiscrete()) << s.first;
	}
}

TEST(LibraryLayout, ChunkHeaderPacketsAndCodesHaveFixedWidths)
{
	// These offsets fix the binary layout. Inserting a header field or changing a field's width
	// would move the data and break whoever reads it by position.
	EXPECT_EQ(56u, offsetof(SFicPlugInChunk, fData));
	EXPECT_EQ(0u, offsetof(SFicPlugInChunk, fSize));
	EXPECT_EQ(4u, offsetof(SFicPlugInChunk, fVersion));
	EXPECT_EQ(8u, offsetof(SFicPlugInChunk, fManufacturerID));
	EXPECT_EQ(4u, sizeof(SFicPlugInChunk::fSize));
	// Four bytes of time stamp, four of length and four of data.
	EXPECT_EQ(12u, sizeof(DirectMidiPacket));
	EXPECT_EQ(0u, offsetof(DirectMidiPacket, mTimestamp));
	EXPECT_EQ(4u, offsetof(DirectMidiPacket, mLength));
	EXPECT_EQ(8u, offsetof(DirectMidiPacket, mData));
	EXPECT_EQ(0x4B7A7774u, make_plugin_fcc("Kzwt"));
	EXPECT_EQ(0x51564F43u, make_plugin_fcc("QVOC"));
}

TEST_F(LibraryTest, AProcessStartsInTheLibraryOrder)
{
	IProcess2* p = _host.use_group()->HostCreateProcess(0, 48000);
	ASSERT_NE(nullptr, p);
	// The exact text allows no extra or missing callback. The rate is the one passed to
	// HostCreateProcess, and no control update happens during the start.
	EXPECT_EQ("ctor;EffectInit sr=48000 in=2 out=2;CreateCPlugInView controls=2;", g_order);
	EXPECT_EQ(2, p->HostGetNumControls());
	// Only a change from the host reaches the algorithm, not the plug-in's own write.
	g_order.clear();
	// A write through the plug-in's own call must leave g_order empty, so the only entry comes
	// from the host's write after it.
	dynamic_cast<TestProcess&>(*p).SetControlValue(2, 5);
	EXPECT_EQ(0, p->HostSetControlValue(2, 7));
	EXPECT_EQ("Update 2;", g_order);
	// Toward the host, a bad index comes back as an error code and not as a C++ exception.
	EXPECT_EQ(kPlugInLib_BadControlIndex, p->HostSetControlValue(3, 7));
	p->Release();
	EXPECT_EQ(1, g_dtor_count);
}

TEST_F(LibraryTest, AProcessWithoutViewFailsAndIsDestroyed)
{
	EXPECT_EQ(nullptr, _host.use_group()->HostCreateProcess(1, 44100));
	// The constructor had already run when the missing view stopped the start, so the library has
	// to destroy the half-started process.
	EXPECT_EQ(1, g_dtor_count);
	// Index 2 is one past the last type, and the call after it asks for a sample rate of zero;
	// both give no process.
	EXPECT_EQ(nullptr, _host.use_group()->HostCreateProcess(2, 44100));
	EXPECT_EQ(nullptr, _host.use_group()->HostCreateProcess(0, 0));
}

// Deletes a TestProcess through a pointer to Base. This needs a virtual destructor in each base
// tried; the count of 1 shows that the most derived destructor ran, and only once.
template <class Base>
void delete_through(const char* name)
{
	SCOPED_TRACE(name);
	g_dtor_count = 0;
	TestProcess* proc = new TestProcess;
	Base* base = proc;
	delete base;
	EXPECT_EQ(1, g_dtor_count);
}

TEST(LibraryProcess, DeletingThroughAnyBaseRunsTheDestructorOnce)
{
	delete_through<TestProcess>("TestProcess");
	delete_through<CEffectProcessMIDI>("CEffectProcessMIDI");
	delete_through<CEffectProcessRTAS>("CEffectProcessRTAS");
	delete_through<CEffectProcess>("CEffectProcess");
	delete_through<CDSPProcess>("CDSPProcess");
	delete_through<CProcess>("CProcess");
	delete_through<DOA::CUnknown>("DOA::CUnknown");
	delete_through<IProcess2>("IProcess2");
	g_dtor_count = 0;
	TestProcess* proc = new TestProcess;
	// A new process starts with one reference. Both interfaces must share that count: one Release
	// through each takes it from 2 to 0, and only the second destroys the object.
	EXPECT_EQ(2, proc->AddRef());
	EXPECT_EQ(1, static_cast<IProcess2*>(proc)->Release());
	EXPECT_EQ(0, g_dtor_count);
	EXPECT_EQ(0, static_cast<DOA::CUnknown*>(proc)->Release());
	EXPECT_EQ(1, g_dtor_count);
}

TEST(LibraryViews, ContainersMakeRegisteredKindsAndOwnTheirViews)
{
	struct Custom : CCustomView {
		~Custom() override { ++g_dtor_count; }
	};
	// Registers a factory under the kind's name. The lambda captures nothing, so it can serve as a
	// plain function.
	CCustomView::AddNewViewProc("TestKind", []() -> CPlugInView* { return new Custom; });
	g_dtor_count = 0;
	{
		CNoResourceView root;
		root.SetSize(736, 617);
		// A leading "!" asks for a registered kind, named up to the "[". An unregistered kind
		// gives null, while a text without "!" still gives a view.
		CPlugInView* v = root.AddView2("!TestKind[('NoID')]", 0, 0, 736, 617, 1);
		ASSERT_NE(nullptr, dynamic_cast<Custom*>(v));
		EXPECT_EQ(736, v->GetWidth());
		EXPECT_EQ(nullptr, root.AddView2("!Unknown[x]", 0, 0, 1, 1, 1));
		EXPECT_NE(nullptr, root.AddView2("plain", 0, 0, 1, 1, 1));
		// Idling the container must reach each child once.
		root.DoIdle(nullptr);
		EXPECT_EQ(1, v->GetIdleCount());
	}
	// Nothing deleted the view by hand: leaving the block destroyed root, and root destroyed its
	// child.
	EXPECT_EQ(1, g_dtor_count);
}

}  // namespace

// While the host paces its editors, their time (and the main loop's timers) moves with the
// host's clock alone and never goes back; then the system's clock takes over from there. A
// released plug-in leaves the loop on the system's clock and no longer asks its host.
TEST_F(LibraryTest, TheEditorTimeFollowsTheHostWhileItPacesTheEditors)
{
	platform::carbon_events::EventLoop& loop = platform::carbon_events::EventLoop::use_main();
	// Starting the plug-in made the library's clock the main loop's time source.
	EXPECT_EQ(&PlugInLib_GetEditorTime, loop.get_time_source());
	_host.set_editor_clock_offered(true);
	const double t0 = PlugInLib_GetEditorTime();
	_host.advance_clock(4.5);
	const double t1 = PlugInLib_GetEditorTime();
	EXPECT_DOUBLE_EQ(t0 + 4.5, t1);
	EXPECT_EQ(t1, PlugInLib_GetEditorTime()) << "no time but the host's";
	// The host's clock falls back to t0 + 2.5 while the editor time stays at t0 + 4.5. Advancing
	// by 3 brings the host to t0 + 5.5, so the editor time moves on by only 1.
	_host.advance_clock(-2.0);
	const double t2 = PlugInLib_GetEditorTime();
	EXPECT_EQ(t1, t2) << "never back";
	_host.advance_clock(3.0);
	EXPECT_DOUBLE_EQ(t2 + 1.0, PlugInLib_GetEditorTime());

	_host.set_editor_clock_offered(false);
	const double t3 = PlugInLib_GetEditorTime();
	// The system's clock has to continue from the last value reached under the host.
	EXPECT_GE(t3, t2 + 1.0);
	// Waits for the first visible tick of the system's clock. The limit makes a stopped clock fail
	// the test and not hang it.
	const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	double t4 = t3;
	while (t4 == t3 && std::chrono::steady_clock::now() < limit) {
		t4 = PlugInLib_GetEditorTime();
	}
	EXPECT_GT(t4, t3) << "the system's clock moves it";
	EXPECT_LT(t4, t3 + 1.0);

	// Offered again before unloading, so a plug-in still asking its host would follow the jump of
	// 100 seconds below. The limit of 50 lies halfway and leaves room for real time to pass.
	_host.set_editor_clock_offered(true);
	_host.unload();
	EXPECT_EQ(nullptr, loop.get_time_source());
	const double t5 = PlugInLib_GetEditorTime();
	_host.advance_clock(100.0);
	EXPECT_LT(PlugInLib_GetEditorTime(), t5 + 50.0) << "a released plug-in asks no host";
}
