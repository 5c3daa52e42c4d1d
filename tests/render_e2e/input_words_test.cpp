// What an input is told, and what it renders, by its name (also with a file beside it that
// libsndfile would read as its resource fork), through a pipe on standard input, from the file on
// standard input and through a named pipe of the same name. libsndfile takes some bytes in which
// it knows no header by their file's name (.mp3: MPEG frames after other bytes; .au, .snd, .vox,
// .gsm: headerless samples): they are read so wherever there is a name, in whole and from their
// first byte, and refused on standard input, which has none, saying so. A refusal says what is
// true of the input however it is fed: a stream that ends before the most of it read before it is
// judged is judged as its file, and formats that are not read are named.
#include "Bytes.h"
#include "RenderRun.h"
#include "support/CaseName.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace input_words {

// How the input reaches the renderer.
enum class Feed {
	NAME,
	NAME_BESIDE_FORK,  // by its name, with an AppleDouble file "._NAME" beside it
	PIPE,  // cat FILE | vortigan-render -
	FILE,  // vortigan-render - < FILE
	FIFO  // a named pipe of the file's name (in a folder of its own), fed the file's bytes
};

const struct {
	Feed feed;
	const char* what;
} feed_arr[] = {
	{Feed::NAME, "by its name"},
	{Feed::NAME_BESIDE_FORK, "by its name, a \"._\" file beside it"},
	{Feed::PIPE, "through a pipe on standard input"},
	{Feed::FILE, "from the file on standard input"},
	{Feed::FIFO, "through a named pipe of its name"},
};

bool is_standard_input(Feed feed)
{
	return feed == Feed::PIPE || feed == Feed::FILE;
}

std::string cannot_read(const std::string& shown, const std::string& why)
{
	return "cannot read audio file \"" + shown + "\": " + why;
}

// Why standard input is refused where only a name would give its bytes a format.
const std::string NO_NAME = "Format not recognised. Standard input has no name whose ending gives its format, as a file's may "
							"(.mp3, .au, .snd, .vox, .gsm): give the file by its name.";

// The most of a stream read before it is judged, as its refusal names it.
constexpr int64_t BOUND = int64_t(16) << 20;

// An ID3v2.4 tag of `total` bytes: its 10-byte head (a size in 7-bit bytes that counts what
// follows it), then zero padding.
Bytes id3_tag(size_t total)
{
	const uint32_t x = uint32_t(total - 10);
	Bytes t = cat({text("ID3"), {4, 0, 0}, {uint8_t((x >> 21) & 0x7F), uint8_t((x >> 14) & 0x7F), uint8_t((x >> 7) & 0x7F), uint8_t(x & 0x7F)}});
	t.resize(total, 0);
	return t;
}

class InputWords : public RenderE2E {
protected:
	void SetUp() override
	{
		RenderE2E::SetUp();
		fs::create_directory(p("fifo"));
	}

	// The name the renderer is given for the file of that name fed so.
	std::string shown(Feed feed, const std::string& name) const
	{
		return is_standard_input(feed) ? "-" : feed == Feed::FIFO ? p("fifo/" + name)
		                                                          : p(name);
	}

	// Renders the file of that name in the test's folder, fed so, into out.
	Result render(Feed feed, const std::string& name, const std::string& out)
	{
		RunLimits limits;
		const std::string fork = p("._" + name);
		if (feed == Feed::NAME_BESIDE_FORK) {
			// An AppleDouble file's head, then nothing a resource fork holds.
			Bytes apple_double = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
			apple_double.resize(4096, 0);
			write_bytes(fork, apple_double);
		} else if (feed == Feed::PIPE) {
			limits.stdin_pipe = p(name);
		} else if (feed == Feed::FILE) {
			limits.stdin_fd = ::open(p(name).c_str(), O_RDONLY | O_CLOEXEC);
			EXPECT_GE(limits.stdin_fd, 0);
		} else if (feed == Feed::FIFO) {
			EXPECT_EQ(::mkfifo(shown(feed, name).c_str(), 0600), 0);
		}
		Running running = start({shown(feed, name), out, "-q"}, limits);
		if (feed == Feed::FIFO) {
			EXPECT_TRUE(feed_fifo(shown(feed, name), read_bytes(p(name)))) << "the renderer never opened the pipe";
		}
		if (limits.stdin_fd >= 0) {
			::close(limits.stdin_fd);
		}
		const Result r = finish(running);
		fs::remove(fork);
		if (feed == Feed::FIFO) {
			fs::remove(shown(feed, name));
		}
		return r;
	}

