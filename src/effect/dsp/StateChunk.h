// The processor's state block, as the host keeps it in its project:
//
//   "PIID" 4     "PDT2"
//   "Sett" 524   the current program image (100 values, 48 extra bytes)
//   "Bank" 6296  the bank image (12 such programs)
//   "Zomi" 32    the preset-morphing settings (hidden parameters 0 to 4)
//   "Misc" 32    version 1, oversampling flag, the two spectrum display switches
//
// 6928 bytes in all; every multi-byte number is big-endian.
#pragma once

namespace basic {
class IffChunk;
}

class StateChunk {
public:
	static const char _id_cur_settings[5];  // "Sett"
	static const char _id_cur_bank[5];  // "Bank"
	static const char _id_zomi_state[5];  // "Zomi"
	static const char _id_misc_state[5];  // "Misc"

	enum {
		NBR_PARAM = 100,
		NBR_PROG = 12,
		ZOMI_SIZE = 32,
		MISC_SIZE = 32,
		MISC_VERSION = 1
	};

	// Image of one program of the processor: 524 bytes.
	static long get_prog_size();
	// Bank image of the processor: 6296 bytes.
	static long get_bank_size();
	// The whole block: 6928 bytes.
	static long get_max_size();
};

// Where the chunks of a state block are; null until found. Points into the block scanned,
// owns nothing, valid only while that block is.
class StateChunkPreformated {
public:
	StateChunkPreformated() = default;

	// Scans len bytes at chunk_ptr: 0, or -1 (a size that leaves the block), -3 (a chunk
	// twice), -4 (too short, no identity chunk, or another plug-in's).
	int parse_chunk(const basic::IffChunk* chunk_ptr, long len);
	void clear();

	const unsigned char* use_settings_data() const { return _ref_arr[0]; }
	const unsigned char* use_bank_data() const { return _ref_arr[1]; }
	const unsigned char* use_cordovan_state() const { return _ref_arr[2]; }
	const unsigned char* use_misc_state() const { return _ref_arr[3]; }
	long get_settings_size() const { return _size_arr[0]; }
	long get_bank_size() const { return _size_arr[1]; }
	long get_cordovan_size() const { return _size_arr[2]; }
	long get_misc_size() const { return _size_arr[3]; }

private:
	const unsigned char* _ref_arr[4] = {nullptr, nullptr, nullptr, nullptr};
	long _size_arr[4] = {0, 0, 0, 0};
};
