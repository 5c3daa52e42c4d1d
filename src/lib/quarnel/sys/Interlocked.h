// Full-barrier atomic exchange and compare-exchange on 32-bit, 64-bit and pointer values.
// compare_exchange_* return the comparand on success, else the value found in dest.
#pragma once

namespace quarnel {
namespace sys {

class Interlocked {
public:
	static int exchange_int32(int volatile& dest, int excg);
	static int compare_exchange_int32(int volatile& dest, int excg, int comparand);
	static long long exchange_int64(long long volatile& dest, long long excg);
	static long long compare_exchange_int64(long long volatile& dest, long long excg, long long comparand);
	static void* exchange_ptr(void* volatile& dest, void* excg);
	static void* compare_exchange_ptr(void* volatile& dest, void* excg, void* comparand);

private:
	Interlocked() = delete;
};

}  // namespace sys
}  // namespace quarnel
