// The placement of a damaged MP3 file's frames (MpegFrames, MpegPlacement) checked against a
// generator that knows the truth: real encoders' files (MpegDamageDraw.h), harmed at drawn places,
// each frame of the answer compared with where the damage put it.
//
// What the answer must get right, for each frame it places after the one before it (or after the
// audio's start, for the first):
// - no frame twice, none out of order, none that is not one of the file's audio frames;
// - its place exactly, where the file lets the frames lost before it be counted:
//   - nothing lies between the two frames;
//   - frames of one bit rate whose damage kept its length (overwritten, zeroed): the bytes count
//     them, unless the bit reservoir goes on across them as if nothing were lost (then the file
//     tells two stories);
//   - only a span written twice lies between them, and nothing was lost;
//   - nothing was lost and the bit reservoir goes on unbroken from one to the other, unless the
//     bytes between hold a whole number of frames of one bit rate (two stories again);
//   - the info frame's count is whole and in its place, the file's last frame read, and this is the
//     only place the rules above do not count: the count tells what it lost;
//   - before the first frame: frames of one bit rate whose damage kept its length, where the info
//     frame is seen (its tag whole) or the first frame read is the song's first;
// - elsewhere its place may be a guess, but then the answer says so where its run begins: bytes
//   left out there, or a time lost there that the file does not count;
// - at the end, where the count is whole and every place was counted: the frames missing;
// - the answer's length, lost frames included, never more than the file's frames.
//
// VORTIGAN_MPEG_DRAWS=N draws N cases (CI: a bounded number), VORTIGAN_MPEG_SEED=S from seed S; a
// failure prints its seed, its case number and the case in words.
#include "MpegDamageDraw.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/MpegPlacement.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace mpeg_draw;

namespace {

// The encoders' files, made once for the whole program.
const std::vector<Encoded>& encoded_files()
{
	static std::string err;
	static const std::vector<Encoded> files = [] {
		const fs::path dir = fs::temp_directory_path() / ("vortigan_mpeg_draw_" + std::to_string(::getpid()));
		fs::create_directories(dir);
		std::vector<Encoded> e = encode_all(dir.string(), err);
		fs::remove_all(dir);
		return e;
	}();
	EXPECT_EQ(err, "");
	return files;
}

// A case: an encoder's file, its tags, and the harm done.
struct DrawnCase {
	size_t file = 0;
	int64_t front = 0;
	bool id3v1_flag = false;
	bool ape_flag = false;
	std::vector<Spot> spots;
};

std::string case_words(const DrawnCase& c)
{
	std::ostringstream o;
	o << encoded_files()[c.file].name << (c.front > 0 ? ", ID3v2 tag of " + std::to_string(c.front) + " bytes" : "")
	  << (c.id3v1_flag ? ", ID3v1" : "") << (c.ape_flag ? ", APE" : "") << ":";
	for (const Spot& s : c.spots) {
		o << " [" << harm_name(s.harm) << ", " << s.len << " bytes at " << s.at << " (" << s.where << ")]";
	}
	return o.str();
}

// What the reader's placement answers for the damaged bytes, read through a descriptor as a file.
struct Answer {
	bool read_flag = false;  // a first frame was found
	render::MpegFilePlacement placed;
};

Answer place(const Bytes& bytes)
{
	Answer a;
	const int fd = ::memfd_create("damaged.mp3", 0);
	if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
		ADD_FAILURE() << "no memfd";
		return a;
	}
	const int64_t size = int64_t(bytes.size());
	const int64_t first = render::find_mpeg_frames(fd, size);
	if (first >= 0) {
		a.read_flag = true;
		a.placed = render::place_mpeg_file(fd, size, first);
	}
	::close(fd);
	return a;
}

// Draws a case's harm from the rng: one to many places, of every kind, at the first and last frames
// and their headers too.
DrawnCase draw_case(std::mt19937_64& rng)
{
	const std::vector<Encoded>& files = encoded_files();
	DrawnCase c;
	// The untagged copies, which follow the writers' files.
	const size_t nbr_writers = files.size() - size_t(std::count_if(files.begin(), files.end(), [](const Encoded& e) { return e.untagged > 0; }));
	c.file = size_t(rng() % nbr_writers);
	// A file with an untagged copy is that copy in half the draws, drawn apart: the draw goes on as
	// it would.
	std::mt19937_64 apart = rng;
	apart.seed(apart() ^ 0x5A17ull);
	c.file = (files[c.file].untagged > 0 && apart() % 2 == 0) ? files[c.file].untagged : c.file;
	const auto pick = [&rng](int64_t lo, int64_t hi) { return (hi <= lo) ? lo : lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	const int tags = int(rng() % 4);
	c.front = (tags & 1) ? pick(40, 3000) : 0;
	c.id3v1_flag = (tags & 2) != 0;
	c.ape_flag = rng() % 4 == 0;
	const Parsed& p = files[c.file].parsed;
	const int64_t front = c.front;
	const int64_t n = int64_t(p.frames.size());
	const auto frame_pos = [&](int64_t i) { return front + p.frames[size_t(i)].pos; };
	const auto frames_bytes = [&](int64_t i, int64_t k) {
		int64_t b = 0;
		for (int64_t j = i; j < std::min(n, i + k); ++j) {
			b += p.frames[size_t(j)].bytes;
		}
		return b;
	};
	const int64_t start = front + p.audio_start;
	const int64_t end = front + p.audio_end;
	static const int places[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 6, 9};
	const int nbr_places = places[rng() % 12];
	std::vector<Spot> spots;
	bool tail_flag = false;
	for (int k = 0; k < nbr_places; ++k) {
		static const Harm harms[] = {Harm::OVERWRITE, Harm::OVERWRITE, Harm::ZEROS, Harm::ZEROS, Harm::INSERT, Harm::INSERT, Harm::CUT, Harm::CUT, Harm::CUT_FRAMES,
		                             Harm::CUT_FRAMES, Harm::TWICE, Harm::TWICE, Harm::TAIL_CUT, Harm::TAIL_ZEROS, Harm::TAIL_JUNK, Harm::TAG_BODY};
		Spot s{harms[rng() % 16], 0, 0, ""};
		// Where: the first header (the info frame's, or the first audio frame's), the first audio
		// frame, the last, or any; at a header or inside a frame.
		const int where = int(rng() % 6);
		const int64_t i = (where == 1) ? 0 : (where == 2) ? n - 1
		                                                  : pick(0, n - 1);
		const bool head_flag = rng() % 2 == 0;
		const int64_t f_at = (where == 0) ? start : frame_pos(i);
		const int64_t f_bytes = (where == 0) ? (p.info_flag ? p.info.bytes : p.frames[0].bytes) : p.frames[size_t(i)].bytes;
		s.at = head_flag ? f_at : f_at + pick(1, f_bytes - 1);
		s.where = (where == 0) ? (p.info_flag ? "the info frame" : "the first frame") : "frame " + std::to_string(i);
		s.where += head_flag ? "'s header" : " +" + std::to_string(s.at - f_at);
		// How much: a few bytes, hundreds, thousands, or whole frames' worth.
		const int size_kind = int(rng() % 4);
		const int64_t whole = frames_bytes(i, pick(1, 6));
		s.len = (size_kind == 0) ? pick(1, 16) : (size_kind == 1) ? pick(17, 600)
		                                     : (size_kind == 2)   ? pick(601, 3000)
		                                                          : whole;
		// A cut of whole frames' worth and a byte inside a frame leaves the frame there cut short by
		// a byte, its leftover a frame's length to within padding.
		s.len += (s.harm == Harm::CUT && size_kind == 3 && !head_flag) ? s.at % 2 : 0;
		switch (s.harm) {
		case Harm::CUT_FRAMES:
			s.at = frame_pos(i);
			s.len = whole;
			s.where = "frames from " + std::to_string(i);
			break;
		case Harm::TAIL_CUT:
		case Harm::TAIL_ZEROS:
			s.at = std::max(start, end - pick(1, (end - start) / 5));
			s.len = end - s.at;
			s.where = "the last " + std::to_string(s.len) + " bytes of the audio";
			break;
		case Harm::TAIL_JUNK:
			s.at = end;
			s.len = pick(1, 5000);
			s.where = "after the frames";
			break;
		case Harm::TAG_BODY:
			if (front < 40) {
				continue;
			}
			s.at = pick(30, front - 2);
			s.len = pick(1, std::min<int64_t>(16, front - 1 - s.at));
			s.where = "the ID3v2 tag";
			break;
		default: break;
		}
		if (s.harm == Harm::TAIL_CUT || s.harm == Harm::TAIL_ZEROS || s.harm == Harm::TAIL_JUNK) {
			if (tail_flag) {
				continue;
			}
			tail_flag = true;
		}
		// Inside the audio, and apart from the other spots.
		const int64_t reach = (s.harm == Harm::INSERT) ? 0 : s.len;
		if (s.harm != Harm::TAG_BODY && s.harm != Harm::TAIL_JUNK && (s.at < start || s.at + reach > end)) {
			continue;
		}
		bool apart_flag = true;
		for (const Spot& t : spots) {
			const int64_t t_reach = (t.harm == Harm::INSERT || t.harm == Harm::TAIL_JUNK) ? 0 : t.len;
			apart_flag = apart_flag && (s.at + reach < t.at || t.at + t_reach < s.at);
		}
		if (apart_flag && s.len > 0) {
			spots.push_back(s);
		}
	}
	std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.at < b.at; });
	// What cuts the file short ends it: no spot after it.
	for (size_t k = 0; k < spots.size(); ++k) {
		if (spots[k].harm == Harm::TAIL_CUT) {
			spots.resize(k + 1);
		}
	}
	c.spots = spots;
	return c;
}

// A frame the answer places: where it lies in the damaged file, which of the original's it is (-1:
// none), where it lies in the output, and the run it begins, if it begins one.
struct PlacedFrame {
	int64_t pos;
	int64_t orig;
	bool intact_flag;
	int64_t out;
	const render::MpegPlacement::PlacedRun* begins;
};

// The spots that lie between two bytes of the original file.
std::vector<const Spot*> spots_between(const std::vector<Spot>& spots, int64_t from, int64_t to)
{
	std::vector<const Spot*> out;
	for (const Spot& s : spots) {
		const int64_t reach = (s.harm == Harm::INSERT || s.harm == Harm::TAIL_JUNK) ? 0 : s.len;
		if (s.harm != Harm::TAG_BODY && s.at + reach >= from && s.at <= to) {
			out.push_back(&s);
		}
	}
	return out;
}

// Whether two frames of the original hold the same bytes: digital silence, which the file cannot
// tell from frames written twice.
bool same_bytes(const Bytes& original, const Frame& a, const Frame& b)
{
	return a.bytes == b.bytes && std::equal(original.begin() + a.pos, original.begin() + a.pos + a.bytes, original.begin() + b.pos);
}

// The frames the answer places, in order: which of the original's each is, and where it lies in the
// output. err: a run of no frames.
std::vector<PlacedFrame> placed_frames(const Damaged& d, const Answer& a, int64_t n, std::string& err)
{
	const render::MpegFrames& m = a.placed.map;
	// Which original frame lies at each place of the damaged file (-2: the info frame).
	std::map<int64_t, std::pair<int64_t, bool>> at;
	for (int64_t i = 0; i < n; ++i) {
		for (const Copy& k : d.copies[size_t(i)]) {
			at[k.pos] = {i, k.intact_flag};
		}
	}
	for (const Copy& k : d.info_copies) {
		at[k.pos] = {-2, k.intact_flag};
	}
	std::vector<PlacedFrame> got;
	const auto add = [&](size_t index, int64_t out, const render::MpegPlacement::PlacedRun* begins) {
		const int64_t pos = m.frames[index].pos;
		const auto it = at.find(pos);
		got.push_back({pos, it == at.end() ? -1 : it->second.first, it != at.end() && it->second.second, out, begins});
	};
	if (a.placed.whole_flag) {
		// Read whole by its decoder: one run from its first frame on.
		for (size_t k = 0; k < (m.runs.empty() ? 0 : size_t(m.runs[0].frames)); ++k) {
			add(m.runs[0].first + k, int64_t(k), nullptr);
		}
		return got;
	}
	for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
		if (r.run.frames <= 0) {
			err = "a run of no frames is placed";
		}
		for (int64_t k = 0; k < r.run.frames; ++k) {
			add(r.run.first + size_t(k), r.first + k, k == 0 ? &r : nullptr);
		}
	}
	return got;
}

// Each placed frame's original, in order, none twice; but where the file holds frames of the same
// bytes (digital silence), a frame placed after one may be taken for the frame after that one, which
// its bytes are too: the frames it repeats (written twice where the file cannot tell) are counted in
// `repeats`, and in `orig_before` each frame's original as the one before it is taken.
std::string check_order(const Bytes& original, const Parsed& p, const std::vector<PlacedFrame>& got, std::vector<int64_t>& orig_before, int64_t& repeats)
{
	const int64_t n = int64_t(p.frames.size());
	orig_before.assign(got.size(), -1);
	repeats = 0;
	for (size_t k = 0; k < got.size(); ++k) {
		std::ostringstream o;
		if (got[k].orig == -2) {
			return "the info frame at " + std::to_string(got[k].pos) + " is placed as audio";
		}
		if (got[k].orig < 0) {
			return "the frame at " + std::to_string(got[k].pos) + " is none of the file's";
		}
		if (k == 0) {
			continue;
		}
		const int64_t next = got[k - 1].orig + 1;
		orig_before[k] = got[k - 1].orig;
		// A frame written twice at once after itself is two frames of the same bytes, as an
		// undamaged file holds where it is silent: the file cannot tell them apart either.
		const bool again_flag = got[k].orig == got[k - 1].orig && got[k].pos == got[k - 1].pos + p.frames[size_t(got[k].orig)].bytes;
		if ((got[k].orig <= got[k - 1].orig && next < n && same_bytes(original, p.frames[size_t(next)], p.frames[size_t(got[k].orig)])) || again_flag) {
			repeats += next - got[k].orig;
			orig_before[k] = got[k].orig - 1;
		} else if (got[k].orig <= got[k - 1].orig || got[k].out <= got[k - 1].out) {
			o << "frame " << got[k].orig << " (at " << got[k].pos << ") placed at " << got[k].out << " after frame " << got[k - 1].orig << " at " << got[k - 1].out;
			return got[k].orig == got[k - 1].orig ? "twice: " + o.str() : "out of order: " + o.str();
		}
	}
	return "";
}

// What the judge knows of a case besides the frames placed.
struct Truth {
	const DrawnCase& c;
	const Parsed& p;
	const Damaged& d;
	// Bytes that hold a whole number of frames of the one bit rate (to within two bytes, as lame pads
	// them, its info frame among them): frames lost there, or as many frames' worth put in, the file
	// does not tell which.
	bool looks_whole(int64_t bytes) const
	{
		const int64_t n = int64_t(p.frames.size());
		const int64_t all_bytes = p.frames.back().pos + p.frames.back().bytes - p.frames[0].pos;
		const int64_t k = (bytes * n + all_bytes / 2) / all_bytes;
		return p.one_rate_flag && k > 0 && std::abs(bytes * n - k * all_bytes) < 2 * n;
	}
};

// Why the file counts the frames lost before the first frame placed: "" where it does not, "-" where
// it shows no trace of them.
std::string why_first(const Truth& t, const PlacedFrame& y)
{
	const Parsed& p = t.p;
	const Frame& fy = p.frames[size_t(y.orig)];
	const auto between = spots_between(t.c.spots, p.audio_start, fy.pos);
	const bool kept_flag = std::all_of(between.begin(), between.end(), [](const Spot* s) { return keeps_length(s->harm); });
	const bool seen_flag = t.d.info_fields_flag || (y.orig == 0 && fy.back == 0);
	if (between.empty() && y.pos == t.d.shift_of(fy.pos)) {
		return "nothing before it";
	}
	// As a file that begins where a stream was cut: also one that begins inside a frame, with no tag
	// before it (a stream joined late, a partial download), which its decoder reads without a word.
	// So too one that begins with its first frame's header but for the header's first byte, that
	// frame ending where y lies: cut a byte into it; or two, cut there, the rest of the header left.
	const Frame& f0 = p.frames[0];
	const Bytes& b = t.d.bytes;
	const bool byte_in_flag = f0.pos == 0 && y.pos == f0.bytes - 1 && b.size() > size_t(y.pos) + 1 && (b[0] & 0xFE) == (b[size_t(y.pos) + 1] & 0xFE) && (b[1] >> 4) == f0.bit_rate_index;
	const bool header_cut_flag = f0.pos == 0 && std::any_of(t.c.spots.begin(), t.c.spots.end(), [&](const Spot& s) {
									 return s.harm == Harm::CUT && s.at == 0 && s.len <= 2 && y.pos == f0.bytes - s.len;
								 });
	// What is left of a frame may be longer than the frame after it (VBR): fewer bytes than the
	// stream's largest frame may be a frame's end, which the file cannot tell from frames damaged
	// over their headers, or from an info frame cut out with them.
	const auto largest = std::max_element(p.frames.begin(), p.frames.end(), [](const Frame& a, const Frame& b) { return a.bytes < b.bytes; });
	const bool joined_late_flag = t.c.front == 0 && (y.pos < largest->bytes || byte_in_flag || header_cut_flag);
	if (y.orig > 0 && (y.pos == p.audio_start || (p.info_flag && y.pos == p.info.pos + p.info.bytes) || joined_late_flag)) {
		return "-";
	}
	if (p.one_rate_flag && kept_flag && seen_flag && y.intact_flag) {
		return "the bytes before it hold its frames";
	}
	return t.looks_whole(y.pos - (t.d.info_fields_flag ? p.info.pos + p.info.bytes : p.audio_start)) ? "-" : "";
}

// Why the file counts the frames lost between two frames placed one after the other (x's original
// taken as `orig_x`): "" where it does not, "-" where it shows no trace of them, "?" where it does
// not tell whether any were (the answer places them together or says it does not know).
std::string why_between(const Truth& t, const PlacedFrame& x, int64_t orig_x, const PlacedFrame& y)
{
	if (orig_x < 0) {
		// The file's first frame written again right after itself: as two frames of the same bytes,
		// which the file cannot tell from its first frame and a silent one like it.
		return "nothing between";
	}
	const Parsed& p = t.p;
	const std::vector<Frame>& frames = p.frames;
	const Frame& fx = frames[size_t(orig_x)];
	const Frame& fy = frames[size_t(y.orig)];
	const int64_t dt = y.orig - orig_x;
	const auto between = spots_between(t.c.spots, fx.pos + 1, fy.pos + 3);
	const bool kept_flag = std::all_of(between.begin(), between.end(), [](const Spot* s) { return keeps_length(s->harm); });
	const bool twice_flag = !between.empty() && std::all_of(between.begin(), between.end(), [](const Spot* s) { return s->harm == Harm::TWICE; });
	const int64_t gap = reservoir_gap(fx, fy);
	const bool joins_flag = gap >= 0 && gap < 8;
	const int64_t bytes = y.pos - x.pos - fx.bytes;
	int64_t whole_bytes = 0;
	for (int64_t j = orig_x + 1; j < y.orig; ++j) {
		whole_bytes += frames[size_t(j)].bytes;
	}
	const bool both_flag = x.intact_flag && y.intact_flag;
	if (dt == 1 && bytes == 0) {
		// A reservoir left unused between them is what a cut of whole frames leaves too.
		return (gap == INT64_MIN || joins_flag) ? "nothing between" : "?";
	}
	if (bytes == 0 && !(gap != INT64_MIN && gap < 0)) {
		return "-";
	}
	if (p.one_rate_flag && kept_flag && both_flag && bytes == whole_bytes && !joins_flag) {
		return "the bytes between hold the frames lost";
	}
	if (dt == 1 && twice_flag && both_flag) {
		return "a span written twice between";
	}
	if (dt == 1 && joins_flag && both_flag && !t.looks_whole(bytes)) {
		return "the reservoir goes on";
	}
	return t.looks_whole(bytes) ? "-" : "";
}

// The answer judged against the truth: "" when it holds.
std::string judge(const DrawnCase& c, const Bytes& original, const Parsed& p, const Damaged& d, const Answer& a)
{
	const int64_t n = int64_t(p.frames.size());
	if (!a.read_flag) {
		return "";  // no frame found: nothing is placed
	}
	// A decoder that reads the file whole steps over the info frame's length as its header gives it:
	// a first frame that begins inside it (the info frame cut short past its header) is lost to it.
	const std::vector<render::MpegFrames::Run>& runs = a.placed.map.runs;
	const int64_t info_at = d.info_copies.empty() ? -1 : d.info_copies[0].pos;
	const bool info_head_flag = info_at >= 0 && info_at + 4 <= int64_t(d.bytes.size())
	                            && std::equal(original.begin() + p.info.pos, original.begin() + p.info.pos + 4, d.bytes.begin() + info_at);
	if (a.placed.whole_flag && p.info_flag && info_head_flag && !runs.empty() && runs[0].pos > info_at && runs[0].pos < info_at + p.info.bytes) {
		return "read whole, though its first frame begins inside the info frame";
	}
	std::string err;
	const std::vector<PlacedFrame> got = placed_frames(d, a, n, err);
	std::vector<int64_t> orig_before;
	int64_t repeats = 0;
	if (err.empty()) {
		err = check_order(original, p, got, orig_before, repeats);
	}
	if (!err.empty() || got.empty()) {
		return err;
	}
	const Truth t{c, p, d};
	// Whether the info frame's count is whole and where it is read, and nothing the file cannot
	// tell was written twice.
	const bool count_flag = p.info_flag && p.info_frames == n && d.info_fields_flag && repeats == 0;
	const bool end_flag = got.back().orig == n - 1 && got.back().intact_flag
	                      && std::none_of(c.spots.begin(), c.spots.end(), [](const Spot& s) { return s.harm == Harm::TAIL_JUNK; });
	// Why the file counts each place (see why_first, why_between).
	std::vector<std::string> why(got.size());
	int open = 0;
	for (size_t k = 0; k < got.size(); ++k) {
		why[k] = (k == 0) ? why_first(t, got[k]) : why_between(t, got[k - 1], orig_before[k], got[k]);
		open += (why[k].empty() || why[k] == "-") ? 1 : 0;
	}
	// Frames lost where the file shows no trace of them (its end among those places), which the count
	// says are missing, or shared among places it does not count: a reservoir that goes on across
	// bytes may have gone on by chance across frames lost there too.
	int64_t traceless = n - 1 - got.back().orig + ((why[0] == "-") ? got[0].orig : 0);
	for (size_t k = 1; k < got.size(); ++k) {
		traceless += (why[k] == "-") ? got[k].orig - orig_before[k] - 1 : 0;
	}
	for (size_t k = 0; k < got.size(); ++k) {
		if (why[k].empty() && open == 1 && count_flag && end_flag) {
			why[k] = "the info frame counts the one place not counted otherwise";
		}
		if (why[k] == "the reservoir goes on" && count_flag && (traceless > 0 || open > 1)) {
			why[k] = "?";
		}
	}
	// Frames of a stretch of alike ones (a pause's) read twice where a span of them was written twice
	// (see check_order), and as many of the same stretch left out further on where the padding breaks:
	// the frames read are the file's, byte for byte, and which of the alike ones were the copy nothing
	// in the file tells.
	int64_t alike_twice = 0;
	size_t alike_from = 0;
	for (size_t k = 0; k < got.size(); ++k) {
		const PlacedFrame& y = got[k];
		const int64_t dt = (k == 0) ? y.orig + 1 : y.orig - orig_before[k];
		const int64_t da = (k == 0) ? y.out + 1 : y.out - got[k - 1].out;
		if (k > 0 && orig_before[k] != got[k - 1].orig) {
			alike_twice += got[k - 1].orig - orig_before[k];
			alike_from = size_t(y.orig);
		}
		bool alike_flag = k > 0 && da < dt && dt - da <= alike_twice;
		for (size_t i = alike_from; i < size_t(y.orig) && alike_flag; ++i) {
			alike_flag = same_bytes(original, p.frames[i], p.frames[alike_from]);
		}
		if (alike_flag) {
			alike_twice -= dt - da;
			continue;
		}
		if (dt == da || why[k] == "-") {
			continue;
		}
		std::ostringstream o;
		o << "frame " << y.orig << " (at " << y.pos << ") placed at " << y.out << ", " << (da < dt ? dt - da : da - dt) << " frames "
		  << (da < dt ? "early" : "late");
		const bool told_flag = y.begins != nullptr && (y.begins->left_out_bytes > 0 || y.begins->unknown_flag);
		if (!why[k].empty() && why[k] != "?") {
			return o.str() + " where the file counts them: " + why[k];
		}
		// The frames lost where the file shows no trace may be put where it shows a place.
		if (why[k].empty() && da > dt && da - dt <= traceless) {
			traceless -= da - dt;
			continue;
		}
		if (!told_flag) {
			return o.str() + ", and nothing said there";
		}
	}
	// The end: frames missing where the count tells, and never more than the file's frames.
	const bool exact_flag = std::all_of(got.begin(), got.end(), [](const PlacedFrame& f) { return f.out == f.orig; });
	const int64_t missing = a.placed.whole_flag ? 0 : a.placed.placement.missing;
	if (count_flag && exact_flag && open == 0 && !a.placed.whole_flag && missing != n - 1 - got.back().orig) {
		return "missing at the end: " + std::to_string(missing) + ", truly " + std::to_string(n - 1 - got.back().orig);
	}
	// Junk after the whole stream, of well more bytes than were cut out before it, cannot stand where
	// its frames stood: where the answer guesses what places lost, the end lost none.
	int64_t cut_bytes = 0;
	int64_t junk_bytes = 0;
	bool cuts_only_flag = true;
	for (const Spot& s : c.spots) {
		cut_bytes += (s.harm == Harm::CUT || s.harm == Harm::CUT_FRAMES) ? s.len : 0;
		junk_bytes += (s.harm == Harm::TAIL_JUNK) ? s.len : 0;
		cuts_only_flag = cuts_only_flag && (s.harm == Harm::CUT || s.harm == Harm::CUT_FRAMES || s.harm == Harm::TAIL_JUNK || keeps_length(s.harm));
	}
	const auto& placed_runs = a.placed.placement.runs;
	const bool guessed_flag = std::any_of(placed_runs.begin(), placed_runs.end(), [](const render::MpegPlacement::PlacedRun& r) { return r.unknown_flag; });
	if (count_flag && cuts_only_flag && guessed_flag && got.back().orig == n - 1 && got.back().intact_flag && !a.placed.whole_flag && a.placed.placement.tail_damaged_flag
	    && 2 * cut_bytes < junk_bytes) {
		return "junk after the whole stream, more than twice the " + std::to_string(cut_bytes) + " bytes cut, taken for damage of its end";
	}
	const bool guess_flag = std::any_of(why.begin(), why.end(), [](const std::string& w) { return w == "-"; });
	if (got.back().out + 1 + missing > n + repeats && !guess_flag) {
		return "the output holds " + std::to_string(got.back().out + 1 + missing) + " frames, the file " + std::to_string(n);
	}
	return "";
}

uint64_t env_number(const char* name, uint64_t otherwise)
{
	const char* v = std::getenv(name);
	return (v != nullptr && *v != 0) ? std::strtoull(v, nullptr, 10) : otherwise;
}

// The file as its writer writes it without an info frame: the frames alone.
Bytes without_info_frame(const Encoded& e)
{
	Bytes bare = e.bytes;
	if (e.parsed.info_flag) {
		bare.erase(bare.begin() + e.parsed.info.pos, bare.begin() + e.parsed.info.pos + e.parsed.info.bytes);
	}
	return bare;
}

// Each writer's file as it writes it without an info frame, its first frame at its first byte and
// three frames or more, parsed.
struct BareFile {
	const Encoded* e = nullptr;
	Bytes bytes;
	Parsed parsed;
};

const std::vector<BareFile>& bare_files()
{
	static const std::vector<BareFile> files = [] {
		std::vector<BareFile> v;
		for (const Encoded& e : encoded_files()) {
			BareFile f{&e, without_info_frame(e), {}};
			f.parsed = parse_mpeg(f.bytes);
			if (f.parsed.frames.size() >= 3 && f.parsed.frames[0].pos == 0) {
				v.push_back(std::move(f));
			}
		}
		return v;
	}();
	return files;
}

// Every drawn row read as it should be; else how many were not, the first of them, and a few
// printed (VORTIGAN_MPEG_FAILURES of them).
void expect_read_as_drawn(const std::vector<std::string>& failures, int rows)
{
	EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows << " read otherwise, the first: " << (failures.empty() ? "" : failures[0]);
	for (size_t i = 0; i < failures.size() && i < size_t(env_number("VORTIGAN_MPEG_FAILURES", 3)); ++i) {
		std::printf("%s\n", failures[i].c_str());
	}
}

// The files of the lists given that `wanted` takes, in their order.
std::vector<const Encoded*> files_where(std::initializer_list<const std::vector<Encoded>*> lists, bool (*wanted)(const Encoded& e))
{
	std::vector<const Encoded*> files;
	for (const std::vector<Encoded>* list : lists) {
		for (const Encoded& e : *list) {
			if (wanted(e)) {
				files.push_back(&e);
			}
		}
	}
	return files;
}

// The answer's runs, in words, for a case replayed alone.
std::string answer_words(const Answer& a)
{
	std::ostringstream o;
	const render::MpegFrames& m = a.placed.map;
	o << "map: info " << m.info_frames << " at " << m.info_end << ", tail " << m.tail << ", cut " << m.cut_flag << "; whole " << a.placed.whole_flag << "\n";
	for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
		o << "  run at " << r.run.pos << ", " << r.run.frames << " frames, dropped " << r.run.dropped << " (" << r.run.dropped_bytes << " bytes): first " << r.first << ", damage " << r.damage_bytes << ", left out "
		  << r.left_out_bytes << ", twice " << r.twice << (r.joined_flag ? ", joined" : "") << (r.unknown_flag ? ", unknown" : "") << "\n   ";
		for (int64_t k = 0; k < r.run.frames; ++k) {
			o << " " << m.frames[r.run.first + size_t(k)].pos;
		}
		o << "\n";
	}
	o << "  missing " << a.placed.placement.missing << ", end twice " << a.placed.placement.end_twice << "\n";
	return o.str();
}

// The info frame read as the undamaged file's: its count, delay and padding, the first run at frame 0.
void expect_info_read_whole(const Answer& a, const Answer& whole, int64_t info_frames)
{
	ASSERT_TRUE(a.read_flag);
	const render::MpegFrames& m = a.placed.map;
	EXPECT_FALSE(m.info_damaged_flag);
	EXPECT_EQ(m.info_frames, info_frames);
	EXPECT_EQ(m.delay, whole.placed.map.delay);
	EXPECT_EQ(m.padding, whole.placed.map.padding);
	ASSERT_FALSE(a.placed.placement.runs.empty());
	EXPECT_EQ(a.placed.placement.runs[0].first, 0) << answer_words(a);
}

// Runs `count` cases from `seed`; the failures, in words.
std::vector<std::string> run_draws(uint64_t seed, int count, int most_failures)
{
	std::vector<std::string> failures;
	const int only = int(env_number("VORTIGAN_MPEG_CASE", uint64_t(-1)));
	for (int i = (only >= 0 ? only : 0); i < (only >= 0 ? only + 1 : count) && int(failures.size()) < most_failures; ++i) {
		std::mt19937_64 rng(seed * 1000003 + uint64_t(i));
		const DrawnCase c = draw_case(rng);
		const Encoded& e = encoded_files()[c.file];
		const Bytes whole = with_tags(e.bytes, c.front, c.id3v1_flag, c.ape_flag, rng);
		const Parsed p = parse_mpeg(whole);
		const Damaged d = harm(whole, p, c.spots, rng);
		const Answer a = place(d.bytes);
		const std::string verdict = judge(c, whole, p, d, a);
		if (const char* path = std::getenv("VORTIGAN_MPEG_SAVE")) {
			std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(d.bytes.data()), std::streamsize(d.bytes.size()));
		}
		if (std::getenv("VORTIGAN_MPEG_SHOW") != nullptr) {
			std::printf("case %d: %s\n%s", i, case_words(c).c_str(), answer_words(a).c_str());
		}
		if (!verdict.empty()) {
			failures.push_back("seed " + std::to_string(seed) + " case " + std::to_string(i) + ": " + case_words(c) + ": " + verdict);
		}
	}
	return failures;
}

}  // namespace

// The encoders' files as this test's parser reads them: every frame of each, the info frame's count
// equal to the frames after it where there is one.
TEST(MpegPlacement, EncodersFilesParsed)
{
	const std::vector<Encoded>& files = encoded_files();
	ASSERT_FALSE(files.empty());
	for (const Encoded& e : files) {
		EXPECT_EQ(e.parsed.audio_end, int64_t(e.bytes.size())) << e.name;
		if (e.parsed.info_flag) {
			EXPECT_EQ(e.parsed.info_frames, int64_t(e.parsed.frames.size())) << e.name;
		}
		// Undamaged, each is read whole.
		const Answer a = place(e.bytes);
		ASSERT_TRUE(a.read_flag) << e.name;
		EXPECT_TRUE(a.placed.whole_flag) << e.name;
		EXPECT_EQ(a.placed.map.get_frames(), int64_t(e.parsed.frames.size())) << e.name;
	}
}

