/* Loaded into the renderer by a test (LD_PRELOAD), it plays another program at a chosen sync:
 * - VORTIGAN_TEST_PLANT, VORTIGAN_TEST_PLANT_TO: at the first sync of a regular file in the folder
 *   of VORTIGAN_TEST_PLANT, that name is replaced by a link to VORTIGAN_TEST_PLANT_TO, as another
 *   program might do while the renderer finishes its files;
 * - VORTIGAN_TEST_SIGNAL_DIR, VORTIGAN_TEST_SIGNAL_AT ("f2": the second sync of a regular file in
 *   that folder; "d1": the first sync of the folder itself, which follows a rename into it),
 *   VORTIGAN_TEST_SIGNAL (a number): once that sync is done, the signal is sent to the renderer,
 *   as a user's Ctrl-C or a kill would come at that moment;
 * - VORTIGAN_TEST_FOLDER, VORTIGAN_TEST_FOLDER_AT ("d1": the first sync of that name's folder,
 *   which follows a rename into it): once that sync is done, the name becomes a folder (a file
 *   there is removed first), as another program might do between two renames.
 * Everything else syncs as usual (the plug-in's own files elsewhere included). */
#define _GNU_SOURCE
#include <libgen.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The path of an open descriptor, or an empty string. */
static void path_of_fd(int fd, char* path, size_t size)
{
	char fd_link[64];
	snprintf(fd_link, sizeof(fd_link), "/proc/self/fd/%d", fd);
	const ssize_t n = readlink(fd_link, path, size - 1);
	path[n > 0 ? (size_t)n : 0] = '\0';
}

/* Returns -1 when the link cannot be made. */
static int plant_link(int fd, const struct stat* st)
{
	static int planted = 0;
	const char* name = getenv("VORTIGAN_TEST_PLANT");
	const char* to = getenv("VORTIGAN_TEST_PLANT_TO");
	if (planted || name == NULL || to == NULL || !S_ISREG(st->st_mode)) {
		return 0;
	}
	char folder[PATH_MAX];
	char path[PATH_MAX];
	snprintf(folder, sizeof(folder), "%s", name);
	const char* dir = dirname(folder);
	path_of_fd(fd, path, sizeof(path));
	const size_t dir_len = strlen(dir);
	if (strlen(path) > dir_len && strncmp(path, dir, dir_len) == 0 && path[dir_len] == '/') {
		planted = 1;
		unlink(name);
		if (symlink(to, name) != 0) {
			return -1;
		}
	}
	return 0;
}

static void send_signal(int fd, const struct stat* st)
{
	static int file_count = 0;
	static int dir_count = 0;
	const char* dir_env = getenv("VORTIGAN_TEST_SIGNAL_DIR");
	const char* at = getenv("VORTIGAN_TEST_SIGNAL_AT");
	const char* sig = getenv("VORTIGAN_TEST_SIGNAL");
	char dir[PATH_MAX];
	char path[PATH_MAX];
	if (dir_env == NULL || at == NULL || sig == NULL || realpath(dir_env, dir) == NULL) {
		return;
	}
	path_of_fd(fd, path, sizeof(path));
	const size_t dir_len = strlen(dir);
	int count = 0;
	char kind = 0;
	if (S_ISDIR(st->st_mode) && strcmp(path, dir) == 0) {
		kind = 'd';
		count = ++dir_count;
	} else if (S_ISREG(st->st_mode) && strlen(path) > dir_len && strncmp(path, dir, dir_len) == 0
	           && path[dir_len] == '/') {
		kind = 'f';
		count = ++file_count;
	}
	if (kind != 0 && kind == at[0] && count == atoi(at + 1)) {
		kill(getpid(), atoi(sig));
	}
}

static void make_folder(int fd, const struct stat* st)
{
	static int dir_count = 0;
	const char* name = getenv("VORTIGAN_TEST_FOLDER");
	const char* at = getenv("VORTIGAN_TEST_FOLDER_AT");
	char folder[PATH_MAX];
	char dir[PATH_MAX];
	char path[PATH_MAX];
	if (name == NULL || at == NULL || at[0] != 'd' || !S_ISDIR(st->st_mode)) {
		return;
	}
	snprintf(folder, sizeof(folder), "%s", name);
	if (realpath(dirname(folder), dir) == NULL) {
		return;
	}
	path_of_fd(fd, path, sizeof(path));
	if (strcmp(path, dir) == 0 && ++dir_count == atoi(at + 1)) {
		unlink(name);
		mkdir(name, 0755);
	}
}

int fsync(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0) {
		return (int)syscall(SYS_fsync, fd);
	}
	if (plant_link(fd, &st) != 0) {
		return -1;
	}
	const int ret = (int)syscall(SYS_fsync, fd);
	send_signal(fd, &st);
	make_folder(fd, &st);
	return ret;
}
