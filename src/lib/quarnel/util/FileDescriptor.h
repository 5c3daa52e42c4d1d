// The description of one file-system object: name, dates, length and four flags.
#pragma once

#include "lib/quarnel/sys/UtcTime.h"

#include <cstdint>
#include <string>

namespace quarnel {
namespace util {

// The fields are set by the constructor and have no setters; changing a descriptor means assigning
// another one over it.
class FileDescriptor {
public:
	// Each flag is a bit of its own, so they combine with |: 1 + 4 = 5 is a hidden directory.
	enum Flag : int32_t {
		Flag_DIRECTORY = 1,
		Flag_READ_ONLY = 2,
		Flag_HIDDEN = 4,
		Flag_SYSTEM = 8
	};

	FileDescriptor(const std::string& name, const sys::UtcTime& creation_date, const sys::UtcTime& modification_date,
	               int64_t length, int32_t flags);
	FileDescriptor(const FileDescriptor& other) = default;
	FileDescriptor& operator=(const FileDescriptor& other) = default;
	virtual ~FileDescriptor() = default;

	// Returns a copy, while the dates come back as references that must not be used after the
	// descriptor is gone.
	std::string get_name() const { return _name; }
	const sys::UtcTime& get_creation_date() const { return _creation_date; }
	const sys::UtcTime& get_modification_date() const { return _modification_date; }
	int64_t get_length() const { return _length; }
	bool is_directory() const { return _directory; }
	bool is_read_only() const { return _read_only; }
	bool is_hidden() const { return _hidden; }
	bool is_system() const { return _system; }

	static int32_t make_flags(bool directory, bool read_only, bool hidden, bool system);

private:
	std::string _name;
	sys::UtcTime _creation_date;
	sys::UtcTime _modification_date;
	int64_t _length;
	bool _directory;
	bool _read_only;
	bool _hidden;
	bool _system;
};

}  // namespace util
}  // namespace quarnel
