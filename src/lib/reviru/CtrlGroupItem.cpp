/*
 * Routes down messages through a tree of groups while letting handlers edit the lists being
 * walked. do_send_message picks a walk by message kind; the walk filters controls through
 * is_for_control but hands the message to child groups untested, since each filters its own
 * controls. The first non-zero answer ends the routing. Adding and erasing send a ShowObject to
 * the member, whose code may edit the lists again. The changed flags tie this together: a walk
 * clears its flag, calls out, and stops once the flag is set, because its index may no longer fit.
 */
#include "lib/reviru/CtrlGroupItem.h"

#include "lib/reviru/Messages.h"

#include <algorithm>

namespace reviru {

// Membership is complete before the ShowObject goes out, so a handler that looks at the group
// finds the control listed. The count is read last and includes edits made by that handler.
int CtrlGroupItem::push_back(ControlInterface& control)
{
	control.set_group(*this);
	_control_arr.push_back(&control);
	_controls_changed_flag = true;
	ShowObject msg(MessageDown::BROADCAST, is_shown());
	control.send_message(msg);
	return get_nbr_controls();
}

int CtrlGroupItem::erase(int index)
{
	if (index < 0 || index >= get_nbr_controls()) {
		return -1;
	}
	return erase_control_at(index);
}

// Matches by address: only the very object that was added is found, and of duplicates only the
// first entry.
int CtrlGroupItem::erase(const ControlInterface& control)
{
	const auto it = std::find(_control_arr.begin(), _control_arr.end(), &control);
	if (it == _control_arr.end()) {
		return -1;
	}
	return erase_control_at(int(it - _control_arr.begin()));
}

int CtrlGroupItem::erase_control_at(int index)
{
	// Refers to the control, not to the list slot, so it stays usable when the handler makes the
	// vector shift or reallocate.
	ControlInterface& control = *_control_arr[size_t(index)];
	ShowObject msg(MessageDown::BROADCAST, false);
	control.send_message(msg);
	// Leaving the group clears the control's timers through it.
	control.remove_from_group();
	// Hiding runs the control's own code, which may have edited the list.
	if (index < get_nbr_controls() && _control_arr[size_t(index)] == &control) {
		_control_arr.erase(_control_arr.begin() + index);
	} else {
		// With A, B, C and index 1, if hiding B erases A, slot 1 now holds C and B is found at 0.
		// When B is already gone, nothing more is removed.
		const auto it = std::find(_control_arr.begin(), _control_arr.end(), &control);
		if (it != _control_arr.end()) {
			_control_arr.erase(it);
		}
	}
	_controls_changed_flag = true;
	return 0;
}

int CtrlGroupItem::push_back(CtrlGroupItem& group)
{
	_group_arr.push_back(&group);
	_groups_changed_flag = true;
	group.set_father(this);
	ShowObject msg(MessageDown::BROADCAST, is_shown());
	group.send_message(msg);
	return get_nbr_groups();
}

int CtrlGroupItem::erase(const CtrlGroupItem& group)
{
	if (std::find(_group_arr.begin(), _group_arr.end(), &group) == _group_arr.end()) {
		return -1;
	}
	CtrlGroupItem& g = const_cast<CtrlGroupItem&>(group);
	ShowObject msg(MessageDown::BROADCAST, false);
	g.send_message(msg);
	// Searched again because hiding may have moved or removed the entry, which would invalidate an
	// iterator kept from the first search.
	const auto it = std::find(_group_arr.begin(), _group_arr.end(), &group);
	if (it != _group_arr.end()) {
		_group_arr.erase(it);
	}
	_groups_changed_flag = true;
	refresh_child_coord();
	return 0;
}

void CtrlGroupItem::invalidate()
{
	if (!is_shown()) {
		return;
	}
	// An edit during a refresh ends this walk only; the child groups below are still invalidated.
	_controls_changed_flag = false;
	for (size_t i = 0; i < _control_arr.size(); ++i) {
		_control_arr[i]->refresh_display();
		if (_controls_changed_flag) {
			break;
		}
	}
	_groups_changed_flag = false;
	for (size_t i = 0; i < _group_arr.size(); ++i) {
		_group_arr[i]->invalidate();
		if (_groups_changed_flag) {
			break;
		}
	}
}

void CtrlGroupItem::refresh_coord(const Coord2D& coord)
{
	SPTreeNodeInterface::refresh_coord(coord);
	for (CtrlGroupItem* group_ptr : _group_arr) {
		group_ptr->refresh_coord(coord);
	}
	for (ControlInterface* control_ptr : _control_arr) {
		// For a group at (100, 50), a control at relative (10, 5) lands on (110, 55), while child
		// groups get (100, 50) itself.
		control_ptr->refresh_coord(coord + control_ptr->get_rel_coord());
	}
}

// A point destination (a mouse position) asks the control's hit test; any other destination
// must overlap the control's box.
bool CtrlGroupItem::is_for_control(const ControlInterface& control, const Rect& dest) const
{
	if (dest.is_point()) {
		return control.check_point(dest.get_top_left());
	}
	return (control.get_box() + (get_coord() + control.get_rel_coord())).overlaps(dest);
}

int CtrlGroupItem::do_send_message(MessageInterface& msg)
{
	auto* down_ptr = dynamic_cast<MessageDown*>(&msg);
	if (down_ptr == nullptr) {
		return 0;
	}
	const Rect dest = down_ptr->get_dest_rect();
	if (dynamic_cast<MouseMessage*>(&msg) != nullptr) {
		return send_top_down(msg, dest);
	}
	return send_bottom_up(msg, dest);
}

int CtrlGroupItem::send_top_down(MessageInterface& msg, const Rect& dest)
{
	int ret = 0;
	_controls_changed_flag = false;
	// Counts down with i - 1 as the index, so the unsigned i never goes below 0 and an empty list
	// is skipped.
	for (size_t i = _control_arr.size(); i > 0; --i) {
		ControlInterface& control = *_control_arr[i - 1];
		if (is_for_control(control, dest)) {
			ret = control.send_message(msg);
			if (ret != 0 || _controls_changed_flag) {
				break;
			}
		}
	}
	if (ret != 0) {
		return ret;
	}
	// Also reached when an edit stopped the control walk with ret still 0: the child groups then
	// get their turn.
	_groups_changed_flag = false;
	for (size_t i = _group_arr.size(); i > 0; --i) {
		ret = _group_arr[i - 1]->send_message(msg);
		if (ret != 0 || _groups_changed_flag) {
			break;
		}
	}
	return ret;
}

int CtrlGroupItem::send_bottom_up(MessageInterface& msg, const Rect& dest)
{
	int ret = 0;
	_groups_changed_flag = false;
	for (size_t i = 0; i < _group_arr.size(); ++i) {
		ret = _group_arr[i]->send_message(msg);
		if (ret != 0 || _groups_changed_flag) {
			break;
		}
	}
	if (ret != 0) {
		return ret;
	}
	_controls_changed_flag = false;
	for (size_t i = 0; i < _control_arr.size(); ++i) {
		ControlInterface& control = *_control_arr[i];
		if (is_for_control(control, dest)) {
			ret = control.send_message(msg);
			if (ret != 0 || _controls_changed_flag) {
				break;
			}
		}
	}
	return ret;
}

}  // namespace reviru