	// The file renders, without a word, alike however it is fed but on standard input (`frames`
	// frames, as FLAC, whose frames its header counts alike whatever the input's encoding), where it
	// is refused for want of a name. unnamed_flag: alike on standard input too (MPEG audio, whose run
	// of frames tells its format without a name).
	void expect_read_where_named(const std::string& name, int64_t frames, bool unnamed_flag = false)
	{
		render::AudioData want;
		for (const auto& f : feed_arr) {
			SCOPED_TRACE(f.what);
			fs::remove(p("o.flac"));
			const Result r = render(f.feed, name, p("o.flac"));
			if (is_standard_input(f.feed) && !unnamed_flag) {
				EXPECT_EQ(r.code, 1);
				EXPECT_EQ(r.out, "vortigan-render: " + cannot_read("-", NO_NAME) + "\n");
				EXPECT_FALSE(fs::exists(p("o.flac")));
				continue;
			}
			EXPECT_EQ(r.code, 0) << r.out;
			EXPECT_EQ(r.out, "");
			render::AudioData got;
			ASSERT_EQ(render::read_audio_file(got, p("o.flac")), "");
			EXPECT_EQ(got.get_nbr_frames(), frames);
			if (f.feed == Feed::NAME) {
				want = got;
			} else {
				EXPECT_TRUE(got._chn == want._chn) << "the output differs from the one of the file by its name";
			}
		}
	}
};

