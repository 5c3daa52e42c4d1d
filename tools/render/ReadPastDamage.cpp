// Reading on past damage (see AudioReader.h): an MPEG file read run of frames by run as its frames'
// headers map it, a FLAC decoder that lost its place opened anew at the next frame it reads, an
// Ogg file's streams decoded page by page and placed by their granule positions (OggStreams.h);
// the frames that could not be decoded kept as silence in their place where they can be counted;
// and what the reader could not read as the header says, told.
#include "tools/render/AudioReader.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/MpegDecoder.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/OggStreams.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

namespace {

// The decoders opened anew past damage in one read of a file, at the most: this many, and one more
// for each RESUME_BYTES of the file. A file damaged all along is read as far as that, in a time
// that grows with its size, not looked through again and again.
constexpr int64_t MAX_RESUMES = 64;
constexpr int64_t RESUME_BYTES = 1024;

// The samples by which an MPEG decoder's output lags its frames: gapless decoding leaves them out
// with the encoder's delay.
constexpr int64_t MPEG_DECODER_DELAY = 529;
// Bytes after an MPEG file's last frame, no tag, that tell it damaged rather than ended.
constexpr int64_t MPEG_DAMAGED_TAIL = 4096;

// The first samples of the FLAC frames whose headers are whole (their checksum holds), in the
// order of the file, as a decoder finds its place by them (frames of a fixed size are numbered),
// each with where it starts, `most` of them at the most; and where the metadata before the first
// frame ends (0: no FLAC file).
int64_t find_flac_frames(int fd, int64_t size, std::vector<std::pair<int64_t, int64_t>>& starts, size_t most = SIZE_MAX)
{
	starts.clear();
	int64_t head = 0;
	uint8_t info[14] = {};
	if (!bytes_at(fd, 0, info, sizeof(info)) || std::memcmp(info, "fLaC", 4) != 0) {
		return 0;
	}
	// The metadata blocks, each with its length, up to the one marked last: read a window at a
	// time, as many blocks of no length may follow one another.
	std::vector<uint8_t> b(size_t(1) << 16);
	int64_t held_from = 0;
	size_t held = 0;
	for (int64_t pos = 4;;) {
		if (pos < held_from || pos + 4 > held_from + int64_t(held)) {
			held_from = pos;
			held = read_at(fd, pos, b.data(), b.size());
			if (held < 4) {
				return 0;
			}
		}
		const uint8_t* const h = &b[size_t(pos - held_from)];
		pos += 4 + int64_t(word_at(&h[1], 3, true));
		if ((h[0] & 0x80) != 0 || pos >= size) {
			head = pos;
			break;
		}
	}
	const int64_t fixed = (word_at(&info[8], 2, true) == word_at(&info[10], 2, true)) ? int64_t(word_at(&info[8], 2, true)) : 0;
	for (int64_t from = head; from + 16 <= size && starts.size() < most; from += int64_t(b.size()) - 16) {
		const size_t n = read_at(fd, from, b.data(), b.size());
		for (size_t i = 0; i + 16 <= n; ++i) {
			const uint8_t* h = &b[i];
			if (h[0] != 0xFF || (h[1] & 0xFE) != 0xF8 || (h[2] >> 4) == 0 || (h[2] & 15) == 15 || (h[3] >> 4) > 10 || ((h[3] >> 1) & 7) == 3
			    || ((h[3] >> 1) & 7) == 7 || (h[3] & 1) != 0) {
				continue;
			}
			// The frame's (or first sample's) number, in UTF-8's way; then the sizes the codes
			// leave to bytes of their own, and the header's checksum.
			int len = (h[4] < 0x80) ? 1 : (h[4] >= 0xC0 && h[4] < 0xFE) ? 1 + __builtin_clz(uint32_t(~h[4]) << 24 | 0xFFFFFF) - 1
			                                                            : 0;
			if (len == 0) {
				continue;
			}
			uint64_t number = (len == 1) ? h[4] : (h[4] & (0x7F >> len));
			bool ok_flag = true;
			for (int k = 1; k < len; ++k) {
				ok_flag = ok_flag && (h[4 + k] & 0xC0) == 0x80;
				number = number << 6 | (h[4 + k] & 0x3F);
			}
			const int bs = h[2] >> 4;
			const int sr = h[2] & 15;
			const int end = 4 + len + (bs == 6 ? 1 : bs == 7 ? 2
			                                                 : 0)
			                + (sr == 12 ? 1 : (sr == 13 || sr == 14) ? 2
			                                                         : 0);
			uint8_t crc = 0;
			for (int k = 0; k < end; ++k) {
				crc ^= h[k];
				for (int bit = 0; bit < 8; ++bit) {
					crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
				}
			}
			if (ok_flag && crc == h[end] && (fixed > 0 || (h[1] & 1) != 0)) {
				const int64_t first = (h[1] & 1) ? int64_t(number) : int64_t(number) * fixed;
				if (from + int64_t(i) >= head && (starts.empty() || first > starts.back().first) && starts.size() < most) {
					starts.push_back({first, from + int64_t(i)});
				}
			}
		}
		if (n < b.size()) {
			break;
		}
	}
	return head;
}

// Whether the FLAC frame from `start` ends at one of `ends` (in order; where frames found after it
// begin), whole: its footer's checksum (CRC-16) over the bytes before it holds there. A decoder
// takes a first frame that fails it for whole.
bool flac_frame_whole(int fd, int64_t start, const std::vector<int64_t>& ends)
{
	static const std::vector<uint16_t> table = [] {
		std::vector<uint16_t> t(256);
		for (uint32_t i = 0; i < 256; ++i) {
			uint16_t c = uint16_t(i << 8);
			for (int bit = 0; bit < 8; ++bit) {
				c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x8005 : c << 1);
			}
			t[i] = c;
		}
		return t;
	}();
	if (ends.empty() || ends.back() - start < 8 || ends.back() - start > (int64_t(1) << 24)) {
		return false;
	}
	std::vector<uint8_t> b(size_t(ends.back() - start));
	b.resize(read_at(fd, start, b.data(), b.size()));
	uint16_t crc = 0;
	size_t done = 0;
	for (const int64_t end : ends) {
		const size_t footer = size_t(end - start) - 2;
		if (end - start < 8 || footer + 2 > b.size()) {
			continue;
		}
		for (; done < footer; ++done) {
			crc = uint16_t(crc << 8) ^ table[((crc >> 8) ^ b[done]) & 0xFF];
		}
		if (crc == uint16_t(b[footer] << 8 | b[footer + 1])) {
			return true;
		}
	}
	return false;
}

