// A stream's header judged from its first bytes while the stream is copied into a file of its own
// (see StreamLook.h): libsndfile shown the stream as the file it becomes, up to 16 MiB, and the
// copy. The file is then read as any other (AudioReader.cpp).
#include "tools/render/StreamLook.h"

#include "tools/render/AudioReader.h"
#include "tools/render/FlacPastDamage.h"
#include "tools/render/Formats.h"
#include "tools/render/ReadRefusals.h"
#include "tools/render/LibraryLog.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/UnannouncedAudio.h"
#include "tools/render/UnnamedMpeg.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace render {

namespace {

// Reads this near the unknown length, or past it, look for the end of the stream (an Ogg decoder
// looks for the last page, for the length): they are answered as a file's end, where nothing is,
// and are no part of the header.
constexpr sf_count_t END_SEARCH = sf_count_t(1) << 32;

// The bytes a stream is read by at a time.
constexpr int64_t PULL_SIZE = int64_t(1) << 16;

// A size of a chunk before the audio that a writer puts there when it cannot know the real one
// (see is_placeholder in FileBytes.h): libsndfile skipping such a chunk asks for bytes this far
// into the stream. Such a header never comes to its audio.
constexpr int64_t PLACEHOLDER_REACH = 0x7E000000;

// An ID3 tag of the look's own, as small as libsndfile skips whole, that stands for the tags before
// a stream's file (see Look).
const uint8_t OWN_TAG[] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 2, 0, 0};
constexpr int64_t OWN_TAG_SIZE = int64_t(sizeof(OWN_TAG));

// The first frames a look's decoder is asked for, once a header has run on past what a look first
// holds (see frames_come).
constexpr sf_count_t CHECKED_FRAMES = 1152;

// How far an MPEG stream is read on before its header is opened again as a file that ends there
// (see open_look): past the 64 KiB of bytes that are no frame which mpg123 skips, looking for its
// second frame, before it gives up, and the longest frame.
constexpr int64_t READ_ON = (int64_t(64) << 10) + (int64_t(8) << 10);

// A stream as libsndfile reads it while it is copied into the file it goes to. Each read takes from
// the stream what it needs, never past the bound of the open, and reads back what is held.
//
// libsndfile reads a file behind ID3 tags (an MP3's, or a WAV file's some tools write) by an offset
// that its own file I/O adds to every place it seeks to and subtracts from every place it tells,
// and virtual I/O does not. The look shows it the file as its file I/O does: one small tag of the
// look's own, which libsndfile skips, then the bytes after the real tags, its places counted from
// there once it has skipped the tag.
class Look {
public:
	Look(int in_fd, int out_fd, const std::string& path, const std::string& folder)
	: _in_fd(in_fd)
	, _out_fd(out_fd)
	, _path(path)
	, _folder(folder)
	{
		start_open(MAX_STREAM_LOOK, 0);
	}

	int64_t get_held() const { return _held; }
	// The file the stream is copied into.
	int get_file() const { return _out_fd; }
	// The stream came to its end.
	bool has_ended() const { return _ended_flag; }
	const std::string& get_error() const { return _err; }

	// Starts an open that may take the stream up to `bound` bytes, the file starting at
	// `file_start` (after the tags before it); with a `cut` of 0 or more, the stream is shown as
	// a file that ends there, else as one whose end is not known.
	void start_open(int64_t bound, int64_t file_start, int64_t cut = -1)
	{
		_bound = bound;
		_file_start = file_start;
		_cut = cut;
		_pos = 0;
		_counted_flag = false;
		_asked_past_flag = false;
		_zeros_flag = false;
		_furthest = 0;
	}
	// libsndfile asked for bytes past the bound, or past the cut while the stream goes on.
	bool was_asked_past() const { return _asked_past_flag; }
	// libsndfile was shown zeros past the end of a stream that ended.
	bool was_shown_zeros() const { return _zeros_flag; }
	// The furthest place in the stream libsndfile asked for.
	int64_t get_furthest() const { return _furthest; }