// An MP3 stream as lame writes it without its tag (as it leaves a stream it cannot go back to):
// no frame count tells the decoder the stream's length, which it guesses from the file's size. Or,
// with info_flag, as lame writes a file by default: its info frame counts the frames, and the
// decoder leaves out the encoder's delay and padding.
Bytes plain_mp3(const std::string& scratch, bool info_flag)
{
	EXPECT_EQ(render::write_audio_file(demo_start(2.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16, scratch), "");
	const std::string mp3_path = scratch + ".mp3";
	EXPECT_EQ(std::system(("lame --quiet " + std::string(info_flag ? "" : "-V 0 -t ") + scratch + " " + mp3_path).c_str()), 0);
	const Bytes mp3 = read_bytes(mp3_path);
	fs::remove(scratch);
	fs::remove(mp3_path);
	EXPECT_GT(mp3.size(), 10000u);
	return mp3;
}

// Bytes before the first frame, as a cut stream or a partial download leaves them.
Bytes cut_after_1000_bytes(const Bytes& mp3)
{
	return Bytes(mp3.begin() + 1000, mp3.end());
}

Bytes after_300_random_bytes(const Bytes& mp3)
{
	std::mt19937 rng(85);
	Bytes b(300);
	for (uint8_t& x : b) {
		x = uint8_t(rng());
	}
	return cat({b, mp3});
}

Bytes behind_a_tag_and_1000_zeros(const Bytes& mp3)
{
	return cat({id3_tag(100), Bytes(1000, 0), mp3});
}

Bytes behind_a_tag_and_60000_zeros(const Bytes& mp3)
{
	return cat({id3_tag(100), Bytes(60000, 0), mp3});
}

struct LeadCase {
	const char* what;
	Bytes (*make)(const Bytes& mp3);
	bool info_flag;  // lame's default file, with its info frame
};

void PrintTo(const LeadCase& c, std::ostream* os)
{
	*os << c.what;
}

const LeadCase lead_case_arr[] = {
	{"CutAfter1000Bytes", cut_after_1000_bytes, false},
	{"After300RandomBytes", after_300_random_bytes, false},
	{"BehindATagAnd1000Zeros", behind_a_tag_and_1000_zeros, false},
	{"BehindATagAnd60000Zeros", behind_a_tag_and_60000_zeros, false},
	{"InfoFrameAfter300RandomBytes", after_300_random_bytes, true},
	{"InfoFrameBehindATagAnd1000Zeros", behind_a_tag_and_1000_zeros, true},
};

class BytesBeforeMpegFrames : public InputWords, public ::testing::WithParamInterface<LeadCase> {};

// A file named .mp3 whose frames come after bytes that are none renders every frame its decoder
// finds past them (as many as mpg123 decodes of it), with no word of a length its decoder guessed,
// by its name, with a "._" file beside it and through a named pipe of its name, each frame as mpg123
// decodes it; standard input is refused, saying it has no name.
TEST_P(BytesBeforeMpegFrames, AreSkippedWhereTheNameSaysMp3)
{
	write_bytes(p("cut.mp3"), GetParam().make(plain_mp3(p("src.wav"), GetParam().info_flag)));
	const int64_t frames = int64_t(output_of("mpg123 -q -s " + p("cut.mp3")).size() / 4);  // 16-bit stereo
	ASSERT_GT(frames, 40000);
	// The samples, as mpg123 decodes them to floats (the same library, as libsndfile uses it).
	const Bytes decoded = output_of("mpg123 -q -s -e f32 " + p("cut.mp3"));
	render::AudioData read;
	ASSERT_EQ(render::read_audio_file(read, p("cut.mp3")), "");
	ASSERT_EQ(read.get_nbr_frames(), frames);
	for (size_t i = 0; i < size_t(frames) * 2; ++i) {
		float x = 0;
		std::memcpy(&x, &decoded[i * 4], 4);
		ASSERT_EQ(read._chn[i % 2][i / 2], x) << "frame " << i / 2;
	}
	expect_read_where_named("cut.mp3", frames, true);
}

INSTANTIATE_TEST_SUITE_P(Leads, BytesBeforeMpegFrames, ::testing::ValuesIn(lead_case_arr),
                         [](const auto& info) { return testsupport::case_name(info.param.what); });

// Tags in front of tags before an MP3 file (a second tagger's before one with a picture) are
// stepped over as one tag of their size is, however the file comes: some 30 s each, once, for two
// of 64 KiB; the frames are the untagged file's.
TEST_F(InputWords, StackedTagsBeforeMp3FramesCostNoMoreThanOneTag)
{
	const Bytes mp3 = plain_mp3(p("src.wav"), true);
	write_bytes(p("plain.mp3"), mp3);
	write_bytes(p("tagged.mp3"), cat({id3_tag(65536), id3_tag(65536), mp3}));
	ASSERT_EQ(render(Feed::NAME, "plain.mp3", p("plain.flac")).code, 0);
	render::AudioData want;
	ASSERT_EQ(render::read_audio_file(want, p("plain.flac")), "");
	for (const auto& f : feed_arr) {
		SCOPED_TRACE(f.what);
		fs::remove(p("o.flac"));
		const auto t0 = std::chrono::steady_clock::now();
		const Result r = render(f.feed, "tagged.mp3", p("o.flac"));
		EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
		EXPECT_EQ(r.code, 0) << r.out;
		EXPECT_EQ(r.out, "");
		render::AudioData got;
		ASSERT_EQ(render::read_audio_file(got, p("o.flac")), "");
		EXPECT_TRUE(got._chn == want._chn);
	}
}

struct HeaderlessCase {
	const char* ext;
	int32_t encoding;
};

void PrintTo(const HeaderlessCase& c, std::ostream* os)
{
	*os << c.ext;
}

const HeaderlessCase headerless_case_arr[] = {
	{".au", SF_FORMAT_ULAW},
	{".snd", SF_FORMAT_ULAW},
	{".vox", SF_FORMAT_VOX_ADPCM},
	{".gsm", SF_FORMAT_GSM610},
};

// 8000 frames (a second at 8 kHz, 50 blocks of GSM 6.10) of the demo's first channel, written by
// libsndfile without a header in that encoding.
Bytes headerless(int32_t encoding, const std::string& scratch)
{
	const render::AudioData d = demo_start(0.5);
	std::vector<float> x(d._chn[0].begin(), d._chn[0].begin() + 8000);
	SF_INFO info{};
	info.samplerate = 8000;
	info.channels = 1;
	info.format = SF_FORMAT_RAW | encoding;
	SNDFILE* const f = sf_open(scratch.c_str(), SFM_WRITE, &info);
	EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
	if (f == nullptr) {
		return Bytes();
	}
	EXPECT_EQ(sf_writef_float(f, x.data(), sf_count_t(x.size())), sf_count_t(x.size()));
	sf_close(f);
	const Bytes b = read_bytes(scratch);
	fs::remove(scratch);
	return b;
}

class HeaderlessBytes : public InputWords, public ::testing::WithParamInterface<HeaderlessCase> {};

// Bytes of no header in a file named .au or .snd (u-law), .vox (VOX ADPCM) or .gsm (GSM 6.10),
// all at 8 kHz, render from their first byte to their last: all 8000 frames, without a word, by
// their name, with a "._" file beside them and through a named pipe of their name; u-law samples
// as an AU file of the same bytes behind its header renders them. Standard input is refused, saying
// it has no name.
TEST_P(HeaderlessBytes, AreReadFromTheFirstByteWhereTheNameGivesTheirFormat)
{
	const HeaderlessCase& c = GetParam();
	const std::string name = std::string("x") + c.ext;
	const Bytes b = headerless(c.encoding, p("scratch"));
	ASSERT_FALSE(b.empty());
	write_bytes(p(name), b);
	expect_read_where_named(name, 8000);
	if (c.encoding != SF_FORMAT_ULAW) {
		return;
	}
	// An AU header: offset 24, the size, u-law (1), 8000 Hz, one channel.
	write_bytes(p("ref.au"), cat({text(".snd"), word(24, 4, true), word(b.size(), 4, true), word(1, 4, true), word(8000, 4, true),
	                              word(1, 4, true), b}));
	const Result ref = run({p("ref.au"), p("ref.wav"), "-q"});
	ASSERT_EQ(ref.code, 0) << ref.out;
	const Result named = run({p(name), p("o.wav"), "-q"});
	ASSERT_EQ(named.code, 0) << named.out;
	render::AudioData want;
	render::AudioData got;
	ASSERT_EQ(render::read_audio_file(want, p("ref.wav")), "");
	ASSERT_EQ(render::read_audio_file(got, p("o.wav")), "");
	EXPECT_TRUE(got._chn == want._chn) << "the output differs from the one of the same samples behind an AU header";
}

INSTANTIATE_TEST_SUITE_P(Endings, HeaderlessBytes, ::testing::ValuesIn(headerless_case_arr),
                         [](const auto& info) { return testsupport::case_name(info.param.ext + 1); });

class TagNearTheBound : public InputWords, public ::testing::WithParamInterface<int> {};

// An MP3 stream behind an ID3 tag that ends a few bytes before the most of a stream read before it
// is judged: its first frame's 4-byte head lies within, and it renders piped, from the file on
// standard input and through a named pipe as by its name; so it does behind a tag that leaves 10
// bytes, a whole tag's head, before the bound.
TEST_P(TagNearTheBound, TheFrameWithinIsRead)
{
	const int before = GetParam();
	ASSERT_EQ(render::write_audio_file(demo_start(0.25), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, p("scratch.mp3")), "");
	write_bytes(p("t.mp3"), cat({id3_tag(size_t(BOUND - before)), read_bytes(p("scratch.mp3"))}));
	fs::remove(p("scratch.mp3"));
	render::AudioData want;
	for (const auto& f : feed_arr) {
		if (f.feed == Feed::NAME_BESIDE_FORK) {
			continue;
		}
		SCOPED_TRACE(f.what);
		fs::remove(p("o.wav"));
		const Result r = render(f.feed, "t.mp3", p("o.wav"));
		EXPECT_EQ(r.code, 0) << r.out;
		EXPECT_EQ(r.out, "");
		render::AudioData got;
		ASSERT_EQ(render::read_audio_file(got, p("o.wav")), "");
		EXPECT_GT(got.get_nbr_frames(), 10000);
		if (f.feed == Feed::NAME) {
			want = got;
		} else {
			EXPECT_TRUE(got._chn == want._chn) << "the output differs from the one of the file by its name";
		}
	}
}

INSTANTIATE_TEST_SUITE_P(BytesBefore, TagNearTheBound, ::testing::Range(4, 11),
                         [](const auto& info) { return "TagEnding" + std::to_string(info.param) + "BytesBeforeTheBound"; });

// Refusals, by the input's shown name.

Bytes le(uint64_t x, int size)
{
	return word(x, size, false);
}

Bytes be(uint64_t x, int size)
{
	return word(x, size, true);
}

// RIFF, a format chunk, then the head of a JUNK chunk of a writer's placeholder size that the
// stream never gives: libsndfile jumps past it, past the stream's end. `after`: the bytes that
// follow its head.
Bytes wav_behind_placeholder_junk(size_t after)
{
	std::mt19937 rng(7);
	Bytes tail(after);
	for (uint8_t& x : tail) {
		x = uint8_t(rng());
	}
	return cat({text("RIFF"), le(36 + 8, 4), text("WAVE"), text("fmt "), le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 4, 4),
	            le(4, 2), le(16, 2), text("JUNK"), le(0x7E000000, 4), tail});
}

