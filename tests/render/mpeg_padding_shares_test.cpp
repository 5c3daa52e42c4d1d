// What each cut took, in MP3 files of one bit rate whose frames are padded now and then (44.1 kHz
// and its halves) and whose info frame counts the frames: bytes cut out inside frames at two places
// or more leave bytes that do not measure what went, but the padding of the frames after each cut
// tells where they stood. Files of a longer source than the drawn cases', so that each run holds
// the frames the padding's pattern needs.
#include "MpegDamageDraw.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/MpegPlacement.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

struct PaddedCut {
	int64_t frame;  // the frame it begins in
	int64_t into;  // bytes into it
	int64_t bytes;  // cut out; less than 0: as many bytes of noise put in
	// Put in before the first frame from `frame` on whose data begin past where the data of the
	// one before it end: no frame is lost, and the reservoir does not tell it.
	bool between_flag = false;
};

struct PaddedRow {
	const char* name;
	int file;  // of the files made below
	std::vector<PaddedCut> cuts;
	int64_t zeros;  // after the last frame, where frames lost at the end could stand
	bool told_flag;  // the padding tells each cut's frames: every run in its place, none a guess
};

// The frames placed, each run's first as the original frame it is, with the cuts undone.
render::MpegFilePlacement place_padded(const Bytes& b)
{
	render::MpegFilePlacement f;
	const int fd = ::memfd_create("padded.mp3", 0);
	if (fd < 0 || ::write(fd, b.data(), b.size()) != ssize_t(b.size())) {
		ADD_FAILURE() << "no memfd";
		return f;
	}
	const int64_t size = int64_t(b.size());
	f = render::place_mpeg_file(fd, size, render::find_mpeg_frames(fd, size));
	::close(fd);
	return f;
}

}  // namespace

