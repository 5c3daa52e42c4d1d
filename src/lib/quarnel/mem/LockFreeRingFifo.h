// Ring of N preallocated elements between one writer and one reader, which work in place
// on the slots: the writer fills the slot at the write index and then advances it, the
// reader consumes the slot at the read index and then advances that. Empty when the
// indexes are equal, full when (write + 1) mod N equals read: it holds at most N - 1.
#pragma once

#include "lib/quarnel/mem/AioAddMod.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quarnel {
namespace mem {

template <class T>
class LockFreeRingFifo {
public:
	explicit LockFreeRingFifo(int32_t nbr_elt)
	: _nbr_elt(nbr_elt > 1 ? nbr_elt : 2)
	, _elt_arr(new T[_nbr_elt])
	{
		_write_idx.store(0, std::memory_order_relaxed);
		_read_idx.store(0, std::memory_order_release);
	}
	virtual ~LockFreeRingFifo() = default;
	LockFreeRingFifo(const LockFreeRingFifo&) = delete;
	LockFreeRingFifo& operator=(const LockFreeRingFifo&) = delete;

	int32_t get_nbr_elt() const { return _nbr_elt; }

	// The slot at the write index; nbr = free slots from it on without wrapping.
	T& use_data_block_write(int32_t& nbr)
	{
		const int32_t w = _write_idx.load(std::memory_order_relaxed);
		const int32_t r = _read_idx.load(std::memory_order_acquire);
		nbr = (r + _nbr_elt - w - 1) % _nbr_elt;
		if (r <= w) {
			nbr = (nbr < _nbr_elt - w) ? nbr : _nbr_elt - w;
		}
		return _elt_arr[w];
	}

	// The slot at the read index; nbr = filled slots from it on without wrapping.
	const T& use_data_block_read(int32_t& nbr) const
	{
		const int32_t r = _read_idx.load(std::memory_order_relaxed);
		const int32_t w = _write_idx.load(std::memory_order_acquire);
		nbr = (r > w) ? _nbr_elt - r : w - r;
		return _elt_arr[r];
	}

	// Publishes the slot at the write index to the reader.
	void advance_write() { advance(_write_idx); }
	// Hands the slot at the read index back to the writer.
	void advance_read() { advance(_read_idx); }

	bool is_empty() const
	{
		return _read_idx.load(std::memory_order_acquire) == _write_idx.load(std::memory_order_acquire);
	}
	bool is_full() const
	{
		const AioAddMod<int32_t> step(_nbr_elt);
		return step(_write_idx.load(std::memory_order_acquire)) == _read_idx.load(std::memory_order_acquire);
	}

private:
	void advance(std::atomic<int32_t>& idx)
	{
		const AioAddMod<int32_t> step(_nbr_elt);
		int32_t old_val = idx.load(std::memory_order_relaxed);
		while (!idx.compare_exchange_weak(old_val, step(old_val), std::memory_order_acq_rel,
		                                  std::memory_order_relaxed)) {
			continue;
		}
	}

	const int32_t _nbr_elt;
	std::unique_ptr<T[]> _elt_arr;
	std::atomic<int32_t> _write_idx{0};
	std::atomic<int32_t> _read_idx{0};
};

}  // namespace mem
}  // namespace quarnel
