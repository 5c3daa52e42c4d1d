// Shared owner of a heap object with a separately allocated reference count.
// Not thread-safe: one pointer is used by one thread at a time (the count is a plain int).
#pragma once

#include <cstddef>

// GCC cannot see that a count shared by several pointers outlives the release of one of
// them and reports a use after free where there is none.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace basic {

template <class T>
class SharedPtr {
	template <class U>
	friend class SharedPtr;
public:
	typedef T ObjType;

	SharedPtr()
	: _obj_ptr(nullptr)
	, _count_ptr(new int(1))
	{}
	// Takes ownership of a new object (may be null).
	explicit SharedPtr(T* ptr)
	: _obj_ptr(ptr)
	, _count_ptr(nullptr)
	{
		try {
			_count_ptr = new int(1);
		} catch (...) {
			delete ptr;
			throw;
		}
	}
	SharedPtr(const SharedPtr& other)
	: _obj_ptr(other._obj_ptr)
	, _count_ptr(other._count_ptr)
	{
		++*_count_ptr;
	}
	// From a shared pointer to a derived class.
	template <class U>
	SharedPtr(const SharedPtr<U>& other)
	: _obj_ptr(other._obj_ptr)
	, _count_ptr(other._count_ptr)
	{
		++*_count_ptr;
	}
	~SharedPtr() { release(); }

	SharedPtr& operator=(const SharedPtr& other)
	{
		assign(other._obj_ptr, other._count_ptr);
		return *this;
	}
	template <class U>
	SharedPtr& operator=(const SharedPtr<U>& other)
	{
		assign(other._obj_ptr, other._count_ptr);
		return *this;
	}

	// Drops the held object and holds nothing.
	void destroy() { *this = SharedPtr(); }

	T* get() const { return _obj_ptr; }
	T& operator*() const { return *_obj_ptr; }
	T* operator->() const { return _obj_ptr; }
	bool is_valid() const { return _obj_ptr != nullptr; }
	int get_count() const { return *_count_ptr; }

	bool operator==(const SharedPtr& other) const { return _obj_ptr == other._obj_ptr; }
	bool operator!=(const SharedPtr& other) const { return _obj_ptr != other._obj_ptr; }

private:
	void assign(T* obj_ptr, int* count_ptr)
	{
		// Holding the same object already: nothing to do (also covers self-assignment).
		if (obj_ptr == _obj_ptr || count_ptr == _count_ptr) {
			return;
		}
		++*count_ptr;
		release();
		_obj_ptr = obj_ptr;
		_count_ptr = count_ptr;
	}
	void release()
	{
		--*_count_ptr;
		if (*_count_ptr < 1) {
			delete _obj_ptr;
			delete _count_ptr;
		}
		_obj_ptr = nullptr;
		_count_ptr = nullptr;
	}

	T* _obj_ptr;
	int* _count_ptr;
};

}  // namespace basic

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
