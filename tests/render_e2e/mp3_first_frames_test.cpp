// MP3 files damaged at their first frames, drawn over lame's writers (CBR, with CRC or without, and
// free format), every MPEG rate, mono and stereo. Bytes put in inside the info frame may make the
// decoder shown the whole file take a false header of another rate or channels (lame's TOC ends in
// 0xff bytes, its quality field in zeros): the frames are read at their own rate and channels, as
// long as the undamaged file's. Noise from inside the info frame or the first audio frame to the end
// leaves no frame that can be decoded: the file is refused in words that say so (or, a first frame
// whose end its header gives decoded, told to end there), not read as a frame of silence, untold.
// A file without an info frame cut from its start is read from its first whole frame at the frames'
// rate, where its decoder takes a false header in what the cut left of a frame.
#include "Damage.h"
#include "RenderRun.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/ReadRefusals.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace render_e2e;

namespace {

enum class Writer {
	CBR,
	CBR_CRC,
	FREE_FORMAT,
	VBR,
	ABR,
	FFMPEG,
	FFMPEG_WAV  // MPEG audio in WAV, no info frame
};
const char* const WRITER_NAMES[] = {"lame CBR", "lame CBR with CRC", "lame free format", "lame VBR", "lame ABR", "ffmpeg's libmp3lame", "MPEG audio in WAV (ffmpeg's libmp3lame)"};
constexpr size_t NBR_WRITERS = std::size(WRITER_NAMES);
const int RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

enum class Damage {
	PUT_IN_INFO,  // noise put in inside the info frame, after its header
	NOISE_TO_END  // noise from inside the info frame or the first audio frame to the file's end
};

struct Drawn {
	Writer writer;
	int rate;
	int channels;
	Damage damage;
	int64_t frame;  // NOISE_TO_END: -1 the info frame, 0 the first audio frame
	int64_t offset;  // into that frame, past its header (wrapped to its length)
	size_t len;  // PUT_IN_INFO: the bytes put in
	std::string what() const
	{
		return std::string(WRITER_NAMES[int(writer)]) + ", " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + ": "
		       + (damage == Damage::PUT_IN_INFO ? std::to_string(len) + " bytes put in" : std::string("noise to the end from")) + " at byte "
		       + std::to_string(offset) + " (wrapped) of " + (frame < 0 ? std::string("the info frame") : "frame " + std::to_string(frame));
	}
};

Drawn draw(std::mt19937_64& rng)
{
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	Drawn d{};
	d.writer = Writer(pick(3));
	d.rate = RATES[pick(std::size(RATES))];
	d.channels = 1 + int(pick(2));
	d.damage = Damage(pick(2));
	d.frame = (d.damage == Damage::PUT_IN_INFO) ? -1 : int64_t(pick(2)) - 1;
	// Past the header, so that the frame is still found where it starts.
	d.offset = 4 + int64_t(pick(1000));
	d.len = 64 + pick(400);
	return d;
}

// `len` bytes of noise holding a header of a free bit rate and, some bytes on, one like it but for
// its private bit, as noise and frames' data may: MPEG-1 Layer I or II, of the other channels than
// the file's. Its decoder, which does not look at that bit, may take them for the first frames of a
// stream; the frames' own finder does not.
std::vector<uint8_t> noise_with_false_header(size_t len, int channels, std::mt19937_64& rng)
{
	std::uniform_int_distribution<int> byte(0, 255);
	std::vector<uint8_t> b(len);
	for (uint8_t& x : b) {
		x = uint8_t(byte(rng));
	}
	const uint8_t layer = (byte(rng) & 1) ? 0xFF : 0xFD;
	const uint8_t rate = uint8_t((byte(rng) % 3) << 2);
	uint8_t head[4] = {0xFF, layer, rate, uint8_t(channels == 1 ? 0x00 : 0xC0)};
	const size_t first = size_t(byte(rng)) % (len - 32);
	const size_t apart = 24 + size_t(byte(rng)) % (len - first - 28);
	std::copy(head, head + 4, b.begin() + std::ptrdiff_t(first));
	head[2] |= 1;
	std::copy(head, head + 4, b.begin() + std::ptrdiff_t(first + apart));
	return b;
}

// lame's arguments for the writer at the rate.
std::string lame_args(Writer w, int rate, int channels)
{
	const bool mpeg1_flag = rate >= 32000;
	std::string a = (channels == 1) ? "-m m " : "";
	if (w == Writer::FREE_FORMAT) {
		return a + "--freeformat -b " + (mpeg1_flag ? "200" : "72");
	}
	if (w == Writer::VBR || w == Writer::ABR) {
		return a + (w == Writer::VBR ? "-V 5" : (mpeg1_flag ? "--abr 112" : "--abr 48"));
	}
	return a + (mpeg1_flag ? "-b 128" : "-b 64") + (w == Writer::CBR_CRC ? " -p" : "");
}

class Mp3FirstFrames : public RenderE2E {
protected:
	// The undamaged file of each writer, rate and channels, made once in a case.
	const std::vector<uint8_t>& encoded(Writer w, int rate, int channels)
	{
		const auto key = std::make_tuple(int(w), rate, channels);
		auto it = _made.find(key);
		if (it != _made.end()) {
			return it->second;
		}
		const render::AudioData src = music(1, channels, rate);
		const std::string wav = p("src.wav");
		const bool ffmpeg_flag = w == Writer::FFMPEG || w == Writer::FFMPEG_WAV;
		const std::string mp3 = p(w == Writer::FFMPEG_WAV ? "whole.wav" : "whole.mp3");
		EXPECT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
		const std::string command = ffmpeg_flag ? "ffmpeg -nostdin -v error -y -i " + wav + " -c:a libmp3lame" + (rate < 32000 ? " -b:a 64k" : "")
		                                              + (w == Writer::FFMPEG_WAV ? " -f wav " : " -f mp3 ") + mp3
		                                        : "lame --quiet " + lame_args(w, rate, channels) + " " + wav + " " + mp3;
		EXPECT_EQ(std::system(command.c_str()), 0) << command;
		return _made[key] = read_bytes(mp3);
	}

private:
	std::map<std::tuple<int, int, int>, std::vector<uint8_t>> _made;
};

TEST_F(Mp3FirstFrames, DamagedThereAreReadAtTheirKindOrRefusedWhereNothingIsLeft)
{
	std::mt19937_64 rng(15);
	int false_headers = 0;
	int refused = 0;
	for (int i = 0; i < 160; ++i) {
		const Drawn c = draw(rng);
		SCOPED_TRACE("case " + std::to_string(i) + ": " + c.what());
		const std::vector<uint8_t>& bytes = encoded(c.writer, c.rate, c.channels);
		const std::string whole = p("whole_" + std::to_string(i) + ".mp3");
		write_bytes(whole, bytes);
		const Reading w = read_all(whole);
		ASSERT_EQ(w.words, "");
		const std::pair<size_t, size_t> info = info_frame_of(bytes);
		ASSERT_GT(info.second, size_t(0)) << "lame writes an info frame";
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		const size_t frame_at = (c.frame < 0) ? info.first : starts.at(0);
		const size_t frame_len = (c.frame < 0) ? info.second : starts.at(1) - starts.at(0);
		const size_t at = frame_at + 4 + size_t(c.offset - 4) % (frame_len - 4);
		std::vector<uint8_t> damaged_bytes = bytes;
		if (c.damage == Damage::PUT_IN_INFO) {
			const std::vector<uint8_t> put_in = noise_with_false_header(c.len, c.channels, rng);
			damaged_bytes.insert(damaged_bytes.begin() + std::ptrdiff_t(at), put_in.begin(), put_in.end());
		} else {
			damaged_bytes = harmed(bytes, {{Harm::NOISE_TO_END, 0.0, 0, int64_t(at)}});
		}
		const std::string damaged = p("damaged_" + std::to_string(i) + ".mp3");
		write_bytes(damaged, damaged_bytes);
		const Reading d = read_whole(damaged);
		if (c.damage == Damage::NOISE_TO_END) {
			// Nothing is left to decode, and that is said: the file refused, or (a first frame of one
			// bit rate, whose end its header gives, decoded) the output ended there, silent.
			const bool silent_flag = !d.chn.empty() && std::all_of(d.left().begin(), d.left().end(), [](float v) { return v == 0.0f; });
			const bool ended_flag = d.words.find("no frame that can be decoded follows in its last ") != std::string::npos;
			EXPECT_TRUE(d.refused == "cannot read audio file \"" + damaged + "\": " + render::NO_MPEG_FRAME || (ended_flag && silent_flag))
				<< d.refused << d.words << " (" << (d.chn.empty() ? 0 : d.left().size()) << " frames)";
			refused += d.refused.empty() ? 0 : 1;
			continue;
		}
		// Read at the frames' own rate and channels, not as a frame or two of the false header's:
		// as long as the undamaged file where the info frame is read as it was before the bytes were
		// put in (or, told so, not read at all).
		EXPECT_EQ(d.refused, "");
		false_headers += (d.rate != w.rate || d.chn.size() != w.chn.size()) ? 1 : 0;
		EXPECT_EQ(d.rate, w.rate);
		EXPECT_EQ(d.chn.size(), w.chn.size());
		EXPECT_GT(d.chn.empty() ? 0 : d.left().size(), w.left().size() / 2) << d.words;
	}
	EXPECT_EQ(false_headers, 0);
	EXPECT_GT(refused, 0);
}

// Zeros or noise to the file's end from inside its info frame or its first audio frame, or from the
// second frame's start, leave at most one frame, which no frame follows to show where it ends:
// refused in words that say so, however it was written, not read as nothing, or told shorter than
// its header says.
TEST_F(Mp3FirstFrames, ToTheirEndFromTheFirstFrameAreRefused)
{
	std::mt19937_64 rng(16);
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	for (int i = 0; i < 96; ++i) {
		const Writer writer = Writer(pick(NBR_WRITERS));
		const int rate = RATES[pick(std::size(RATES))];
		const int channels = 1 + int(pick(2));
		const bool zeros_flag = pick(2) == 0;
		// -1: the info frame (the first audio frame where there is none), 0: the first audio frame,
		// past its header; 1: the second's start.
		const int64_t frame = int64_t(pick(3)) - 1;
		const size_t offset = 4 + pick(1000);
		const std::string ext = (writer == Writer::FFMPEG_WAV) ? ".wav" : ".mp3";
		const std::vector<uint8_t>& bytes = encoded(writer, rate, channels);
		const std::pair<size_t, size_t> info = info_frame_of(bytes);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), size_t(2));
		const bool in_info_flag = frame < 0 && info.second > 0;
		const size_t frame_at = in_info_flag ? info.first : starts[0];
		const size_t frame_len = in_info_flag ? info.second : starts[1] - starts[0];
		const size_t at = (frame == 1) ? starts[1] : frame_at + 4 + (offset - 4) % (frame_len - 4);
		SCOPED_TRACE("case " + std::to_string(i) + ": " + WRITER_NAMES[int(writer)] + ", " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + ": "
		             + (zeros_flag ? "zeros" : "noise") + " to the end from byte " + std::to_string(at) + " (frame " + std::to_string(frame) + ")");
		const std::string damaged = p("damaged_" + std::to_string(i) + ext);
		write_bytes(damaged, harmed(bytes, {{zeros_flag ? Harm::ZEROS_TO_END : Harm::NOISE_TO_END, 0.0, 0, int64_t(at)}}));
		const Reading d = read_whole(damaged);
		EXPECT_EQ(d.refused, "cannot read audio file \"" + damaged + "\": " + render::NO_MPEG_FRAME) << d.words << " (" << (d.chn.empty() ? 0 : d.left().size()) << " frames)";
	}
}

}  // namespace

