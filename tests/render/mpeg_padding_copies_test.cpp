// Whole frames of a pause written twice right after themselves, at frame boundaries: the stream stays
// valid, its frames alike, and only the padding of frames of one bit rate (44.1 kHz and its halves)
// breaks where they lie. Drawn across CBR writers (lame's with and without an info frame, ffmpeg's),
// rates, bit rates, mono and stereo, checksums, the copy's length and its place in the pause; each
// writer's undamaged file read as it is, the control that its own padding is never taken for a break.
#include "MpegDamageDraw.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/MpegPlacement.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mpeg_draw;

namespace {

render::MpegFilePlacement place_bytes(const Bytes& b)
{
	render::MpegFilePlacement f;
	const int fd = ::memfd_create("copies.mp3", 0);
	if (fd < 0 || ::write(fd, b.data(), b.size()) != ssize_t(b.size())) {
		ADD_FAILURE() << "no memfd";
		return f;
	}
	const int64_t size = int64_t(b.size());
	f = render::place_mpeg_file(fd, size, render::find_mpeg_frames(fd, size));
	::close(fd);
	return f;
}

// The bytes of the frames as read, one run after another; "" where a run is not placed right after
// the one before it (frames told lost, or a guess).
Bytes frames_read(const Bytes& b, const render::MpegFilePlacement& f)
{
	Bytes read;
	int64_t next = 0;
	for (const render::MpegPlacement::PlacedRun& r : f.placement.runs) {
		if (r.first != next || r.unknown_flag) {
			return {};
		}
		int64_t pos = r.run.pos;
		for (int64_t k = 0; k < r.run.frames; ++k) {
			const int64_t bytes = render::mpeg_frame_bytes(&b[size_t(pos)]);
			read.insert(read.end(), b.begin() + pos, b.begin() + pos + bytes);
			pos += bytes;
		}
		next = r.first + r.run.frames;
	}
	return read;
}

int64_t told_twice(const render::MpegFilePlacement& f)
{
	int64_t twice = f.placement.end_twice;
	for (const render::MpegPlacement::PlacedRun& r : f.placement.runs) {
		twice += r.twice;
	}
	return twice;
}

}  // namespace

// A pause two padding periods long or more (at a half rate and a low bit rate, the period of 49
// frames) repeats itself a period on, and the copy may leave that taken for a span written twice: a
// period read once too many. The cases so may only fall.
constexpr int PERIOD_REPEATS_OPEN = 1;

