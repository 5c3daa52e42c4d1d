// Reading on past damage (see AudioReader.h): an MPEG decoder that stops is opened anew past the
// damage, a FLAC decoder that lost its place anew at the next frame it reads, the frames it could
// not decode kept as silence; and what the reader could not read as the header says, told.
#include "tools/render/AudioReader.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/MpegFrames.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace render {

namespace {

// The most reads in a row that find no MPEG frame, each past some 1 KiB of bytes that are none,
// before the decoder is taken to have come to the end.
constexpr int MAX_RESYNCS = 1 << 12;

// The most decoders opened anew past damage in one read of a file: one damaged all along is read as
// far as that, not looked through again and again.
constexpr int MAX_RESUMES = 64;

// Where an MPEG decoder opened anew past damage starts: the samples of a frame past those read.
constexpr int64_t MPEG_RESUME_MARGIN = 1152;
// What an MPEG decoder leaves of its frames at their end: an encoder's info frame, delay and
// padding, which gapless decoding trims.
constexpr int64_t MPEG_END_MARGIN = 4 * 1152;
// The samples of an encoder's info frame and its delay, which gapless decoding leaves out at the
// start, at the most.
constexpr int64_t MPEG_TRIM = 2 * 1152;
// Bytes after an MPEG file's last frame, no tag, that tell it damaged rather than ended.
constexpr int64_t MPEG_DAMAGED_TAIL = 4096;

// Where FLAC audio is looked for again after frames its decoder cannot read: at steps of a common
// frame's length, this many times, then ever further.
constexpr int64_t RESUME_STEP = 4096;
constexpr int RESUME_LINEAR_LOOKS = 16;

}  // namespace

int64_t AudioReader::decode(int64_t want)
{
	const size_t nbr_chn = size_t(_nbr_chn);
	const int32_t container = _format & SF_FORMAT_TYPEMASK;
	int64_t got = 0;
	int misses = 0;  // reads in a row that found no MPEG frame
	int64_t missed_at = -1;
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
		const sf_count_t n = sf_readf_float(_file, dst, want - got);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets.
		const int e = (n < want - got) ? sf_error(_file) : SF_ERR_NO_ERROR;
		if (n > 0) {
			got += n;
			if (misses > 0 && _skipped_at < 0) {
				_skipped_at = missed_at;
			}
			misses = 0;
		}
		const int64_t at = _nbr_read + got;
		if ((n > 0 && e == SF_ERR_NO_ERROR) || at == 0) {
			if (n > 0) {
				continue;
			}
			break;  // an error before any frame, which the caller tells
		}
		if (container == SF_FORMAT_MPEG) {
			if (e != SF_ERR_NO_ERROR && misses < MAX_RESYNCS) {
				// mpg123 gives up on bytes that are no frame, then finds the next frame as it is
				// asked again: what it could not read is left out, and the audio goes on.
				missed_at = (misses == 0) ? at : missed_at;
				++misses;
				continue;
			}
			// A decoder that stops before the file's frames end is opened anew past the damage.
			if (_nbr_resumes < MAX_RESUMES && (++_nbr_resumes, resume_mpeg(at))) {
				misses = 0;
				continue;
			}
			break;
		}
		if (e == SF_ERR_NO_ERROR) {
			break;  // the end
		}
		if (container == SF_FORMAT_FLAC && _src_fd >= 0 && _length_known_flag && _nbr_resumes < MAX_RESUMES) {
			++_nbr_resumes;
			// The FLAC decoder that lost its place does not find it again; one opened anew finds
			// the first frame it can read after the damage, and the frames between are silent.
			const int64_t resume = find_resume(at);
			if (resume > at) {
				_gap = resume - at;
				_lost_at = (_lost_at < 0) ? at : _lost_at;
				_nbr_lost += _gap;
				continue;
			}
		}
		break;
	}
	return got;
}

