#include "platform/carbon_events/CarbonEvents.h"
#include "platform/carbon_events/EventLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace platform::carbon_events;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0)
{
	return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

TEST(EventLoop, RepeatingTimerFiresAtItsInterval)
{
	EventLoop loop;
	std::vector<double> times;
	const auto t0 = Clock::now();
	loop.add_timer(0.0, 0.01, [&]() {
		times.push_back(seconds_since(t0));
		if (times.size() == 5) {
			loop.quit();
		}
	});
	EXPECT_TRUE(loop.run(5.0));
	ASSERT_EQ(5u, times.size());
	EXPECT_GE(times[4], 0.04 - 1e-3);  // four intervals later
	for (size_t i = 1; i < times.size(); ++i) {
		EXPECT_GT(times[i], times[i - 1]);
	}
}

// No first delay: the first tick of a timer with a long interval comes long before one
// interval has passed (a loaded machine may still be slow to run it).
TEST(EventLoop, RepeatingTimerFiresAtOnce)
{
	EventLoop loop;
	double first = -1;
	const auto t0 = Clock::now();
	loop.add_timer(0.0, 20.0, [&]() {
		first = seconds_since(t0);
		loop.quit();
	});
	EXPECT_TRUE(loop.run(30.0));
	EXPECT_GE(first, 0.0);
	EXPECT_LT(first, 10.0);
}

TEST(EventLoop, OneShotTimerAndRemoval)
{
	EventLoop loop;
	int once = 0;
	int removed = 0;
	const EventLoop::Id id_once = loop.add_timer(0.005, 0.0, [&]() { ++once; });
	const EventLoop::Id id_removed = loop.add_timer(0.005, 0.001, [&]() { ++removed; });
	EXPECT_TRUE(loop.remove_timer(id_removed));
	EXPECT_FALSE(loop.remove_timer(id_removed));
	EXPECT_FALSE(loop.run(0.05));  // ends by time
	EXPECT_EQ(1, once);
	EXPECT_EQ(0, removed);
	EXPECT_FALSE(loop.has_timer(id_once));
}

TEST(EventLoop, CallbacksMayRemoveTimersAndAddNewOnes)
{
	EventLoop loop;
	int a = 0;
	int b = 0;
	EventLoop::Id id_a = 0;
	id_a = loop.add_timer(0.0, 0.001, [&]() {
		++a;
		loop.remove_timer(id_a);  // itself
		loop.add_timer(0.0, 0.0, [&]() { ++b; loop.quit(); });
	});
	EXPECT_TRUE(loop.run(2.0));
	EXPECT_EQ(1, a);
	EXPECT_EQ(1, b);
}

TEST(EventLoop, QuitFromAnotherThread)
{
	EventLoop loop;
	std::thread other([&]() {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		loop.quit();
	});
	const auto t0 = Clock::now();
	EXPECT_TRUE(loop.run(10.0));
	EXPECT_LT(seconds_since(t0), 5.0);
	other.join();
}

TEST(EventLoop, WatchReportsReadableAndWritable)
{
	int sv[2];
	ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
	EventLoop loop;
	unsigned seen = 0;
	char got = 0;
	const EventLoop::Id id = loop.add_watch(sv[0], EventLoop::IoEvent_READ, [&](int fd, unsigned ev) {
		seen |= ev;
		if ((ev & EventLoop::IoEvent_READ) != 0 && ::read(fd, &got, 1) == 1) {
			loop.quit();
		}
	});
	EXPECT_EQ(0, loop.run_once(0.0));  // nothing to read yet
	ASSERT_EQ(1, ::write(sv[1], "z", 1));
	EXPECT_TRUE(loop.run(2.0));
	EXPECT_EQ('z', got);

	seen = 0;
	EXPECT_TRUE(loop.set_watch_events(id, EventLoop::IoEvent_WRITE));
	EXPECT_EQ(1, loop.run_once(1.0));
	EXPECT_NE(0u, seen & EventLoop::IoEvent_WRITE);

	seen = 0;
	EXPECT_TRUE(loop.set_watch_events(id, EventLoop::IoEvent_READ));
	::close(sv[1]);
	EXPECT_EQ(1, loop.run_once(1.0));
	EXPECT_NE(0u, seen & (EventLoop::IoEvent_HANGUP | EventLoop::IoEvent_READ));
	EXPECT_TRUE(loop.remove_watch(id));
	::close(sv[0]);
}

namespace {

struct TimerCount {
	int calls = 0;
	EventLoopTimerRef last = nullptr;
};

void count_proc(EventLoopTimerRef timer, void* user)
{
	auto* tc = static_cast<TimerCount*>(user);
	++tc->calls;
	tc->last = timer;
	if (tc->calls == 3) {
		QuitEventLoop(GetCurrentEventLoop());
	}
}

}  // namespace

TEST(CarbonEvents, SixtiethSecondTimerOnTheCurrentLoop)
{
	TimerCount tc;
	EventLoopTimerRef timer = nullptr;
	ASSERT_EQ(noErr, InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0.016666668f,
	                                       NewEventLoopTimerUPP(count_proc), &tc, &timer));
	ASSERT_NE(nullptr, timer);
	const auto t0 = Clock::now();
	EXPECT_EQ(eventLoopQuitErr, RunCurrentEventLoop(5.0));
	EXPECT_EQ(3, tc.calls);
	EXPECT_EQ(timer, tc.last);
	EXPECT_GE(seconds_since(t0), 2 * 0.0166 - 1e-3);
	EXPECT_EQ(noErr, RemoveEventLoopTimer(timer));
	EXPECT_EQ(eventLoopTimedOutErr, RunCurrentEventLoop(0.03));
	EXPECT_EQ(3, tc.calls);
}

