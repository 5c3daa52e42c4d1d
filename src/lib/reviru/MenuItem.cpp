/*
 * Gives every menu item its identity: each constructor, copying included, draws a fresh id from
 * one shared counter, while assignment carries over everything else.
 */
#include "lib/reviru/MenuItem.h"

#include "lib/reviru/MenuListenerInterface.h"

namespace reviru {

MenuItem::MenuIdGenerator& MenuItem::MenuIdGenerator::get_instance()
{
	// Built on first use, so items constructed during static initialisation can already draw ids.
	static MenuIdGenerator instance;
	return instance;
}

int MenuItem::MenuIdGenerator::get_id()
{
	// fetch_add returns the value before the addition, hence the + 1. Relaxed order is enough, as
	// only the uniqueness of the number matters.
	return _last_id.fetch_add(1, std::memory_order_relaxed) + 1;
}

MenuItem::MenuItem()
: _id(MenuIdGenerator::get_instance().get_id())
{
}

MenuItem::MenuItem(const char* label, bool disabled_flag, bool checkable_flag, bool checked_flag)
: MenuNodeInterface(label)
, _id(MenuIdGenerator::get_instance().get_id())
, _disabled_flag(disabled_flag)
, _checkable_flag(checkable_flag)
, _checked_flag(checked_flag)
{
}

MenuItem::MenuItem(const MenuItem& other)
: MenuNodeInterface(other)
, _id(MenuIdGenerator::get_instance().get_id())
, _listener_ptr(other._listener_ptr)
, _disabled_flag(other._disabled_flag)
, _checkable_flag(other._checkable_flag)
, _checked_flag(other._checked_flag)
{
}

MenuItem& MenuItem::operator=(const MenuItem& other)
{
	MenuNodeInterface::operator=(other);
	_listener_ptr = other._listener_ptr;
	_disabled_flag = other._disabled_flag;
	_checkable_flag = other._checkable_flag;
	_checked_flag = other._checked_flag;
	return *this;
}

void MenuItem::set_listener(MenuListenerInterface& listener)
{
	listener.set_item(*this);
	_listener_ptr = &listener;
}

}  // namespace reviru
