#include "tools/render/AudioFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// Bytes per frame of a sample format of fixed size; 0 for the others.
int64_t bytes_per_frame(int32_t format, int nbr_chn)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
	case SF_FORMAT_ULAW:
	case SF_FORMAT_ALAW:
		return nbr_chn;
	case SF_FORMAT_PCM_16:
		return 2 * nbr_chn;
	case SF_FORMAT_PCM_24:
		return 3 * nbr_chn;
	case SF_FORMAT_PCM_32:
	case SF_FORMAT_FLOAT:
		return 4 * nbr_chn;
	case SF_FORMAT_DOUBLE:
		return 8 * nbr_chn;
	default:
		return 0;
	}
}

// libsndfile sizes a file by what it holds when its header announces more, and says so only in
// its log: the frames the header announces there, or 0. The audio's size in bytes is told by the
// line of the data chunk (WAV's with what the file holds beside it; W64's counts its 24-byte head,
// CAF's its 4-byte edit count; -1 is CAF's open length), by RF64's ds64 chunk and by AU's header;
// AIFF's frame count by its COMM chunk.
int64_t frames_announced_in_log(SNDFILE* file, int32_t format, int nbr_chn)
{
	const int32_t container = format & SF_FORMAT_TYPEMASK;
	const char* tag = nullptr;  // what the line begins with, spaces aside
	int64_t head = 0;  // bytes of the size that are no audio
	switch (container) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
		tag = "data : ";
		break;
	case SF_FORMAT_W64:
		tag = "data : ";
		head = 24;
		break;
	case SF_FORMAT_CAF:
		tag = "data : ";
		head = 4;
		break;
	case SF_FORMAT_RF64:
		tag = "Data size : ";
		break;
	case SF_FORMAT_AU:
		tag = "Data Size   : ";
		break;
	case SF_FORMAT_AIFF:
		break;
	default:
		return 0;
	}
	std::vector<char> log(16384, '\0');
	sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
	const char* const comm_tag = "Frame count read from 'COMM' chunk (";
	const char* line = log.data();
	while (*line != '\0') {
		const char* end = std::strchr(line, '\n');
		const std::string l(line, end != nullptr ? size_t(end - line) : std::strlen(line));
		line = (end != nullptr) ? end + 1 : line + l.size();
		const size_t comm = l.find(comm_tag);
		if (container == SF_FORMAT_AIFF && comm != std::string::npos) {
			return std::strtoll(l.c_str() + comm + std::strlen(comm_tag), nullptr, 10);
		}
		const size_t first = l.find_first_not_of(' ');
		if (tag == nullptr || first == std::string::npos || l.compare(first, std::strlen(tag), tag) != 0) {
			continue;
		}
		const char* number = l.c_str() + first + std::strlen(tag);
		char* number_end = nullptr;
		errno = 0;
		const long long announced = std::strtoll(number, &number_end, 10);
		// WAV's line without "(should be" says the file holds what it announces.
		const bool told_flag = number_end != number && errno == 0
		                       && ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
		                           || std::strstr(number_end, "(should be") != nullptr);
		const int64_t size = bytes_per_frame(format, nbr_chn);
		return (told_flag && size > 0 && announced > head) ? (announced - head) / size : 0;
	}
	return 0;
}

// Bits of an integer PCM sample format; 0 for the others (float, companded, compressed).
int int_pcm_bits(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
		return 8;
	case SF_FORMAT_PCM_16:
		return 16;
	case SF_FORMAT_PCM_24:
		return 24;
	case SF_FORMAT_PCM_32:
		return 32;
	default:
		return 0;
	}
}

// The integer sample of x in a linear PCM file of `bits` bits, scaled to 32 bits as libsndfile
// takes integers (it drops the low bits, so every container and depth holds the same numbers):
// x times 2^(bits - 1), rounded to nearest with halves away from zero, clipped to the depth's
// range (1.0 and beyond to its top, -1.0 and beyond to its bottom), NaN as 0. A silent render's
// faint noise is written as zeros. nbr_clipped counts the samples the range changed: 1.0 among
// them, whose integer is one step beyond the top; -1.0 is the bottom itself.
int32_t int_sample(float x, int bits, int64_t& nbr_clipped)
{
	const double full = std::ldexp(1.0, bits - 1);
	const double v = std::isnan(x) ? 0.0 : std::round(double(x) * full);
	const double clipped = std::min(std::max(v, -full), full - 1.0);
	nbr_clipped += (clipped != v) ? 1 : 0;
	return int32_t(int64_t(clipped) * (int64_t(1) << (32 - bits)));
}

