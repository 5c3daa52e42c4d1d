/*
 * Checks the queue that takes MIDI events with time stamps and hands them to receivers once
 * processing reaches their position. A stamp set on the queue applies to the events sent after it.
 * The audio loop delivers what is due, asks how far it may run before the next event, processes
 * that much and advances the position. Ending the block hands out whatever is left. A recording
 * receiver notes each event and, when given the queue, the position at which it arrived.
 */
#include "lib/rizi/MidiReceiverAsync2Sync.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every event with the processing position at which it arrived.
class Recorder : public rizi::MidiReceiverSyncInterface {
public:
	// Without a queue, positions are logged as -1. The result is returned for each event, which
	// lets a test play a receiver that consumes it.
	explicit Recorder(const rizi::MidiReceiverAsync2Sync<64>* queue_ptr = nullptr, int result = 0)
	: _queue_ptr(queue_ptr)
	, _result(result)
	{
		// Room is reserved up front so that recording does not allocate while allocations are
		// being counted.
		_log.reserve(1024);
	}

	struct Entry {
		std::string what;
		int a;
		int b;
		long pos;
	};
	std::vector<Entry> _log;

protected:
	int add(const char* what, int a, int b)
	{
		// A full log drops further events instead of growing, as growing would allocate.
		if (_log.size() < _log.capacity()) {
			_log.push_back(Entry{what, a, b, (_queue_ptr != nullptr) ? _queue_ptr->get_proc_pos() : -1});
		}
		return _result;
	}
	int do_send_midi_note_on(int c, int n, float, float, float, bool) override { return add("on", c, n); }
	int do_send_midi_note_off(int c, int n, float) override { return add("off", c, n); }
	int do_send_midi_velo(int c, int n, float) override { return add("velo", c, n); }
	// The bend is kept as whole hundredths, so -1.5 is logged as -150.
	int do_send_midi_pitch_bend(int c, float b) override { return add("bend", c, int(b * 100)); }
	int do_send_midi_program_change(int c, long p) override { return add("prog", c, int(p)); }
	int do_send_midi_cc(int, int n, int v) override { return add("cc", n, v); }
	// Command and first data byte are packed into one number: command 11 with 64 gives 11064. The
	// second data byte is not kept.
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int) override { return add("chn", c, cmd * 1000 + d1); }
	int do_send_midi_reset() override { return add("reset", 0, 0); }

private:
	const rizi::MidiReceiverAsync2Sync<64>* _queue_ptr;
	int _result;
};

// Runs one block the way the audio object does, cutting sub-blocks at the events.
std::vector<long> run_block(rizi::MidiReceiverAsync2Sync<64>& q, long len, long max_sub = 128)
{
	std::vector<long> subs;
	long pos = 0;
	while (pos < len) {
		// Due events go out before the length is asked for. Otherwise an event at the current
		// position could leave a length of 0 and the loop would not advance.
		q.process_due_events();
		const long sub = q.get_nbr_spl_before_next_event(std::min(len - pos, max_sub));
		subs.push_back(sub);
		q.add_proc_pos(sub);
		pos += sub;
	}
	q.end_block();
	return subs;
}

TEST(MidiQueue, TimeOrderWithTiesInArrivalOrder)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec(&q);
	q.add_receiver(rec);
	const long stamps[] = {10, 5, 5, 0};
	for (int i = 0; i < 4; ++i) {
		q.set_time_stamp(stamps[i]);
		q.send_midi_cc(0, i, 0);
	}
	const auto subs = run_block(q, 64);
	ASSERT_EQ(rec._log.size(), 4u);
	const int order[] = {3, 1, 2, 0};
	const long at[] = {0, 5, 5, 10};
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(rec._log[size_t(i)].a, order[i]);
		EXPECT_EQ(rec._log[size_t(i)].pos, at[i]);
	}
	// The event at 0 is delivered before the first cut, so the cuts fall at 5 and 10, and 64 - 10
	// = 54 samples remain. The two events at 5 share one cut.
	EXPECT_EQ(subs, (std::vector<long>{5, 5, 54}));
}

