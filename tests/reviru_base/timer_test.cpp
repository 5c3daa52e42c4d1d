// Timer fan-out, timers owned by controls, and the toolkit clock.
#include "lib/reviru/Clock.h"
#include "lib/reviru/EmptyCtrl.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/TimerMultiClient.h"

#include "lib/sys/fnc.h"

#include "reviru_base/ToolkitFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using reviru::Coord2D;
using reviru::TimerMultiClient;
using reviru_test::FakeGroup;
using reviru_test::FakeWindow;

// Logs the address of every client a message reaches.
class Client : public reviru::MessageHandlerInterface {
public:
	explicit Client(std::vector<const Client*>& log)
	: _log(log)
	{}
	int send_message(reviru::MessageInterface& msg) override
	{
		// Logged before on_message runs, so a client that removes itself in the callback still
		// shows up.
		_log.push_back(this);
		// Clients also get messages other than Notify, which carry no time stamp for this purpose
		// and leave last_stamp as it was.
		if (auto* n = dynamic_cast<reviru::Notify*>(&msg)) {
			last_stamp = n->get_time_stamp();
		}
		if (on_message) {
			on_message();
		}
		// A nonzero answer, so that a fan-out returning 0 clearly ignores what its clients say.
		return 7;
	}
	std::function<void()> on_message;
	double last_stamp = -1.0;
private:
	std::vector<const Client*>& _log;
};

TEST(TimerMultiClient, StartStopAndRefusal)
{
	FakeWindow window;
	TimerMultiClient multi;
	EXPECT_FALSE(multi.is_running());
	multi.stop();  // idle: sends nothing
	EXPECT_TRUE(window.cleared_id_arr.empty());

	window.refuse_timers = true;
	EXPECT_EQ(multi.start(1.0 / 30, window), -1);
	// SetTimer draws an id even when refused, so start() must put -1 back; otherwise the stop()
	// below would clear a timer the window never had.
	EXPECT_EQ(multi.get_timer_id(), -1);
	multi.stop();
	EXPECT_TRUE(window.cleared_id_arr.empty());

	window.refuse_timers = false;
	EXPECT_EQ(multi.start(1.0 / 30, window), 0);
	const int id = multi.get_timer_id();
	EXPECT_GE(id, 1);
	// Checked before the lookups below, because operator[] would insert a missing entry.
	ASSERT_EQ(window.timer_map.count(id), 1u);
	EXPECT_EQ(window.timer_map[id], &multi);
	// The delay travels as a float. 1.0 / 30 has no exact binary form, so the expected value has
	// to be narrowed the same way to compare equal.
	EXPECT_EQ(window.delay_map[id], float(1.0 / 30));

	multi.stop();
	EXPECT_EQ(window.cleared_id_arr, (std::vector<int>{id}));
	EXPECT_TRUE(window.timer_map.empty());
	EXPECT_FALSE(multi.is_running());
}

TEST(TimerMultiClient, SecondStartReplacesTheRunningTimer)
{
	// Declared outside the inner scope so that the window outlives the object, whose destructor
	// still sends it a message.
	FakeWindow window;
	{
		TimerMultiClient multi;
		ASSERT_EQ(multi.start(0.1, window), 0);
		const int first = multi.get_timer_id();
		ASSERT_EQ(multi.start(0.1, window), 0);
		// Each start draws one id, so the replacement is first + 1. The old id must be cleared
		// too, or the window would go on ticking the same object twice.
		EXPECT_EQ(multi.get_timer_id(), first + 1);
		EXPECT_EQ(window.cleared_id_arr, (std::vector<int>{first}));
		EXPECT_EQ(window.timer_map.size(), 1u);
	}
	// Destruction stops the last one: the window keeps nothing that points at the object.
	EXPECT_TRUE(window.timer_map.empty());
}

