// Standard MIDI Files (see MidiFile.h): the file read and checked, its tracks' channel events
// kept, and their times turned into samples through the tempo map. What the effect does with
// them is the renderer's (Renderer.cpp).
#include "tools/render/MidiFile.h"

#include "lib/sys/SafeFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

namespace {

uint32_t read_be32(const uint8_t* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t read_be16(const uint8_t* p)
{
	return uint16_t((p[0] << 8) | p[1]);
}

// Variable-length quantity of at most 4 bytes; false when it runs past the end or is longer.
bool read_vlq(const uint8_t* p, size_t len, size_t& pos, uint32_t& value)
{
	value = 0;
	for (int i = 0; i < 4; ++i) {
		if (pos >= len) {
			return false;
		}
		const uint8_t b = p[pos++];
		value = (value << 7) | (b & 0x7F);
		if ((b & 0x80) == 0) {
			return true;
		}
	}
	return false;
}

int data_bytes_of(uint8_t status)
{
	switch (status & 0xF0) {
	case 0xC0:
	case 0xD0:
		return 1;
	default:
		return 2;
	}
}

}  // namespace

std::string MidiFile::load(const std::string& path)
{
	std::vector<uint8_t> bytes;
	const std::string rerr = sys::read_regular_file(bytes, path, MAX_FILE_SIZE, "MIDI file");
	if (!rerr.empty()) {
		return rerr;
	}
	std::string err = parse(bytes);
	if (!err.empty()) {
		return "MIDI file \"" + path + "\": " + err;
	}
	return err;
}

std::string MidiFile::parse(const std::vector<uint8_t>& bytes)
{
	_events.clear();
	_tempi.clear();
	_tracks_read = 0;
	_order = 0;
	const size_t size = bytes.size();
	const uint8_t* p = bytes.data();
	if (size < 14 || std::string(reinterpret_cast<const char*>(p), 4) != "MThd") {
		return "not a Standard MIDI File (no MThd header)";
	}
	const uint32_t hlen = read_be32(p + 4);
	if (hlen < 6 || hlen > size - 8) {
		return "damaged header";
	}
	_format = read_be16(p + 8);
	const uint32_t ntracks = read_be16(p + 10);
	const uint16_t division = read_be16(p + 12);
	if (_format > 2) {
		return "unknown format " + std::to_string(_format);
	}
	if ((division & 0x8000) != 0) {
		const int fps = -int(int8_t(division >> 8));
		const int tpf = division & 0xFF;
		if (fps <= 0 || tpf == 0) {
			return "bad SMPTE time division";
		}
		// 29 stands for 29.97 drop-frame.
		_smpte_ticks_per_second = (fps == 29 ? 29.97 : double(fps)) * tpf;
	} else {
		if (division == 0) {
			return "time division of 0 ticks";
		}
		_ticks_per_quarter = division;
	}

	size_t pos = 8 + hlen;
	for (uint32_t t = 0; t < ntracks && pos + 8 <= size; ++t) {
		const uint32_t clen = read_be32(p + pos + 4);
		if (clen > size - pos - 8) {
			return "track " + std::to_string(t) + " runs past the end of the file";
		}
		if (std::string(reinterpret_cast<const char*>(p + pos), 4) == "MTrk") {
			const std::string err = parse_track(p + pos + 8, clen, int32_t(_tracks_read));
			if (!err.empty()) {
				return "track " + std::to_string(t) + ": " + err;
			}
			++_tracks_read;
		}
		pos += 8 + size_t(clen);
	}
	if (_tracks_read == 0) {
		return "no track";
	}
	std::stable_sort(_tempi.begin(), _tempi.end(),
	                 [](const Tempo& a, const Tempo& b) { return a._tick < b._tick; });
	std::stable_sort(_events.begin(), _events.end(), [](const Event& a, const Event& b) {
		if (a._tick != b._tick) {
			return a._tick < b._tick;
		}
		if (a._track != b._track) {
			return a._track < b._track;
		}
		return a._order < b._order;
	});
	return std::string();
}

std::string MidiFile::parse_track(const uint8_t* p, size_t len, int32_t track)
{
	size_t pos = 0;
	int64_t tick = 0;
	uint8_t running = 0;
	while (pos < len) {
		uint32_t delta = 0;
		if (!read_vlq(p, len, pos, delta)) {
			return "damaged delta time";
		}
		tick += delta;
		if (pos >= len) {
			return "event missing after delta time";
		}
		uint8_t status = p[pos];
		if (status == 0xFF) {
			if (pos + 2 > len) {
				return "damaged meta event";
			}
			const uint8_t type = p[pos + 1];
			pos += 2;
			uint32_t mlen = 0;
			if (!read_vlq(p, len, pos, mlen) || mlen > len - pos) {
				return "damaged meta event";
			}
			if (type == 0x51 && mlen == 3) {
				const uint32_t us = (uint32_t(p[pos]) << 16) | (uint32_t(p[pos + 1]) << 8) | p[pos + 2];
				if (us > 0) {
					_tempi.push_back(Tempo{tick, us});
				}
			}
			pos += mlen;
			if (type == 0x2F) {
				break;
			}
			continue;
		}
		if (status == 0xF0 || status == 0xF7) {
			++pos;
			uint32_t slen = 0;
			if (!read_vlq(p, len, pos, slen) || slen > len - pos) {
				return "damaged system-exclusive event";
			}
			pos += slen;
			running = 0;
			continue;
		}
		if ((status & 0x80) != 0) {
			if (status >= 0xF0) {
				return "unexpected system message in a track";
			}
			running = status;
			++pos;
		} else if (running == 0) {
			return "data byte without a status";
		}
		const int n = data_bytes_of(running);
		if (pos + size_t(n) > len) {
			return "channel message cut short";
		}
		Event e;
		e._tick = tick;
		e._track = track;
		e._order = _order++;
		e._data[0] = running;
		e._data[1] = p[pos] & 0x7F;
		e._data[2] = (n == 2) ? (p[pos + 1] & 0x7F) : 0;
		e._len = 1 + n;
		pos += size_t(n);
		_events.push_back(e);
	}
	return std::string();
}

std::vector<MidiMessage> MidiFile::render_messages(double sample_rate) const
{
	std::vector<MidiMessage> out;
	out.reserve(_events.size());
	// Events and tempo changes are both in tick order: one walk along the tempo map. The
	// seconds up to each tempo change add up in the same order for every event, so each time
	// is what a walk from the start would give.
	size_t tempo_pos = 0;
	double sec_at_tempo = 0;  // time of the last tempo change passed
	int64_t tick_at_tempo = 0;
	uint32_t us = 500000;  // 120 beats per minute until a tempo says otherwise
	for (const Event& e : _events) {
		double sec = 0;
		if (_smpte_ticks_per_second > 0) {
			sec = double(e._tick) / _smpte_ticks_per_second;
		} else {
			while (tempo_pos < _tempi.size() && _tempi[tempo_pos]._tick < e._tick) {
				const Tempo& t = _tempi[tempo_pos];
				sec_at_tempo += double(t._tick - tick_at_tempo) * us / (1e6 * _ticks_per_quarter);
				tick_at_tempo = t._tick;
				us = t._us_per_quarter;
				++tempo_pos;
			}
			sec = sec_at_tempo + double(e._tick - tick_at_tempo) * us / (1e6 * _ticks_per_quarter);
		}
		MidiMessage m;
		m._sample = seconds_to_sample(sec, sample_rate);
		m._data[0] = e._data[0];
		m._data[1] = e._data[1];
		m._data[2] = e._data[2];
		m._len = e._len;
		out.push_back(m);
	}
	return out;
}

int64_t MidiFile::seconds_to_sample(double sec, double sample_rate)
{
	const double s = std::floor(sec * sample_rate + 0.5);
	// Times beyond any render saturate instead of overflowing the count; such events are
	// never reached.
	if (!(s < 9.2e18)) {
		return std::numeric_limits<int64_t>::max();
	}
	return (s > 0) ? int64_t(s) : 0;
}

}  // namespace render
