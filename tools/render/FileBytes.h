// A file's bytes read where they lie, without moving its descriptor: whole reads at a place, its
// size, the words of a header and the chunks of a RIFF, AIFF, Wave64 or CAF header as each
// container lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render {

// Reads up to len bytes of the file at pos: the count read, fewer only at its end or on an error.
size_t read_at(int fd, int64_t pos, uint8_t* dst, size_t len);

// Reads len bytes of the file at pos: false when it ends first.
inline bool bytes_at(int fd, int64_t pos, uint8_t* dst, size_t len)
{
	return read_at(fd, pos, dst, len) == len;
}

// The size of the file at fd; -1 when it is not known.
int64_t file_size(int fd);

// The bytes of the ID3 tag whose 10-byte head is h, head included, where libsndfile skips such a
// tag before a file's header: of version 2 to 4 and of 2 bytes or more (a file behind one of 0 or
// 1 it takes for none it knows); 0 when h is no such tag. A tag is skipped only where the file goes
// on past it.
int64_t id3_tag_bytes(const uint8_t* h);

// Where the file at fd starts after the ID3 tags before it, as libsndfile skips them (see
// id3_tag_bytes): 0 when none is. size: the file's; -1 while a stream's is not known.
int64_t after_id3_tags(int fd, int64_t size);

// How a container lays out the chunks of its header.
struct ChunkLayout {
	int id_len;  // 4, or Wave64's 16-byte GUIDs, told apart by their first 4 bytes
	int size_len;  // 4 or 8
	bool big_flag;
	bool size_has_head_flag;  // the size counts the chunk's own id and size (Wave64)
	uint64_t pad;  // a chunk's size is padded to a multiple of this
	const char* fmt_id;
	const char* data_id;
};

// An unsigned word of `size` bytes, big- or little-endian.
inline uint64_t word_at(const uint8_t* b, int size, bool big_flag)
{
	uint64_t x = 0;
	for (int i = 0; i < size; ++i) {
		x |= uint64_t(b[big_flag ? size - 1 - i : i]) << (8 * i);
	}
	return x;
}

// A size that a writer which streams puts in a header when it cannot know the real one (sox:
// 0x7FFFF000 bytes of audio in a WAV file, 0x7F000000 in an AIFF file; others 0xFFFFFFFF): a size in
// 32 bits within 32 MiB of 2^31 or beyond, or in 64 bits from 2^62 on. It means "to the end".
inline bool is_placeholder(uint64_t bytes, bool wide_flag)
{
	return bytes >= (wide_flag ? uint64_t(1) << 62 : uint64_t(0x7E000000));
}

}  // namespace render