bool format_holds(int32_t format, int32_t sample_rate, int nbr_chn)
{
	SF_INFO info{};
	info.samplerate = sample_rate;
	info.channels = nbr_chn;
	info.format = format;
	return sf_format_check(&info) != 0;
}

// Why a file of this header is refused: by the reader's rules, then by the caller's. Empty
// when it is taken.
std::string header_refusal(const std::string& path, const SF_INFO& info, const HeaderJudge& judge)
{
	if (info.channels < 1 || info.channels > 2) {
		return "audio file \"" + path + "\" has " + std::to_string(info.channels)
		       + " channels; only mono and stereo are supported";
	}
	if (info.samplerate <= 0) {
		return "audio file \"" + path + "\" has no valid sample rate";
	}
	AudioHeader header;
	header._sample_rate = info.samplerate;
	header._format = info.format;
	header._nbr_chn = info.channels;
	return judge ? judge(header) : std::string();
}

// A stream's first bytes, kept in the file it is read into, as libsndfile reads a file (through
// sf_open_virtual): what lies beyond them reads as the end of the file.
struct Look {
	int fd = -1;
	int64_t size = 0;
	int64_t pos = 0;  // libsndfile's place in it
	int64_t patch_at = -1;  // 8 bytes read as `patch` in place of the stream's, or -1
	uint8_t patch[8] = {};

	// The len bytes at `at` into dst; false when they do not all lie within the look.
	bool get(int64_t at, void* dst, size_t len) const
	{
		if (at < 0 || at > size || int64_t(len) > size - at) {
			return false;
		}
		uint8_t* out = static_cast<uint8_t*>(dst);
		for (size_t done = 0; done < len;) {
			const ssize_t n = ::pread(fd, out + done, len - done, at + int64_t(done));
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n <= 0) {
				return false;
			}
			done += size_t(n);
		}
		for (int i = 0; i < 8; ++i) {
			if (patch_at >= 0 && patch_at + i >= at && patch_at + i < at + int64_t(len)) {
				out[patch_at + i - at] = patch[i];
			}
		}
		return true;
	}
};

sf_count_t look_length(void* look)
{
	return static_cast<Look*>(look)->size;
}

sf_count_t look_seek(sf_count_t offset, int whence, void* look)
{
	Look& l = *static_cast<Look*>(look);
	const int64_t from = (whence == SEEK_CUR) ? l.pos : (whence == SEEK_END) ? l.size
	                                                                         : 0;
	int64_t to = 0;
	if (__builtin_add_overflow(from, int64_t(offset), &to) || to < 0) {
		return -1;
	}
	l.pos = to;
	return to;
}

sf_count_t look_read(void* dst, sf_count_t count, void* look)
{
	Look& l = *static_cast<Look*>(look);
	if (count <= 0 || l.pos >= l.size) {
		return 0;
	}
	const int64_t n = std::min<int64_t>(count, l.size - l.pos);
	if (!l.get(l.pos, dst, size_t(n))) {
		return 0;
	}
	l.pos += n;
	return n;
}

sf_count_t look_tell(void* look)
{
	return static_cast<Look*>(look)->pos;
}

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
	int id_len;  // 4, or W64's 16-byte GUIDs, told apart by their first 4 bytes
	int size_len;  // 4 or 8
	bool big_flag;
	bool size_has_head_flag;  // the size counts the chunk's own id and size (W64)
	int pad;  // a chunk's size is padded to a multiple of this
	const char* fmt_id;
	const char* data_id;
	int data_head;  // bytes of the data chunk before its audio (AIFF's offset and block size)
	bool caf_flag;
};

