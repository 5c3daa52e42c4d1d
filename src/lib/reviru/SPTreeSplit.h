// Lays its children out one after another along one axis, each with its own extent in
// pixels, and passes a down message only to the children whose stripes its destination
// spans. The children are not owned.
#pragma once

#include "lib/reviru/SPTreeNodeInterface.h"

#include <vector>

namespace reviru {

class SPTreeSplit : public virtual SPTreeNodeInterface {
public:
	// 0 stacks the children along y, top to bottom; any other value along x, left to right.
	typedef int Type;

	class SPTreeSubdiv {
	public:
		SPTreeNodeInterface* node_ptr = nullptr;
		int extent = 0;
	};

	// Type -1: along x.
	SPTreeSplit() = default;
	explicit SPTreeSplit(Type type)
	: _type(type)
	{}
	~SPTreeSplit() override = default;

	Type get_type() const { return _type; }
	void set_type(Type type) { _type = type; }

	// Each edit lays the children out again. An added child gets this split as its father and
	// this split's shown flag; a removed one is hidden (its father is left as it was).
	// Returns the new number of children.
	int push_back(SPTreeNodeInterface& node, int extent);
	// Before position index, 0 to the count.
	int insert(SPTreeNodeInterface& node, int extent, int index);
	// Returns 0; an index outside the list changes nothing and returns -1.
	int erase(int index);
	// Replaces the child at index; the old one is hidden and loses its father.
	int change(SPTreeNodeInterface& node, int extent, int index);

	int get_nbr_subdivs() const { return int(_subdiv_arr.size()); }
	// Sum of the extents of the first n children; 0 when n < 1.
	int get_total_offset_to(int n) const;
	// The child whose stripe holds the point along the split axis: 0 for a point before the
	// first stripe, the last child for one beyond the last, -1 without children.
	int get_subdiv_index_by_coord(const Coord2D& point) const;

	void refresh_coord(const Coord2D& coord) override;

protected:
	int do_send_message(MessageInterface& msg) override;

private:
	bool is_along_x() const { return _type != 0; }
	void show_node(SPTreeNodeInterface& node, bool flag);

	Type _type = -1;
	std::vector<SPTreeSubdiv> _subdiv_arr;
	// Set by every edit of the list; a walk over the children stops when it finds it set.
	bool _changed_flag = false;
};

}  // namespace reviru
