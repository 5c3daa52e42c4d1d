/*
 * Keeps the plug-in path and folder in one instance made on first use; each of their getters needs
 * its own setter to have run before.
 */
#include "lib/sys/sys_mac/VarMac.h"

#include <stdexcept>

namespace sys {

VarMac& VarMac::use_instance()
{
	static VarMac instance;
	return instance;
}

void VarMac::set_plugin_path(const std::string& path)
{
	_plugin_path = path;
	// A separate flag tells a path set to empty apart from one not yet set.
	_plugin_path_filled = true;
}

void VarMac::set_plugin_dir(const std::string& dir)
{
	_plugin_dir = dir;
	_plugin_dir_filled = true;
}

std::string VarMac::get_plugin_path() const
{
	if (!_plugin_path_filled) throw std::runtime_error("VarMac::get_plugin_path : plugin path request before filled");
	return _plugin_path;
}

std::string VarMac::get_plugin_dir() const
{
	if (!_plugin_dir_filled) throw std::runtime_error("VarMac::get_plugin_dir : plugin dir request before filled");
	return _plugin_dir;
}

void VarMac::set_redraw_flag(bool flag) { _redraw_flag = flag; }
bool VarMac::get_redraw_flag() const { return _redraw_flag; }

}  // namespace sys
