// The information panel: the setup button opens the setup menu, which ends with the effect's
// entries; "High Quality" follows and switches the processor's oversampling; the web entries
// open the maker's jump page with the page's query; "Program Change assignation" asks for a
// folder and hands it to the program-change loader, and reports a failing dialog.
#include "effect_gui_setup/EditorKit.h"

#include "support/BoxUser.h"
#include "support/FakeOpener.h"

#include "effect/gui/MetaPScanListener.h"
#include "effect/gui/WebSiteJump.h"
#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/rizi/MetaPLoader.h"
#include "platform/internetconfig/InternetConfig.h"
#include "platform/navigation/Navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using reviru::Coord2D;
using setup_test::EditorRig;
using testsupport::BoxUser;

namespace {

const Coord2D kSetupButton = EditorRig::win(Coord2D(137, 51)) + Coord2D(9, 10);

reviru::MenuItem* find_item(reviru::MenuList& menu, const std::string& label)
{
	for (int i = 0; i < menu.get_size(); ++i) {
		reviru::MenuNodeInterface& node = menu.use_node(i);
		if (auto* item_ptr = dynamic_cast<reviru::MenuItem*>(&node)) {
			if (item_ptr->get_label() == label) {
				return item_ptr;
			}
		} else if (auto* list_ptr = dynamic_cast<reviru::MenuList*>(&node)) {
			if (reviru::MenuItem* found_ptr = find_item(*list_ptr, label)) {
				return found_ptr;
			}
		}
	}
	return nullptr;
}

// Clicks the setup button; while the menu is up, the entry labelled choose (if any) is chosen.
// Returns the menu that was shown (null when none).
reviru::MenuList* open_menu(EditorRig& rig, const std::string& choose = std::string())
{
	reviru::MenuList* shown_ptr = nullptr;
	reviru_test::TestMenu& menu = rig.window.use_test_menu();
	menu.choice = [&] {
		shown_ptr = menu.use_menu_data();
		reviru::MenuItem* item_ptr = choose.empty() ? nullptr : find_item(*shown_ptr, choose);
		if (item_ptr != nullptr && item_ptr->use_listener() != nullptr && !item_ptr->is_disable()) {
			item_ptr->use_listener()->act();
		}
	};
	rig.click(kSetupButton);
	menu.choice = nullptr;
	return shown_ptr;
}

class FakeScanReq : public rizi::MetaPLoaderReqInterface {
public:
	void dir_scan_req(const std::string& folder) override { folder_arr.push_back(folder); }
	void load_metapatch_req(int) override {}

	std::vector<std::string> folder_arr;
};

void answer_dialogs(standin::nav::Answer answer)
{
	standin::nav::clear_history();
	standin::nav::set_responder([answer](const standin::nav::Request&) { return answer; });
}

}  // namespace

// The setup button: an invisible 18 x 20 click zone at (137, 51) of the tree. The menu ends
// with a separator, "Program Change assignation" (never checked), "High Quality" and the
// preset panel's menus; restore takes them out again.
TEST(InfoPanel, TheSetupMenuEndsWithTheEffectsEntries)
{
	EditorRig rig;
	reviru::PushButton& button = rig.gui.info.use_setup_button();
	EXPECT_EQ(reviru::Rect(0, 0, 18, 20), button.get_box());
	EXPECT_EQ(0, button.get_nbr_button_frames());
	EXPECT_EQ(Coord2D(129, 42), button.get_coord());

	reviru::MenuList* menu_ptr = open_menu(rig);
	ASSERT_NE(nullptr, menu_ptr);
	EXPECT_EQ(&rig.gui.info.use_setup_mgr().use_root_menu(), menu_ptr);
	const int n = menu_ptr->get_size();
	ASSERT_GE(n, 4);
	EXPECT_NE(nullptr, dynamic_cast<reviru::MenuDelimiter*>(&menu_ptr->use_node(n - 4)));
	auto* prog_ptr = dynamic_cast<reviru::MenuItem*>(&menu_ptr->use_node(n - 3));
	auto* hq_ptr = dynamic_cast<reviru::MenuItem*>(&menu_ptr->use_node(n - 2));
	ASSERT_NE(nullptr, prog_ptr);
	ASSERT_NE(nullptr, hq_ptr);
	EXPECT_EQ("Program Change assignation", prog_ptr->get_label());
	EXPECT_FALSE(prog_ptr->is_checkable());
	EXPECT_FALSE(prog_ptr->is_checked());
	EXPECT_FALSE(prog_ptr->is_disable());
	EXPECT_EQ("High Quality", hq_ptr->get_label());
	EXPECT_TRUE(hq_ptr->is_checkable());
	EXPECT_EQ(&rig.gui.cordovan_menu, &menu_ptr->use_node(n - 1));
	// The framework's entries come first.
	EXPECT_NE(nullptr, find_item(*menu_ptr, "Updates..."));

	rig.gui.restore();
	EXPECT_EQ(n - 4, menu_ptr->get_size());
	EXPECT_EQ(nullptr, find_item(*menu_ptr, "High Quality"));
	EXPECT_EQ(nullptr, find_item(*menu_ptr, "Program Change assignation"));
	EXPECT_EQ(nullptr, rig.gui.info.use_scan_listener().use_req());
}

