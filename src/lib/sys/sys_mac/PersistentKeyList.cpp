/*
 * Forwards each get and set to the single RegistryKeyManager, under the key path held by the Impl
 * object, and keeps no values itself.
 */
#include "lib/sys/PersistentKeyList.h"

#include "lib/sys/sys_mac/PersistentKeyListImpl.h"
#include "lib/sys/sys_mac/RegistryKeyManager.h"

namespace sys {

PersistentKeyList::PersistentKeyList(const std::string& key_path, bool)
: _impl(std::make_shared<PersistentKeyListImpl>(key_path))
{
}

PersistentKeyList::~PersistentKeyList() = default;

// An invalid key path throws here, while set_key returns an error code for it.
int PersistentKeyList::get_key(const std::string& name, std::string& value)
{
	return RegistryKeyManager::use_instance().get_key(_impl->get_key_path(), name, value);
}

int PersistentKeyList::set_key(const std::string& name, const std::string& value)
{
	return RegistryKeyManager::use_instance().set_key(_impl->get_key_path(), name, value);
}

}  // namespace sys
