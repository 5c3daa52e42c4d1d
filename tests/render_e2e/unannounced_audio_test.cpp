// Audio that a header does not announce, as writers leave it when they write their header into a
// stream before the audio and cannot go back to it, made here byte by byte as they write it
// (mpg123's WAV, ffmpeg's RF64 and CAF, sox's CAF and W64), so that what is tested does not depend
// on a writer's version; and headers whose sizes announce no audio although bytes follow them (a WAV
// data chunk of 0 bytes in a RIFF of size 0, of a placeholder or of the whole file, an AU data size
// of 0, an AIFF header written before its audio). Each is read to its end as its audio, or refused
// in the renderer's words: never taken for a file without audio, nor read with a header in its
// audio. Alike by its name, through a pipe on standard input, from the file on standard input and
// through a named pipe, by vortigan-render and by vortigan-edit, whose loop reads the audio again
// from its start. A file that holds no audio still renders as one.
#include "Bytes.h"
#include "RenderRun.h"
#include "support/CaseName.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace unannounced {

Bytes le(uint64_t x, int size)
{
	return word(x, size, false);
}

Bytes be(uint64_t x, int size)
{
	return word(x, size, true);
}

// The audio the fixtures hold: the samples of a WAV file libsndfile wrote, as its data chunk holds
// them (little-endian).
struct Audio {
	int32_t rate;
	int nbr_chn;
	int bits;  // 16, 32 for floats, 8 for u-law
	Bytes samples;
};

// The samples with the bytes of each in the other order.
Bytes big_endian(const Audio& a)
{
	Bytes b = a.samples;
	const size_t width = size_t(a.bits / 8);
	for (size_t at = 0; at + width <= b.size(); at += width) {
		std::reverse(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + width));
	}
	return b;
}

// WAV's format chunk's body of 16 bytes.
Bytes fmt_body(int tag, const Audio& a)
{
	const int align = a.nbr_chn * a.bits / 8;
	return cat({le(uint64_t(tag), 2), le(uint64_t(a.nbr_chn), 2), le(uint64_t(a.rate), 4), le(uint64_t(a.rate) * uint64_t(align), 4),
	            le(uint64_t(align), 2), le(uint64_t(a.bits), 2)});
}

// mpg123 -w -: the RIFF and data sizes of a header written before the audio, 36 and 0.
Bytes mpg123_wav(const Audio& a)
{
	return cat({text("RIFF"), le(36, 4), text("WAVE"), text("fmt "), le(16, 4), fmt_body(1, a), text("data"), le(0, 4), a.samples});
}

// mpg123 -e f32 -w -: floats, a format chunk of 18 bytes and a fact chunk; the RIFF size 50.
Bytes mpg123_float_wav(const Audio& a)
{
	return cat({text("RIFF"), le(50, 4), text("WAVE"), text("fmt "), le(18, 4), fmt_body(3, a), le(0, 2), text("fact"), le(4, 4),
	            le(0, 4), text("data"), le(0, 4), a.samples});
}

// ffmpeg -rf64 always -f wav -: ds64 sizes of 0, the RIFF and data sizes placeholders.
Bytes ffmpeg_rf64(const Audio& a)
{
	const Bytes info = cat({text("INFO"), text("ISFT"), le(14, 4), text("Lavf59.27.100"), {0}});
	return cat({text("RF64"), le(0xFFFFFFFF, 4), text("WAVE"), text("ds64"), le(28, 4), Bytes(28, 0), text("fmt "), le(16, 4),
	            fmt_body(1, a), text("LIST"), le(info.size(), 4), info, text("data"), le(0xFFFFFFFF, 4), a.samples});
}

// CAF's description of the audio: its rate (a big-endian double), encoding, flags (1: floats,
// 2: little-endian), bytes and frames a packet, channels, bits.
Bytes caf_desc(const Audio& a, const char* id, uint32_t flags, uint32_t packet_bytes, uint32_t packet_frames, uint32_t bits)
{
	const double rate = a.rate;
	uint64_t rate_bits = 0;
	std::memcpy(&rate_bits, &rate, sizeof(rate));
	return cat({text("caff"), be(1, 2), be(0, 2), text("desc"), be(32, 8), be(rate_bits, 8), text(id), be(flags, 4),
	            be(packet_bytes, 4), be(packet_frames, 4), be(uint64_t(a.nbr_chn), 4), be(bits, 4)});
}

