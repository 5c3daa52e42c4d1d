// The preset panel in the editor over the real processor: its layout, the text boxes of one pot
// at a time, the mode notches, the settings menus under "Cordovan settings", the LED poll on
// the editor's timer, the load-success flash, the time unit at open, and a MIDI key through
// the host that morphs to its preset and lights the panel's LED at the editor's next tick.
// Pictures of the panel go to tests/cordovan_gui/pictures/ of the build folder.
#include "cordovan_gui/PanelKit.h"

#include "effect/gui/GuiConstants.h"
#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/MenuItem.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using cord_test::PanelRig;

namespace {

reviru::Coord2D misc_pos(int entry) { return GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl(entry)); }

bool in_group(reviru::CtrlGroupItem& group, const reviru::ControlInterface& control)
{
	for (int i = 0; i < group.get_nbr_controls(); ++i) {
		if (&group.use_control(i) == &control) {
			return true;
		}
	}
	return false;
}

// Records the values a control takes.
class ValSpy : public reviru::DefaultEventListener {
public:
	double change_num_val(double value, int tag) override
	{
		val_arr.push_back(value);
		tag_arr.push_back(tag);
		return value;
	}
	std::vector<double> val_arr;
	std::vector<int> tag_arr;
};

}  // namespace

TEST(PanelLayout, ControlsSitAtTheirTablePositionsWithTheirLooks)
{
	PanelRig rig;
	GuiPresets& p = rig.gui.presets;
	reviru::CtrlGroupItem& mid = rig.gui.mid;

	const int key_x[12] = {593, 599, 605, 611, 617, 629, 635, 641, 647, 653, 659, 665};
	const int key_y[12] = {114, 103, 114, 103, 114, 114, 103, 114, 103, 114, 103, 114};
	for (int k = 0; k < 12; ++k) {
		EXPECT_EQ(reviru::Coord2D(key_x[k], key_y[k]), p.use_button(k).get_rel_coord()) << k;
		EXPECT_EQ(reviru::Coord2D(key_x[k], key_y[k]), p.use_led(k).get_rel_coord()) << k;
		EXPECT_EQ(reviru::Rect(0, 0, 10, 11), p.use_button(k).get_box());
		EXPECT_EQ(reviru::Rect(0, 0, 10, 11), p.use_led(k).get_box());
		EXPECT_EQ(5, p.use_button(k).get_nbr_button_frames());
		EXPECT_DOUBLE_EQ(0.2, p.use_button(k).get_transition_time());
		EXPECT_FALSE(p.use_led(k).is_built_in_timer_selected());
		EXPECT_TRUE(in_group(mid, p.use_led(k)));
	}
	EXPECT_EQ(reviru::Coord2D(594, 86), p.use_mem_ff().get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 18, 14), p.use_mem_ff().get_box());
	EXPECT_EQ(reviru::Coord2D(612, 86), p.use_button(12).get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 24, 14), p.use_button(12).get_box());
	EXPECT_FALSE(p.use_button(12).is_enable());
	EXPECT_EQ(reviru::Coord2D(641, 86), p.use_button(13).get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 16, 13), p.use_button(13).get_box());
	EXPECT_EQ(0, p.use_button(13).get_nbr_button_frames());
	EXPECT_EQ(reviru::Coord2D(657, 86), p.use_button(14).get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 16, 13), p.use_button(14).get_box());
	EXPECT_EQ(reviru::Coord2D(591, 86), p.use_load_success().get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 86, 41), p.use_load_success().get_box());
	EXPECT_EQ(10, p.use_load_success().get_nbr_button_frames());
	EXPECT_DOUBLE_EQ(1.3, p.use_load_success().get_transition_time());
	EXPECT_EQ(reviru::Coord2D(667, 52), p.use_mode_pot().get_rel_coord());
	EXPECT_EQ(reviru::Coord2D(616, 52), p.use_time_pot().get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 17, 17), p.use_mode_pot().get_box());
	for (reviru::EmptyCtrl* a : {&p.use_offset_anchor(), &p.use_chn_anchor(), &p.use_sens_anchor()}) {
		EXPECT_EQ(reviru::Rect(0, 0, 1, 1), a->get_box());
		EXPECT_EQ(reviru::Coord2D(0, 0), a->get_rel_coord());
		EXPECT_TRUE(in_group(mid, *a));
	}
	EXPECT_EQ(reviru::Coord2D(592, 74), p.use_mode_tb().get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 85, 12), p.use_mode_tb().get_box());
	EXPECT_EQ(reviru::Coord2D(607, 74), p.use_time_tb().get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 30, 12), p.use_time_tb().get_box());
	EXPECT_EQ(reviru::Coord2D(637, 74), p.use_time_unit_tb().get_rel_coord());
	EXPECT_EQ(reviru::Rect(0, 0, 40, 12), p.use_time_unit_tb().get_box());
	EXPECT_TRUE(p.use_mode_tb().is_editable());
	EXPECT_TRUE(p.use_time_tb().is_editable());
	EXPECT_FALSE(p.use_time_unit_tb().is_editable());
	EXPECT_EQ("zomi text box", p.use_mode_tb().get_legend());
	EXPECT_EQ(0xff2a2b, p.use_mode_tb().get_font_color());

	// Only the mode box is shown after build.
	EXPECT_TRUE(in_group(mid, p.use_mode_tb()));
	EXPECT_FALSE(in_group(mid, p.use_time_tb()));
	EXPECT_FALSE(in_group(mid, p.use_time_unit_tb()));

	// Order in the group: the 15 buttons, the flip-flop, then the LEDs.
	ASSERT_GE(mid.get_nbr_controls(), 28);
	for (int i = 0; i < 15; ++i) {
		EXPECT_EQ(&p.use_button(i), &mid.use_control(i)) << i;
	}
	EXPECT_EQ(&p.use_mem_ff(), &mid.use_control(15));
	EXPECT_EQ(&p.use_led(0), &mid.use_control(16));

	// Seven mode notches, one per mode, at single precision.
	const std::vector<double>& notches = p.use_mode_notch_list();
	ASSERT_EQ(7u, notches.size());
	for (int v = 0; v < 7; ++v) {
		EXPECT_EQ(double(float(v) / 6.0f), notches[size_t(v)]) << v;
	}
	// The morph-time notch table: 1/92 fifth, 3/8 between 1/3 and 1/2.
	EXPECT_DOUBLE_EQ(1.0 / 92, GuiPresets::_morph_time_notch_list[4]);
	EXPECT_DOUBLE_EQ(1.0 / 3, GuiPresets::_morph_time_notch_list[13]);
	EXPECT_DOUBLE_EQ(3.0 / 8, GuiPresets::_morph_time_notch_list[14]);
	EXPECT_DOUBLE_EQ(1.0 / 2, GuiPresets::_morph_time_notch_list[15]);

	// Opened: beats, the notches and "beat".
	EXPECT_STREQ("beat", p.use_time_unit_tb().get_text());
	EXPECT_EQ(36u, p.use_time_listener().use_notch_list().size());
	EXPECT_NE(std::string(""), std::string(p.use_mode_tb().get_text()));

	rig.save_pictures("preset_panel");
}

