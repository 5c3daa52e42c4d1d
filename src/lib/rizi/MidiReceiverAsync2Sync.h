// Turns the burst of MIDI events received at the start of an audio block into synchronous
// delivery: every event is stored with its time stamp (its sample offset in the block) and
// handed to the synchronous receivers when processing reaches that time.
//
// Owner's calling order within one block (all on the audio thread):
//   1. for each incoming event: set_time_stamp, then the matching send_midi_ operation;
//   2. while processing: process_due_events() before each sub-block, cut sub-blocks with
//      get_nbr_spl_before_next_event(), add_proc_pos() after each one;
//   3. end_block(): delivers what is left and gets ready for the next block.
// Nothing is allocated after construction and add_receiver().
#pragma once

#include "lib/rizi/MidiReceiverSyncInterface.h"
#include "lib/rizi/MidiSyncEvent.h"
#include "lib/rizi/QueueTSClientInterface.h"
#include "lib/rizi/QueueTimeStamped.h"

#include <cstddef>
#include <vector>

namespace rizi {

template <int N>
class MidiReceiverAsync2Sync : public QueueTSClientInterface, public virtual MidiReceiverInterface {
public:
	static constexpr int CAPACITY = N;

	MidiReceiverAsync2Sync()
	{
		_queue.set_capacity(N);
		_queue.set_client(this);
	}
	~MidiReceiverAsync2Sync() override = default;
	MidiReceiverAsync2Sync(const MidiReceiverAsync2Sync&) = delete;
	MidiReceiverAsync2Sync& operator=(const MidiReceiverAsync2Sync&) = delete;

	void signal_queue_overflow() override {}

	// Main thread, at init. Receivers are fed in registration order.
	void add_receiver(MidiReceiverSyncInterface& receiver) { _receiver_list.push_back(&receiver); }
	void clear_receivers() { _receiver_list.clear(); }
	int get_nbr_receivers() const { return int(_receiver_list.size()); }

	bool is_queue_empty() const { return _queue.is_empty(); }
	long get_next_time_stamp() const { return _queue.get_next_time_stamp(); }
	long get_proc_pos() const { return _proc_pos; }
	long get_cur_time_stamp() const { return _cur_time_stamp; }
	int get_pool_index() const { return _pool_index; }
	const QueueTimeStamped<MidiSyncEvent, long>& use_queue() const { return _queue; }

	// Hands out every event whose time has come.
	void process_due_events()
	{
		while (!_queue.is_empty() && _queue.get_next_time_stamp() - _proc_pos <= 0) {
			process_next_event();
		}
	}
	// The length of the next sub-block: at most max_len, cut at the next queued event.
	long get_nbr_spl_before_next_event(long max_len) const
	{
		if (!_queue.is_empty()) {
			const long dist = _queue.get_next_time_stamp() - _proc_pos;
			if (dist > 0 && dist < max_len) {
				return dist;
			}
		}
		return max_len;
	}
	void add_proc_pos(long nbr_spl) { _proc_pos += nbr_spl; }
	// Delivers the events stamped beyond the block, then resets the pool and the position.
	void end_block()
	{
		while (!_queue.is_empty()) {
			process_next_event();
		}
		_pool_index = 0;
		_proc_pos = 0;
	}

	// Hands out the next queued event; the queue must not be empty.
	void process_next_event()
	{
		const MidiSyncEvent& evt = _queue.pop_next();
		switch (evt._type) {
		case MidiSyncEvent::Type_NOTE_ON: process_note_on(evt); break;
		case MidiSyncEvent::Type_NOTE_OFF: process_note_off(evt); break;
		case MidiSyncEvent::Type_VELO: process_velo(evt); break;
		case MidiSyncEvent::Type_PITCH_BEND: process_pitch_bend(evt); break;
		case MidiSyncEvent::Type_PROG_CHANGE: process_program_change(evt); break;
		case MidiSyncEvent::Type_CC: process_cc(evt); break;
		case MidiSyncEvent::Type_CHN_CMD: process_chn_cmd(evt); break;
		case MidiSyncEvent::Type_RESET: process_reset(); break;
		default: break;
		}
	}