Bytes caf_pcm_desc(const Audio& a, bool little_flag)
{
	const uint32_t flags = (a.bits == 32 ? 1 : 0) | (little_flag ? 2 : 0);
	return caf_desc(a, "lpcm", flags, uint32_t(a.nbr_chn * a.bits / 8), 1, uint32_t(a.bits));
}

Bytes caf_data(uint64_t size)
{
	return cat({text("data"), be(size, 8), be(0, 4)});  // its edit count is the first 4 bytes
}

// ffmpeg -f caf -: a data chunk of size -1, the last chunk, after a channel layout and the
// encoder's name; 16-bit samples big-endian, floats little-endian (-c:a pcm_f32le).
Bytes ffmpeg_caf(const Audio& a)
{
	const bool little_flag = a.bits == 32;
	const Bytes info = cat({be(1, 4), text("encoder"), {0}, text("Lavf59.27.100"), {0}});
	return cat({caf_pcm_desc(a, little_flag), text("chan"), be(12, 8), be(0x650002, 4), Bytes(8, 0), text("info"), be(info.size(), 8),
	            info, caf_data(~uint64_t(0)), little_flag ? a.samples : big_endian(a)});
}

// The same of ALAC audio, whose packets have no fixed size.
Bytes caf_alac_open(const Audio& a)
{
	return cat({caf_desc(a, "alac", 1, 0, 4096, 0), caf_data(~uint64_t(0)), a.samples});
}

// libsndfile's CAF header for a stream (sox -t caf -), padded to 4096 bytes by a free chunk.
Bytes sox_caf_header(const Audio& a, uint64_t data_size)
{
	const Bytes desc = caf_pcm_desc(a, false);
	const size_t free_size = 4096 - desc.size() - 12 - 16;
	return cat({desc, text("free"), be(free_size, 8), Bytes(free_size, 0), caf_data(data_size)});
}

// sox -t caf -: the header written twice before the audio, announcing none (a data chunk of its
// edit count alone), and once after it.
Bytes sox_caf(const Audio& a)
{
	return cat({sox_caf_header(a, 4), sox_caf_header(a, 4), big_endian(a), sox_caf_header(a, 4 + a.samples.size())});
}

// Wave64's GUIDs: the chunk's name, then the same 12 bytes for every chunk but the first.
Bytes w64_guid(const char* id)
{
	return cat({text(id), {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}});
}

// libsndfile's W64 header for a stream (sox -t w64 -), 104 bytes; the sizes count the chunks' own
// 24-byte heads.
Bytes sox_w64_header(const Audio& a, uint64_t data_size)
{
	return cat({text("riff"), {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}, le(0, 8), w64_guid("wave"), w64_guid("fmt "), le(40, 8), fmt_body(1, a), w64_guid("data"), le(data_size, 8)});
}

// sox -t w64 -: the header written twice before the audio, with data chunks of 23 and 24 bytes,
// and once after it, with one of -80.
Bytes sox_w64(const Audio& a)
{
	return cat({sox_w64_header(a, 23), sox_w64_header(a, 24), a.samples, sox_w64_header(a, uint64_t(-80))});
}

// A WAV file without audio, as written once its size is known.
Bytes wav_of_no_audio(const Audio& a)
{
	return cat({text("RIFF"), le(36, 4), text("WAVE"), text("fmt "), le(16, 4), fmt_body(1, a), text("data"), le(0, 4)});
}

// The same with a chunk after its data chunk, which the RIFF size counts.
Bytes wav_of_no_audio_then_list(const Audio& a)
{
	const Bytes info = cat({text("INFO"), text("ICMT"), le(6, 4), text("empty"), {0}});
	return cat({text("RIFF"), le(36 + 8 + info.size(), 4), text("WAVE"), text("fmt "), le(16, 4), fmt_body(1, a), text("data"),
	            le(0, 4), text("LIST"), le(info.size(), 4), info});
}