	// The length of the file, tags included, as libsndfile's own file I/O gives it.
	static sf_count_t get_length(void* look)
	{
		const Look& l = *static_cast<Look*>(look);
		return l._cut >= 0 ? l._cut : UNKNOWN_LENGTH;
	}

	static sf_count_t seek(sf_count_t offset, int whence, void* look)
	{
		Look& l = *static_cast<Look*>(look);
		int64_t from = (whence == SEEK_CUR) ? l._pos : (l._counted_flag ? OWN_TAG_SIZE : 0);
		if (whence == SEEK_END) {
			// Where a stream ends is not known: a decoder that looks at the end (mpg123, for
			// tags and to check an encoder's length) then reads the stream as one that cannot
			// seek.
			if (l._cut < 0) {
				return -1;
			}
			from = l.shown_at(l._cut);
		}
		int64_t to = 0;
		if (__builtin_add_overflow(from, int64_t(offset), &to) || to < 0) {
			return -1;
		}
		l._pos = to;
		return tell(look);
	}

	static sf_count_t tell(void* look)
	{
		const Look& l = *static_cast<Look*>(look);
		return l._counted_flag ? l._pos - OWN_TAG_SIZE : l._pos;
	}

	static sf_count_t read(void* dst, sf_count_t count, void* look)
	{
		Look& l = *static_cast<Look*>(look);
		if (count <= 0) {
			return 0;
		}
		// The read after the look's tag: libsndfile has skipped it, and counts its places from here.
		if (l._file_start > 0 && l._pos == OWN_TAG_SIZE) {
			l._counted_flag = true;
		}
		uint8_t* out = static_cast<uint8_t*>(dst);
		int64_t done = 0;
		while (done < count && l._err.empty()) {
			if (l._file_start > 0 && l._pos < OWN_TAG_SIZE) {
				const int64_t n = std::min<int64_t>(count - done, OWN_TAG_SIZE - l._pos);
				std::memcpy(out + done, OWN_TAG + l._pos, size_t(n));
				done += n;
				l._pos += n;
				continue;
			}
			const int64_t at = l.stream_at(l._pos);
			if (l._cut < 0 && at >= UNKNOWN_LENGTH - END_SEARCH) {
				return done;
			}
			const int64_t want_end = at + (count - done);
			l._furthest = std::max(l._furthest, want_end);
			// Bytes past the bound are never taken from the stream: a jump there (past a long
			// chunk or audio whose size is a placeholder) reads nothing, without reading all up
			// to it.
			const int64_t end = std::min(want_end, l._cut >= 0 ? std::min(l._cut, l._bound) : l._bound);
			if (at >= end) {
				break;
			}
			l.pull(end);
			if (l._ended_flag && l._cut < 0 && at >= l._held) {
				// Told a length the stream did not reach, libsndfile may go on asking for what
				// lies past its end; zeros, which it takes for the end of a chunk or of the
				// header, end its search (the stream is then judged as its file).
				std::memset(out + done, 0, size_t(count - done));
				l._pos += count - done;
				l._zeros_flag = true;
				return count;
			}
			const int64_t n = std::min(end, l._held) - at;
			if (n <= 0) {
				break;
			}
			const size_t got = l.get_bytes(out + done, at, size_t(n));
			done += int64_t(got);
			l._pos += int64_t(got);
			if (int64_t(got) < n) {
				break;
			}
		}
		if (done < count && !l._ended_flag && l._err.empty()) {
			l._asked_past_flag = true;
		}
		return done;
	}

	// Reads the stream until `end` bytes are held, it ends or fails; never past the bound.
	// What is held is then what libsndfile asked for, however the stream's writer cut it into
	// pieces, and so is how the header is judged.
	void pull(int64_t end)
	{
		end = std::min(end, _bound);
		while (_held < end && !_ended_flag && _err.empty()) {
			_buf.resize(size_t(PULL_SIZE));
			const size_t n = take(_buf.data(), size_t(std::min<int64_t>(PULL_SIZE, end - _held)));
			write_out(_buf.data(), n);
		}
	}