// Whether the FLAC frame frames[i] (first sample, where it starts) is whole: its checksum holds where
// one of the next few found begins (a frame's bytes may hold what looks like a header, its checksum
// and all, now and then). The last, which the file's end ends (or a tag after it), is taken for
// whole; so is one the frame after which was not found (its header damaged), which its decoder
// tells of.
bool flac_frame_whole_in(int fd, const std::vector<std::pair<int64_t, int64_t>>& frames, size_t i)
{
	constexpr size_t LOOK = 4;
	if (i + 1 >= frames.size()) {
		return true;
	}
	std::vector<int64_t> ends;
	for (size_t k = i + 1; k < frames.size() && k <= i + LOOK; ++k) {
		ends.push_back(frames[k].second);
	}
	if (flac_frame_whole(fd, frames[i].second, ends)) {
		return true;
	}
	uint8_t info[4] = {};
	const bool fixed_flag = bytes_at(fd, 8, info, sizeof(info)) && word_at(&info[0], 2, true) == word_at(&info[2], 2, true);
	return fixed_flag && frames[i + 1].first - frames[i].first != int64_t(word_at(&info[0], 2, true));
}

}  // namespace

bool AudioReader::may_resume(int64_t at)
{
	const int64_t size = (_src_fd >= 0) ? std::max<int64_t>(0, file_size(_src_fd)) : 0;
	if (_nbr_resumes >= MAX_RESUMES + size / RESUME_BYTES) {
		_stopped_at = at;
		return false;
	}
	++_nbr_resumes;
	return true;
}

void AudioReader::read_mpeg_frames(const SF_INFO& info)
{
	// The MPEG decoder gives the length an encoder's tag announces, or else guesses it from the
	// file's size and the first frame's rate, and reads no further than it. A guess is no length:
	// the file is then read as a stream whose end is not known, to its end. Every way it comes,
	// the decoder is shown the file from the frame its decoder finds first, as it is by its name:
	// after the ID3 tags (libsndfile steps through tags in front of tags slowly) and other bytes.
	const int64_t size = (source_fd() >= 0) ? file_size(_src_fd) : -1;
	const int64_t first = (size > 0) ? find_mpeg_frames(_src_fd, size) : -1;
	std::unique_ptr<FileView> view(new FileView(_src_fd, std::max<int64_t>(0, first), FileView::UNSIZED));
	SF_INFO unsized_info{};
	std::string unsized_err;
	SNDFILE* const unsized = (size > 0) ? view->open(_path, unsized_info, unsized_err) : nullptr;
	// A file libsndfile takes only by its name, which no view shows it, has a length that is the
	// decoder's guess: no length. Read so, a damaged file may show its decoder another first frame,
	// of other channels or another rate: it is then read as it was opened.
	const bool opened_flag = unsized != nullptr && unsized_info.channels == info.channels && unsized_info.samplerate == info.samplerate;
	if (unsized != nullptr && !opened_flag) {
		sf_close(unsized);
		return;
	}
	_length_known_flag = _length_known_flag && opened_flag;
	if (opened_flag) {
		sf_close(_file);
		_file = unsized;
		_view = std::move(view);
		_length_known_flag = (unsized_info.frames != SF_COUNT_MAX);
		_nbr_frames = _length_known_flag ? std::max<int64_t>(0, unsized_info.frames) : SF_COUNT_MAX;
	}
	if (first < 0) {
		return;
	}
	// The frames' map, kept where they are damaged, cut short, fewer or more than the encoder's info
	// frame counts: what the file holds is read, each run of frames in its place, a frame's worth
	// at a time. One run more than decoders may be opened anew: the reading stops at the last, and
	// says so. It starts where the tags before the audio end, at the encoder's info frame or at a
	// frame of the kind of the first the decoder takes, where damage kept the decoder from taking
	// that one.
	const int64_t base = after_id3_tags(_src_fd, size);
	const bool info_passed_flag = first >= base && is_mpeg_info_frame(_src_fd, base, size);
	const bool from_base_flag = info_passed_flag || (first > base && same_mpeg_kind(_src_fd, base, first, size));
	std::unique_ptr<MpegFrames> m(
		new MpegFrames(map_mpeg_frames(_src_fd, from_base_flag ? base : first, size, size_t(MAX_RESUMES + size / RESUME_BYTES) + 2)));
	const int64_t frames = m->get_frames();
	const bool info_flag = m->info_frames >= 0;
	// Where the audio starts: after the info frame; without one, after the tags before it, though
	// bytes there that hold no frame are taken for damage only where they hold a whole number of
	// frames of its one bit rate, or a frame damaged past its header (else they are bytes a writer
	// left before the frames).
	const int64_t start = info_flag ? m->info_end : after_id3_tags(_src_fd, size);
	const bool lead_flag = !m->runs.empty() && m->runs[0].pos > start
	                       && (info_flag || whole_mpeg_frames(*m, m->runs[0].pos - start) > 0 || m->runs[0].dropped > 0);
	// Frames of another kind than the decoder took first (their rate or channels) are read as it
	// takes them.
	if (first < 0 || m->runs.empty() || m->rate != info.samplerate || m->nbr_chn != info.channels
	    || (m->runs.size() == 1 && !lead_flag && !m->cut_flag && (info_flag ? frames == m->info_frames : m->tail == 0))) {
		// Whole: the decoder reads it as it is, to the length its info frame gives when it has one
		// (what follows the last frame then is no audio).
		return;
	}
	const int64_t spf = m->frame_samples;
	// The encoder's delay and padding gapless decoding leaves out, where the decoder's length is
	// theirs (else it trims none), or where the decoder never saw the info frame that gives them.
	if (!opened_flag && m->info_frames > 0 && m->delay >= 0) {
		_length_known_flag = true;
		_nbr_frames = std::max<int64_t>(0, m->info_frames * spf - m->delay - m->padding);
	}
	const bool gapless_flag = m->info_frames > 0 && m->delay >= 0 && _length_known_flag
	                          && _nbr_frames == m->info_frames * spf - m->delay - m->padding;
	_mpeg_lead = gapless_flag ? m->delay + MPEG_DECODER_DELAY : 0;
	place_mpeg_runs(*m, lead_flag ? start : m->runs[0].pos);
	_mpeg = std::move(m);
	_mpeg_end = mpeg_run_end(_mpeg->runs.size() - 1);
	if (gapless_flag && _mpeg_missing == 0 && !_mpeg->cut_flag) {
		// The file's last frame: the encoder's padding left out, as gapless decoding does.
		_mpeg_end = std::min(_mpeg_end, _mpeg_end + MPEG_DECODER_DELAY - _mpeg->padding);
	}
	if (_length_known_flag) {
		_nbr_frames = std::max(_nbr_frames, _mpeg_end);
	}
}

