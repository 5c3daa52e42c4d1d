// Reads the entries of one folder, once, when made. The order is the file system's.
#pragma once

#include "lib/quarnel/util/FileDescriptor.h"

#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace sys {

class DirectoryListerImpl;

class DirectoryLister {
public:
	explicit DirectoryLister(const std::string& path);
	virtual ~DirectoryLister();

	std::string get_pathname() const { return _path; }
	const std::vector<util::FileDescriptor>& get_filelist() const { return _entries; }
	long get_nbr_elt() const { return long(_entries.size()); }
	// index must be below get_nbr_elt().
	const util::FileDescriptor& operator[](long index) const { return _entries[size_t(index)]; }

private:
	DirectoryLister(const DirectoryLister&) = delete;
	DirectoryLister& operator=(const DirectoryLister&) = delete;

	std::string _path;
	std::vector<util::FileDescriptor> _entries;
	std::unique_ptr<DirectoryListerImpl> _impl;
};

}  // namespace sys
}  // namespace quarnel