TEST(MpegPaddingCopies, PauseFramesWrittenTwiceReadOnce)
{
	struct Writer {
		const char* cmd;  // {src}, {out}
		bool padded_flag;  // frames padded now and then: copies drawn
	};
	const Writer writers[] = {
		{"lame --quiet -b 128 {src} {out}", true},
		{"lame --quiet -b 128 -t {src} {out}", true},
		{"lame --quiet -m m -b 32 {src} {out}", true},  // frames of 104 and 105 bytes in turn
		{"lame --quiet -m m -b 32 -t {src} {out}", true},
		{"lame --quiet -b 64 --resample 22.05 -t {src} {out}", true},
		{"lame --quiet -b 320 -t {src} {out}", true},
		{"lame --quiet -b 32 --resample 11.025 {src} {out}", true},
		{"lame --quiet -m m -b 128 -p -t {src} {out}", true},
		{"ffmpeg -v error -y -i {src} -c:a libmp3lame -b:a 128k -f mp3 {out}", true},
		{"ffmpeg -v error -y -i {src} -ar 22050 -ac 1 -c:a libmp3lame -b:a 48k -f mp3 {out}", true},
		{"lame --quiet -b 128 --resample 48 -t {src} {out}", false},  // no padding: nothing tells
		{"ffmpeg -v error -y -i {src} -ar 32000 -c:a libmp3lame -b:a 96k -f mp3 {out}", false},
	};
	const fs::path dir = fs::temp_directory_path() / ("vortigan_mpeg_padding_copies_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string a = (dir / "a.wav").string();
	const std::string c = (dir / "c.wav").string();
	const std::string src = (dir / "src.wav").string();
	// Music, 2.4 s of digital silence, music again.
	std::string script = "set -e; sox -D -R -V1 -n -r 44100 -c 2 -b 16 " + a + " synth 4.8 sine 200-3000 sine 330-5000 gain -4; sox -D -R -V1 -n -r 44100 -c 2 -b 16 " + c
	                     + " synth 4.8 sine 300-2000 sine 500-90 gain -4; sox -D -V1 " + a + " " + c + " " + src + " pad 2.4@4.8; ";
	for (size_t i = 0; i < std::size(writers); ++i) {
		std::string cmd = writers[i].cmd;
		cmd.replace(cmd.find("{src}"), 5, src);
		cmd.replace(cmd.find("{out}"), 5, (dir / ("w" + std::to_string(i) + ".mp3")).string());
		script += "( " + cmd + " ) & ";
	}
	script += "wait";
	ASSERT_EQ(std::system(script.c_str()), 0) << script;
	std::mt19937_64 draw(19);
	const auto pick = [&draw](int64_t lo, int64_t hi) { return lo + int64_t(draw() % uint64_t(hi - lo + 1)); };
	int cases = 0;
	std::vector<std::string> failed;
	for (size_t w = 0; w < std::size(writers); ++w) {
		SCOPED_TRACE(writers[w].cmd);
		std::ifstream in(dir / ("w" + std::to_string(w) + ".mp3"), std::ios::binary);
		const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
		const Parsed p = parse_mpeg(whole);
		ASSERT_GT(p.frames.size(), 100u);
		const Bytes audio(whole.begin() + p.frames.front().pos, whole.begin() + p.audio_end);
		// The undamaged file: read whole, nothing written twice.
		const render::MpegFilePlacement control = place_bytes(whole);
		EXPECT_TRUE(frames_read(whole, control) == audio) << "undamaged file not read as it is";
		EXPECT_EQ(told_twice(control), 0);
		// The pause: the longest stretch of frames that take no data, less its edges.
		size_t from = 0;
		size_t len = 0;
		for (size_t i = 0, run = 0; i < p.frames.size(); ++i) {
			run = (p.frames[i].bits == 0) ? run + 1 : 0;
			if (run > len) {
				len = run;
				from = i + 1 - run;
			}
		}
		ASSERT_GT(len, 40u);
		for (int k = 0; k < 10 && writers[w].padded_flag; ++k) {
			// The copy: n frames from x written again right after them.
			const int64_t n = pick(1, 12);
			const int64_t x = pick(int64_t(from) + 2, int64_t(from + len) - 2 * n - 2);
			const Frame& first = p.frames[size_t(x)];
			const Frame& last = p.frames[size_t(x + n - 1)];
			const int64_t end = last.pos + last.bytes;
			Bytes b = whole;
			b.insert(b.begin() + end, whole.begin() + first.pos, whole.begin() + end);
			++cases;
			const render::MpegFilePlacement f = place_bytes(b);
			const bool read_flag = frames_read(b, f) == audio;
			if (!read_flag || told_twice(f) != n) {
				std::ostringstream o;
				o << writers[w].cmd << ": " << n << " frames from frame " << x << " of " << p.frames.size() << (read_flag ? ", read right but told " : ", read wrong, told ")
				  << told_twice(f) << " written twice";
				failed.push_back(o.str());
			}
		}
	}
	EXPECT_GE(cases, 90);
	std::string all;
	for (const std::string& s : failed) {
		all += "\n" + s;
	}
	EXPECT_LE(int(failed.size()), PERIOD_REPEATS_OPEN) << failed.size() << " of " << cases << " copies not read once:" << all;
	fs::remove_all(dir);
}