// Undamaged files of ffmpeg's writer, each read whole as its decoder reads it: frames of digital
// silence that repeat one another (one after its like, a pattern broken by a frame between, frames
// alike but for where the next one's data begins) are no span written twice; an info frame whose
// checksum ffmpeg takes over 190 bytes, wherever its tag lies and however short the frame, counts.
TEST(MpegPlacement, UndamagedFfmpegFilesReadWhole)
{
	struct Row {
		const char* name;
		const char* args;
	};
	const Row rows[] = {
		{"44.1 kHz mono 48 kbit/s, no info frame", "-ac 1 -b:a 48k -write_xing 0"},
		{"44.1 kHz mono 96 kbit/s, no info frame", "-ac 1 -b:a 96k -write_xing 0"},
		{"44.1 kHz mono 160 kbit/s, no info frame", "-ac 1 -b:a 160k -write_xing 0"},
		{"48 kHz mono", "-ac 1 -ar 48000"},
		{"44.1 kHz mono 32 kbit/s", "-ac 1 -b:a 32k"},
	};
	const fs::path dir = fs::temp_directory_path() / ("vortigan_mpeg_whole_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string src = (dir / "src.wav").string();
	std::string script = "set -e; sox -R -V1 -n -r 44100 -c 2 -b 16 " + src + ".in.wav synth 1.2 sine 200-3000 sine 330-5000 gain -4; sox -R -V1 " + src
	                     + ".in.wav " + src + " pad 0.6@0.6; ";
	for (size_t i = 0; i < std::size(rows); ++i) {
		script += "( ffmpeg -v error -y -i " + src + " " + rows[i].args + " -c:a libmp3lame -f mp3 " + (dir / ("f" + std::to_string(i) + ".mp3")).string() + " ) & ";
	}
	script += "wait";
	ASSERT_EQ(std::system(script.c_str()), 0) << script;
	for (size_t i = 0; i < std::size(rows); ++i) {
		SCOPED_TRACE(rows[i].name);
		std::ifstream f(dir / ("f" + std::to_string(i) + ".mp3"), std::ios::binary);
		const Bytes bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
		const Parsed p = parse_mpeg(bytes);
		ASSERT_FALSE(p.frames.empty());
		const Answer a = place(bytes);
		ASSERT_TRUE(a.read_flag);
		EXPECT_TRUE(a.placed.whole_flag) << answer_words(a);
		EXPECT_EQ(a.placed.map.get_frames(), int64_t(p.frames.size())) << answer_words(a);
		EXPECT_EQ(a.placed.map.info_frames, p.info_flag ? p.info_frames : -1) << answer_words(a);
		EXPECT_FALSE(a.placed.map.info_damaged_flag);
		EXPECT_EQ(a.placed.map.delay >= 0, p.info_flag);
	}
	fs::remove_all(dir);
}

// Damage inside an info frame with lame's tag, its delay and padding left whole, in every encoder's
// file that has one (lame and ffmpeg's writer, CBR, VBR and free format, each rate and channels):
// over the tag's word, the flags, the count and the seek table, zeros or noise, of a few bytes or
// many, with or without zeros after the last frame (which hold no frame). The fields the frames tell
// written again, the checksum holds: the count, delay and padding are the undamaged file's. Zeros
// from the padding to the music's length (never zero) took the padding: the frame counts nothing.
TEST(MpegPlacement, InfoFrameDamageReadWhereItsChecksumTells)
{
	struct Row {
		int64_t from;  // from the tag's word
		int64_t len;
		bool noise_flag;
	};
	const Row rows[] = {{3, 22, true}, {3, 34, true}, {0, 8, false}, {4, 4, true}, {8, 30, false}, {20, 22, true}, {59, 22, true}, {2, 60, false}};
	std::mt19937_64 rng(11);
	int drawn = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (!p.info_flag || !p.lame_flag) {
			continue;
		}
		const Answer whole = place(e.bytes);
		ASSERT_GE(whole.placed.map.delay, 0) << e.name;
		const int64_t tag = p.info.pos + p.tag_at;
		const int64_t lame = p.fields_end - 36;
		for (const Row& row : rows) {
			for (const int64_t tail : {int64_t(0), int64_t(1000)}) {
				SCOPED_TRACE(e.name + ": " + (row.noise_flag ? "noise" : "zeros") + " over " + std::to_string(row.len) + " bytes from the tag's word +"
				             + std::to_string(row.from) + ", " + std::to_string(tail) + " zeros after the frames");
				if (tag + row.from + row.len > lame) {
					continue;
				}
				Bytes b = e.bytes;
				for (int64_t i = tag + row.from; i < tag + row.from + row.len; ++i) {
					b[size_t(i)] = row.noise_flag ? uint8_t(rng()) : uint8_t(0);
				}
				b.insert(b.begin() + p.audio_end, size_t(tail), uint8_t(0));
				const Answer a = place(b);
				++drawn;
				expect_info_read_whole(a, whole, p.info_frames);
			}
		}
		// Zeros over the padding: from the delay's last byte, or the padding's last, to the music's
		// length or well past the tag.
		for (const std::pair<int64_t, int64_t>& zeros : {std::pair<int64_t, int64_t>{22, 64}, {22, 10}, {23, 9}, {23, 30}}) {
			SCOPED_TRACE(e.name + ": zeros over lame's tag +" + std::to_string(zeros.first) + ", " + std::to_string(zeros.second) + " bytes");
			Bytes b = e.bytes;
			std::fill_n(b.begin() + lame + zeros.first, zeros.second, uint8_t(0));
			const Answer a = place(b);
			++drawn;
			ASSERT_TRUE(a.read_flag);
			EXPECT_TRUE(a.placed.map.info_damaged_flag);
			EXPECT_LT(a.placed.map.delay, 0);
			EXPECT_FALSE(a.placed.whole_flag);
		}
	}
	EXPECT_GT(drawn, 50);
}

// Noise over an info frame of a file with checksums, from inside its side information (which then
// fails its checksum) over the tag's word and on, lame's delay and padding left whole, in CBR and
// VBR: the zeros after its tags tell it an info frame, read as its fields and the frames tell. Over
// the delay and padding too it counts nothing, and says so. Without the info frame, the same noise
// over the first audio frame's side information leaves none taken for one.
TEST(MpegPlacement, InfoFrameWhoseSideInformationAndTagNoiseTook)
{
	struct Row {
		int64_t from;  // from the frame's start
		int64_t to;  // from lame's tag (the encoder's name), negative: before it
		bool counted_flag;  // the delay and padding left whole
	};
	const Row rows[] = {{6, -100, true}, {12, -1, true}, {8, 8, true}, {20, 20, true}, {12, 24, false}, {10, 36, false}};
	std::mt19937_64 rng(14);
	int drawn = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (!p.info_flag || !p.lame_flag || (e.bytes[size_t(p.info.pos) + 1] & 1) != 0) {
			continue;
		}
		const Answer whole = place(e.bytes);
		ASSERT_GE(whole.placed.map.delay, 0) << e.name;
		const int64_t lame = p.fields_end - 36;
		for (const Row& row : rows) {
			SCOPED_TRACE(e.name + ": noise from byte " + std::to_string(row.from) + " of the info frame to lame's tag " + std::to_string(row.to));
			Bytes b = e.bytes;
			for (int64_t i = p.info.pos + row.from; i < lame + row.to; ++i) {
				b[size_t(i)] = uint8_t(rng());
			}
			const Answer a = place(b);
			++drawn;
			ASSERT_TRUE(a.read_flag);
			const render::MpegFrames& m = a.placed.map;
			EXPECT_EQ(m.info_damaged_flag, !row.counted_flag);
			EXPECT_EQ(m.info_end, p.info.pos + p.info.bytes);
			EXPECT_EQ(m.info_frames, row.counted_flag ? p.info_frames : -1);
			EXPECT_EQ(m.delay, row.counted_flag ? whole.placed.map.delay : -1);
			EXPECT_EQ(m.padding, row.counted_flag ? whole.placed.map.padding : -1);
			ASSERT_FALSE(a.placed.placement.runs.empty());
			EXPECT_EQ(a.placed.placement.runs[0].first, 0) << answer_words(a);
		}
		Bytes alone = e.bytes;
		alone.erase(alone.begin() + p.info.pos, alone.begin() + p.info.pos + p.info.bytes);
		for (int64_t i = p.info.pos + 8; i < p.info.pos + 30; ++i) {
			alone[size_t(i)] = uint8_t(rng());
		}
		const Answer a = place(alone);
		++drawn;
		ASSERT_TRUE(a.read_flag);
		EXPECT_LT(a.placed.map.info_end, 0) << e.name << ": " << answer_words(a);
	}
	EXPECT_GE(drawn, 14);
}

// Damage over an info frame's flags (their last byte, with the count and bytes or without, as zeros
// or flags of fewer fields), lame's tag whole after them, in every encoder's file that has one: where
// the flags put the tag, the frame reads as one without it, yet an encoder's name lies where every
// field puts it. The flags and count written again as the encoder writes them, the checksum holds:
// the count, delay and padding are the undamaged file's.
TEST(MpegPlacement, InfoFlagsDamagedBeforeLameTag)
{
	struct Row {
		int64_t len;  // from the flags' last byte
		int flags;  // their last byte then
	};
	const Row rows[] = {{1, 0}, {5, 0}, {9, 0}, {1, 1}, {1, 3}, {1, 7}, {5, 1}};
	int drawn = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (!p.info_flag || !p.lame_flag) {
			continue;
		}
		const Answer whole = place(e.bytes);
		const int64_t flags_at = p.info.pos + p.tag_at + 7;
		for (const Row& row : rows) {
			SCOPED_TRACE(e.name + ": zeros over " + std::to_string(row.len) + " bytes from the flags' last byte, which is " + std::to_string(row.flags));
			Bytes b = e.bytes;
			std::fill_n(b.begin() + flags_at, row.len, uint8_t(0));
			b[size_t(flags_at)] = uint8_t(row.flags);
			const Answer a = place(b);
			++drawn;
			expect_info_read_whole(a, whole, p.info_frames);
		}
	}
	EXPECT_GT(drawn, 50);
}

// Damage inside the seek table of an info frame without lame's tag (in VBR and ABR, MPEG-1, 2 and
// 2.5): zeros or noise over it, or noise put in it, a few bytes or more than the table. Its count
// and bytes, which the frames after it bear out (the bytes put in left out), are read: a seek table
// is not needed to read it. Noise over its count or bytes leaves it counting nothing, and so do noise
// or zeros over where lame's tag would lie (it may have held one, and its delay and padding).
TEST(MpegPlacement, UntaggedInfoFrameReadWithoutItsSeekTable)
{
	enum class Hurt { ZEROS,
		              NOISE,
		              PUT_IN };
	struct Row {
		Hurt hurt;
		int64_t from;  // from the tag's word
		int64_t len;
		bool counted_flag;
	};
	const Row rows[] = {{Hurt::ZEROS, 50, 60, true}, {Hurt::NOISE, 17, 20, true}, {Hurt::NOISE, 60, 59, true}, {Hurt::NOISE, 60, 70, false}, {Hurt::ZEROS, 60, 200, false}, {Hurt::PUT_IN, 81, 63, true}, {Hurt::PUT_IN, 20, 5, true}, {Hurt::PUT_IN, 40, 300, true}, {Hurt::PUT_IN, 100, 30, true}, {Hurt::NOISE, 9, 2, false}, {Hurt::NOISE, 13, 30, false}, {Hurt::PUT_IN, 10, 63, false}};
	std::mt19937_64 rng(15);
	int drawn = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (!p.info_flag || p.lame_flag) {
			continue;
		}
		const int64_t tag = p.info.pos + p.tag_at;
		for (const Row& row : rows) {
			SCOPED_TRACE(e.name + ": " + std::to_string(row.len) + " bytes " + (row.hurt == Hurt::ZEROS ? "of zeros over" : row.hurt == Hurt::NOISE ? "of noise over"
			                                                                                                                                        : "of noise put in")
			             + " from the tag's word +" + std::to_string(row.from));
			Bytes b = e.bytes;
			Bytes noise(size_t(row.len));
			for (uint8_t& x : noise) {
				x = (row.hurt == Hurt::ZEROS) ? uint8_t(0) : uint8_t(rng());
			}
			if (row.hurt == Hurt::PUT_IN) {
				b.insert(b.begin() + tag + row.from, noise.begin(), noise.end());
			} else {
				std::copy(noise.begin(), noise.end(), b.begin() + tag + row.from);
			}
			const Answer a = place(b);
			++drawn;
			ASSERT_TRUE(a.read_flag);
			const render::MpegFrames& m = a.placed.map;
			EXPECT_EQ(m.info_damaged_flag, !row.counted_flag) << answer_words(a);
			EXPECT_EQ(m.info_frames, row.counted_flag ? p.info_frames : -1) << answer_words(a);
			EXPECT_LT(m.delay, 0);
			ASSERT_FALSE(a.placed.placement.runs.empty());
			EXPECT_EQ(a.placed.placement.runs[0].first, 0) << answer_words(a);
		}
	}
	EXPECT_GE(drawn, 30);
}

// What damage leaves of an info frame, of each writer that writes one (lame CBR, VBR and ABR at
// every rate, mono and stereo, with checksums, in free format; ffmpeg's writer), with lame's tag or
// with the Xing fields alone (the tag cleared), read where the frames after it bear it out, else
// told damaged and read as a file without it:
// - noise put in among the bytes the Xing fields give, a byte to hundreds, at each of their bytes:
//   the count, and the bytes with those put in taken out, are the frames' (without lame's tag);
// - zeros from the seek table's start over lame's tag or the room for it: a table that never rises
//   is none an encoder writes, and the frame counts nothing; zeros over the table alone, the Xing
//   fields without lame's tag are read;
// - a cut from the frame's first byte (an ID3v2 tag before it or none) that leaves the music's length
//   in lame's tag, which the frames bear out: what is left before the first frame is told as the
//   info frame, damaged.
// Controls: each file undamaged, and the same cuts into the first audio frame of a file that has no
// info frame, or of one begun at an audio frame, leave no info frame told.
TEST(MpegPlacement, InfoFrameRemainsReadWhereTheFramesBearThemOut)
{
	enum class Hurt { PUT_IN_BYTES,
		              ZEROS_FROM_TABLE,
		              CUT_HEAD };
	std::mt19937_64 rng(17);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	const auto noise = [&rng](int64_t len) {
		Bytes n(static_cast<size_t>(len));
		std::generate(n.begin(), n.end(), [&rng] { return uint8_t(rng()); });
		return n;
	};
	int drawn = 0;
	int controls = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (!p.info_flag) {
			// A file of audio frames alone, cut into its first frame's head.
			const int64_t len = pick(4, p.frames[0].bytes - 1);
			for (const int64_t front : {int64_t(0), pick(40, 300)}) {
				Bytes b = e.bytes;
				b.erase(b.begin() + p.frames[0].pos, b.begin() + p.frames[0].pos + len);
				const Answer a = place(with_tags(b, front, false, false, rng));
				++controls;
				EXPECT_TRUE(a.placed.map.info_end < 0 && !a.placed.map.info_damaged_flag) << e.name << ", " << len << " bytes cut: " << answer_words(a);
			}
			continue;
		}
		if (!p.lame_flag) {
			continue;  // the untagged copies: each tagged file is cleared below
		}
		const int64_t lame = p.fields_end - 36;
		const int64_t table = p.tag_at + 16;
		const int64_t info_end = p.info.pos + p.info.bytes;
		for (const bool tagged_flag : {true, false}) {
			// ffmpeg's writer always writes lame's tag, after a quality of 0: cleared, it is a tag zeros took.
			if (!tagged_flag && e.bytes[size_t(lame - 1)] == 0) {
				continue;
			}
			Bytes whole = e.bytes;
			if (!tagged_flag) {
				std::fill_n(whole.begin() + lame, 36, uint8_t(0));
			}
			const std::string name = e.name + (tagged_flag ? "" : ", Xing fields alone");
			const Answer undamaged = place(whole);
			++controls;
			EXPECT_TRUE(undamaged.placed.whole_flag && undamaged.placed.map.info_frames == p.info_frames && (undamaged.placed.map.delay >= 0) == tagged_flag) << name;
			struct Drawn {
				Hurt hurt;
				int64_t at;
				int64_t len;
				int64_t front;
			};
			std::vector<Drawn> cases;
			for (int64_t k = 0; k < 4 && !tagged_flag; ++k) {
				cases.push_back({Hurt::PUT_IN_BYTES, p.tag_at + 12 + k, (k % 2 == 0) ? pick(1, 16) : pick(17, 300), 0});
			}
			// Over lame's tag (or its room) to its end, or on to the frame's end.
			cases.push_back({Hurt::ZEROS_FROM_TABLE, table + pick(0, 1), 0, 0});
			cases.push_back({Hurt::ZEROS_FROM_TABLE, table + pick(0, 1), pick(lame + 36, info_end) - lame - 36, 0});
			if (!tagged_flag) {
				cases.push_back({Hurt::ZEROS_FROM_TABLE, table + pick(0, 1), -36 - 4, 0});  // the table alone
			}
			for (const int64_t front : {int64_t(0), pick(40, 300)}) {
				cases.push_back({Hurt::CUT_HEAD, p.info.pos, pick(4, lame + 28 - p.info.pos), front});
			}
			for (const Drawn& c : cases) {
				Bytes b = whole;
				std::string words;
				bool counted_flag = false;
				switch (c.hurt) {
				case Hurt::PUT_IN_BYTES: {
					const Bytes n = noise(c.len);
					b.insert(b.begin() + c.at, n.begin(), n.end());
					words = std::to_string(c.len) + " bytes of noise put in at the bytes' +" + std::to_string(c.at - p.tag_at - 12);
					counted_flag = true;
					break;
				}
				case Hurt::ZEROS_FROM_TABLE:
					std::fill(b.begin() + c.at, b.begin() + lame + 36 + c.len, uint8_t(0));
					words = "zeros from the seek table's +" + std::to_string(c.at - table) + " to lame's tag's end +" + std::to_string(c.len);
					counted_flag = c.len < -36;
					break;
				case Hurt::CUT_HEAD:
					b.erase(b.begin() + c.at, b.begin() + c.at + c.len);
					b = with_tags(b, c.front, false, false, rng);
					words = std::to_string(c.len) + " bytes cut from the frame's start, after " + std::to_string(c.front) + " bytes of ID3v2";
					break;
				}
				if (c.hurt == Hurt::CUT_HEAD && !tagged_flag) {
					continue;  // nothing left tells the Xing fields alone
				}
				SCOPED_TRACE(name + ": " + words);
				const Answer a = place(b);
				++drawn;
				ASSERT_TRUE(a.read_flag);
				const render::MpegFrames& m = a.placed.map;
				const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
				// Read as the undamaged file, or told and passed over, the frames after it in their places.
				const int64_t first = info_end + ((c.hurt == Hurt::PUT_IN_BYTES) ? c.len : (c.hurt == Hurt::CUT_HEAD) ? c.front - c.len
				                                                                                                      : 0);
				const bool read_flag = counted_flag ? (!m.info_damaged_flag && m.info_frames == p.info_frames && m.delay < 0)
				                                    : (m.info_damaged_flag && m.info_frames < 0 && m.delay < 0 && !a.placed.whole_flag);
				EXPECT_TRUE(read_flag && m.info_end == first && !runs.empty() && runs[0].run.pos == first && runs[0].first == 0 && m.get_frames() == p.info_frames)
					<< (counted_flag ? "counted" : "told damaged") << " wanted; " << answer_words(a);
			}
		}
		// The same cuts into the head of an audio frame the file begins at.
		const Frame& f = p.frames[size_t(pick(1, int64_t(p.frames.size()) - 2))];
		Bytes b(e.bytes.begin() + f.pos, e.bytes.begin() + p.audio_end);
		const int64_t len = pick(4, std::min(f.bytes - 1, lame + 28 - p.info.pos));
		b.erase(b.begin(), b.begin() + len);
		const Answer a = place(with_tags(b, pick(40, 300), false, false, rng));
		++controls;
		EXPECT_TRUE(a.placed.map.info_end < 0 && !a.placed.map.info_damaged_flag) << e.name << ", from frame at " << f.pos << ", " << len << " bytes cut: " << answer_words(a);
	}
	EXPECT_GE(drawn, 150);
	EXPECT_GE(controls, 60);
}

// Noise over an info frame without checksums, its tag's word among what it took: where its side
// information is zeros to the first granule's global gain (the noise after it, in the side
// information, on the tag, or past the frame into the frames after it), or the frame ends in the
// zeros its writer leaves after the tags (the side information taken too) before a first audio
// frame whose data begins in itself, it is the info frame, not audio: every Layer III writer's,
// of every rate, mono and stereo, CBR, VBR, ABR, free format, with lame's tag or without, noise
// over it or put in. The same noise over the first audio frame of a file without an info frame
// (lame -t, or the info frame taken out), and every audio frame of every file made its first,
// leave none taken for one.
TEST(MpegPlacement, InfoFrameWhoseTagNoiseTook)
{
	struct Row {
		const char* name;
		int64_t from;  // from the frame's start; negative: from the tag's word
		int64_t to;  // from the tag's word; past_end: from the frame's end; zeros_end: that many bytes before the frame's last, past the tags
		bool put_in_flag;  // noise put in at `from`, `to` bytes of it
	};
	constexpr int64_t past_end = 100000;
	constexpr int64_t zeros_end = 200000;
	const Row rows[] = {
		{"side information's end and the tag", -3, 4, false},
		{"the tag and its flags, from the first granule's big values", 12, 8, false},
		{"from the side information past the frame", 14, past_end + 300, false},
		{"put in inside the side information", -2, 700, true},
		{"side information past the tags, to the zeros after them", 4, zeros_end + 70, false},
		{"side information and tag", 4, 6, false},
	};
	// Where a row's noise lies in a frame at `at` of `bytes`, its tag's word at `tag`.
	const auto span = [&](const Row& row, int64_t at, int64_t bytes, int64_t tag) {
		const int64_t from = at + ((row.from < 0) ? tag + row.from : row.from);
		const int64_t to = (row.put_in_flag) ? from + row.to : (row.to >= zeros_end) ? at + bytes - (row.to - zeros_end)
		                                                   : (row.to >= past_end)    ? at + bytes + row.to - past_end
		                                                                             : at + tag + row.to;
		return std::pair<int64_t, int64_t>{from, to};
	};
	const auto harm_span = [](const Bytes& b, const Row& row, std::pair<int64_t, int64_t> at, std::mt19937_64& rng) {
		Bytes d = b;
		if (row.put_in_flag) {
			Bytes noise(size_t(at.second - at.first));
			std::generate(noise.begin(), noise.end(), [&rng] { return uint8_t(rng()); });
			d.insert(d.begin() + at.first, noise.begin(), noise.end());
			return d;
		}
		for (int64_t i = at.first; i < at.second; ++i) {
			d[size_t(i)] = uint8_t(rng());
		}
		return d;
	};
	std::mt19937_64 rng(15);
	int drawn = 0;
	int controls = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (p.layer != 3 || p.frames.size() < 4 || (e.bytes[size_t(p.frames[0].pos) + 1] & 1) == 0) {
			continue;
		}
		// The first audio frame of the file as it is, or without its info frame.
		Bytes alone = e.bytes;
		if (p.info_flag) {
			alone.erase(alone.begin() + p.info.pos, alone.begin() + p.info.pos + p.info.bytes);
		}
		// The tag's word after the side information, where an info frame holds it.
		const uint8_t* const h = &e.bytes[size_t(p.frames[0].pos)];
		const bool mono_flag = (h[3] >> 6) == 3;
		const int64_t tag = 4 + ((((h[1] >> 3) & 3) != 3) ? (mono_flag ? 9 : 17) : (mono_flag ? 17 : 32));
		for (const Row& row : rows) {
			// The zeros kept must lie past the tags, in a frame that holds them.
			if (p.info_flag && (p.tag_at - p.info.pos != tag || (row.to >= zeros_end && p.info.bytes - (row.to - zeros_end) < p.fields_end - p.info.pos))) {
				continue;
			}
			SCOPED_TRACE(e.name + ": " + row.name);
			if (p.info_flag) {
				const std::pair<int64_t, int64_t> at = span(row, p.info.pos, p.info.bytes, tag);
				const Answer a = place(harm_span(e.bytes, row, at, rng));
				++drawn;
				const render::MpegFrames& m = a.placed.map;
				// Passed over: where bytes put in lie in it, to the first frame after them, as its
				// checksum tells.
				EXPECT_TRUE(m.info_end == p.info.pos + p.info.bytes || (row.put_in_flag && m.info_end > p.info.pos + p.info.bytes)) << answer_words(a);
				EXPECT_FALSE(a.placed.whole_flag);
				// The first run is placed at its frame of the file, where its frames' bytes tell how
				// many the noise took (of one bit rate; in VBR, none).
				const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
				const int64_t shift = row.put_in_flag ? row.to : 0;
				const auto orig = runs.empty() ? p.frames.end() : std::find_if(p.frames.begin(), p.frames.end(), [&](const Frame& f) { return f.pos + (f.pos >= at.first ? shift : 0) == runs[0].run.pos; });
				EXPECT_TRUE(orig != p.frames.end() && (runs[0].first == orig - p.frames.begin() || (!p.one_rate_flag && at.second > p.frames[0].pos))) << answer_words(a);
			}
			// The same noise over the first audio frame, where it holds the row's span.
			const int64_t audio = p.frames[0].pos - (p.info_flag ? p.info.bytes : 0);
			const std::pair<int64_t, int64_t> at = span(row, audio, p.frames[0].bytes, tag);
			if (at.first < at.second && at.second <= int64_t(alone.size())) {
				const Answer a = place(harm_span(alone, row, at, rng));
				++controls;
				EXPECT_LT(a.placed.map.info_end, 0) << e.name << ", no info frame: " << answer_words(a);
			}
		}
		// Each audio frame, whole, the first of a file.
		for (size_t k = 0; k + 1 < p.frames.size(); ++k) {
			const Answer a = place(Bytes(e.bytes.begin() + p.frames[k].pos, e.bytes.begin() + p.audio_end));
			++controls;
			EXPECT_LT(a.placed.map.info_end, 0) << e.name << ", from frame " << k << ": " << answer_words(a);
		}
	}
	EXPECT_GE(drawn, 60);
	EXPECT_GE(controls, 300);
}

const Encoded& file_named(const std::string& name)
{
	for (const Encoded& e : encoded_files()) {
		if (e.name == name) {
			return e;
		}
	}
	ADD_FAILURE() << "no file " << name;
	return encoded_files().at(0);
}

// A first frame whose header's channel mode alone damage changed (mono for stereo, or the other
// way): the stream is of the kind of the frames after it, its decoder shown the header in their
// mode. Every Layer III writer's, every rate, mono and stereo, CBR, VBR, ABR, each other mode, on
// the info frame (its fields then read as the file's; noise from its side information over lame's
// tag too, the zeros after it kept, when it counts nothing) and on the first audio frame of a file
// without one. Free format is left out: its frames' length is found from headers of one mode.
TEST(MpegPlacement, FirstFrameWhoseChannelModeDamageChanged)
{
	std::mt19937_64 rng(16);
	int drawn = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (p.layer != 3 || p.frames.size() < 4 || render::mpeg_frame_bytes(&e.bytes[size_t(p.frames[0].pos)]) == 0) {
			continue;
		}
		const Answer whole = place(e.bytes);
		const int64_t first = p.info_flag ? p.info.pos : p.frames[0].pos;
		const int mode = e.bytes[size_t(first) + 3] >> 6;
		// Noise that leaves the info frame told by the zeros after its tags (see
		// InfoFrameWhoseTagNoiseTook), in a file without checksums.
		const bool noise_flag = p.info_flag && p.lame_flag && (e.bytes[size_t(first) + 1] & 1) != 0 && p.info.pos + p.info.bytes - p.fields_end >= 70;
		for (int other = 0; other < 4; ++other) {
			for (int noise = 0; noise < (noise_flag ? 2 : 1); ++noise) {
				if (other == mode) {
					continue;
				}
				SCOPED_TRACE(e.name + ": mode " + std::to_string(other) + (noise ? ", noise over the info frame" : ""));
				Bytes b = e.bytes;
				b[size_t(first) + 3] = uint8_t((b[size_t(first) + 3] & 0x3F) | (other << 6));
				for (int64_t i = first + 4; noise && i < p.fields_end; ++i) {
					b[size_t(i)] = uint8_t(rng());
				}
				const Answer a = place(b);
				++drawn;
				EXPECT_TRUE(a.read_flag);
				const render::MpegFrames& m = a.placed.map;
				EXPECT_EQ(m.nbr_chn, whole.placed.map.nbr_chn);
				EXPECT_EQ(m.get_frames(), whole.placed.map.get_frames()) << answer_words(a);
				const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
				EXPECT_EQ(runs.empty() ? -1 : int64_t(runs[0].first), 0) << answer_words(a);
				EXPECT_EQ(m.info_end, p.info_flag ? p.info.pos + p.info.bytes : -1);
				EXPECT_EQ(m.info_frames, (p.info_flag && !noise) ? p.info_frames : -1);
				EXPECT_EQ(m.delay, noise ? -1 : whole.placed.map.delay);
				// Its decoder is shown the frames' mode where the change is of mono for stereo; the
				// others it reads as the same kind.
				const int fd = ::memfd_create("mode.mp3", 0);
				ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
				uint8_t header[4] = {};
				const bool changed_flag = (mode == 3) != (other == 3);
				EXPECT_EQ(render::mended_first_header(fd, first, int64_t(b.size()), header), changed_flag);
				EXPECT_TRUE(!changed_flag || (header[3] >> 6) == (e.bytes[size_t(p.frames[0].pos) + 3] >> 6));
				::close(fd);
			}
		}
	}
	EXPECT_GE(drawn, 100);
}

// The first frame of the parsed file `b` inside a pause: alike the two before it and the two after.
size_t alike_frames_at(const Bytes& b, const Parsed& p)
{
	for (size_t i = 2; i + 2 < p.frames.size(); ++i) {
		bool alike_flag = true;
		for (size_t k = i - 2; k < i + 2 && alike_flag; ++k) {
			alike_flag = same_bytes(b, p.frames[k], p.frames[k + 1]);
		}
		if (alike_flag) {
			return i;
		}
	}
	ADD_FAILURE() << "no pause";
	return 0;
}

// Fifteen frames cut out whole from frame 14 on, where the reservoir breaks (frame 29's data would
// begin inside frame 13's), then junk after the frames a quarter longer than the cut.
std::vector<Spot> cut_frames_then_junk(const Parsed& p)
{
	if (p.frames.size() < 40 || reservoir_gap(p.frames[13], p.frames[29]) >= 0) {
		ADD_FAILURE() << "the reservoir goes on across frames 14 to 28";
		return {};
	}
	const int64_t cut = p.frames[29].pos - p.frames[14].pos;
	return {{Harm::CUT_FRAMES, p.frames[14].pos, cut, "frames 14 to 28"}, {Harm::TAIL_JUNK, p.audio_end, cut + cut / 4, "after the frames"}};
}

// Fifteen frames cut out whole from frame 14 on, where the reservoir breaks, and one more lost
// later, at `later`: the frame 35 cut short by a byte, or the frame 6 cut out from inside frame 5
// to a few bytes short of its end (what is left measures less than half a frame).
std::vector<Spot> cut_frames_and_one_more(const Parsed& p, int later)
{
	std::vector<Spot> spots = cut_frames_then_junk(p);
	if (spots.empty()) {
		return spots;
	}
	spots.pop_back();
	const Frame& f = p.frames[size_t(later)];
	if (later == 6) {
		spots.insert(spots.begin(), Spot{Harm::CUT, p.frames[5].pos + p.frames[5].bytes - 20, 20 + f.bytes - 40, "frame 5 +" + std::to_string(p.frames[5].bytes - 20)});
	} else {
		spots.push_back(Spot{Harm::CUT, f.pos + 100, 1, "frame " + std::to_string(later) + " +100"});
	}
	return spots;
}

// A byte cut from a frame k, and bytes put in 13 bytes into the next, k + 1, which takes all but a
// few bits of its data: the reservoir goes on from k into k + 2 as if k + 1 were not there.
std::vector<Spot> cut_then_put_in_after_unseen_loss(const Parsed& p)
{
	size_t k = 2;
	while (k + 3 < p.frames.size() && !(reservoir_gap(p.frames[k], p.frames[k + 2]) >= 0 && reservoir_gap(p.frames[k], p.frames[k + 2]) < 8)) {
		++k;
	}
	if (k + 3 >= p.frames.size()) {
		ADD_FAILURE() << "no frame that takes all its data";
		k = 2;
	}
	return std::vector<Spot>{{Harm::CUT, p.frames[k].pos + 20, 1, "frame " + std::to_string(k) + " +20"},
	                         {Harm::INSERT, p.frames[k + 1].pos + 13, 2000, "frame " + std::to_string(k + 1) + " +13"}};
}

// Damage at fixed places, whose answer the rules above judge, and what each must show besides.
struct FixedRow {
	const char* name;
	const char* file;
	// The spots, from the parsed file.
	std::vector<Spot> (*spots)(const Parsed& p);
	bool count_flag;  // the info frame's count is read
	bool unknown_flag;  // a run is told as placed after a time the file does not count
	std::vector<int64_t> firsts = {};  // where each run must lie, where the rules above let it be a guess
};

