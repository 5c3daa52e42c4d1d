/*
 * Carries out the choices of the setup menu and brings check marks and labels in line with the
 * stored state. Entries that need the audio object, the host object or the MIDI manager reach it
 * through the setup manager, and stop early or leave a part out when a link is missing. Loading or
 * saving a settings file also records the path that the autoload entry later shows. The two mode
 * entries share a base that keeps a text value in the key store, and one of them also applies its
 * mode to the editor's controls.
 */
#include "lib/rizi/gui/SetupML.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/PluginInfo.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/VersionText.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/SetupMgr.h"
#include "lib/sys/FileOp.h"
#include "lib/sys/FileSelector.h"
#include "lib/sys/PersistentKeyList.h"
#include "lib/sys/SimpleMessageBox.h"
#include "lib/sys/fnc.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace rizi {

namespace {

// Walks from the component to the setup manager, the editor and its audio object. The result is
// null as soon as one link is missing, so callers test it before use.
DspInterface* use_dsp_of(const SetupComponent& comp)
{
	const SetupMgr* mgr_ptr = comp.use_setup_mgr();
	GuiInterface* gui_ptr = (mgr_ptr != nullptr) ? mgr_ptr->use_gui() : nullptr;
	return (gui_ptr != nullptr) ? gui_ptr->get_dsp() : nullptr;
}

// The same kind of walk, but through the host object, which gives the MIDI manager; null when a
// link is missing.
MidiMgr* use_midi_of(const SetupComponent& comp)
{
	const SetupMgr* mgr_ptr = comp.use_setup_mgr();
	HostGuiInterface* host_ptr = (mgr_ptr != nullptr) ? mgr_ptr->use_host_gui() : nullptr;
	return (host_ptr != nullptr) ? host_ptr->use_midi_interface() : nullptr;
}

// A box with one OK button; its answer does not matter.
void show_error(const std::string& text)
{
	sys::SimpleMessageBox::ask("Error", text, sys::SimpleMessageBox::Type_OK, 0);
}

// The plug-in name is part of the path, so plug-ins with different names keep separate
// preferences.
std::string plugin_key_path()
{
	return "Quarnel/" + PluginInfo::use_instance().plugin_name();
}

}  // namespace

// SetupMLAbout --------------------------------------------------------------------------------

SetupMLAbout::SetupMLAbout()
: _copyright_text("Quarnel\nwww.quarnel.com")
{
}

// Works with links missing: without the audio object the name line stays empty, and without the
// host object the closing interface text is left out.
std::string SetupMLAbout::build_text() const
{
	const SetupMgr* mgr_ptr = use_setup_mgr();
	const DspInterface* dsp_ptr = use_dsp_of(*this);
	const HostGuiInterface* host_ptr = (mgr_ptr != nullptr) ? mgr_ptr->use_host_gui() : nullptr;

	std::string text;
	if (dsp_ptr != nullptr) {
		text += dsp_ptr->get_string_property("plugin_name");
	}
	text += "\nVersion  " + version_text(dsp_ptr) + "\n\n";
	char txt[256];
	int year = 0;
	int month = 0;
	int day = 0;
	// __DATE__ is the day this source file was compiled, so the year shown is that of the build
	// and not the current one.
	basic::decode_compile_date(year, month, day, __DATE__);
	std::snprintf(txt, sizeof(txt), "(c) %d ", year);
	text += txt;
	text += _copyright_text + "\n\n";
	if (!_custom_text.empty()) {
		text += _custom_text + "\n\n";
	}
	if (host_ptr != nullptr) {
		text += host_ptr->get_string_property("interface_info");
	}
	return text;
}

int SetupMLAbout::do_act()
{
	sys::SimpleMessageBox::ask("About...", build_text(), sys::SimpleMessageBox::Type_OK, 0);
	return 0;
}

// SetupMLWebSite ------------------------------------------------------------------------------

