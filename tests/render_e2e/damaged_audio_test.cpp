// Audio damaged in its middle, as a bad copy or a bad disk leaves it: an MP3 file without an
// encoder's tag and one with it, and a FLAC file, each with bytes of noise a third of the way in.
// The render reads on past the damage, says where the file is damaged, and succeeds; the same
// words, the same place and the same output however the file is fed. A FLAC file that is only cut
// short is still said to be shorter than its header says.
#include "Damage.h"
#include "RenderRun.h"
#include "support/CaseName.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace damaged {

enum class Kind {
	MP3_PLAIN,  // lame -V 0 -t: no encoder's tag, its length the decoder's guess
	MP3_TAGGED,  // lame -V 0: its length in the encoder's tag
	FLAC,  // written by libsndfile
	FLAC_CUT  // the same, cut at two thirds: not damaged, short
};

// What is done to the file besides the noise a third of the way in.
enum class Also {
	NONE,
	NOISE_AGAIN,  // the same noise two thirds of the way in
	CUT,  // cut two thirds of the way in
	ZEROS  // zeros from a third of the way in to the end, as a partial download leaves it
};

struct Case {
	const char* what;
	Kind kind;
	size_t noise;  // bytes of noise put a third of the way in
	Also also = Also::NONE;
};

void PrintTo(const Case& c, std::ostream* os)
{
	*os << c.what;
}

const Case case_arr[] = {
	{"Mp3WithoutTag", Kind::MP3_PLAIN, 1500},
	{"Mp3WithTag", Kind::MP3_TAGGED, 1500},
	{"Flac", Kind::FLAC, 3000},
	{"FlacCutShort", Kind::FLAC_CUT, 0},
	// Damage after which mpg123 finds no frame by itself: the reader opens a decoder anew past it.
	{"Mp3WithoutTagWhereItsDecoderStops", Kind::MP3_PLAIN, 1000},
	{"Mp3WithTagWhereItsDecoderStops", Kind::MP3_TAGGED, 1000},
	{"Mp3WithoutTagOfZerosToItsEnd", Kind::MP3_PLAIN, 0, Also::ZEROS},
	{"FlacDamagedTwice", Kind::FLAC, 3000, Also::NOISE_AGAIN},
	{"FlacDamagedThenCutShort", Kind::FLAC, 3000, Also::CUT},
};

// What the render of the file said and wrote, fed one way.
struct Seen {
	std::vector<int64_t> numbers;  // those the warning names, in its order
	int64_t frames = -1;  // the output's
};

class DamagedAudio : public RenderE2E, public ::testing::WithParamInterface<Case> {
protected:
	std::string shown(Feed feed, const std::string& file) const { return fed_as(feed, file, p("fifo")); }

	// Bypassed: the reading is what is looked at, and the effect's sound costs four times the
	// render under the sanitizers.
	Result render(Feed feed, const std::string& file, const std::string& out) { return render_fed(feed, file, p("fifo"), out, {"--set", "Bypass=On"}); }
};

// Six seconds of three tones, 16-bit stereo at 44.1 kHz, made here sample by sample: the decoders
// find the same frames in the same bytes on every run.
void write_source(const std::string& path)
{
	const int64_t frames = 6 * 44100;
	std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
	                          0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
	const auto put32 = [&b](size_t at, uint32_t x) {
		for (int i = 0; i < 4; ++i) {
			b[at + size_t(i)] = uint8_t(x >> (8 * i));
		}
	};
	put32(4, uint32_t(36 + frames * 4));
	put32(40, uint32_t(frames * 4));
	const double pi = 3.14159265358979323846;
	for (int64_t i = 0; i < frames; ++i) {
		const double t = double(i) / 44100.0;
		const double left = 0.3 * std::sin(2 * pi * 220 * t) + 0.1 * std::sin(2 * pi * 880 * t);
		const double right = 0.3 * std::sin(2 * pi * 330 * t);
		for (const double v : {left, right}) {
			const uint16_t x = uint16_t(int16_t(std::lrint(v * 32767)));
			b.push_back(uint8_t(x));
			b.push_back(uint8_t(x >> 8));
		}
	}
	write_bytes(path, b);
}

// Overwrites `len` bytes a third of the way into the file with noise (and, as `also` says, two
// thirds of the way in; or cuts it there; or puts zeros from a third of the way in to its end).
std::vector<uint8_t> with_noise(std::vector<uint8_t> b, size_t len, Also also = Also::NONE)
{
	const size_t third = b.size() / 3;
	for (const size_t from : {third, also == Also::NOISE_AGAIN ? 2 * third : b.size()}) {
		uint32_t x = 12345;
		for (size_t i = from; i < from + len && i < b.size(); ++i) {
			x = x * 1664525u + 1013904223u;
			b[i] = uint8_t(x >> 24);
		}
	}
	if (also == Also::CUT) {
		b.resize(2 * third);
	} else if (also == Also::ZEROS) {
		std::fill(b.begin() + std::ptrdiff_t(third), b.end(), 0);
	}
	return b;
}

// The samples the reader reads of the file, by channel.
std::vector<std::vector<float>> samples_of(const std::string& path)
{
	render::AudioData d;
	EXPECT_EQ(render::read_audio_file(d, path), "") << path;
	return d._chn;
}

// Reads the file twice, going back to its start between (vortigan-edit's loop): the same samples
// and the same words.
void expect_read_again_alike(const std::string& path)
{
	render::AudioReader reader;
	ASSERT_EQ(reader.open(path), "");
	std::vector<std::vector<float>> turns[2];
	std::string words[2];
	for (auto& turn : turns) {
		turn.assign(size_t(reader.get_nbr_chn()), std::vector<float>());
		std::vector<float> buf[2] = {std::vector<float>(4096), std::vector<float>(4096)};
		float* ptr[2] = {buf[0].data(), buf[1].data()};
		std::string err;
		for (int64_t n = 0; (n = reader.read(ptr, 4096, err)) > 0;) {
			for (size_t ch = 0; ch < turn.size(); ++ch) {
				turn[ch].insert(turn[ch].end(), buf[ch].begin(), buf[ch].begin() + n);
			}
		}
		EXPECT_EQ(err, "");
		words[&turn - turns] = reader.get_read_warning();
		ASSERT_EQ(reader.rewind(), "");
	}
	EXPECT_TRUE(turns[0] == turns[1]) << "read again from its start";
	EXPECT_EQ(words[0], words[1]);
}

