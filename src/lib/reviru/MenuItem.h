// A choosable menu entry: its flags, a process-unique id that the pop-up reports back, and the
// listener that runs when it is chosen (not owned).
#pragma once

#include "lib/reviru/MenuNodeInterface.h"

#include <atomic>

namespace reviru {

class MenuListenerInterface;

class MenuItem : public MenuNodeInterface {
public:
	// Process-wide source of item ids: the first id is 1, ids are never reused.
	class MenuIdGenerator {
	public:
		virtual ~MenuIdGenerator() = default;

		static MenuIdGenerator& get_instance();
		int get_id();

	private:
		MenuIdGenerator() = default;

		// The last id handed out.
		std::atomic<int> _last_id{0};
	};

	// Empty label, enabled, checkable, unchecked, no listener.
	MenuItem();
	MenuItem(const char* label, bool disabled_flag, bool checkable_flag, bool checked_flag);
	// A copy is another item: it takes a new id. The listener is shared, and still tells
	// the original item as its own.
	MenuItem(const MenuItem& other);
	// Label, visibility, listener and flags; the item keeps its own id.
	MenuItem& operator=(const MenuItem& other);
	~MenuItem() override = default;

	int get_id() const { return _id; }

	void disable(bool flag) { _disabled_flag = flag; }
	bool is_disable() const { return _disabled_flag; }
	// Stored only: the pop-up draws a check mark from the checked flag alone.
	void set_checkable(bool flag) { _checkable_flag = flag; }
	bool is_checkable() const { return _checkable_flag; }
	void set_check(bool flag) { _checked_flag = flag; }
	bool is_checked() const { return _checked_flag; }

	// Tells the listener its item, then keeps it.
	void set_listener(MenuListenerInterface& listener);
	MenuListenerInterface* use_listener() const { return _listener_ptr; }

private:
	const int _id;
	MenuListenerInterface* _listener_ptr = nullptr;
	bool _disabled_flag = false;
	bool _checkable_flag = true;
	bool _checked_flag = false;
};

}  // namespace reviru
