// Files put together byte by byte, for the headers a test makes as a writer would.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace render_e2e {

typedef std::vector<uint8_t> Bytes;

// An unsigned word of `size` bytes, big- or little-endian.
inline Bytes word(uint64_t x, int size, bool big_flag)
{
	Bytes b(size_t(size), 0);
	for (int i = 0; i < size; ++i) {
		b[size_t(big_flag ? size - 1 - i : i)] = uint8_t(x >> (8 * i));
	}
	return b;
}

inline Bytes text(const std::string& s)
{
	return Bytes(s.begin(), s.end());
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
	Bytes b;
	for (const Bytes& p : parts) {
		b.insert(b.end(), p.begin(), p.end());
	}
	return b;
}

}  // namespace render_e2e
