/*
 * Hosts the whole preset panel in a test window. PanelEditor is the editor the host drives: init()
 * connects it to the effect and loads the artwork, set_default_state() builds the control tree,
 * and open() starts the timer and the LEDs. PanelRig owns the surroundings and plays the user and
 * the clock, with clicks, silent audio blocks and timer ticks. It can also save the painted panel
 * as pictures.
 */
#include "cordovan_gui/PanelKit.h"
#include "support/SilentBlock.h"
#include "support/BundleResources.h"

#include "effect/gui/GuiConstants.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace cord_test {

// PanelEditor ---------------------------------------------------------------------------------

PanelEditor::PanelEditor() = default;

PanelEditor::~PanelEditor()
{
	// Editors own the host object they were handed.
	delete _host_ptr;
}

void PanelEditor::init()
{
	// The cast to a reference throws if the audio object is of another type, so a wrong setup
	// stops here.
	VortiganDsp& dsp = dynamic_cast<VortiganDsp&>(*_dsp_ptr);
	dsp.use_hp_main_mgr().set_gui_mgr(hp_mgr);
	hp_cmd.set_main_mgr(dsp.use_hp_main_mgr());
	if (hp_mgr.init(*this) != 0) {
		// init() returns nothing, so a failed step is reported by an exception.
		throw std::runtime_error("hidden parameters");
	}
	if (gui_setup.load_rsc() != 0) {
		throw std::runtime_error("artwork");
	}
}

void PanelEditor::set_default_state()
{
	// One entry for each parameter of the effect, sized before the presets are initialised with
	// this editor.
	mcl.resize(_dsp_ptr->get_nbr_param());
	EXPECT_EQ(0, presets.init(*this));
	EXPECT_EQ(0, presets.build());

	background.set_picture(gui_setup.get_pic("bkg"));
	background.refresh_coord(reviru::Coord2D(0, 0));
	_win_ptr->set_background_root(background);
	container.push_back(btm);
	container.push_back(mid);
	container.push_back(top);
	root.set_type(reviru::SPTreeSplit::Type(1));
	root.push_back(container, GuiConstants::W_TOTAL);
	root.refresh_coord(reviru::Coord2D(-8, -9));
	_win_ptr->set_ctrl_group_root(root);
}

void PanelEditor::unbuild()
{
	// Removing the first control shifts the others down, so index 0 stays valid until the group is
	// empty.
	while (mid.get_nbr_controls() > 0) {
		mid.erase(0);
	}
}

void PanelEditor::get_max_window_size(int& w, int& h) const
{
	w = GuiConstants::W_TOTAL;
	h = GuiConstants::H_TOTAL;
}

void PanelEditor::open(void* parent)
{
	_win_ptr->open(parent);
	timer.start(1.0 / 30, *_win_ptr);
	VortiganDsp& dsp = dynamic_cast<VortiganDsp&>(*_dsp_ptr);
	dsp.use_led_mgr().activate(true);
	// Works on a copy so that the unit alone changes and the tempo is kept, then writes it back
	// and gives the panel the same value.
	rizi::TimeUnit tu = dsp.get_time_unit();
	tu.set_unit(rizi::TimeUnit::UnitType_BEATS);
	dsp.get_time_unit() = tu;
	presets.change_time_unit(tu);
}

void PanelEditor::close()
{
	// Undoes open() in reverse: the timer stops while its window is still open.
	timer.stop();
	dynamic_cast<VortiganDsp&>(*_dsp_ptr).use_led_mgr().activate(false);
	_win_ptr->close();
}

void PanelEditor::update_bank(const rizi::BankManager& bank)
{
	++nbr_update_bank;
	// Passes a bank coming from the audio side to the slot manager; the counter lets tests see how
	// often that happened.
	presets.use_zomi_preset_mgr().set_bank_from_dsp(bank);
}

void PanelEditor::change_time_unit()
{
	presets.change_time_unit(dynamic_cast<VortiganDsp&>(*_dsp_ptr).get_time_unit());
}

// PanelRig ------------------------------------------------------------------------------------

PanelRig::PanelRig(bool open_flag)
: window(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL))
{
	testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
	quarnel::dsp::BasicMixingAlign::setup();

	// The editor gets its window before attach(), because its set-up and open() work through that
	// pointer.
	gui.set_msg_mgr_ptr(&window);
	host.attach(dsp, &gui, &bkg);
	host.enable_midi("Test MIDI In");
	// The counting face goes in before start(), so what the editor sends through its host during
	// the start is recorded too.
	counting_host = new CountingHost(gui.get_host());
	gui.set_host(*counting_host);
	EXPECT_EQ(0, host.start(44100.0f));
	if (open_flag) {
		gui.open(nullptr);
		window.paint();
	}
}

PanelRig::~PanelRig()
{
	// A test may have closed the editor itself or never opened it.
	if (window.is_open()) {
		gui.close();
	}
	host.stop();
	gui.unbuild();
	sys::ResourceManager::use_instance().reset_for_tests();
}

void PanelRig::click(const reviru::Coord2D& win_pos)
{
	window.press(win_pos);
	window.release(win_pos);
}

void PanelRig::block(long nbr_spl)
{
	testsupport::process_silence(host, nbr_spl);
}

void PanelRig::timer_tick(double dt)
{
	host.advance_time(dt);
	clock.advance(dt);
	host.idle();
	// Ticks the editor's own timer alone; control animations with separate timers wait for
	// run_timers().
	window.tick(gui.timer.get_timer_id());
}

void PanelRig::run_timers()
{
	// The editor's timer keeps running while the panel is open, so one remaining timer means that
	// the others are done. The 1000 rounds bound the wait to 30 s of test time.
	for (int i = 0; i < 1000 && window.get_timer_list().size() > 1; ++i) {
		host.advance_time(0.03);
		clock.advance(0.03);
		host.idle();
		window.tick_all();
	}
}

std::string PanelRig::save_pictures(const std::string& name)
{
	const std::string dir = VORTIGAN_CORD_GUI_PICTURE_DIR;
	::mkdir(dir.c_str(), 0755);
	// Invalidates the whole window so that the picture does not depend on which parts were painted
	// before.
	window.invalidate_window();
	window.paint();
	const reviru::RenderingBufferMem& screen = window.use_screen();
	const std::string path = dir + "/" + name + ".png";
	EXPECT_TRUE(screen.save_png(path));

	// The panel's zone, 4x.
	const reviru::Rect zone(570, 30, 700, 140);
	const int scale = 4;
	reviru::RenderingBufferMem big(reviru::Coord2D(zone.get_width() * scale, zone.get_height() * scale));
	for (int y = 0; y < zone.get_height() * scale; ++y) {
		for (int x = 0; x < zone.get_width() * scale; ++x) {
			// Integer division repeats each source pixel in a 4 by 4 block: columns 0 to 3 read
			// zone.x1, 4 to 7 the next one.
			big.set_pixel(x, y, screen.get_pixel(zone.x1 + x / scale, zone.y1 + y / scale));
		}
	}
	EXPECT_TRUE(big.save_png(dir + "/" + name + "_zoom.png"));
	// The path of the full picture; the zoomed one lies beside it with "_zoom" added to the name.
	return path;
}

}  // namespace cord_test
