// Bundle start-up: the factory the plug-in library calls when it loads the bundle. The product's
// creation functions and start-up settings it hands on are the product's own (main_rtasmac.h).

#include "lib/rizi/rizi_rtasmacho/main_rtasmac.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/odbg/LogMgr.h"
#include "lib/quarnel/sys/FileRef.h"
#include "lib/quarnel/sys/FileRefFactory.h"
#include "lib/quarnel/sys/TimerFine.h"
#include "lib/quarnel/util/LogMgr.h"
#include "lib/rizi/PluginInfo.h"
#include "lib/rizi/rizi_rtasmacho/MacFolders.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcessGroup.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"
#include "platform/corefoundation/CoreFoundation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// The bundle found by its identifier: its path and the folder that holds it. False when the
// bundle, its URL or its file reference cannot be had.
bool find_own_bundle(const std::string& bundle_id, std::string& plugin_path, std::string& plugin_dir)
{
	CFStringRef id_str = CFStringCreateWithCString(kCFAllocatorDefault, bundle_id.c_str(), kCFStringEncodingMacRoman);
	CFBundleRef bundle = (id_str != nullptr) ? CFBundleGetBundleWithIdentifier(id_str) : nullptr;
	if (id_str != nullptr) {
		CFRelease(id_str);
	}
	if (bundle == nullptr) {
		QLOG_ERROR("CProcessGroup::CreateProcessGroup CFBundleGetBundleWithIdentifier failed");
		return false;
	}
	CFURLRef url = CFBundleCopyBundleURL(bundle);
	if (url == nullptr) {
		QLOG_ERROR("CProcessGroup::CreateProcessGroup CFBundleCopyBundleURL failed");
		return false;
	}
	FSRef ref;
	const bool ref_flag = CFURLGetFSRef(url, &ref);
	CFRelease(url);
	if (!ref_flag) {
		return false;
	}
	QLOG_WARNING("Bundle path found...");
	plugin_path = sys::sys_mac_fnc::pathname_from_fsref(ref);
	FSRef parent;
	const OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent);
	if (err == noErr) {
		plugin_dir = sys::sys_mac_fnc::pathname_from_fsref(parent);
		while (plugin_dir.size() > 1 && plugin_dir.back() == '/') {
			plugin_dir.pop_back();
		}
	} else {
		QLOG_ERROR("FSGetCatalogInfo failed with error %1%", int(err));
		plugin_dir.clear();
	}
	return true;
}

// The user's log folder, empty when there is none to be had (a read-only home without it,
// VORTIGAN_HOME naming a file).
std::string find_log_folder()
{
	try {
		return quarnel::sys::FileRefFactory::get_user_log().to_fopen();
	} catch (...) {
		return std::string();
	}
}

// What stops the plug-in from starting, on the host's standard error as well as in the log:
// the log may be missing, and the host only learns that the start failed.
void report_failure(const char* what)
{
	std::fprintf(stderr, "Quarnel %s: the plug-in cannot start: %s\n",
	             rizi::PluginInfo::use_instance().plugin_name().c_str(), what);
}

}  // namespace

CProcessGroupInterface* CProcessGroup::CreateProcessGroup()
{
	const rizi::PluginInfo& info = rizi::PluginInfo::use_instance();
	const std::string log_folder = find_log_folder();
	const std::string log_path = log_folder + "/Quarnel " + info.plugin_name() + " RTAS.log.txt";
	quarnel::util::SingletonBase<quarnel::sys::TimerFine>::use_instance();
	// The debug log is optional: the plug-in runs without it, and says why once, unless another
	// process (the same plug-in in another host) simply has it.
	if (log_folder.empty()) {
		std::fprintf(stderr, "Quarnel %s: no folder for the debug log; running without it\n",
		             info.plugin_name().c_str());
		quarnel::util::LogMgr::use_instance().close_file();
	} else if (quarnel::util::LogMgr::use_instance().open_file(log_path.c_str()) != 0) {
		const int err = errno;
		if (err != EWOULDBLOCK) {
			std::fprintf(stderr, "Quarnel %s: the debug log \"%s\" cannot be written (%s); running without it\n",
			             info.plugin_name().c_str(), log_path.c_str(), std::strerror(err));
		}
	}
	quarnel::odbg::LogMgr::create_as_util();
	QLOG_INFO("CProcessGroup::CreateProcessGroup begin");
	try {
		QLOG_INFO("CProcessGroup::CreateProcessGroup set_resource_method");
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);

		std::string plugin_path;
		std::string plugin_dir;
		const std::string bundle_id = "com.Quarnel." + info.plugin_name() + ".Macho.dpm";
		if (!find_own_bundle(bundle_id, plugin_path, plugin_dir)) {
			QLOG_INFO("Bundle path search failed ! fallback to old method");
			SInt16 vol_ref = 0;
			SInt32 dir_id = 0;
			plugin_dir.clear();
			if (rizi::find_folder(kLocalDomain, kAudioComponentsFolderType, vol_ref, dir_id) == noErr) {
				plugin_dir = sys::sys_mac_fnc::pathname_from_dirid(dir_id, vol_ref);
			}
			plugin_path = plugin_dir + info.plugin_name() + "_RtasMachO.dpm";
		}
		if (info.is_preset_shared()) {
			QLOG_INFO("CProcessGroup::CreateProcessGroup ***shared presets activated***");
			plugin_dir = "/Library";
		}
		sys::VarMac& var_mac = sys::VarMac::use_instance();
		var_mac.set_plugin_path(plugin_path);
		var_mac.set_plugin_dir(plugin_dir);
		QLOG_INFO("Plugin path = %1%", plugin_path.c_str());
		QLOG_INFO("Plugin dir = %1%", plugin_dir.c_str());

		QLOG_INFO("CProcessGroup::CreateProcessGroup extra_init_plugin");
		extra_init_plugin();

		QLOG_INFO("CProcessGroup::CreateProcessGroup new RtasMacProcessGroup");
		const UInt32 category = (info.plugin_type() == 1) ? 0x800 : 0;
		const std::string name = info.plugin_name();
		const long code = long(info.plugin_fcc_id());
		const std::string rel_dir = rel_plugin_dir();
		const bool midi_flag = is_midi_enabled();
		rizi::RtasMacProcessGroup* group_ptr = new rizi::RtasMacProcessGroup(
			name, code, &create_dsp, &create_bkg, &create_gui, category, rel_dir, midi_flag);
		group_ptr->close_log_at_release();
		return group_ptr;
	} catch (const std::exception& e) {
		QLOG_ERROR("*** std::exception %1%", e.what());
		report_failure(e.what());
	} catch (...) {
		QLOG_ERROR("*** unknown exception");
		report_failure("unknown exception");
	}
	return nullptr;
}
