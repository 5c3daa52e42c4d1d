#include "lib/quarnel/svnrev/SvnRev.h"
#include "lib/quarnel/sys/CritSec.h"
#include "lib/quarnel/sys/Interlocked.h"
#include "lib/quarnel/sys/Mutex.h"
#include "lib/quarnel/sys/ThreadMgr.h"
#include "lib/quarnel/sys/TimerFine.h"
#include "lib/quarnel/util/SingletonBase.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class SlowSingleton : public quarnel::util::SingletonBase<SlowSingleton> {
public:
	static std::atomic<int> nbr_constructed;
	SlowSingleton()
	{
		++nbr_constructed;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
};
std::atomic<int> SlowSingleton::nbr_constructed(0);

TEST(SingletonBase, ConcurrentFirstUseMakesOneInstance)
{
	std::atomic<bool> go(false);
	std::vector<SlowSingleton*> seen(8, nullptr);
	std::vector<std::thread> threads;
	for (int k = 0; k < 8; ++k) {
		threads.emplace_back([&, k] {
			while (!go.load()) {
			}
			seen[size_t(k)] = &SlowSingleton::use_instance();
		});
	}
	go.store(true);
	for (auto& t : threads) {
		t.join();
	}
	EXPECT_EQ(1, SlowSingleton::nbr_constructed.load());
	for (SlowSingleton* p : seen) {
		EXPECT_EQ(seen[0], p);
	}
	EXPECT_EQ(seen[0], &SlowSingleton::use_instance());
}

class FailingOnce : public quarnel::util::SingletonBase<FailingOnce> {
public:
	static int attempts;
	FailingOnce()
	{
		++attempts;
		if (attempts == 1) {
			throw std::runtime_error("first attempt fails");
		}
	}
};
int FailingOnce::attempts = 0;

TEST(SingletonBase, ThrowingConstructorLeavesItAbsentAndUnlocked)
{
	EXPECT_THROW(FailingOnce::use_instance(), std::runtime_error);
	// The lock was released and the next call tries again.
	FailingOnce& inst = FailingOnce::use_instance();
	EXPECT_EQ(2, FailingOnce::attempts);
	EXPECT_EQ(&inst, &FailingOnce::use_instance());
}

// Runs f on another thread and waits for it at most 20 s. A lock that is not free blocks f for
// good: the test then says so at once and stops the program (the blocked thread cannot be
// taken back), instead of hanging until ctest gives up.
::testing::AssertionResult finishes(const char* what, std::function<void()> f)
{
	struct Shared {
		std::mutex m;
		std::condition_variable cv;
		bool done = false;
	};
	auto sh = std::make_shared<Shared>();
	std::thread t([sh, f] {
		f();
		std::lock_guard<std::mutex> lk(sh->m);
		sh->done = true;
		sh->cv.notify_all();
	});
	std::unique_lock<std::mutex> lk(sh->m);
	if (!sh->cv.wait_for(lk, std::chrono::seconds(20), [&] { return sh->done; })) {
		std::fprintf(stderr, "deadlock: %s\n", what);
		std::fflush(stderr);
		std::abort();
	}
	lk.unlock();
	t.join();
	return ::testing::AssertionSuccess();
}

// Takes and releases the mutex on another thread.
::testing::AssertionResult is_free(const quarnel::sys::Mutex& m, const char* what)
{
	return finishes(what, [&m] {
		m.lock();
		m.unlock();
	});
}

TEST(Mutex, CopyIsIndependentAndAssignmentChangesNothing)
{
	quarnel::sys::Mutex a;
	a.lock();
	quarnel::sys::Mutex b(a);
	EXPECT_TRUE(is_free(b, "a copy of a locked mutex starts locked"));
	quarnel::sys::Mutex c;
	c = a;
	EXPECT_TRUE(is_free(c, "assignment from a locked mutex locked the target"));
	a.unlock();
	EXPECT_TRUE(is_free(a, "a mutex stays locked after its unlock"));
}

