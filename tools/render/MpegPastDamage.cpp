// Reading a damaged MPEG file (see MpegPastDamage.h). The frames are fed to one decoder in the order of
// the runs, without the bytes between them: where bytes were put in, the bit reservoir goes on
// unbroken and every frame decodes as in the undamaged file. Where frames were lost, those whose data
// lay in the lost bytes (the reservoir reaches back before their run) would decode other frames'
// data: they are silent, and the decoder starts anew.
#include "tools/render/MpegPastDamage.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegDecoder.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace render {

namespace {

// Whether the bytes of damage before a run may have cut short the frame before them: not where they
// are what is left of a span written twice, whose seam cut a frame after that one, which the run
// begins again whole.
bool may_cut_frame_before(const MpegPlacement::PlacedRun& placed)
{
	return placed.damage_bytes > 0 && placed.twice == 0 && placed.run.copy_len == 0;
}

// The frames after those lost or muted that a decoder started anew may give silent, before it has
// the data it needs.
constexpr int64_t QUIET_RESTART_FRAMES = 2;

// The samples past a granule's own over which its decoder's synthesis filter bank still gives of it
// (its 512 taps, in steps of 32).
constexpr int64_t MPEG_SYNTH_STEP = 32;
constexpr int64_t MPEG_SYNTH_TAIL = 512 - MPEG_SYNTH_STEP;

// The frames of digital silence `samples` (of nbr_chn channels) begins with.
int64_t leading_zeros(const std::vector<float>& samples, size_t nbr_chn)
{
	const auto sound = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
	return int64_t(size_t(sound - samples.begin()) / std::max<size_t>(1, nbr_chn));
}

// Whether the bytes [from, to) end in an encoder's stuffing: one byte over and over, not zeros (a
// writer's padding, or an end overwritten).
bool ends_in_stuffing(int fd, int64_t from, int64_t to)
{
	constexpr int64_t LOOKED_AT = 8;
	uint8_t tail[LOOKED_AT] = {};
	return to - from >= LOOKED_AT && bytes_at(fd, to - LOOKED_AT, tail, sizeof tail) && tail[0] != 0
	       && std::all_of(tail, tail + LOOKED_AT, [&tail](uint8_t x) { return x == tail[0]; });
}

// Whether zeros run from before frame f's own data, all of them, into the bytes after it.
bool zeroed_into_tail(int fd, const MpegFrames::Frame& f)
{
	std::vector<uint8_t> b(size_t(std::max<int32_t>(0, f.data)) + 1);
	return f.data > 0 && bytes_at(fd, f.pos + f.bytes - f.data, b.data(), b.size()) && std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; });
}

}  // namespace