TEST(TimerMultiClient, FansOutInAddressOrderOncePerClient)
{
	std::vector<const Client*> log;
	std::vector<std::unique_ptr<Client>> client_arr;
	for (int i = 0; i < 5; ++i) {
		client_arr.emplace_back(new Client(log));
	}
	// Added out of address order, one of them twice.
	std::vector<Client*> add_order;
	for (auto& c : client_arr) {
		add_order.push_back(c.get());
	}
	// std::greater gives a total order even for pointers to unrelated objects. Descending order is
	// the reverse of the expected delivery, so insertion order cannot pass by accident.
	std::sort(add_order.begin(), add_order.end(), std::greater<Client*>());
	add_order.push_back(add_order[2]);

	FakeWindow window;
	TimerMultiClient multi;
	for (Client* c : add_order) {
		multi.add_client(*c);
	}
	ASSERT_EQ(multi.start(0.03, window), 0);
	window.tick_all(12.5);

	// Leaves out the last entry, the repeated client, so that five distinct addresses remain.
	std::vector<const Client*> expected(add_order.begin(), add_order.end() - 1);
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(log, expected);
	EXPECT_EQ(client_arr[0]->last_stamp, 12.5);

	// Any message is fanned out, and the answer is 0 whatever the clients say.
	log.clear();
	reviru::Invalidate other;
	EXPECT_EQ(multi.send_message(other), 0);
	EXPECT_EQ(log, expected);

	log.clear();
	multi.remove_client(*client_arr[1]);
	// Removing a client that is already gone has no effect: four of the five are still called.
	multi.remove_client(*client_arr[1]);
	window.tick_all(13.0);
	EXPECT_EQ(log.size(), 4u);
	EXPECT_EQ(std::count(log.begin(), log.end(), client_arr[1].get()), 0);

	log.clear();
	multi.clear_list();
	window.tick_all(14.0);
	EXPECT_TRUE(log.empty());
}

TEST(TimerMultiClient, ClientsMayEditTheSetDuringATick)
{
	std::vector<const Client*> log;
	std::vector<std::unique_ptr<Client>> owner;
	for (int i = 0; i < 4; ++i) {
		owner.emplace_back(new Client(log));
	}
	std::vector<Client*> sorted;
	for (auto& c : owner) {
		sorted.push_back(c.get());
	}
	// Delivery goes by address, so sorting decides who is called first and makes sorted[0] the one
	// that edits the set.
	std::sort(sorted.begin(), sorted.end());

	TimerMultiClient multi;
	for (int i = 0; i < 3; ++i) {
		multi.add_client(*sorted[i]);
	}
	// The first removes itself and the second, and adds the fourth.
	sorted[0]->on_message = [&]() {
		multi.remove_client(*sorted[0]);
		multi.remove_client(*sorted[1]);
		multi.add_client(*sorted[3]);
	};
	reviru::Notify tick(1, 0.0);
	multi.send_message(tick);
	// sorted[1] is dropped before its turn, and sorted[3], added during the pass at a higher
	// address, is still reached in it. The loop therefore cannot depend on the entry of the
	// current client staying in the set.
	EXPECT_EQ(log, (std::vector<const Client*>{sorted[0], sorted[2], sorted[3]}));
}

// A control that animates on a timer of its own, as knobs and buttons do.
class AnimCtrl : public reviru::EmptyCtrl {
public:
	explicit AnimCtrl(int* nbr_ticks_ptr)
	: _nbr_ticks_ptr(nbr_ticks_ptr)
	{}
	// timer_id is overwritten by the SetTimer constructor before the message is sent, so a failed
	// send has to reset it to -1. A second call without stop_anim() forgets the first id but
	// leaves that timer running.
	int start_anim(float delay)
	{
		reviru::SetTimer msg(*this, delay, timer_id);
		const int ret = send_message(msg);
		if (ret != 0) {
			timer_id = -1;
		}
		return ret;
	}
	void stop_anim()
	{
		if (timer_id >= 0) {
			reviru::ClearTimer msg(timer_id);
			// Going through the control's own clear_timer() both stops the timer at the window and
			// drops it from the owned ones.
			clear_timer(msg);
			timer_id = -1;
		}
	}
	int notify(reviru::Notify&) override
	{
		// Counted through a pointer so that the test can still read the number after the control
		// is deleted.
		++*_nbr_ticks_ptr;
		return 0;
	}
	int timer_id = -1;
private:
	int* _nbr_ticks_ptr;
};

TEST(ControlTimers, OwnedTimersAreTrackedUntilCleared)
{
	FakeWindow window;
	FakeGroup group(&window);
	int nbr_ticks = 0;
	AnimCtrl ctrl(&nbr_ticks);
	EXPECT_EQ(ctrl.start_anim(0.03f), -1);  // no group, no window
	EXPECT_EQ(ctrl.get_nbr_owned_timers(), 0);

	group.push_back(ctrl, true);
	ASSERT_EQ(ctrl.start_anim(0.03f), 0);
	const int id = ctrl.timer_id;
	EXPECT_TRUE(ctrl.is_timer_owned(id));
	window.tick_all(1.0);
	EXPECT_EQ(nbr_ticks, 1);

	ctrl.stop_anim();
	EXPECT_FALSE(ctrl.is_timer_owned(id));
	EXPECT_TRUE(window.timer_map.empty());

	// A refused timer is not kept.
	window.refuse_timers = true;
	EXPECT_EQ(ctrl.start_anim(0.03f), -1);
	EXPECT_EQ(ctrl.get_nbr_owned_timers(), 0);

	// A timer set for someone else through the control is that one's business.
	window.refuse_timers = false;
	TimerMultiClient multi;
	// The control only passes the request on; the timer's target is multi. Ownership goes by
	// target, so the control's count stays at 0.
	ASSERT_EQ(multi.start(0.1, ctrl), 0);
	EXPECT_EQ(ctrl.get_nbr_owned_timers(), 0);
	multi.stop();
	group.erase(ctrl);
}

