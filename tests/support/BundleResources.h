// Points the resource manager at a plug-in bundle's own files (pictures, banks), its cache
// emptied first so that nothing read from another bundle before shows through.
#pragma once

#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <string>

namespace testsupport {

inline void point_resources_at(const std::string& bundle_dir)
{
	sys::VarMac::use_instance().set_plugin_path(bundle_dir);
	sys::ResourceManager::use_instance().reset_for_tests();
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
}

}  // namespace testsupport