std::unique_ptr<MpegPastDamage> MpegPastDamage::open(int fd, int64_t size, int64_t first, int32_t rate, int nbr_chn, bool seen_flag,
                                                     int64_t& nbr_frames, bool& length_known_flag, int64_t start, int64_t counted_samples,
                                                     MpegFrames* whole_map, int64_t counted_bytes)
{
	if (first < 0) {
		return nullptr;
	}
	MpegFilePlacement f = place_mpeg_file(fd, size, first, start, counted_samples, counted_bytes);
	MpegFrames& m = f.map;
	// A container's count of samples (a WAV file's fact chunk) takes in the encoder's delay, not its
	// padding; with no info frame to leave that out, the decoder gives the frames holding them whole.
	const int64_t spf = m.frame_samples;
	if (length_known_flag && m.info_pos < 0 && counted_samples > 0 && nbr_frames == counted_samples && spf > 0 && m.rate == rate && m.nbr_chn == nbr_chn) {
		nbr_frames = (counted_samples + spf - 1) / spf * spf;
	}
	// Frames of another kind than the decoder took first (their rate or channels) are read as it
	// takes them. A whole file the decoder reads as it is, to the length its info frame gives when
	// it has one (what follows the last frame then is no audio).
	if (f.whole_flag || m.rate != rate || m.nbr_chn != nbr_chn) {
		if (whole_map != nullptr && f.whole_flag && m.rate == rate && m.nbr_chn == nbr_chn) {
			*whole_map = std::move(m);
		}
		return nullptr;
	}
	// A frame alone, which no frame follows to show where it ends, before bytes that hold none
	// (zeros or noise from inside it, or from its end, to the file's): nothing of the file can be
	// told decoded, as where the file is cut short inside it. It is shown as a map of no run.
	if (m.runs.size() == 1 && m.frames.size() == 1 && m.tail > 0 && !m.cut_flag) {
		if (whole_map != nullptr) {
			m.runs.clear();
			m.frames.clear();
			*whole_map = std::move(m);
		}
		return nullptr;
	}
	// What gapless decoding leaves out of the frames the info frame counts: the encoder's delay and
	// padding where lame's tag gives them; an info frame without the tag gives none, and the decoder
	// then leaves out its own delay alone. It gives no more than the frames hold.
	const bool untagged_flag = m.info_pos >= 0 && m.delay < 0 && !m.info_damaged_flag;
	const bool gapless_known_flag = m.info_frames > 0 && (m.delay >= 0 || untagged_flag);
	const int64_t delay = std::max<int64_t>(0, m.delay);
	const int64_t padding = std::max<int64_t>(0, m.padding);
	const int64_t counted = m.info_frames * spf;
	const int64_t gapless_len = std::max<int64_t>(0, std::min(counted, counted - padding + MPEG_DECODER_DELAY) - delay - MPEG_DECODER_DELAY);
	// The length gapless decoding gives, where the decoder's length is its (else it trims none), or
	// where the decoder never saw the info frame that tells it (its header damaged, or damage after
	// it kept the decoder from taking the frames from there), or where the decoder's length is more
	// than the frames the info frame counts hold, all of them found (a guess from the file's size,
	// bytes put in among them). A count no frame of the file bears out makes the length the frames'.
	const bool passed_flag = m.info_pos >= 0 && first > m.info_pos;
	const bool guessed_flag = length_known_flag && m.info_frames == m.get_frames() && nbr_frames > counted;
	if ((!seen_flag || f.info_rebuilt_flag || m.info_mended_flag || passed_flag || guessed_flag) && gapless_known_flag) {
		length_known_flag = true;
		nbr_frames = gapless_len;
	}
	const bool gapless_flag = gapless_known_flag && length_known_flag && nbr_frames == gapless_len;
	const int64_t lead = gapless_flag ? delay + MPEG_DECODER_DELAY : 0;
	std::unique_ptr<MpegPastDamage> reading(new MpegPastDamage(fd, size, rate, nbr_chn, std::move(m), std::move(f.placement), lead));
	reading->_end = reading->run_end(reading->_placement.runs.size() - 1);
	if (gapless_flag && reading->_placement.missing == 0 && !reading->_map.cut_flag) {
		// The file's last frame: the encoder's padding left out, as gapless decoding does.
		reading->_end = std::min(reading->_end, reading->_end + MPEG_DECODER_DELAY - padding);
	}
	if (length_known_flag) {
		nbr_frames = std::max(nbr_frames, reading->_end);
	}
	if (reading->_map.info_damaged_flag) {
		nbr_frames = reading->_end;
		length_known_flag = true;
	}
	reading->_cut_end_flag = start < 0 && reading->_map.cut_flag && reading->_map.tags_start == size && reading->_placement.missing > 0;
	return reading;
}

MpegPastDamage::MpegPastDamage(int fd, int64_t size, int32_t rate, int nbr_chn, MpegFrames map, MpegPlacement placement, int64_t lead)
: KeptDamage(size)
, _fd(fd)
, _rate(rate)
, _nbr_chn(nbr_chn)
, _map(std::move(map))
, _placement(std::move(placement))
, _lead(lead)
, _tail_frame_flag(_map.tail >= 4 && !_map.frames.empty() && same_mpeg_kind(fd, _map.frames[0].pos, _map.tags_start - _map.tail, _map.tags_start))
{
	// A frame cut by the file's end is told as the file cut short; one the tags after it cut was
	// damaged inside, where the file goes on.
	if (_map.cut_flag && !_map.runs.empty() && _map.tags_start < size && _map.tail == 0) {
		_cut_tail = std::max<int64_t>(0, _map.tags_start - _map.runs.back().end);
	}
	_tail_tagged_flag = _map.tail > 0 && _map.tags_start < size;
	_tail_stuffed_flag = ends_in_stuffing(fd, _map.tags_start - _map.tail, _map.tags_start);
}

MpegPastDamage::~MpegPastDamage() = default;

bool MpegPastDamage::rewind()
{
	// The frames are fed to a decoder of the reading's own from the first.
	forget_met();
	_nbr_given = 0;
	_gap = 0;
	_end_told_flag = false;
	_quiet_until = 0;
	_fresh_at = -1;
	_quiet_fresh_end = -1;
	_tail_until = 0;
	_zeros_end = -1;
	_zeros_len = 0;
	_ended_lost_flag = true;
	_silences.clear();
	_failed.clear();
	_silence_runs.clear();
	_sound_to = 0;
	_block = nullptr;
	_feed = Feed();
	return true;
}

int64_t MpegPastDamage::place_of(size_t run, int64_t index) const
{
	return (_placement.runs[run].first + index) * _map.frame_samples - _lead;
}

int64_t MpegPastDamage::run_end(size_t run) const
{
	return (run + 1 == _placement.runs.size() && _end > 0) ? _end : place_of(run, _placement.runs[run].run.frames);
}

