/*
 * Feeds raw MIDI bytes into the event FIFO and offers that input to the dispatcher as a one-device
 * component. The index the component gets during the scan is the one that later selects its input.
 */
#include "lib/rizi/MidiInBytes.h"

namespace rizi {

bool MidiInBytes::push_back_midi_bytes(const unsigned char* msg_ptr, long len, long time_stamp)
{
	if (msg_ptr == nullptr || len < 1) {
		return false;
	}
	// Reads at most three bytes; anything after them is ignored.
	return push_back_midi_event(msg_ptr[0], (len > 1) ? msg_ptr[1] : 0, (len > 2) ? msg_ptr[2] : 0, time_stamp);
}

// MidiInBytesComp -------------------------------------------------------------------------

MidiInBytesComp::MidiInBytesComp(const std::string& name)
: _name(name)
{
}

int MidiInBytesComp::init()
{
	return _input.init();
}

void MidiInBytesComp::do_restore()
{
	_input.restore();
}

int MidiInBytesComp::do_scan_dev_in(int /*first_id*/)
{
	MidiDevSelDispatcher* disp_ptr = use_dispatcher();
	if (disp_ptr != nullptr) {
		MidiDevSelectorInterface::Properties prop;
		prop._name = _name;
		prop._flag = false;
		disp_ptr->add_dev_in(prop);
	}
	return 0;
}

int MidiInBytesComp::do_select_dev_in(int id, MidiInInterface*& dev_ptr)
{
	if (id == get_start_id_in()) {
		dev_ptr = &_input;
	}
	return 0;
}

void MidiInBytesComp::push_back_midi_event(int status, int data1, int data2, long time_stamp)
{
	// Tested here because the input's own push does not look at the active flag.
	if (_input.is_active()) {
		_input.push_back_midi_event(status, data1, data2, time_stamp);
	}
}

void MidiInBytesComp::process_pre()
{
	if (_input.is_active()) {
		_input.process_pre();
	}
}

}  // namespace rizi
