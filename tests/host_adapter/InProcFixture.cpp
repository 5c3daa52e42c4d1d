/*
 * Starts the adapter in the test process with probe objects behind it. A test fills
 * use_group_setup() before the start; the plug-in library is given make_group, whose creators read
 * that setup when called and leave what they made in use_made(). The probes record the calls that
 * reach them, and their destructors append to the shared teardown list, so the order of deletion
 * can be checked once the objects are gone. SetUp resets both shared structures, which keeps one
 * test's settings out of the next.
 */
#include "InProcFixture.h"

#include "lib/quarnel/odbg/LogMgr.h"
#include "lib/quarnel/util/LogMgr.h"
#include "lib/reviru/WindowInterface.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "platform/rtas/ProcessGroup.h"

#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace adapter_test {

namespace {

rizihost::FakeDsp::Config make_config(const DspSetup& setup)
{
	rizihost::FakeDsp::Config cfg;
	cfg.nbr_param = setup.nbr_param;
	return cfg;
}

// The creators take no arguments, so the setup reaches them through shared state. Each call
// replaces the pointer in use_made(), which therefore knows the latest object only.
rizi::DspInterface* make_dsp()
{
	if (use_group_setup().dsp.null_flag) {
		return nullptr;
	}
	ProbeDsp* dsp = new ProbeDsp(use_group_setup().dsp);
	use_made().dsp = dsp;
	return dsp;
}

rizi::GuiInterface* make_gui()
{
	if (!use_group_setup().gui_flag) {
		return nullptr;
	}
	RecGui* gui = use_group_setup().gui_setup_flag ? new SetupGui : new RecGui;
	// Set after construction, which is early enough because the flag is read in init().
	gui->_throw_in_init = use_group_setup().gui_throw_in_init;
	use_made().gui = gui;
	return gui;
}

// A container that reports its deletion.
class RecBkg : public rizi::BkgContainer {
public:
	~RecBkg() override { use_made().teardown.push_back("bkg deleted"); }
};

rizi::BkgInterface* make_bkg()
{
	return use_group_setup().bkg_flag ? new RecBkg : nullptr;
}

const char* yes_no(bool flag)
{
	return flag ? "yes" : "no";
}

CProcessGroupInterface* make_group()
{
	const GroupSetup& s = use_group_setup();
	return new rizi::RtasMacProcessGroup("Vortigan", long(make_plugin_fcc("Wqx4")), &make_dsp, &make_bkg,
	                                     &make_gui, 0, "Quarnel/Vortigan", s.midi_flag);
}

}  // namespace

GroupSetup& use_group_setup()
{
	static GroupSetup setup;
	return setup;
}

Made& use_made()
{
	static Made made;
	return made;
}

CProcessGroupInterface* start_inproc_plugin(IPlugInHost* host)
{
	return PlugInLib_StartPlugIn(host, &make_group);
}

// RecGui ----------------------------------------------------------------------------------

RecGui::~RecGui()
{
	// The MIDI state has to be read before the host object is deleted below.
	const bool midi_flag = (_host_ptr != nullptr && _host_ptr->use_midi_interface() != nullptr);
	use_made().teardown.push_back(std::string("gui deleted, midi ") + yes_no(midi_flag));
	// Cleared only if it still points here, since a newer editor may have taken the place.
	// ProbeDsp's destructor reads this pointer to report whether an editor is still alive.
	if (use_made().gui == this) {
		use_made().gui = nullptr;
	}
	delete static_cast<reviru::WindowInterface*>(_msg_mgr_ptr);
	delete _host_ptr;
}

void RecGui::init()
{
	// Counted before the throw, so a failed init shows up too.
	++_nbr_init;
	if (_throw_in_init) {
		throw std::runtime_error("VortiganGui::init() : Cannot initialize GUI.");
	}
}

void RecGui::restore()
{
	++_nbr_restore;
	use_made().teardown.push_back("gui restore");
}

