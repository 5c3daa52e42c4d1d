/*
 * Presents the host's MIDI as a selectable input device and guards the way into and out of its
 * FIFO. Scanning lists the one input, selecting it hands out _midi_in, and from then on is_active
 * decides whether events are stored and drained. The start gives the component its MIDI manager
 * before it initialises the dispatcher and selects the default input.
 */
#include "lib/rizi/rizi_rtasmacho/RtasMacMidiDevSelComp.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/MidiMgr.h"

namespace rizi {

// RtasMacMidiDevSelComp -------------------------------------------------------------------

RtasMacMidiDevSelComp::RtasMacMidiDevSelComp()
{
	QLOG_INFO("RtasMacMidiDevSelComp::ctor called");
}

int RtasMacMidiDevSelComp::init()
{
	QLOG_INFO("RtasMacMidiDevSelComp::init begin");
	const int ret_val = _midi_in.init();
	QLOG_INFO("RtasMacMidiDevSelComp::init end ret_val = %1%", ret_val);
	return ret_val;
}

void RtasMacMidiDevSelComp::set_midi_mgr(MidiMgr& mgr)
{
	QLOG_INFO("RtasMacMidiDevSelComp::set_midi_mgr midi_mgr = %1%", static_cast<const void*>(&mgr));
	_midi_in.set_midi_mgr(mgr);
}

void RtasMacMidiDevSelComp::do_restore()
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_restore called");
	_midi_in.restore();
}

int RtasMacMidiDevSelComp::do_configure_dev_in(int)
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_configure_dev_in called");
	return 0;
}

int RtasMacMidiDevSelComp::do_configure_dev_out(int)
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_configure_dev_out called");
	return 0;
}

int RtasMacMidiDevSelComp::do_scan_dev_in(int)
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_scan_dev_in begin");
	MidiDevSelDispatcher* disp_ptr = use_dispatcher();
	// Without a dispatcher nothing is listed, and the scan still reports 0.
	if (disp_ptr != nullptr) {
		MidiDevSelectorInterface::Properties prop;
		prop._name = "RTAS MIDI In interface";
		prop._flag = false;
		disp_ptr->add_dev_in(prop);
	}
	QLOG_INFO("RtasMacMidiDevSelComp::do_scan_dev_in end");
	return 0;
}

int RtasMacMidiDevSelComp::do_scan_dev_out(int)
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_scan_dev_out called");
	return 0;
}

int RtasMacMidiDevSelComp::do_select_dev_in(int id, MidiInInterface*& dev_ptr)
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_select_dev_in called");
	// One input is listed, so its id is the first of the input range. Any other id leaves dev_ptr
	// as it was and also returns 0: the caller must look at dev_ptr, not at the result.
	if (id == get_start_id_in()) {
		QLOG_INFO("RtasMacMidiDevSelComp::do_select_dev_in selected");
		// The device is a member: the component keeps ownership and must outlive every use of this
		// pointer.
		dev_ptr = &_midi_in;
	}
	return 0;
}

int RtasMacMidiDevSelComp::do_select_dev_out(int, MidiOutInterface*&)
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_select_dev_out called");
	return 0;
}

int RtasMacMidiDevSelComp::do_remove_dev_in()
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_remove_dev_in called");
	return 0;
}

int RtasMacMidiDevSelComp::do_remove_dev_out()
{
	QLOG_INFO("RtasMacMidiDevSelComp::do_remove_dev_out called");
	return 0;
}

void RtasMacMidiDevSelComp::push_back_midi_event(int status, int data1, int data2, long time_stamp)
{
	// Events that come while the input is not active are dropped, not kept for later, so selecting
	// it does not replay old notes.
	if (_midi_in.is_active()) {
		_midi_in.push_back_midi_event(status, data1, data2, time_stamp);
	}
}

void RtasMacMidiDevSelComp::process_pre()
{
	// The same test as on the producer's side; the two run on different threads, so the state may
	// change between a store and the next drain.
	if (_midi_in.is_active()) {
		_midi_in.process_pre();
	}
}

}  // namespace rizi