int64_t MpegPastDamage::read(float* dst, int64_t want)
{
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t got = 0;
	while (got < want) {
		float* const out = dst + size_t(got) * nbr_chn;
		const int64_t at = _nbr_given + got;
		const int64_t stopped_at = _bound.get_stopped_at();
		const int64_t end = (stopped_at >= 0) ? std::min(_end, stopped_at) : _end;
		if (at >= end) {
			if (stopped_at < 0) {
				tell_end(at);
			}
			break;
		}
		if (_gap > 0) {
			// Frames lost at damage, silent in their place.
			const int64_t n = std::min({want - got, _gap, end - at});
			std::fill(out, out + size_t(n) * nbr_chn, 0.0f);
			_block = nullptr;
			note_silence(at, n, zeros_before(out, at, at));
			note_zeros_given(out, at, n);
			_quiet_until = at + n + QUIET_RESTART_FRAMES * _map.frame_samples;
			_tail_until = at + n + granule_samples() + MPEG_SYNTH_TAIL;
			_gap -= n;
			got += n;
			continue;
		}
		const int64_t chunk_end = _feed.chunk_place + int64_t(_feed.chunk.size() / nbr_chn);
		if (at >= chunk_end) {
			if (!next_frame()) {
				_gap = end - at;  // no frame gives these
			}
			continue;
		}
		if (at < _feed.chunk_place) {
			_gap = _feed.chunk_place - at;
			continue;
		}
		// The frame's samples from `at` on: those before the first frame's place are the
		// encoder's delay and the decoder's, which gapless decoding leaves out.
		const int64_t n = std::min({want - got, chunk_end - at, end - at});
		const auto from = _feed.chunk.begin() + std::ptrdiff_t(size_t(at - _feed.chunk_place) * nbr_chn);
		std::copy(from, from + std::ptrdiff_t(size_t(n) * nbr_chn), out);
		_block = out;
		_block_at = at;
		// Frames muted are silent; so is what a decoder started anew gives as silence right after
		// them, in its first frame of sound, before it has the data it needs: the words count the
		// silence the output has. Not digital silence the song holds after that (a pause), which
		// would be there undamaged too.
		// So is the silence it gives where it started at a place with none before it, right after
		// sound: its first granule lacks the overlap of the frame before, whose sound it would have
		// ended. Not a zero the waveform crosses, shorter than a step of its filter bank.
		const bool after_silence_flag = (!_silences.empty() && _silences.back().second == at)
		                                || (at == _fresh_at && at == _feed.chunk_place && _sound_to == at && leading_zeros(_feed.chunk, nbr_chn) >= MPEG_SYNTH_STEP);
		// So too the first samples of the frame after a first one it gave wholly silent, fewer than
		// a step of its filter bank: the bank starts from that silence, the first tap of its window
		// zero. More are a pause the song holds.
		const int64_t quiet_until = std::max(_quiet_until, (_fresh_at >= 0) ? _fresh_at + granule_samples() + MPEG_SYNTH_TAIL : 0);
		const bool fresh_flag = _feed.chunk_fresh_flag || (_feed.chunk_place == _quiet_fresh_end && leading_zeros(_feed.chunk, nbr_chn) < MPEG_SYNTH_STEP);
		int64_t quiet = 0;
		while (quiet < n && at + quiet < quiet_until && !_feed.chunk_mute_flag && fresh_flag && after_silence_flag
		       && std::all_of(out + size_t(quiet) * nbr_chn, out + size_t(quiet + 1) * nbr_chn, [](float v) { return v == 0.0f; })) {
			++quiet;
		}
		if (_feed.chunk_fresh_flag && quiet > 0 && at + quiet == chunk_end) {
			_quiet_fresh_end = chunk_end;
		}
		if (_feed.chunk_mute_flag || quiet > 0) {
			note_silence(at, _feed.chunk_mute_flag ? n : quiet, zeros_before(out, at, at));
		}
		if (!_feed.chunk_mute_flag) {
			note_failed_granules(out + size_t(quiet) * nbr_chn, at + quiet, n - quiet);
		}
		if (_feed.chunk_mute_flag) {
			_quiet_until = at + n + QUIET_RESTART_FRAMES * _map.frame_samples;
			_tail_until = at + n + granule_samples() + MPEG_SYNTH_TAIL;
		}
		note_zeros_given(out, at, n);
		for (int64_t i = n; i > 0; --i) {
			if (std::any_of(out + size_t(i - 1) * nbr_chn, out + size_t(i) * nbr_chn, [](float v) { return v != 0.0f; })) {
				_sound_to = std::max(_sound_to, at + i);
				break;
			}
		}
		got += n;
	}
	_nbr_given += got;
	return got;
}

