// Fixed-width big-endian fields of the program, bank and preset-bank images.
#pragma once

#include <cstdint>
#include <cstring>

namespace rizi {
namespace be {

inline uint32_t read_u32(const unsigned char* p)
{
	// Each byte is widened before its shift, because a plain int would overflow for p[0] >= 0x80.
	// Bytes 00 00 01 02 give 258.
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline int32_t read_s32(const unsigned char* p) { return int32_t(read_u32(p)); }
// The uint16_t step keeps the low 16 bits, then the sign is taken from bit 15: FF FE gives -2.
inline int16_t read_s16(const unsigned char* p) { return int16_t(uint16_t((p[0] << 8) | p[1])); }
inline float read_f32(const unsigned char* p)
{
	const uint32_t bits = read_u32(p);
	float val;
	// Copying the bits avoids reading a float through an integer pointer, which the aliasing rules
	// forbid.
	std::memcpy(&val, &bits, sizeof(val));
	return val;
}

inline void write_u32(unsigned char* p, uint32_t val)
{
	p[0] = static_cast<unsigned char>(val >> 24);
	p[1] = static_cast<unsigned char>(val >> 16);
	p[2] = static_cast<unsigned char>(val >> 8);
	p[3] = static_cast<unsigned char>(val);
}
inline void write_s32(unsigned char* p, int32_t val) { write_u32(p, uint32_t(val)); }
inline void write_s16(unsigned char* p, int16_t val)
{
	p[0] = static_cast<unsigned char>(uint16_t(val) >> 8);
	p[1] = static_cast<unsigned char>(uint16_t(val));
}
inline void write_f32(unsigned char* p, float val)
{
	uint32_t bits;
	std::memcpy(&bits, &val, sizeof(bits));
	write_u32(p, bits);
}

}  // namespace be
}  // namespace rizi
