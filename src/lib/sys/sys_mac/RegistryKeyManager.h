// The per-user key store: one folder per key-path component under the user's Preferences folder,
// and in each a key file with all keys of that path. Every request reads the file; every set
// rewrites it through a temporary file, so a failed write never loses the old keys. The sets in
// one key folder, of any process, take turns.
#pragma once

#include "platform/files/Files.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct flock;

namespace sys {

// The call that locks a key folder's lock file: fcntl with F_OFD_SETLK, or F_OFD_SETLKW on a
// thread of its own that is cancelled when the wait is given up. Tests replace it to make it
// fail; null restores fcntl. Returns the one it replaces.
typedef int (*KeyLockFunction)(int fd, int cmd, struct flock* lock);
KeyLockFunction set_key_lock_function(KeyLockFunction fn);

class RegistryKeyManager {
public:
	typedef std::map<std::string, std::string> NodeKeyMap;

	enum Err {
		Err_OK = 0,
		Err_KEY_NOT_FOUND = -1,
		Err_INVALID_PATH = -2,  // a component is empty, "." or "..", or a character is not allowed
		Err_FOLDER = -3,  // a folder of the key path cannot be had (a file stands in its way)
		Err_DAMAGED_FILE = -4,  // the key file holds an unreadable entry or is too large; it is left as it is
		Err_WRITE = -5  // the key file could not be written (or another set held its folder too long); the old one stays
	};

	static const char* const _registry_key_file_name_0;
	static constexpr int32_t MAX_STR_SIZE = 100000;
	// The largest key file read or written: room for the largest entry (a name and a value of
	// MAX_STR_SIZE bytes each) and far more than the store's few short values take, yet small
	// enough that each of the dozen or so requests of a start reads it in milliseconds.
	static constexpr size_t MAX_FILE_SIZE = size_t(256) << 10;

	static RegistryKeyManager& use_instance();
	virtual ~RegistryKeyManager() = default;

	int get_key(const std::string& rel_path, const std::string& name, std::string& value);
	int set_key(const std::string& rel_path, const std::string& name, const std::string& value);

	static bool check_rel_path_name(const std::string& rel_path);
	// Characters and components both.
	static bool check_rel_path(const std::string& rel_path);
	static void split_path(std::vector<std::string>& components, const std::string& rel_path);

	// False when a folder of the path cannot be had.
	bool get_parent_key_ref(FSRef& ref, const std::string& rel_path);
	FSRef get_registry_path();
	// False when the folder cannot be had (the name is taken by a file, or creation failed).
	bool create_directory(FSRef& result, FSRef parent, const std::string& name);
	// False when the file cannot be opened, an entry of it could not be read, or it is larger
	// than MAX_FILE_SIZE: the map keeps the entries before the damage (in a larger file, those
	// within its first MAX_FILE_SIZE bytes), and the file is not to be replaced.
	bool read_node_key_map(const FSRef& folder, NodeKeyMap& map);
	// An Err value.
	int write_node_key_map(const FSRef& folder, const NodeKeyMap& map);

private:
	RegistryKeyManager() = default;
	RegistryKeyManager(const RegistryKeyManager&) = delete;
	RegistryKeyManager& operator=(const RegistryKeyManager&) = delete;
};

}  // namespace sys
