// Menu Manager stand-in: the root menu and its item properties, a process-wide store of small
// records keyed by (creator, tag).
#pragma once

#include "platform/carboncore/MacTypes.h"

struct OpaqueMenuRef;
typedef OpaqueMenuRef* MenuRef;
typedef UInt16 MenuItemIndex;
typedef OSType PropertyCreator;
typedef OSType PropertyTag;

enum : OSStatus { errMenuPropertyNotFound = -5603 };

MenuRef AcquireRootMenu();
void ReleaseMenu(MenuRef menu);
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount bufferSize, ByteCount* actualSize, void* propertyBuffer);
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount propertySize, const void* propertyData);
OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag);