// "High Quality": checked after the processor's flag when the editor opens; choosing it flips
// the flag and the check mark.
TEST(InfoPanel, HighQualityFollowsAndSwitchesTheOversampling)
{
	EditorRig rig;
	reviru::MenuItem& hq = rig.gui.info.use_oversampling_item();
	const bool start = rig.dsp.get_oversampling_flag();
	EXPECT_EQ(start, hq.is_checked());

	open_menu(rig, "High Quality");
	EXPECT_EQ(!start, rig.dsp.get_oversampling_flag());
	EXPECT_EQ(!start, hq.is_checked());

	// Changed elsewhere (a restored state): the editor's next opening shows it.
	rig.dsp.notify_oversampling(start);
	rig.gui.close();
	rig.gui.open(nullptr);
	EXPECT_EQ(start, hq.is_checked());
}

// The web entries open the maker's jump page for the product and version, with the page's
// query; the address is handed to the system's browser service, never to a shell.
TEST(InfoPanel, WebEntriesOpenTheJumpPage)
{
	EditorRig rig;
	const std::string base = std::string(WebSiteJump::SITE_0) + "jump.php?type=product&productid=142&version=291";
	const struct {
		const char* entry;
		std::string url;
	} case_arr[] = {
		{"Product info...", base},
		{"Updates...", base + "&action=update"},
		{"Presets...", base + "&action=preset"},
		{"Documentation...", base + "&action=documentation"},
	};
	test_support::FakeOpener opener;  // no real browser
	size_t n = 0;
	for (const auto& c : case_arr) {
		standin::ic::clear_launched_urls();
		open_menu(rig, c.entry);
		EXPECT_EQ(std::vector<std::string>{c.url}, standin::ic::launched_urls()) << c.entry;
		++n;
		EXPECT_EQ(n, opener.wait_for_runs(n).size()) << c.entry;
	}
}

// One buffer, overwritten by the next call.
TEST(InfoPanel, TheAddressLastsUntilTheNextCall)
{
	WebSiteJump jump;
	const char* first = jump.get_url(rizi::WebSiteJumpInterface::Type_UPDATE);
	const std::string first_copy = first;
	const char* second = jump.get_url(rizi::WebSiteJumpInterface::Type_INFO);
	EXPECT_EQ(first, second);
	EXPECT_EQ("https://www.quarnel.com/jump.php?type=product&productid=142&version=291", std::string(second));
	EXPECT_NE(first_copy, std::string(second));
	EXPECT_EQ("https://www.quarnel.com/jump.php?type=product&productid=142&version=291",
	          std::string(jump.get_url(rizi::WebSiteJumpInterface::Type_HOME)));
}

// "Program Change assignation" asks for a folder, starting in the plug-in's folder.
TEST(InfoPanel, ProgramChangeAssignationAsksForAFolder)
{
	EditorRig rig;
	answer_dialogs(standin::nav::Answer{standin::nav::Answer::CANCEL, ""});
	BoxUser user(BoxUser::RETURN);
	open_menu(rig, "Program Change assignation");
	const auto history = standin::nav::history();
	ASSERT_EQ(1u, history.size());
	EXPECT_EQ(standin::nav::Kind::CHOOSE_FOLDER, history[0].kind);
	EXPECT_EQ("Choose directory to scan", history[0].title);
	EXPECT_EQ("/tmp", history[0].start_folder);
	EXPECT_TRUE(user.boxes().empty());
	standin::nav::set_responder(nullptr);
}

// The folder scan: a chosen folder goes to the loader; a cancelled dialog is silent; a failing
// one is reported ("error code: -1023") and nothing is scanned. After restore nothing is asked.
TEST(MetaPScan, ChosenCancelledAndFailingDialogs)
{
	setup_test::point_resources_at_bundle();
	FakeScanReq req;
	MetaPScanListener listener;
	listener.init(&req, "/tmp");
	EXPECT_EQ("Choose directory to scan", listener.use_selector().get_title());
	{
		BoxUser user(BoxUser::RETURN);
		answer_dialogs(standin::nav::Answer{standin::nav::Answer::CANCEL, ""});
		listener.ask_and_scan();
		EXPECT_TRUE(req.folder_arr.empty());
		EXPECT_TRUE(user.boxes().empty());
		EXPECT_EQ(1u, standin::nav::history().size());
	}
	{
		BoxUser user(BoxUser::RETURN);
		answer_dialogs(standin::nav::Answer{standin::nav::Answer::INVALID_REPLY, ""});
		listener.ask_and_scan();
		EXPECT_TRUE(req.folder_arr.empty());
		const auto boxes = user.boxes();
		ASSERT_EQ(1u, boxes.size());
		EXPECT_EQ("Could not find directory", boxes[0].title);
		EXPECT_EQ("error code: -1023", boxes[0].text);
	}
	{
		BoxUser user(BoxUser::RETURN);
		answer_dialogs(standin::nav::Answer{standin::nav::Answer::CHOOSE, "/usr"});
		listener.send_custom_event(1, nullptr);
		EXPECT_TRUE(standin::nav::history().empty());
		listener.send_custom_event(0, nullptr);
		EXPECT_EQ(std::vector<std::string>{"/usr"}, req.folder_arr);
		EXPECT_TRUE(user.boxes().empty());
	}
	listener.restore();
	standin::nav::clear_history();
	listener.ask_and_scan();
	EXPECT_TRUE(standin::nav::history().empty());
	EXPECT_EQ(1u, req.folder_arr.size());
	standin::nav::set_responder(nullptr);
}
