// A file's bytes read where they lie (see FileBytes.h).
#include "tools/render/FileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace render {

// Goes on after a short pread from where it stopped, so a count below len means the end or an
// error, which callers cannot tell apart.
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

int64_t id3_tag_bytes(const uint8_t* h)
{
	if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4) {
		return 0;
	}
	// Each size byte gives its low seven bits, highest byte first: 00 00 02 01 is 2 * 128 + 1 =
	// 257, so 267 with the head.
	const int64_t size = (int64_t(h[6] & 0x7F) << 21) | (int64_t(h[7] & 0x7F) << 14) | (int64_t(h[8] & 0x7F) << 7) | int64_t(h[9] & 0x7F);
	return (size >= 2) ? 10 + size : 0;
}

int64_t after_id3_tags(int fd, int64_t size)
{
	int64_t base = 0;
	uint8_t h[10];
	// A tag that reaches exactly to size is not skipped: base stays at its head.
	for (int64_t tag = 0; bytes_at(fd, base, h, sizeof(h)) && (tag = id3_tag_bytes(h)) > 0 && (size < 0 || base + tag < size);) {
		base += tag;
	}
	return base;
}

}  // namespace render