int SetupMLWebSite::do_act()
{
	const SetupMgr* mgr_ptr = use_setup_mgr();
	WebSiteJumpInterface* jump_ptr = (mgr_ptr != nullptr) ? mgr_ptr->use_jump() : nullptr;
	if (jump_ptr == nullptr) {
		return -1;
	}
	const char* url_0 = jump_ptr->get_url(_page);
	// The jump object may have no address for this page; nothing is opened then, and the caller
	// gets -1 as it does without a jump object.
	if (url_0 == nullptr) {
		return -1;
	}
	return int(sys::open_url(url_0));
}

// SetupMLLoadSettings -------------------------------------------------------------------------

int SetupMLLoadSettings::do_act()
{
	DspInterface* dsp_ptr = use_dsp_of(*this);
	if (dsp_ptr == nullptr) {
		return -1;
	}
	_selector_ptr->set_title("Load Setting File");
	int ret_val = _selector_ptr->select_file_for_opening();
	// An answer that could not be used is named as the user gave it, never the file before.
	const std::string path = (ret_val == -1) ? _selector_ptr->get_refused_path() : _selector_ptr->get_filename();
	// An answer of 1 ends the action quietly: no file is loaded and no error box appears.
	if (ret_val == 1) {
		return 0;
	}
	if (ret_val == 0) {
		// ret_val now takes the loader's code. path was settled before, so a loader failure of -1
		// still names the chosen file in the message and is not mistaken for a refused answer.
		ret_val = dsp_ptr->use_settings().load_settings(path);
		if (ret_val == 0) {
			// Recorded only after a successful load, so a file that fails here does not replace
			// the latest one.
			SettingAutoload* autoload_ptr = dsp_ptr->use_settings().use_autoload();
			if (autoload_ptr != nullptr) {
				autoload_ptr->set_latest_config_file(path);
			}
			return 0;
		}
	}
	// Reached by both kinds of failure, a selector answer other than 0 or 1 and a loader error;
	// the code shown and returned is that of the step that failed.
	char txt[64];
	std::snprintf(txt, sizeof(txt), "\n\nCode %d", ret_val);
	show_error("Can't load configuration file\n" + path + txt);
	return ret_val;
}

// SetupMLSaveSettings -------------------------------------------------------------------------

int SetupMLSaveSettings::do_act()
{
	DspInterface* dsp_ptr = use_dsp_of(*this);
	if (dsp_ptr == nullptr) {
		return -1;
	}
	_selector_ptr->set_title("Save Setting File");
	int ret_val = _selector_ptr->select_file_for_saving();
	// An answer that could not be used is named as the user gave it, never the file before.
	const std::string path = (ret_val == -1) ? _selector_ptr->get_refused_path() : _selector_ptr->get_filename();
	if (ret_val == 1) {
		return 0;
	}
	if (ret_val == 0) {
		// Asked before save_settings() is called, so that refusing leaves the existing file as it
		// was.
		if (sys::FileOp::is_existing(path)) {
			const int answer = sys::SimpleMessageBox::ask("Conflict", path + "\nalready exists. Overwrite ?",
			                                              sys::SimpleMessageBox::Type_OK_CANCEL, 1);
			// Only answer 0 goes on to the save. Any other one counts as a change of mind, not as
			// a failure, hence the return of 0 without an error box.
			if (answer != 0) {
				return 0;
			}
		}
		ret_val = dsp_ptr->use_settings().save_settings(path);
		if (ret_val == 0) {
			// As after a load, the saved file becomes the latest one, which the autoload entry
			// will then name.
			SettingAutoload* autoload_ptr = dsp_ptr->use_settings().use_autoload();
			if (autoload_ptr != nullptr) {
				autoload_ptr->set_latest_config_file(path);
			}
			return 0;
		}
	}
	show_error("Can't save configuration file\n" + path + "\n\nCode " + std::to_string(ret_val));
	return ret_val;
}

// SetupMLAutoloadSettings ---------------------------------------------------------------------

SettingAutoload* SetupMLAutoloadSettings::use_autoload() const
{
	DspInterface* dsp_ptr = use_dsp_of(*this);
	return (dsp_ptr != nullptr) ? dsp_ptr->use_settings().use_autoload() : nullptr;
}

