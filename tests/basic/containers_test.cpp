/*
 * Tests the basic containers through what shows from outside: constructions and destructions,
 * counts, addresses, sizes and contents. Tracked and Base keep static records, so a test that uses
 * Tracked first sets its log and id counter and leaves the log null again at its end. Alignment is
 * checked as an address modulo the requested value.
 */
#include "lib/basic/AllocAlign.h"
#include "lib/basic/Array.h"
#include "lib/basic/DynArray.h"
#include "lib/basic/SharedPtr.h"
#include "lib/basic/Subset.h"
#include "lib/basic/def.h"
#include "lib/quarnel/mem/DynArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// Ids come from one running counter and are used up even by a constructor that throws. Such an
// object was never completed, so its destructor does not run and its id does not reach the log.
struct Tracked {
	static std::vector<int>* log;
	static int next_id;
	static int throw_at;
	int id;
	Tracked()
	: id(next_id++)
	{
		if (throw_at >= 0 && id == throw_at) {
			throw std::runtime_error("ctor");
		}
	}
	~Tracked()
	{
		if (log) log->push_back(id);
	}
};
std::vector<int>* Tracked::log = nullptr;
int Tracked::next_id = 0;
int Tracked::throw_at = -1;

TEST(DynArray, ResizeStartsAfresh)
{
	std::vector<int> destroyed;
	Tracked::log = &destroyed;
	Tracked::next_id = 0;
	{
		// The inner scope ends the array's life while the log is still set. The first resize makes
		// ids 0 to 2 and the growth to 4 makes 3 to 6, which is why arr[0].id is then 3.
		basic::DynArray<Tracked> arr;
		EXPECT_EQ(0, arr.size());
		arr.resize(3);
		EXPECT_EQ(3, arr.size());
		EXPECT_EQ(0, arr[0].id);
		arr.resize(3);  // same count: kept
		EXPECT_TRUE(destroyed.empty());
		EXPECT_EQ(2, arr[2].id);
		arr.resize(4);  // growing also discards, last to first
		EXPECT_EQ((std::vector<int>{2, 1, 0}), destroyed);
		EXPECT_EQ(3, arr[0].id);
		destroyed.clear();
		arr.resize(0);
		EXPECT_EQ(0, arr.size());
		EXPECT_EQ((std::vector<int>{6, 5, 4, 3}), destroyed);
	}
	Tracked::log = nullptr;
}

TEST(DynArray, ThrowingConstructorLeavesEmpty)
{
	std::vector<int> destroyed;
	Tracked::log = &destroyed;
	Tracked::next_id = 0;
	// Ids 0 and 1 are completed and id 2 throws, so the array has to destroy 1 and then 0 before
	// the exception leaves resize().
	Tracked::throw_at = 2;
	basic::DynArray<Tracked> arr;
	EXPECT_THROW(arr.resize(4), std::runtime_error);
	EXPECT_EQ(0, arr.size());
	EXPECT_EQ((std::vector<int>{1, 0}), destroyed);
	Tracked::throw_at = -1;
	Tracked::log = nullptr;
}

TEST(MemDynArray, ResizeLoss)
{
	quarnel::mem::DynArray<double, 1l> arr;
	arr.resize_loss(4);
	EXPECT_EQ(4, arr.size());
	arr[3] = 1.5;
	double* data = arr.data();
	// The same count keeps both the block and its values.
	arr.resize_loss(4);
	EXPECT_EQ(data, arr.data());
	EXPECT_EQ(1.5, arr[3]);
	arr.resize_loss(0);
	EXPECT_EQ(0, arr.size());
	EXPECT_EQ(nullptr, arr.data());

	quarnel::mem::DynArray<float, 64l> aligned;
	aligned.resize_loss(10);
	EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned.data()) % 64);
	aligned[9] = 1.f;
}

struct Base {
	static int alive;
	Base() { ++alive; }
	virtual ~Base() { --alive; }
};
int Base::alive = 0;
struct Derived : Base {
	int val = 7;
};

