/*
 * Builds file references from standard folders, the working directory, the running application,
 * saved alias bytes and paths. Each route obtains an FSRef and passes it to the FileRef
 * constructor, which looks the object up and throws when the file system cannot describe it.
 * get_path() selects one of the fixed locations and gives a default, invalid reference for a value
 * it does not list.
 */
#include "lib/quarnel/sys/FileRefFactory.h"

#include "lib/quarnel/odbg/Log.h"
#include "platform/files/Aliases.h"
#include "platform/files/Folders.h"
#include "platform/files/Processes.h"

#include <cstring>
#include <unistd.h>

namespace quarnel {
namespace sys {

namespace {

FileRef find_folder(SInt16 domain, OSType type)
{
	FSRef ref;  // stays unset when the folder is not found, so the reference fails validation
	FSFindFolder(domain, type, kDontCreateFolder, &ref);
	return FileRef(ref);
}

}  // namespace

FileRef FileRefFactory::get_user_log() { return find_folder(kUserDomain, kLogsFolderType); }
FileRef FileRefFactory::get_user_desktop() { return find_folder(kUserDomain, kDesktopFolderType); }
FileRef FileRefFactory::get_user_documents() { return find_folder(kUserDomain, kDocumentsFolderType); }
FileRef FileRefFactory::get_user_cache() { return find_folder(kUserDomain, kCachedDataFolderType); }
FileRef FileRefFactory::get_system_root() { return find_folder(kSystemDomain, kVolumeRootFolderType); }
FileRef FileRefFactory::get_fonts() { return find_folder(kLocalDomain, kFontsFolderType); }

FileRef FileRefFactory::get_working_dir()
{
	char buf[1024];
	FSRef ref;
	if (::getcwd(buf, sizeof(buf)) != nullptr) FSPathMakeRef(reinterpret_cast<const UInt8*>(buf), &ref, nullptr);
	return FileRef(ref);
}

FileRef FileRefFactory::get_cur_application()
{
	FileRef result;
	ProcessSerialNumber psn;
	ProcessInfoRec info;
	// Zeroing leaves the pointer fields that are not set below null, so the call has no stray
	// address to write through.
	std::memset(&info, 0, sizeof(info));
	FSSpec spec;
	info.processInfoLength = 60;
	info.processAppSpec = &spec;
	FSRef ref;
	if (GetCurrentProcess(&psn) == noErr && GetProcessInformation(&psn, &info) == noErr
	    && FSpMakeFSRef(&spec, &ref) == noErr)
		result = FileRef(ref);
	// When one of the calls above fails, result is still the default reference and this throws, so
	// callers do not receive an invalid one.
	result.check_validity();
	return result;
}

FileRef FileRefFactory::load(const std::vector<archi::UByte>& saved)
{
	Handle h = nullptr;
	FSRef ref;
	// Reverses FileRefImpl::save(). The bytes are copied into a new handle because FSResolveAlias
	// works on a handle, which is disposed whether or not the resolve succeeds.
	if (PtrToHand(saved.data(), &h, long(saved.size())) == noErr) {
		// The call asks for this flag, but it is not used: an alias updated while resolving is not
		// written back to saved.
		Boolean changed = false;
		const OSErr err = FSResolveAlias(nullptr, h, &ref, &changed);
		if (err != noErr) QLOG_ERROR("FSResolveAlias failed with error %1%", err);
		DisposeHandle(h);
	} else {
		QLOG_ERROR("FSResolveAlias failed with error %1%", int32_t(memFullErr));
	}
	return FileRef(ref);
}

FileRef FileRefFactory::get_path(Path p)
{
	switch (p) {
	case Path_SYSTEM_ROOT: return get_system_root();
	case Path_WORKING_DIR: return get_working_dir();
	case Path_CUR_APPLICATION: return get_cur_application();
	case Path_USER_DOCUMENTS: return get_user_documents();
	case Path_USER_DESKTOP: return get_user_desktop();
	case Path_USER_LOG: return get_user_log();
	}
	return FileRef();
}

FileRef FileRefFactory::from_fopen(const std::string& path)
{
	FSRef ref;
	// An FSRef can describe only an existing object, so the path of a file still to be created
	// fails here.
	const OSStatus err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
	if (err != noErr) QLOG_ERROR("FSPathMakeRef failed with error %1% for path %2%", err, path);
	return FileRef(ref);
}

}  // namespace sys
}  // namespace quarnel
