/*
 * Declares the listing worker, which keeps references to its caller's path and entry vector, so
 * both must outlive it.
 */
#pragma once

#include "lib/quarnel/util/FileDescriptor.h"

#include <string>
#include <vector>

namespace quarnel {
namespace sys {

class DirectoryListerImpl {
public:
	DirectoryListerImpl(const std::string& path, std::vector<util::FileDescriptor>& entries);
	virtual ~DirectoryListerImpl() = default;

	void collect_files();

private:
	const std::string& _path;
	std::vector<util::FileDescriptor>& _entries;
};

}  // namespace sys
}  // namespace quarnel
