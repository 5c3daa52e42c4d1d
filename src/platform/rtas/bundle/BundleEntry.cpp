// The entry a host calls in a plug-in bundle. Compiled into each bundle (not into the
// library), so that every bundle exports its own.

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/rtas/ProcessGroup.h"

#include <dlfcn.h>
#include <string>

namespace {

// Makes the bundle that holds this code known by its identifier, as a system that loaded the
// bundle would: the plug-in looks itself up by identifier.
void register_own_bundle()
{
	Dl_info info;
	if (dladdr(reinterpret_cast<void*>(&register_own_bundle), &info) == 0 || info.dli_fname == nullptr) {
		return;
	}
	const std::string exe_path(info.dli_fname);
	const std::string marker = "/Contents/MacOS/";
	const size_t pos = exe_path.rfind(marker);
	if (pos == std::string::npos || pos == 0) {
		return;
	}
	const std::string bundle_path = exe_path.substr(0, pos);
	CFStringRef path_str = CFStringCreateWithCString(nullptr, bundle_path.c_str(), kCFStringEncodingUTF8);
	if (path_str == nullptr) {
		return;
	}
	CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path_str, kCFURLPOSIXPathStyle, true);
	CFRelease(path_str);
	if (url == nullptr) {
		return;
	}
	CFBundleRef bundle = CFBundleCreate(nullptr, url);
	CFRelease(url);
	if (bundle != nullptr) {
		CFRelease(bundle);  // the registry keeps its own reference
	}
}

}  // namespace

extern "C" __attribute__((visibility("default")))
CProcessGroupInterface*
NewMachOPlugIn(IPlugInHost* host)
{
	register_own_bundle();
	return PlugInLib_StartPlugIn(host, &CProcessGroup::CreateProcessGroup);
}
