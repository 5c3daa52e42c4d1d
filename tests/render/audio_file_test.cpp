#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/Formats.h"
#include "tools/render/OutputSize.h"
#include "tools/render/StandardStreams.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace render;

TEST(AudioFile, RoundTripAndRefusals)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_audio_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	AudioData d;
	d._sample_rate = 48000;
	d._chn.assign(2, std::vector<float>(1000));
	for (int i = 0; i < 1000; ++i) {
		d._chn[0][size_t(i)] = 0.5f * std::sin(0.01f * float(i));
		d._chn[1][size_t(i)] = -d._chn[0][size_t(i)];
	}
	for (const char* fmt : {"wav", "aiff", "flac"}) {
		const std::string p = (dir / (std::string("x.") + fmt)).string();
		ASSERT_EQ(write_audio_file(d, format_from_name(fmt, SF_FORMAT_PCM_24), p), "") << fmt;
		EXPECT_FALSE(fs::exists(p + ".part"));
		AudioData r;
		ASSERT_EQ(read_audio_file(r, p), "") << fmt;
		EXPECT_EQ(r._sample_rate, 48000);
		ASSERT_EQ(r._chn.size(), 2u);
		ASSERT_EQ(r.get_nbr_frames(), 1000);
		EXPECT_NEAR(r._chn[1][100], d._chn[1][100], 1e-6);
		EXPECT_TRUE(is_same_file(p, p));
	}
	EXPECT_EQ(format_from_name("mp9", 0), 0);

	AudioData three;
	three._sample_rate = 44100;
	three._chn.assign(3, std::vector<float>(10));
	const std::string p3 = (dir / "three.wav").string();
	ASSERT_EQ(write_audio_file(three, format_from_name("wav", SF_FORMAT_PCM_16), p3), "");
	AudioData r3;
	EXPECT_NE(read_audio_file(r3, p3), "");

	const std::string junk = (dir / "junk.wav").string();
	std::ofstream(junk) << "not audio";
	EXPECT_NE(read_audio_file(r3, junk), "");
	EXPECT_NE(read_audio_file(r3, (dir / "missing.wav").string()), "");
	EXPECT_NE(write_audio_file(d, format_from_name("wav", 0), (dir / "no/dir/x.wav").string()), "");
	fs::remove_all(dir);
}

