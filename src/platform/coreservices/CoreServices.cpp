#include "platform/coreservices/CoreServices.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace coreservices {

namespace {
UnsignedWide split(uint64_t v)
{
	UnsignedWide w;
	w.hi = uint32_t(v >> 32);
	w.lo = uint32_t(v);
	return w;
}

uint64_t join(UnsignedWide w)
{
	return (uint64_t(w.hi) << 32) | w.lo;
}

// Every log line asks for its thread's id: ask the kernel once per thread. A
// fork gives the child's thread a new id, so a fork makes every cached id stale.
std::atomic<unsigned> fork_generation{1};

void note_fork_in_child()
{
	fork_generation.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

OSErr YieldToAnyThread()
{
	sched_yield();
	return 0;
}

MPTaskID MPCurrentTaskID()
{
	// The kernel thread id is unique among the live threads of the system.
	static std::once_flag fork_hook;
	std::call_once(fork_hook, [] { ::pthread_atfork(nullptr, nullptr, note_fork_in_child); });
	thread_local unsigned cached_generation = 0;
	thread_local long cached_id = 0;
	const unsigned generation = fork_generation.load(std::memory_order_relaxed);
	if (cached_generation != generation) {
		cached_id = ::syscall(SYS_gettid);
		cached_generation = generation;
	}
	return MPTaskID(cached_id);
}

AbsoluteTime UpTime()
{
	// Our AbsoluteTime unit is the nanosecond.
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return split(uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec));
}

Nanoseconds AbsoluteToNanoseconds(AbsoluteTime t)
{
	return split(join(t));
}

bool OSAtomicCompareAndSwap32Barrier(int32_t old_value, int32_t new_value, volatile int32_t* value)
{
	return __atomic_compare_exchange_n(value, &old_value, new_value, false,
	                                   __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

bool OSAtomicCompareAndSwap64Barrier(long long old_value, long long new_value, volatile long long* value)
{
	return __atomic_compare_exchange_n(value, &old_value, new_value, false,
	                                   __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

bool OSAtomicCompareAndSwapPtrBarrier(void* old_value, void* new_value, void* volatile* value)
{
	return __atomic_compare_exchange_n(value, &old_value, new_value, false,
	                                   __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

}  // namespace coreservices
}  // namespace platform
