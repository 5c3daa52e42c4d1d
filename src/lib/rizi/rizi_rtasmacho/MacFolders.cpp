/*
 * Looks a folder up as an FSRef, then reads its volume and node id from the catalog. Both outputs
 * are written only after both calls succeed, so an error leaves the caller's values untouched.
 */
#include "lib/rizi/rizi_rtasmacho/MacFolders.h"

#include <cstring>

namespace rizi {

OSErr find_folder(SInt16 domain, OSType type, SInt16& vol_ref, SInt32& dir_id)
{
	FSRef ref;
	OSErr err = FSFindFolder(domain, type, kDontCreateFolder, &ref);
	if (err != noErr) {
		return err;
	}
	FSCatalogInfo info;
	std::memset(&info, 0, sizeof(info));
	err = FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr);
	if (err != noErr) {
		return err;
	}
	vol_ref = info.volume;
	dir_id = SInt32(info.nodeID);
	return noErr;
}

}  // namespace rizi
