// File Manager stand-in: references, catalog information, data forks, iterators, specs and
// directory ids, over the Linux file system. An FSRef names an existing object by its canonical
// absolute path (a link named in a folder by FSMakeFSRefUnicode: the folder's canonical path and
// the link's name); reads and writes are real.
#pragma once

#include "platform/carboncore/MacTypes.h"
#include "platform/carboncore/UTCUtils.h"

#include <string>

// Opaque to callers: use FSRefMakePath to get the path.
struct FSRef {
	std::string path;  // canonical absolute path, empty when unset
};

struct HFSUniStr255 {
	UInt16 length;
	UniChar unicode[255];
};

// Names up to 255 bytes (Linux names), so the name is a Str255 here.
struct FSSpec {
	SInt16 vRefNum;
	SInt32 parID;
	Str255 name;
};

typedef SInt16 FSIORefNum;
typedef UInt32 FSCatalogInfoBitmap;
typedef UInt32 ItemCount;
typedef UInt32 FSIteratorFlags;
struct OpaqueFSIterator;
typedef OpaqueFSIterator* FSIterator;

enum : UInt32 {
	kFSCatInfoNone = 0x00000000,
	kFSCatInfoTextEncoding = 0x00000001,
	kFSCatInfoNodeFlags = 0x00000002,
	kFSCatInfoVolume = 0x00000004,
	kFSCatInfoParentDirID = 0x00000008,
	kFSCatInfoNodeID = 0x00000010,
	kFSCatInfoCreateDate = 0x00000020,
	kFSCatInfoContentMod = 0x00000040,
	kFSCatInfoAttrMod = 0x00000080,
	kFSCatInfoAccessDate = 0x00000100,
	kFSCatInfoBackupDate = 0x00000200,
	kFSCatInfoPermissions = 0x00000400,
	kFSCatInfoFinderInfo = 0x00000800,
	kFSCatInfoFinderXInfo = 0x00001000,
	kFSCatInfoValence = 0x00002000,
	kFSCatInfoDataSizes = 0x00004000,
	kFSCatInfoRsrcSizes = 0x00008000,
	kFSCatInfoSharingFlags = 0x00010000,
	kFSCatInfoUserPrivs = 0x00020000,
	kFSCatInfoGettableInfo = 0x0003FFFF
};

enum : UInt16 {
	kFSNodeLockedMask = 0x0001,
	kFSNodeIsDirectoryMask = 0x0010
};

// Finder flags (first 16 bytes of the Finder information, flags at offset 8).
enum : UInt16 { kIsInvisible = 0x4000 };

enum : SInt8 { fsCurPerm = 0,
	           fsRdPerm = 1,
	           fsWrPerm = 2,
	           fsRdWrPerm = 3 };
enum : UInt16 { fsAtMark = 0,
	            fsFromStart = 1,
	            fsFromLEOF = 2,
	            fsFromMark = 3 };
enum : FSIteratorFlags { kFSIterateFlat = 0,
	                     kFSIterateSubtree = 1 };
enum : SInt32 { fsRtParID = 1,
	            fsRtDirID = 2 };
enum : TextEncoding { kTextEncodingUnknown = 0xFFFF };

struct FileInfo {
	OSType fileType;
	OSType fileCreator;
	UInt16 finderFlags;
	Point location;
	UInt16 reservedField;
};

struct FSCatalogInfo {
	UInt16 nodeFlags;
	SInt16 volume;
	UInt32 parentDirID;
	UInt32 nodeID;
	UInt8 sharingFlags;
	UInt8 userPrivileges;
	UInt8 reserved1;
	UInt8 reserved2;
	UTCDateTime createDate;
	UTCDateTime contentModDate;
	UTCDateTime attributeModDate;
	UTCDateTime accessDate;
	UTCDateTime backupDate;
	UInt32 permissions[4];
	UInt8 finderInfo[16];  // a FileInfo for files, the same flags field for folders
	UInt8 extFinderInfo[16];
	UInt64 dataLogicalSize;
	UInt64 dataPhysicalSize;
	UInt64 rsrcLogicalSize;
	UInt64 rsrcPhysicalSize;
	UInt32 valence;
	TextEncoding textEncodingHint;
};

// References and paths (UTF-8 paths).
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
// A link at the name is not resolved: the reference names the link itself, as the Mac's does.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);

