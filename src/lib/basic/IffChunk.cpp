/*
 * Reads and writes chunk headers in place in the caller's buffer and steps from chunk to chunk;
 * explicit shifts keep the size field big-endian on any host.
 */
#include "lib/basic/IffChunk.h"

#include <cstring>

namespace basic {

void IffChunk::set_id(const unsigned char* id)
{
	std::memcpy(_id, id, 4);
}

bool IffChunk::compare_id(const unsigned char* id) const
{
	return std::memcmp(_id, id, 4) == 0;
}

void IffChunk::set_size(long size)
{
	const uint32_t s = uint32_t(size);
	_size[0] = uint8_t(s >> 24);
	_size[1] = uint8_t(s >> 16);
	_size[2] = uint8_t(s >> 8);
	_size[3] = uint8_t(s);
}

uint32_t IffChunk::get_size() const
{
	return (uint32_t(_size[0]) << 24) | (uint32_t(_size[1]) << 16) | (uint32_t(_size[2]) << 8)
	       | uint32_t(_size[3]);
}

long IffChunk::compute_aligned_size(int align) const
{
	const uint64_t a = uint64_t(align);
	// Adding a - 1 and clearing the low bits rounds up: 5 with align 2 gives 6. In 64 bits, a size
	// near 4 GiB cannot wrap to 0.
	return long((uint64_t(get_size()) + a - 1) & ~(a - 1));
}

IffChunk* IffChunk::jump_to_next(int align)
{
	return at(reinterpret_cast<unsigned char*>(this) + HEADER_SIZE + compute_aligned_size(align));
}

const IffChunk* IffChunk::jump_to_next(int align) const
{
	return at(reinterpret_cast<const unsigned char*>(this) + HEADER_SIZE + compute_aligned_size(align));
}

}  // namespace basic
