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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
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

	Result render(Feed feed, const std::string& file, const std::string& out) { return render_fed(feed, file, p("fifo"), out); }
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
		std::string words = R"(is damaged after (\d+) frames: its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)";
		if (c.kind == Kind::FLAC_CUT) {
			words = shorter;
		} else if (c.also == Also::NOISE_AGAIN) {
			words = R"(is damaged in 2 places from frame (\d+) to frame (\d+): (\d+) frames could not be decoded and are silent in the output)";
		} else if (c.kind == Kind::FLAC || c.kind == Kind::MP3_TAGGED) {
			// The frames the damage took, as many as the MP3 file's encoder's tag counts, are kept silent.
			words = silent + (c.also == Also::CUT ? "\n" + name + shorter : std::string());
		} else if (c.also == Also::ZEROS) {
			words = R"(is damaged after (\d+) frames: no frame that can be decoded follows in its last (\d+) bytes, and the output ends there)";
		}
		std::smatch m;
		ASSERT_TRUE(std::regex_match(r.out, m, std::regex(name + words + "\n"))) << r.out;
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
		EXPECT_GT(s.numbers[0], whole_frames / 5);
		EXPECT_LT(s.numbers[0], whole_frames / 2);
		EXPECT_GT(s.numbers[1], int64_t(whole.size() / 2));
		EXPECT_EQ(s.frames, s.numbers[0]);
		return;
	}
	// The damage lies about a third of the way in.
	const bool silent_flag = c.kind == Kind::FLAC || c.kind == Kind::MP3_TAGGED;
	const int64_t at = (c.also == Also::NOISE_AGAIN) ? s.numbers[0] : silent_flag ? s.numbers[1]
	                                                                              : s.numbers[0];
	EXPECT_GT(at, whole_frames / 5);
	EXPECT_LT(at, whole_frames / 2);
	// A reader read again from its start reads the same frames (vortigan-edit's loop).
	{
		render::AudioReader reader;
		ASSERT_EQ(reader.open(file), "");
		std::vector<std::vector<float>> turns[2];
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
			ASSERT_EQ(reader.rewind(), "");
		}
		EXPECT_TRUE(turns[0] == turns[1]) << "read again from its start";
	}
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
// against ffmpeg's decode of the damaged one: every frame before the damage is kept, the frames it
// took are silent in their place where they can be counted (so that what follows stays where it
// was, and nothing is played twice), and one true line tells each kind of damaged place.

enum class Writer {
	LAME,  // lame's default: CBR, with its info frame
	LAME_VBR,  // lame -V 2
	LAME_TAGGED,  // lame's default with an ID3v2 tag before and an ID3v1 tag after
	LAME_32K,  // lame -b 32 at 44.1 kHz: frames of 104 bytes, many in few bytes
	FLAC,  // libsndfile's
	VORBIS,  // libsndfile's Ogg Vorbis
	OPUS  // libsndfile's Ogg Opus
};

// What the reader says of the damage.
enum class Said {
	SILENT,  // the frames it took are silent
	LEFT_OUT,  // its decoder left out frames or bytes, and what follows comes at once
	ENDS  // the output ends there
};

struct Row {
	const char* what;
	Writer writer;
	std::vector<Spot> spots;
	Said said;
	int places;  // the damaged places the warning names (for FLAC, at least: two may fall in a frame)
	int seconds = 6;
	int channels = 2;
};

void PrintTo(const Row& r, std::ostream* os)
{
	*os << r.what;
}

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

