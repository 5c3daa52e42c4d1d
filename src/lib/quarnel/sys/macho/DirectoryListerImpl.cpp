/*
 * Lists the entries of one folder without descending into its subfolders. The DirectoryLister
 * constructor runs the whole listing: it hands _path and _entries to the implementation by
 * reference, and collect_files() appends what a flat iterator yields. Errors are logged and not
 * passed to the caller, so after a failure the vector is empty or holds what was read before it.
 */
#include "lib/quarnel/sys/macho/DirectoryListerImpl.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/sys/DirectoryLister.h"
#include "lib/quarnel/sys/macho/FileRefImpl.h"
#include "platform/files/Files.h"

namespace quarnel {
namespace sys {

DirectoryLister::DirectoryLister(const std::string& path)
: _path(path)
, _entries()
, _impl(new DirectoryListerImpl(_path, _entries))
{
	_impl->collect_files();
}

DirectoryLister::~DirectoryLister() = default;

DirectoryListerImpl::DirectoryListerImpl(const std::string& path, std::vector<util::FileDescriptor>& entries)
: _path(path)
, _entries(entries)
{
}

void DirectoryListerImpl::collect_files()
{
	std::string path = _path;
	// One trailing slash is dropped, so "/tmp/" and "/tmp" are looked up alike.
	if (!path.empty() && path.back() == '/') path.pop_back();
	QLOG_INFO("DirectoryListerImpl::collect_files for '%1%'", path);
	FSRef folder;
	Boolean is_dir = false;
	const OSStatus err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &folder, &is_dir);
	if (err == fnfErr) {
		QLOG_ERROR("DirectoryListerImpl::collect_files '%1%' does not exist", path);
		return;
	}
	if (err != noErr) {
		QLOG_ERROR("DirectoryListerImpl::collect_files Error %1% in FSPathMakeRef", err);
		return;
	}
	if (!is_dir) {
		QLOG_ERROR("DirectoryListerImpl::collect_files directory_flag is false");
		return;
	}
	FSIterator it = nullptr;
	OSErr ierr = FSOpenIterator(&folder, kFSIterateFlat, &it);
	if (ierr != noErr) {
		QLOG_ERROR("DirectoryListerImpl::collect_files FSOpenIterator failed with error %1%", ierr);
		return;
	}
	while (true) {
		ItemCount n = 0;
		FSCatalogInfo info;
		HFSUniStr255 name;
		ierr = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kFSCatInfoGettableInfo, &info, nullptr, nullptr, &name);
		if (ierr != noErr || n == 0) break;  // the end of the folder, or a failure that ends the listing
		// The two flags make folders report length 0 and leave a name such as ".profile" visible
		// unless its Finder flag hides it.
		util::FileDescriptor entry = FileRefImpl::make_descriptor(info, name, false, true);
		QLOG_INFO("   %1%", entry.get_name());
		_entries.push_back(entry);
	}
	// errFSNoMoreItems is the normal end of the iteration and is not logged.
	if (ierr != noErr && ierr != errFSNoMoreItems)
		QLOG_ERROR("DirectoryListerImpl::collect_files FSGetCatalogInfoBulk failed with error %1%", ierr);
	ierr = FSCloseIterator(it);
	if (ierr != noErr) QLOG_ERROR("DirectoryListerImpl::collect_files FSCloseIterator failed with error %1%", ierr);
}

}  // namespace sys
}  // namespace quarnel