TEST(MidiQueue, NegativeStampIsDueAtOnce)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec(&q);
	q.add_receiver(rec);
	q.set_time_stamp(-3);
	// Negative stamps are raised to 0, the start of the block.
	EXPECT_EQ(q.get_cur_time_stamp(), 0);
	q.send_midi_note_on(1, 60, 60.0f, 0, 1.0f, false);
	run_block(q, 32);
	ASSERT_EQ(rec._log.size(), 1u);
	EXPECT_EQ(rec._log[0].pos, 0);
}

TEST(MidiQueue, NoReceiverConsumesQuietly)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	q.set_time_stamp(3);
	q.send_midi_cc(0, 1, 2);
	EXPECT_FALSE(q.is_queue_empty());
	// An event is removed even when nobody listens, so the queue cannot fill up for want of a
	// receiver.
	q.process_next_event();
	EXPECT_TRUE(q.is_queue_empty());
}

TEST(MidiQueue, ConsumedEventStopsAtFirstReceiver)
{
	struct Case {
		int first_result;
		size_t second_sees;
	};
	// Only a result of 2 keeps the event from the next receiver. With 1 or 0 it is passed on.
	for (const Case c : {Case{2, 0}, Case{1, 1}, Case{0, 1}}) {
		rizi::MidiReceiverAsync2Sync<64> q;
		Recorder first(nullptr, c.first_result);
		Recorder second;
		q.add_receiver(first);
		q.add_receiver(second);
		q.send_midi_note_on(0, 60, 60.0f, 0, 1.0f, true);
		run_block(q, 16);
		EXPECT_EQ(first._log.size(), 1u);
		EXPECT_EQ(second._log.size(), c.second_sees) << c.first_result;
	}
}

TEST(MidiQueue, SeventyEventsForceEarlyDeliveryOfSixtyFour)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec(&q);
	q.add_receiver(rec);
	for (int i = 0; i < 70; ++i) {
		q.set_time_stamp(100 + i);
		q.send_midi_cc(0, i, 0);
		if (i == 63) {
			EXPECT_TRUE(rec._log.empty());
		}
		if (i == 64) {
			// The 65th storing call delivered the first 64 at once.
			ASSERT_EQ(rec._log.size(), 64u);
			EXPECT_EQ(rec._log[63].a, 63);
		}
	}
	// Of the 70 events, 64 went out early, and the remaining 6 are stored from the start of the
	// pool again.
	EXPECT_EQ(q.get_pool_index(), 6);
	run_block(q, 256);
	ASSERT_EQ(rec._log.size(), 70u);
	for (int i = 64; i < 70; ++i) {
		EXPECT_EQ(rec._log[size_t(i)].a, i);
		// Early delivery does not disturb the later events: they still arrive at their own stamps,
		// 164 to 169.
		EXPECT_EQ(rec._log[size_t(i)].pos, 100 + i);
	}
}

TEST(MidiQueue, AfterTheLastHandOutANewRunStartsAtZero)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec(&q);
	q.add_receiver(rec);
	q.set_time_stamp(20);
	q.send_midi_cc(0, 1, 0);
	// The position moves past stamp 20, which makes the single event due.
	q.add_proc_pos(30);
	q.process_due_events();  // hands out the only entry: the queue resets
	EXPECT_EQ(q.use_queue().get_count(), 0);
	q.set_time_stamp(0);
	q.send_midi_cc(0, 2, 0);
	EXPECT_EQ(q.use_queue().get_count(), 1);
	EXPECT_EQ(q.get_next_time_stamp(), 0);
}

