// A handle on one existing file or folder: its name and flags, its path for the C library's
// file functions, a saved form as bytes, and an order.
#pragma once

#include "lib/quarnel/archi/def.h"
#include "lib/quarnel/util/FileDescriptor.h"
#include "platform/files/Files.h"

#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace sys {

class FileRefImpl;

class FileRef {
public:
	FileRef();
	// Throws std::runtime_error when the catalog does not know the object.
	explicit FileRef(FSRef ref);
	explicit FileRef(const std::vector<archi::UByte>& saved);
	explicit FileRef(const std::string& path);
	FileRef(const FileRef& other);
	FileRef& operator=(const FileRef& other);
	virtual ~FileRef();

	bool is_valid() const;
	void check_validity() const;
	const util::FileDescriptor* get_info() const;
	void update_info();
	std::string get_name() const;
	bool is_directory() const;
	bool is_hidden() const;
	bool is_read_only() const;
	FSRef get_fs_ref() const;
	void save(std::vector<archi::UByte>& out) const;
	std::string to_fopen() const;

	bool operator<(const FileRef& other) const;
	bool operator==(const FileRef& other) const;
	bool operator!=(const FileRef& other) const;

private:
	std::unique_ptr<FileRefImpl> _impl;
};

}  // namespace sys
}  // namespace quarnel
