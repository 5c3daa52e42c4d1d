/*
 * Lets one split control lead the other two during a linked gesture. init() picks their parameter
 * indices and binds the calling thread; an offset click then stores the limits, and
 * misc_change_num_val() turns each new value into targets and writes them. The mirror flag is
 * recorded with the gesture but plays no part in the values.
 */
#include "effect/gui/RcMgrFreqSplit.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/rizi/gui/ListenerBase.h"
#include "lib/rizi/gui/MetaControl.h"

namespace {

double bound(double n, double lo, double hi)
{
	if (n < lo) {
		n = lo;
	} else if (n > hi) {
		n = hi;
	}
	// The limits may reach outside 0..1, so the result is clamped a second time.
	if (n < 0) {
		n = 0;
	} else if (n > 1) {
		n = 1;
	}
	return n;
}

}  // namespace

void RcMgrFreqSplit::init(int split)
{
	int k = 0;
	for (int j = 0; j < NBR_SPLITS && k < NBR_LINKED; ++j) {
		// Split 1 gets parameters 13 and 15 as its partners.
		if (j != split) {
			_index_arr[size_t(k)] = FIRST_SPLIT_PARAM + j;
			++k;
		}
	}
	_gesture.bind_thread();
}

reviru::ControlInterface* RcMgrFreqSplit::use_ctrl(int index) const
{
	auto* listener_ptr = dynamic_cast<rizi::ListenerBase*>(get_def_list_ptr());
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

double RcMgrFreqSplit::read_val(int index) const
{
	const reviru::ControlInterface* ctrl_ptr = use_ctrl(index);
	return (ctrl_ptr != nullptr) ? ctrl_ptr->get_val() : 0.0;
}

void RcMgrFreqSplit::misc_spy_message_pre(const reviru::MessageInterface& msg)
{
	if (!_gesture.is_editor_thread()) {
		return;
	}
	_gesture.enter(msg);
	if (dynamic_cast<const reviru::MouseClick*>(&msg) == nullptr) {
		return;
	}
	auto* listener_ptr = dynamic_cast<rizi::ListenerBase*>(get_def_list_ptr());
	if (listener_ptr == nullptr) {
		return;
	}
	if (_gesture._offset_flag) {
		// Limits kept until the next offset click: own 0.5 and linked 0.3 give bound 0.2, lo -0.2
		// and hi 0.8, the linked values for this split at 0 and at 1.
		const double own = read_val(listener_ptr->get_param_index());
		for (int k = 0; k < NBR_LINKED; ++k) {
			const double o = read_val(_index_arr[size_t(k)]);
			_org_arr[size_t(k)] = o;
			_bound_arr[size_t(k)] = own - o;
			_lo_arr[size_t(k)] = o - own;
			_hi_arr[size_t(k)] = o + 1 - own;
		}
	}
	const reviru::ControlInterface* own_ptr = listener_ptr->use_ci();
	if (own_ptr != nullptr) {
		misc_change_num_val(own_ptr->get_val(), 1);
	}
}

void RcMgrFreqSplit::misc_spy_message_post(const reviru::MessageInterface& /*msg*/)
{
	if (_gesture.is_editor_thread()) {
		_gesture.leave();
	}
}

void RcMgrFreqSplit::misc_change_num_val(double v, int tag)
{
	if (!_gesture.is_live() || _gesture._busy_flag) {
		return;
	}
	auto* listener_ptr = dynamic_cast<rizi::ListenerBase*>(get_def_list_ptr());
	const reviru::ControlInterface* own_ptr = (listener_ptr != nullptr) ? listener_ptr->use_ci() : nullptr;
	if (own_ptr == nullptr) {
		return;
	}
	// Keeps a linked write that comes back to this manager from starting another round.
	_gesture._busy_flag = true;
	const double own = own_ptr->get_val();
	double n_arr[NBR_LINKED];
	for (int k = 0; k < NBR_LINKED; ++k) {
		double n = v;
		if (_gesture._offset_flag) {
			const double d = _bound_arr[size_t(k)];
			// With bound 0.2, a value of 0.1 sends the linked split to 0; moving from 0.5 to 0.6
			// takes it from 0.3 to 0.4.
			if (v <= d) {
				n = 0;
			} else if (v >= d + 1) {
				n = 1;
			} else {
				n = bound(read_val(_index_arr[size_t(k)]) + (v - own), _lo_arr[size_t(k)], _hi_arr[size_t(k)]);
			}
		}
		n_arr[k] = n;
	}
	for (int k = 0; k < NBR_LINKED; ++k) {
		reviru::ControlInterface* ctrl_ptr = use_ctrl(_index_arr[size_t(k)]);
		if (ctrl_ptr != nullptr) {
			ctrl_ptr->set_val_user(n_arr[k], tag);
		}
	}
	_gesture._busy_flag = false;
}
