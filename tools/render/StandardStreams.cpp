// The standard streams and the places an input names (see StandardStreams.h).
#include "tools/render/StandardStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace render {

namespace {

// Standard input was closed when the program started.
bool g_stdin_closed_flag = false;

}  // namespace

void open_closed_standard_streams()
{
	for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
		if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
			continue;
		}
		// The lowest free descriptor: this one, as those below it are open.
		const int null_fd = ::open("/dev/null", O_RDWR);
		if (null_fd >= 0 && null_fd != fd) {
			::dup2(null_fd, fd);
			::close(null_fd);
		}
		g_stdin_closed_flag = g_stdin_closed_flag || fd == STDIN_FILENO;
	}
}

std::string input_place(const std::string& path)
{
	return (path == "-") ? "/proc/self/fd/0" : path;
}

bool is_same_file(const std::string& a, const std::string& b)
{
	struct stat sa;
	struct stat sb;
	if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) {
		return false;
	}
	return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool standard_input_was_closed()
{
	return g_stdin_closed_flag;
}

}  // namespace render
