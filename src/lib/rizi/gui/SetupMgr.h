// The setup menu behind the editor's setup button: About, the maker's web pages, settings
// files and their autoload, the mouse mode, MIDI learn (auto-bind), un-bind and devices, and
// host-specific options. The manager owns the menu tree and one entry object per framework
// entry, refreshes labels and check marks each time the menu opens, and lets the editor and
// the host adapter append entries of their own. Editor thread only.
#pragma once

#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/MenuDelimiter.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/rizi/gui/MidiAutoBind.h"
#include "lib/rizi/gui/SetupComponent.h"
#include "lib/rizi/gui/SetupML.h"
#include "lib/sys/FileSelector.h"

#include <string>
#include <vector>

namespace reviru {
class PushButton;
}

namespace rizi {

class DspInterface;
class GuiInterface;
class HostGuiInterface;
class MetaControlList;
class WebSiteJumpInterface;

// The setup button's listener: a click opens the menu.
class SetupCtrlListener : public reviru::DefaultEventListener, public SetupComponent {
public:
	void send_custom_event(long id, void* data_ptr) override;
};

class SetupMgr {
public:
	// One MIDI device sub-menu and its entries. The sub-menu points at the entries' items, so
	// the entry list is sized before any entry is appended.
	class MidiDeviceMenu {
	public:
		class Entry {
		public:
			Entry() = default;
			// A copy serves its own item.
			Entry(const Entry& other);
			Entry& operator=(const Entry& other);

			reviru::MenuItem _item;
			SetupMLMidiDevice _listener;
		};

		reviru::MenuList _menu;
		std::vector<Entry> _entry_arr;
	};

	// web_flag: the web entries; nrpn_flag: the old NRPN behaviour entry.
	SetupMgr(bool web_flag, bool nrpn_flag);
	virtual ~SetupMgr() = default;
	SetupMgr(const SetupMgr&) = delete;
	SetupMgr& operator=(const SetupMgr&) = delete;

	// Once the editor's controls exist. updates_flag false leaves "Updates..." disabled.
	// 0, or the auto-bind manager's failure code (then the menu stays empty). The button and the
	// controls keep listeners owned here: they go, or let go of them, no later than the manager.
	int init(GuiInterface& gui, MetaControlList& mcl, reviru::PushButton& button, WebSiteJumpInterface& jump,
	         bool updates_flag);
	// Refreshes, pops the menu up at the mouse and returns once the choice has been carried out.
	void display_menu();
	// Appended once, at the end (not owned).
	void add_menu_entry(reviru::MenuNodeInterface& node);
	// Only nodes added by add_menu_entry.
	void remove_menu_entry(reviru::MenuNodeInterface& node);
	void show_rtas_menu(bool flag);
	void show_au_automation_compatibility(bool flag);
	void set_quarnel_web_alt_text(const char* text_0);
	void set_copyright_text(const std::string& text) { _about_listener.set_copyright_text(text); }
	void set_about_text(const std::string& text) { _about_listener.set_custom_text(text); }
	void restore() {}

	MetaControlList* use_mcl() const { return _mcl_ptr; }
	GuiInterface* use_gui() const { return _gui_ptr; }
	HostGuiInterface* use_host_gui() const { return _host_ptr; }
	WebSiteJumpInterface* use_jump() const { return _jump_ptr; }
	MidiAutoBindMgr& use_midi_ab_mgr() { return _ab_mgr; }
	sys::FileSelector& use_file_selector() { return _file_selector; }
	reviru::MenuList& use_root_menu() { return _root; }

	void add_midi_menu();
	void add_midi_menu_dev_in();
	void add_midi_menu_dev_out();
	void update_midi_menu();

private:
	void fill_dev_menu(MidiDeviceMenu& dev_menu, SetupMLMidiDevice::Type dir);
	void check_dev_menu(MidiDeviceMenu& dev_menu, int cur_id);
	bool is_extra_entry(const reviru::MenuNodeInterface& node) const;

	MetaControlList* _mcl_ptr = nullptr;
	GuiInterface* _gui_ptr = nullptr;
	HostGuiInterface* _host_ptr = nullptr;
	WebSiteJumpInterface* _jump_ptr = nullptr;
	MidiAutoBindMgr _ab_mgr;
	reviru::PushButton* _button_ptr = nullptr;
	SetupCtrlListener _button_listener;
	sys::FileSelector _file_selector;
	reviru::MenuList _root;

	reviru::MenuItem _about_item;
	SetupMLAbout _about_listener;
	reviru::MenuDelimiter _web_title;
	reviru::MenuItem _web_info_item;
	SetupMLWebSite _web_info_listener;
	reviru::MenuItem _web_update_item;
	SetupMLWebSite _web_update_listener;
	reviru::MenuItem _web_doc_item;
	SetupMLWebSite _web_doc_listener;
	reviru::MenuItem _web_preset_item;
	SetupMLWebSite _web_preset_listener;
	reviru::MenuDelimiter _settings_title;
	reviru::MenuItem _load_item;
	SetupMLLoadSettings _load_listener;
	reviru::MenuItem _save_item;
	SetupMLSaveSettings _save_listener;
	reviru::MenuItem _autoload_item;
	SetupMLAutoloadSettings _autoload_listener;
	reviru::MenuItem _mouse_item;
	SetupMLCompatibleMouse _mouse_listener;
	reviru::MenuDelimiter _midi_title;
	reviru::MenuItem _autobind_item;
	SetupMLMidiAutoBind _autobind_listener;
	reviru::MenuItem _unbind_item;
	SetupMLMidiUnBind _unbind_listener;
	MidiDeviceMenu _dev_in;
	MidiDeviceMenu _dev_out;
	reviru::MenuItem _nrpn_item;
	SetupMLMidiNrpnComp _nrpn_listener;
	reviru::MenuDelimiter _au_title;
	reviru::MenuItem _au_item;
	SetupMLAuAutoComp _au_listener;
	reviru::MenuDelimiter _rtas_title;
	reviru::MenuItem _rtas_item;
	SetupMLRtasShowAuto _rtas_listener;

	std::vector<reviru::MenuNodeInterface*> _extra_arr;
	bool _web_flag;
	bool _nrpn_flag;
	bool _au_flag = false;
	bool _rtas_flag = false;
};

}  // namespace rizi
