// Inputs past what a 32-bit size in their header tells, as sparse files that take no disk: streams
// whose writer put a placeholder in the size (sox's and ffmpeg's WAV, sox's AIFF-C) and whose audio
// runs on past it, an AU file whose audio ends past 2 GiB, and ADPCM audio of more than 2^32
// frames. Every frame is read, from the file's name and from the file on standard input, or what
// cannot be read is said.
#include "tools/render/AudioReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace long_input {

typedef std::vector<uint8_t> Bytes;

Bytes word(uint64_t x, int size, bool big_flag)
{
	Bytes b(size_t(size), 0);
	for (int i = 0; i < size; ++i) {
		b[size_t(big_flag ? size - 1 - i : i)] = uint8_t(x >> (8 * i));
	}
	return b;
}

Bytes le(uint64_t x, int size)
{
	return word(x, size, false);
}

Bytes be(uint64_t x, int size)
{
	return word(x, size, true);
}

Bytes text(const std::string& s)
{
	return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts)
{
	Bytes b;
	for (const Bytes& p : parts) {
		b.insert(b.end(), p.begin(), p.end());
	}
	return b;
}

constexpr uint64_t MIB = uint64_t(1) << 20;
constexpr uint64_t GIB = uint64_t(1) << 30;

// What the audio of each file is: 64-bit float stereo at 96 kHz, 16 bytes a frame.
constexpr int RATE = 96000;
constexpr uint64_t FRAME_BYTES = 16;

// sox -n -r 96000 -c 2 -b 64 -e floating-point -t wav -: a format chunk of 18 bytes, a fact chunk
// and a data size of 0x7FFFF000, the RIFF size counting them.
Bytes sox_wav_header()
{
	const uint64_t data = 0x7FFFF000;
	return cat({text("RIFF"), le(data + 50, 4), text("WAVE"), text("fmt "), le(18, 4), le(3, 2), le(2, 2), le(RATE, 4),
	            le(RATE * FRAME_BYTES, 4), le(FRAME_BYTES, 2), le(64, 2), le(0, 2), text("fact"), le(4, 4),
	            le(data / FRAME_BYTES, 4), text("data"), le(data, 4)});
}

// ffmpeg -c:a pcm_f64le -f wav -: WAVEFORMATEXTENSIBLE, the encoder's name in a LIST chunk, the
// RIFF and data sizes 0xFFFFFFFF.
Bytes ffmpeg_wav_header()
{
	const Bytes float_guid = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
	const Bytes info = cat({text("INFO"), text("ISFT"), le(14, 4), text("Lavf59.27.100"), {0}});
	return cat({text("RIFF"), le(0xFFFFFFFF, 4), text("WAVE"), text("fmt "), le(40, 4), le(0xFFFE, 2), le(2, 2), le(RATE, 4),
	            le(RATE * FRAME_BYTES, 4), le(FRAME_BYTES, 2), le(64, 2), le(22, 2), le(64, 2), le(3, 4), float_guid,
	            text("LIST"), le(info.size(), 4), info, text("data"), le(0xFFFFFFFF, 4)});
}

