// Heap array whose resize starts afresh: the old contents are never kept.
#pragma once

#include <cassert>

namespace basic {

template <class T>
class DynArray {
public:
	typedef T Element;

	DynArray() = default;
	explicit DynArray(long n) { resize(n); }
	~DynArray() { clear(); }
	DynArray(const DynArray&) = delete;
	DynArray& operator=(const DynArray&) = delete;

	// Same count: nothing happens. Otherwise every element is destroyed (last to first) and
	// n default-constructed elements are made. A throwing constructor leaves the array empty.
	void resize(long n)
	{
		assert(n >= 0);
		if (n == _len) {
			return;
		}
		clear();
		if (n > 0) {
			_data = new T[n];
			_len = n;
		}
	}
	long size() const { return _len; }
	long get_size() const { return _len; }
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
	void clear()
	{
		// delete[] destroys the elements from the last to the first.
		delete[] _data;
		_data = nullptr;
		_len = 0;
	}

	T* _data = nullptr;
	long _len = 0;
};

}  // namespace basic
