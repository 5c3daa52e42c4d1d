/*
 * Keeps an FSRef together with a validity flag and a cached description of the object behind it.
 * Construction from an FSRef looks the object up at once and throws if that fails, while the
 * default constructor makes an invalid reference without a description. The description is a
 * snapshot, replaced by update_info() or by assignment. save() and conv_to_fopen() work from the
 * FSRef and not from the snapshot.
 */
#include "lib/quarnel/sys/macho/FileRefImpl.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/sys/macho/MacTimeFnc.h"
#include "platform/files/Aliases.h"

#include <cstring>
#include <stdexcept>

namespace quarnel {
namespace sys {

FileRefImpl::FileRefImpl()
: _ref()
, _valid(false)
{
}

FileRefImpl::FileRefImpl(const FSRef& ref)
: _ref(ref)
, _valid(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr) == noErr)
{
	update_info();
}

FileRefImpl::FileRefImpl(const FileRefImpl& other)
: _ref(other._ref)
, _valid(other._valid)
, _info(other._info ? new util::FileDescriptor(*other._info) : nullptr)
{
}

FileRefImpl& FileRefImpl::operator=(const FileRefImpl& other)
{
	if (this != &other) {
		_ref = other._ref;
		_valid = other._valid;
		// The description is cloned because each object owns its own; sharing the pointer would
		// delete it twice.
		_info.reset(other._info ? new util::FileDescriptor(*other._info) : nullptr);
	}
	return *this;
}

void FileRefImpl::check_validity() const
{
	if (!_valid) throw std::runtime_error("quarnel::sys::FileRefImpl::check_validity(): invalid path");
}

util::FileDescriptor FileRefImpl::make_descriptor(const FSCatalogInfo& info, const HFSUniStr255& name,
                                                  bool hidden_by_dot, bool folder_length_zero)
{
	FileInfo finder;
	// The catalog record holds the Finder data as raw bytes, and copying them out avoids reading
	// them through a pointer of another type.
	std::memcpy(&finder, info.finderInfo, sizeof(finder));
	std::string utf8 = standin::files::unistr_to_utf8(name.length, name.unicode);
	if (utf8.size() > 2048) utf8.resize(2048);
	const bool directory = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
	const bool read_only = (info.nodeFlags & kFSNodeLockedMask) != 0;
	const bool hidden = (finder.finderFlags & kIsInvisible) != 0 || (hidden_by_dot && !utf8.empty() && utf8[0] == '.');
	UtcTime created;
	UtcTime modified;
	MacTimeFnc::UTCDateTime_to_UtcTime(created, info.createDate);
	MacTimeFnc::UTCDateTime_to_UtcTime(modified, info.contentModDate);
	// Counts the data fork and not the resource fork.
	const int64_t length = (directory && folder_length_zero) ? 0 : int64_t(info.dataLogicalSize);
	return util::FileDescriptor(utf8, created, modified, length,
	                            util::FileDescriptor::make_flags(directory, read_only, hidden, false));
}

void FileRefImpl::update_info()
{
	FSCatalogInfo info;
	HFSUniStr255 name;
	const OSErr err = FSGetCatalogInfo(&_ref, kFSCatInfoGettableInfo, &info, &name, nullptr, nullptr);
	if (err != noErr) {
		QLOG_ERROR("FSGetCatalogInfo failed with error %1%", err);
		_valid = false;
		// Throws every time, as _valid has just been cleared, so the record below is read only
		// after the call has filled it.
		check_validity();
	}
	_info.reset(new util::FileDescriptor(make_descriptor(info, name, true, false)));
}

void FileRefImpl::save(std::vector<archi::UByte>& out) const
{
	// Clearing first means that a failure, which is logged and not thrown, leaves an empty vector.
	out.clear();
	AliasHandle alias = nullptr;
	const OSErr err = FSNewAlias(nullptr, &_ref, &alias);
	if (err != noErr) {
		QLOG_ERROR("FSNewAliasMinimal failed with error %1%", err);
	}
	if (alias == nullptr) {
		QLOG_ERROR("FSNewAliasMinimal failed : alias_hnd is 0");
		return;
	}
	const long size = GetAliasSize(alias);
	const auto* p = reinterpret_cast<const archi::UByte*>(*alias);
	// p points into the handle's block, so the copy has to be made before the handle is disposed.
	out.assign(p, p + size);
	DisposeHandle(alias);
}

std::string FileRefImpl::conv_to_fopen() const
{
	check_validity();
	UInt8 path[4096];
	// A path that does not fit the buffer makes the call fail and ends in an exception, not in a
	// shortened path.
	if (FSRefMakePath(&_ref, path, sizeof(path)) != noErr)
		throw std::runtime_error("quarnel::sys::FileRefImpl::conv_to_fopen : FSRefMakePath failed");
	return reinterpret_cast<const char*>(path);
}

}  // namespace sys
}  // namespace quarnel
