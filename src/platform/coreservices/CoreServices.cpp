#include "platform/coreservices/CoreServices.h"

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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
}  // namespace

OSErr YieldToAnyThread()
{
	sched_yield();
	return 0;
}

MPTaskID MPCurrentTaskID()
{
	// The kernel thread id is unique among the live threads of the system.
	return MPTaskID(::syscall(SYS_gettid));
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