const FixedRow FIXED_ROWS[] = {
	// The info frame's header damaged: read with the header its checksum tells.
	{"InfoHeaderVbr", "lame VBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.info.pos, 2, "the info frame's header"}}; }, true, false},
	{"InfoHeaderBehindId3", "ffmpeg libmp3lame CBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.info.pos, 3, "the info frame's header"}}; }, true, false},
	// The info frame's fields the frames tell damaged (its count, bytes and seek table, lame's,
	// ffmpeg's, lame's in free format; the music's length in lame's tag): written again from the
	// frames, lame's checksum holds, and the count is read.
	{"InfoFields", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.tag_at + 8, 100, "the info frame's fields"}}; }, true, false},
	{"InfoSeekTableVbr", "lame VBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.tag_at + 40, 60, "the info frame's seek table"}}; }, true, false},
	{"InfoSeekTableFfmpeg", "ffmpeg libmp3lame VBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.tag_at + 14, 30, "the info frame's bytes and seek table"}}; }, true,
     false},
	{"InfoSeekTableFree", "lame free format", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.tag_at + 9, 50, "the info frame's count and seek table"}}; }, true, false},
	{"InfoFlagsAndFields", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.tag_at + 4, 13, "the info frame's flags, count and bytes"}}; }, true, false},
	{"InfoMusicLength", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.fields_end - 8, 3, "lame's tag's music length"}}; }, true, false},
	{"InfoCountAndLength", "lame CBR 44.1 kHz", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::OVERWRITE, p.tag_at + 8, 20, "the info frame's count and bytes"}, {Harm::OVERWRITE, p.fields_end - 8, 4, "lame's tag's music length"}};
	 },
     true, false},
	// Other fields of lame's tag damaged, its delay and padding those lame gives: the count the
	// frames bear out is read.
	{"InfoEncoderName", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.fields_end - 36, 12, "lame's tag's encoder"}}; }, true, false},
	// Its delay and padding damaged: no count, the song read as the frames give it.
	{"InfoDelay", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.fields_end - 15, 3, "lame's tag's delay and padding"}}; }, false, false},
	{"InfoDelayFfmpeg", "ffmpeg libmp3lame CBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.fields_end - 15, 2, "lame's tag's delay"}}; }, false, false},
	// The info frame destroyed, or its tag: no frame of silence before the song. The tag's word and
	// flags alone, written again as the encoder writes them, make lame's checksum hold: the count is read.
	{"InfoFrameZeroed", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.info.pos, p.info.bytes, "the info frame"}}; }, false, false},
	{"InfoTagZeroed", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.tag_at, 8, "the info frame's tag"}}; }, true, false},
	// An info frame without lame's tag, whose fields no checksum guards, damaged where they are none an
	// encoder writes (a seek table that goes back, a count of no frames): its count is not read.
	{"UntaggedSeekTableZeroed", "lame VBR 44.1 kHz, Xing without lame's tag", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.tag_at + 66, 60, "the info frame's seek table"}}; }, false, false},
	{"UntaggedCountZeroed", "lame ABR 22.05 kHz, Xing without lame's tag", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.tag_at + 9, 30, "the info frame's count"}}; }, false, false},
	// Noise over the count's last byte and the bytes' first: the bytes are more than any frames the
	// count gives could hold, past the file's end, which a file cut short does not show.
	{"UntaggedCountAndBytesNoise", "lame VBR 44.1 kHz, Xing without lame's tag", [](const Parsed& p) { return std::vector<Spot>{{Harm::OVERWRITE, p.tag_at + 11, 2, "the info frame's count and bytes"}}; }, false, false},
	// Bytes put in the info frame before lame's tag's checksum, a few or more than its length: the
	// frames go on that many bytes past its end, and taken out there its checksum holds.
	{"InfoPutIn", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::INSERT, p.tag_at + 10, 27, "the info frame's count"}}; }, true, false},
	{"InfoPutInPastItsEnd", "lame VBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::INSERT, p.tag_at + 16, 3 * p.info.bytes, "the info frame's seek table"}}; }, true, false},
	// Whole frames cut out of a file without an info frame: told where the reservoir breaks.
	{"CutWithoutInfo", "lame 32 kbit/s 22.05 kHz mono", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::CUT_FRAMES, p.frames[20].pos, p.frames[23].pos - p.frames[20].pos, "frames 20 to 22"}};
	 },
     false, true},
	// Bytes put in a frame, and a cut from inside a frame into the next one's: the frame the count
	// leaves was lost at the cut, which lacks bytes of the frames it drops, not where bytes were added.
	{"PutInThenCutAcrossAHeader", "lame CBR 44.1 kHz", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::INSERT, p.frames[12].pos + 15, 48, "frame 12 +15"},
	                              {Harm::CUT, p.frames[30].pos + 30, p.frames[31].pos + 167 - p.frames[30].pos - 30, "frame 30 +30 to frame 31 +167"}};
	 },
     true,
     true,
     {0, 13, 32}},
	// Bytes cut from inside a frame across the next, then junk after the frames too short to have held
	// a frame: the frames the count leaves were lost at the cut, not at the end.
	{"CutThenJunkShorterThanAFrame", "lame CBR 44.1 kHz", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::CUT, p.frames[20].pos + 30, 1000, "frame 20 +30"}, {Harm::TAIL_JUNK, p.audio_end, 300, "after the frames"}};
	 },
     true,
     true,
     {0, 23}},
	// Noise over frames, then junk after the frames: the last frame ends where the info frame's count of
	// the stream's bytes does, and the end lost none.
	{"OverwriteThenJunk", "lame VBR 44.1 kHz", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::OVERWRITE, p.frames[5].pos + 229, 3500, "frame 5 +229"}, {Harm::TAIL_JUNK, p.audio_end, 5000, "after the frames"}};
	 },
     true,
     true,
     {0, 20}},
	// Whole frames cut out where the reservoir breaks, then more junk after the frames than the stream
	// lacks of the bytes its info frame counts: the junk was written after the stream, and the frames
	// the count misses were lost at the cut, with or without lame's tag.
	{"CutFramesThenLongerJunk", "lame VBR 44.1 kHz", [](const Parsed& p) {
		 return cut_frames_then_junk(p);
	 },
     true,
     true,
     {0, 29}},
	{"CutFramesThenLongerJunkUntagged", "lame VBR 44.1 kHz, Xing without lame's tag", [](const Parsed& p) {
		 return cut_frames_then_junk(p);
	 },
     true,
     true,
     {0, 29}},
	// Whole frames cut out where the reservoir breaks, and a frame lost elsewhere whose bytes are
	// left but a few, or which a few bytes short of its end were left of: the frames the count misses
	// besides those at the others were lost where nothing was left of them.
	{"CutFramesThenAFrameCutShort", "lame VBR 44.1 kHz", [](const Parsed& p) { return cut_frames_and_one_more(p, 35); }, true, true, {0, 29, 36}},
	{"AFrameCutOutThenCutFrames", "lame VBR 44.1 kHz, Xing without lame's tag", [](const Parsed& p) { return cut_frames_and_one_more(p, 6); }, true, true, {0, 7, 29}},
	// A few bytes cut from a frame inside a pause, whose frames are alike: what is left repeats a
	// frame's length on, as a span written twice would; the frame the count misses was lost there.
	{"CutInsidePause", "lame CBR silence inside", [](const Parsed& p) {
		 const size_t i = alike_frames_at(file_named("lame CBR silence inside").bytes, p);
		 return std::vector<Spot>{{Harm::CUT, p.frames[i].pos + 200, 29, "frame " + std::to_string(i) + " +200"}};
	 },
     true, false},
	// So with a few bytes put in elsewhere, which measure no frame: they lost none, and the frame the
	// count misses was lost at the cut (a cut there of whole frames would be far longer than the
	// seam's, and a copy of all but the seam's few bytes). The frame the seam cut is known lost, and
	// the padding tells the rest: no guess.
	{"CutInsidePauseThenPutIn", "lame CBR silence inside", [](const Parsed& p) {
		 const size_t i = alike_frames_at(file_named("lame CBR silence inside").bytes, p);
		 return std::vector<Spot>{{Harm::CUT, p.frames[i].pos + 200, 29, "frame " + std::to_string(i) + " +200"},
	                              {Harm::INSERT, p.frames[i + 8].pos + 100, 50, "frame " + std::to_string(i + 8) + " +100"}};
	 },
     true,
     false,
     {0, 29, 37}},
	// So a cut that takes two frames of a pause, whose leftover repeats as a short span written twice
	// would: the frames the count misses were lost there, not where nothing shows it (what a cut's
	// leftover measures is no count). The frame the seam cut is known lost, and the place, the only
	// one open, lost the one more the count misses: no guess, as at a frame cut short in the music.
	{"CutTwoFramesInsidePause", "lame CBR silence inside", [](const Parsed& p) {
		 const size_t i = alike_frames_at(file_named("lame CBR silence inside").bytes, p);
		 return std::vector<Spot>{{Harm::CUT, p.frames[i].pos + 20, 2 * p.frames[i].bytes - 39, "frame " + std::to_string(i) + " +20"}};
	 },
     true,
     false,
     {0, 30}},
	// Bytes cut from inside a frame into the next but one, what is left after a frame's length less
	// than one, then more bytes than a frame's put in inside a pause: the frames the count misses were
	// lost at the cut, not where the bytes were put in. The padding tells it, no guess: the short
	// first run stands where the encoder's padding starts.
	{"CutThenPutInMoreThanAFrame", "lame CBR silence inside", [](const Parsed& p) {
		 const size_t i = alike_frames_at(file_named("lame CBR silence inside").bytes, p);
		 return std::vector<Spot>{{Harm::CUT, p.frames[5].pos + 300, 2 * p.frames[0].bytes - 100, "frame 5 +300"},
	                              {Harm::INSERT, p.frames[i + 2].pos + 60, p.frames[0].bytes + 50, "frame " + std::to_string(i + 2) + " +60"}};
	 },
     true,
     false,
     {0, 8, 31}},
	// Bytes put in, a byte short of whole frames of a bit rate no frame pads, where nothing counts the
	// frames: they are not taken for frames lost.
	{"PutInAByteShortOfFrames", "lame CBR 32 kHz", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::ZEROS, p.info.pos, p.info.bytes, "the info frame"}, {Harm::INSERT, p.frames[20].pos, 5 * p.frames[0].bytes - 1, "frame 20's header"}};
	 },
     false,
     false,
     {0, 20}},
	// A cut of a frame's length from inside a frame into the next, where the song sounds: the headers
	// go on, but the reservoir leaves bytes unused there, which the encoder does elsewhere only in
	// its pause (whose frames take no data): the frame the count misses was lost there, not at the end.
	{"CutOfAFrameAcrossTwoBesideAPause", "lame CBR silence inside", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::CUT, p.frames[14].pos + 200, p.frames[15].pos - p.frames[14].pos, "frame 14 +200"}};
	 },
     true,
     true,
     {0, 16}},
	// Bytes put in a frame's side information, which its checksum does not bear out, then whole frames
	// cut out where the reservoir breaks: the frames the count misses were lost at the cut, and only
	// the damaged frame where the bytes were put in.
	{"PutInSideInformationThenFramesCut", "lame CRC", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::INSERT, p.frames[12].pos + 31, 11, "frame 12 +31"},
	                              {Harm::CUT_FRAMES, p.frames[20].pos, p.frames[24].pos - p.frames[20].pos, "frames 20 to 23"}};
	 },
     true,
     true,
     {0, 13, 24}},
	// Free format: its frames' length from the distance between headers.
	{"FreeFormat", "lame free format", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.frames[20].pos + 100, 3000, "frames 20 to 25"}}; }, true, false},
	// Of one bit rate, more bytes than a frame's and no whole number of frames after a whole frame are
	// bytes put in, which lost nothing: the frame the count leaves was lost at the end, cut short.
	{"FreeFormatPutInThenLastFrameCut", "lame free format", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::INSERT, p.frames[20].pos + 440, 2134, "frame 20 +440"}, {Harm::CUT, p.frames.back().pos + 350, 8, "the last frame +350"}};
	 },
     true,
     true,
     {0, 21}},
	// A byte cut from a frame, and bytes put in just after the next one's header: that header begins
	// inside the frame cut short, and no frame follows it; the frame it begins is lost there, where
	// it takes all but a few bits of its data, so that the reservoir seems to go on across it.
	{"CutThenPutInAfterTheNextHeaderVbr", "lame VBR 22.05 kHz", cut_then_put_in_after_unseen_loss, true, true},
	{"CutThenPutInAfterTheNextHeaderVbr48", "lame VBR 48 kHz", cut_then_put_in_after_unseen_loss, true, true},
	{"CutThenPutInAfterTheNextHeaderCbr", "lame CBR 16 kHz", cut_then_put_in_after_unseen_loss, true, true},
	// Free format padded as its whole kbit/s: noise over many frames' worth holds a whole number of them.
	{"FreeFormatOverManyFramesThenLastFrameCut", "lame free format", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::OVERWRITE, p.frames[5].pos + 100, p.frames[35].pos - p.frames[5].pos, "frames 5 to 35"}, {Harm::CUT, p.frames.back().pos + 350, 8, "the last frame +350"}};
	 },
     true,
     false,
     {0, 36}},
};

// A table row's damage done to its file, and the placement's answer.
struct Placed {
	DrawnCase c;
	Damaged d;
	Answer a;
};

Placed harm_and_place(const Encoded& e, std::vector<Spot> (*spots)(const Parsed& p))
{
	std::mt19937_64 rng(7);
	Placed out;
	out.c.file = size_t(&e - encoded_files().data());
	out.c.spots = spots(e.parsed);
	out.d = harm(e.bytes, e.parsed, out.c.spots, rng);
	out.a = place(out.d.bytes);
	return out;
}

TEST(MpegPlacement, FixedRows)
{
	for (const FixedRow& row : FIXED_ROWS) {
		SCOPED_TRACE(row.name);
		const Encoded& e = file_named(row.file);
		const Placed placed = harm_and_place(e, row.spots);
		const DrawnCase& c = placed.c;
		const Damaged& d = placed.d;
		const Answer& a = placed.a;
		ASSERT_TRUE(a.read_flag);
		EXPECT_EQ(judge(c, e.bytes, e.parsed, d, a), "") << answer_words(a);
		EXPECT_EQ(a.placed.map.info_frames, row.count_flag ? e.parsed.info_frames : -1) << answer_words(a);
		EXPECT_FALSE(a.placed.whole_flag) << answer_words(a);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
		ASSERT_FALSE(runs.empty());
		EXPECT_EQ(std::any_of(runs.begin(), runs.end(), [](const render::MpegPlacement::PlacedRun& r) { return r.unknown_flag; }), row.unknown_flag)
			<< answer_words(a);
		// The song from its first frame, in its place.
		EXPECT_EQ(a.placed.map.frames[runs[0].run.first].pos, d.copies[0].empty() ? -1 : d.copies[0][0].pos) << answer_words(a);
		EXPECT_EQ(runs[0].first, 0) << answer_words(a);
		for (size_t i = 0; i < row.firsts.size(); ++i) {
			EXPECT_EQ(i < runs.size() ? runs[i].first : -1, row.firsts[i]) << "run " << i << "\n"
																		   << answer_words(a);
		}
	}
}

// Bytes cut out from `into` bytes inside frame k/8 of p's frames on, to 25 bytes into the frame after
// the next: more frames lost than the one cut short shows.
Spot cut_at(const Parsed& p, size_t k, int64_t into)
{
	const size_t i = p.frames.size() * k / 8;
	return {Harm::CUT, p.frames[i].pos + into, p.frames[i + 2].pos + 25 - p.frames[i].pos - into, "frame " + std::to_string(i) + " +" + std::to_string(into)};
}

std::vector<Spot> two_cuts(const Parsed& p)
{
	return {cut_at(p, 2, 40), cut_at(p, 5, 90)};
}

std::vector<Spot> three_cuts(const Parsed& p)
{
	return {cut_at(p, 2, 40), cut_at(p, 4, 70), cut_at(p, 6, 90)};
}

// A cut, and noise over two frames' bytes elsewhere (their headers with them).
std::vector<Spot> cut_and_noise(const Parsed& p)
{
	const size_t b = p.frames.size() * 5 / 8;
	return {cut_at(p, 2, 40), {Harm::OVERWRITE, p.frames[b].pos + 2, p.frames[b + 2].pos - p.frames[b].pos, "frame " + std::to_string(b) + " +2"}};
}

std::vector<Spot> one_cut(const Parsed& p)
{
	return {cut_at(p, 4, 40)};
}

// A cut, and more bytes than a frame's put in after a whole frame elsewhere, which lost none.
std::vector<Spot> cut_and_put_in(const Parsed& p)
{
	const size_t b = p.frames.size() * 5 / 8;
	return {cut_at(p, 2, 40), {Harm::INSERT, p.frames[b].pos, p.frames[0].bytes + 37, "frame " + std::to_string(b) + "'s header"}};
}

// Two cuts in a file whose info frame is gone: nothing counts what was lost.
std::vector<Spot> two_cuts_uncounted(const Parsed& p)
{
	std::vector<Spot> spots = {{Harm::ZEROS, p.info.pos, p.info.bytes, "the info frame"}};
	const std::vector<Spot> cuts = two_cuts(p);
	spots.insert(spots.end(), cuts.begin(), cuts.end());
	return spots;
}

// Damage whose frames lost the info frame counts, and whether their share among the places is a
// guess: two places or more left open share the count, where no rule of the frames tells it.
struct SharedRow {
	const char* name;
	const char* file;
	std::vector<Spot> (*spots)(const Parsed& p);
	bool shared_flag;
};

const SharedRow SHARED_ROWS[] = {
	// Frames of one bit rate that no padding tells apart: what is left of each cut measures nothing.
	{"TwoCutsCbr32", "lame CBR 32 kHz", two_cuts, true},
	{"ThreeCutsCbr48", "lame CBR 48 kHz", three_cuts, true},
	{"TwoCutsCbr24", "lame CBR 24 kHz", two_cuts, true},
	// Padded frames, too few of them after each cut for the padding to tell.
	{"TwoCutsCbr44", "lame CBR 44.1 kHz", two_cuts, true},
	{"ThreeCutsFreeFormat", "lame free format", three_cuts, true},
	// Bytes of frames of many sizes measure a share, a guess.
	{"TwoCutsVbr", "lame VBR 44.1 kHz", two_cuts, true},
	{"ThreeCutsVbr22", "lame VBR 22.05 kHz", three_cuts, true},
	{"TwoCutsAbr", "lame ABR 22.05 kHz", two_cuts, true},
	{"TwoCutsVbrXingAlone", "lame VBR 44.1 kHz, Xing without lame's tag", two_cuts, true},
	{"CutAndNoiseVbr", "lame VBR 44.1 kHz", cut_and_noise, true},
	{"CutAndNoiseAbr", "lame ABR 32 kHz", cut_and_noise, true},
	// One place open: the count tells what it lost.
	{"OneCutCbr32", "lame CBR 32 kHz", one_cut, false},
	{"OneCutVbr", "lame VBR 44.1 kHz", one_cut, false},
	// Bytes put in alone lost none: the cut takes what the count leaves.
	{"CutAndPutInCbr32", "lame CBR 32 kHz", cut_and_put_in, false},
	// Nothing counts the frames: nothing is shared.
	{"TwoCutsUncountedCbr32", "lame CBR 32 kHz", two_cuts_uncounted, false},
	{"TwoCutsUncountedVbr", "lame VBR 44.1 kHz", two_cuts_uncounted, false},
	{"TwoCutsNoInfoFrame", "lame 32 kbit/s 22.05 kHz mono", two_cuts, false},
};

TEST(MpegPlacement, LossSharedByAGuessWhereTwoPlacesShareTheCount)
{
	for (const SharedRow& row : SHARED_ROWS) {
		SCOPED_TRACE(row.name);
		const Placed placed = harm_and_place(file_named(row.file), row.spots);
		ASSERT_TRUE(placed.a.read_flag);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = placed.a.placed.placement.runs;
		const int64_t shared = std::count_if(runs.begin(), runs.end(), [](const render::MpegPlacement::PlacedRun& r) { return r.shared_flag; });
		// Where shared, by two places or more, each place seen.
		EXPECT_GE(runs.size(), row.shared_flag ? 3u : 2u) << answer_words(placed.a);
		EXPECT_EQ(shared, row.shared_flag ? int64_t(runs.size()) - 1 : 0) << answer_words(placed.a);
	}
}

// Bytes cut out inside the song, then what follows its last frame: zeros written after it whole (a
// copy or a download padded), with tags after them or not, or nothing; each drawn across writers,
// rates, channels, the cut's place and size and the zeros' length. The zeros held no frame of the
// song: the frames the count misses were lost at the cut, each run in its place, the end whole. The
// controls: zeros over the song's last frames, which begin inside one, lost frames there, told.
TEST(MpegPlacement, ZerosAfterTheSongLoseNoFrames)
{
	enum class After { ZEROS,
		               ZEROS_THEN_TAGS,
		               NOTHING,
		               ZEROS_OVER_END };
	const char* files[] = {"lame VBR 8 kHz", "lame VBR 16 kHz", "lame VBR 44.1 kHz", "lame VBR 48 kHz", "lame ABR 16 kHz", "lame ABR 22.05 kHz", "lame ABR 48 kHz", "lame CBR 24 kHz",
	                       "lame CBR 44.1 kHz", "lame mono VBR", "lame mono", "ffmpeg libmp3lame VBR", "ffmpeg libmp3lame CBR", "lame VBR 44.1 kHz, Xing without lame's tag"};
	std::mt19937_64 rng(16);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	for (const char* name : files) {
		for (const After after : {After::ZEROS, After::ZEROS_THEN_TAGS, After::NOTHING, After::ZEROS_OVER_END}) {
			const Encoded& e = file_named(name);
			const Parsed& p = e.parsed;
			const int64_t n = int64_t(p.frames.size());
			ASSERT_GT(n, 12) << name;
			// From a few bytes inside one frame to some frames, well before the last frames. Beside zeros
			// over the end, less than a frame: the end's bytes could not have held what a longer cut
			// took with them (see mpeg_tail_after_stream).
			const size_t i = size_t(pick(2, n * 2 / 3));
			const int64_t at = p.frames[i].pos + pick(1, p.frames[i].bytes - 1);
			const int64_t most = (after == After::ZEROS_OVER_END) ? p.frames[i].bytes - 1 : 6 * p.frames[i].bytes;
			const int64_t len = std::min(pick(1, most), p.frames[size_t(n - 6)].pos - at);
			std::vector<Spot> spots = {{Harm::CUT, at, len, "frame " + std::to_string(i)}};
			const size_t last = size_t(n - pick(3, 5));
			if (after == After::ZEROS_OVER_END) {
				spots.push_back({Harm::TAIL_ZEROS, p.frames[last].pos + 8, p.audio_end - p.frames[last].pos - 8, "frame " + std::to_string(last) + " +8"});
			}
			const Damaged d = harm(e.bytes, p, spots, rng);
			Bytes b = d.bytes;
			if (after == After::ZEROS || after == After::ZEROS_THEN_TAGS) {
				b.resize(b.size() + size_t(pick(300, 3000)), 0);
			}
			b = with_tags(b, 0, after == After::ZEROS_THEN_TAGS, after == After::ZEROS_THEN_TAGS, rng);
			const std::string row = std::string(name) + ", after " + std::to_string(int(after)) + ": " + std::to_string(len) + " bytes cut at " + std::to_string(at) + " (frame " + std::to_string(i) + ")";
			SCOPED_TRACE(row);
			const Answer a = place(b);
			ASSERT_TRUE(a.read_flag);
			const render::MpegPlacement& placed = a.placed.placement;
			if (after == After::ZEROS_OVER_END) {
				EXPECT_TRUE(placed.tail_damaged_flag) << answer_words(a);
				continue;
			}
			EXPECT_EQ(placed.missing, 0) << answer_words(a);
			EXPECT_FALSE(placed.tail_damaged_flag) << answer_words(a);
			for (const render::MpegPlacement::PlacedRun& r : placed.runs) {
				int64_t orig = -1;
				for (size_t k = 0; k < d.copies.size() && orig < 0; ++k) {
					const bool here_flag = std::any_of(d.copies[k].begin(), d.copies[k].end(), [&r](const Copy& c) { return c.pos == r.run.pos && c.intact_flag; });
					orig = here_flag ? int64_t(k) : -1;
				}
				EXPECT_EQ(r.first, orig) << answer_words(a);
			}
		}
	}
}

// Whole frames cut out inside the song (none in the controls), then what follows its last frame:
// zeros written after it whole, shorter or longer than a frame, or zeros over its end from inside one
// of its last frames; drawn across writers (lame CBR, with CRC, VBR, ABR, ffmpeg's), rates, channels,
// the cut's place and its number of frames, and the zeros' length. Zeros after the song do not end
// where the info frame's count of bytes does: they hold none of its frames, the output reaches the
// song's end and the frames cut are told lost before it, though where may not be known. Zeros over
// the end stay told as damage there.
TEST(MpegPlacement, ZerosAfterASongThatLostWholeFramesAreNoSongLost)
{
	enum class After { ZEROS_UNDER_A_FRAME,
		               ZEROS_OVER_A_FRAME,
		               ZEROS_OVER_END };
	const char* files[] = {"lame CBR 16 kHz", "lame CBR 44.1 kHz", "lame CBR 8 kHz", "lame CRC", "lame CRC VBR", "lame VBR 48 kHz", "lame VBR 22.05 kHz", "lame ABR 12 kHz",
	                       "lame ABR 32 kHz", "lame mono", "lame mono VBR", "ffmpeg libmp3lame CBR", "ffmpeg libmp3lame VBR"};
	std::mt19937_64 rng(1735);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	int drawn = 0;
	std::string wrong;
	for (const char* name : files) {
		const Encoded& e = file_named(name);
		const Parsed& p = e.parsed;
		const int64_t n = int64_t(p.frames.size());
		ASSERT_GT(n, 16) << name;
		for (const After after : {After::ZEROS_UNDER_A_FRAME, After::ZEROS_OVER_A_FRAME, After::ZEROS_OVER_END}) {
			for (int t = 0; t < 4; ++t) {
				// The first row of each the control: nothing cut.
				const int64_t k = (t == 0) ? 0 : pick(1, std::min<int64_t>(12, n / 3));
				const size_t i = size_t(pick(1, n - k - 6));
				std::vector<Spot> spots;
				if (k > 0) {
					spots.push_back({Harm::CUT_FRAMES, p.frames[i].pos, p.frames[i + size_t(k)].pos - p.frames[i].pos, "frames " + std::to_string(i) + " to " + std::to_string(i + size_t(k) - 1)});
				}
				// Zeros over the end from inside one of its last frames, over the next one's header at least.
				const size_t last = size_t(n - pick(2, 5));
				const int64_t from = p.frames[last].pos + pick(1, p.frames[last].bytes - 1);
				if (after == After::ZEROS_OVER_END) {
					spots.push_back({Harm::TAIL_ZEROS, from, p.audio_end - from, "frame " + std::to_string(last)});
				}
				const Damaged d = harm(e.bytes, p, spots, rng);
				Bytes b = d.bytes;
				const int64_t frame = p.frames[last].bytes;
				const int64_t zeros = (after == After::ZEROS_UNDER_A_FRAME) ? pick(1, frame - 1) : (after == After::ZEROS_OVER_A_FRAME) ? pick(frame + 1, 4 * frame)
				                                                                                                                        : 0;
				b.resize(b.size() + size_t(zeros), 0);
				const Answer a = place(b);
				++drawn;
				std::string why = a.read_flag ? "" : "not read";
				const render::MpegPlacement& placed = a.placed.placement;
				if (a.read_flag) {
					// Zeros over the end beside a cut: how the count's frames are shared between the two
					// is a guess (see mpeg_tail_after_stream); where nothing was cut, they are lost there.
					const render::MpegPlacement::PlacedRun& r = placed.runs.back();
					const int64_t reach = r.first + r.run.frames + placed.missing;
					const bool told_flag = (after == After::ZEROS_OVER_END) == placed.tail_damaged_flag || (after == After::ZEROS_OVER_END && k > 0);
					why = !told_flag     ? std::string(placed.tail_damaged_flag ? "the zeros after the song" : "the zeros over the end not") + " told as damage"
					      : (reach != n) ? "the output reaches frame " + std::to_string(reach) + " of " + std::to_string(n)
					                     : "";
				}
				if (!why.empty()) {
					wrong += "\n" + std::string(name) + ", " + std::to_string(zeros) + " zeros after:";
					for (const Spot& sp : spots) {
						wrong += std::string(" ") + harm_name(sp.harm) + " " + std::to_string(sp.len) + " bytes at " + std::to_string(sp.at) + " (" + sp.where + ")";
					}
					wrong += ": " + why + "\n" + answer_words(a);
				}
			}
		}
	}
	EXPECT_TRUE(wrong.empty()) << "of " << drawn << ":" << wrong;
}

// The runs of the answer not placed where their first frame stood in the original, in words.
std::string misplaced_runs(const Answer& a, const Damaged& d)
{
	std::string why;
	for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
		int64_t orig = -1;
		for (size_t f = 0; f < d.copies.size() && orig < 0; ++f) {
			orig = (!d.copies[f].empty() && d.copies[f][0].pos == r.run.pos) ? int64_t(f) : -1;
		}
		why += (r.first != orig) ? "a run at frame " + std::to_string(r.first) + ", of frame " + std::to_string(orig) + "; " : "";
	}
	return why;
}

// Whole frames cut out once inside the song, then junk written after its last frame, fewer bytes
// than the cut took (or the song's end cut short at a frame's end instead, the control); drawn across
// the writers (lame CBR, VBR, ABR at every rate, mono, with CRC, ffmpeg's), the cut's place and
// number of frames, the junk's length and tags before and after. Where the reservoir shows the cut
// (the frame after it begins its data inside the data of the one before, or leaves bits unused where
// the file's frames that take data never do so elsewhere), the frames the count misses were lost
// there, not at the end under the junk: each run lies where it stood and none is missing. A song
// cut short keeps what it lost at its end.
TEST(MpegPlacement, JunkAfterASongThatLostWholeFramesIsNoSongLost)
{
	std::mt19937_64 rng(1919);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return (hi <= lo) ? lo : lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	const std::vector<const Encoded*> files = files_where({&encoded_files()}, [](const Encoded& e) { return e.parsed.info_flag && e.parsed.layer == 3 && e.name.find("silence") == std::string::npos; });
	ASSERT_GE(files.size(), 25u);
	int shown = 0;
	int rows = 0;
	std::string wrong;
	for (int row = 0; row < 400; ++row) {
		const Encoded& e = *files[size_t(rng() % files.size())];
		const bool end_flag = row % 4 == 3;  // the control: the end cut short, nothing cut inside
		const int64_t front = (rng() % 2 == 0) ? pick(40, 900) : 0;
		const bool id3v1_flag = rng() % 2 == 0;
		const bool ape_flag = rng() % 2 == 0;
		const Bytes whole = with_tags(e.bytes, front, id3v1_flag, ape_flag, rng);
		const Parsed p = parse_mpeg(whole);
		const int64_t n = int64_t(p.frames.size());
		const int64_t k = pick(1, std::max<int64_t>(1, std::min<int64_t>(30, n / 4)));
		const int64_t i = end_flag ? n - k : pick(2, n - k - 4);
		if (n < 16 || i < 2) {
			continue;
		}
		const int64_t cut_end = end_flag ? p.audio_end : p.frames[size_t(i + k)].pos;
		const int64_t cut = cut_end - p.frames[size_t(i)].pos;
		std::vector<Spot> spots = {{end_flag ? Harm::TAIL_CUT : Harm::CUT_FRAMES, p.frames[size_t(i)].pos, cut, "frames " + std::to_string(i) + " to " + std::to_string(i + k - 1)}};
		spots.push_back({Harm::TAIL_JUNK, p.audio_end, pick(1, cut - 1), "after the last frame"});
		const Damaged d = harm(whole, p, spots, rng);
		const Answer a = place(d.bytes);
		++rows;
		// Whether the reservoir shows the cut, as this test's own parser reads the frames kept: the
		// frames after it taking data, and no other frames that do leaving bits unused.
		int64_t loose = 0;
		for (int64_t j = 1; j < (end_flag ? i : n); ++j) {
			const Frame& before = p.frames[size_t(j == i + k ? i - 1 : j - 1)];
			loose += (j < i || j >= i + k) && before.bits > 0 && p.frames[size_t(j)].bits > 0 && reservoir_gap(before, p.frames[size_t(j)]) >= 8 ? 1 : 0;
		}
		const Frame& after = p.frames[size_t(std::min(i + k, n - 1))];
		const int64_t gap = reservoir_gap(p.frames[size_t(i - 1)], after);
		const bool shows_flag = !end_flag && p.frames[size_t(i - 1)].bits > 0 && after.bits > 0 && (gap < 0 || (gap >= 8 && loose == 1));
		shown += shows_flag ? 1 : 0;
		// The control only where nothing shows a cut inside.
		if (!shows_flag && (!end_flag || loose > 0)) {
			continue;
		}
		std::string why = a.read_flag ? "" : "not read";
		if (a.read_flag) {
			const render::MpegPlacement& placed = a.placed.placement;
			const render::MpegPlacement::PlacedRun& last = placed.runs.back();
			const int64_t reach = last.first + last.run.frames + placed.missing;
			why += misplaced_runs(a, d);
			why += (reach != n) ? "the output reaches frame " + std::to_string(reach) + " of " + std::to_string(n) + "; " : "";
			why += (!end_flag && placed.missing != 0) ? std::to_string(placed.missing) + " frames missing at the end; " : "";
		}
		if (!why.empty()) {
			wrong += "\n" + e.name + ", ID3v2 " + std::to_string(front) + (id3v1_flag ? ", ID3v1" : "") + (ape_flag ? ", APE" : "") + ":";
			for (const Spot& sp : spots) {
				wrong += std::string(" ") + harm_name(sp.harm) + " " + std::to_string(sp.len) + " bytes (" + sp.where + ")";
			}
			wrong += ": " + why + "\n" + answer_words(a);
		}
	}
	EXPECT_GE(shown, 40) << "of " << rows;
	EXPECT_TRUE(wrong.empty()) << "of " << rows << " (" << shown << " cuts shown):" << wrong;
}