namespace {

// How many frames at the start of run i repeat the last ones of the run before, byte for byte: a
// span written twice (a copy's seam breaks the headers there). The run before may end with the
// frame the copy's seam cut, which begins as the copy's frame after the repeated ones does: it is
// counted with them (and `cut_flag` set). A repeat of frames that repeat each other already
// (digital silence) is none.
int64_t repeated_head(const MpegFrames& m, size_t i, bool& cut_flag)
{
	const MpegFrames::Run& before = m.runs[i - 1];
	const MpegFrames::Run& run = m.runs[i];
	cut_flag = false;
	if (before.frames == 0 || run.frames == 0) {
		return 0;
	}
	const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
	for (const bool seam_flag : {false, true}) {
		const int64_t whole = before.frames - (seam_flag ? 1 : 0);
		for (int64_t k = std::min(whole, run.frames - (seam_flag ? 1 : 0)); k >= (seam_flag ? 0 : 1); --k) {
			const size_t from = before.first + size_t(whole - k);
			bool same_flag = !seam_flag
			                 || (m.frames[run.first + size_t(k)].head_hash == last.head_hash && m.frames[run.first + size_t(k)].bytes == last.bytes
			                     && m.frames[run.first + size_t(k)].hash != last.hash);
			bool alike_flag = !seam_flag || k == 0;
			for (int64_t t = 0; t < k && same_flag; ++t) {
				same_flag = m.frames[from + size_t(t)].hash == m.frames[run.first + size_t(t)].hash;
				alike_flag = alike_flag && (from + size_t(t) == 0 || m.frames[from + size_t(t)].hash == m.frames[from + size_t(t) - 1].hash);
			}
			if (same_flag) {
				cut_flag = seam_flag;
				return alike_flag && !seam_flag ? 0 : k;
			}
		}
	}
	cut_flag = false;
	return 0;
}

// The first of `count` frames in run r that repeat the `count` before them byte for byte (frames
// written twice with no break in their headers), or -1; as above, not where those repeat each other.
int64_t repeated_block(const MpegFrames& m, size_t r, int64_t count)
{
	const MpegFrames::Run& run = m.runs[r];
	int64_t same = 0;
	for (int64_t j = count; j < run.frames; ++j) {
		const size_t at = run.first + size_t(j);
		same = (m.frames[at].hash == m.frames[at - size_t(count)].hash) ? same + 1 : 0;
		if (same == count) {
			const size_t from = at + 1 - size_t(count);
			bool alike_flag = true;
			for (size_t t = from; t <= at && alike_flag; ++t) {
				alike_flag = m.frames[t].hash == m.frames[t - 1].hash;
			}
			if (!alike_flag) {
				return int64_t(from - run.first);
			}
		}
	}
	return -1;
}

// Splits run r before its frame `index`; the new run comes after it.
void split_run(MpegFrames& m, size_t r, int64_t index)
{
	MpegFrames::Run& run = m.runs[r];
	MpegFrames::Run after{0, run.end, run.frames - index, run.first + size_t(index)};
	after.pos = m.frames[after.first].pos;
	run.frames = index;
	run.end = after.pos;
	m.runs.insert(m.runs.begin() + std::ptrdiff_t(r) + 1, after);
}

}  // namespace