void RecGui::open(void* host_window)
{
	// Each request is recorded, but the window is opened only if it isn't open yet. The flag is
	// set only when the window returns 0, so a failed open can be tried again.
	_open_list.push_back(host_window);
	auto* win = static_cast<reviru::WindowInterface*>(_msg_mgr_ptr);
	if (!_open_flag && win != nullptr) {
		_open_flag = (win->open(host_window) == 0);
	}
}

void RecGui::close()
{
	++_nbr_close;
	auto* win = static_cast<reviru::WindowInterface*>(_msg_mgr_ptr);
	if (_open_flag && win != nullptr) {
		win->close();
	}
	// With the flag cleared, a repeated close is counted but doesn't reach the window again.
	_open_flag = false;
}

// SetupGui ---------------------------------------------------------------------------------

SetupGui::BoxCtrl::BoxCtrl()
: reviru::ControlInterface(reviru::Coord2D(0, 0), nullptr, 0.0, reviru::Coord2D(0, 0))
{
}

void SetupGui::set_default_state()
{
	RecGui::set_default_state();
	// The audio object must be set before this call; without one, n is 0 and no controls are made.
	const long n = (_dsp_ptr != nullptr) ? _dsp_ptr->get_nbr_param() : 0;
	_ctrl_arr.resize(size_t(n));
	_listener_arr.resize(size_t(n));
	_mcl.resize(n);
	for (long i = 0; i < n; ++i) {
		_ctrl_arr[size_t(i)].reset(new BoxCtrl);
		_listener_arr[size_t(i)].reset(new rizi::ListenerBase);
		_mcl[i].connect(*_ctrl_arr[size_t(i)], *_listener_arr[size_t(i)]);
	}
	// The setup manager is handed the list after each entry has been connected to its control and
	// listener.
	_setup.init(*this, _mcl, _button, _jump, false);
}

void SetupGui::place(int index, const reviru::Rect& box, bool shown)
{
	// index must be below the parameter count seen by set_default_state(), which fills this array.
	BoxCtrl& c = *_ctrl_arr[size_t(index)];
	c.refresh_coord(reviru::Coord2D(box.x1, box.y1));
	// The position went into the coordinate above, so the box is restated from (0, 0) with the
	// same width and height.
	c.set_box(reviru::Rect(0, 0, box.get_width(), box.get_height()));
	reviru::ShowObject show(reviru::MessageDown::BROADCAST, shown);
	c.send_message(show);
}

// ProbeDsp --------------------------------------------------------------------------------

ProbeDsp::ProbeDsp(const DspSetup& setup)
: rizihost::FakeDsp(make_config(setup))
, _setup(setup)
, _pin_in_probe(setup.in_chn)
, _pin_out_probe(setup.out_chn)
{
	// Recording on the audio thread must not allocate: the adapter's path is measured.
	_block_list.reserve(4096);
	// Past 4096 entries a push_back would allocate again, so a measured run has to stay within
	// that many blocks.
	_mxcsr_list.reserve(4096);
	_midi_list.reserve(4096);
}

ProbeDsp::~ProbeDsp()
{
	// The flag is tested first, so a throw-away object never follows its host pointer here.
	const bool midi_flag =
		(_default_state_flag && get_host() != nullptr && get_host()->use_midi_interface() != nullptr);
	use_made().teardown.push_back(std::string("dsp deleted, midi ") + yes_no(midi_flag) + ", gui "
	                              + yes_no(use_made().gui != nullptr));
	// Copied out because the counter is destroyed with this object.
	use_made().can_mono_asks = _nbr_can_mono_asks;
	if (use_made().dsp == this) {
		use_made().dsp = nullptr;
	}
}

int ProbeDsp::init()
{
	if (_setup.throw_in_init) {
		throw std::runtime_error("ProbeDsp::init() : boom.");
	}
	return rizihost::FakeDsp::init();
}

void ProbeDsp::restore()
{
	use_made().teardown.push_back("dsp restore");
	rizihost::FakeDsp::restore();
}

double ProbeDsp::get_property(const char* key) const
{
	if (std::strcmp(key, "can_mono") == 0) {
		++_nbr_can_mono_asks;
		return _setup.can_mono;
	}
	if (std::strcmp(key, "hide_parameters") == 0) {
		return _setup.hide_parameters;
	}
	return rizihost::FakeDsp::get_property(key);
}