// Zeros written over frames of one bit rate, from inside a frame (after its side information) into
// the header of one some frames on, beside bytes cut out of a frame elsewhere (before or after them),
// drawn across the writers (lame CBR at every rate, mono, with CRC; ffmpeg's), the zeros' place and
// number of frames, and the cut's place and length; kept where the reservoir goes on across the
// zeros by chance, as it does where it is full. The zeros were written over the frames they took:
// those frames are lost there, not taken for bytes put in, whose frames the count gives the cut;
// each run lies where it stood.
TEST(MpegPlacement, ZerosOverFramesTheReservoirGoesOnAcrossLoseThem)
{
	std::mt19937_64 rng(2019);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return (hi <= lo) ? lo : lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	const std::vector<const Encoded*> files = files_where({&encoded_files()}, [](const Encoded& e) { return e.parsed.info_flag && e.parsed.one_rate_flag && e.parsed.layer == 3 && e.parsed.frames.size() >= 24 && e.name.find("silence") == std::string::npos && e.name.find("free") == std::string::npos; });
	ASSERT_GE(files.size(), 9u);
	int rows = 0;
	std::string wrong;
	for (int draw = 0; draw < 6000; ++draw) {
		const Encoded& e = *files[size_t(rng() % files.size())];
		const Parsed& p = e.parsed;
		const std::vector<Frame>& f = p.frames;
		const int64_t n = int64_t(f.size());
		// Zeros from inside frame s over frames s + 1 to z, into z's header; the cut inside frame c.
		const int64_t k = pick(2, std::min<int64_t>(40, n / 3));
		const bool cut_first_flag = rng() % 2 == 0;
		const int64_t s = cut_first_flag ? pick(8, n - k - 4) : pick(3, n - k - 9);
		const int64_t z = s + k;
		const int64_t c = cut_first_flag ? pick(2, s - 4) : pick(z + 4, n - 3);
		if (f[size_t(s)].bits == 0 || f[size_t(z + 1)].bits == 0 || c < 2 || c >= n - 2) {
			continue;
		}
		const int64_t gap = reservoir_gap(f[size_t(s)], f[size_t(z + 1)]);
		if (gap < 0 || gap >= 8) {
			continue;
		}
		++rows;
		const int64_t from = f[size_t(s)].pos + f[size_t(s)].bytes - f[size_t(s)].data + pick(0, f[size_t(s)].data - 1);
		const int64_t to = f[size_t(z)].pos + pick(1, f[size_t(z)].bytes - 1);
		const Spot zeros{Harm::ZEROS, from, to - from, "frame " + std::to_string(s) + " to frame " + std::to_string(z)};
		const int64_t cut_at = f[size_t(c)].pos + pick(4, f[size_t(c)].bytes - 2);
		const Spot cut{Harm::CUT, cut_at, pick(1, f[size_t(c)].pos + f[size_t(c)].bytes - cut_at - 1), "frame " + std::to_string(c)};
		const std::vector<Spot> spots = cut_first_flag ? std::vector<Spot>{cut, zeros} : std::vector<Spot>{zeros, cut};
		const Damaged d = harm(e.bytes, p, spots, rng);
		const Answer a = place(d.bytes);
		const std::string why = a.read_flag ? misplaced_runs(a, d) : "not read";
		if (!why.empty()) {
			wrong += "\n" + e.name + ":";
			for (const Spot& sp : spots) {
				wrong += std::string(" ") + harm_name(sp.harm) + " " + std::to_string(sp.len) + " bytes at " + std::to_string(sp.at) + " (" + sp.where + ")";
			}
			wrong += ": " + why + "\n" + answer_words(a);
		}
	}
	EXPECT_GE(rows, 40);
	EXPECT_TRUE(wrong.empty()) << "of " << rows << ":" << wrong;
}

// Noise over frames inside the song, a few bytes cut out of one of its last frames (which runs into
// the next one's header, so that the frames after it lie in the bytes after the last frame read), and
// zeros written after the song (a copy padded) or nothing; drawn across writers, rates, channels, the
// noise's place and length, the cut's frame and size and the zeros' length. The zeros tell nothing of
// where the stream ended: the frames there are lost at the end, not where the noise is. Each frame is
// placed where it stood. But for some the placement does not answer yet (frames lost at two places,
// which a count shares by a guess): their number may only fall (19 with the zeros taken for bytes
// the stream lacks).
constexpr int ZEROS_AFTER_LOST_END_OPEN = 3;

TEST(MpegPlacement, ZerosAfterASongWhoseEndLostFramesLeaveThemLostThere)
{
	const char* files[] = {"lame VBR 16 kHz", "lame VBR 44.1 kHz", "lame VBR 48 kHz", "lame ABR 22.05 kHz", "lame ABR 48 kHz", "lame CBR 24 kHz", "lame CBR 44.1 kHz", "lame mono VBR", "ffmpeg libmp3lame VBR", "lame VBR 44.1 kHz, Xing without lame's tag"};
	std::mt19937_64 rng(1601);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	int failed = 0;
	int drawn = 0;
	std::string wrong;
	for (const char* name : files) {
		const Encoded& e = file_named(name);
		const Parsed& p = e.parsed;
		const int64_t n = int64_t(p.frames.size());
		ASSERT_GT(n, 16) << name;
		for (int t = 0; t < 8; ++t) {
			const size_t i = size_t(pick(4, n / 2));
			const size_t k = size_t(n - pick(2, 3));
			const int64_t noise = p.frames[i].pos + 2;
			const std::vector<Spot> spots = {{Harm::OVERWRITE, noise, p.frames[i + size_t(pick(0, 2))].pos + 4 - noise, "frame " + std::to_string(i)},
			                                 {Harm::CUT, p.frames[k].pos + pick(8, p.frames[k].bytes - 12), pick(1, 8), "frame " + std::to_string(k)}};
			const Damaged d = harm(e.bytes, p, spots, rng);
			Bytes b = d.bytes;
			// Odd rows: the control, nothing after the song.
			b.resize(b.size() + size_t(t % 2 == 0 ? pick(300, 3000) : 0), 0);
			const Answer a = place(b);
			std::string err;
			std::string why = a.read_flag ? "" : "not read";
			for (const PlacedFrame& y : a.read_flag ? placed_frames(d, a, n, err) : std::vector<PlacedFrame>()) {
				if (why.empty() && y.orig >= 0 && y.out != y.orig) {
					why = "frame " + std::to_string(y.orig) + " placed at " + std::to_string(y.out);
				}
			}
			++drawn;
			if (!why.empty() || !err.empty()) {
				++failed;
				wrong += "\n" + std::string(name) + ", " + std::to_string(b.size() - d.bytes.size()) + " zeros after:";
				for (const Spot& sp : spots) {
					wrong += std::string(" ") + harm_name(sp.harm) + " " + std::to_string(sp.len) + " bytes at " + std::to_string(sp.at) + " (" + sp.where + ")";
				}
				wrong += ": " + why + err + "\n" + answer_words(a);
			}
		}
	}
	EXPECT_LE(failed, ZEROS_AFTER_LOST_END_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Damage at a file's start, and where its first frame is read from: where the first run lies, in
// frames of the file, and whether the info frame's count is read.
constexpr int64_t NOT_LOOKED_AT = -1;

struct StartRow {
	const char* name;
	const char* file;
	std::vector<Spot> (*spots)(const Parsed& p);
	int64_t first;  // where the first run lies
	bool count_flag;
	bool whole_flag;  // read as its decoder reads it, nothing told
};

const StartRow START_ROWS[] = {
	// Zeros over an info frame's header and tags leave its padding's zeros: it is taken for one, and
	// the song's first frame, which follows, is in its place.
	{"InfoHeaderAndTagsZeroed", "lame CBR 44.1 kHz", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.info.pos + 1, 200, "the info frame +1"}}; }, 0, false, false},
	// Every frame but the last cut out: lame's checksum holds, and the count tells the frames lost,
	// though no file of that size could hold them.
	{"AllButTheLastFrameCut", "lame VBR 8 kHz", [](const Parsed& p) {
		 return std::vector<Spot>{{Harm::CUT_FRAMES, p.frames[0].pos, p.frames.back().pos - p.frames[0].pos, "frames 0 to the last but one"}};
	 },
     NOT_LOOKED_AT, true, false},
	// A stream cut one byte into its first frame, one longer than the next (VBR) or not: it begins with
	// that frame's header but for its first byte, the frame's length to the next, as a stream joined
	// late there does. The same byte overwritten leaves a frame's length of bytes no header begins.
	{"FirstByteCutVbr", "lame -t VBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::CUT, p.frames[0].pos, 1, "frame 0's first byte"}}; }, 0, false, true},
	{"FirstByteCutCbr", "lame -t CBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::CUT, p.frames[0].pos, 1, "frame 0's first byte"}}; }, 0, false, true},
	{"FirstByteZeroedVbr", "lame -t VBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::ZEROS, p.frames[0].pos, 1, "frame 0's first byte"}}; }, NOT_LOOKED_AT, false, false},
	// Cut further into it: two bytes of its header, or past the header into its side
	// information.
	{"TwoBytesCutVbr", "lame -t VBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::CUT, p.frames[0].pos, 2, "frame 0's first 2 bytes"}}; }, 0, false, true},
	{"TwoBytesCutCbr", "lame -t CBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::CUT, p.frames[0].pos, 2, "frame 0's first 2 bytes"}}; }, 0, false, true},
	{"FourBytesCutCbr", "lame -t CBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::CUT, p.frames[0].pos, 4, "frame 0's header"}}; }, 0, false, true},
	{"FortyBytesCutCbr", "lame -t CBR", [](const Parsed& p) { return std::vector<Spot>{{Harm::CUT, p.frames[0].pos, 40, "frame 0's first 40 bytes"}}; }, 0, false, true},
};

TEST(MpegPlacement, StartRows)
{
	for (const StartRow& row : START_ROWS) {
		SCOPED_TRACE(row.name);
		const Encoded& e = file_named(row.file);
		const Placed placed = harm_and_place(e, row.spots);
		const DrawnCase& c = placed.c;
		const Damaged& d = placed.d;
		const Answer& a = placed.a;
		ASSERT_TRUE(a.read_flag);
		EXPECT_EQ(judge(c, e.bytes, e.parsed, d, a), "") << answer_words(a);
		EXPECT_EQ(a.placed.map.info_frames, row.count_flag ? e.parsed.info_frames : -1) << answer_words(a);
		EXPECT_EQ(a.placed.whole_flag, row.whole_flag) << answer_words(a);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
		ASSERT_FALSE(runs.empty());
		if (row.first != NOT_LOOKED_AT) {
			EXPECT_EQ(runs[0].first, row.first) << answer_words(a);
		}
		// Where the song's first frame was lost, what lies before the first run is told.
		EXPECT_TRUE(row.whole_flag || row.first == 0 || runs[0].first > 0 || runs[0].left_out_bytes > 0) << answer_words(a);
	}
}

// A stream cut inside its first frame, past the header, whose data left holds the sync and a header
// of the frames' kind by chance (its frame does not end where the next frame begins): read as a
// stream joined late, the song from its first whole frame, nothing told.
TEST(MpegPlacement, SyncInTheDataOfAStreamJoinedLate)
{
	const Encoded& e = file_named("lame -t CBR");
	const Parsed& p = e.parsed;
	ASSERT_GT(p.frames.size(), 2u);
	struct Row {
		int64_t cut;  // bytes cut from the file's start
		int64_t at;  // where the header lies in what is left of the first frame
	};
	const Row rows[] = {{4, 30}, {4, 200}, {20, 60}, {100, 10}, {7, 300}};
	for (const Row& row : rows) {
		SCOPED_TRACE("cut " + std::to_string(row.cut) + ", a header " + std::to_string(row.at) + " bytes in");
		Bytes b(e.bytes.begin() + p.frames[0].pos + row.cut, e.bytes.end());
		const size_t left = size_t(p.frames[0].bytes - row.cut);
		std::copy(b.begin() + ptrdiff_t(left), b.begin() + ptrdiff_t(left) + 4, b.begin() + row.at);
		const Answer a = place(b);
		ASSERT_TRUE(a.read_flag);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
		ASSERT_FALSE(runs.empty());
		EXPECT_EQ(a.placed.map.frames[runs[0].run.first].pos, int64_t(left)) << answer_words(a);
		EXPECT_TRUE(a.placed.whole_flag) << answer_words(a);
		EXPECT_EQ(runs[0].first, 0) << answer_words(a);
	}
}

// Without an info frame, the first frame's header and side information zeroed where the frame after
// it takes no data from it (a reservoir left empty, as at 320 kbit/s): that frame is what follows an
// info frame too, but the bytes lost end in the encoder's ancillary bytes, which no info frame's
// padding holds: the song's first frame was lost, and is counted. Ending in zeros, they are taken
// for an info frame's.
TEST(MpegPlacement, FirstFrameHeaderLostWithoutInfoFrame)
{
	const Encoded& e = file_named("lame -t CBR");
	const Parsed& p = e.parsed;
	ASSERT_GT(p.frames.size(), 2u);
	Bytes b = e.bytes;
	std::fill_n(b.begin() + p.frames[0].pos + 1, 15, uint8_t(0));
	// The next frame's data begins in itself: main_data_begin, the side information's first 9 bits.
	b[size_t(p.frames[1].pos + 4)] = 0;
	b[size_t(p.frames[1].pos + 5)] &= 0x7F;
	const Answer audio = place(b);
	ASSERT_TRUE(audio.read_flag);
	ASSERT_FALSE(audio.placed.placement.runs.empty());
	EXPECT_EQ(audio.placed.placement.runs[0].first, 1) << answer_words(audio);
	std::fill(b.begin() + p.frames[0].pos + 16, b.begin() + p.frames[1].pos, uint8_t(0));
	const Answer info = place(b);
	ASSERT_TRUE(info.read_flag);
	ASSERT_FALSE(info.placed.placement.runs.empty());
	EXPECT_EQ(info.placed.placement.runs[0].first, 0) << answer_words(info);
}

// Without an info frame, noise over the first frame's header and side information (where its data
// begin unknown), the frame after it taking no data from it: the frame ends in the encoder's
// stuffing, one byte over and over, which no info frame holds: the song's first frame was lost.
// Noise over the whole frame leaves no stuffing: it is taken for an info frame's.
TEST(MpegPlacement, FirstFrameHeadNoiseWithoutInfoFrame)
{
	const Encoded& e = file_named("lame -t CBR");
	const Parsed& p = e.parsed;
	ASSERT_GT(p.frames.size(), 2u);
	Bytes b = e.bytes;
	std::mt19937_64 rng(11);
	const auto noise = [&](int64_t from, int64_t to) {
		for (int64_t i = from; i < to; ++i) {
			b[size_t(i)] = uint8_t(rng());
		}
	};
	noise(p.frames[0].pos, p.frames[0].pos + 62);
	// Its data said to begin before it, as noise may say.
	b[size_t(p.frames[0].pos + 4)] = 0xFF;
	std::fill(b.begin() + p.frames[1].pos - 24, b.begin() + p.frames[1].pos, uint8_t(0x55));
	b[size_t(p.frames[1].pos + 4)] = 0;
	b[size_t(p.frames[1].pos + 5)] &= 0x7F;
	const Answer audio = place(b);
	ASSERT_TRUE(audio.read_flag);
	ASSERT_FALSE(audio.placed.placement.runs.empty());
	EXPECT_EQ(audio.placed.placement.runs[0].first, 1) << answer_words(audio);
	noise(p.frames[0].pos + 62, p.frames[1].pos);
	const Answer info = place(b);
	ASSERT_TRUE(info.read_flag);
	ASSERT_FALSE(info.placed.placement.runs.empty());
	EXPECT_EQ(info.placed.placement.runs[0].first, 0) << answer_words(info);
}

// Without an info frame, noise over the first frame from its header's second byte on, a byte to past
// its side information (where its data begin is noise): the sync's first byte kept, and the bytes
// before the first whole frame a frame's length of the stream's kind, tell the song's first frame
// damaged, not a stream joined late; it is counted lost, or its bytes told left out, for each
// writer, rate and channels.
TEST(MpegPlacement, FirstFrameNoiseAfterItsSyncByte)
{
	std::mt19937_64 rng(17);
	std::vector<std::string> failures;
	int rows = 0;
	for (const BareFile& f : bare_files()) {
		const Encoded& e = *f.e;
		const Bytes& bare = f.bytes;
		const Parsed& q = f.parsed;
		for (const int64_t len : {int64_t(1), int64_t(4), int64_t(8), 5 + int64_t(rng() % 40)}) {
			++rows;
			Bytes b = bare;
			for (int64_t i = 1; i <= len; ++i) {
				b[size_t(i)] = uint8_t(rng());
			}
			const Answer a = place(b);
			std::ostringstream row;
			row << e.name << ": " << len << " bytes of noise from byte 1 (" << q.frames[0].bytes << " bytes in the frame)";
			const bool placed_flag = a.read_flag && !a.placed.placement.runs.empty();
			const render::MpegPlacement::PlacedRun* r = placed_flag ? &a.placed.placement.runs[0] : nullptr;
			if (r == nullptr || a.placed.whole_flag || a.placed.map.frames[r->run.first].pos != q.frames[1].pos || (r->first != 1 && r->left_out_bytes == 0)) {
				failures.push_back(row.str() + ": " + (placed_flag ? answer_words(a) : "not read"));
			}
		}
	}
	EXPECT_GT(rows, 60);
	expect_read_as_drawn(failures, rows);
}

// Without an info frame, the song's first frame damaged over its header, its data left: noise or
// zeros from its first byte (a byte to the whole frame), or, after an ID3v2 tag, bytes cut from its
// header on, for each writer, rate and channels. The frame was there: the bytes before the first
// whole frame are a frame's length of the stream's kind, or after the tag what a cut left of one,
// and its lost frame is counted or its bytes told left out. Controls: the file undamaged, zeros a
// writer left after the tag (no frame's end: its padding), and noise there a frame and a half long
// (no frame's length, nor what a cut leaves of one), read whole from their first frame.
TEST(MpegPlacement, FirstFrameHeaderLostBeforeTheFirstWholeFrame)
{
	enum class Kind {
		NONE,
		NOISE,
		ZEROS,
		CUT,
		PADDING,
		JUNK,
	};
	const char* const kind_names[] = {"undamaged", "noise over", "zeros over", "bytes cut from", "zeros after the tag before", "noise after the tag before"};
	std::mt19937_64 rng(23);
	std::vector<std::string> failures;
	int rows = 0;
	for (const BareFile& f : bare_files()) {
		const Encoded& e = *f.e;
		const Bytes& bare = f.bytes;
		const Parsed& q = f.parsed;
		const int64_t f0 = q.frames[0].bytes;
		for (const int64_t front : {int64_t(0), int64_t(200 + rng() % 2000)}) {
			std::vector<std::pair<Kind, int64_t>> cases = {{Kind::NONE, 0}};
			for (const int64_t len : {int64_t(1), int64_t(4), int64_t(8), 9 + int64_t(rng() % uint64_t(f0 - 9)), f0}) {
				cases.push_back({Kind::NOISE, len});
				// Zeros over the whole frame leave what an info frame's header lost leaves.
				if (len < f0 - 8) {
					cases.push_back({Kind::ZEROS, len});
				}
				// Cut at the file's start it is a stream joined late.
				if (front > 0 && len < f0) {
					cases.push_back({Kind::CUT, len});
				}
			}
			if (front > 0) {
				cases.push_back({Kind::PADDING, 1 + int64_t(rng() % 1500)});
				cases.push_back({Kind::JUNK, f0 + f0 / 2});
			}
			for (const auto& [kind, len] : cases) {
				++rows;
				Bytes b = bare;
				if (kind == Kind::NOISE) {
					std::generate_n(b.begin(), len, [&rng] { return uint8_t(rng()); });
				} else if (kind == Kind::ZEROS) {
					std::fill_n(b.begin(), len, uint8_t(0));
				} else if (kind == Kind::CUT) {
					b.erase(b.begin(), b.begin() + len);
				} else if (kind == Kind::PADDING) {
					b.insert(b.begin(), size_t(len), uint8_t(0));
				} else if (kind == Kind::JUNK) {
					Bytes junk(static_cast<size_t>(len));
					std::generate(junk.begin(), junk.end(), [&rng] { return uint8_t(rng()); });
					b.insert(b.begin(), junk.begin(), junk.end());
				}
				b = with_tags(b, front, false, false, rng);
				const Answer a = place(b);
				std::ostringstream row;
				row << e.name << (front > 0 ? ", after an ID3v2 tag" : "") << ": " << kind_names[int(kind)] << " " << len << " bytes of the first frame (" << f0 << " bytes)";
				if (!a.read_flag || a.placed.placement.runs.empty()) {
					failures.push_back(row.str() + ": not read");
					continue;
				}
				const render::MpegPlacement::PlacedRun& r = a.placed.placement.runs[0];
				const bool damage_flag = kind == Kind::NOISE || kind == Kind::ZEROS || kind == Kind::CUT;
				// Where the first whole frame lies: the frame after the damage.
				const int64_t put_before = (kind == Kind::PADDING || kind == Kind::JUNK) ? len : 0;
				const int64_t shift = front + put_before - (kind == Kind::CUT ? len : 0);
				const int64_t next_pos = shift + q.frames[damage_flag ? 1 : 0].pos;
				const bool found_flag = a.placed.map.frames[r.run.first].pos == next_pos;
				const bool told_flag = !a.placed.whole_flag && (r.first > 0 || r.left_out_bytes > 0);
				const bool right_flag = found_flag && (damage_flag ? told_flag : a.placed.whole_flag && r.first == 0);
				if (!right_flag) {
					failures.push_back(row.str() + ": " + answer_words(a));
				}
			}
		}
	}
	EXPECT_GT(rows, 400);
	expect_read_as_drawn(failures, rows);
}

// Whether `bytes` are the lengths of frames of the kind of the frame whose header is `head` added
// up, at any bit rates, padded or not: what frames damaged over their headers leave.
bool frames_lengths(const uint8_t head[4], int64_t bytes)
{
	std::vector<int64_t> lengths;
	for (int rate = 1; rate < 15; ++rate) {
		for (const int padding : {0, 2}) {
			const uint8_t h[4] = {head[0], head[1], uint8_t((rate << 4) | (head[2] & 0x0D) | padding), head[3]};
			lengths.push_back(render::mpeg_frame_bytes(h));
		}
	}
	std::vector<bool> reached(size_t(std::max<int64_t>(0, bytes)) + 1, false);
	reached[0] = true;
	for (int64_t at = 1; at <= bytes; ++at) {
		reached[size_t(at)] = std::any_of(lengths.begin(), lengths.end(), [&](int64_t len) { return len > 0 && len <= at && reached[size_t(at - len)]; });
	}
	return bytes > 0 && reached[size_t(bytes)];
}

// A stream cut at its start, as one joined late or a partial download begins: each writer's file
// (lame CBR, VBR, ABR at every rate, mono, CRC, free format, ffmpeg's) without its info frame, cut
// from its first byte a byte to a few frames in, to anywhere in a frame, the frame cut longer or
// shorter than the next. Its decoder reads it from the first whole frame on, as the song's start,
// and so is it read, nothing told; so too where whole frames were cut after an ID3v2 tag. With the
// info frame kept, which counts the frames, the same cut after it is told; so is the first frame's
// header zeroed, nothing cut.
TEST(MpegPlacement, StreamCutAtItsStart)
{
	struct Cut {
		int64_t front;  // the ID3v2 tag's bytes before the frames
		bool info_flag;  // the info frame kept before them
		size_t frame;  // the frame the cut ends in
		int64_t in;  // and how far into it (OVERWRITTEN: none cut, the first frame's header zeroed)
	};
	constexpr int64_t OVERWRITTEN = -1;
	std::mt19937_64 rng(13);
	std::vector<std::string> failures;
	int rows = 0;
	int untold = 0;
	for (const Encoded& e : encoded_files()) {
		const Parsed& p = e.parsed;
		if (e.name.find("Xing without") != std::string::npos) {
			continue;
		}
		const Bytes bare = without_info_frame(e);
		const Parsed q = parse_mpeg(bare);
		std::vector<Cut> cuts;
		for (size_t k = 0; k < 4; ++k) {
			const int64_t bytes = q.frames[k].bytes;
			for (const int64_t in : {int64_t(1), int64_t(2), int64_t(3), int64_t(4), 5 + int64_t(rng() % uint64_t(bytes - 6)), bytes - 1}) {
				cuts.push_back({0, false, k, in});
			}
		}
		cuts.push_back({int64_t(300 + rng() % 2000), false, 1 + size_t(rng() % 3), 0});
		cuts.push_back({0, false, 0, OVERWRITTEN});
		if (p.info_flag) {
			cuts.push_back({0, true, 0, 1 + int64_t(rng() % uint64_t(q.frames[0].bytes - 1))});
			cuts.push_back({0, true, 1, 1 + int64_t(rng() % uint64_t(q.frames[1].bytes - 1))});
		}
		for (const Cut& cut : cuts) {
			++rows;
			Bytes b = cut.info_flag ? e.bytes : bare;
			const int64_t from = cut.info_flag ? p.info.bytes : 0;
			const int64_t to = from + q.frames[cut.frame].pos + std::max<int64_t>(0, cut.in);
			b.erase(b.begin() + from, b.begin() + to);
			if (cut.in == OVERWRITTEN) {
				std::fill_n(b.begin(), 4, uint8_t(0));
			}
			b = with_tags(b, cut.front, true, false, rng);
			const Answer a = place(b);
			std::ostringstream row;
			row << e.name << (cut.front > 0 ? ", after an ID3v2 tag" : "") << (cut.info_flag ? ", info frame kept" : "") << ": cut to frame " << cut.frame << " +"
				<< cut.in << (cut.in == OVERWRITTEN ? ", the first frame's header zeroed, nothing cut" : "") << " (" << q.frames[cut.frame].bytes << " bytes, the next " << q.frames[cut.frame + 1].bytes << ")";
			if (!a.read_flag || a.placed.placement.runs.empty()) {
				failures.push_back(row.str() + ": not read");
				continue;
			}
			const render::MpegPlacement::PlacedRun& r = a.placed.placement.runs[0];
			// Where the first whole frame after the cut lies, and which of the song's frames it is.
			const size_t next = cut.frame + (cut.in != 0 ? 1 : 0);
			const int64_t next_pos = cut.front + from + q.frames[next].pos - (to - from);
			const bool found_flag = a.placed.map.frames[r.run.first].pos == next_pos;
			// What is left longer than every frame after it may be frames damaged over their
			// headers, where it is their lengths added up: the file does not tell.
			const auto after = std::max_element(q.frames.begin() + ptrdiff_t(next), q.frames.end(), [](const Frame& x, const Frame& y) { return x.bytes < y.bytes; });
			const bool damage_flag = cut.info_flag || cut.in == OVERWRITTEN;
			const bool tells_flag = damage_flag || next_pos - cut.front < after->bytes || !frames_lengths(&bare[size_t(q.frames[0].pos)], next_pos - cut.front);
			untold += tells_flag ? 0 : 1;
			if (tells_flag && (damage_flag ? a.placed.whole_flag : (!a.placed.whole_flag || !found_flag || r.first != 0 || a.placed.map.info_frames >= 0))) {
				failures.push_back(row.str() + ": " + answer_words(a));
			}
		}
	}
	EXPECT_GT(rows, 500);
	EXPECT_LT(untold, rows / 20);
	expect_read_as_drawn(failures, rows);
}

// The first frame k from `from` on of the parsed file whose own and next frames' data are as `fits`
// wants them; the last frame when none is.
size_t frame_where(const Parsed& p, size_t from, bool (*fits)(const Frame& a, const Frame& b))
{
	for (size_t k = from; k + 1 < p.frames.size(); ++k) {
		if (fits(p.frames[k], p.frames[k + 1])) {
			return k;
		}
	}
	ADD_FAILURE() << "no such frame";
	return p.frames.size() - 1;
}

// The file's last frame, one that takes no data right after one of sound (an encoder's last), written
// again after itself: the reservoir goes on across the seam as it would after a frame of silence.
std::vector<Spot> last_frame_twice(const Parsed& p)
{
	const size_t k = p.frames.size() - 1;
	if (k == 0 || p.frames[k].bits != 0 || p.frames[k - 1].bits == 0) {
		ADD_FAILURE() << "the last frame takes data, or the one before it none";
	}
	return std::vector<Spot>{{Harm::TWICE, p.frames[k].pos, p.frames[k].bytes, "the last frame"}};
}

// The spots, and the info frame zeroed before them: the file counts no frames.
std::vector<Spot> uncounted(const Parsed& p, std::vector<Spot> spots)
{
	spots.insert(spots.begin(), Spot{Harm::ZEROS, p.info.pos, p.info.bytes, "the info frame"});
	return spots;
}

// Spans written twice whose seams neither the headers nor the data the copy's first frame takes tell:
// read once where the file's bytes tell them apart from its own frames all the same.
TEST(MpegPlacement, CopiesTheBytesTellAreReadOnce)
{
	struct Row {
		const char* name;
		const char* file;
		std::vector<Spot> (*spots)(const Parsed& p);
		int64_t twice;  // the frames read once
	};
	const Row rows[] = {
		// A frame of music whose data begin in itself, written again after itself: the frames before and
		// after it differ, so no steady tone repeats there.
		{"FrameOfMusic", "lame -t CBR", [](const Parsed& p) {
			 const size_t k = frame_where(p, 0, [](const Frame& a, const Frame& b) { return a.back == 0 && a.bits > 0 && b.back > 0; });
			 return std::vector<Spot>{{Harm::TWICE, p.frames[k].pos, p.frames[k].bytes, "frame " + std::to_string(k)}};
		 },
	     1},
		// A pause's frames while its reservoir fills frame by frame (from its second, which begins where
		// its first left the reservoir), written again after the frame that filled it, where no info
		// frame counts the frames: the copy's first frame leaves unused what the frames before it were
		// given.
		{"PauseAsItsReservoirFills", "lame VBR silence inside", [](const Parsed& p) {
			 const size_t k = frame_where(p, 1, [](const Frame& a, const Frame& b) { return a.bits == 0 && b.bits == 0 && b.back > a.back; });
			 size_t end = k + 1;
			 while (end + 1 < p.frames.size() && p.frames[end].back > p.frames[end - 1].back) {
				 ++end;
			 }
			 return std::vector<Spot>{{Harm::ZEROS, p.info.pos, p.info.bytes, "the info frame"},
		                              {Harm::TWICE, p.frames[k + 1].pos, p.frames[end].pos - p.frames[k + 1].pos, "frames " + std::to_string(k + 1) + " to " + std::to_string(end - 1)}};
		 },
	     4},
		{"LastFrameOfNoDataCbr", "lame CBR 16 kHz", last_frame_twice, 1},
		{"LastFrameOfNoDataCbrUncounted", "lame CBR 16 kHz", [](const Parsed& p) { return uncounted(p, last_frame_twice(p)); }, 1},
		{"LastFrameOfNoDataVbrUncounted", "lame VBR 16 kHz", [](const Parsed& p) { return uncounted(p, last_frame_twice(p)); }, 1},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		const Encoded& e = file_named(row.file);
		const Placed placed = harm_and_place(e, row.spots);
		const DrawnCase& c = placed.c;
		const Damaged& d = placed.d;
		const Answer& a = placed.a;
		ASSERT_TRUE(a.read_flag);
		EXPECT_EQ(judge(c, e.bytes, e.parsed, d, a), "") << answer_words(a);
		int64_t twice = a.placed.placement.end_twice;
		for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
			twice += r.twice;
		}
		EXPECT_EQ(twice, row.twice) << c.spots.back().where << "\n"
									<< answer_words(a);
	}
}

// A pause's frame in which a few bytes were cut, where the frame after it holds the bytes of the one
// before it by chance (a pause's frames are alike now and then, not each the one before): the bytes
// after the cut repeat those a frame less the cut before them, as a copy's do, and the frame after it
// repeats one before it. It is the file's own, read once in its place: the frame cut alone was lost,
// where the cut took bytes of its head; where it took only stuffing, which no frame reads, the frame
// is read whole in the run.
TEST(MpegPlacement, CutInPauseBeforeAFrameAlikeOneBefore)
{
	struct Row {
		const char* file;
		int64_t offset;  // of the cut in the frame
		int64_t len;
		bool stuffing_flag;  // the cut lies past the frame's side information
	};
	const Row rows[] = {{"lame VBR silence inside", 55, 5, true}, {"lame VBR silence inside", 60, 20, true}, {"lame CBR silence inside", 60, 3, true}, {"lame VBR silence inside", 20, 5, false}, {"lame CBR silence inside", 12, 3, false}};
	for (const Row& row : rows) {
		SCOPED_TRACE(std::string(row.file) + ", " + std::to_string(row.len) + " bytes cut");
		const Encoded& e = file_named(row.file);
		const std::vector<Frame>& f = e.parsed.frames;
		// The pause's frames are alike: the one before the frame cut and the one after it are made
		// alike each other and unlike the rest, by their last bytes (which the cut leaves out of what
		// the bytes after it repeat).
		const size_t k = alike_frames_at(e.bytes, e.parsed);
		ASSERT_TRUE(k >= 2 && f[k].back >= 0 && f[k].bits == 0);
		Bytes bytes = e.bytes;
		for (const size_t t : {k - 1, k + 1}) {
			bytes[size_t(f[t].pos + f[t].bytes - 1)] ^= 2;
		}
		std::mt19937_64 rng(7);
		DrawnCase c;
		c.file = size_t(&e - encoded_files().data());
		c.spots = {{Harm::CUT, f[k].pos + row.offset, row.len, "frame " + std::to_string(k) + " +" + std::to_string(row.offset)}};
		const Damaged d = harm(bytes, e.parsed, c.spots, rng);
		const Answer a = place(d.bytes);
		ASSERT_TRUE(a.read_flag);
		EXPECT_EQ(judge(c, bytes, e.parsed, d, a), "") << answer_words(a);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
		const size_t after = row.stuffing_flag ? 0 : 1;  // the run of the frame after the cut
		ASSERT_EQ(runs.size(), after + 1) << answer_words(a);
		EXPECT_EQ(runs[after].twice, 0) << answer_words(a);
		const size_t at = runs[after].run.first + (row.stuffing_flag ? k + 1 : 0);
		ASSERT_LT(at, a.placed.map.frames.size());
		EXPECT_EQ(a.placed.map.frames[at].pos, f[k + 1].pos - row.len) << answer_words(a);
		EXPECT_EQ(runs[after].first, row.stuffing_flag ? 0 : int64_t(k) + 1) << answer_words(a);
		EXPECT_EQ(a.placed.placement.missing, 0) << answer_words(a);
		EXPECT_EQ(a.placed.whole_flag, false);
	}
}

// The first of `n` frames of a pause, alike (of digital silence, of one size, their data beginning
// as far back each), from the frame `from` on.
size_t pause_frames_at(const Parsed& p, size_t n, size_t from)
{
	for (size_t k = from; k + n <= p.frames.size(); ++k) {
		bool alike_flag = true;
		for (size_t t = k; t < k + n && alike_flag; ++t) {
			alike_flag = p.frames[t].bits == 0 && p.frames[t].bytes == p.frames[k].bytes && p.frames[t].back == p.frames[k].back;
		}
		if (alike_flag) {
			return k;
		}
	}
	ADD_FAILURE() << "no pause of " << n << " frames";
	return 0;
}

// A span written twice inside a pause, from 100 bytes into its seventh frame: three frames and 150
// bytes (two whole frames written again), the frames alike leaving the copy's length open but for
// the info frame's count.
Spot copy_of_pause_frames(const Parsed& p)
{
	const size_t k = pause_frames_at(p, 18, 0) + 6;
	return {Harm::TWICE, p.frames[k].pos + 100, 3 * p.frames[k].bytes + 150, "frame " + std::to_string(k) + " +100"};
}

// Spans written twice inside a pause, whose frames are alike, where the info frame counts the
// frames: the whole frames read once are the copy's, at a seam the bytes show, not frames alike
// anywhere in the pause (one more place told). A seam of a few bytes alone in the pause too may
// take them: nothing tells which copy held them.
TEST(MpegPlacement, CopyInAPauseIsReadOnceAtASeam)
{
	struct Row {
		const char* name;
		std::vector<Spot> (*spots)(const Parsed& p);
		int64_t twice;  // the frames read once
	};
	// A few bytes written twice inside a frame leave it longer than its header says: it is left out,
	// one frame fewer read, which the count then leaves to the copy.
	const Row rows[] = {
		{"FramesAndBytes", [](const Parsed& p) { return std::vector<Spot>{copy_of_pause_frames(p)}; }, 2},
		{"ThenBytesAlone", [](const Parsed& p) {
			 const size_t k = pause_frames_at(p, 18, 0) + 15;
			 return std::vector<Spot>{copy_of_pause_frames(p), {Harm::TWICE, p.frames[k].pos + 60, 40, "frame " + std::to_string(k) + " +60"}};
		 },
	     1},
		{"BytesAloneFirst", [](const Parsed& p) {
			 const size_t k = pause_frames_at(p, 18, 0) + 1;
			 return std::vector<Spot>{{Harm::TWICE, p.frames[k].pos + 60, 40, "frame " + std::to_string(k) + " +60"}, copy_of_pause_frames(p)};
		 },
	     1},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		const Encoded& e = file_named("lame CBR silence inside");
		const Placed placed = harm_and_place(e, row.spots);
		const Answer& a = placed.a;
		ASSERT_TRUE(a.read_flag);
		EXPECT_EQ(judge(placed.c, e.bytes, e.parsed, placed.d, a), "") << answer_words(a);
		int64_t twice = a.placed.placement.end_twice;
		for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
			twice += r.twice;
			EXPECT_TRUE(r.twice == 0 || r.run.copy_len > 0) << answer_words(a);
		}
		EXPECT_EQ(twice, row.twice) << answer_words(a);
	}
}

// lame files of music with a pause of digital silence, one for each writer (its name, lame's
// arguments, or ffmpeg's where they begin with "-c:a"): `seconds` of music at 44.1 kHz stereo (of
// sox's `synth` effect), `pause` seconds of silence put in at `at`; where `click` is not below 0, a
// soft tone of 4 ms at that second, inside the pause.
std::vector<Encoded> encode_with_pause(const std::vector<std::pair<const char*, const char*>>& writers, const std::string& tag, double seconds, double pause, double at,
                                       const std::string& synth = "sine 200-3000 sine 330-5000 gain -4", double click = -1)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_mpeg_" + tag + "_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::string src = (dir / "src.wav").string();
	const std::string quiet = (dir / "quiet.wav").string();
	std::string script = "set -e; sox -R -V1 -n -r 44100 -c 2 -b 16 " + src + " synth " + std::to_string(seconds) + " " + synth + "; sox -R -V1 " + src + " "
	                     + quiet + " pad " + std::to_string(pause) + "@" + std::to_string(at) + "; ";
	if (click >= 0) {
		const std::string tone = (dir / "tone.wav").string();
		script += "sox -R -D -V1 -n -r 44100 -c 2 -b 16 " + tone + " synth 0.004 sine 1000 gain -30 pad " + std::to_string(click) + "; sox -R -D -V1 -m -v 1 " + quiet + " -v 1 " + tone + " " + src
		          + "; mv " + src + " " + quiet + "; ";
	}
	for (size_t i = 0; i < writers.size(); ++i) {
		const std::string args = writers[i].second;
		const std::string out = (dir / ("p" + std::to_string(i) + ".mp3")).string();
		const std::string format = (args.rfind("-c:a mp2", 0) == 0) ? " -f mp2 " : " -f mp3 ";
		script += (args.rfind("-c:a", 0) == 0) ? "( ffmpeg -v error -y -i " + quiet + " " + args + format + out + " ) & " : "( lame --quiet " + args + " " + quiet + " " + out + " ) & ";
	}
	script += "wait";
	std::ofstream((dir / "encode.sh").string()) << script << "\n";
	std::vector<Encoded> out;
	if (std::system(("bash " + (dir / "encode.sh").string()).c_str()) == 0) {
		for (size_t i = 0; i < writers.size(); ++i) {
			std::ifstream f((dir / ("p" + std::to_string(i) + ".mp3")).string(), std::ios::binary);
			Encoded e{writers[i].first, Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), {}};
			e.parsed = parse_mpeg(e.bytes);
			out.push_back(std::move(e));
		}
	}
	fs::remove_all(dir);
	return out;
}

// Files written without an info frame, each writer's way: lame's -t (CBR, VBR, ABR at several rates,
// mono and stereo, free format) and ffmpeg's without its Xing frame; lame's VBR and ABR write the
// song's first frame at a high bit rate, often longer than every frame after it. Made once.
const std::vector<Encoded>& uncounted_files()
{
	// A soft chord held, of which VBR and ABR write small frames.
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame -t CBR 128", "-t -b 128"},
																	{"lame -t CBR 32 8 kHz mono", "-t -m m -b 32 --resample 8"},
																	{"lame -t VBR -V 0 48 kHz", "-t -V 0 --resample 48"},
																	{"lame -t VBR -V 4 mono", "-t -m m -V 4"},
																	{"lame -t VBR -V 5 8 kHz mono", "-t -m m -V 5 --resample 8"},
																	{"lame -t VBR -V 2 16 kHz", "-t -V 2 --resample 16"},
																	{"lame -t ABR 160", "-t --abr 160"},
																	{"lame -t ABR 160 8 kHz mono", "-t -m m --abr 160 --resample 8"},
																	{"lame -t ABR 112 32 kHz", "-t --abr 112 --resample 32"},
																	{"lame -t ABR 48 22.05 kHz mono", "-t -m m --abr 48 --resample 22.05"},
																	{"lame -t free format 200", "-t --freeformat -b 200"},
																	{"ffmpeg libmp3lame VBR without Xing", "-c:a libmp3lame -q:a 2 -write_xing 0"},
																	{"ffmpeg libmp3lame CBR without Xing", "-c:a libmp3lame -b:a 96k -write_xing 0"},
																},
	                                                            "uncounted", 1.0, 0.2, 0.6, "sine 220 sine 330 gain -10");
	return files;
}