TEST(PanelLayout, LedsAreNeverHitSoPressesReachTheSlotButtons)
{
	PanelRig rig;
	GuiPresets& p = rig.gui.presets;
	// A press inside LED 3 (and the load-success indicator over it) recalls slot 3.
	rig.click(PanelRig::win(misc_pos(GuiConstants::MiscCtrl_PRESET_SLOT_0 + 3) + reviru::Coord2D(4, 4)));
	EXPECT_TRUE(p.use_zomi_preset_mgr().use_interpolator().is_interpolating());
	EXPECT_EQ(3, p.use_zomi_preset_mgr().use_data().get_cur_preset_nbr());
	ASSERT_EQ(1u, rig.counting_host->program_arr.size());
	EXPECT_EQ(140, rig.counting_host->program_prio_arr[0]);
	rig.run_timers();
	EXPECT_FALSE(p.use_zomi_preset_mgr().use_interpolator().is_interpolating());

	// The flip-flop and All are reached under the indicator too.
	rig.click(PanelRig::win(misc_pos(GuiConstants::MiscCtrl_PRESET_MEM) + reviru::Coord2D(5, 5)));
	EXPECT_DOUBLE_EQ(1.0, p.use_mem_ff().get_val());
	EXPECT_TRUE(p.use_button(12).is_enable());
	rig.run_timers();
	rig.save_pictures("preset_panel_store_mode");
}

TEST(PanelEdit, APressOnAPotShowsItsBoxesInPlaceOfTheOthers)
{
	PanelRig rig;
	GuiPresets& p = rig.gui.presets;
	reviru::CtrlGroupItem& mid = rig.gui.mid;
	// The mode element is active after build.
	ASSERT_NE(nullptr, p.use_edit_mgr().get_active_element());

	const reviru::Coord2D time_pos = PanelRig::win(p.use_time_pot().get_rel_coord() + reviru::Coord2D(8, 8));
	rig.window.press(time_pos);
	EXPECT_TRUE(p.use_time_pot().is_activated());
	rig.window.release(time_pos);
	rig.run_timers();
	EXPECT_FALSE(in_group(mid, p.use_mode_tb()));
	EXPECT_TRUE(in_group(mid, p.use_time_tb()));
	EXPECT_TRUE(in_group(mid, p.use_time_unit_tb()));
	EXPECT_FALSE(p.use_mode_pot().is_activated());
	const int nbr = mid.get_nbr_controls();

	// Again: nothing changes.
	rig.window.press(time_pos);
	rig.window.release(time_pos);
	rig.run_timers();
	EXPECT_EQ(nbr, mid.get_nbr_controls());
	EXPECT_TRUE(in_group(mid, p.use_time_tb()));
	rig.save_pictures("preset_panel_time_boxes");

	// Back to the mode pot.
	const reviru::Coord2D mode_pos = PanelRig::win(p.use_mode_pot().get_rel_coord() + reviru::Coord2D(8, 8));
	rig.window.press(mode_pos);
	rig.window.release(mode_pos);
	rig.run_timers();
	EXPECT_TRUE(in_group(mid, p.use_mode_tb()));
	EXPECT_FALSE(in_group(mid, p.use_time_tb()));
	EXPECT_FALSE(in_group(mid, p.use_time_unit_tb()));
	EXPECT_FALSE(p.use_time_pot().is_activated());
}

