// View over one chunk of a chunked binary image: a four-byte id, a big-endian unsigned
// 32-bit data size (header not included), then the data. Overlay it on any byte of a buffer:
//   basic::IffChunk* chunk = basic::IffChunk::at(buf);
// The view checks nothing: the caller keeps the header and the data inside its buffer.
#pragma once

#include <cstdint>

namespace basic {

class IffChunk {
public:
	enum { HEADER_SIZE = 8 };

	static IffChunk* at(void* ptr) { return static_cast<IffChunk*>(ptr); }
	static const IffChunk* at(const void* ptr) { return static_cast<const IffChunk*>(ptr); }

	void set_id(const unsigned char* id);
	void set_id(const char* id) { set_id(reinterpret_cast<const unsigned char*>(id)); }
	bool compare_id(const unsigned char* id) const;
	bool compare_id(const char* id) const { return compare_id(reinterpret_cast<const unsigned char*>(id)); }
	const unsigned char* get_id() const { return _id; }

	void set_size(long size);
	uint32_t get_size() const;

	unsigned char* get_data() { return reinterpret_cast<unsigned char*>(this) + HEADER_SIZE; }
	const unsigned char* get_data() const { return reinterpret_cast<const unsigned char*>(this) + HEADER_SIZE; }
	IffChunk* get_nested_chunk() { return at(get_data()); }
	const IffChunk* get_nested_chunk() const { return at(get_data()); }

	// Data size rounded up to a multiple of align (a power of two).
	long compute_aligned_size(int align) const;
	IffChunk* jump_to_next(int align);
	const IffChunk* jump_to_next(int align) const;

private:
	unsigned char _id[4];
	unsigned char _size[4];
};

static_assert(sizeof(IffChunk) == 8 && alignof(IffChunk) == 1, "IffChunk overlays raw bytes");

}  // namespace basic
