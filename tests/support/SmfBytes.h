// The bytes of Standard MIDI Files, built by hand in tests: big-endian words, variable-length
// quantities, and a whole file of given tracks (each track's bytes as they go into its chunk).
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

inline void be32(std::vector<uint8_t>& v, uint32_t x)
{
	for (int s = 24; s >= 0; s -= 8) {
		v.push_back(uint8_t(x >> s));
	}
}

inline void vlq(std::vector<uint8_t>& v, uint32_t x)
{
	uint8_t tmp[4];
	int n = 0;
	do {
		tmp[n++] = uint8_t(x & 0x7F);
		x >>= 7;
	} while (x != 0);
	while (n > 1) {
		v.push_back(uint8_t(tmp[--n] | 0x80));
	}
	v.push_back(tmp[0]);
}

inline std::vector<uint8_t> smf(uint16_t format, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks)
{
	std::vector<uint8_t> v = {'M', 'T', 'h', 'd'};
	be32(v, 6);
	v.push_back(uint8_t(format >> 8));
	v.push_back(uint8_t(format));
	v.push_back(0);
	v.push_back(uint8_t(tracks.size()));
	v.push_back(uint8_t(division >> 8));
	v.push_back(uint8_t(division));
	for (const auto& t : tracks) {
		v.insert(v.end(), {'M', 'T', 'r', 'k'});
		be32(v, uint32_t(t.size()));
		v.insert(v.end(), t.begin(), t.end());
	}
	return v;
}

}  // namespace testsupport
