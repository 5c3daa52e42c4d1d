#include "support/AllocCounter.h"

#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime brings its own operator new and delete, linked whole into every
// program: a second definition here would clash, and a new that went around its allocator would
// hide memory from it. Under it the counts come from its allocation hook, which sees every heap
// block (operator new's among them).
#if defined(__SANITIZE_THREAD__)
#define ALLOC_COUNTER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ALLOC_COUNTER_HOOKS 1
#endif
#endif

namespace {
thread_local bool t_counting = false;
thread_local std::size_t t_count = 0;
thread_local std::size_t t_max_size = 0;

#if defined(ALLOC_COUNTER_HOOKS)

void on_malloc(const volatile void* /*ptr*/, std::size_t size)
{
	if (t_counting) {
		++t_count;
		if (size > t_max_size) {
			t_max_size = size;
		}
	}
}

void on_free(const volatile void* /*ptr*/) {}

#else

void* counted_alloc(std::size_t size, std::size_t align)
{
	if (t_counting) {
		++t_count;
		if (size > t_max_size) {
			t_max_size = size;
		}
	}
	if (size == 0) {
		size = 1;
	}
	void* p = nullptr;
	if (align > alignof(std::max_align_t)) {
		if (posix_memalign(&p, align, size) != 0) {
			p = nullptr;
		}
	} else {
		p = std::malloc(size);
	}
	if (p == nullptr) {
		throw std::bad_alloc();
	}
	return p;
}

#endif
}  // namespace

#if defined(ALLOC_COUNTER_HOOKS)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
__attribute__((constructor)) void install_alloc_hooks()
{
	__sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}
}  // namespace

#endif

namespace testsupport {
std::size_t alloc_count() { return t_count; }
void alloc_counting(bool on) { t_counting = on; }
std::size_t alloc_max_size() { return t_max_size; }
void alloc_max_size_reset() { t_max_size = 0; }
}  // namespace testsupport

#if !defined(ALLOC_COUNTER_HOOKS)

void* operator new(std::size_t size)
{
	return counted_alloc(size, 0);
}
void* operator new[](std::size_t size) { return counted_alloc(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return counted_alloc(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted_alloc(size, std::size_t(a)); }
// The nothrow forms too (std::stable_sort takes its buffer with them): every new of the
// program must pair with the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size, 0);
	} catch (...) {
		return nullptr;
	}
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size, 0);
	} catch (...) {
		return nullptr;
	}
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size, std::size_t(a));
	} catch (...) {
		return nullptr;
	}
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size, std::size_t(a));
	} catch (...) {
		return nullptr;
	}
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#endif
