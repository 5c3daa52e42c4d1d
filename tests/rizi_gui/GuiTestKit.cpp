/*
 * Gives the GUI tests a working editor without a real window. The host calls TestEditor::init,
 * which sizes the control lists and wires the managers, and set_default_state then builds and
 * binds one control per listed index, so the index lists must be filled before start. Later value
 * changes arrive through set_param and go through the meta-control lists to the controls. TempHome
 * redirects VORTIGAN_HOME for its lifetime, and EditorRig ties audio object, editor and host
 * together.
 */
#include "rizi_gui/GuiTestKit.h"
#include "support/SilentBlock.h"

#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <unistd.h>

namespace gui_test {

// TempHome ------------------------------------------------------------------------------------

namespace {

int remove_entry(const char* p, const struct stat*, int, struct FTW*)
{
	::remove(p);
	// Zero keeps nftw walking, so one entry that can't be removed doesn't stop the rest.
	return 0;
}

}  // namespace

TempHome::TempHome()
{
	char tmpl[] = "/tmp/vortigan-rizi-gui-XXXXXX";
	const char* p = ::mkdtemp(tmpl);
	_path = (p != nullptr) ? p : "/tmp";
	const char* old = std::getenv("VORTIGAN_HOME");
	_had_old = (old != nullptr);
	if (_had_old) {
		// Copied, because the setenv below may invalidate the pointer getenv returned.
		_old = old;
	}
	::setenv("VORTIGAN_HOME", _path.c_str(), 1);
}

TempHome::~TempHome()
{
	if (_had_old) {
		::setenv("VORTIGAN_HOME", _old.c_str(), 1);
	} else {
		::unsetenv("VORTIGAN_HOME");
	}
	// "/tmp" means mkdtemp failed, and the shared folder must not be wiped. FTW_DEPTH visits
	// contents before their folder, which remove() needs empty; FTW_PHYS keeps the walk from
	// following symbolic links.
	if (_path != "/tmp") {
		::nftw(_path.c_str(), &remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
}

// TestHPGuiMgr --------------------------------------------------------------------------------

void TestHPGuiMgr::set_param(int index, float val_norm)
{
	// Counts each call, even one whose index is then ignored.
	++nbr_set;
	if (_mcl_ptr != nullptr && index >= 0 && index < _mcl_ptr->size()) {
		(*_mcl_ptr)[index].set_param(double(val_norm), 0);
	}
}

// TestEditor ----------------------------------------------------------------------------------

TestEditor::~TestEditor()
{
	// Controls leave their listeners before the listeners go.
	for (auto& b : _bound_arr) {
		// Bound declares control before listener, so the listener is destroyed first and the
		// control would be left pointing at it.
		b.control->set_listener(nullptr);
	}
	for (auto& b : _hp_bound_arr) {
		b.control->set_listener(nullptr);
	}
	// Editors own the host object they were handed.
	delete _host_ptr;
}

void TestEditor::init()
{
	mcl.resize(_dsp_ptr->get_nbr_param());
	master.set_mcl_ptr(&mcl);
	master.set_host_gui_ptr(_host_ptr);
	master.set_dsp(*_dsp_ptr);

	auto* hp_part_ptr = dynamic_cast<rizi::HPDspPart*>(_dsp_ptr);
	if (hp_part_ptr != nullptr) {
		rizi::HPMainMgr& main = hp_part_ptr->use_hp_main_mgr();
		main.set_gui_mgr(hp_mgr);
		hp_cmd.set_main_mgr(main);
		// Must precede the resize below: get_nbr_param() answers 0 while _main_ptr is null.
		hp_mgr._main_ptr = &main;
		hp_mgr._mcl_ptr = &hp_mcl;
		hp_mcl.resize(hp_mgr.get_nbr_param());
	}
	hp_master.set_cmd_ptr(&hp_cmd);
	hp_master.set_mcl_ptr(&hp_mcl);
	hp_master.set_mgr_ptr(&hp_mgr);
	hp_master.set_dsp_ptr(_dsp_ptr);
}

void TestEditor::set_default_state()
{
	for (int index : param_index_arr) {
		Bound b;
		b.index = index;
		b.control.reset(make_control());
		b.listener.reset(make_listener(index));
		rizi::ListenerBase& l = *b.listener;
		l.set_host(*_host_ptr);
		l.set_meta_list(mcl);
		l.associate_param(index, _dsp_ptr->get_param_ref(index));
		mcl[index].connect(*b.control, l);
		b.control->set_val_auto(double(_dsp_ptr->get_param_ref(index).get_val_norm()), 1);
		if (on_bound) {
			// The entry is not in _bound_arr yet, so use_control(index) returns null inside this
			// callback.
			on_bound(index, *b.control);
		}
		// Moving the entry leaves the control and listener at their heap addresses, so the
		// pointers handed out above stay valid when the vector grows.
		_bound_arr.push_back(std::move(b));
	}
	for (int index : hidden_index_arr) {
		HPBound b;
		b.index = index;
		b.control.reset(make_control());
		b.listener.reset(new rizi::HPListenerBase);
		rizi::HPListenerBase& l = *b.listener;
		l.set_meta_list(hp_mcl);
		l.set_cmd(hp_cmd);
		l.associate_param(index, hp_mgr.use_param_ref(index));
		hp_mcl[index].connect(*b.control, l);
		l.update_display();
		_hp_bound_arr.push_back(std::move(b));
	}
}

void TestEditor::set_param(int index, float val_norm, int priority)
{
	// Tested before mcl is touched, so a call from the audio thread changes only the counter.
	if (rizihost::TestHost::is_audio_thread()) {
		++nbr_audio_thread_calls;
		return;
	}
	if (index >= 0 && index < mcl.size()) {
		mcl[index].set_param(double(val_norm), priority);
	}
}

reviru::ControlInterface* TestEditor::use_control(int index) const
{
	for (const auto& b : _bound_arr) {
		if (b.index == index) {
			return b.control.get();
		}
	}
	return nullptr;
}

reviru::ControlInterface* TestEditor::use_hidden_control(int index) const
{
	for (const auto& b : _hp_bound_arr) {
		if (b.index == index) {
			return b.control.get();
		}
	}
	return nullptr;
}

rizi::ListenerBase* TestEditor::use_listener(int index) const
{
	for (const auto& b : _bound_arr) {
		if (b.index == index) {
			return b.listener.get();
		}
	}
	return nullptr;
}

// TestDsp -------------------------------------------------------------------------------------

double TestDsp::get_property(const char* key) const
{
	if (std::strcmp(key, "hide_parameters") == 0) {
		return hide_parameters;
	}
	return rizihost::FakeDsp::get_property(key);
}

// EditorRig -----------------------------------------------------------------------------------

EditorRig::EditorRig(const rizihost::FakeDsp::Config& cfg, bool midi_flag)
: dsp(cfg)
{
	host.attach(dsp, &gui, &bkg);
	if (midi_flag) {
		host.enable_midi("Test MIDI In");
	}
}

EditorRig::~EditorRig()
{
	// Stops while the editor, audio object and container are still alive; members are destroyed
	// only after this body.
	host.stop();
}

int EditorRig::start()
{
	return host.start(44100.0f);
}

void EditorRig::block(long nbr_spl)
{
	testsupport::process_silence(host, nbr_spl);
}

void EditorRig::advance(double dt)
{
	// The clocks are separate objects, so both take the same dt to stay in step.
	host.advance_time(dt);
	clock.advance(dt);
}

}  // namespace gui_test