	// The held bytes at [pos, pos + len): fewer past what is held.
	size_t get_bytes(uint8_t* dst, int64_t pos, size_t len)
	{
		len = size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(len), _held - pos)));
		size_t done = 0;
		while (done < len && _err.empty()) {
			const ssize_t n = ::pread(_out_fd, dst + done, len - done, off_t(pos) + off_t(done));
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n <= 0) {
				_err = keep_error(n < 0 ? errno : EIO);
				break;
			}
			done += size_t(n);
		}
		return done;
	}

	// Copies the rest of the stream after what is held.
	void copy_rest()
	{
		_buf.resize(size_t(PULL_SIZE));
		while (!_ended_flag && _err.empty()) {
			write_out(_buf.data(), take(_buf.data(), _buf.size()));
		}
		std::vector<uint8_t>().swap(_buf);
	}

private:
	// The stream's place of a place shown to libsndfile, and back.
	int64_t stream_at(int64_t shown) const { return _file_start > 0 ? _file_start + shown - OWN_TAG_SIZE : shown; }
	int64_t shown_at(int64_t at) const { return _file_start > 0 ? at - _file_start + OWN_TAG_SIZE : at; }

	// Reads what the stream has, up to len bytes, into dst: the count, 0 at the end of the
	// stream or on an error. A stream that does not wait for its bytes (a pipe left non-blocking
	// by the program that gave it) is waited on all the same.
	size_t take(uint8_t* dst, size_t len)
	{
		for (;;) {
			const ssize_t n = ::read(_in_fd, dst, len);
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
				struct pollfd pfd = {_in_fd, POLLIN, 0};
				if (::poll(&pfd, 1, -1) >= 0 || errno == EINTR) {
					continue;
				}
			}
			if (n < 0) {
				_err = "error while reading audio file \"" + _path + "\": " + std::strerror(errno);
				return 0;
			}
			_ended_flag = (n == 0);
			return size_t(n);
		}
	}

	void write_out(const uint8_t* b, size_t len)
	{
		for (size_t done = 0; done < len && _err.empty();) {
			const ssize_t w = ::write(_out_fd, b + done, len - done);
			if (w < 0 && errno == EINTR) {
				continue;
			}
			if (w < 0) {
				_err = keep_error(errno);
			} else {
				done += size_t(w);
				_held += w;
			}
		}
	}

	std::string keep_error(int e) const
	{
		return "cannot keep audio file \"" + _path + "\" in a temporary file in \"" + _folder + "\": " + std::strerror(e);
	}

	const int _in_fd;
	const int _out_fd;
	const std::string& _path;
	const std::string& _folder;
	std::vector<uint8_t> _buf;
	int64_t _held = 0;  // bytes of the stream copied into the file
	bool _ended_flag = false;
	std::string _err;
	// The open under way
	int64_t _bound = 0;
	int64_t _file_start = 0;
	int64_t _cut = -1;  // where the stream is shown to end, or -1: not known
	int64_t _pos = 0;  // libsndfile's place in what it is shown
	bool _counted_flag = false;  // libsndfile counts its places after the look's tag
	bool _asked_past_flag = false;
	bool _zeros_flag = false;  // libsndfile was shown zeros past the stream's end
	int64_t _furthest = 0;
};

// Walks the chunks from pos: how far the header reaches within the bytes. The format chunk must
// lie within them whole, the audio's chunk only begin there.
LookReach walk_chunks(const std::vector<uint8_t>& b, uint64_t pos, const ChunkLayout& l)
{
	const uint64_t head = uint64_t(l.id_len + l.size_len);
	const uint64_t n = b.size();
	bool fmt_flag = false;
	while (pos <= n && n - pos >= head) {
		const uint8_t* h = b.data() + pos;
		if (fmt_flag && std::memcmp(h, l.data_id, 4) == 0) {
			return LookReach_AUDIO;
		}
		uint64_t size = word_at(h + l.id_len, l.size_len, l.big_flag);
		if (l.size_has_head_flag) {
			if (size < head) {
				break;  // no size to walk by
			}
			size -= head;
		}
		const uint64_t body = pos + head;
		if (size > n - body) {
			break;
		}
		fmt_flag = fmt_flag || std::memcmp(h, l.fmt_id, 4) == 0;
		pos = body + size + (l.pad - size % l.pad) % l.pad;
	}
	return fmt_flag ? LookReach_FORMAT : LookReach_NONE;
}

