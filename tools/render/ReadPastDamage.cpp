// Reading on past damage (see AudioReader.h): an MPEG file read run of frames by run as its frames'
// headers map it, a FLAC decoder that lost its place opened anew at the next frame it reads, an
// Ogg file's streams decoded page by page and placed by their granule positions (OggStreams.h);
// the frames that could not be decoded kept as silence in their place where they can be counted;
// and what the reader could not read as the header says, told.
#include "tools/render/AudioReader.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/OggStreams.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

// The frames before the one it is to give that an MPEG decoder opened anew inside a run of frames
// reads first: it gives silence for the first two, which lack the bytes before them.
constexpr int64_t MPEG_WARM_UP = 3;
// The samples by which an MPEG decoder's output lags its frames: gapless decoding leaves them out
// with the encoder's delay.
constexpr int64_t MPEG_DECODER_DELAY = 529;
// Bytes after an MPEG file's last frame, no tag, that tell it damaged rather than ended.
constexpr int64_t MPEG_DAMAGED_TAIL = 4096;

// The first samples of the FLAC frames whose headers are whole (their checksum holds), in the
// order of the file, as a decoder finds its place by them (frames of a fixed size are numbered),
// each with where it starts; and where the metadata before the first frame ends (0: no FLAC file).
int64_t find_flac_frames(int fd, int64_t size, std::vector<std::pair<int64_t, int64_t>>& starts)
{
	starts.clear();
	int64_t head = 0;
	uint8_t info[14] = {};
	if (!bytes_at(fd, 0, info, sizeof(info)) || std::memcmp(info, "fLaC", 4) != 0) {
		return 0;
	}
	// The metadata blocks, each with its length, up to the one marked last.
	for (int64_t pos = 4;;) {
		uint8_t h[4] = {};
		if (!bytes_at(fd, pos, h, sizeof(h))) {
			return 0;
		}
		pos += 4 + int64_t(word_at(&h[1], 3, true));
		if ((h[0] & 0x80) != 0 || pos >= size) {
			head = pos;
			break;
		}
	}
	const int64_t fixed = (word_at(&info[8], 2, true) == word_at(&info[10], 2, true)) ? int64_t(word_at(&info[8], 2, true)) : 0;
	std::vector<uint8_t> b(size_t(1) << 16);
	for (int64_t from = 0; from + 16 <= size; from += int64_t(b.size()) - 16) {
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
				if (from + int64_t(i) >= head && (starts.empty() || first > starts.back().first)) {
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
	_length_known_flag = _length_known_flag && unsized != nullptr;
	if (unsized == nullptr || unsized_info.channels != info.channels || unsized_info.samplerate != info.samplerate) {
		if (unsized != nullptr) {
			sf_close(unsized);
		}
		return;
	}
	sf_close(_file);
	_file = unsized;
	_view = std::move(view);
	_length_known_flag = (unsized_info.frames != SF_COUNT_MAX);
	_nbr_frames = _length_known_flag ? std::max<int64_t>(0, unsized_info.frames) : SF_COUNT_MAX;
	// The frames' map, kept where they are damaged, cut short, or more than the encoder's info frame
	// counts (a span written twice): what the file holds is read, each run of frames in its place,
	// a frame's worth at a time.
	// One run more than decoders may be opened anew: the reading stops at the last, and says so.
	std::unique_ptr<MpegFrames> m(new MpegFrames(map_mpeg_frames(_src_fd, first, size, size_t(MAX_RESUMES + size / RESUME_BYTES) + 2)));
	const int64_t frames = m->get_frames();
	if (first < 0 || m->runs.empty() || (m->runs.size() == 1 && m->tail == 0 && !m->cut_flag && (m->info_frames < 0 || frames <= m->info_frames))) {
		return;
	}
	const int64_t spf = m->frame_samples;
	// The encoder's delay and padding gapless decoding leaves out, where the decoder's length is
	// theirs (else it trims none).
	const bool gapless_flag = m->info_frames > 0 && m->delay >= 0 && _length_known_flag
	                          && _nbr_frames == m->info_frames * spf - m->delay - m->padding;
	_mpeg_lead = gapless_flag ? m->delay + MPEG_DECODER_DELAY : 0;
	// The frames in the bytes of damage between two runs, where they can be counted: of one bit
	// rate, as many as their bytes hold, but for one place alone, which the info frame's count
	// tells best (bytes cut out too); of many, those the info frame counts that no run holds, shared
	// by the bytes of each; else none, the run after it read on at once.
	const int64_t missing = (m->info_frames >= 0) ? m->info_frames - frames : -1;
	int64_t damaged_bytes = 0;
	for (size_t i = 1; i < m->runs.size(); ++i) {
		damaged_bytes += m->runs[i].pos - m->runs[i - 1].end;
	}
	_mpeg_first.assign(1, 0);
	int64_t bytes_before = 0;
	int64_t shared_before = 0;
	for (size_t i = 1; i < m->runs.size(); ++i) {
		const int64_t bytes = m->runs[i].pos - m->runs[i - 1].end;
		int64_t lost = 0;
		if (missing > 0 && damaged_bytes > 0 && (m->frame_bytes == 0 || m->runs.size() == 2)) {
			bytes_before += bytes;
			const int64_t shared = missing * bytes_before / damaged_bytes;
			lost = shared - shared_before;
			shared_before = shared;
		} else if (m->frame_bytes > 0) {
			lost = (bytes + m->frame_bytes / 2) / m->frame_bytes;
		}
		_mpeg_first.push_back(_mpeg_first.back() + m->runs[i - 1].frames + lost);
	}
	_mpeg = std::move(m);
	_mpeg_end = mpeg_run_end(_mpeg->runs.size() - 1);
	if (gapless_flag && _mpeg->tail == 0 && !_mpeg->cut_flag) {
		// The file's last frame: the encoder's padding left out, as gapless decoding does.
		_mpeg_end = std::min(_mpeg_end, _mpeg_end + MPEG_DECODER_DELAY - _mpeg->padding);
	}
	if (_length_known_flag) {
		_nbr_frames = std::max(_nbr_frames, _mpeg_end);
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
		const int64_t ask = want - got;
		const sf_count_t n = sf_readf_float(_file, dst, ask);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets. A FLAC frame whose checksum fails ends the read after its silence,
		// which may be all that was asked for.
		const int e = (n < ask || container == SF_FORMAT_FLAC) ? sf_error(_file) : SF_ERR_NO_ERROR;
		got += std::max<sf_count_t>(0, n);
		const int64_t at = _nbr_read + got;
		if ((n > 0 && e == SF_ERR_NO_ERROR) || at == 0) {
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
			const int64_t resume = find_resume(at);
			if (resume >= at) {
				_gap = resume - at;
				// A frame whose checksum fails is given as silence, and the read goes on to its end or
				// stops after it: the silent frames that end the read are the damaged, and the place
				// starts with them.
				int64_t from = at;
				for (auto it = std::lower_bound(_flac_frames.begin(), _flac_frames.end(), std::make_pair(at, INT64_MIN));
				     it != _flac_frames.begin() && std::prev(it)->first >= at - n; --it) {
					const float* const frame = _inter.data() + size_t(std::prev(it)->first - _nbr_read) * nbr_chn;
					if (!std::all_of(frame, frame + size_t(from - std::prev(it)->first) * nbr_chn, [](float v) { return v == 0.0f; })) {
						break;
					}
					from = std::prev(it)->first;
				}
				if (from < resume) {
					_damage.push_back({from, resume - from, 0, 0});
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
		_damage.push_back({p.at, p.silent, 0, p.left_bytes});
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
		if (_gap > 0) {
			const int64_t n = std::min(want - got, _gap);
			std::fill(dst, dst + size_t(n) * nbr_chn, 0.0f);
			_gap -= n;
			got += n;
			continue;
		}
		if (at >= _mpeg_end || _stopped_at >= 0) {
			if (_stopped_at < 0 && _mpeg->tail >= MPEG_DAMAGED_TAIL && _ended_at < 0) {
				_ended_at = at;
				_ended_tail = _mpeg->tail;
			}
			break;
		}
		if (at >= mpeg_run_end(_mpeg_run)) {
			// The damage between this run and the next: the frames it held, where they can be
			// counted, are silent, and a decoder opened anew reads the next run in its place.
			const size_t next = _mpeg_run + 1;
			const int64_t start = mpeg_place(next, 0);
			if (!may_resume(at)) {
				break;
			}
			_damage.push_back({at, start - at, 0, _mpeg->runs[next].pos - _mpeg->runs[_mpeg_run].end});
			_mpeg_run = next;
			if (!open_mpeg(next, 0, start)) {
				_gap = mpeg_run_end(next) - at;  // a run no decoder reads, silent
				_damage.back().silent = _gap;
				continue;
			}
			_gap = start - at;
			continue;
		}
		// A frame's worth at a time: a read that ends at an error loses what it decoded.
		const int64_t ask = std::min({want - got, mpeg_run_end(_mpeg_run) - at, _mpeg->frame_samples});
		const sf_count_t n = std::max<sf_count_t>(0, sf_readf_float(_file, dst, ask));
		got += n;
		if (n < ask && !resume_mpeg(at + n)) {
			break;
		}
	}
	return got;
}

bool AudioReader::open_mpeg(size_t run, int64_t index, int64_t at)
{
	const int64_t pos = mpeg_frame_after(_src_fd, _mpeg->runs[run].pos, index, file_size(_src_fd));
	if (pos < 0) {
		return false;
	}
	std::unique_ptr<FileView> view(new FileView(_src_fd, pos, FileView::UNSIZED));
	SF_INFO info{};
	std::string err;
	SNDFILE* const f = view->open(_path, info, err);
	// The samples before `at`, read and left.
	std::vector<float> lead(size_t(std::max<int64_t>(0, at - mpeg_place(run, index))) * size_t(_nbr_chn));
	const sf_count_t want = sf_count_t(lead.size()) / _nbr_chn;
	if (f == nullptr || info.channels != _nbr_chn || (want > 0 && sf_readf_float(f, lead.data(), want) != want)) {
		if (f != nullptr) {
			sf_close(f);
		}
		return false;
	}
	sf_close(_file);
	_file = f;
	_view = std::move(view);
	_swapped_flag = true;
	return true;
}

bool AudioReader::resume_mpeg(int64_t at)
{
	// A decoder that stopped inside a run of whole frames is opened anew a few frames before the
	// one it stopped in, and its samples from there on handed out; one that stops there again
	// leaves that frame silent, and the next is read.
	const size_t run = _mpeg_run;
	const int64_t index = (at + _mpeg_lead) / _mpeg->frame_samples - _mpeg_first[run];
	if (!may_resume(at)) {
		return false;
	}
	if (at != _mpeg_stuck_at) {
		_mpeg_stuck_at = at;
		if (open_mpeg(run, std::max<int64_t>(0, index - MPEG_WARM_UP), at)) {
			return true;
		}
	}
	const int64_t next = std::min(mpeg_place(run, index + 1), mpeg_run_end(run));
	_gap = next - at;
	_damage.push_back({at, _gap, 0, 0});
	if (next < mpeg_run_end(run) && !open_mpeg(run, index + 1, next)) {
		_gap = mpeg_run_end(run) - at;
		_damage.back().silent = _gap;
	}
	return true;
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

std::string AudioReader::get_read_warning() const
{
	const std::string file = "the audio file \"" + _path + "\"";
	const auto count = [](int64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
	std::vector<std::string> lines;
	// The places read past, a line for those kept silent and one for those left out: where the
	// first lies, and the last when there are more.
	for (const bool silent_flag : {true, false}) {
		int64_t places = 0;
		int64_t first = -1;
		int64_t last = -1;
		int64_t silent = 0;
		int64_t left_frames = 0;
		int64_t left_bytes = 0;
		for (const Damage& d : _damage) {
			if ((d.silent > 0) == silent_flag) {
				++places;
				first = (first < 0) ? d.at : first;
				last = d.at;
				silent += d.silent;
				left_frames += d.left_frames;
				left_bytes += d.left_bytes;
			}
		}
		if (places == 0) {
			continue;
		}
		const std::string where = (places == 1) ? std::string()
		                                        : " in " + std::to_string(places) + " places from frame " + std::to_string(first) + " to frame "
		                                              + std::to_string(last);
		if (silent_flag) {
			lines.push_back(file + " is damaged" + where + ": " + count(silent, "frame") + (places == 1 ? " from frame " + std::to_string(first) + " on" : "")
			                + " could not be decoded and " + (silent == 1 ? "is" : "are") + " silent in the output");
		} else {
			lines.push_back(file + " is damaged" + (places == 1 ? " after " + count(first, "frame") : where) + ": its decoder left out "
			                + (left_frames > 0 ? count(left_frames, "frame") : count(left_bytes, "byte")) + " it could not read there"
			                + ", and the output goes on with what follows");
		}
	}
	if (_ended_at >= 0) {
		lines.push_back(file + " is damaged after " + std::to_string(_ended_at) + " frames: no frame that can be decoded follows in its last "
		                + std::to_string(_ended_tail) + " bytes, and the output ends there");
	}
	if (_stopped_at >= 0) {
		lines.push_back(file + " is damaged in more places than are read past in a file of its size (" + std::to_string(_nbr_resumes)
		                + "): the output ends after " + count(_stopped_at, "frame"));
	}
	if (_unread_frames > 0) {
		lines.push_back(file + " holds " + std::to_string(_nbr_frames + _unread_frames) + " frames, of which the audio library reads only the first "
		                + std::to_string(_nbr_frames) + ": the output ends after them");
	}
	if (_other_at >= 0) {
		const auto audio = [&count](int channels, int32_t rate) { return count(channels, "channel") + " at " + std::to_string(rate) + " Hz"; };
		lines.push_back(file + " holds another stream from frame " + std::to_string(_other_at) + " on, "
		                + (_other_rate > 0 ? "of " + audio(_other_channels, _other_rate) + " where the audio before it has " + audio(_nbr_chn, _sample_rate)
		                                   : std::string("neither Vorbis nor Opus"))
		                + ": the output ends there");
	}
	std::string text;
	for (const std::string& line : lines) {
		text += (text.empty() ? "" : "\n") + line;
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
