/*
 * Forwards a file reference to the FileRefImpl it owns, so that FileRef behaves as a value.
 * Copying clones the implementation and assignment copies into the existing one, so two references
 * do not share state. The constructors from saved bytes and from a path go through FileRefFactory.
 * The accessors for name, flags and FSRef call check_validity() first, which throws for an invalid
 * reference.
 */
#include "lib/quarnel/sys/FileRef.h"

#include "lib/quarnel/sys/FileRefFactory.h"
#include "lib/quarnel/sys/macho/FileRefImpl.h"

namespace quarnel {
namespace sys {

FileRef::FileRef()
: _impl(new FileRefImpl)
{
}

FileRef::FileRef(FSRef ref)
: _impl(new FileRefImpl(ref))
{
}

FileRef::FileRef(const std::vector<archi::UByte>& saved)
: FileRef(FileRefFactory::load(saved))
{
}

FileRef::FileRef(const std::string& path)
: FileRef(FileRefFactory::from_fopen(path))
{
}

FileRef::FileRef(const FileRef& other)
: _impl(new FileRefImpl(*other._impl))
{
}

FileRef& FileRef::operator=(const FileRef& other)
{
	if (this != &other) *_impl = *other._impl;
	return *this;
}

FileRef::~FileRef() = default;

bool FileRef::is_valid() const { return _impl->is_valid(); }
void FileRef::check_validity() const { _impl->check_validity(); }
// Null for a default-constructed reference, which has no description.
const util::FileDescriptor* FileRef::get_info() const { return _impl->get_info(); }
void FileRef::update_info() { _impl->update_info(); }

std::string FileRef::get_name() const
{
	// The check must come before get_info() is dereferenced, because an invalid reference may have
	// no description.
	check_validity();
	return _impl->get_info()->get_name();
}

bool FileRef::is_directory() const
{
	check_validity();
	return _impl->get_info()->is_directory();
}

bool FileRef::is_hidden() const
{
	check_validity();
	return _impl->get_info()->is_hidden();
}

bool FileRef::is_read_only() const
{
	check_validity();
	return _impl->get_info()->is_read_only();
}

FSRef FileRef::get_fs_ref() const
{
	check_validity();
	return _impl->get_fs_ref();
}

void FileRef::save(std::vector<archi::UByte>& out) const { _impl->save(out); }

std::string FileRef::to_fopen() const { return _impl->conv_to_fopen(); }

// Orders by the saved alias bytes, not by path or name. Each comparison creates both aliases anew.
bool FileRef::operator<(const FileRef& other) const
{
	check_validity();
	other.check_validity();
	std::vector<archi::UByte> a;
	std::vector<archi::UByte> b;
	save(a);
	other.save(b);
	return a < b;  // byte by byte, unsigned, a proper prefix first
}

bool FileRef::operator==(const FileRef& other) const
{
	check_validity();
	other.check_validity();
	std::vector<archi::UByte> a;
	std::vector<archi::UByte> b;
	save(a);
	other.save(b);
	return a == b;
}

bool FileRef::operator!=(const FileRef& other) const { return !(*this == other); }

}  // namespace sys
}  // namespace quarnel