// Walks the chunks from pos: true when the format chunk, and every chunk before the audio, lie
// within the look. A CAF file's data size is at data_size_at; a CAF file of packets of varying
// size needs its packet table before its audio too.
bool chunks_within(const Look& look, int64_t pos, const ChunkLayout& l, int64_t& data_size_at)
{
	const int head = l.id_len + l.size_len;
	bool fmt_flag = false;
	bool table_needed_flag = false;
	bool table_flag = false;
	uint8_t h[24];
	for (;;) {
		if (!look.get(pos, h, size_t(head))) {
			return false;
		}
		uint64_t size = word_at(h + l.id_len, l.size_len, l.big_flag);
		const int64_t body = pos + head;
		if (std::memcmp(h, l.data_id, 4) == 0) {
			if (!fmt_flag || (table_needed_flag && !table_flag)) {
				return false;  // the format follows the audio
			}
			data_size_at = l.caf_flag ? pos + l.id_len : -1;
			return body <= look.size - l.data_head;
		}
		if (l.size_has_head_flag) {
			if (size < uint64_t(head)) {
				return true;  // no size to walk by: libsndfile stops here too
			}
			size -= uint64_t(head);
		}
		if (l.caf_flag && size > uint64_t(INT64_MAX)) {
			return true;  // a negative size: as above
		}
		if (size > uint64_t(look.size - body)) {
			return false;
		}
		if (std::memcmp(h, l.fmt_id, 4) == 0) {
			fmt_flag = true;
			// CAF's description: rate (8 bytes), format, flags, bytes per packet (0: varying).
			uint8_t bytes_per_packet[4];
			table_needed_flag = l.caf_flag && look.get(body + 16, bytes_per_packet, 4)
			                    && word_at(bytes_per_packet, 4, true) == 0;
		}
		table_flag = table_flag || (l.caf_flag && std::memcmp(h, "pakt", 4) == 0);
		pos = body + int64_t(size) + int64_t((uint64_t(l.pad) - size % uint64_t(l.pad)) % uint64_t(l.pad));
	}
}

// True when the look holds all of the header libsndfile judges in a stream of this container,
// up to where its audio begins: WAV, RF64 and W64 files, AIFF and CAF files, whose format may
// follow other chunks, FLAC metadata and the header packets of Ogg. Other containers hold their
// format at a fixed place at the start. A CAF file's data size is at data_size_at, else it is -1.
bool look_holds_header(const Look& look, int64_t& data_size_at)
{
	data_size_at = -1;
	int64_t base = 0;
	uint8_t b[40];
	// ID3v2 tags before the file, skipped as libsndfile skips them.
	while (look.get(base, b, 10) && std::memcmp(b, "ID3", 3) == 0) {
		const int64_t len = 10 + ((int64_t(b[6] & 0x7F) << 21) | (int64_t(b[7] & 0x7F) << 14) | (int64_t(b[8] & 0x7F) << 7) | int64_t(b[9] & 0x7F));
		if (len >= look.size - base) {
			return false;
		}
		base += len;
	}
	if (!look.get(base, b, sizeof(b))) {
		return false;
	}
	auto is = [&](int at, const char* tag) { return std::memcmp(b + at, tag, std::strlen(tag)) == 0; };
	if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE")) {
		const ChunkLayout riff = {4, 4, is(0, "RIFX"), false, 2, "fmt ", "data", 0, false};
		return chunks_within(look, base + 12, riff, data_size_at);
	}
	if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) {
		const ChunkLayout aiff = {4, 4, true, false, 2, "COMM", "SSND", 8, false};
		return chunks_within(look, base + 12, aiff, data_size_at);
	}
	if (is(0, "riff") && is(24, "wave")) {
		const ChunkLayout w64 = {16, 8, false, true, 8, "fmt ", "data", 0, false};
		return chunks_within(look, base + 40, w64, data_size_at);
	}
	if (is(0, "caff")) {
		const ChunkLayout caf = {4, 8, true, false, 1, "desc", "data", 4, true};
		return chunks_within(look, base + 8, caf, data_size_at);
	}
	if (is(0, "fLaC")) {
		// Metadata blocks: a last-block flag, a type and a 24-bit size.
		for (int64_t pos = base + 4;;) {
			if (!look.get(pos, b, 4)) {
				return false;
			}
			const int64_t size = int64_t(word_at(b + 1, 3, true));
			pos += 4 + size;
			if ((b[0] & 0x80) != 0) {
				return pos < look.size;
			}
		}
	}
	if (is(0, "OggS")) {
		// Pages of the first stream up to the end of its header packets: Vorbis has three, Opus
		// two, what libsndfile does not read one.
		const int64_t first_body = base + 27 + b[26];
		const bool vorbis_flag = look.get(first_body, b, 8) && std::memcmp(b, "\x01vorbis", 7) == 0;
		const bool opus_flag = look.get(first_body, b, 8) && std::memcmp(b, "OpusHead", 8) == 0;
		const int needed = vorbis_flag ? 3 : opus_flag ? 2
		                                               : 1;
		int packets = 0;
		uint64_t serial = 0;
		for (int64_t pos = base;;) {
			uint8_t page[27];
			uint8_t lacing[255];
			if (!look.get(pos, page, sizeof(page)) || !look.get(pos + 27, lacing, page[26])) {
				return false;
			}
			if (std::memcmp(page, "OggS", 4) != 0) {
				return true;  // no page here: libsndfile judges what it found
			}
			int64_t body_len = 0;
			for (int i = 0; i < page[26]; ++i) {
				body_len += lacing[i];
			}
			const int64_t body = pos + 27 + page[26];
			if (body_len > look.size - body) {
				return false;
			}
			if (pos == base) {
				serial = word_at(page + 14, 4, false);
			}
			for (int i = 0; i < page[26] && word_at(page + 14, 4, false) == serial; ++i) {
				packets += (lacing[i] < 255) ? 1 : 0;
				if (packets >= needed) {
					return true;
				}
			}
			pos = body + body_len;
		}
	}
	return true;
}

