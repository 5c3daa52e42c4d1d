// Single-producer, single-consumer ring of a fixed number of slots, without locks.
// A ring of N slots holds at most N - 1 elements; a push into a full ring is dropped.
// The producer alone moves the write position and the consumer alone the read position;
// each publishes its position with release order and reads the other's with acquire order.
#pragma once

#include <atomic>
#include <cassert>

namespace basic {

template <class T>
class LockFreeRingFifo {
public:
	typedef T Element;

	explicit LockFreeRingFifo(long nbr_slots)
	: _nbr_slots(nbr_slots)
	, _data(new T[nbr_slots])
	{
		assert(nbr_slots >= 1);
	}
	virtual ~LockFreeRingFifo() { delete[] _data; }
	LockFreeRingFifo(const LockFreeRingFifo&) = delete;
	LockFreeRingFifo& operator=(const LockFreeRingFifo&) = delete;

	// Producer. False when the ring was full and the element was dropped.
	bool push(const T& elt)
	{
		const long w = _write_pos.load(std::memory_order_relaxed);
		const long next = advance(w);
		if (next == _read_pos.load(std::memory_order_acquire)) {
			return false;
		}
		_data[w] = elt;
		_write_pos.store(next, std::memory_order_release);
		return true;
	}

	// Producer. Stores the leading min(n, free) elements; returns how many.
	long push_block(const T* elt_arr, long n)
	{
		const long w = _write_pos.load(std::memory_order_relaxed);
		const long r = _read_pos.load(std::memory_order_acquire);
		const long free = (r + _nbr_slots - w - 1) % _nbr_slots;
		const long cnt = (n < free) ? n : free;
		long pos = w;
		for (long k = 0; k < cnt; ++k) {
			_data[pos] = elt_arr[k];
			pos = advance(pos);
		}
		_write_pos.store(pos, std::memory_order_release);
		return cnt;
	}

	// Consumer. False when the ring was empty.
	bool pop(T& elt)
	{
		const long r = _read_pos.load(std::memory_order_relaxed);
		if (r == _write_pos.load(std::memory_order_acquire)) {
			return false;
		}
		elt = _data[r];
		_read_pos.store(advance(r), std::memory_order_release);
		return true;
	}

	// Consumer. Takes up to n elements; returns how many.
	long pop_block(T* elt_arr, long n)
	{
		long r = _read_pos.load(std::memory_order_relaxed);
		const long w = _write_pos.load(std::memory_order_acquire);
		const long avail = (w + _nbr_slots - r) % _nbr_slots;
		const long cnt = (n < avail) ? n : avail;
		for (long k = 0; k < cnt; ++k) {
			elt_arr[k] = _data[r];
			r = advance(r);
		}
		_read_pos.store(r, std::memory_order_release);
		return cnt;
	}

	// Exact for the calling side; a snapshot for the other.
	bool is_empty() const
	{
		return _read_pos.load(std::memory_order_acquire) == _write_pos.load(std::memory_order_acquire);
	}
	long get_nbr_elt() const
	{
		const long w = _write_pos.load(std::memory_order_acquire);
		const long r = _read_pos.load(std::memory_order_acquire);
		return (w + _nbr_slots - r) % _nbr_slots;
	}
	long get_nbr_free() const { return _nbr_slots - 1 - get_nbr_elt(); }
	long get_nbr_slots() const { return _nbr_slots; }
	long get_write_pos() const { return _write_pos.load(std::memory_order_acquire); }
	long get_read_pos() const { return _read_pos.load(std::memory_order_acquire); }

private:
	long advance(long pos) const
	{
		++pos;
		return (pos >= _nbr_slots) ? 0 : pos;
	}

	const long _nbr_slots;
	std::atomic<long> _write_pos{0};
	std::atomic<long> _read_pos{0};
	T* _data;
};

}  // namespace basic