bool AudioReader::resume_mpeg(int64_t at)
{
	if (_src_fd < 0) {
		return false;
	}
	const int64_t size = file_size(_src_fd);
	if (_mpeg_from < 0) {
		_mpeg_from = find_mpeg_frames(_src_fd, size);
		if (_mpeg_from < 0) {
			return false;
		}
	}
	// The frames the decoder read are walked. A decoder stops at damage, where the frames' headers
	// break off: a decoder opened anew goes on from the frame after the first break past what was
	// read (less the frames a decoder may leave out by itself at a break before). Where no break is,
	// but the decoder stopped short of the frames' end (damage inside a frame), it goes on one frame
	// past those read, so that none is read twice.
	const int64_t decoded = at - _mpeg_base;
	const MpegWalk walk = walk_mpeg_frames(_src_fd, _mpeg_from, size, decoded + MPEG_RESUME_MARGIN);
	int64_t next = -1;
	for (const MpegWalk::Break& b : walk.breaks) {
		if (b.samples + MPEG_END_MARGIN >= decoded) {
			next = b.next;
			break;
		}
	}
	// A decoder that has come within a few frames of the end (which the gapless trimming of an
	// encoder's delay and padding keeps) has read them all.
	if (next < 0 && walk.samples - decoded > MPEG_END_MARGIN) {
		next = walk.frame_after;
	}
	if (next <= _mpeg_from) {
		if (walk.tail >= MPEG_DAMAGED_TAIL && _ended_at < 0) {
			_ended_at = at;
			_ended_tail = walk.tail;
		}
		// Bytes between frames that the decoder left out by itself, without a word: told as damage
		// after no more frames than came before them (less what its gapless trimming takes).
		if (_skipped_at < 0 && !walk.breaks.empty()) {
			_skipped_at = _mpeg_base + std::max<int64_t>(0, walk.breaks.front().samples - MPEG_TRIM);
		}
		return false;
	}
	std::unique_ptr<FileView> view(new FileView(_src_fd, next, FileView::UNSIZED));
	SF_INFO info{};
	std::string err;
	SNDFILE* const f = view->open(_path, info, err);
	if (f == nullptr || info.channels != _nbr_chn) {
		if (f != nullptr) {
			sf_close(f);
		}
		return false;
	}
	sf_close(_file);
	_file = f;
	_view = std::move(view);
	_swapped_flag = true;
	_skipped_at = (_skipped_at < 0) ? at : _skipped_at;
	_mpeg_from = next;
	_mpeg_base = at;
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
	// Whether a decoder opened anew reads frames from `pos` on; if so, it is kept as the file's.
	const auto reads_from = [this](int64_t pos, bool keep_flag) {
		SF_INFO info{};
		SNDFILE* const f = open_again(info);
		if (f == nullptr) {
			return false;
		}
		std::vector<float> frame(size_t(std::max(1, info.channels)));
		const bool ok_flag = sf_seek(f, pos, SEEK_SET) == pos && sf_readf_float(f, frame.data(), 1) == 1 && sf_seek(f, pos, SEEK_SET) == pos;
		if (ok_flag && keep_flag) {
			sf_close(_file);
			_file = f;
			_swapped_flag = true;
		} else {
			sf_close(f);
		}
		return ok_flag;
	};
	// Looked for at steps of a few frames' length first, then of twice as far each time, so that a
	// file damaged to its end (or a header that announces far more than it holds) takes a few
	// dozen looks, not one for every step to its announced end.
	int64_t fail = at;
	int64_t found = -1;
	int64_t step = RESUME_STEP;
	for (int64_t pos = at + 1, n = 0; pos < _nbr_frames; pos += step, ++n) {
		if (reads_from(pos, false)) {
			found = pos;
			break;
		}
		fail = pos;
		step = (n < RESUME_LINEAR_LOOKS) ? RESUME_STEP : std::min(step * 2, INT64_MAX / 4);
	}
	if (found < 0) {
		return -1;
	}
	// The first frame read after the damage lies between the last place that failed and the
	// first that did not.
	while (found - fail > 1) {
		const int64_t mid = fail + (found - fail) / 2;
		(reads_from(mid, false) ? found : fail) = mid;
	}
	return reads_from(found, true) ? found : -1;
}

std::string AudioReader::get_read_warning() const
{
	const std::string file = "the audio file \"" + _path + "\"";
	std::vector<std::string> lines;
	if (_lost_at >= 0) {
		lines.push_back(file + " is damaged: " + std::to_string(_nbr_lost) + (_nbr_lost == 1 ? " frame" : " frames") + " from frame "
		                + std::to_string(_lost_at) + " on could not be decoded and " + (_nbr_lost == 1 ? "is" : "are")
		                + " silent in the output");
	}
	if (_skipped_at >= 0) {
		lines.push_back(file + " is damaged after " + std::to_string(_skipped_at)
		                + " frames: its decoder left out what it could not read there, and the output goes on with what follows");
	}
	if (_ended_at >= 0) {
		lines.push_back(file + " is damaged after " + std::to_string(_ended_at) + " frames: no frame that can be decoded follows in its last "
		                + std::to_string(_ended_tail) + " bytes, and the output ends there");
	}
	if (_unread_frames > 0) {
		lines.push_back(file + " holds " + std::to_string(_nbr_frames + _unread_frames) + " frames, of which the audio library reads only the first "
		                + std::to_string(_nbr_frames) + ": the output ends after them");
	}
	std::string text;
	for (const std::string& line : lines) {
		text += (text.empty() ? "" : "\n") + line;
	}
	return text;
}

bool AudioReader::explains_missing_frames() const
{
	return _skipped_at >= 0 || _ended_at >= 0 || _unread_frames > 0;
}

}  // namespace render