// sox -n -r 96000 -c 2 -b 64 -e floating-point -t aifc -: FVER, COMM of 'fl64' with its name,
// an SSND size of 0x7F000008 (its offset and block size, then 0x7F000000 bytes of audio), the
// frames and the FORM size counting them.
Bytes sox_aifc_header()
{
	const uint64_t audio = 0x7F000000;
	const Bytes name = cat({{21}, text("64-bit floating point")});
	// 96000 as an 80-bit extended float.
	const Bytes rate = {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
	return cat({text("FORM"), be(audio + 0x54, 4), text("AIFC"), text("FVER"), be(4, 4), be(0xA2805140, 4), text("COMM"),
	            be(44, 4), be(2, 2), be(audio / FRAME_BYTES, 4), be(64, 2), rate, text("fl64"), name, text("SSND"),
	            be(audio + 8, 4), be(0, 4), be(0, 4)});
}

// An AU file of doubles whose true size reaches past 2 GiB.
Bytes au_header(uint64_t audio)
{
	return cat({text(".snd"), be(24, 4), be(audio, 4), be(7, 4), be(RATE, 4), be(2, 4)});
}

struct Case {
	const char* what;
	Bytes header;
	uint64_t audio;  // the audio's bytes after the header
	uint64_t placeholder;  // the audio's bytes the header's size tells
	bool big_flag;  // of big-endian samples
	uint64_t after;  // bytes of no audio after the audio that the header's sizes leave out
};

void PrintTo(const Case& c, std::ostream* os)
{
	*os << c.what;
}

const Case case_arr[] = {
	{"SoxWav", sox_wav_header(), 0x7FFFF000 + MIB, 0x7FFFF000, false, 0},
	// libsndfile reads ffmpeg's WAV to its end up to 4 GiB.
	{"FfmpegWav", ffmpeg_wav_header(), 4 * GIB + MIB, 0xFFFFFFF0, false, 0},
	{"SoxAifc", sox_aifc_header(), 0x7F000000 + MIB, 0x7F000000, true, 0},
	// Bytes after the size the header tells are none of the audio.
	{"AuPast2GiB", au_header(2 * GIB + MIB), 2 * GIB + MIB, 2 * GIB + MIB, true, 4096},
};

// The frames marked in every file (the rest is silence): the first, the last the header's size
// holds, the first past it, and the last.
struct Mark {
	uint64_t frame;
	double left;
	double right;
};

std::vector<Mark> marks_of(const Case& c)
{
	const uint64_t last = c.audio / FRAME_BYTES - 1;
	std::vector<Mark> m = {{0, 0.25, -0.5}, {last, 0.5, -0.25}};
	if (c.placeholder < c.audio) {
		m.insert(m.begin() + 1, {{c.placeholder / FRAME_BYTES - 1, 0.125, 0.75}, {c.placeholder / FRAME_BYTES, -0.75, 0.375}});
	}
	return m;
}

Bytes frame_bytes(const Mark& m, bool big_flag)
{
	uint64_t l = 0;
	uint64_t r = 0;
	std::memcpy(&l, &m.left, 8);
	std::memcpy(&r, &m.right, 8);
	return cat({word(l, 8, big_flag), word(r, 8, big_flag)});
}

bool put(int fd, const Bytes& b, uint64_t at)
{
	return ::pwrite(fd, b.data(), b.size(), off_t(at)) == ssize_t(b.size());
}

// Writes the file sparse: its header, the marked frames, and holes of silence between.
bool write_sparse(const std::string& path, const Case& c)
{
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	bool ok_flag = fd >= 0 && put(fd, c.header, 0);
	for (const Mark& m : marks_of(c)) {
		ok_flag = ok_flag && put(fd, frame_bytes(m, c.big_flag), c.header.size() + m.frame * FRAME_BYTES);
	}
	if (c.after > 0) {
		ok_flag = ok_flag && put(fd, Bytes(size_t(c.after), 0x7F), c.header.size() + c.audio);
	}
	ok_flag = ok_flag && ::ftruncate(fd, off_t(c.header.size() + c.audio + c.after)) == 0;
	if (fd >= 0) {
		::close(fd);
	}
	return ok_flag;
}

// Reads the reader to its end: the frames read, and every frame that is not silence.
struct Read {
	int64_t frames = 0;
	std::vector<Mark> marks;
	std::string err;
};

Read read_all(render::AudioReader& reader)
{
	const int64_t block = 1 << 16;
	std::vector<float> buf[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
	float* chn[2] = {buf[0].data(), buf[1].data()};
	const std::vector<float> zeros(size_t(block), 0.0f);
	Read r;
	for (;;) {
		const int64_t n = reader.read(chn, block, r.err);
		if (n <= 0) {
			break;
		}
		// Gigabytes of zeros: a block of zero bytes alone is passed over at once (a test built
		// without optimising would take minutes sample by sample).
		const size_t bytes = size_t(n) * sizeof(float);
		if (std::memcmp(buf[0].data(), zeros.data(), bytes) != 0 || std::memcmp(buf[1].data(), zeros.data(), bytes) != 0) {
			for (int64_t i = 0; i < n; ++i) {
				if (buf[0][size_t(i)] != 0.0f || buf[1][size_t(i)] != 0.0f) {
					r.marks.push_back({uint64_t(r.frames + i), buf[0][size_t(i)], buf[1][size_t(i)]});
				}
			}
		}
		r.frames += n;
	}
	return r;
}

bool operator==(const Mark& a, const Mark& b)
{
	return a.frame == b.frame && a.left == b.left && a.right == b.right;
}

std::ostream& operator<<(std::ostream& os, const Mark& m)
{
	return os << "frame " << m.frame << ": " << m.left << ", " << m.right;
}

// Standard input on a descriptor for the length of a test, and back.
class StdinOn {
public:
	explicit StdinOn(int fd)
	: _saved(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0))
	{
		_ok_flag = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
	}
	~StdinOn()
	{
		if (_saved >= 0) {
			::dup2(_saved, STDIN_FILENO);
			::close(_saved);
		} else {
			::close(STDIN_FILENO);
		}
	}
	bool ok() const { return _ok_flag; }

private:
	int _saved;
	bool _ok_flag = false;
};

std::string test_dir(const std::string& what)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_long_" + what + "_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	return dir.string();
}