// Judges a stream's header by its first `size` bytes, kept in fd, as libsndfile and the reader's
// rules judge a file. Returns false when the header runs past them, else true with the refusal in
// err, or err empty when the header is taken.
bool judge_look(int fd, int64_t size, const std::string& path, const HeaderJudge& judge, std::string& err)
{
	Look look;
	look.fd = fd;
	look.size = size;
	int64_t data_size_at = -1;
	// A header cut short is not handed to libsndfile: it tells nothing a larger look would not,
	// and a failed open of a cut Ogg Vorbis header loses memory in libvorbis.
	if (!look_holds_header(look, data_size_at)) {
		return false;
	}
	if (data_size_at >= 0) {
		// libsndfile takes a CAF file whose audio is announced longer than the file for a
		// malformed one: its audio is given as the look holds it.
		const uint64_t held = uint64_t(size - data_size_at - 8);
		for (int i = 0; i < 8; ++i) {
			look.patch[i] = uint8_t(held >> (8 * (7 - i)));
		}
		look.patch_at = data_size_at;
	}
	SF_VIRTUAL_IO io = {look_length, look_seek, look_read, nullptr, look_tell};
	SF_INFO info{};
	SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &look);
	if (f != nullptr) {
		sf_close(f);
		err = header_refusal(path, info, judge);
		return true;
	}
	err = "cannot read audio file \"" + path + "\": " + sf_strerror(nullptr);
	return true;
}

// The most of a stream read before its header is judged: a FLAC picture may take 16 MiB.
constexpr int64_t MAX_LOOK = int64_t(16) << 20;

// Copies a stream that cannot seek (a pipe, a socket) into a file of its own that has no name,
// in $TMPDIR (else /tmp), and gives it back at its start: some decoders (FLAC's) must move about
// in the file they read. Only the disk bounds it, and nothing is left behind however the run ends.
// Returns the descriptor, or -1 with a message in err.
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
	std::vector<char> buf(size_t(1) << 16);
	int64_t total = 0;
	// Bytes that are no audio file, or a header that is refused, are told once the first bytes
	// are in, rather than after an endless stream has filled the disk. A header that runs past
	// them is looked at again in twice as many, up to a bound.
	int64_t look_size = int64_t(buf.size());  // 0 once the header is taken
	for (;;) {
		if (look_size > 0 && total >= look_size) {
			if (judge_look(fd, total, path, judge, err)) {
				if (!err.empty()) {
					break;
				}
				look_size = 0;
			} else if (total >= MAX_LOOK) {
				err = "cannot read audio file \"" + path + "\": its header does not end within its first "
				      + std::to_string(MAX_LOOK) + " bytes, as a stream's must";
				break;
			} else {
				look_size = std::min(2 * look_size, MAX_LOOK);
			}
		}
		const ssize_t n = ::read(in_fd, buf.data(), buf.size());
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0) {
			err = "error while reading audio file \"" + path + "\": " + std::strerror(errno);
			break;
		}
		if (n == 0) {
			break;
		}
		for (ssize_t done = 0; done < n;) {
			const ssize_t w = ::write(fd, buf.data() + done, size_t(n - done));
			if (w < 0 && errno == EINTR) {
				continue;
			}
			if (w < 0) {
				err = "cannot keep audio file \"" + path + "\" in a temporary file in \"" + folder
				      + "\": " + std::strerror(errno);
				break;
			}
			done += w;
			total += w;
		}
		if (!err.empty()) {
			break;
		}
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

}  // namespace

