/* Loaded into the renderer by a test (LD_PRELOAD), it plays a system without what the renderer
 * uses where it can:
 * - VORTIGAN_TEST_NO_TMPFILE: no unnamed temporary files; an open with O_TMPFILE fails with
 *   EOPNOTSUPP, as on file systems that have none;
 * - VORTIGAN_TEST_NO_UNSHARE: a thread gets no working folder of its own; unshare fails with
 *   EPERM, as under a container's system call filter;
 * - VORTIGAN_TEST_NO_THREAD: no thread can be started; pthread_create fails with EAGAIN, as where
 *   the process has reached its limit of threads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static int plant_open(const char* path, int flags, va_list args)
{
	mode_t mode = 0;
	if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
		mode = va_arg(args, mode_t);
	}
	if ((flags & O_TMPFILE) == O_TMPFILE && getenv("VORTIGAN_TEST_NO_TMPFILE") != NULL) {
		errno = EOPNOTSUPP;
		return -1;
	}
	return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

int open(const char* path, int flags, ...)
{
	va_list args;
	va_start(args, flags);
	const int fd = plant_open(path, flags, args);
	va_end(args);
	return fd;
}

int open64(const char* path, int flags, ...)
{
	va_list args;
	va_start(args, flags);
	const int fd = plant_open(path, flags, args);
	va_end(args);
	return fd;
}

int unshare(int flags)
{
	if (getenv("VORTIGAN_TEST_NO_UNSHARE") != NULL) {
		errno = EPERM;
		return -1;
	}
	return (int)syscall(SYS_unshare, flags);
}

typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
	if (getenv("VORTIGAN_TEST_NO_THREAD") != NULL) {
		return EAGAIN;
	}
	static Create real_create = NULL;
	if (real_create == NULL) {
		real_create = (Create)dlsym(RTLD_NEXT, "pthread_create");
	}
	return real_create != NULL ? real_create(thread, attr, start, arg) : EAGAIN;
}
