/*
 * Builds exchange and compare-exchange on the OSAtomic compare-and-swap calls, which report only
 * success or failure, so the previous value must be read separately. The exchanges load dest first
 * and swap only if it still holds that value, repeating when it changed in between. The
 * compare-exchanges try the swap first and load dest only after a failure.
 */
#include "lib/quarnel/sys/Interlocked.h"

#include "platform/coreservices/CoreServices.h"

namespace quarnel {
namespace sys {

using namespace platform::coreservices;

int Interlocked::exchange_int32(int volatile& dest, int excg)
{
	int old;
	do {
		old = __atomic_load_n(&dest, __ATOMIC_SEQ_CST);
	} while (!OSAtomicCompareAndSwap32Barrier(old, excg, &dest));
	return old;
}

int Interlocked::compare_exchange_int32(int volatile& dest, int excg, int comparand)
{
	int old;
	do {
		if (OSAtomicCompareAndSwap32Barrier(comparand, excg, &dest)) {
			return comparand;
		}
		old = __atomic_load_n(&dest, __ATOMIC_SEQ_CST);
		// A value read back equal to the comparand means dest changed in between: try again.
	} while (old == comparand);
	// With dest 5, comparand 3 and excg 9, the swap fails, 5 is loaded and returned, and dest
	// stays 5.
	return old;
}

long long Interlocked::exchange_int64(long long volatile& dest, long long excg)
{
	long long old;
	do {
		old = __atomic_load_n(&dest, __ATOMIC_SEQ_CST);
	} while (!OSAtomicCompareAndSwap64Barrier(old, excg, &dest));
	return old;
}

long long Interlocked::compare_exchange_int64(long long volatile& dest, long long excg, long long comparand)
{
	long long old;
	do {
		if (OSAtomicCompareAndSwap64Barrier(comparand, excg, &dest)) {
			return comparand;
		}
		old = __atomic_load_n(&dest, __ATOMIC_SEQ_CST);
	} while (old == comparand);
	return old;
}

void* Interlocked::exchange_ptr(void* volatile& dest, void* excg)
{
	// Pointer-sized swap: a 32-bit operation would cut 64-bit pointers.
	void* old;
	do {
		old = __atomic_load_n(&dest, __ATOMIC_SEQ_CST);
	} while (!OSAtomicCompareAndSwapPtrBarrier(old, excg, &dest));
	return old;
}

void* Interlocked::compare_exchange_ptr(void* volatile& dest, void* excg, void* comparand)
{
	void* old;
	do {
		if (OSAtomicCompareAndSwapPtrBarrier(comparand, excg, &dest)) {
			return comparand;
		}
		old = __atomic_load_n(&dest, __ATOMIC_SEQ_CST);
	} while (old == comparand);
	// Differs from comparand here, so a caller can take a result equal to comparand as proof of
	// the swap.
	return old;
}

}  // namespace sys
}  // namespace quarnel
