// The extra bytes every program of the effect carries: three chunks, version 0.
//
//   0  "PIID", size 4, "PDT2"       which plug-in wrote the program
//   12 "VERS", size 4, version      32-bit big-endian, 0 for the current layout
//   24 "MISC", size 16, zero        room for later use
//
// A program without extra bytes, or whose version is 0xFFFFFFFF, is of the older layout and
// is converted (VortiganBankConverter).
#pragma once

#include <cstdint>

namespace basic {
class IffChunk;
}

class PresetChunk {
public:
	static const char _id_plugin[5];  // "PDT2", the plug-in id of every identity chunk
	static const char _id_version[5];  // "VERS"
	static const char _id_misc[5];  // "MISC"

	enum { MISC_SIZE = 16 };
	static constexpr uint32_t VERSION_CUR = 0;
	static constexpr uint32_t VERSION_OLD = 0xFFFFFFFFu;

	// Bytes of the version-0 extra bytes: 48.
	static long get_max_size() { return 3 * 8 + 4 + 4 + MISC_SIZE; }

	// Writes the 48 version-0 bytes at dst.
	static void write_v0(unsigned char* dst);
};

// Where the chunks of a program's extra bytes are; null until found. Points into the bytes
// scanned and owns nothing.
class PresetChunkPreformated {
public:
	PresetChunkPreformated() = default;

	// Scans len bytes at chunk_ptr: 0, or -1 (a size that leaves the bytes), -3 (a chunk
	// twice), -4 (too short, no identity chunk, or another plug-in's).
	int parse_chunk(const basic::IffChunk* chunk_ptr, long len);
	void clear();

	const unsigned char* use_version() const { return _version_ptr; }
	long get_version_size() const { return _version_size; }
	const unsigned char* use_misc() const { return _misc_ptr; }
	long get_misc_size() const { return _misc_size; }

private:
	const unsigned char* _version_ptr = nullptr;
	long _version_size = 0;
	const unsigned char* _misc_ptr = nullptr;
	long _misc_size = 0;
};
