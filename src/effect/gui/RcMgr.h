// Linked band editing: a band control moved with the right button (or Command and the left
// button) moves the same control of the other three bands. Without modifiers they take its
// value, with Control its mirror 1 - v; with Shift they keep their offsets and follow by the
// same step, or by the opposite step with Shift and Control, each held within the range its
// offset allows. Each linked change goes through the linked control's own set_val_user, so it
// takes the normal road to its parameter.
//
// Linking happens only during a live gesture on this control: from a linked press until its
// release (or the loss of the mouse, or the control being hidden), and only for the changes
// that a message to the control causes on the editor's thread. Automation, preset loads and
// every other program change of the control, before, during or after a gesture, stay its own,
// even when the release was never seen (released over another control).
//
// Attached as the misc manager of one control's rizi::ListenerBase, whose parameter index and
// meta-control list locate the other bands: parameter first + band x stride + offset.
#pragma once

#include "lib/reviru/MiscMgrInterface.h"

#include <array>
#include <thread>

namespace reviru {
class ControlInterface;
}
namespace rizi {
class ListenerBase;
}

// The gesture bookkeeping shared by the band and the split managers.
class RcMgrGesture {
public:
	RcMgrGesture()
	: _thread_id(std::this_thread::get_id())
	{}

	// The thread that drives the editor: the one that made or initialised the manager.
	void bind_thread() { _thread_id = std::this_thread::get_id(); }
	bool is_editor_thread() const { return std::this_thread::get_id() == _thread_id; }

	// Around every message the control receives; a click sets the flags of its gesture.
	void enter(const reviru::MessageInterface& msg);
	void leave();
	// A linked change may be made now.
	bool is_live() const { return _linked_flag && _depth > 0 && is_editor_thread(); }

	bool _busy_flag = false;
	bool _linked_flag = false;
	bool _offset_flag = false;
	bool _mirror_flag = false;

private:
	int _depth = 0;
	std::thread::id _thread_id;
};

class RcMgr : public reviru::MiscMgrInterface {
public:
	enum { NBR_LINKED = 3,
		   NBR_BANDS = 4 };

	RcMgr() = default;
	RcMgr(const RcMgr&) = delete;
	RcMgr& operator=(const RcMgr&) = delete;

	void init(int first, int stride);
	// The parameter indices of the same control in the other three bands, ascending.
	void find_ind_mirror_arr(int* arr) const;

	void misc_change_num_val(double value, int tag) override;
	void misc_spy_message_pre(const reviru::MessageInterface& msg) override;
	void misc_spy_message_post(const reviru::MessageInterface& msg) override;

	bool is_linked() const { return _gesture._linked_flag; }
	bool is_offset() const { return _gesture._offset_flag; }
	bool is_mirror() const { return _gesture._mirror_flag; }

private:
	rizi::ListenerBase* use_listener_base() const;
	// The control bound to a parameter index, through its meta-control's listener.
	reviru::ControlInterface* use_ctrl(int index) const;
	double read_val(int index) const;

	int _first = -1;
	int _stride = -1;
	std::array<double, NBR_LINKED> _bound_arr{{-1, -1, -1}};  // D_k, or S_k with Control
	std::array<double, NBR_LINKED> _hi_arr{{-1, -1, -1}};
	std::array<double, NBR_LINKED> _lo_arr{{-1, -1, -1}};
	std::array<double, NBR_LINKED> _org_arr{{-1, -1, -1}};
	RcMgrGesture _gesture;
};