// Every frame the file holds is read, to the last, at its place and nothing more; the length is
// what the file holds, known, never the header's placeholder.
void expect_every_frame(render::AudioReader& reader, const Case& c)
{
	const int64_t frames = int64_t(c.audio / FRAME_BYTES);
	EXPECT_EQ(reader.get_nbr_chn(), 2);
	EXPECT_EQ(reader.get_sample_rate(), RATE);
	EXPECT_TRUE(reader.is_length_known());
	EXPECT_EQ(reader.get_nbr_frames(), frames);
	if (c.placeholder < c.audio) {
		EXPECT_NE(reader.get_nbr_frames(), int64_t(c.placeholder / FRAME_BYTES));
	}
	const Read r = read_all(reader);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.frames, frames);
	EXPECT_EQ(r.marks, marks_of(c));
	EXPECT_EQ(reader.get_read_warning(), "");
}

enum class Feed {
	NAME,
	STDIN  // the file on standard input, as "< FILE" gives
};

void PrintTo(Feed f, std::ostream* os)
{
	*os << (f == Feed::NAME ? "by its name" : "on standard input");
}

class PastPlaceholder : public ::testing::TestWithParam<std::tuple<Case, Feed>> {};

TEST_P(PastPlaceholder, EveryFrameIsRead)
{
	const Case& c = std::get<0>(GetParam());
	const Feed feed = std::get<1>(GetParam());
	const std::string dir = test_dir(std::string(c.what) + (feed == Feed::NAME ? "_name" : "_stdin"));
	const std::string path = dir + "/in";
	ASSERT_TRUE(write_sparse(path, c)) << std::strerror(errno);
	render::AudioReader reader;
	if (feed == Feed::NAME) {
		ASSERT_EQ(reader.open(path), "");
		expect_every_frame(reader, c);
	} else {
		const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		ASSERT_GE(fd, 0);
		{
			StdinOn in(fd);
			ASSERT_TRUE(in.ok());
			EXPECT_EQ(reader.open("-"), "");
		}
		::close(fd);
		expect_every_frame(reader, c);
	}
	reader.close();
	fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Sparse, PastPlaceholder, ::testing::Combine(::testing::ValuesIn(case_arr), ::testing::Values(Feed::NAME, Feed::STDIN)),
                         [](const auto& info) {
							 return std::string(std::get<0>(info.param).what) + (std::get<1>(info.param) == Feed::NAME ? "ByName" : "OnStandardInput");
						 });