// Gives "Autoload [Undefined]" when no file exists, whatever path holds.
std::string SetupMLAutoloadSettings::make_label(bool existing_flag, const std::string& path)
{
	std::string f = "Undefined";
	if (existing_flag) {
		f = path;
		// The end of a path is kept because it holds the file name. A path of 100 characters loses
		// its first 39 and is shown as "..." and its last 61; one of 63 is shown whole.
		if (f.size() > MAX_SHOWN_PATH_LEN) {
			f = "..." + f.substr(f.size() - (MAX_SHOWN_PATH_LEN - 2));
		}
	}
	return "Autoload [" + f + "]";
}

// Leaves the item untouched when the item or the autoload settings are missing.
void SetupMLAutoloadSettings::update()
{
	reviru::MenuItem* item_ptr = use_item();
	const SettingAutoload* autoload_ptr = use_autoload();
	if (item_ptr == nullptr || autoload_ptr == nullptr) {
		return;
	}
	item_ptr->set_check(autoload_ptr->is_latest_config_file_autoloading_enabled());
	const bool existing_flag = autoload_ptr->is_latest_config_file_existing();
	// The path is asked for only when the file exists; otherwise the empty string is passed and
	// make_label() does not use it.
	const std::string path = existing_flag ? autoload_ptr->get_latest_config_file() : std::string();
	item_ptr->set_label(make_label(existing_flag, path).c_str());
}

int SetupMLAutoloadSettings::do_act()
{
	SettingAutoload* autoload_ptr = use_autoload();
	if (autoload_ptr == nullptr) {
		return -1;
	}
	// Inverts the stored setting rather than the check mark. The mark is not changed here;
	// update() sets it from the setting.
	return autoload_ptr->enable_latest_config_file_autoloading(!autoload_ptr->is_latest_config_file_autoloading_enabled());
}

// SetupMLCompatibleMouse ----------------------------------------------------------------------

void SetupMLCompatibleMouse::update()
{
	reviru::MenuItem* item_ptr = use_item();
	if (item_ptr != nullptr) {
		item_ptr->set_check(reviru::PersistentMouseSettings::get_instance().update_mouse_behaviour() == 0);
	}
}

int SetupMLCompatibleMouse::do_act()
{
	reviru::PersistentMouseSettings& settings = reviru::PersistentMouseSettings::get_instance();
	const int b = settings.update_mouse_behaviour();
	settings.set_mouse_behaviour((b != 0) ? reviru::PersistentMouseSettings::MouseBehaviour_ENHANCED
	                                      : reviru::PersistentMouseSettings::MouseBehaviour_COMPATIBLE);
	return 0;
}

// SetupMLMidiAutoBind -------------------------------------------------------------------------

int SetupMLMidiAutoBind::do_act()
{
	reviru::MenuItem* item_ptr = use_item();
	SetupMgr* mgr_ptr = use_setup_mgr();
	if (item_ptr == nullptr || mgr_ptr == nullptr) {
		return -1;
	}
	// The check mark is the state that gets inverted here, so it must agree with what the
	// auto-bind manager was last told; both are changed together below.
	const bool on_flag = !item_ptr->is_checked();
	item_ptr->set_check(on_flag);
	mgr_ptr->use_midi_ab_mgr().activate_autobind(on_flag);
	return 0;
}

// SetupMLMidiUnBind ---------------------------------------------------------------------------

int SetupMLMidiUnBind::do_act()
{
	MidiMgr* midi_ptr = use_midi_of(*this);
	SetupMgr* mgr_ptr = use_setup_mgr();
	if (midi_ptr == nullptr || mgr_ptr == nullptr) {
		return 0;
	}
	// The auto-bind manager says which parameter is meant. A negative index means there is none,
	// and the action ends with 0 because there is nothing to undo.
	const int index = mgr_ptr->use_midi_ab_mgr().get_autobind_candidate_index();
	if (index < 0) {
		return 0;
	}
	return midi_ptr->dissociate_param(index);
}

// SetupMLMidiDevice ---------------------------------------------------------------------------

