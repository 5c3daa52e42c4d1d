// The information panel behind the setup button (top left of the editor): it owns the
// framework's setup menu and adds the effect's own entries to it: a separator, "Program
// Change assignation", "High Quality" and the preset panel's menus.
#pragma once

#include "effect/gui/GuiPart.h"
#include "effect/gui/ListenerOversample.h"
#include "effect/gui/MetaPScanListener.h"
#include "effect/gui/WebSiteJump.h"
#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/gui/SetupMgr.h"

class GuiInfo : public GuiPart {
public:
	GuiInfo();
	~GuiInfo() override;

	// Throws std::bad_cast when the editor's audio object is not a VortiganDsp.
	int init(VortiganGuiInterface& gui);
	// Places the setup button and prepares the two entries.
	int build();
	// Once every panel is built: the setup menu takes the button, then the entries are added.
	// The setup manager's failure code is returned as it is (then nothing is added).
	int post_build();
	void restore();
	// The "High Quality" check mark follows the audio object. Throws std::bad_cast when the
	// audio object is not a VortiganDsp.
	void update_menu_items();

	rizi::SetupMgr& use_setup_mgr() { return _setup_mgr; }
	reviru::PushButton& use_setup_button() { return _setup_button; }
	WebSiteJump& use_web_site_jump() { return _web_site_jump; }
	reviru::MenuItem& use_prog_change_item() { return _prog_change_item; }
	reviru::MenuItem& use_oversampling_item() { return _oversampling_item; }
	reviru::MenuDelimiter& use_delimiter() { return _delimiter; }
	MetaPScanListener& use_scan_listener() { return _scan_listener; }

private:
	reviru::PushButton _setup_button;
	rizi::SetupMgr _setup_mgr;
	WebSiteJump _web_site_jump;
	reviru::MenuItem _prog_change_item;
	MetaPScanListener _scan_listener;
	reviru::MenuItem _oversampling_item;
	ListenerOversample _oversampling_listener;
	reviru::MenuDelimiter _delimiter;
	bool _entries_added_flag = false;
};
