/* Loaded into the renderer by a test (LD_PRELOAD): at the first sync of a regular file in the
 * folder of VORTIGAN_TEST_PLANT, that name is replaced by a link to VORTIGAN_TEST_PLANT_TO, as
 * another program might do while the renderer finishes its files. Everything else syncs as usual
 * (the plug-in's own files elsewhere included). */
#define _GNU_SOURCE
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

int fsync(int fd)
{
	static int planted = 0;
	const char* name = getenv("VORTIGAN_TEST_PLANT");
	const char* to = getenv("VORTIGAN_TEST_PLANT_TO");
	struct stat st;
	if (!planted && name != NULL && to != NULL && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
		char folder[4096];
		char fd_link[64];
		char path[4096];
		snprintf(folder, sizeof(folder), "%s", name);
		const char* dir = dirname(folder);
		snprintf(fd_link, sizeof(fd_link), "/proc/self/fd/%d", fd);
		const ssize_t n = readlink(fd_link, path, sizeof(path) - 1);
		const size_t dir_len = strlen(dir);
		if (n > 0 && (size_t)n > dir_len && strncmp(path, dir, dir_len) == 0 && path[dir_len] == '/') {
			planted = 1;
			unlink(name);
			if (symlink(to, name) != 0) {
				return -1;
			}
		}
	}
	return (int)syscall(SYS_fsync, fd);
}