TEST(PanelEdit, ElementAndListenerAlone)
{
	CordovanEditListener listener;
	listener.activate();  // no element: nothing
	CordovanEditMgr mgr;
	CordovanEditElement element;
	element.init(mgr, listener, {});
	listener.activate();
	EXPECT_EQ(&element, mgr.get_active_element());
	element.restore();
	EXPECT_EQ(nullptr, listener.use_element());
}

TEST(PanelMenus, CordovanSettingsHoldTheFourMenusInOrderWithTheirDefaults)
{
	PanelRig rig;
	const std::vector<std::string> lines = cord_test::describe(rig.gui.use_cordovan_menu_list());
	EXPECT_EQ("Cordovan settings", rig.gui.use_cordovan_menu_list().get_label());
	std::vector<std::string> subs;
	std::vector<std::string> marked;
	for (const std::string& l : lines) {
		if (l.compare(0, 2, "> ") == 0) {
			subs.push_back(l.substr(2));
		} else if (l.size() > 4 && l.compare(l.size() - 4, 4, " [x]") == 0) {
			marked.push_back(l.substr(2, l.size() - 6));
		}
	}
	EXPECT_EQ((std::vector<std::string>{"Cordovan Mapping", "Cordovan Sensitivity", "Cordovan Density",
	                                    "Cordovan Channel"}),
	          subs);
	EXPECT_EQ((std::vector<std::string>{"No MIDI control", "Full", "Medium", "Omni"}), marked);
	EXPECT_EQ(12 + 5 + 3 + 17 + 4, int(lines.size()));

	// A choice goes to the hidden parameter and comes back as the mark.
	reviru::MenuList& mapping = rig.gui.presets.use_offset_listener().use_menu_list();
	cord_test::find_item(mapping, "Octave 3")->use_listener()->act();
	EXPECT_FLOAT_EQ(float(4.0 / 11), rig.dsp.use_hp_main_mgr().use_param_ref(2).get_val_norm());
	EXPECT_EQ("Octave 3", mapping.use_node(rig.gui.presets.use_offset_listener().get_marked_index()).get_label());
}

TEST(PanelLeds, EachLedPollsItsKeyOnTheSharedTimerAndRepaintsOnlyOnChange)
{
	PanelRig rig;
	GuiPresets& p = rig.gui.presets;
	ValSpy spy_arr[12];
	for (int k = 0; k < 12; ++k) {
		p.use_led(k).push_back_listener(&spy_arr[k]);
	}
	// Dark LEDs: the first poll reads 0, the value they start from, and repaints nothing.
	rig.block();
	rig.timer_tick();
	for (int k = 0; k < 12; ++k) {
		ASSERT_FLOAT_EQ(0.0f, rig.dsp.use_led_mgr().get_key_led_value(k)) << k;
		EXPECT_TRUE(spy_arr[k].val_arr.empty()) << k;
	}
	rig.dsp.use_led_mgr().reset_async(2);
	rig.block();
	// Not before the editor's tick.
	EXPECT_TRUE(spy_arr[2].val_arr.empty());
	rig.timer_tick();
	ASSERT_EQ(1u, spy_arr[2].val_arr.size());
	EXPECT_DOUBLE_EQ(1.0, spy_arr[2].val_arr[0]);
	EXPECT_EQ(0, spy_arr[2].tag_arr[0]);
	EXPECT_DOUBLE_EQ(1.0, p.use_led(2).get_val());

	// A reset to key 7: LED 2 goes dark and 7 lights, each once; a poll without change
	// repaints nothing.
	rig.dsp.use_led_mgr().reset_async(7);
	rig.block();
	rig.timer_tick();
	rig.timer_tick();
	EXPECT_EQ(2u, spy_arr[2].val_arr.size());
	EXPECT_DOUBLE_EQ(0.0, p.use_led(2).get_val());
	ASSERT_EQ(1u, spy_arr[7].val_arr.size());
	EXPECT_DOUBLE_EQ(1.0, p.use_led(7).get_val());
	for (int k : {0, 1, 3, 4, 5, 6, 8, 9, 10, 11}) {
		EXPECT_TRUE(spy_arr[k].val_arr.empty()) << k;
	}
	// Other events of the LED do nothing.
	p.use_led_listener(7).send_custom_event(1, nullptr);
	EXPECT_EQ(1u, spy_arr[7].val_arr.size());

	rig.save_pictures("preset_panel_led7");

	// Closed: the shared timer stops and the LEDs stay as they are.
	rig.gui.close();
	EXPECT_FALSE(rig.dsp.use_led_mgr().is_active());
	for (int k = 0; k < 12; ++k) {
		p.use_led(k).remove_listener(&spy_arr[k]);
	}
}

