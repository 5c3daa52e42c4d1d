/*
 * Keeps an ordered list of children with extents and derives the rest from it: the children's
 * origins, the split's own area and the range of children a down message visits. Edits lay the
 * children out again through refresh_child_coord(). Showing, hiding and message delivery run code
 * of the children, which may edit the same list, so the methods check their index again or stop
 * after such a call.
 */
#include "lib/reviru/SPTreeSplit.h"

#include "lib/reviru/Messages.h"

#include <cassert>
#include <cstdint>

namespace reviru {

void SPTreeSplit::show_node(SPTreeNodeInterface& node, bool flag)
{
	ShowObject msg(MessageDown::BROADCAST, flag);
	node.send_message(msg);
}

int SPTreeSplit::push_back(SPTreeNodeInterface& node, int extent)
{
	return insert(node, extent, get_nbr_subdivs());
}

int SPTreeSplit::insert(SPTreeNodeInterface& node, int extent, int index)
{
	assert(index >= 0 && index <= get_nbr_subdivs());
	if (index < 0 || index > get_nbr_subdivs()) {
		return get_nbr_subdivs();
	}
	// The father comes first, so that an up message the child sends while it is laid out or shown
	// can climb.
	node.set_father(this);
	SPTreeSubdiv subdiv;
	subdiv.node_ptr = &node;
	subdiv.extent = extent;
	_subdiv_arr.insert(_subdiv_arr.begin() + index, subdiv);
	refresh_child_coord();
	show_node(node, is_shown());
	_changed_flag = true;
	return get_nbr_subdivs();
}

int SPTreeSplit::erase(int index)
{
	assert(index >= 0 && index < get_nbr_subdivs());
	if (index < 0 || index >= get_nbr_subdivs()) {
		return -1;
	}
	// Refers to the node itself, not to the list entry, so it stays usable if the list changes
	// during hiding.
	SPTreeNodeInterface& node = *_subdiv_arr[size_t(index)].node_ptr;
	show_node(node, false);
	// Hiding runs code of the child's subtree, which may have edited this list: remove the
	// child where it now is.
	if (index < get_nbr_subdivs() && _subdiv_arr[size_t(index)].node_ptr == &node) {
		_subdiv_arr.erase(_subdiv_arr.begin() + index);
	} else {
		for (size_t pos = 0; pos < _subdiv_arr.size(); ++pos) {
			if (_subdiv_arr[pos].node_ptr == &node) {
				_subdiv_arr.erase(_subdiv_arr.begin() + long(pos));
				break;
			}
		}
	}
	refresh_child_coord();
	_changed_flag = true;
	return 0;
}

int SPTreeSplit::change(SPTreeNodeInterface& node, int extent, int index)
{
	assert(index >= 0 && index < get_nbr_subdivs());
	if (index < 0 || index >= get_nbr_subdivs()) {
		return -1;
	}
	SPTreeNodeInterface& old_node = *_subdiv_arr[size_t(index)].node_ptr;
	// Hidden while its father is still set, so that up messages from its subtree get through; only
	// then is it cut off.
	show_node(old_node, false);
	old_node.set_father(nullptr);
	node.set_father(this);
	// Hiding the old child may have shortened the list, so the index is checked again.
	if (index < get_nbr_subdivs()) {
		_subdiv_arr[size_t(index)].node_ptr = &node;
		_subdiv_arr[size_t(index)].extent = extent;
	}
	refresh_child_coord();
	show_node(node, is_shown());
	return 0;
}

int SPTreeSplit::get_total_offset_to(int n) const
{
	int64_t sum = 0;
	for (int i = 0; i < n && i < get_nbr_subdivs(); ++i) {
		sum += _subdiv_arr[size_t(i)].extent;
	}
	return int(sum);
}

int SPTreeSplit::get_subdiv_index_by_coord(const Coord2D& point) const
{
	const int nbr = get_nbr_subdivs();
	const int64_t pos = is_along_x() ? point.x : point.y;
	int64_t limit = is_along_x() ? get_coord().x : get_coord().y;
	// With extents 100, 50 and 30 from origin 0, position 99 gives child 0 and position 100 gives
	// child 1, as a limit must lie beyond the position. The last child needs no test, and an empty
	// list falls through to -1.
	for (int i = 0; i < nbr - 1; ++i) {
		limit += _subdiv_arr[size_t(i)].extent;
		if (limit > pos) {
			return i;
		}
	}
	return nbr - 1;
}

void SPTreeSplit::refresh_coord(const Coord2D& coord)
{
	SPTreeNodeInterface::refresh_coord(coord);
	Coord2D p = coord;
	for (size_t i = 0; i < _subdiv_arr.size(); ++i) {
		_subdiv_arr[i].node_ptr->refresh_coord(p);
		if (is_along_x()) {
			p.x = Coord2D::wrap_add(p.x, _subdiv_arr[i].extent);
		} else {
			p.y = Coord2D::wrap_add(p.y, _subdiv_arr[i].extent);
		}
	}
	// Only the far side along the split follows from the extents; the other is kept from the
	// earlier area. prev refers to the member being replaced, but the new Rect is complete before
	// set_area assigns it.
	const Rect& prev = get_area();
	if (is_along_x()) {
		set_area(Rect(coord.x, coord.y, p.x, prev.y2));
	} else {
		set_area(Rect(coord.x, coord.y, prev.x2, p.y));
	}
}

int SPTreeSplit::do_send_message(MessageInterface& msg)
{
	auto* down_ptr = dynamic_cast<MessageDown*>(&msg);
	if (down_ptr == nullptr || _subdiv_arr.empty()) {
		return 0;
	}
	const Rect& dest = down_ptr->get_dest_rect();
	const int first = get_subdiv_index_by_coord(dest.get_top_left());
	const int last = get_subdiv_index_by_coord(dest.get_bottom_right());
	_changed_flag = false;
	for (int i = first; i <= last; ++i) {
		_subdiv_arr[size_t(i)].node_ptr->send_message(msg);
		// The child's handler edited the list, so the indices may no longer fit; the children
		// after it do not get this message.
		if (_changed_flag) {
			break;
		}
	}
	return 0;
}

}  // namespace reviru
