// Linked editing of the three split frequencies: a split moved with the right button (or
// Command and the left button) moves the two others, to the same value or, with Shift, by the
// same step within the range their offsets allow. Control has no effect here. The display
// sorts the splits; nothing is reordered here. Linking follows the same gesture rule as
// RcMgr: a live gesture on this control, user changes only.
#pragma once

#include "effect/gui/RcMgr.h"

class RcMgrFreqSplit : public reviru::MiscMgrInterface {
public:
	enum { FIRST_SPLIT_PARAM = 13,
		   NBR_SPLITS = 3,
		   NBR_LINKED = 2 };

	RcMgrFreqSplit() = default;
	RcMgrFreqSplit(const RcMgrFreqSplit&) = delete;
	RcMgrFreqSplit& operator=(const RcMgrFreqSplit&) = delete;

	// split: 0 to 2, this control's split.
	void init(int split);
	int get_linked_index(int k) const { return _index_arr[size_t(k)]; }

	void misc_change_num_val(double value, int tag) override;
	void misc_spy_message_pre(const reviru::MessageInterface& msg) override;
	void misc_spy_message_post(const reviru::MessageInterface& msg) override;

	bool is_linked() const { return _gesture._linked_flag; }
	bool is_offset() const { return _gesture._offset_flag; }
	bool is_mirror() const { return _gesture._mirror_flag; }

private:
	reviru::ControlInterface* use_ctrl(int index) const;
	double read_val(int index) const;

	std::array<int, NBR_LINKED> _index_arr{{-1, -1}};
	std::array<double, NBR_LINKED> _bound_arr{{-1, -1}};
	std::array<double, NBR_LINKED> _hi_arr{{-1, -1}};
	std::array<double, NBR_LINKED> _lo_arr{{-1, -1}};
	std::array<double, NBR_LINKED> _org_arr{{-1, -1}};
	RcMgrGesture _gesture;
};
