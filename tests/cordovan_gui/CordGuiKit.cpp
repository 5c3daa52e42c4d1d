/*
 * Builds the surroundings for the preset panel tests: small file helpers, the effect running
 * behind a test host, and the slot manager with its controls in a test window. EffectEditorRig
 * starts the host and puts a counting face between editor and host; SlotRig adds the controls on
 * top of that running setup. Time stands still until advance() moves it, so transitions and timers
 * finish only when a test asks for it.
 */
#include "cordovan_gui/CordGuiKit.h"
#include "support/SilentBlock.h"
#include "support/BundleResources.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/reviru/MenuItem.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace cord_test {

std::string make_temp_dir(const std::string& name)
{
	const char* home_0 = std::getenv("VORTIGAN_HOME");
	const std::string path = std::string((home_0 != nullptr) ? home_0 : "/tmp") + "/" + name;
	::mkdir(path.c_str(), 0755);
	// The result of mkdir is not checked: a folder that already exists is returned with its
	// contents.
	return path;
}

void write_file(const std::string& path, const std::string& content)
{
	std::ofstream f(path, std::ios::binary);
	f << content;
}

std::string read_file(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	// A file that cannot be opened reads as an empty string.
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// EffectEditorRig -----------------------------------------------------------------------------

EffectEditorRig::EffectEditorRig()
{
	testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
	quarnel::dsp::BasicMixingAlign::setup();

	host.attach(dsp, &gui, &bkg);
	host.enable_midi("Test MIDI In");
	EXPECT_EQ(0, host.start(44100.0f));
	// The wrapper takes ownership of the old host face and is then handed to the editor;
	// counting_host only observes it.
	counting_host = new CountingHost(gui.get_host());
	gui.set_host(*counting_host);
	// Let the start-up's writes stop holding their parameters.
	advance(1.0);
}

EffectEditorRig::~EffectEditorRig()
{
	host.stop();
	// The resource manager is a shared instance that outlives the rig, so it is reset for the next
	// test.
	sys::ResourceManager::use_instance().reset_for_tests();
}

void EffectEditorRig::block(long nbr_spl)
{
	testsupport::process_silence(host, nbr_spl);
}

void EffectEditorRig::advance(double dt)
{
	// Both clocks move by the same amount before idle() runs, so the idle work sees one consistent
	// time.
	host.advance_time(dt);
	clock.advance(dt);
	host.idle();
}

rizi::ProgramSlot EffectEditorRig::cur_program() const
{
	rizi::ProgramSlot prog;
	const_cast<VortiganDsp&>(dsp).get_program(prog);
	return prog;
}

// SlotRig -------------------------------------------------------------------------------------

SlotRig::SlotRig(const char* rsc_name_0)
: window(reviru::Coord2D(300, 80))
{
	window.set_ctrl_group_root(root);
	root.refresh_coord(reviru::Coord2D(0, 0));
	window.open(&window);

	reviru::ControlInterface* btn_ptr_arr[12];
	for (int k = 0; k < 12; ++k) {
		slot_arr[k].set_box(reviru::Rect(0, 0, 10, 11));
		slot_arr[k].set_rel_coord(slot_pos(k));
		slot_arr[k].set_transition_time(0.2);
		btn_ptr_arr[k] = &slot_arr[k];
		root.push_back(slot_arr[k]);
	}
	mem.set_box(reviru::Rect(0, 0, 18, 14));
	mem.set_rel_coord(mem_pos());
	all.set_box(reviru::Rect(0, 0, 24, 14));
	all.set_rel_coord(all_pos());
	load.set_box(reviru::Rect(0, 0, 16, 13));
	load.set_rel_coord(load_pos());
	load.set_transition_time(0);
	save.set_box(reviru::Rect(0, 0, 16, 13));
	save.set_rel_coord(save_pos());
	save.set_transition_time(0);
	root.push_back(mem);
	root.push_back(all);
	root.push_back(load);
	root.push_back(save);
	root.refresh_coord(reviru::Coord2D(0, 0));

	// The result is kept for the test to check instead of failing here; -100 would mean that
	// init() was never reached.
	init_ret = mgr.init(gui, nullptr, btn_ptr_arr, mem, all, load, save, dsp.use_led_mgr(), rsc_name_0);
	mgr.set_gui_transition_time(0.3f);
	all.disable();
	// The editor is open: the LEDs follow.
	dsp.use_led_mgr().activate(true);
}

SlotRig::~SlotRig()
{
	// The manager lets go of the controls before they leave the tree, and the window closes last.
	mgr.restore();
	for (auto& b : slot_arr) {
		root.erase(b);
	}
	root.erase(mem);
	root.erase(all);
	root.erase(load);
	root.erase(save);
	window.close();
}

void SlotRig::click(const reviru::Coord2D& pos)
{
	// Two pixels in from the corner falls inside even the smallest control, the 10 by 11 slot
	// button.
	const reviru::Coord2D p = pos + reviru::Coord2D(2, 2);
	window.press(p);
	window.release(p);
}

void SlotRig::run_timers()
{
	// The limit of 1000 rounds, 30 s of test time, ends the loop even if a timer keeps restarting.
	for (int i = 0; i < 1000 && !window.get_timer_list().empty(); ++i) {
		advance(0.03);
		window.tick_all();
	}
}

}  // namespace cord_test
