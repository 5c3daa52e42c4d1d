// Granules of an MPEG Layer III file its decoder gives silent where their data are damaged (see
// MpegSilencedGranules.h).
#include "tools/render/MpegSilencedGranules.h"

#include "tools/render/FileBytes.h"

#include <algorithm>

namespace render {

namespace {

// The bytes of a Layer III frame's header, checksum and side information, at the most.
constexpr size_t MPEG_SIDE_BYTES = 4 + 2 + 32;

// Bits read from a byte string, the first bit the highest of the first byte.
class SideBits {
public:
	SideBits(const uint8_t* bytes, size_t len)
	: _bytes(bytes)
	, _len(len)
	{}
	// The next n bits; 0 past the end (see ok).
	uint32_t take(int n)
	{
		uint32_t v = 0;
		for (int i = 0; i < n; ++i, ++_at) {
			const size_t byte = _at / 8;
			_past_flag = _past_flag || byte >= _len;
			v = (v << 1) | ((byte < _len) ? (_bytes[byte] >> (7 - _at % 8)) & 1u : 0u);
		}
		return v;
	}
	void skip(int n) { take(n); }
	bool ok() const { return !_past_flag; }

private:
	const uint8_t* _bytes;
	size_t _len;
	size_t _at = 0;
	bool _past_flag = false;
};

}  // namespace

MpegGranuleSide mpeg_granule_side(const uint8_t* frame, size_t len, int granule)
{
	MpegGranuleSide side;
	if (len < 4 || frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0 || ((frame[1] >> 1) & 3) != 1) {
		return side;  // no Layer III header
	}
	const int version = (frame[1] >> 3) & 3;  // 3: MPEG-1; 2: MPEG-2; 0: MPEG-2.5
	if (version == 1) {
		return side;
	}
	const bool mpeg1_flag = version == 3;
	const int nbr_chn = (((frame[3] >> 6) & 3) == 3) ? 1 : 2;
	const size_t side_at = ((frame[1] & 1) == 0) ? 6 : 4;  // after the checksum, where there is one
	if (len <= side_at || granule < 0 || granule >= (mpeg1_flag ? 2 : 1)) {
		return side;
	}
	SideBits bits(frame + side_at, len - side_at);
	// main_data_begin, the private bits, scfsi.
	bits.skip(mpeg1_flag ? 9 + (nbr_chn == 1 ? 5 : 3) + 4 * nbr_chn : 8 + (nbr_chn == 1 ? 1 : 2));
	// Each channel's fields of each granule: part2_3_length, big_values, global_gain,
	// scalefac_compress, window_switching_flag, then block_type and mixed_block_flag where it is
	// set, the tables' and regions' bits (22 in all with those), then preflag (MPEG-1 only),
	// scalefac_scale and count1table_select.
	const int gain_bits = 8 + (mpeg1_flag ? 4 : 9);
	const int channel_bits = 12 + 9 + gain_bits + 23 + (mpeg1_flag ? 3 : 2);
	bits.skip(channel_bits * nbr_chn * granule);
	bool values_flag = false;
	bool coded_flag = false;
	bool long_flag = false;
	bool set_flag = false;  // a bit of its fields is set
	for (int c = 0; c < nbr_chn; ++c) {
		const bool part_flag = bits.take(12) > 0;
		const bool big_flag = bits.take(9) > 0;
		const bool gain_flag = bits.take(gain_bits) > 0;
		const bool switched_flag = bits.take(1) == 1;
		const uint32_t block = switched_flag ? bits.take(3) : 0;
		const bool short_flag = block == 4;  // block_type 2, not mixed
		const bool rest_flag = bits.take(channel_bits - 12 - 9 - gain_bits - (switched_flag ? 4 : 1)) > 0;
		values_flag = values_flag || big_flag;
		coded_flag = coded_flag || part_flag;
		long_flag = long_flag || (big_flag && !short_flag);
		set_flag = set_flag || part_flag || big_flag || gain_flag || switched_flag || rest_flag;
	}
	if (bits.ok()) {
		side.values_flag = values_flag;
		side.nothing_flag = !coded_flag && !values_flag;
		side.short_flag = values_flag && !long_flag;
		side.zeroed_flag = !set_flag;
	}
	return side;
}

bool mpeg_granule_codes_values(const uint8_t* frame, size_t len, int granule)
{
	return mpeg_granule_side(frame, len, granule).values_flag;
}

std::unique_ptr<MpegSilencedGranules> MpegSilencedGranules::watch(int fd, MpegFrames m)
{
	if (m.frames.empty() || m.frame_samples <= 0 || m.frame_samples % MPEG_GRANULE_SAMPLES != 0) {
		return nullptr;
	}
	uint8_t head[4] = {};
	if (!bytes_at(fd, m.frames[0].pos, head, sizeof(head)) || ((head[1] >> 1) & 3) != 1) {
		return nullptr;
	}
	// What gapless decoding leaves out before the first frame's samples, where an info frame counts
	// the frames: the encoder's delay that lame's tag gives, and the decoder's.
	const bool counted_flag = m.info_pos >= 0 && m.info_frames > 0 && !m.info_damaged_flag;
	const int64_t lead = counted_flag ? std::max<int64_t>(0, m.delay) + MPEG_DECODER_DELAY : 0;
	return std::unique_ptr<MpegSilencedGranules>(new MpegSilencedGranules(fd, std::move(m), lead));
}

MpegSilencedGranules::MpegSilencedGranules(int fd, MpegFrames m, int64_t lead)
: _fd(fd)
, _map(std::move(m))
, _lead(lead)
, _granules(_map.frame_samples / MPEG_GRANULE_SAMPLES)
{
	int64_t data = 0;
	_data_before.reserve(_map.frames.size());
	for (const MpegFrames::Frame& f : _map.frames) {
		_data_before.push_back(data);
		data += std::max<int32_t>(0, f.data);
	}
}

void MpegSilencedGranules::restart()
{
	_next_slot = 0;
	_zero_from = 0;
	_drops = MpegGranuleDrops(true);
	_quiet_until = 0;
	_onset_from = -1;
	_hush_until = 0;
	_places.clear();
}

int64_t MpegSilencedGranules::slot_start(int64_t slot) const
{
	return (slot / _granules) * _map.frame_samples + (slot % _granules) * MPEG_GRANULE_SAMPLES - _lead;
}

MpegGranuleSide MpegSilencedGranules::slot_side(int64_t slot) const
{
	const MpegFrames::Frame& f = _map.frames[size_t(slot / _granules)];
	uint8_t side[MPEG_SIDE_BYTES] = {};
	const size_t len = std::min(sizeof(side), size_t(std::max<int32_t>(0, f.bytes)));
	return bytes_at(_fd, f.pos, side, len) ? mpeg_granule_side(side, len, int(slot % _granules)) : MpegGranuleSide();
}

bool MpegSilencedGranules::slot_codes_values(int64_t slot) const
{
	const size_t i = size_t(slot / _granules);
	const MpegFrames::Frame& f = _map.frames[i];
	// A frame whose data begin before the file's first frame is silent undamaged too.
	if (f.back < 0 || f.back > _data_before[i]) {
		return false;
	}
	return slot_side(slot).values_flag;
}

bool MpegSilencedGranules::slot_opens_sound(int64_t slot) const
{
	// Not after zeros over the granule before: that is no silence of the encoder's.
	const MpegGranuleSide before = (slot > 0) ? slot_side(slot - 1) : MpegGranuleSide();
	return before.nothing_flag && !before.zeroed_flag && slot_side(slot).short_flag;
}

void MpegSilencedGranules::note_silent(int64_t from, int64_t to)
{
	DamagePlace* const last = _places.empty() ? nullptr : &_places.back();
	if (last != nullptr && from <= last->at + last->silent) {
		last->silent = std::max(last->at + last->silent, to) - last->at;
	} else {
		_places.push_back({from, to - from, 0});
	}
	_quiet_until = to + MPEG_GRANULE_SAMPLES;
}

void MpegSilencedGranules::look(float* samples, int64_t n, int nbr_chn, int64_t at)
{
	const int64_t slots = int64_t(_map.frames.size()) * _granules;
	for (int64_t i = 0; i < n; ++i) {
		const int64_t pos = at + i;
		float* const s = samples + size_t(i) * size_t(nbr_chn);
		const bool zero_flag = std::all_of(s, s + nbr_chn, [](float v) { return v == 0.0f; });
		if (!zero_flag) {
			_zero_from = pos + 1;
		}
		if (pos < _hush_until) {
			std::fill(s, s + nbr_chn, 0.0f);
		}
		if ((zero_flag || pos < _hush_until) && !_places.empty() && pos == _places.back().at + _places.back().silent && pos < _quiet_until) {
			// The granule after those dropped may begin silent: the decoder's filters were given
			// nothing for them; and it is silenced where it sounds (next_slot), to the output's end.
			++_places.back().silent;
		}
		// Each granule whose end the output reaches here, silent all along: the decoder dropped it
		// where it codes sound, and with it the rest of its frame, which it does not decode.
		while (_next_slot < slots && slot_start(_next_slot) + MPEG_GRANULE_SAMPLES <= pos + 1) {
			next_slot();
		}
	}
}

void MpegSilencedGranules::end(int64_t at)
{
	const int64_t slots = int64_t(_map.frames.size()) * _granules;
	if (_next_slot < slots && slot_start(_next_slot) < at) {
		next_slot(at);
	}
}

void MpegSilencedGranules::next_slot(int64_t out_end)
{
	const int64_t from = std::max<int64_t>(0, slot_start(_next_slot));
	const int64_t to = std::min(out_end, slot_start(_next_slot) + MPEG_GRANULE_SAMPLES);
	// It codes values, or follows one of its frame dropped; not a granule that begins sound
	// after digital silence: its slot gives the first half of what it codes, which may be
	// silent at an onset (short blocks are).
	const bool rest_flag = _drops.dropped() && _next_slot % _granules > 0;
	const auto due = [&] { return rest_flag || (slot_codes_values(_next_slot) && !slot_opens_sound(_next_slot)); };
	const bool silent_flag = to > 0 && _zero_from <= from;
	// Such a granule silent all along is followed as sound is: the one after it gives the
	// rest of its onset, and silent is dropped, with it where its frame's is.
	const bool onset_flag = silent_flag && !rest_flag && slot_codes_values(_next_slot) && slot_opens_sound(_next_slot);
	const bool hushed_flag = from < _hush_until;
	if (_drops.next(silent_flag, slot_start(_next_slot) < 0 || onset_flag || hushed_flag, due)) {
		const bool same_frame_flag = _onset_from >= 0 && _next_slot % _granules > 0;
		note_silent(same_frame_flag ? _onset_from : from, to);
		// The decoder's filters and overlap were left as they were before the granules it dropped:
		// the next granule it decodes gives their sound, out of its place. It is silent too.
		_hush_until = to + MPEG_GRANULE_SAMPLES;
	} else if (hushed_flag) {
		note_silent(from, to);
		_quiet_until = to;  // decoded whole: the granule after it begins as the song does
	} else if (_zero_from > from && _zero_from < to && slot_side(_next_slot).zeroed_flag) {
		// Zeros over its side information: it codes nothing, and its decoder gives what its filter
		// bank still holds of the granule before, then silence up to the sound of a granule after
		// it. That silence is the damage's.
		note_silent(_zero_from, to);
	}
	_onset_from = onset_flag ? from : -1;
	++_next_slot;
}

}  // namespace render
