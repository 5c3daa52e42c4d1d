// MP3 files that count no frames (lame -t, ffmpeg's writer without its info frame), damaged in their
// last frames, with a writer's zeros or a tag after them: what follows the audio changes nothing of
// its reading but the line that tells the end. A last frame found past junk is read whatever
// follows it; so is one that lies inside the frame before, which a cut shortened (of any writer).
#include "Damage.h"
#include "RenderRun.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

struct LastFramesWriter {
	const char* what;
	const char* command;  // from src.wav to out.mp3
	int rate;
	int channels;
};

// The writer's file of 3 s of music, out.mp3 in dir (src.wav beside it); empty where it failed.
std::vector<uint8_t> last_frames_file(const std::string& dir, const LastFramesWriter& wr)
{
	if (!render::write_audio_file(music(3, wr.channels, wr.rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, dir + "/src.wav").empty()
	    || std::system(("cd " + dir + " && " + wr.command).c_str()) != 0) {
		return {};
	}
	return read_bytes(dir + "/out.mp3");
}

// The bytes b with the tail's after them, read as case.mp3 in dir.
Reading read_with_tail(const std::string& dir, std::vector<uint8_t> b, Tail tail)
{
	const std::vector<uint8_t> more = tail_bytes(tail);
	b.insert(b.end(), more.begin(), more.end());
	write_bytes(dir + "/case.mp3", b);
	return read_all(dir + "/case.mp3");
}

const LastFramesWriter uncounted_writer_arr[] = {
	{"lame -b 32 -t, 44100 Hz mono", "lame --quiet -b 32 -t src.wav out.mp3", 44100, 1},
	{"lame -b 128 -t, 44100 Hz stereo", "lame --quiet -b 128 -t src.wav out.mp3", 44100, 2},
	{"lame -b 320 -t, 48000 Hz stereo", "lame --quiet -b 320 -t src.wav out.mp3", 48000, 2},
	{"lame -b 64 -t, 22050 Hz mono (MPEG-2)", "lame --quiet -b 64 -t src.wav out.mp3", 22050, 1},
	{"lame -b 32 -t, 11025 Hz stereo (MPEG-2.5)", "lame --quiet -b 32 -t src.wav out.mp3", 11025, 2},
	{"ffmpeg -write_xing 0, 32000 Hz stereo", "ffmpeg -nostdin -v error -y -i src.wav -c:a libmp3lame -b:a 96k -write_xing 0 out.mp3", 32000, 2},
};

// How the frames are damaged, `after` whole frames before the file's end.
enum class LastHarm {
	NONE,  // undamaged
	PUT_IN,  // noise put in at a frame's start
	CUT_AND_PUT_IN,  // bytes cut out of a frame, noise put in further on in it
	OVER_HEADER,  // noise over a frame's end and the next one's header
	PUT_IN_MIDDLE  // noise put in at the frame in the middle of the file
};

const char* last_harm_words(LastHarm h)
{
	switch (h) {
	case LastHarm::NONE: return "undamaged";
	case LastHarm::PUT_IN: return "noise put in at a frame's start";
	case LastHarm::CUT_AND_PUT_IN: return "bytes cut out of a frame, noise put in further on in it";
	case LastHarm::OVER_HEADER: return "noise over a frame's header";
	case LastHarm::PUT_IN_MIDDLE: return "noise put in mid-file";
	}
	return "";
}

// The spots of harm h, `after` whole frames (one at least) before the end of the file whose frames
// begin at `starts`, their lengths drawn.
std::vector<Spot> last_frames_spots(LastHarm h, size_t after, const std::vector<size_t>& starts, std::mt19937& rng)
{
	const auto draw = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
	const size_t n = starts.size();
	const size_t next = n - after;  // the frame after the damaged one
	const size_t frame_len = starts[n - 1] - starts[n - 2];
	const size_t next_at = starts[next];
	switch (h) {
	case LastHarm::NONE: return {};
	case LastHarm::PUT_IN: return {{Harm::INSERT, 0, draw(20, 1500), int64_t(next_at)}};
	case LastHarm::CUT_AND_PUT_IN: {
		const size_t cut_at = starts[next - 1] + draw(40, frame_len / 2);
		return {{Harm::DELETE, 0, draw(1, 8), int64_t(cut_at)}, {Harm::INSERT, 0, draw(20, 1000), int64_t(next_at - draw(1, 4))}};
	}
	case LastHarm::OVER_HEADER: return {{Harm::NOISE, 0, draw(8, 40), int64_t(next_at - 6)}};
	case LastHarm::PUT_IN_MIDDLE: return {{Harm::INSERT, 0, draw(20, 1500), int64_t(starts[n / 2])}};
	}
	return {};
}

// Each writer's file damaged each way (`after` frames before the end drawn), read as it is and with
// a writer's zeros or an ID3v1 tag after it: the same samples, the same places told; the zeros
// told as the end, a tag not at all.
TEST_F(RenderE2E, WhatFollowsAnUncountedMp3sDamagedLastFramesChangesNothingOfItsReading)
{
	std::mt19937 rng(18);
	for (const LastFramesWriter& wr : uncounted_writer_arr) {
		SCOPED_TRACE(wr.what);
		const std::vector<uint8_t> whole = last_frames_file(dir.string(), wr);
		const std::vector<size_t> starts = frame_starts(whole, Codec::MP3);
		ASSERT_GT(starts.size(), 20u);
		for (const LastHarm h : {LastHarm::NONE, LastHarm::PUT_IN, LastHarm::CUT_AND_PUT_IN, LastHarm::OVER_HEADER, LastHarm::PUT_IN_MIDDLE}) {
			// The frames after the damage: one to four; one (a lone frame after the junk, the zeros
			// right after it) for each writer and harm.
			const bool near_end_flag = h != LastHarm::NONE && h != LastHarm::PUT_IN_MIDDLE;
			for (const size_t after : {size_t(1), std::uniform_int_distribution<size_t>(1, 4)(rng)}) {
				if (after != 1 && !near_end_flag) {
					continue;
				}
				const std::vector<Spot> spots = last_frames_spots(h, after, starts, rng);
				const std::vector<uint8_t> damaged = harmed(whole, spots);
				SCOPED_TRACE(std::string(last_harm_words(h)) + ", " + std::to_string(after) + " frames after it, spots of " + std::to_string(spots.empty() ? 0 : spots.back().len)
				             + " bytes");
				write_bytes(p("case.mp3"), damaged);
				const Reading alone = read_all(p("case.mp3"));
				const Told told = told_of(alone.words, alone.rate);
				EXPECT_EQ(told.trouble, "");
				EXPECT_EQ(told.damaged(), h != LastHarm::NONE) << alone.words;
				for (const Tail tail : {Tail::ZEROS, Tail::ID3V1}) {
					const Reading r = read_with_tail(dir.string(), damaged, tail);
					const Told t = told_of(r.words, r.rate);
					EXPECT_EQ(r.chn, alone.chn) << (tail == Tail::ZEROS ? "zeros after: " : "a tag after: ") << r.words << "\nwithout: " << alone.words;
					EXPECT_EQ(t.places, told.places) << r.words;
					EXPECT_EQ(t.silent, told.silent) << r.words;
					if (tail == Tail::ZEROS) {
						EXPECT_EQ(t.ended_bytes, told.ended_bytes + int64_t(tail_bytes(tail).size())) << r.words;
					} else {
						EXPECT_EQ(r.words, alone.words);
					}
				}
			}
		}
	}
}

const LastFramesWriter end_writer_arr[] = {
	{"lame -b 128, 44100 Hz stereo", "lame --quiet -b 128 src.wav out.mp3", 44100, 2},
	{"lame -b 128 -t, 44100 Hz mono", "lame --quiet -b 128 -t src.wav out.mp3", 44100, 1},
	{"lame -b 128, 16000 Hz stereo (MPEG-2)", "lame --quiet -b 128 src.wav out.mp3", 16000, 2},
	{"lame -b 24 -t, 8000 Hz mono (MPEG-2.5)", "lame --quiet -b 24 -t src.wav out.mp3", 8000, 1},
	{"lame -V 2, 48000 Hz stereo (VBR)", "lame --quiet -V 2 src.wav out.mp3", 48000, 2},
	{"lame --abr 96 -t, 22050 Hz stereo (ABR)", "lame --quiet --abr 96 -t src.wav out.mp3", 22050, 2},
	{"ffmpeg, 32000 Hz mono", "ffmpeg -nostdin -v error -y -i src.wav -c:a libmp3lame -b:a 64k out.mp3", 32000, 1},
	{"ffmpeg -write_xing 0, 44100 Hz stereo", "ffmpeg -nostdin -v error -y -i src.wav -c:a libmp3lame -b:a 160k -write_xing 0 out.mp3", 44100, 2},
};

// Bytes cut out of one frame, `after` frames before the file's end (after its info frame when
// `after` is 0: the frame in the middle of the file), past its side information: from 1 byte to half
// the frame.
Spot cut_in_frame(const std::vector<size_t>& starts, size_t file_size, size_t after, std::mt19937& rng)
{
	const auto draw = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
	const size_t n = starts.size();
	const size_t i = (after == 0) ? n / 2 : n - 1 - after;
	const size_t len = ((i + 1 < n) ? starts[i + 1] : file_size) - starts[i];
	return {Harm::DELETE, 0, draw(1, len / 2 - 40), int64_t(starts[i] + draw(40, len / 2))};
}

// Each writer's file with bytes cut out of one of its last frames but the last (one to three frames
// after it), read as it is and with each kind of bytes after it: every frame after the cut one is
// read, the cut one's place told, and what follows the audio changes nothing of the samples, nor of
// the places told. Undamaged and cut mid-file alike.
TEST_F(RenderE2E, BytesCutInAnMp3sLastFramesLeaveTheFramesAfterReadWhateverFollows)
{
	std::mt19937 rng(19);
	for (const LastFramesWriter& wr : end_writer_arr) {
		SCOPED_TRACE(wr.what);
		const std::vector<uint8_t> whole = last_frames_file(dir.string(), wr);
		const std::vector<size_t> starts = frame_starts(whole, Codec::MP3);
		ASSERT_GT(starts.size(), 20u);
		const size_t undamaged_len = read_all(p("out.mp3")).left().size();
		// -1: undamaged; 0: cut mid-file; else the frames after the cut one.
		for (const int after : {-1, 0, 1, 1, 2, 3}) {
			const std::vector<Spot> spots = (after < 0) ? std::vector<Spot>() : std::vector<Spot>{cut_in_frame(starts, whole.size(), size_t(after), rng)};
			const std::vector<uint8_t> damaged = harmed(whole, spots);
			SCOPED_TRACE((after < 0) ? std::string("undamaged")
			                         : std::to_string(spots[0].len) + " bytes cut out at byte " + std::to_string(spots[0].pos) + ", " + std::to_string(after) + " frames after");
			write_bytes(p("case.mp3"), damaged);
			const Reading alone = read_all(p("case.mp3"));
			const Told told = told_of(alone.words, alone.rate);
			EXPECT_EQ(told.trouble, "");
			EXPECT_EQ(alone.left().size(), undamaged_len) << alone.words;
			EXPECT_EQ(told.places, (after < 0) ? 0 : 1) << alone.words;
			for (const Tail tail : {Tail::JUNK, Tail::ZEROS, Tail::ID3V1, Tail::APE1_ID3V1, Tail::APE2, Tail::LYRICS3}) {
				const Reading r = read_with_tail(dir.string(), damaged, tail);
				const Told t = told_of(r.words, r.rate);
				SCOPED_TRACE("then tail " + std::to_string(int(tail)));
				EXPECT_EQ(t.trouble, "");
				EXPECT_EQ(r.chn, alone.chn) << r.words << "\nwithout: " << alone.words;
				EXPECT_EQ(t.places, told.places) << r.words;
				EXPECT_EQ(t.silent, told.silent) << r.words;
			}
		}
	}
}

// Each writer's file with its last one to three frames cut out whole, then tags: the frame before
// the tags ends whole, and nothing tells whether frames were lost after it or before (the reservoir
// going on across), which an info frame's count does not say either: it reads as the same file
// without the tags does, a file that ends there, the frames before read as the undamaged file's, no
// place told. Undamaged, the tags change nothing either.
TEST_F(RenderE2E, WholeFramesCutBeforeAnMp3sTagsReadAsItsEndWithoutThem)
{
	std::mt19937 rng(1919);
	for (const LastFramesWriter& wr : end_writer_arr) {
		SCOPED_TRACE(wr.what);
		const std::vector<uint8_t> whole = last_frames_file(dir.string(), wr);
		const std::vector<size_t> starts = frame_starts(whole, Codec::MP3);
		ASSERT_GT(starts.size(), 20u);
		const Reading undamaged = read_all(p("out.mp3"));
		for (const size_t lost : {size_t(0), size_t(1), std::uniform_int_distribution<size_t>(1, 3)(rng)}) {
			SCOPED_TRACE(std::to_string(lost) + " frames cut");
			const std::vector<uint8_t> damaged(whole.begin(), whole.begin() + std::ptrdiff_t((lost == 0) ? whole.size() : starts[starts.size() - lost]));
			write_bytes(p("case.mp3"), damaged);
			const Reading alone = read_all(p("case.mp3"));
			const Told told = told_of(alone.words, alone.rate);
			EXPECT_EQ(told.trouble, "");
			EXPECT_EQ(told.places, 0) << alone.words;
			// The frames before the cut read as they were; the last of them holds the decoder's
			// overlap of the first lost.
			const size_t kept = (lost == 0) ? undamaged.left().size() : size_t(starts.size() - lost - 2) * size_t(undamaged.left().size() / starts.size());
			ASSERT_GE(alone.left().size(), kept);
			EXPECT_EQ(alone.left().size() < undamaged.left().size(), lost > 0);
			EXPECT_TRUE(std::equal(alone.left().begin(), alone.left().begin() + std::ptrdiff_t(kept), undamaged.left().begin(), [](float x, float y) { return std::fabs(x - y) < 1e-6f; }));
			for (const Tail tail : {Tail::ID3V1, Tail::APE1_ID3V1, Tail::APE2, Tail::LYRICS3}) {
				SCOPED_TRACE("then tail " + std::to_string(int(tail)));
				const Reading r = read_with_tail(dir.string(), damaged, tail);
				EXPECT_EQ(r.chn, alone.chn) << r.words;
				EXPECT_EQ(r.words, alone.words);
			}
		}
	}
}

}  // namespace
