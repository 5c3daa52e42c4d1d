/* Loaded into the renderer by a test (LD_PRELOAD), it plays a file system or another program at a
 * rename:
 * - VORTIGAN_TEST_NO_EXCHANGE ("EINVAL" or "ENOSYS"): renameat2 can neither exchange two names nor
 *   keep a rename from replacing a file (RENAME_EXCHANGE, RENAME_NOREPLACE) and answers so with
 *   that error, as some network and FUSE file systems do; plain renames are done;
 * - VORTIGAN_TEST_READ_ONLY_AT: at the first rename to that name, its folder becomes read-only
 *   (mode 0555), as its owner might make it meanwhile.
 * Loaded with fsync_plant, the two play their parts together. */
#define _GNU_SOURCE
#include <errno.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

int renameat2(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path, unsigned int flags)
{
	static int read_only_made = 0;
	const char* read_only_at = getenv("VORTIGAN_TEST_READ_ONLY_AT");
	if (!read_only_made && read_only_at != NULL && strcmp(new_path, read_only_at) == 0) {
		char folder[PATH_MAX];
		snprintf(folder, sizeof(folder), "%s", read_only_at);
		read_only_made = 1;
		chmod(dirname(folder), 0555);
	}
	const char* no_exchange = getenv("VORTIGAN_TEST_NO_EXCHANGE");
	if (no_exchange != NULL && (flags & (RENAME_EXCHANGE | RENAME_NOREPLACE)) != 0) {
		errno = strcmp(no_exchange, "ENOSYS") == 0 ? ENOSYS : EINVAL;
		return -1;
	}
	return (int)syscall(SYS_renameat2, old_dir_fd, old_path, new_dir_fd, new_path, flags);
}
