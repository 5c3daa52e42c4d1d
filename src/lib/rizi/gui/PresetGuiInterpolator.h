// Timed move of the plug-in from its current values to a stored program: the target's name
// and extra bytes are sent at once with the values of the moment, then an editor timer
// (0.1 s) writes every morphable parameter at each tick, linearly for continuous ones and at
// the target value for stepped ones, through the host object at the preset priority (140),
// until the transition time has passed. Writes refused by a writer of higher priority are
// lost; the next tick tries again. Editor thread only.
#pragma once

#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/rizi/ProgramSlot.h"

namespace rizi {

class DspInterface;
class HostGuiInterface;

class PresetGuiInterpolator : public reviru::MessageHandlerInterface {
public:
	static constexpr int PRIORITY = 140;
	static constexpr float TIMER_PERIOD = 0.1f;

	PresetGuiInterpolator() = default;
	// A running interpolation gives its timer back, so the window never ticks a dead object.
	~PresetGuiInterpolator() override;
	PresetGuiInterpolator(const PresetGuiInterpolator&) = delete;
	PresetGuiInterpolator& operator=(const PresetGuiInterpolator&) = delete;

	// msg_handler: where timer requests go (the editor's window). Not owned.
	void init(DspInterface& dsp, HostGuiInterface& host, reviru::MessageHandlerInterface& msg_handler);
	// duration in seconds. Stops a running interpolation first. When the window refuses the
	// timer, the target's name and extra bytes have been sent but nothing moves.
	void start_interpolation(const ProgramSlot& target, float duration);
	void stop_interpolation();
	bool is_interpolating() const { return _timer_id != -1; }

	// Timer ticks; every other message is ignored. Returns 0.
	int send_message(reviru::MessageInterface& msg) override;

	// One step at ratio (0: from, 1: to).
	void do_interpolation(const ProgramSlot& from, const ProgramSlot& to, float ratio);
	// dst takes the extra bytes of src.
	static void copy_preset_data(ProgramSlot& dst, const ProgramSlot& src);

	int get_timer_id() const { return _timer_id; }

private:
	int _timer_id = -1;
	double _start_time = 0;
	double _duration = 0;
	ProgramSlot _start_prog;
	ProgramSlot _target_prog;
	reviru::MessageHandlerInterface* _msg_handler_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
	HostGuiInterface* _host_ptr = nullptr;
};

}  // namespace rizi
