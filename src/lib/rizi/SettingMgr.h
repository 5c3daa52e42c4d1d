// The settings manager of one plug-in instance. A settings file is one configuration-key
// tree whose root key is named from the plug-in ("<mangled plug-in name>_config_section") and
// holds "version" and the clients' keys. A file of another plug-in is refused with -3071.
#pragma once

#include "lib/basic/SettingMgrInterface.h"

#include <string>

namespace rizi {

class DspInterface;
class SettingAutoload;

class SettingMgr : public basic::SettingMgrInterface {
public:
	static const char FILE_EXT_0[];  // "cfg.txt"
	static const char VERSION_KEY_0[];  // "version"
	static const char SECTION_SUFFIX_0[];  // "_config_section"
	static constexpr int ERR_SECTION = -3071;

	SettingMgr() = default;
	~SettingMgr() override;
	SettingMgr(const SettingMgr&) = delete;
	SettingMgr& operator=(const SettingMgr&) = delete;

	int init(DspInterface& dsp);
	void restore();

	SettingAutoload* use_autoload() { return _autoload_ptr; }
	const SettingAutoload* use_autoload() const { return _autoload_ptr; }
	const std::string& get_section_name() const { return _section_name; }
	const std::string& get_version() const { return _version; }

protected:
	void do_load_settings_pre(const basic::ConfKeyMulti& root, const std::string& path, int& err) override;
	void do_save_settings_pre(basic::ConfKeyMulti& root, const std::string& path, int& err) override;

private:
	DspInterface* _dsp_ptr = nullptr;
	std::string _section_name;
	std::string _version;
	SettingAutoload* _autoload_ptr = nullptr;
};

// The per-user record of the latest settings file and the autoload switch, under the key path
// "<maker>/<plug-in>/Autoload/".
class SettingAutoload {
public:
	static const char PREF_DIR_NAME_0[];  // "Autoload"
	static const char LASTEST_CONFIG_FILE_KEY_0[];  // "LatestConfigFile"
	static const char LASTEST_CONFIG_FLAG_KEY_0[];  // "LatestConfigAutoload"

	explicit SettingAutoload(SettingMgr& mgr)
	: _mgr(mgr)
	{}
	virtual ~SettingAutoload() = default;

	void set_pref_path(const std::string& path) { _pref_path = path; }
	std::string make_path() const;

	bool is_latest_config_file_autoloading_enabled() const;
	int enable_latest_config_file_autoloading(bool on_flag);
	int set_latest_config_file(const std::string& path);
	// 0 when a path is recorded; 1 (and an empty path) otherwise.
	int check_and_retrieve_latest_config_file(std::string& path) const;
	bool is_latest_config_file_existing() const;
	std::string get_latest_config_file() const;
	int autoload_latest();
	int execute_autoloading() { return autoload_latest(); }
	int autoload_multi() { return 0; }

private:
	SettingMgr& _mgr;
	std::string _pref_path;
};

}  // namespace rizi