void MpegPastDamage::tell_end(int64_t at)
{
	// Without a count of the frames, bytes after the last that could hold one may have held audio,
	// or may be none (a writer's padding, junk after a whole song): which is not known.
	const bool counted_flag = _map.info_frames >= 0;
	int64_t frame_bytes = 0;  // a frame's, on average
	for (size_t i = 0; !counted_flag && _ended_at < 0 && i < _map.frames.size(); ++i) {
		frame_bytes += _map.frames[i].bytes;
	}
	frame_bytes /= std::max<int64_t>(1, int64_t(_map.frames.size()));
	// A last frame cut short by the tags after it, or damaged past its whole header, and bytes that
	// are no frame between the frames and the tags, are damage whatever their length; other bytes
	// after the frames only where they are a frame's worth.
	const bool ended_flag = counted_flag ? (_placement.tail_damaged_flag || _cut_tail > 0)
	                                     : (_cut_tail > 0 || _tail_frame_flag || _tail_tagged_flag || _tail_stuffed_flag || _map.tail >= std::max<int64_t>(1, frame_bytes));
	if (ended_flag && _ended_at < 0) {
		// Zeros over the song's end from inside its last frame: its decoder gave what its filter
		// bank still held, then nothing. The silence the output ends in is the damage's.
		if (_map.tail > 0 && _zeros_end == at && _zeros_len > 0 && _zeros_len <= _map.frame_samples && zeroed_into_tail(_fd, _map.frames.back())) {
			note_silence(at - _zeros_len, _zeros_len);
		}
		_ended_at = at;
		_ended_tail = (_cut_tail > 0) ? _cut_tail : _map.tail;
		_ended_lost_flag = counted_flag;
	}
	if (_placement.end_twice > 0 && !_end_told_flag) {
		_end_told_flag = true;
		_places.push_back({at, 0, _placement.end_bytes, 0, _placement.end_twice * _map.frame_samples});
	}
}

int64_t MpegPastDamage::granule_samples() const
{
	// Layer III frames hold two granules (one at the lower rates) of 576 samples each.
	return std::min<int64_t>(576, _map.frame_samples);
}

void MpegPastDamage::find_failed_granules(bool data_flag)
{
	// A frame that takes data gives digital silence for a granule only where its decoder could not
	// decode the data it found there (bytes the damage reached, or another frame's across a cut
	// that left the reservoir seeming whole): that silence is the damage's (MpegGranuleDrops).
	const size_t granule = size_t(granule_samples()) * size_t(_nbr_chn);
	const size_t nbr_granules = _feed.chunk.size() / granule;
	_feed.chunk_failed.assign(nbr_granules, 0);
	for (size_t g = 0; g < nbr_granules; ++g) {
		const auto from = _feed.chunk.begin() + std::ptrdiff_t(g * granule);
		const bool silent_flag = std::all_of(from, from + std::ptrdiff_t(granule), [](float v) { return v == 0.0f; });
		// Frames muted are the damage's silence too: one that fails right after them goes on with it.
		_feed.chunk_failed[g] = _feed.drops.next(silent_flag, _feed.chunk_mute_flag, [&] { return data_flag && !_feed.chunk_mute_flag; }) ? 1 : 0;
		// Its filters and overlap left as they were before the granules that failed, the decoder
		// gives their sound in the next granule it decodes, out of its place: it is silent too.
		if (_feed.chunk_failed[g] == 0 && _feed.failed_held_flag) {
			std::fill(from, from + std::ptrdiff_t(granule), 0.0f);
			_feed.chunk_failed[g] = 2;
		}
		// Not where it has given no sound since it started: its filters hold none.
		_feed.failed_held_flag = _feed.chunk_failed[g] == 1 && _feed.sounded_flag;
		_feed.sounded_flag = _feed.sounded_flag || (!silent_flag && !_feed.chunk_mute_flag);
	}
}

void MpegPastDamage::silence_muted_sound(bool mute_flag, bool data_flag)
{
	// A frame muted goes on in its decoder's filter bank and overlap, which the next granule it
	// decodes gives out. Where granules failed between (the decoder gave them silent, its state left
	// as it was, muted or not), that granule gives the muted frame's sound after their silence, out
	// of its place: it is silent too, as the muted frame is.
	const size_t granule = size_t(granule_samples()) * size_t(_nbr_chn);
	for (size_t g = 0; g < _feed.chunk.size() / granule; ++g) {
		const auto from = _feed.chunk.begin() + std::ptrdiff_t(g * granule);
		const bool failed_flag = data_flag && std::all_of(from, from + std::ptrdiff_t(granule), [](float v) { return v == 0.0f; });
		if (failed_flag) {
			_feed.muted_failed_flag = _feed.muted_held_flag;
		} else if (mute_flag) {
			_feed.muted_held_flag = true;
			_feed.muted_failed_flag = false;
		} else {
			if (_feed.muted_failed_flag) {
				std::fill(from, from + std::ptrdiff_t(granule), 0.0f);
			}
			_feed.muted_held_flag = false;
			_feed.muted_failed_flag = false;
		}
	}
}

