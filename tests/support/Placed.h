// A control put into a group for the length of a scope.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/CtrlGroupItem.h"

namespace testsupport {

// Puts a control into a group at pos with the box (0, 0, size), and takes it out again at the
// end of the scope (declare it after the control).
class Placed {
public:
	Placed(reviru::CtrlGroupItem& group, reviru::ControlInterface& control, reviru::Coord2D pos,
	       reviru::Coord2D size)
	: _group(group)
	, _control(control)
	{
		control.set_box(reviru::Rect(0, 0, size.x, size.y));
		control.set_rel_coord(pos);
		group.push_back(control);
		group.refresh_coord(group.get_coord());
	}
	~Placed()
	{
		if (_placed_flag) {
			_group.erase(_control);
		}
	}
	// Takes the control out now.
	void erase()
	{
		if (_placed_flag) {
			_group.erase(_control);
			_placed_flag = false;
		}
	}
	Placed(const Placed&) = delete;
	Placed& operator=(const Placed&) = delete;

private:
	reviru::CtrlGroupItem& _group;
	reviru::ControlInterface& _control;
	bool _placed_flag = true;
};

}  // namespace testsupport