// A file without an info frame cut from its first byte, a byte to a few frames in, as a stream joined
// late or a partial download begins, for each writer: read from its first whole frame on, as its
// decoder reads it, nothing told, also where what the cut left of a frame is longer than every frame
// after it (VBR, ABR). But where those bytes are frames' lengths added up, which frames damaged over
// their headers leave too: the file does not tell. After an ID3v2 tag, whole frames cut are as
// unseen; a cut inside a frame there is told where the next frame takes data from it. Controls: each
// file undamaged, with the tag and without, read whole; and the cut with noise put in inside the
// frame after it, which leaves more than a frame's rest before the first whole frame: told.
TEST(MpegPlacement, UncountedStreamCutFromItsFirstByte)
{
	struct Cut {
		int64_t front;  // the ID3v2 tag's bytes before the frames
		size_t frame;  // the frame the cut ends in
		int64_t in;  // and how far into it (NONE: nothing cut)
		int64_t noise = 0;  // bytes of noise then put in inside the next frame: more lost, told
	};
	constexpr int64_t NONE = -1;
	std::mt19937_64 rng(29);
	std::vector<std::string> failures;
	int rows = 0;
	int untold = 0;
	int longer = 0;
	for (const Encoded& e : uncounted_files()) {
		const Parsed& q = e.parsed;
		ASSERT_FALSE(q.info_flag) << e.name;
		ASSERT_GT(q.frames.size(), 8u) << e.name;
		const Bytes bare(e.bytes.begin() + q.frames[0].pos, e.bytes.end());
		std::vector<Cut> cuts;
		for (const int64_t front : {int64_t(0), int64_t(300 + rng() % 2000)}) {
			cuts.push_back({front, 0, NONE});
			for (size_t k = 0; k < 3; ++k) {
				const int64_t bytes = q.frames[k].bytes;
				for (const int64_t in : {int64_t(1), int64_t(2), 3 + int64_t(rng() % uint64_t(bytes / 4)), bytes / 4 + int64_t(rng() % uint64_t(bytes / 4)),
				                         bytes / 2 + int64_t(rng() % uint64_t(bytes / 2)), bytes - 1}) {
					cuts.push_back({front, k, in});
				}
				if (k > 0) {
					cuts.push_back({front, k, 0});
				}
			}
			// The song's first frame, often the longest, cut anywhere past its header.
			for (int i = 0; i < 8 && front == 0; ++i) {
				cuts.push_back({front, 0, 3 + int64_t(rng() % uint64_t(q.frames[0].bytes - 4))});
			}
			// With noise put in, longer than every frame after it (a shorter lead may be a frame's
			// rest).
			const auto largest = std::max_element(q.frames.begin() + 2, q.frames.end(), [](const Frame& x, const Frame& y) { return x.bytes < y.bytes; });
			for (const int64_t in : {int64_t(1), 3 + int64_t(rng() % uint64_t(q.frames[0].bytes / 4))}) {
				const int64_t noise = 20 + int64_t(rng() % 200);
				if (q.frames[0].bytes - in + q.frames[1].bytes + noise >= largest->bytes) {
					cuts.push_back({front, 0, in, noise});
				}
			}
		}
		for (const Cut& cut : cuts) {
			++rows;
			const int64_t to = (cut.in == NONE) ? 0 : q.frames[cut.frame].pos - q.frames[0].pos + cut.in;
			Bytes b(bare.begin() + to, bare.end());
			const size_t next = (cut.in == NONE) ? 0 : cut.frame + (cut.in > 0 ? 1 : 0);
			const int64_t left = q.frames[next].pos - q.frames[0].pos - to;
			Bytes noise(static_cast<size_t>(cut.noise));
			std::generate(noise.begin(), noise.end(), [&rng] { return uint8_t(rng()); });
			b.insert(b.begin() + left + q.frames[next].bytes / 2, noise.begin(), noise.end());
			b = with_tags(b, cut.front, false, false, rng);
			const Answer a = place(b);
			std::ostringstream row;
			row << e.name << (cut.front > 0 ? ", after an ID3v2 tag" : "") << ": "
				<< (cut.in == NONE ? std::string("undamaged") : "cut to frame " + std::to_string(cut.frame) + " +" + std::to_string(cut.in)) << ", " << left << " bytes left before frame "
				<< next << " (" << q.frames[next].bytes << " bytes)" << (cut.noise > 0 ? ", " + std::to_string(cut.noise) + " bytes of noise put in inside it" : "");
			if (!a.read_flag || a.placed.placement.runs.empty()) {
				failures.push_back(row.str() + ": not read");
				continue;
			}
			const render::MpegPlacement::PlacedRun& r = a.placed.placement.runs[0];
			const bool found_flag = a.placed.map.frames[r.run.first].pos == cut.front + left;
			const bool unseen_flag = a.placed.whole_flag && r.first == 0 && a.placed.map.info_frames < 0;
			const auto after = std::max_element(q.frames.begin() + ptrdiff_t(next), q.frames.end(), [](const Frame& x, const Frame& y) { return x.bytes < y.bytes; });
			longer += (cut.front == 0 && left >= after->bytes) ? 1 : 0;
			// Past the header's first two bytes, the rest of it no longer tells the frame cut.
			const bool frames_flag = cut.front == 0 && cut.in > 2 && cut.noise == 0 && frames_lengths(&e.bytes[size_t(q.frames[0].pos)], left);
			untold += frames_flag ? 1 : 0;
			// After a tag, what is left of a frame whose data the next frame does not take may be
			// bytes a writer left there.
			const bool told_flag = !a.placed.whole_flag && (r.first > 0 || r.left_out_bytes > 0);
			const bool shown_flag = q.frames[next].back > 0;
			const bool right_flag = (cut.noise > 0) ? told_flag : found_flag && (cut.front > 0 && left > 0 ? told_flag || !shown_flag : unseen_flag);
			if (!right_flag && !frames_flag) {
				failures.push_back(row.str() + ": " + answer_words(a));
			}
		}
	}
	EXPECT_GT(rows, 500);
	EXPECT_GT(longer, 20);
	EXPECT_LT(untold, rows / 15);
	std::printf("%d rows, %d left longer than every frame after them, %d frames' lengths\n", rows, longer, untold);
	expect_read_as_drawn(failures, rows);
}

// lame CBR files of music with a pause of digital silence (one second, from 1.6 s on) at several
// rates and channels, made once: the frames of a pause are alike, so a cut in one leaves bytes that
// repeat a frame's length on, as a span written twice does.
const std::vector<Encoded>& pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame CBR 128 44.1 kHz mono pause", "-m m -b 128"},
																	{"lame CBR 128 22.05 kHz stereo pause", "-b 128 --resample 22.05"},
																	{"lame CBR 128 48 kHz stereo pause", "-b 128 --resample 48"},
																	{"lame CBR 96 32 kHz stereo pause", "-b 96 --resample 32"},
																	{"lame CBR 64 24 kHz mono pause", "-m m -b 64 --resample 24"},
																	{"lame CBR 32 11.025 kHz mono pause", "-m m -b 32 --resample 11.025"},
																},
	                                                            "pause", 3.2, 1.0, 1.6);
	return files;
}

// ffmpeg's Layer II files at 48, 44.1 (padded), 32, 24 and 22.05 kHz, mono and stereo, made once (their
// pause, late, is not damaged below).
const std::vector<Encoded>& layer2_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"ffmpeg mp2 256 48 kHz", "-c:a mp2 -b:a 256k -ar 48000"},
																	{"ffmpeg mp2 160 44.1 kHz", "-c:a mp2 -b:a 160k"},
																	{"ffmpeg mp2 96 32 kHz mono", "-c:a mp2 -b:a 96k -ar 32000 -ac 1"},
																	{"ffmpeg mp2 64 24 kHz mono", "-c:a mp2 -b:a 64k -ar 24000 -ac 1"},
																	{"ffmpeg mp2 128 22.05 kHz", "-c:a mp2 -b:a 128k -ar 22050"},
																},
	                                                            "layer2", 2.4, 0.3, 2.0);
	return files;
}

// Layer II after an ID3v2 tag, no info frame: bytes cut from the first frame's header on, and zeros
// over the next frames from inside what the cut left to inside a later frame, past its header. What
// lies before the first whole frame is longer than a frame, but for the zeros over the header of the
// frame before it, from inside the first frame's rest on, it is damage: it is told. Drawn across
// writers (rates, bit rates, mono and stereo), the tag's size, the cut's length (a few bytes to half
// a frame), where the zeros begin and the frame they end in (the second to the sixth). Control rows,
// read whole from their first frame: the file undamaged, and bytes a writer left after the tag
// longer than a frame, text ending in zeros up to the first frame (an understated tag's rest) or
// zeros followed by text.
TEST(MpegPlacement, LayerTwoFirstHeaderCutAndZerosOverTheNextAfterATag)
{
	std::mt19937_64 rng(0x12e2);
	std::vector<std::string> failures;
	int rows = 0;
	ASSERT_EQ(layer2_files().size(), 5u);
	for (const Encoded& e : layer2_files()) {
		ASSERT_EQ(e.parsed.layer, 2) << e.name;
		ASSERT_FALSE(e.parsed.info_flag) << e.name;
		for (int t = 0; t < 24; ++t) {
			const int64_t front = 40 + int64_t(rng() % 3000);
			const Bytes whole = with_tags(e.bytes, front, false, false, rng);
			const Parsed p = parse_mpeg(whole);
			const std::vector<Frame>& f = p.frames;
			const int64_t frame = f[0].bytes;
			DrawnCase c;
			c.file = 0;
			c.front = front;
			const int64_t cut = (t % 2 == 0) ? 1 + int64_t(rng() % 16) : 17 + int64_t(rng() % uint64_t(frame / 2 - 17));
			const size_t k = 1 + size_t(rng() % 5);
			const int64_t zeros_at = f[0].pos + cut + 1 + int64_t(rng() % uint64_t(frame - cut - 2));
			const int64_t zeros_to = f[k].pos + 4 + int64_t(rng() % uint64_t(f[k].bytes - 8));
			c.spots.push_back({Harm::CUT, f[0].pos, cut, "the first frame's header"});
			c.spots.push_back({Harm::ZEROS, zeros_at, zeros_to - zeros_at, "frame 0 +" + std::to_string(zeros_at - f[0].pos)});
			const Damaged d = harm(whole, p, c.spots, rng);
			const Answer a = place(d.bytes);
			const std::string why = a.read_flag ? judge(c, whole, p, d, a) : "not read";
			++rows;
			if (!why.empty()) {
				failures.push_back(e.name + ", a tag of " + std::to_string(front) + " bytes: " + case_words(c) + ": " + why + "\n" + answer_words(a));
			}
		}
		// Controls: what lies between the tag and the first frame a writer's.
		const int64_t frame = e.parsed.frames[0].bytes;
		const int64_t text = 20 + int64_t(rng() % 200);
		const int64_t zeros = frame + 1 + int64_t(rng() % uint64_t(2 * frame));
		Bytes text_then_zeros(size_t(text + zeros), uint8_t(0));
		std::fill_n(text_then_zeros.begin(), text, uint8_t('T'));
		Bytes zeros_then_text(size_t(text + zeros), uint8_t('T'));
		std::fill_n(zeros_then_text.begin(), zeros, uint8_t(0));
		for (const Bytes& lead : {Bytes(), text_then_zeros, zeros_then_text}) {
			Bytes b = e.bytes;
			b.insert(b.begin(), lead.begin(), lead.end());
			const Answer a = place(with_tags(b, 40 + int64_t(rng() % 3000), false, false, rng));
			++rows;
			if (!a.read_flag || !a.placed.whole_flag || a.placed.map.get_frames() != int64_t(e.parsed.frames.size())) {
				failures.push_back(e.name + ", a writer's " + std::to_string(lead.size()) + " bytes after the tag: not read whole\n" + answer_words(a));
			}
		}
	}
	expect_read_as_drawn(failures, rows);
}

// Files of a pause between music, by encoders the drawn files lack such a pause in: free format with
// and without an info frame, 320 kbit/s mono, and lower rates; made once with the source of
// encode_all's files with digital silence inside.
const std::vector<Encoded>& paused_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame free format, pause", "--freeformat -b 200"},
																	{"lame -t free format, pause", "-t --freeformat -b 200"},
																	{"lame CBR 320 mono, pause", "-m m -b 320"},
																	{"lame -t VBR 22.05 kHz, pause", "-t -V 2 --resample 22.05"},
																	{"lame -t CBR 64 16 kHz mono, pause", "-t -m m -b 64 --resample 16"},
																},
	                                                            "paused", 1.2, 0.6, 0.6);
	return files;
}

// A cut inside a pause, whose frames take no data, where the info frame counts the frames: the bytes
// it leaves repeat a frame's length on as a copy's seam does, but the count tells the frames it took,
// also where the first frame after it holds bytes of the music to come (it then is alike none of the
// pause's). Cuts drawn into the pause, across its end, from the music before it and to its last
// frames, of a few bytes to tens of frames, at each rate: each placed as the truth has it, but for
// a few the placement does not answer yet (cuts shorter than a frame, or a copy's seam with frames
// read once). Their number may only fall.
constexpr int PAUSE_CUTS_OPEN = 9;

namespace {

// The stretches of a file's frames that take no data (a pause's), of `least` frames or more: the
// first of each and its length.
std::vector<std::pair<size_t, size_t>> pauses_of(const std::vector<Frame>& f, size_t least)
{
	std::vector<std::pair<size_t, size_t>> out;
	for (size_t k = 0; k < f.size();) {
		size_t n = 0;
		while (k + n < f.size() && f[k + n].back >= 0 && f[k + n].bits == 0) {
			++n;
		}
		if (n >= least) {
			out.push_back({k, n});
		}
		k += std::max<size_t>(n, 1);
	}
	return out;
}

// The pause of a file's frames: the first of the longest stretch of frames that take no data, and
// its length.
std::pair<size_t, size_t> longest_pause(const std::vector<Frame>& f)
{
	std::pair<size_t, size_t> longest = {0, 0};
	for (const std::pair<size_t, size_t>& p : pauses_of(f, 1)) {
		longest = (p.second > longest.second) ? p : longest;
	}
	return longest;
}

}  // namespace

TEST(MpegPlacement, CutsInAndAboutAPause)
{
	const std::vector<Encoded>& files = pause_files();
	ASSERT_EQ(files.size(), 6u);
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded& e : files) {
		SCOPED_TRACE(e.name);
		const std::vector<Frame>& f = e.parsed.frames;
		ASSERT_GT(f.size(), 40u);
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 12u);
		const int64_t pause_at = f[first].pos;
		const int64_t pause_end = f[first + len - 1].pos + f[first + len - 1].bytes;
		const int64_t frame = f[first].bytes;
		std::mt19937_64 rng(0x9a05e + f.size());
		for (int t = 0; t < 64; ++t) {
			// 0: into the pause, 1: across its end, 2: from the music before it, 3: to its last frames
			const int where = t % 4;
			const int64_t cut = 1 + int64_t(rng() % uint64_t((rng() % 2 == 0) ? frame : (pause_end - pause_at) * 2 / 3));
			int64_t at = 0;
			if (where == 0) {
				at = pause_at + int64_t(rng() % uint64_t(std::max<int64_t>(1, pause_end - pause_at - cut)));
			} else if (where == 1) {
				at = pause_end - 1 - int64_t(rng() % uint64_t(std::min(cut, pause_end - pause_at)));
			} else if (where == 2) {
				at = pause_at - 1 - int64_t(rng() % uint64_t(std::min(cut, 4 * frame)));
			} else {
				at = std::max(pause_at, pause_end - int64_t(rng() % uint64_t(3 * frame)) - cut);
			}
			DrawnCase c;
			c.spots = {{Harm::CUT, at, cut, "byte " + std::to_string(at)}};
			std::mt19937_64 harm_rng{uint64_t(t)};
			const Damaged d = harm(e.bytes, e.parsed, c.spots, harm_rng);
			const Answer a = place(d.bytes);
			++drawn;
			const std::string why = a.read_flag ? judge(c, e.bytes, e.parsed, d, a) : "not read";
			if (!why.empty()) {
				++failed;
				wrong += "\n" + e.name + ": " + std::to_string(cut) + " bytes cut at " + std::to_string(at) + " (pause " + std::to_string(pause_at) + " to "
				         + std::to_string(pause_end) + "): " + why;
			}
		}
	}
	EXPECT_LE(failed, PAUSE_CUTS_OPEN) << failed << " of " << drawn << " cuts placed wrong:" << wrong;
}

// lame files of music with a pause and a soft tone inside it (see encode_with_pause), made once: CBR
// at low bit rates, whose frames are short (a hundred bytes or fewer), 32 to 48 kbit/s at 32 to
// 48 kHz and 8 to 32 kbit/s at 8 to 22.05 kHz, mono and stereo, with and without an info frame; and
// at 44.1 kHz, where a pause's frames are padded in a rhythm, CBR 128 without an info frame and free
// format at 200 kbit/s with and without one.
const std::vector<Encoded>& toned_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame -t CBR 32 48 kHz mono pause", "-t -m m -b 32 --resample 48"},
																	{"lame CBR 40 44.1 kHz stereo pause", "-b 40"},
																	{"lame -t CBR 48 32 kHz stereo pause", "-t -b 48 --resample 32"},
																	{"lame -t CBR 32 22.05 kHz mono pause", "-t -m m -b 32 --resample 22.05"},
																	{"lame CBR 24 22.05 kHz mono pause", "-m m -b 24 --resample 22.05"},
																	{"lame CBR 16 16 kHz stereo pause", "-b 16 --resample 16"},
																	{"lame -t CBR 8 8 kHz mono pause", "-t -m m -b 8 --resample 8"},
																	{"lame -t CBR 128 pause", "-t -b 128"},
																	{"lame -t free format 200 pause", "-t --freeformat -b 200"},
																	{"lame free format 200 pause", "--freeformat -b 200"},
																},
	                                                            "tonedpause", 3.2, 1.0, 1.6, "sine 200-3000 sine 330-5000 gain -4", 2.1);
	return files;
}

// lame files of music with a long pause (four seconds), whose frames at 44.1 kHz are padded in a
// rhythm that repeats many times in it: free format at 200 kbit/s with and without an info frame,
// CBR 128 without one; made once.
const std::vector<Encoded>& padded_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame -t free format 200 long pause", "-t --freeformat -b 200"},
																	{"lame free format 200 long pause", "--freeformat -b 200"},
																	{"lame -t CBR 128 long pause", "-t -b 128"},
																},
	                                                            "paddedpause", 3.2, 4.0, 1.6);
	return files;
}

// A span written twice from a frame of a pause (or of the music just before it) to inside a frame of
// the pause after a soft tone in it: the frame its seam cut begins as the copy's first where both
// are the pause's, so a copy of the cut frame's start alone seems to hold too; but the span holds
// frames alike none before them (the tone's), written once more after the seam, which a pause's
// frames repeating by nature are not: the whole span is the copy. Drawn across the files, the copy's
// first frame (music before the pause, the pause's first frames, those before the tone), the frame
// it ends in (after the tone) and the bytes of it, alone or with noise put in (a few to tens of
// frames' bytes) at a frame after it. Beside them, a cut of a few to 200 bytes inside one of the
// pause's frames near its edges (its first frames, those after the tone, its last), or anywhere in
// the first 60 frames of a long pause (padded_pause_files, more rows), where a frame before it is
// alike none before (the music's last, the tone's, one padded in the pause's rhythm, which repeats
// after it):
// no copy, each frame read in its place, none read once but one where the cut took less than a
// frame (what it leaves in alike frames is what a copy of a frame less those bytes leaves). A few
// rows the placement does not answer yet: a copy that reaches back into the music, its frames out of
// order; cuts of more than a frame at low rates, which leave bytes alike a seam's; cuts in a long
// pause read as copies reaching back a rhythm of its padding less the cut, where its own start does
// not seem written again. Their number may only fall.
constexpr int TONED_PAUSE_OPEN = 13;

TEST(MpegPlacement, CopyAcrossAToneInAPauseIsReadOnceAndCutsBesideItAreNoCopy)
{
	std::vector<const Encoded*> files = files_where({&toned_pause_files(), &padded_pause_files()}, [](const Encoded&) { return true; });
	ASSERT_EQ(files.size(), 13u);
	std::mt19937_64 rng(0x32c0);
	std::string wrong;
	int drawn = 0;
	int failed = 0;
	for (size_t i = 0; i < files.size(); ++i) {
		const Encoded& e = *files[i];
		const std::vector<Frame>& f = e.parsed.frames;
		const bool long_flag = i >= toned_pause_files().size();
		const std::vector<std::pair<size_t, size_t>> pauses = long_flag ? std::vector<std::pair<size_t, size_t>>{longest_pause(f)} : pauses_of(f, 4);
		ASSERT_EQ(pauses.size(), 2u - (long_flag ? 1 : 0)) << e.name;
		ASSERT_GE(pauses[0].second, long_flag ? 100u : 4u) << e.name;
		const auto [first, len] = pauses[0];
		const auto [then, then_len] = pauses.back();
		ASSERT_GE(first, 4u) << e.name;
		ASSERT_GE(f.size(), then + then_len + 8) << e.name;
		for (int t = 0; t < (long_flag ? 64 : 24); ++t) {
			DrawnCase c;
			const bool copy_flag = t < 12 && !long_flag;
			size_t k = 0;
			size_t end = 0;
			if (copy_flag) {
				k = first - 2 + size_t(rng() % (len + 1));
				end = then + size_t(rng() % (then_len - 1));  // the frame the copy ends inside
				const int64_t part = 6 + int64_t(rng() % uint64_t(f[end].bytes - 12));
				c.spots = {{Harm::TWICE, f[k].pos, f[end].pos + part - f[k].pos, "frames " + std::to_string(k) + " to " + std::to_string(end) + " +" + std::to_string(part)}};
			} else {
				// 0: the pause's first frames, 1: those after the tone, 2: its last
				const int where = t % 3;
				const size_t j = long_flag      ? first + 1 + size_t(rng() % std::min<size_t>(len - 1, 60))
				                 : (where == 0) ? first + 1 + size_t(rng() % std::min<size_t>(len - 1, 12))
				                 : (where == 1) ? then + size_t(rng() % std::min<size_t>(then_len, 12))
				                                : then + then_len - 1 - size_t(rng() % std::min<size_t>(then_len, 6));
				const int64_t into = 4 + int64_t(rng() % uint64_t(f[j].bytes - 8));
				c.spots = {{Harm::CUT, f[j].pos + into, 1 + int64_t(rng() % 200), "frame " + std::to_string(j) + " +" + std::to_string(into)}};
			}
			if (t % 2 == 1 && copy_flag) {
				const size_t at = end + 2 + size_t(rng() % (f.size() - end - 4));
				const int64_t noise = int64_t(1 + rng() % 30) * f[at].bytes + int64_t(rng() % 40);
				c.spots.push_back({Harm::INSERT, f[at].pos, noise, "frame " + std::to_string(at)});
			}
			const Damaged d = harm(e.bytes, e.parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			int64_t twice = a.placed.placement.end_twice;
			for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
				twice += r.twice;
			}
			const std::string why = a.read_flag ? judge(c, e.bytes, e.parsed, d, a) : "not read";
			++drawn;
			if (!why.empty() || (copy_flag ? twice != int64_t(end - k) : twice > 1)) {
				++failed;
				wrong += "\n" + e.name + ": " + harm_name(c.spots[0].harm) + " " + std::to_string(c.spots[0].len) + " at " + c.spots[0].where
				         + (c.spots.size() > 1 ? ", noise put in at " + c.spots[1].where : "") + ": " + why + "; read once " + std::to_string(twice) + "\n" + answer_words(a);
			}
		}
	}
	EXPECT_LE(failed, TONED_PAUSE_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// lame CBR files of music with a pause that pause_files() lacks: with CRC at 16 kHz stereo, and at
// 320 kbit/s stereo; made once.
const std::vector<Encoded>& more_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({{"lame CBR 128 16 kHz CRC, pause", "-p -b 128 --resample 16"}, {"lame CBR 320 44.1 kHz, pause", "-b 320"}},
	                                                            "morepause", 3.2, 1.0, 1.6);
	return files;
}

// A cut inside a pause, of a few bytes (1 to 35) or of whole frames and a few bytes, leaves what a
// copy of the rest of a frame leaves (or, where the frames' stuffing repeats at any length, a copy
// reaching back to the pause's start, its whole frames read once); other damage lies in the music
// before or after the pause: a few bytes cut from a frame, a frame and more cut, or zeros over a
// frame's header. Where the cut elsewhere lost fewer frames than the count misses, the seam in the
// pause is a cut too, the frame it cut lost: each frame in its place. Drawn across CBR writers (with
// CRC too), MPEG-1, 2 and 2.5 rates, mono and stereo, the cut's size and place in its frame past
// the header, the other damage's kind and side. A frame and more cut leaves what a few bytes cut
// leave: where both are cuts and one took more than a frame, which of the two took the frames the
// count misses besides is a guess, judged alone. A few rows the placement does not answer yet: a
// seam the walk takes for a copy that reaches back to the pause's start, whole frames read once,
// which a copy there truly written twice leaves too. Their number may only fall.
constexpr int PAUSE_CUT_BESIDE_OPEN = 2;

TEST(MpegPlacement, CutInAPauseBesideOtherDamageKeepsTheFramesInPlace)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &more_pause_files()}, [](const Encoded&) { return true; });
	ASSERT_EQ(files.size(), 8u);
	std::mt19937_64 rng(0x5eab);
	std::string wrong;
	int drawn = 0;
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 12u) << e->name;
		ASSERT_GE(first, 8u) << e->name;
		ASSERT_GE(f.size(), first + len + 8) << e->name;
		for (int t = 0; t < 24; ++t) {
			const size_t k = first + 2 + size_t(rng() % (len - 8));
			const int64_t cut = int64_t(rng() % 3) * f[k].bytes * int64_t(rng() % 2) + 1 + int64_t(rng() % 35);
			const Spot in_pause{Harm::CUT, f[k].pos + 4 + int64_t(rng() % uint64_t(f[k].bytes - 40)), cut, "pause frame " + std::to_string(k)};
			// 0: a few bytes cut, 1: a frame and more cut, 2: zeros over a frame's header; before the
			// pause or after it.
			const int kind = t % 3;
			const bool before_flag = (t / 3) % 2 == 0;
			const size_t j = before_flag ? 2 + size_t(rng() % (first - 6)) : first + len + 2 + size_t(rng() % (f.size() - first - len - 6));
			const int64_t into = 4 + int64_t(rng() % uint64_t(f[j].bytes - 40));
			const int64_t other_len = (kind == 0) ? 1 + int64_t(rng() % 35) : (kind == 1) ? f[j].bytes + 1 + int64_t(rng() % 35)
			                                                                              : f[j + 1].pos + 4 - f[j].pos - into;
			const Spot other{(kind == 2) ? Harm::ZEROS : Harm::CUT, f[j].pos + into, other_len, "music frame " + std::to_string(j)};
			DrawnCase c;
			c.spots = before_flag ? std::vector<Spot>{other, in_pause} : std::vector<Spot>{in_pause, other};
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			++drawn;
			std::string err;
			const std::vector<PlacedFrame> got = a.read_flag ? placed_frames(d, a, int64_t(f.size()), err) : std::vector<PlacedFrame>();
			const bool exact_flag = a.read_flag && err.empty() && std::all_of(got.begin(), got.end(), [](const PlacedFrame& g) { return g.out == g.orig; });
			const std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			const bool guess_flag = kind == 1 || (kind == 0 && cut > f[k].bytes);
			if (!why.empty() || (!exact_flag && !guess_flag)) {
				++failed;
				wrong += "\n" + e->name + ": " + std::to_string(cut) + " bytes cut at " + std::to_string(in_pause.at) + " (" + in_pause.where + "), " + harm_name(other.harm) + " of "
				         + std::to_string(other.len) + " at " + std::to_string(other.at) + " (" + other.where + "): " + (why.empty() ? "not in place" : why) + "\n" + answer_words(a);
			}
		}
	}
	EXPECT_LE(failed, PAUSE_CUT_BESIDE_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Whole frames written twice at frame boundaries, drawn across encoders, rates, copy lengths (one
// frame to as many as fit the longest copy told) and places, the seam in a pause as often as in
// music: where the span holds a frame of music, which no pause or steady tone written once repeats,
// its frames are read once, though the headers and the reservoir go on across a seam in the pause.
TEST(MpegPlacement, WholeFramesWrittenTwiceAcrossAPauseAreReadOnce)
{
	std::vector<const Encoded*> files;
	for (const Encoded& e : paused_files()) {
		files.push_back(&e);
	}
	for (const char* name : {"lame CBR silence inside", "lame -t CBR silence inside", "lame VBR silence inside"}) {
		files.push_back(&file_named(name));
	}
	ASSERT_EQ(files.size(), 8u);
	std::mt19937_64 rng(11);
	int drawn = 0;
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		ASSERT_GT(f.size(), 20u) << e->name;
		std::vector<size_t> pause;
		for (size_t k = 1; k + 1 < f.size(); ++k) {
			if (f[k].bits == 0) {
				pause.push_back(k);
			}
		}
		ASSERT_GT(pause.size(), 5u) << e->name;
		for (int t = 0; t < 24; ++t) {
			// The copy's first frame: in the pause (its last frames most), or anywhere.
			const size_t k = (t % 3 == 2) ? 1 + size_t(rng() % (f.size() - 2)) : pause[pause.size() - 1 - size_t(rng() % std::min<size_t>(pause.size(), 12))];
			size_t most = k;
			while (most + 1 < f.size() && f[most + 1].pos + f[most + 1].bytes - f[k].pos <= render::LONGEST_MPEG_COPY) {
				++most;
			}
			// It holds a frame of music at least: a pause's frames alone written twice, where nothing
			// counts them, nothing tells.
			size_t heard = k;
			while (heard <= most && f[heard].bits == 0) {
				++heard;
			}
			if (heard > most) {
				continue;
			}
			const size_t end = heard + 1 + size_t(rng() % (most - heard + 1));  // one past the copy's last frame
			DrawnCase c;
			c.spots = {{Harm::TWICE, f[k].pos, f[end - 1].pos + f[end - 1].bytes - f[k].pos, "frames " + std::to_string(k) + " to " + std::to_string(end - 1)}};
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			int64_t twice = a.placed.placement.end_twice;
			for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
				twice += r.twice;
			}
			const std::string why = judge(c, e->bytes, e->parsed, d, a);
			const bool bad_flag = !a.read_flag || !why.empty() || twice != int64_t(end - k);
			++drawn;
			failed += bad_flag ? 1 : 0;
			EXPECT_FALSE(bad_flag) << e->name << ": " << c.spots[0].where << ": " << why << "; read once " << twice << "\n"
								   << answer_words(a);
		}
	}
	std::printf("%d copies drawn, %d read otherwise\n", drawn, failed);
}

