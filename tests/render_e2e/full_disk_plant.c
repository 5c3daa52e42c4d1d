/* Loaded into the renderer by a test (LD_PRELOAD), it plays a disk that fills up:
 * - VORTIGAN_TEST_FULL_DIR, VORTIGAN_TEST_FULL_AT (bytes): a regular file in that folder takes
 *   writes up to that size; past it, a write writes what still fits and the next one fails with
 *   ENOSPC, as on a full disk.
 * Every other write is done as usual. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Bytes that still fit in the file of fd, or -1 when it is not one the disk holds. */
static long long room_of(int fd)
{
	const char* dir = getenv("VORTIGAN_TEST_FULL_DIR");
	const char* at = getenv("VORTIGAN_TEST_FULL_AT");
	struct stat st;
	if (dir == NULL || at == NULL || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		return -1;
	}
	char fd_link[64];
	char path[PATH_MAX];
	snprintf(fd_link, sizeof(fd_link), "/proc/self/fd/%d", fd);
	const ssize_t n = readlink(fd_link, path, sizeof(path) - 1);
	const size_t dir_len = strlen(dir);
	if (n <= 0 || (size_t)n <= dir_len || strncmp(path, dir, dir_len) != 0 || path[dir_len] != '/') {
		return -1;
	}
	const off_t pos = lseek(fd, 0, SEEK_CUR);
	const long long room = atoll(at) - (long long)pos;
	return room > 0 ? room : 0;
}

ssize_t write(int fd, const void* buf, size_t count)
{
	const long long room = room_of(fd);
	if (room >= 0 && (long long)count > room) {
		if (room == 0) {
			errno = ENOSPC;
			return -1;
		}
		count = (size_t)room;
	}
	return (ssize_t)syscall(SYS_write, fd, buf, count);
}