// AudioReader

AudioReader::~AudioReader()
{
	close();
}

std::string AudioReader::open(const std::string& path, const HeaderJudge& judge)
{
	close();
	_path = path;
	SF_INFO info{};
	// "-" is standard input. A pipe, a named one too, is read into a file first: WAV and AIFF
	// could be read on the way, but a FLAC decoder loses its place in a stream it cannot seek.
	struct stat st;
	const bool stdin_flag = (path == "-");
	const bool stream_flag = (stdin_flag ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st)) == 0
	                         && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
	if (stream_flag) {
		const int in_fd = stdin_flag ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (in_fd < 0) {
			return "cannot read audio file \"" + path + "\": " + std::strerror(errno);
		}
		std::string err;
		const int fd = spool_stream(in_fd, path, judge, err);
		if (!stdin_flag) {
			::close(in_fd);
		}
		if (fd < 0) {
			return err;
		}
		_spool_fd = fd;
		_file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
	} else {
		_file = sf_open(path.c_str(), SFM_READ, &info);
	}
	if (_file == nullptr) {
		const std::string msg = sf_strerror(nullptr);
		close();
		return "cannot read audio file \"" + path + "\": " + msg;
	}
	const std::string refusal = header_refusal(path, info, judge);
	if (!refusal.empty()) {
		close();
		return refusal;
	}
	_sample_rate = info.samplerate;
	_format = info.format;
	_nbr_chn = info.channels;
	_nbr_frames = std::max<int64_t>(0, info.frames);
	// libsndfile's word for a length the header does not give.
	_length_known_flag = (info.frames != SF_COUNT_MAX);
	_nbr_frames = std::max(_nbr_frames, frames_announced_in_log(_file, info.format, info.channels));
	return std::string();
}

