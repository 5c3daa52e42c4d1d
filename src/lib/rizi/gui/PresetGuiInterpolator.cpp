/*
 * Morphs the parameters from the current program to a target one over a given time, driven by a
 * timer. start_interpolation() sends a start program and asks for the timer; each notification
 * then computes a ratio from the elapsed time and sends the blended values to the host. init()
 * must come first, as the DSP and host pointers are used unchecked.
 */
#include "lib/rizi/gui/PresetGuiInterpolator.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/Messages.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <cmath>
#include <cstring>

namespace rizi {

PresetGuiInterpolator::~PresetGuiInterpolator()
{
	// The timer message was given a reference to this object, so the timer must not outlive it.
	stop_interpolation();
}

void PresetGuiInterpolator::init(DspInterface& dsp, HostGuiInterface& host, reviru::MessageHandlerInterface& msg_handler)
{
	_dsp_ptr = &dsp;
	_host_ptr = &host;
	_msg_handler_ptr = &msg_handler;
}

void PresetGuiInterpolator::start_interpolation(const ProgramSlot& target, float duration)
{
	// Clears a running timer before its id is overwritten.
	stop_interpolation();

	_start_prog.set_name(_dsp_ptr->get_program_name());
	_dsp_ptr->get_program(_start_prog);
	_target_prog = target;
	// The start program takes the target's extra data and name, leaving only parameter values to
	// morph.
	copy_preset_data(_start_prog, _target_prog);
	_start_prog.set_name(_target_prog.get_name());
	_host_ptr->set_program(_start_prog, PRIORITY);

	_start_time = reviru::Clock::get_time_stamp();
	if (_msg_handler_ptr == nullptr) {
		return;
	}
	int id = -1;
	reviru::SetTimer msg(*this, TIMER_PERIOD, id);
	if (_msg_handler_ptr->send_message(msg) == 0) {
		_duration = double(duration);
		_timer_id = id;
	}
}

void PresetGuiInterpolator::stop_interpolation()
{
	if (_timer_id >= 0) {
		if (_msg_handler_ptr != nullptr) {
			reviru::ClearTimer msg(_timer_id);
			_msg_handler_ptr->send_message(msg);
		}
		_timer_id = -1;
	}
}

int PresetGuiInterpolator::send_message(reviru::MessageInterface& msg)
{
	const auto* notify_ptr = dynamic_cast<const reviru::Notify*>(&msg);
	if (notify_ptr == nullptr || _timer_id < 0 || notify_ptr->get_id() != _timer_id) {
		return 0;
	}
	const double elapsed = notify_ptr->get_time_stamp() - _start_time;
	float ratio = 1.0f;
	// A duration near zero jumps to the target; otherwise 0.5 elapsed out of 2 gives 0.25.
	if (std::fabs(_duration) >= 1e-9) {
		const double r = elapsed / _duration;
		if (r > 1 || std::isnan(r)) {
			ratio = 1.0f;
		} else if (r < 0) {
			ratio = 0.0f;
		} else {
			ratio = float(r);
		}
	}
	do_interpolation(_start_prog, _target_prog, ratio);
	// Tested after the step, so the last values sent use ratio 1.
	if (elapsed >= _duration) {
		stop_interpolation();
	}
	return 0;
}

void PresetGuiInterpolator::do_interpolation(const ProgramSlot& from, const ProgramSlot& to, float ratio)
{
	const int n = to.get_nbr_param();
	const int nbr_dsp = _dsp_ptr->get_nbr_param();
	for (int i = 0; i < n && i < nbr_dsp; ++i) {
		const NormalizedParamInterface& param = _dsp_ptr->get_param_ref(i);
		if (!param.is_morphable()) {
			continue;
		}
		float v = to[i];
		// Other range types take the target value from the first step. From 0.2 to 0.6 at ratio
		// 0.25 gives 0.3.
		if (param.get_range_type() == 0 && i < from.get_nbr_param()) {
			v = (to[i] - from[i]) * ratio + from[i];
		}
		_host_ptr->set_param(i, v, PRIORITY);
	}
}

void PresetGuiInterpolator::copy_preset_data(ProgramSlot& dst, const ProgramSlot& src)
{
	const long size = src.get_extra_byte_size();
	// Sized first, since the copy writes size bytes into this buffer.
	dst.set_extra_byte_size(size);
	if (size > 0 && &dst != &src) {
		std::memcpy(dst.use_extra_byte_buf(), src.use_extra_byte_buf(), size_t(size));
	}
}

}  // namespace rizi
