/*
 * Stores one bit per element, lowest bit of byte 0 first, and walks the set bits by skipping zero
 * bytes. set_nbr_elt sizes the array and has to run before elements are touched. start and next
 * both go through find_from, which leaves the index it finds in _pos, or -1 once none is left.
 */
#include "lib/basic/Subset.h"

namespace basic {

void Subset::set_nbr_elt(long n)
{
	_nbr_elt = n;
	_bits.assign(std::size_t((n + 7) / 8), 0);
	_pos = -1;
}

void Subset::set_range(long first, long count, bool active)
{
	const long last = first + count - 1;
	const long first_byte = first >> 3;
	const long last_byte = last >> 3;
	auto apply = [&](long byte, uint8_t mask) {
		if (active) {
			_bits[std::size_t(byte)] |= mask;
		} else {
			_bits[std::size_t(byte)] &= uint8_t(~mask);
		}
	};
	// With first 3 and count 7, last is 9: the head mask 0xF8 covers bits 3 to 7 of byte 0 and the
	// tail mask 0x03 covers elements 8 and 9 in byte 1.
	const uint8_t head_mask = uint8_t(0xFFu << (first & 7));
	const uint8_t tail_mask = uint8_t(0xFFu >> (7 - (last & 7)));
	if (first_byte == last_byte) {
		apply(first_byte, uint8_t(head_mask & tail_mask));
		return;
	}
	apply(first_byte, head_mask);
	for (long b = first_byte + 1; b < last_byte; ++b) {
		_bits[std::size_t(b)] = active ? 0xFF : 0x00;
	}
	apply(last_byte, tail_mask);
}

void Subset::set_all(bool active)
{
	for (uint8_t& b : _bits) {
		b = active ? 0xFF : 0x00;
	}
}

void Subset::start()
{
	find_from(0);
}

void Subset::next()
{
	if (_pos < 0) {
		return;
	}
	find_from(_pos + 1);
}

void Subset::find_from(long pos)
{
	const long nbr_bytes = long(_bits.size());
	long byte = pos >> 3;
	if (byte < nbr_bytes) {
		// Rest of the current byte first.
		const unsigned rest = unsigned(_bits[std::size_t(byte)]) >> (pos & 7);
		if (rest != 0) {
			pos += __builtin_ctz(rest);
			// set_all also sets the padding bits after the last element, so a hit at or past
			// _nbr_elt means the iteration is over.
			_pos = (pos < _nbr_elt) ? pos : -1;
			return;
		}
		++byte;
	}
	for (; byte < nbr_bytes; ++byte) {
		const unsigned b = _bits[std::size_t(byte)];
		if (b != 0) {
			const long found = (byte << 3) + __builtin_ctz(b);
			_pos = (found < _nbr_elt) ? found : -1;
			return;
		}
	}
	_pos = -1;
}

}  // namespace basic