// The refusal of a stream that does not show its format within the most a look holds.
std::string bound_refusal(const std::string& path)
{
	return "cannot read audio file \"" + path + "\": its format does not lie within its first "
	       + std::to_string(MAX_STREAM_LOOK) + " bytes, which is as far as a stream is read before it is "
	       + "judged; give the file by its name instead";
}


// The look's verdict on a stream's header.
struct Verdict {
	enum Kind {
		TAKEN,  // libsndfile takes the header, and so do the reader's rules and the caller's
		REFUSED,  // `words` say why
		AS_FILE,  // the stream came to its end: it is judged as its file, once it is read
		NEEDS_MORE  // libsndfile asked for more of the stream than the bound: judged again on more
	};
	Kind kind;
	std::string words;
};

Verdict taken()
{
	return {Verdict::TAKEN, std::string()};
}

Verdict refused(const std::string& words)
{
	return {Verdict::REFUSED, words};
}

Verdict as_file()
{
	return {Verdict::AS_FILE, std::string()};
}

// The caller's and the reader's judgement of a header libsndfile read.
Verdict judged(Look& look, const std::string& path, const SF_INFO& info, const HeaderJudge& judge)
{
	const std::string words = header_refusal(path, info, judge, look.get_file());
	return words.empty() ? taken() : refused(words);
}

// The refusal of a stream that does not show its format within the most a look first holds,
// unless it comes to its end within them: it is then judged as its file.
Verdict past_the_bound(Look& look, const std::string& path)
{
	look.pull(MAX_STREAM_LOOK);
	if (!look.get_error().empty()) {
		return refused(look.get_error());
	}
	return look.has_ended() ? as_file() : refused(bound_refusal(path));
}

// Whether the first frames of a header libsndfile took come within what the stream's look holds,
// once the header has run on past the most a look first holds: a FLAC stream's frames after a long
// metadata block may not. True also while the look cannot tell.
bool frames_come(SNDFILE* f, const SF_INFO& info, Look& look, int64_t bound)
{
	if (look.has_ended() || bound <= MAX_STREAM_LOOK) {
		return true;
	}
	const sf_count_t want = std::min<sf_count_t>(CHECKED_FRAMES, info.frames);
	std::vector<float> buf(size_t(want) * size_t(std::max(1, info.channels)));
	sf_count_t got = 0;
	while (got < want) {
		const sf_count_t n = sf_readf_float(f, buf.data(), want - got);
		if (n <= 0) {
			break;
		}
		got += n;
	}
	return got > 0 || want == 0 || look.was_asked_past() || look.has_ended() || !look.get_error().empty();
}

// libsndfile's open of the stream as the look shows it (see Look::start_open), in a working folder
// that holds no file: nullptr when it refuses it, or when the open could not run (err).
SNDFILE* open_in_look(Look& look, const std::string& path, SF_INFO& info, std::string& err)
{
	SF_VIRTUAL_IO io = {&Look::get_length, &Look::seek, &Look::read, nullptr, &Look::tell};
	return open_unnamed(
		path, [&] { return sf_open_virtual(&io, SFM_READ, &info, &look); }, err);
}

// libsndfile's open of the look, closed before the look is opened again and when it goes out of
// scope.
struct LookOpen {
	SNDFILE* f;
	void close()
	{
		if (f != nullptr) {
			sf_close(f);
			f = nullptr;
		}
	}
	~LookOpen() { close(); }
};

// A FLAC stream whose metadata is damaged and whose first frame does not lie within what is held:
// read on to the bound, then judged again on twice as much, or as its file where it ends first.
Verdict frames_past_damaged_head(Look& look, int64_t bound, const std::string& path)
{
	look.pull(bound);
	if (!look.get_error().empty()) {
		return refused(look.get_error());
	}
	if (look.has_ended()) {
		return as_file();
	}
	return (bound > (int64_t(1) << 61)) ? past_the_bound(look, path) : Verdict{Verdict::NEEDS_MORE, std::string()};
}

