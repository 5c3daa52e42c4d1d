/*
 * Builds the setup menu as a tree pointing at items the manager holds, and refreshes it just
 * before each opening. The constructor ties the listeners to the manager, then init() attaches
 * them to their items and appends the entries in display order. A click on the button reaches
 * display_menu(), which updates labels and check marks before it asks the button to show the tree.
 * Opening moves the check marks in the device sub-menus but does not rebuild their lists:
 * add_midi_menu_dev_in() and add_midi_menu_dev_out() do that. A null _host_ptr is accepted and
 * means there is no MIDI.
 */
#include "lib/rizi/gui/SetupMgr.h"

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/SettingMgr.h"

#include <algorithm>

namespace rizi {

namespace {

const char AUTO_BIND_0[] = "Auto-bind";
const char UN_BIND_0[] = "Un-bind";

}  // namespace

// SetupCtrlListener ---------------------------------------------------------------------------

void SetupCtrlListener::send_custom_event(long id, void* /*data_ptr*/)
{
	// Only event 0 opens the menu. A listener not yet tied to a manager ignores it.
	if (id == 0 && use_setup_mgr() != nullptr) {
		use_setup_mgr()->display_menu();
	}
}

// SetupMgr::MidiDeviceMenu::Entry -------------------------------------------------------------

SetupMgr::MidiDeviceMenu::Entry::Entry(const Entry& other)
: _item(other._item)
, _listener(other._listener)
{
	// The copied item still refers to the listener of the other entry, which may be destroyed
	// first, so it is pointed at the listener of this one. An item without a listener stays
	// without one.
	if (other._item.use_listener() != nullptr) {
		_item.set_listener(_listener);
	}
}

SetupMgr::MidiDeviceMenu::Entry& SetupMgr::MidiDeviceMenu::Entry::operator=(const Entry& other)
{
	// Self-assignment changes nothing; otherwise the item is retargeted as in the copy
	// constructor.
	if (&other != this) {
		_item = other._item;
		_listener = other._listener;
		if (other._item.use_listener() != nullptr) {
			_item.set_listener(_listener);
		}
	}
	return *this;
}

// SetupMgr ------------------------------------------------------------------------------------

SetupMgr::SetupMgr(bool web_flag, bool nrpn_flag)
: _file_selector()
, _root()
, _about_item("About...", false, true, false)
, _web_title("Quarnel on the web")
, _web_info_item("Product info...", false, true, false)
, _web_update_item("Updates...", false, true, false)
, _web_doc_item("Documentation...", false, true, false)
, _web_preset_item("Presets...", false, true, false)
, _settings_title("Settings")
, _load_item("Load...", false, true, false)
, _load_listener(_file_selector)
, _save_item("Save...", false, true, false)
, _save_listener(_file_selector)
, _autoload_item("", false, true, false)
, _mouse_item("Enhanced mouse mode", false, true, false)
, _midi_title("MIDI")
, _autobind_item(AUTO_BIND_0, false, true, false)
, _unbind_item(UN_BIND_0, false, true, false)
, _nrpn_item("Old erroneous nrpn behaviour", false, true, false)
, _au_title("Audio Unit")
, _au_item("Old erroneous AU automation", false, true, false)
, _rtas_title("RTAS")
, _rtas_item("Show automated parameters", false, true, false)
, _web_flag(web_flag)
, _nrpn_flag(nrpn_flag)
{
	_button_listener.set_setup_mgr(*this);
	_about_listener.set_setup_mgr(*this);
	// Without the web flag these listeners stay untied. That is harmless to the menu because
	// init() tests the same flag before it attaches or appends their items.
	if (_web_flag) {
		_web_info_listener.set_setup_mgr(*this);
		_web_info_listener.set_jump(WebSiteJumpInterface::Type_INFO);
		_web_update_listener.set_setup_mgr(*this);
		_web_update_listener.set_jump(WebSiteJumpInterface::Type_UPDATE);
		_web_doc_listener.set_setup_mgr(*this);
		_web_doc_listener.set_jump(WebSiteJumpInterface::Type_DOCUMENTATION);
		_web_preset_listener.set_setup_mgr(*this);
		_web_preset_listener.set_jump(WebSiteJumpInterface::Type_PRESET);
	}
	_load_listener.set_setup_mgr(*this);
	_save_listener.set_setup_mgr(*this);
	_autoload_listener.set_setup_mgr(*this);
	_mouse_listener.set_setup_mgr(*this);
	_autobind_listener.set_setup_mgr(*this);
	_unbind_listener.set_setup_mgr(*this);
	_nrpn_listener.set_setup_mgr(*this);
	_au_listener.set_setup_mgr(*this);
	_rtas_listener.set_setup_mgr(*this);
}

int SetupMgr::init(GuiInterface& gui, MetaControlList& mcl, reviru::PushButton& button, WebSiteJumpInterface& jump,
                   bool updates_flag)
{
	// The pointers are kept but not owned. _host_ptr has to be set before add_midi_menu() runs,
	// since the MIDI helpers read it from the member.
	_gui_ptr = &gui;
	_mcl_ptr = &mcl;
	_host_ptr = gui.get_host();
	_button_ptr = &button;
	_jump_ptr = &jump;
	DspInterface* dsp_ptr = gui.get_dsp();

	button.set_listener(&_button_listener);

	int ret_val = 0;
	// With no host the auto-bind manager is not initialised and ret_val stays 0, so the menu is
	// still built, with its MIDI entries greyed.
	if (_host_ptr != nullptr) {
		ret_val = _ab_mgr.init(mcl, *_host_ptr);
	}
	MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	// A missing DSP counts as not hidden, and so does a property value other than exactly 1.0.
	const bool hidden_flag = (dsp_ptr != nullptr && dsp_ptr->get_property("hide_parameters") == 1.0);
	if (ret_val != 0) {
		return ret_val;
	}

	_about_item.set_listener(_about_listener);
	_root.push_back(_about_item);

	if (_web_flag) {
		_web_info_item.set_listener(_web_info_listener);
		_web_update_item.set_listener(_web_update_listener);
		_web_doc_item.set_listener(_web_doc_listener);
		_web_preset_item.set_listener(_web_preset_listener);
		_root.push_back(_web_title);
		_root.push_back(_web_info_item);
		_root.push_back(_web_update_item);
		_root.push_back(_web_doc_item);
		_root.push_back(_web_preset_item);
		// The entry keeps its place in the menu and is only greyed.
		if (!updates_flag) {
			_web_update_item.disable(true);
		}
	}

	_load_item.set_listener(_load_listener);
	_save_item.set_listener(_save_listener);
	_autoload_item.set_listener(_autoload_listener);
	_mouse_item.set_listener(_mouse_listener);
	_nrpn_item.set_listener(_nrpn_listener);
	_au_item.set_listener(_au_listener);
	_rtas_item.set_listener(_rtas_listener);
	_root.push_back(_settings_title);
	_root.push_back(_load_item);
	_root.push_back(_save_item);
	_root.push_back(_autoload_item);
	_root.push_back(_mouse_item);

	add_midi_menu();

	if (_nrpn_flag) {
		_root.push_back(_nrpn_item);
		if (midi_ptr == nullptr) {
			_nrpn_item.disable(true);
		}
	}

	_root.push_back(_au_title);
	_root.push_back(_au_item);
	_root.push_back(_rtas_title);
	_root.push_back(_rtas_item);
	// Both groups are in the tree whatever the flags say, and only their visibility changes, so
	// their position stays fixed. Reading the stored flags here lets the show functions be called
	// before init() as well as after it.
	_au_title.set_visible(_au_flag);
	_au_item.set_visible(_au_flag);
	_rtas_title.set_visible(_rtas_flag);
	_rtas_item.set_visible(_rtas_flag);

	if (hidden_flag) {
		_load_item.disable(true);
		_save_item.disable(true);
		_autoload_item.disable(true);
		_autobind_item.disable(true);
		_unbind_item.disable(true);
	}

	const std::string ext = SettingMgr::FILE_EXT_0;
	std::vector<sys::FileSelector::Filter> filter_list;
	filter_list.push_back(sys::FileSelector::Filter{"Quarnel plug-in setting file (*." + ext + ")", "*." + ext});
	_file_selector.set_filter_list(filter_list);
	_file_selector.set_active_filter(0);

	return 0;
}

void SetupMgr::add_midi_menu()
{
	MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	_autobind_item.set_listener(_autobind_listener);
	_unbind_item.set_listener(_unbind_listener);
	_dev_in._menu.set_label("Input device");
	_dev_out._menu.set_label("Output device");
	_root.push_back(_midi_title);
	_root.push_back(_autobind_item);
	_root.push_back(_unbind_item);
	_root.push_back(_dev_in._menu);
	_root.push_back(_dev_out._menu);
	// Returning here leaves both device sub-menus without entries, not even "None".
	if (midi_ptr == nullptr) {
		_autobind_item.disable(true);
		_unbind_item.disable(true);
		return;
	}
	add_midi_menu_dev_in();
	add_midi_menu_dev_out();
}

void SetupMgr::add_midi_menu_dev_in()
{
	fill_dev_menu(_dev_in, SetupMLMidiDevice::Type_IN);
}

void SetupMgr::add_midi_menu_dev_out()
{
	fill_dev_menu(_dev_out, SetupMLMidiDevice::Type_OUT);
}

void SetupMgr::fill_dev_menu(MidiDeviceMenu& dev_menu, SetupMLMidiDevice::Type dir)
{
	MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	const MidiDevSelectorInterface* sel_ptr = (midi_ptr != nullptr) ? midi_ptr->use_dev_selector() : nullptr;
	int n = 0;
	// Without a selector n stays 0, so the loop below runs only for i = -1 and does not
	// dereference sel_ptr.
	if (sel_ptr != nullptr) {
		n = (dir == SetupMLMidiDevice::Type_IN) ? sel_ptr->get_nbr_dev_in() : sel_ptr->get_nbr_dev_out();
	}
	// The sub-menu holds pointers to the items: it lets go of them before the list is resized.
	dev_menu._menu.clear();
	dev_menu._entry_arr.clear();
	// One slot more than there are devices: slot 0 is "None" with device number -1, and slot i + 1
	// is device i. Two devices give three slots, for -1, 0 and 1. The full size is set before the
	// loop because a later reallocation would move items the sub-menu already points at.
	dev_menu._entry_arr.resize(size_t(n) + 1);
	for (int i = -1; i < n; ++i) {
		MidiDeviceMenu::Entry& entry = dev_menu._entry_arr[size_t(i + 1)];
		entry._listener.set_setup_mgr(*this);
		entry._listener.set_device(dir, i);
		if (i < 0) {
			entry._item.set_label("None");
		} else {
			const MidiDevSelectorInterface::Properties& prop =
				(dir == SetupMLMidiDevice::Type_IN) ? sel_ptr->get_dev_in_prop(i) : sel_ptr->get_dev_out_prop(i);
			entry._item.set_label(prop._name.c_str());
		}
		entry._item.set_listener(entry._listener);
		dev_menu._menu.push_back(entry._item);
	}
}

void SetupMgr::check_dev_menu(MidiDeviceMenu& dev_menu, int cur_id)
{
	for (size_t i = 0; i < dev_menu._entry_arr.size(); ++i) {
		// Undoes the shift by one made in fill_dev_menu(): a current device of 1 checks slot 2,
		// and a negative one checks slot 0, "None". A number beyond the list leaves every entry
		// unchecked.
		const bool check_flag = (i == 0) ? (cur_id < 0) : (cur_id == int(i) - 1);
		dev_menu._entry_arr[i]._item.set_check(check_flag);
	}
}

void SetupMgr::update_midi_menu()
{
	MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	if (midi_ptr == nullptr) {
		return;
	}
	const NormalizedParamInterface* cand_ptr = _ab_mgr.get_autobind_candidate_ref();
	const int cand_index = _ab_mgr.get_autobind_candidate_index();
	std::string name;
	if (cand_ptr != nullptr) {
		char txt[128];
		txt[0] = '\0';
		cand_ptr->get_name(txt, sizeof(txt));
		// Guarantees a terminated string even if the parameter filled the whole buffer.
		txt[sizeof(txt) - 1] = '\0';
		name = txt;
	}

	const bool active_flag = _ab_mgr.is_autobind_activated();
	_autobind_item.set_check(active_flag);
	std::string label = AUTO_BIND_0;
	// A candidate takes precedence over the prompt: a parameter named Gain gives "Auto-bind
	// [target : Gain]", whether or not auto-bind is active. The prompt shows only while it is
	// active and has no candidate yet.
	if (cand_ptr != nullptr) {
		label += " [target : " + name + "]";
	} else if (active_flag) {
		label += " [now select a parameter]";
	}
	_autobind_item.set_label(label.c_str());

	label = UN_BIND_0;
	if (cand_ptr == nullptr) {
		label += " [no parameter selected]";
		_unbind_item.disable(true);
	} else {
		std::string s;
		int id = -1;
		// Un-bind is greyed when the candidate has no binding, as in "Un-bind [Gain (not
		// binded)]". If a binding exists but its controller can't be read, the label says
		// "(error)" and the entry stays enabled, because there is still something to remove.
		// Otherwise the controller's label stands in the parentheses.
		if (!midi_ptr->is_autobinded(cand_index)) {
			s = " (not binded)";
			_unbind_item.disable(true);
		} else if (!midi_ptr->get_binded_cc(cand_index, id)) {
			s = " (error)";
			_unbind_item.disable(false);
		} else {
			s = " (" + MidiMgr::label_ctrl_id(long(id)) + ")";
			_unbind_item.disable(false);
		}
		label += " [" + name + s + "]";
	}
	_unbind_item.set_label(label.c_str());

	const MidiDevSelectorInterface* sel_ptr = midi_ptr->use_dev_selector();
	// Without a selector the check marks are left as they were.
	if (sel_ptr != nullptr) {
		check_dev_menu(_dev_in, sel_ptr->get_dev_in_cur_id());
		check_dev_menu(_dev_out, sel_ptr->get_dev_out_cur_id());
	}
}

void SetupMgr::display_menu()
{
	const bool midi_flag = (_host_ptr != nullptr && _host_ptr->use_midi_interface() != nullptr);
	// The refreshes that concern MIDI are skipped when the host offers none; the autoload and
	// mouse entries are refreshed in either case.
	if (midi_flag) {
		update_midi_menu();
		if (_nrpn_flag) {
			_nrpn_listener.update();
		}
	}
	_autoload_listener.update();
	_mouse_listener.update();
	if (_au_flag) {
		_au_listener.update();
	}
	if (_rtas_flag) {
		_rtas_listener.update();
	}
	if (_button_ptr != nullptr) {
		// Sent last, so the menu is shown with the state just refreshed. Before init() there is no
		// button, and the call ends without showing anything.
		reviru::MenuRequest msg(_root, reviru::Coord2D(0, 0));
		_button_ptr->send_message(msg);
	}
}

bool SetupMgr::is_extra_entry(const reviru::MenuNodeInterface& node) const
{
	// Nodes are compared by address, so two distinct nodes with the same label count as different
	// entries.
	return std::find(_extra_arr.begin(), _extra_arr.end(), &node) != _extra_arr.end();
}

void SetupMgr::add_menu_entry(reviru::MenuNodeInterface& node)
{
	// A node already added is ignored, which keeps _extra_arr and the root menu in step with one
	// reference each. The caller must keep the node alive until it is removed.
	if (is_extra_entry(node)) {
		return;
	}
	_extra_arr.push_back(&node);
	_root.push_back(node);
}

void SetupMgr::remove_menu_entry(reviru::MenuNodeInterface& node)
{
	// Built-in entries are not in _extra_arr, so they can't be removed this way. The test also
	// guarantees that the find below yields a valid position to erase.
	if (!is_extra_entry(node)) {
		return;
	}
	_extra_arr.erase(std::find(_extra_arr.begin(), _extra_arr.end(), &node));
	_root.erase(node);
}

// The flag is stored as well as applied, because init() sets the visibility again from it and
// display_menu() refreshes the RTAS entry only when it is set.
void SetupMgr::show_rtas_menu(bool flag)
{
	_rtas_flag = flag;
	_rtas_title.set_visible(flag);
	_rtas_item.set_visible(flag);
}

// Works as show_rtas_menu() does, for the Audio Unit heading and its entry.
void SetupMgr::show_au_automation_compatibility(bool flag)
{
	_au_flag = flag;
	_au_title.set_visible(flag);
	_au_item.set_visible(flag);
}

void SetupMgr::set_quarnel_web_alt_text(const char* text_0)
{
	// Changes the heading above the web entries, which is in the menu only when the web flag is
	// set.
	_web_title.set_label(text_0);
}

}  // namespace rizi
