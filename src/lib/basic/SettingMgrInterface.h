// Saves and loads a settings file: one configuration-key tree whose root section is handed to
// each registered client in turn.
#pragma once

#include "lib/basic/ConfKey.h"

#include <cstddef>
#include <string>
#include <vector>

namespace basic {

class SettingClientInterface {
public:
	virtual ~SettingClientInterface() = default;
	virtual int save_settings(ConfKeyMulti& root) = 0;
	virtual int load_settings(const ConfKeyMulti& root) = 0;
};

class SettingMgrInterface {
public:
	enum Err : int {
		Err_WRITE_TREE = -1015,
		Err_ROOT_KIND = -1016,
		Err_WRITE_STREAM = -1017,
		Err_WRITE_OPEN = -1018,
		Err_READ_STREAM = -1019,
		Err_READ_OPEN = -1020,
		Err_STILL_REGISTERED = -1021,
		Err_NOT_REGISTERED = -1022,
		Err_ALREADY_REGISTERED = -1023,
		// A parse failure is the parser's own code minus this offset.
		Err_PARSE_OFFSET = 1024
	};

	// The largest settings file read in; a larger one is refused before it is read. A file the
	// plug-in writes holds a few keys, a MIDI binding per parameter and one path (at most 4 KiB)
	// per bank file of the program-change folder: 16 MiB is room for some 4000 of those.
	static constexpr size_t MAX_FILE_SIZE = 16 * 1024 * 1024;

	virtual ~SettingMgrInterface() = default;

	int register_client(SettingClientInterface& client);
	int unregister_client(SettingClientInterface& client);
	int unregister_all_clients();
	long get_client_pos(SettingClientInterface& client) const;

	int save_settings(const std::string& path);
	int load_settings(const std::string& path);

	int save_file(const std::string& text, const std::string& path);
	int load_file(std::string& text, const std::string& path);

	// The call that makes the new file's and then its folder's contents durable (fsync), the
	// file door's (sys::set_sync_function). Tests replace it to watch or fail it; returns the
	// one it replaces.
	typedef int (*SyncFunction)(int fd);
	static SyncFunction set_sync_function(SyncFunction fn);

protected:
	virtual void do_load_settings_pre(const ConfKeyMulti& root, const std::string& path, int& err);
	virtual void do_load_settings_post(const ConfKeyMulti& root, const std::string& path, int& err);
	virtual void do_save_settings_pre(ConfKeyMulti& root, const std::string& path, int& err);
	virtual void do_save_settings_post(ConfKeyMulti& root, const std::string& path, int& err);

private:
	std::vector<SettingClientInterface*> _client_list;
};

}  // namespace basic
