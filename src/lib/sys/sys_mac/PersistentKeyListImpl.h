/*
 * Holds the key path of a PersistentKeyList as given; RegistryKeyManager checks it at each get or
 * set.
 */
#pragma once

#include <string>

namespace sys {

class PersistentKeyListImpl {
public:
	explicit PersistentKeyListImpl(const std::string& key_path)
	: _key_path(key_path)
	{}
	virtual ~PersistentKeyListImpl() = default;

	const std::string& get_key_path() const { return _key_path; }

private:
	std::string _key_path;
};

}  // namespace sys
