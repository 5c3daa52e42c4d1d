/*
 * Ties a settings tree to one plug-in and keeps a recorded settings path with an on/off switch in
 * persistent keys. init derives the root name and version text from the audio object; the save
 * hook stamps them on the tree and the load hook tests the name. The autoload half caches neither
 * key: it opens the key list afresh for each read or write, under the path init gave it.
 */
#include "lib/rizi/SettingMgr.h"

#include "lib/basic/ConfKey.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/DspInterface.h"
#include "lib/sys/PersistentKeyList.h"

#include <cstdio>
#include <exception>

namespace rizi {

const char SettingMgr::FILE_EXT_0[] = "cfg.txt";
const char SettingMgr::VERSION_KEY_0[] = "version";
const char SettingMgr::SECTION_SUFFIX_0[] = "_config_section";
const char SettingAutoload::PREF_DIR_NAME_0[] = "Autoload";
const char SettingAutoload::LASTEST_CONFIG_FILE_KEY_0[] = "LatestConfigFile";
const char SettingAutoload::LASTEST_CONFIG_FLAG_KEY_0[] = "LatestConfigAutoload";

SettingMgr::~SettingMgr()
{
	delete _autoload_ptr;
	_autoload_ptr = nullptr;
}

int SettingMgr::init(DspInterface& dsp)
{
	_dsp_ptr = &dsp;
	_section_name = basic::ConfKeyInterface::mangle_name(dsp.get_string_property("plugin_name"))
	                + SECTION_SUFFIX_0;
	char txt[64];
	// Two decimals are always written, so 1.5 is stored as "1.50".
	std::snprintf(txt, sizeof(txt), "%.2lf", dsp.get_property("plugin_version"));
	_version = txt;

	// The new object is built before the old one goes, so a throwing allocation leaves the member
	// valid, and a repeated init does not leak.
	SettingAutoload* autoload_ptr = new SettingAutoload(*this);
	delete _autoload_ptr;
	_autoload_ptr = autoload_ptr;
	_autoload_ptr->set_pref_path(
		dsp.get_string_property("manufacturer") + "/" + dsp.get_string_property("plugin_name"));
	return 0;
}

void SettingMgr::restore()
{
	// Pointers handed out by use_autoload() dangle from here on; the member stays null until the
	// next init.
	delete _autoload_ptr;
	_autoload_ptr = nullptr;
	_section_name.clear();
	_version.clear();
	_dsp_ptr = nullptr;
}

void SettingMgr::do_save_settings_pre(basic::ConfKeyMulti& root, const std::string& /*path*/, int& err)
{
	if (err != 0) {
		return;
	}
	root.set_name(_section_name);
	root.add_unique(basic::ConfKeyData(VERSION_KEY_0, _version));
}

void SettingMgr::do_load_settings_pre(const basic::ConfKeyMulti& root, const std::string& /*path*/, int& err)
{
	if (err != 0) {
		return;
	}
	// Only the root name decides; the stored version is not compared here.
	if (root.get_name() != _section_name) {
		err = ERR_SECTION;
	}
}

std::string SettingAutoload::make_path() const
{
	return _pref_path + "/" + PREF_DIR_NAME_0 + "/";
}

bool SettingAutoload::is_latest_config_file_autoloading_enabled() const
{
	try {
		sys::PersistentKeyList keys(make_path(), false);
		std::string val;
		if (keys.get_key(LASTEST_CONFIG_FLAG_KEY_0, val) == 0) {
			// Anything non-empty that does not begin with '0' means on: "1" is on, "0" and "01"
			// are off. A missing key or an exception also gives off.
			return !val.empty() && val[0] != '0';
		}
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::SettingAutoload::is_latest_config_file_autoloading_enabled(): %1%", e.what());
	}
	return false;
}

int SettingAutoload::enable_latest_config_file_autoloading(bool on_flag)
{
	try {
		sys::PersistentKeyList keys(make_path(), false);
		return keys.set_key(LASTEST_CONFIG_FLAG_KEY_0, on_flag ? "1" : "0");
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::SettingAutoload::enable_latest_config_file_autoloading(): %1%", e.what());
	}
	// Reached only after an exception; otherwise the caller gets the code of set_key.
	return -1;
}

int SettingAutoload::set_latest_config_file(const std::string& path)
{
	try {
		sys::PersistentKeyList keys(make_path(), false);
		return keys.set_key(LASTEST_CONFIG_FILE_KEY_0, path);
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::SettingAutoload::set_latest_config_file(): %1%", e.what());
	}
	return -1;
}

int SettingAutoload::check_and_retrieve_latest_config_file(std::string& path) const
{
	try {
		sys::PersistentKeyList keys(make_path(), false);
		if (keys.get_key(LASTEST_CONFIG_FILE_KEY_0, path) == 0) {
			return 0;
		}
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::SettingAutoload::check_and_retrieve_latest_config_file(): %1%", e.what());
	}
	// Drops whatever the caller passed in or a failed read left, so get_latest_config_file can
	// ignore the code and still return an empty string.
	path.clear();
	return 1;
}

bool SettingAutoload::is_latest_config_file_existing() const
{
	std::string path;
	// Tells whether a path is recorded; the file it names is not looked for.
	return check_and_retrieve_latest_config_file(path) == 0;
}

std::string SettingAutoload::get_latest_config_file() const
{
	std::string path;
	check_and_retrieve_latest_config_file(path);
	return path;
}

int SettingAutoload::autoload_latest()
{
	// Switched off and nothing recorded both return 0, so neither counts as an error.
	if (!is_latest_config_file_autoloading_enabled()) {
		return 0;
	}
	std::string path;
	if (check_and_retrieve_latest_config_file(path) != 0) {
		return 0;
	}
	// The code goes nowhere: the instance starts with what it had. A file that could not be
	// read is named by the settings manager's own line.
	return _mgr.load_settings(path);
}

}  // namespace rizi