void ProbeDsp::do_process_replacing(float** out, const float** in, long n, bool flag)
{
	_block_list.push_back(n);
#if defined(__SSE__) || defined(__x86_64__)
	// Read before the base class processes, so it shows the mode the caller set up. On other
	// processors the list stays empty.
	_mxcsr_list.push_back(_mm_getcsr());
#endif
	if (_in_block) {
		_in_block();
	}
	rizihost::FakeDsp::do_process_replacing(out, in, n, flag);
}

void ProbeDsp::do_set_time_stamp(long t)
{
	// Kept so that the MIDI calls that follow are recorded with this time; before the first stamp
	// they carry 0.
	_time_stamp = t;
	rizihost::FakeDsp::do_set_time_stamp(t);
}

int ProbeDsp::do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f)
{
	// The cast drops the fraction of the velocity: 100.7 is recorded as 100, and 0.5 as 0.
	_midi_list.push_back(MidiCall{"note_on", c, n, long(v), _time_stamp});
	return rizihost::FakeDsp::do_send_midi_note_on(c, n, p, p2, v, f);
}

int ProbeDsp::do_send_midi_note_off(int c, int n, float v)
{
	_midi_list.push_back(MidiCall{"note_off", c, n, long(v), _time_stamp});
	return rizihost::FakeDsp::do_send_midi_note_off(c, n, v);
}

int ProbeDsp::do_send_midi_program_change(int c, long p)
{
	_midi_list.push_back(MidiCall{"program", c, int(p), 0, _time_stamp});
	return rizihost::FakeDsp::do_send_midi_program_change(c, p);
}

int ProbeDsp::do_send_midi_cc(int c, int n, int v)
{
	_midi_list.push_back(MidiCall{"cc", c, n, v, _time_stamp});
	return rizihost::FakeDsp::do_send_midi_cc(c, n, v);
}

int ProbeDsp::do_send_midi_chn_cmd(int c, int cmd, int d1, int d2)
{
	// Command and first data value share one field: command 11 with data 7 gives 11007. They can
	// be told apart as long as d1 is from 0 to 999.
	_midi_list.push_back(MidiCall{"chn_cmd", c, cmd * 1000 + d1, d2, _time_stamp});
	return rizihost::FakeDsp::do_send_midi_chn_cmd(c, cmd, d1, d2);
}

// InProcFixture ---------------------------------------------------------------------------

void InProcFixture::SetUp()
{
	use_group_setup() = GroupSetup();
	use_made() = Made();
	_home.reset(new TestHome(true));
	// The home must exist by now, as it supplies the log's path.
	quarnel::util::LogMgr::use_instance().open_file(_home->get_log_path().c_str());
	quarnel::odbg::LogMgr::create_as_util();
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE);
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
}

void InProcFixture::TearDown()
{
	// The host goes first, while the log is still open and the home still exists, so lines written
	// during its destruction have a file to go to. _inst and _proc are not to be used after this.
	_host.reset();
	quarnel::util::LogMgr::use_instance().close_file();
	_home.reset();
}

void InProcFixture::start()
{
	_host.reset(new rizihost::BundleHost);
	ASSERT_TRUE(_host->start(&start_inproc_plugin));
}

rizi::RtasMacProcessAS& InProcFixture::create(const char* code, int32_t sample_rate)
{
	// A test that changes the setup for the start must do so before its first create(), because a
	// host that exists is kept.
	if (!_host) {
		start();
	}
	_inst = _host->create_instance(_host->find_effect_type(make_plugin_fcc(code)), sample_rate);
	if (_inst == nullptr) {
		// A throw, because the ASSERT macros work only in functions that return void.
		throw std::runtime_error("no instance");
	}
	_proc = dynamic_cast<rizi::RtasMacProcessAS*>(&_inst->use_process());
	// A copy taken now: teardown entries added later appear in use_made(), not in _made.
	_made = use_made();
	return *_proc;
}

}  // namespace adapter_test