TEST(CarbonEvents, OneShotTimerCanBeArmedAgain)
{
	TimerCount tc;
	EventLoopTimerRef timer = nullptr;
	ASSERT_EQ(noErr, InstallEventLoopTimer(GetCurrentEventLoop(), 0.001, 0, count_proc, &tc, &timer));
	EXPECT_EQ(eventLoopTimedOutErr, RunCurrentEventLoop(0.02));
	EXPECT_EQ(1, tc.calls);
	EXPECT_EQ(noErr, SetEventLoopTimerNextFireTime(timer, 0.001));
	EXPECT_EQ(eventLoopTimedOutErr, RunCurrentEventLoop(0.02));
	EXPECT_EQ(2, tc.calls);
	EXPECT_EQ(noErr, RemoveEventLoopTimer(timer));
	EXPECT_EQ(paramErr, InstallEventLoopTimer(nullptr, 0, 0, count_proc, &tc, &timer));
}

TEST(CarbonEvents, EachThreadHasItsOwnLoop)
{
	EventLoopRef here = GetCurrentEventLoop();
	EventLoopRef there = nullptr;
	std::thread t([&]() { there = GetCurrentEventLoop(); });
	t.join();
	EXPECT_NE(here, there);
	EXPECT_EQ(GetMainEventLoop(), GetMainEventLoop());
}

namespace {

double g_paced_time = 100.0;

double paced_time()
{
	return g_paced_time;
}

}  // namespace

// A loop on a time source fires its timers by that time alone, as a host that renders faster
// than real time paces them; without the source it is back on the steady clock.
TEST(EventLoop, ATimeSourcePacesTheTimers)
{
	EventLoop loop;
	loop.set_time_source(&paced_time);
	EXPECT_EQ(&paced_time, loop.get_time_source());
	int ticks = 0;
	loop.add_timer(0.0, 0.03125, [&]() { ++ticks; });
	struct Step {
		double advance;
		int ticks;
	};
	// No time passes between the calls but the source's (steps exact in binary): a wall-clock
	// loop would not fire 1/32 s apart so fast, and a late timer fires once, not in a burst.
	const Step steps[] = {{0.0, 1}, {0.0, 1}, {0.015625, 1}, {0.015625, 2}, {0.03125, 3}, {1.0, 4}, {0.0, 4}};
	for (const Step& s : steps) {
		g_paced_time += s.advance;
		loop.run_once(0);
		EXPECT_EQ(s.ticks, ticks) << "at " << g_paced_time;
	}
	loop.set_time_source(nullptr);
	EXPECT_EQ(nullptr, loop.get_time_source());
}
