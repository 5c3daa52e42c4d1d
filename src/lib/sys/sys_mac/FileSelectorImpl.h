#pragma once

#include "lib/sys/FileSelector.h"

#include <string>

struct NavReplyRecord;

namespace sys {

class FileSelectorImpl {
public:
	enum Mode {
		Mode_OPEN = 0,
		Mode_SAVE = 1
	};

	explicit FileSelectorImpl(FileSelector& owner)
	: _owner(owner)
	{}
	virtual ~FileSelectorImpl() = default;

	int select_file(Mode mode);
	const FileSelector& get_owner() const { return _owner; }

private:
	// The path of the reply's file; false when it cannot be had (problem then says why).
	bool make_path_macho(const NavReplyRecord& reply, std::string& path, std::string& problem);

	FileSelector& _owner;
};

class DirectorySelectorImpl {
public:
	explicit DirectorySelectorImpl(DirectorySelector& owner)
	: _owner(owner)
	{}
	virtual ~DirectorySelectorImpl() = default;

	int select_directory();

private:
	DirectorySelector& _owner;
};

}  // namespace sys