void AudioReader::place_mpeg_runs(MpegFrames& m, int64_t start)
{
	// A span written twice: the frames its copy holds again are left out, once the copy's seam
	// (where the headers break) or the info frame's count (where they do not) shows them.
	const bool info_flag = m.info_frames >= 0;
	std::vector<int64_t> twice(m.runs.size(), 0);
	std::vector<int64_t> twice_bytes(m.runs.size(), 0);
	const auto bytes_of = [&m](size_t first, int64_t count) {
		int64_t n = 0;
		for (size_t t = first; t < first + size_t(count); ++t) {
			n += m.frames[t].bytes;
		}
		return n;
	};
	for (size_t i = 1; i < m.runs.size(); ++i) {
		bool cut_flag = false;
		twice[i] = repeated_head(m, i, cut_flag);
		MpegFrames::Run& r = m.runs[i];
		twice_bytes[i] = bytes_of(r.first, twice[i]);
		r.first += size_t(twice[i]);
		r.frames -= twice[i];
		r.pos = (r.frames > 0) ? m.frames[r.first].pos : r.end;
		if (cut_flag && m.runs[i - 1].frames > 1 && r.frames > 0) {
			// The frame the seam cut is read from the copy, whole.
			MpegFrames::Run& before = m.runs[i - 1];
			--before.frames;
			before.end = m.frames[before.first + size_t(before.frames)].pos;
			twice_bytes[i] += bytes_of(before.first + size_t(before.frames), 1);
			++twice[i];
		}
	}
	// A copy of the file's last frames after them: what it holds twice is left out at the end.
	_mpeg_end_twice = 0;
	_mpeg_end_bytes = 0;
	if (m.runs.size() > 1 && m.runs.back().frames == 0) {
		_mpeg_end_twice = twice.back();
		_mpeg_end_bytes = m.runs.back().pos - m.runs[m.runs.size() - 2].end;
		m.runs.pop_back();
		twice.pop_back();
		twice_bytes.pop_back();
	}
	const int64_t extra = info_flag ? m.get_frames() - m.info_frames : 0;
	for (size_t i = 0; extra > 0 && i < m.runs.size(); ++i) {
		const int64_t j = repeated_block(m, i, extra);
		if (j >= 0) {
			split_run(m, i, j);
			twice.insert(twice.begin() + std::ptrdiff_t(i) + 1, extra);
			twice_bytes.insert(twice_bytes.begin() + std::ptrdiff_t(i) + 1, bytes_of(m.runs[i + 1].first, extra));
			m.runs[i + 1].first += size_t(extra);
			m.runs[i + 1].frames -= extra;
			m.runs[i + 1].pos = m.frames[m.runs[i + 1].first].pos;
			break;
		}
	}
	// The places where frames were lost or bytes put in, before each run (that after an info frame
	// too), each with the bytes of damage there, and the frames lost there. They are counted by
	// what the file tells:
	// - of one bit rate, the frames the bytes of an overwritten span hold, when they hold a whole
	//   number of them (a span of another length is bytes put in, or cut out with the frames
	//   about it);
	// - a reservoir that goes on unbroken across the bytes: none were lost, the bytes were put in;
	// - the rest of what the info frame counts and no run holds, shared by the time the bytes of
	//   each place take (their frames measured by the frames on either side, not by bytes: a
	//   frame of a soft passage takes fewer); frames cut out whole, where the reservoir breaks;
	// - where the file itself is cut short, or damaged to its end, what is left over was lost
	//   there.
	// Without an info frame, what is not counted otherwise is left out.
	struct Place {
		size_t run;  // the run it comes before
		int64_t bytes;
		double weight;
		int64_t lost;
		int64_t known;  // frames known to be lost there
		bool counted_flag;
		bool joined_flag = false;  // counted none lost: the reservoir goes on across its bytes
	};
	const auto last_of = [&m](size_t i) -> const MpegFrames::Frame& { return m.frames[m.runs[i].first + size_t(m.runs[i].frames) - 1]; };
	const auto joined = [&m, &last_of](size_t i) {
		if (m.runs[i - 1].frames == 0 || m.runs[i].frames == 0) {
			return false;
		}
		const int64_t gap = mpeg_reservoir_gap(last_of(i - 1), m.frames[m.runs[i].first]);
		return gap >= 0 && gap < 8;
	};
	// What a frame takes at each end of the place before run i: the frames there, up to eight.
	const auto frames_per_byte = [&m](size_t i) {
		int64_t frames = 0;
		int64_t bytes = 0;
		for (const size_t r : {i - 1, i}) {
			if (r >= m.runs.size()) {
				continue;
			}
			const MpegFrames::Run& run = m.runs[r];
			const int64_t n = std::min<int64_t>(8, run.frames);
			const size_t from = (r < i) ? run.first + size_t(run.frames - n) : run.first;
			for (size_t t = from; t < from + size_t(n); ++t) {
				bytes += m.frames[t].bytes;
			}
			frames += n;
		}
		return (bytes > 0) ? double(frames) / double(bytes) : 0.0;
	};
	std::vector<Place> places;
	for (size_t i = 0; i < m.runs.size(); ++i) {
		const MpegFrames::Run& r = m.runs[i];
		const int64_t bytes = r.pos - ((i == 0) ? start : m.runs[i - 1].end);
		if (bytes <= 0 && twice[i] == 0) {
			continue;
		}
		Place p{i, std::max<int64_t>(0, bytes), 0.0, 0, 0, false};
		const int64_t whole = whole_mpeg_frames(m, p.bytes);
		if (whole > 0 && twice[i] == 0) {
			p.lost = whole;
			p.counted_flag = true;
		} else if (twice[i] > 0) {
			p.counted_flag = true;
		} else if (i > 0 && r.dropped == 0 && joined(i)) {
			p.counted_flag = true;
			p.joined_flag = true;
			p.weight = double(p.bytes) * frames_per_byte(i);
		} else {
			// Frames whose headers are whole but which are dropped count one each; the bytes
			// besides them are measured by the frames about them.
			p.known = r.dropped;
			p.weight = double(std::max<int64_t>(0, p.bytes - r.dropped_bytes)) * frames_per_byte(i);
		}
		places.push_back(p);
	}
	int64_t left = info_flag ? m.info_frames - m.get_frames() : 0;
	for (Place& p : places) {
		left -= p.lost;
		// Without an info frame to count by, what is known is counted.
		p.lost += info_flag ? 0 : p.known;
	}
	const bool end_lost_flag = m.cut_flag || m.tail > 0;
	if (info_flag && !end_lost_flag) {
		// A reservoir goes on across bytes that overwrote frames now and then, by chance: where the
		// info frame counts more lost than the places measure, such a place whose bytes hold
		// about what is missing is taken for one where frames were lost.
		double measured = 0.0;
		for (const Place& p : places) {
			measured += p.counted_flag ? 0.0 : double(p.known) + p.weight;
		}
		for (;;) {
			Place* best = nullptr;
			for (Place& p : places) {
				if (p.joined_flag && p.weight <= double(left) - measured + 0.5
				    && (best == nullptr || std::fabs(double(left) - measured - p.weight) < std::fabs(double(left) - measured - best->weight))) {
					best = &p;
				}
			}
			if (best == nullptr || double(left) - measured < 0.5) {
				break;
			}
			best->joined_flag = false;
			best->counted_flag = false;
			measured += best->weight;
		}
	}
	const auto is_open = [](const Place& p) { return !p.counted_flag; };
	if (info_flag && left > 0 && !end_lost_flag && std::none_of(places.begin(), places.end(), is_open)) {
		// Frames cut out whole where nothing else was lost: the runs are split where the
		// reservoir breaks (a frame's data would begin inside the one before's); or, in a file of
		// an encoder that never leaves any of it unused, where it once does.
		std::vector<std::pair<size_t, int64_t>> cuts;
		std::pair<size_t, int64_t> loose{0, 0};
		int64_t nbr_loose = 0;
		for (size_t i = 0; i < m.runs.size(); ++i) {
			for (int64_t j = 1; j < m.runs[i].frames; ++j) {
				const size_t at = m.runs[i].first + size_t(j);
				const int64_t gap = mpeg_reservoir_gap(m.frames[at - 1], m.frames[at]);
				if (gap != INT64_MIN && gap < 0) {
					cuts.push_back({i, j});
				} else if (gap != INT64_MIN && gap >= 8 && nbr_loose++ == 0) {
					loose = {i, j};
				}
			}
		}
		if (cuts.empty() && nbr_loose == 1) {
			cuts.push_back(loose);
		}
		for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
			split_run(m, it->first, it->second);
			twice.insert(twice.begin() + std::ptrdiff_t(it->first) + 1, 0);
			twice_bytes.insert(twice_bytes.begin() + std::ptrdiff_t(it->first) + 1, 0);
			for (Place& p : places) {
				p.run += (p.run > it->first) ? 1 : 0;
			}
			places.push_back({it->first + 1, 0, 0.0, 0, 0, false});
		}
		std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.run < b.run; });
	}
	std::vector<Place*> open;
	double weights = 0.0;
	for (Place& p : places) {
		if (!p.counted_flag) {
			open.push_back(&p);
			weights += p.weight;
		}
	}
	if (info_flag && left > 0 && !open.empty()) {
		// The frames known to be lost first.
		for (Place* p : open) {
			p->lost = std::min(left, p->known);
			left -= p->lost;
		}
		if (end_lost_flag) {
			// What the file's end lost is not known: each place its own measure, the rest there.
			for (Place* p : open) {
				const int64_t more = std::min<int64_t>(left, std::llround(p->weight));
				p->lost += more;
				left -= more;
			}
		} else if (left > 0) {
			// Shared by weight, the largest remainders rounded up; by count where nothing measures.
			std::vector<std::pair<double, Place*>> rest;
			int64_t given = 0;
			for (Place* p : open) {
				const double share = (weights > 0.0) ? double(left) * p->weight / weights : double(left) / double(open.size());
				p->lost += int64_t(share);
				given += int64_t(share);
				rest.push_back({share - std::floor(share), p});
			}
			std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
			for (size_t i = 0; given < left; ++i, ++given) {
				++rest[i % rest.size()].second->lost;
			}
			left = 0;
		}
	}
	_mpeg_missing = info_flag ? std::max<int64_t>(0, left) : 0;
	_mpeg_tail_damaged_flag = m.tail > 0 && (info_flag ? _mpeg_missing > 0 : m.tail >= MPEG_DAMAGED_TAIL);
	// Where each run's first frame lies in the output, in frames of the file; the bytes and the
	// frames written twice before it; whether the reservoir goes on into it unbroken, no frame
	// lost before it.
	_mpeg_first.assign(m.runs.size(), 0);
	_mpeg_bytes.assign(m.runs.size(), 0);
	_mpeg_twice = twice;
	_mpeg_joined.assign(m.runs.size(), false);
	_mpeg_start_flag = false;
	_mpeg_left.assign(m.runs.size(), 0);
	size_t next = 0;
	for (size_t i = 0; i < m.runs.size(); ++i) {
		int64_t lost = 0;
		for (; next < places.size() && places[next].run == i; ++next) {
			const Place& p = places[next];
			lost += p.lost;
			_mpeg_bytes[i] += std::max<int64_t>(0, p.bytes - twice_bytes[i]);
			// Bytes no frame is counted for: put in, written twice, or not counted at all.
			const bool counted_flag = (p.counted_flag && !p.joined_flag && twice[i] == 0) || (info_flag && !p.counted_flag && p.lost > 0);
			const int64_t bytes = std::max<int64_t>(0, p.bytes - twice_bytes[i]);
			const int64_t besides = m.runs[i].cut_flag ? bytes : std::max<int64_t>(0, bytes - m.runs[i].dropped_bytes);
			_mpeg_left[i] += counted_flag ? 0 : info_flag ? bytes
			                                              : besides;
		}
		_mpeg_first[i] = (i == 0) ? lost : _mpeg_first[i - 1] + m.runs[i - 1].frames + lost;
		_mpeg_joined[i] = i > 0 && lost == 0 && joined(i);
		_mpeg_start_flag = _mpeg_start_flag || (i == 0 && (lost > 0 || _mpeg_bytes[0] > 0));
	}
}