TEST(CritSec, EnterLeaveAreIdempotent)
{
	quarnel::sys::Mutex m;
	{
		quarnel::sys::CritSec cs(m, false);
		EXPECT_FALSE(cs.is_held());
	}
	// Never entered: its destruction unlocked nothing (a stray unlock would let two in).
	EXPECT_TRUE(is_free(m, "an unentered section unlocked the mutex"));
	EXPECT_TRUE(finishes("a second enter locked again", [&m] {
		quarnel::sys::CritSec cs(m, true);
		EXPECT_TRUE(cs.is_held());
		cs.enter();
		EXPECT_TRUE(cs.is_held());
		cs.leave();
		EXPECT_FALSE(cs.is_held());
		cs.leave();
		EXPECT_FALSE(cs.is_held());
		cs.enter();
		EXPECT_TRUE(cs.is_held());
	}));
	// Released once by the destructor.
	EXPECT_TRUE(is_free(m, "the section's destructor left the mutex locked"));
}

TEST(CritSec, ReleasedOnException)
{
	quarnel::sys::Mutex m;
	bool caught = false;
	try {
		quarnel::sys::CritSec cs(m, true);
		throw 1;
	} catch (int) {
		caught = true;
	}
	EXPECT_TRUE(caught);
	EXPECT_TRUE(is_free(m, "a section left by an exception kept the mutex"));
}

TEST(Interlocked, Int32)
{
	volatile int dest = 5;
	EXPECT_EQ(5, quarnel::sys::Interlocked::exchange_int32(dest, 9));
	EXPECT_EQ(9, dest);
	// Comparand mismatch: unchanged, returns dest's value.
	EXPECT_EQ(9, quarnel::sys::Interlocked::compare_exchange_int32(dest, 1, 3));
	EXPECT_EQ(9, dest);
	// Match: returns the comparand, stores the new value.
	EXPECT_EQ(9, quarnel::sys::Interlocked::compare_exchange_int32(dest, 1, 9));
	EXPECT_EQ(1, dest);
}

TEST(Interlocked, Int64BothHalvesChange)
{
	volatile long long dest = 4294967295ll;
	EXPECT_EQ(4294967295ll, quarnel::sys::Interlocked::exchange_int64(dest, 4294967296ll));
	EXPECT_EQ(4294967296ll, dest);
	EXPECT_EQ(4294967296ll, quarnel::sys::Interlocked::compare_exchange_int64(dest, -1ll, 7ll));
	EXPECT_EQ(4294967296ll, dest);
	EXPECT_EQ(4294967296ll, quarnel::sys::Interlocked::compare_exchange_int64(dest, -1ll, 4294967296ll));
	EXPECT_EQ(-1ll, dest);
}

TEST(Interlocked, PointerIsNotTruncated)
{
	int a = 0, b = 0;
	void* volatile dest = &a;
	void* const high = reinterpret_cast<void*>(uintptr_t(0x7ffe12345678ull));
	EXPECT_EQ(static_cast<void*>(&a), quarnel::sys::Interlocked::exchange_ptr(dest, high));
	EXPECT_EQ(high, dest);
	EXPECT_EQ(high, quarnel::sys::Interlocked::compare_exchange_ptr(dest, &b, &a));
	EXPECT_EQ(high, quarnel::sys::Interlocked::compare_exchange_ptr(dest, &b, high));
	EXPECT_EQ(static_cast<void*>(&b), dest);
}

TEST(Interlocked, ConcurrentIncrementsLoseNothing)
{
	// The counter is only ever read through the operations themselves: a failed exchange
	// reads it back beside the other thread's swap, which must be an atomic read too
	// (ThreadSanitizer reports a plain one).
	volatile int counter = 0;
	auto work = [&] {
		int expect = 0;
		for (int k = 0; k < 100000; ++k) {
			int seen;
			while ((seen = quarnel::sys::Interlocked::compare_exchange_int32(counter, expect + 1, expect)) != expect) {
				expect = seen;
			}
			++expect;
		}
	};
	std::thread t1(work), t2(work);
	t1.join();
	t2.join();
	EXPECT_EQ(200000, counter);
}