// Destroying a control with running timers must leave the window nothing that can call it.
// Run under AddressSanitizer, a missed timer shows as a use after free on the next tick.
TEST(ControlTimers, DestroyedControlsLeaveNoTimerBehind)
{
	struct Case {
		const char* name;
		bool erase_first;
		int nbr_timers;
	};
	const Case case_arr[] = {
		{"erased from its group, then destroyed", true, 2},
		{"destroyed while still in its group", false, 2},
		{"no timer", true, 0},
	};
	for (const Case& c : case_arr) {
		FakeWindow window;
		FakeGroup group(&window);
		int nbr_ticks = 0;
		int nbr_ticks_survivor = 0;
		AnimCtrl survivor(&nbr_ticks_survivor);
		group.push_back(survivor, true);
		ASSERT_EQ(survivor.start_anim(0.1f), 0);

		auto* ctrl_ptr = new AnimCtrl(&nbr_ticks);
		group.push_back(*ctrl_ptr, true);
		for (int i = 0; i < c.nbr_timers; ++i) {
			// Each call overwrites timer_id, so with two timers the control's field knows only the
			// last. The cleanup has to work from the list of owned timers instead.
			ASSERT_EQ(ctrl_ptr->start_anim(0.03f), 0);
		}
		window.tick_all(1.0);
		// One tick reaches every timer once, so two timers on one control count 2.
		EXPECT_EQ(nbr_ticks, c.nbr_timers) << c.name;

		if (c.erase_first) {
			group.erase(*ctrl_ptr);
		}
		// The conversion to the base pointer is made while the object is alive; after the delete
		// it serves only as an address to look for.
		const reviru::MessageHandlerInterface* gone_ptr = ctrl_ptr;
		delete ctrl_ptr;
		EXPECT_FALSE(window.has_target(gone_ptr)) << c.name;
		window.tick_all(2.0);
		EXPECT_EQ(nbr_ticks, c.nbr_timers) << c.name;
		// Other controls' timers run on.
		EXPECT_EQ(nbr_ticks_survivor, 2) << c.name;
		group.erase(survivor);
		// Erasing the survivor clears its timer as well, so an entry left here would belong to the
		// deleted control.
		EXPECT_TRUE(window.timer_map.empty()) << c.name;
	}
}

TEST(Clock, ManualSourceReplacesTheSystemClockWhileItLives)
{
	const double before = reviru::Clock::get_time_stamp();
	EXPECT_GE(before, 0.0);
	// A null source means that time comes from the system clock.
	EXPECT_EQ(reviru::Clock::get_source(), nullptr);
	{
		reviru::ManualClock clock(100.0);
		EXPECT_EQ(reviru::Clock::get_time_stamp(), 100.0);
		clock.advance(0.03);
		// Compared exactly, so the expected value repeats the same addition instead of using
		// 100.03, which may round differently.
		EXPECT_EQ(reviru::Clock::get_time_stamp(), 100.0 + 0.03);
		{
			// Clocks nest: the inner one takes over, and its destructor puts the outer one back
			// with its time unchanged.
			reviru::ManualClock inner(5.0);
			EXPECT_EQ(reviru::Clock::get_time_stamp(), 5.0);
		}
		EXPECT_EQ(reviru::Clock::get_time_stamp(), 100.0 + 0.03);
		// Manual time may also go backwards, here from 100.03 to 1.
		clock.set_time(1.0);
		EXPECT_EQ(reviru::Clock::get_time_stamp(), 1.0);
	}
	EXPECT_EQ(reviru::Clock::get_source(), nullptr);
	const double after = reviru::Clock::get_time_stamp();
	EXPECT_GE(after, before);
	// The system time is read after the toolkit's, so on a common time base the difference cannot
	// be positive.
	EXPECT_LE(after - sys::get_time_stamp(), 0.0);
}

}  // namespace
