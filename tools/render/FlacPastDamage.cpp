// Reading a FLAC file past damage (see FlacPastDamage.h): its frames found by their headers, each
// header's checksum and the frame's own telling a frame whole, and decoders opened anew on the bytes
// of the first whole frame after the damage.
#include "tools/render/FlacPastDamage.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/FlacFrames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace render {

namespace {

// Whether the lengths inside a tag block (VORBIS_COMMENT, `b`) or a picture block (PICTURE, of
// `len` bytes from pos) keep within it, as a decoder reads them: the vendor's string and each
// comment's, or the picture's type, its text and its data.
bool flac_tags_whole(const std::vector<uint8_t>& b)
{
	const auto le32 = [&b](size_t at) { return int64_t(word_at(&b[at], 4, false)); };
	const int64_t len = int64_t(b.size());
	if (len < 8 || 8 + le32(0) > len) {
		return false;
	}
	int64_t at = 4 + le32(0);
	const int64_t count = le32(size_t(at));
	at += 4;
	for (int64_t i = 0; i < count; ++i) {
		if (at + 4 > len || at + 4 + le32(size_t(at)) > len) {
			return false;
		}
		at += 4 + le32(size_t(at));
	}
	return true;
}

bool flac_picture_whole(int fd, int64_t pos, int64_t len)
{
	uint8_t w[4] = {};
	int64_t at = 4;  // the picture's type
	for (int field = 0; field < 3; ++field) {
		// The MIME type's length, the description's, then (after the width, height, depth and
		// colours) the data's.
		at += (field == 2) ? 16 : 0;
		if (at + 4 > len || !bytes_at(fd, pos + at, w, 4)) {
			return false;
		}
		at += 4 + int64_t(word_at(w, 4, true));
	}
	return at <= len;
}

// The FLAC file's metadata blocks walked by their lengths: where its frames begin, and, where the
// walk does not end at a frame (a block's length damaged, or bytes lost inside one) or a tag or
// picture block's own lengths overrun it, which block is damaged. Its frames are then those from the
// first whole frame after STREAMINFO, the damaged blocks not read.
struct FlacHead {
	int64_t frames = 0;  // where the first frame begins; 0: no FLAC file, or no frame was found
	DamagePlace::Part damaged = DamagePlace::Part::AUDIO;  // AUDIO: the metadata is whole
};

DamagePlace::Part flac_part_of(int type)
{
	return (type == 4) ? DamagePlace::Part::TAG_BLOCK : (type == 6) ? DamagePlace::Part::PICTURE_BLOCK
	                                                                : DamagePlace::Part::METADATA;
}

// The metadata blocks of a FLAC file as their lengths chain them, from STREAMINFO on, up to the one
// marked last or the first found damaged: where each lies and its type (the first of them, as many
// as are kept), where the chain ends, and the type of the block found damaged (-1: none). A block
// is known damaged where its own lengths overrun it; a header that is no block's (another
// STREAMINFO, the type no block has, a length past the file's end) was reached by the length of
// the one before. No blocks: no FLAC file, or none that begins with STREAMINFO.
struct FlacBlocks {
	struct Block {
		int64_t pos;
		int64_t end;
		int type;
	};
	static constexpr size_t KEPT = 4096;
	std::vector<Block> blocks;
	int64_t end = 0;
	int damaged_type = -1;
};

FlacBlocks walk_flac_blocks(int fd, int64_t size)
{
	FlacBlocks w;
	uint8_t info[4] = {};
	if (!bytes_at(fd, 0, info, sizeof(info)) || std::memcmp(info, "fLaC", 4) != 0) {
		return w;
	}
	// Read a window at a time, as many blocks of no length may follow one another.
	std::vector<uint8_t> b(size_t(1) << 16);
	int64_t held_from = 0;
	size_t held = 0;
	int before = 0;  // the type of the block before
	w.end = 4;
	for (bool last_flag = false; !last_flag && w.damaged_type < 0;) {
		const int64_t pos = w.end;
		if (pos < held_from || pos + 4 > held_from + int64_t(held)) {
			held_from = pos;
			held = read_at(fd, pos, b.data(), b.size());
		}
		if (pos + 4 > held_from + int64_t(held)) {
			w.damaged_type = before;
			break;
		}
		const uint8_t* const h = &b[size_t(pos - held_from)];
		const int type = h[0] & 0x7F;
		const int64_t end = pos + 4 + int64_t(word_at(&h[1], 3, true));
		last_flag = (h[0] & 0x80) != 0;
		if (pos == 4 && (type != 0 || end != 42)) {
			w.blocks.clear();
			return w;
		}
		if (type == 127 || (type == 0 && pos > 4) || end > size) {
			w.damaged_type = (end > size && type >= 1 && type <= 6) ? type : before;
		} else if (type == 4 || type == 6) {
			std::vector<uint8_t> tags(size_t(type == 4 ? end - pos - 4 : 0));
			const bool whole_flag = (type == 4) ? bytes_at(fd, pos + 4, tags.data(), tags.size()) && flac_tags_whole(tags) : flac_picture_whole(fd, pos + 4, end - pos - 4);
			w.damaged_type = whole_flag ? -1 : type;
		}
		if (w.blocks.size() < FlacBlocks::KEPT) {
			w.blocks.push_back({pos, end, type});
		}
		before = type;
		w.end = end;
	}
	return w;
}

// The first FLAC frame from `from` on that is whole: its header's checksum holds, and its own where
// one of the next few headers found begins (or no header follows it). 0 when none is.
int64_t first_whole_flac_frame(int fd, int64_t size, int64_t from)
{
	constexpr size_t LOOK = 4;
	const int64_t fixed = flac_fixed_block(fd);
	std::vector<int64_t> found;  // headers found, the first not yet judged
	std::vector<uint8_t> b(size_t(1) << 16);
	for (int64_t at = from; at + 16 <= size; at += int64_t(b.size()) - 16) {
		const size_t n = read_at(fd, at, b.data(), b.size());
		for (size_t i = 0; i + 16 <= n; ++i) {
			int64_t first = 0;
			if (!flac_header_at(&b[i], n - i, fixed, first) || (!found.empty() && found.back() >= at + int64_t(i))) {
				continue;
			}
			found.push_back(at + int64_t(i));
			for (; found.size() > LOOK; found.erase(found.begin())) {
				if (flac_frame_end(fd, found[0], std::vector<int64_t>(found.begin() + 1, found.end())) >= 0) {
					return found[0];
				}
			}
		}
		if (n < b.size()) {
			break;
		}
	}
	for (; found.size() > 1; found.erase(found.begin())) {
		if (flac_frame_end(fd, found[0], std::vector<int64_t>(found.begin() + 1, found.end())) >= 0) {
			return found[0];
		}
	}
	return found.empty() ? 0 : found[0];
}

FlacHead find_flac_head(int fd, int64_t size)
{
	FlacHead head;
	const FlacBlocks w = walk_flac_blocks(fd, size);
	if (w.blocks.empty()) {
		return head;
	}
	uint8_t h[16] = {};
	int64_t first = 0;
	const bool frame_flag = w.end >= size || (read_at(fd, w.end, h, sizeof(h)) == sizeof(h) && flac_header_at(h, sizeof(h), flac_fixed_block(fd), first));
	if (w.damaged_type < 0 && frame_flag) {
		head.frames = w.end;
		return head;
	}
	// The first whole frame after STREAMINFO; the first block that runs past it is the damaged one,
	// where none was found so before. Where the blocks end before it, whole, the damage lies in the
	// bytes before it, which the decoder reads past as it reads past any other.
	const int64_t frames = first_whole_flac_frame(fd, size, 42);
	if (w.damaged_type < 0 && (frames <= 0 || frames > w.end)) {
		head.frames = w.end;
		return head;
	}
	if (frames <= 0) {
		return head;
	}
	int type = (w.damaged_type >= 0) ? w.damaged_type : w.blocks.back().type;
	for (size_t i = 1; i < w.blocks.size(); ++i) {
		if (w.blocks[i].pos < frames && w.blocks[i].end > frames) {
			type = w.blocks[i].type;
			break;
		}
	}
	head.frames = frames;
	head.damaged = flac_part_of(type);
	return head;
}

// The file's "fLaC" and STREAMINFO, marked the last block: a header for its frames that leaves out
// the metadata blocks after STREAMINFO.
std::vector<uint8_t> mended_flac_head(int fd)
{
	std::vector<uint8_t> b(42);
	b.resize(read_at(fd, 0, b.data(), b.size()));
	if (b.size() == 42) {
		b[4] |= 0x80;
	}
	return b;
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
{
	const FlacHead head = find_flac_head(_fd, file_size(_fd));
	_head = head.frames;
	_damaged_head = head.damaged;
	if (_damaged_head != DamagePlace::Part::AUDIO) {
		_mended_head = mended_flac_head(_fd);
		// A decoder of the whole file reads the damaged metadata as the file's: one is opened on
		// the frames after a header mended, as the file's first.
		std::unique_ptr<FileView> mended;
		SNDFILE* const f = !_view ? open_at(_head, mended) : nullptr;
		if (f != nullptr) {
			sf_close(_file);
			_file = f;
			_view = std::move(mended);
		}
	}
}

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
	_last_lost_flag = false;
	_next_copy = 0;
	_opened_at = 0;
	_resumed_at = -1;
	_sound_to = 0;
	_silenced_to = -1;
	if (_file != nullptr && _swapped_flag) {
		// A decoder opened anew past damage: the file's first one is opened again.
		sf_close(_file);
		_view.reset();
		_file = open_again(_view);
		_swapped_flag = false;
	} else if (_file != nullptr && sf_seek(_file, 0, SEEK_SET) != 0) {
		// A decoder that met damage at the end may not seek: the first is opened again.
		sf_close(_file);
		_view.reset();
		_file = open_again(_view);
	}
	return _file != nullptr;
}

SNDFILE* FlacPastDamage::open_again(std::unique_ptr<FileView>& view) const
{
	if (!_mended_head.empty()) {
		return open_at(_head, view);
	}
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

const std::vector<std::pair<int64_t, int64_t>>& FlacPastDamage::get_frames()
{
	if (!_frames_found_flag && _head > 0) {
		_frames_found_flag = true;
		std::vector<FlacBackHeader> back;
		find_flac_frames(_fd, file_size(_fd), _head, _frames, SIZE_MAX, &back);
		// Whole frames written again after themselves: the decoder reads from the frame before the
		// copy into it without a fault (the frame before ends whole where the copy begins), and
		// gives them twice. The copy is left out where the frames after it begin.
		for (const FlacBackHeader& h : back) {
			const FlacCopy* const last = _copies.empty() ? nullptr : &_copies.back();
			if (h.before + 1 >= _frames.size() || (last != nullptr && last->at >= _frames[h.before + 1].first)
			    || flac_frame_end(_fd, _frames[h.before].second, {h.pos}) != h.pos) {
				continue;
			}
			_copies.push_back({_frames[h.before + 1].first, _frames[h.before + 1].first - h.first, h.pos});
		}
		read_cut_copy_once(back);
		// Whole frames cut out: the frame before the cut ends whole where one numbered further on
		// begins. The decoder does not keep the frames between in their place: they are silent
		// there, the frame after the cut read in its own.
		const int64_t fixed = _fixed = flac_fixed_block(_fd);
		for (size_t i = 0; fixed > 0 && i + 1 < _frames.size(); ++i) {
			if (_frames[i + 1].first - _frames[i].first > fixed && _frames[i + 1].first <= _nbr_frames
			    && flac_frame_end(_fd, _frames[i].second, {_frames[i + 1].second}) == _frames[i + 1].second) {
				_copies.push_back({_frames[i].first + fixed, 0, _frames[i + 1].second});
			}
			// Bytes put in between whole frames: the frame ends whole before the next begins.
			std::vector<int64_t> ends;
			if (_frames[i + 1].first - _frames[i].first != fixed || flac_frame_end(_fd, _frames[i].second, {_frames[i + 1].second}) >= 0) {
				continue;
			}
			for (int64_t end = _frames[i].second + 8; end < _frames[i + 1].second; ++end) {
				ends.push_back(end);
			}
			for (int64_t end = flac_frame_end(_fd, _frames[i].second, ends); end > 0; end = flac_frame_end(_fd, _frames[i].second, ends)) {
				if (frame_whole_to(_frames[i].second, end)) {
					_copies.push_back({_frames[i + 1].first, 0, _frames[i + 1].second, _frames[i + 1].second - end});
					break;
				}
				ends.erase(ends.begin(), std::upper_bound(ends.begin(), ends.end(), end));
			}
		}
		std::stable_sort(_copies.begin(), _copies.end(), [](const FlacCopy& a, const FlacCopy& b) { return a.at < b.at; });
	}
	return _frames;
}

void FlacPastDamage::read_cut_copy_once(const std::vector<FlacBackHeader>& back)
{
	// Bytes written again after themselves that end inside a frame: the decoder loses its place in
	// that frame, cut short, and reads on into the copy. The copy goes on to that frame whole, which
	// ends where the frames after it begin: it is read in the place of the one cut short, the copy
	// before it left out. A copy of no more than the frame's own first bytes is the frame begun
	// again: those bytes are left out.
	for (size_t i = 0; i < back.size(); ++i) {
		const size_t b = back[i].before;
		if ((i > 0 && back[i - 1].before == b) || b + 1 >= _frames.size() || flac_frame_end(_fd, _frames[b].second, {back[i].pos}) >= 0) {
			continue;
		}
		const int64_t next = _frames[b + 1].second;
		const bool begun_again_flag = back[i].first == _frames[b].first && flac_frame_end(_fd, _frames[b].second, {next}) < 0;
		for (size_t k = begun_again_flag ? i : i + 1; k < back.size() && back[k].before == b; ++k) {
			if (back[k].first == _frames[b].first && flac_frame_end(_fd, back[k].pos, {next}) == next) {
				_copies.push_back({_frames[b].first, _frames[b].first - back[i].first, back[k].pos, 0, (k == i) ? back[k].pos - _frames[b].second : 0, _frames[b].second});
				_frames[b].second = back[k].pos;
				break;
			}
		}
	}
}

bool FlacPastDamage::last_frame_damaged(int64_t from)
{
	// The most samples of a frame and the least bytes, as the encoder counted them (0: not
	// counted).
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	uint8_t info[5] = {};
	if (frames.empty() || frames.back().first > from || from >= _nbr_frames || !bytes_at(_fd, 10, info, sizeof(info))
	    || _nbr_frames - from > int64_t(word_at(&info[0], 2, true))) {
		return false;
	}
	// Where the last frame starts: at its header, or where the one before ends, its checksum
	// closing there, when its header is damaged.
	const int64_t size = file_size(_fd);
	int64_t start = frames.back().second;
	if (frames.back().first < from) {
		std::vector<int64_t> ends;
		for (int64_t end = start + 8; end <= size && end - start <= (int64_t(1) << 24); ++end) {
			ends.push_back(end);
		}
		start = flac_frame_end(_fd, start, ends);
	}
	return start > 0 && size - start >= std::max<int64_t>(16, int64_t(word_at(&info[2], 3, true)));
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
		if (_last_lost_flag) {
			break;
		}
		if (_nbr_given + got == 0 && !_start_checked_flag) {
			// The decoder reads a damaged first frame as if it were whole, or gives nothing at all:
			// its checksum is looked at here, and a damaged one read past as any other.
			_start_checked_flag = true;
			if (_damaged_head != DamagePlace::Part::AUDIO) {
				DamagePlace head{0, 0, 0};
				head.part = _damaged_head;
				_places.push_back(head);
			}
			if (!start_whole() && _bound.may_restart(0)) {
				const int64_t resume = find_resume(0);
				if (resume > 0) {
					_gap = resume;
					_places.push_back({0, resume, 0});
					continue;
				}
			}
		}
		const int64_t now = _nbr_given + got;
		const FlacCopy* const copy = next_copy(now);
		if (copy != nullptr && copy->at == now) {
			skip_copy(*copy);
			continue;
		}
		const int64_t ask = (copy != nullptr) ? std::min(want - got, copy->at - now) : want - got;
		const sf_count_t n = sf_readf_float(_file, out, ask);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets. A frame whose checksum fails ends the read after its silence, which
		// may be all that was asked for.
		const int e = sf_error(_file);
		got += std::max<sf_count_t>(0, n);
		const int64_t at = _nbr_given + got;
		if (n > 0 && e == SF_ERR_NO_ERROR) {
			note_silenced_or_read_again(out, at - n, n, got);
			continue;
		}
		if (e == SF_ERR_NO_ERROR && at < _nbr_frames && last_frame_damaged(at)) {
			lose_last_frame(at);
			continue;
		}
		if (e == SF_ERR_NO_ERROR && lose_frame_at_damage(at)) {
			continue;
		}
		if (e == SF_ERR_NO_ERROR || !_bound.may_restart(at)) {
			if (e == SF_ERR_NO_ERROR) {
				end_at_damage(at);
			}
			break;  // the end, or the bound
		}
		// The decoder that lost its place does not find it again; one opened anew finds the first
		// frame it can read after the damage, and the frames between are silent. A frame whose
		// checksum fails is given as silence, and the read goes on to its end or stops after it (at
		// times after a whole frame more, given silent too): the silent frames that end the read are
		// the damaged, and the place starts with them. A whole frame among them is read again.
		// Where it goes back to where a decoder was opened anew last, that one met the damage
		// again: the silent frames before it are a pause, read as the file holds it.
		int64_t from = silence_ending_read(dst, at, n);
		from = (from <= _resumed_at && _resumed_at < at) ? at : from;
		const int64_t resume = find_resume(std::max(from, at - n));
		if (resume >= at - n && resume >= from) {
			if (note_silenced_or_read_again(out, at - n, from - (at - n), got)) {
				continue;
			}
			_resumed_at = resume;
			got -= std::max<int64_t>(0, at - resume);
			_gap = std::max<int64_t>(0, resume - at);
			if (from < resume) {
				_places.push_back({from, resume - from, 0});
			}
			continue;
		}
		// None is found: the frames the decoder gave silent before where it stopped (it may read on
		// past a damaged frame to the end, its error kept) are told, a whole one read again.
		if (note_silenced_or_read_again(out, at - n, from - (at - n), got)) {
			continue;
		}
		if (last_frame_damaged(std::max(from, at - n)) || damaged_to_last_frame(std::max(from, at - n))) {
			lose_last_frame(std::max(from, at - n));
			got -= std::max<int64_t>(0, at - std::max(from, at - n));
			continue;
		}
		if (lose_frame_at_damage(at)) {
			continue;
		}
		end_at_damage(at);
		break;
	}
	_nbr_given += got;
	return got;
}

int64_t FlacPastDamage::silence_ending_read(const float* dst, int64_t at, int64_t n)
{
	// Frame by frame back from `at`; frames whose headers are lost lie at the end of the one
	// before them, of a fixed size. A frame of digital silence in the file ends it: what its
	// decoder gives is what the file holds.
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	const auto silent = [&](int64_t a, int64_t b) {
		const float* const f = dst + size_t(a - _nbr_given) * size_t(_nbr_chn);
		return std::all_of(f, f + size_t(b - a) * size_t(_nbr_chn), [](float v) { return v == 0.0f; });
	};
	int64_t from = at;
	for (auto it = std::lower_bound(frames.begin(), frames.end(), std::make_pair(at, INT64_MIN)); it != frames.begin() && std::prev(it)->first >= at - n; --it) {
		const int64_t start = std::prev(it)->first;
		for (int64_t lost = (_fixed > 0) ? start + (from - start - 1) / _fixed * _fixed : start; lost > start && silent(lost, from); lost -= _fixed) {
			from = lost;
		}
		if (!silent(start, from) || flac_frame_zero_in(_fd, frames, size_t(std::prev(it) - frames.begin()), _fixed > 0 && it != frames.end() && it->first - start > _fixed)) {
			break;
		}
		from = start;
	}
	return from;
}

bool FlacPastDamage::note_silenced_or_read_again(const float* out, int64_t from, int64_t n, int64_t& got)
{
	// A decoder that meets a damaged frame may give the whole one after it silent too: one opened
	// on that frame decodes it (or the first it reads after it), the output taken back to there.
	const int64_t again = note_silenced(out, from, n, true);
	const int64_t resume = (again >= 0) ? find_resume(again) : -1;
	if (resume < again || again < 0) {
		if (again >= 0) {
			note_silenced(out + size_t(again - from) * size_t(_nbr_chn), again, from + n - again);  // none opens
		}
		return false;
	}
	_resumed_at = resume;
	got -= _nbr_given + got - again;
	_gap = resume - again;
	if (_gap > 0) {
		_places.push_back({again, _gap, 0});
	}
	return true;
}

int64_t FlacPastDamage::note_silenced(const float* out, int64_t from, int64_t n, bool again_flag)
{
	// Each frame that ends in these, followed from where the silence before it began.
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	const size_t nbr_chn = size_t(_nbr_chn);
	size_t k = size_t(std::upper_bound(frames.begin(), frames.end(), std::make_pair(from, INT64_MAX)) - frames.begin());
	for (int64_t i = 0; i < n; ++i) {
		const float* const f = out + size_t(i) * nbr_chn;
		_sound_to = std::any_of(f, f + nbr_chn, [](float v) { return v != 0.0f; }) ? from + i + 1 : _sound_to;
		if (k >= frames.size() || frames[k].first != from + i + 1) {
			continue;
		}
		// A frame that ends here, silent all through, and damaged; or whole, and the first after
		// a damaged one (its decoder at times gives it silent too), but digital silence in the
		// file. Frames whose headers are lost lie at the end of the one before them (of a fixed
		// size), told where silent; the one before (damage across a header takes its end, and its
		// checksum cannot be looked at) is damaged where it is silent too, but digital silence.
		const size_t at = k - 1;
		const std::pair<int64_t, int64_t>& frame = frames[at];
		const int64_t end = from + i + 1;
		const int64_t lost = (_fixed > 0 && end - frame.first > _fixed) ? frame.first + _fixed : end;
		++k;
		int64_t told = -1;
		bool whole_flag = true;
		const auto cut = std::find_if(_copies.begin(), _copies.end(), [&](const FlacCopy& c) { return c.cut > 0 && at + 1 < frames.size() && c.at == frames[at + 1].first; });
		if (_sound_to <= frame.first
		    && (!(whole_flag = flac_frame_whole_in(_fd, frames, at, (cut != _copies.end()) ? cut->cut : -1))
		        || ((frame.first == _silenced_to || lost < end) && !flac_frame_zero_in(_fd, frames, at, lost < end)))) {
			told = frame.first;
			whole_flag = whole_flag && frame.first == _silenced_to;
		} else if (lost < end && _sound_to <= lost) {
			told = lost;
			whole_flag = false;
		}
		if (told < 0) {
			continue;
		}
		if (again_flag && whole_flag && told != _resumed_at && _bound.has_room() && _bound.may_restart(told)) {
			return told;
		}
		if (!_places.empty() && _places.back().part == DamagePlace::Part::AUDIO && _places.back().at + _places.back().silent == told) {
			_places.back().silent += end - told;
		} else {
			_places.push_back({told, end - told, 0});
		}
		_silenced_to = whole_flag ? _silenced_to : end;
	}
	return -1;
}

void FlacPastDamage::skip_copy(const FlacCopy& copy)
{
	// A decoder opened anew at the frame after the seam (or the first after it that it reads, the
	// frames between silent); where none reads, the file is read on as it is. Bytes put in between
	// whole frames the decoder reads past itself: they are told.
	++_next_copy;
	if (copy.junk > 0) {
		_places.push_back({copy.at, 0, copy.junk});
		return;
	}
	const int64_t resume = _bound.may_restart(copy.at) ? find_resume(copy.at) : -1;
	if (resume < copy.at) {
		return;
	}
	_gap = resume - copy.at;
	DamagePlace place{copy.at, _gap, copy.left};
	place.twice = copy.twice;
	_places.push_back(place);
}

SNDFILE* FlacPastDamage::open_at(int64_t start, std::unique_ptr<FileView>& view) const
{
	view.reset(_mended_head.empty() ? new FileView(_fd, start, FileView::SIZED, -1, _head) : new FileView(_fd, start, FileView::SIZED, -1, _mended_head));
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
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	auto it = std::lower_bound(frames.begin(), frames.end(), std::make_pair(at, INT64_MIN));
	for (bool first_flag = true; _head > 0 && it != frames.end() && it->first < _nbr_frames; first_flag = false, ++it) {
		if (!first_flag && !_bound.may_restart(at)) {
			return -1;
		}
		if (!flac_frame_whole_in(_fd, frames, size_t(it - frames.begin()))) {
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
			_opened_at = it->second;
			return it->first;
		}
	}
	return -1;
}

bool FlacPastDamage::start_whole() const
{
	// The first frame is found where it starts the samples, and its checksum holds where a frame
	// after it begins: the frames at the start are looked for, not those of the whole file. One
	// whose next frame is not found is not taken for whole here, as it is further on: where it is
	// cut short into the frame after, the decoder gives neither, and tells so only after the frames
	// that follow. It is read to see.
	std::vector<std::pair<int64_t, int64_t>> frames;
	if (_head > 0) {
		find_flac_frames(_fd, file_size(_fd), _head, frames, 6);
	}
	std::vector<int64_t> ends;
	for (size_t k = 1; k < frames.size(); ++k) {
		ends.push_back(frames[k].second);
	}
	if (_head <= 0 || frames.empty() || (frames[0].first == 0 && (ends.empty() || flac_frame_end(_fd, frames[0].second, ends) >= 0))) {
		return true;
	}
	// Bytes put in after it, or a cut: its checksum closes where its decoder, shown it alone, ends
	// it, not where a frame found after it begins.
	return frames[0].first == 0 && frame_whole_to(frames[0].second, ends.back());
}

SNDFILE* FlacPastDamage::open_past_damaged_head(int fd, const std::string& path, SF_INFO& info, std::unique_ptr<FileView>& view, std::string& err)
{
	const FlacHead head = find_flac_head(fd, file_size(fd));
	if (head.damaged == DamagePlace::Part::AUDIO || head.frames <= 0) {
		return nullptr;
	}
	view.reset(new FileView(fd, head.frames, FileView::SIZED, -1, mended_flac_head(fd)));
	info = SF_INFO();
	SNDFILE* const f = view->open(path, info, err);
	if (f == nullptr) {
		view.reset();
	}
	return f;
}

bool FlacPastDamage::damaged_head_before_frames(int fd, int64_t size)
{
	// The blocks as their lengths chain them end at a damaged one within the bytes, not at their end.
	const FlacBlocks w = walk_flac_blocks(fd, size);
	return !w.blocks.empty() && w.damaged_type >= 0 && w.end + 4 <= size && first_whole_flac_frame(fd, size, 42) <= 0;
}

}  // namespace render