// lame CBR files with a pause (see encode_with_pause) at the highest bit rate and with CRC, made once.
const std::vector<Encoded>& crc_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame CBR 320 stereo pause", "-b 320"},
																	{"lame CRC CBR 128 stereo pause", "-p -b 128"},
																	{"lame CRC CBR 64 22.05 kHz mono pause", "-p -m m -b 64 --resample 22.05"},
																},
	                                                            "crcpause", 3.2, 1.0, 1.6);
	return files;
}

// A span written twice in CBR, from inside a frame of a pause, whose frames are alike: its seam holds
// for lengths that are not the copy's, and the info frame's byte count tells which (to within the
// few bytes other damage puts in or takes). Drawn across CBR writers (with CRC too), rates, mono and
// stereo, the copy's length (under a frame to many), its start inside a frame, with a few bytes cut
// or written twice in the music before it or none, the copy inside the pause or reaching into the
// music after it (always so without an info frame, where nothing else tells a pause's copy): each
// frame in its place, and the output as long as the song. Control rows: noise as long put in inside
// the pause, whose frames repeat by themselves. But for a few the placement does not answer yet (a
// copy or noise of about a frame, which the count leaves the frame lost about it to, placed at
// another place): their number may only fall.
constexpr int COPY_IN_PAUSE_OPEN = 4;

TEST(MpegPlacement, CopyInAPauseIsAsLongAsTheCountedBytesTell)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &crc_pause_files()}, [](const Encoded&) { return true; });
	files.push_back(&file_named("lame CBR silence inside"));
	files.push_back(&file_named("lame -t CBR silence inside"));
	ASSERT_EQ(files.size(), 11u);
	std::mt19937_64 rng(17);
	int drawn = 0;
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 12u) << e->name;
		const int64_t pause_at = f[first].pos;
		const int64_t pause_end = f[first + len - 1].pos + f[first + len - 1].bytes;
		const int64_t frame = f[first].bytes;
		for (int t = 0; t < 16; ++t) {
			// 0: a copy alone, 1: after a few bytes cut in the music, 2: after a few written twice there,
			// 3: noise put in (control).
			const int kind = t % 4;
			// The copy inside the pause, under a frame or longer, or from it into the music after it
			// (always without an info frame: frames of music written twice their bytes tell).
			const bool music_flag = !e->parsed.info_flag || t % 3 == 1;
			const int64_t most = std::min(render::LONGEST_MPEG_COPY, (pause_end - pause_at) / 2 - frame);
			const int64_t copy = 1 + int64_t(rng() % uint64_t((t % 3 == 0 && !music_flag) ? frame : most));
			const int64_t end = music_flag ? pause_end + 1 + int64_t(rng() % uint64_t(2 * frame)) : 0;
			const int64_t at = music_flag ? end - copy : pause_at + 1 + int64_t(rng() % uint64_t(pause_end - pause_at - copy - 1));
			DrawnCase c;
			c.file = 0;
			const size_t music = first / 2;
			if (kind == 1) {
				c.spots.push_back({Harm::CUT, f[music].pos + 100, 5, "frame " + std::to_string(music) + " +100"});
			} else if (kind == 2) {
				c.spots.push_back({Harm::TWICE, f[music].pos + 17, 20, "frame " + std::to_string(music) + " +17"});
			}
			c.spots.push_back({(kind == 3) ? Harm::INSERT : Harm::TWICE, at, copy, "byte " + std::to_string(at)});
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			// Which frames of the pause are read once the file cannot tell (a frame the seam cuts may
			// be whole, its bytes after the seam alike those it lost): the output is as long as the
			// song, the frames lost in the music counted.
			const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
			const int64_t length = runs.empty() ? 0 : runs.back().first + runs.back().run.frames + a.placed.placement.missing;
			const std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			const bool bad_flag = !why.empty() || (e->parsed.info_flag && length != int64_t(f.size()));
			++drawn;
			failed += bad_flag ? 1 : 0;
			if (bad_flag) {
				std::printf("%s: %lld bytes at %lld (pause %lld to %lld), kind %d: %s; %lld frames of %zu\n%s", e->name.c_str(), (long long)copy, (long long)at, (long long)pause_at,
				            (long long)pause_end, kind, why.c_str(), (long long)length, f.size(), answer_words(a).c_str());
			}
		}
	}
	std::printf("%d drawn, %d read otherwise\n", drawn, failed);
	EXPECT_LE(failed, COPY_IN_PAUSE_OPEN);
}

// A span written twice from inside a frame of music into a pause's first frame: the copy's seam
// cuts that frame, which takes no data and is alike none of the pause's, and the frames of music
// after it repeat those before. They are read once, every frame in its place. Drawn across CBR
// writers with a pause (with and without an info frame, with CRC, rates, mono and stereo), where in
// the pause's first frame the seam lies, the copy's length (under a frame to several) and so where
// in the music it begins, with zeros to the end or none. Control rows: each file undamaged, read
// whole as before. Copies that hold no frame of music whole (of under a frame, whose seam leaves no
// header a frame on; or whose frames after the seam are the pause's, taking no data) the placement
// does not all answer yet (a frame counted early or late, or placed out of order): their number may
// only fall.
constexpr int COPY_INTO_PAUSE_OPEN = 11;

TEST(MpegPlacement, CopyFromMusicIntoAPauseReadOnce)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &crc_pause_files()}, [](const Encoded&) { return true; });
	for (const char* name : {"lame CBR silence inside", "lame -t CBR silence inside"}) {
		files.push_back(&file_named(name));
	}
	for (const Encoded* e : files_where({&paused_files()}, [](const Encoded& e) { return e.name == "lame -t CBR 64 16 kHz mono, pause"; })) {
		files.push_back(e);
	}
	ASSERT_EQ(files.size(), 12u);
	std::mt19937_64 rng(0x5ea3);
	int drawn = 0;
	int open = 0;
	std::vector<std::string> failures;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const Answer whole = place(e->bytes);
		ASSERT_TRUE(whole.read_flag) << e->name;
		EXPECT_TRUE(whole.placed.whole_flag) << e->name;
		EXPECT_EQ(whole.placed.map.get_frames(), int64_t(f.size())) << e->name;
		const size_t first = longest_pause(f).first;
		ASSERT_GE(first, 6u) << e->name;
		const int64_t frame = f[first].bytes;
		for (int t = 0; t < 16; ++t) {
			// The seam past the head of the pause's first frame or its second; the copy of under a
			// frame, or of one to four frames' bytes (the headers going on across the seam), beginning
			// inside a frame of music.
			const size_t in = first + size_t(t % 2);
			const int64_t seam = f[in].pos + 40 + int64_t(rng() % uint64_t(f[in].bytes - 41));
			const size_t k = size_t(t % 5);
			const int64_t len = (k == 0) ? 1 + int64_t(rng() % uint64_t(frame - 1)) : f[in].pos - f[in - k].pos;
			const int64_t at = seam - len;
			if (at <= f[first - 6].pos || (k > 0 && at >= f[first].pos) || std::any_of(f.begin(), f.end(), [&](const Frame& g) { return g.pos == at; })) {
				continue;
			}
			DrawnCase c;
			c.file = 0;
			c.spots.push_back({Harm::TWICE, at, len, "byte " + std::to_string(at)});
			if (t % 3 == 2) {
				const int64_t end = e->parsed.audio_end;
				const int64_t zeros = 1 + int64_t(rng() % uint64_t(3 * frame));
				c.spots.push_back({Harm::TAIL_ZEROS, end - zeros, zeros, "the last " + std::to_string(zeros) + " bytes of the audio"});
			}
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			const std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			++drawn;
			if (!why.empty() && k < 2 + in - first) {
				++open;
				std::printf("no frame of music whole, %s: %s: %s\n", e->name.c_str(), case_words(c).c_str(), why.c_str());
			} else if (!why.empty()) {
				failures.push_back(e->name + ": " + case_words(c) + ": " + why + "\n" + answer_words(a));
			}
		}
	}
	EXPECT_GE(drawn, 100);
	expect_read_as_drawn(failures, drawn);
	EXPECT_LE(open, COPY_INTO_PAUSE_OPEN);
}

// A cut in a pause, whose stuffing repeats at any shift, is seen as a copy's seam, and the walk may
// take a copy reaching back over whole frames of the pause, read once. Where other damage in the
// music shares the frames the count misses, only the info frame's byte count tells that bytes were
// lost in the pause, not written twice. Drawn across CBR writers with a pause (rates, mono and
// stereo, CRC, padding or none), a cut in the pause's second half of a few bytes, of a frame and
// more, or of many frames, beside a few bytes or noise put in or a few bytes cut in the music before
// or after the pause, with junk after the frames or none; control rows: a span of the pause truly
// written twice. Beside a few bytes put in, the music's frames each in their place. Many rows the
// placement does not answer yet (noise of under a frame taken for what a cut left, a copy of under
// a frame before junk): their number may only fall.
constexpr int PAUSE_CUT_AS_COPY_OPEN = 76;

// lame CBR files of music with a long pause (three seconds, from 1.5 s on), whose frames are of more
// than one size where the bit rate takes padding: a cut's bytes then repeat those of frames far
// before it. Made once.
const std::vector<Encoded>& long_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame CBR 128 22.05 kHz stereo, long pause", "-b 128 --resample 22.05"},
																	{"lame CBR 128 44.1 kHz mono, long pause", "-m m -b 128"},
																	{"lame CBR 320 44.1 kHz stereo, long pause", "-b 320"},
																	{"lame CRC CBR 160 44.1 kHz stereo, long pause", "-p -b 160"},
																	{"lame CBR 32 11.025 kHz mono, long pause", "-m m -b 32 --resample 11.025"},
																	{"lame CBR 56 22.05 kHz mono, long pause", "-m m -b 56 --resample 22.05"},
																},
	                                                            "longpause", 6.0, 3.0, 1.5);
	return files;
}

TEST(MpegPlacement, CutInAPauseTheWalkTookForALongCopyIsACut)
{
	std::vector<const Encoded*> files = files_where({&long_pause_files(), &more_pause_files(), &crc_pause_files()}, [](const Encoded&) { return true; });
	ASSERT_EQ(files.size(), 11u);
	std::mt19937_64 rng(0xc0b1);
	std::string wrong;
	int drawn = 0;
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		// Named, not bound: the lambdas below capture them.
		const std::pair<size_t, size_t> pause = longest_pause(f);
		const size_t first = pause.first;
		const size_t len = pause.second;
		ASSERT_GE(len, 12u) << e->name;
		ASSERT_GE(first, 8u) << e->name;
		const int64_t frame = f[first].bytes;
		for (int t = 0; t < 48; ++t) {
			// 0: a few bytes cut, 1: a frame and more, 2: many frames, 3: a span written twice.
			const int kind = t % 4;
			const int64_t frames = (kind == 2) ? 2 + int64_t(rng() % (len / 4 - 2)) : (kind == 1) ? 1
			                                                                                      : 0;
			const int64_t n = (kind == 3) ? 1 + int64_t(rng() % uint64_t(std::min(render::LONGEST_MPEG_COPY, int64_t(len) * frame / 3))) : frames * frame + 1 + int64_t(rng() % uint64_t((kind == 0) ? 35 : frame - 1));
			const size_t k = first + len / 2 + size_t(rng() % (len / 2 - 2 - size_t(n / frame)));
			const Spot in_pause{(kind == 3) ? Harm::TWICE : Harm::CUT, f[k].pos + 4 + int64_t(rng() % uint64_t(frame - 40)), n, "pause frame " + std::to_string(k)};
			// 0: a few bytes put in, 1: noise of under a frame put in, 2: a few bytes cut; in the music
			// after the pause or before it.
			const int other_kind = (t / 4) % 3;
			const bool before_flag = (t / 12) % 2 == 1;
			const size_t j = before_flag ? 2 + size_t(rng() % (first - 6)) : first + len + 2 + size_t(rng() % (f.size() - first - len - 6));
			const int64_t other_len = (other_kind == 0) ? 1 + int64_t(rng() % 8) : (other_kind == 1) ? 100 + int64_t(rng() % uint64_t(f[j].bytes - 100))
			                                                                                         : 1 + int64_t(rng() % 35);
			const Spot other{(other_kind == 2) ? Harm::CUT : Harm::INSERT, f[j].pos + 4 + int64_t(rng() % uint64_t(f[j].bytes - 40)), other_len, "music frame " + std::to_string(j)};
			DrawnCase c;
			c.spots = before_flag ? std::vector<Spot>{other, in_pause} : std::vector<Spot>{in_pause, other};
			if (t / 24 == 1) {
				c.spots.push_back({Harm::TAIL_JUNK, e->parsed.audio_end, 500 + int64_t(rng() % 4500), "after the frames"});
			}
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			++drawn;
			const std::string judged = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			// Beside a few bytes put in, which lose no frame, the frames of the music are each in
			// their place: the count's frames were lost in the pause (which of its frames, alike, the
			// file cannot tell).
			std::string err;
			const std::vector<PlacedFrame> got = (a.read_flag && other_kind == 0) ? placed_frames(d, a, int64_t(f.size()), err) : std::vector<PlacedFrame>();
			const bool moved_flag = std::any_of(got.begin(), got.end(), [&](const PlacedFrame& g) { return (g.orig < int64_t(first) || g.orig >= int64_t(first + len)) && g.out != g.orig; });
			const std::string why = !judged.empty() ? judged : !err.empty() ? err
			                                               : moved_flag     ? "music not in place"
			                                                                : "";
			if (!why.empty()) {
				++failed;
				wrong += "\n" + e->name + ": " + harm_name(in_pause.harm) + " of " + std::to_string(n) + " at " + std::to_string(in_pause.at) + " (" + in_pause.where + "), "
				         + harm_name(other.harm) + " of " + std::to_string(other.len) + " at " + std::to_string(other.at) + " (" + other.where + ")" + ((t / 24 == 1) ? ", junk after" : "")
				         + ": " + why;
			}
		}
	}
	EXPECT_LE(failed, PAUSE_CUT_AS_COPY_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// A few bytes written twice inside a frame of a pause, where the info frame counts the frames: the
// pause's frames are alike, so the bytes after the frame repeat those a frame and the few bytes
// before them, as a copy of that length would leave; but such a copy writes a whole frame twice,
// and none is read twice. Drawn across encoders, rates, places in the pause and lengths (up to half
// a frame): the frame stays in its place, and the file's length is kept. Those it does not answer so
// yet, where no seam is seen and the reservoir is taken to go on across the bytes: their number may
// only fall.
constexpr int PAUSE_FRAME_TWICE_OPEN = 0;

TEST(MpegPlacement, BytesWrittenTwiceInsideAPauseFrameKeepItsPlace)
{
	std::vector<const Encoded*> files = files_where({&paused_files()}, [](const Encoded& e) { return e.parsed.info_flag; });
	for (const char* name : {"lame CBR silence inside", "lame VBR silence inside"}) {
		files.push_back(&file_named(name));
	}
	ASSERT_GE(files.size(), 4u);
	std::mt19937_64 rng(13);
	int drawn = 0;
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		std::vector<size_t> pause;
		for (size_t k = 2; k + 2 < f.size(); ++k) {
			if (f[k - 1].bits == 0 && f[k].bits == 0 && f[k + 1].bits == 0) {
				pause.push_back(k);
			}
		}
		ASSERT_GT(pause.size(), 5u) << e->name;
		for (int t = 0; t < 24; ++t) {
			const size_t k = pause[size_t(rng() % pause.size())];
			const int64_t len = 1 + int64_t(rng() % uint64_t(f[k].bytes / 2));
			const int64_t at = 40 + int64_t(rng() % uint64_t(f[k].bytes - 40 - len));
			DrawnCase c;
			c.spots = {{Harm::TWICE, f[k].pos + at, len, "frame " + std::to_string(k) + " +" + std::to_string(at)}};
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			const std::string why = judge(c, e->bytes, e->parsed, d, a);
			const bool bad_flag = !a.read_flag || !why.empty();
			++drawn;
			failed += bad_flag ? 1 : 0;
			if (bad_flag) {
				std::printf("%s: %lld bytes at %s: %s\n%s", e->name.c_str(), (long long)len, c.spots[0].where.c_str(), why.c_str(), answer_words(a).c_str());
			}
		}
	}
	std::printf("%d drawn, %d read otherwise\n", drawn, failed);
	EXPECT_LE(failed, PAUSE_FRAME_TWICE_OPEN);
}

// Bytes put in at one place (noise, or bytes written again after themselves) and a cut at another
// that leaves the frame it begins in short (the next header found inside it), in files of one bit
// rate whose info frame counts the frames: bytes put in measure nothing (fewer than a frame's after
// a whole frame: a cut unseen would have had to leave just what they leave), and the frames the
// count lacks go to the cut, every frame after both in its place. So too where the cut lies in
// digital silence and looks like a copy's seam there. Drawn across lame's CBR files at every rate,
// mono and stereo, with CRC, at the lowest bit rates, ffmpeg's writer, free format, with a pause or
// silence inside; a byte to three frames put in, before or after a cut of a byte to many frames.
// But for a few the placement does not answer yet (a cut inside a pause, taken for a copy's seam or
// the reservoir going on, beside fewer bytes put in than a frame's, which do not tell): their number
// may only fall.
constexpr int PUT_IN_BESIDE_CUT_OPEN = 17;

namespace {

// Where in its frame bytes are put in: its header, its side information, its data.
enum class InFrame { HEADER,
	                 SIDE,
	                 DATA };

// Draws into e bytes put in beside a cut that leaves the frame it begins in short (see below), the
// bytes put in at `in_frame`, put in first where t is even, and places the damaged file; "" where
// every frame is placed as the truth has it, else why not. False where the draw does not fit.
bool put_in_beside_cut(const Encoded& e, int t, InFrame in_frame, std::mt19937_64& rng, std::string& wrong)
{
	const std::vector<Frame>& f = e.parsed.frames;
	const int64_t n = int64_t(f.size());
	const bool put_in_first_flag = t % 2 == 0;
	const int64_t frame = f[size_t(n / 2)].bytes;
	// Put in: a few bytes, up to a frame's, or up to three frames' (no whole number of them); noise,
	// or bytes written again after themselves.
	const int size_kind = int(rng() % 3);
	int64_t put_in = 1 + int64_t(rng() % uint64_t((size_kind == 0) ? std::min<int64_t>(16, frame - 1) : (size_kind == 1) ? frame - 1
	                                                                                                                     : 3 * frame));
	put_in += (put_in % frame == 0) ? 1 : 0;
	const Harm put_harm = (rng() % 3 == 0) ? Harm::TWICE : Harm::INSERT;
	const int kind = int(rng() % 3);
	const int64_t cut = 1 + int64_t(rng() % uint64_t((kind == 0) ? frame / 4 : (kind == 1) ? frame
	                                                                                       : std::min<int64_t>(20, n / 4) * frame));
	// The two places at least three frames apart, the cut's end three frames before the last.
	const int64_t i = 2 + int64_t(rng() % uint64_t(n / 2 - 4));
	const int64_t j = i + 3 + int64_t(rng() % uint64_t(n / 4));
	const Frame& in = f[size_t(put_in_first_flag ? i : j)];
	const Frame& at = f[size_t(put_in_first_flag ? j : i)];
	const int64_t head = in.bytes - in.data;
	const int64_t put_at = (in_frame == InFrame::HEADER) ? in.pos + int64_t(rng() % 4)
	                       : (in_frame == InFrame::SIDE) ? in.pos + 4 + int64_t(rng() % uint64_t(head - 4))
	                                                     : in.pos + head + int64_t(rng() % uint64_t(in.data + 1));
	const int64_t cut_at = at.pos + (at.bytes - at.data) + int64_t(rng() % uint64_t(at.data));
	// The first header after the cut, and where it lands: inside the frame the cut begins in.
	const auto next = std::lower_bound(f.begin(), f.end(), cut_at + cut, [](const Frame& a, int64_t pos) { return a.pos < pos; });
	const bool far_flag = next - f.begin() > n - 3 || (!put_in_first_flag && next->pos + 3 * frame > in.pos);
	const bool overlap_flag = put_in_first_flag && put_harm == Harm::TWICE && put_at + put_in >= cut_at;
	if (far_flag || overlap_flag || next->pos - cut - at.pos >= at.bytes) {
		return false;
	}
	DrawnCase c;
	c.file = 0;
	const Spot put_spot{put_harm, put_at, put_in, "frame " + std::to_string(&in - f.data())};
	const Spot cut_spot{Harm::CUT, cut_at, cut, "frame " + std::to_string(&at - f.data())};
	c.spots = put_in_first_flag ? std::vector<Spot>{put_spot, cut_spot} : std::vector<Spot>{cut_spot, put_spot};
	const Damaged d = harm(e.bytes, e.parsed, c.spots, rng);
	const Answer a = place(d.bytes);
	std::string why = a.read_flag ? judge(c, e.bytes, e.parsed, d, a) : "not read";
	std::string err;
	for (const PlacedFrame& y : placed_frames(d, a, n, err)) {
		if (why.empty() && y.orig >= 0 && y.out != y.orig) {
			why = "frame " + std::to_string(y.orig) + " placed at " + std::to_string(y.out);
		}
	}
	wrong.clear();
	if (!why.empty() || !err.empty()) {
		wrong = e.name + ": " + harm_name(put_harm) + " " + std::to_string(put_in) + " bytes at " + std::to_string(put_at) + ", " + std::to_string(cut) + " cut at " + std::to_string(cut_at)
		        + ": " + why + err + "\n" + answer_words(a);
	}
	return true;
}

}  // namespace

TEST(MpegPlacement, BytesPutInBesideACutKeepTheFramesBetweenInPlace)
{
	std::vector<const Encoded*> files = files_where({&encoded_files(), &pause_files(), &paused_files()}, [](const Encoded& e) { return e.parsed.info_flag && e.parsed.one_rate_flag && e.parsed.layer == 3 && e.parsed.frames.size() >= 24; });
	ASSERT_GE(files.size(), 16u);
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded* e : files) {
		std::mt19937_64 rng(0x1b5e7 + uint64_t(e->parsed.frames.size()));
		for (int t = 0; t < 16;) {
			std::string why;
			if (!put_in_beside_cut(*e, t, InFrame::DATA, rng, why)) {
				continue;
			}
			++t;
			++drawn;
			failed += why.empty() ? 0 : 1;
			wrong += why.empty() ? "" : "\n" + why;
		}
	}
	EXPECT_LE(failed, PUT_IN_BESIDE_CUT_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// lame's VBR and ABR files of music with a pause of digital silence, with an info frame, at rates of
// 1152 and 576 samples a frame, mono and stereo; made once. At low rates and in mono the encoder fills
// its reservoir and leaves bits unused, so bytes put in show no join of it.
const std::vector<Encoded>& vbr_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame VBR -V 5 44.1 kHz mono, pause", "-m m -V 5"},
																	{"lame VBR -V 2 32 kHz stereo, pause", "-V 2 --resample 32"},
																	{"lame VBR -V 5 16 kHz stereo, pause", "-V 5 --resample 16"},
																	{"lame VBR -V 7 22.05 kHz mono, pause", "-m m -V 7 --resample 22.05"},
																	{"lame ABR 64 11.025 kHz mono, pause", "-m m --abr 64 --resample 11.025"},
																	{"lame ABR 112 48 kHz stereo, pause", "--abr 112 --resample 48"},
																},
	                                                            "vbrpause", 3.2, 1.0, 1.6);
	return files;
}

// The same in files of many bit rates (lame's VBR and ABR at every rate, mono, with CRC, with an info
// frame of the Xing fields alone, ffmpeg's writer, with a pause or silence inside): bytes put in
// fewer than the frames about them, after a whole frame, measure nothing though the reservoir shows
// no join across them, and the frames the count lacks go to the cut, though it lies in a pause and
// looks like a copy's seam there. The bytes put in at a frame's header, its side information or its
// data, before or after the cut. But for some the placement does not answer yet, where the file does
// not tell which place lost the frames the count lacks: their number may only fall.
constexpr int VBR_PUT_IN_BESIDE_CUT_OPEN = 35;

TEST(MpegPlacement, BytesPutInBesideACutInVbrKeepTheFramesBetweenInPlace)
{
	std::vector<const Encoded*> files = files_where({&encoded_files(), &vbr_pause_files()}, [](const Encoded& e) { return e.parsed.info_flag && !e.parsed.one_rate_flag && e.parsed.layer == 3 && e.parsed.frames.size() >= 24; });
	ASSERT_GE(files.size(), 24u);
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded* e : files) {
		std::mt19937_64 rng(0x5b12 + uint64_t(e->parsed.frames.size()));
		for (int t = 0; t < 18;) {
			std::string why;
			if (!put_in_beside_cut(*e, t, InFrame(t / 2 % 3), rng, why)) {
				continue;
			}
			++t;
			++drawn;
			failed += why.empty() ? 0 : 1;
			wrong += why.empty() ? "" : "\n" + why;
		}
	}
	EXPECT_LE(failed, VBR_PUT_IN_BESIDE_CUT_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Noise put in of whole frames' length in frames of one bit rate, where the info frame counts the
// frames: at a header or inside a frame, the reservoir going on across them, alone (the count tells
// it too: more frames than it counts) or beside whole frames cut elsewhere (the cut lost what the
// count leaves). The controls: noise or zeros over whole frames from a header, the
// reservoir broken there, alone or beside such a cut (without an info frame, alone), the frames lost
// counted there. Across the
// writers of one bit rate with an info frame and without (rates, mono, CRC, a pause inside), how many frames,
// their place, the cut before or after: the place lost what the damage took, judged. Bytes put in
// inside a frame are put in its data (inside its side information they leave nothing to tell them
// by). Free format is left out (its reservoir is not read), and so are bytes put in where the encoder
// left the reservoir unused (about a pause), but between frames of a pause where the count alone
// tells them (the reservoir does not: either story holds), and cuts the reservoir goes on across
// (they show nowhere).
TEST(MpegPlacement, WholeFramesPutInAreNoFramesOfTheSong)
{
	std::vector<const Encoded*> files = files_where({&encoded_files()}, [](const Encoded& e) { return e.parsed.one_rate_flag && e.parsed.layer == 3 && e.parsed.frames.size() >= 24 && e.name != "lame free format"; });
	ASSERT_GE(files.size(), 10u);
	enum Kind { AT_HEADER,
		        INSIDE,
		        AT_HEADER_BESIDE_CUT,
		        OVER,
		        OVER_BESIDE_CUT,
		        NBR_KINDS };
	static const char* const kind_words[] = {"put in at a header", "put in inside a frame", "put in at a header, a cut elsewhere", "over frames", "over frames, a cut elsewhere"};
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const int64_t n = int64_t(f.size());
		std::mt19937_64 rng(0x3701 + uint64_t(n));
		for (int t = 0, tries = 0; t < 4 * NBR_KINDS && tries < 100; ++tries) {
			const Kind kind = Kind(t % NBR_KINDS);
			// Without an info frame nothing counts what a cut lost, nor bytes put in (the reservoir goes
			// on across frames overwritten by chance too, often where it runs dry): the controls alone.
			if (!e->parsed.info_flag && kind != OVER) {
				++t;
				continue;
			}
			const int64_t k = 1 + int64_t(rng() % 5);
			// The places at least three frames apart and three frames from either end.
			const int64_t i = 3 + int64_t(rng() % uint64_t(n / 2 - 6));
			const int64_t j = i + k + 3 + int64_t(rng() % uint64_t(n / 2 - k - 6));
			const bool cut_first_flag = rng() % 2 == 0;
			const int64_t at = cut_first_flag ? j : i;
			int64_t len = 0;
			for (int64_t u = at; u < at + k; ++u) {
				len += f[size_t(u)].bytes;
			}
			Spot spot{Harm::INSERT, f[size_t(at)].pos, len, "frame " + std::to_string(at) + "'s header"};
			if (kind == INSIDE) {
				spot.at += f[size_t(at)].bytes - f[size_t(at)].data + int64_t(rng() % uint64_t(f[size_t(at)].data));
				spot.where = "frame " + std::to_string(at) + " +" + std::to_string(spot.at - f[size_t(at)].pos);
			} else if (kind == OVER || kind == OVER_BESIDE_CUT) {
				spot.harm = (rng() % 2 == 0) ? Harm::OVERWRITE : Harm::ZEROS;
			}
			// The frames on either side of the damage: what lies between them was lost, or read damaged.
			const int64_t before = at - 1;
			const int64_t after = (kind == INSIDE) ? at + 1 : (kind == OVER || kind == OVER_BESIDE_CUT) ? at + k
			                                                                                            : at;
			// Where the encoder left the reservoir unused, it does not tell bytes put in: between frames
			// of a pause, the count does, alone.
			const int64_t gap = reservoir_gap(f[size_t(after - 1)], f[size_t(after)]);
			const bool put_in_flag = kind == AT_HEADER || kind == INSIDE || kind == AT_HEADER_BESIDE_CUT;
			const bool pause_flag = f[size_t(after - 1)].bits == 0 && f[size_t(after)].bits == 0 && kind != AT_HEADER_BESIDE_CUT;
			if (put_in_flag && (gap < 0 || gap >= 8) && !pause_flag) {
				continue;
			}
			DrawnCase c;
			c.file = size_t(e - encoded_files().data());
			c.spots = {spot};
			if (kind == AT_HEADER_BESIDE_CUT || kind == OVER_BESIDE_CUT) {
				const int64_t from = cut_first_flag ? i : j;
				const int64_t cut = 1 + int64_t(rng() % 3);
				// A cut the reservoir goes on across by chance shows nowhere.
				if (reservoir_gap(f[size_t(from - 1)], f[size_t(from + cut)]) >= 0) {
					continue;
				}
				const Spot cut_spot{Harm::CUT_FRAMES, f[size_t(from)].pos, f[size_t(from + cut)].pos - f[size_t(from)].pos, "frames from " + std::to_string(from)};
				c.spots.insert(cut_first_flag ? c.spots.begin() : c.spots.end(), cut_spot);
			}
			++t;
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			std::string err;
			std::map<int64_t, int64_t> out;
			for (const PlacedFrame& y : placed_frames(d, a, n, err)) {
				out[y.orig] = y.out;
			}
			const int64_t lost = (out.count(before) && out.count(after)) ? out[after] - out[before] - 1 : -1;
			if (why.empty() && lost != after - before - 1) {
				why = "frames " + std::to_string(before) + " and " + std::to_string(after) + " placed " + std::to_string(lost + 1) + " apart";
			}
			++drawn;
			if (!why.empty() || !err.empty()) {
				++failed;
				std::ostringstream o;
				o << "\n"
				  << e->name << ", " << kind_words[kind] << ":";
				for (const Spot& sp : c.spots) {
					o << " [" << harm_name(sp.harm) << ", " << sp.len << " bytes at " << sp.at << " (" << sp.where << ")]";
				}
				wrong += o.str() + ": " + why + err + "\n" + answer_words(a);
			}
		}
	}
	EXPECT_GE(drawn, 200);
	EXPECT_EQ(failed, 0) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Noise put in of about a whole number of frames' length in CBR files with an info frame: the
// frames' own length, k frames all padded or none, or no whole number; at a frame's header, inside
// its side information or its data; in the first frames, the middle or the last. Every frame read is
// placed where it was (the one the bytes went into lost there). Controls: whole frames overwritten
// from a header, lost there.
TEST(MpegPlacement, NoiseOfAboutWholeFramesPutInMovesNoFrame)
{
	std::vector<const Encoded*> files = files_where({&encoded_files()}, [](const Encoded& e) { return e.parsed.info_flag && e.parsed.one_rate_flag && e.parsed.layer == 3 && e.parsed.frames.size() >= 16 && e.name != "lame free format"; });
	ASSERT_GE(files.size(), 10u);
	enum Length { OWN,
		          ALL_PADDED,
		          NONE_PADDED,
		          NOT_WHOLE,
		          OVERWRITTEN,
		          NBR_LENGTHS };
	static const char* const length_words[] = {"the frames' own length", "all padded", "none padded", "no whole number", "overwritten"};
	static const char* const place_words[] = {"first frames", "middle", "last frames"};
	static const char* const in_words[] = {"header", "side information", "data"};
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const int64_t n = int64_t(f.size());
		const auto by_size = [](const Frame& a, const Frame& b) { return a.bytes < b.bytes; };
		const int64_t smallest = std::min_element(f.begin(), f.end() - 1, by_size)->bytes;
		const int64_t largest = std::max_element(f.begin(), f.end() - 1, by_size)->bytes;
		std::mt19937_64 rng(0x17f7 + uint64_t(n));
		for (int where = 0; where < 3; ++where) {
			for (const InFrame in_frame : {InFrame::HEADER, InFrame::SIDE, InFrame::DATA}) {
				for (int length = 0; length < NBR_LENGTHS; ++length) {
					const int64_t k = 1 + int64_t(rng() % 3);
					const int64_t at = (where == 0) ? int64_t(rng() % 3) : (where == 1) ? n / 3 + int64_t(rng() % uint64_t(n / 3))
					                                                                    : n - k - int64_t(rng() % 2);
					const Frame& in = f[size_t(at)];
					const int64_t head = in.bytes - in.data;
					int64_t own = 0;
					for (int64_t u = at; u < at + k; ++u) {
						own += f[size_t(u)].bytes;
					}
					const int64_t len = (length == ALL_PADDED) ? k * largest : (length == NONE_PADDED) ? k * smallest
					                                                       : (length == NOT_WHOLE)     ? own + 2 + int64_t(rng() % uint64_t(smallest - 4))
					                                                                                   : own;
					Spot spot{Harm::INSERT, in.pos, len, "frame " + std::to_string(at)};
					if (length == OVERWRITTEN) {
						spot.harm = (rng() % 2 == 0) ? Harm::OVERWRITE : Harm::ZEROS;
					} else if (in_frame == InFrame::SIDE) {
						spot.at += 4 + int64_t(rng() % uint64_t(head - 4));
					} else if (in_frame == InFrame::DATA) {
						spot.at += head + int64_t(rng() % uint64_t(in.data));
					}
					DrawnCase c;
					c.file = size_t(e - encoded_files().data());
					c.spots = {spot};
					const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
					const Answer a = place(d.bytes);
					std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
					std::string err;
					for (const PlacedFrame& y : placed_frames(d, a, n, err)) {
						if (why.empty() && y.orig >= 0 && y.out != y.orig) {
							why = "frame " + std::to_string(y.orig) + " placed at " + std::to_string(y.out);
						}
					}
					++drawn;
					if (!why.empty() || !err.empty()) {
						++failed;
						wrong += "\n" + e->name + ", " + place_words[where] + ", " + in_words[int(in_frame)] + ", " + length_words[length] + ": " + harm_name(spot.harm) + " "
						         + std::to_string(len) + " bytes at " + std::to_string(spot.at) + " (" + spot.where + "): " + why + err + "\n" + answer_words(a);
					}
				}
			}
		}
	}
	EXPECT_GE(drawn, 400);
	EXPECT_EQ(failed, 0) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Files of music with a pause by lame's writers (VBR, ABR, CBR), most without an info frame, at
// rates from 8 to 44.1 kHz, mono and stereo; made once.
const std::vector<Encoded>& uncounted_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame -t VBR -V 5 22.05 kHz, pause", "-t -V 5 --resample 22.05"},
																	{"lame -t VBR -V 0 22.05 kHz, pause", "-t -V 0 --resample 22.05"},
																	{"lame -t VBR -V 7 8 kHz mono, pause", "-t -m m -V 7 --resample 8"},
																	{"lame -t VBR -V 2 44.1 kHz, pause", "-t -V 2"},
																	{"lame -t ABR 48 16 kHz, pause", "-t --abr 48 --resample 16"},
																	{"lame -t ABR 64 11.025 kHz mono, pause", "-t -m m --abr 64 --resample 11.025"},
																	{"lame -t CBR 64 24 kHz, pause", "-t -b 64 --resample 24"},
																	{"lame -t CBR 96 32 kHz mono, pause", "-t -m m -b 96 --resample 32"},
																	{"lame VBR -V 5 22.05 kHz, pause", "-V 5 --resample 22.05"},
																	{"lame ABR 56 24 kHz mono, pause", "-m m --abr 56 --resample 24"},
																},
	                                                            "uncounted", 3.0, 2.0, 1.0);
	return files;
}