int SetupMLMidiDevice::do_act()
{
	MidiMgr* midi_ptr = use_midi_of(*this);
	MidiDevSelectorInterface* sel_ptr = (midi_ptr != nullptr) ? midi_ptr->use_dev_selector() : nullptr;
	if (sel_ptr == nullptr) {
		return 0;
	}
	int ret_val = 0;
	// _dir is -1 until set_device() is called, so an entry that was not set up falls to the last
	// branch and changes nothing.
	if (_dir == Type_IN) {
		ret_val = sel_ptr->select_dev_in(_index);
	} else if (_dir == Type_OUT) {
		ret_val = sel_ptr->select_dev_out(_index);
	} else {
		return 0;
	}
	// A refused device is reported to the user here, and the code is returned as well.
	if (ret_val != 0) {
		show_error(std::string("Can't change MIDI device.\n") + "\n\nCode " + std::to_string(ret_val));
	}
	return ret_val;
}

// SetupMLMidiNrpnComp -------------------------------------------------------------------------

void SetupMLMidiNrpnComp::update()
{
	MidiMgr* midi_ptr = use_midi_of(*this);
	reviru::MenuItem* item_ptr = use_item();
	if (midi_ptr != nullptr && item_ptr != nullptr) {
		// Checked stands for the old numbering behaviour, unchecked for the standard one.
		item_ptr->set_check(midi_ptr->use_persistent_midi_settings().get_nrpn_compatibility()
		                    == PersistentMidiSettings::NrpnCompatibility_OLD);
	}
}

int SetupMLMidiNrpnComp::do_act()
{
	MidiMgr* midi_ptr = use_midi_of(*this);
	reviru::MenuItem* item_ptr = use_item();
	if (midi_ptr == nullptr || item_ptr == nullptr) {
		return 0;
	}
	PersistentMidiSettings& pms = midi_ptr->use_persistent_midi_settings();
	// The new setting is derived from the mark, so update() must have matched the mark to the
	// stored setting before the entry is chosen.
	const bool was_checked_flag = item_ptr->is_checked();
	pms.set_nrpn_compatibility(was_checked_flag ? PersistentMidiSettings::NrpnCompatibility_STANDARD
	                                            : PersistentMidiSettings::NrpnCompatibility_OLD);
	item_ptr->set_check(!was_checked_flag);
	return 0;
}

// SetupMLModeBase -----------------------------------------------------------------------------

SetupMLModeBase::SetupMLModeBase(const char* key_0, const char* true_0, const char* false_0)
: _key_path(plugin_key_path())
, _key_0(key_0)
, _true_0(true_0)
, _false_0(false_0)
{
}

// Opens the key list anew at each call, so a value changed elsewhere since the last call is seen.
bool SetupMLModeBase::get_mode()
{
	std::string val;
	// Stays at -1 when the key list throws, so that a failed read ends in the default just as a
	// missing key does.
	int ret_val = -1;
	try {
		sys::PersistentKeyList keys(_key_path, true);
		ret_val = keys.get_key(_key_0, val);
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::SetupMLModeBase::get_mode(): %1%", e.what());
	}
	if (ret_val == 0) {
		if (basic::strcmp_ci(val.c_str(), _false_0)) {
			return false;
		}
		if (basic::strcmp_ci(val.c_str(), _true_0)) {
			return true;
		}
	}
	// Goes through the virtual do_set_mode(), so in SetupMLRtasShowAuto falling back to the
	// default also updates the controls.
	set_mode(true);
	return true;
}

// An exception from the key store stops here: the choice is then not kept, but the caller carries
// on.
void SetupMLModeBase::do_set_mode(bool flag)
{
	try {
		sys::PersistentKeyList keys(_key_path, true);
		keys.set_key(_key_0, flag ? _true_0 : _false_0);
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::SetupMLModeBase::set_mode(): %1%", e.what());
	}
}

// SetupMLAuAutoComp ---------------------------------------------------------------------------

const char SetupMLAuAutoComp::AU_AUTO_COMPATIBILITY_KEY_0[] = "AU Auto Compatibility";
// The base class keeps pointers to these strings and not copies, so they must outlive every menu
// object; static arrays do.
const char SetupMLAuAutoComp::AU_AUTO_COMPATIBILITY_NEW_0[] = "New";
const char SetupMLAuAutoComp::AU_AUTO_COMPATIBILITY_OLD_0[] = "Old";

