/*
 * Packs the path behind a file reference into a movable block of bytes and finds the object again
 * from such a block. FSNewAlias gets the path from FSRefMakePath and writes it after a short
 * header; FSResolveAlias checks that header against the handle's real size, then gives the path to
 * FSPathMakeRef. Both ignore the fromFile reference, so a record holds an absolute path.
 * FSIsAliasFile does not use records at all and looks at the object on disk.
 */
#include "platform/files/Aliases.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

OSErr FSNewAlias(const FSRef*, const FSRef* target, AliasHandle* inAlias)
{
	if (target == nullptr || inAlias == nullptr) return paramErr;
	*inAlias = nullptr;
	UInt8 path[4096];
	if (OSErr st = OSErr(FSRefMakePath(target, path, sizeof(path)))) return st;
	const size_t n = std::strlen(reinterpret_cast<const char*>(path));
	const size_t total = size_t(kStandinAliasHeaderSize) + n;
	// The size field has two bytes. The path buffer already limits the total to 8 + 4095 = 4103,
	// so this matters only if the buffer grows.
	if (total > 0xFFFF) return paramErr;
	Handle h = NewHandle(long(total));
	if (h == nullptr) return memFullErr;
	auto* p = reinterpret_cast<unsigned char*>(*h);
	std::memset(p, 0, 4);
	// High byte first: the path /tmp/a gives 8 + 6 = 14, stored as 0 and 14.
	p[4] = static_cast<unsigned char>(total >> 8);
	p[5] = static_cast<unsigned char>(total & 0xFF);
	p[6] = 0;
	p[7] = kStandinAliasVersion;
	std::memcpy(p + kStandinAliasHeaderSize, path, n);
	*inAlias = h;
	return noErr;
}

long GetAliasSize(AliasHandle alias)
{
	if (alias == nullptr || GetHandleSize(alias) < kStandinAliasHeaderSize) return 0;
	const auto* p = reinterpret_cast<const unsigned char*>(*alias);
	return (long(p[4]) << 8) | long(p[5]);
}

OSErr FSResolveAlias(const FSRef*, AliasHandle alias, FSRef* target, Boolean* wasChanged)
{
	if (wasChanged != nullptr) *wasChanged = false;
	if (alias == nullptr || target == nullptr) return paramErr;
	// The sizes are tested before p is indexed, so a short handle is not read past its end.
	const long have = GetHandleSize(alias);
	const long size = GetAliasSize(alias);
	const auto* p = reinterpret_cast<const unsigned char*>(*alias);
	// Saved bytes are outside input: the header must agree with what is there.
	if (have < kStandinAliasHeaderSize || size < kStandinAliasHeaderSize + 1 || size > have
	    || p[7] != kStandinAliasVersion || p[kStandinAliasHeaderSize] != '/')
		return paramErr;
	const std::string path(reinterpret_cast<const char*>(p + kStandinAliasHeaderSize),
	                       size_t(size - kStandinAliasHeaderSize));
	// An embedded zero byte would end c_str() early and resolve a shorter path.
	if (path.find('\0') != std::string::npos) return paramErr;
	return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), target, nullptr));
}

OSErr FSIsAliasFile(const FSRef* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag)
{
	if (fileRef == nullptr || fileRef->path.empty() || aliasFileFlag == nullptr || folderFlag == nullptr)
		return paramErr;
	struct stat st;
	if (::lstat(fileRef->path.c_str(), &st) != 0) return errno == ENOENT ? OSErr(fnfErr) : OSErr(ioErr);
	*aliasFileFlag = S_ISLNK(st.st_mode);
	*folderFlag = S_ISDIR(st.st_mode);
	return noErr;
}