TEST(MpegPaddingShares, CutsInsideFramesPlacedByThePadding)
{
	const char* writers[] = {
		"lame --quiet -b 128",  // 44.1 kHz: 47 frames of 49 padded
		"lame --quiet -b 64 --resample 22.05",
		"lame --quiet -b 320",
		"lame --quiet -m m -b 128 -p",  // with checksums
		"lame --quiet -b 128 --resample 48",  // no padding: nothing tells
	};
	// Each cut takes a frame's end and what follows; the second row's cuts differ by the pattern's
	// period (49 frames), which then cannot tell which took more.
	const PaddedRow rows[] = {
		{"TwoCuts", 0, {{30, 150, 1500}, {120, 300, 700}}, 0, true},
		{"TwoCutsThenZeros", 0, {{30, 150, 1500}, {120, 300, 700}}, 1000, true},
		{"CutsByAPeriodApart", 0, {{30, 150, 3 * 418 + 100}, {100, 300, 52 * 418 - 100}}, 0, false},
		{"ThreeCutsAtHalfTheRate", 1, {{10, 20, 900}, {80, 100, 3000}, {150, 150, 150}}, 0, true},
		{"TwoCutsAt320", 2, {{20, 700, 9000}, {90, 100, 1200}}, 0, true},
		{"TwoCutsWithChecksums", 3, {{40, 300, 2500}, {150, 17, 500}}, 0, true},
		{"BytesPutInAndACut", 0, {{60, 200, -5}, {150, 100, 40}}, 0, true},
		{"BytesPutInBetweenFramesAndCuts", 2, {{20, 700, 3000}, {50, 0, -5, true}, {150, 100, 40}}, 0, true},
		{"NoPadding", 4, {{30, 150, 1500}, {120, 300, 700}}, 0, false},
	};
	const fs::path dir = fs::temp_directory_path() / ("vortigan_mpeg_padded_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string src = (dir / "src.wav").string();
	std::string script = "set -e; sox -R -V1 -n -r 44100 -c 2 -b 16 " + src + " synth 6 sine 200-3000 sine 330-5000 gain -4; ";
	for (size_t i = 0; i < std::size(writers); ++i) {
		script += "( " + std::string(writers[i]) + " " + src + " " + (dir / ("p" + std::to_string(i) + ".mp3")).string() + " ) & ";
	}
	script += "wait";
	ASSERT_EQ(std::system(script.c_str()), 0) << script;
	for (const PaddedRow& row : rows) {
		SCOPED_TRACE(row.name);
		std::ifstream in(dir / ("p" + std::to_string(row.file) + ".mp3"), std::ios::binary);
		const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
		const Parsed p = parse_mpeg(whole);
		ASSERT_TRUE(p.info_flag);
		ASSERT_GT(p.frames.size(), 200u);
		// Cut from the last place back, so that each place is where the undamaged file has it.
		Bytes b = whole;
		std::vector<std::pair<int64_t, int64_t>> cut_at;
		for (const PaddedCut& c : row.cuts) {
			size_t f = size_t(c.frame);
			while (c.between_flag && f + 1 < p.frames.size() && reservoir_gap(p.frames[f - 1], p.frames[f]) < 8) {
				++f;
			}
			cut_at.push_back({p.frames[f].pos + c.into, c.bytes});
		}
		for (auto c = cut_at.rbegin(); c != cut_at.rend(); ++c) {
			if (c->second > 0) {
				b.erase(b.begin() + c->first, b.begin() + c->first + c->second);
			} else {
				b.insert(b.begin() + c->first, size_t(-c->second), uint8_t(0x55));
			}
		}
		b.insert(b.end(), size_t(row.zeros), uint8_t(0));
		const render::MpegFilePlacement f = place_padded(b);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = f.placement.runs;
		ASSERT_EQ(runs.size(), row.cuts.size() + 1);
		bool all_placed_flag = true;
		std::ostringstream seen;
		for (const render::MpegPlacement::PlacedRun& r : runs) {
			int64_t pos = r.run.pos;
			for (const auto& c : cut_at) {
				pos += (c.first <= pos) ? c.second : 0;
			}
			const auto at = std::find_if(p.frames.begin(), p.frames.end(), [pos](const Frame& fr) { return fr.pos == pos; });
			ASSERT_NE(at, p.frames.end());
			const int64_t truth = at - p.frames.begin();
			all_placed_flag = all_placed_flag && r.first == truth && !r.unknown_flag;
			// Bytes where no frame was lost are told left out.
			const int64_t lost = (&r == &runs[0]) ? r.first : r.first - (&r - 1)->first - (&r - 1)->run.frames;
			EXPECT_TRUE(r.damage_bytes == 0 || lost > 0 || r.left_out_bytes > 0) << "before the run at " << r.first;
			seen << " [" << r.first << (r.unknown_flag ? "?" : "") << " of " << truth << "]";
		}
		EXPECT_EQ(all_placed_flag, row.told_flag) << seen.str();
		// Where the padding does not tell, the cuts share the count by a guess, and say so.
		EXPECT_EQ(std::any_of(runs.begin(), runs.end(), [](const render::MpegPlacement::PlacedRun& r) { return r.shared_flag; }), !row.told_flag) << seen.str();
		// Nothing is missing at the end: every frame lost is placed.
		EXPECT_EQ(f.placement.missing, 0);
		EXPECT_FALSE(f.placement.tail_damaged_flag);
	}
	fs::remove_all(dir);
}

namespace {

// Damage of a drawn case: whole frames cut out where the reservoir goes on (no trace but the
// padding's), bytes cut out inside a frame, bytes written twice, or noise put in.
enum class Spoil { WHOLE,
	               CUT,
	               TWICE,
	               NOISE };

struct DrawnSpot {
	Spoil harm;
	int64_t frame;
	int64_t size;  // frames (WHOLE), else bytes
};

// Where the spot lies in the undamaged file, and the bytes the damaged file has more there (less
// than 0: fewer), as the table above's cuts; false where no frame from `frame` on lets it be.
bool place_spot(const Parsed& p, const DrawnSpot& s, std::pair<int64_t, int64_t>& at)
{
	const int64_t n = int64_t(p.frames.size());
	if (s.harm != Spoil::WHOLE) {
		const Frame& f = p.frames[size_t(s.frame)];
		at = {f.pos + f.bytes / 3, (s.harm == Spoil::CUT) ? s.size : -s.size};
		return true;
	}
	for (int64_t f = s.frame; f + s.size < n; ++f) {
		if (reservoir_gap(p.frames[size_t(f - 1)], p.frames[size_t(f + s.size)]) >= 0) {
			at = {p.frames[size_t(f)].pos, p.frames[size_t(f + s.size)].pos - p.frames[size_t(f)].pos};
			return true;
		}
	}
	return false;
}

}  // namespace

// Whole frames cut out inside a run, where the reservoir goes on across: only the padding breaks
// there, and tells what went, modulo its period; with bytes cut inside frames elsewhere, spans
// written twice and noise put in between, the file read from its first frame on (which the encoder
// padded from its start). Each run but that the break is in is placed where it stood: what the
// break took goes to the place after it. Drawn across writers (lame's and ffmpeg's, 44.1 kHz and its
// halves, bit rates, checksums, mono), the spots' kinds, sizes and places: a short first run is told
// by where the encoder's padding starts. Some cases the padding does not tell (short runs whose
// padding agrees with owings a period's part apart, the file's end open to a cut of whole frames):
// their number may only fall.
constexpr int WHOLE_CUTS_OPEN = 6;

TEST(MpegPaddingShares, WholeFramesCutInsideARun)
{
	const char* writers[] = {
		"lame --quiet -b 128",
		"lame --quiet -b 64 --resample 22.05",
		"lame --quiet -b 320",
		"lame --quiet -m m -b 128 -p",
		"lame --quiet -b 32 --resample 11.025",
		"ffmpeg -v error -y -i {src} -c:a libmp3lame -b:a 128k -f mp3 {out}",
		"ffmpeg -v error -y -i {src} -ar 22050 -c:a libmp3lame -b:a 64k -f mp3 {out}",
	};
	const fs::path dir = fs::temp_directory_path() / ("vortigan_mpeg_padded_whole_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string src = (dir / "src.wav").string();
	std::string script = "set -e; sox -R -V1 -n -r 44100 -c 2 -b 16 " + src + " synth 12 sine 200-3000 sine 330-5000 gain -4; ";
	for (size_t i = 0; i < std::size(writers); ++i) {
		const std::string out = (dir / ("w" + std::to_string(i) + ".mp3")).string();
		std::string cmd = writers[i];
		if (cmd.rfind("ffmpeg", 0) == 0) {
			cmd.replace(cmd.find("{src}"), 5, src);
			cmd.replace(cmd.find("{out}"), 5, out);
		} else {
			cmd += " " + src + " " + out;
		}
		script += "( " + cmd + " ) & ";
	}
	script += "wait";
	ASSERT_EQ(std::system(script.c_str()), 0) << script;
	std::mt19937_64 draw(13);
	const auto pick = [&draw](int64_t lo, int64_t hi) { return lo + int64_t(draw() % uint64_t(hi - lo + 1)); };
	std::vector<std::string> open;
	int cases = 0;
	for (size_t w = 0; w < std::size(writers); ++w) {
		std::ifstream in(dir / ("w" + std::to_string(w) + ".mp3"), std::ios::binary);
		const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
		const Parsed p = parse_mpeg(whole);
		ASSERT_TRUE(p.info_flag) << writers[w];
		const int64_t n = int64_t(p.frames.size());
		for (int k = 0; k < 12; ++k) {
			// A break inside a run; one to three spots of other kinds, at least one a cut, before
			// or after it; the first from the third frame on (the first run short or long), the
			// others a run's length apart at least.
			const int64_t gap = n / 5;
			std::vector<DrawnSpot> spots;
			const int64_t others = pick(1, 3);
			const int64_t break_at = pick(0, others);
			for (int64_t s = 0, f = pick(3, gap); s <= others; ++s, f += pick(gap * 3 / 4, gap)) {
				const Spoil harm = (s == break_at) ? Spoil::WHOLE : (s == (break_at + 1) % (others + 1)) ? Spoil::CUT
				                                                                                         : Spoil(pick(1, 3));
				const int64_t size = (harm == Spoil::WHOLE) ? pick(2, 40) : (harm == Spoil::CUT) ? pick(20, 6000)
				                                                                                 : pick(1, 900);
				spots.push_back({harm, std::min(f, n - 60), size});
			}
			std::vector<std::pair<int64_t, int64_t>> cut_at;
			bool placed_flag = true;
			for (const DrawnSpot& s : spots) {
				std::pair<int64_t, int64_t> at;
				placed_flag = placed_flag && place_spot(p, s, at);
				cut_at.push_back(at);
			}
			if (!placed_flag) {
				continue;
			}
			// From the last spot back, so that each lies where the undamaged file has it.
			Bytes b = whole;
			for (size_t i = cut_at.size(); i-- > 0;) {
				const auto [pos, bytes] = cut_at[i];
				if (spots[i].harm == Spoil::TWICE) {
					const Bytes again(b.begin() + pos, b.begin() + pos - bytes);
					b.insert(b.begin() + pos - bytes, again.begin(), again.end());
					cut_at[i].first = pos - bytes;
				} else if (bytes > 0) {
					b.erase(b.begin() + pos, b.begin() + pos + bytes);
				} else {
					b.insert(b.begin() + pos, size_t(-bytes), uint8_t(0x55));
				}
			}
			++cases;
			const render::MpegFilePlacement f = place_padded(b);
			bool all_placed_flag = true;
			std::ostringstream seen;
			for (const render::MpegPlacement::PlacedRun& r : f.placement.runs) {
				int64_t pos = r.run.pos;
				for (const auto& c : cut_at) {
					pos += (c.first <= pos) ? c.second : 0;
				}
				const auto at = std::find_if(p.frames.begin(), p.frames.end(), [pos](const Frame& fr) { return fr.pos == pos; });
				const int64_t truth = (at == p.frames.end()) ? -1 : at - p.frames.begin();
				all_placed_flag = all_placed_flag && r.first == truth;
				seen << " [" << r.first << (r.unknown_flag ? "?" : "") << " of " << truth << "]";
			}
			if (!all_placed_flag) {
				open.push_back(std::string(writers[w]) + ", case " + std::to_string(k) + ":" + seen.str());
			}
		}
	}
	EXPECT_GT(cases, int(std::size(writers)) * 8);
	std::string all;
	for (const std::string& o : open) {
		all += "\n" + o;
	}
	EXPECT_LE(int(open.size()), WHOLE_CUTS_OPEN) << open.size() << " of " << cases << " cases not placed (each run's first frame, as placed, of where it stood; ?: a guess):" << all;
	fs::remove_all(dir);
}
