// Test kit for the setup menu: the framework's test audio object and test editor behind the
// stand-in host, a setup button in the display-less test window, a web jump that names its
// pages, a menu user that records what the menu shows and picks entries by label, and a
// message-box user that answers and records the boxes (title and text).
#pragma once

#include "rizi_gui/GuiTestKit.h"
#include "reviru_tree/TestWindow.h"
#include "support/BoxUser.h"
#include "support/MenuText.h"
#include "support/DialogUser.h"

#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/gui/SetupMgr.h"
#include "lib/rizi/gui/WebSiteJumpInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace setup_test {

class TestJump : public rizi::WebSiteJumpInterface {
public:
	const char* get_url(Type page) override
	{
		_url = "https://www.quarnel.example/vortigan?page=" + std::to_string(int(page));
		if (!get_specific_var(page).empty()) {
			_url += "&" + get_specific_var(page);
		}
		return _url.c_str();
	}

private:
	std::string _url;
};

// The menu's lines and its items by label (see support/MenuText.h).
using testsupport::describe;
using testsupport::find_item;

// Answers every message box (0: OK or Yes, 1: Cancel or No, -1: Return).
using testsupport::BoxUser;

// Answers the file dialogs with a path (or a cancel / an invalid reply).
using testsupport::DialogUser;

// The editor with a setup button in a window. Parameters 1 and 2 have controls.
class SetupRig {
public:
	explicit SetupRig(bool midi_flag = true, bool web_flag = true, bool nrpn_flag = false, double hide = 0,
	                  bool updates_flag = true);
	~SetupRig();

	// Presses the setup button; while the menu is up, choice (if any) runs.
	std::vector<std::string> open_menu(const std::string& choose = std::string());

	gui_test::TempHome home;
	std::unique_ptr<gui_test::EditorRig> rig;
	reviru::CtrlGroupItem root;
	reviru_test::TestWindow window;
	reviru::PushButton button;
	TestJump jump;
	std::unique_ptr<rizi::SetupMgr> setup;
	int init_result = -1;
	bool chosen_flag = false;
};

}  // namespace setup_test