TEST(MidiQueue, EventsQueuedDuringHandOutAreNeitherLostNorRepeated)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec(&q);
	q.add_receiver(rec);
	for (long t : {10L, 20L, 30L}) {
		q.set_time_stamp(t);
		q.send_midi_cc(0, int(t), 0);
	}
	// Position 15 lies between the first two stamps, so just one event is due and the queue stays
	// in use.
	q.add_proc_pos(15);
	q.process_due_events();  // hands out 10
	ASSERT_EQ(rec._log.size(), 1u);
	// A late event stamped before the one already handed out, and one between the rest.
	q.set_time_stamp(5);
	q.send_midi_cc(0, 5, 0);
	q.set_time_stamp(25);
	q.send_midi_cc(0, 25, 0);
	// Everything left goes out here in stamp order, although the position is still 15 and some
	// stamps lie beyond it.
	q.end_block();
	std::vector<int> got;
	for (const auto& e : rec._log) {
		got.push_back(e.a);
	}
	EXPECT_EQ(got, (std::vector<int>{10, 5, 20, 25, 30}));
}

TEST(MidiQueue, EveryEventTypeKeepsItsArguments)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec;
	q.add_receiver(rec);
	q.send_midi_note_on(2, 61, 61.0f, 0, 0.5f, true);
	q.send_midi_note_off(3, 62, 0.5f);
	q.send_midi_velo(4, 63, 0.25f);
	q.send_midi_pitch_bend(5, -1.5f);
	q.send_midi_program_change(6, 77);
	q.send_midi_cc(7, 74, 99);
	q.send_midi_chn_cmd(8, 11, 64, 127);
	q.send_midi_reset();
	EXPECT_EQ(q.send_midi_rpn(0, 1, 2), 0);  // never queued
	EXPECT_EQ(q.send_midi_nrpn(0, 1, 2), 0);
	// Eight calls were stored. The RPN and NRPN calls returned 0 and added nothing.
	EXPECT_EQ(q.use_queue().get_count(), 8);
	q.end_block();
	ASSERT_EQ(rec._log.size(), 8u);
	const char* what[] = {"on", "off", "velo", "bend", "prog", "cc", "chn", "reset"};
	const int a[] = {2, 3, 4, 5, 6, 74, 8, 0};
	const int b[] = {61, 62, 63, -150, 77, 99, 11064, 0};
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ(rec._log[size_t(i)].what, what[i]);
		EXPECT_EQ(rec._log[size_t(i)].a, a[i]);
		EXPECT_EQ(rec._log[size_t(i)].b, b[i]);
	}
}

TEST(MidiQueue, AllNotesOffReachesEveryReceiverOnEveryChannel)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder r1;
	Recorder r2(nullptr, 2);  // consuming does not stop this broadcast
	q.add_receiver(r2);
	q.add_receiver(r1);
	// The broadcast goes straight to the receivers, with no block run. Each channel gets command
	// 11 with controller 123, all notes off, logged as 11123.
	q.sync_midi_all_notes_off();
	ASSERT_EQ(r1._log.size(), 16u);
	ASSERT_EQ(r2._log.size(), 16u);
	for (int c = 0; c < 16; ++c) {
		EXPECT_EQ(r1._log[size_t(c)].a, c);
		EXPECT_EQ(r1._log[size_t(c)].b, 11123);
	}
}

TEST(MidiQueue, AudioSideAllocatesNothing)
{
	rizi::MidiReceiverAsync2Sync<64> q;
	Recorder rec(&q);
	q.add_receiver(rec);
	testsupport::AllocScope scope;
	for (int block = 0; block < 20; ++block) {
		// 80 events exceed the 64 places, so the forced early delivery is covered by the
		// allocation count as well.
		for (int i = 0; i < 80; ++i) {
			// The step of 37 yields stamps out of order, such as 222 followed by 3, so sorting is
			// exercised too.
			q.set_time_stamp((i * 37) % 256);
			q.send_midi_note_on(0, i, float(i), 0, 1.0f, false);
		}
		// The loop is written out here because run_block() collects its cuts in a vector, which
		// would allocate.
		long pos = 0;
		while (pos < 256) {
			q.process_due_events();
			const long sub = q.get_nbr_spl_before_next_event(std::min(256 - pos, 128L));
			q.add_proc_pos(sub);
			pos += sub;
		}
		q.end_block();
		// Clearing keeps the reserved capacity. Without it, 20 blocks of 80 events would overrun
		// the 1024 entries and later ones would be dropped.
		rec._log.clear();
	}
	EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
