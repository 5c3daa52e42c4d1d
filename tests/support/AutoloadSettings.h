// The editor's Setup > Autoload as a user leaves it in a home of a test's own, and the user's
// settings files it names: whole, or cut short so the effect refuses them as damaged. Links
// the key store (sys).
#pragma once

#include "lib/sys/PersistentKeyList.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

// Sets Autoload on ("1") or off ("0") and names the latest settings file in the key store of
// home, as the editor's Setup does; true when both keys are written.
inline bool set_autoload(const std::string& home, const char* on, const std::string& file)
{
	// The key store is $VORTIGAN_HOME's: this home's for the two sets, then the old one again.
	const char* old_home = std::getenv("VORTIGAN_HOME");
	const std::string kept = old_home != nullptr ? old_home : "";
	::setenv("VORTIGAN_HOME", home.c_str(), 1);
	sys::PersistentKeyList keys("Quarnel/Vortigan/Autoload/", false);
	const bool on_set = keys.set_key("LatestConfigAutoload", on) == 0;
	const bool file_set = keys.set_key("LatestConfigFile", file) == 0;
	if (old_home != nullptr) {
		::setenv("VORTIGAN_HOME", kept.c_str(), 1);
	} else {
		::unsetenv("VORTIGAN_HOME");
	}
	return on_set && file_set;
}

// A settings file of the effect's with these control bindings (lines such as
// "         id_3 = cc_7\n") and the bank files program changes 0, 1, ... load.
inline void write_settings_file(const std::string& path, const std::string& bindings, const std::vector<std::string>& bank_paths)
{
	std::ofstream f(path);
	f << "Vortigan_config_section =\n{\n   version = 1.23\n   midi =\n   {\n      control_map =\n      {\n"
	  << bindings << "      }\n   }\n   prog_change_to_metapatch_file =\n   {\n";
	for (size_t k = 0; k < bank_paths.size(); ++k) {
		f << "      " << k << " = " << bank_paths[k] << "\n";
	}
	f << "   }\n}\n";
}

// A settings file that ends after its version: the effect refuses it as damaged.
inline void write_damaged_settings_file(const std::string& path)
{
	std::ofstream f(path);
	f << "Vortigan_config_section =\n{\n   version = 1.23\n";
}

}  // namespace test_support