// A WAV header whose data chunk announces no audio, in a RIFF of this size, then the samples.
Bytes wav_of_riff_size(const Audio& a, uint64_t riff_size)
{
	return cat({text("RIFF"), le(riff_size, 4), text("WAVE"), text("fmt "), le(16, 4), fmt_body(1, a), text("data"), le(0, 4),
	            a.samples});
}

// A RIFF size of 0: the header announces nothing, the bytes after it are no chunk.
Bytes wav_riff_0(const Audio& a)
{
	return wav_of_riff_size(a, 0);
}

// A RIFF size that is a placeholder: a header written before its audio, as a stream's.
Bytes wav_riff_open(const Audio& a)
{
	return wav_of_riff_size(a, 0xFFFFFFFF);
}

// A RIFF size that counts the samples after the data chunk, which announces none of them.
Bytes wav_riff_whole(const Audio& a)
{
	return wav_of_riff_size(a, 36 + a.samples.size());
}

// The same without the samples.
Bytes wav_riff_0_of_no_audio(const Audio& a)
{
	return wav_of_riff_size(Audio{a.rate, a.nbr_chn, a.bits, Bytes()}, 0);
}

Bytes wav_riff_open_of_no_audio(const Audio& a)
{
	return wav_of_riff_size(Audio{a.rate, a.nbr_chn, a.bits, Bytes()}, 0xFFFFFFFF);
}

// An AU header of 16-bit samples whose data size is 0, then the samples (big-endian).
Bytes au_of_size_0(const Audio& a)
{
	return cat({text(".snd"), be(24, 4), be(0, 4), be(3, 4), be(uint64_t(a.rate), 4), be(uint64_t(a.nbr_chn), 4), big_endian(a)});
}

Bytes au_of_size_0_of_no_audio(const Audio& a)
{
	return au_of_size_0(Audio{a.rate, a.nbr_chn, a.bits, Bytes()});
}

// A sample rate as AIFF's 80-bit extended float.
Bytes extended(uint32_t rate)
{
	int exp = 31;
	while (((rate >> exp) & 1) == 0) {
		--exp;
	}
	return cat({be(uint64_t(16383 + exp), 2), be(uint64_t(rate) << (63 - exp), 8)});
}

// An AIFF header written before its audio, never put right: COMM's frames 0, an SSND chunk of its
// offset and block size alone, in a FORM that ends with it; then the samples (big-endian).
Bytes aiff_before_audio(const Audio& a)
{
	return cat({text("FORM"), be(46, 4), text("AIFF"), text("COMM"), be(18, 4), be(uint64_t(a.nbr_chn), 2), be(0, 4),
	            be(uint64_t(a.bits), 2), extended(uint32_t(a.rate)), text("SSND"), be(8, 4), be(0, 4), be(0, 4), big_endian(a)});
}

Bytes aiff_before_audio_of_no_audio(const Audio& a)
{
	return aiff_before_audio(Audio{a.rate, a.nbr_chn, a.bits, Bytes()});
}

// A CAF file whose data chunk holds its edit count alone, then a whole chunk that ends the file.
Bytes caf_of_no_audio_then_free(const Audio& a)
{
	return cat({caf_pcm_desc(a, false), caf_data(4), text("free"), be(100, 8), Bytes(100, 0)});
}

std::string sox_caf_said(size_t size)
{
	return "its header announces no audio, yet " + std::to_string(size - 4096) + " bytes follow its data chunk";
}

std::string wav_said(size_t size)
{
	return "its header announces no audio, yet " + std::to_string(size - 44) + " bytes follow its data chunk";
}

std::string au_said(size_t size)
{
	return "its header announces no audio, yet " + std::to_string(size - 24) + " bytes follow its header";
}

std::string sox_w64_said(size_t)
{
	return "its header is malformed: its data chunk's size (23 bytes) is smaller than the chunk's own 24-byte head";
}

std::string alac_said(size_t)
{
	return "its audio's length is left open (a data chunk of size -1), which is read only for linear PCM, float, u-law and "
		   "A-law audio";
}

