// Per-user preference keys under one key path: string values by key name.
#pragma once

#include <memory>
#include <string>

namespace sys {

class PersistentKeyListImpl;

class PersistentKeyList {
public:
	// The flag is accepted for compatibility and has no effect.
	explicit PersistentKeyList(const std::string& key_path, bool flag = false);
	~PersistentKeyList();

	// 0 and value set when the key exists, -1 when it does not; other negative codes on
	// failure (see RegistryKeyManager).
	int get_key(const std::string& name, std::string& value);
	// 0 when stored, a negative code when not.
	int set_key(const std::string& name, const std::string& value);

private:
	std::shared_ptr<PersistentKeyListImpl> _impl;
};

}  // namespace sys