void MpegPastDamage::note_failed_granules(const float* out, int64_t at, int64_t n)
{
	const int64_t granule = granule_samples();
	const size_t nbr_chn = size_t(_nbr_chn);
	for (int64_t i = at; i < at + n;) {
		const size_t g = size_t((i - _feed.chunk_place) / granule);
		const int64_t next = std::min(at + n, _feed.chunk_place + int64_t(g + 1) * granule);
		if (g >= _feed.chunk_failed.size() || _feed.chunk_failed[g] != 1) {
			// The granule silenced after those that failed goes with them.
			if (g < _feed.chunk_failed.size() && _feed.chunk_failed[g] == 2 && !_failed.empty() && _failed.back().second == i) {
				_failed.back().second = next;
			}
			// A granule decoded right after the damage's silence gives silence too where the sound
			// it lost would have been, whether or not the song holds any there.
			int64_t z = 0;
			while (!_silences.empty() && _silences.back().second == i && i + z < std::min(next, _tail_until)
			       && std::all_of(out + size_t(i - at + z) * nbr_chn, out + size_t(i - at + z + 1) * nbr_chn, [](float v) { return v == 0.0f; })) {
				++z;
			}
			if (z > 0) {
				note_silence(i, z);
			}
		} else {
			note_silence(i, next - i, zeros_before(out, at, i));
			_tail_until = next + granule + MPEG_SYNTH_TAIL;
			if (!_failed.empty() && _failed.back().second == i) {
				_failed.back().second = next;
			} else {
				_failed.push_back({i, next});
			}
		}
		i = next;
	}
}

void MpegPastDamage::note_silence(int64_t at, int64_t n, int64_t zeros_before)
{
	if (!_silences.empty() && _silences.back().second == at) {
		_silences.back().second += n;
		return;
	}
	// The granule before damage may end in digital silence its decoder gave for it (one whose side
	// information the damage emptied gives what its filter bank still holds, then nothing): the
	// damage's too. Not zeros that run back a granule or more from sound: that granule gave nothing
	// at all, as where the song pauses, which its decoder gives undamaged too.
	const bool pause_flag = zeros_before >= granule_samples() && (_silences.empty() || at - zeros_before > _silences.back().second);
	int64_t from = std::max<int64_t>(0, at - (pause_flag ? 0 : std::min(zeros_before, granule_samples())));
	if (!_silences.empty()) {
		from = std::max(from, _silences.back().second);
	}
	if (!_silences.empty() && _silences.back().second == from) {
		_silences.back().second = at + n;
		return;
	}
	const bool sound_flag = !_silences.empty() && sound_between(_silences.back().second, from);
	_silence_runs.push_back(_silence_runs.empty() ? 0 : _silence_runs.back() + (sound_flag ? 1 : 0));
	_silences.push_back({from, at + n});
}

int64_t MpegPastDamage::zeros_before(const float* out, int64_t from, int64_t i) const
{
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t z = 0;
	while (i - z > from && std::all_of(out + size_t(i - z - 1 - from) * nbr_chn, out + size_t(i - z - from) * nbr_chn, [](float v) { return v == 0.0f; })) {
		++z;
	}
	return (i - z == from && _zeros_end == from) ? z + _zeros_len : z;
}

void MpegPastDamage::note_zeros_given(const float* out, int64_t at, int64_t n)
{
	const int64_t z = zeros_before(out, at, at + n);
	_zeros_len = z;
	_zeros_end = at + n;
}

bool MpegPastDamage::sound_between(int64_t from, int64_t to) const
{
	if (_sound_to > from) {
		return true;
	}
	// In the frames being handed out, before `to`.
	const size_t nbr_chn = size_t(_nbr_chn);
	for (int64_t i = std::max(from, _block_at); _block != nullptr && i < to; ++i) {
		const float* s = _block + size_t(i - _block_at) * nbr_chn;
		if (std::any_of(s, s + nbr_chn, [](float v) { return v != 0.0f; })) {
			return true;
		}
	}
	return false;
}

const std::vector<DamagePlace>& MpegPastDamage::get_places() const
{
	// A damaged info frame is told before the places, whichever of them the reading has met yet.
	std::vector<DamagePlace> places = _places;
	if (_map.info_damaged_flag) {
		DamagePlace info{0, 0, 0};
		info.part = DamagePlace::Part::INFO_FRAME;
		places.insert(places.begin(), info);
	}
	add_failed_places(places);
	_told = join_near_places(places_with_silence(std::move(places), _silences, _ended_at, _silence_runs), _silences, _map.frame_samples, _ended_at);
	return _told;
}

int64_t MpegPastDamage::reservoir_reach() const
{
	// As far back as a frame's data may begin (511 bytes, 255 at the lower rates), in frames of the
	// data the file's frames carry on average, and the frame itself.
	int64_t data = 0;
	int64_t nbr_frames = 0;
	for (const MpegFrames::Frame& f : _map.frames) {
		data += (f.back >= 0) ? f.data : 0;
		nbr_frames += (f.back >= 0) ? 1 : 0;
	}
	const int64_t most_back = (_map.frame_samples == 1152) ? 511 : 255;
	const int64_t per_frame = std::max<int64_t>(1, data / std::max<int64_t>(1, nbr_frames));
	return (1 + std::min<int64_t>(8, (most_back + per_frame - 1) / per_frame)) * _map.frame_samples;
}

