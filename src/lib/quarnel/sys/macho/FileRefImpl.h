#pragma once

#include "lib/quarnel/archi/def.h"
#include "lib/quarnel/util/FileDescriptor.h"
#include "platform/files/Files.h"

#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace sys {

class FileRefImpl {
public:
	FileRefImpl();
	explicit FileRefImpl(const FSRef& ref);
	FileRefImpl(const FileRefImpl& other);
	FileRefImpl& operator=(const FileRefImpl& other);
	virtual ~FileRefImpl() = default;

	bool is_valid() const { return _valid; }
	void check_validity() const;
	const util::FileDescriptor* get_info() const { return _info.get(); }
	void update_info();
	const FSRef& get_fs_ref() const { return _ref; }
	void save(std::vector<archi::UByte>& out) const;
	std::string conv_to_fopen() const;

	// A file-system object's description from its catalog record; hidden_by_dot tells whether a
	// leading '.' makes it hidden (references) or not (listings).
	static util::FileDescriptor make_descriptor(const FSCatalogInfo& info, const HFSUniStr255& name,
	                                            bool hidden_by_dot, bool folder_length_zero);

private:
	FSRef _ref;
	bool _valid;
	std::unique_ptr<util::FileDescriptor> _info;
};

}  // namespace sys
}  // namespace quarnel
