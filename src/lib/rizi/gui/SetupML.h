// The framework's entries of the setup menu: each one does its entry's work when chosen and,
// for those that show a state, refreshes its item's label or check mark when the menu opens
// (update). They reach the editor, the host object, the web jump, the meta-control list and
// the auto-bind manager through the setup manager. Editor thread only.
#pragma once

#include "lib/reviru/MenuListenerInterface.h"
#include "lib/rizi/gui/SetupComponent.h"
#include "lib/rizi/gui/WebSiteJumpInterface.h"

#include <string>

namespace sys {
class FileSelector;
}

namespace rizi {

class SettingAutoload;

class SetupMLAbout : public reviru::MenuListenerInterface, public SetupComponent {
public:
	SetupMLAbout();
	void set_copyright_text(const std::string& text) { _copyright_text = text; }
	void set_custom_text(const std::string& text) { _custom_text = text; }
	// The text of the About box.
	std::string build_text() const;

protected:
	int do_act() override;

private:
	std::string _copyright_text;
	std::string _custom_text;
};

class SetupMLWebSite : public reviru::MenuListenerInterface, public SetupComponent {
public:
	void set_jump(WebSiteJumpInterface::Type page) { _page = page; }
	WebSiteJumpInterface::Type get_jump() const { return _page; }

protected:
	int do_act() override;

private:
	WebSiteJumpInterface::Type _page = WebSiteJumpInterface::Type_INFO;
};

class SetupMLLoadSettings : public reviru::MenuListenerInterface, public SetupComponent {
public:
	explicit SetupMLLoadSettings(sys::FileSelector& selector)
	: _selector_ptr(&selector)
	{}

protected:
	int do_act() override;

private:
	sys::FileSelector* _selector_ptr;
};

class SetupMLSaveSettings : public reviru::MenuListenerInterface, public SetupComponent {
public:
	explicit SetupMLSaveSettings(sys::FileSelector& selector)
	: _selector_ptr(&selector)
	{}

protected:
	int do_act() override;

private:
	sys::FileSelector* _selector_ptr;
};

class SetupMLAutoloadSettings : public reviru::MenuListenerInterface, public SetupComponent {
public:
	// Paths longer than this are shown by their end.
	static constexpr size_t MAX_SHOWN_PATH_LEN = 63;

	void update();
	// Null when the audio object's settings have no autoload.
	SettingAutoload* use_autoload() const;
	static std::string make_label(bool existing_flag, const std::string& path);

protected:
	int do_act() override;
};

class SetupMLCompatibleMouse : public reviru::MenuListenerInterface, public SetupComponent {
public:
	void update();

protected:
	int do_act() override;
};

class SetupMLMidiAutoBind : public reviru::MenuListenerInterface, public SetupComponent {
protected:
	int do_act() override;
};

class SetupMLMidiUnBind : public reviru::MenuListenerInterface, public SetupComponent {
protected:
	int do_act() override;
};

class SetupMLMidiDevice : public reviru::MenuListenerInterface, public SetupComponent {
public:
	enum Type : int {
		Type_IN = 0,
		Type_OUT = 1
	};

	void set_device(Type dir, int index)
	{
		_dir = dir;
		_index = index;
	}
	int get_dir() const { return _dir; }
	int get_index() const { return _index; }

protected:
	int do_act() override;

private:
	int _dir = -1;
	int _index = -1;
};

class SetupMLMidiNrpnComp : public reviru::MenuListenerInterface, public SetupComponent {
public:
	void update();

protected:
	int do_act() override;
};

// A yes/no preference of the plug-in in the per-user key store, "Quarnel/<plug-in name>".
class SetupMLModeBase : public reviru::MenuListenerInterface, public SetupComponent {
public:
	SetupMLModeBase(const char* key_0, const char* true_0, const char* false_0);

	// A missing or unrecognised value is rewritten with the default (true).
	bool get_mode();
	bool read_mode() { return get_mode(); }
	void set_mode(bool flag) { do_set_mode(flag); }
	const std::string& get_key_path() const { return _key_path; }

protected:
	// Writes the key; a store that fails is logged.
	virtual void do_set_mode(bool flag);

private:
	std::string _key_path;
	const char* _key_0;
	const char* _true_0;
	const char* _false_0;
};

class SetupMLAuAutoComp : public SetupMLModeBase {
public:
	static const char AU_AUTO_COMPATIBILITY_KEY_0[];  // "AU Auto Compatibility"
	static const char AU_AUTO_COMPATIBILITY_NEW_0[];  // "New"
	static const char AU_AUTO_COMPATIBILITY_OLD_0[];  // "Old"

	SetupMLAuAutoComp();
	void update();

protected:
	int do_act() override;
};

class SetupMLRtasShowAuto : public SetupMLModeBase {
public:
	static const char RTAS_SHOW_AUTO_KEY_0[];  // "RTAS show automation"
	static const char RTAS_SHOW_AUTO_YES_0[];  // "Yes"
	static const char RTAS_SHOW_AUTO_NO_0[];  // "No"

	SetupMLRtasShowAuto();
	void update();
	// Applies the stored mode to the controls.
	void update_gui() { set_mode(get_mode()); }

protected:
	int do_act() override;
	// Stores the mode and shows or hides the automation mark (top layer) of every control.
	void do_set_mode(bool flag) override;
};

}  // namespace rizi