Bytes wav_junk_44_bytes(const std::string&)
{
	return wav_behind_placeholder_junk(0);
}

Bytes wav_junk_then_200000_bytes(const std::string&)
{
	return wav_behind_placeholder_junk(200000);
}

// The same of AIFF, before its COMM chunk.
Bytes aiff_junk_before_comm(const std::string&)
{
	return cat({text("FORM"), be(4 + 8, 4), text("AIFF"), text("JUNK"), be(0x7E000000, 4), Bytes(100, 0)});
}

// An AIFF file of 1000 frames of 16-bit mono whose COMM chunk gives this rate, an 80-bit float: a
// sign and 15-bit exponent, then a 64-bit mantissa with its integer bit (1 Hz: 2^0).
Bytes aiff_of_rate(int exponent)
{
	const Bytes rate = (exponent < 0) ? Bytes(10, 0) : cat({be(uint64_t(exponent), 2), be(uint64_t(1) << 63, 8)});
	const Bytes comm = cat({be(1, 2), be(1000, 4), be(16, 2), rate});
	const Bytes ssnd = cat({be(0, 4), be(0, 4), Bytes(2000, 1)});
	return cat({text("FORM"), be(4 + 8 + comm.size() + 8 + ssnd.size(), 4), text("AIFF"), text("COMM"), be(comm.size(), 4), comm,
	            text("SSND"), be(ssnd.size(), 4), ssnd});
}