int64_t AudioReader::mpeg_place(size_t run, int64_t index) const
{
	return (_mpeg_first[run] + index) * _mpeg->frame_samples - _mpeg_lead;
}

int64_t AudioReader::mpeg_run_end(size_t run) const
{
	return (run + 1 == _mpeg->runs.size() && _mpeg_end > 0) ? _mpeg_end : mpeg_place(run, _mpeg->runs[run].frames);
}

int64_t AudioReader::decode(int64_t want)
{
	if (_mpeg) {
		return decode_mpeg(want);
	}
	if (_ogg) {
		const int64_t n = _ogg->read(_inter.data(), want);
		tell_ogg();
		return n;
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	const int32_t container = _format & SF_FORMAT_TYPEMASK;
	int64_t got = 0;
	while (got < want) {
		float* const dst = _inter.data() + size_t(got) * nbr_chn;
		if (_gap > 0) {
			// Frames that could not be decoded, silent in their place.
			const int64_t n = std::min(want - got, _gap);
			std::fill(dst, dst + size_t(n) * nbr_chn, 0.0f);
			_gap -= n;
			got += n;
			continue;
		}
		if (container == SF_FORMAT_FLAC && _nbr_read + got == 0 && !_flac_start_checked_flag && _src_fd >= 0 && _length_known_flag) {
			// The decoder reads a damaged first frame as if it were whole, or gives nothing at all:
			// its checksum is looked at here, and a damaged one read past as any other.
			_flac_start_checked_flag = true;
			if (!flac_start_whole() && may_resume(0)) {
				const int64_t resume = find_resume(0);
				if (resume > 0) {
					_gap = resume;
					_damage.push_back({0, resume, 0, 0, 0});
					continue;
				}
			}
		}
		const int64_t ask = want - got;
		const sf_count_t n = sf_readf_float(_file, dst, ask);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets. A FLAC frame whose checksum fails ends the read after its silence,
		// which may be all that was asked for.
		const int e = (n < ask || container == SF_FORMAT_FLAC) ? sf_error(_file) : SF_ERR_NO_ERROR;
		got += std::max<sf_count_t>(0, n);
		const int64_t at = _nbr_read + got;
		if ((n > 0 && e == SF_ERR_NO_ERROR) || (at == 0 && container != SF_FORMAT_FLAC)) {
			if (n > 0) {
				continue;
			}
			break;  // an error before any frame, which the caller tells
		}
		if (e == SF_ERR_NO_ERROR) {
			break;  // the end
		}
		if (container == SF_FORMAT_FLAC && _src_fd >= 0 && _length_known_flag && may_resume(at)) {
			// The FLAC decoder that lost its place does not find it again; one opened anew finds
			// the first frame it can read after the damage, and the frames between are silent.
			// A frame whose checksum fails is given as silence, and the read goes on to its end or
			// stops after it (at times after a whole frame more, given silent too): the silent
			// frames that end the read are the damaged, and the place starts with them. A whole
			// frame among them is read again.
			if (_flac_head < 0) {
				_flac_head = find_flac_frames(_src_fd, file_size(_src_fd), _flac_frames);
			}
			int64_t from = at;
			for (auto it = std::lower_bound(_flac_frames.begin(), _flac_frames.end(), std::make_pair(at, INT64_MIN));
			     it != _flac_frames.begin() && std::prev(it)->first >= at - n; --it) {
				const float* const frame = _inter.data() + size_t(std::prev(it)->first - _nbr_read) * nbr_chn;
				if (!std::all_of(frame, frame + size_t(from - std::prev(it)->first) * nbr_chn, [](float v) { return v == 0.0f; })) {
					break;
				}
				from = std::prev(it)->first;
			}
			const int64_t resume = find_resume(std::max(from, at - n));
			if (resume >= at - n && resume >= from) {
				got -= std::max<int64_t>(0, at - resume);
				_gap = std::max<int64_t>(0, resume - at);
				if (from < resume) {
					_damage.push_back({from, resume - from, 0, 0, 0});
				}
				continue;
			}
		}
		break;
	}
	return got;
}

void AudioReader::open_ogg()
{
	// Decoded here, every stream of a chained file and past damage in place; libsndfile has judged
	// the header. Where the file's first stream is none decoded here, libsndfile reads it.
	const int32_t codec = _format & SF_FORMAT_SUBMASK;
	if ((codec != SF_FORMAT_VORBIS && codec != SF_FORMAT_OPUS) || source_fd() < 0) {
		return;
	}
	const int64_t size = std::max<int64_t>(0, file_size(_src_fd));
	std::unique_ptr<OggStreams> ogg(new OggStreams(_src_fd, size, _sample_rate, _nbr_chn, MAX_RESUMES + size / RESUME_BYTES));
	if (!ogg->open()) {
		return;
	}
	_ogg = std::move(ogg);
	_nbr_frames = _ogg->get_length();
	_length_known_flag = true;
	tell_ogg();  // what an output of no frame ends at
}

void AudioReader::tell_ogg()
{
	_damage.clear();
	for (const OggStreams::Place& p : _ogg->get_places()) {
		_damage.push_back({p.at, p.silent, 0, p.left_bytes, 0});
	}
	_ended_at = _ogg->get_ended_at();
	_ended_tail = _ogg->get_ended_tail();
	_stopped_at = _ogg->get_stopped_at();
	_nbr_resumes = _ogg->get_restarts();
	_other_at = _ogg->get_other().at;
	_other_channels = _ogg->get_other().channels;
	_other_rate = _ogg->get_other().rate;
}

int64_t AudioReader::decode_mpeg(int64_t want)
{
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t got = 0;
	while (got < want) {
		float* const dst = _inter.data() + size_t(got) * nbr_chn;
		const int64_t at = _nbr_read + got;
		const int64_t end = (_stopped_at >= 0) ? std::min(_mpeg_end, _stopped_at) : _mpeg_end;
		if (at >= end) {
			if (_stopped_at < 0 && _mpeg_tail_damaged_flag && _ended_at < 0) {
				_ended_at = at;
				_ended_tail = _mpeg->tail;
			}
			if (_stopped_at < 0 && _mpeg_end_twice > 0 && !_mpeg_end_told_flag) {
				_mpeg_end_told_flag = true;
				_damage.push_back({at, 0, 0, _mpeg_end_bytes, _mpeg_end_twice * _mpeg->frame_samples});
			}
			break;
		}
		if (_gap > 0) {
			// Frames lost at damage, silent in their place.
			const int64_t n = std::min({want - got, _gap, end - at});
			std::fill(dst, dst + size_t(n) * nbr_chn, 0.0f);
			_gap -= n;
			got += n;
			continue;
		}
		const int64_t chunk_end = _mpeg_chunk_place + int64_t(_mpeg_chunk.size() / nbr_chn);
		if (at >= chunk_end) {
			if (!next_mpeg_frame()) {
				_gap = end - at;  // no frame gives these
			}
			continue;
		}
		if (at < _mpeg_chunk_place) {
			_gap = _mpeg_chunk_place - at;
			continue;
		}
		// The frame's samples from `at` on: those before the first frame's place are the
		// encoder's delay and the decoder's, which gapless decoding leaves out.
		const int64_t n = std::min({want - got, chunk_end - at, end - at});
		const auto from = _mpeg_chunk.begin() + std::ptrdiff_t(size_t(at - _mpeg_chunk_place) * nbr_chn);
		std::copy(from, from + std::ptrdiff_t(size_t(n) * nbr_chn), dst);
		got += n;
	}
	return got;
}

bool AudioReader::next_mpeg_frame()
{
	// The frames are fed to one decoder in the order of the runs, without the bytes between them:
	// where bytes were put in, the bit reservoir goes on unbroken and every frame decodes as in
	// the undamaged file. Where frames were lost, those whose data lay in the lost bytes (the
	// reservoir reaches back before their run) would decode other frames' data: they are silent.
	const size_t frame_len = size_t(_mpeg->frame_samples) * size_t(_nbr_chn);
	for (;;) {
		if (!_mpeg_fed.empty() && _mpeg_samples.size() >= frame_len) {
			const FedFrame f = _mpeg_fed.front();
			_mpeg_fed.pop_front();
			_mpeg_chunk.assign(_mpeg_samples.begin(), _mpeg_samples.begin() + std::ptrdiff_t(frame_len));
			if (f.mute_flag) {
				std::fill(_mpeg_chunk.begin(), _mpeg_chunk.end(), 0.0f);
			}
			_mpeg_samples.erase(_mpeg_samples.begin(), _mpeg_samples.begin() + std::ptrdiff_t(frame_len));
			_mpeg_chunk_place = f.place;
			return true;
		}
		if (_stopped_at >= 0) {
			return false;
		}
		const bool first_flag = !_mpeg_entered_flag;
		if (first_flag || _mpeg_index >= _mpeg->runs[_mpeg_run].frames) {
			// The next run, after the damage before it: the frames lost there, where they can be
			// counted, are silent (the frames' places leave room for them).
			const size_t next = first_flag ? 0 : _mpeg_run + 1;
			const bool flush_flag = _mpeg_decoder && !_mpeg_fed.empty() && (next >= _mpeg->runs.size() || !_mpeg_joined[next]);
			if (flush_flag && _mpeg_samples.size() < frame_len * _mpeg_fed.size()) {
				// The frames fed that it holds back, before it is left.
				_mpeg_decoder->flush(_mpeg_frame.data(), _mpeg_samples);
				_mpeg_decoder.reset();
				continue;
			}
			if (next >= _mpeg->runs.size()) {
				return false;
			}
			_mpeg_entered_flag = true;
			if (next > 0 || _mpeg_start_flag) {
				const int64_t at = (next == 0) ? 0 : std::max<int64_t>(0, mpeg_run_end(next - 1));
				if (!may_resume(at)) {
					return !_mpeg_fed.empty() && next_mpeg_frame();
				}
				_damage.push_back({at, std::max<int64_t>(0, mpeg_place(next, 0) - at), 0, _mpeg_left[next], _mpeg_twice[next] * _mpeg->frame_samples});
			}
			_mpeg_run = next;
			_mpeg_index = 0;
			_mpeg_run_data = 0;
			// Where frames were lost the decoder starts anew; where bytes were only put in, it goes
			// on, the reservoir whole but for the frame before them, which most often lost its
			// last bytes to them (they are put in at a random place): what takes its data from it
			// is silent (below).
			_mpeg_joined_flag = _mpeg_joined[next];
			_mpeg_suspect_data = (_mpeg_joined_flag && _mpeg_bytes[next] > 0) ? _mpeg_last_data : 0;
			if (!_mpeg_joined_flag) {
				// Frames were lost before the run: a decoder fed on would take the frames before
				// them for the data its first frames lack, and never quite find its way back. One
				// that starts anew gives silence for the frames that lack it, then every frame as
				// the undamaged file's.
				_mpeg_decoder.reset();
				_mpeg_fed.clear();
				_mpeg_samples.clear();
			}
		}
		const MpegFrames::Frame& frame = _mpeg->frames[_mpeg->runs[_mpeg_run].first + size_t(_mpeg_index)];
		_mpeg_frame.resize(size_t(frame.bytes));
		if (!bytes_at(_src_fd, frame.pos, _mpeg_frame.data(), _mpeg_frame.size())) {
			return false;
		}
		if (!_mpeg_decoder) {
			_mpeg_decoder.reset(new MpegDecoder);
			if (!_mpeg_decoder->open(_sample_rate, _nbr_chn)) {
				return false;
			}
		}
		const int64_t place = mpeg_place(_mpeg_run, _mpeg_index);
		// Silent: a frame whose data lay before its run, where the decoder started anew; and a run's
		// last frame where bytes that hold no frame follow it, into which it may reach (a decoder
		// gives noise for it, louder than the music at times).
		const bool last_flag = _mpeg_index + 1 == _mpeg->runs[_mpeg_run].frames;
		bool mute_flag = last_flag
		                 && (_mpeg_run + 1 < _mpeg->runs.size() ? _mpeg_bytes[_mpeg_run + 1] > 0
		                                                        : (_mpeg_tail_damaged_flag && _mpeg_missing > 0) || _mpeg_end_bytes > 0);
		if (frame.back >= 0) {
			mute_flag = mute_flag || (frame.back > _mpeg_run_data && (!_mpeg_joined_flag || frame.back <= _mpeg_run_data + _mpeg_suspect_data));
			_mpeg_run_data += frame.data;
			_mpeg_last_data = frame.data;
		}
		_mpeg_fed.push_back({place, mute_flag});
		++_mpeg_index;
		if (!_mpeg_decoder->feed(_mpeg_frame.data(), _mpeg_frame.size(), _mpeg_samples)) {
			// A frame it cannot decode: the frames fed whose samples have not come are silent, and
			// the decoder starts anew with the next frame, the reservoir left behind.
			const int64_t at = std::max(_nbr_read, _mpeg_fed.front().place);
			_mpeg_fed.clear();
			_mpeg_samples.clear();
			_mpeg_run_data = 0;
			_mpeg_joined_flag = false;
			_mpeg_decoder.reset();
			if (!may_resume(at)) {
				return false;
			}
			const int64_t resume = std::min(mpeg_place(_mpeg_run, _mpeg_index), mpeg_run_end(_mpeg_run));
			if (resume > at) {
				_damage.push_back({at, resume - at, 0, 0, 0});
			}
		}
	}
}

SNDFILE* AudioReader::open_again(SF_INFO& info)
{
	// libsndfile reads a descriptor from where it stands, as a file that starts there: the
	// descriptor it is given shares its place with _src_fd, and with decoders opened before. It is
	// opened in place: a file whose format libsndfile knew once is never taken for a resource fork's.
	const int fd = ::fcntl(_src_fd, F_DUPFD_CLOEXEC, 0);
	if (fd < 0) {
		return nullptr;
	}
	if (::lseek(fd, 0, SEEK_SET) != 0) {
		::close(fd);
		return nullptr;
	}
	return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

int64_t AudioReader::find_resume(int64_t at)
{
	// A decoder is opened on the file's metadata followed by the first frame from `at` on whose
	// header is whole, and kept as the file's if it reads that frame: else the next is
	// tried, and the next. Each is read from its own bytes, not sought to (a seek through damaged
	// frames may fail where a frame past them reads). In a file damaged in every frame, each try
	// is a reopening of the reading's budget.
	if (_flac_head < 0) {
		_flac_head = find_flac_frames(_src_fd, file_size(_src_fd), _flac_frames);
	}
	auto it = std::lower_bound(_flac_frames.begin(), _flac_frames.end(), std::make_pair(at, INT64_MIN));
	for (bool first_flag = true; _flac_head > 0 && it != _flac_frames.end() && it->first < _nbr_frames; first_flag = false, ++it) {
		if (!first_flag && !may_resume(at)) {
			return -1;
		}
		const auto open = [&](std::unique_ptr<FileView>& view) {
			view.reset(new FileView(_src_fd, it->second, FileView::SIZED, -1, _flac_head));
			SF_INFO info{};
			std::string err;
			SNDFILE* const f = view->open(_path, info, err);
			if (f != nullptr && info.channels != _nbr_chn) {
				sf_close(f);
				return static_cast<SNDFILE*>(nullptr);
			}
			return f;
		};
		if (!flac_frame_whole_in(_src_fd, _flac_frames, size_t(it - _flac_frames.begin()))) {
			continue;
		}
		std::unique_ptr<FileView> view;
		SNDFILE* f = open(view);
		std::vector<float> frame(size_t(std::max(1, _nbr_chn)));
		// A frame whose checksum fails reads as silence, and its error is told.
		const bool read_flag = f != nullptr && sf_readf_float(f, frame.data(), 1) == 1 && sf_error(f) == SF_ERR_NO_ERROR;
		if (f != nullptr) {
			sf_close(f);
		}
		if (read_flag && (f = open(view)) != nullptr) {
			sf_close(_file);
			_file = f;
			_view = std::move(view);
			_swapped_flag = true;
			return it->first;
		}
	}
	return -1;
}

bool AudioReader::flac_start_whole()
{
	// The first frame is found where it starts the samples, and its checksum holds: the frames at
	// the start are looked for, not those of the whole file.
	std::vector<std::pair<int64_t, int64_t>> frames;
	const int64_t head = find_flac_frames(_src_fd, file_size(_src_fd), frames, 6);
	return head <= 0 || frames.empty() || (frames[0].first == 0 && flac_frame_whole_in(_src_fd, frames, 0));
}

std::string AudioReader::get_read_warning() const
{
	const std::string file = "the audio file \"" + _path + "\"";
	const auto count = [](int64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
	// A place is told by its frame and by its time in the output, which an editor shows: the frame
	// alone would leave the user to know the output's rate.
	const auto time_of = [this](int64_t frame) {
		char secs[48];
		std::snprintf(secs, sizeof(secs), " (%.2f s)", _sample_rate > 0 ? double(frame) / double(_sample_rate) : 0.0);
		return std::string(secs);
	};
	const auto frame_at = [&time_of](int64_t frame) { return "frame " + std::to_string(frame) + time_of(frame); };
	const auto after = [&count, &time_of](int64_t frames) { return count(frames, "frame") + time_of(frames); };
	const auto from_to = [&frame_at](int64_t first, int64_t last) { return " from " + frame_at(first) + " to " + frame_at(last); };
	// The places read past, those kept silent and those left out, in one line: how many, where the
	// first and the last lie, and what was lost; then where the output ends at damage.
	struct Kind {
		int64_t places = 0;
		int64_t first = -1;
		int64_t last = -1;
		int64_t silent = 0;
		int64_t left_frames = 0;
		int64_t left_bytes = 0;
		int64_t twice = 0;
	} kind[2];  // silent, left out
	// A place may be of both kinds: frames silent there, and bytes besides them left out.
	for (const Damage& d : _damage) {
		for (Kind& k : kind) {
			const bool of_kind_flag = (&k == &kind[0]) ? d.silent > 0 : (d.silent == 0 || d.left_frames + d.left_bytes + d.twice > 0);
			if (of_kind_flag) {
				++k.places;
				k.first = (k.first < 0) ? d.at : k.first;
				k.last = d.at;
				k.silent += d.silent;
				k.left_frames += d.left_frames;
				k.left_bytes += d.left_bytes;
				k.twice += d.twice;
			}
		}
	}
	const Kind& silent = kind[0];
	const Kind& left = kind[1];
	const int64_t places = int64_t(_damage.size());
	std::string left_what = (left.left_frames > 0)  ? count(left.left_frames, "frame") + " it could not read there"
	                        : (left.left_bytes > 0) ? count(left.left_bytes, "byte") + " it could not read there"
	                                                : std::string();
	if (left.twice > 0) {
		left_what += (left_what.empty() ? "" : " and ") + count(left.twice, "frame") + " it holds twice";
	}
	const std::string left_words = "its decoder left out " + left_what + ", and the output goes on with what follows";
	std::vector<std::string> lines;
	std::string line;
	if (silent.places > 0 && left.places == 0) {
		line = file + " is damaged"
		       + (places == 1 ? ": " + count(silent.silent, "frame") + " from " + frame_at(silent.first) + " on"
		                      : " in " + std::to_string(places) + " places" + from_to(silent.first, silent.last) + ": " + count(silent.silent, "frame"))
		       + " could not be decoded and " + (silent.silent == 1 ? "is" : "are") + " silent in the output";
	} else if (silent.places == 0 && left.places > 0) {
		line = file + " is damaged" + (places == 1 ? " after " + after(left.first) : " in " + std::to_string(places) + " places" + from_to(left.first, left.last))
		       + ": " + left_words;
	} else if (places > 0) {
		line = file + " is damaged"
		       + (places == 1 ? ": " + count(silent.silent, "frame") + " from " + frame_at(silent.first) + " on"
		                      : " in " + std::to_string(places) + " places" + from_to(std::min(silent.first, left.first), std::max(silent.last, left.last)) + ": "
		                            + count(silent.silent, "frame"))
		       + " could not be decoded and " + (silent.silent == 1 ? "is" : "are") + " silent in the output; "
		       + (left.places == 1 ? "after " + frame_at(left.first) : "at " + std::to_string(left.places) + " of them," + from_to(left.first, left.last) + ",")
		       + " " + left_words;
	}
	if (_ended_at >= 0) {
		const std::string ended = "no frame that can be decoded follows in its last " + std::to_string(_ended_tail) + " bytes, and the output ends";
		line += line.empty() ? file + " is damaged after " + after(_ended_at) + ": " + ended + " there"
		                     : "; " + ended + " after " + after(_ended_at);
	}
	if (!line.empty()) {
		lines.push_back(line);
	}
	if (_stopped_at >= 0) {
		lines.push_back(file + " is damaged in more places than are read past in a file of its size (" + std::to_string(_nbr_resumes)
		                + "): the output ends after " + after(_stopped_at));
	}
	if (_unread_frames > 0) {
		lines.push_back(file + " holds " + std::to_string(_nbr_frames + _unread_frames) + " frames, of which the audio library reads only the first "
		                + std::to_string(_nbr_frames) + time_of(_nbr_frames) + ": the output ends after them");
	}
	if (_other_at >= 0) {
		const auto audio = [&count](int channels, int32_t rate) { return count(channels, "channel") + " at " + std::to_string(rate) + " Hz"; };
		lines.push_back(file + " holds another stream from " + frame_at(_other_at) + " on, "
		                + (_other_rate > 0 ? "of " + audio(_other_channels, _other_rate) + " where the audio before it has " + audio(_nbr_chn, _sample_rate)
		                                   : std::string("neither Vorbis nor Opus"))
		                + ": the output ends there");
	}
	std::string text;
	for (const std::string& l : lines) {
		text += (text.empty() ? "" : "\n") + l;
	}
	return text;
}

bool AudioReader::explains_missing_frames() const
{
	// Frames kept silent are not missing.
	const bool left_out_flag = std::any_of(_damage.begin(), _damage.end(), [](const Damage& d) { return d.silent == 0; });
	return left_out_flag || _ended_at >= 0 || _stopped_at >= 0 || _unread_frames > 0 || _other_at >= 0;
}

bool AudioReader::left_audio_unread() const
{
	return _stopped_at >= 0 || _ended_at >= 0 || _unread_frames > 0 || _other_at >= 0;
}

}  // namespace render
