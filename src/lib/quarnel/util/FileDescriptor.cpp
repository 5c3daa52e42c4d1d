/*
 * Unpacks a flags word into four separate booleans on construction and packs four booleans into
 * such a word in make_flags(), so the two must keep using the same Flag bits; other bits are
 * dropped.
 */
#include "lib/quarnel/util/FileDescriptor.h"

namespace quarnel {
namespace util {

FileDescriptor::FileDescriptor(const std::string& name, const sys::UtcTime& creation_date,
                               const sys::UtcTime& modification_date, int64_t length, int32_t flags)
: _name(name)
, _creation_date(creation_date)
, _modification_date(modification_date)
, _length(length)
, _directory((flags & Flag_DIRECTORY) != 0)
, _read_only((flags & Flag_READ_ONLY) != 0)
, _hidden((flags & Flag_HIDDEN) != 0)
, _system((flags & Flag_SYSTEM) != 0)
{
}

int32_t FileDescriptor::make_flags(bool directory, bool read_only, bool hidden, bool system)
{
	return (directory ? Flag_DIRECTORY : 0) | (read_only ? Flag_READ_ONLY : 0) | (hidden ? Flag_HIDDEN : 0)
	       | (system ? Flag_SYSTEM : 0);
}

}  // namespace util
}  // namespace quarnel