Bytes aiff_of_1_hz(const std::string&)
{
	return aiff_of_rate(16383);
}

Bytes aiff_of_half_a_hz(const std::string&)
{
	return aiff_of_rate(16382);
}

Bytes aiff_of_0_hz(const std::string&)
{
	return aiff_of_rate(-1);
}

// An AU header (little-endian) of an encoding libsndfile does not know, under a name whose ending
// gives headerless u-law: libsndfile found a header, so the name gives no format.
Bytes au_of_unknown_encoding(uint64_t nbr_chn)
{
	Bytes samples(1024);
	for (size_t i = 0; i < samples.size(); ++i) {
		samples[i] = uint8_t(i);
	}
	return cat({text("dns."), le(24, 4), le(0xFFFFFFFF, 4), le(99, 4), le(8000, 4), le(nbr_chn, 4), samples});
}

Bytes au_stereo_of_unknown_encoding(const std::string&)
{
	return au_of_unknown_encoding(2);
}

Bytes au_28_channels_of_unknown_encoding(const std::string&)
{
	return au_of_unknown_encoding(28);
}

Bytes junk(const std::string&)
{
	return Bytes(5000, 0x5A);
}

// What ffmpeg writes of a second of a sine (or of `seconds` of noise) with these options.
Bytes by_ffmpeg(const std::string& scratch, const std::string& options, const char* source = "sine=duration=1")
{
	const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i " + std::string(source) + " " + options + " " + scratch;
	EXPECT_EQ(std::system(command.c_str()), 0) << command;
	const Bytes b = read_bytes(scratch);
	fs::remove(scratch);
	return b;
}

