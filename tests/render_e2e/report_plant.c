/* Loaded into the renderer by a test (LD_PRELOAD), it speaks on standard error from inside the
 * audio library's opens and reads, where decoders are at work, as a fault found there would:
 * - VORTIGAN_TEST_REPORT: once in each of sf_open, sf_open_fd, sf_open_virtual and
 *   sf_readf_float, a line "vortigan-plant: report from inside NAME", through a sanitizer's own
 *   report path when the renderer has one (it then begins "SUMMARY: "), else written to
 *   descriptor 2;
 * - VORTIGAN_TEST_DIE_IN=NAME: a failed assert() inside that function, which ends the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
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
	   NBR_PLACES };
static const char* const place_names[NBR_PLACES] = {"sf_open", "sf_open_fd", "sf_open_virtual", "sf_readf_float"};
static int reported[NBR_PLACES];

static void speak(int place)
{
	const char* die_in = getenv("VORTIGAN_TEST_DIE_IN");
	if (die_in != NULL && strcmp(die_in, place_names[place]) == 0) {
		__assert_fail("a planted fault", __FILE__, __LINE__, place_names[place]);
	}
	if (getenv("VORTIGAN_TEST_REPORT") == NULL || __atomic_exchange_n(&reported[place], 1, __ATOMIC_SEQ_CST) != 0) {
		return;
	}
	char text[128] = "vortigan-plant: report from inside ";
	strcat(text, place_names[place]);
	void (*summary)(const char*) = (void (*)(const char*))dlsym(RTLD_DEFAULT, "__sanitizer_report_error_summary");
	if (summary != NULL) {
		summary(text);
	} else {
		strcat(text, "\n");
		(void)!write(STDERR_FILENO, text, strlen(text));
	}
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