TEST(PanelLoadSuccess, FlashesOnlyOnceBuilt)
{
	GuiPresets::ZomiPresetLoadBankSuccessListener lonely;
	lonely.notify_load_bank_success();  // no control: nothing

	PanelRig rig;
	reviru::PushButton& ind = rig.gui.presets.use_load_success();
	EXPECT_EQ(-1, ind.get_timer_id());
	// The mouse is elsewhere.
	rig.window.move(reviru::Coord2D(10, 10));
	GuiPresets::ZomiPresetLoadBankSuccessListener listener;
	listener.set_control(ind);
	listener.notify_load_bank_success();
	EXPECT_NE(-1, ind.get_timer_id());
	// Frames 2 and 3 ("spotmall01") show about 0.15 s in.
	rig.timer_tick(0.15);
	rig.window.tick(ind.get_timer_id());
	EXPECT_EQ(2, ind.get_cur_frame_index() / 2 * 2);
	rig.save_pictures("preset_panel_load_flash");
	rig.run_timers();
	EXPECT_EQ(-1, ind.get_timer_id());
}

TEST(PanelBank, BankFromTheHostReachesThePanelsCopyOnly)
{
	PanelRig rig;
	rizi::BankManager bank = rig.gui.presets.use_zomi_preset_mgr().use_bank();
	bank[2].set_name("From the host");
	rig.counting_host->clear();
	rig.gui.update_bank(bank);
	EXPECT_STREQ("From the host", rig.gui.presets.use_zomi_preset_mgr().use_bank()[2].get_name());
	EXPECT_TRUE(rig.counting_host->bank_arr.empty());
}

// A MIDI key on the host's MIDI input reaches the processor's Cordovan manager, which morphs
// towards the key's preset and fades its LED in; the panel's LED shows it at the editor's next
// tick of the shared timer.
TEST(PanelEndToEnd, MidiKeyMorphsToItsPresetAndLightsItsLedOnTheNextTick)
{
	PanelRig rig;
	GuiPresets& p = rig.gui.presets;
	// Keys from octave 4 (notes 36 to 47), any channel, full velocity sensitivity.
	cord_test::find_item(p.use_offset_listener().use_menu_list(), "Octave 4")->use_listener()->act();
	cord_test::find_item(p.use_chn_listener().use_menu_list(), "Omni")->use_listener()->act();
	rig.block();
	rig.timer_tick();
	for (int i = 0; i < 20; ++i) {
		rig.block(512);
	}
	rig.timer_tick();
	const float led_before = p.use_led(5).get_val();

	const rizi::ProgramSlot& target = p.use_zomi_preset_mgr().use_bank()[5];
	rig.host.push_midi_bytes(0x90, 36 + 5, 127, 0);
	rig.block(512);
	const float manager_val = rig.dsp.use_led_mgr().get_key_led_value(5);
	EXPECT_GT(manager_val, 0.0f);
	// Not yet on the panel: the editor has not ticked.
	EXPECT_FLOAT_EQ(led_before, float(p.use_led(5).get_val()));
	rig.timer_tick();
	EXPECT_FLOAT_EQ(manager_val, float(p.use_led(5).get_val()));

	// The morph runs on the audio thread up to the key's preset.
	for (int i = 0; i < 800; ++i) {
		rig.block(512);
	}
	rig.timer_tick();
	int nbr_checked = 0;
	for (int i = 0; i < VortiganDsp::NBR_PARAM; ++i) {
		const rizi::NormalizedParamInterface& param = rig.dsp.get_param_ref(i);
		if (param.is_morphable() && param.get_range_type() == 0) {
			EXPECT_NEAR(target[i], param.get_val_norm(), 1e-4) << i;
			++nbr_checked;
		}
	}
	EXPECT_GT(nbr_checked, 50);
	EXPECT_FLOAT_EQ(1.0f, float(p.use_led(5).get_val()));
	rig.save_pictures("preset_panel_midi_key5");
}