Bytes ffmpeg_alac_caf(const std::string& scratch)
{
	return by_ffmpeg(scratch, "-c:a alac -f caf");
}

Bytes ffmpeg_m4a(const std::string& scratch)
{
	return by_ffmpeg(scratch, "-c:a aac -f ipod");
}

Bytes ffmpeg_mp4(const std::string& scratch)
{
	return by_ffmpeg(scratch, "-c:a aac -f mp4");
}

Bytes ffmpeg_adts(const std::string& scratch)
{
	return by_ffmpeg(scratch, "-c:a aac -f adts");
}

// Longer than the look's first reads of a stream (64 KiB each).
Bytes ffmpeg_long_adts(const std::string& scratch)
{
	const Bytes b = by_ffmpeg(scratch, "-c:a aac -f adts", "anoisesrc=duration=20");
	EXPECT_GT(b.size(), size_t(128) << 10);
	return b;
}

struct WordsCase {
	const char* what;
	const char* name;
	Bytes (*make)(const std::string& scratch);
	std::string (*says)(const std::string& shown);  // the line after "vortigan-render: "
	bool fork_flag = false;  // fed also by its name with a "._" file beside it
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
	*os << c.what;
}

const WordsCase words_case_arr[] = {
	{"WavOf44BytesBehindAPlaceholderJunk", "junk.wav", wav_junk_44_bytes,
     [](const std::string& s) { return cannot_read(s, "Error in WAV file. No 'data' chunk marker."); }},
	{"WavBehindAPlaceholderJunkThen200000Bytes", "junk.wav", wav_junk_then_200000_bytes,
     [](const std::string& s) { return cannot_read(s, "Error in WAV file. No 'data' chunk marker."); }},
	{"AiffBehindAPlaceholderJunk", "junk.aiff", aiff_junk_before_comm,
     [](const std::string& s) { return cannot_read(s, "Channel count is zero."); }},
	{"AiffOf1Hz", "rate.aiff", aiff_of_1_hz,
     [](const std::string& s) { return "audio file \"" + s + "\" has a sample rate of 1 Hz; Vortigan works at 8000 to 384000 Hz"; }},
	{"AiffOfHalfAHz", "rate.aiff", aiff_of_half_a_hz,
     [](const std::string& s) { return cannot_read(s, "its header gives a sample rate below 1 Hz"); }},
	{"AiffOf0Hz", "rate.aiff", aiff_of_0_hz, [](const std::string& s) { return cannot_read(s, "its header gives a sample rate of 0 Hz"); }},
	{"Sd2OfJunk", "x.sd2", junk,
     [](const std::string& s) {
		 return cannot_read(s, s == "-" ? NO_NAME : std::string("Format not recognised. Sound Designer II files, whose header lies in a file beside them, are not read."));
	 }},
	{"FfmpegAlacCaf", "a.caf", ffmpeg_alac_caf,
     [](const std::string& s) {
		 return cannot_read(s, "its ALAC audio's description gives no bit depth (format flags of 0, as ffmpeg writes them), which the "
	                           "audio library cannot read");
	 }},
	{"FfmpegM4a", "a.m4a", ffmpeg_m4a,
     [](const std::string& s) { return cannot_read(s, "it is an MPEG-4 file (M4A, MP4), which is not read: convert it to WAV, AIFF or FLAC"); }},
	{"FfmpegMp4", "a.mp4", ffmpeg_mp4,
     [](const std::string& s) { return cannot_read(s, "it is an MPEG-4 file (M4A, MP4), which is not read: convert it to WAV, AIFF or FLAC"); }},
	{"FfmpegAdtsAac", "a.aac", ffmpeg_adts,
     [](const std::string& s) { return cannot_read(s, "it is AAC audio, which is not read: convert it to WAV, AIFF or FLAC"); }},
	{"FfmpegLongAdtsAac", "a.aac", ffmpeg_long_adts,
     [](const std::string& s) { return cannot_read(s, "it is AAC audio, which is not read: convert it to WAV, AIFF or FLAC"); }},
	{"AuHeaderOfAnUnknownEncodingUnderARawEnding", "x.au", au_stereo_of_unknown_encoding,
     [](const std::string& s) { return cannot_read(s, "Format not recognised."); }, true},
	{"AuHeaderOf28ChannelsUnderARawEnding", "x.au", au_28_channels_of_unknown_encoding,
     [](const std::string& s) { return "audio file \"" + s + "\" has 28 channels; only mono and stereo are supported"; }, true},
};