// The damage one frame's header takes, drawn for the frame at f.pos.
using HeaderHarm = std::function<Spot(const Encoded& e, const Frame& f, std::mt19937_64& rng)>;

// Damages the header of frames drawn across lame's VBR and ABR files at every rate, mono and stereo,
// with CRC, with an info frame, one of the Xing fields alone, or none, ffmpeg's writer, with a pause;
// at a frame the reservoir seems to go on across, or any; alone, or with zeros or noise over one to
// three frames a few frames before or after it. Counts those placed wrong, told in `wrong`.
int misplaced_by_header_harm(const HeaderHarm& draw, int& drawn, std::string& wrong)
{
	std::vector<const Encoded*> files = files_where({&encoded_files(), &vbr_pause_files(), &uncounted_pause_files()}, [](const Encoded& e) { return !e.parsed.one_rate_flag && e.parsed.layer == 3 && e.parsed.frames.size() >= 24; });
	EXPECT_GE(files.size(), 24u);
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const size_t n = f.size();
		std::mt19937_64 rng(0xdea0 + uint64_t(n));
		for (int t = 0; t < 12; ++t) {
			// The frame: one the reservoir seems to go on across (the next takes its data where this
			// one's begin), or any, not among the first and last four.
			size_t k = 4 + size_t(rng() % (n - 8));
			for (size_t j = k; t % 2 == 0 && j + 5 < n; ++j) {
				const int64_t gap = reservoir_gap(f[j - 1], f[j + 1]);
				if (gap >= 0 && gap < 8) {
					k = j;
					break;
				}
			}
			DrawnCase c;
			c.file = 0;
			c.spots = {draw(*e, f[k], rng)};
			c.spots[0].where = "frame " + std::to_string(k) + "'s header";
			// 0: alone, 1: another damage before it, 2: after it (where the file counts its frames:
			// else what frames overwritten whole lost is not told).
			const int near = e->parsed.info_flag ? t / 2 % 3 : 0;
			if (near > 0) {
				const size_t first = (near == 1) ? k - 3 - size_t(rng() % 2) : k + 2 + size_t(rng() % 2);
				const size_t last = std::min(first + size_t(rng() % 3), (near == 1) ? k - 2 : n - 2);
				const Spot other{(rng() % 2 == 0) ? Harm::OVERWRITE : Harm::ZEROS, f[first].pos + 2, f[last].pos + f[last].bytes - f[first].pos - 2, "frame " + std::to_string(first)};
				c.spots.insert((near == 1) ? c.spots.begin() : c.spots.end(), other);
			}
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			std::string err;
			for (const PlacedFrame& y : placed_frames(d, a, int64_t(n), err)) {
				if (why.empty() && y.orig >= 0 && y.out != y.orig) {
					why = "frame " + std::to_string(y.orig) + " placed at " + std::to_string(y.out);
				}
			}
			++drawn;
			if (!why.empty() || !err.empty()) {
				++failed;
				wrong += "\n" + e->name + ":";
				for (const Spot& sp : c.spots) {
					wrong += std::string(" ") + harm_name(sp.harm) + " " + std::to_string(sp.len) + " bytes at " + std::to_string(sp.at) + " (" + sp.where + ")";
				}
				wrong += ": " + why + err + "\n" + answer_words(a);
			}
		}
	}
	return failed;
}

// A frame whose header alone was damaged (noise or zeros over a byte to its four, or from the end of
// the frame before on), in files of many bit rates, is lost there: its side information tells its
// data going on from the frame before and into the frame after, though measured across it the
// reservoir may seem to go on (where the frame took the data it carried). But for some the placement
// does not answer yet (frames lost at two places, which a count shares by a guess): their number may
// only fall.
constexpr int DAMAGED_HEADER_OPEN = 48;

TEST(MpegPlacement, FrameWhoseHeaderAloneWasDamagedInVbrIsLostThere)
{
	int drawn = 0;
	std::string wrong;
	const int failed = misplaced_by_header_harm(
		[](const Encoded&, const Frame& f, std::mt19937_64& rng) {
			const int64_t before = (rng() % 3 == 0) ? 1 + int64_t(rng() % 12) : 0;
			const int64_t len = before + 1 + int64_t(rng() % 4);
			return Spot{(rng() % 2 == 0) ? Harm::OVERWRITE : Harm::ZEROS, f.pos - before, len, ""};
		},
		drawn, wrong);
	EXPECT_LE(failed, DAMAGED_HEADER_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Zeros over a frame's header on into its side information, over where its data begin (all of it, or
// its first byte), but not the bits its granules take: that frame is lost there, the data of the
// frame after going on from those before it through its own. Drawn from the end of the frame before
// on, or at the header. But for some the placement does not answer yet: in a pause, whose frames
// leave the reservoir full (where the lost frame's data began is not where the frame before's
// ended), and frames lost at two places: their number may only fall (106 with the zeros' data
// beginning not taken from the frame before).
constexpr int ZEROED_HEADER_OPEN = 47;

TEST(MpegPlacement, FrameZeroedFromItsHeaderIntoItsSideInformationIsLostThere)
{
	int drawn = 0;
	std::string wrong;
	const int failed = misplaced_by_header_harm(
		[](const Encoded& e, const Frame& f, std::mt19937_64& rng) {
			const uint8_t h = e.bytes[size_t(f.pos) + 1];
			// Past the checksum, the side information's first byte, or both where the data's
			// beginning takes nine bits.
			const int64_t side_at = (h & 1) == 0 ? 6 : 4;
			const int64_t begin_bytes = ((h >> 3) & 3) == 3 ? 1 + int64_t(rng() % 2) : 1;
			const int64_t before = (rng() % 3 == 0) ? 1 + int64_t(rng() % 12) : 0;
			return Spot{Harm::ZEROS, f.pos - before, before + side_at + begin_bytes, ""};
		},
		drawn, wrong);
	EXPECT_LE(failed, ZEROED_HEADER_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// Whole frames written twice from a pause's last frames alike into the frames after them that take
// no data either but hold the data of the music to come (of the pause's size and reservoir, their
// bytes found nowhere else), where no info frame counts the frames and the headers and the reservoir
// go on across the seam: those frames, which no pause written once repeats, tell the copy. Across
// writers (VBR, ABR, CBR), rates and channels, how many of the pause's frames alike the copy begins
// with and how many of those holding data it takes: each read once, judged.
TEST(MpegPlacement, PauseFramesHoldingDataWrittenTwiceAreReadOnce)
{
	const std::vector<Encoded>& files = uncounted_pause_files();
	ASSERT_EQ(files.size(), 10u);
	int drawn = 0;
	int failed = 0;
	for (const Encoded& e : files) {
		const std::vector<Frame>& f = e.parsed.frames;
		const auto [first, len] = longest_pause(f);
		const auto alike = [&](size_t a, size_t b) {
			return f[a].bytes == f[b].bytes && std::equal(e.bytes.begin() + f[a].pos, e.bytes.begin() + f[a].pos + f[a].bytes, e.bytes.begin() + f[b].pos);
		};
		// The pause's last frame alike the one before it, and the frames holding data after it.
		size_t last = first + len - 1;
		while (last > first && !alike(last, last - 1)) {
			--last;
		}
		size_t holding = 0;
		while (last + holding + 1 < first + len && f[last + holding + 1].bytes == f[last].bytes && f[last + holding + 1].back == f[last].back) {
			++holding;
		}
		if (last < first + 4 || holding == 0) {
			continue;
		}
		for (const size_t alike_taken : {1, 2, 3}) {
			for (const size_t held_taken : {size_t(1), holding}) {
				const size_t k = last + 1 - alike_taken;
				const size_t end = last + 1 + held_taken;  // one past the copy's last frame
				if (f[end - 1].pos + f[end - 1].bytes - f[k].pos > render::LONGEST_MPEG_COPY) {
					continue;
				}
				DrawnCase c;
				c.spots = {{Harm::TWICE, f[k].pos, f[end - 1].pos + f[end - 1].bytes - f[k].pos, "frames " + std::to_string(k) + " to " + std::to_string(end - 1)}};
				std::mt19937_64 rng(k);
				const Damaged d = harm(e.bytes, e.parsed, c.spots, rng);
				const Answer a = place(d.bytes);
				int64_t twice = a.placed.placement.end_twice;
				for (const render::MpegPlacement::PlacedRun& r : a.placed.placement.runs) {
					twice += r.twice;
				}
				const std::string why = a.read_flag ? judge(c, e.bytes, e.parsed, d, a) : "not read";
				const bool bad_flag = !why.empty() || twice != int64_t(end - k);
				++drawn;
				failed += bad_flag ? 1 : 0;
				EXPECT_FALSE(bad_flag) << e.name << ": " << c.spots[0].where << ": " << why << "; read once " << twice << "\n"
									   << answer_words(a);
			}
		}
	}
	std::printf("%d copies, %d read otherwise\n", drawn, failed);
	EXPECT_GE(drawn, 24);
}

// Small damage in a pause, whose frames take no data and are of one size: the bytes left between
// two runs measure the frames lost as a file of one bit rate's do, also where no info frame counts
// them (whole frames overwritten; a cut from a frame's header into its side information, which
// leaves the rest of a head alike the frame before's), and nothing moves the frames after the pause.
// Drawn across writers, rates, channels, kinds (zeros, noise, a cut, bytes put in), lengths and
// places (the pause's first frames, inside, its last): each case judged, and placed exactly where the
// frames about the damage are of the pause's one size (but bytes put in, and cuts among frames alike
// byte for byte, where nothing tells a cut from a copy).
TEST(MpegPlacement, SmallDamageInAPauseKeepsTheFramesAfterIt)
{
	const std::vector<Encoded>& files = uncounted_pause_files();
	ASSERT_EQ(files.size(), 10u);
	std::mt19937_64 rng(17);
	int drawn = 0;
	int exact = 0;
	int inexact = 0;
	for (const Encoded& e : files) {
		SCOPED_TRACE(e.name);
		const std::vector<Frame>& f = e.parsed.frames;
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 16u);
		for (const Harm h : {Harm::ZEROS, Harm::OVERWRITE, Harm::CUT, Harm::INSERT}) {
			for (int where = 0; where < 3; ++where) {
				for (int t = 0; t < 4; ++t) {
					// The frame hit: among the pause's first few, inside it, or among its last few.
					const size_t k = (where == 0) ? first + 1 + size_t(rng() % 3) : (where == 1) ? first + len / 2 - 2 + size_t(rng() % 4)
					                                                                             : first + len - 2 - size_t(rng() % 3);
					const int64_t size = f[k].bytes;
					Spot s{h, 0, 0, "frame " + std::to_string(k)};
					if (h == Harm::CUT) {
						// From inside its header to inside its side information, which the
						// pause's frames share.
						s.at = f[k].pos + int64_t(rng() % 4);
						s.len = 1 + int64_t(rng() % uint64_t(size - f[k].data - 4 - (s.at - f[k].pos)));
					} else if (h == Harm::INSERT) {
						s.at = f[k].pos + int64_t(rng() % uint64_t(size));
						s.len = 1 + int64_t(rng() % uint64_t(size));
					} else {
						// Over the next frame's header, from inside this one.
						s.at = f[k].pos + 4 + int64_t(rng() % uint64_t(size - 4));
						s.len = f[k + 1].pos + 4 - s.at + int64_t(rng() % uint64_t(size / 2));
					}
					DrawnCase c;
					c.spots = {s};
					const Damaged d = harm(e.bytes, e.parsed, c.spots, rng);
					const Answer a = place(d.bytes);
					ASSERT_TRUE(a.read_flag);
					++drawn;
					const std::string what = std::string(harm_name(h)) + " of " + std::to_string(s.len) + " bytes at " + std::to_string(s.at) + " (" + s.where + ")";
					EXPECT_EQ(judge(c, e.bytes, e.parsed, d, a), "") << what << "\n"
																	 << answer_words(a);
					bool one_size_flag = true;
					for (size_t u = k - 4; u <= k + 5; ++u) {
						one_size_flag = one_size_flag && f[u].bits == 0 && f[u].bytes == size;
					}
					// Bytes put in measure nothing: those are judged alone. So is a cut among
					// frames byte for byte alike, which leaves what a copy of the frame's rest
					// leaves, where no count tells which.
					one_size_flag = one_size_flag && h != Harm::INSERT && !(h == Harm::CUT && same_bytes(e.bytes, f[k - 1], f[k]));
					std::string err;
					const std::vector<PlacedFrame> got = placed_frames(d, a, int64_t(f.size()), err);
					const bool exact_flag = err.empty() && std::all_of(got.begin(), got.end(), [](const PlacedFrame& g) { return g.out == g.orig; });
					exact += exact_flag ? 1 : 0;
					inexact += (one_size_flag && !exact_flag) ? 1 : 0;
					EXPECT_TRUE(exact_flag || !one_size_flag) << what << "\n"
															  << answer_words(a);
				}
			}
		}
	}
	std::printf("%d drawn, %d placed exactly, %d of one size not\n", drawn, exact, inexact);
}

namespace {

// Judges the spots made in a file with a pause: as the rules have it, where the info frame counts
// the frames, each placed where it was, and a run begun by the frame `run_from` (-1: any). Else adds
// to `wrong` what was not.
bool judge_pause_cut(const Encoded& e, const std::vector<Spot>& spots, std::mt19937_64& rng, std::string& wrong, int64_t run_from = -1)
{
	DrawnCase c;
	c.spots = spots;
	const Damaged d = harm(e.bytes, e.parsed, c.spots, rng);
	const Answer a = place(d.bytes);
	std::string why = a.read_flag ? judge(c, e.bytes, e.parsed, d, a) : "not read";
	std::string err;
	for (const PlacedFrame& y : placed_frames(d, a, int64_t(e.parsed.frames.size()), err)) {
		if (why.empty() && e.parsed.info_flag && y.orig >= 0 && y.out != y.orig) {
			why = "frame " + std::to_string(y.orig) + " placed at " + std::to_string(y.out);
		}
	}
	const auto& runs = a.placed.placement.runs;
	const bool begun_flag = run_from < 0 || (!d.copies[size_t(run_from)].empty() && std::any_of(runs.begin(), runs.end(), [&](const render::MpegPlacement::PlacedRun& r) {
								return r.run.pos == d.copies[size_t(run_from)][0].pos;
							}));
	why += (why.empty() && !begun_flag) ? "no run begun by frame " + std::to_string(run_from) : "";
	if (why.empty() && err.empty()) {
		return true;
	}
	std::string spot_words;
	for (const Spot& sp : c.spots) {
		spot_words += " [" + std::string(harm_name(sp.harm)) + ", " + std::to_string(sp.len) + " bytes at " + std::to_string(sp.at) + " (" + sp.where + ")]";
	}
	wrong += "\n" + e.name + ":" + spot_words + ": " + why + err + "\n" + answer_words(a);
	return false;
}

}  // namespace

// Whole frames cut out from a pause into the music after it, where the headers go on and so does the
// reservoir's measure (frames of digital silence hold it full): the first frame after the cut would
// take its data from the pause's stuffing, alike from frame to frame, which tells that frames were
// cut there. Alone, or beside a few bytes put in before the pause or after the cut (a cut might have
// left those too), across writers (CBR, VBR, ABR, free format), rates and channels, with an info
// frame and without; the cut from one of the pause's frames that hold no data of the music yet (up
// to three before those that do) to one of the music's first four that takes data from before it:
// where the info frame counts the frames, each is placed where it was; without it, judged.
TEST(MpegPlacement, FramesCutFromAPauseIntoMusicArePlacedThere)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &paused_files(), &uncounted_pause_files()}, [](const Encoded&) { return true; });
	ASSERT_EQ(files.size(), 21u);
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 8u) << e->name;
		const size_t music = first + len;  // the first frame after the pause
		ASSERT_LT(music + 12, f.size()) << e->name;
		// The pause's frames before those whose bytes hold the data of the music to come: their
		// data are the encoder's stuffing.
		size_t stuffed_from = music;
		for (int64_t need = f[music].back; need > 0 && stuffed_from > first; need -= f[stuffed_from].data) {
			--stuffed_from;
		}
		// The first frame kept after the cut: one of the music's first four that takes data from
		// before it, more than a few bytes (fewer tell nothing).
		std::vector<size_t> takers;
		for (size_t k = music; k < music + 4; ++k) {
			if (f[k].back >= 16) {
				takers.push_back(k);
			}
		}
		ASSERT_FALSE(takers.empty()) << e->name;
		std::mt19937_64 rng(0x57cf + f.size());
		for (int t = 0, tries = 0; t < 12 && tries < 100; ++tries) {
			const size_t from = std::max(first + 2, stuffed_from - size_t(rng() % 3));
			const size_t to = takers[rng() % takers.size()];  // the first frame kept after the cut
			// Its data begin in the pause's frames before the cut (a short pause of small frames may
			// not hold them: then nothing tells the cut).
			int64_t held = 0;
			for (size_t k = first + 1; k < from; ++k) {
				held += f[k].data;
			}
			if (held < f[to].back + 16) {
				continue;
			}
			std::vector<Spot> spots = {{Harm::CUT, f[from].pos, f[to].pos - f[from].pos, "frames " + std::to_string(from) + " to " + std::to_string(to)}};
			// 0: nothing else, 1: bytes put in before the pause, 2: after the cut.
			if (t % 3 != 0) {
				const size_t k = (t % 3 == 1) ? first - 2 - size_t(rng() % 3) : to + 2 + size_t(rng() % 3);
				const int64_t at = f[k].pos + (f[k].bytes - f[k].data) + int64_t(rng() % uint64_t(f[k].data));
				const Spot put{Harm::INSERT, at, 1 + int64_t(rng() % 60), "frame " + std::to_string(k)};
				spots.insert((t % 3 == 1) ? spots.begin() : spots.end(), put);
			}
			++drawn;
			++t;
			failed += judge_pause_cut(*e, spots, rng, wrong) ? 0 : 1;
		}
	}
	std::printf("%d drawn\n", drawn);
	EXPECT_EQ(failed, 0) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// So, in files that do not count their frames, where the cut begins among the pause's last frames,
// which hold data of the music to come, and ends further into the music (up to 24 frames): the first
// frame kept after it would take its data from the pause's stuffing before them, though the frames
// between hold data: the frames cut lay before it. Across the same writers, rates and channels, the
// cut from any of those frames to any frame after whose data begin so, alone or beside a few bytes
// put in before the pause or after the cut.
TEST(MpegPlacement, FramesCutFromAPauseHoldingDataIntoMusicArePlacedThere)
{
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const std::vector<Encoded>* list : {&pause_files(), &paused_files(), &uncounted_pause_files()}) {
		for (const Encoded& e : *list) {
			if (e.parsed.info_flag) {
				continue;
			}
			const std::vector<Frame>& f = e.parsed.frames;
			const auto [first, len] = longest_pause(f);
			const size_t music = first + len;
			size_t stuffed_from = music;  // the first of the pause's frames that hold the music's data
			for (int64_t need = f[music].back; need > 0 && stuffed_from > first; need -= f[stuffed_from].data) {
				--stuffed_from;
			}
			std::mt19937_64 rng(0x51ac + f.size());
			for (int t = 0, tries = 0; t < 12 && tries < 300 && stuffed_from + 1 < music; ++tries) {
				const size_t from = stuffed_from + 1 + size_t(rng() % (music - stuffed_from - 1));
				const size_t to = music + 1 + size_t(rng() % 24);
				// Where its data begin, frames before the cut: in stuffing, after two frames of it.
				size_t at = from - 1;
				for (int64_t need = f[to].back; need > f[at].data && at > first; --at) {
					need -= f[at].data;
				}
				if (to + 2 >= f.size() || f[to].bits == 0 || at >= stuffed_from || at < first + 2) {
					continue;
				}
				std::vector<Spot> spots = {{Harm::CUT, f[from].pos, f[to].pos - f[from].pos, "frames " + std::to_string(from) + " to " + std::to_string(to)}};
				// 0: nothing else, 1: bytes put in before the pause, 2: after the cut.
				if (t % 3 != 0 && first >= 5 && to + 5 < f.size()) {
					const size_t k = (t % 3 == 1) ? first - 2 - size_t(rng() % 3) : to + 2 + size_t(rng() % 3);
					const int64_t put = f[k].pos + (f[k].bytes - f[k].data) + int64_t(rng() % uint64_t(f[k].data));
					spots.insert((t % 3 == 1) ? spots.begin() : spots.end(), {Harm::INSERT, put, 1 + int64_t(rng() % 60), "frame " + std::to_string(k)});
				}
				++drawn;
				++t;
				failed += judge_pause_cut(e, spots, rng, wrong, int64_t(to)) ? 0 : 1;
			}
		}
	}
	std::printf("%d drawn\n", drawn);
	EXPECT_GE(drawn, 60);
	EXPECT_EQ(failed, 0) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// ffmpeg's writer (libmp3lame) of music with a pause, CBR at 32 and 48 kHz stereo and 22.05 kHz mono,
// and VBR at 44.1 kHz stereo; made once.
const std::vector<Encoded>& ffmpeg_pause_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"ffmpeg CBR 128 32 kHz, pause", "-c:a libmp3lame -b:a 128k -ar 32000"},
																	{"ffmpeg CBR 160 48 kHz, pause", "-c:a libmp3lame -b:a 160k -ar 48000"},
																	{"ffmpeg CBR 48 22.05 kHz mono, pause", "-c:a libmp3lame -b:a 48k -ar 22050 -ac 1"},
																	{"ffmpeg VBR 44.1 kHz, pause", "-c:a libmp3lame -q:a 4"},
																},
	                                                            "ffpause", 2.4, 0.8, 1.0);
	return files;
}

// A span written twice inside a pause, whose seam holds at many lengths, and zeros over the song's
// end from inside one of its last frames: the zeros lie where frames the count holds stood, so the
// bytes the file holds past the count are the copy's alone, whether the zeros are shorter than the
// copy or longer. Drawn across writers with an info frame (lame CBR with and without CRC, VBR, ABR,
// ffmpeg's), rates and channels, the copy's length (under a frame to many) and its start in the
// pause, the zeros' length (a few bytes to several frames). Control rows: junk of like lengths
// after the stream, bytes put in, which the copy's length leaves out. Each frame in its place, the
// output as long as the song. Copies under a frame, whose seam leaves the frame it cut dropped and
// counted lost there, the placement does not all answer yet: their number may only fall.
constexpr int SHORT_COPY_BEFORE_ZEROS_OPEN = 6;

TEST(MpegPlacement, CopyInAPauseBeforeZerosOverTheEnd)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &crc_pause_files(), &vbr_pause_files(), &ffmpeg_pause_files()}, [](const Encoded& e) { return e.parsed.info_flag; });
	files.push_back(&file_named("lame CBR silence inside"));
	ASSERT_GE(files.size(), 17u);
	std::mt19937_64 rng(0x7a11);
	int drawn = 0;
	int open = 0;
	std::vector<std::string> failures;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 12u) << e->name;
		const int64_t pause_at = f[first].pos;
		const int64_t pause_end = f[first + len - 1].pos + f[first + len - 1].bytes;
		const int64_t frame = f[first].bytes;
		const int64_t end = e->parsed.audio_end;
		for (int t = 0; t < 12; ++t) {
			const bool junk_flag = t % 4 == 3;
			const int64_t most = std::min(render::LONGEST_MPEG_COPY, (pause_end - pause_at) / 2 - frame);
			const int64_t copy = 1 + int64_t(rng() % uint64_t(t % 3 == 0 ? frame : most));
			const int64_t at = pause_at + 1 + int64_t(rng() % uint64_t(pause_end - pause_at - copy - 1));
			const int64_t tail = 1 + int64_t(rng() % uint64_t(std::min(end - pause_end - 2 * frame, 6 * frame)));
			DrawnCase c;
			c.file = 0;
			c.spots.push_back({Harm::TWICE, at, copy, "byte " + std::to_string(at)});
			if (junk_flag) {
				c.spots.push_back({Harm::TAIL_JUNK, end, tail, "after the frames"});
			} else {
				c.spots.push_back({Harm::TAIL_ZEROS, end - tail, tail, "the last " + std::to_string(tail) + " bytes of the audio"});
			}
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
			const int64_t length = runs.empty() ? 0 : runs.back().first + runs.back().run.frames + a.placed.placement.missing;
			const std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			++drawn;
			const std::string words = e->name + ": " + case_words(c) + ": " + why + "; " + std::to_string(length) + " frames of " + std::to_string(f.size());
			if ((!why.empty() || length != int64_t(f.size())) && copy < frame) {
				++open;
				std::printf("a copy under a frame, %s\n", words.c_str());
			} else if (!why.empty() || length != int64_t(f.size())) {
				failures.push_back(words + "\n" + answer_words(a));
			}
		}
	}
	EXPECT_GE(drawn, 200);
	expect_read_as_drawn(failures, drawn);
	EXPECT_LE(open, SHORT_COPY_BEFORE_ZEROS_OPEN);
}

namespace {

// Draws into e a cut of a byte to a frame inside one of its pause's frames (the frames alike: what
// is left repeats a frame's length on, as a copy's seam would) and noise put in, of a few bytes to a
// frame or more than a frame (no whole number of them), inside a frame a few to many frames before
// or after; junk after the last frame where junk_flag. The count misses the frame the cut took,
// which the cut or, had it been a copy, a cut at the noise (the leftover of a frame's bytes less
// them) could have lost: the file tells it where the first story takes fewer bytes (where junk
// follows, the copy's, which the frame lost under it tells, is the longer). None where the draw
// does not fit (the other story the shorter), else whether every frame was placed as the truth has it.
std::optional<bool> put_in_beside_pause_cut(const Encoded& e, bool before_flag, bool junk_flag, std::mt19937_64& rng, std::string& wrong)
{
	const std::vector<Frame>& f = e.parsed.frames;
	const auto [first, len] = longest_pause(f);
	// From the pause's first frame (the frame before it music) to three before its last.
	const size_t k = first + size_t(rng() % (len - 3));
	const int64_t frame = f[k].bytes;
	const int64_t head = f[k].bytes - f[k].data;
	const int64_t cut = 1 + int64_t(rng() % uint64_t(frame - 1));
	const int64_t cut_at = f[k].pos + head + int64_t(rng() % uint64_t(std::max<int64_t>(1, frame - head - cut)));
	const int size_kind = int(rng() % 3);
	const int64_t put_in = (size_kind == 0) ? 1 + int64_t(rng() % 16) : (size_kind == 1) ? 1 + int64_t(rng() % uint64_t(frame - 1))
	                                                                                     : frame + 1 + int64_t(rng() % uint64_t(frame - 2));
	// Three to a third of the file's frames away, in the frame's data.
	const int64_t away = 3 + int64_t(rng() % uint64_t(std::max<size_t>(1, f.size() / 3)));
	const int64_t j = before_flag ? int64_t(k) - away : int64_t(k) + away;
	if (j < 2 || j + 3 >= int64_t(f.size())) {
		return std::nullopt;
	}
	const Frame& in = f[size_t(j)];
	const int64_t put_at = in.pos + (in.bytes - in.data) + int64_t(rng() % uint64_t(in.data));
	// The frame the other story's cut took: as those about the noise. Noise of more than a frame, in
	// frames of one bit rate, is no cut's leftover.
	const int64_t other = e.parsed.one_rate_flag ? frame : std::min(in.bytes, f[size_t(j) + 1].bytes);
	const bool shorter_flag = (!junk_flag || 2 * cut < frame) && ((e.parsed.one_rate_flag && put_in > frame) || 2 * put_in + 2 * cut < other + frame);
	if (!shorter_flag) {
		return std::nullopt;
	}
	const Spot cut_spot{Harm::CUT, cut_at, cut, "frame " + std::to_string(k) + " of the pause"};
	const Spot put_spot{Harm::INSERT, put_at, put_in, "frame " + std::to_string(j)};
	std::vector<Spot> spots = before_flag ? std::vector<Spot>{put_spot, cut_spot} : std::vector<Spot>{cut_spot, put_spot};
	if (junk_flag) {
		spots.push_back({Harm::TAIL_JUNK, e.parsed.audio_end, 500 + int64_t(rng() % 4500), "after the frames"});
	}
	return judge_pause_cut(e, spots, rng, wrong);
}

}  // namespace

// Noise put in beside a cut inside a pause, which leaves what a copy's seam leaves: where the count
// misses the frame the cut took, the cut lost it, not the place of the noise, which the shorter story
// takes for bytes put in (or the reservoir shows so), and every frame between the two lies in its
// place. Drawn across lame's CBR files at every rate, mono and stereo, with CRC, at 320 kbit/s, its
// VBR and ABR files, and ffmpeg's writer (CBR and VBR), with junk after the last frame or none; the
// noise before or after the cut, a few bytes to more than a frame, a few to many frames away; the
// cut a byte to a frame, from the pause's first frame on. A few rows the placement does not answer
// yet: a seam the walk takes for a copy that reaches back to the pause's start, whole frames read
// once, which a copy there truly written twice leaves too. Their number may only fall.
constexpr int PUT_IN_BESIDE_PAUSE_CUT_OPEN = 3;

