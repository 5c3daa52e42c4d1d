// Folder Manager stand-in: the well-known folders of a Mac mapped to the places a Linux user
// expects (XDG base folders, ~/Desktop, ~/Documents). VORTIGAN_HOME, when set to an absolute
// path, relocates every user, local and system-library folder under that one directory, so that
// tests and sandboxes never touch the real home. See docs/folders.md for the table.
#pragma once

#include "platform/files/Files.h"

#include <string>

enum : SInt16 {
	kOnSystemDisk = -32768,
	kOnAppropriateDisk = -32767,
	kSystemDomain = -32766,
	kLocalDomain = -32765,
	kNetworkDomain = -32764,
	kUserDomain = -32763,
	kClassicDomain = -32762
};

enum : Boolean { kDontCreateFolder = false,
	             kCreateFolder = true };

enum : OSType {
	kPreferencesFolderType = make_fcc("pref"),
	kLogsFolderType = make_fcc("logs"),
	kCachedDataFolderType = make_fcc("cach"),
	kFontsFolderType = make_fcc("font"),
	kDesktopFolderType = make_fcc("desk"),
	kDocumentsFolderType = make_fcc("docs"),
	kApplicationSupportFolderType = make_fcc("asup"),
	kDomainLibraryFolderType = make_fcc("dlib"),
	kAudioPlugInsFolderType = make_fcc("aplg"),
	kAudioComponentsFolderType = make_fcc("acmp"),
	kFrameworksFolderType = make_fcc("fram"),
	kTemporaryFolderType = make_fcc("temp"),
	kCurrentUserFolderType = make_fcc("cusr"),
	kVolumeRootFolderType = make_fcc("root")
};

// Finds a well-known folder. The user domain's folders are made on first look-up, as they exist
// on every Mac account; folders of the other domains are made only with kCreateFolder.
OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);

namespace standin {
namespace folders {

// The path the folder maps to (empty when the pair has no folder); nothing is created.
std::string folder_path(SInt16 domain, OSType folderType);

}  // namespace folders
}  // namespace standin
