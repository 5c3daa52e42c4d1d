// A map from names to object addresses shared by every module of the process that is built with
// this library, with a count of the modules using it. The map's address and the count live in a
// record stored as a root-menu item property, which every module reaches.
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <cstdint>
#include <map>
#include <string>

namespace sys {

class SharedResourceManager {
public:
	typedef std::map<std::string, void*> KeyPtrMap;

	struct PtrRefCount {
		void* _ptr;
		int32_t _ref_count;
	};

	static SharedResourceManager& use_instance();

	SharedResourceManager();
	virtual ~SharedResourceManager();

	KeyPtrMap* use_key_ptr_map();

	template <class T>
	T* get(const std::string& name)
	{
		KeyPtrMap* m = use_key_ptr_map();
		auto it = m->find(name);
		return it == m->end() ? nullptr : static_cast<T*>(it->second);
	}

	void get_ptr_ref_count(PtrRefCount& prc);
	void set_ptr_ref_count(const PtrRefCount& prc);
	void* get_ptr();
	int get_ref_count();
	void set_ptr(void* p);
	void set_ref_count(int n);

	static OSType _company_fcc_id;
	static OSType _random_fcc_id;

private:
	SharedResourceManager(const SharedResourceManager&) = delete;
	SharedResourceManager& operator=(const SharedResourceManager&) = delete;

	KeyPtrMap* _key_ptr_map;
	bool _counted;  // this instance added itself to the shared count
};

}  // namespace sys
