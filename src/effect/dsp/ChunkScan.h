// The chunk scanner shared by the processor's state block and a program's extra bytes.
// A block is a run of chunks: a four-byte id, a big-endian 32-bit data size, the data.
// The scan records where chosen chunks begin and checks every size against the bytes that
// remain, so a recorded chunk lies wholly inside the block.
#pragma once

namespace chunk_scan {

enum Result {
	Result_OK = 0,
	Result_SIZE = -1,  // a size field points past the end of the block, or is odd
	Result_TWICE = -3,  // an identity or recorded chunk occurs twice
	Result_NO_PLUGIN = -4  // the block is too short, or no identity chunk names this plug-in
};

// One recorded chunk: null data until found.
struct Ref {
	const unsigned char* data = nullptr;
	long size = 0;
};

// Scans len bytes at block. ids holds nbr_ids four-character ids; ref_arr[i] receives the
// chunk of ids[i]. Every ref is cleared first. The identity chunk "PIID" must occur exactly
// once, with a four-byte payload equal to the plug-in id "PDT2".
int scan(const unsigned char* block, long len, const char* const ids[], Ref ref_arr[], int nbr_ids);

}  // namespace chunk_scan
