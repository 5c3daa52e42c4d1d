// Which of 128 notes (or of a key algorithm's keys) are held.
//
// KeyboardCore is the bare note map, one bit per note. Keyboard adds the count of held notes
// and the note a monophonic user treats as sounding. The Keyboard operations keep the count
// equal to the number of notes on; users that set single notes through the core keep the
// count and the mono note themselves.
//
// Notes are 0 to 127; clusters need first <= last.
#pragma once

#include <cstdint>

namespace rizi {

class KeyboardCore {
public:
	static constexpr int NBR_NOTES = 128;
	static constexpr int NBR_BYTES = NBR_NOTES / 8;

	KeyboardCore() { reset(); }
	virtual ~KeyboardCore() = default;
	KeyboardCore(const KeyboardCore&) = default;
	KeyboardCore& operator=(const KeyboardCore&) = default;

	void reset();
	void fill_all();
	void set_note(int note, bool on_flag);
	bool is_note_on(int note) const { return (_map[note >> 3] & (1u << (note & 7))) != 0; }
	bool has_pressed_key() const;
	// -1 when no note is on.
	int get_lowest_note() const;
	int get_highest_note() const;
	// The lowest note on at or above note; -1 when none (also for note >= 128).
	int get_next_note_on_from(int note) const;
	void set_cluster_on(int first, int last);
	void set_cluster_off(int first, int last);

private:
	uint8_t _map[NBR_BYTES];
};

class Keyboard {
public:
	Keyboard() = default;
	virtual ~Keyboard() = default;
	Keyboard(const Keyboard&) = default;
	Keyboard& operator=(const Keyboard&) = default;

	void all_notes_on();
	void all_notes_off();
	bool is_note_on(int note) const { return _core.is_note_on(note); }
	int find_lowest_note_on() const { return _core.get_lowest_note(); }
	int find_highest_note_on() const { return _core.get_highest_note(); }
	int count_notes_on() const;
	int get_active_mono_note() const { return _active_mono_note; }
	void cluster_on(int first, int last);
	void cluster_off(int first, int last);
	void update_trig_count();

	// Reachable by the key algorithms, which keep them in step with the core themselves.
	KeyboardCore _core;
	int32_t _trig_count = 0;
	int32_t _active_mono_note = -1;
};

}  // namespace rizi
