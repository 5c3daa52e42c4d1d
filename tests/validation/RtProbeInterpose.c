/* The counting layer under RtProbe.h: this executable's own definitions of the C library's heap
 * and lock functions. They count the call when the calling thread is marked, then do what the
 * library does (the heap through glibc's own entry points, the locks through the next definition
 * in the lookup order). Plain C without the library's headers, so that no prototype of theirs
 * (exception specifications, attributes) has to be matched.
 *
 * Under AddressSanitizer and ThreadSanitizer the sanitizer's allocator must stay the only malloc:
 * the heap is then counted through its allocation hooks instead. ThreadSanitizer must also see
 * every lock (else it reports races on data the locks guard): the lock calls go on to its
 * interceptors. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VALIDATION_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VALIDATION_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VALIDATION_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VALIDATION_TSAN 1
#endif
#endif

static _Thread_local int t_marked = 0;
static _Thread_local size_t t_alloc = 0;
static _Thread_local size_t t_free = 0;
static _Thread_local size_t t_lock = 0;
static _Thread_local const char* t_first_lock = 0;

int validation_rt_mark(int on)
{
	const int old = t_marked;
	t_marked = on;
	return old;
}

void validation_rt_read(size_t* alloc, size_t* freed, size_t* lock)
{
	*alloc = t_alloc;
	*freed = t_free;
	*lock = t_lock;
}

const char* validation_rt_first_lock(void)
{
	return t_first_lock;
}

void validation_rt_clear_first_lock(void)
{
	t_first_lock = 0;
}

static void count_lock(const char* name)
{
	if (t_marked) {
		++t_lock;
		if (t_first_lock == 0) {
			t_first_lock = name;
		}
	}
}

/* Heap ------------------------------------------------------------------------------------ */

#if defined(VALIDATION_ASAN)

void __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                               void (*free_hook)(const volatile void*));

static void on_malloc(const volatile void* ptr, size_t size)
{
	(void)ptr;
	(void)size;
	if (t_marked) {
		++t_alloc;
	}
}

static void on_free(const volatile void* ptr)
{
	if (t_marked && ptr != 0) {
		++t_free;
	}
}

__attribute__((constructor)) static void install_hooks(void)
{
	__sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}

int validation_rt_heap_counted(void)
{
	return 1;
}

#else

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t n, size_t size);
extern void* __libc_realloc(void* ptr, size_t size);
extern void* __libc_memalign(size_t align, size_t size);
extern void __libc_free(void* ptr);

static void count_alloc(void)
{
	if (t_marked) {
		++t_alloc;
	}
}

void* malloc(size_t size)
{
	count_alloc();
	return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
	count_alloc();
	return __libc_calloc(n, size);
}

void* realloc(void* ptr, size_t size)
{
	count_alloc();
	return __libc_realloc(ptr, size);
}

void free(void* ptr)
{
	if (t_marked && ptr != 0) {
		++t_free;
	}
	__libc_free(ptr);
}

void* memalign(size_t align, size_t size)
{
	count_alloc();
	return __libc_memalign(align, size);
}

void* aligned_alloc(size_t align, size_t size)
{
	count_alloc();
	return __libc_memalign(align, size);
}

int posix_memalign(void** ptr, size_t align, size_t size)
{
	count_alloc();
	if (align < sizeof(void*) || (align & (align - 1)) != 0) {
		return 22; /* EINVAL */
	}
	void* p = __libc_memalign(align, size);
	if (p == 0) {
		return 12; /* ENOMEM */
	}
	*ptr = p;
	return 0;
}

void* valloc(size_t size)
{
	count_alloc();
	return __libc_memalign(4096, size);
}

int validation_rt_heap_counted(void)
{
	return 1;
}

#endif

/* Locks ----------------------------------------------------------------------------------- */

/* The next definition of a function (the C library's, or a sanitizer's in front of it),
 * looked up once. ThreadSanitizer's interceptors live in this executable, under the name with
 * the prefix "__interceptor_" (the plain name, a weak alias, is the one defined here). */
#if defined(VALIDATION_TSAN)
static void* next_function(const char* name)
{
	char buf[64] = "__interceptor_";
	size_t n = 14;
	for (size_t i = 0; name[i] != 0 && n + 1 < sizeof(buf); ++i) {
		buf[n++] = name[i];
	}
	buf[n] = 0;
	void* f = dlsym(RTLD_DEFAULT, buf);
	return (f != 0) ? f : dlsym(RTLD_NEXT, name);
}
#else
static void* next_function(const char* name)
{
	return dlsym(RTLD_NEXT, name);
}
#endif

#define NEXT(name, type) \
	static type next_##name = 0; \
	if (next_##name == 0) { \
		next_##name = (type)next_function(#name); \
	}

typedef int (*Fn1)(void*);
typedef int (*Fn2)(void*, const void*);
typedef int (*Fn3)(void*, int, const void*);
typedef int (*FnCond)(void*, void*);
typedef int (*FnCondT)(void*, void*, const void*);
typedef int (*FnCondC)(void*, void*, int, const void*);

#define LOCK1(name) \
	int name(void* a) \
	{ \
		count_lock(#name); \
		NEXT(name, Fn1) \
		return next_##name(a); \
	}

#define LOCK2(name) \
	int name(void* a, const void* t) \
	{ \
		count_lock(#name); \
		NEXT(name, Fn2) \
		return next_##name(a, t); \
	}

#define LOCK3(name) \
	int name(void* a, int c, const void* t) \
	{ \
		count_lock(#name); \
		NEXT(name, Fn3) \
		return next_##name(a, c, t); \
	}

LOCK1(pthread_mutex_lock)
LOCK1(pthread_mutex_trylock)
LOCK2(pthread_mutex_timedlock)
LOCK3(pthread_mutex_clocklock)
LOCK1(pthread_rwlock_rdlock)
LOCK1(pthread_rwlock_wrlock)
LOCK1(pthread_rwlock_tryrdlock)
LOCK1(pthread_rwlock_trywrlock)
LOCK2(pthread_rwlock_timedrdlock)
LOCK2(pthread_rwlock_timedwrlock)
LOCK1(pthread_spin_lock)
LOCK1(pthread_spin_trylock)
LOCK1(sem_wait)
LOCK1(sem_trywait)
LOCK2(sem_timedwait)
LOCK3(sem_clockwait)

/* The condition waits have an old and a current version: a plain look-up may give the old
 * one, whose condition layout differs. */
static void* next_versioned(const char* name)
{
#if defined(VALIDATION_TSAN)
	/* The interceptor picks the current version itself. */
	return next_function(name);
#endif
	void* f = dlvsym(RTLD_NEXT, name, "GLIBC_2.3.2");
	return (f != 0) ? f : dlsym(RTLD_NEXT, name);
}

int pthread_cond_wait(void* c, void* m)
{
	static FnCond next = 0;
	count_lock("pthread_cond_wait");
	if (next == 0) {
		next = (FnCond)next_versioned("pthread_cond_wait");
	}
	return next(c, m);
}

int pthread_cond_timedwait(void* c, void* m, const void* t)
{
	static FnCondT next = 0;
	count_lock("pthread_cond_timedwait");
	if (next == 0) {
		next = (FnCondT)next_versioned("pthread_cond_timedwait");
	}
	return next(c, m, t);
}

int pthread_cond_clockwait(void* c, void* m, int clk, const void* t)
{
	count_lock("pthread_cond_clockwait");
	NEXT(pthread_cond_clockwait, FnCondC)
	return next_pthread_cond_clockwait(c, m, clk, t);
}
