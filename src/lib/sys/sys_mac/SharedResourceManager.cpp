/*
 * Shares one map of names to addresses through a record, a pointer plus a count, held as a
 * property of the root menu. The first request for the map reads the record: a pointer found there
 * is adopted and the count raised, otherwise a new map is made and published with a count of 1.
 * The destructor lowers the count, and the instance that brings it to 0 deletes the map.
 */
#include "lib/sys/sys_mac/SharedResourceManager.h"

#include "lib/quarnel/odbg/Log.h"
#include "platform/windows/Menus.h"

#include <cstring>
#include <ctime>

namespace sys {

OSType SharedResourceManager::_company_fcc_id = make_fcc("Kzwt");
OSType SharedResourceManager::_random_fcc_id = 0;

SharedResourceManager& SharedResourceManager::use_instance()
{
	static SharedResourceManager instance;
	return instance;
}

SharedResourceManager::SharedResourceManager()
: _key_ptr_map(nullptr)
, _counted(false)
{
	_random_fcc_id = OSType(std::time(nullptr));
}

SharedResourceManager::~SharedResourceManager()
{
	QLOG_INFO("SharedResourceManager::dtor");
	// Only an instance that counted itself may take itself off the count.
	if (!_counted) return;
	const int count = get_ref_count() - 1;
	set_ref_count(count);
	QLOG_INFO("SharedResourceManager::dtor new ref count is %1%", count);
	if (count == 0) {
		// Frees the map alone; the objects its values point to are left as they are.
		delete _key_ptr_map;
		_key_ptr_map = nullptr;
		// The record must drop the address too, or a later instance would adopt a deleted map.
		set_ptr(nullptr);
	}
}

SharedResourceManager::KeyPtrMap* SharedResourceManager::use_key_ptr_map()
{
	// Later calls end here, so an instance raises the count once however often it asks.
	if (_key_ptr_map != nullptr) return _key_ptr_map;
	_key_ptr_map = static_cast<KeyPtrMap*>(get_ptr());
	if (_key_ptr_map != nullptr) {
		QLOG_INFO("SharedResourceManager::use_key_ptr_map found %1%", static_cast<const void*>(_key_ptr_map));
		const int count = get_ref_count() + 1;
		QLOG_INFO("SharedResourceManager::use_key_ptr_map new ref count is %1%", count);
		set_ref_count(count);
	} else {
		QLOG_INFO("SharedResourceManager::use_key_ptr_map create new shared rsrc");
		_key_ptr_map = new KeyPtrMap;
		set_ptr(_key_ptr_map);
		set_ref_count(1);
	}
	_counted = true;
	return _key_ptr_map;
}

void SharedResourceManager::get_ptr_ref_count(PtrRefCount& prc)
{
	// Zeroed first so that a property not yet set reads as a null pointer and a count of 0.
	std::memset(&prc, 0, sizeof(prc));
	MenuRef menu = AcquireRootMenu();
	GetMenuItemProperty(menu, 0, _company_fcc_id, _random_fcc_id, sizeof(prc), nullptr, &prc);
	ReleaseMenu(menu);
}

void SharedResourceManager::set_ptr_ref_count(const PtrRefCount& prc)
{
	MenuRef menu = AcquireRootMenu();
	SetMenuItemProperty(menu, 0, _company_fcc_id, _random_fcc_id, sizeof(prc), &prc);
	ReleaseMenu(menu);
}

void* SharedResourceManager::get_ptr()
{
	PtrRefCount prc;
	get_ptr_ref_count(prc);
	return prc._ptr;
}

int SharedResourceManager::get_ref_count()
{
	PtrRefCount prc;
	get_ptr_ref_count(prc);
	return prc._ref_count;
}

void SharedResourceManager::set_ptr(void* p)
{
	PtrRefCount prc;
	get_ptr_ref_count(prc);
	prc._ptr = p;
	set_ptr_ref_count(prc);
}

void SharedResourceManager::set_ref_count(int n)
{
	PtrRefCount prc;
	get_ptr_ref_count(prc);
	prc._ref_count = n;
	set_ptr_ref_count(prc);
}

}  // namespace sys
