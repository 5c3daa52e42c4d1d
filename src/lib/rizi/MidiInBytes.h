// A MIDI input device fed raw MIDI bytes: whoever receives MIDI (the host's delivery
// callback, a test, a file player) pushes byte messages with their sample offset into a
// lock-free FIFO; at the start of each audio block process_pre() decodes them into the 16
// channel states, passes them to the MIDI client with their time stamps, and lets mapped
// controllers write their parameters (priority 125) through the MIDI manager.
//
// A message shorter than three bytes has its missing data bytes read as 0; nothing is read
// past the bytes given.
#pragma once

#include "lib/basic/LockFreeRingFifo.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInCcMixin.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace rizi {

class MidiInBytes : public MidiInCcMixin {
public:
	static constexpr long FIFO_SIZE = 4000;  // events held; one more is dropped
	static constexpr int PRIORITY = 125;

	struct Event {
		int32_t _status = 0;
		int32_t _data1 = 0;
		int32_t _data2 = 0;
		long _time_stamp = 0;
	};

	MidiInBytes() : _fifo(FIFO_SIZE + 1) {}  // a ring keeps one slot free
	~MidiInBytes() override = default;

	int connect() override;
	int disconnect() override;
	bool is_active() const { return _active_flag.load(std::memory_order_acquire); }

	// Producer side (one thread). A full FIFO drops the event. The active flag is not tested.
	bool push_back_midi_event(int status, int data1, int data2, long time_stamp);
	// len bytes of one message; bytes beyond len count as 0.
	bool push_back_midi_bytes(const unsigned char* msg_ptr, long len, long time_stamp);

	// Audio thread.
	int process_pre() override;
	int process_post() override { return 0; }
	void process_midi_event(int status, int data1, int data2);
	void control_change_2_param(long id, int val) override;

protected:
	void do_reset_time_stamp(long) override {}

private:
	std::atomic<bool> _active_flag{false};
	basic::LockFreeRingFifo<Event> _fifo;
};

// A device component that offers one MidiInBytes input under a given name, and no output.
class MidiInBytesComp : public MidiDevSelCompInterface {
public:
	explicit MidiInBytesComp(const std::string& name);
	~MidiInBytesComp() override = default;

	int init() override;
	void set_midi_mgr(MidiMgr& mgr) { _input.set_midi_mgr(mgr); }
	MidiInBytes& use_input() { return _input; }
	// Pushes only while the input is selected.
	void push_back_midi_event(int status, int data1, int data2, long time_stamp);
	void process_pre();

protected:
	void do_restore() override;
	int do_configure_dev_in(int) override { return 0; }
	int do_configure_dev_out(int) override { return 0; }
	int do_scan_dev_in(int first_id) override;
	int do_scan_dev_out(int) override { return 0; }
	int do_select_dev_in(int id, MidiInInterface*& dev_ptr) override;
	int do_select_dev_out(int, MidiOutInterface*&) override { return 0; }
	int do_remove_dev_in() override { return 0; }
	int do_remove_dev_out() override { return 0; }

private:
	std::string _name;
	MidiInBytes _input;
};

}  // namespace rizi
