// Read-only access to the resources shipped inside the plug-in package. The bytes handed out
// stay valid until the process ends; callers read them in place and never free them.
#pragma once

#include "lib/quarnel/archi/def.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace sys {

class ResourceManager {
public:
	typedef std::vector<quarnel::archi::UByte> Buffer;
	typedef std::map<std::string, Buffer> ResourceMap;
	// A file read whole, in the store of its manager.
	struct LoadedFile {
		quarnel::archi::UByte* _data = nullptr;
		size_t _size = 0;
	};

	enum ResourceMethod : int32_t {
		ResourceMethod_RSRC = 1,
		ResourceMethod_BUNDLE,
		ResourceMethod_BUNDLE_INDIVIDUAL_FILES,
		ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES
	};

	static ResourceManager& use_instance();
	virtual ~ResourceManager();

	void set_resource_method(ResourceMethod m);
	// Throws std::runtime_error when the resource cannot be had.
	void get_resource(void*& data, int32_t& size, const std::string& type, const std::string& name);
	ResourceMap* use_bundle_shared_rsrc_map();
	static void apic_little_to_big_endian(Buffer& apic);

	// Empties the stores and the method, as at creation. Only for tests: bytes handed out
	// before become invalid.
	void reset_for_tests();

private:
	ResourceManager() = default;
	ResourceManager(const ResourceManager&) = delete;
	ResourceManager& operator=(const ResourceManager&) = delete;

	// Method 3's files, packed into large blocks (on huge pages where the system offers them):
	// the editor reads some 1450 pictures, most of a few KiB, and fresh memory taken page by
	// page costs several times the reading itself.
	class FileStore {
	public:
		FileStore() = default;
		~FileStore() { clear(); }
		FileStore(const FileStore&) = delete;
		FileStore& operator=(const FileStore&) = delete;
		// Room for len bytes (len > 0), 16-byte aligned, uninitialised. Throws std::bad_alloc.
		quarnel::archi::UByte* take(size_t len);
		// Gives the room of the last take back (its file could not be read).
		void give_back(quarnel::archi::UByte* ptr);
		void clear();
	private:
		struct Block {
			void* _base;
			size_t _size;
		};
		std::vector<Block> _block_arr;
		quarnel::archi::UByte* _cur_base = nullptr;  // the block of the free room
		quarnel::archi::UByte* _free_ptr = nullptr;
		size_t _free_len = 0;
	};

	void load_resource(ResourceMap& map, const std::string& type);
	void read_file_to_store(LoadedFile& file, int fd, const std::string& path, const std::string& ftell_text);
	int open_file_path(std::string& path, const std::string& folder, const std::string& name, const std::string& ext);
	void close_folder();
	void read_resource(Buffer& buf, const std::string& type);
	void read_bundle_file(Buffer& buf, const std::string& type);

	std::map<std::string, ResourceMap> _maps_by_type;
	FileStore _store;
	std::list<LoadedFile> _loaded_files;
	// Method 3: one buffer per type and name, so a repeated request costs no memory.
	std::map<std::pair<std::string, std::string>, const LoadedFile*> _loaded_index;
	int32_t _method = 0;
	// The last resource folder opened (-1: none) and its path: the files in it are opened by
	// their names, without a walk of the whole path for each.
	int _folder_fd = -1;
	std::string _folder_path;
};

// The resource's first byte; the size is not returned. Exceptions of the manager pass on.
void* get_resource(const char* type, const char* name);

}  // namespace sys
