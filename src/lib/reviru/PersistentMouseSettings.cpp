#include "lib/reviru/PersistentMouseSettings.h"

#include "lib/sys/PersistentKeyList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace reviru {

namespace {

const char* const KEY_NAME_0 = "MouseCompatibility";

// Reads a leading decimal integer as "%d" does (spaces, sign, digits; anything may follow),
// without the undefined behaviour of sscanf on numbers that do not fit.
bool scan_int(const std::string& text, int& value)
{
	const char* begin_0 = text.c_str();
	char* end_0 = nullptr;
	errno = 0;
	const long v = std::strtol(begin_0, &end_0, 10);
	if (end_0 == begin_0 || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) {
		return false;
	}
	value = int(v);
	return true;
}

}  // namespace

// Built on first use rather than at load: no other static object can then see it unbuilt.
PersistentMouseSettings& PersistentMouseSettings::get_instance()
{
	static PersistentMouseSettings instance;
	return instance;
}

void PersistentMouseSettings::set_base_path(const char* path)
{
	_base_path = (path != nullptr) ? path : "";
}

int PersistentMouseSettings::get_mouse_behaviour()
{
	if (_mouse_behaviour == -1) {
		fetch_mouse_behavior();
	}
	return _mouse_behaviour;
}

int PersistentMouseSettings::update_mouse_behaviour()
{
	fetch_mouse_behavior();
	return _mouse_behaviour;
}

void PersistentMouseSettings::set_mouse_behaviour(MouseBehaviour behaviour)
{
	_mouse_behaviour = behaviour;
	try {
		char text[32];
		std::snprintf(text, sizeof(text), "%d", int(behaviour));
		sys::PersistentKeyList keys(_base_path, true);
		keys.set_key(KEY_NAME_0, text);
	} catch (...) {
		// The preference then lasts for this run only.
	}
}

void PersistentMouseSettings::fetch_mouse_behavior()
{
	bool valid_flag = false;
	int value = 0;
	try {
		sys::PersistentKeyList keys(_base_path, true);
		std::string text;
		if (keys.get_key(KEY_NAME_0, text) >= 0 && scan_int(text, value)
		    && (value == 0 || value == 1)) {
			valid_flag = true;
		}
	} catch (...) {
		valid_flag = false;
	}
	if (valid_flag) {
		_mouse_behaviour = value;
	} else {
		set_mouse_behaviour(MouseBehaviour_ENHANCED);
	}
}

}  // namespace reviru
