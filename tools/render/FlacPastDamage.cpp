// Reading a FLAC file past damage (see FlacPastDamage.h): its frames found by their headers, each
// header's checksum and the frame's own telling a frame whole, and decoders opened anew on the bytes
// of the first whole frame after the damage.
#include "tools/render/FlacPastDamage.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace render {

namespace {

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

FlacPastDamage::FlacPastDamage(int fd, const std::string& path, int nbr_chn, int64_t nbr_frames, SNDFILE* file, std::unique_ptr<FileView> view)
: KeptDamage(std::max<int64_t>(0, file_size(fd)))
, _fd(fd)
, _path(path)
, _nbr_chn(nbr_chn)
, _nbr_frames(nbr_frames)
, _view(std::move(view))
, _file(file)
{}

FlacPastDamage::~FlacPastDamage()
{
	if (_file != nullptr) {
		sf_close(_file);
	}
}

bool FlacPastDamage::rewind()
{
	forget_met();
	_nbr_given = 0;
	_gap = 0;
	_start_checked_flag = false;
	if (_file != nullptr && _swapped_flag) {
		// A decoder opened anew past damage: the file's first one is opened again.
		sf_close(_file);
		_view.reset();
		_file = open_again();
		_swapped_flag = false;
	} else if (_file != nullptr && sf_seek(_file, 0, SEEK_SET) != 0) {
		sf_close(_file);
		_file = nullptr;
	}
	return _file != nullptr;
}

SNDFILE* FlacPastDamage::open_again() const
{
	// libsndfile reads a descriptor from where it stands, as a file that starts there: the
	// descriptor it is given shares its place with the reader's, and with decoders opened before. It
	// is opened in place: a file whose format libsndfile knew once is never taken for a resource
	// fork's.
	const int fd = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
	if (fd < 0) {
		return nullptr;
	}
	if (::lseek(fd, 0, SEEK_SET) != 0) {
		::close(fd);
		return nullptr;
	}
	SF_INFO info{};
	return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

int64_t FlacPastDamage::read(float* dst, int64_t want)
{
	if (_file == nullptr) {
		return 0;
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t got = 0;
	while (got < want) {
		float* const out = dst + size_t(got) * nbr_chn;
		if (_gap > 0) {
			// Frames that could not be decoded, silent in their place.
			const int64_t n = std::min(want - got, _gap);
			std::fill(out, out + size_t(n) * nbr_chn, 0.0f);
			_gap -= n;
			got += n;
			continue;
		}
		if (_nbr_given + got == 0 && !_start_checked_flag) {
			// The decoder reads a damaged first frame as if it were whole, or gives nothing at all:
			// its checksum is looked at here, and a damaged one read past as any other.
			_start_checked_flag = true;
			if (!start_whole() && _bound.may_restart(0)) {
				const int64_t resume = find_resume(0);
				if (resume > 0) {
					_gap = resume;
					_places.push_back({0, resume, 0});
					continue;
				}
			}
		}
		const int64_t ask = want - got;
		const sf_count_t n = sf_readf_float(_file, out, ask);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets. A frame whose checksum fails ends the read after its silence, which
		// may be all that was asked for.
		const int e = sf_error(_file);
		got += std::max<sf_count_t>(0, n);
		const int64_t at = _nbr_given + got;
		if (n > 0 && e == SF_ERR_NO_ERROR) {
			continue;
		}
		if (e == SF_ERR_NO_ERROR || !_bound.may_restart(at)) {
			break;  // the end, or the bound
		}
		// The decoder that lost its place does not find it again; one opened anew finds the first
		// frame it can read after the damage, and the frames between are silent. A frame whose
		// checksum fails is given as silence, and the read goes on to its end or stops after it (at
		// times after a whole frame more, given silent too): the silent frames that end the read are
		// the damaged, and the place starts with them. A whole frame among them is read again.
		if (_head < 0) {
			_head = find_flac_frames(_fd, file_size(_fd), _frames);
		}
		int64_t from = at;
		for (auto it = std::lower_bound(_frames.begin(), _frames.end(), std::make_pair(at, INT64_MIN));
		     it != _frames.begin() && std::prev(it)->first >= at - n; --it) {
			const float* const frame = dst + size_t(std::prev(it)->first - _nbr_given) * nbr_chn;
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
				_places.push_back({from, resume - from, 0});
			}
			continue;
		}
		break;
	}
	_nbr_given += got;
	return got;
}

SNDFILE* FlacPastDamage::open_at(int64_t start, std::unique_ptr<FileView>& view) const
{
	view.reset(new FileView(_fd, start, FileView::SIZED, -1, _head));
	SF_INFO info{};
	std::string err;
	SNDFILE* const f = view->open(_path, info, err);
	if (f != nullptr && info.channels != _nbr_chn) {
		sf_close(f);
		return nullptr;
	}
	return f;
}

int64_t FlacPastDamage::find_resume(int64_t at)
{
	// A decoder is opened on the file's metadata followed by the first frame from `at` on whose
	// header is whole, and kept as the file's if it reads that frame: else the next is tried, and
	// the next. Each is read from its own bytes, not sought to (a seek through damaged frames may
	// fail where a frame past them reads). In a file damaged in every frame, each try is a
	// reopening of the reading's budget.
	if (_head < 0) {
		_head = find_flac_frames(_fd, file_size(_fd), _frames);
	}
	auto it = std::lower_bound(_frames.begin(), _frames.end(), std::make_pair(at, INT64_MIN));
	for (bool first_flag = true; _head > 0 && it != _frames.end() && it->first < _nbr_frames; first_flag = false, ++it) {
		if (!first_flag && !_bound.may_restart(at)) {
			return -1;
		}
		if (!flac_frame_whole_in(_fd, _frames, size_t(it - _frames.begin()))) {
			continue;
		}
		std::unique_ptr<FileView> view;
		SNDFILE* f = open_at(it->second, view);
		std::vector<float> frame(size_t(std::max(1, _nbr_chn)));
		// A frame whose checksum fails reads as silence, and its error is told.
		const bool read_flag = f != nullptr && sf_readf_float(f, frame.data(), 1) == 1 && sf_error(f) == SF_ERR_NO_ERROR;
		if (f != nullptr) {
			sf_close(f);
		}
		if (read_flag && (f = open_at(it->second, view)) != nullptr) {
			sf_close(_file);
			_file = f;
			_view = std::move(view);
			_swapped_flag = true;
			return it->first;
		}
	}
	return -1;
}

bool FlacPastDamage::start_whole() const
{
	// The first frame is found where it starts the samples, and its checksum holds: the frames at
	// the start are looked for, not those of the whole file.
	std::vector<std::pair<int64_t, int64_t>> frames;
	const int64_t head = find_flac_frames(_fd, file_size(_fd), frames, 6);
	return head <= 0 || frames.empty() || (frames[0].first == 0 && flac_frame_whole_in(_fd, frames, 0));
}

}  // namespace render
