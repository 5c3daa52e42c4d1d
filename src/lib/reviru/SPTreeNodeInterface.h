// A node of the window's layout trees. Every node has an origin in window coordinates, an
// area, a shown flag and a father. Up messages climb from father to father to the window;
// down messages go through the node's own routing (do_send_message). Nodes derive from this
// class virtually, so that a node can be both a split and the root of a control tree.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/reviru/Rect.h"

#include <cstdint>

namespace reviru {

class SPTreeNodeInterface : public MessageHandlerInterface {
public:
	SPTreeNodeInterface() = default;
	~SPTreeNodeInterface() override = default;
	SPTreeNodeInterface(const SPTreeNodeInterface&) = delete;
	SPTreeNodeInterface& operator=(const SPTreeNodeInterface&) = delete;

	// Up messages go to the father (-1 without one); a ShowObject sets the shown flag before
	// the node routes it on; every other message goes to do_send_message.
	int send_message(MessageInterface& msg) override;
	// Stores the origin; nodes with children lay them out again from it.
	virtual void refresh_coord(const Coord2D& coord);
	virtual void do_set_show_flag() {}

	const Coord2D& get_coord() const { return _coord; }
	const Rect& get_area() const { return _area; }
	void set_area(const Rect& area) { _area = area; }
	MessageHandlerInterface* get_father() const { return _father_ptr; }
	void set_father(MessageHandlerInterface* father_ptr) { _father_ptr = father_ptr; }
	bool is_shown() const { return _shown_flag; }
	// Stores the flag only; the tree learns it through ShowObject messages.
	void set_show_flag(bool flag) { _shown_flag = flag; }
	// Lays the children out again from the node's own origin.
	void refresh_child_coord() { refresh_coord(_coord); }
	// Asks the window to redraw the node's area.
	void invalidate_all();

protected:
	virtual int do_send_message(MessageInterface& msg);

private:
	Coord2D _coord{INT32_MIN, INT32_MIN};
	MessageHandlerInterface* _father_ptr = nullptr;
	bool _shown_flag = false;
	Rect _area{-536870912, -536870912, 536870911, 536870911};
};

// The kind of node that may root a window's control tree.
class CtrlGroupNodeInterface : public virtual SPTreeNodeInterface {
};

// The kind of node that may root a window's background tree.
class BackgroundNodeInterface : public virtual SPTreeNodeInterface {
};

}  // namespace reviru
