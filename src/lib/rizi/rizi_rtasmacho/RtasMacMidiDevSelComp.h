// The MIDI input of an instance: the device component offers the framework's device selector
// one input, "RTAS MIDI In interface", and no output. The input holds a lock-free FIFO of 4000
// slots (3999 events) that the host's direct-delivery node fills on its MIDI thread and the
// audio entry drains at the start of each block into the audio object's MIDI receiver.
#pragma once

#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInFifo.h"

namespace rizi {

class MidiMgr;

class RtasMacMidiIn : public MidiInFifo {
public:
	static constexpr long FIFO_SLOTS = 4000;

	RtasMacMidiIn()
	: MidiInFifo(FIFO_SLOTS)
	{}
	~RtasMacMidiIn() override = default;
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