int64_t AudioReader::read(float* const* chn, int64_t n, std::string& err)
{
	if (_file == nullptr || n <= 0) {
		return 0;
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t done = 0;
	bool short_read = false;
	while (done < n) {
		if (_pos >= _held) {
			if (short_read) {
				break;  // the file ends here
			}
			// Whole chunks rather than host blocks: far fewer reads of the file.
			const int64_t want = std::max<int64_t>(n - done, CHUNK_FRAMES);
			const size_t need = size_t(want) * nbr_chn;
			if (_inter.size() < need) {
				_inter.resize(need);
			}
			_pos = 0;
			_held = 0;
			const sf_count_t got = sf_readf_float(_file, _inter.data(), want);
			if (got <= 0) {
				const int e = sf_error(_file);
				// A FLAC file cut inside a frame leaves its decoder without the rest of the
				// frame ("lost sync"): the audio ends with the last whole frame, as a WAV or
				// AIFF file ends with its last whole sample, and the short file is reported.
				const bool flac_flag = (_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
				if (e != SF_ERR_NO_ERROR && done == 0 && !flac_flag) {
					err = "error while reading \"" + _path + "\": " + sf_error_number(e);
					return -1;
				}
				break;
			}
			_held = int64_t(got);
			short_read = got < want;
		}
		const int64_t take = std::min(n - done, _held - _pos);
		const float* src = _inter.data() + size_t(_pos) * nbr_chn;
		for (size_t c = 0; c < nbr_chn; ++c) {
			float* dst = chn[c] + done;
			for (int64_t i = 0; i < take; ++i) {
				dst[i] = src[size_t(i) * nbr_chn + c];
			}
		}
		_pos += take;
		done += take;
	}
	return done;
}

void AudioReader::close()
{
	_held = 0;
	_pos = 0;
	if (_file != nullptr) {
		sf_close(_file);
		_file = nullptr;
	}
	if (_spool_fd >= 0) {
		::close(_spool_fd);
		_spool_fd = -1;
	}
}

// AudioWriter

AudioWriter::~AudioWriter()
{
	discard();
}

std::string AudioWriter::open(const std::string& path, int32_t format, int32_t sample_rate, int nbr_chn)
{
	discard();
	_path = path;
	if (!format_holds(format, sample_rate, nbr_chn)) {
		return "the output format cannot hold this audio";
	}
	const std::string err = create(path);
	return err.empty() ? start(format, sample_rate, nbr_chn) : err;
}

std::string AudioWriter::create(const std::string& path)
{
	discard();
	_path = path;
	return _tmp.create(path, "output file");
}

std::string AudioWriter::start(int32_t format, int32_t sample_rate, int nbr_chn)
{
	if (!format_holds(format, sample_rate, nbr_chn)) {
		_tmp.discard();
		return "the output format cannot hold this audio";
	}
	SF_INFO info{};
	info.samplerate = sample_rate;
	info.channels = nbr_chn;
	info.format = format;
	// The descriptor stays the temporary file's: its commit() makes the bytes durable first.
	_file = sf_open_fd(_tmp.get_fd(), SFM_WRITE, &info, SF_FALSE);
	if (_file == nullptr) {
		_tmp.discard();
		return "cannot write audio file \"" + _path + "\": " + sf_strerror(nullptr);
	}
	// Integer formats clip rather than wrap what lies beyond full scale. Linear PCM is
	// converted here (see int_sample): libsndfile's clipping conversion rounds down, its
	// FLAC encoder to nearest.
	sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	_int_bits = int_pcm_bits(format);
	_nbr_chn = nbr_chn;
	_format = format;
	_wrote_flag = false;
	_unsent = 0;
	_nbr_samples = 0;
	_nbr_clipped = 0;
	return std::string();
}

std::string AudioWriter::write(const float* const* chn, int64_t n)
{
	if (_file == nullptr) {
		return "error while writing \"" + _path + "\"";
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	const size_t need = size_t(_held + n) * nbr_chn;
	if (_inter.size() < need) {
		_inter.resize(std::max(need, size_t(CHUNK_FRAMES) * nbr_chn));
	}
	float* dst = _inter.data() + size_t(_held) * nbr_chn;
	for (int64_t i = 0; i < n; ++i) {
		for (size_t c = 0; c < nbr_chn; ++c) {
			dst[size_t(i) * nbr_chn + c] = chn[c][i];
		}
	}
	_held += n;
	// Whole chunks rather than host blocks: far fewer writes to the file.
	return (_held >= CHUNK_FRAMES) ? flush() : std::string();
}

std::string AudioWriter::flush()
{
	bool written = true;
	if (_held > 0 && _int_bits > 0) {
		const size_t count = size_t(_held) * size_t(_nbr_chn);
		if (_ints.size() < count) {
			_ints.resize(std::max(count, size_t(CHUNK_FRAMES) * size_t(_nbr_chn)));
		}
		for (size_t i = 0; i < count; ++i) {
			_ints[i] = int_sample(_inter[i], _int_bits, _nbr_clipped);
		}
		written = sf_writef_int(_file, _ints.data(), _held) == _held;
	} else if (_held > 0) {
		written = sf_writef_float(_file, _inter.data(), _held) == _held;
	}
	if (!written) {
		const std::string msg = sf_strerror(_file);
		discard();
		return "error while writing \"" + _path + "\": " + msg;
	}
	_wrote_flag = _wrote_flag || _held > 0;
	_nbr_samples += _held * _nbr_chn;
	_unsent += _held;
	_held = 0;
	// The disk writes while the render goes on, rather than all at the end.
	if (_unsent >= WRITEBACK_FRAMES) {
		_tmp.start_writeback();
		_unsent = 0;
	}
	return std::string();
}

std::string AudioWriter::finish()
{
	if (_file == nullptr) {
		return "error while writing \"" + _path + "\"";
	}
	const std::string flush_err = flush();
	if (!flush_err.empty()) {
		return flush_err;
	}
	// The FLAC encoder writes its header with the first frames: without any, the file would stay
	// empty, which no reader takes. An empty stream is still a valid file.
	if (!_wrote_flag && (_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
		sf_command(_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
	}
	const int err = sf_close(_file);
	_file = nullptr;
	if (err != 0) {
		discard();
		return "error while writing \"" + _path + "\": " + sf_error_number(err);
	}
	return _tmp.prepare();
}

std::string AudioWriter::commit()
{
	if (_file != nullptr) {
		const std::string err = finish();
		if (!err.empty()) {
			return err;
		}
	}
	return _tmp.commit();
}

void AudioWriter::discard()
{
	_held = 0;
	if (_file != nullptr) {
		sf_close(_file);
		_file = nullptr;
	}
	_tmp.discard();
}

std::string clipping_warning(const AudioWriter& writer)
{
	const int64_t n = writer.get_nbr_clipped();
	if (n == 0) {
		return std::string();
	}
	return "the output file \"" + writer.get_target() + "\" is clipped: " + std::to_string(n) + " of its "
	       + std::to_string(writer.get_nbr_samples()) + " samples reached full scale and "
	       + (n == 1 ? "was" : "were") + " cut there; lower Master Vol or the input's level";
}

// Whole files

std::string read_audio_file(AudioData& data, const std::string& path)
{
	AudioReader reader;
	std::string err = reader.open(path);
	if (!err.empty()) {
		return err;
	}
	const int nbr_chn = reader.get_nbr_chn();
	data._sample_rate = reader.get_sample_rate();
	data._format = reader.get_format();
	data._chn.assign(size_t(nbr_chn), std::vector<float>());
	const int64_t block = 4096;
	std::vector<float> buf[2] = {std::vector<float>(block), std::vector<float>(block)};
	float* ptr[2] = {buf[0].data(), buf[1].data()};
	for (;;) {
		const int64_t got = reader.read(ptr, block, err);
		if (got < 0) {
			return err;
		}
		if (got == 0) {
			break;
		}
		for (int c = 0; c < nbr_chn; ++c) {
			data._chn[size_t(c)].insert(data._chn[size_t(c)].end(), buf[c].begin(), buf[c].begin() + got);
		}
	}
	return std::string();
}

int32_t format_from_name(const std::string& name, int32_t source_format)
{
	int32_t sub = source_format & SF_FORMAT_SUBMASK;
	if (name == "wav") {
		if (sub == 0 || sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS) {
			sub = SF_FORMAT_PCM_24;
		}
		// WAV's 8-bit samples are unsigned.
		return SF_FORMAT_WAV | (sub == SF_FORMAT_PCM_S8 ? SF_FORMAT_PCM_U8 : sub);
	}
	if (name == "aiff") {
		if (sub == 0 || sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_AIFF | sub;
	}
	if (name == "flac") {
		// FLAC's 8-bit samples are signed.
		if (sub == SF_FORMAT_PCM_U8) {
			sub = SF_FORMAT_PCM_S8;
		}
		if (sub != SF_FORMAT_PCM_16 && sub != SF_FORMAT_PCM_24 && sub != SF_FORMAT_PCM_S8) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_FLAC | sub;
	}
	return 0;
}

std::string format_name_of_word(const std::string& word)
{
	std::string w = word;
	for (char& c : w) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	if (w == "wav") {
		return "wav";
	}
	if (w == "aif" || w == "aiff") {
		return "aiff";
	}
	if (w == "flac") {
		return "flac";
	}
	return std::string();
}

std::string format_name_of_path(const std::string& path)
{
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
		return std::string();
	}
	return format_name_of_word(path.substr(dot + 1));
}

namespace {

// Audio formats a name may ask for that are not written by name: libsndfile's container and
// encoding when it has them (written from an input of that format, which a name of no format
// of its own keeps), else 0 (never written).
struct OtherFormat {
	const char* ext;
	const char* label;  // with its article
	int32_t container;
	int32_t encoding;  // 0: any
};

const OtherFormat other_format_arr[] = {
	{"mp3", "an MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
	{"mp2", "an MP2", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_II},
	{"ogg", "an Ogg", SF_FORMAT_OGG, 0},
	{"oga", "an Ogg", SF_FORMAT_OGG, 0},
	{"opus", "an Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
	{"au", "an AU", SF_FORMAT_AU, 0},
	{"snd", "an AU", SF_FORMAT_AU, 0},
	{"caf", "a CAF", SF_FORMAT_CAF, 0},
	{"w64", "a Wave64", SF_FORMAT_W64, 0},
	{"rf64", "an RF64", SF_FORMAT_RF64, 0},
	{"aifc", "an AIFF-C", SF_FORMAT_AIFF, 0},
	{"m4a", "an M4A", 0, 0},
	{"m4b", "an M4B", 0, 0},
	{"mp4", "an MP4", 0, 0},
	{"aac", "an AAC", 0, 0},
	{"alac", "an ALAC", 0, 0},
	{"wma", "a WMA", 0, 0},
	{"ape", "an APE", 0, 0},
	{"wv", "a WavPack", 0, 0},
	{"tta", "a TTA", 0, 0},
	{"mka", "a Matroska", 0, 0},
	{"webm", "a WebM", 0, 0},
	{"amr", "an AMR", 0, 0},
	{"ac3", "an AC-3", 0, 0},
	{"dts", "a DTS", 0, 0},
	{"spx", "a Speex", 0, 0},
};

const OtherFormat* other_format_of_path(const std::string& path)
{
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
		return nullptr;
	}
	std::string ext = path.substr(dot + 1);
	for (char& c : ext) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	for (const OtherFormat& f : other_format_arr) {
		if (ext == f.ext) {
			return &f;
		}
	}
	return nullptr;
}

}  // namespace

std::string other_audio_format_of_path(const std::string& path)
{
	const OtherFormat* f = other_format_of_path(path);
	return (f != nullptr) ? f->label : "";
}

namespace {

std::string refusal_text(const std::string& path, const OtherFormat& f)
{
	return "the output \"" + path + "\" is named as " + f.label + " file, which is "
	       + (f.container != 0 ? std::string("written only from ") + f.label + " input" : std::string("not written"))
	       + ": the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
}

}  // namespace

std::string output_name_refusal(const std::string& path)
{
	const OtherFormat* f = other_format_of_path(path);
	return (f != nullptr && f->container == 0) ? refusal_text(path, *f) : std::string();
}

std::string output_name_refusal(const std::string& path, int32_t source_format)
{
	const OtherFormat* f = other_format_of_path(path);
	if (f == nullptr) {
		return std::string();
	}
	const bool same = f->container != 0 && (source_format & SF_FORMAT_TYPEMASK) == f->container
	                  && (f->encoding == 0 || (source_format & SF_FORMAT_SUBMASK) == f->encoding);
	return same ? std::string() : refusal_text(path, *f);
}

int32_t format_for_output(const std::string& path, const std::string& fmt_name, int32_t source_format)
{
	if (!fmt_name.empty()) {
		return format_from_name(fmt_name, source_format);
	}
	const std::string by_name = format_name_of_path(path);
	if (by_name.empty()) {
		return source_format;
	}
	const int32_t format = format_from_name(by_name, source_format);
	return ((format & SF_FORMAT_TYPEMASK) == (source_format & SF_FORMAT_TYPEMASK)) ? source_format : format;
}

std::string format_label(int32_t format)
{
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
		return "WAV";
	case SF_FORMAT_AIFF:
		return "AIFF";
	case SF_FORMAT_FLAC:
		return "FLAC";
	default:
		break;
	}
	SF_FORMAT_INFO info{};
	info.format = format & SF_FORMAT_TYPEMASK;
	if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, int(sizeof(info))) == 0 && info.name != nullptr) {
		return info.name;
	}
	return "audio";
}

std::string write_audio_file(const AudioData& data, int32_t format, const std::string& path)
{
	AudioWriter writer;
	const int nbr_chn = int(data._chn.size());
	std::string err = writer.open(path, format, data._sample_rate, nbr_chn);
	if (!err.empty()) {
		return err;
	}
	const int64_t frames = data.get_nbr_frames();
	const int64_t block = 4096;
	std::vector<const float*> ptr(static_cast<size_t>(nbr_chn), nullptr);
	for (int64_t pos = 0; pos < frames; pos += block) {
		for (int c = 0; c < nbr_chn; ++c) {
			ptr[size_t(c)] = data._chn[size_t(c)].data() + pos;
		}
		err = writer.write(ptr.data(), std::min(block, frames - pos));
		if (!err.empty()) {
			return err;
		}
	}
	return writer.commit();
}

bool is_same_file(const std::string& a, const std::string& b)
{
	struct stat sa;
	struct stat sb;
	if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) {
		return false;
	}
	return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace render
