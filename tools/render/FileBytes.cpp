// A file's bytes read where they lie (see FileBytes.h).
#include "tools/render/FileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace render {

size_t read_at(int fd, int64_t pos, uint8_t* dst, size_t len)
{
	size_t done = 0;
	while (done < len) {
		const ssize_t n = ::pread(fd, dst + done, len - done, off_t(pos) + off_t(done));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		done += size_t(n);
	}
	return done;
}

int64_t file_size(int fd)
{
	struct stat st;
	return (::fstat(fd, &st) == 0) ? int64_t(st.st_size) : -1;
}

}  // namespace render