// Catalog.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                          FSRef* newRef, FSSpec* newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID);
// Creates the file and opens its data fork in one step: the fork is the file just created, never
// one that had the name before (dupFNErr) nor one reached through a link there.
OSErr FSCreateFileAndOpenForkUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                                     FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                                     UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
                                     FSIORefNum* forkRefNum, FSRef* newRef);
OSErr FSDeleteObject(const FSRef* ref);
// Swaps the contents of two files (atomically where the file system allows): the safe-save step.
OSErr FSExchangeObjects(const FSRef* ref, const FSRef* destRef);

// Data forks. The data fork's name is empty; other forks do not exist here.
OSErr FSGetDataForkName(HFSUniStr255* dataForkName);
// Only the forks of regular files open; a link found at a reference's path is never followed.
OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName);
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                 SInt8 permissions, FSIORefNum* forkRefNum);
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount);
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount);
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
OSErr FSFlushFork(FSIORefNum forkRefNum);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// What is known of an open fork, reduced to the fields the system uses. nodeID is the file's
// id, as FSGetCatalogInfo gives it for the file's reference.
struct FSForkInfo {
	SInt8 flags;
	SInt8 permissions;
	SInt16 volume;
	UInt32 reserved2;
	UInt32 nodeID;
	UInt32 forkID;
	UInt64 currentPosition;
	UInt64 logicalEOF;
	UInt64 physicalEOF;
	UInt64 process;
};
// Information on the open fork desiredRefNum (volume and iterator are not used: pass 0 and null).
OSErr FSGetForkCBInfo(FSIORefNum desiredRefNum, SInt16 volume, short* iterator, FSIORefNum* actualRefNum,
                      FSForkInfo* forkInfo, FSRef* ref, HFSUniStr255* outForkName);

// Iterators over a folder's entries ("." and ".." are never given).
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names);

// Specs and directory ids. The volume root has the id fsRtDirID; every other folder gets an id
// the first time it is seen, kept for the life of the process.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);

// Parameter blocks of the older calls, reduced to the fields the system uses.
struct CInfoPBRec {
	StringPtr ioNamePtr;  // out: the folder's name (the volume name for the root)
	SInt16 ioVRefNum;
	SInt16 ioFDirIndex;  // -1: information on the folder ioDrDirID itself
	SInt32 ioDrDirID;
	SInt32 ioDrParID;  // out: the parent's id
	OSErr ioResult;
};
struct HParamBlockRec {
	StringPtr ioNamePtr;  // a name in the folder ioDirID, or a full Mac path (volume:a:b)
	SInt16 ioVRefNum;
	SInt32 ioDirID;  // in: the parent folder (0 with a full path); out: the new folder's id
	OSErr ioResult;
};
OSErr PBGetCatInfoSync(CInfoPBRec* pb);
OSErr PBDirCreateSync(HParamBlockRec* pb);
// The default volume: its name (length-prefixed), reference and folder.
OSErr HGetVol(StringPtr volName, SInt16* vRefNum, SInt32* dirID);

// Test and diagnostics hooks of the stand-in (no Mac counterpart).
namespace standin {
namespace files {

constexpr const char* kVolumeName = "Macintosh HD";
constexpr SInt16 kVolumeRefNum = -100;

enum class Op { MakeRef,
	            CreateFile,
	            CreateDirectory,
	            Delete,
	            Exchange,
	            OpenFork,
	            ReadFork,
	            WriteFork,
	            SetForkSize,
	            CloseFork,
	            GetCatalogInfo };
// Makes the (skip + 1)-th next call of op fail with status, once.
void inject_failure(Op op, OSErr status, int skip = 0);
void clear_failures();
// Number of forks currently open (leak checks in tests).
int open_fork_count();
// Called with the path of every file FSCreateFileUnicode or FSCreateFileAndOpenForkUnicode has
// just made, before the call returns: tests use it to change what is at the name in between.
// Null removes it.
void set_create_hook(void (*hook)(const std::string& path));
// Called with the path of every file those two calls are about to make, just before they make
// it: tests use it to put something at the name first. Null removes it.
void set_before_create_hook(void (*hook)(const std::string& path));

// UTF-8 names <-> UTF-16 file-system names. Bytes that are not valid UTF-8 travel as
// U+DC80..U+DCFF so that every Linux name survives the round trip (Utf8Names.h).
void utf8_to_unistr(const std::string& utf8, HFSUniStr255& out);
std::string unistr_to_utf8(UniCharCount length, const UniChar* chars);

SInt32 dir_id_of(const std::string& canonical_path);
bool path_of_dir_id(SInt32 id, std::string& path);

}  // namespace files
}  // namespace standin
