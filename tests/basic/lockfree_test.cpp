/*
 * Checks two ways of handing values from a writing to a reading thread. The ring keeps accepted
 * values in order and refuses new ones when full, while the buffer offers just the newest value
 * and lets the reader miss older ones. Single-thread tests fix the result of each call; the
 * two-thread tests then pass a million values and count the mismatches.
 */
#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/LockFreeRingFifo.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

namespace {

TEST(LockFreeRingFifo, CapacityIsSlotsMinusOne)
{
	basic::LockFreeRingFifo<int> ring(4);
	int v = -1;
	EXPECT_FALSE(ring.pop(v));  // empty: nothing, no change
	EXPECT_EQ(-1, v);
	EXPECT_EQ(0, ring.get_read_pos());
	EXPECT_TRUE(ring.push(1));
	EXPECT_TRUE(ring.push(2));
	EXPECT_TRUE(ring.push(3));
	EXPECT_FALSE(ring.push(4));  // full: dropped
	EXPECT_EQ(3, ring.get_nbr_elt());
	EXPECT_TRUE(ring.pop(v));
	EXPECT_EQ(1, v);
	// The first three pushes filled slots 0 to 2; this one takes slot 3, the last.
	EXPECT_TRUE(ring.push(5));
	EXPECT_EQ(0, ring.get_write_pos());  // wrapped from 3 to 0
	for (int expected : {2, 3, 5}) {
		EXPECT_TRUE(ring.pop(v));
		EXPECT_EQ(expected, v);
	}
	EXPECT_FALSE(ring.pop(v));
	EXPECT_TRUE(ring.is_empty());
}

TEST(LockFreeRingFifo, BlockPushStoresLeadingValues)
{
	basic::LockFreeRingFifo<float> ring(8);
	const float src[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	EXPECT_EQ(5, ring.push_block(src, 5));
	EXPECT_EQ(2, ring.push_block(src + 5, 5));  // free = 2
	EXPECT_EQ(0, ring.get_nbr_free());
	float dst[10] = {0};
	EXPECT_EQ(7, ring.pop_block(dst, 10));
	for (int k = 0; k < 7; ++k) {
		EXPECT_EQ(float(k), dst[k]);
	}
	// Both positions stand at 7 here, so the block fills slot 7 and then slots 0 to 5.
	EXPECT_EQ(7, ring.push_block(src, 10));  // across the wrap
	EXPECT_EQ(3, ring.pop_block(dst, 3));
	EXPECT_EQ(0.f, dst[0]);
	EXPECT_EQ(2.f, dst[2]);
}

TEST(LockFreeRingFifo, NoAllocationAfterConstruction)
{
	basic::LockFreeRingFifo<int> ring(16);
	// Opened after the ring is built, so the constructor's own allocations are not counted.
	testsupport::AllocScope scope;
	int v;
	for (int k = 0; k < 100; ++k) {
		ring.push(k);
		ring.pop(v);
	}
	EXPECT_EQ(0u, scope.count());
}

TEST(LockFreeRingFifo, TwoThreadsMillionValuesInOrder)
{
	const uint32_t n = 1000000;
	basic::LockFreeRingFifo<uint32_t> ring(1024);
	std::thread producer([&] {
		for (uint32_t k = 0; k < n;) {
			// k moves on only after a successful push, so a full ring delays a value but does not
			// skip it.
			if (ring.push(k)) {
				++k;
			} else {
				std::this_thread::yield();
			}
		}
	});
	uint32_t expected = 0;
	uint32_t errors = 0;
	while (expected < n) {
		uint32_t v;
		if (ring.pop(v)) {
			errors += (v != expected) ? 1 : 0;
			++expected;
		} else {
			std::this_thread::yield();
		}
	}
	producer.join();
	EXPECT_EQ(0u, errors);
	EXPECT_TRUE(ring.is_empty());
}

TEST(LockFreeBuffer, NewBufferOffersDefaultOnce)
{
	basic::LockFreeBuffer<int> buf;
	int v = -1;
	EXPECT_TRUE(buf.has_new());
	EXPECT_TRUE(buf.read(v));
	EXPECT_EQ(0, v);
	EXPECT_FALSE(buf.has_new());
	EXPECT_FALSE(buf.read(v));

	// With false the buffer starts with nothing to read until the first write.
	basic::LockFreeBuffer<int> quiet(false);
	EXPECT_FALSE(quiet.read(v));
	quiet.write(4);
	EXPECT_TRUE(quiet.read(v));
	EXPECT_EQ(4, v);
}

TEST(LockFreeBuffer, LatestValueWins)
{
	basic::LockFreeBuffer<std::string> buf(false);
	std::string v;
	buf.write("one");
	buf.write("two");
	buf.write("three");
	EXPECT_TRUE(buf.read(v));
	EXPECT_EQ("three", v);
	EXPECT_FALSE(buf.read(v));
	buf.write("four");
	EXPECT_TRUE(buf.read_swap(v));
	EXPECT_EQ("four", v);
	buf.write("five");
	EXPECT_TRUE(buf.take());
	EXPECT_EQ("five", buf.use_read_slot());
}

TEST(LockFreeBuffer, ReadSwapDoesNotAllocate)
{
	basic::LockFreeBuffer<std::string> buf(false);
	// 1000 characters do not fit in a string's inline storage, so copying them into the empty v
	// would have to allocate.
	buf.write(std::string(1000, 'x'));
	std::string v;
	testsupport::AllocScope scope;
	EXPECT_TRUE(buf.read_swap(v));
	EXPECT_EQ(0u, scope.count());
	EXPECT_EQ(1000u, v.size());
}

// A value whose parts must always agree: any mix of two writes shows as a mismatch.
struct Wide {
	// 33 words of 4 bytes are too many for one atomic store. The other fields are derived from
	// seq, so the reader can test each copy by itself.
	uint32_t seq = 0;
	uint32_t fill[31] = {0};
	uint32_t check = 0;
};

TEST(LockFreeBuffer, TwoThreadsNeverTornAndInOrder)
{
	const uint32_t n = 1000000;
	basic::LockFreeBuffer<Wide> buf(false);
	std::thread writer([&] {
		Wide w;
		// Starts at 1 because last = 0 in the reader stands for nothing read yet.
		for (uint32_t k = 1; k <= n; ++k) {
			w.seq = k;
			for (uint32_t& f : w.fill) {
				f = k * 2654435761u;
			}
			w.check = ~k;
			buf.write(w);
		}
	});
	uint32_t last = 0;
	uint32_t torn = 0;
	uint32_t backwards = 0;
	uint32_t reads = 0;
	Wide r;
	while (last < n) {
		if (buf.read(r)) {
			++reads;
			bool ok = (r.check == ~r.seq);
			for (uint32_t f : r.fill) {
				ok = ok && (f == r.seq * 2654435761u);
			}
			torn += ok ? 0 : 1;
			// The <= catches a value delivered twice as well as an older one; gaps are allowed.
			backwards += (r.seq <= last) ? 1 : 0;
			last = r.seq;
		}
	}
	writer.join();
	EXPECT_EQ(0u, torn);
	EXPECT_EQ(0u, backwards);
	EXPECT_GT(reads, 0u);
	EXPECT_EQ(n, last);  // the final value always arrives
}

}  // namespace
