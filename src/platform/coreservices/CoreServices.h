// Linux stand-in for the handful of Mac system calls the base library relies on:
// Thread Manager yield, Multiprocessing Services task id, Driver Services up-time and the
// libkern compare-and-swap primitives. Implemented with POSIX and the compiler's atomics.
#pragma once

#include <cstdint>

namespace platform {
namespace coreservices {

// 64-bit value split in two 32-bit halves, as the Mac's UnsignedWide.
struct UnsignedWide {
	uint32_t hi;
	uint32_t lo;
};
typedef UnsignedWide AbsoluteTime;
typedef UnsignedWide Nanoseconds;

typedef uint32_t MPTaskID;
typedef int16_t OSErr;

// Gives the processor to another thread. Always succeeds (0).
OSErr YieldToAnyThread();

// Opaque identifier of the calling thread; distinct for every live thread.
MPTaskID MPCurrentTaskID();

// Monotonic counter since system start-up, in the unit of AbsoluteTime.
AbsoluteTime UpTime();

// Converts an AbsoluteTime count to nanoseconds.
Nanoseconds AbsoluteToNanoseconds(AbsoluteTime t);

// Compare-and-swap with full barrier: when *value equals old_value, stores new_value and
// returns true; otherwise returns false and leaves *value unchanged.
bool OSAtomicCompareAndSwap32Barrier(int32_t old_value, int32_t new_value, volatile int32_t* value);
// 64-bit values are long long, as int64_t is on the Mac.
bool OSAtomicCompareAndSwap64Barrier(long long old_value, long long new_value, volatile long long* value);
bool OSAtomicCompareAndSwapPtrBarrier(void* old_value, void* new_value, void* volatile* value);

}  // namespace coreservices
}  // namespace platform