	void process_note_on(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_note_on(e._arg[0]._i, e._arg[1]._i, e._arg[2]._f, e._arg[3]._f, e._arg[4]._f,
			                         e._flag)
			    == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_note_off(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_note_off(e._arg[0]._i, e._arg[1]._i, e._arg[2]._f)
			    == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_velo(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_velo(e._arg[0]._i, e._arg[1]._i, e._arg[2]._f)
			    == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_pitch_bend(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_pitch_bend(e._arg[0]._i, e._arg[1]._f) == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_program_change(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_program_change(e._arg[0]._i, long(e._arg[1]._i))
			    == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_cc(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_cc(e._arg[0]._i, e._arg[1]._i, e._arg[2]._i)
			    == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_chn_cmd(const MidiSyncEvent& e)
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_chn_cmd(e._arg[0]._i, e._arg[1]._i, e._arg[2]._i, e._arg[3]._i)
			    == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}
	void process_reset()
	{
		for (auto* r : _receiver_list) {
			if (r->send_midi_reset() == MidiReceiverSyncInterface::RESULT_CONSUMED) {
				break;
			}
		}
	}

	// All Notes Off (controller message, controller 123) on every channel to every receiver,
	// bypassing the queue.
	void sync_midi_all_notes_off()
	{
		for (auto* r : _receiver_list) {
			for (int chn = 0; chn < 16; ++chn) {
				r->send_midi_chn_cmd(chn, 11, 123, 0);
			}
		}
	}

protected:
	void do_set_time_stamp(long time_stamp) override
	{
		_cur_time_stamp = (time_stamp < 0) ? 0 : time_stamp;
	}
	int do_send_midi_note_on(int chn, int note, float pitch, float pitch2, float velo, bool flag) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_NOTE_ON);
		e._arg[0]._i = chn;
		e._arg[1]._i = note;
		e._arg[2]._f = pitch;
		e._arg[3]._f = pitch2;
		e._arg[4]._f = velo;
		e._flag = flag;
		return 0;
	}
	int do_send_midi_note_off(int chn, int note, float velo) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_NOTE_OFF);
		e._arg[0]._i = chn;
		e._arg[1]._i = note;
		e._arg[2]._f = velo;
		return 0;
	}
	int do_send_midi_pitch_bend(int chn, float bend) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_PITCH_BEND);
		e._arg[0]._i = chn;
		e._arg[1]._f = bend;
		return 0;
	}
	int do_send_midi_program_change(int chn, long prog) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_PROG_CHANGE);
		e._arg[0]._i = chn;
		e._arg[1]._i = int32_t(prog);
		return 0;
	}
	int do_send_midi_velo(int chn, int note, float val) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_VELO);
		e._arg[0]._i = chn;
		e._arg[1]._i = note;
		e._arg[2]._f = val;
		return 0;
	}
	int do_send_midi_cc(int chn, int ctrl, int val) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_CC);
		e._arg[0]._i = chn;
		e._arg[1]._i = ctrl;
		e._arg[2]._i = val;
		return 0;
	}
	int do_send_midi_chn_cmd(int chn, int cmd, int data1, int data2) override
	{
		MidiSyncEvent& e = store_event(MidiSyncEvent::Type_CHN_CMD);
		e._arg[0]._i = chn;
		e._arg[1]._i = cmd;
		e._arg[2]._i = data1;
		e._arg[3]._i = data2;
		return 0;
	}
	int do_send_midi_reset() override
	{
		store_event(MidiSyncEvent::Type_RESET);
		return 0;
	}

private:
	// Takes a pool record, stamps it and queues it. When the pool is used up, every pending
	// event is delivered at once first.
	MidiSyncEvent& store_event(int32_t type)
	{
		if (_pool_index > N - 1) {
			while (!_queue.is_empty()) {
				process_next_event();
			}
			_pool_index = 0;
		}
		MidiSyncEvent& e = _pool[_pool_index];
		++_pool_index;
		e._time_stamp = _cur_time_stamp;
		e._type = type;
		e._flag = false;
		_queue.enqueue_event(_cur_time_stamp, e);
		return e;
	}

	MidiSyncEvent _pool[N];
	QueueTimeStamped<MidiSyncEvent, long> _queue;
	int _pool_index = 0;
	std::vector<MidiReceiverSyncInterface*> _receiver_list;
	long _cur_time_stamp = 0;
	long _proc_pos = 0;
};

}  // namespace rizi