// Opens the stream again, shown as a file that ends read_on bytes past what libsndfile has read of
// it (at least one read of the stream), and judges that: a header refused only for a size the file
// does not have (libsndfile is first told a length far past anything it may look for), or an MPEG
// header, whose decoder reads ahead to its second frame when it can seek and not when it cannot.
// judge_flag: the header taken is judged by the rules, else taken as it is. refusal: the words
// when it is refused again (empty: libsndfile's of this open). A stream that ends first is judged
// as its file.
Verdict open_again_as_cut(Look& look, int64_t bound, int64_t file_start, int64_t read_on, const std::string& path,
                          const HeaderJudge& judge, bool judge_flag, const std::string& refusal)
{
	const int64_t cut = std::min(bound, std::max(look.get_held(), PULL_SIZE) + read_on);
	look.pull(cut);
	if (!look.get_error().empty()) {
		return refused(look.get_error());
	}
	if (look.get_held() < cut) {
		return as_file();
	}
	look.start_open(bound, file_start, cut);
	SF_INFO info{};
	std::string err;
	SNDFILE* f = open_in_look(look, path, info, err);
	if (f == nullptr && !look.has_ended() && std::strstr(sndfile_log(nullptr).c_str(), "Cannot get MPEG decoder configuration") != nullptr) {
		// MPEG audio whose first frames are damaged, judged from the first run of frames its
		// decoder takes, as its file is read (AudioReader::open_decoder).
		std::unique_ptr<FileView> view;
		std::string past_err;
		f = open_mpeg_past_damage(look.get_file(), look.get_held(), path, info, view, past_err);
		if (f == nullptr && !past_err.empty()) {
			return refused(past_err);
		}
	}
	if (f == nullptr && !look.has_ended()) {
		// A FLAC stream whose metadata after STREAMINFO is damaged, judged from its frames behind a
		// header mended, as its file is read (AudioReader::open_decoder).
		std::unique_ptr<FileView> view;
		std::string past_err;
		f = FlacPastDamage::open_past_damaged_head(look.get_file(), path, info, view, past_err);
		if (f == nullptr && !past_err.empty()) {
			return refused(past_err);
		}
		if (f == nullptr && FlacPastDamage::damaged_head_before_frames(look.get_file(), look.get_held())) {
			// Its first frame may lie past what is held, as its file is searched to its end for
			// one: the stream is read on, and judged again.
			return frames_past_damaged_head(look, bound, path);
		}
	}
	if (f == nullptr) {
		if (look.has_ended()) {
			return as_file();
		}
		return refused(!refusal.empty() ? refusal : refused_header_words(path, look.get_held(), look.get_file(), judge));
	}
	sf_close(f);
	const Verdict v = judge_flag ? judged(look, path, info, judge) : taken();
	return (v.kind == Verdict::TAKEN && look.has_ended()) ? as_file() : v;
}

// A stream of no header libsndfile knows whose name's ending gives a format (a named pipe's):
// judged as libsndfile judges a file of that name (see named_format); MPEG audio whose frames leave
// no doubt, as by a name ending in .mp3 whatever its name. A stream that ends first is judged as its
// file.
Verdict judged_by_name(Look& look, int64_t file_start, const std::string& path, const HeaderJudge& judge)
{
	const NamedFormat named = named_format(path);
	if (named.kind == NamedFormat::RAW) {
		return judged(look, path, named.raw, judge);
	}
	// mpg123 looks for its first frame this far, and for the next one after it.
	look.pull(file_start + MPEG_SEARCH + READ_ON);
	if (!look.get_error().empty()) {
		return refused(look.get_error());
	}
	const int64_t first = find_mpeg_frames(look.get_file(), look.get_held());
	if (first < 0) {
		return look.has_ended() ? as_file() : refused("cannot read audio file \"" + path + "\": " + NO_MPEG_FRAME);
	}
	FileView view(look.get_file(), first, FileView::UNSIZED);
	SF_INFO info{};
	std::string err;
	SNDFILE* const f = view.open(path, info, err);
	if (f == nullptr) {
		return !err.empty() ? refused(err) : look.has_ended() ? as_file()
		                                                      : refused(open_refusal(path, look.get_held(), look.get_file()));
	}
	sf_close(f);
	return judged(look, path, info, judge);
}

