// Resource Manager stand-in. A resource file here is a plain file of records, each: type (4 bytes),
// id (2 bytes, big-endian), name (length byte and up to 255 bytes), size (4 bytes, big-endian),
// data. Opened files form the resource chain, searched from the most recently opened one.
#pragma once

#include "platform/carboncore/MacMemory.h"
#include "platform/files/Files.h"

#include <string>
#include <vector>

typedef SInt16 ResFileRefNum;

// Opens the resource file and makes it the current one; -1 on failure (see ResError).
ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission);
void CloseResFile(ResFileRefNum refNum);
void UseResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile();
// The named resource from the current file down the chain; null when absent.
Handle GetNamedResource(ResType type, ConstStr255Param name);
void ReleaseResource(Handle resource);
OSErr ResError();

namespace standin {
namespace resources {

struct Entry {
	ResType type;
	SInt16 id;
	std::string name;
	std::vector<unsigned char> data;
};

// Writes a resource file; false when the file cannot be written or a name is too long.
bool write_resource_file(const std::string& path, const std::vector<Entry>& entries);

}  // namespace resources
}  // namespace standin
