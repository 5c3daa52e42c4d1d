// The 8 bytes that open a preset-bank file or memory image: the tag "QVPB" and the big-endian
// byte count of the bank image that follows.
#pragma once

#include "lib/rizi/BigEndian.h"

#include <cstdint>

namespace rizi {

struct QvpbFileHeader {
	static const char FILE_EXT[4];  // "pbk"
	static const char TAG[5];  // "QVPB"
	static constexpr long SIZE = 8;

	char _tag[4];
	unsigned char _data_size[4];

	int32_t get_data_size() const { return be::read_s32(_data_size); }
};

static_assert(sizeof(QvpbFileHeader) == 8, "the header is exactly 8 bytes");

}  // namespace rizi
