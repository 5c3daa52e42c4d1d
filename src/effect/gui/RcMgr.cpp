/*
 * Copies a band control's movement to its counterparts in the other bands while a linked gesture
 * is live. The two spy methods bracket each message to the control: the first updates the gesture
 * flags and, on an offset click, records the limits that misc_change_num_val() later works with.
 * That method computes the new values and writes them through the linked controls. init() must run
 * on the editor's thread, because messages on other threads are ignored.
 */
#include "effect/gui/RcMgr.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/rizi/gui/ListenerBase.h"
#include "lib/rizi/gui/MetaControl.h"

// Gesture ----------------------------------------------------------------------------------

void RcMgrGesture::enter(const reviru::MessageInterface& msg)
{
	// Counts nested messages, so leaving an inner one does not end the outer one.
	++_depth;
	if (auto* click = dynamic_cast<const reviru::MouseClick*>(&msg)) {
		// Each click rewrites all three flags, so a click without the linking bit ends the link.
		_linked_flag = (click->get_state() & 2) != 0;
		_offset_flag = (click->get_alt_keys() & 2) != 0;
		_mirror_flag = (click->get_alt_keys() & 1) != 0;
	} else if (dynamic_cast<const reviru::MouseCaptureLost*>(&msg) != nullptr
	           || dynamic_cast<const reviru::Disconnecting*>(&msg) != nullptr) {
		_linked_flag = false;
	} else if (auto* show = dynamic_cast<const reviru::ShowObject*>(&msg)) {
		if (!show->is_shown()) {
			_linked_flag = false;
		}
	}
}

void RcMgrGesture::leave()
{
	if (_depth > 0) {
		--_depth;
	}
}

// Manager ----------------------------------------------------------------------------------

namespace {

double bound(double n, double lo, double hi)
{
	if (n < lo) {
		n = lo;
	} else if (n > hi) {
		n = hi;
	}
	// lo can lie below 0 and hi above 1, hence a second clamp: limits 0.2 and 1.2 let 1.1 through,
	// and it becomes 1 here.
	if (n < 0) {
		n = 0;
	} else if (n > 1) {
		n = 1;
	}
	return n;
}

}  // namespace

void RcMgr::init(int first, int stride)
{
	_first = first;
	_stride = stride;
	_gesture.bind_thread();
}

rizi::ListenerBase* RcMgr::use_listener_base() const
{
	return dynamic_cast<rizi::ListenerBase*>(get_def_list_ptr());
}

reviru::ControlInterface* RcMgr::use_ctrl(int index) const
{
	rizi::ListenerBase* listener_ptr = use_listener_base();
	if (listener_ptr == nullptr || listener_ptr->use_meta_list() == nullptr) {
		return nullptr;
	}
	rizi::MetaControlList& list = *listener_ptr->use_meta_list();
	if (index < 0 || index >= list.size()) {
		return nullptr;
	}
	rizi::ListenerBase* other_ptr = list[index].use_listener();
	return (other_ptr != nullptr) ? other_ptr->use_ci() : nullptr;
}

double RcMgr::read_val(int index) const
{
	const reviru::ControlInterface* ctrl_ptr = use_ctrl(index);
	return (ctrl_ptr != nullptr) ? ctrl_ptr->get_val() : 0.0;
}

void RcMgr::find_ind_mirror_arr(int* arr) const
{
	const rizi::ListenerBase* listener_ptr = use_listener_base();
	const int p = (listener_ptr != nullptr) ? listener_ptr->get_param_index() : -1;
	if (_stride <= 0 || p < _first) {
		for (int k = 0; k < NBR_LINKED; ++k) {
			arr[k] = -1;
		}
		return;
	}
	// With first 20 and stride 10, parameter 43 is band 2, offset 3, and the result is 23, 33 and
	// 53.
	const int band = (p - _first) / _stride;
	const int offset = (p - _first) % _stride;
	int k = 0;
	for (int j = 0; j < NBR_BANDS && k < NBR_LINKED; ++j) {
		if (j != band) {
			arr[k] = _first + j * _stride + offset;
			++k;
		}
	}
	for (; k < NBR_LINKED; ++k) {
		arr[k] = -1;
	}
}

