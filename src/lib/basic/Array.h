// Fixed-size array of N elements stored inline, indexed from 0.
// Default construction leaves elements of plain types (float...) unset.
#pragma once

#include <cassert>
#include <cstddef>

namespace basic {

template <class T, long N>
class Array {
public:
	static_assert(N > 0, "Array needs at least one element");
	typedef T Element;
	enum { LENGTH = N };

	T& operator[](long pos)
	{
		assert(pos >= 0 && pos < N);
		return _data[pos];
	}
	const T& operator[](long pos) const
	{
		assert(pos >= 0 && pos < N);
		return _data[pos];
	}
	static long size() { return N; }
	T* data() { return _data; }
	const T* data() const { return _data; }
	T* begin() { return _data; }
	T* end() { return _data + N; }
	const T* begin() const { return _data; }
	const T* end() const { return _data + N; }

	T _data[N];
};

}  // namespace basic