SetupMLAuAutoComp::SetupMLAuAutoComp()
: SetupMLModeBase(AU_AUTO_COMPATIBILITY_KEY_0, AU_AUTO_COMPATIBILITY_NEW_0, AU_AUTO_COMPATIBILITY_OLD_0)
{
}

// The mark is the inverse of the mode: checked means "Old", which is mode false. A key not yet
// written reads as true, so the entry starts unchecked.
void SetupMLAuAutoComp::update()
{
	reviru::MenuItem* item_ptr = use_item();
	if (item_ptr != nullptr) {
		item_ptr->set_check(!get_mode());
	}
}

int SetupMLAuAutoComp::do_act()
{
	reviru::MenuItem* item_ptr = use_item();
	if (item_ptr == nullptr) {
		return 0;
	}
	// Unchecking goes back to "New" (mode true) and checking selects "Old" (mode false), the same
	// inversion as in update().
	if (item_ptr->is_checked()) {
		set_mode(true);
		item_ptr->set_check(false);
	} else {
		set_mode(false);
		item_ptr->set_check(true);
	}
	return 0;
}

// SetupMLRtasShowAuto -------------------------------------------------------------------------

const char SetupMLRtasShowAuto::RTAS_SHOW_AUTO_KEY_0[] = "RTAS show automation";
const char SetupMLRtasShowAuto::RTAS_SHOW_AUTO_YES_0[] = "Yes";
const char SetupMLRtasShowAuto::RTAS_SHOW_AUTO_NO_0[] = "No";

SetupMLRtasShowAuto::SetupMLRtasShowAuto()
: SetupMLModeBase(RTAS_SHOW_AUTO_KEY_0, RTAS_SHOW_AUTO_YES_0, RTAS_SHOW_AUTO_NO_0)
{
}

void SetupMLRtasShowAuto::do_set_mode(bool flag)
{
	// Stored first, because the early return below would otherwise lose the choice when there is
	// no control list or audio object. If the store fails, the controls still follow flag.
	SetupMLModeBase::do_set_mode(flag);
	const SetupMgr* mgr_ptr = use_setup_mgr();
	MetaControlList* mcl_ptr = (mgr_ptr != nullptr) ? mgr_ptr->use_mcl() : nullptr;
	const DspInterface* dsp_ptr = use_dsp_of(*this);
	if (mcl_ptr == nullptr || dsp_ptr == nullptr) {
		return;
	}
	// A list shorter than the parameter count, or a parameter without a control, is skipped.
	const long nbr = std::min(long(dsp_ptr->get_nbr_param()), mcl_ptr->size());
	// With 40 parameters and a list of 48 controls, entries 40 to 47 are left alone.
	for (long i = 0; i < nbr; ++i) {
		reviru::ControlInterface* control_ptr = (*mcl_ptr)[i].use_control();
		if (control_ptr != nullptr) {
			control_ptr->enable_top_layer(flag);
			// Redraws the control so that the change of its top layer shows at once.
			control_ptr->refresh_display();
		}
	}
}

void SetupMLRtasShowAuto::update()
{
	reviru::MenuItem* item_ptr = use_item();
	const bool mode_flag = get_mode();
	if (item_ptr != nullptr) {
		item_ptr->set_check(mode_flag);
	}
	// Applies the mode to the controls even when there is no menu item, which brings them in line
	// with a key changed elsewhere. It also writes the same value back to the key.
	set_mode(mode_flag);
}

int SetupMLRtasShowAuto::do_act()
{
	reviru::MenuItem* item_ptr = use_item();
	if (item_ptr == nullptr) {
		return 0;
	}
	// Here the mark equals the mode, without the inversion of SetupMLAuAutoComp.
	const bool on_flag = !item_ptr->is_checked();
	item_ptr->set_check(on_flag);
	set_mode(on_flag);
	return 0;
}

}  // namespace rizi