void RcMgr::misc_spy_message_pre(const reviru::MessageInterface& msg)
{
	if (!_gesture.is_editor_thread()) {
		return;
	}
	_gesture.enter(msg);
	if (dynamic_cast<const reviru::MouseClick*>(&msg) == nullptr) {
		return;
	}
	rizi::ListenerBase* listener_ptr = use_listener_base();
	if (listener_ptr == nullptr) {
		return;
	}
	if (_gesture._offset_flag) {
		int ind_arr[NBR_LINKED];
		find_ind_mirror_arr(ind_arr);
		// lo and hi are where the linked control would stand with this one at either end of its
		// range. Own 0.6 and linked 0.4 give bound 0.2, lo -0.2 and hi 0.8; mirrored, they give
		// bound 1, lo 0 and hi 1.
		const double own = read_val(listener_ptr->get_param_index());
		for (int k = 0; k < NBR_LINKED; ++k) {
			const double o = read_val(ind_arr[k]);
			_org_arr[size_t(k)] = o;
			if (_gesture._mirror_flag) {
				_bound_arr[size_t(k)] = own + o;
				_hi_arr[size_t(k)] = own + o;
				_lo_arr[size_t(k)] = o - (1 - own);
			} else {
				_bound_arr[size_t(k)] = own - o;
				_lo_arr[size_t(k)] = o - own;
				_hi_arr[size_t(k)] = o + 1 - own;
			}
		}
	}
	const reviru::ControlInterface* own_ptr = listener_ptr->use_ci();
	if (own_ptr != nullptr) {
		// The press itself already aligns the others, before any movement, so the limits above
		// must be in place by now.
		misc_change_num_val(own_ptr->get_val(), 1);
	}
}

void RcMgr::misc_spy_message_post(const reviru::MessageInterface& /*msg*/)
{
	if (_gesture.is_editor_thread()) {
		_gesture.leave();
	}
}

void RcMgr::misc_change_num_val(double v, int tag)
{
	// The busy flag stops a linked write that comes back to this manager from starting another
	// round.
	if (!_gesture.is_live() || _gesture._busy_flag) {
		return;
	}
	rizi::ListenerBase* listener_ptr = use_listener_base();
	const reviru::ControlInterface* own_ptr = (listener_ptr != nullptr) ? listener_ptr->use_ci() : nullptr;
	if (own_ptr == nullptr) {
		return;
	}
	_gesture._busy_flag = true;
	int ind_arr[NBR_LINKED];
	find_ind_mirror_arr(ind_arr);
	// The step is v minus what the control still reports, so following depends on being called
	// before the control takes v.
	const double own = own_ptr->get_val();
	// All targets are worked out before the first write, so one linked change cannot disturb the
	// reading for the next.
	double n_arr[NBR_LINKED];
	for (int k = 0; k < NBR_LINKED; ++k) {
		const double o = read_val(ind_arr[k]);
		const double b = _bound_arr[size_t(k)];
		double n;
		if (!_gesture._offset_flag) {
			n = _gesture._mirror_flag ? 1 - v : v;
		} else if (!_gesture._mirror_flag) {
			// Beyond these points the linked control is pinned to an end. With bound 0.2, moving
			// from 0.6 to 0.7 takes a linked 0.4 to 0.5, while v = 0.1 gives 0 outright.
			if (v <= b) {
				n = 0;
			} else if (v >= b + 1) {
				n = 1;
			} else {
				n = bound(o + (v - own), _lo_arr[size_t(k)], _hi_arr[size_t(k)]);
			}
		} else {
			if (v <= b - 1) {
				n = 1;
			} else if (v >= b) {
				n = 0;
			} else {
				n = bound(o - (v - own), _lo_arr[size_t(k)], _hi_arr[size_t(k)]);
			}
		}
		n_arr[k] = n;
	}
	for (int k = 0; k < NBR_LINKED; ++k) {
		reviru::ControlInterface* ctrl_ptr = use_ctrl(ind_arr[k]);
		if (ctrl_ptr != nullptr) {
			ctrl_ptr->set_val_user(n_arr[k], tag);
		}
	}
	_gesture._busy_flag = false;
}