// An ID3v2.4 tag of 64 bytes, all padding, as some tools put before a WAV file.
Bytes id3_tag()
{
	return cat({text("ID3"), {4, 0, 0, 0, 0, 0, 54}, Bytes(54, 0)});
}

// mpg123's WAV behind an ID3 tag: its RIFF ends at the data chunk's head, counted from the tag's end.
Bytes mpg123_wav_behind_id3(const Audio& a)
{
	return cat({id3_tag(), mpg123_wav(a)});
}

// mpg123's WAV with a chunk of odd size, padded by a byte, before its data chunk; the RIFF size
// counts the pad and ends at the data chunk's head.
Bytes mpg123_wav_odd_chunk(const Audio& a)
{
	return cat({text("RIFF"), le(4 + 24 + 14 + 8, 4), text("WAVE"), text("fmt "), le(16, 4), fmt_body(1, a), text("JUNK"), le(5, 4), text("odd 5"), {0}, text("data"), le(0, 4), a.samples});
}

// mpg123's WAV of u-law samples: a format tag of 7, 8 bits.
Bytes mpg123_ulaw_wav(const Audio& a)
{
	return cat({text("RIFF"), le(36, 4), text("WAVE"), text("fmt "), le(16, 4), fmt_body(7, a), text("data"), le(0, 4), a.samples});
}

// ffmpeg -c:a pcm_s16le -f caf -: 16-bit samples little-endian, as the description's flags say.
Bytes ffmpeg_le16_caf(const Audio& a)
{
	Bytes b = ffmpeg_caf(a);
	b[8 + 12 + 8 + 4 + 3] |= 2;  // the flags, after the rate and the encoding
	std::copy(a.samples.begin(), a.samples.end(), b.end() - std::ptrdiff_t(a.samples.size()));
	return b;
}

// sox -t w64 FILE of no audio: the header put right at the end, a data chunk of its own head alone.
Bytes sox_w64_of_no_audio(const Audio& a)
{
	Bytes b = sox_w64_header(a, 24);
	const Bytes size = le(b.size(), 8);
	std::copy(size.begin(), size.end(), b.begin() + 16);
	return b;
}

enum class Is {
	READ,  // renders as a file of its audio does
	EMPTY,  // renders as a file without frames
	REFUSED
};

struct Case {
	const char* what;
	const char* ext;
	Bytes (*make)(const Audio& a);
	bool float_flag;  // of float samples, else 16-bit ones
	Is is;
	std::string (*said)(size_t size);  // refused: what follows the file's name, for a file of that size
	// A file of such a header that holds no audio, which renders as a file without frames; or none.
	Bytes (*no_audio)(const Audio& a);
	bool ulaw_flag = false;  // of u-law samples (8 bits), in place of 16-bit ones
};

void PrintTo(const Case& c, std::ostream* os)
{
	*os << c.what;
}

const Case case_arr[] = {
	{"Mpg123Wav", ".wav", mpg123_wav, false, Is::READ, nullptr, wav_of_no_audio},
	{"Mpg123FloatWav", ".wav", mpg123_float_wav, true, Is::READ, nullptr, wav_of_no_audio_then_list},
	{"FfmpegRf64", ".wav", ffmpeg_rf64, false, Is::READ, nullptr, nullptr},
	{"FfmpegCaf", ".caf", ffmpeg_caf, false, Is::READ, nullptr, nullptr},
	{"FfmpegFloatCaf", ".caf", ffmpeg_caf, true, Is::READ, nullptr, nullptr},
	{"CafOfAlacOfOpenLength", ".caf", caf_alac_open, false, Is::REFUSED, alac_said, nullptr},
	{"SoxCaf", ".caf", sox_caf, false, Is::REFUSED, sox_caf_said, caf_of_no_audio_then_free},
	{"SoxW64", ".w64", sox_w64, false, Is::REFUSED, sox_w64_said, nullptr},
	{"Mpg123WavBehindId3", ".wav", mpg123_wav_behind_id3, false, Is::READ, nullptr, nullptr},
	{"Mpg123WavOddChunkBeforeData", ".wav", mpg123_wav_odd_chunk, false, Is::READ, nullptr, nullptr},
	{"Mpg123UlawWav", ".wav", mpg123_ulaw_wav, false, Is::READ, nullptr, nullptr, true},
	{"FfmpegLittleEndianCaf", ".caf", ffmpeg_le16_caf, false, Is::READ, nullptr, nullptr},
	{"SoxW64OfNoAudio", ".w64", sox_w64_of_no_audio, false, Is::EMPTY, nullptr, nullptr},
	{"WavOfRiff0", ".wav", wav_riff_0, false, Is::REFUSED, wav_said, wav_riff_0_of_no_audio},
	{"WavOfRiffOpen", ".wav", wav_riff_open, false, Is::READ, nullptr, wav_riff_open_of_no_audio},
	{"WavOfRiffWhole", ".wav", wav_riff_whole, false, Is::REFUSED, wav_said, wav_of_no_audio_then_list},
	{"AuOfSize0", ".au", au_of_size_0, false, Is::REFUSED, au_said, au_of_size_0_of_no_audio},
	{"AiffBeforeItsAudio", ".aiff", aiff_before_audio, false, Is::READ, nullptr, aiff_before_audio_of_no_audio},
};

