// Alias Manager stand-in: an alias record names one file-system object so that it can be saved
// as bytes and found again. Layout (big-endian): user type (4 bytes, 0), record size (2 bytes,
// the whole record), version (2 bytes, 2), then the object's canonical path in UTF-8.
#pragma once

#include "platform/carboncore/MacMemory.h"
#include "platform/files/Files.h"

typedef Handle AliasHandle;

enum : SInt16 { kStandinAliasHeaderSize = 8,
	            kStandinAliasVersion = 2 };

OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* inAlias);
// The record's size as its header says (0 for a null handle).
long GetAliasSize(AliasHandle alias);
OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged);
// aliasFileFlag: the reference names a link (alias records are not files here); folderFlag: it
// names a folder itself. A link is never followed.
OSErr FSIsAliasFile(const FSRef* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag);
