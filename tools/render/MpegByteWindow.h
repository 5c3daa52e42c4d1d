// A file's bytes read through a window, for walks over its MPEG frames.
#pragma once

#include "tools/render/FileBytes.h"
#include "tools/render/MpegHeader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// A file's bytes through a window read 128 KiB at a time, so that a walk over its frames reads
// each byte once.
class ByteWindow {
public:
	ByteWindow(int fd, int64_t size)
	: _fd(fd)
	, _size(size)
	, _buf(size_t(1) << 17)
	{}
	// The bytes from pos on: `len` of them, fewer only where the file ends (got tells how many).
	const uint8_t* at(int64_t pos, size_t len, size_t& got)
	{
		if (pos < _start || pos + int64_t(len) > _start + int64_t(_held)) {
			_start = pos;
			_held = (pos < _size) ? read_at(_fd, pos, _buf.data(), _buf.size()) : 0;
		}
		got = size_t(std::min<int64_t>(int64_t(len), _start + int64_t(_held) - pos));
		return _buf.data() + (pos - _start);
	}
	MpegHeader header_at(int64_t pos)
	{
		size_t got = 0;
		const uint8_t* const b = at(pos, 4, got);
		return (got == 4) ? mpeg_header(b, _free_bytes) : MpegHeader();
	}
	int64_t get_free_bytes() const { return _free_bytes; }
	void set_free_bytes(int64_t n) { _free_bytes = n; }
	int get_fd() const { return _fd; }
	// A file of a free bit rate: its frames' length found from the distances between the headers of
	// its kind that follow the first frame's at pos: the least that three in a row keep (the first
	// frames may be damaged, and bytes inside a frame may look like a header).
	void find_free_bytes(int64_t pos);

private:
	int _fd;
	int64_t _size;
	std::vector<uint8_t> _buf;
	int64_t _start = 0;
	size_t _held = 0;
	int64_t _free_bytes = 0;
};

}  // namespace render
