/*
 * Builds a working editor around the real processor and a scripted host, so that tests can press
 * and read controls as a user would. EditorRig wires processor, host and editor together, then
 * runs init, default state and opening in that order. TestEditor::init() joins the hidden
 * parameters and loads the pictures, and set_default_state() builds the panels and the control
 * tree from them. A value accepted by FakeHostGui goes to the processor, is recorded, and returns
 * through TestEditor::set_param() to the control in the shared list mcl, indexed by parameter.
 */
#include "effect_gui_setup/EditorKit.h"

#include "effect/gui/GuiConstants.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace setup_test {

int g_resource_generation = 0;

void point_resources_at_bundle()
{
	++g_resource_generation;
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
	sys::ResourceManager::use_instance().reset_for_tests();
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
}

double FakeHostDsp::get_property(const char* key) const
{
	return (std::strcmp(key, "can_tempo") == 0) ? can_tempo : 0.0;
}

bool FakeHostGui::set_param(int index, float val_norm, int priority)
{
	// A refused write leaves no trace: the processor, write_arr and the editor all stay as they
	// were.
	if (held_set.count(index) != 0) {
		return false;
	}
	_dsp.get_param_ref(index).write_val_norm(val_norm);
	write_arr.push_back(HostWrite{index, val_norm, priority});
	// The processor is written first, so an editor that reads the parameter while handling this
	// call finds the new value.
	_gui.set_param(index, val_norm, priority);
	return true;
}

void DeselectListener::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0 && _master.use_current_mgr_ptr() != nullptr) {
		_master.use_current_mgr_ptr()->deselect();
	}
}

// TestEditor ------------------------------------------------------------------------------------

TestEditor::TestEditor()
: deselect_listener(master)
, cordovan_menu("Cordovan")
, cordovan_item("Mapping", false, true, false)
{
	cordovan_menu.push_back(cordovan_item);
}

TestEditor::~TestEditor()
{
	// close() stops the timer itself; the separate stop below covers an editor whose window is not
	// open. The window must outlive the editor, which EditorRig ensures by declaring it first.
	if (_win_ptr != nullptr && _win_ptr->is_open()) {
		close();
	}
	timer.stop();
	// Controls leave the tree before they go.
	for (reviru::CtrlGroupItem* cgi_ptr : {&mid, &top, &btm}) {
		while (cgi_ptr->get_nbr_controls() > 0) {
			cgi_ptr->erase(0);
		}
	}
	// deselect_listener is declared after the button and so is destroyed before it; detaching
	// keeps the button from holding a dead pointer.
	deselect_button.set_listener(nullptr);
	for (auto& bundle : knob_arr) {
		bundle->_control.set_listener(nullptr);
	}
	// set_host() takes a reference, but ownership passes here, so the host must have been
	// allocated with new.
	delete _host_ptr;
}

void TestEditor::get_max_window_size(int& w, int& h) const
{
	w = GuiConstants::W_TOTAL;
	h = GuiConstants::H_TOTAL;
}

void TestEditor::init()
{
	_host_ptr->init();
	VortiganDsp& dsp = use_vortigan_dsp();
	dsp.use_hp_main_mgr().set_gui_mgr(hp_mgr);
	hp_cmd.set_main_mgr(dsp.use_hp_main_mgr());
	if (hp_mgr.init(*this) != 0) {
		throw std::runtime_error("hidden parameters");
	}
	if (gui_setup.load_rsc() != 0) {
		throw std::runtime_error("VortiganGui::init() : Cannot initialize GUI.");
	}
}