void MpegPastDamage::add_failed_places(std::vector<DamagePlace>& places) const
{
	// Where no place the reading met lies near, damage the frame map does not show (inside frames'
	// data, or whole frames cut where the reservoir seemed to go on) is where the decoder failed;
	// but for where it failed on a frame whose data reach back into the damage's, a silence before.
	const int64_t before = QUIET_RESTART_FRAMES * _map.frame_samples;
	const int64_t reach = reservoir_reach();
	const size_t met = places.size();
	for (const std::pair<int64_t, int64_t>& f : _failed) {
		const auto near_flag = [&](const DamagePlace& p) { return p.part == DamagePlace::Part::AUDIO && p.at >= f.first - reach && p.at <= f.second + before; };
		const bool after_flag = std::any_of(_silences.begin(), _silences.end(), [&](const std::pair<int64_t, int64_t>& s) { return s.second < f.first && s.second >= f.first - reach; });
		if (!after_flag && std::none_of(places.begin(), places.begin() + std::ptrdiff_t(met), near_flag)) {
			places.push_back({f.first, 0, 0});
		}
	}
}

std::vector<DamagePlace> places_with_silence(std::vector<DamagePlace> places, const std::vector<std::pair<int64_t, int64_t>>& silences, int64_t ended_at,
                                             const std::vector<size_t>& runs)
{
	std::stable_sort(places.begin(), places.end(), [](const DamagePlace& a, const DamagePlace& b) { return a.at < b.at; });
	const size_t raw = places.size();
	std::vector<int64_t> from(raw, INT64_MAX);  // where each place's silence begins
	std::vector<size_t> stretch_of(raw, SIZE_MAX);  // the run of silence it comes from
	for (DamagePlace& p : places) {
		p.silent = 0;
	}
	// A place's silence is one run, as the words of one place say: silence of another, with sound
	// between, is a place of its own. The run the place lies in is its own.
	const auto give = [&](size_t i, size_t stretch, int64_t begin, int64_t end, bool own_flag) {
		const size_t k = (runs.size() == silences.size()) ? runs[stretch] : stretch;
		if (stretch_of[i] != SIZE_MAX && stretch_of[i] != k) {
			if (!own_flag) {
				places.push_back({begin, end - begin, 0});
				return;
			}
			places.push_back({from[i], places[i].silent, 0});
			places[i].silent = 0;
			from[i] = INT64_MAX;
		}
		stretch_of[i] = k;
		places[i].silent += end - begin;
		from[i] = std::min(from[i], begin);
	};
	for (size_t k = 0; k < silences.size(); ++k) {
		const std::pair<int64_t, int64_t>& s = silences[k];
		// The places within the stretch or at its ends.
		size_t first = raw;
		size_t last = raw;
		for (size_t i = 0; i < raw; ++i) {
			if (places[i].part == DamagePlace::Part::AUDIO && places[i].at >= s.first && places[i].at <= s.second) {
				first = (first == raw) ? i : first;
				last = i;
			}
		}
		if (first < raw) {
			for (size_t i = first, prev = first; i <= last; ++i) {
				if (places[i].part != DamagePlace::Part::AUDIO || places[i].at < s.first || places[i].at > s.second) {
					continue;
				}
				if (i != first) {
					give(prev, k, (prev == first) ? s.first : places[prev].at, places[i].at, true);
				}
				prev = i;
				if (i == last) {
					give(i, k, (i == first) ? s.first : places[i].at, s.second, true);
				}
			}
			continue;
		}
		size_t near = raw;
		for (size_t i = 0; i < raw && s.second != ended_at; ++i) {
			if (places[i].part == DamagePlace::Part::AUDIO && (places[i].at < s.first || near == raw)) {
				near = i;
			}
		}
		if (near < raw) {
			give(near, k, s.first, s.second, false);
		} else {
			places.push_back({s.first, s.second - s.first, 0});
		}
	}
	for (size_t i = 0; i < raw; ++i) {
		if (from[i] < places[i].at) {
			places[i].left_at = places[i].left_out() ? places[i].at : -1;
			places[i].at = from[i];
		}
	}
	std::stable_sort(places.begin(), places.end(), [](const DamagePlace& a, const DamagePlace& b) { return a.at < b.at; });
	return places;
}