// Where the stream's file starts after the ID3 tags before it, as libsndfile skips them (see
// id3_tag_bytes): a tag is skipped when the file goes on past it. -1 when a tag runs on past the bound; 0 also when the
// stream ends or fails meanwhile.
int64_t start_of_file(Look& look, int64_t bound)
{
	int64_t start = 0;
	for (;;) {
		uint8_t h[10];
		look.pull(start + 10);
		// What lies at `start` is no tag once its first bytes say so; a tag needs its 10-byte head.
		const size_t got = look.get_bytes(h, start, 10);
		if ((got >= 3 && std::memcmp(h, "ID3", 3) != 0) || (got >= 4 && (h[3] < 2 || h[3] > 4))) {
			return start;
		}
		if (got < 10) {
			return (start + 10 > bound && !look.has_ended()) ? -1 : start;
		}
		const int64_t tag = id3_tag_bytes(h);
		if (tag == 0) {
			return start;
		}
		const int64_t end = start + tag;
		look.pull(end + 1);
		if (look.get_held() <= end) {
			return (look.has_ended() || !look.get_error().empty()) ? 0 : -1;
		}
		start = end;
	}
}

// The look's verdict on the stream's header, libsndfile taking at most `bound` bytes of it, by the
// first of these rules that holds. Before libsndfile opens it, by the ID3 tags before the
// stream's file:
//  1. the stream cannot be read, or kept in its file: refused so;
//  2. it came to its end within them (or its first bytes): judged as its file;
//  3. they run on past the most a look first holds: refused for the bound.
// Then libsndfile opens the stream from the end of the tags, told a length far past anything it
// may look for:
//  4. the stream failed meanwhile, or the open could not run: refused so;
//  5. the stream came to its end, and libsndfile was shown zeros past it: judged as its file (the
//     header taken as the file of the bytes it holds, or else judged once that file is read),
//     whatever libsndfile made of the zeros;
//  6. libsndfile took the header: refused by the rules (a), for a layout it misreads (b), for
//     frames that do not come within the look past its first bound (c); an MPEG header is opened
//     again as a file cut where its decoder has read on past bytes that are no frame (d); else
//     taken;
//  7. the stream came to its end: judged as its file;
//  8. libsndfile refused it having asked for more than the bound. At the first bound: refused
//     for the bound when the look holds no format (a); refused by the rules for the channels and
//     rate libsndfile told, as the file is (b); its format and the head of its audio within the
//     look, refused for what follows that head: opened again as a file cut where the stream has
//     come (an offset to its audio past its end), refused as it is when that is refused too (c).
//     At any bound: a header that never comes to its audio, behind a chunk whose size is a
//     placeholder, refused for the bound (d); else judged again on twice as much (e);
//  9. bytes of no header it knows, of a stream whose name gives a format: judged by the name;
// 10. audio whose length is left open, which libsndfile refuses: taken, to be read to its end;
// 11. bytes of no header it knows, whose name gives no format, that hold MPEG audio beyond doubt
//     within what its decoder skips (see UnnamedMpeg.h): judged as by a name ending in .mp3;
// 12. else opened again as a file cut where the stream has come (for MPEG audio, past what its
//     decoder skips), and refused in this open's words when that is refused too.
Verdict open_look(Look& look, int64_t bound, const std::string& path, const HeaderJudge& judge)
{
	look.pull(1);
	const int64_t file_start = start_of_file(look, MAX_STREAM_LOOK);
	if (!look.get_error().empty()) {
		return refused(look.get_error());  // 1.
	}
	if (look.has_ended()) {
		return as_file();  // 2.
	}
	if (file_start < 0) {
		return past_the_bound(look, path);  // 3.
	}
	look.start_open(bound, file_start);
	SF_INFO info{};
	std::string err;
	LookOpen opened = {open_in_look(look, path, info, err)};
	const int open_error = sf_error(nullptr);
	const std::string log = (opened.f == nullptr) ? sndfile_log(nullptr) : std::string();
	// 4.
	if (!look.get_error().empty()) {
		return refused(look.get_error());
	}
	if (!err.empty()) {
		return refused(err);
	}
	// 5.
	if (look.has_ended() && look.was_shown_zeros()) {
		opened.close();
		look.start_open(bound, file_start, look.get_held());
		SF_INFO whole{};
		std::string whole_err;
		const LookOpen whole_opened = {open_in_look(look, path, whole, whole_err)};
		if (whole_opened.f == nullptr) {
			return as_file();
		}
		const Verdict v = judged(look, path, whole, judge);
		if (v.kind != Verdict::TAKEN) {
			return v;
		}
		const std::string misread = find_unannounced_audio(look.get_file(), look.get_held(), whole, path).refusal;
		return misread.empty() ? as_file() : refused(misread);
	}
	// 6.
	if (opened.f != nullptr) {
		const Verdict v = judged(look, path, info, judge);
		if (v.kind != Verdict::TAKEN) {
			return v;  // a.
		}
		// b. (what counts the bytes after the header is judged once the stream is read)
		const std::string misread = find_unannounced_audio(look.get_file(), -1, info, path).refusal;
		if (!misread.empty()) {
			return refused(misread);
		}
		const bool mpeg_flag = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
		if (!mpeg_flag && !frames_come(opened.f, info, look, bound)) {
			return past_the_bound(look, path);  // c.
		}
		if (!look.get_error().empty()) {
			return refused(look.get_error());  // the stream failed while the frames were read: as 4.
		}
		if (mpeg_flag && !look.has_ended()) {
			opened.close();
			return open_again_as_cut(look, bound, file_start, READ_ON, path, judge, false, std::string());  // d.
		}
		return v;
	}
	// 7.
	if (look.has_ended()) {
		return as_file();
	}
	// 8.
	if (look.was_asked_past()) {
		if (bound == MAX_STREAM_LOOK) {
			std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, std::min(look.get_held(), bound) - file_start)));
			bytes.resize(look.get_bytes(bytes.data(), file_start, bytes.size()));
			const LookReach reach = reach_of_look(bytes);
			if (reach == LookReach_NONE) {
				return past_the_bound(look, path);  // a.
			}
			// b. (more channels than libsndfile reads, 1024, it refuses in its own words, which the
			// file gets)
			SF_INFO told{};
			format_of_log(log.c_str(), told.channels, told.samplerate);
			if (told.channels > 0 && told.channels <= MAX_READ_CHANNELS && told.samplerate > 0) {
				const std::string words = header_refusal(path, told, judge);
				if (!words.empty()) {
					return refused(words);
				}
			}
			if (reach == LookReach_AUDIO) {
				const std::string words = open_refusal(path, look.get_held(), look.get_file());
				return open_again_as_cut(look, bound, file_start, 0, path, judge, true, words);  // c.
			}
		}
		if (look.get_furthest() >= PLACEHOLDER_REACH || bound > (int64_t(1) << 61)) {
			return past_the_bound(look, path);  // d.
		}
		return {Verdict::NEEDS_MORE, std::string()};  // e.
	}
	// 9.
	if (open_error == SF_ERR_UNRECOGNISED_FORMAT && found_no_header(log.c_str()) && path != "-"
	    && named_format(path).kind != NamedFormat::NONE) {
		return judged_by_name(look, file_start, path, judge);
	}
	// 10.
	const UnannouncedAudio unannounced = find_unannounced_audio(look.get_file(), -1, SF_INFO(), path);
	if (unannounced.start >= 0) {
		SF_INFO open_length = unannounced.raw;
		open_length.format = unannounced.format;
		return judged(look, path, open_length, judge);
	}
	// 11.
	if (open_error == SF_ERR_UNRECOGNISED_FORMAT && found_no_header(log.c_str()) && named_format(path).kind == NamedFormat::NONE) {
		// Within one read of the stream past the tags before its file, as a refusal of bytes of no
		// format takes no more of it.
		look.pull(std::max(look.get_held(), file_start + PULL_SIZE));
		if (!look.get_error().empty()) {
			return refused(look.get_error());
		}
		if (find_unnamed_mpeg_frames(look.get_file(), look.get_held()) >= 0) {
			return judged_by_name(look, file_start, path, judge);
		}
	}
	// 12.
	const std::string refusal = refused_header_words(path, look.get_held(), look.get_file(), judge);
	const bool mpeg_refused_flag = refusal.find(NO_MPEG_FRAME) != std::string::npos;
	return open_again_as_cut(look, bound, file_start, mpeg_refused_flag ? READ_ON : 0, path, judge, true, refusal);
}