// A file without an info frame cut from its first byte (a stream joined late), for writers that
// write none (lame -t VBR, ABR and CBR, ffmpeg without its Xing frame), at 48, 44.1 and 32 kHz, mono
// and stereo, cuts of many lengths up to past the second frame. What the cut leaves of a frame may
// hold a false header that its decoder, shown the file, takes for a frame of another rate (a free
// bit rate's, a few frames of noise): the song is read from the first whole frame at its own rate
// all the same, as long as ffmpeg's decode of the same bytes, and nothing said of it.
struct JoinedLateWriter {
	const char* name;
	const char* command;  // SRC, OUT
	bool false_header_flag;  // cuts of its files meet a false header (at 48 kHz)
};

const JoinedLateWriter joined_late_writer_arr[] = {
	{"lame -t VBR -V 0", "lame --quiet -t -V 0 SRC OUT", true},
	{"lame -t VBR -V 4", "lame --quiet -t -V 4 SRC OUT", false},
	{"lame -t ABR 160", "lame --quiet -t --abr 160 SRC OUT", false},
	{"lame -t CBR 128", "lame --quiet -t -b 128 SRC OUT", false},
	{"ffmpeg's libmp3lame without Xing", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -q:a 2 -write_xing 0 -f mp3 OUT", false},
};

// A writer each, so that each stays inside a test's time.
class StreamJoinedLate : public RenderE2E, public ::testing::WithParamInterface<size_t> {};

TEST_P(StreamJoinedLate, IsReadAtItsFramesRatePastAFalseHeaderBeforeThem)
{
	const JoinedLateWriter& row = joined_late_writer_arr[GetParam()];
	const auto with = [](std::string s, const std::string& from, const std::string& to) { return s.replace(s.find(from), from.size(), to); };
	std::mt19937_64 rng(18 + GetParam());
	int rows = 0;
	int false_headers = 0;
	for (const int rate : {48000, 44100, 32000}) {
		for (const int channels : {1, 2}) {
			const std::string src = p("src.wav");
			ASSERT_EQ(render::write_audio_file(music(1, channels, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, src), "");
			const std::string whole = p("whole.mp3");
			ASSERT_EQ(std::system(with(with(row.command, "SRC", src), "OUT", whole).c_str()), 0);
			const std::vector<uint8_t> bytes = read_bytes(whole);
			const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
			ASSERT_GT(starts.size(), size_t(3));
			// Up to the second frame's end, half of them in the first frame. ffmpeg decodes them in
			// one run (each input to its own output, as apart), told it is MP3: what is left of the
			// first frame may keep it from finding so; one by one where that run fails.
			std::vector<size_t> cuts;
			std::string inputs;
			std::string outputs;
			for (int i = 0; i < 12; ++i) {
				const size_t most = (i % 2 == 0) ? starts[1] : starts[2] + 1;
				cuts.push_back(1 + size_t(rng() % (most - 1)));
				const std::string damaged = p("cut" + std::to_string(i) + ".mp3");
				write_bytes(damaged, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(cuts.back()), bytes.end()));
				inputs += " -f mp3 -i " + damaged;
				outputs += " -map " + std::to_string(i) + ":a -f s16le " + damaged + ".pcm";
			}
			if (std::system(("ffmpeg -nostdin -v quiet -y" + inputs + outputs).c_str()) != 0) {
				for (int i = 0; i < 12; ++i) {
					const std::string damaged = p("cut" + std::to_string(i) + ".mp3");
					write_bytes(damaged + ".pcm", output_of("ffmpeg -nostdin -v quiet -f mp3 -i " + damaged + " -f s16le -"));
				}
			}
			for (int i = 0; i < 12; ++i) {
				const std::string damaged = p("cut" + std::to_string(i) + ".mp3");
				SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + ": " + std::to_string(cuts[size_t(i)]) + " bytes cut from its start");
				++rows;
				SF_INFO shown{};
				SNDFILE* const f = sf_open(damaged.c_str(), SFM_READ, &shown);
				if (f != nullptr) {
					sf_close(f);
				}
				false_headers += (shown.samplerate != rate || shown.channels != channels) ? 1 : 0;
				const Reading d = read_whole(damaged);
				const size_t theirs = read_bytes(damaged + ".pcm").size() / size_t(2 * channels);
				EXPECT_EQ(d.refused, "");
				EXPECT_EQ(d.rate, rate);
				EXPECT_EQ(d.chn.size(), size_t(channels));
				EXPECT_EQ(d.chn.empty() ? 0 : d.left().size(), theirs);
			}
		}
	}
	std::printf("%s: %d rows, %d of them a false header before the frames\n", row.name, rows, false_headers);
	if (row.false_header_flag) {
		EXPECT_GT(false_headers, rows / 30);
	}
}

INSTANTIATE_TEST_SUITE_P(Writers, StreamJoinedLate, ::testing::Range(size_t(0), std::size(joined_late_writer_arr)));