TEST(ThreadMgr, SleepTimeIsClamped)
{
	EXPECT_EQ(0u, quarnel::sys::ThreadMgr::compute_sleep_us(-1.0));
	EXPECT_EQ(0u, quarnel::sys::ThreadMgr::compute_sleep_us(0.0));
	EXPECT_EQ(4294967295u, quarnel::sys::ThreadMgr::compute_sleep_us(1e9));
	EXPECT_EQ(1500u, quarnel::sys::ThreadMgr::compute_sleep_us(0.0015));
	EXPECT_EQ(1u, quarnel::sys::ThreadMgr::compute_sleep_us(1.9e-6));  // truncated toward zero
	quarnel::sys::ThreadMgr::sleep(-1.0);  // returns at once
	quarnel::sys::ThreadMgr::yield();
}

TEST(ThreadMgr, ThreadIdsDiffer)
{
	const uint32_t main_id = quarnel::sys::ThreadMgr::get_current_thread_id();
	EXPECT_EQ(main_id, quarnel::sys::ThreadMgr::get_current_thread_id());
	uint32_t other = main_id;
	std::thread t([&] { other = quarnel::sys::ThreadMgr::get_current_thread_id(); });
	t.join();
	EXPECT_NE(main_id, other);
}

TEST(TimerFine, MonotonicSeconds)
{
	const quarnel::sys::TimerFine& timer = quarnel::sys::TimerFine::use_instance();
	const double t0 = timer.get();
	quarnel::sys::ThreadMgr::sleep(0.01);
	const double t1 = timer.get();
	EXPECT_GT(t0, 0.0);
	EXPECT_GE(t1 - t0, 0.009);
	EXPECT_LT(t1 - t0, 5.0);
}

TEST(SvnRev, ParsesStamp)
{
	struct Case {
		const char* stamp;
		long nbr;
		const char* txt;
	};
	const Case cases[] = {
		{"$Revision: 23094 $", 23094, "23094"},
		{"$Revision$", -1, "error"},
		{"$Revision: $", -1, "error"},
		{"", -1, "error"},
		// A first word longer than the bounded field no longer overruns the buffer.
		{"$Revisionxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx: 12 $", -1, "error"},
		{"$Revision: 12 $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$", 12, "12"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.stamp);
		long nbr = 0;
		std::string txt;
		quarnel::svnrev::SvnRev::parse_stamp(nbr, txt, c.stamp);
		EXPECT_EQ(c.nbr, nbr);
		EXPECT_EQ(c.txt, txt);
	}
	const quarnel::svnrev::SvnRev& rev = quarnel::svnrev::SvnRev::use_instance();
	EXPECT_GE(rev.get_rev_nbr(), 0);
	EXPECT_EQ(std::to_string(rev.get_rev_nbr()), rev.get_rev_nbr_str());
	EXPECT_EQ(0, std::string(quarnel::svnrev::SvnRev::get_build_stamp()).find("$Revision: "));
}

}  // namespace

// The log names its thread by this id: the kernel's, for this thread, also in a forked child
// whose parent's thread had asked before the fork.
TEST(ThreadMgr, CurrentThreadIdIsTheKernelsOneAlsoAfterAFork)
{
	const uint32_t here = quarnel::sys::ThreadMgr::get_current_thread_id();
	EXPECT_EQ(here, uint32_t(::syscall(SYS_gettid)));
	uint32_t there = here;
	std::thread t([&there] { there = quarnel::sys::ThreadMgr::get_current_thread_id(); });
	t.join();
	EXPECT_NE(here, there);
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		const uint32_t id = quarnel::sys::ThreadMgr::get_current_thread_id();
		::_exit(id == uint32_t(::syscall(SYS_gettid)) && id != here ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
