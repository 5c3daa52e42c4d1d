/*
 * Loads both preferences from the key store at init and writes them back when they change. The
 * NRPN choice lives under the base path plus the plug-in's name, the auto-bind mode directly under
 * the base path. A value that is absent or not recognised is replaced in the store by the current
 * one. The value in memory follows a set only when the write succeeded. The base path must be set
 * before init, which builds the NRPN path from it.
 */
#include "lib/rizi/PersistentMidiSettings.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/PersistentKeyList.h"

#include <exception>

namespace rizi {

const char PersistentMidiSettings::NRPN_COMPATIBILITY_KEY_0[] = "NRPN Compatibility";
const char PersistentMidiSettings::AUTOBIND_MODE_KEY_0[] = "Autobind Mode";
const char* const PersistentMidiSettings::NRPN_COMPATIBILITY_KEY_VAL_0[2] = {"0", "1"};
const char* const PersistentMidiSettings::AUTOBIND_MODE_KEY_VAL_0[2] = {"0", "1"};
// One buffer for the whole process. A change moves the auto-bind key of existing objects at once,
// but their NRPN path only at the next init_nrpn_compatibility.
char PersistentMidiSettings::PERSISTENT_KEY_PATH_0[256] = "Quarnel";
// Read by the constructor, so a new default reaches only objects built afterwards.
PersistentMidiSettings::NrpnCompatibility PersistentMidiSettings::_default_init_compatibility =
	PersistentMidiSettings::NrpnCompatibility_STANDARD;

namespace {

// The key store's text for a key, or false when it cannot be read.
bool read_key(const std::string& path, const char* key, std::string& val)
{
	// A store that throws counts as a key that cannot be read, so init goes on with the current
	// value.
	try {
		sys::PersistentKeyList keys(path, false);
		return keys.get_key(key, val) == 0;
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::PersistentMidiSettings: cannot read %1%: %2%", key, e.what());
	}
	return false;
}

int write_key(const std::string& path, const char* key, const char* val)
{
	try {
		sys::PersistentKeyList keys(path, false);
		return keys.set_key(key, val);
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::PersistentMidiSettings: cannot write %1%: %2%", key, e.what());
	}
	return -1;
}

}  // namespace

PersistentMidiSettings::PersistentMidiSettings()
: _nrpn_compat(_default_init_compatibility)
, _autobind_mode(AutobindMode_STAY)
{
}

PersistentMidiSettings::~PersistentMidiSettings()
{
	_init_flag = false;
}

void PersistentMidiSettings::init(const char* name)
{
	init_nrpn_compatibility(name);
	init_autobind_mode();
	_init_flag = true;
}

void PersistentMidiSettings::set_base_path(const char* path)
{
	basic::strncpy_0(PERSISTENT_KEY_PATH_0, (path != nullptr) ? path : "", sizeof(PERSISTENT_KEY_PATH_0));
}

void PersistentMidiSettings::init_nrpn_compatibility(const char* name)
{
	// Built before the read because the write-back below uses it too. "Quarnel" and "Vortigan"
	// give "Quarnel/Vortigan".
	_key_path = std::string(PERSISTENT_KEY_PATH_0) + "/" + ((name != nullptr) ? name : "");
	std::string val;
	if (read_key(_key_path, NRPN_COMPATIBILITY_KEY_0, val)) {
		// A non-zero result counts as a match here, unlike C's strcmp.
		if (basic::strcmp_ci(val.c_str(), NRPN_COMPATIBILITY_KEY_VAL_0[0])) {
			_nrpn_compat.store(NrpnCompatibility_OLD, std::memory_order_relaxed);
			return;
		}
		if (basic::strcmp_ci(val.c_str(), NRPN_COMPATIBILITY_KEY_VAL_0[1])) {
			_nrpn_compat.store(NrpnCompatibility_STANDARD, std::memory_order_relaxed);
			return;
		}
	}
	do_set_nrpn_compatibility(get_nrpn_compatibility());
}

void PersistentMidiSettings::init_autobind_mode()
{
	std::string val;
	if (read_key(PERSISTENT_KEY_PATH_0, AUTOBIND_MODE_KEY_0, val)) {
		if (basic::strcmp_ci(val.c_str(), AUTOBIND_MODE_KEY_VAL_0[0])) {
			_autobind_mode.store(AutobindMode_ONCE, std::memory_order_relaxed);
			return;
		}
		if (basic::strcmp_ci(val.c_str(), AUTOBIND_MODE_KEY_VAL_0[1])) {
			_autobind_mode.store(AutobindMode_STAY, std::memory_order_relaxed);
			return;
		}
	}
	do_set_autobind_mode(get_autobind_mode());
}

void PersistentMidiSettings::do_set_nrpn_compatibility(NrpnCompatibility v)
{
	// Anything but OLD is stored as STANDARD. The index is both the place of the key text and the
	// enum value.
	const int idx = (v == NrpnCompatibility_OLD) ? 0 : 1;
	// Needs _key_path, so init_nrpn_compatibility must have run first.
	if (write_key(_key_path, NRPN_COMPATIBILITY_KEY_0, NRPN_COMPATIBILITY_KEY_VAL_0[idx]) >= 0) {
		_nrpn_compat.store(idx, std::memory_order_relaxed);
	}
}

void PersistentMidiSettings::do_set_autobind_mode(AutobindMode v)
{
	const int idx = (v == AutobindMode_ONCE) ? 0 : 1;
	// Uses the base path rather than _key_path, which is what shares the mode between plug-ins.
	if (write_key(PERSISTENT_KEY_PATH_0, AUTOBIND_MODE_KEY_0, AUTOBIND_MODE_KEY_VAL_0[idx]) >= 0) {
		_autobind_mode.store(idx, std::memory_order_relaxed);
	}
}

}  // namespace rizi
