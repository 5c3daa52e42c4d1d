#include "tools/render/StreamLook.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// The length libsndfile is told for a stream whose end has not come: far past anything it may
// look for, so that no header is taken for one cut short where the bytes come to an end so far.
constexpr sf_count_t UNKNOWN_LENGTH = sf_count_t(1) << 40;

// Sends what is printed on standard error to nothing while it lives, for a probe of a header:
// what a decoder says of the bytes it is shown then (mpg123 warns of a stream cut short, or of a
// length its tag does not match) is no concern of the user's. The program's own output before it
// is flushed first.
class QuietStderr {
public:
	QuietStderr()
	{
		std::fflush(stderr);
		const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
		_saved_fd = (null_fd >= 0) ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
		if (_saved_fd >= 0 && ::dup2(null_fd, STDERR_FILENO) < 0) {
			::close(_saved_fd);
			_saved_fd = -1;
		}
		if (null_fd >= 0) {
			::close(null_fd);
		}
	}
	~QuietStderr()
	{
		if (_saved_fd >= 0) {
			std::fflush(stderr);
			::dup2(_saved_fd, STDERR_FILENO);
			::close(_saved_fd);
		}
	}
	QuietStderr(const QuietStderr&) = delete;
	QuietStderr& operator=(const QuietStderr&) = delete;

private:
	int _saved_fd = -1;
};

// The bytes a stream is read by at a time.
constexpr int64_t PULL_SIZE = int64_t(1) << 16;

// A stream's first bytes as libsndfile reads them: each read takes from the stream what it needs
// (at most MAX_STREAM_LOOK), keeps it, and copies it into the file the stream goes to.
class Look {
public:
	Look(int in_fd, int out_fd, const std::string& path, const std::string& folder)
	: _in_fd(in_fd)
	, _out_fd(out_fd)
	, _path(path)
	, _folder(folder)
	{}

	const std::vector<uint8_t>& get_bytes() const { return _bytes; }
	// The stream came to its end while the look was read.
	bool has_ended() const { return _ended_flag; }
	// libsndfile asked for bytes past the most a look holds.
	bool was_asked_past() const { return _asked_past_flag; }
	const std::string& get_error() const { return _err; }

	static sf_count_t get_length(void* look)
	{
		// The end of the stream is its length once it has come.
		const Look& l = *static_cast<Look*>(look);
		return l._ended_flag ? sf_count_t(l._bytes.size()) : UNKNOWN_LENGTH;
	}

	static sf_count_t seek(sf_count_t offset, int whence, void* look)
	{
		Look& l = *static_cast<Look*>(look);
		// Where a stream ends is not known: a decoder that looks at the end (mpg123, for tags
		// and to check an encoder's length) then reads the stream as one that cannot seek.
		if (whence == SEEK_END) {
			return -1;
		}
		const int64_t from = (whence == SEEK_CUR) ? l._pos : 0;
		int64_t to = 0;
		if (__builtin_add_overflow(from, int64_t(offset), &to) || to < 0) {
			return -1;
		}
		l._pos = to;
		return to;
	}

	static sf_count_t read(void* dst, sf_count_t count, void* look)
	{
		Look& l = *static_cast<Look*>(look);
		if (count <= 0) {
			return 0;
		}
		// Bytes past the bound are never taken from the stream: a jump there (past a long chunk
		// or audio whose size is a placeholder) reads nothing, without reading all up to it.
		if (l._pos < MAX_STREAM_LOOK) {
			l.pull(count > MAX_STREAM_LOOK - l._pos ? MAX_STREAM_LOOK : l._pos + count);
		}
		const int64_t held = int64_t(l._bytes.size());
		if (count > held - l._pos && !l._ended_flag && l._err.empty()) {
			l._asked_past_flag = true;
		}
		if (l._pos >= held) {
			return 0;
		}
		const int64_t n = std::min<int64_t>(count, held - l._pos);
		std::memcpy(dst, l._bytes.data() + l._pos, size_t(n));
		l._pos += n;
		return n;
	}

