// Growable array of plain numbers whose resize keeps nothing ("loss").
#pragma once

#include <cassert>
#include <cstdint>

namespace quarnel {
namespace mem {

template <class T, long ALIGN>
class DynArray {
public:
	static_assert(ALIGN > 0 && (ALIGN & (ALIGN - 1)) == 0, "alignment must be a power of 2");

	DynArray() = default;
	~DynArray() { free_storage(); }
	DynArray(const DynArray&) = delete;
	DynArray& operator=(const DynArray&) = delete;

	// n < 1 frees the storage. A different count gets new, uninitialised storage; the same
	// count keeps the storage and its contents.
	void resize_loss(long n)
	{
		if (n < 1) {
			free_storage();
			return;
		}
		if (_alloc == nullptr || n != _len) {
			T* alloc = new T[std::size_t(n + (ALIGN > 1 ? (ALIGN + sizeof(T) - 1) / sizeof(T) : 0))];
			free_storage();
			_alloc = alloc;
			std::uintptr_t adr = reinterpret_cast<std::uintptr_t>(alloc);
			adr = (adr + std::uintptr_t(ALIGN) - 1) & ~(std::uintptr_t(ALIGN) - 1);
			_data = reinterpret_cast<T*>(adr);
		}
		_len = n;
	}
	long size() const { return _len; }
	T& operator[](long pos)
	{
		assert(pos >= 0 && pos < _len);
		return _data[pos];
	}
	const T& operator[](long pos) const
	{
		assert(pos >= 0 && pos < _len);
		return _data[pos];
	}
	T* data() { return _data; }
	const T* data() const { return _data; }

private:
	void free_storage()
	{
		delete[] _alloc;
		_alloc = nullptr;
		_data = nullptr;
		_len = 0;
	}

	T* _data = nullptr;
	T* _alloc = nullptr;
	long _len = 0;
};

}  // namespace mem
}  // namespace quarnel
