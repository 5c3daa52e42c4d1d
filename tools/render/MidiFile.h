// Reads a Standard MIDI File and turns its channel events into sample-stamped messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct MidiMessage {
	int64_t _sample;  // position in samples from the start of the render
	uint8_t _data[3];  // status and up to two data bytes; bytes not sent are 0
	int32_t _len;  // 1 to 3
};

class MidiFile {
public:
	// Parses the file's bytes. Returns an empty string on success, else a message for the user.
	std::string parse(const std::vector<uint8_t>& bytes);
	// Reads a regular file of at most MAX_FILE_SIZE bytes, then parses it.
	std::string load(const std::string& path);
	static const size_t MAX_FILE_SIZE = 8 * 1024 * 1024;

	// Channel messages in time order (ties keep track order, then file order), stamped at the
	// given sample rate.
	// Event times take one pass over the tempo map, whatever the number of tempo changes.
	std::vector<MidiMessage> render_messages(double sample_rate) const;

	// The sample at a time: rounded to the nearest, 0 before the start, and the largest count
	// for times past its range.
	static int64_t seconds_to_sample(double sec, double sample_rate);

	int32_t get_format() const { return _format; }
	int32_t get_nbr_tracks() const { return int32_t(_tracks_read); }

private:
	struct Event {
		int64_t _tick;
		int32_t _track;
		int64_t _order;
		uint8_t _data[3];
		int32_t _len;
	};
	struct Tempo {
		int64_t _tick;
		uint32_t _us_per_quarter;
	};

	std::string parse_track(const uint8_t* p, size_t len, int32_t track);

	int32_t _format = 0;
	size_t _tracks_read = 0;
	int32_t _ticks_per_quarter = 480;
	double _smpte_ticks_per_second = 0;  // > 0 for SMPTE time division
	std::vector<Event> _events;
	std::vector<Tempo> _tempi;
	int64_t _order = 0;
};

}  // namespace render