// sox's WAV stream through a pipe on standard input, from a writer that goes on past the
// placeholder: the stream is kept in a temporary file of its size first.
TEST(PastPlaceholderThroughAPipe, SoxsWavIsReadToItsEnd)
{
	const Case& c = case_arr[0];
	const char* tmp_env = std::getenv("TMPDIR");
	const std::string tmp = (tmp_env != nullptr && tmp_env[0] != '\0') ? tmp_env : "/tmp";
	struct statvfs vfs;
	if (::statvfs(tmp.c_str(), &vfs) != 0 || uint64_t(vfs.f_bavail) * vfs.f_frsize < 3 * GIB) {
		GTEST_SKIP() << "the stream of " << (c.header.size() + c.audio) << " bytes is kept in \"" << tmp
					 << "\", which has less than 3 GiB free";
	}
	int fds[2];
	ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
	// Closed under the writer when the reader refuses the stream: the write then fails.
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	std::thread writer([&] {
		const std::vector<Mark> marks = marks_of(c);
		Bytes block(size_t(MIB), 0);
		uint64_t at = 0;
		const uint64_t size = c.header.size() + c.audio;
		for (bool ok_flag = true; ok_flag && at < size;) {
			// The block's bytes: header, silence and the marked frames that fall in it.
			const uint64_t len = std::min<uint64_t>(block.size(), size - at);
			// memset, not a fill: a byte at a time, gigabytes take minutes in a sanitized build.
			std::memset(block.data(), 0, block.size());
			if (at < c.header.size()) {
				std::copy(c.header.begin() + std::ptrdiff_t(at), c.header.end(), block.begin());
			}
			for (const Mark& m : marks) {
				const uint64_t pos = c.header.size() + m.frame * FRAME_BYTES;
				if (pos >= at && pos < at + len) {
					const Bytes f = frame_bytes(m, c.big_flag);
					std::copy(f.begin(), f.end(), block.begin() + std::ptrdiff_t(pos - at));
				}
			}
			for (size_t done = 0; ok_flag && done < len;) {
				const ssize_t n = ::write(fds[1], block.data() + done, size_t(len) - done);
				ok_flag = n > 0;
				done += size_t(std::max<ssize_t>(n, 0));
			}
			at += len;
		}
		::close(fds[1]);
	});
	render::AudioReader reader;
	std::string err = "standard input was not the pipe";
	{
		StdinOn in(fds[0]);
		// Standard input is then the pipe's only reader: a reader that gives up closes it.
		::close(fds[0]);
		if (in.ok()) {
			err = reader.open("-");
		}
	}
	writer.join();
	::signal(SIGPIPE, old_pipe);
	ASSERT_EQ(err, "");
	expect_every_frame(reader, c);
}

// ADPCM audio whose blocks hold 2^31 frames or more: libsndfile counts IMA ADPCM frames in a signed
// 32-bit integer, refuses a file of fewer than 2^32 and reads one of more only as far as the count
// wraps to. The reader shows it the most whole blocks it counts, and says as soon as it has opened
// the file, before a frame is read (decoding it all would take long), that the output ends after
// them: the first frames are those of the file, and a file of fewer frames is read whole. MS
// ADPCM's frames libsndfile counts in 64 bits.
struct AdpcmCase {
	const char* what;
	bool w64_flag;
	int tag;  // the format tag: 0x11 IMA ADPCM, 2 MS ADPCM
	uint64_t per_block;  // frames in a block of 256 bytes, mono
	uint64_t blocks;
	bool cut_flag;  // whether libsndfile is shown fewer blocks
};

void PrintTo(const AdpcmCase& c, std::ostream* os)
{
	*os << c.what;
}

// The format chunk's body: WAVEFORMATEX of 4-bit samples, mono at 48 kHz, and the samples per
// block (and for MS ADPCM its seven standard coefficient pairs).
Bytes adpcm_fmt(const AdpcmCase& c)
{
	const Bytes head = cat({le(uint64_t(c.tag), 2), le(1, 2), le(48000, 4), le(48000 * 256 / c.per_block, 4), le(256, 2), le(4, 2)});
	if (c.tag == 0x11) {
		return cat({head, le(2, 2), le(c.per_block, 2)});
	}
	Bytes coef;
	for (const int16_t x : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) {
		coef = cat({coef, le(uint64_t(uint16_t(x)), 2)});
	}
	return cat({head, le(32, 2), le(c.per_block, 2), le(7, 2), coef});
}

Bytes w64_guid(const char* id)
{
	return cat({text(id), {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}});
}