std::vector<DamagePlace> join_near_places(std::vector<DamagePlace> places, const std::vector<std::pair<int64_t, int64_t>>& silences, int64_t frame_samples, int64_t ended_at)
{
	const auto told = [ended_at](const DamagePlace& p) {
		return p.part == DamagePlace::Part::AUDIO && (p.silent > 0 || p.left_out()) && !(ended_at >= 0 && p.silent > 0 && p.at + p.silent == ended_at);
	};
	// Its silence one stretch from where it is told, as the words of one place say.
	const auto unbroken = [&silences](const DamagePlace& p) {
		return p.silent == 0 || std::any_of(silences.begin(), silences.end(), [&p](const std::pair<int64_t, int64_t>& s) { return s.first <= p.at && p.at + p.silent <= s.second; });
	};
	// The places each silent that a stretch holds: where it holds more than two, its silence runs
	// across a file damaged every few frames.
	const auto silent_places = [&](const DamagePlace& p) {
		return std::count_if(places.begin(), places.end(), [&](const DamagePlace& o) {
			return told(o) && o.silent > 0 && std::any_of(silences.begin(), silences.end(), [&](const std::pair<int64_t, int64_t>& s) {
					   return s.first <= p.at && p.at < s.second && s.first <= o.at && o.at < s.second;
				   });
		});
	};
	std::vector<DamagePlace> joined;
	size_t last = SIZE_MAX;  // the last place told, in `joined`
	for (const DamagePlace& p : places) {
		if (told(p) && last < joined.size()) {
			DamagePlace& q = joined[last];
			const int64_t left_at = (p.left_at >= 0) ? p.left_at : p.at;
			const int64_t q_left_at = (q.left_at >= 0) ? q.left_at : q.at;
			const int64_t end = std::max(q.at + q.silent, q_left_at);
			// Within a frame of the one before, only one of them silent (each of places silent one
			// after another is told, as where a file is damaged every few frames). But a place
			// whose damage lies in a frame that took its data from the damage before, its silence
			// going on from that place's, the two alone in it, is that spot's: one, and so told.
			const bool reached_flag = p.reached_flag && q.silent > 0 && p.silent > 0 && q.at + q.silent == p.at
			                          && unbroken(DamagePlace{q.at, q.silent + p.silent, 0}) && silent_places(p) == 2;
			const bool near_flag = p.at - end < frame_samples && unbroken(q) && unbroken(p) && (q.silent == 0 || p.silent == 0 || reached_flag);
			if (near_flag) {
				if (q.silent == 0 && p.silent > 0) {
					// Told from where the silence begins, what the first left out where it lay.
					q.left_at = q.left_out() ? q_left_at : -1;
					q.at = p.at;
				}
				if (!q.left_out() && p.left_out()) {
					q.left_at = (left_at != q.at) ? left_at : -1;
				}
				q.silent += p.silent;
				q.left_bytes += p.left_bytes;
				q.left_frames += p.left_frames;
				q.twice += p.twice;
				q.time_unknown_flag = q.time_unknown_flag || p.time_unknown_flag;
				q.shared_flag = q.shared_flag || p.shared_flag;
				continue;
			}
		}
		if (told(p)) {
			last = joined.size();
		}
		joined.push_back(p);
	}
	return joined;
}

bool MpegPastDamage::next_frame()
{
	const size_t frame_len = size_t(_map.frame_samples) * size_t(_nbr_chn);
	for (;;) {
		if (!_feed.fed.empty() && _feed.samples.size() >= frame_len) {
			const FedFrame f = _feed.fed.front();
			_feed.fed.pop_front();
			_feed.chunk.assign(_feed.samples.begin(), _feed.samples.begin() + std::ptrdiff_t(frame_len));
			silence_muted_sound(f.mute_flag, f.data_flag);
			if (f.mute_flag) {
				std::fill(_feed.chunk.begin(), _feed.chunk.end(), 0.0f);
			}
			_feed.samples.erase(_feed.samples.begin(), _feed.samples.begin() + std::ptrdiff_t(frame_len));
			_feed.chunk_place = f.place;
			_feed.chunk_mute_flag = f.mute_flag;
			_feed.chunk_fresh_flag = f.fresh_flag;
			find_failed_granules(f.data_flag);
			return true;
		}
		if (_bound.get_stopped_at() >= 0) {
			return false;
		}
		const bool first_flag = !_feed.entered_flag;
		if (first_flag || _feed.index >= _placement.runs[_feed.run].run.frames) {
			// The next run, after the damage before it.
			const size_t next = first_flag ? 0 : _feed.run + 1;
			const bool flush_flag = _feed.decoder && !_feed.fed.empty() && (next >= _placement.runs.size() || !_placement.runs[next].joined_flag);
			if (flush_flag && _feed.samples.size() < frame_len * _feed.fed.size()) {
				// The frames fed that it holds back, before it is left.
				_feed.decoder->flush(_feed.frame.data(), _feed.samples);
				_feed.decoder.reset();
				continue;
			}
			if (next >= _placement.runs.size()) {
				return false;
			}
			if (!enter_run(next)) {
				continue;  // the bound stops the reading: the frames fed are handed out
			}
		}
		if (!feed_frame()) {
			return false;
		}
	}
}

