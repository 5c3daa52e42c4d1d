// The MIDI input of an instance: the device component offers the framework's device selector
// one input, "RTAS MIDI In interface", and no output. The input holds a lock-free FIFO of 4000
// slots (3999 events) that the host's direct-delivery node fills on its MIDI thread and the
// audio entry drains at the start of each block into the audio object's MIDI receiver.
#pragma once

#include "lib/basic/LockFreeRingFifo.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInCcMixin.h"

#include <atomic>
#include <cstdint>

namespace rizi {

class MidiMgr;

class RtasMacMidiIn : public MidiInCcMixin {
public:
	static constexpr long FIFO_SLOTS = 4000;
	// Priority of a mapped controller's parameter write: above host automation (100), below a
	// restored preset (140).
	static constexpr int PRIORITY = 125;

	struct Event {
		int32_t _status = 0;
		int32_t _data1 = 0;
		int32_t _data2 = 0;
		long _time_stamp = 0;
	};

	RtasMacMidiIn();
	~RtasMacMidiIn() override = default;

	int connect() override;
	int disconnect() override;
	bool is_active() const { return _active_flag.load(std::memory_order_acquire); }

	// Producer (the host's MIDI thread): a full FIFO drops the event. The active flag is not tested.
	void push_back_midi_event(int status, int data1, int data2, long time_stamp);
	// Audio thread: hands every waiting event to the MIDI client, with its time stamp.
	int process_pre() override;
	int process_post() override { return 0; }
	// Audio thread: one event into the channel states.
	void process_midi_event(int status, int data1, int data2);
	void control_change_2_param(long ctrl_id, int value) override;

	const basic::LockFreeRingFifo<Event>& use_fifo() const { return _fifo; }

protected:
	void do_reset_time_stamp(long) override {}

private:
	std::atomic<bool> _active_flag{false};
	basic::LockFreeRingFifo<Event> _fifo;
};

class RtasMacMidiDevSelComp : public MidiDevSelCompInterface {
public:
	RtasMacMidiDevSelComp();
	~RtasMacMidiDevSelComp() override = default;

	int init() override;
	void set_midi_mgr(MidiMgr& mgr);
	RtasMacMidiIn& use_midi_in() { return _midi_in; }
	const RtasMacMidiIn& use_midi_in() const { return _midi_in; }

	// Producer: stored only while the input is selected.
	void push_back_midi_event(int status, int data1, int data2, long time_stamp);
	// Audio thread: drains only while the input is selected.
	void process_pre();
	void process_post() {}

protected:
	void do_restore() override;
	int do_configure_dev_in(int id) override;
	int do_configure_dev_out(int id) override;
	int do_scan_dev_in(int start_id) override;
	int do_scan_dev_out(int start_id) override;
	int do_select_dev_in(int id, MidiInInterface*& dev_ptr) override;
	int do_select_dev_out(int id, MidiOutInterface*& dev_ptr) override;
	int do_remove_dev_in() override;
	int do_remove_dev_out() override;

private:
	RtasMacMidiIn _midi_in;
};

}  // namespace rizi
