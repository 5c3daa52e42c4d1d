// A group of controls and child groups, all sharing the group's origin. Mouse messages go to
// the top-most control under the pointer first (the last added), and to the child groups only
// when no control of the group took them; every other down message goes bottom up: child
// groups first, then the controls, each list in the order it was built. So a group's controls
// draw over its child groups, and a click reaches what is drawn on top.
// Neither the controls nor the child groups are owned: erase them before destroying them.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/SPTreeNodeInterface.h"

#include <vector>

namespace reviru {

class CtrlGroupItem : public CtrlGroupNodeInterface {
public:
	CtrlGroupItem() = default;
	~CtrlGroupItem() override = default;

	// The control is shown or hidden like the group. Its coordinate is set by the next
	// refresh_coord of the tree (or its own set_rel_coord while shown).
	// Returns the new number of controls.
	int push_back(ControlInterface& control);
	// The control is hidden, then leaves the group. 0, or -1 when absent.
	int erase(int index);
	int erase(const ControlInterface& control);
	// Returns the new number of child groups. The group's coordinate is not refreshed.
	int push_back(CtrlGroupItem& group);
	// The group is hidden and removed (its father is left as it was). 0, or -1 when absent.
	int erase(const CtrlGroupItem& group);

	int get_nbr_controls() const { return int(_control_arr.size()); }
	int get_nbr_groups() const { return int(_group_arr.size()); }
	ControlInterface& use_control(int index) const { return *_control_arr[size_t(index)]; }
	CtrlGroupItem& use_group(int index) const { return *_group_arr[size_t(index)]; }

	// While shown: refresh_display of every control, then invalidate of every child group.
	void invalidate();

	void refresh_coord(const Coord2D& coord) override;

protected:
	int do_send_message(MessageInterface& msg) override;

private:
	typedef std::vector<ControlInterface*> ControlArray;
	typedef std::vector<CtrlGroupItem*> GroupArray;

	bool is_for_control(const ControlInterface& control, const Rect& dest) const;
	int offer_to_control(ControlInterface& control, MessageInterface& msg, const Rect& dest);
	int send_top_down(MessageInterface& msg, const Rect& dest);
	int send_bottom_up(MessageInterface& msg, const Rect& dest);
	int erase_control_at(int index);

	GroupArray _group_arr;
	ControlArray _control_arr;
	// Set by every edit of the list; a walk over the list stops when it finds it set.
	bool _controls_changed_flag = false;
	bool _groups_changed_flag = false;
};

}  // namespace reviru