// A pipe's header is judged as soon as its first bytes are in, and again once the whole stream
// is read, and a file's once: the three judgements see one header, so what the early one takes
// the later one takes, and what it refuses is refused in the same words.
TEST(AudioFile, APipesHeaderIsJudgedEarlyAsTheFilesIs)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_judge_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string fifo = (dir / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	// A refused judgement closes the pipe under its writer.
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	const struct {
		const char* name;
		int32_t format;
		int32_t rate;
		int nbr_chn;
	} case_arr[] = {
		{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
		{"b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1},
		{"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 96000, 1},
		{"d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2},
		{"e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 192000, 1},
		{"f.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 2},
		// Its first bytes announce more audio than they hold, which libsndfile takes for a
		// malformed CAF file.
		{"g.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 44100, 2},
		{"h.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 48000, 1},
	};
	for (const auto& c : case_arr) {
		AudioData d;
		d._sample_rate = c.rate;
		// Far more than the first bytes the early judgement reads, as noise that FLAC cannot
		// pack into fewer.
		d._chn.assign(size_t(c.nbr_chn), std::vector<float>(size_t(std::max(c.rate, 100000))));
		uint32_t x = 1;
		for (std::vector<float>& chn : d._chn) {
			for (float& v : chn) {
				x = x * 1664525u + 1013904223u;
				v = float(int32_t(x)) / 4294967296.0f;
			}
		}
		const std::string path = (dir / c.name).string();
		ASSERT_EQ(write_audio_file(d, c.format, path), "") << c.name;
		for (const bool refuse_flag : {false, true}) {
			const std::string where = std::string(c.name) + (refuse_flag ? ", refused" : ", taken");
			std::vector<AudioHeader> seen;
			const HeaderJudge judge = [&](const AudioHeader& h) {
				seen.push_back(h);
				return refuse_flag ? std::string("refused") : std::string();
			};
			AudioReader file_reader;
			EXPECT_EQ(file_reader.open(path, judge), refuse_flag ? "refused" : "") << where;
			ASSERT_EQ(seen.size(), 1u) << where;
			const AudioHeader from_file = seen[0];
			EXPECT_EQ(from_file._sample_rate, c.rate) << where;
			EXPECT_EQ(from_file._nbr_chn, c.nbr_chn) << where;
			EXPECT_EQ(from_file._format, c.format) << where;
			seen.clear();
			std::thread writer([&] {
				const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
				std::ifstream in(path, std::ios::binary);
				const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
				for (size_t done = 0; fd >= 0 && done < bytes.size();) {
					const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
					if (n <= 0) {
						break;
					}
					done += size_t(n);
				}
				::close(fd);
			});
			AudioReader pipe_reader;
			EXPECT_EQ(pipe_reader.open(fifo, judge), refuse_flag ? "refused" : "") << where;
			writer.join();
			// Refused, it is judged once, early; taken, early and once the stream is read.
			ASSERT_EQ(seen.size(), refuse_flag ? 1u : 2u) << where;
			for (const AudioHeader& h : seen) {
				EXPECT_EQ(h._sample_rate, from_file._sample_rate) << where;
				EXPECT_EQ(h._nbr_chn, from_file._nbr_chn) << where;
				EXPECT_EQ(h._format, from_file._format) << where;
			}
		}
	}
	::signal(SIGPIPE, old_pipe);
	fs::remove_all(dir);
}

namespace {

std::vector<uint8_t> file_bytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t x)
{
	for (int i = 0; i < 4; ++i) {
		b[at + size_t(i)] = uint8_t(x >> (8 * i));
	}
}

}  // namespace

// A header that runs past a stream's first bytes (a large chunk or metadata block before the
// format or the audio, a tag before the file) is looked at again in more of the stream, and
// judged before the stream is read to its end, as the file is.
TEST(AudioFile, AStreamsHeaderPastItsFirstBytesIsJudgedEarly)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_late_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string fifo = (dir / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	AudioData d;
	d._sample_rate = 44100;
	d._chn.assign(2, std::vector<float>(400000));
	uint32_t x = 7;
	for (std::vector<float>& chn : d._chn) {
		for (float& v : chn) {
			x = x * 1664525u + 1013904223u;
			v = float(int32_t(x)) / 4294967296.0f;
		}
	}
	const std::string flac = (dir / "plain.flac").string();
	ASSERT_EQ(write_audio_file(d, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, flac), "");
	const std::string wav = (dir / "plain.wav").string();
	ASSERT_EQ(write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
	const size_t big = 300000;
	std::vector<std::pair<std::string, std::vector<uint8_t>>> case_arr;
	{
		// An ID3v2 tag: its size in 7-bit bytes.
		std::vector<uint8_t> b = {'I', 'D', '3', 4, 0, 0, uint8_t(big >> 21 & 0x7F), uint8_t(big >> 14 & 0x7F),
		                          uint8_t(big >> 7 & 0x7F), uint8_t(big & 0x7F)};
		b.resize(b.size() + big, 0);
		const std::vector<uint8_t> f = file_bytes(flac);
		b.insert(b.end(), f.begin(), f.end());
		case_arr.push_back({"a FLAC file behind a large tag", b});
	}
	{
		// A padding block after STREAMINFO (4 + 34 bytes after "fLaC"), which was the last.
		std::vector<uint8_t> b = file_bytes(flac);
		b[4] &= 0x7F;
		const std::vector<uint8_t> pad = {0x01, uint8_t(big >> 16), uint8_t(big >> 8), uint8_t(big)};
		b.insert(b.begin() + 42, big, 0);
		b.insert(b.begin() + 42, pad.begin(), pad.end());
		case_arr.push_back({"a FLAC file with a large metadata block", b});
	}
	{
		// The plain WAV file's chunks begin at 12.
		std::vector<uint8_t> b = file_bytes(wav);
		std::vector<uint8_t> junk = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
		put_le32(junk, 4, uint32_t(big));
		junk.resize(8 + big, 0);
		b.insert(b.begin() + 12, junk.begin(), junk.end());
		put_le32(b, 4, uint32_t(b.size() - 8));
		case_arr.push_back({"a WAV file with a large chunk before its format", b});
	}
	{
		// Ogg Vorbis with a large comment, whose header packets span many pages.
		const std::string ogg = (dir / "comment.ogg").string();
		SF_INFO info{};
		info.samplerate = 44100;
		info.channels = 2;
		info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
		SNDFILE* f = sf_open(ogg.c_str(), SFM_WRITE, &info);
		ASSERT_NE(f, nullptr);
		ASSERT_EQ(sf_set_string(f, SF_STR_COMMENT, std::string(big, 'c').c_str()), 0);
		std::vector<float> inter(2 * d._chn[0].size());
		for (size_t i = 0; i < d._chn[0].size(); ++i) {
			inter[2 * i] = d._chn[0][i];
			inter[2 * i + 1] = d._chn[1][i];
		}
		for (int k = 0; k < 3; ++k) {
			ASSERT_EQ(sf_writef_float(f, inter.data(), sf_count_t(d._chn[0].size())), sf_count_t(d._chn[0].size()));
		}
		sf_close(f);
		case_arr.push_back({"an Ogg file with a large comment", file_bytes(ogg)});
	}
	for (const auto& c : case_arr) {
		const std::string path = (dir / "late").string();
		put_bytes(path, c.second);
		std::vector<AudioHeader> seen;
		const HeaderJudge judge = [&](const AudioHeader& h) {
			seen.push_back(h);
			return std::string();
		};
		AudioReader file_reader;
		ASSERT_EQ(file_reader.open(path, judge), "") << c.first;
		ASSERT_EQ(seen.size(), 1u) << c.first;
		seen.clear();
		std::thread writer([&] {
			const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
			for (size_t done = 0; fd >= 0 && done < c.second.size();) {
				const ssize_t n = ::write(fd, c.second.data() + done, c.second.size() - done);
				if (n <= 0) {
					break;
				}
				done += size_t(n);
			}
			::close(fd);
		});
		AudioReader pipe_reader;
		EXPECT_EQ(pipe_reader.open(fifo, judge), "") << c.first;
		writer.join();
		// Early, and once the stream is read.
		EXPECT_EQ(seen.size(), 2u) << c.first;
		for (const AudioHeader& h : seen) {
			EXPECT_EQ(h._sample_rate, 44100) << c.first;
			EXPECT_EQ(h._nbr_chn, 2) << c.first;
		}
		EXPECT_EQ(pipe_reader.get_nbr_frames(), file_reader.get_nbr_frames()) << c.first;
	}
	::signal(SIGPIPE, old_pipe);
	fs::remove_all(dir);
}

// Block by block, whatever the block sizes and however they fall across the reader's and the
// writer's own chunks, the frames come back exactly and the end of the file shows as a short read.
TEST(AudioFile, StreamsInAnyBlockSizeKeepEveryFrame)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_stream_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const int64_t len = 40000;
	struct Case {
		int nbr_chn;
		int64_t write_block;
		int64_t read_block;
	};
	const Case case_arr[] = {{2, 512, 512}, {1, 7, 40001}, {2, 40000, 1}, {2, 16384, 16385}, {1, 16383, 333}};
	for (const Case& k : case_arr) {
		SCOPED_TRACE(std::to_string(k.nbr_chn) + " " + std::to_string(k.write_block) + " " + std::to_string(k.read_block));
		std::vector<float> src[2];
		for (int c = 0; c < k.nbr_chn; ++c) {
			src[c].resize(size_t(len));
			for (int64_t i = 0; i < len; ++i) {
				src[c][size_t(i)] = float(i % 1000) / 1000.0f - 0.5f + float(c) * 0.125f;
			}
		}
		const std::string p = (dir / "s.wav").string();
		AudioWriter w;
		ASSERT_EQ(w.open(p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, k.nbr_chn), "");
		for (int64_t pos = 0; pos < len; pos += k.write_block) {
			const float* chn[2] = {src[0].data() + pos, k.nbr_chn == 2 ? src[1].data() + pos : nullptr};
			ASSERT_EQ(w.write(chn, std::min(k.write_block, len - pos)), "");
		}
		ASSERT_EQ(w.commit(), "");

		AudioReader r;
		ASSERT_EQ(r.open(p), "");
		ASSERT_EQ(r.get_nbr_chn(), k.nbr_chn);
		ASSERT_EQ(r.get_nbr_frames(), len);
		std::vector<float> got[2] = {std::vector<float>(size_t(len + k.read_block)), std::vector<float>(size_t(len + k.read_block))};
		int64_t pos = 0;
		std::string err;
		for (;;) {
			float* chn[2] = {got[0].data() + pos, got[1].data() + pos};
			const int64_t n = r.read(chn, k.read_block, err);
			ASSERT_GE(n, 0) << err;
			pos += n;
			if (n < k.read_block) {
				break;
			}
		}
		EXPECT_EQ(pos, len);
		for (int c = 0; c < k.nbr_chn; ++c) {
			got[c].resize(size_t(len));
			EXPECT_EQ(got[c], src[c]) << c;
		}
	}
	fs::remove_all(dir);
}

// A reader sent back to its start reads the file's first frames again, whatever it had read ahead:
// a file, a stream (read from the file it was copied into) and an MP3 file without an encoder's
// tag (read to its end through a view of its own, which starts anew).
TEST(AudioFile, ARewoundReaderReadsFromTheStartAgain)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_rewind_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	AudioData d;
	d._sample_rate = 44100;
	d._chn.assign(2, std::vector<float>(40000));
	for (size_t i = 0; i < 40000; ++i) {
		d._chn[0][i] = 0.5f * std::sin(0.01f * float(i));
		d._chn[1][i] = float(i % 1000) / 2000.0f;
	}
	const std::string wav = (dir / "s.wav").string();
	ASSERT_EQ(write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
	const std::string mp3 = (dir / "s.mp3").string();
	ASSERT_EQ(std::system(("lame --quiet -t " + wav + " " + mp3).c_str()), 0);
	const std::string fifo = (dir / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	auto read_all = [](AudioReader& r, int64_t most) {
		std::vector<float> got[2] = {std::vector<float>(size_t(most)), std::vector<float>(size_t(most))};
		float* chn[2] = {got[0].data(), got[1].data()};
		std::string err;
		const int64_t n = r.read(chn, most, err);
		EXPECT_GE(n, 0) << err;
		for (std::vector<float>& c : got) {
			c.resize(size_t(std::max<int64_t>(n, 0)));
		}
		return std::vector<std::vector<float>>(got, got + 2);
	};
	for (const std::string& path : {wav, fifo, mp3}) {
		std::thread writer;
		if (path == fifo) {
			writer = std::thread([&] {
				std::ifstream in(wav, std::ios::binary);
				std::ofstream out(fifo, std::ios::binary);
				out << in.rdbuf();
			});
		}
		AudioReader r;
		ASSERT_EQ(r.open(path), "") << path;
		if (writer.joinable()) {
			writer.join();
		}
		const auto whole = read_all(r, 200000);
		ASSERT_GT(whole[0].size(), 30000u) << path;
		for (const int64_t first : {int64_t(1000), int64_t(20000)}) {
			ASSERT_EQ(r.rewind(), "") << path;
			read_all(r, first);
			ASSERT_EQ(r.rewind(), "") << path;
			EXPECT_TRUE(read_all(r, 200000) == whole) << path << " after " << first << " frames";
		}
	}
	fs::remove_all(dir);
}

// 8-bit audio keeps its 8 bits in every container, in the container's own form: WAV's samples
// are unsigned, FLAC's and AIFF's signed. What one holds, the other holds the same.
TEST(AudioFile, EightBitAudioIsWrittenAsEachContainerHoldsIt)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_8bit_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	AudioData d;
	d._sample_rate = 22050;
	d._chn.assign(2, std::vector<float>(3000));
	for (int i = 0; i < 3000; ++i) {
		d._chn[0][size_t(i)] = 0.9f * std::sin(0.003f * float(i));
		d._chn[1][size_t(i)] = float(i % 256 - 128) / 128.0f;
	}
	const struct {
		const char* in;
		int32_t in_format;
		const char* out;
		int32_t out_format;
	} case_arr[] = {
		{"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
		{"s8.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
		{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
		{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "d.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
		{"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
		// Unsigned AIFF-C, which sox refuses, by a name of its own container.
		{"u8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8, "f.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
		{"u8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8, "g.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
	};
	for (const auto& c : case_arr) {
		const std::string in = (dir / c.in).string();
		const std::string out = (dir / c.out).string();
		ASSERT_EQ(write_audio_file(d, c.in_format, in), "") << c.in;
		AudioData src;
		ASSERT_EQ(read_audio_file(src, in), "") << c.in;
		const int32_t format = format_for_output(out, std::string(), src._format);
		EXPECT_EQ(format, c.out_format) << c.in << " -> " << c.out;
		ASSERT_EQ(write_audio_file(src, format, out), "") << c.in << " -> " << c.out;
		AudioData back;
		ASSERT_EQ(read_audio_file(back, out), "") << c.out;
		EXPECT_EQ(back._format, c.out_format) << c.out;
		EXPECT_EQ(back._chn, src._chn) << c.in << " -> " << c.out;
	}
	fs::remove_all(dir);
}

namespace {

// The frames a tool's command decodes as 16-bit samples to its standard output.
int64_t decoded_frames(const std::string& command, int nbr_chn)
{
	FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
	if (pipe == nullptr) {
		return -1;
	}
	int64_t bytes = 0;
	char buf[65536];
	for (size_t got = 1; got > 0; bytes += int64_t(got)) {
		got = std::fread(buf, 1, sizeof(buf), pipe);
	}
	return (::pclose(pipe) == 0) ? bytes / 2 / nbr_chn : -1;
}

}  // namespace

// An output holds the frames written, as libsndfile, sox and ffmpeg read them, where libsndfile's
// writer would count a byte past them as a frame (1-byte mono AIFF of an odd length, its pad byte;
// u-law and A-law VOC, its end byte) or its reader would lose some (SDS's last message, filled up
// with silence); and at the limit of VOC's 16 MiB.
TEST(AudioFile, AnOutputReadsBackAsWrittenByEveryReader)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_back_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::vector<float> half(16384, 0.5f);
	const float* chn[2] = {half.data(), half.data()};
	const struct {
		const char* name;
		int32_t format;
		int nbr_chn;
		int64_t frames;
		int64_t padded;  // frames of silence after them
	} case_arr[] = {
		{"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 7777, 0},
		{"u.aiff", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 1, 7777, 0},
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_ALAW, 1, 1, 0},
		{"u.voc", SF_FORMAT_VOC | SF_FORMAT_ULAW, 1, 1001, 0},
		{"a.voc", SF_FORMAT_VOC | SF_FORMAT_ALAW, 1, 16777203, 0},
		{"p.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 8388601, 0},
		{"u8.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 2, 8388606, 0},
		{"u8.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 1, 16777213, 0},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 100, 20},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 40, 40},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_24, 1, 7, 53},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_S8, 1, 120, 0},
	};
	for (const auto& c : case_arr) {
		const std::string path = (dir / c.name).string();
		SCOPED_TRACE(path + ", " + std::to_string(c.frames) + " frames");
		AudioWriter writer;
		std::string err = writer.open(path, c.format, 8000, c.nbr_chn, c.frames);
		for (int64_t done = 0; done < c.frames && err.empty(); done += 16384) {
			err = writer.write(chn, std::min<int64_t>(16384, c.frames - done));
		}
		ASSERT_EQ(err, "");
		ASSERT_EQ(writer.commit(), "");
		EXPECT_EQ(writer.get_nbr_padded(), c.padded);
		EXPECT_EQ(padding_warning(writer), c.padded == 0 ? "" : "the output file \"" + path + "\" ends with " + std::to_string(c.padded) + " frames of silence after the audio: libsndfile reads an SDS file only in whole messages (of " + std::to_string(sds_message_frames(c.format)) + " frames here), two at the least");
		SF_INFO info{};
		SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
		ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
		EXPECT_EQ(info.frames, c.frames + c.padded);
		// The frames at the end, where a byte after them would be taken for one.
		std::vector<float> back(size_t(16384 * c.nbr_chn));
		int64_t read = std::max<int64_t>(0, c.frames - 8192);
		ASSERT_EQ(sf_seek(f, read, SEEK_SET), read);
		int64_t nbr_wrong = 0;
		for (sf_count_t got = 1; got > 0; read += got) {
			got = sf_readf_float(f, back.data(), 16384);
			for (sf_count_t i = 0; i < got * c.nbr_chn; ++i) {
				const float want = (read + i / c.nbr_chn < c.frames) ? 0.5f : 0.0f;
				nbr_wrong += (std::fabs(back[size_t(i)] - want) > 0.02f) ? 1 : 0;
			}
		}
		sf_close(f);
		EXPECT_EQ(read, c.frames + c.padded);
		EXPECT_EQ(nbr_wrong, 0);
		// sox reads no AIFF-C of u-law or A-law.
		const int32_t sub = c.format & SF_FORMAT_SUBMASK;
		if ((c.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF || (sub != SF_FORMAT_ULAW && sub != SF_FORMAT_ALAW)) {
			EXPECT_EQ(decoded_frames("sox '" + path + "' -t raw -e signed-integer -b 16 -", c.nbr_chn), c.frames + c.padded);
		}
		EXPECT_EQ(decoded_frames("ffmpeg -v error -i '" + path + "' -f s16le -", c.nbr_chn), c.frames + c.padded);
		fs::remove(path);
	}
	fs::remove_all(dir);
}

// A GSM 6.10 WAV file gives the frames of its whole blocks (320 each, the last one filled up by its
// writer), not one more block that libsndfile counts for a pad byte, or for none, and decodes from
// what follows the data chunk: its own files and sox's alike.
TEST(AudioFile, AGsmFileGivesTheFramesOfItsWholeBlocks)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_gsm_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string path = (dir / "gsm.wav").string();
	for (const int64_t frames : {int64_t(320), int64_t(8000), int64_t(4411)}) {
		SF_INFO info{};
		info.samplerate = 8000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;
		SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
		ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
		const std::vector<float> samples(size_t(frames), 0.25f);
		ASSERT_EQ(sf_writef_float(f, samples.data(), frames), frames);
		sf_close(f);
		AudioData d;
		ASSERT_EQ(read_audio_file(d, path), "") << frames;
		EXPECT_EQ(d.get_nbr_frames(), (frames + 319) / 320 * 320) << frames;
	}
	ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -e gsm-full-rate " + path + " synth 1 sine 300").c_str()), 0);
	AudioData d;
	ASSERT_EQ(read_audio_file(d, path), "");
	EXPECT_EQ(d.get_nbr_frames(), 8000);
	fs::remove_all(dir);
}

// A whole file announces exactly the frames it holds, in every container and sample format the
// reader takes, for frame counts that put W64's padding to 8 bytes and the pad byte of WAV and
// AIFF at every place: no whole file is ever taken for a cut one. Lossy encoders keep their own
// length, which must still be the one read.
TEST(AudioFile, AWholeFileAnnouncesTheFramesItHolds)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_whole_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const int32_t pcm_arr[] = {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT};
	std::vector<int32_t> format_arr;
	for (const int32_t container : {SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_W64, SF_FORMAT_RF64, SF_FORMAT_AIFF,
	                                SF_FORMAT_CAF, SF_FORMAT_AU}) {
		for (const int32_t sub : pcm_arr) {
			format_arr.push_back(container | sub);
		}
	}
	format_arr.insert(format_arr.end(), {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_W64 | SF_FORMAT_PCM_U8,
	                                     SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
	                                     SF_FORMAT_CAF | SF_FORMAT_ALAC_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8,
	                                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
	                                     SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_OGG | SF_FORMAT_OPUS,
	                                     SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III});
	for (const int32_t format : format_arr) {
		const bool lossy_flag = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG || (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
		for (const int nbr_chn : {1, 2}) {
			for (const int64_t frames : {1, 2, 3, 5, 7, 4411}) {
				const std::string where = std::to_string(format) + ", " + std::to_string(nbr_chn) + " channels, "
				                          + std::to_string(frames) + " frames";
				// Written by libsndfile itself: the renderer's writer syncs every file it writes.
				const std::string path = (dir / "whole").string();
				SF_INFO info{};
				info.samplerate = 48000;
				info.channels = nbr_chn;
				info.format = format;
				SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
				ASSERT_NE(f, nullptr) << where << ": " << sf_strerror(nullptr);
				const std::vector<float> inter(size_t(frames * nbr_chn), 0.25f);
				ASSERT_EQ(sf_writef_float(f, inter.data(), frames), frames) << where;
				sf_close(f);
				AudioReader reader;
				ASSERT_EQ(reader.open(path), "") << where;
				std::vector<float> buf[2] = {std::vector<float>(8192), std::vector<float>(8192)};
				float* chn[2] = {buf[0].data(), buf[1].data()};
				int64_t read = 0;
				std::string err;
				for (int64_t got = 1; got > 0; read += got) {
					got = reader.read(chn, 8192, err);
					ASSERT_GE(got, 0) << where << ": " << err;
				}
				if (reader.is_length_known()) {
					EXPECT_EQ(reader.get_nbr_frames(), read) << where;
				} else {
					EXPECT_TRUE(lossy_flag) << where;
				}
				// libsndfile writes an 8-bit mono AIFF file of an odd length with its pad byte
				// counted as a frame of silence.
				const bool padded_flag = format == (SF_FORMAT_AIFF | SF_FORMAT_PCM_S8) && nbr_chn == 1 && frames % 2 == 1;
				if (!lossy_flag) {
					EXPECT_EQ(read, frames + (padded_flag ? 1 : 0)) << where;
				}
			}
		}
	}
	fs::remove_all(dir);
}

// A file past what its container's header can tell is whole or refused, never wrapped: a WAV file
// past 4 GiB is RF64; an AIFF file, and the others whose header holds less, is refused before any
// frame is written when the frames to come are known, to the last frame it holds (the writes of
// frames not known: the next test). The frames to come are faked, and a file past 4 GiB is a sparse
// one: the writer's temporary file is stretched, as a long render would fill it, without using
// the disk.
TEST(AudioFile, AnOutputPastWhatItsContainerHoldsIsWholeOrRefused)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_limit_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const int64_t chunk = 16384;  // frames the writer holds before it writes them
	std::vector<float> ramp(size_t(3 * chunk));
	for (size_t i = 0; i < ramp.size(); ++i) {
		ramp[i] = float(int64_t(i % 1000) - 500) / 1024.0f;
	}
	const float* chn[2] = {ramp.data(), ramp.data()};
	const auto stretch = [](AudioWriter& writer, int64_t size) {
		return ::ftruncate(writer.use_file().get_fd(), off_t(size)) == 0;
	};
	const int64_t gib = int64_t(1) << 30;
	const int64_t big = gib;  // frames: 6 GiB of 24-bit stereo

	// Known to pass 4 GiB: RF64, whole.
	{
		const std::string path = (dir / "big.wav").string();
		AudioWriter writer;
		ASSERT_EQ(writer.open(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, big), "");
		ASSERT_EQ(writer.write(chn, chunk), "");
		ASSERT_TRUE(stretch(writer, 5 * gib));
		ASSERT_EQ(writer.write(chn + 0, chunk), "");
		ASSERT_EQ(writer.finish(), "");
		EXPECT_EQ(writer.get_format_written(), SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
		EXPECT_EQ(format_description(writer.get_format_written()), "24-bit RF64");
		ASSERT_EQ(writer.commit(), "");
		SF_INFO info{};
		SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
		ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
		EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
		EXPECT_EQ(info.frames, 2 * chunk);
		std::vector<float> back(size_t(4 * chunk));
		EXPECT_EQ(sf_readf_float(file, back.data(), 2 * chunk), 2 * chunk);
		sf_close(file);
		for (int64_t i = 0; i < 2 * chunk; ++i) {
			ASSERT_EQ(back[size_t(2 * i)], ramp[size_t(i % chunk)]) << i;
		}
		fs::remove(path);
	}
	// Announced past 4 GiB but ending smaller (an input shorter than its header says): WAV.
	{
		const std::string path = (dir / "cut.wav").string();
		AudioWriter writer;
		ASSERT_EQ(writer.open(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, big), "");
		ASSERT_EQ(writer.write(chn, chunk), "");
		ASSERT_EQ(writer.commit(), "");
		EXPECT_EQ(format_description(writer.get_format_written()), "24-bit WAV");
		AudioData back;
		ASSERT_EQ(read_audio_file(back, path), "");
		EXPECT_EQ(back._format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
		EXPECT_EQ(back.get_nbr_frames(), chunk);
		fs::remove(path);
	}
	// Known: refused before anything is written, naming the limit, where the header cannot tell
	// the frames; containers with 64-bit sizes, none, or one meaning "to the end" take them.
	// A codec's frames take its blocks, whatever libsndfile's rate of bytes says: GSM 6.10's 65
	// bytes for 320 frames in WAV (4 GiB less 128 KiB here) and 33 for 160 in AIFF, AIFF's IMA
	// ADPCM 68 bytes for 64 stereo frames, XI's 16-bit DPCM 2 bytes a frame at any rate.
	const int64_t gsm_blocks = (4 * gib - 128 * 1024) / 65;
	const struct {
		const char* name;
		int32_t format;
		int nbr_chn;
		int64_t frames;
		const char* says;  // after the file's name; empty: taken
		int32_t rate = 44100;
	} known_arr[] = {
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, big, "the audio would take 6 GiB, more than the AIFF format holds (4 GiB); a FLAC output (a name ending in .flac) has no such limit"},
		{"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 16 * gib, "the audio would take 16.05 GiB, more than the WAV format holds (4 GiB); a FLAC output (a name ending in .flac) has no such limit"},
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 16 << 20, "the audio would take 32 MiB, more than the VOC format holds (16 MiB); a FLAC output (a name ending in .flac) has no such limit"},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 3000000, "the audio would take 3000000 frames, more than the SDS format holds (2097120 frames); a FLAC output (a name ending in .flac) has no such limit"},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 2097152, "the audio would take 2097152 frames, more than the SDS format holds (2097120 frames); a FLAC output (a name ending in .flac) has no such limit"},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 2097121, "the audio would take 2097121 frames, more than the SDS format holds (2097120 frames); a FLAC output (a name ending in .flac) has no such limit"},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 2097120, ""},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_24, 1, 2097150, ""},
		{"s.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_24, 1, 2097151, "the audio would take 2097151 frames, more than the SDS format holds (2097150 frames); a FLAC output (a name ending in .flac) has no such limit"},
		// The last frame a 4 GiB AIFF file holds (54 bytes of header, 4294967298 bytes in all: RIFF's
		// and FORM's size reach 0xFFFFFFFF at 4294967303), a frame less, and a frame more.
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 715827873, ""},
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 715827874, ""},
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 715827875, "the audio would take 4294967304 bytes, more than the AIFF format holds (4294967303 bytes); a FLAC output (a name ending in .flac) has no such limit"},
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 4294967248, ""},
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 4294967249, "the audio would take 4294967304 bytes, more than the AIFF format holds (4294967303 bytes); a FLAC output (a name ending in .flac) has no such limit"},
		// GSM 6.10 in WAV: 66076419 blocks of 65 bytes after 60, and a pad byte; MS ADPCM at 8000 Hz:
		// 16777215 blocks of 256 bytes after 90.
		{"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, int64_t(66076419) * 320, "", 8000},
		{"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, int64_t(66076419) * 320 + 1, "the audio would take 4294967360 bytes, more than the WAV format holds (4294967303 bytes); a FLAC output (a name ending in .flac) has no such limit", 8000},
		{"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, int64_t(16777215) * 500, "", 8000},
		{"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, int64_t(16777215) * 500 + 1, "the audio would take 4294967386 bytes, more than the WAV format holds (4294967303 bytes); a FLAC output (a name ending in .flac) has no such limit", 8000},
		// VOC's 16-bit block: 12 bytes and the audio in 24 bits, 31 bytes around them.
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 8388601, ""},
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 8388602, "the audio would take 16777247 bytes, more than the VOC format holds (16777246 bytes); a FLAC output (a name ending in .flac) has no such limit"},
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 2, 8388606, ""},
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 2, 8388607, "the audio would take 16777255 bytes, more than the VOC format holds (16777254 bytes); a FLAC output (a name ending in .flac) has no such limit"},
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 1, 16777213, ""},
		{"v.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 1, 16777214, "the audio would take 16777247 bytes, more than the VOC format holds (16777246 bytes); a FLAC output (a name ending in .flac) has no such limit"},
		{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 700000000, ""},
		{"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, gsm_blocks * 320, "", 8000},
		{"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, int64_t(74335973) * 320, "the audio would take 4.50 GiB, more than the WAV format holds (4 GiB); a FLAC output (a name ending in .flac) has no such limit", 8000},
		{"gsm.aiff", SF_FORMAT_AIFF | SF_FORMAT_GSM610, 1, 16 * gib, "", 8000},
		{"ima.aiff", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 2, 4 * gib - 128 * (int64_t(1) << 20), "the audio would take 4.12 GiB, more than the AIFF format holds (4 GiB); a FLAC output (a name ending in .flac) has no such limit"},
		{"d.xi", SF_FORMAT_XI | SF_FORMAT_DPCM_16, 1, 3 * gib / 2, "", 8000},
		{"w.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, big, ""},
		{"c.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, big, ""},
		{"f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, big, ""},
		{"a.au", SF_FORMAT_AU | SF_FORMAT_PCM_24, 2, big, ""},
		// DWVW's size depends on the audio: its writes stop at the limit.
		{"dwvw.aiff", SF_FORMAT_AIFF | SF_FORMAT_DWVW_16, 1, 16 * gib, ""},
	};
	for (const auto& c : known_arr) {
		SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.frames) + " frames");
		const std::string path = (dir / c.name).string();
		AudioWriter writer;
		const std::string err = writer.open(path, c.format, c.rate, c.nbr_chn, c.frames);
		EXPECT_EQ(err, *c.says == '\0' ? std::string() : "cannot write audio file \"" + path + "\": " + c.says);
		writer.discard();
		EXPECT_TRUE(fs::is_empty(dir));
	}
	// A WAV file is RF64 from the first frame WAV cannot hold (44 bytes of header and 6 a frame).
	for (const int64_t frames : {int64_t(715827876), int64_t(715827877)}) {
		AudioWriter writer;
		ASSERT_EQ(writer.open((dir / "e.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, frames), "");
		EXPECT_EQ(writer.get_format_written(), (frames == 715827876 ? SF_FORMAT_WAV : SF_FORMAT_RF64) | SF_FORMAT_PCM_24) << frames;
	}
	fs::remove_all(dir);
}

// At a container's limit the writer takes the last frame that fits, and refuses the next one: before
// the render when the frames are known, at the write that would pass the limit when they are not
// (then nothing is left), by one reckoning of the whole file, header, blocks and pad byte. The limit
// is lowered to a small file (the size of a whole last block's frames), where it is 4 GiB; WAV
// frames known past it are written as RF64, WAVE_FORMAT_EXTENSIBLE's too (as a name of no format
// keeps an input's). An SDS file of unknown length takes whole messages to its limit; DWVW, whose
// size depends on the audio, is judged by the file written, to the byte.
TEST(AudioFile, AnOutputAtItsContainersLimitIsTakenAndAFrameMoreIsRefused)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_edge_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const int64_t chunk = 16384;
	std::vector<float> ramp{std::vector<float>(size_t(chunk))};
	for (size_t i = 0; i < ramp.size(); ++i) {
		ramp[i] = float(int64_t(i % 1000) - 500) / 1024.0f;
	}
	const float* chn[2] = {ramp.data(), ramp.data()};
	// Writes `frames` frames in chunks, their count known or not; the error of the first write or
	// of finish() that fails.
	const auto write = [&](AudioWriter& writer, const std::string& path, int32_t format, int32_t rate, int nbr_chn,
	                       int64_t frames, bool known_flag) {
		std::string err = writer.open(path, format, rate, nbr_chn, known_flag ? frames : AudioWriter::LENGTH_UNKNOWN);
		for (int64_t done = 0; done < frames && err.empty(); done += chunk) {
			err = writer.write(chn, std::min(chunk, frames - done));
		}
		return err.empty() ? writer.finish() : err;
	};
	const struct {
		const char* name;
		int32_t format;
		int32_t rate;
		int nbr_chn;
	} format_arr[] = {
		{"p.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2},
		{"f.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 44100, 2},
		{"p.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 44100, 2},
		{"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 44100, 1},
		{"g.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1},
		{"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 2},
		{"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 44100, 1},
		{"ima.aiff", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 44100, 2},
		{"u.voc", SF_FORMAT_VOC | SF_FORMAT_ULAW, 8000, 1},
	};
	for (const auto& c : format_arr) {
		const std::string path = (dir / c.name).string();
		// The last frame of the block that holds the 40000th.
		int64_t most = 40000;
		while (file_bytes(c.format, c.rate, c.nbr_chn, most + 1) == file_bytes(c.format, c.rate, c.nbr_chn, most)) {
			++most;
		}
		const int64_t limit = file_bytes(c.format, c.rate, c.nbr_chn, most);
		const int32_t container = c.format & SF_FORMAT_TYPEMASK;
		const int32_t sub = c.format & SF_FORMAT_SUBMASK;
		const bool rf64_flag = (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) && (sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_FLOAT);
		for (const bool known_flag : {true, false}) {
			for (const int64_t frames : {most - 1, most, most + 1}) {
				SCOPED_TRACE(path + ", " + std::to_string(frames) + " frames" + (known_flag ? ", known" : ""));
				AudioWriter writer;
				writer.lower_limit(limit);
				const std::string err = write(writer, path, c.format, c.rate, c.nbr_chn, frames, known_flag);
				const std::string label = format_label(c.format);
				if (frames <= most || (known_flag && rf64_flag)) {
					ASSERT_EQ(err, "");
					EXPECT_EQ(writer.get_format_written(), frames > most ? (SF_FORMAT_WAV | sub) : c.format);
					ASSERT_EQ(writer.commit(), "");
					if (frames <= most) {
						EXPECT_EQ(int64_t(fs::file_size(path)), file_bytes(c.format, c.rate, c.nbr_chn, frames));
						EXPECT_TRUE(frames < most || int64_t(fs::file_size(path)) == limit);
					}
					fs::remove(path);
				} else if (known_flag) {
					EXPECT_EQ(err, "cannot write audio file \"" + path + "\": the audio would take " + std::to_string(file_bytes(c.format, c.rate, c.nbr_chn, frames)) + " bytes, more than the " + label + " format holds (" + std::to_string(limit) + " bytes); a FLAC output (a name ending in .flac) has no such limit");
				} else {
					EXPECT_EQ(err, "error while writing \"" + path + "\": the audio goes past " + std::to_string(limit) + " bytes, the most the " + label + " format holds; a FLAC output (a name ending in .flac) has no such limit");
				}
				writer.discard();
				EXPECT_TRUE(fs::is_empty(dir));
			}
		}
	}
	// SDS, written: whole messages of 40 16-bit frames to 21 bits' count.
	for (const int64_t frames : {int64_t(2097119), int64_t(2097120), int64_t(2097121)}) {
		SCOPED_TRACE(std::to_string(frames) + " frames");
		AudioWriter writer;
		const std::string path = (dir / "s.sds").string();
		const std::string err = write(writer, path, SF_FORMAT_SDS | SF_FORMAT_PCM_16, 44100, 1, frames, false);
		EXPECT_EQ(err, frames <= 2097120 ? "" : "error while writing \"" + path + "\": the audio goes past 2097120 frames, the most the SDS format holds; a FLAC output (a name ending in .flac) has no such limit");
		writer.discard();
	}
	// DWVW: the file its frames give, and a byte less.
	{
		const std::string path = (dir / "d.aiff").string();
		const int32_t format = SF_FORMAT_AIFF | SF_FORMAT_DWVW_16;
		AudioWriter whole;
		ASSERT_EQ(write(whole, path, format, 44100, 1, 5 * chunk, true), "");
		ASSERT_EQ(whole.commit(), "");
		const int64_t size = int64_t(fs::file_size(path));
		fs::remove(path);
		for (const int64_t limit : {size, size - 1}) {
			AudioWriter writer;
			writer.lower_limit(limit);
			EXPECT_EQ(write(writer, path, format, 44100, 1, 5 * chunk, true), limit == size ? "" : "error while writing \"" + path + "\": the audio goes past " + std::to_string(limit) + " bytes, the most the AIFF format holds; a FLAC output (a name ending in .flac) has no such limit");
			writer.discard();
		}
	}
	EXPECT_TRUE(fs::is_empty(dir));
	fs::remove_all(dir);
}

// What the writer reckons a file of N frames to take, before it writes them and while it does, is
// the size of the file libsndfile writes, to the byte, for every container and encoding it writes
// as the writer does (through a descriptor): the header and trailing chunks, its codecs' blocks at
// every block size the rate gives, the last one filled up, a pad byte after audio of an odd size.
// The encodings whose size depends on the audio are not reckoned: their writes stop at the limit.
TEST(AudioFile, TheWritersReckoningOfAnOutputIsTheSizeLibsndfileWrites)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_reckon_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string path = (dir / "f").string();
	const int64_t frame_arr[] = {0, 1, 7, 1000, 1001, 20000};
	std::vector<float> noise(size_t(2 * frame_arr[5]));
	uint32_t x = 3;
	for (float& v : noise) {
		x = x * 1664525u + 1013904223u;
		v = 0.9f * float(int32_t(x)) / 2147483648.0f;
	}
	int nbr_major = 0;
	int nbr_sub = 0;
	sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &nbr_major, int(sizeof(int)));
	sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &nbr_sub, int(sizeof(int)));
	int nbr_reckoned = 0;
	for (int m = 0; m < nbr_major; ++m) {
		SF_FORMAT_INFO major{};
		major.format = m;
		sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, int(sizeof(major)));
		for (int s = 0; s < nbr_sub; ++s) {
			SF_FORMAT_INFO sub{};
			sub.format = s;
			sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &sub, int(sizeof(sub)));
			const int32_t format = major.format | sub.format;
			// What an output of the input's own format is written as (an output named without a
			// format of its own keeps it).
			if (format_for_output("out", std::string(), format) != format) {
				continue;
			}
			// IMA and MS ADPCM's blocks in WAV: 256 bytes (8000 Hz mono), 512 (8000 Hz stereo, 22050
			// Hz mono), 1024 (32000 Hz mono), 2048 (44100 Hz).
			for (const int32_t rate : {8000, 22050, 32000, 44100}) {
				for (const int nbr_chn : {1, 2}) {
					SF_INFO info{};
					info.samplerate = rate;
					info.channels = nbr_chn;
					info.format = format;
					if (sf_format_check(&info) == 0) {
						continue;
					}
					const std::string where = std::string(major.name) + ", " + sub.name + ", " + std::to_string(rate) + " Hz, "
					                          + std::to_string(nbr_chn) + " channels";
					const int32_t container = format & SF_FORMAT_TYPEMASK;
					const int32_t encoding = format & SF_FORMAT_SUBMASK;
					const bool audio_sized_flag = container == SF_FORMAT_FLAC || container == SF_FORMAT_OGG || container == SF_FORMAT_MPEG
					                              || encoding == SF_FORMAT_DWVW_16 || encoding == SF_FORMAT_DWVW_24;
					for (const int64_t frames : frame_arr) {
						const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
						ASSERT_GE(fd, 0);
						SF_INFO write_info = info;
						SNDFILE* f = sf_open_fd(fd, SFM_WRITE, &write_info, SF_FALSE);
						if (f == nullptr) {
							::close(fd);
							break;  // taken by the check, but not written (MP1, MP2, SD2 without a name)
						}
						sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
						// VOX ADPCM says it wrote a pair of frames for one.
						ASSERT_GE(sf_writef_float(f, noise.data(), frames), frames) << where;
						sf_close(f);
						struct stat st;
						ASSERT_EQ(::fstat(fd, &st), 0);
						::close(fd);
						const int64_t reckoned = file_bytes(format, rate, nbr_chn, frames);
						if (audio_sized_flag) {
							EXPECT_EQ(reckoned, -1) << where;
							continue;
						}
						EXPECT_EQ(reckoned, int64_t(st.st_size)) << where << ", " << frames << " frames";
						++nbr_reckoned;
					}
				}
			}
		}
	}
	// Every container, encoding, rate and count above, less those of no fixed size.
	EXPECT_GT(nbr_reckoned, 3000) << nbr_reckoned;
	fs::remove_all(dir);
}
