// A MIDI input fed from another thread: the producer pushes channel messages with their sample
// offset into a lock-free FIFO; at the start of each audio block process_pre() hands them, in
// arrival order and with their time stamps, to the MIDI client through the 16 channel states,
// and lets mapped controllers write their parameters (priority 125) through the MIDI manager.
// The host adapter's input and the byte input both are one.
#pragma once

#include "lib/basic/LockFreeRingFifo.h"
#include "lib/rizi/MidiInCcMixin.h"

#include <atomic>
#include <cstdint>

namespace rizi {

class MidiInFifo : public MidiInCcMixin {
public:
	// Priority of a mapped controller's parameter write: above host automation (100), below a
	// restored preset (140).
	static constexpr int PRIORITY = 125;

	struct Event {
		int32_t _status = 0;
		int32_t _data1 = 0;
		int32_t _data2 = 0;
		long _time_stamp = 0;
	};

	// A ring keeps one slot free: it holds nbr_slots - 1 events.
	explicit MidiInFifo(long nbr_slots)
	: _fifo(nbr_slots)
	{}
	~MidiInFifo() override = default;

	int connect() override;
	int disconnect() override;
	bool is_active() const { return _active_flag.load(std::memory_order_acquire); }

	// Producer (one thread): a full FIFO drops the event. The active flag is not tested.
	bool push_back_midi_event(int status, int data1, int data2, long time_stamp);
	// Audio thread: hands every waiting event to the MIDI client, with its time stamp; without
	// a client the events are taken and dropped.
	int process_pre() override;
	int process_post() override { return 0; }
	// Audio thread: one channel message into the channel states. A status below 0x80 (a data
	// byte, as with running status) or above 0xFF is no message; system messages are dropped.
	void process_midi_event(int status, int data1, int data2);
	void control_change_2_param(long id, int val) override;

	const basic::LockFreeRingFifo<Event>& use_fifo() const { return _fifo; }

protected:
	void do_reset_time_stamp(long) override {}

private:
	std::atomic<bool> _active_flag{false};
	basic::LockFreeRingFifo<Event> _fifo;
};

}  // namespace rizi
