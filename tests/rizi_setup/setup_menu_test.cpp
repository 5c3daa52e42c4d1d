// The setup menu as the user sees it: its rows with labels, enabled states and check marks,
// the rows that depend on MIDI, hidden parameters and the host, the Auto-bind and Un-bind
// labels that follow the learn candidate, entries appended by others, and the button.
#include "rizi_setup/SetupTestKit.h"

#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiMgr.h"

#include <gtest/gtest.h>

using setup_test::SetupRig;

namespace {

// One string per row, top to bottom: " [x]" marks a checked row, " {off}" a disabled one, "> " a
// sub-menu whose entries follow with two leading spaces. Hidden rows stay in the list with "
// (hidden)", so they count in the positions the tests use.
typedef std::vector<std::string> Lines;

TEST(SetupMenu, RowsWithMidiAndWebEntries)
{
	SetupRig s;
	ASSERT_EQ(0, s.init_result);
	// The later tests index into this order when they use the default rig: Auto-bind is row 12,
	// Un-bind 13, and the input device's entries 15 and 16. A row added or moved here shifts those
	// numbers too.
	const Lines expected = {
		"About...",
		"-- Quarnel on the web --",
		"Product info...",
		"Updates...",
		"Documentation...",
		"Presets...",
		"-- Settings --",
		"Load...",
		"Save...",
		"Autoload [Undefined]",
		"Enhanced mouse mode [x]",
		"-- MIDI --",
		"Auto-bind",
		"Un-bind [no parameter selected] {off}",
		"> Input device",
		"  None",
		"  Test MIDI In [x]",
		"> Output device",
		"  None [x]",
		"-- Audio Unit -- (hidden)",
		"Old erroneous AU automation (hidden)",
		"-- RTAS -- (hidden)",
		"Show automated parameters (hidden)",
	};
	EXPECT_EQ(expected, s.open_menu());
	// One opening must begin the menu once and record one position.
	EXPECT_EQ(1, s.window.use_test_menu().nbr_begin);
	ASSERT_EQ(1u, s.window.use_test_menu().pos_arr.size());
	EXPECT_EQ(reviru::Coord2D(0, 0), s.window.use_test_menu().pos_arr[0]);
	// Every framework item is checkable.
	EXPECT_TRUE(setup_test::find_item(s.setup->use_root_menu(), "About...")->is_checkable());
	// The settings dialogs offer the settings files.
	const auto& filters = s.setup->use_file_selector().get_filter_list();
	ASSERT_EQ(1u, filters.size());
	EXPECT_EQ("Quarnel plug-in setting file (*.cfg.txt)", filters[0]._description);
	EXPECT_EQ("*.cfg.txt", filters[0]._pattern);
	EXPECT_EQ(0, s.setup->use_file_selector().get_active_filter());
}

TEST(SetupMenu, RowsWithoutMidiWithNrpnEntry)
{
	// Without MIDI the learn rows are disabled and both device sub-menus keep their heading but
	// have no entries. Without the web entries the whole section goes, heading included.
	SetupRig s(false, false, true, 0, true);
	ASSERT_EQ(0, s.init_result);
	const Lines expected = {
		"About...",
		"-- Settings --",
		"Load...",
		"Save...",
		"Autoload [Undefined]",
		"Enhanced mouse mode [x]",
		"-- MIDI --",
		"Auto-bind {off}",
		"Un-bind {off}",
		"> Input device",
		"> Output device",
		"Old erroneous nrpn behaviour {off}",
		"-- Audio Unit -- (hidden)",
		"Old erroneous AU automation (hidden)",
		"-- RTAS -- (hidden)",
		"Show automated parameters (hidden)",
	};
	EXPECT_EQ(expected, s.open_menu());
	// Nothing to choose there.
	s.open_menu("Auto-bind");
	// Asking for a disabled row by its label must not trigger it, so the flag stays false.
	EXPECT_FALSE(s.chosen_flag);
}

TEST(SetupMenu, UpdatesDisabledOnRequest)
{
	// The last argument turns off the update check. The row is disabled rather than removed, so
	// its neighbours keep their positions.
	SetupRig s(true, true, false, 0, false);
	const Lines shown = s.open_menu();
	EXPECT_EQ("Updates... {off}", shown.at(3));
	EXPECT_EQ("Product info...", shown.at(2));
}

TEST(SetupMenu, HiddenParametersDisableSettingsAndLearnRows)
{
	struct Case {
		double hide;
		bool disabled_flag;
	};
	// Of the values tried only 1.0 disables the rows. 0.5 and 2.0 leave them enabled, so neither a
	// threshold nor a plain non-zero test would pass.
	for (const Case c : {Case{1.0, true}, Case{0.0, false}, Case{0.5, false}, Case{2.0, false}}) {
		SetupRig s(true, false, false, c.hide);
		// This rig has no web entries, which moves the rows up by five: Load is at 2 instead of 7,
		// Auto-bind at 7 instead of 12.
		const Lines shown = s.open_menu();
		const std::string off = c.disabled_flag ? " {off}" : "";
		EXPECT_EQ("Load..." + off, shown.at(2)) << c.hide;
		EXPECT_EQ("Save..." + off, shown.at(3)) << c.hide;
		EXPECT_EQ("Autoload [Undefined]" + off, shown.at(4)) << c.hide;
		EXPECT_EQ("Auto-bind" + off, shown.at(7)) << c.hide;
		// Off in every case, because no parameter has been touched yet, whatever the hide value
		// is.
		EXPECT_EQ("Un-bind [no parameter selected] {off}", shown.at(8)) << c.hide;
		if (c.disabled_flag) {
			// Un-bind follows the candidate at every refresh: bound, it comes back.
			s.rig->gui.use_control(1)->activate();
			EXPECT_EQ("Un-bind [Param 1 (NRPN 1)]", s.open_menu().at(8));
			// The binding is removed in the MIDI manager, not through the menu, so the next
			// opening passes only if the row is worked out from the manager's state.
			s.rig->host.use_midi_mgr()->dissociate_param(1);
			EXPECT_EQ("Un-bind [Param 1 (not binded)] {off}", s.open_menu().at(8));
		}
	}
}

TEST(SetupMenu, AutoBindAndUnBindFollowTheCandidate)
{
	SetupRig s;
	// Learn on with no parameter touched yet.
	Lines shown = s.open_menu("Auto-bind");
	EXPECT_TRUE(s.chosen_flag);
	EXPECT_TRUE(s.setup->use_midi_ab_mgr().is_autobind_activated());
	shown = s.open_menu();
	EXPECT_EQ("Auto-bind [now select a parameter] [x]", shown.at(12));
	EXPECT_EQ("Un-bind [no parameter selected] {off}", shown.at(13));

	// Touching a control while learn is on makes it the learn target, which both labels then name.
	s.rig->gui.use_control(2)->activate();
	EXPECT_EQ(2, s.rig->host.use_midi_mgr()->get_autobind_param());
	shown = s.open_menu();
	EXPECT_EQ("Auto-bind [target : Param 2] [x]", shown.at(12));
	EXPECT_EQ("Un-bind [Param 2 (NRPN 2)]", shown.at(13));

	// Un-bind the candidate from the menu.
	s.open_menu("Un-bind [Param 2 (NRPN 2)]");
	EXPECT_TRUE(s.chosen_flag);
	EXPECT_FALSE(s.rig->host.use_midi_mgr()->is_autobinded(2));
	shown = s.open_menu();
	// Un-binding removes the binding but keeps Param 2 as the candidate: the label still names it,
	// and the row is disabled.
	EXPECT_EQ("Un-bind [Param 2 (not binded)] {off}", shown.at(13));

	// Learn off again: the label keeps the target, the check goes.
	s.open_menu("Auto-bind [target : Param 2]");
	EXPECT_TRUE(s.chosen_flag);
	shown = s.open_menu();
	EXPECT_EQ("Auto-bind [target : Param 2]", shown.at(12));
	// The manager has no learn target any more, although the menu label still names Param 2.
	EXPECT_EQ(-1, s.rig->host.use_midi_mgr()->get_autobind_param());
}

TEST(SetupMenu, RtasAndAudioUnitRowsShowOnRequest)
{
	SetupRig s;
	s.setup->show_rtas_menu(true);
	Lines shown = s.open_menu();
	// Counting from the end works because hidden rows are listed as well: the Audio Unit pair is
	// at -4 and -3, the RTAS pair at -2 and -1.
	EXPECT_EQ("-- RTAS --", shown.at(shown.size() - 2));
	EXPECT_EQ("Show automated parameters [x]", shown.back());
	s.setup->show_au_automation_compatibility(true);
	shown = s.open_menu();
	EXPECT_EQ("-- Audio Unit --", shown.at(shown.size() - 4));
	EXPECT_EQ("Old erroneous AU automation", shown.at(shown.size() - 3));
	s.setup->show_rtas_menu(false);
	shown = s.open_menu();
	// Hiding the section leaves its check mark as it was.
	EXPECT_EQ("Show automated parameters [x] (hidden)", shown.back());
}

TEST(SetupMenu, EntriesOfOthers)
{
	SetupRig s;
	reviru::MenuDelimiter sep;
	reviru::MenuItem hq("High Quality", false, true, true);
	reviru::MenuItem stranger("Stranger", false, true, false);
	s.setup->add_menu_entry(sep);
	s.setup->add_menu_entry(hq);
	// Adding the same item twice must leave one row. With a duplicate, the row before the last
	// would be "High Quality [x]" and not the delimiter.
	s.setup->add_menu_entry(hq);
	Lines shown = s.open_menu();
	ASSERT_GE(shown.size(), 2u);
	EXPECT_EQ("----", shown.at(shown.size() - 2));
	EXPECT_EQ("High Quality [x]", shown.back());
	const size_t n = shown.size();
	// An item that was never added is ignored on removal and the row count stays the same.
	s.setup->remove_menu_entry(stranger);
	EXPECT_EQ(n, s.open_menu().size());
	s.setup->remove_menu_entry(hq);
	shown = s.open_menu();
	EXPECT_EQ(n - 1, shown.size());
	EXPECT_EQ("----", shown.back());
	s.setup->set_quarnel_web_alt_text("Vortigan online");
	// Only the name inside the web heading changes; the heading stays at row 1.
	EXPECT_EQ("-- Vortigan online --", s.open_menu().at(1));
}

TEST(SetupMenu, ButtonOpensTheMenuOnlyOnItsClick)
{
	SetupRig s;
	EXPECT_EQ(s.button.get_listener(), s.button.get_listener(0));
	// Event 1 must not open the menu. The opening through the rig right after shows that the
	// counter does move when the menu opens.
	s.button.send_custom_event(1, nullptr);
	EXPECT_EQ(0, s.window.use_test_menu().nbr_begin);
	s.open_menu();
	EXPECT_EQ(1, s.window.use_test_menu().nbr_begin);
}

TEST(SetupMenu, DeviceEntriesSelectAndMoveTheCheck)
{
	SetupRig s;
	s.open_menu("None");  // the input sub-menu's first entry
	EXPECT_TRUE(s.chosen_flag);
	EXPECT_EQ(-1, s.rig->host.use_midi_dispatcher()->get_dev_in_cur_id());
	Lines shown = s.open_menu();
	EXPECT_EQ("  None [x]", shown.at(15));
	EXPECT_EQ("  Test MIDI In", shown.at(16));
	s.open_menu("Test MIDI In");
	// Device ids start at 0 while the sub-menu starts with None, so the second entry is device 0
	// and None is -1.
	EXPECT_EQ(0, s.rig->host.use_midi_dispatcher()->get_dev_in_cur_id());
	shown = s.open_menu();
	EXPECT_EQ("  None", shown.at(15));
	EXPECT_EQ("  Test MIDI In [x]", shown.at(16));
}

TEST(WebSiteJump, QueryTexts)
{
	setup_test::TestJump jump;
	// The first two types add no query; the other three differ only in the value given to
	// "action".
	EXPECT_EQ("", jump.get_specific_var(rizi::WebSiteJumpInterface::Type(0)));
	EXPECT_EQ("", jump.get_specific_var(rizi::WebSiteJumpInterface::Type_INFO));
	EXPECT_EQ("action=update", jump.get_specific_var(rizi::WebSiteJumpInterface::Type_UPDATE));
	EXPECT_EQ("action=preset", jump.get_specific_var(rizi::WebSiteJumpInterface::Type_PRESET));
	EXPECT_EQ("action=documentation", jump.get_specific_var(rizi::WebSiteJumpInterface::Type_DOCUMENTATION));
}

}  // namespace
