// Hand-over of the latest value from one writer thread to one reader thread, without locks
// and without waiting. Several writes before a read overwrite each other: the reader gets the
// newest complete value, never a partly written one.
//
// Three slots: the writer fills its own slot, then swaps it atomically with the shared middle
// slot and marks it new; the reader swaps its own slot with the middle one when it is marked.
// Neither side ever touches the slot the other owns, so a read cannot meet a write in progress.
#pragma once

#include <atomic>
#include <utility>

namespace basic {

template <class T>
class LockFreeBuffer {
public:
	typedef T ValueType;

	// A new buffer offers its default-constructed value once, unless offer_default is false.
	explicit LockFreeBuffer(bool offer_default = true)
	: _middle(offer_default ? (0 | NEW_FLAG) : 0)
	{
	}
	virtual ~LockFreeBuffer() = default;
	LockFreeBuffer(const LockFreeBuffer&) = delete;
	LockFreeBuffer& operator=(const LockFreeBuffer&) = delete;

	// Writer.
	void write(const T& val)
	{
		_slot[_write_index] = val;
		publish();
	}

	// Writer: gives the writer's slot to fill in place; call publish() afterwards.
	T& use_write_slot() { return _slot[_write_index]; }
	void publish()
	{
		const int old = _middle.exchange(_write_index | NEW_FLAG, std::memory_order_acq_rel);
		_write_index = old & INDEX_MASK;
	}

	// Reader: true when a value not read yet is waiting.
	bool has_new() const
	{
		return (_middle.load(std::memory_order_acquire) & NEW_FLAG) != 0;
	}

	// Reader: copies the newest value not read yet; false when there is none.
	bool read(T& val)
	{
		if (!take()) {
			return false;
		}
		val = _slot[_read_index];
		return true;
	}

	// Reader: as read(), but swaps the value out instead of copying it, so that a reader on
	// the audio thread takes a value that owns heap memory without allocating. The reader's
	// previous object goes back to the writer, who overwrites it.
	bool read_swap(T& val)
	{
		if (!take()) {
			return false;
		}
		using std::swap;
		swap(val, _slot[_read_index]);
		return true;
	}

	// Reader: the slot taken by the last successful read, valid until the next take.
	const T& use_read_slot() const { return _slot[_read_index]; }

	// Reader: takes the newest value into the reader's slot; false when none is waiting.
	bool take()
	{
		if ((_middle.load(std::memory_order_acquire) & NEW_FLAG) == 0) {
			return false;
		}
		const int old = _middle.exchange(_read_index, std::memory_order_acq_rel);
		_read_index = old & INDEX_MASK;
		return true;
	}

private:
	enum { INDEX_MASK = 3,
		   NEW_FLAG = 4 };

	T _slot[3]{};  // value-initialised: the offered default is defined
	int _write_index = 1;  // writer only
	int _read_index = 2;  // reader only
	std::atomic<int> _middle;  // slot index between them, NEW_FLAG when not read yet
};

}  // namespace basic
