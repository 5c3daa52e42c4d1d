/* Loaded into the renderer by a test (LD_PRELOAD), it speaks on standard error from inside the
 * audio library's opens and reads, where decoders are at work, as a fault found there would:
 * - VORTIGAN_TEST_REPORT: once in each of sf_open, sf_open_fd, sf_open_virtual, sf_readf_float and
 *   mpg123_decode_frame (the reader's own MPEG decoder of a damaged file), the line
 *   "vortigan-plant: report from inside NAME" on descriptor 2;
 * - VORTIGAN_TEST_FAULT_IN=NAME: inside that function, a memcpy of overlapping bytes, which a
 *   renderer built with AddressSanitizer reports (memcpy-param-overlap) and ends on; elsewhere it
 *   changes nothing;
 * - VORTIGAN_TEST_DIE_IN=NAME: a failed assert() inside that function, which ends the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <mpg123.h>
#include <sndfile.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* glibc's own failed assert(), as the macro calls it: its text on standard error, then abort(). */
extern void __assert_fail(const char* assertion, const char* file, unsigned int line, const char* function)
	__attribute__((noreturn));

enum { OPEN,
	   OPEN_FD,
	   OPEN_VIRTUAL,
	   READF_FLOAT,
	   DECODE_FRAME,
	   NBR_PLACES };
static const char* const place_names[NBR_PLACES] = {"sf_open", "sf_open_fd", "sf_open_virtual", "sf_readf_float", "mpg123_decode_frame"};
static int reported[NBR_PLACES];

static int is_named(const char* variable, int place)
{
	const char* value = getenv(variable);
	return value != NULL && strcmp(value, place_names[place]) == 0;
}

static void speak(int place)
{
	if (is_named("VORTIGAN_TEST_DIE_IN", place)) {
		__assert_fail("a planted fault", __FILE__, __LINE__, place_names[place]);
	}
	if (is_named("VORTIGAN_TEST_FAULT_IN", place)) {
		/* Called through a pointer the compiler cannot see through, so that the process's own
		 * memcpy (a sanitizer's, which checks its arguments) does the copy. */
		static char bytes[64];
		void* (*volatile copy)(void*, const void*, size_t) = memcpy;
		copy(bytes + 8, bytes, 32);
	}
	if (getenv("VORTIGAN_TEST_REPORT") == NULL || __atomic_exchange_n(&reported[place], 1, __ATOMIC_SEQ_CST) != 0) {
		return;
	}
	char text[128] = "vortigan-plant: report from inside ";
	strcat(text, place_names[place]);
	strcat(text, "\n");
	(void)!write(STDERR_FILENO, text, strlen(text));
}

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info)
{
	SNDFILE* (*real)(const char*, int, SF_INFO*) = (SNDFILE * (*)(const char*, int, SF_INFO*)) dlsym(RTLD_NEXT, "sf_open");
	speak(OPEN);
	return real(path, mode, info);
}

SNDFILE* sf_open_fd(int fd, int mode, SF_INFO* info, int close_desc)
{
	SNDFILE* (*real)(int, int, SF_INFO*, int) = (SNDFILE * (*)(int, int, SF_INFO*, int)) dlsym(RTLD_NEXT, "sf_open_fd");
	speak(OPEN_FD);
	return real(fd, mode, info, close_desc);
}

SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user)
{
	SNDFILE* (*real)(SF_VIRTUAL_IO*, int, SF_INFO*, void*) = (SNDFILE * (*)(SF_VIRTUAL_IO*, int, SF_INFO*, void*))
		dlsym(RTLD_NEXT, "sf_open_virtual");
	speak(OPEN_VIRTUAL);
	return real(io, mode, info, user);
}

sf_count_t sf_readf_float(SNDFILE* file, float* ptr, sf_count_t frames)
{
	sf_count_t (*real)(SNDFILE*, float*, sf_count_t) = (sf_count_t(*)(SNDFILE*, float*, sf_count_t))dlsym(RTLD_NEXT, "sf_readf_float");
	speak(READF_FLOAT);
	return real(file, ptr, frames);
}

int mpg123_decode_frame(mpg123_handle* handle, off_t* num, unsigned char** audio, size_t* bytes)
{
	int (*real)(mpg123_handle*, off_t*, unsigned char**, size_t*) = (int (*)(mpg123_handle*, off_t*, unsigned char**, size_t*))dlsym(
		RTLD_NEXT, "mpg123_decode_frame");
	speak(DECODE_FRAME);
	return real(handle, num, audio, bytes);
}
