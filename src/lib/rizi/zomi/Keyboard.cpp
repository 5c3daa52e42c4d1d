/*
 * Holds the notes as a bit map, note n being bit n & 7 of byte n >> 3. Searches skip zero bytes
 * whole and look for a bit only in a byte that has one. Cluster edits write the map by bytes, then
 * Keyboard recounts from the map, so the count follows what is really set.
 */
#include "lib/rizi/zomi/Keyboard.h"

#include <cstring>

namespace rizi {

namespace {

// b needs a bit set among bits 0 to 7, or the loop would run below bit 0; callers test the byte
// first.
int highest_bit(unsigned b)
{
	int pos = 7;
	while ((b & (1u << pos)) == 0) {
		--pos;
	}
	return pos;
}

int lowest_bit(unsigned b)
{
	int pos = 0;
	while ((b & (1u << pos)) == 0) {
		++pos;
	}
	return pos;
}

// Bits from lo to hi (both 0..7) of one byte.
uint8_t bit_range(int lo, int hi)
{
	// The left mask drops the bits below lo, the right one those above hi: 2 to 4 gives 0x3FC &
	// 0x1F = 0x1C.
	return uint8_t((0xFFu << lo) & (0xFFu >> (7 - hi)));
}

}  // namespace

void KeyboardCore::reset()
{
	std::memset(_map, 0, sizeof(_map));
}

void KeyboardCore::fill_all()
{
	std::memset(_map, 0xFF, sizeof(_map));
}

void KeyboardCore::set_note(int note, bool on_flag)
{
	const uint8_t mask = uint8_t(1u << (note & 7));
	if (on_flag) {
		_map[note >> 3] |= mask;
	} else {
		_map[note >> 3] &= uint8_t(~mask);
	}
}

bool KeyboardCore::has_pressed_key() const
{
	for (uint8_t b : _map) {
		if (b != 0) {
			return true;
		}
	}
	return false;
}

int KeyboardCore::get_lowest_note() const
{
	for (int i = 0; i < NBR_BYTES; ++i) {
		if (_map[i] != 0) {
			return i * 8 + lowest_bit(_map[i]);
		}
	}
	return -1;
}

int KeyboardCore::get_highest_note() const
{
	for (int i = NBR_BYTES - 1; i >= 0; --i) {
		if (_map[i] != 0) {
			return i * 8 + highest_bit(_map[i]);
		}
	}
	return -1;
}

int KeyboardCore::get_next_note_on_from(int note) const
{
	if (note >= NBR_NOTES) {
		return -1;
	}
	int byte = note >> 3;
	// Masks out the notes below the start in its own byte: from 13, only bits 5 to 7 of byte 1
	// (notes 13 to 15) remain.
	const unsigned rest = unsigned(_map[byte]) & (0xFFu << (note & 7));
	if (rest != 0) {
		return byte * 8 + lowest_bit(rest);
	}
	for (++byte; byte < NBR_BYTES; ++byte) {
		if (_map[byte] != 0) {
			return byte * 8 + lowest_bit(_map[byte]);
		}
	}
	return -1;
}

void KeyboardCore::set_cluster_on(int first, int last)
{
	const int b1 = first >> 3;
	const int b2 = last >> 3;
	if (b1 == b2) {
		_map[b1] |= bit_range(first & 7, last & 7);
		return;
	}
	// With ends in different bytes, 6 to 17 sets bits 6 and 7 of byte 0, all of byte 1, and bits 0
	// and 1 of byte 2.
	_map[b1] |= bit_range(first & 7, 7);
	for (int b = b1 + 1; b < b2; ++b) {
		_map[b] = 0xFF;
	}
	_map[b2] |= bit_range(0, last & 7);
}

void KeyboardCore::set_cluster_off(int first, int last)
{
	const int b1 = first >> 3;
	const int b2 = last >> 3;
	if (b1 == b2) {
		_map[b1] &= uint8_t(~bit_range(first & 7, last & 7));
		return;
	}
	_map[b1] &= uint8_t(~bit_range(first & 7, 7));
	for (int b = b1 + 1; b < b2; ++b) {
		_map[b] = 0;
	}
	_map[b2] &= uint8_t(~bit_range(0, last & 7));
}

void Keyboard::all_notes_on()
{
	_core.fill_all();
	_trig_count = KeyboardCore::NBR_NOTES;
	_active_mono_note = KeyboardCore::NBR_NOTES - 1;
}

void Keyboard::all_notes_off()
{
	_core.reset();
	_trig_count = 0;
	_active_mono_note = -1;
}

int Keyboard::count_notes_on() const
{
	int count = 0;
	int note = _core.get_next_note_on_from(0);
	while (note >= 0) {
		++count;
		// After note 127 this asks from 128, which yields -1 and ends the loop.
		note = _core.get_next_note_on_from(note + 1);
	}
	return count;
}

void Keyboard::cluster_on(int first, int last)
{
	_core.set_cluster_on(first, last);
	update_trig_count();
}

void Keyboard::cluster_off(int first, int last)
{
	_core.set_cluster_off(first, last);
	// The mono note falls back to the highest note still on, or to -1 when none is left.
	_active_mono_note = _core.get_highest_note();
	update_trig_count();
}

void Keyboard::update_trig_count()
{
	int count = 0;
	for (int n = 0; n < KeyboardCore::NBR_NOTES; ++n) {
		if (_core.is_note_on(n)) {
			++count;
		}
	}
	_trig_count = count;
}

}  // namespace rizi