const Row row_arr[] = {
	{"LameOverwritten", Writer::LAME, {{Harm::NOISE, 0.4, 3000}}, Said::SILENT, 1},
	{"LameVbrZeroed", Writer::LAME_VBR, {{Harm::ZEROS, 0.5, 4000}}, Said::SILENT, 1},
	{"LameTaggedCutInside", Writer::LAME_TAGGED, {{Harm::DELETE, 0.5, 5000}}, Said::SILENT, 1},
	{"LameInEightPlaces", Writer::LAME, spread(Harm::NOISE, 8, 700), Said::SILENT, 8},
	{"LameVbrSpanWrittenTwice", Writer::LAME_VBR, {{Harm::TWICE, 0.5, 10000}}, Said::LEFT_OUT, 1},
	{"LameTaggedZeroedToItsEnd", Writer::LAME_TAGGED, {{Harm::ZEROS_TO_TAG, 0.6, 0}}, Said::ENDS, 1},
	// More places than a read of a file of its size may once reopen its decoder at.
	{"Lame32kbpsInEightyPlaces", Writer::LAME_32K, spread(Harm::NOISE, 80, 110), Said::SILENT, 80, 12},
	// More places than FLAC decoders were once opened anew in a read.
	{"FlacInSeventyPlaces", Writer::FLAC, spread(Harm::NOISE, 70, 3000), Said::SILENT, 65, 30, 1},
	// A dozen frames in a row damaged, more than a decoder opened anew was once tried at, then two
	// places more.
	{"FlacDamagedInADozenFramesInARow", Writer::FLAC, dozen_then_two(), Said::SILENT, 3, 12, 2},
	{"VorbisOverwritten", Writer::VORBIS, {{Harm::NOISE, 0.4, 2000}}, Said::SILENT, 1},
	{"OpusOverwritten", Writer::OPUS, {{Harm::NOISE, 0.4, 2000}}, Said::SILENT, 1},
	// Long enough that the first place lies past the headers, and the last second past the page
	// after the damage (libsndfile's pages hold about a second).
	{"VorbisInFourPlaces", Writer::VORBIS, spread(Harm::NOISE, 4, 1500), Said::SILENT, 4, 30},
	{"OpusInFourPlaces", Writer::OPUS, spread(Harm::NOISE, 4, 1500), Said::SILENT, 4, 30},
	{"VorbisCutInside", Writer::VORBIS, {{Harm::DELETE, 0.5, 3000}}, Said::SILENT, 1, 30},
};

class DamagedInPlace : public RenderE2E, public ::testing::WithParamInterface<Row> {};