class RefusalWords : public InputWords, public ::testing::WithParamInterface<WordsCase> {};

// Each is refused in the same words by its name, piped, from the file on standard input and
// through a named pipe, but for the name it is given by: a short stream that libsndfile refuses
// after a jump past its end, as its file is (not as one whose format lies past the bound); an
// AIFF rate of 1 Hz as that rate, one below it as below 1 Hz; formats that are not read as what
// they are; and a header libsndfile knows but cannot read, under a name whose ending gives a format
// to bytes of no header, as a header (a "._" file beside it too).
TEST_P(RefusalWords, AreTheSameHoweverTheInputIsFed)
{
	const WordsCase& c = GetParam();
	const Bytes b = c.make(p("scratch"));
	ASSERT_FALSE(b.empty());
	write_bytes(p(c.name), b);
	for (const auto& f : feed_arr) {
		if (f.feed == Feed::NAME_BESIDE_FORK && !c.fork_flag) {
			continue;
		}
		SCOPED_TRACE(f.what);
		fs::remove(p("o.wav"));
		const Result r = render(f.feed, c.name, p("o.wav"));
		EXPECT_EQ(r.code, 1);
		EXPECT_EQ(r.out, "vortigan-render: " + c.says(shown(f.feed, c.name)) + "\n");
		EXPECT_FALSE(fs::exists(p("o.wav")));
	}
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusalWords, ::testing::ValuesIn(words_case_arr),
                         [](const auto& info) { return testsupport::case_name(info.param.what); });