// The header up to the audio, of `blocks` blocks of 256 bytes.
Bytes adpcm_header(const AdpcmCase& c, uint64_t blocks)
{
	const Bytes fmt = adpcm_fmt(c);
	const uint64_t data = blocks * 256;
	if (c.w64_flag) {
		const Bytes fmt_pad(size_t((8 - fmt.size() % 8) % 8), 0);
		const uint64_t size = 16 + 8 + 16 + 24 + fmt.size() + fmt_pad.size() + 24 + data;
		return cat({text("riff"), {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}, le(size, 8), w64_guid("wave"), w64_guid("fmt "), le(24 + fmt.size(), 8), fmt, fmt_pad, w64_guid("data"), le(24 + data, 8)});
	}
	return cat({text("RIFF"), le(uint32_t(4 + 8 + fmt.size() + 12 + 8 + data), 4), text("WAVE"), text("fmt "), le(fmt.size(), 4), fmt,
	            text("fact"), le(4, 4), le(uint32_t(blocks * c.per_block), 4), text("data"), le(uint32_t(data), 4)});
}

class AdpcmPast2To32Frames : public ::testing::TestWithParam<AdpcmCase> {};

TEST_P(AdpcmPast2To32Frames, FramesTheAudioLibraryLeavesUnreadAreToldAtOpen)
{
	const AdpcmCase& c = GetParam();
	const uint64_t held = c.blocks * c.per_block;
	const uint64_t read = c.cut_flag ? uint64_t(INT32_MAX) / c.per_block * c.per_block : held;
	const std::string dir = test_dir(c.what);
	const std::string path = dir + "/in";
	const Bytes header = adpcm_header(c, c.blocks);
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(fd, 0);
	ASSERT_TRUE(put(fd, header, 0));
	// The first block's samples at a quarter of full scale (its head's first sample, and nibbles of
	// no step after it), the others silent.
	ASSERT_TRUE(put(fd, le(8192, 2), header.size()));
	ASSERT_EQ(::ftruncate(fd, off_t(header.size() + c.blocks * 256)), 0);
	::close(fd);
	render::AudioReader reader;
	ASSERT_EQ(reader.open(path), "");
	EXPECT_EQ(reader.get_nbr_frames(), int64_t(read));
	char secs[48];
	std::snprintf(secs, sizeof(secs), " (%.2f s)", double(read) / double(reader.get_sample_rate()));
	const std::string said = "the audio file \"" + path + "\" holds " + std::to_string(held)
	                         + " frames, of which the audio library reads only the first " + std::to_string(read) + secs + ": the output ends after them";
	EXPECT_EQ(reader.get_read_warning(), c.cut_flag ? said : std::string());
	std::vector<float> buf(size_t(2 * c.per_block));
	float* chn[1] = {buf.data()};
	std::string err;
	ASSERT_EQ(reader.read(chn, int64_t(buf.size()), err), int64_t(buf.size())) << err;
	for (size_t i = 0; i < buf.size(); ++i) {
		ASSERT_EQ(buf[i], i < c.per_block ? (c.tag == 0x11 ? 0.25f : buf[0]) : 0.0f) << i;
	}
	reader.close();
	fs::remove_all(dir);
}

// Blocks past 2^32 frames (what the count wraps to below 2^31, and above it), from 2^31 to 2^32, and
// the most libsndfile counts.
constexpr uint64_t IMA_PAST_2_TO_32 = ((uint64_t(1) << 32) + 504) / 505;
const AdpcmCase adpcm_arr[] = {
	{"ImaW64", true, 0x11, 505, IMA_PAST_2_TO_32, true},
	{"ImaWav", false, 0x11, 505, IMA_PAST_2_TO_32, true},
	{"ImaWavWrappedPast2To31", false, 0x11, 505, ((uint64_t(3) << 31) + 504) / 505, true},
	{"ImaWavFrom2To31", false, 0x11, 505, (uint64_t(1) << 31) / 505 + 1, true},
	{"ImaW64From2To31", true, 0x11, 505, (uint64_t(3) << 30) / 505, true},
	{"ImaWavTheMostCounted", false, 0x11, 505, uint64_t(INT32_MAX) / 505, false},
	// No warning where libsndfile reads every frame.
	{"MsW64", true, 2, 500, ((uint64_t(1) << 32) + 499) / 500, false},
	{"MsWav", false, 2, 500, ((uint64_t(1) << 32) + 499) / 500, false},
};

INSTANTIATE_TEST_SUITE_P(Sparse, AdpcmPast2To32Frames, ::testing::ValuesIn(adpcm_arr), [](const auto& info) { return std::string(info.param.what); });

}  // namespace long_input
