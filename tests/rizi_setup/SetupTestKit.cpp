/*
 * Builds a running editor with a setup button in a test window, and works the setup menu through
 * simulated mouse clicks. The constructor starts the editor rig before passing its GUI to the
 * setup manager, and keeps the result in init_result for the tests to check. Opening the menu
 * installs a temporary callback, which runs while the menu is up.
 */
#include "rizi_setup/SetupTestKit.h"

#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <mutex>

namespace setup_test {

// SetupRig ------------------------------------------------------------------------------------

SetupRig::SetupRig(bool midi_flag, bool web_flag, bool nrpn_flag, double hide, bool updates_flag)
: window(reviru::Coord2D(200, 100))
{
	// The message boxes draw pictures of the bundle.
	testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);

	rig.reset(new gui_test::EditorRig(rizihost::FakeDsp::Config(), midi_flag));
	rig->dsp.hide_parameters = hide;
	rig->gui.param_index_arr = {1, 2};
	rig->start();

	window.set_ctrl_group_root(root);
	root.refresh_coord(reviru::Coord2D(0, 0));
	window.open(&window);
	button.set_box(reviru::Rect(0, 0, 20, 20));
	button.set_rel_coord(reviru::Coord2D(10, 10));
	root.push_back(button);
	root.refresh_coord(reviru::Coord2D(0, 0));

	setup.reset(new rizi::SetupMgr(web_flag, nrpn_flag));
	init_result = setup->init(rig->gui, rig->gui.mcl, button, jump, updates_flag);
}

SetupRig::~SetupRig()
{
	root.erase(button);
	window.close();
	setup.reset();
	sys::ResourceManager::use_instance().reset_for_tests();
}

std::vector<std::string> SetupRig::open_menu(const std::string& choose)
{
	std::vector<std::string> shown;
	chosen_flag = false;
	reviru_test::TestMenu& menu = window.use_test_menu();
	menu.choice = [&] {
		// The lines are recorded before the entry acts, so the caller gets the menu as it was
		// before the choice. An unknown label, or an item without listener, leaves chosen_flag
		// false.
		shown = describe(*menu.use_menu_data());
		if (!choose.empty()) {
			reviru::MenuItem* item_ptr = find_item(*menu.use_menu_data(), choose);
			if (item_ptr != nullptr && item_ptr->use_listener() != nullptr) {
				chosen_flag = true;
				item_ptr->use_listener()->act();
			}
		}
	};
	// The button covers 20 by 20 from (10, 10), so (15, 15) hits it.
	window.press(reviru::Coord2D(15, 15));
	window.release(reviru::Coord2D(15, 15));
	// The callback refers to this call's locals and must not outlive them.
	menu.choice = nullptr;
	return shown;
}

}  // namespace setup_test