// libsndfile writes MPEG audio as MP3 files alone: a name ending in .mp2 is refused before any input
// is read, whatever the input (an MP2 one too); a name of no format of its own, which keeps the
// input's, is refused for an MP2 input, by name or piped, saying it would be MP2, and is written
// with --format; for MPEG audio in a WAV file (ffmpeg's), saying so.
TEST_F(InputWords, AnMp2OutputIsRefusedInWordsThatSayWhy)
{
	const std::string formats = "which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
	ASSERT_EQ(render::write_audio_file(demo_start(0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i " + p("src.wav") + " -c:a mp2 " + p("in.mp2")).c_str()), 0);
	ASSERT_EQ(render::write_audio_file(demo_start(0.5), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, p("in.mp3")), "");
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i " + p("src.wav") + " -c:a libmp3lame " + p("mp3.wav")).c_str()), 0);
	const std::string mp2_name = "the output \"" + p("o.mp2") + "\" is named as an MP2 file, " + formats;
	const std::string mp2_kept = "the output \"" + p("o.bin") + "\" would be written as the input is, as MP2, " + formats;
	const struct {
		std::vector<std::string> args;
		std::string piped;  // a file fed to standard input through a pipe
		int code;
		std::string says;  // the first line after "vortigan-render: "; empty: none
	} case_arr[] = {
		{{p("in.mp2"), p("o.mp2")}, "", 2, mp2_name},
		{{p("in.mp3"), p("o.mp2")}, "", 2, mp2_name},
		{{p("nothing.wav"), p("o.mp2")}, "", 2, mp2_name},
		{{p("in.mp2"), p("o.bin")}, "", 1, mp2_kept},
		{{"-", p("o.bin")}, p("in.mp2"), 1, mp2_kept},
		{{p("mp3.wav"), p("o.bin")}, "", 1, "the output \"" + p("o.bin") + "\" would be written as the input is, as MP3 audio in a WAV file, " + formats},
		{{p("in.mp2"), p("o.bin"), "--format", "wav"}, "", 0, ""},
	};
	for (const auto& c : case_arr) {
		std::string line;
		for (const std::string& a : c.args) {
			line += " " + a;
		}
		std::vector<std::string> args = c.args;
		args.push_back("-q");
		RunLimits limits;
		limits.stdin_pipe = c.piped;
		const Result r = run(args, limits);
		EXPECT_EQ(r.code, c.code) << line << ": " << r.out;
		if (c.code == 2) {
			EXPECT_EQ(lines_of(r.out).at(0), "vortigan-render: " + c.says) << line;
		} else {
			EXPECT_EQ(r.out, c.says.empty() ? std::string() : "vortigan-render: " + c.says + "\n") << line;
		}
		EXPECT_FALSE(fs::exists(p("o.mp2"))) << line;
		EXPECT_EQ(fs::exists(p("o.bin")), c.code == 0) << line;
	}
	render::AudioData got;
	ASSERT_EQ(render::read_audio_file(got, p("o.bin")), "");
	EXPECT_EQ(got._format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
}

// Where no thread can be started, a stream is opened in place, and renders as its file does; with
// a name in the working folder that libsndfile would read as its resource fork, it is refused,
// saying that no thread could be started.
TEST_F(InputWords, WithoutAThreadAStreamIsOpenedInPlace)
{
	fs::create_directory(p("work"));
	const Result direct = run({input, p("direct.wav"), "-q"});
	ASSERT_EQ(direct.code, 0) << direct.out;
	RunLimits limits;
	limits.cwd = p("work");
	limits.stdin_pipe = input;
	limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_SYSTEM_PLANT, "VORTIGAN_TEST_NO_THREAD=1"};
	const Result r = run({"-", p("o.wav"), "-q"}, limits);
	EXPECT_EQ(r.code, 0) << r.out;
	render::AudioData want;
	render::AudioData got;
	ASSERT_EQ(render::read_audio_file(want, p("direct.wav")), "");
	ASSERT_EQ(render::read_audio_file(got, p("o.wav")), "");
	EXPECT_TRUE(got._chn == want._chn);
	fs::remove(p("o.wav"));
	write_bytes(p("work/._"), Bytes(64, 0));
	const Result refused = run({"-", p("o.wav"), "-q"}, limits);
	EXPECT_EQ(refused.code, 1);
	EXPECT_EQ(refused.out, "vortigan-render: cannot read audio file \"-\" here: the working folder holds \"._\" or \".AppleDouble\", "
	                       "which the audio library would read as part of it, and no thread could be started to read it from a "
	                       "working folder of its own; run it from another folder\n");
	EXPECT_FALSE(fs::exists(p("o.wav")));
}

}  // namespace input_words