TEST(SharedPtr, CountsAndReleases)
{
	{
		basic::SharedPtr<Base> empty;
		EXPECT_FALSE(empty.is_valid());
		// An empty pointer counts its own share, and a copy of it joins that count: it reads 2
		// after a = empty below.
		EXPECT_EQ(1, empty.get_count());

		basic::SharedPtr<Base> a(new Derived);
		EXPECT_EQ(1, Base::alive);
		basic::SharedPtr<Base> b(a);
		EXPECT_EQ(2, a.get_count());
		EXPECT_EQ(a.get(), b.get());

		b = a;  // same object: nothing changes
		EXPECT_EQ(2, a.get_count());
		basic::SharedPtr<Base>& self = b;
		b = self;
		EXPECT_EQ(2, b.get_count());

		basic::SharedPtr<Derived> d(new Derived);
		EXPECT_EQ(2, Base::alive);
		b = d;  // drops a's share, takes d's
		EXPECT_EQ(1, a.get_count());
		EXPECT_EQ(2, d.get_count());

		a = empty;  // assigning an empty pointer releases the held object
		EXPECT_EQ(1, Base::alive);
		EXPECT_FALSE(a.is_valid());
		EXPECT_EQ(2, empty.get_count());
		EXPECT_EQ(7, static_cast<Derived*>(b.get())->val);
	}
	EXPECT_EQ(0, Base::alive);
}

TEST(Array, FixedInline)
{
	basic::Array<basic::Array<float, 512l>, 16l> scratch;
	EXPECT_EQ(16, scratch.size());
	EXPECT_EQ(512, scratch[15].size());
	scratch[15][511] = 2.f;
	EXPECT_EQ(2.f, scratch[15][511]);
	// With 4-byte floats this is 4 * 512 * 16 = 32768 bytes: elements only, no stored size and no
	// heap pointer.
	EXPECT_EQ(sizeof(float) * 512 * 16, sizeof(scratch));
	basic::Array<basic::SharedPtr<Base>, 2l> pair;
	EXPECT_FALSE(pair[0].is_valid());
	EXPECT_FALSE(pair[1].is_valid());
}

TEST(AllocAlign, AlignedBlocksInContainers)
{
	std::vector<float, basic::AllocAlign<float, 64>> v;
	// Growth moves the vector to new blocks, so the address is checked after each push_back.
	for (int k = 0; k < 100; ++k) {
		v.push_back(float(k));
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(v.data()) % 64);
	}
	EXPECT_EQ(99.f, v[99]);
	basic::AllocAlign<double, 16> alloc;
	double* p = alloc.allocate(3);
	EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
	alloc.deallocate(p, 3);
}

TEST(Constants, Log2Of10)
{
	// The value of ln(10) / ln(2) in double, one unit in the last place above log2(10):
	// stored results depend on exactly this constant.
	EXPECT_EQ(std::log(10.0) / std::log(2.0), basic::LOG2_10);
	EXPECT_EQ(3.3219280948873626, basic::LOG2_10);
}

TEST(Subset, ActivateAllIgnoresBitsBeyondCount)
{
	basic::Subset s;
	s.set_nbr_elt(10);
	s.activate_all();
	std::vector<long> seen;
	// end() is true while there is a current element, so it serves directly as the loop condition.
	// After the walk the position is -1.
	for (s.start(); s.end(); s.next()) {
		seen.push_back(s.get_cur_pos());
	}
	EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), seen);
	EXPECT_EQ(-1, s.get_cur_pos());
}

TEST(Subset, EmptyAndRanges)
{
	basic::Subset s;
	s.set_nbr_elt(16);
	s.start();
	EXPECT_EQ(-1, s.get_cur_pos());
	EXPECT_FALSE(s.end());

	// The arguments are the first element and a count: 3 and 10 cover 3 to 12.
	s.activate_range(3, 10);
	for (long i = 0; i < 16; ++i) {
		EXPECT_EQ(i >= 3 && i <= 12, s.is_active(i)) << i;
	}
	s.deactivate_all();
	s.activate_elt(1);
	s.activate_elt(6);
	s.activate_range(2, 3);  // inside one byte
	s.deactivate_range(3, 1);
	std::vector<long> seen;
	for (s.start(); s.end(); s.next()) {
		seen.push_back(s.get_cur_pos());
	}
	EXPECT_EQ((std::vector<long>{1, 2, 4, 6}), seen);

	s.set_nbr_elt(40);  // resets to all inactive
	s.set_elt(39, true);
	s.set_elt(17, true);
	// Sets 8 to 31; the next line clears 9 to 30, which takes out 17 as well. The edges 8 and 31
	// and the lone 39 remain.
	s.set_range(8, 24, true);
	s.set_range(9, 22, false);
	seen.clear();
	for (s.start(); s.end(); s.next()) {
		seen.push_back(s.get_cur_pos());
	}
	EXPECT_EQ((std::vector<long>{8, 31, 39}), seen);
}

}  // namespace