bool MpegPastDamage::enter_run(size_t next)
{
	// The frames lost before it, where they can be counted, are silent (the frames' places leave
	// room for them).
	const MpegPlacement::PlacedRun& placed = _placement.runs[next];
	_feed.entered_flag = true;
	if (next > 0 || _placement.start_flag) {
		const int64_t at = (next == 0) ? 0 : std::max<int64_t>(0, run_end(next - 1));
		if (!_bound.may_restart(at)) {
			return false;
		}
		_places.push_back({at, std::max<int64_t>(0, place_of(next, 0) - at), placed.left_out_bytes, 0, placed.twice * _map.frame_samples});
		// Without an info frame nothing counts the frames lost where no bytes are left over to
		// measure them (whole frames cut out, the reservoir broken): the time left out is not known.
		_places.back().time_unknown_flag = placed.unknown_flag && _map.info_frames < 0 && placed.damage_bytes == 0;
		_places.back().shared_flag = placed.shared_flag;
		// So too where no frame of the run before gave sound: every one lost to the damage about it.
		_places.back().reached_flag = next > 0 && (_feed.back_flag || !_feed.run_sound_flag);
	}
	_feed.run = next;
	_feed.run_sound_flag = false;
	_feed.index = 0;
	_feed.run_data = 0;
	_feed.run_bits = 0;
	// Where frames were lost the decoder starts anew; where bytes were only put in, it goes on, the
	// reservoir whole but for the frame before them, which most often lost its last bytes to them
	// (they are put in at a random place): what takes its data from it is silent (feed_frame).
	_feed.joined_flag = placed.joined_flag;
	_feed.suspect_data = (_feed.joined_flag && may_cut_frame_before(placed)) ? _feed.last_data : 0;
	if (!_feed.joined_flag) {
		_fresh_at = (next > 0) ? place_of(next, 0) : -1;
		// Frames were lost before the run: a decoder fed on would take the frames before them for
		// the data its first frames lack, and never quite find its way back. One that starts anew
		// gives silence for the frames that lack it, then every frame as the undamaged file's.
		_feed.decoder.reset();
		_feed.fed.clear();
		_feed.samples.clear();
		_feed.muted_held_flag = false;
		_feed.failed_held_flag = _feed.sounded_flag = false;
	}
	return true;
}

bool MpegPastDamage::feed_frame()
{
	const size_t run = _feed.run;
	const MpegFrames::Frame& frame = _map.frames[_placement.runs[run].run.first + size_t(_feed.index)];
	_feed.frame.resize(size_t(frame.bytes));
	if (!bytes_at(_fd, frame.pos, _feed.frame.data(), _feed.frame.size())) {
		return false;
	}
	if (!_feed.decoder) {
		_feed.decoder.reset(new MpegDecoder);
		if (!_feed.decoder->open(_rate, _nbr_chn)) {
			return false;
		}
		_feed.fresh_flag = true;
	}
	const int64_t place = place_of(run, _feed.index);
	// Silent: a frame whose data lay before its run, where the decoder started anew; and a run's last
	// frame where bytes that hold no frame follow it, into which it may reach (a decoder gives noise
	// for it, louder than the music at times), but where it takes no data (digital silence) and its
	// checksum, if it has one, does not tell that its side information was damaged into none.
	const bool last_flag = _feed.index + 1 == _placement.runs[run].run.frames && (frame.back < 0 || frame.bits > 0 || layer3_checksum_fails(_feed.frame.data(), _feed.frame.size()));
	bool mute_flag = last_flag
	                 && (run + 1 < _placement.runs.size() ? may_cut_frame_before(_placement.runs[run + 1])
	                                                      : (_placement.tail_damaged_flag && _placement.missing > 0) || _placement.end_bytes > 0);
	_feed.back_flag = false;
	if (frame.back >= 0) {
		// A frame that takes no data (digital silence) needs none from before its run. Where the
		// reservoir goes on, a frame whose data begin in the suspect frame's is silent; and so, after
		// digital silence only, is one whose data begin before it and reach across it (frames of
		// digital silence hold a few bytes each: the reservoir reaches far back).
		const int64_t reach = (_feed.run_bits == 0) ? frame.back - (int64_t(frame.bits) + 7) / 8 : frame.back;
		_feed.back_flag = frame.bits > 0 && frame.back > _feed.run_data;
		mute_flag = mute_flag || (frame.bits > 0 && frame.back > _feed.run_data && (!_feed.joined_flag || (_feed.suspect_data > 0 && reach <= _feed.run_data + _feed.suspect_data)));
		_feed.run_bits += frame.bits;
		_feed.run_data += frame.data;
		_feed.last_data = frame.data;
	}
	_feed.fed.push_back({place, mute_flag, _feed.fresh_flag && !mute_flag, frame.back >= 0 && frame.bits > 0});
	_feed.fresh_flag = _feed.fresh_flag && mute_flag;
	_feed.run_sound_flag = _feed.run_sound_flag || !mute_flag;
	++_feed.index;
	if (!_feed.decoder->feed(_feed.frame.data(), _feed.frame.size(), _feed.samples)) {
		// A frame it cannot decode: the frames fed whose samples have not come are silent, and the
		// decoder starts anew with the next frame, the reservoir left behind.
		const int64_t at = std::max(_nbr_given, _feed.fed.front().place);
		_feed.fed.clear();
		_feed.samples.clear();
		_feed.run_data = 0;
		_feed.joined_flag = false;
		_feed.decoder.reset();
		_feed.muted_held_flag = false;
		_feed.failed_held_flag = _feed.sounded_flag = false;
		if (!_bound.may_restart(at)) {
			return false;
		}
		const int64_t resume = std::min(place_of(run, _feed.index), run_end(run));
		if (resume > at) {
			_places.push_back({at, resume - at, 0});
		}
	}
	return true;
}

}  // namespace render
