// A file opened through its data fork: the key store reads and writes its key files with it.
#pragma once

#include "platform/files/Files.h"

#include <cstdint>
#include <string>

namespace sys {

class MacFile {
public:
	enum OpenMode : int32_t {
		OpenMode_READ = 1,
		OpenMode_WRITE = 2,
		OpenMode_READ_WRITE = 3
	};

	enum Error : int32_t {
		Error_OK = 0,
		Error_OPEN_FAILED,
		Error_CLOSE_FAILED,
		Error_INCOMPLETE,
		Error_WRONG_MODE,
		Error_NOT_OPEN,
		Error_TRUNCATE_FAILED,
		Error_READ_FAILED,
		Error_WRITE_FAILED
	};

	explicit MacFile(FSRef file);
	// The file name inside the folder parent, created when missing.
	MacFile(FSRef parent, std::string name);
	virtual ~MacFile();

	Error open(OpenMode mode);
	// Creates the file name in parent and opens it in the same step, so that what is written is
	// the file just made: a file or a link already at the name is never opened (dupFNErr). The
	// object then stands for the new file. Returns the system's status.
	OSErr create_and_open(const FSRef& parent, const std::string& name, OpenMode mode);
	Error read(void* buf, int32_t len);
	Error write(const void* buf, int32_t len);
	Error close();
	FSRef get_file_ref();
	// The open file's id, the one FSGetCatalogInfo gives for a reference to it: tells whether a
	// name still leads to this file. Error_NOT_OPEN when closed.
	Error get_node_id(UInt32& node_id);

	// The open file's size in bytes: a reader bounds what it reads by it. Error_NOT_OPEN when
	// closed.
	Error get_size(int64_t& size);

	// Cuts the fork at the current position (a rewrite then leaves no old tail) and
	// flushes it to the disk. Error_TRUNCATE_FAILED or Error_WRITE_FAILED on failure.
	Error truncate_at_position();
	Error flush();

private:
	MacFile(const MacFile&) = delete;
	MacFile& operator=(const MacFile&) = delete;

	FSRef _file_ref;
	int32_t _open_mode;  // 0 while closed
	FSIORefNum _fork_ref;
	int64_t _pos;
};

}  // namespace sys