	static sf_count_t tell(void* look) { return static_cast<Look*>(look)->_pos; }

	// Reads the stream until `end` bytes are held, it ends or fails.
	void pull(int64_t end)
	{
		while (int64_t(_bytes.size()) < end && !_ended_flag && _err.empty()) {
			const size_t held = _bytes.size();
			_bytes.resize(held + size_t(std::min<int64_t>(PULL_SIZE, MAX_STREAM_LOOK - int64_t(held))));
			_bytes.resize(held + take(_bytes.data() + held, _bytes.size() - held));
		}
	}

	// Copies the rest of the stream after what the look holds.
	void copy_rest()
	{
		std::vector<uint8_t> buf(static_cast<size_t>(PULL_SIZE));
		while (!_ended_flag && _err.empty()) {
			take(buf.data(), buf.size());
		}
	}

	void drop_bytes() { std::vector<uint8_t>().swap(_bytes); }

private:
	// Reads what the stream has, up to len bytes, into dst and copies it into the file: the count,
	// 0 at the end of the stream or on an error.
	size_t take(uint8_t* dst, size_t len)
	{
		for (;;) {
			const ssize_t n = ::read(_in_fd, dst, len);
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n < 0) {
				_err = "error while reading audio file \"" + _path + "\": " + std::strerror(errno);
				return 0;
			}
			_ended_flag = (n == 0);
			write_out(dst, size_t(n));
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
				_err = "cannot keep audio file \"" + _path + "\" in a temporary file in \"" + _folder + "\": " + std::strerror(errno);
			} else {
				done += size_t(w);
			}
		}
	}

	const int _in_fd;
	const int _out_fd;
	const std::string& _path;
	const std::string& _folder;
	std::vector<uint8_t> _bytes;
	int64_t _pos = 0;  // libsndfile's place
	bool _ended_flag = false;
	bool _asked_past_flag = false;
	std::string _err;
};

uint64_t word_at(const uint8_t* b, int size, bool big_flag)
{
	uint64_t x = 0;
	for (int i = 0; i < size; ++i) {
		x |= uint64_t(b[big_flag ? size - 1 - i : i]) << (8 * i);
	}
	return x;
}

// How a container lays out the chunks of its header.
struct ChunkLayout {
	int id_len;  // 4, or Wave64's 16-byte GUIDs, told apart by their first 4 bytes
	int size_len;  // 4 or 8
	bool big_flag;
	bool size_has_head_flag;  // the size counts the chunk's own id and size (Wave64)
	uint64_t pad;  // a chunk's size is padded to a multiple of this
	const char* fmt_id;
	const char* data_id;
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

}  // namespace

namespace {

// A regular file read as a stream whose end is not known: its header's own length, without the
// file's size to guess one from.
struct UnsizedFile {
	int fd;
	int64_t pos;

	static sf_count_t get_length(void*) { return UNKNOWN_LENGTH; }

	static sf_count_t seek(sf_count_t offset, int whence, void* file)
	{
		UnsizedFile& f = *static_cast<UnsizedFile*>(file);
		int64_t to = 0;
		if (whence == SEEK_END || __builtin_add_overflow(whence == SEEK_CUR ? f.pos : 0, int64_t(offset), &to) || to < 0) {
			return -1;
		}
		f.pos = to;
		return to;
	}

	static sf_count_t read(void* dst, sf_count_t count, void* file)
	{
		UnsizedFile& f = *static_cast<UnsizedFile*>(file);
		for (;;) {
			const ssize_t n = ::pread(f.fd, dst, size_t(std::max<sf_count_t>(count, 0)), f.pos);
			if (n < 0 && errno == EINTR) {
				continue;
			}
			f.pos += std::max<ssize_t>(n, 0);
			return std::max<ssize_t>(n, 0);
		}
	}

	static sf_count_t tell(void* file) { return static_cast<UnsizedFile*>(file)->pos; }
};

}  // namespace

