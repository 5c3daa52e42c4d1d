#include "platform/windows/Menus.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

struct OpaqueMenuRef {
	std::atomic<int> refs{0};
	std::mutex lock;
	std::map<std::tuple<MenuItemIndex, OSType, OSType>, std::vector<unsigned char>> props;
};

namespace {

OpaqueMenuRef& root()
{
	// Never destroyed: modules reach it from their own exit-time destructors.
	static OpaqueMenuRef* m = new OpaqueMenuRef;
	return *m;
}

}  // namespace

MenuRef AcquireRootMenu()
{
	OpaqueMenuRef& m = root();
	m.refs.fetch_add(1);
	return &m;
}

void ReleaseMenu(MenuRef menu)
{
	if (menu != nullptr) menu->refs.fetch_sub(1);
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount bufferSize, ByteCount* actualSize, void* propertyBuffer)
{
	if (menu == nullptr) return paramErr;
	std::lock_guard<std::mutex> g(menu->lock);
	auto it = menu->props.find(std::make_tuple(item, creator, tag));
	if (it == menu->props.end()) return errMenuPropertyNotFound;
	if (actualSize != nullptr) *actualSize = it->second.size();
	if (propertyBuffer != nullptr) {
		if (bufferSize < it->second.size()) return paramErr;
		std::memcpy(propertyBuffer, it->second.data(), it->second.size());
	}
	return noErr;
}

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount propertySize, const void* propertyData)
{
	if (menu == nullptr || (propertyData == nullptr && propertySize > 0)) return paramErr;
	std::lock_guard<std::mutex> g(menu->lock);
	const auto* p = static_cast<const unsigned char*>(propertyData);
	menu->props[std::make_tuple(item, creator, tag)].assign(p, p + propertySize);
	return noErr;
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag)
{
	if (menu == nullptr) return paramErr;
	std::lock_guard<std::mutex> g(menu->lock);
	return menu->props.erase(std::make_tuple(item, creator, tag)) ? OSStatus(noErr) : OSStatus(errMenuPropertyNotFound);
}
