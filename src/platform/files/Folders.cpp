/*
 * Turns a domain and folder type into a path, then into an FSRef, creating the folder where the
 * rules allow. The environment is read afresh on each look-up, so a changed variable counts from
 * the next call. folder_path only computes a string; FSFindFolder adds the disk checks and takes
 * an empty string as "no such folder".
 */
#include "platform/files/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace folders {
namespace {

// An unset, empty or relative value gives an empty string, which callers treat as "not set".
// Trailing slashes go so that suffixes can be appended: "/srv/x//" becomes "/srv/x", while "/"
// stays.
std::string env_abs(const char* name)
{
	const char* v = std::getenv(name);
	if (v == nullptr || v[0] != '/') return std::string();
	std::string s(v);
	while (s.size() > 1 && s.back() == '/') s.pop_back();
	return s;
}

// HOME wins over the password entry; an account with neither as an absolute path gets /tmp, so the
// result is never empty.
std::string real_home()
{
	std::string h = env_abs("HOME");
	if (!h.empty()) return h;
	if (const struct passwd* pw = ::getpwuid(::getuid())) {
		if (pw->pw_dir != nullptr && pw->pw_dir[0] == '/') return pw->pw_dir;
	}
	return "/tmp";
}

struct Bases {
	std::string relocated;  // VORTIGAN_HOME, empty when unset
	std::string home, config, state, cache, data, user_lib, local_lib, system_lib, temp;
};

Bases bases()
{
	Bases b;
	b.relocated = env_abs("VORTIGAN_HOME");
	const std::string& r = b.relocated;
	b.home = r.empty() ? real_home() : r;
	// Needs b.home to be set already. Under relocation the XDG variables are ignored, since they
	// could point outside the relocated tree: with VORTIGAN_HOME=/t the config base is /t/.config
	// whatever XDG_CONFIG_HOME says.
	auto xdg = [&](const char* var, const char* rel) {
		if (r.empty()) {
			std::string v = env_abs(var);
			if (!v.empty()) return v;
		}
		return b.home + rel;
	};
	b.config = xdg("XDG_CONFIG_HOME", "/.config");
	b.state = xdg("XDG_STATE_HOME", "/.local/state");
	b.cache = xdg("XDG_CACHE_HOME", "/.cache");
	b.data = xdg("XDG_DATA_HOME", "/.local/share");
	b.user_lib = b.data + "/vortigan/Library";
	b.local_lib = r.empty() ? "/usr/local/share/vortigan/Library" : r + "/local/Library";
	b.system_lib = r.empty() ? "/usr/share/vortigan/Library" : r + "/system/Library";
	if (r.empty()) {
		b.temp = env_abs("TMPDIR");
		if (b.temp.empty()) b.temp = "/tmp";
	} else {
		b.temp = r + "/tmp";
	}
	return b;
}

}  // namespace

std::string folder_path(SInt16 domain, OSType type)
{
	const Bases b = bases();
	// These three types are answered before the domain is looked at, so each domain gets the same
	// path for them.
	if (type == kVolumeRootFolderType) return "/";
	if (type == kTemporaryFolderType) return b.temp;
	if (type == kFontsFolderType) return b.data + "/fonts";
	if (domain == kUserDomain) {
		switch (type) {
		case kPreferencesFolderType: return b.config;
		case kLogsFolderType: return b.state;
		case kCachedDataFolderType: return b.cache;
		case kDesktopFolderType: return b.home + "/Desktop";
		case kDocumentsFolderType: return b.home + "/Documents";
		case kApplicationSupportFolderType: return b.data;
		case kDomainLibraryFolderType: return b.user_lib;
		case kAudioPlugInsFolderType: return b.user_lib + "/Audio/Plug-Ins";
		case kAudioComponentsFolderType: return b.user_lib + "/Audio/Plug-Ins/Components";
		case kFrameworksFolderType: return b.user_lib + "/Frameworks";
		case kCurrentUserFolderType: return b.home;
		default: return std::string();
		}
	}
	// Any domain but user and system counts as local here. Desktop, Documents and current-user
	// folders have no entry below and come out empty.
	const std::string lib = domain == kSystemDomain ? b.system_lib : b.local_lib;
	switch (type) {
	case kPreferencesFolderType: return lib + "/Preferences";
	case kLogsFolderType: return lib + "/Logs";
	case kCachedDataFolderType: return lib + "/Caches";
	case kApplicationSupportFolderType: return lib + "/Application Support";
	case kDomainLibraryFolderType: return lib;
	case kAudioPlugInsFolderType: return lib + "/Audio/Plug-Ins";
	case kAudioComponentsFolderType: return lib + "/Audio/Plug-Ins/Components";
	case kFrameworksFolderType: return lib + "/Frameworks";
	default: return std::string();
	}
}

}  // namespace folders
}  // namespace standin

namespace {

// Creates each prefix in turn, as mkdir makes one level only: "/a/b" tries "/a", then "/a/b"; the
// empty prefix before the first slash is skipped.
bool make_dirs(const std::string& path)
{
	std::string cur;
	size_t i = 0;
	while (i <= path.size()) {
		const size_t j = path.find('/', i);
		const size_t end = j == std::string::npos ? path.size() : j;
		cur = path.substr(0, end);
		if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
		if (j == std::string::npos) break;
		i = j + 1;
	}
	struct stat st;
	// EEXIST is also what mkdir reports for a plain file of that name, so only this check proves
	// that a folder is there.
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef)
{
	if (foundRef == nullptr) return paramErr;
	SInt16 domain = vRefNum;
	// Volume numbers such as kOnSystemDisk are folded into the local domain.
	if (domain != kUserDomain && domain != kSystemDomain) domain = kLocalDomain;
	const std::string path = standin::folders::folder_path(domain, folderType);
	if (path.empty()) return fnfErr;
	struct stat st;
	if (::stat(path.c_str(), &st) != 0) {
		// User-domain, fonts and temporary folders get past this test and are made even with
		// kDontCreateFolder.
		if (!createFolder && domain != kUserDomain && folderType != kFontsFolderType
		    && folderType != kTemporaryFolderType)
			return fnfErr;
		if (!make_dirs(path)) return dirNFErr;
	}
	return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), foundRef, nullptr);
}
