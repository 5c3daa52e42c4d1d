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

class ResourceManager
{
public:
	typedef std::vector<quarnel::archi::UByte> Buffer;
	typedef std::map<std::string, Buffer> ResourceMap;

	enum ResourceMethod : int32_t {
		ResourceMethod_RSRC = 1,
		ResourceMethod_BUNDLE,
		ResourceMethod_BUNDLE_INDIVIDUAL_FILES,
		ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES
	};

	static ResourceManager& use_instance();
	virtual ~ResourceManager() = default;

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

	void load_resource(ResourceMap& map, const std::string& type);
	void read_resource(Buffer& buf, const std::string& type);
	void read_bundle_file(Buffer& buf, const std::string& type);

	std::map<std::string, ResourceMap> _maps_by_type;
	std::list<Buffer> _loaded_files;
	// Method 3: one buffer per type and name, so a repeated request costs no memory.
	std::map<std::pair<std::string, std::string>, Buffer*> _loaded_index;
	int32_t _method = 0;
};

// The resource's first byte; the size is not returned. Exceptions of the manager pass on.
void* get_resource(const char* type, const char* name);

}  // namespace sys