void TestEditor::set_default_state()
{
	// A second pass would push the same controls and groups into the tree again.
	if (built_flag) {
		return;
	}
	// One slot per parameter, sized before the panels are built because later code indexes the
	// list directly by parameter number.
	mcl.resize(_dsp_ptr->get_nbr_param());
	master.set_mcl_ptr(&mcl);
	master.set_host_gui_ptr(_host_ptr);
	master.set_current_mgr_ptr(nullptr);
	master.set_dsp(*_dsp_ptr);
	hp_master.set_cmd_ptr(&hp_cmd);
	hp_master.set_dsp_ptr(_dsp_ptr);
	hp_master.set_mcl_ptr(&hp_mgr.use_hp_mcl());
	hp_master.set_mgr_ptr(&hp_mgr);

	info.init(*this);
	edit.init(*this);
	tempo.init(*this);

	// Covers the whole window and enters the bottom group before the panels are built, so it
	// catches only the clicks that no other control takes.
	deselect_button.set_nbr_button_frames(0);
	deselect_button.set_transition_time(0);
	deselect_button.set_box(reviru::Rect(0, 0, GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
	deselect_button.set_listener(&deselect_listener);
	btm.push_back(deselect_button);

	info.build();
	edit.build();
	tempo.build();
	info.post_build();

	background.set_picture(gui_setup.get_pic("bkg"));
	background.refresh_coord(reviru::Coord2D(0, 0));
	_win_ptr->set_background_root(background);
	container.push_back(btm);
	container.push_back(mid);
	container.push_back(top);
	root.set_type(reviru::SPTreeSplit::Type(1));
	root.push_back(container, GuiConstants::W_TOTAL);
	// Table positions are shifted by this offset: a control at (100, 50) appears at (92, 41) in
	// the window. EditorRig::win() applies the same shift, so both must change together.
	root.refresh_coord(reviru::Coord2D(-8, -9));
	_win_ptr->set_ctrl_group_root(root);
	_win_ptr->set_max_size(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
	_win_ptr->set_size(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
	built_flag = true;
}

void TestEditor::restore()
{
	tempo.restore();
	info.restore();
	edit.restore();
}

void TestEditor::open(void* parent)
{
	// Connected controls take their reset value and current parameter value before the window
	// opens; slots without a control are skipped.
	for (int i = 0; i < mcl.size(); ++i) {
		if (mcl[i].is_connected()) {
			mcl[i].use_control()->set_neutral_val(_dsp_ptr->get_param_ref(i).get_val_norm_init());
			mcl[i].update_param();
		}
	}
	tempo.check_tempo_ctrl();
	_win_ptr->open(parent);
	timer.start(1.0 / 30, *_win_ptr);
	info.update_menu_items();
}

void TestEditor::close()
{
	timer.stop();
	_win_ptr->close();
}

void TestEditor::set_param(int index, float val_norm, int priority)
{
	if (index >= 0 && index < mcl.size()) {
		mcl[index].set_param(double(val_norm), priority);
	}
}

void TestEditor::set_tempo(float /*bpm*/)
{
	// The tempo passed in is ignored: the panel checks its own state again, and parameter 0, which
	// EditorRig::tempo() reads, is refreshed from its stored value.
	tempo.check_tempo_ctrl();
	mcl[0].update_param();
}

void TestEditor::set_control_top_layer_pic(int index, int pic)
{
	if (index >= 0 && index < mcl.size() && mcl[index].use_control() != nullptr) {
		mcl[index].use_control()->set_cur_top_layer_pic(pic);
	}
}

// Gives the manager its own value, unit and name boxes, all in the middle group, and ties the
// listener to the parameter. It stops short of mgr.associate_param(), which set_main_mgr() calls
// once all of this is in place.
void TestEditor::setup_main_param(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
                                  int index)
{
	mgr.set_master_mgr_ptr(&master);
	mgr.set_param_ctrl_index(index);
	mgr.set_num_val_tb_cgi_ptr(&mid);
	mgr.set_num_unit_tb_cgi_ptr(&mid);
	mgr.set_num_name_tb_cgi_ptr(&mid);
	basic::SharedPtr<reviru::TextBox> val_tb(new reviru::TextBox);
	edit.setup_param_val_tb(*val_tb);
	mgr.set_num_val_tb_sptr(val_tb);
	mgr.set_num_val_tb_listener_sptr(basic::SharedPtr<rizi::NumValTbListener>(new rizi::NumValTbListener));
	basic::SharedPtr<reviru::TextBox> unit_tb(new reviru::TextBox);
	edit.setup_param_unit_tb(*unit_tb);
	mgr.set_num_unit_tb_sptr(unit_tb);
	basic::SharedPtr<reviru::TextBox> name_tb(new reviru::TextBox);
	edit.setup_param_name_tb(*name_tb);
	mgr.set_num_name_tb_sptr(name_tb);
	listener.set_meta_list(mcl);
	listener.set_host(*_host_ptr);
	listener.associate_param(index, _dsp_ptr->get_param_ref(index));
	mgr.set_num_val_listener(&listener);
}

void TestEditor::set_main_mgr(rizi::NumParamMgrInterface& mgr, rizi::NumValListenerInterface& listener,
                              int index)
{
	setup_main_param(mgr, listener, index);
	mgr.associate_param();
}

void TestEditor::change_time_unit()
{
	++nbr_change_time_unit;
	rizi::TimeUnit& unit = use_vortigan_dsp().get_time_unit();
	unit = rizi::TimeUnit(unit);
}

KnobBundle& TestEditor::add_knob(int index, GuiSetup::PotType type)
{
	// Each bundle is allocated separately, so the returned reference stays valid when later knobs
	// make the vector grow.
	knob_arr.emplace_back(new KnobBundle);
	KnobBundle& b = *knob_arr.back();
	b._param_index = index;
	gui_setup.setup_pot(b._control, type);
	b._control.set_rel_coord(GuiConstants::get_param_ctrl_pos(index));
	set_main_mgr(b._mgr, b._listener, index);
	mcl[index].connect(b._control, b._listener);
	mid.push_back(b._control);
	// A knob may be added after the tree was laid out, so the group's coordinates are worked out
	// again.
	mid.refresh_child_coord();
	b._control.set_val_auto(_dsp_ptr->get_param_ref(index).get_val_norm(), 1);
	return b;
}

// EditorRig -------------------------------------------------------------------------------------

EditorRig::EditorRig(double can_tempo, bool open_flag)
: window(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL))
{
	quarnel::dsp::BasicMixingAlign::setup();
	point_resources_at_bundle();
	host_dsp = new FakeHostDsp;
	host_dsp->can_tempo = can_tempo;
	dsp.set_host(*host_dsp);
	dsp.set_bkg(bkg);
	bkg.set_dsp(dsp);
	dsp.set_gui(gui);
	host_gui = new FakeHostGui(dsp, gui);
	gui.set_host(*host_gui);
	gui.set_dsp(dsp);
	gui.set_msg_mgr_ptr(&window);
	// ASSERT macros cannot be used in a constructor, so a failure here is recorded and the set-up
	// carries on.
	EXPECT_EQ(0, dsp.init());
	gui.init();
	dsp.set_default_state();
	gui.set_default_state();
	dsp.set_sample_freq(44100);
	if (open_flag) {
		gui.open(nullptr);
		window.paint();
	}
}

EditorRig::~EditorRig()
{
	// The window may be shut already, either because open_flag was false or because the test
	// closed it.
	if (window.is_open()) {
		gui.close();
	}
	gui.restore();
	dsp.restore();
}

void EditorRig::click(const reviru::Coord2D& pos)
{
	window.press(pos);
	window.release(pos);
}

double EditorRig::tempo() const
{
	return dsp.get_param_ref(0).get_val();
}

float EditorRig::tempo_norm() const
{
	return dsp.get_param_ref(0).get_val_norm();
}

}  // namespace setup_test