class UnannouncedAudio : public RenderE2E, public ::testing::WithParamInterface<Case> {
protected:
	// The name the program gives the input fed so.
	std::string shown(Feed feed, const std::string& file) const { return fed_as(feed, file, p("fifo")); }

	// Bypassed, as the reference is: the reading is what is looked at, and the effect's sound
	// costs four times the render under the sanitizers.
	Result render(Feed feed, const std::string& file, const std::string& out) { return render_fed(feed, file, p("fifo"), out, {"--set", "Bypass=On"}); }

	// vortigan-edit without a display: it reads the input, then says it has no display to open
	// the editor on.
	Result edit(Feed feed, const std::string& file)
	{
		std::string command = "env -u DISPLAY " VORTIGAN_EDIT_EXE " " + shown(feed, file);
		if (feed == Feed::PIPE) {
			command = "cat " + file + " 2>/dev/null | " + command;
		} else if (feed == Feed::FILE) {
			command += " < " + file;
		}
		return run_command(command, [&] {
			if (feed == Feed::FIFO) {
				EXPECT_TRUE(feed_fifo(p("fifo"), read_bytes(file))) << "the editor never opened the pipe";
			}
		});
	}
};

// The samples of 0.1 s of the demo, written by libsndfile into a WAV file of 16-bit, float or
// u-law samples at `path`, as its data chunk holds them.
Audio audio_of(const std::string& path, bool float_flag, bool ulaw_flag = false)
{
	render::AudioData d;
	EXPECT_EQ(render::read_audio_file(d, VORTIGAN_DEMO_WAV), "");
	for (auto& c : d._chn) {
		c.resize(size_t(d._sample_rate / 10));
	}
	const int32_t encoding = ulaw_flag ? SF_FORMAT_ULAW : (float_flag ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
	EXPECT_EQ(render::write_audio_file(d, SF_FORMAT_WAV | encoding, path), "");
	const Bytes b = read_bytes(path);
	const int bits = ulaw_flag ? 8 : (float_flag ? 32 : 16);
	Audio a = {d._sample_rate, int(d._chn.size()), bits, Bytes()};
	for (size_t pos = 12; pos + 8 <= b.size();) {
		const size_t size = size_t(b[pos + 4] | (b[pos + 5] << 8) | (b[pos + 6] << 16) | (uint32_t(b[pos + 7]) << 24));
		if (std::memcmp(b.data() + pos, "data", 4) == 0) {
			a.samples.assign(b.begin() + std::ptrdiff_t(pos + 8), b.begin() + std::ptrdiff_t(pos + 8 + size));
			break;
		}
		pos += 8 + size + size % 2;
	}
	EXPECT_EQ(a.samples.size(), size_t(d.get_nbr_frames()) * size_t(a.nbr_chn * a.bits / 8));
	return a;
}

// The file is rendered, or refused, alike however it is fed, by both programs; one read is read
// again from its start as the editor's loop reads it. So is a file of such a header that holds no
// audio, as one without frames.
TEST_P(UnannouncedAudio, IsReadOrRefusedAlikeHoweverItIsFed)
{
	const Case& c = GetParam();
	const Audio a = audio_of(p("ref.wav"), c.float_flag, c.ulaw_flag);
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	render::AudioData want;
	render::AudioData want_read;
	if (c.is == Is::READ) {
		const Result ref = run({p("ref.wav"), p("ref_out.wav"), "-q", "-p", "3", "--set", "Bypass=On"});
		ASSERT_EQ(ref.code, 0) << ref.out;
		ASSERT_EQ(render::read_audio_file(want, p("ref_out.wav")), "");
		ASSERT_EQ(render::read_audio_file(want_read, p("ref.wav")), "");
	}
	struct Fixture {
		Bytes bytes;
		Is is;
		const char* what;
	};
	std::vector<Fixture> fixtures = {{c.make(a), c.is, "with its audio"}};
	if (c.no_audio != nullptr) {
		fixtures.push_back({c.no_audio(a), Is::EMPTY, "without audio"});
	}
	for (const Fixture& x : fixtures) {
		SCOPED_TRACE(x.what);
		const std::string name = p(std::string("fixture") + c.ext);
		write_bytes(name, x.bytes);
		for (const auto& f : feed_arr) {
			SCOPED_TRACE(f.what);
			fs::remove(p("out.wav"));
			const Result r = render(f.feed, name, p("out.wav"));
			const std::string refusal = (x.is == Is::REFUSED) ? "cannot read audio file \"" + shown(f.feed, name)
			                                                        + "\": " + c.said(x.bytes.size()) + "\n"
			                                                  : std::string();
			if (x.is == Is::REFUSED) {
				EXPECT_EQ(r.code, 1);
				EXPECT_EQ(r.out, "vortigan-render: " + refusal);
				EXPECT_FALSE(fs::exists(p("out.wav")));
			} else {
				EXPECT_EQ(r.code, 0) << r.out;
				EXPECT_EQ(r.out, "");
				render::AudioData got;
				ASSERT_EQ(render::read_audio_file(got, p("out.wav")), "");
				if (x.is == Is::READ) {
					EXPECT_EQ(got._format, want._format);
					EXPECT_EQ(got.get_nbr_frames(), want.get_nbr_frames());
					EXPECT_TRUE(got._chn == want._chn) << "the outputs differ";
				} else {
					EXPECT_EQ(got.get_nbr_frames(), 0);
				}
			}
			const Result e = edit(f.feed, name);
			EXPECT_EQ(e.code, 1);
			if (x.is == Is::REFUSED) {
				EXPECT_EQ(e.out, "vortigan-edit: " + refusal);
			} else {
				EXPECT_EQ(e.out.rfind("vortigan-edit: no display to open the editor on", 0), 0u) << e.out;
			}
		}
		if (x.is == Is::REFUSED) {
			continue;
		}
		render::AudioReader reader;
		ASSERT_EQ(reader.open(name), "");
		for (int turn = 0; turn < 2; ++turn) {
			std::vector<std::vector<float>> got(size_t(reader.get_nbr_chn()));
			std::vector<float> buf[2] = {std::vector<float>(1000), std::vector<float>(1000)};
			float* ptr[2] = {buf[0].data(), buf[1].data()};
			std::string err;
			for (int64_t n = 0; (n = reader.read(ptr, 1000, err)) > 0;) {
				for (size_t ch = 0; ch < got.size(); ++ch) {
					got[ch].insert(got[ch].end(), buf[ch].begin(), buf[ch].begin() + n);
				}
			}
			EXPECT_EQ(err, "");
			if (x.is == Is::READ) {
				EXPECT_TRUE(got == want_read._chn) << "turn " << turn;
			} else {
				EXPECT_EQ(got[0].size(), 0u) << "turn " << turn;
			}
			ASSERT_EQ(reader.rewind(), "");
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Writers, UnannouncedAudio, ::testing::ValuesIn(case_arr),
                         [](const auto& info) { return testsupport::case_name(info.param.what); });

}  // namespace unannounced