bool has_own_length(int fd, const std::string& path)
{
	UnsizedFile file = {fd, 0};
	if (fd < 0) {
		file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
		if (file.fd < 0) {
			return false;
		}
	}
	SF_VIRTUAL_IO io = {&UnsizedFile::get_length, &UnsizedFile::seek, &UnsizedFile::read, nullptr, &UnsizedFile::tell};
	SF_INFO info{};
	SNDFILE* f = nullptr;
	{
		const QuietStderr quiet;
		f = sf_open_virtual(&io, SFM_READ, &info, &file);
	}
	const bool known_flag = f != nullptr && info.frames != SF_COUNT_MAX;
	if (f != nullptr) {
		sf_close(f);
	}
	if (fd < 0) {
		::close(file.fd);
	}
	return known_flag;
}

LookReach reach_of_look(const std::vector<uint8_t>& b)
{
	uint64_t base = 0;
	// ID3v2 tags before the file, as libsndfile skips them: a 10-byte head and a size in 7-bit bytes.
	while (b.size() - base >= 10 && std::memcmp(b.data() + base, "ID3", 3) == 0) {
		const uint8_t* h = b.data() + base;
		base += 10 + ((uint64_t(h[6] & 0x7F) << 21) | (uint64_t(h[7] & 0x7F) << 14) | (uint64_t(h[8] & 0x7F) << 7) | uint64_t(h[9] & 0x7F));
		if (base > b.size()) {
			return LookReach_NONE;
		}
	}
	if (b.size() - base < 40) {
		return LookReach_NONE;
	}
	const uint8_t* s = b.data() + base;
	auto is = [&](int at, const char* tag) { return std::memcmp(s + at, tag, std::strlen(tag)) == 0; };
	if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE")) {
		return walk_chunks(b, base + 12, {4, 4, is(0, "RIFX"), false, 2, "fmt ", "data"});
	}
	if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) {
		return walk_chunks(b, base + 12, {4, 4, true, false, 2, "COMM", "SSND"});
	}
	if (is(0, "riff") && is(24, "wave")) {
		return walk_chunks(b, base + 40, {16, 8, false, true, 8, "fmt ", "data"});
	}
	// FLAC's stream info, CAF's description, Ogg's first page and an MPEG frame come first; what
	// follows them (pictures, tags, a packet table after the audio) may be long.
	const bool mpeg_flag = s[0] == 0xFF && (s[1] & 0xE0) == 0xE0;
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
	// libsndfile reads the header from the stream as it comes, as it reads the file: it takes
	// what the header needs (an ID3 tag, a large chunk or metadata block before the format or the
	// audio, an Ogg stream's first pages) and nothing more.
	look.pull(1);
	if (look.get_error().empty() && !look.has_ended()) {
		SF_VIRTUAL_IO io = {&Look::get_length, &Look::seek, &Look::read, nullptr, &Look::tell};
		SF_INFO info{};
		SNDFILE* f = nullptr;
		{
			const QuietStderr quiet;
			f = sf_open_virtual(&io, SFM_READ, &info, &look);
		}
		if (!look.get_error().empty()) {
			err = look.get_error();
		} else if (f != nullptr) {
			err = header_refusal(path, info, judge);
		} else if (look.has_ended()) {
			// The whole stream came: it is judged as its file is, by its real length.
		} else {
			// libsndfile refused the header. Refused without a look past the bound, it is
			// malformed whatever follows. Having looked past it, for more of the header (a large
			// picture, a long chunk after the format) or for chunks after the audio (whose size
			// may be a placeholder), the header's reach tells: one whose format and audio lie
			// within the look is refused as it is, one that needs more is read to its end and
			// judged as its file is, unless not even its format lies within the look.
			const LookReach reach = look.was_asked_past() ? reach_of_look(look.get_bytes()) : LookReach_AUDIO;
			if (reach == LookReach_AUDIO) {
				err = open_refusal(path, int64_t(look.get_bytes().size()));
			} else if (reach == LookReach_NONE) {
				err = bound_refusal(path);
			}
		}
		if (f != nullptr) {
			sf_close(f);
		}
	}
	look.drop_bytes();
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
