// Settings text (a settings file the user picks, configuration keys): the key reader answers
// with a tree or one of its codes; a settings file goes into a running instance's settings
// clients (MIDI mapping, program loader) without harm, and what the instance then saves loads
// back.
#include "fuzz/FuzzInstance.h"

#include "lib/basic/ConfKey.h"
#include "lib/basic/ConfKeyFactory.h"
#include "lib/rizi/SettingMgr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string temp_path(const char* what)
{
	const char* home = std::getenv("VORTIGAN_HOME");
	return std::string(home != nullptr ? home : "/tmp") + "/fuzz_settings_" + std::to_string(long(::getpid()))
	       + "_" + what + ".cfg.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	basic::ConfKeyFactory& factory = basic::ConfKeyFactory::get_instance();
	std::unique_ptr<basic::ConfKeyInterface> tree(factory.create_key(text));
	const int32_t code = factory.get_last_error();
	if (code != 0 && (code > -1015 || code < -1024)) {
		std::abort();
	}

	const std::string in_path = temp_path("in");
	FILE* f = std::fopen(in_path.c_str(), "wb");
	if (f == nullptr) {
		return 0;
	}
	std::fwrite(data, 1, size, f);
	std::fclose(f);
	fuzz::reset();
	rizi::SettingMgr& settings = fuzz::instance().use_dsp().use_settings();
	if (settings.load_settings(in_path) == 0) {
		const std::string out_path = temp_path("out");
		if (settings.save_settings(out_path) == 0 && settings.load_settings(out_path) != 0) {
			std::fprintf(stderr, "saved settings do not load back\n");
			std::abort();
		}
		std::remove(out_path.c_str());
	}
	std::remove(in_path.c_str());
	return 0;
}
