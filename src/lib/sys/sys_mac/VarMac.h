// Process-wide record of the plug-in package path and plug-in folder, written once at start-up.
#pragma once

#include <string>

namespace sys {

class VarMac {
public:
	static VarMac& use_instance();
	virtual ~VarMac() = default;

	void set_plugin_path(const std::string& path);
	void set_plugin_dir(const std::string& dir);
	// Throw std::runtime_error until the matching setter has run.
	std::string get_plugin_path() const;
	std::string get_plugin_dir() const;
	void set_redraw_flag(bool flag);
	bool get_redraw_flag() const;

private:
	VarMac() = default;
	VarMac(const VarMac&) = delete;
	VarMac& operator=(const VarMac&) = delete;

	bool _plugin_path_filled = false;
	std::string _plugin_path;
	bool _plugin_dir_filled = false;
	std::string _plugin_dir;
	bool _redraw_flag = true;
};

}  // namespace sys