// Judges a stream's header from its first bytes, before the rest is read: libsndfile reads the
// header from the stream as it comes, as it reads the file, taking what the header needs (an ID3
// tag, a large chunk or metadata block before the format or the audio, an Ogg stream's first pages)
// and nothing more, at first within the most a look holds, then on twice as much each time it asks
// for more. Returns the refusal, or an empty string when the header is taken or is judged as its
// file once the stream is read.
std::string judge_stream(Look& look, const std::string& path, const HeaderJudge& judge)
{
	for (int64_t bound = MAX_STREAM_LOOK;; bound *= 2) {
		const Verdict v = open_look(look, bound, path, judge);
		if (v.kind != Verdict::NEEDS_MORE) {
			return v.words;
		}
	}
}

}  // namespace

LookReach reach_of_look(const std::vector<uint8_t>& b)
{
	const uint8_t* s = b.data();
	auto is = [&](size_t at, const char* tag) {
		const size_t len = std::strlen(tag);
		return b.size() >= at + len && std::memcmp(s + at, tag, len) == 0;
	};
	if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE")) {
		return walk_chunks(b, 12, {4, 4, is(0, "RIFX"), false, 2, "fmt ", "data"});
	}
	if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) {
		return walk_chunks(b, 12, {4, 4, true, false, 2, "COMM", "SSND"});
	}
	if (is(0, "riff") && is(24, "wave")) {
		return walk_chunks(b, 40, {16, 8, false, true, 8, "fmt ", "data"});
	}
	// FLAC's stream info, CAF's description, Ogg's first page and an MPEG frame come first; what
	// follows them (pictures, tags, a packet table after the audio) may be long.
	const bool mpeg_flag = b.size() >= 4 && s[0] == 0xFF && (s[1] & 0xE0) == 0xE0;
	return (is(0, "fLaC") || is(0, "caff") || is(0, "OggS") || mpeg_flag) ? LookReach_FORMAT : LookReach_NONE;
}

int spool_stream(int in_fd, const std::string& path, const HeaderJudge& judge, std::string& err)
{
	const char* tmp_env = std::getenv("TMPDIR");
	const std::string folder = (tmp_env != nullptr && tmp_env[0] != '\0') ? tmp_env : "/tmp";
	int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
	if (fd < 0) {
		// A file system without unnamed files: a named one, unlinked at once.
		std::string templ = folder + "/.vortigan-render-input.XXXXXX";
		fd = ::mkostemp(&templ[0], O_CLOEXEC);
		if (fd >= 0) {
			::unlink(templ.c_str());
		}
	}
	if (fd < 0) {
		err = "cannot keep audio file \"" + path + "\" in a temporary file in \"" + folder + "\": " + std::strerror(errno);
		return -1;
	}
	Look look(in_fd, fd, path, folder);
	err = judge_stream(look, path, judge);
	if (err.empty()) {
		look.copy_rest();
		err = look.get_error();
	}
	if (err.empty() && ::lseek(fd, 0, SEEK_SET) != 0) {
		err = "error while reading audio file \"" + path + "\": " + std::strerror(errno);
	}
	if (!err.empty()) {
		::close(fd);
		return -1;
	}
	return fd;
}

}  // namespace render