TEST_P(DamagedAudio, IsReadOnPastTheDamageAndSaidSoHoweverItIsFed)
{
	const Case& c = GetParam();
	write_source(p("src.wav"));
	const bool mp3_flag = c.kind == Kind::MP3_PLAIN || c.kind == Kind::MP3_TAGGED;
	std::vector<uint8_t> whole;
	int64_t whole_frames = 0;  // what the undamaged file gives
	if (mp3_flag) {
		if (c.kind == Kind::MP3_PLAIN) {
			whole = output_of("lame --quiet -V 0 -t " + p("src.wav") + " -");
		} else {
			// lame writes its tag when it can go back to the start of its file.
			ASSERT_EQ(std::system(("lame --quiet -V 0 " + p("src.wav") + " " + p("whole.mp3")).c_str()), 0);
			whole = read_bytes(p("whole.mp3"));
		}
		write_bytes(p("whole.mp3"), whole);
		// mpg123's 16-bit stereo samples, 4 bytes a frame.
		whole_frames = int64_t(output_of("mpg123 -q -s " + p("whole.mp3")).size() / 4);
	} else {
		render::AudioData src;
		ASSERT_EQ(render::read_audio_file(src, p("src.wav")), "");
		ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, p("whole.flac")), "");
		whole = read_bytes(p("whole.flac"));
		whole_frames = src.get_nbr_frames();
	}
	ASSERT_GT(whole.size(), 10000u);
	ASSERT_GT(whole_frames, 200000);
	const std::string file = p(std::string("damaged") + (mp3_flag ? ".mp3" : ".flac"));
	if (c.kind == Kind::FLAC_CUT) {
		write_bytes(file, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 2 / 3)));
	} else {
		write_bytes(file, with_noise(whole, c.noise, c.also));
	}
	// The frames the reader reads of a FLAC file cut short.
	const int64_t held = (c.kind == Kind::FLAC_CUT || c.also == Also::CUT) ? int64_t(samples_of(file)[0].size()) : 0;
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	std::vector<Seen> seen;
	for (const auto& f : feed_arr) {
		SCOPED_TRACE(f.what);
		fs::remove(p("out.wav"));
		const Result r = render(f.feed, file, p("out.wav"));
		EXPECT_EQ(r.code, 0) << r.out;
		const std::string name = "vortigan-render: warning: the audio file \"" + quoted_for_regex(shown(f.feed, file)) + "\" ";
		const std::string shorter = R"(is shorter than its header says: (\d+) of its (\d+) frames are missing; the output ends where the file does)";
		const std::string silent = R"(is damaged: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output)";
		// Without an encoder's tag to count by, what the damage took is left out; the frames about it
		// that its bytes may have reached into are silent.
		std::string words = R"(is damaged: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output; after frame (\d+) its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)";
		if (c.kind == Kind::FLAC_CUT) {
			words = shorter;
		} else if (c.also == Also::NOISE_AGAIN) {
			words = R"(is damaged in 2 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)";
		} else if (c.kind == Kind::FLAC || c.kind == Kind::MP3_TAGGED) {
			// The frames the damage took, as many as the MP3 file's encoder's tag counts, are kept silent.
			words = silent + (c.also == Also::CUT ? "\n" + name + shorter : std::string());
		} else if (c.also == Also::ZEROS) {
			// Nothing counts the frames: the zeros may be bytes a tool left after the audio.
			words = R"(ends in (\d+) bytes that hold no frame that can be decoded, after (\d+) frames: the output ends there; the file does not count its frames, so whether those bytes held audio is not known)";
		}
		std::smatch m;
		const std::string said = timeless(r.out, 44100);
		ASSERT_TRUE(std::regex_match(said, m, std::regex(name + words + "\n"))) << r.out;
		Seen s;
		for (size_t i = 1; i < m.size(); ++i) {
			s.numbers.push_back(std::stoll(m[i].str()));
		}
		render::AudioData out;
		ASSERT_EQ(render::read_audio_file(out, p("out.wav")), "");
		s.frames = out.get_nbr_frames();
		seen.push_back(s);
	}
	// The same place and the same output however it is fed.
	for (size_t i = 1; i < seen.size(); ++i) {
		EXPECT_EQ(seen[i].numbers, seen[0].numbers) << feed_arr[i].what;
		EXPECT_EQ(seen[i].frames, seen[0].frames) << feed_arr[i].what;
	}
	const Seen& s = seen[0];
	if (c.kind == Kind::FLAC_CUT) {
		EXPECT_EQ(s.numbers, (std::vector<int64_t>{whole_frames - held, whole_frames}));
		EXPECT_EQ(s.frames, held);
		return;
	}
	if (c.also == Also::ZEROS) {
		// The frames before the zeros, which are no frame.
		EXPECT_GT(s.numbers[1], whole_frames / 5);
		EXPECT_LT(s.numbers[1], whole_frames / 2);
		EXPECT_GT(s.numbers[0], int64_t(whole.size() / 2));
		EXPECT_EQ(s.frames, s.numbers[1]);
		return;
	}
	// The damage lies about a third of the way in.
	const int64_t at = (c.also == Also::NOISE_AGAIN) ? s.numbers[0] : s.numbers[1];
	EXPECT_GT(at, whole_frames / 5);
	EXPECT_LT(at, whole_frames / 2);
	// A reader read again from its start reads the same frames (vortigan-edit's loop).
	expect_read_again_alike(file);
	if (c.kind == Kind::MP3_PLAIN) {
		// The frames after the damage, all but the few the decoder could not read.
		EXPECT_LE(s.frames, whole_frames);
		EXPECT_GT(s.frames, at + (whole_frames - at) * 9 / 10);
		return;
	}
	if (c.also == Also::CUT) {
		// Read on past the damage to where the file ends.
		EXPECT_EQ(s.frames, held);
		EXPECT_EQ(s.numbers[2], whole_frames - held);
		return;
	}
	// Every frame of the file, those that could not be decoded silent, the others as the whole
	// file's.
	EXPECT_EQ(s.frames, whole_frames);
	const int64_t lost = (c.also == Also::NOISE_AGAIN) ? s.numbers[2] : s.numbers[0];
	if (mp3_flag) {
		EXPECT_GT(lost, 0);
		EXPECT_LT(lost, whole_frames / 10);
		return;
	}
	EXPECT_GT(lost, 0);
	EXPECT_LT(lost, whole_frames / 10);
	const auto want = samples_of(p("whole.flac"));
	const auto got = samples_of(file);
	if (c.also == Also::NOISE_AGAIN) {
		// Both places silent, all the others as the whole file's.
		int64_t differ = 0;
		for (size_t i = 0; i < got[0].size() && i < want[0].size(); ++i) {
			differ += (got[0][i] != want[0][i] || got[1][i] != want[1][i]) ? 1 : 0;
		}
		EXPECT_LE(differ, lost);
		EXPECT_GT(lost, 4096);
		return;
	}
	ASSERT_EQ(got.size(), want.size());
	for (size_t ch = 0; ch < got.size(); ++ch) {
		ASSERT_EQ(got[ch].size(), want[ch].size());
		EXPECT_TRUE(std::equal(got[ch].begin(), got[ch].begin() + at, want[ch].begin())) << "before the damage";
		EXPECT_TRUE(std::all_of(got[ch].begin() + at, got[ch].begin() + at + lost, [](float v) { return v == 0.0f; }))
			<< "the frames that could not be decoded";
		EXPECT_TRUE(std::equal(got[ch].begin() + at + lost, got[ch].end(), want[ch].begin() + at + lost)) << "after the damage";
	}
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedAudio, ::testing::ValuesIn(case_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Damaged files of the writers in use, read frame by frame against the undamaged file's read and
// against ffmpeg's decode: every frame its decoder gives is in the output once, in its place; the
// samples that differ from the undamaged file's are only those whose frames (or pages) the damaged
// bytes touch there, and a codec block on each side, silent where they could not be decoded (never
// a decoder's garbage), and past them, for a second, an Opus decoder's settling (see unsettled);
// what could not be counted is left out, by no more than the touched frames held; one true line tells every place, as many places as there are, the silent frames the output
// has and what was left out; and the file fed every way is read alike.

enum class Writer {
	LAME,  // lame, with the row's arguments (none: CBR at 128 kbit/s, with its info frame)
	FLAC,  // libsndfile's
	FLAC_TOOL,  // the flac tool's
	VORBIS,  // libsndfile's Ogg Vorbis
	OPUS,  // libsndfile's Ogg Opus
	OGGENC,  // oggenc's Vorbis
	OPUSENC,  // opusenc's Opus
	FFMPEG_VORBIS,  // ffmpeg's libvorbis
	FFMPEG_OPUS  // ffmpeg's libopus
};

// What the output's length is.
enum class Length {
	SAME,  // the undamaged file's: every frame in its place
	ENDS,  // it ends where the warning says, at the damage
	LEFT_OUT  // shorter by what could not be counted there
};

// The signal encoded: the rising tone, or a soft half then a loud one (small frames, then large).
enum class Signal {
	MUSIC,
	SOFT_THEN_LOUD
};

struct Row {
	const char* what;
	Writer writer;
	const char* args;
	std::vector<Spot> spots;
	const char* words;  // after `is damaged`, a regular expression; empty: no warning
	Length length = Length::SAME;
	Tail tail = Tail::NONE;
	int seconds = 4;
	int channels = 2;
	int rate = 44100;
	Signal signal = Signal::MUSIC;
};

void PrintTo(const Row& r, std::ostream* os)
{
	*os << r.what;
}

// The warnings, after `is damaged`.
const char* const SILENT = R"(: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output)";
// The frame before bytes put in, which may have lost its last bytes to them, and those whose data
// lay in it, are silent; what was put in is left out.
const char* const SILENT_THEN_LEFT_OUT = R"(: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output; after frame (\d+) its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)";
// A span written twice: the frames about it whole, none silent.
const char* const ONLY_TWICE = R"( after (\d+) frames: its decoder left out (\d+) bytes it could not read there and (\d+) frames it holds twice, and the output goes on with what follows)";
// The frame before the damage that ends the audio is silent.
const char* const SILENT_THEN_ENDS = R"(: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output; no frame that can be decoded follows in its last (\d+) bytes, and the output ends after (\d+) frames)";
const char* const SILENT_AND_LEFT_OUT = R"( in 2 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output; after frame (\d+) its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)";

std::vector<Spot> dozen_then_two()
{
	// 1/160 of a file of 12 s is shorter than a frame of 4096 samples.
	std::vector<Spot> v;
	for (int i = 0; i < 12; ++i) {
		v.push_back({Harm::NOISE, 0.3 + i / 160.0, 100});
	}
	v.push_back({Harm::NOISE, 0.6, 100});
	v.push_back({Harm::NOISE, 0.8, 100});
	return v;
}

// `len` bytes harmed `offset` bytes into frame `frame` (from the end when below 0), or over `frames`
// whole frames from its start.
Spot in_frame(Harm harm, int64_t frame, int64_t offset, size_t len, int64_t frames = 0)
{
	Spot s{harm, 0.0, len, offset};
	s.frame = frame;
	s.frames = frames;
	return s;
}

const Row row_arr[] = {
	{"LameOverwritten", Writer::LAME, "", {{Harm::NOISE, 0.4, 3000}}, SILENT},
	{"LameVbrZeroed", Writer::LAME, "-V 2", {{Harm::ZEROS, 0.5, 4000}}, SILENT},
	{"LameTaggedCutInside", Writer::LAME, "--add-id3v2 --tt Song --ta Band", {{Harm::DELETE, 0.5, 5000}}, SILENT},
	{"LameInEightPlaces", Writer::LAME, "", spread(Harm::NOISE, 8, 700), R"( in 8 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 6},
	{"LameVbrSpanWrittenTwice", Writer::LAME, "-V 2", {{Harm::TWICE, 0.5, 10000}}, ONLY_TWICE},
	{"LameTaggedZeroedToItsEnd", Writer::LAME, "--add-id3v2 --tt Song --ta Band", {{Harm::ZEROS_TO_TAG, 0.6, 0}}, SILENT_THEN_ENDS, Length::ENDS},
	// More places than a read of a file of its size may once reopen its decoder at.
	{"Lame32kbpsInEightyPlaces", Writer::LAME, "-b 32 --resample 44.1", spread(Harm::NOISE, 80, 110), R"( in 80 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 12},
	// Its first frames and its last.
	{"LameFirstFramesOverwritten", Writer::LAME, "", {in_frame(Harm::NOISE, 0, 10, 700)}, SILENT},
	{"LameVbrFirstFramesOverwritten", Writer::LAME, "-V 2", {in_frame(Harm::NOISE, 0, 10, 700)}, SILENT},
	{"LameLastFramesOverwritten", Writer::LAME, "", {in_frame(Harm::NOISE, -4, 10, 500)}, SILENT},
	// Bytes put in, between two frames and inside one: left out, every frame in its place.
	{"LameBytesPutInBetweenFrames", Writer::LAME, "", {in_frame(Harm::INSERT, 60, 0, 3000)}, SILENT_THEN_LEFT_OUT},
	{"LameBytesPutInsideAFrame", Writer::LAME, "", {in_frame(Harm::INSERT, 60, 100, 3000)}, SILENT_THEN_LEFT_OUT},
	// Whole frames cut out, their headers unbroken: silence of their length, where the bit
	// reservoir breaks.
	{"LameVbrTenWholeFramesCutOut", Writer::LAME, "-V 2", {in_frame(Harm::DELETE, 60, 0, 0, 10)}, SILENT},
	// Two places of different kinds, each counted.
	{"LameOverwrittenThenCutOut", Writer::LAME, "", {{Harm::NOISE, 0.3, 3000}, {Harm::DELETE, 0.6, 5000}}, R"( in 2 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 6},
	{"LameBytesPutInThenOverwritten", Writer::LAME, "", {{Harm::INSERT, 0.3, 2000}, {Harm::NOISE, 0.6, 1500}}, SILENT_AND_LEFT_OUT, Length::SAME, Tail::NONE, 6},
	// A file of small frames and large ones: the frames lost are shared by the time each place
	// takes, not by its bytes.
	{"LameVbrSoftHalfAndLoudHalf", Writer::LAME, "-V 2", {{Harm::NOISE, 0.2, 3000}, {Harm::NOISE, 0.7, 3000}}, R"( in 2 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output, shared among the places by a guess)", Length::SAME, Tail::NONE, 8, 2, 44100, Signal::SOFT_THEN_LOUD},
	// Frames of 104 and 105 bytes, many of them.
	{"Lame32kbpsOverwrittenOver12000Bytes", Writer::LAME, "-b 32 --resample 44.1", {{Harm::NOISE, 0.4, 12000}}, SILENT, Length::SAME, Tail::NONE, 12},
	{"LameVbrInTwentyPlaces", Writer::LAME, "-V 2", spread(Harm::NOISE, 20, 300), R"( in 20 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output, shared among the places by a guess)", Length::SAME, Tail::NONE, 8},
	// No encoder's tag to count by: what a cut took is left out.
	{"LameWithoutTagCutInside", Writer::LAME, "-t", {{Harm::DELETE, 0.5, 3000}}, SILENT_THEN_LEFT_OUT, Length::LEFT_OUT},
	// After the audio: tags known by their footers, no damage at the end (the frames lost are
	// counted where they were lost); junk or zeros after a whole song, nothing said, nothing more
	// read; a tag of more than a few KiB after a file without an encoder's tag, no damage either.
	{"LameThenId3v1", Writer::LAME, "", {}, "", Length::SAME, Tail::ID3V1},
	{"LameThenApe2", Writer::LAME, "", {}, "", Length::SAME, Tail::APE2},
	{"LameVbrTwiceZeroedThenApe2FooterOnly", Writer::LAME, "-V 2", {{Harm::ZEROS, 0.3, 2000}, {Harm::ZEROS, 0.6, 2000}}, R"( in 2 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output, shared among the places by a guess)", Length::SAME, Tail::APE2_FOOTER},
	{"LameOverwrittenThenApe1AndId3v1", Writer::LAME, "", {{Harm::NOISE, 0.5, 2000}}, SILENT, Length::SAME, Tail::APE1_ID3V1},
	{"LameOverwrittenThenLyrics3", Writer::LAME, "", {{Harm::NOISE, 0.5, 2000}}, SILENT, Length::SAME, Tail::LYRICS3},
	{"LameVbrOverwrittenThenLyrics3v2AndId3v1", Writer::LAME, "-V 2", {{Harm::NOISE, 0.5, 2000}}, SILENT, Length::SAME, Tail::LYRICS3V2_ID3V1},
	{"LameWithoutTagThenLargeApe2FooterOnly", Writer::LAME, "-t", {}, "", Length::SAME, Tail::LARGE_APE2_FOOTER},
	// Frames of 576 samples, an odd number of them: its decoder, shown the tag, gives up in it and
	// loses with the error the last frame it read.
	{"Lame16kHzWithoutTagThenLargeApe2FooterOnly", Writer::LAME, "-t -b 32", {}, "", Length::SAME, Tail::LARGE_APE2_FOOTER, 5, 2, 16000},
	{"Lame22kHzWithoutTagThenLargeApe2FooterOnly", Writer::LAME, "-t", {}, "", Length::SAME, Tail::LARGE_APE2_FOOTER, 3, 2, 22050},
	{"LameThenJunk", Writer::LAME, "", {}, "", Length::SAME, Tail::JUNK},
	{"LameThenZeros", Writer::LAME, "", {}, "", Length::SAME, Tail::ZEROS},
	// MPEG-2 and 2.5 (frames of 576 samples), mono, whole and damaged.
	{"Lame22kHzWhole", Writer::LAME, "", {}, "", Length::SAME, Tail::NONE, 4, 2, 22050},
	{"Lame22kHzOverwritten", Writer::LAME, "", {{Harm::NOISE, 0.4, 1500}}, SILENT, Length::SAME, Tail::NONE, 4, 2, 22050},
	// Its decoder does not start past this damage (it refuses the file).
	{"Lame22kHzMonoVbrFirstFramesOverwritten", Writer::LAME, "-V 4", {in_frame(Harm::NOISE, 0, 40, 2000)}, SILENT, Length::SAME, Tail::NONE, 4, 1, 22050},
	{"Lame11kHzVbrFirstFramesZeroed", Writer::LAME, "-V 6", {in_frame(Harm::ZEROS, 0, 10, 700)}, SILENT, Length::SAME, Tail::NONE, 4, 2, 11025},
	{"Lame11kHzVbrOverwritten", Writer::LAME, "-V 6", {{Harm::NOISE, 0.4, 1000}}, SILENT, Length::SAME, Tail::NONE, 4, 2, 11025},
	{"Lame8kHzMonoWhole", Writer::LAME, "", {}, "", Length::SAME, Tail::NONE, 4, 1, 8000},
	{"Lame8kHzMonoOverwritten", Writer::LAME, "", {{Harm::NOISE, 0.4, 300}}, SILENT, Length::SAME, Tail::NONE, 4, 1, 8000},
	{"LameMonoOverwritten", Writer::LAME, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 4, 1},
	// More places than FLAC decoders were once opened anew in a read; two fall in one frame.
	{"FlacInSeventyPlaces", Writer::FLAC, "", spread(Harm::NOISE, 70, 3000), R"( in 69 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 30, 1},
	// A dozen frames in a row damaged, more than a decoder opened anew was once tried at, then two
	// places more.
	{"FlacDamagedInADozenFramesInARow", Writer::FLAC, "", dozen_then_two(), R"( in 3 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 12},
	// Its first frame, which its decoder takes for whole or gives nothing of.
	{"FlacFirstFrameOverwritten", Writer::FLAC, "", {in_frame(Harm::NOISE, 0, 10, 100)}, SILENT},
	{"FlacToolFirstFrameOverwritten", Writer::FLAC_TOOL, "", {in_frame(Harm::NOISE, 0, 2000, 50)}, SILENT},
	{"FlacToolFirstFrameHeaderOverwritten", Writer::FLAC_TOOL, "", {in_frame(Harm::NOISE, 0, 1, 2)}, SILENT},
	{"FlacToolInFortySmallPlaces", Writer::FLAC_TOOL, "", spread(Harm::NOISE, 40, 20), R"( in 40 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 10},
	{"VorbisOverwritten", Writer::VORBIS, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 6},
	{"OpusOverwritten", Writer::OPUS, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 6},
	// Long enough that the first place lies past the headers, and the last second past the page
	// after the damage (libsndfile's pages hold about a second).
	{"VorbisInFourPlaces", Writer::VORBIS, "", spread(Harm::NOISE, 4, 1500), R"( in 4 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 30},
	{"OpusInFourPlaces", Writer::OPUS, "", spread(Harm::NOISE, 4, 1500), R"( in 4 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 30},
	{"VorbisCutInside", Writer::VORBIS, "", {{Harm::DELETE, 0.5, 3000}}, SILENT, Length::SAME, Tail::NONE, 30},
	// The other Ogg writers in use: oggenc, opusenc and ffmpeg.
	{"OggencOverwritten", Writer::OGGENC, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 4},
	{"OggencInFourPlaces", Writer::OGGENC, "", spread(Harm::NOISE, 4, 1500), R"( in 4 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 12},
	{"OpusencOverwritten", Writer::OPUSENC, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 4, 2, 48000},
	{"OpusencInFourPlaces", Writer::OPUSENC, "", spread(Harm::NOISE, 4, 1500), R"( in 4 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)", Length::SAME, Tail::NONE, 12, 2, 48000},
	{"FfmpegVorbisOverwritten", Writer::FFMPEG_VORBIS, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 4},
	{"FfmpegOpusOverwritten", Writer::FFMPEG_OPUS, "", {{Harm::NOISE, 0.4, 2000}}, SILENT, Length::SAME, Tail::NONE, 4, 2, 48000},
};

// How a damaged reading lies on the undamaged one: the samples the damage may change (1), by
// their place in the output, and what is left out past the damage, from where.
struct Laid {
	std::vector<uint8_t> free;
	int64_t shift;
	int64_t moved_from;
};

// What a place left out, as the words count it: the bytes put in there; the frames of a span
// written twice that it holds whole; after the last frame that can be decoded, the rest of the
// file.
void expect_counts_told(const Told& t, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& damaged_bytes, const std::vector<Spot>& spots, Codec codec)
{
	int64_t put_in = 0;
	int64_t twice = 0;
	const std::vector<size_t> starts = frame_starts(bytes, codec);
	for (const Spot& s : spots) {
		const size_t at = spot_start(s, bytes.size());
		put_in += (s.harm == Harm::INSERT) ? int64_t(s.len) : 0;
		for (size_t k = 0; s.harm == Harm::TWICE && k + 1 < starts.size(); ++k) {
			twice += (starts[k] >= at && starts[k + 1] <= at + s.len) ? 1 : 0;
		}
	}
	if (put_in > 0) {
		EXPECT_EQ(t.left_bytes, put_in) << "bytes left out";
	}
	EXPECT_EQ(t.twice, twice * ((codec == Codec::MP3) ? 1152 : 0)) << "frames held twice";
	if (t.ended_at >= 0) {
		// From the end of the frame the damage begins in to an ID3v1 tag, or the file's end.
		const size_t from = spot_start(spots.back(), bytes.size());
		const auto after = std::upper_bound(starts.begin(), starts.end(), from);
		const size_t tag = (damaged_bytes.size() >= 128 && std::memcmp(&damaged_bytes[damaged_bytes.size() - 128], "TAG", 3) == 0) ? 128 : 0;
		EXPECT_EQ(t.ended_bytes, int64_t(damaged_bytes.size() - tag) - int64_t(after == starts.end() ? bytes.size() : *after)) << "bytes after the end";
	}
}

// Inside the touched samples: the undamaged file's, or silence, as many silent frames as the words
// count, from where they say; but for a decoder started anew after silence, which settles within a
// frame (MP3: the overlap of its transform and its filter bank), or a block (Vorbis, Opus: their
// overlap). A loud garbage decode there fails.
void expect_silent_where_told(const Told& t, const Reading& w, const Reading& d, Codec codec, const Laid& laid, float tol)
{
	const int64_t whole_len = int64_t(w.left().size());
	const int64_t len = int64_t(d.left().size());
	const int64_t shift = laid.shift;
	const int64_t moved_from = laid.moved_from;
	const std::vector<uint8_t>& free = laid.free;
	const auto zero = [&d](int64_t i) { return std::all_of(d.chn.begin(), d.chn.end(), [i](const std::vector<float>& c) { return c[size_t(i)] == 0.0f; }); };
	// Silence the undamaged file has too (an encoder's delay decoded without its tag) is its own.
	std::vector<uint8_t> own_silence(size_t(whole_len), 0);
	for (int64_t i = 0; i < whole_len;) {
		int64_t k = i;
		while (k < whole_len && std::all_of(w.chn.begin(), w.chn.end(), [k](const std::vector<float>& c) { return c[size_t(k)] == 0.0f; })) {
			++k;
		}
		std::fill(own_silence.begin() + i, own_silence.begin() + ((k - i >= 16) ? k : i), 1);
		i = std::max(k, i + 1);
	}
	const auto own = [&](int64_t i) {
		const int64_t j = (i >= moved_from) ? i + shift : i;
		return j < whole_len && own_silence[size_t(j)] != 0;
	};
	std::vector<std::pair<int64_t, int64_t>> silent;
	int64_t silent_len = 0;
	for (int64_t i = 0; i < len;) {
		int64_t k = i;
		while (k < len && zero(k) && !own(k)) {
			++k;
		}
		if (k - i >= 16) {
			silent.push_back({i, k});
			silent_len += k - i;
		}
		i = std::max(k, i + 1);
	}
	EXPECT_EQ(t.silent, silent_len) << "the silent frames the words count";
	if (t.silent_from >= 0 && !silent.empty()) {
		EXPECT_EQ(t.silent_from, silent.front().first) << "where the silence begins";
	}
	const int64_t settle = (codec == Codec::MP3) ? 1152 : (codec == Codec::OGG) ? 3840
	                                                                            : 0;
	int64_t garbage = 0;
	int64_t garbage_at = -1;
	for (int64_t i = 0; i < len; ++i) {
		const bool settling_flag = std::any_of(silent.begin(), silent.end(), [&](const std::pair<int64_t, int64_t>& r) { return i >= r.second && i < r.second + settle; });
		if (free[size_t(i)] == 0 || zero(i) || settling_flag) {
			continue;
		}
		for (size_t c = 0; c < d.chn.size(); ++c) {
			const float v = d.chn[c][size_t(i)];
			const bool here_flag = i < whole_len && std::fabs(v - w.chn[c][size_t(i)]) <= tol;
			const bool moved_flag = i + shift < whole_len && std::fabs(v - w.chn[c][size_t(i + shift)]) <= tol;
			if (!here_flag && !moved_flag) {
				garbage_at = (garbage_at < 0) ? i : garbage_at;
				++garbage;
				break;
			}
		}
	}
	EXPECT_EQ(garbage, 0) << "samples neither the undamaged file's nor silent where the damage touches it, the first at frame " << garbage_at;
}

class DamagedInPlace : public RenderE2E, public ::testing::WithParamInterface<Row> {};

TEST_P(DamagedInPlace, KeepsEveryFrameItsDecoderGivesOnceInItsPlace)
{
	const Row& row = GetParam();
	const render::AudioData src = (row.signal == Signal::MUSIC) ? music(row.seconds, row.channels, row.rate) : soft_then_loud(row.seconds, row.channels, row.rate);
	ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	const Codec codec = (row.writer == Writer::LAME) ? Codec::MP3 : (row.writer == Writer::FLAC || row.writer == Writer::FLAC_TOOL) ? Codec::FLAC
	                                                                                                                                : Codec::OGG;
	const bool opus_flag = row.writer == Writer::OPUS || row.writer == Writer::OPUSENC || row.writer == Writer::FFMPEG_OPUS;
	const char* const ending = (codec == Codec::MP3) ? ".mp3" : (codec == Codec::FLAC) ? ".flac"
	                                                        : opus_flag                ? ".opus"
	                                                                                   : ".ogg";
	const std::string whole = p(std::string("whole") + ending);
	const std::string damaged = p(std::string("damaged") + ending);
	if (row.writer == Writer::LAME) {
		ASSERT_EQ(std::system(("lame --quiet " + std::string(row.args) + " " + p("src.wav") + " " + whole).c_str()), 0);
	} else if (row.writer == Writer::FLAC_TOOL) {
		ASSERT_EQ(std::system(("flac --silent -f -o " + whole + " " + p("src.wav")).c_str()), 0);
	} else if (row.writer == Writer::OGGENC || row.writer == Writer::OPUSENC) {
		const std::string command = (row.writer == Writer::OGGENC) ? "oggenc -Q -o " + whole + " " + p("src.wav") : "opusenc --quiet " + p("src.wav") + " " + whole;
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
	} else if (row.writer == Writer::FFMPEG_VORBIS || row.writer == Writer::FFMPEG_OPUS) {
		const std::string command = "ffmpeg -nostdin -v quiet -y -i " + p("src.wav") + (opus_flag ? " -c:a libopus" : " -c:a libvorbis") + " -f ogg " + whole;
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
	} else {
		const int32_t format = (row.writer == Writer::FLAC)   ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
		                       : (row.writer == Writer::OPUS) ? SF_FORMAT_OGG | SF_FORMAT_OPUS
		                                                      : SF_FORMAT_OGG | SF_FORMAT_VORBIS;
		render::AudioData in = src;
		in._sample_rate = (row.writer == Writer::OPUS) ? 48000 : row.rate;
		ASSERT_EQ(render::write_audio_file(in, format, whole), "");
	}
	const std::vector<uint8_t> bytes = read_bytes(whole);
	const std::vector<Spot> spots = at_frames(row.spots, frame_starts(bytes, codec));
	std::vector<uint8_t> damaged_bytes = harmed(bytes, spots);
	const std::vector<uint8_t> tail = tail_bytes(row.tail);
	damaged_bytes.insert(damaged_bytes.end(), tail.begin(), tail.end());
	write_bytes(damaged, damaged_bytes);
	const Reading w = read_all(whole);
	const Reading d = read_all(damaged);
	ASSERT_EQ(w.words, "");
	ASSERT_GT(w.left().size(), size_t(20000));
	// The samples the damage may change: those of the frames (pages) it touches in the undamaged
	// file, and for MP3 a frame's worth on each side (the decoder's overlap and filter bank).
	const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, codec, harmed_bytes(spots, bytes.size()), codec == Codec::MP3 ? 1152 : 0);
	const auto in_touched = [&touched](int64_t i) {
		return std::any_of(touched.begin(), touched.end(), [i](const std::pair<int64_t, int64_t>& t) { return i >= t.first && i < t.second; });
	};
	ASSERT_EQ(touched.empty(), spots.empty());
	// An MP3 decoder started anew past damage gives the same samples to within rounding.
	const float tol = (codec == Codec::MP3) ? 1e-5f : 0.0f;
	// The warning: one line, its words, each place it names among the touched samples.
	if (row.words[0] == '\0') {
		EXPECT_EQ(d.words, "");
	} else {
		std::smatch m;
		const std::string words = timeless(d.words, d.rate);
		ASSERT_TRUE(std::regex_match(words, m, std::regex(quoted_for_regex("the audio file \"" + damaged + "\" is damaged") + row.words))) << d.words;
		static const std::regex place(R"((?:from frame|to frame|after frame|after) (\d+))");
		for (auto it = std::sregex_iterator(words.begin(), words.end(), place); it != std::sregex_iterator(); ++it) {
			const int64_t at = std::stoll((*it)[1].str());
			EXPECT_TRUE(in_touched(at) || in_touched(at - 1)) << "the place named at frame " << at << " lies where the damage is not";
		}
	}
	// Every sample as the undamaged file's but those the damage touches, in its place.
	const int64_t whole_len = int64_t(w.left().size());
	const int64_t len = int64_t(d.left().size());
	int64_t shift = 0;  // what is left out, past the damage
	switch (row.length) {
	case Length::SAME:
		EXPECT_EQ(len, whole_len);
		break;
	case Length::ENDS: {
		// Where the warning says, at the damage.
		const int64_t end = std::stoll(std::regex_replace(timeless(d.words, d.rate), std::regex(R"(.*(?:damaged after|output ends after) (\d+) frames.*)"), "$1"));
		EXPECT_EQ(len, end);
		EXPECT_LT(len, whole_len);
		EXPECT_TRUE(in_touched(len)) << len;
		break;
	}
	case Length::LEFT_OUT:
		// By no more than the frames the damage touches held.
		shift = whole_len - len;
		EXPECT_GT(shift, 0);
		EXPECT_LE(shift, touched.empty() ? 0 : touched.back().second - touched.front().first);
		break;
	}
	// The samples the damage may change, by their place in the output (and where what is left out
	// moves them, by their place in the undamaged file too).
	std::vector<uint8_t> free(size_t(std::max(len, whole_len) + 1), 0);
	for (const auto& t : touched) {
		for (int64_t i = std::max<int64_t>(0, t.first); i < t.second && i < int64_t(free.size()); ++i) {
			free[size_t(i)] = 1;
			if (shift > 0 && i >= shift) {
				free[size_t(i - shift)] = 1;
			}
		}
	}
	// An Opus decoder fed on past lost packets settles within a second after the touched samples:
	// there its samples are judged by block (see unsettled), the undamaged file's ones after.
	const int64_t settling = (opus_flag && shift == 0) ? int64_t(d.rate) : 0;
	std::vector<uint8_t> settles(free.size(), 0);
	int64_t unsettled_frames = 0;
	for (size_t k = 0; k < touched.size(); ++k) {
		// Up to the next place's touched samples.
		const int64_t to = std::min(touched[k].second + settling, (k + 1 < touched.size()) ? touched[k + 1].first : whole_len);
		for (int64_t i = touched[k].second; i < to && i < int64_t(settles.size()); ++i) {
			settles[size_t(i)] = 1;
		}
		unsettled_frames += unsettled(d, w, touched[k].second, to, d.rate / 50);
	}
	EXPECT_EQ(unsettled_frames, 0) << "frames past the damage where its decoder does not come back to the undamaged file's samples";
	int64_t differ = 0;
	const int64_t moved_from = touched.empty() ? len : touched.back().second - shift;
	for (size_t c = 0; c < d.chn.size(); ++c) {
		const float* const ours = d.chn[c].data();
		const float* const theirs = w.chn[c].data();
		for (int64_t i = 0; i < len; ++i) {
			const int64_t j = (i >= moved_from) ? i + shift : i;
			differ += (free[size_t(i)] == 0 && settles[size_t(i)] == 0 && (j >= whole_len || std::fabs(ours[i] - theirs[j]) > tol)) ? 1 : 0;
		}
	}
	EXPECT_EQ(differ, 0) << "samples unlike the undamaged file's where the damage does not touch it";
	const Told t = told_of(d.words, d.rate);
	EXPECT_EQ(t.trouble, "");
	expect_counts_told(t, bytes, damaged_bytes, spots, codec);
	expect_silent_where_told(t, w, d, codec, {free, shift, moved_from}, tol);
	// ffmpeg's decode of the undamaged file is as long; of the damaged one, it first differs where
	// the damage touches it too (it leaves out what it cannot decode).
	{
		const std::vector<float> ffmpeg_whole = ffmpeg_left(whole);
		EXPECT_NEAR(double(ffmpeg_whole.size()), double(whole_len), 2 * 1152.0);
		if (!touched.empty()) {
			const int64_t theirs = int64_t(first_difference(ffmpeg_left(damaged), ffmpeg_whole));
			EXPECT_GE(theirs, touched.front().first - 2 * 1152) << "ffmpeg's first difference";
			EXPECT_LT(theirs, touched.front().second + 2 * 1152) << "ffmpeg's first difference";
		}
	}
	// Fed every way, the same words (but for the name) and the same samples.
	for (const FedReading& f : read_five_ways(damaged, dir.string())) {
		SCOPED_TRACE(f.what);
		EXPECT_EQ(f.reading.refused + f.reading.error, "");
		EXPECT_EQ(f.reading.words, std::regex_replace(d.words, std::regex(quoted_for_regex("\"" + damaged + "\"")), "\"" + f.shown + "\""));
		EXPECT_TRUE(f.reading.chn == d.chn) << "the samples";
	}
	// Rendered, the line and no other. Bypassed: what is looked at here is the reading, and the
	// effect's sound costs four times the render under the sanitizers.
	const Result r = run({damaged, p("out.wav"), "-q", "--set", "Bypass=On"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(r.out, d.words.empty() ? std::string() : "vortigan-render: warning: " + d.words + "\n");
}

INSTANTIATE_TEST_SUITE_P(Writers, DamagedInPlace, ::testing::ValuesIn(row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Whole frames written twice, with no break in their headers (lame's CBR at 48 kHz, 384 bytes a
// frame): more frames than the info frame counts, the repeat found by its bytes and read once, every
// sample as the undamaged file's in its place, and said.
TEST_F(RenderE2E, WholeFramesWrittenTwiceAreReadOnce)
{
	render::AudioData src = music(6, 2);
	src._sample_rate = 48000;
	ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("lame --quiet " + p("src.wav") + " " + p("whole.mp3")).c_str()), 0);
	std::vector<uint8_t> b = read_bytes(p("whole.mp3"));
	ASSERT_GT(b.size(), size_t(384 * 200));
	ASSERT_EQ(b[384 * 100], 0xFF) << "a frame every 384 bytes";
	b.insert(b.begin() + 384 * 130, b.begin() + 384 * 100, b.begin() + 384 * 130);
	write_bytes(p("twice.mp3"), b);
	const Reading w = read_all(p("whole.mp3"));
	const Reading d = read_all(p("twice.mp3"));
	const std::string words = "the audio file \"" + p("twice.mp3") + "\" is damaged after " + std::to_string(129 * 1152 - 576 - 529)
	                          + " frames: its decoder left out 34560 frames it holds twice, and the output goes on with what follows";
	EXPECT_EQ(timeless(d.words, 48000), words);
	EXPECT_TRUE(d.chn == w.chn) << "every sample as the undamaged file's";
	const Result r = run({p("twice.mp3"), p("out.wav"), "-q", "-p", "3"});
	EXPECT_EQ(r.code, 0);
	EXPECT_EQ(r.out, "vortigan-render: warning: " + d.words + "\n");
	render::AudioData out;
	ASSERT_EQ(render::read_audio_file(out, p("out.wav")), "");
	EXPECT_EQ(out.get_nbr_frames(), int64_t(w.left().size()));
}

// A file damaged all along, in more places than a read of a file of its size reopens a decoder
// at: read in a time its size bounds, every frame up to where the reading stops kept in its place,
// and the words say where the output ends and why.
TEST_F(RenderE2E, AFileDamagedPastTheBoundEndsWhereItsWordsSay)
{
	const render::AudioData src = music(40, 2);
	ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("lame --quiet -b 32 --resample 44.1 " + p("src.wav") + " " + p("whole.mp3")).c_str()), 0);
	write_bytes(p("damaged.mp3"), harmed(read_bytes(p("whole.mp3")), spread(Harm::NOISE, 400, 110)));
	const Reading w = read_all(p("whole.mp3"));
	const auto t0 = std::chrono::steady_clock::now();
	const Reading d = read_all(p("damaged.mp3"));
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	EXPECT_LT(seconds, 15.0);
	const std::string file = quoted_for_regex("the audio file \"" + p("damaged.mp3") + "\" is damaged");
	std::smatch m;
	const std::string words = timeless(d.words, d.rate);
	ASSERT_TRUE(std::regex_match(words, m,
	                             std::regex(file + R"( in (\d+) places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output\n)"
	                                        + file + R"( in more places than are read past in a file of its size \((\d+)\): the output ends after (\d+) frames)")))
		<< d.words;
	const int64_t places = std::stoll(m[1].str());
	const int64_t silent = std::stoll(m[4].str());
	const int64_t end = std::stoll(m[6].str());
	EXPECT_GT(places, 40);
	EXPECT_EQ(int64_t(d.left().size()), end);
	EXPECT_GT(end, int64_t(w.left().size()) / 4);
	EXPECT_LT(end, int64_t(w.left().size()));
	// In place up to the end: each frame as the undamaged file's but those silent and the few a
	// decoder opened anew gives before it has the bytes it needs.
	size_t differ = 0;
	for (size_t i = 0; i < d.left().size(); ++i) {
		differ += (d.left()[i] != w.left()[i]) ? 1 : 0;
	}
	EXPECT_LE(differ, size_t(silent + places * 4 * 1152));
	const Result r = run({p("damaged.mp3"), p("out.wav"), "-q"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(r.out, "vortigan-render: warning: " + std::regex_replace(d.words, std::regex("\n"), "\nvortigan-render: warning: ") + "\n");
	// Its summary never reads as a whole render's.
	const Result told = run({p("damaged.mp3"), p("out.wav")});
	EXPECT_EQ(told.code, 0) << told.out;
	EXPECT_EQ(told.out.find("Rendered"), std::string::npos) << told.out;
	EXPECT_NE(told.out.find("\nPartly rendered: "), std::string::npos) << told.out;
	EXPECT_NE(told.out.find("; the input holds audio that was not read (see the warning above).\n"), std::string::npos) << told.out;
}

// What the words count against what the output holds: the frames in runs of silence (16 or more, in
// every channel) that the undamaged file's reading does not have, frame for frame or, where frames
// were left out, as many frames later; and what a line tells of its silent frames: how many, where
// it names the first place, and in how many places.
std::vector<std::pair<int64_t, int64_t>> silence_of(const Reading& d, const Reading& w)
{
	const int64_t shift = std::max<int64_t>(0, int64_t(w.left().size()) - int64_t(d.left().size()));
	const auto quiet = [](const Reading& r, int64_t i) {
		return i < int64_t(r.left().size()) && std::all_of(r.chn.begin(), r.chn.end(), [i](const std::vector<float>& c) { return c[size_t(i)] == 0.0f; });
	};
	std::vector<std::pair<int64_t, int64_t>> runs;
	const int64_t len = int64_t(d.left().size());
	for (int64_t i = 0; i < len;) {
		int64_t k = i;
		while (k < len && quiet(d, k)) {
			++k;
		}
		bool own_flag = true;
		bool moved_flag = shift > 0;
		for (int64_t j = i; j < k && (own_flag || moved_flag); ++j) {
			own_flag = own_flag && quiet(w, j);
			moved_flag = moved_flag && quiet(w, j + shift);
		}
		own_flag = own_flag || moved_flag;
		if (k - i >= 16 && !own_flag) {
			runs.push_back({i, k});
		}
		i = std::max(k, i + 1);
	}
	return runs;
}

int64_t frames_in(const std::vector<std::pair<int64_t, int64_t>>& runs)
{
	int64_t n = 0;
	for (const auto& r : runs) {
		n += r.second - r.first;
	}
	return n;
}

struct SilenceTold {
	int64_t frames = 0;
	int64_t first = -1;
	int64_t places = 0;
};

SilenceTold silence_told(const std::string& words, int32_t rate)
{
	SilenceTold t;
	const std::string said = timeless(words, rate);
	std::smatch m;
	if (std::regex_search(said, m, std::regex(R"( is damaged: (\d+) frames? from frame (\d+) on could not be decoded)"))) {
		t = {std::stoll(m[1].str()), std::stoll(m[2].str()), 1};
	} else if (std::regex_search(said, m, std::regex(R"( is damaged in (\d+) places from frame (\d+) to frame \d+: (\d+) frames? could not be decoded)"))) {
		t = {std::stoll(m[3].str()), std::stoll(m[2].str()), std::stoll(m[1].str())};
	}
	return t;
}

// The words count every frame the output holds silent, and name the first place where its silence
// begins.
void expect_silence_told(const Reading& d, const Reading& w)
{
	const std::vector<std::pair<int64_t, int64_t>> runs = silence_of(d, w);
	const SilenceTold t = silence_told(d.words, d.rate);
	EXPECT_EQ(t.frames, frames_in(runs)) << "the silent frames the words count\n"
										 << d.words;
	if (!runs.empty()) {
		EXPECT_EQ(t.first, runs.front().first) << "where the first place named begins\n"
											   << d.words;
	}
}

// Every channel's samples alike, to within an MP3 decoder's rounding where it started anew, but
// for those from `from` to `to`.
int64_t unlike_outside(const Reading& d, const Reading& w, int64_t from, int64_t to, float tol)
{
	int64_t unlike = 0;
	for (size_t c = 0; c < d.chn.size() && c < w.chn.size(); ++c) {
		for (size_t i = 0; i < d.chn[c].size() && i < w.chn[c].size(); ++i) {
			unlike += (int64_t(i) < from || int64_t(i) >= to) && std::fabs(d.chn[c][i] - w.chn[c][i]) > tol ? 1 : 0;
		}
	}
	return unlike;
}

// The same words (but for the name) and the same samples, fed every way.
void expect_alike_fed_every_way(const std::string& file, const Reading& d, const std::string& dir)
{
	for (const FedReading& f : read_five_ways(file, dir)) {
		SCOPED_TRACE(f.what);
		EXPECT_EQ(f.reading.words, std::regex_replace(d.words, std::regex(quoted_for_regex("\"" + file + "\"")), "\"" + f.shown + "\""));
		EXPECT_TRUE(f.reading.chn == d.chn) << "the samples";
	}
}

// The undamaged file and the damaged one read, the undamaged one told nothing; whether the damaged
// one's words are `words` (a regular expression, after `the audio file "damaged" `), and what they
// give: its groups, by number.
struct ReadPair {
	Reading w;
	Reading d;
	bool said_flag = false;
	std::vector<std::string> told;
	int64_t number(size_t i) const { return std::stoll(told.at(i)); }
};

ReadPair read_pair(const std::string& whole, const std::string& damaged, const std::string& words)
{
	ReadPair r;
	r.w = read_all(whole);
	r.d = read_all(damaged);
	EXPECT_EQ(r.w.words, "");
	std::smatch m;
	const std::string said = timeless(r.d.words, r.d.rate);
	r.said_flag = std::regex_match(said, m, std::regex(quoted_for_regex("the audio file \"" + damaged + "\" ") + words));
	for (const auto& group : m) {
		r.told.push_back(group.str());
	}
	return r;
}

// MPEG audio inside a WAV file, as ffmpeg writes it (no info frame; its fact chunk counts the
// samples): read past damage as an MP3 file of the same frames is read, the fact chunk counting
// the frames lost; an undamaged one as the MP3 file of its data chunk is read, sample for sample.
struct WavRow {
	const char* what;
	std::vector<Spot> spots;
	const char* words;  // after `is damaged`, a regular expression; empty: no warning
	Length length;
};

void PrintTo(const WavRow& r, std::ostream* os)
{
	*os << r.what;
}

const WavRow wav_row_arr[] = {
	{"Whole", {}, "", Length::SAME},
	{"Overwritten", {{Harm::NOISE, 0.5, 3000}}, SILENT, Length::SAME},
	{"ZeroedToItsEnd", {{Harm::ZEROS_TO_END, 0.5, 0}}, SILENT_THEN_ENDS, Length::ENDS},
	{"CutAtTwoFifths", {{Harm::DELETE, 0.4, 5000}}, SILENT, Length::SAME},
};

// src as MPEG audio in a WAV file at wav, as ffmpeg writes an MP3 into one (VBR, or CBR at its own
// bit rate, 64 kbit/s under 32 kHz), from a WAV file written at src_wav: its bytes, none where it
// could not be written.
std::vector<uint8_t> ffmpeg_mp3_in_wav(const render::AudioData& src, bool vbr_flag, const std::string& src_wav, const std::string& wav)
{
	const std::string bit_rate = vbr_flag ? " -q:a 4" : (src._sample_rate < 32000) ? " -b:a 64k"
	                                                                               : "";
	if (!render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, src_wav).empty()
	    || std::system(("ffmpeg -nostdin -v quiet -y -i " + src_wav + " -c:a libmp3lame" + bit_rate + " -f wav " + wav).c_str()) != 0) {
		return {};
	}
	return read_bytes(wav);
}

// Where a WAV file's data chunk begins (0: none), and its size.
size_t wav_data_chunk(const std::vector<uint8_t>& bytes, size_t& data_len)
{
	size_t data = 0;
	data_len = 0;
	for (size_t at = 12; at + 8 <= bytes.size() && data == 0; at += 8 + data_len + (data_len & 1)) {
		data_len = size_t(bytes[at + 4]) | size_t(bytes[at + 5]) << 8 | size_t(bytes[at + 6]) << 16 | size_t(bytes[at + 7]) << 24;
		data = (std::memcmp(&bytes[at], "data", 4) == 0) ? at + 8 : 0;
	}
	return data;
}

class MpegInWav : public RenderE2E, public ::testing::WithParamInterface<WavRow> {};

TEST_P(MpegInWav, IsReadPastDamageAsAnMp3FileOfTheSameFramesIs)
{
	const WavRow& row = GetParam();
	ASSERT_EQ(render::write_audio_file(music(6, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v quiet -y -i " + p("src.wav") + " -c:a libmp3lame -f wav " + p("whole.wav")).c_str()), 0);
	const std::vector<uint8_t> bytes = read_bytes(p("whole.wav"));
	// The data chunk: the MPEG stream.
	size_t data_len = 0;
	const size_t data = wav_data_chunk(bytes, data_len);
	ASSERT_GT(data, 0u);
	ASSERT_LE(data + data_len, bytes.size());
	const std::vector<uint8_t> stream(bytes.begin() + std::ptrdiff_t(data), bytes.begin() + std::ptrdiff_t(data + data_len));
	write_bytes(p("stream.mp3"), stream);
	write_bytes(p("damaged.wav"), harmed(bytes, row.spots));
	const ReadPair r = read_pair(p("whole.wav"), p("damaged.wav"), row.spots.empty() ? std::string() : "is damaged" + std::string(row.words));
	const Reading& w = r.w;
	const Reading& d = r.d;
	ASSERT_GT(w.left().size(), size_t(200000));
	if (row.spots.empty()) {
		EXPECT_EQ(d.words, "");
		EXPECT_TRUE(w.chn == read_all(p("stream.mp3")).chn) << "read as the MP3 file of its data chunk";
		return;
	}
	ASSERT_TRUE(r.said_flag) << d.words;
	const int64_t len = int64_t(d.left().size());
	if (row.length == Length::SAME) {
		EXPECT_EQ(len, int64_t(w.left().size())) << "the frames the fact chunk counts, those lost silent in their place";
	} else {
		EXPECT_EQ(len, r.number(4)) << "it ends where the words say";
	}
	// Silent where the damage is, as the words count it, from the frame that holds its first byte
	// (or the one before); as the undamaged file elsewhere.
	expect_silence_told(d, w);
	const std::vector<std::pair<int64_t, int64_t>> runs = silence_of(d, w);
	ASSERT_FALSE(runs.empty());
	const std::vector<size_t> starts = frame_starts(stream, Codec::MP3);
	const size_t harm_at = spot_start(row.spots[0], bytes.size()) - data;
	const int64_t frame = int64_t(std::upper_bound(starts.begin(), starts.end(), harm_at) - starts.begin()) - 1;
	EXPECT_GE(runs.front().first, (frame - 1) * 1152);
	EXPECT_LE(runs.front().first, frame * 1152);
	EXPECT_EQ(unlike_outside(d, w, runs.front().first, runs.back().second + 1152, 1e-5f), 0) << "samples unlike the undamaged file's away from the damage";
	expect_alike_fed_every_way(p("damaged.wav"), d, dir.string());
	if (row.length == Length::ENDS) {
		// Rendered, the line, and a summary that says audio was not read.
		const Result rendered = run({p("damaged.wav"), p("out.wav"), "--set", "Bypass=On"});
		EXPECT_EQ(rendered.code, 0) << rendered.out;
		EXPECT_NE(rendered.out.find("vortigan-render: warning: " + d.words + "\n"), std::string::npos) << rendered.out;
		EXPECT_NE(rendered.out.find("\nPartly rendered: "), std::string::npos) << rendered.out;
	}
}

INSTANTIATE_TEST_SUITE_P(FfmpegsWriter, MpegInWav, ::testing::ValuesIn(wav_row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Whole frames written twice inside the data chunk of ffmpeg's WAV file, its size not made larger:
// the frames pushed past the chunk's end go on unbroken from it, its end a frame's (frames of
// 48 kHz at 128 kbit/s are all of one length). They are read to their end, the copy read once and
// told: the undamaged file's samples, none lost at the end.
TEST_F(RenderE2E, MpegInWavFramesWrittenTwicePushedPastTheDataChunk)
{
	ASSERT_EQ(render::write_audio_file(music(6, 2, 48000), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v quiet -y -i " + p("src.wav") + " -c:a libmp3lame -b:a 128k -f wav " + p("whole.wav")).c_str()), 0);
	const std::vector<uint8_t> bytes = read_bytes(p("whole.wav"));
	size_t data_len = 0;
	const size_t data = wav_data_chunk(bytes, data_len);
	ASSERT_GT(data, 0u);
	ASSERT_EQ(data + data_len, bytes.size());
	const std::vector<uint8_t> stream(bytes.begin() + std::ptrdiff_t(data), bytes.end());
	const std::vector<size_t> starts = frame_starts(stream, Codec::MP3);
	ASSERT_GT(starts.size(), 250u);
	for (size_t i = 1; i < starts.size(); ++i) {
		ASSERT_EQ(starts[i] - starts[i - 1], 384u) << "frame " << i;
	}
	// Frames 100 to 139 again right after themselves.
	std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + std::ptrdiff_t(data + starts[140]));
	damaged.insert(damaged.end(), bytes.begin() + std::ptrdiff_t(data + starts[100]), bytes.begin() + std::ptrdiff_t(data + starts[140]));
	damaged.insert(damaged.end(), bytes.begin() + std::ptrdiff_t(data + starts[140]), bytes.end());
	write_bytes(p("whole.wav"), bytes);
	write_bytes(p("damaged.wav"), damaged);
	// The copy is whole frames after the frame its first followed: the decoder feeds on across it, and
	// nothing but the copy is left out.
	const ReadPair r = read_pair(p("whole.wav"), p("damaged.wav"),
	                             R"(is damaged after (\d+) frames: its decoder left out (\d+) frames it holds twice, and the output goes on with what follows)");
	ASSERT_TRUE(r.said_flag) << r.d.words;
	EXPECT_NEAR(double(r.number(1)), 140.0 * 1152, 1152.0) << "where the copy begins";
	EXPECT_EQ(r.number(2), 40 * 1152) << "the frames written twice";
	ASSERT_EQ(r.d.left().size(), r.w.left().size()) << "none lost at the end";
	EXPECT_EQ(unlike_outside(r.d, r.w, 0, 0, 1e-5f), 0) << "samples unlike the undamaged file's";
}

// ffmpeg's WAV file of MPEG audio whose data chunk lost all but its last frames from its start, the
// chunk's size and the fact chunk's count kept (libsndfile refuses it): the frames lost are those the
// count misses, before the first left (it takes data from before itself), silent in their place.
TEST_F(RenderE2E, MpegInWavCutFromTheDataChunksStart)
{
	ASSERT_EQ(render::write_audio_file(music(3, 2, 48000), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v quiet -y -i " + p("src.wav") + " -c:a libmp3lame -b:a 128k -f wav " + p("whole.wav")).c_str()), 0);
	const std::vector<uint8_t> bytes = read_bytes(p("whole.wav"));
	size_t data_len = 0;
	const size_t data = wav_data_chunk(bytes, data_len);
	ASSERT_GT(data, 0u);
	const std::vector<size_t> starts = frame_starts(std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(data), bytes.end()), Codec::MP3);
	ASSERT_GT(starts.size(), 100u);
	const size_t kept = 10;
	std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + std::ptrdiff_t(data));
	damaged.insert(damaged.end(), bytes.begin() + std::ptrdiff_t(data + starts[starts.size() - kept]), bytes.end());
	write_bytes(p("damaged.wav"), damaged);
	const ReadPair r = read_pair(p("whole.wav"), p("damaged.wav"), R"(is damaged: (\d+) frames from frame 0 on could not be decoded and are silent in the output)");
	ASSERT_TRUE(r.said_flag) << r.d.words;
	ASSERT_EQ(r.d.left().size(), r.w.left().size()) << "the frames the fact chunk counts";
	EXPECT_GE(r.number(1), int64_t(starts.size() - kept) * 1152) << "those lost silent";
	EXPECT_LE(r.number(1), int64_t(starts.size() - kept + 3) * 1152);
	EXPECT_EQ(unlike_outside(r.d, r.w, 0, r.number(1) + 1152, 1e-5f), 0) << "the frames left as the undamaged file's, in their place";
}

// ffmpeg's WAV file of MPEG audio with bytes put in inside its data chunk, the chunk's size not made
// larger, so many that its end falls among them (and, drawn, two bytes cut from the first frame's
// side information first, so that the chunk holds no two frames that follow one another): the frames
// pushed past the chunk's end are read to their end, the fact chunk counting those lost, not left
// out untold. Drawn across rates, channels, CBR and VBR, the frame the bytes go in and how many.
TEST_F(RenderE2E, MpegInWavFramesPushedPastTheDataChunkByBytesPutIn)
{
	const int rate_arr[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
	std::mt19937_64 rng(410120);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	std::map<std::tuple<int, int, bool>, std::vector<uint8_t>> made;
	for (int i = 0; i < 36; ++i) {
		const int rate = rate_arr[pick(std::size(rate_arr))];
		const int channels = 1 + int(pick(2));
		const bool vbr_flag = pick(3) == 0;
		const bool cut_flag = pick(2) == 0;
		std::vector<uint8_t>& bytes = made[std::make_tuple(rate, channels, vbr_flag)];
		if (bytes.empty()) {
			bytes = ffmpeg_mp3_in_wav(music(1, channels, rate), vbr_flag, p("src.wav"), p("whole.wav"));
			ASSERT_FALSE(bytes.empty());
		}
		size_t data_len = 0;
		const size_t data = wav_data_chunk(bytes, data_len);
		ASSERT_GT(data, 0u);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 8u);
		// In the first frames, or halfway; then past the chunk's end, by up to 2000 bytes.
		const size_t frame = (pick(2) == 0) ? pick(3) : starts.size() / 2;
		const size_t at = starts[frame] + 4 + pick(starts[frame + 1] - starts[frame] - 4);
		const size_t len = data + data_len - at + 1 + pick(2000);
		std::vector<Spot> spots = {{Harm::INSERT, 0.0, len, int64_t(at)}};
		const size_t side_info = (rate >= 32000) ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
		if (cut_flag && frame > 0) {
			spots.insert(spots.begin(), {Harm::DELETE, 0.0, 2, int64_t(starts[0] + side_info)});
		}
		SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + (vbr_flag ? " VBR" : " CBR") + ", "
		             + std::to_string(len) + " bytes put in at byte " + std::to_string(at) + " (frame " + std::to_string(frame) + ")"
		             + (spots.size() > 1 ? ", 2 bytes cut in frame 0's side information" : ""));
		write_bytes(p("whole.wav"), bytes);
		write_bytes(p("damaged.wav"), harmed(bytes, spots));
		const Reading w = read_all(p("whole.wav"));
		const Reading d = read_whole(p("damaged.wav"));
		ASSERT_EQ(d.refused, "");
		EXPECT_NE(d.words, "");
		if (d.left().size() != w.left().size()) {
			ADD_FAILURE() << "the frames the fact chunk counts: " << d.left().size() << " of " << w.left().size() << "\n"
						  << d.words;
			continue;
		}
		expect_silence_told(d, w);
		const std::vector<std::pair<int64_t, int64_t>> runs = silence_of(d, w);
		EXPECT_FALSE(runs.empty()) << d.words;
		EXPECT_EQ(runs.empty() ? -1 : unlike_outside(d, w, runs.front().first, runs.back().second + 1152, 1e-5f), 0) << "samples unlike the undamaged file's away from the damage";
	}
}

// ffmpeg's WAV file of MPEG audio damaged inside its data chunk (bytes put in or cut, the chunk's
// size left as it was; noise or zeros over some, or from some byte to the end), with bytes after
// the chunk that are none of its own (junk, zeros), which a cut before may bring inside the chunk's
// size: read as the same file without them is, and as the MP3 file of its frames damaged alike is
// where the fact chunk's count changes nothing. Drawn across rates, channels, CBR and VBR, the harm,
// its place (halfway, the last frames) and size, and what follows the chunk.
TEST_F(RenderE2E, MpegInWavIsReadAlikeWithBytesAfterItsDataChunk)
{
	const int rate_arr[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
	const Harm harm_arr[] = {Harm::DELETE, Harm::INSERT, Harm::NOISE, Harm::ZEROS, Harm::ZEROS_TO_END};
	const char* const harm_words[] = {"cut", "put in", "of noise", "of zeros", "zeroed to the end"};
	std::mt19937_64 rng(560125);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	std::map<std::tuple<int, int, bool>, std::vector<uint8_t>> made;
	for (int i = 0; i < 40; ++i) {
		const int rate = rate_arr[pick(std::size(rate_arr))];
		const int channels = 1 + int(pick(2));
		const bool vbr_flag = pick(3) == 0;
		const size_t harm = (i % 2 == 0) ? 0 : pick(std::size(harm_arr));  // cuts, which bring the bytes after in, the half
		const bool end_flag = pick(2) == 0;
		const bool junk_flag = pick(2) == 0;
		std::vector<uint8_t>& bytes = made[std::make_tuple(rate, channels, vbr_flag)];
		if (bytes.empty()) {
			bytes = ffmpeg_mp3_in_wav(music(2, channels, rate), vbr_flag, p("src.wav"), p("whole.wav"));
			ASSERT_FALSE(bytes.empty());
		}
		size_t data_len = 0;
		const size_t data = wav_data_chunk(bytes, data_len);
		ASSERT_GT(data, 0u);
		const std::vector<uint8_t> stream(bytes.begin() + std::ptrdiff_t(data), bytes.begin() + std::ptrdiff_t(data + data_len));
		const std::vector<size_t> starts = frame_starts(stream, Codec::MP3);
		ASSERT_GT(starts.size(), 20u);
		// Halfway, or among the last frames, whole frames left after it.
		const size_t frame = end_flag ? starts.size() - 12 + pick(4) : starts.size() / 2;
		const size_t at = starts[frame] + pick(starts[frame + 1] - starts[frame]);
		const size_t len = 1 + pick(std::min<size_t>(2000, starts[starts.size() - 5] - at));
		const std::vector<Spot> spots = {{harm_arr[harm], 0.0, len, int64_t(at)}};
		std::vector<uint8_t> after(1 + pick(6000), 0);
		for (uint8_t& b : after) {
			b = junk_flag ? uint8_t(pick(256)) : 0;
		}
		SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + (vbr_flag ? " VBR" : " CBR") + ", "
		             + (harm_arr[harm] == Harm::ZEROS_TO_END ? std::string() : std::to_string(len) + " bytes ") + harm_words[harm] + " at byte " + std::to_string(at)
		             + " of the frames (frame " + std::to_string(frame) + " of " + std::to_string(starts.size()) + "), then " + std::to_string(after.size())
		             + (junk_flag ? " bytes of junk" : " zeros"));
		const std::vector<uint8_t> frames = harmed(stream, spots);
		write_bytes(p("damaged.mp3"), frames);
		std::vector<uint8_t> wav(bytes.begin(), bytes.begin() + std::ptrdiff_t(data));
		wav.insert(wav.end(), frames.begin(), frames.end());
		write_bytes(p("bare.wav"), wav);
		wav.insert(wav.end(), after.begin(), after.end());
		write_bytes(p("damaged.wav"), wav);
		const Reading bare = read_all(p("bare.wav"));
		const Reading d = read_all(p("damaged.wav"));
		ASSERT_EQ(d.refused, "");
		EXPECT_EQ(d.words, std::regex_replace(bare.words, std::regex("bare\\.wav"), "damaged.wav"));
		EXPECT_TRUE(d.chn == bare.chn) << "the samples: " << d.left().size() << " frames, without the bytes after " << bare.left().size();
		const Reading mp3 = read_all(p("damaged.mp3"));
		// Where nothing was cut or zeroed to the end and the MP3 file's reading is as long (no frame
		// lost that the fact chunk alone counts), its words and samples; where it tells no damage, its
		// samples.
		const bool counted_alike_flag = harm_arr[harm] != Harm::DELETE && harm_arr[harm] != Harm::ZEROS_TO_END && mp3.left().size() == d.left().size();
		if (counted_alike_flag) {
			EXPECT_EQ(d.words, std::regex_replace(mp3.words, std::regex("damaged\\.mp3"), "damaged.wav"));
		}
		if (counted_alike_flag || mp3.words.empty()) {
			EXPECT_TRUE(d.chn == mp3.chn) << "the samples: " << d.left().size() << " frames, the MP3 file's " << mp3.left().size();
		}
	}
}

// ffmpeg's WAV file of MPEG audio (no info frame: the fact chunk counts the samples) with zeros over
// a frame's side information on, from its global gain back or before: in the first frame as in
// those after it, the frame is audio lost, told silent in its place, the song in its place after it;
// not an info frame whose tag was lost, which would put the song a frame early. Drawn across rates,
// channels, CBR and VBR, the frame (the first, or one of the three after it), where the zeros begin
// and how many (to past the frame's end).
TEST_F(RenderE2E, MpegInWavSideInformationZeroedIsAudioLost)
{
	const int rate_arr[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
	std::mt19937_64 rng(85157);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	std::map<std::tuple<int, int, bool>, std::vector<uint8_t>> made;
	int first_rows = 0;
	for (int i = 0; i < 36; ++i) {
		const int rate = rate_arr[pick(std::size(rate_arr))];
		const int channels = 1 + int(pick(2));
		const bool vbr_flag = pick(3) == 0;
		const size_t frame = (pick(3) == 0) ? 1 + pick(3) : 0;
		first_rows += (frame == 0) ? 1 : 0;
		std::vector<uint8_t>& bytes = made[std::make_tuple(rate, channels, vbr_flag)];
		if (bytes.empty()) {
			bytes = ffmpeg_mp3_in_wav(music(1, channels, rate), vbr_flag, p("src.wav"), p("whole.wav"));
			ASSERT_FALSE(bytes.empty());
		}
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 8u);
		const size_t frame_len = starts[frame + 1] - starts[frame];
		// The side information's bytes to the first granule's global gain: 6 (MPEG-1 mono) to 7.
		const size_t gain_end = (rate >= 32000) ? (channels == 1 ? 6 : 7) : 5;
		const size_t from = pick(2);
		const size_t len = gain_end - from + pick(frame_len + frame_len / 2);
		const std::vector<Spot> spots = {{Harm::ZEROS, 0.0, len, int64_t(starts[frame] + 4 + from)}};
		SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + (vbr_flag ? " VBR" : " CBR") + ", "
		             + std::to_string(len) + " zeros from byte " + std::to_string(from) + " of frame " + std::to_string(frame) + "'s side information");
		write_bytes(p("whole.wav"), bytes);
		write_bytes(p("damaged.wav"), harmed(bytes, spots));
		const Reading w = read_all(p("whole.wav"));
		const Reading d = read_whole(p("damaged.wav"));
		EXPECT_NE(d.words, "");
		EXPECT_EQ(d.words.find("info frame"), std::string::npos) << d.words;
		const std::vector<std::pair<int64_t, int64_t>> runs = silence_of(d, w);
		if (!d.refused.empty() || d.left().size() != w.left().size() || runs.empty()) {
			ADD_FAILURE() << "refused (" << d.refused << "), or not the frames the fact chunk counts (" << d.left().size() << " of " << w.left().size()
						  << "), or nothing silent\n"
						  << d.words;
			continue;
		}
		expect_silence_told(d, w);
		const int64_t spf = (rate >= 32000) ? 1152 : 576;
		EXPECT_GE(runs.front().first, (int64_t(frame) - 1) * spf);
		EXPECT_LE(runs.front().first, int64_t(frame + 1) * spf);
		// Within a frame of the silence the decoder's filter bank spreads the damage, and starts anew.
		EXPECT_EQ(unlike_outside(d, w, runs.front().first - spf, runs.back().second + 1152, 1e-5f), 0) << "samples unlike the undamaged file's away from the damage";
	}
	EXPECT_GT(first_rows, 18);
}

// An MP3 file whose info frame counts its frames, damaged inside (bytes put in, overwritten with
// noise or zeros) and with bytes cut from its last frame: its end is what a file cut short inside
// that frame leaves, which the damage before does not tell. The output ends there, no more than a
// frame short, and is said shorter than its header says, as where the cut is the only damage; the
// bytes left out at the place before explain none of it. Drawn across lame's CBR, VBR, ABR and free
// format and ffmpeg's writer, rates, channels, the damage before and the cut's place and length.
TEST_F(RenderE2E, LastFrameCutBesideOtherDamageIsToldShort)
{
	const int rate_arr[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
	const char* const writer_arr[] = {"lame CBR", "lame VBR", "lame ABR", "lame free format", "ffmpeg"};
	const Harm before_arr[] = {Harm::INSERT, Harm::NOISE, Harm::ZEROS};
	std::mt19937_64 rng(60116);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	std::map<std::tuple<size_t, int, int>, std::vector<uint8_t>> made;
	int told_short = 0;
	std::string told_file;
	for (int i = 0; i < 40; ++i) {
		const size_t writer = pick(std::size(writer_arr));
		const int rate = rate_arr[pick(std::size(rate_arr))];
		const int channels = 1 + int(pick(2));
		const Harm before = before_arr[pick(std::size(before_arr))];
		std::vector<uint8_t>& bytes = made[std::make_tuple(writer, rate, channels)];
		if (bytes.empty()) {
			ASSERT_EQ(render::write_audio_file(music(2, channels, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
			const bool mpeg1_flag = rate >= 32000;
			const std::string lame_arr[] = {mpeg1_flag ? "-b 128" : "-b 64", "-V 5", mpeg1_flag ? "--abr 112" : "--abr 48", mpeg1_flag ? "--freeformat -b 200" : "--freeformat -b 72"};
			const std::string command = (writer == 4) ? "ffmpeg -nostdin -v quiet -y -i " + p("src.wav") + " -c:a libmp3lame" + (mpeg1_flag ? "" : " -b:a 64k") + " -f mp3 " + p("whole.mp3")
			                                          : "lame --quiet " + std::string(channels == 1 ? "-m m " : "") + lame_arr[writer] + " " + p("src.wav") + " " + p("whole.mp3");
			ASSERT_EQ(std::system(command.c_str()), 0) << command;
			bytes = read_bytes(p("whole.mp3"));
		}
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 20u);
		const size_t last_len = bytes.size() - starts.back();
		const size_t cut = 1 + pick(std::min<size_t>(40, last_len - 8));
		const size_t cut_at = starts.back() + 4 + pick(last_len - 4 - cut);
		const size_t at = starts[starts.size() / 5 + pick(starts.size() / 2)] + pick(200);
		// Ending before the frame before the last.
		const size_t len = 16 + pick(std::min<size_t>(3000, starts[starts.size() - 2] - at - 16));
		SCOPED_TRACE("case " + std::to_string(i) + ": " + writer_arr[writer] + ", " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + ", " + std::to_string(len)
		             + (before == Harm::INSERT ? " bytes put in" : before == Harm::NOISE ? " bytes of noise"
		                                                                                 : " zeros")
		             + " at byte " + std::to_string(at) + ", " + std::to_string(cut)
		             + " bytes cut at byte " + std::to_string(cut_at) + " of the last frame's " + std::to_string(last_len));
		write_bytes(p("whole.mp3"), bytes);
		const std::string damaged = p("damaged_" + std::to_string(i) + ".mp3");
		write_bytes(damaged, harmed(bytes, {{before, 0.0, len, int64_t(at)}, {Harm::DELETE, 0.0, cut, int64_t(cut_at)}}));
		const Reading w = read_all(p("whole.mp3"));
		const Reading d = read_whole(damaged);
		ASSERT_EQ(d.refused, "");
		// Short by no more than the last frame; where the count's frames were shared among the
		// places by a guess (VBR, ABR), not short, the last frame's given to the place before.
		const int64_t short_by = int64_t(w.left().size()) - int64_t(d.left().size());
		EXPECT_LE(short_by, 1152) << d.words;
		const bool ended_flag = d.words.find("the output ends after " + std::to_string(d.left().size()) + " frames") != std::string::npos;
		EXPECT_TRUE(short_by <= 0 || ended_flag || (d.length_known_flag && !d.explains_flag && d.announced == int64_t(w.left().size()))) << "said shorter than its header says\n"
																																		 << d.words;
		if (short_by > 0 && !ended_flag) {
			++told_short;
			told_file = damaged;
		}
	}
	EXPECT_GT(told_short, 20);
	// The words the render gives, for the last case said shorter.
	const Result r = run({told_file, p("out.wav"), "--set", "Bypass=On"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_NE(r.out.find("is shorter than its header says: "), std::string::npos) << r.out;
}

// lame's CBR file with checksums, a few bytes cut from inside one frame or two of its music: the
// frames whose data the cuts took are silent, and so is the start of what the decoder started anew
// after them gives while it has given nothing but silence; the words count every frame the output
// holds silent. Drawn across rates, channels, the number of cuts and their sizes and places.
TEST_F(RenderE2E, ChecksummedCbrCutsAreCountedAsTheOutputIsSilent)
{
	const int rate_arr[] = {8000, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
	std::mt19937_64 rng(480061);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	std::map<std::pair<int, int>, std::vector<uint8_t>> made;
	for (int i = 0; i < 24; ++i) {
		const int rate = rate_arr[pick(std::size(rate_arr))];
		const int channels = 1 + int(pick(2));
		std::vector<uint8_t>& bytes = made[std::make_pair(rate, channels)];
		if (bytes.empty()) {
			ASSERT_EQ(render::write_audio_file(soft_then_loud(3, channels, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
			const std::string bit_rate = (rate >= 32000) ? "128" : (rate >= 16000) ? "64"
			                                                                       : "32";
			const std::string command = "lame --quiet -p -b " + bit_rate + (channels == 1 ? " -m m " : " ") + p("src.wav") + " " + p("whole.mp3");
			ASSERT_EQ(std::system(command.c_str()), 0) << command;
			bytes = read_bytes(p("whole.mp3"));
		}
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 20u);
		// Past the header, its checksum and the side information; in the loud half, apart.
		const size_t skip = 6 + ((rate >= 32000) ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17));
		std::vector<Spot> spots;
		std::string told;
		const size_t nbr_cuts = 1 + pick(2);
		for (size_t k = 0; k < nbr_cuts; ++k) {
			const size_t frame = starts.size() / 2 + k * starts.size() / 5 + pick(starts.size() / 6);
			const size_t frame_len = starts[frame + 1] - starts[frame];
			const size_t len = 1 + pick(std::min<size_t>(80, frame_len - skip - 1));
			const size_t at = starts[frame] + skip + pick(frame_len - skip - len);
			spots.push_back({Harm::DELETE, 0.0, len, int64_t(at)});
			told += ", " + std::to_string(len) + " bytes cut at byte " + std::to_string(at) + " (frame " + std::to_string(frame) + ")";
		}
		SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + told);
		write_bytes(p("whole.mp3"), bytes);
		write_bytes(p("damaged.mp3"), harmed(bytes, spots));
		const Reading w = read_all(p("whole.mp3"));
		const Reading d = read_whole(p("damaged.mp3"));
		ASSERT_EQ(d.refused, "");
		EXPECT_NE(d.words, "");
		expect_silence_told(d, w);
	}
}

// ffmpeg's WAV file of MPEG audio whose end is lost: bytes cut from inside its last frame, or the
// file cut short (inside a frame or at one's start, up to three frames back). It reads as the MP3
// file of the same frames, the chunk's bytes the file still holds, and is said shorter than its
// header says against the frames its fact chunk's samples lie in, the undamaged file's length: its
// decoder gives them whole. Drawn across rates, channels, CBR and VBR, lengths (under a second too)
// and the cut's kind, size and place.
TEST_F(RenderE2E, MpegInWavCutAtItsEndReadsAsItsFramesAndIsToldShort)
{
	const int rate_arr[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
	std::mt19937_64 rng(520104);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	std::map<std::tuple<int, int, bool, size_t>, std::vector<uint8_t>> made;
	for (int i = 0; i < 30; ++i) {
		const int rate = rate_arr[pick(std::size(rate_arr))];
		const int channels = 1 + int(pick(2));
		const bool vbr_flag = pick(3) == 0;
		const size_t tenths = 4 + pick(14);
		std::vector<uint8_t>& bytes = made[std::make_tuple(rate, channels, vbr_flag, tenths)];
		if (bytes.empty()) {
			render::AudioData src = music(2, channels, rate);
			for (std::vector<float>& c : src._chn) {
				c.resize(size_t(rate) * tenths / 10);
			}
			bytes = ffmpeg_mp3_in_wav(src, vbr_flag, p("src.wav"), p("whole.wav"));
			ASSERT_FALSE(bytes.empty());
		}
		size_t data_len = 0;
		const size_t data = wav_data_chunk(bytes, data_len);
		ASSERT_GT(data, 0u);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 6u);
		const size_t last_len = data + data_len - starts.back();
		// Inside the last frame, past its header; or the file's end, at a frame's start or inside one.
		const int kind = int(pick(3));
		const size_t back = 1 + pick(3);
		const size_t cut = (kind == 0) ? 1 + pick(std::min<size_t>(60, last_len - 8)) : (kind == 1) ? bytes.size() - starts[starts.size() - back]
		                                                                                            : 1 + pick(bytes.size() - starts[starts.size() - back] - 1);
		const size_t cut_at = (kind == 0) ? starts.back() + 4 + pick(last_len - 4 - cut) : bytes.size() - cut;
		SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + (vbr_flag ? " VBR, " : " CBR, ")
		             + std::to_string(tenths * 100) + " ms, " + std::to_string(cut) + " bytes cut at byte " + std::to_string(cut_at) + " of " + std::to_string(bytes.size())
		             + (kind == 0 ? " (inside the last frame)" : " (to the end)"));
		const std::vector<uint8_t> damaged = harmed(bytes, {{Harm::DELETE, 0.0, cut, int64_t(cut_at)}});
		write_bytes(p("whole.wav"), bytes);
		write_bytes(p("damaged.wav"), damaged);
		write_bytes(p("frames.mp3"), std::vector<uint8_t>(damaged.begin() + std::ptrdiff_t(data), damaged.begin() + std::ptrdiff_t(std::min(damaged.size(), data + data_len))));
		const Reading w = read_all(p("whole.wav"));
		const Reading d = read_whole(p("damaged.wav"));
		const Reading f = read_whole(p("frames.mp3"));
		ASSERT_EQ(d.refused, "");
		EXPECT_TRUE(d.chn == f.chn) << d.left().size() << " frames, of the MP3 file's " << f.left().size();
		EXPECT_EQ(d.words, "");
		EXPECT_TRUE(d.length_known_flag && !d.explains_flag);
		EXPECT_EQ(d.announced, int64_t(w.left().size())) << "said short against the frames the undamaged file reads";
		EXPECT_LT(int64_t(d.left().size()), d.announced);
	}
}

// ffmpeg's WAV file of MPEG audio with bytes cut out of its data chunk (its size kept), then tags
// after it as an MP3 file's (an APE tag of a cover picture, its footer only): the chunk's size
// reaches into the tags, more than a frame's bytes. The frames end where the tags begin: read as the
// same file without the tags, sample for sample and word for word, the cut told and nothing of the
// tags. Across rates, channels and the lengths of the cut.
struct TaggedWavRow {
	const char* what;
	int32_t rate;
	int channels;
	size_t cut;  // bytes cut out at two fifths of the file, fewer than the tags hold
};

void PrintTo(const TaggedWavRow& r, std::ostream* os)
{
	*os << r.what;
}

const TaggedWavRow tagged_wav_row_arr[] = {
	{"Mono22kCut2515", 22050, 1, 2515},
	{"Mono16kCut400", 16000, 1, 400},
	{"Stereo32kCut5000", 32000, 2, 5000},
	{"Stereo44kCut1000", 44100, 2, 1000},
};

class MpegInWavThenTags : public RenderE2E, public ::testing::WithParamInterface<TaggedWavRow> {};

TEST_P(MpegInWavThenTags, EndsWhereTheTagsBegin)
{
	const TaggedWavRow& row = GetParam();
	const std::vector<uint8_t> whole = ffmpeg_mp3_in_wav(music(3, row.channels, row.rate), false, p("src.wav"), p("whole.wav"));
	ASSERT_FALSE(whole.empty());
	const std::vector<uint8_t> cut = harmed(whole, {{Harm::DELETE, 0.4, row.cut}});
	std::vector<uint8_t> tagged = cut;
	const std::vector<uint8_t> tail = tail_bytes(Tail::LARGE_APE2_FOOTER);
	ASSERT_GT(tail.size(), row.cut) << "the chunk's size reaches into the tags";
	tagged.insert(tagged.end(), tail.begin(), tail.end());
	write_bytes(p("cut.wav"), cut);
	write_bytes(p("tagged.wav"), tagged);
	const Reading untagged = read_all(p("cut.wav"));
	const Reading d = read_all(p("tagged.wav"));
	ASSERT_NE(untagged.words, "") << "the cut is told";
	std::string words = d.words;
	for (size_t at = words.find("tagged.wav"); at != std::string::npos; at = words.find("tagged.wav")) {
		words.replace(at, 10, "cut.wav");
	}
	EXPECT_EQ(words, untagged.words) << "the tags told as damage";
	EXPECT_TRUE(d.chn == untagged.chn) << d.left().size() << " frames, without the tags " << untagged.left().size();
	EXPECT_EQ(d.unread_flag, untagged.unread_flag);
}

INSTANTIATE_TEST_SUITE_P(FfmpegsWriter, MpegInWavThenTags, ::testing::ValuesIn(tagged_wav_row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Bytes cut across a frame's header (the frame lost, the frames after it that take their data from
// it silent), then noise put in inside a frame a few on, so that no frame between the two gives
// sound: one spot, told as one place, its silence from the first and what was put in left out.
// Across rates and channels, as an MP3 file and inside a WAV file.
struct NearSpotsRow {
	const char* what;
	bool wav_flag;
	int32_t rate;
	int channels;
	size_t apart;  // the frames from the first spot's to the second's
};

void PrintTo(const NearSpotsRow& r, std::ostream* os)
{
	*os << r.what;
}

const NearSpotsRow near_spots_row_arr[] = {
	{"Wav16kMono", true, 16000, 1, 2},
	{"Wav22kStereo", true, 22050, 2, 3},
	{"Mp3At16kMono", false, 16000, 1, 2},
	{"Mp3At24kStereo", false, 24000, 2, 3},
};

class NearSpots : public RenderE2E, public ::testing::WithParamInterface<NearSpotsRow> {};

TEST_P(NearSpots, NoSoundBetweenThemIsOnePlace)
{
	const NearSpotsRow& row = GetParam();
	const std::string whole = p(row.wav_flag ? "whole.wav" : "whole.mp3");
	const std::string damaged = p(row.wav_flag ? "damaged.wav" : "damaged.mp3");
	ASSERT_EQ(render::write_audio_file(music(2, row.channels, row.rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	const std::string container = row.wav_flag ? " -f wav " : " -write_xing 0 -f mp3 ";
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v quiet -y -i " + p("src.wav") + " -c:a libmp3lame -b:a 64k" + container + whole).c_str()), 0);
	const std::vector<uint8_t> bytes = read_bytes(whole);
	const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
	ASSERT_GT(starts.size(), 40u);
	// Frame 20's header and more cut (the writer's reservoir is full by then); noise in frame 22.
	const size_t k = 20;
	const std::vector<Spot> spots = {{Harm::DELETE, 0.0, 75, int64_t(starts[k]) - 11}, {Harm::INSERT, 0.0, 900, int64_t(starts[k + row.apart]) + 100}};
	write_bytes(damaged, harmed(bytes, spots));
	const ReadPair r = read_pair(whole, damaged, std::string("is damaged") + SILENT_THEN_LEFT_OUT);
	ASSERT_TRUE(r.said_flag) << r.d.words;
	const int64_t spf = (row.rate < 32000) ? 576 : 1152;
	EXPECT_LE(r.number(2), int64_t(k) * spf) << "the silence from the first spot";
	EXPECT_GE(r.number(2), int64_t(k - 1) * spf);
	EXPECT_GT(r.number(3), r.number(2)) << "what was put in left out inside the silence";
	EXPECT_LT(r.number(3), r.number(2) + r.number(1));
	EXPECT_GE(r.number(4), 900) << "the bytes put in (and where the file does not count its frames, what the cut left)";
}

INSTANTIATE_TEST_SUITE_P(FfmpegsWriter, NearSpots, ::testing::ValuesIn(near_spots_row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// A FLAC file of the flac tool, with tags (and a picture where the row has one), whose metadata after
// STREAMINFO is damaged: every frame read as the undamaged file's, and the damaged block named; and
// one whose last frame is damaged, its samples silent in their place, the file's length kept; and
// one whose damage runs to its end from inside a frame, which another decoder may decode in part:
// that frame silent in its place.
enum class FlacHarm {
	VENDOR_LENGTH,  // the tag block's vendor string's length overwritten
	COMMENT_COUNT,  // the tag block's count of comments overwritten
	PICTURE_CUT,  // 5,000 bytes cut out of the picture block's data
	LAST_FRAME,  // 40 bytes of the last frame overwritten, 20 bytes in
	LAST_FRAME_HEADER,  // the last frame's header overwritten
	FIRST_FRAME,  // 50 bytes of the first frame overwritten, 2000 bytes in
	TO_END_BEFORE_LAST,  // noise to its end from 20 bytes into the frame before the last
	TO_END,  // noise to its end from 20 bytes into the sixth frame from the end
	JUNK_BETWEEN  // 23 bytes of noise put in before the eleventh frame
};

struct FlacRow {
	const char* what;
	FlacHarm harm;
	const char* words;  // after `the audio file "x.flac" `, a regular expression
};

void PrintTo(const FlacRow& r, std::ostream* os)
{
	*os << r.what;
}

const char* const TAG_BLOCK = "is damaged in its tag block, which is not read: no audio is lost there";
const char* const FRAME_SILENT = R"(is damaged: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output)";
const char* const FRAME_SILENT_THEN_END = R"(is damaged: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output; )"
										  R"(no frame that can be decoded follows in its last \d+ bytes, and the output ends after (\d+) frames)";

const FlacRow flac_row_arr[] = {
	{"TagBlockVendorLengthOverwritten", FlacHarm::VENDOR_LENGTH, TAG_BLOCK},
	{"TagBlockCommentCountOverwritten", FlacHarm::COMMENT_COUNT, TAG_BLOCK},
	{"PictureBlockLost5000Bytes", FlacHarm::PICTURE_CUT, "is damaged in its picture block, which is not read: no audio is lost there"},
	{"LastFrameOverwritten", FlacHarm::LAST_FRAME, FRAME_SILENT},
	{"LastFrameHeaderOverwritten", FlacHarm::LAST_FRAME_HEADER, FRAME_SILENT},
	// Its decoder reads a damaged first frame as if it were whole: read again from the start, it
	// is looked at again.
	{"FirstFrameOverwritten", FlacHarm::FIRST_FRAME, FRAME_SILENT},
	// The last frame lies in the damage too: the length the header counts is kept.
	{"NoiseToItsEndFromTheFrameBeforeTheLast", FlacHarm::TO_END_BEFORE_LAST, FRAME_SILENT},
	{"NoiseToItsEndFromInsideAFrame", FlacHarm::TO_END, FRAME_SILENT_THEN_END},
	// Its decoder reads past them itself, nothing lost: they are told.
	{"JunkPutInBetweenFrames", FlacHarm::JUNK_BETWEEN, R"(is damaged after (\d+) frames: its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)"},
};

// Where each metadata block of a FLAC file starts, by its type (the last of each type).
std::vector<size_t> flac_block_starts(const std::vector<uint8_t>& b)
{
	std::vector<size_t> at(128, 0);
	for (size_t pos = 4; pos + 4 <= b.size();) {
		at[b[pos] & 0x7F] = pos;
		const bool last_flag = (b[pos] & 0x80) != 0;
		pos += 4 + (size_t(b[pos + 1]) << 16 | size_t(b[pos + 2]) << 8 | b[pos + 3]);
		if (last_flag) {
			break;
		}
	}
	return at;
}

// The bytes with a picture block of `len` bytes of data put in after STREAMINFO.
std::vector<uint8_t> with_picture(std::vector<uint8_t> b, size_t len)
{
	const auto be32 = [](size_t x) { return std::vector<uint8_t>{uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)}; };
	std::vector<uint8_t> block;
	for (const std::vector<uint8_t>& part : {be32(3), be32(9)}) {
		block.insert(block.end(), part.begin(), part.end());
	}
	const std::string mime = "image/png";
	block.insert(block.end(), mime.begin(), mime.end());
	for (const size_t x : {size_t(0), size_t(64), size_t(64), size_t(24), size_t(0), len}) {
		const std::vector<uint8_t> w = be32(x);
		block.insert(block.end(), w.begin(), w.end());
	}
	const std::vector<uint8_t> data = harmed(std::vector<uint8_t>(len, 0), {{Harm::NOISE, 0.0, len}});
	block.insert(block.end(), data.begin(), data.end());
	const std::vector<uint8_t> head = {6, uint8_t(block.size() >> 16), uint8_t(block.size() >> 8), uint8_t(block.size())};
	block.insert(block.begin(), head.begin(), head.end());
	b.insert(b.begin() + 42, block.begin(), block.end());
	return b;
}

class FlacHeadAndLastFrame : public RenderE2E, public ::testing::WithParamInterface<FlacRow> {};

TEST_P(FlacHeadAndLastFrame, AreReadPastAndNamed)
{
	const FlacRow& row = GetParam();
	ASSERT_EQ(render::write_audio_file(music(4, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("flac --silent -f -T TITLE=Song -T ARTIST=Band -o " + p("whole.flac") + " " + p("src.wav")).c_str()), 0);
	std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
	if (row.harm == FlacHarm::PICTURE_CUT) {
		bytes = with_picture(bytes, 20000);
		write_bytes(p("whole.flac"), bytes);
	}
	const std::vector<size_t> blocks = flac_block_starts(bytes);
	const std::vector<size_t> frames = frame_starts(bytes, Codec::FLAC);
	ASSERT_GT(blocks[4], 0u) << "a tag block";
	ASSERT_GT(frames.size(), size_t(10));
	std::vector<uint8_t> damaged = bytes;
	const size_t vendor = blocks[4] + 4;
	const size_t count = vendor + 4 + (size_t(bytes[vendor]) | size_t(bytes[vendor + 1]) << 8);
	switch (row.harm) {
	case FlacHarm::VENDOR_LENGTH:
		damaged = harmed(bytes, {{Harm::NOISE, 0.0, 4, int64_t(vendor)}});
		break;
	case FlacHarm::COMMENT_COUNT:
		damaged = harmed(bytes, {{Harm::NOISE, 0.0, 4, int64_t(count)}});
		break;
	case FlacHarm::PICTURE_CUT:
		ASSERT_GT(blocks[6], 0u);
		damaged = harmed(bytes, {{Harm::DELETE, 0.0, 5000, int64_t(blocks[6]) + 8000}});
		break;
	case FlacHarm::LAST_FRAME:
		damaged = harmed(bytes, {{Harm::NOISE, 0.0, 40, int64_t(frames.back()) + 20}});
		break;
	case FlacHarm::LAST_FRAME_HEADER:
		damaged = harmed(bytes, {{Harm::NOISE, 0.0, 3, int64_t(frames.back()) + 1}});
		break;
	case FlacHarm::FIRST_FRAME:
		damaged = harmed(bytes, {{Harm::NOISE, 0.0, 50, int64_t(frames[0]) + 2000}});
		break;
	case FlacHarm::TO_END_BEFORE_LAST:
		damaged = harmed(bytes, {{Harm::NOISE_TO_END, 0.0, 0, int64_t(frames[frames.size() - 2]) + 20}});
		break;
	case FlacHarm::TO_END:
		damaged = harmed(bytes, {{Harm::NOISE_TO_END, 0.0, 0, int64_t(frames[frames.size() - 6]) + 20}});
		break;
	case FlacHarm::JUNK_BETWEEN:
		damaged = harmed(bytes, {{Harm::INSERT, 0.0, 23, int64_t(frames[10])}});
		break;
	}
	write_bytes(p("damaged.flac"), damaged);
	const ReadPair r = read_pair(p("whole.flac"), p("damaged.flac"), row.words);
	const Reading& w = r.w;
	const Reading& d = r.d;
	ASSERT_TRUE(r.said_flag) << d.words;
	if (row.words == FRAME_SILENT || row.words == FRAME_SILENT_THEN_END) {
		// The frame's samples (and a last frame's after it) silent in their place, every other
		// as the undamaged file's; the output ends after them.
		const size_t frame = (row.harm == FlacHarm::FIRST_FRAME)          ? frames[0]
		                     : (row.harm == FlacHarm::TO_END_BEFORE_LAST) ? frames[frames.size() - 2]
		                     : (row.harm == FlacHarm::TO_END)             ? frames[frames.size() - 6]
		                                                                  : frames.back();
		const size_t last = (row.harm == FlacHarm::TO_END_BEFORE_LAST) ? frames.back() + 1 : frame + 1;
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{frame, last}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		EXPECT_EQ(r.number(2), touched[0].first);
		EXPECT_EQ(r.number(1), touched[0].second - touched[0].first);
		if (row.words == FRAME_SILENT_THEN_END) {
			EXPECT_EQ(r.number(3), touched[0].second);
			EXPECT_EQ(int64_t(d.left().size()), touched[0].second) << "the output ends after the frame";
		} else {
			EXPECT_EQ(d.left().size(), w.left().size()) << "the frames the header counts";
		}
		EXPECT_EQ(unlike_outside(d, w, touched[0].first, touched[0].second, 0.0f), 0);
		expect_silence_told(d, w);
	} else {
		EXPECT_TRUE(d.chn == w.chn) << "every frame as the undamaged file's";
	}
	if (row.harm == FlacHarm::JUNK_BETWEEN) {
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{frames[10], frames[10] + 1}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		EXPECT_EQ(r.number(1), touched[0].first);
		EXPECT_EQ(r.number(2), 23);
	}
	expect_read_again_alike(p("damaged.flac"));
	expect_alike_fed_every_way(p("damaged.flac"), d, dir.string());
}

INSTANTIATE_TEST_SUITE_P(FlacTool, FlacHeadAndLastFrame, ::testing::ValuesIn(flac_row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// A FLAC file of src at path, written by libsndfile or by the flac tool (from a WAV file at wav).
void write_flac(const render::AudioData& src, bool sndfile_flag, const std::string& path, const std::string& wav)
{
	if (sndfile_flag) {
		ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, path), "");
		return;
	}
	ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
	ASSERT_EQ(std::system(("flac --silent -f -o " + path + " " + wav).c_str()), 0);
}

// Bytes put in right after a whole frame of a FLAC file, of the flac tool or of libsndfile: the
// frame is read whole in its place (its decoder, shown it alone, ends it where its checksum closes),
// and so is every other; the bytes are told, and left out. After the first frame, a middle one and
// the one before the last; few and many, noise and zeros, at rates and channels that give frames of
// other sizes.
struct PutInRow {
	const char* what;
	bool sndfile_flag;  // written by libsndfile, else by the flac tool
	int rate;
	int channels;
	int after;  // the frame the bytes follow (from the end when below 0)
	size_t len;
	bool zeros_flag;  // zeros, else noise
};

void PrintTo(const PutInRow& r, std::ostream* os)
{
	*os << r.what;
}

const PutInRow put_in_row_arr[] = {
	{"FlacToolFirstFrame835Noise", false, 32000, 2, 0, 835, false},
	{"FlacToolFirstFrame23Noise", false, 44100, 2, 0, 23, false},
	{"FlacToolFirstFrame3000Zeros", false, 8000, 1, 0, 3000, true},
	{"FlacToolMiddleFrame20000Noise", false, 44100, 2, 5, 20000, false},
	{"FlacToolBeforeTheLast100Zeros", false, 32000, 2, -2, 100, true},
	{"SndfileFirstFrame835Noise", true, 32000, 2, 0, 835, false},
	{"SndfileFirstFrame64Zeros", true, 44100, 1, 0, 64, true},
	{"SndfileFirstFrame20000Noise", true, 8000, 2, 0, 20000, false},
	{"SndfileMiddleFrame500Zeros", true, 16000, 2, 7, 500, true},
	{"SndfileBeforeTheLast835Noise", true, 44100, 2, -2, 835, false},
};

class BytesPutIn : public RenderE2E, public ::testing::WithParamInterface<PutInRow> {};

TEST_P(BytesPutIn, AfterAWholeFlacFrameAreLeftOutEveryFrameReadWhole)
{
	const PutInRow& row = GetParam();
	const render::AudioData src = music(6, row.channels, row.rate);
	ASSERT_NO_FATAL_FAILURE(write_flac(src, row.sndfile_flag, p("whole.flac"), p("src.wav")));
	const std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
	const std::vector<size_t> frames = frame_starts(bytes, Codec::FLAC);
	ASSERT_GT(frames.size(), size_t(8));
	const size_t next = size_t(row.after >= 0 ? row.after + 1 : int(frames.size()) + row.after + 1);
	std::vector<uint8_t> put(row.len, 0);
	if (!row.zeros_flag) {
		put = harmed(put, {{Harm::NOISE, 0.0, row.len}});
	}
	std::vector<uint8_t> damaged = bytes;
	damaged.insert(damaged.begin() + std::ptrdiff_t(frames[next]), put.begin(), put.end());
	write_bytes(p("damaged.flac"), damaged);
	const ReadPair r = read_pair(p("whole.flac"), p("damaged.flac"), R"(is damaged after (\d+) frames: its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)");
	EXPECT_TRUE(r.d.chn == r.w.chn) << "every frame as the undamaged file's";
	if (row.zeros_flag) {
		// The frame's checksum holds as well with zeros after it: nothing tells them from the frame's
		// own bytes, and nothing is lost.
		EXPECT_EQ(r.d.words, "");
	} else {
		ASSERT_TRUE(r.said_flag) << r.d.words;
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{frames[next], frames[next] + 1}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		EXPECT_EQ(r.number(1), touched[0].first) << "where the frame after them starts";
		EXPECT_EQ(r.number(2), int64_t(row.len));
	}
	expect_read_again_alike(p("damaged.flac"));
	expect_alike_fed_every_way(p("damaged.flac"), r.d, dir.string());
}

INSTANTIATE_TEST_SUITE_P(Writers, BytesPutIn, ::testing::ValuesIn(put_in_row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// A damaged frame before bytes put in is not taken for whole for them: the first frame, its data
// overwritten, bytes put in after it; of the flac tool and of libsndfile.
TEST_F(RenderE2E, ADamagedFirstFrameBeforeBytesPutInIsSilentInItsPlace)
{
	for (const bool sndfile_flag : {false, true}) {
		SCOPED_TRACE(sndfile_flag ? "libsndfile" : "flac");
		const render::AudioData src = music(4, 2, 32000);
		ASSERT_NO_FATAL_FAILURE(write_flac(src, sndfile_flag, p("whole.flac"), p("src.wav")));
		const std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
		const std::vector<size_t> frames = frame_starts(bytes, Codec::FLAC);
		ASSERT_GT(frames.size(), size_t(4));
		const int64_t middle = int64_t(frames[0] + frames[1]) / 2;
		write_bytes(p("damaged.flac"), harmed(bytes, {{Harm::INSERT, 0.0, 835, int64_t(frames[1])}, {Harm::NOISE, 0.0, 4, middle}}));
		const ReadPair r = read_pair(p("whole.flac"), p("damaged.flac"), FRAME_SILENT);
		ASSERT_TRUE(r.said_flag) << r.d.words;
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{frames[0], frames[0] + 1}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		EXPECT_EQ(r.number(2), 0);
		EXPECT_EQ(r.number(1), touched[0].second);
		EXPECT_EQ(r.d.left().size(), r.w.left().size());
		EXPECT_EQ(unlike_outside(r.d, r.w, 0, touched[0].second, 0.0f), 0) << "every other frame as the undamaged file's";
	}
}

// src written as FLAC of `bits` by libsndfile, or by the flac tool in blocks of `block` frames (from
// a WAV file at wav), to flac.
::testing::AssertionResult write_drawn_flac(const render::AudioData& src, bool sndfile_flag, int bits, int block, const std::string& wav, const std::string& flac)
{
	const int32_t pcm = (bits == 8) ? (sndfile_flag ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8) : (bits == 16) ? SF_FORMAT_PCM_16
	                                                                                                      : SF_FORMAT_PCM_24;
	const std::string err = render::write_audio_file(src, (sndfile_flag ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | pcm, sndfile_flag ? flac : wav);
	if (!err.empty()) {
		return ::testing::AssertionFailure() << err;
	}
	if (!sndfile_flag && std::system(("flac --silent -f -b " + std::to_string(block) + " -o " + flac + " " + wav).c_str()) != 0) {
		return ::testing::AssertionFailure() << "flac failed on " << wav;
	}
	return ::testing::AssertionSuccess();
}

// A FLAC file's shape drawn: its writer (libsndfile where draw(0, writers) gives 0, else the flac
// tool, at a drawn block size), its rate, channels and bits.
struct FlacShape {
	bool sndfile_flag = false;
	int rate = 0;
	int channels = 0;
	int bits = 0;
	int block = 0;
	std::string what() const
	{
		return std::string(sndfile_flag ? "libsndfile" : "flac -b " + std::to_string(block)) + ", " + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels, "
		       + std::to_string(bits) + " bits";
	}
};

template <class Draw>
FlacShape draw_flac_shape(Draw& draw, int writers)
{
	static const int rate_arr[] = {8000, 16000, 22050, 32000, 44100, 48000};
	static const int block_arr[] = {576, 1152, 2048, 4096, 4608};
	static const int bits_arr[] = {8, 16, 24};
	FlacShape s;
	s.sndfile_flag = draw(0, writers) == 0;
	s.rate = rate_arr[draw(0, 5)];
	s.channels = draw(1, 2);
	s.bits = bits_arr[draw(0, 2)];
	s.block = block_arr[draw(0, 4)];
	return s;
}

// What a harm does to `len` bytes from where it begins, in words.
std::string harm_words(Harm harm, int64_t len, int64_t at)
{
	return std::to_string(len) + (harm == Harm::DELETE ? " bytes cut out at " : harm == Harm::NOISE ? " bytes of noise at "
	                                                                                                : " zeros at ")
	       + std::to_string(at);
}

// The frame before the last damaged (bytes put in, or overwritten) and bytes cut from the last:
// the damaged frame is silent in its place, every frame before it as the undamaged file's; the
// output ends after it, as a file cut inside its last frame, or after the last, silent too, where
// the file holds as many bytes of that as a frame has. Drawn over the writers, the block sizes, the
// channels, the rates and the bits, and over the size and place of each harm.
TEST_F(RenderE2E, AFlacFrameDamagedBeforeALastFrameCutIsSilentInItsPlace)
{
	std::mt19937 gen(15);
	const auto draw = [&gen](int from, int to) { return std::uniform_int_distribution<int>(from, to)(gen); };
	for (int row = 0; row < 24; ++row) {
		const FlacShape shape = draw_flac_shape(draw, 2);
		const bool put_in_flag = draw(0, 1) == 0;
		const bool end_cut_flag = draw(0, 3) == 0;  // the cut takes the file's end
		// A second and a half or more; at times whole blocks (libsndfile's of 4096), the last frame
		// as long as any.
		const int frames_per = shape.sndfile_flag ? 4096 : shape.block;
		const int nbr_frames = (draw(0, 3) == 0) ? (shape.rate * 3 / 2 + frames_per - 1) / frames_per * frames_per : shape.rate * 3 / 2 + draw(0, shape.rate / 2);
		render::AudioData src = music(3, shape.channels, shape.rate);
		for (std::vector<float>& c : src._chn) {
			c.resize(size_t(nbr_frames));
		}
		ASSERT_TRUE(write_drawn_flac(src, shape.sndfile_flag, shape.bits, shape.block, p("src.wav"), p("whole.flac")));
		const std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
		const std::vector<size_t> frames = frame_starts(bytes, Codec::FLAC);
		ASSERT_GT(frames.size(), size_t(2));
		const size_t damaged_at = frames[frames.size() - 2];
		const size_t last = frames.back();
		const int64_t frame_len = int64_t(last - damaged_at);
		const int64_t last_len = int64_t(bytes.size() - last);
		const size_t len = size_t(draw(1, 40));
		const size_t cut = size_t(draw(1, int(std::min<int64_t>(200, last_len / 2))));
		const int64_t harm_at = int64_t(damaged_at) + draw(16, int(frame_len) - int(len) - 3);
		const int64_t cut_at = end_cut_flag ? int64_t(bytes.size() - cut) : int64_t(last) + draw(16, int(last_len - int64_t(cut)) - 1);
		SCOPED_TRACE(shape.what() + "; " + std::to_string(len) + (put_in_flag ? " bytes put in at " : " bytes overwritten at ") + std::to_string(harm_at) + ", "
		             + std::to_string(cut) + " cut at " + std::to_string(cut_at) + " of " + std::to_string(bytes.size()));
		write_bytes(p("damaged.flac"), harmed(bytes, {{put_in_flag ? Harm::INSERT : Harm::NOISE, 0.0, len, harm_at}, {Harm::DELETE, 0.0, cut, cut_at}}));
		const ReadPair r = read_pair(p("whole.flac"), p("damaged.flac"), FRAME_SILENT);
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{damaged_at, damaged_at + 1}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		EXPECT_TRUE(r.said_flag) << r.d.words;
		if (!r.said_flag) {
			continue;
		}
		const int64_t n = int64_t(r.d.left().size());
		EXPECT_EQ(r.number(2), touched[0].first);
		EXPECT_TRUE(n == touched[0].second || n == int64_t(r.w.left().size())) << n << " frames: the output ends after the damaged frame, or after the last";
		EXPECT_EQ(r.number(1), n - touched[0].first);
		EXPECT_EQ(unlike_outside(r.d, r.w, touched[0].first, n, 0.0f), 0) << "every frame before it as the undamaged file's";
		expect_silence_told(r.d, r.w);
	}
}

// A frame damaged inside (bytes cut out, or overwritten with noise or zeros), the frames before and
// after it whole: that frame alone is silent in its place, though its decoder, meeting the damage,
// may give the whole frame after it silent too; every other frame is the undamaged file's, and the
// words count the frame. Drawn over the writers and their block sizes, the rates, the channels and
// the bits, and over the kind, size and place of the damage and the frame it is in.
TEST_F(RenderE2E, AFlacFrameDamagedInsideIsTheOnlyOneSilent)
{
	std::mt19937 gen(16);
	const auto draw = [&gen](int from, int to) { return std::uniform_int_distribution<int>(from, to)(gen); };
	const Harm harm_arr[] = {Harm::DELETE, Harm::NOISE, Harm::ZEROS};
	for (int row = 0; row < 24; ++row) {
		const FlacShape shape = draw_flac_shape(draw, 1);
		const Harm harm = harm_arr[draw(0, 2)];
		const render::AudioData src = music(3, shape.channels, shape.rate);
		ASSERT_TRUE(write_drawn_flac(src, shape.sndfile_flag, shape.bits, shape.block, p("src.wav"), p("whole.flac")));
		const std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
		const std::vector<size_t> frames = frame_starts(bytes, Codec::FLAC);
		ASSERT_GE(frames.size(), size_t(4));
		const size_t frame = size_t(draw(1, int(frames.size()) - 3));
		const int frame_len = int(frames[frame + 1] - frames[frame]);
		const int len = draw(1, std::max(1, std::min(300, frame_len / 2)));
		const int64_t at = int64_t(frames[frame]) + draw(std::min(16, frame_len - len), frame_len - len);
		SCOPED_TRACE(shape.what() + "; " + harm_words(harm, len, at) + ", in frame " + std::to_string(frame) + " of " + std::to_string(frames.size()));
		write_bytes(p("damaged.flac"), harmed(bytes, {{harm, 0.0, size_t(len), at}}));
		const ReadPair r = read_pair(p("whole.flac"), p("damaged.flac"), FRAME_SILENT);
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{frames[frame], frames[frame] + 1}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		EXPECT_TRUE(r.said_flag) << r.d.words;
		if (!r.said_flag) {
			continue;
		}
		EXPECT_EQ(r.number(2), touched[0].first);
		EXPECT_EQ(r.number(1), touched[0].second - touched[0].first) << "the damaged frame's samples";
		EXPECT_EQ(r.d.left().size(), r.w.left().size());
		EXPECT_EQ(unlike_outside(r.d, r.w, touched[0].first, touched[0].second, 0.0f), 0) << "every other frame as the undamaged file's";
		expect_silence_told(r.d, r.w);
	}
}

// Damage from a frame's last bytes across the next frame's header: both frames are lost, silent in
// their places, and the words count both. In a pause, the frame before (digital silence, whose
// decoder gives it silent as the file holds it) is not taken for damaged: the first place named
// is the lost frame's. Frames smaller than a read's show it: their silence lies inside what one
// read gives.
TEST_F(RenderE2E, DamageAcrossAFlacFrameHeaderSilencesBothFramesAndCountsThem)
{
	std::mt19937 gen(17);
	const auto draw = [&gen](int from, int to) { return std::uniform_int_distribution<int>(from, to)(gen); };
	const Harm harm_arr[] = {Harm::DELETE, Harm::NOISE, Harm::ZEROS};
	std::vector<std::string> failures;
	for (int row = 0; row < 40; ++row) {
		const FlacShape shape = draw_flac_shape(draw, 3);
		const bool pause_flag = draw(0, 3) == 0;
		const Harm harm = harm_arr[draw(0, 2)];
		render::AudioData src = music(4, shape.channels, shape.rate);
		for (auto& c : src._chn) {
			std::fill(c.begin() + (pause_flag ? shape.rate : 0), c.begin() + (pause_flag ? 3 * shape.rate : 0), 0.0f);
		}
		ASSERT_TRUE(write_drawn_flac(src, shape.sndfile_flag, shape.bits, shape.block, p("src.wav"), p("whole.flac")));
		const std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
		const std::vector<size_t> frames = frame_starts(bytes, Codec::FLAC);
		ASSERT_GE(frames.size(), size_t(6));
		// In a pause: a frame inside it, between two others.
		const int64_t per = shape.sndfile_flag ? 4096 : shape.block;
		const size_t frame = pause_flag ? size_t((shape.rate + per - 1) / per + 1) : size_t(draw(1, int(frames.size()) - 3));
		// A silent frame holds a few bytes: the damage leaves its header and first subframe.
		const int before = draw(1, pause_flag ? std::max(1, std::min(16, int(frames[frame + 1] - frames[frame]) - 10)) : 16);
		const int len = before + draw(1, 12);
		const int64_t at = int64_t(frames[frame + 1]) - before;
		SCOPED_TRACE(shape.what() + (pause_flag ? ", a pause" : "") + "; " + harm_words(harm, len, at) + ", across frame "
		             + std::to_string(frame + 1) + "'s header, of " + std::to_string(frames.size()));
		ASSERT_TRUE(!pause_flag || int64_t(frame + 1) * per <= 3 * shape.rate);
		write_bytes(p("damaged.flac"), harmed(bytes, {{harm, 0.0, size_t(len), at}}));
		const ReadPair r = read_pair(p("whole.flac"), p("damaged.flac"), FRAME_SILENT);
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::FLAC, {{size_t(at), size_t(at + len)}}, 0);
		ASSERT_EQ(touched.size(), 1u);
		const SilenceTold told = silence_told(r.d.words, r.d.rate);
		const int64_t unlike = unlike_outside(r.d, r.w, touched[0].first, touched[0].second, 0.0f);
		const int64_t silent = frames_in(silence_of(r.d, r.w));
		const bool right_flag = r.d.left().size() == r.w.left().size() && unlike == 0
		                        && (pause_flag ? told.first == touched[0].first + per
		                                       : r.said_flag && r.number(2) == touched[0].first && r.number(1) == touched[0].second - touched[0].first && told.frames == silent);
		if (!right_flag) {
			std::ostringstream row;
			row << shape.what() << (pause_flag ? ", a pause" : "") << "; " << harm_words(harm, len, at) << ", across frame " << frame + 1 << "'s header: " << unlike
				<< " samples unlike outside the two frames (" << touched[0].first << " to " << touched[0].second << "), " << silent << " silent; " << r.d.words;
			failures.push_back(row.str());
		}
	}
	EXPECT_TRUE(failures.empty()) << failures.size() << " rows read otherwise, the first: " << failures.front();
	for (const std::string& f : failures) {
		std::printf("%s\n", f.c_str());
	}
}

// The words count the silence the output holds: the frames lost, and those muted on purpose about
// them (the frame before bytes that hold none, frames whose data lay in lost bytes); every place
// is counted, the first named where its silence begins. A file that counts no frames (lame -t)
// does not tell whether bytes after its last frame held audio: junk after a whole song and zeros
// over its end are told alike, and its summary does not say that audio was not read.
struct WordsRow {
	const char* what;
	const char* args;  // lame's
	std::vector<Spot> spots;
	Tail tail;
	const char* words;  // after `the audio file "x.mp3" `, a regular expression
	int seconds;
};

void PrintTo(const WordsRow& r, std::ostream* os)
{
	*os << r.what;
}

const char* const NOT_COUNTED_END = R"(ends in (\d+) bytes that hold no frame that can be decoded, after (\d+) frames: the output ends there; the file does not count its frames, so whether those bytes held audio is not known)";

const WordsRow words_row_arr[] = {
	{"Overwritten", "", {{Harm::NOISE, 0.4, 3000}}, Tail::NONE, "is damaged: (\\d+) frames from frame (\\d+) on could not be decoded and are silent in the output", 4},
	{"BytesPutIn", "", {in_frame(Harm::INSERT, 60, 100, 3000)}, Tail::NONE, "is damaged: (\\d+) frames from frame (\\d+) on could not be decoded and are silent in the output; after frame (\\d+) its decoder left out 3000 bytes it could not read there, and the output goes on with what follows", 4},
	{"WithoutTagCut", "-t", {{Harm::DELETE, 0.5, 3000}}, Tail::NONE, "is damaged: (\\d+) frames from frame (\\d+) on could not be decoded and are silent in the output; after frame (\\d+) its decoder left out (\\d+) bytes it could not read there, and the output goes on with what follows", 4},
	{"VbrInTwentyPlaces", "-V 2", spread(Harm::NOISE, 20, 300), Tail::NONE, R"(is damaged in 20 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output, shared among the places by a guess)", 8},
	{"WithoutTagThenJunk", "-t", {}, Tail::JUNK, NOT_COUNTED_END, 4},
	{"WithoutTagZeroedOverItsLast3000Bytes", "-t", {{Harm::ZEROS_TO_END, 0.0, 0, -3000}}, Tail::NONE, NOT_COUNTED_END, 4},
	// Cut from inside the last frame but one across the last one's header: the frame before takes
	// the bytes that header's frame leaves, and fewer than a frame's are left before the tag.
	{"WithoutTagCutAcrossTheLastHeaderThenATag", "-t", {in_frame(Harm::DELETE, -2, 400, 136)}, Tail::ID3V1, NOT_COUNTED_END, 4},
	// So without the tag: what is left of the last frame ends in the encoder's stuffing, as a last
	// frame's data do, fewer bytes than a frame's though they are.
	{"WithoutTagCutAcrossTheLastHeader", "-t", {in_frame(Harm::DELETE, -2, 400, 136)}, Tail::NONE, NOT_COUNTED_END, 4},
};

class WordsCountTheOutput : public RenderE2E, public ::testing::WithParamInterface<WordsRow> {};

TEST_P(WordsCountTheOutput, AsItHoldsIt)
{
	const WordsRow& row = GetParam();
	ASSERT_EQ(render::write_audio_file(music(row.seconds, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("lame --quiet " + std::string(row.args) + " " + p("src.wav") + " " + p("whole.mp3")).c_str()), 0);
	const std::vector<uint8_t> bytes = read_bytes(p("whole.mp3"));
	std::vector<Spot> spots = at_frames(row.spots, frame_starts(bytes, Codec::MP3));
	for (Spot& s : spots) {
		s.pos = (s.pos < -1) ? int64_t(bytes.size()) + s.pos : s.pos;
	}
	std::vector<uint8_t> damaged = harmed(bytes, spots);
	const std::vector<uint8_t> tail = tail_bytes(row.tail);
	damaged.insert(damaged.end(), tail.begin(), tail.end());
	write_bytes(p("damaged.mp3"), damaged);
	const ReadPair r = read_pair(p("whole.mp3"), p("damaged.mp3"), row.words);
	const Reading& w = r.w;
	const Reading& d = r.d;
	ASSERT_TRUE(r.said_flag) << d.words;
	expect_silence_told(d, w);
	if (!spots.empty() && row.tail == Tail::NONE && spots[0].harm != Harm::ZEROS_TO_END && row.words != NOT_COUNTED_END) {
		// The first place named lies in the frame the first damage touches, or the one before.
		const std::vector<std::pair<int64_t, int64_t>> touched = touched_samples(bytes, Codec::MP3, harmed_bytes(spots, bytes.size()), 1152);
		ASSERT_FALSE(touched.empty());
		EXPECT_GE(silence_told(d.words, d.rate).first, touched.front().first);
		EXPECT_LT(silence_told(d.words, d.rate).first, touched.front().second);
	}
	if (row.words == NOT_COUNTED_END) {
		// What was read is the undamaged file's, up to where it ends; the bytes told are those after
		// the last frame read.
		EXPECT_EQ(int64_t(d.left().size()), r.number(2));
		EXPECT_EQ(unlike_outside(d, w, int64_t(d.left().size()), INT64_MAX, 0.0f), 0);
		// A cut across the last header leaves what is left of the last frame: fewer bytes than a
		// frame's (of 417 or 418).
		const bool cut_flag = !spots.empty() && spots[0].harm == Harm::DELETE;
		EXPECT_GE(r.number(1), row.tail == Tail::JUNK ? 5000 : cut_flag ? 1
		                                                                : 2000);
		EXPECT_TRUE(!cut_flag || r.number(1) < 417) << d.words;
		if (row.tail == Tail::JUNK) {
			// The song is whole: rendered, not partly.
			const Result rendered = run({p("damaged.mp3"), p("out.wav"), "--set", "Bypass=On"});
			EXPECT_EQ(rendered.code, 0) << rendered.out;
			EXPECT_EQ(rendered.out.find("Partly rendered"), std::string::npos) << rendered.out;
			EXPECT_NE(rendered.out.find("vortigan-render: warning: " + d.words + "\nRendered "), std::string::npos) << rendered.out;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Lame, WordsCountTheOutput, ::testing::ValuesIn(words_row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Bytes put in inside a frame past the data it takes itself, in those the frame after it takes from
// it: the frame is muted, the one after fails in its decoder (given silent), and the decoder, fed on
// (the reservoir goes on), holds the muted frame's sound until a frame decodes. That sound is none
// of its place: the output never gives the undamaged file's samples late, and the words count its
// silence as the output holds it.
TEST_F(RenderE2E, AMutedFramesSoundIsNotGivenLate)
{
	struct Row {
		const char* name;
		const char* args;
		size_t frame;  // the frame the bytes are put in
	};
	const Row rows[] = {{"FirstFrameAt8kHz", "-t -V 0 -m m --resample 8", 0}, {"LaterFrameAt8kHz", "-t -V 0 -m m --resample 8", 30}};
	ASSERT_EQ(render::write_audio_file(music(3, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		const std::string whole = p(std::string(row.name) + "_whole.mp3");
		const std::string damaged = p(std::string(row.name) + ".mp3");
		ASSERT_EQ(std::system(("lame --quiet " + std::string(row.args) + " " + p("src.wav") + " " + whole).c_str()), 0);
		const std::vector<uint8_t> bytes = read_bytes(whole);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		// The first frame from row.frame on of which the frame after takes data, past what it takes
		// itself: where that begins, by main_data_begin (the side information's first 9 bits, 8 at the
		// lower rates; no checksum before it).
		const bool mpeg1_flag = (bytes[starts[0] + 1] & 0x18) == 0x18;
		const auto back_of = [&](size_t f) { return mpeg1_flag ? (size_t(bytes[f + 4]) << 1 | size_t(bytes[f + 5]) >> 7) : size_t(bytes[f + 4]); };
		size_t k = row.frame;
		while (k + 2 < starts.size() && !(back_of(starts[k + 1]) > 16 && back_of(starts[k + 1]) + 40 < starts[k + 1] - starts[k])) {
			++k;
		}
		ASSERT_LT(k + 2, starts.size());
		const size_t b = starts[k + 1];
		const size_t back = back_of(b);
		std::vector<uint8_t> harmed_bytes = bytes;
		const uint8_t noise[] = {0x5a, 0xa5, 0x3c};
		harmed_bytes.insert(harmed_bytes.begin() + std::ptrdiff_t(b - back + 8), std::begin(noise), std::end(noise));
		write_bytes(damaged, harmed_bytes);
		const Reading w = read_all(whole);
		const Reading d = read_all(damaged);
		ASSERT_EQ(w.left().size(), d.left().size());
		const int64_t len = int64_t(d.left().size());
		const int64_t spf = mpeg1_flag ? 1152 : 576;
		int64_t late = 0;
		int64_t late_at = -1;
		for (const int64_t shift : {spf, 2 * spf}) {
			int64_t run = 0;
			for (int64_t i = shift; i < len; ++i) {
				const float v = d.left()[size_t(i)];
				const float then = w.left()[size_t(i - shift)];
				const bool late_flag = std::fabs(then) > 1e-3f && std::fabs(v - then) <= 1e-5f && std::fabs(v - w.left()[size_t(i)]) > 1e-5f;
				run = late_flag ? run + 1 : 0;
				if (run > late) {
					late = run;
					late_at = i - run + 1;
				}
			}
		}
		EXPECT_LT(late, 64) << "the undamaged file's samples given late, from frame " << late_at << "; " << d.words;
		int64_t silent = 0;
		for (int64_t i = 0; i < len;) {
			int64_t k = i;
			while (k < len && d.left()[size_t(k)] == 0.0f) {
				++k;
			}
			silent += (k - i >= 16) ? k - i : 0;
			i = std::max(k, i + 1);
		}
		EXPECT_EQ(told_of(d.words, d.rate).silent, silent) << d.words;
	}
}

// Zeros inside one of the last three frames, its header and the next one's whole: libsndfile reads
// the file as it is, and its decoder drops the granules whose data the zeros took (those of the
// last frame too, where it takes them from the frame before). Gapless decoding ends the output
// inside the last granule, before its end: the silence it ends in is counted all the same. Drawn
// over writers, rates, channels, the frame and the zeros' place and size in it.
struct EndWriter {
	const char* what;
	const char* command;  // with SRC and OUT in it
	std::vector<int> rates;
};

const EndWriter end_writer_arr[] = {
	{"lame CBR 128", "lame --quiet -b 128 SRC OUT", {44100, 32000, 22050, 16000}},
	{"lame VBR", "lame --quiet -V 2 SRC OUT", {48000, 44100, 24000, 16000}},
	{"lame CBR with CRC", "lame --quiet -b 128 -p SRC OUT", {44100, 22050, 16000}},
	{"lame free format 200", "lame --quiet --freeformat -b 200 SRC OUT", {44100, 48000}},
	{"ffmpeg's libmp3lame", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -b:a 96k OUT", {44100, 32000, 22050}},
};

std::string with(std::string command, const std::string& src, const std::string& out)
{
	command.replace(command.find("SRC"), 3, src);
	command.replace(command.find("OUT"), 3, out);
	return command;
}

TEST_F(RenderE2E, ZerosInsideTheLastFramesAreCountedToTheOutputsEnd)
{
	std::mt19937_64 draw(17);
	const auto pick = [&draw](int64_t n) { return int64_t(draw() % uint64_t(n)); };
	int64_t ends_silent = 0;  // cases whose output ends in silence the damage left
	for (int k = 0; k < 36; ++k) {
		const EndWriter& wr = end_writer_arr[size_t(k) % std::size(end_writer_arr)];
		const int rate = wr.rates[size_t(pick(int64_t(wr.rates.size())))];
		const int chn = 1 + int(pick(2));
		const int64_t from_end = 1 + pick(3);  // the last frame, or one of the two before
		const std::string name = "c" + std::to_string(k);
		ASSERT_EQ(render::write_audio_file(music(3, chn, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p(name + ".wav")), "");
		ASSERT_EQ(std::system(with(wr.command, p(name + ".wav"), p(name + ".mp3")).c_str()), 0) << wr.what;
		std::vector<uint8_t> bytes = read_bytes(p(name + ".mp3"));
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 4u);
		const size_t at = starts[starts.size() - size_t(from_end)];
		const size_t end = (from_end == 1) ? bytes.size() : starts[starts.size() - size_t(from_end) + 1];
		// Past the header, a checksum's room and the side information, up to the frame's end or
		// short of it (a frame of a pause may hold no data to harm).
		const size_t skip = 6 + size_t(rate >= 32000 ? (chn == 1 ? 17 : 32) : (chn == 1 ? 9 : 17));
		if (end - at <= skip + 1) {
			continue;
		}
		const size_t first = at + skip + size_t(pick(int64_t(end - at - skip)));
		const size_t last = (pick(3) > 0) ? end : first + 1 + size_t(pick(int64_t(end - first)));
		SCOPED_TRACE(std::string(wr.what) + ", " + std::to_string(rate) + " Hz, " + std::to_string(chn) + " channels, zeros from byte " + std::to_string(first) + " to "
		             + std::to_string(last) + " of " + std::to_string(bytes.size()) + " (frame " + std::to_string(from_end) + " from the end)");
		std::fill(bytes.begin() + std::ptrdiff_t(first), bytes.begin() + std::ptrdiff_t(last), uint8_t(0));
		write_bytes(p(name + "_damaged.mp3"), bytes);
		const Reading w = read_all(p(name + ".mp3"));
		const Reading d = read_all(p(name + "_damaged.mp3"));
		ASSERT_EQ(d.left().size(), w.left().size()) << d.words;
		expect_silence_told(d, w);
		const std::vector<std::pair<int64_t, int64_t>> runs = silence_of(d, w);
		ends_silent += (!runs.empty() && runs.back().second == int64_t(d.left().size())) ? 1 : 0;
	}
	// The draw holds cases the rule is for.
	EXPECT_GE(ends_silent, 3);
}

// Zeros from inside a frame, its header whole, to the file's end, as a partial download leaves
// it: its decoder gives what its filter bank still holds, then silence, where they took the
// frame's data; the output ends there, the silence it ends in counted. Drawn over writers with an
// info frame and without, rates, channels, the frame and where in it the zeros begin.
const EndWriter zeroed_end_writer_arr[] = {
	{"lame -t CBR 128", "lame --quiet -t -b 128 SRC OUT", {44100, 32000, 22050, 16000}},
	{"lame -t VBR", "lame --quiet -t -V 2 SRC OUT", {48000, 44100, 24000, 16000}},
	{"lame -t CBR with CRC", "lame --quiet -t -b 128 -p SRC OUT", {44100, 22050, 16000}},
	{"ffmpeg's libmp3lame without an info frame", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -b:a 96k -write_xing 0 OUT", {44100, 32000, 22050}},
	{"lame VBR", "lame --quiet -V 2 SRC OUT", {44100, 22050}},
	{"ffmpeg's libmp3lame", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -b:a 96k OUT", {44100, 32000}},
};

TEST_F(RenderE2E, ZerosFromInsideAFrameToTheEndAreCountedWhereTheOutputEnds)
{
	std::mt19937_64 draw(510);
	const auto pick = [&draw](int64_t n) { return int64_t(draw() % uint64_t(n)); };
	for (int k = 0; k < 36; ++k) {
		const EndWriter& wr = zeroed_end_writer_arr[size_t(k) % std::size(zeroed_end_writer_arr)];
		const int rate = wr.rates[size_t(pick(int64_t(wr.rates.size())))];
		const int chn = 1 + int(pick(2));
		const std::string name = "z" + std::to_string(k);
		ASSERT_EQ(render::write_audio_file(music(3, chn, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p(name + ".wav")), "");
		ASSERT_EQ(std::system(with(wr.command, p(name + ".wav"), p(name + ".mp3")).c_str()), 0) << wr.what;
		std::vector<uint8_t> bytes = read_bytes(p(name + ".mp3"));
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), 10u);
		// A frame from a fifth of the way in to the last but three, the zeros from past its
		// header, in its side information or in its data.
		const size_t i = starts.size() / 5 + size_t(pick(int64_t(starts.size() * 4 / 5 - 3)));
		const int64_t side = 2 + (rate >= 32000 ? (chn == 1 ? 17 : 32) : (chn == 1 ? 9 : 17));  // with a checksum's room
		const int64_t band = pick(3);  // right after the header, in the side information, anywhere
		const int64_t room = (band == 0) ? 4 : (band == 1) ? side
		                                                   : int64_t(starts[i + 1] - starts[i] - 4);
		const size_t at = starts[i] + 4 + size_t(pick(room));
		SCOPED_TRACE(std::string(wr.what) + ", " + std::to_string(rate) + " Hz, " + std::to_string(chn) + " channels, zeros from byte " + std::to_string(at) + " of "
		             + std::to_string(bytes.size()) + ", frame " + std::to_string(i) + " of " + std::to_string(starts.size()));
		std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.end(), uint8_t(0));
		write_bytes(p(name + "_damaged.mp3"), bytes);
		const Reading w = read_all(p(name + ".mp3"));
		const Reading d = read_all(p(name + "_damaged.mp3"));
		EXPECT_LT(d.left().size(), w.left().size()) << d.words;
		expect_silence_told(d, w);
	}
}

// A few bytes cut inside a frame of a pause, whose frames are alike and take no data: where they
// lie in the frame's stuffing, which no frame reads, nothing was lost, and the file reads as the
// undamaged one, sample for sample and without a word; where they lie in its header or side
// information, any reading without a word is still the undamaged file's. Drawn over writers (CBR with
// and without the info frame, with a checksum, VBR, ABR), rates of MPEG-1, 2 and 2.5, mono and
// stereo, the frame (from the pause's start to its end), the cut's length (1 to 20, and no more than
// an eighth of the frame: more may be a span written twice whose seam cut the frame, which the
// alike frames of a pause cannot tell from a cut where nothing counts the bytes) and its offset.
TEST_F(RenderE2E, BytesCutInAPauseFramesStuffingLoseNothing)
{
	struct Row {
		const char* args;
		int32_t rate;
		int channels;
	};
	const Row rows[] = {{"-b 320 -t", 44100, 1}, {"-b 320", 44100, 2}, {"-b 128 -t", 48000, 2}, {"-b 128", 32000, 1}, {"-b 64 -t", 22050, 1}, {"-b 32", 16000, 2}, {"-b 24 -t", 11025, 1}, {"-b 128 -p", 44100, 2}, {"-V 5 -t", 44100, 2}, {"--abr 160", 44100, 1}};
	std::mt19937_64 rng(17);
	int strict = 0;
	for (const Row& row : rows) {
		render::AudioData src = music(4, row.channels, row.rate);
		const size_t n = src._chn[0].size();
		for (auto& c : src._chn) {
			std::fill(c.begin() + std::ptrdiff_t(n * 2 / 5), c.begin() + std::ptrdiff_t(n * 3 / 5), 0.0f);
		}
		ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
		const std::string command = "lame --quiet " + std::string(row.args) + " " + p("src.wav") + " " + p("whole.mp3");
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
		const std::vector<uint8_t> whole = read_bytes(p("whole.mp3"));
		const std::vector<size_t> starts = frame_starts(whole, Codec::MP3);
		const Reading w = read_all(p("whole.mp3"));
		const int64_t spf = (row.rate >= 32000) ? 1152 : 576;
		// The frames whose samples, and those of the two before and the eight after, lie in the pause
		// (the encoder's delay and a granule's overlap besides).
		const int64_t first = int64_t(n * 2 / 5) / spf + 3;
		const int64_t last = int64_t(n * 3 / 5) / spf - 10;
		ASSERT_LT(first, last) << row.args;
		for (int draw = 0; draw < 4; ++draw) {
			const size_t k = size_t(first + int64_t(rng() % uint64_t(last - first + 1)));
			const size_t bytes = starts[k + 1] - starts[k];
			const size_t head = 4 + ((whole[starts[k] + 1] & 1) == 0 ? 2 : 0) + ((row.rate >= 32000) ? (row.channels == 1 ? 17 : 32) : (row.channels == 1 ? 9 : 17));
			const size_t len = 1 + rng() % std::min<size_t>(20, bytes / 8);
			const bool in_head_flag = draw == 3;
			const size_t offset = in_head_flag ? 1 + rng() % (head - 1) : head + rng() % (bytes - head - len + 1);
			std::vector<uint8_t> cut = whole;
			cut.erase(cut.begin() + std::ptrdiff_t(starts[k] + offset), cut.begin() + std::ptrdiff_t(starts[k] + offset + len));
			write_bytes(p("cut.mp3"), cut);
			const Reading d = read_whole(p("cut.mp3"));
			SCOPED_TRACE(std::string(row.args) + ", " + std::to_string(row.rate) + " Hz, " + std::to_string(row.channels) + " channels: " + std::to_string(len)
			             + " bytes cut in frame " + std::to_string(k) + ", " + std::to_string(offset) + " bytes in");
			ASSERT_TRUE(d.refused.empty() && d.error.empty()) << d.refused << d.error;
			if (!in_head_flag && in_unused_mp3_bytes(whole, starts[k] + offset, starts[k] + offset + len)) {
				++strict;
				EXPECT_EQ(d.words, "");
				EXPECT_TRUE(d.chn == w.chn) << "every sample as the undamaged file's";
			} else if (d.words.empty()) {
				EXPECT_TRUE(d.chn == w.chn) << "read without a word, unlike the undamaged file";
			}
		}
	}
	EXPECT_GE(strict, 24);
}

}  // namespace damaged
