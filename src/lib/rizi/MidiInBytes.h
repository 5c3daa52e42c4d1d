// A MIDI input device fed raw MIDI bytes: whoever receives MIDI (the host's delivery
// callback, a test, a file player) pushes byte messages with their sample offset into a
// lock-free FIFO; at the start of each audio block process_pre() decodes them into the 16
// channel states, passes them to the MIDI client with their time stamps, and lets mapped
// controllers write their parameters (priority 125) through the MIDI manager.
//
// A message shorter than three bytes has its missing data bytes read as 0; nothing is read
// past the bytes given.
#pragma once

#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInFifo.h"

#include <string>

namespace rizi {

class MidiInBytes : public MidiInFifo {
public:
	static constexpr long FIFO_SIZE = 4000;  // events held; one more is dropped

	MidiInBytes()
	: MidiInFifo(FIFO_SIZE + 1)
	{}  // a ring keeps one slot free
	~MidiInBytes() override = default;

	// Producer side: len bytes of one message; bytes beyond len count as 0.
	bool push_back_midi_bytes(const unsigned char* msg_ptr, long len, long time_stamp);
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
