/*
 * Finds what to tell the host by comparing parameters with a shadow copy of the values last seen.
 * Each pass first drains the message queue, which sets the state, then sends the differences while
 * a morph runs or ends. The ending state lasts for one pass and then falls back to idle.
 */
#include "lib/rizi/PMorpherBkg.h"

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"

namespace rizi {

void PMorpherBkg::init()
{
	if (_dsp_ptr != nullptr) {
		_shadow.set_nbr_param(_dsp_ptr->get_nbr_param());
	}
	_refresh_req_flag = true;
}

void PMorpherBkg::restore()
{
	_state = State_IDLE;
	_dsp_ptr = nullptr;
	_refresh_req_flag = false;
}

void PMorpherBkg::send_message(PMorpherBkgMsg msg)
{
	_port._fifo.push(msg);
}

void PMorpherBkg::read_queue()
{
	PMorpherBkgMsg msg = PMorpherBkgMsg_START;
	bool got_flag = false;
	PMorpherBkgMsg tmp;
	// Only the newest message counts. If START and END arrive between two passes, the state goes
	// straight to ending, and that pass still sends the differences.
	while (_port._fifo.pop(tmp)) {
		msg = tmp;
		got_flag = true;
	}
	if (!got_flag) {
		return;
	}
	if (msg == PMorpherBkgMsg_START) {
		_state = State_MORPHING;
	} else if (msg == PMorpherBkgMsg_END) {
		_state = State_ENDING;
		_refresh_req_flag = true;
	}
}

void PMorpherBkg::refresh_internal()
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	const int nbr_param = _dsp_ptr->get_nbr_param();
	_shadow.set_nbr_param(nbr_param);
	for (int i = 0; i < nbr_param; ++i) {
		_shadow[i] = _dsp_ptr->get_param_ref(i).get_val_norm();
	}
}

void PMorpherBkg::refresh_host()
{
	const int32_t state = _state;
	if (_refresh_req_flag) {
		_refresh_req_flag = false;
		// At the end of a morph, the comparison below first passes on the values written since
		// the previous pass (the final ones), then the shadow is in step anyway. Reloading
		// before comparing would lose them.
		if (state != State_ENDING) {
			// Takes the current values as the baseline without sending them to the host.
			refresh_internal();
		}
	}
	if (state != State_IDLE && _dsp_ptr != nullptr) {
		HostDspInterface* host_ptr = _dsp_ptr->get_host();
		const int nbr_param = _shadow.get_nbr_param();
		for (int i = 0; i < nbr_param && i < _dsp_ptr->get_nbr_param(); ++i) {
			const float v = _dsp_ptr->get_param_ref(i).get_val_norm();
			if (!(v == _shadow[i])) {
				if (host_ptr != nullptr) {
					host_ptr->set_param_host_only(i, v, PRIORITY);
				}
				// Updated even without a host, so each difference is handled once.
				_shadow[i] = v;
			}
		}
	}
	if (_state == State_ENDING) {
		_state = State_IDLE;
	}
}

void PMorpherBkg::do_process()
{
	read_queue();
	refresh_host();
}

}  // namespace rizi
