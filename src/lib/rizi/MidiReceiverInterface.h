// Receiver of MIDI events. Every operation has a default that ignores the event; a receiver
// overrides what it handles. The first int of the channel events is the MIDI channel.
#pragma once

namespace rizi {

// Splits each MIDI operation in two: a public non-virtual function that callers use, and a
// protected virtual do_ function that receivers override. The public one passes its arguments on
// unchanged and returns the override's result, so a change of signature must be made in both. The
// time stamp is not an argument of the events; it arrives through its own call, and a receiver
// that needs it has to keep it for the events that follow.
class MidiReceiverInterface {
public:
	virtual ~MidiReceiverInterface() = default;

	void set_time_stamp(long time_stamp) { do_set_time_stamp(time_stamp); }
	int send_midi_note_on(int chn, int note, float pitch, float pitch2, float velo, bool flag)
	{
		return do_send_midi_note_on(chn, note, pitch, pitch2, velo, flag);
	}
	int send_midi_note_off(int chn, int note, float velo) { return do_send_midi_note_off(chn, note, velo); }
	int send_midi_velo(int chn, int note, float val) { return do_send_midi_velo(chn, note, val); }
	int send_midi_pitch_bend(int chn, float bend) { return do_send_midi_pitch_bend(chn, bend); }
	int send_midi_program_change(int chn, long prog) { return do_send_midi_program_change(chn, prog); }
	int send_midi_rpn(int chn, int index, long val) { return do_send_midi_rpn(chn, index, val); }
	int send_midi_nrpn(int chn, int index, long val) { return do_send_midi_nrpn(chn, index, val); }
	int send_midi_cc(int chn, int ctrl, int val) { return do_send_midi_cc(chn, ctrl, val); }
	int send_midi_chn_cmd(int chn, int cmd, int data1, int data2)
	{
		return do_send_midi_chn_cmd(chn, cmd, data1, data2);
	}
	// Like the common, sys-ex and reset operations, this one carries no channel.
	int send_midi_rt_cmd(int cmd) { return do_send_midi_rt_cmd(cmd); }
	int send_midi_common_cmd(int cmd, int data1, int data2) { return do_send_midi_common_cmd(cmd, data1, data2); }
	int send_midi_sys_ex(long len, const unsigned char* data) { return do_send_midi_sys_ex(len, data); }
	int send_midi_reset() { return do_send_midi_reset(); }

protected:
	virtual void do_set_time_stamp(long /*time_stamp*/) {}
	// The default result 0 differs from MidiReceiverSyncInterface::RESULT_CONSUMED (2), so in the
	// synchronous chain an event that is not handled goes on to the next receiver.
	virtual int do_send_midi_note_on(int, int, float, float, float, bool) { return 0; }
	virtual int do_send_midi_note_off(int, int, float) { return 0; }
	virtual int do_send_midi_velo(int, int, float) { return 0; }
	virtual int do_send_midi_pitch_bend(int, float) { return 0; }
	virtual int do_send_midi_program_change(int, long) { return 0; }
	virtual int do_send_midi_rpn(int, int, long) { return 0; }
	virtual int do_send_midi_nrpn(int, int, long) { return 0; }
	virtual int do_send_midi_cc(int, int, int) { return 0; }
	virtual int do_send_midi_chn_cmd(int, int, int, int) { return 0; }
	virtual int do_send_midi_rt_cmd(int) { return 0; }
	virtual int do_send_midi_common_cmd(int, int, int) { return 0; }
	virtual int do_send_midi_sys_ex(long, const unsigned char*) { return 0; }
	virtual int do_send_midi_reset() { return 0; }
};

}  // namespace rizi