TEST(MpegPlacement, NoisePutInBesideACutInAPauseLeavesTheFrameTheCountMissesToTheCut)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &more_pause_files(), &vbr_pause_files(), &ffmpeg_pause_files()}, [](const Encoded& e) { return e.parsed.info_flag && e.parsed.layer == 3 && longest_pause(e.parsed.frames).second >= 8; });
	ASSERT_GE(files.size(), 16u);
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded* e : files) {
		std::mt19937_64 rng(0x1e5e7 + e->parsed.frames.size());
		for (int t = 0, tries = 0; t < 16 && tries < 400; ++tries) {
			const std::optional<bool> placed = put_in_beside_pause_cut(*e, t % 2 == 0, t / 2 % 2 == 1, rng, wrong);
			if (placed.has_value()) {
				++t;
				++drawn;
				failed += *placed ? 0 : 1;
			}
		}
	}
	EXPECT_GE(drawn, 200);
	EXPECT_LE(failed, PUT_IN_BESIDE_PAUSE_CUT_OPEN) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// The cases of the CI draw (seed 1, 3000 cases) that the placement does not answer as the rules
// above want yet: spans written twice whose copies keep the headers going on, frames cut out of the
// first frames, several places where one was cut and the count is shared. Their number may only
// fall: lower it with each mend. Any other draw (VORTIGAN_MPEG_SEED, VORTIGAN_MPEG_DRAWS) fails on
// every case that breaks a rule.
constexpr int CI_DRAW_OPEN = 5;

TEST(MpegPlacement, DrawnDamage)
{
	if (const char* path = std::getenv("VORTIGAN_MPEG_FILE")) {
		std::ifstream f(path, std::ios::binary);
		const Answer a = place(Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
		std::printf("%s", answer_words(a).c_str());
		return;
	}
	const uint64_t seed = env_number("VORTIGAN_MPEG_SEED", 1);
	const int count = int(env_number("VORTIGAN_MPEG_DRAWS", 3000));
	const bool ci_flag = seed == 1 && count == 3000 && std::getenv("VORTIGAN_MPEG_CASE") == nullptr;
	const std::vector<std::string> failures = run_draws(seed, count, ci_flag ? count : int(env_number("VORTIGAN_MPEG_FAILURES", 20)));
	if (ci_flag) {
		EXPECT_LE(int(failures.size()), CI_DRAW_OPEN) << "the first: " << (failures.empty() ? "" : failures[0]);
		return;
	}
	for (const std::string& f : failures) {
		ADD_FAILURE() << f;
	}
}

// MPEG audio whose frames a container counts (a WAV file's fact chunk: no info frame), the stream
// read to the end its chunk's size gives: bytes that hold no frame after the last are lost frames
// where the first frame read is the song's first; where frames were lost before it (it takes data
// from before itself) and those bytes would hold every frame the count leaves, they are no frames of
// the song: bytes cut from the chunk's start, its size not made smaller, which what follows fills.
TEST(MpegPlacement, ContainerCountAndBytesAfterTheLastFrame)
{
	struct Row {
		const char* name;
		int64_t cut;  // frames cut from the start
		int64_t overwritten;  // frames at the end, junk over them
		int64_t first;  // where the first run lies
		int64_t missing;  // at the end
	};
	const Row rows[] = {
		{"CutFromTheStartThenJunk", 6, 0, 6, 0},
		{"LastFramesOverwritten", 0, 6, 0, 6},
	};
	const Encoded& e = file_named("lame -t CBR");
	const Parsed& p = e.parsed;
	const int64_t n = int64_t(p.frames.size());
	ASSERT_GT(n, 40);
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		// The junk holds no byte a frame's header begins with.
		const int64_t at = p.frames[size_t(row.cut)].pos;
		const int64_t last = p.frames[size_t(n - row.overwritten - 1)].pos + p.frames[size_t(n - row.overwritten - 1)].bytes;
		Bytes b(e.bytes.begin() + at, e.bytes.begin() + last);
		for (int64_t i = int64_t(b.size()); i < p.audio_end; ++i) {
			b.push_back(uint8_t((i * 37) % 127));
		}
		const int fd = ::memfd_create("counted.mp3", 0);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
		const int64_t size = int64_t(b.size());
		const render::MpegFilePlacement f = render::place_mpeg_file(fd, size, render::find_mpeg_frames(fd, size), 0, n * 1152 - 500);
		::close(fd);
		const std::vector<render::MpegPlacement::PlacedRun>& runs = f.placement.runs;
		ASSERT_EQ(runs.size(), 1u);
		EXPECT_EQ(runs[0].first, row.first);
		EXPECT_EQ(f.placement.missing, row.missing);
		EXPECT_EQ(f.placement.tail_damaged_flag, row.missing > 0);
	}
}

// MPEG audio in a WAV file whose data chunk's size was not made smaller when bytes were cut out of
// it, then zeros or junk written after its end: the chunk's size reaches past the file's end by what
// was cut, less what was written after (and put in), so the frames the fact chunk counts missing
// were lost at the cut, not under the bytes after the last frame. Drawn: CBR writers at several
// rates and channels, their info frame left out (as ffmpeg writes them in WAV); a cut inside a frame
// or of whole frames, at a drawn place; bytes put in before it or not; zeros or junk after, of a
// drawn length. Against them, files the chunk's size tells nothing of: zeros over the end, and one
// cut short after a cut, which lost frames at its end. A few with bytes put in are not answered
// yet (the count shared between the two places leaves frames to the end): their number may only fall.
constexpr int WAV_CHUNK_REACH_OPEN = 2;

TEST(MpegPlacement, WavChunkSizeReachesPastBytesAfterTheLastFrame)
{
	enum class End { ZEROS_AFTER,
		             JUNK_AFTER,
		             ZEROS_OVER,
		             CUT_SHORT };
	const char* const writers[] = {"lame CBR 22.05 kHz", "lame CBR 48 kHz", "lame mono", "lame CRC", "lame 32 kbit/s 22.05 kHz mono", "ffmpeg libmp3lame CBR"};
	std::mt19937_64 rng(15);
	int drawn = 0;
	int unseen = 0;
	int failed = 0;
	for (const char* name : writers) {
		const Encoded& e = file_named(name);
		const Parsed& p = e.parsed;
		const int64_t n = int64_t(p.frames.size());
		ASSERT_GT(n, 30) << name;
		ASSERT_TRUE(p.one_rate_flag) << name;
		const Bytes stream(e.bytes.begin() + p.frames[0].pos, e.bytes.begin() + p.audio_end);
		const int64_t samples = n * place(stream).placed.map.frame_samples - 100;
		const int64_t size = p.frames[1].bytes;
		for (const End end : {End::ZEROS_AFTER, End::JUNK_AFTER, End::ZEROS_OVER, End::CUT_SHORT}) {
			for (const bool whole_flag : {false, true}) {
				for (const bool put_in_flag : {false, true}) {
					// At a frame's start, whole frames cut; else from inside a frame, to past a frame or more.
					// Zeros over the end alone: nothing cut.
					const bool cut_flag = end != End::ZEROS_OVER;
					const int64_t k = n / 3 + int64_t(rng() % uint64_t(n / 3));
					const int64_t at = p.frames[size_t(k)].pos - p.frames[0].pos + (whole_flag ? 0 : 5 + int64_t(rng() % uint64_t(size - 10)));
					const int64_t len = !cut_flag ? 0 : whole_flag ? p.frames[size_t(k + 3 + int64_t(rng() % 5))].pos - p.frames[size_t(k)].pos
					                                               : size + int64_t(rng() % uint64_t(4 * size));
					Bytes b(stream.begin(), stream.begin() + at);
					b.insert(b.end(), stream.begin() + at + len, stream.end());
					if (put_in_flag) {
						const int64_t in = p.frames[size_t(k / 2)].pos - p.frames[0].pos + 20;
						const Bytes noise{0x12, 0x34, 0x56, 0x78, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70, 0x01, 0x23, 0x45, 0x67};
						b.insert(b.begin() + in, noise.begin(), noise.end());
					}
					// Written after: fewer bytes than were cut, so the chunk still reaches past them.
					const int64_t after = cut_flag ? len / 5 + int64_t(rng() % uint64_t(len / 2)) : 300 + int64_t(rng() % 1200);
					if (end == End::ZEROS_OVER) {
						std::fill(b.end() - std::min<int64_t>(after, 3 * size), b.end(), uint8_t(0));
					} else if (end == End::CUT_SHORT) {
						b.resize(b.size() - size_t(2 * size + 7));
					}
					for (int64_t i = 0; i < after && (end == End::ZEROS_AFTER || end == End::JUNK_AFTER); ++i) {
						b.push_back(end == End::ZEROS_AFTER ? 0 : uint8_t((i * 37) % 127));
					}
					const std::string what = std::string(name) + ": " + std::to_string(len) + " bytes cut at " + std::to_string(at) + (put_in_flag ? ", bytes put in" : "") + ", end kind " + std::to_string(int(end)) + ", " + std::to_string(after) + " bytes";
					const int fd = ::memfd_create("wav_data.mp3", 0);
					ASSERT_GE(fd, 0);
					ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
					const render::MpegFilePlacement f = render::place_mpeg_file(fd, int64_t(b.size()), render::find_mpeg_frames(fd, int64_t(b.size())), 0, samples, int64_t(stream.size()));
					::close(fd);
					++drawn;
					const std::vector<render::MpegPlacement::PlacedRun>& runs = f.placement.runs;
					ASSERT_FALSE(runs.empty());
					const bool after_flag = end == End::ZEROS_AFTER || end == End::JUNK_AFTER;
					// Whole frames cut where the reservoir goes on by chance show no place: the frames
					// the count leaves have nowhere else to be told.
					if (after_flag && runs.size() == 1) {
						++unseen;
						continue;
					}
					// Bytes put in beside the cut share the count with it, by a guess; a guess that puts
					// frames where the bytes cannot have lost them is read as the frames alone are.
					const bool placed_flag = put_in_flag || (runs.back().first + runs.back().run.frames == n) == after_flag;
					const bool told_flag = (f.placement.tail_damaged_flag || f.map.cut_flag) == !after_flag && (f.placement.missing == 0) == after_flag;
					if (!placed_flag || !told_flag) {
						++failed;
						std::printf("not answered: %s\n%s", what.c_str(), after_flag ? "" : "  (a control)\n");
					}
					EXPECT_TRUE(after_flag || told_flag) << what;
				}
			}
		}
	}
	std::printf("%d drawn, %d whose cut shows nowhere, %d not answered\n", drawn, unseen, failed);
	EXPECT_LE(unseen, drawn / 4);
	EXPECT_LE(failed, WAV_CHUNK_REACH_OPEN);
}

// Bytes put in inside a frame's header, a byte to three in: that frame is lost (no decoder finds its
// header), though the bytes put in, more or fewer than a frame's, tell nothing cut. The run after
// the damage is placed a frame later, where the frames are counted (an info frame, a container's
// count) and where they are not, of every writer whose frames' lengths their headers give.
TEST(MpegPlacement, HeaderSplitByBytesPutIn)
{
	const char* const writers[] = {"lame CRC", "lame mono VBR", "lame -t CBR", "lame -t VBR", "lame 32 kbit/s 22.05 kHz mono", "lame 8 kbit/s 8 kHz mono", "ffmpeg mp2", "ffmpeg libmp3lame VBR"};
	const int64_t lengths[] = {150, 1611};
	for (const char* name : writers) {
		const Encoded& e = file_named(name);
		const Parsed& p = e.parsed;
		const int64_t n = int64_t(p.frames.size());
		ASSERT_GT(n, 10) << name;
		const int64_t k = n / 2;
		for (int64_t at = 1; at < 4; ++at) {
			for (const int64_t len : lengths) {
				// Files without an info frame (lame -t) read with a container's count and without.
				for (const bool counted_flag : {false, true}) {
					if (counted_flag && std::string(name).rfind("lame -t", 0) != 0) {
						continue;
					}
					SCOPED_TRACE(std::string(name) + ", " + std::to_string(len) + " bytes put in " + std::to_string(at) + " bytes into frame " + std::to_string(k) + (counted_flag ? ", counted" : ""));
					Bytes b(e.bytes.begin(), e.bytes.begin() + p.frames[size_t(k)].pos + at);
					for (int64_t i = 0; i < len; ++i) {
						b.push_back(uint8_t((i * 37) % 127));
					}
					b.insert(b.end(), e.bytes.begin() + p.frames[size_t(k)].pos + at, e.bytes.end());
					const int fd = ::memfd_create("split.mp3", 0);
					ASSERT_GE(fd, 0);
					ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
					const int64_t size = int64_t(b.size());
					// Those are the 44.1 kHz ones: 1152 samples a frame.
					const int64_t samples = counted_flag ? n * 1152 - 500 : 0;
					const render::MpegFilePlacement f = render::place_mpeg_file(fd, size, render::find_mpeg_frames(fd, size), -1, samples);
					::close(fd);
					const std::vector<render::MpegPlacement::PlacedRun>& runs = f.placement.runs;
					ASSERT_EQ(runs.size(), 2u);
					EXPECT_EQ(runs[1].first, k + 1);
				}
			}
		}
	}
}

namespace {

// lame CBR files of music whose bit rate leaves its reservoir full (their frames leave bytes unused,
// its stuffing), at rates no padding tells, made once.
const std::vector<Encoded>& stuffed_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame CBR 128 48 kHz mono", "-m m -b 128 --resample 48"},
																	{"lame CBR 160 32 kHz mono", "-m m -b 160 --resample 32"},
																	{"lame CBR 256 48 kHz stereo", "-b 256 --resample 48"},
																	{"lame CBR 96 24 kHz mono", "-m m -b 96 --resample 24"},
																	{"lame CBR 64 16 kHz mono", "-m m -b 64 --resample 16"},
																},
	                                                            "stuffed", 3.0, 0.0, 1.0);
	return files;
}

// The bytes frame j of `order` (frames of the file `b`, fed one after another) takes for its data:
// as far back in the frames before it as its data begin, as many as its bits fill. Empty where the
// frames before hold too few.
Bytes data_taken(const Bytes& b, const std::vector<Frame>& order, size_t j)
{
	Bytes stream;
	size_t t = j;
	int64_t before = 0;
	while (t > 0 && before < order[j].back) {
		before += order[--t].data;
	}
	if (before < order[j].back) {
		return {};
	}
	for (size_t u = t; u <= j; ++u) {
		const Frame& f = order[u];
		stream.insert(stream.end(), b.begin() + f.pos + f.bytes - f.data, b.begin() + f.pos + f.bytes);
	}
	const int64_t from = before - order[j].back;
	const int64_t len = std::min<int64_t>((order[j].bits + 7) / 8, int64_t(stream.size()) - from);
	return Bytes(stream.begin() + from, stream.begin() + from + len);
}

}  // namespace

// Whole frames cut out at two or three places, drawn across the writers (CBR, VBR, ABR, every rate,
// mono and stereo; lame's and ffmpeg's, with lame's tag or the Xing fields alone), the cuts' sizes
// and the frames kept between them, the song's first frames cut or not, and tags before and after.
// Where the reservoir shows a cut (see `shows`), a place is told there, each with frames
// lost; no place where no frames were cut; the count's frames all placed, each run within the
// frames lost of its place and exactly there where not told as a guess.
TEST(MpegPlacement, EachCutOfWholeFramesTheReservoirShowsIsAPlace)
{
	std::mt19937_64 rng(1717);
	const auto pick = [&rng](int64_t lo, int64_t hi) { return (hi <= lo) ? lo : lo + int64_t(rng() % uint64_t(hi - lo + 1)); };
	std::vector<const Encoded*> files = files_where({&encoded_files(), &stuffed_files()}, [](const Encoded& e) { return e.parsed.info_flag && e.parsed.layer == 3 && e.name.find("silence") == std::string::npos; });
	ASSERT_GE(files.size(), 25u);
	int shown = 0;
	int stuffed = 0;  // of those, where the frame after begins its data in stuffing
	int missed_in_stuffing = 0;
	int rows = 0;
	std::vector<std::string> missed;
	for (int row = 0; row < 500; ++row) {
		const Encoded& e = *files[size_t(rng() % files.size())];
		DrawnCase c;
		c.front = (rng() % 2 == 0) ? pick(40, 900) : 0;
		c.id3v1_flag = rng() % 2 == 0;
		c.ape_flag = rng() % 2 == 0;
		const Bytes whole = with_tags(e.bytes, c.front, c.id3v1_flag, c.ape_flag, rng);
		const Parsed p = parse_mpeg(whole);
		const int64_t n = int64_t(p.frames.size());
		// The cuts [from, to) of the song's frames, the first from its first frame at times.
		std::vector<std::pair<int64_t, int64_t>> cuts;
		int64_t at = (rng() % 4 == 0) ? 0 : pick(1, 8);
		const int64_t nbr_cuts = pick(2, 3);
		for (int64_t k = 0; k < nbr_cuts; ++k) {
			const int64_t len = pick(1, std::max<int64_t>(1, std::min<int64_t>(20, n / 8)));
			cuts.push_back({at, at + len});
			at += len + pick(8, std::max<int64_t>(8, n / 4));
		}
		if (cuts.back().second + 2 > n) {
			continue;
		}
		++rows;
		std::vector<Frame> kept;
		std::vector<int64_t> kept_orig;
		for (int64_t i = 0, k = 0; i < n; ++i) {
			k += (k < nbr_cuts && i >= cuts[size_t(k)].second) ? 1 : 0;
			if (k < nbr_cuts && i >= cuts[size_t(k)].first) {
				continue;
			}
			kept.push_back(p.frames[size_t(i)]);
			kept_orig.push_back(i);
		}
		for (const auto& cut : cuts) {
			c.spots.push_back({Harm::CUT_FRAMES, p.frames[size_t(cut.first)].pos, p.frames[size_t(cut.second)].pos - p.frames[size_t(cut.first)].pos,
			                   "frames " + std::to_string(cut.first) + " to " + std::to_string(cut.second - 1)});
		}
		const Damaged d = harm(whole, p, c.spots, rng);
		const Answer a = place(d.bytes);
		std::string words = e.name + ", ID3v2 " + std::to_string(c.front) + (c.id3v1_flag ? ", ID3v1" : "") + (c.ape_flag ? ", APE" : "") + ":";
		for (const Spot& sp : c.spots) {
			words += " [" + sp.where + "]";
		}
		SCOPED_TRACE(words + "\n" + answer_words(a));
		// A row's failure ends that row alone.
		[&]() {
			ASSERT_TRUE(a.read_flag);
			const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
			const std::vector<render::MpegFrames::Frame>& frames = a.placed.map.frames;
			ASSERT_FALSE(runs.empty());
			// The original frame each run begins with.
			const auto orig_at = [&](int64_t pos) {
				for (size_t i = 0; i < d.copies.size(); ++i) {
					if (!d.copies[i].empty() && d.copies[i][0].pos == pos) {
						return int64_t(i);
					}
				}
				return int64_t(-1);
			};
			int64_t lost = 0;
			for (const auto& cut : cuts) {
				lost += cut.second - cut.first;
			}
			// Whether the reservoir shows the cut, the frame before it taking its own data after a frame
			// it follows (where its data begin is borne out, which damage to its side information would
			// not be): the frame after begins its data inside the data of the frame before (it breaks),
			// or inside the encoder's stuffing after them (the stuffing, name and all, going on past
			// where they begin), but in frames one bit rate pads now and then, whose padding tells. Or
			// the song's first frames cut, where the frame after takes data from before itself and the
			// one after it bears out where they begin.
			const bool padded_flag = p.one_rate_flag && ((whole[size_t(p.frames[0].pos) + 2] >> 2) & 3) == 0;
			const auto shows = [&](const std::pair<int64_t, int64_t>& cut) {
				const size_t j = size_t(std::find(kept_orig.begin(), kept_orig.end(), cut.second) - kept_orig.begin());
				if (j == 0) {
					const int64_t next = reservoir_gap(kept[0], kept[1]);
					return kept[0].back > 0 && next >= 0 && next < 8;
				}
				const int64_t gap = reservoir_gap(kept[j - 1], kept[j]);
				const bool before_whole_flag = j >= 2 && kept_orig[j - 2] + 1 == kept_orig[j - 1]
				                               && data_taken(whole, kept, j - 1) == data_taken(whole, p.frames, size_t(kept_orig[j - 1]));
				const bool in_stuffing_flag = !padded_flag && gap >= 32 && kept[j].back >= p.frames[size_t(cut.first)].back + 2;
				return before_whole_flag && gap != INT64_MIN && (gap < 0 || in_stuffing_flag);
			};
			const auto in_stuffing = [&](const std::pair<int64_t, int64_t>& cut) {
				const size_t j = size_t(std::find(kept_orig.begin(), kept_orig.end(), cut.second) - kept_orig.begin());
				return j > 0 && shows(cut) && reservoir_gap(kept[j - 1], kept[j]) >= 0;
			};
			const auto begins_run = [&](int64_t orig) {
				return std::any_of(runs.begin(), runs.end(), [&](const render::MpegPlacement::PlacedRun& r) { return orig_at(frames[r.run.first].pos) == orig; });
			};
			// Each cut shown and told (those shown but untold are counted below).
			const bool all_shown_flag = std::all_of(cuts.begin(), cuts.end(), [&](const std::pair<int64_t, int64_t>& cut) { return shows(cut) && begins_run(cut.second); });
			for (size_t r = 0; r < runs.size(); ++r) {
				const int64_t orig = orig_at(frames[runs[r].run.first].pos);
				ASSERT_GE(orig, 0) << "run " << r;
				// A run begins after a cut, or with the first frame kept.
				const bool after_cut_flag = std::any_of(cuts.begin(), cuts.end(), [orig](const std::pair<int64_t, int64_t>& cut) { return cut.second == orig; });
				EXPECT_TRUE(after_cut_flag || (r == 0 && orig == kept_orig[0])) << "a place told before frame " << orig << ", where none was cut";
				EXPECT_LE(std::abs(runs[r].first - orig), lost) << "run " << r;
				// Where a cut is not shown, its frames may be put at a place before it.
				if (!runs[r].unknown_flag && !runs[r].shared_flag && all_shown_flag) {
					EXPECT_EQ(runs[r].first, orig) << "run " << r;
				}
			}
			EXPECT_EQ(runs.back().first + runs.back().run.frames + a.placed.placement.missing, n);
			// Each cut the reservoir shows is a place, frames lost there.
			for (const auto& cut : cuts) {
				if (!shows(cut)) {
					continue;
				}
				++shown;
				stuffed += in_stuffing(cut) ? 1 : 0;
				const auto run = std::find_if(runs.begin(), runs.end(), [&](const render::MpegPlacement::PlacedRun& r) { return orig_at(frames[r.run.first].pos) == cut.second; });
				const int64_t end_before = (run == runs.end() || run == runs.begin()) ? 0 : (run - 1)->first + (run - 1)->run.frames;
				if (run == runs.end() || run->first <= end_before) {
					missed_in_stuffing += in_stuffing(cut) ? 1 : 0;
					missed.push_back(words + (run == runs.end() ? ": no place" : ": nothing lost") + " at the cut of frames " + std::to_string(cut.first) + " to "
					                 + std::to_string(cut.second - 1) + "\n" + answer_words(a));
				}
			}
		}();
	}
	// Most rows drawn, most cuts shown. A cut shown where the reservoir breaks may go untold where
	// it breaks after a cut of the song's first frames in frames no count shares (one frame cut at
	// each): one in a hundred. Where the frame after begins its data in stuffing, the frames before
	// must bear out where theirs begin and end, which their own stuffing may not (its name cut
	// short, or written where their data end in a byte): three in four are told.
	EXPECT_GE(rows, 300);
	EXPECT_GE(shown, rows);
	EXPECT_LE(int(missed.size()) - missed_in_stuffing, shown / 100) << "the first: " << (missed.empty() ? "" : missed[0]);
	EXPECT_GE(stuffed, 40);
	EXPECT_LE(missed_in_stuffing, stuffed / 4) << stuffed << " in stuffing; the first: " << (missed.empty() ? "" : missed[0]);
}

namespace {

// lame's free-format files of music with a pause, at several rates and bit rates, mono and stereo,
// with an info frame and without (-t), and a CBR one to compare; made once.
const std::vector<Encoded>& free_format_files()
{
	static const std::vector<Encoded> files = encode_with_pause({
																	{"lame free format 200 48 kHz", "--freeformat -b 200 --resample 48"},
																	{"lame free format 200 44.1 kHz", "--freeformat -b 200"},
																	{"lame free format 128 44.1 kHz mono", "--freeformat -b 128 -m m"},
																	{"lame free format 96 32 kHz mono", "--freeformat -b 96 -m m --resample 32"},
																	{"lame free format 64 22.05 kHz", "--freeformat -b 64 --resample 22.05"},
																	{"lame -t free format 200 48 kHz", "-t --freeformat -b 200 --resample 48"},
																	{"lame -t free format 200 44.1 kHz", "-t --freeformat -b 200"},
																	{"lame CBR 192 48 kHz", "-b 192 --resample 48"},
																},
	                                                            "freeformat", 6.0, 1.0, 3.0);
	return files;
}

}  // namespace

// A frame cut short, the frames after it cut out whole up to one more (none to two), and noise put
// in that one past its header: that header begins inside the frame cut short, anywhere in its data,
// and no frame follows it. Where the reservoir goes on from the frame cut short into the first frame
// after the noise by chance (as where it is full), that header alone tells the frame it begins was
// lost there; in free format it is found by the run's frames' length, but for the padding byte.
// Where the info frame counts the frames, every frame after the place lies where it was, nothing
// missing at the end; without it, judged. Drawn across free format at four rates and bit rates, mono
// and stereo, with an info frame and without, and CBR; at each such join of the reservoir in the
// files, a byte to most of the frame cut, and from fewer bytes put in than cut to three frames' more.
TEST(MpegPlacement, HeaderInsideAFrameCutShortTellsTheFrameLostThere)
{
	const std::vector<Encoded>& files = free_format_files();
	ASSERT_EQ(files.size(), 8u);
	std::string wrong;
	int failed = 0;
	int drawn = 0;
	for (const Encoded& e : files) {
		ASSERT_TRUE(e.parsed.one_rate_flag && e.parsed.layer == 3) << e.name;
		const std::vector<Frame>& f = e.parsed.frames;
		std::mt19937_64 rng(0xf4ee + f.size());
		int rows = 0;
		for (size_t k = 2; k + 6 < f.size(); ++k) {
			for (size_t lost = 1; lost <= 3; ++lost) {
				const Frame& a = f[k];
				const Frame& b = f[k + lost];  // the frame the noise goes in
				const int64_t gap = reservoir_gap(a, f[k + lost + 1]);
				if (gap < 0 || gap >= 8 || a.data < 8) {
					continue;
				}
				const int64_t cut = 1 + int64_t(rng() % uint64_t(a.data - 4));
				const int64_t cut_at = a.pos + a.bytes - cut;
				const int64_t frame = b.bytes;
				const int64_t put_in = std::max<int64_t>(1, cut + b.pos - a.pos - a.bytes + int64_t(rng() % uint64_t(3 * frame)) - frame / 2);
				const int64_t put_at = b.pos + (b.bytes - b.data) + int64_t(rng() % uint64_t(b.data));
				DrawnCase c;
				c.spots = {{Harm::CUT, cut_at, b.pos - cut_at, "frame " + std::to_string(k)}, {Harm::INSERT, put_at, put_in, "frame " + std::to_string(k + lost)}};
				const Damaged d = harm(e.bytes, e.parsed, c.spots, rng);
				const Answer ans = place(d.bytes);
				std::string why = ans.read_flag ? judge(c, e.bytes, e.parsed, d, ans) : "not read";
				std::string err;
				for (const PlacedFrame& y : placed_frames(d, ans, int64_t(f.size()), err)) {
					if (why.empty() && e.parsed.info_flag && y.orig >= 0 && y.out != y.orig) {
						why = "frame " + std::to_string(y.orig) + " placed at " + std::to_string(y.out);
					}
				}
				if (why.empty() && e.parsed.info_flag && ans.placed.placement.missing != 0) {
					why = std::to_string(ans.placed.placement.missing) + " missing at the end";
				}
				++drawn;
				++rows;
				if (!why.empty() || !err.empty()) {
					++failed;
					wrong += "\n" + e.name + ": " + std::to_string(cut) + " bytes cut at " + std::to_string(cut_at) + ", " + std::to_string(b.pos - cut_at - cut)
					         + " more, " + std::to_string(put_in) + " put in at " + std::to_string(put_at) + ": " + why + err + "\n" + answer_words(ans);
				}
			}
		}
		EXPECT_GE(rows, 2) << e.name;
	}
	std::printf("%d drawn\n", drawn);
	EXPECT_EQ(failed, 0) << failed << " of " << drawn << " placed wrong:" << wrong;
}

// A span of whole frames written twice inside a pause, whose headers and reservoir go on across its
// seam, where frames were lost elsewhere too: dropped whole at a cut, or their heads under zeros
// (written over them: their bytes keep the place). The count holds the frames lost, so the frames
// read once past it are the copy's and those lost besides. Drawn across writers with an info frame
// (lame CBR with and without CRC, VBR, ffmpeg's), rates and channels, the copy's length (2 to 10
// frames) and its start inside a frame, and the losses elsewhere: none, zeros over one head or two,
// a cut that drops a frame, both. Control rows: noise as long as a frame put in at a header in the
// music, and a cut: the noise lost nothing. Each frame in its place (or that of one alike it), the output as long as
// the song. Copies no longer than the frames lost elsewhere (the count then shows no frame read
// twice), VBR copies whose seam the reservoir tells early, and frames alike read out of order the
// placement does not all answer yet: their number may only fall.
constexpr int COPY_WITH_LOSSES_OPEN = 32;

TEST(MpegPlacement, CopyInAPauseWhereFramesWereLostElsewhere)
{
	std::vector<const Encoded*> files = files_where({&pause_files(), &crc_pause_files(), &vbr_pause_files(), &ffmpeg_pause_files()}, [](const Encoded& e) { return e.parsed.info_flag; });
	ASSERT_GE(files.size(), 12u);
	std::mt19937_64 rng(19);
	int drawn = 0;
	int failed = 0;
	for (const Encoded* e : files) {
		const std::vector<Frame>& f = e->parsed.frames;
		const auto [first, len] = longest_pause(f);
		ASSERT_GE(len, 16u) << e->name;
		ASSERT_GE(f.size() - first - len, 12u) << e->name;
		for (int t = 0; t < 10; ++t) {
			// 0: nothing lost elsewhere, 1: zeros over a head, 2: zeros over two heads and a cut,
			// 3: a cut, 4: noise of a frame's length put in at a header, and a cut (control).
			const int kind = t % 5;
			const size_t n = 2 + size_t(rng() % (std::min<size_t>(10, (len - 4) / 2) - 1));
			const size_t k = first + 2 + size_t(rng() % (len - 2 * n - 3));
			const int64_t into = int64_t(rng() % uint64_t(f[k].bytes));
			DrawnCase c;
			const auto zeros = [&](size_t at, size_t heads) {
				// From inside frame `at` over the heads of the `heads` after it, and a few bytes past the last.
				const int64_t from = f[at].pos + f[at].bytes / 2 + int64_t(rng() % uint64_t(f[at].bytes / 4));
				const int64_t to = f[at + heads].pos + 4 + int64_t(rng() % 40);
				c.spots.push_back({Harm::ZEROS, from, to - from, "frame " + std::to_string(at) + " on, " + std::to_string(heads) + " heads"});
			};
			const size_t before = 1 + first / 3;
			const size_t after = first + len + 4 + size_t(rng() % 4);
			if (kind == 1 || kind == 2) {
				zeros(before, size_t(kind));
			}
			c.spots.push_back({Harm::TWICE, f[k].pos + into, f[k + n].pos - f[k].pos, std::to_string(n) + " frames from frame " + std::to_string(k)});
			if (kind == 4) {
				c.spots.insert(c.spots.begin(), {Harm::INSERT, f[before].pos, f[before].bytes, "before frame " + std::to_string(before)});
			}
			if (kind >= 2) {
				c.spots.push_back({Harm::CUT, f[after].pos + 40, 20 + int64_t(rng() % 60), "frame " + std::to_string(after) + " +40"});
			}
			const Damaged d = harm(e->bytes, e->parsed, c.spots, rng);
			const Answer a = place(d.bytes);
			const std::vector<render::MpegPlacement::PlacedRun>& runs = a.placed.placement.runs;
			const int64_t length = runs.empty() ? 0 : runs.back().first + runs.back().run.frames + a.placed.placement.missing;
			const std::string why = a.read_flag ? judge(c, e->bytes, e->parsed, d, a) : "not read";
			// Which of the pause's frames are read once the file cannot tell where they repeat: where
			// the judge minds which, each frame read lies where a frame alike it stood, byte for byte,
			// or (both of the pause, taking no data) decoded alike, as digital silence.
			std::string err;
			const std::vector<PlacedFrame> got = a.read_flag ? placed_frames(d, a, int64_t(f.size()), err) : std::vector<PlacedFrame>();
			const int64_t pause_from = int64_t(first);  // a lambda takes no structured binding in C++17
			const int64_t pause_to = int64_t(first + len);
			const bool alike_flag = err.empty() && !got.empty() && std::all_of(got.begin(), got.end(), [&](const PlacedFrame& g) {
										const auto in_pause = [&f, pause_from, pause_to](int64_t k) { return k >= pause_from && k < pause_to && f[size_t(k)].bits == 0; };
										return g.orig >= 0 && g.out >= 0 && g.out < int64_t(f.size()) && (same_bytes(e->bytes, f[size_t(g.orig)], f[size_t(g.out)]) || (in_pause(g.orig) && in_pause(g.out)));
									});
			const bool bad_flag = (!why.empty() && !alike_flag) || length != int64_t(f.size());
			++drawn;
			failed += bad_flag ? 1 : 0;
			if (bad_flag) {
				std::printf("%s: kind %d, %s, %zu frames at %zu +%lld: %s; %lld frames of %zu\n%s", e->name.c_str(), kind, c.spots.back().where.c_str(), n, k, (long long)into, why.c_str(),
				            (long long)length, f.size(), answer_words(a).c_str());
			}
		}
	}
	std::printf("%d drawn, %d read otherwise\n", drawn, failed);
	EXPECT_LE(failed, COPY_WITH_LOSSES_OPEN);
}