TEST_P(DamagedInPlace, KeepsEveryFrameItsDecoderGivesInItsPlace)
{
	const Row& row = GetParam();
	const render::AudioData src = music(row.seconds, row.channels);
	ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	const bool mp3_flag = row.writer == Writer::LAME || row.writer == Writer::LAME_VBR || row.writer == Writer::LAME_TAGGED || row.writer == Writer::LAME_32K;
	const char* const ending = mp3_flag ? ".mp3" : (row.writer == Writer::FLAC) ? ".flac"
	                                           : (row.writer == Writer::OPUS)   ? ".opus"
	                                                                            : ".ogg";
	const std::string whole = p(std::string("whole") + ending);
	const std::string damaged = p(std::string("damaged") + ending);
	if (mp3_flag) {
		const std::string args = (row.writer == Writer::LAME_VBR)      ? "-V 2"
		                         : (row.writer == Writer::LAME_TAGGED) ? "--add-id3v2 --tt Song --ta Band"
		                         : (row.writer == Writer::LAME_32K)    ? "-b 32 --resample 44.1"
		                                                               : "";
		ASSERT_EQ(std::system(("lame --quiet " + args + " " + p("src.wav") + " " + whole).c_str()), 0);
	} else {
		const int32_t format = (row.writer == Writer::FLAC)   ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
		                       : (row.writer == Writer::OPUS) ? SF_FORMAT_OGG | SF_FORMAT_OPUS
		                                                      : SF_FORMAT_OGG | SF_FORMAT_VORBIS;
		render::AudioData in = src;
		in._sample_rate = (row.writer == Writer::OPUS) ? 48000 : 44100;
		ASSERT_EQ(render::write_audio_file(in, format, whole), "");
	}
	write_bytes(damaged, harmed(read_bytes(whole), row.spots));
	const Reading w = read_all(whole);
	const Reading d = read_all(damaged);
	ASSERT_EQ(w.words, "");
	ASSERT_GT(w.left().size(), size_t(200000));
	// The warning: one line, of its kind.
	const std::string file = "the audio file \"" + damaged + "\" is damaged";
	const std::string number = R"((\d+))";
	const std::string where = (row.places == 1) ? "" : R"( in (\d+) places from frame (\d+) to frame (\d+))";
	std::string words;
	switch (row.said) {
	case Said::SILENT:
		words = where + ": " + number + " frames" + (row.places == 1 ? " from frame " + number + " on" : "")
		        + " could not be decoded and are silent in the output";
		break;
	case Said::LEFT_OUT:
		words = " after " + number + R"( frames: its decoder left out (\d+) (frames|bytes) it could not read there, and the output goes on with what follows)";
		break;
	case Said::ENDS:
		words = " after " + number + R"( frames: no frame that can be decoded follows in its last (\d+) bytes, and the output ends there)";
		break;
	}
	std::smatch m;
	ASSERT_TRUE(std::regex_match(d.words, m, std::regex(quoted_for_regex(file) + words))) << d.words;
	const int64_t at = std::stoll(m[row.places > 1 ? 2 : row.said == Said::SILENT ? 2
	                                                                              : 1]
	                                  .str());
	const int64_t amount = std::stoll(m[row.places > 1 ? 4 : row.said == Said::SILENT ? 1
	                                                                                  : 2]
	                                      .str());
	if (row.places > 1) {
		const int64_t places = std::stoll(m[1].str());
		EXPECT_TRUE(mp3_flag ? places == row.places : places >= row.places) << places;
	}
	// Every frame before the damage, as the undamaged file's; the place named within two MP3
	// frames of where ffmpeg's decode first differs from its decode of the undamaged file.
	const std::vector<float> ffmpeg_damaged = ffmpeg_left(damaged);
	const std::vector<float> ffmpeg_whole = ffmpeg_left(whole);
	const int64_t ffmpeg_at = int64_t(first_difference(ffmpeg_damaged, ffmpeg_whole));
	// An MP3 frame whose header is whole may hold damaged bytes: the place is past it.
	const int64_t differs_at = int64_t(first_difference(d.left(), w.left()));
	EXPECT_LE(differs_at, at);
	EXPECT_GE(differs_at, at - (mp3_flag ? 1152 : 0));
	EXPECT_NEAR(double(at), double(ffmpeg_at), 2 * 1152.0) << "ffmpeg's first difference";
	// Read as the renderer reads it: the line and no other.
	const Result r = run({damaged, p("out.wav"), "-q"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(r.out, "vortigan-render: warning: " + d.words + "\n");
	if (row.writer == Writer::VORBIS || row.writer == Writer::OPUS) {
		// Its pages are found again in the bytes of a stream too: fed any way, the same words
		// and the same output.
		ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
		std::vector<std::vector<float>> first;
		for (const auto& f : feed_arr) {
			SCOPED_TRACE(f.what);
			fs::remove(p("fed.wav"));
			const Result fed = render_fed(f.feed, damaged, p("fifo"), p("fed.wav"));
			EXPECT_EQ(fed.code, 0) << fed.out;
			const std::string shown = "the audio file \"" + fed_as(f.feed, damaged, p("fifo")) + "\"";
			EXPECT_EQ(fed.out, "vortigan-render: warning: " + shown + d.words.substr(d.words.find(" is damaged")) + "\n");
			const std::vector<std::vector<float>> out = samples_of(p("fed.wav"));
			if (first.empty()) {
				first = out;
			}
			EXPECT_TRUE(out == first) << "the output";
		}
	}
	const int64_t end = int64_t(d.left().size());
	switch (row.said) {
	case Said::SILENT: {
		// As long as the undamaged file, each frame as its own but for those named silent and the
		// few a decoder opened anew past the damage gives before it has the bytes it needs.
		EXPECT_EQ(d.left().size(), w.left().size());
		size_t differ = 0;
		for (size_t i = 0; i < d.left().size() && i < w.left().size(); ++i) {
			differ += (d.left()[i] != w.left()[i]) ? 1 : 0;
		}
		EXPECT_LE(differ, size_t(amount) + size_t(row.places) * (mp3_flag ? 4 * 1152 : 0));
		// What follows the last place where ffmpeg's decode has it or later: ffmpeg leaves out
		// what it cannot decode.
		const size_t q = d.left().size() - 44100;
		EXPECT_EQ(shift_of(d.left(), q, w.left(), 1, 0), 0);
		if (mp3_flag) {
			EXPECT_GE(shift_of(ffmpeg_damaged, ffmpeg_damaged.size() - 44100, ffmpeg_whole, 1152, 200), 0);
		}
		break;
	}
	case Said::LEFT_OUT: {
		// What follows, from two MP3 frames past the place on: where ffmpeg's decode has it, or
		// later, to the file's end; for Ogg, as many frames earlier as were left out.
		for (size_t q = size_t(at) + (mp3_flag ? 4 * 1152 : 22050); q + 2048 < d.left().size(); q += 16384) {
			const int64_t ours = shift_of(d.left(), q, w.left(), mp3_flag ? 1152 : 1, mp3_flag ? 200 : amount);
			ASSERT_NE(ours, INT64_MIN) << "frame " << q;
			if (mp3_flag) {
				const int64_t theirs = shift_of(ffmpeg_damaged, q, ffmpeg_whole, 1152, 200);
				EXPECT_TRUE(theirs == INT64_MIN || ours <= theirs) << "frame " << q << ": " << ours << " against ffmpeg's " << theirs;
			} else {
				EXPECT_EQ(ours, amount) << "frame " << q;
			}
		}
		if (row.spots[0].harm == Harm::TWICE) {
			// Every frame the file holds: the undamaged file's end at the end, and more before.
			EXPECT_GT(end, int64_t(w.left().size()) + 11025);
			EXPECT_GE(end, int64_t(ffmpeg_damaged.size()) - 2 * 1152);
			EXPECT_TRUE(std::equal(w.left().end() - 44100, w.left().end(), d.left().end() - 44100)) << "the song's end";
		} else {
			EXPECT_EQ(end + amount, int64_t(w.left().size()));
		}
		break;
	}
	case Said::ENDS:
		EXPECT_EQ(end, at);
		EXPECT_GE(end, int64_t(ffmpeg_damaged.size()) - 2 * 1152);
		break;
	}
}

// Whole frames written twice, with no break in their headers (lame's CBR at 48 kHz, 384 bytes a
// frame): more frames than the info frame counts, read as the file holds them, each sample as
// mpg123 decodes the whole stream, without a word; the encoder's padding left out at the end.
TEST_F(RenderE2E, WholeFramesWrittenTwiceAreReadAsTheFileHoldsThem)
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
	EXPECT_EQ(d.words, "");
	EXPECT_EQ(d.left().size(), w.left().size() + 30 * 1152);
	// mpg123's decode of every frame, which the reader's starts within (past the encoder's delay).
	const std::vector<uint8_t> raw_bytes = output_of("mpg123 -q -s --no-gapless -e f32 " + p("twice.mp3"));
	std::vector<float> raw(raw_bytes.size() / 8);
	for (size_t i = 0; i < raw.size(); ++i) {
		std::memcpy(&raw[i], &raw_bytes[i * 8], 4);
	}
	size_t lead = 0;
	while (lead < 4 * 1152 && !std::equal(w.left().begin(), w.left().begin() + 4096, raw.begin() + std::ptrdiff_t(lead))) {
		++lead;
	}
	ASSERT_LT(lead, size_t(4 * 1152));
	ASSERT_LE(lead + d.left().size(), raw.size());
	EXPECT_TRUE(std::equal(d.left().begin(), d.left().end(), raw.begin() + std::ptrdiff_t(lead)));
	EXPECT_TRUE(std::equal(w.left().end() - 48000, w.left().end(), d.left().end() - 48000)) << "the song's end";
	const Result r = run({p("twice.mp3"), p("out.wav"), "-q", "-p", "3"});
	EXPECT_EQ(r.code, 0);
	EXPECT_EQ(r.out, "");
	render::AudioData out;
	ASSERT_EQ(render::read_audio_file(out, p("out.wav")), "");
	EXPECT_EQ(out.get_nbr_frames(), int64_t(d.left().size()));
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
	ASSERT_TRUE(std::regex_match(d.words, m,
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

INSTANTIATE_TEST_SUITE_P(Writers, DamagedInPlace, ::testing::ValuesIn(row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

}  // namespace damaged
