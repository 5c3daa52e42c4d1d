// A seeded campaign of damage to real files: MP3 of lame and ffmpeg (CBR, VBR, ABR, with and
// without an info frame, one without lame's tag, CRC, free format, MPEG-1, 2 and 2.5, mono and
// stereo), MPEG audio inside WAV, and FLAC of flac and libsndfile. A seed picks the file and the
// damage (its kind, place and size); the damaged file's reading is judged against the undamaged
// file's reading and ffmpeg's decode of the damaged file. A failure names its seed and the case in
// words, so it can be replayed (VORTIGAN_DAMAGE_SEED=N VORTIGAN_DAMAGE_CASES=1) and kept as a row of
// kept_arr. A draw of other seeds, or of many more cases: see docs/development.md.
#include "Damage.h"
#include "RenderRun.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace damage_campaign {

// Draws of a case, by its seed alone: no standard distribution (its results are the library's to
// choose).
class Draw {
public:
	explicit Draw(uint64_t seed)
	: _gen(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
	{
	}
	int64_t below(int64_t n) { return int64_t(_gen() % uint64_t(std::max<int64_t>(1, n))); }
	int64_t between(int64_t lo, int64_t hi) { return (hi <= lo) ? lo : lo + below(hi - lo + 1); }
	bool chance(double p) { return double(_gen() >> 11) / double(uint64_t(1) << 53) < p; }
	// From lo to hi, as many of each order of magnitude.
	int64_t spread_between(int64_t lo, int64_t hi)
	{
		if (hi <= lo) {
			return lo;
		}
		const double x = double(_gen() >> 11) / double(uint64_t(1) << 53);
		return std::min(hi, int64_t(std::exp(std::log(double(lo)) + x * (std::log(double(hi) + 1) - std::log(double(lo))))));
	}
	// An index drawn by the weights.
	size_t weighted(const std::vector<int>& weights)
	{
		int total = 0;
		for (const int w : weights) {
			total += w;
		}
		int64_t x = below(total);
		for (size_t i = 0; i < weights.size(); ++i) {
			if ((x -= weights[i]) < 0) {
				return i;
			}
		}
		return 0;
	}

private:
	std::mt19937_64 _gen;
};

// How the undamaged file is written.
enum class Maker {
	LAME,
	FFMPEG_MP3,
	FFMPEG_WAV,  // MPEG audio inside WAV
	FLAC_TOOL,
	FLAC_SNDFILE
};

struct WriterRow {
	const char* what;
	Maker maker;
	const char* args;
	bool cbr_flag;  // frames of one length but for their padding
	int part;  // the part of the draw that takes it
	int32_t least_rate;  // the lowest rate it is drawn at
};

const WriterRow writer_arr[] = {
	{"lame CBR 128 kbit/s", Maker::LAME, "-b 128", true, 0, 8000},
	{"lame CBR 320 kbit/s", Maker::LAME, "-b 320", true, 0, 32000},
	{"lame CBR 32 kbit/s", Maker::LAME, "-b 32", true, 0, 8000},
	{"lame VBR -V 0", Maker::LAME, "-V 0", false, 1, 8000},
	{"lame VBR -V 5", Maker::LAME, "-V 5", false, 1, 8000},
	{"lame ABR 160 kbit/s", Maker::LAME, "--abr 160", false, 1, 8000},
	{"lame CBR 128 kbit/s with CRC", Maker::LAME, "-b 128 -p", true, 2, 8000},
	{"lame free format at 200 kbit/s", Maker::LAME, "--freeformat -b 200", true, 2, 32000},
	{"ffmpeg's libmp3lame", Maker::FFMPEG_MP3, "", true, 2, 16000},
	{"MPEG audio in WAV (ffmpeg's libmp3lame)", Maker::FFMPEG_WAV, "", true, 2, 16000},
	{"flac", Maker::FLAC_TOOL, "", false, 3, 8000},
	{"libsndfile's FLAC", Maker::FLAC_SNDFILE, "", false, 3, 8000},
};
constexpr int NBR_PARTS = 4;

enum class Signal {
	MUSIC,
	SOFT_THEN_LOUD,
	PAUSE  // digital silence from 40 % to 60 % of it, as between two movements
};

// What is encoded, and how.
struct Encoding {
	size_t writer = 0;
	bool info_flag = true;  // an MP3 file's info frame (lame without -t)
	bool lame_tag_flag = true;  // lame's tag after the info frame's Xing fields (else cleared)
	bool picture_flag = false;  // a FLAC file's PICTURE block
	int32_t rate = 44100;
	int channels = 2;
	double seconds = 3;
	Signal signal = Signal::MUSIC;
	const WriterRow& row() const { return writer_arr[writer]; }
	bool mp3() const { return row().maker != Maker::FLAC_TOOL && row().maker != Maker::FLAC_SNDFILE; }
	std::string key() const
	{
		char b[128];
		std::snprintf(b, sizeof(b), "w%zu_%d%d%d_%d_%d_%g_%d", writer, int(info_flag), int(picture_flag), int(lame_tag_flag), int(rate), channels, seconds, int(signal));
		return b;
	}
	std::string words() const
	{
		const bool lame_flag = row().maker == Maker::LAME;
		std::string s = row().what;
		s += (!mp3() || row().maker == Maker::FFMPEG_WAV || info_flag) ? "" : lame_flag ? " without an info frame (-t)"
		                                                                                : " without an info frame (-write_xing 0)";
		s += picture_flag ? " with a PICTURE block" : "";
		s += lame_tag_flag ? "" : " with an info frame of the Xing fields alone, without lame's tag";
		char b[160];
		std::snprintf(b, sizeof(b), ", %d Hz %s, %g s of %s", int(rate), channels == 1 ? "mono" : "stereo", seconds,
		              signal == Signal::MUSIC ? "music" : signal == Signal::PAUSE ? "music with a pause"
		                                                                          : "music soft then loud");
		return s + b;
	}
};

// The damage drawn, before it is placed in the file's bytes.
enum class Kind {
	NONE,  // none: what follows the audio alone
	NOISE,
	ZEROS,
	INSERT,  // bytes of noise put in
	CUT,  // bytes cut out
	CUT_FRAMES,  // whole frames cut out
	TWICE,  // a span of bytes written twice
	TWICE_FRAMES,  // whole frames written twice
	CUT_AND_INSERT,  // a cut at one place, bytes put in at another
	ZEROS_TO_END,  // as a partial download leaves it
	NOISE_TO_END
};

enum class Where {
	MIDDLE,
	FIRST_HEADER,
	FIRST_FRAMES,
	INFO_FRAME,  // an MP3 file's info frame: anywhere, or the counts after its tag
	LAST_FRAMES,
	SEVERAL,  // several places at once
	IN_SILENCE,  // inside the digital silence of a pause
	TAG_BLOCK,  // a FLAC file's VORBIS_COMMENT block
	PICTURE_BLOCK  // its PICTURE block
};

struct Case {
	uint64_t seed = 0;
	Encoding enc;
	Kind kind = Kind::NOISE;
	Where where = Where::MIDDLE;
	int count = 1;
	Tail tail = Tail::NONE;
};

Case case_of(uint64_t seed, Draw& d)
{
	Case c;
	c.seed = seed;
	Encoding& e = c.enc;
	e.writer = size_t(d.below(int64_t(sizeof(writer_arr) / sizeof(writer_arr[0]))));
	static const int32_t rate_arr[] = {44100, 48000, 32000, 22050, 16000, 8000};
	do {
		e.rate = rate_arr[d.weighted({40, 14, 10, 12, 12, 12})];
	} while (e.rate < e.row().least_rate);
	e.channels = d.chance(0.35) ? 1 : 2;
	static const double seconds_arr[] = {0.6, 1.5, 3, 6, 12, 30};
	e.seconds = seconds_arr[d.weighted({16, 24, 28, 18, 9, 5})];
	e.signal = Signal(d.weighted({74, 10, 16}));
	e.info_flag = !(e.row().maker == Maker::LAME || e.row().maker == Maker::FFMPEG_MP3) || !d.chance(0.3);
	e.picture_flag = !e.mp3() && d.chance(0.3);
	c.kind = Kind(d.weighted({5, 18, 12, 12, 14, 10, 6, 6, 8, 5, 3}));
	std::vector<int> where_w = {30, 10, 8, e.mp3() ? 8 : 0, 10, 20, e.signal == Signal::PAUSE ? 14 : 0, e.mp3() ? 0 : 8, e.picture_flag ? 8 : 0};
	c.where = Where(d.weighted(where_w));
	c.count = (c.where == Where::SEVERAL) ? int(d.spread_between(2, e.seconds >= 6 ? 30 : 6)) : 1;
	if (d.chance(c.kind == Kind::NONE ? 0.8 : 0.2)) {
		c.tail = e.mp3() ? Tail(d.between(1, 9)) : (d.chance(0.5) ? Tail::JUNK : Tail::ZEROS);
	}
	// One in four of lame's VBR and ABR files with an info frame has it without lame's tag, as
	// encoders other than lame write it: drawn apart, so that what is drawn above stays as it was (the
	// CI draw's cases and the kept seeds' are drawn as before).
	Draw apart(seed ^ 0xBull);
	e.lame_tag_flag = !(e.row().maker == Maker::LAME && !e.row().cbr_flag && e.info_flag && apart.chance(0.25));
	return c;
}

// The undamaged reading's samples looked up by value: one in so many.
constexpr int64_t INDEX_STEP = 16;

// A stretch of a reading found in the undamaged one: its samples [from, to) are those at
// [from - shift, to - shift) there.
struct Segment {
	int64_t from;
	int64_t to;
	int64_t shift;
};

// Finds the stretches of `part` (channels; fewer than `whole` has, its first ones) that are
// stretches of `whole`, to within tol: where one stops matching, the next is looked up by its
// first samples' values in `index`. Quiet stretches are not looked up (they would match anywhere).
class Aligner {
public:
	Aligner(const std::vector<std::vector<float>>& whole, const std::vector<std::pair<float, int32_t>>& index, float tol)
	: _whole(whole)
	, _index(index)
	, _tol(tol)
	{
	}

	bool same(const std::vector<std::vector<float>>& part, int64_t q, int64_t j) const
	{
		for (size_t c = 0; c < part.size(); ++c) {
			if (!(std::fabs(part[c][size_t(q)] - _whole[c][size_t(j)]) <= _tol)) {
				return false;
			}
		}
		return true;
	}

	bool block_same(const std::vector<std::vector<float>>& part, int64_t q, int64_t j, int64_t len) const
	{
		if (j < 0 || j + len > int64_t(_whole[0].size())) {
			return false;
		}
		for (int64_t i = 0; i < len; ++i) {
			if (!same(part, q + i, j + i)) {
				return false;
			}
		}
		return true;
	}

	// Where the stretch of `len` samples of `part` at q lies in `whole`: the index holds every
	// INDEX_STEP-th sample of it, so one of the stretch's first INDEX_STEP samples is there.
	int64_t locate(const std::vector<std::vector<float>>& part, int64_t q, int64_t len) const
	{
		for (int64_t k = 0; k < INDEX_STEP && k < len; ++k) {
			const float v = part[0][size_t(q + k)];
			auto it = std::lower_bound(_index.begin(), _index.end(), std::make_pair(v - _tol, INT32_MIN));
			for (int tries = 0; it != _index.end() && it->first <= v + _tol && tries < 2000; ++it, ++tries) {
				if (block_same(part, q, it->second - k, len)) {
					return it->second - k;
				}
			}
		}
		return -1;
	}

	std::vector<Segment> align(const std::vector<std::vector<float>>& part) const
	{
		const int64_t block = 64;
		const int64_t n = int64_t(part[0].size());
		const int64_t wn = int64_t(_whole[0].size());
		std::vector<Segment> segs;
		int64_t shift = 0;
		for (int64_t q = 0; q + block <= n;) {
			if (!block_same(part, q, q - shift, block)) {
				float peak = 0;
				for (int64_t i = q; i < q + block; ++i) {
					peak = std::max(peak, std::fabs(part[0][size_t(i)]));
				}
				const int64_t j = (peak < 1e-3f) ? -1 : locate(part, q, block);
				if (j < 0) {
					q += (peak < 1e-3f) ? block : 16;
					continue;
				}
				shift = q - j;
			}
			int64_t from = q;
			int64_t to = q + block;
			const int64_t floor = segs.empty() ? 0 : segs.back().to;
			while (from > floor && from - 1 - shift >= 0 && same(part, from - 1, from - 1 - shift)) {
				--from;
			}
			while (to < n && to - shift < wn && same(part, to, to - shift)) {
				++to;
			}
			if (!segs.empty() && segs.back().shift == shift && segs.back().to >= from) {
				segs.back().to = to;
			} else {
				segs.push_back({from, to, shift});
			}
			q = to;
		}
		return segs;
	}

private:
	const std::vector<std::vector<float>>& _whole;
	const std::vector<std::pair<float, int32_t>>& _index;
	float _tol;
};

// The first channel of an independent decode of the file: ffmpeg's; mpg123's for free format,
// which ffmpeg does not decode.
std::vector<float> their_first_channel(const std::string& path, const Encoding& e)
{
	if (std::strstr(e.row().args, "--freeformat") == nullptr) {
		return ffmpeg_left(path);
	}
	const std::vector<uint8_t> b = output_of("mpg123 -q -e f32 -s " + path + " 2>/dev/null");
	const size_t step = 4 * size_t(e.channels);
	std::vector<float> v(b.size() / step);
	for (size_t i = 0; i < v.size(); ++i) {
		std::memcpy(&v[i], &b[i * step], 4);
	}
	return v;
}

// An undamaged file, encoded once in a run, and what the campaign needs of it.
struct Encoded {
	std::string path;
	std::vector<uint8_t> bytes;
	Codec codec = Codec::MP3;
	Reading whole;  // our reader's
	std::vector<size_t> starts;  // the audio frames
	std::pair<size_t, size_t> info{0, 0};
	// FLAC metadata blocks: type, first byte, bytes with the header
	struct Block {
		int type;
		size_t at;
		size_t bytes;
	};
	std::vector<Block> blocks;
	int64_t spf = 1152;  // samples a frame
	bool counted_flag = false;  // its header counts its frames
	size_t gapless_at = 0;  // MP3: where lame's tag holds the encoder's delay and padding (3 bytes); 0: none
	std::vector<std::pair<float, int32_t>> index;  // its first channel's samples (see INDEX_STEP) by their value
	std::string trouble;  // why it could not be made, or what reading it whole found
};

// The folder of a test program's run, where the undamaged files are kept for the cases that share
// them; removed as the program ends.
class RunFolder : public ::testing::Environment {
public:
	static const std::string& path()
	{
		static const std::string p = [] {
			const fs::path d = fs::temp_directory_path() / ("vortigan_damage_campaign_" + std::to_string(::getpid()));
			fs::create_directories(d);
			return d.string();
		}();
		return p;
	}
	void TearDown() override
	{
		std::error_code ec;
		fs::remove_all(fs::temp_directory_path() / ("vortigan_damage_campaign_" + std::to_string(::getpid())), ec);
	}
};
::testing::Environment* const run_folder_env = ::testing::AddGlobalTestEnvironment(new RunFolder);

render::AudioData source_of(const Encoding& e)
{
	const int whole = int(std::ceil(e.seconds));
	render::AudioData d = (e.signal == Signal::SOFT_THEN_LOUD) ? soft_then_loud(whole, e.channels, e.rate) : music(whole, e.channels, e.rate);
	const size_t n = size_t(std::lround(e.seconds * e.rate));
	for (auto& c : d._chn) {
		c.resize(n);
		if (e.signal == Signal::PAUSE) {
			std::fill(c.begin() + std::ptrdiff_t(n * 2 / 5), c.begin() + std::ptrdiff_t(n * 3 / 5), 0.0f);
		}
	}
	return d;
}

// A PICTURE block of about 7 KB put after the STREAMINFO block, as taggers put a cover.
void add_picture(std::vector<uint8_t>& b)
{
	std::vector<uint8_t> body;
	const auto put32 = [&body](uint32_t v) {
		for (int i = 3; i >= 0; --i) {
			body.push_back(uint8_t(v >> (8 * i)));
		}
	};
	const std::string mime = "image/png";
	const std::string text = "Cover";
	put32(3);
	put32(uint32_t(mime.size()));
	body.insert(body.end(), mime.begin(), mime.end());
	put32(uint32_t(text.size()));
	body.insert(body.end(), text.begin(), text.end());
	for (const uint32_t v : {300u, 300u, 24u, 0u, 7000u}) {
		put32(v);
	}
	const std::vector<uint8_t> picture = harmed(std::vector<uint8_t>(7000, 0), {{Harm::NOISE, 0.0, 7000}});
	body.insert(body.end(), picture.begin(), picture.end());
	const bool last_flag = (b[4] & 0x80) != 0;
	b[4] &= 0x7F;
	std::vector<uint8_t> block = {uint8_t(6 | (last_flag ? 0x80 : 0)), uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())};
	block.insert(block.end(), body.begin(), body.end());
	b.insert(b.begin() + 42, block.begin(), block.end());
}

std::vector<Encoded::Block> flac_blocks(const std::vector<uint8_t>& b)
{
	std::vector<Encoded::Block> v;
	for (size_t pos = 4; pos + 4 <= b.size();) {
		const size_t len = 4 + (size_t(b[pos + 1]) << 16 | size_t(b[pos + 2]) << 8 | b[pos + 3]);
		v.push_back({b[pos] & 0x7F, pos, len});
		if ((b[pos] & 0x80) != 0) {
			break;
		}
		pos += len;
	}
	return v;
}

// Where lame's tag lies after the Xing fields of the info frame `info` whose tag ("Xing") lies at
// `tag`: 0 when it holds none.
size_t lame_tag_of(const std::vector<uint8_t>& b, const std::pair<size_t, size_t>& info, size_t tag)
{
	if (info.second == 0 || tag + 8 > info.first + info.second) {
		return 0;
	}
	const uint8_t flags = b[tag + 7];
	const size_t at = tag + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
	return (at + 36 > info.first + info.second || b[at] == 0) ? 0 : at;
}

// Clears lame's tag after the Xing fields of the info frame `info` whose tag ("Xing") lies at `tag`:
// false when it holds none.
bool clear_lame_tag(std::vector<uint8_t>& b, const std::pair<size_t, size_t>& info, size_t tag)
{
	const size_t at = lame_tag_of(b, info, tag);
	if (at == 0) {
		return false;
	}
	std::fill_n(b.begin() + std::ptrdiff_t(at), 36, uint8_t(0));
	return true;
}

std::map<std::string, std::unique_ptr<Encoded>>& encoded_cache()
{
	static std::map<std::string, std::unique_ptr<Encoded>> cache;
	return cache;
}

// How a reading differs from libsndfile's of the file (to within tol); empty when it does not,
// or when libsndfile does not read the file. Where the file does not count its frames (an MP3
// file without an info frame), libsndfile reads as many as it guesses, and the reading goes on.
std::string sndfile_unlike(const std::string& path, const Reading& r, float tol, bool counted_flag)
{
	SF_INFO info{};
	SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
	if (f == nullptr) {
		return std::string();
	}
	std::vector<float> v;
	std::vector<float> buf(4096 * size_t(std::max(1, info.channels)));
	for (sf_count_t n = 0; (n = sf_readf_float(f, buf.data(), 4096)) > 0;) {
		v.insert(v.end(), buf.begin(), buf.begin() + std::ptrdiff_t(n * info.channels));
	}
	sf_close(f);
	const size_t frames = v.size() / size_t(std::max(1, info.channels));
	if (size_t(info.channels) != r.chn.size() || frames > r.chn[0].size() || (counted_flag && frames != r.chn[0].size())) {
		return std::to_string(r.chn[0].size()) + " frames of " + std::to_string(r.chn.size()) + " channels, of " + std::to_string(frames) + " of " + std::to_string(info.channels);
	}
	for (size_t i = 0; i < frames; ++i) {
		for (size_t c = 0; c < r.chn.size(); ++c) {
			if (!(std::fabs(v[i * r.chn.size() + c] - r.chn[c][i]) <= tol)) {
				return "first at frame " + std::to_string(i);
			}
		}
	}
	return std::string();
}

// Where an encoding's file is kept in the run, without its ending; and with it.
std::string base_of(const Encoding& e)
{
	return RunFolder::path() + "/" + e.key();
}

std::string path_of(const Encoding& e)
{
	return base_of(e) + (e.row().maker == Maker::FFMPEG_WAV ? ".wav" : e.mp3() ? ".mp3"
	                                                                           : ".flac");
}

// ffmpeg's output options for an encoding it writes.
std::string ffmpeg_options(const Encoding& e)
{
	return std::string(" -c:a libmp3lame") + (e.rate < 32000 ? " -b:a 64k" : "") + (e.info_flag ? "" : " -write_xing 0") + (e.row().maker == Maker::FFMPEG_WAV ? " -f wav " : " -f mp3 ") + path_of(e);
}

// The encodings of ffmpeg's writer not made yet in the run, made by one ffmpeg (a start of it costs
// more than an encode); encoded() makes each alone where this fails.
void encode_with_ffmpeg(const std::vector<Encoding>& es)
{
	std::string inputs;
	std::string outputs;
	std::vector<std::string> sources;
	for (const Encoding& e : es) {
		const bool ffmpeg_flag = e.row().maker == Maker::FFMPEG_MP3 || e.row().maker == Maker::FFMPEG_WAV;
		const std::string src = base_of(e) + "_src.wav";
		if (!ffmpeg_flag || encoded_cache().count(e.key()) > 0 || fs::exists(path_of(e)) || std::find(sources.begin(), sources.end(), src) != sources.end()
		    || !render::write_audio_file(source_of(e), SF_FORMAT_WAV | SF_FORMAT_PCM_16, src).empty()) {
			continue;
		}
		outputs += " -map " + std::to_string(sources.size()) + ":a" + ffmpeg_options(e);
		inputs += " -i " + src;
		sources.push_back(src);
	}
	if (!sources.empty() && std::system(("ffmpeg -nostdin -v error -y" + inputs + outputs).c_str()) != 0) {
		for (const Encoding& e : es) {
			fs::remove(path_of(e));
		}
	}
	for (const std::string& src : sources) {
		fs::remove(src);
	}
}

const Encoded& encoded(const Encoding& e)
{
	std::unique_ptr<Encoded>& slot = encoded_cache()[e.key()];
	if (slot) {
		return *slot;
	}
	slot = std::make_unique<Encoded>();
	Encoded& x = *slot;
	const std::string src = base_of(e) + "_src.wav";
	const render::AudioData d = source_of(e);
	x.codec = e.mp3() ? Codec::MP3 : Codec::FLAC;
	x.path = path_of(e);
	std::string err = render::write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, src);
	std::string command;
	switch (e.row().maker) {
	case Maker::LAME:
		command = "lame --quiet " + std::string(e.row().args) + (e.info_flag ? "" : " -t") + " " + src + " " + x.path;
		break;
	case Maker::FFMPEG_MP3:
	case Maker::FFMPEG_WAV:
		command = fs::exists(x.path) ? std::string() : "ffmpeg -nostdin -v error -y -i " + src + ffmpeg_options(e);
		break;
	case Maker::FLAC_TOOL:
		command = "flac --silent -f -o " + x.path + " " + src;
		break;
	case Maker::FLAC_SNDFILE:
		err = err.empty() ? render::write_audio_file(d, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, x.path) : err;
		break;
	}
	if (!command.empty() && err.empty() && std::system(command.c_str()) != 0) {
		err = "failed: " + command;
	}
	fs::remove(src);
	if (!err.empty()) {
		x.trouble = err;
		return x;
	}
	x.bytes = read_bytes(x.path);
	if (e.picture_flag) {
		add_picture(x.bytes);
		write_bytes(x.path, x.bytes);
	}
	x.starts = frame_starts(x.bytes, x.codec);
	if (x.codec == Codec::MP3) {
		x.info = info_frame_of(x.bytes);
		const size_t first = x.starts.empty() ? 0 : x.starts[0];
		x.spf = (first + 1 < x.bytes.size() && ((x.bytes[first + 1] >> 3) & 3) != 3) ? 576 : 1152;
		// The info frame counts the frames when its first flag says so.
		const size_t tag = x.info.first + 4 + ((x.spf == 576) ? (e.channels == 1 ? 9 : 17) : (e.channels == 1 ? 17 : 32));
		x.counted_flag = x.info.second > 0 && tag + 8 <= x.bytes.size() && (x.bytes[tag + 7] & 1) != 0;
		x.gapless_at = (x.info.second > 0 && e.lame_tag_flag) ? lame_tag_of(x.bytes, x.info, tag) + 21 : 0;
		x.gapless_at = (x.gapless_at > 21) ? x.gapless_at : 0;
		if (!e.lame_tag_flag) {
			if (!clear_lame_tag(x.bytes, x.info, tag)) {
				x.trouble = "no lame's tag to clear in its info frame";
				return x;
			}
			write_bytes(x.path, x.bytes);
		}
	} else {
		x.blocks = flac_blocks(x.bytes);
		x.spf = (x.bytes.size() > 10) ? (int64_t(x.bytes[8]) << 8 | x.bytes[9]) : 4096;
		x.counted_flag = x.bytes.size() > 26 && (x.bytes[21] & 15) + x.bytes[22] + x.bytes[23] + x.bytes[24] + x.bytes[25] > 0;
	}
	x.whole = read_whole(x.path);
	const bool short_flag = !x.whole.chn.empty() && !x.whole.explains_flag && x.whole.length_known_flag && int64_t(x.whole.chn[0].size()) < x.whole.announced;
	if (!x.whole.refused.empty() || !x.whole.error.empty() || !x.whole.words.empty() || x.whole.chn.empty() || x.starts.size() < 2 || short_flag) {
		x.trouble = "the undamaged file read so: " + x.whole.refused + x.whole.error + x.whole.words + " (" + std::to_string(x.starts.size()) + " frames found in it";
		x.trouble += x.whole.chn.empty() ? ")" : "; " + std::to_string(x.whole.chn[0].size()) + " frames read of " + std::to_string(x.whole.announced) + " announced)";
		return x;
	}
	// As libsndfile reads it, sample for sample.
	const std::string theirs = sndfile_unlike(x.path, x.whole, (x.codec == Codec::MP3) ? 1e-5f : 0.0f, x.counted_flag);
	if (!theirs.empty()) {
		x.trouble = "the undamaged file read unlike libsndfile reads it: " + theirs;
		return x;
	}
	for (size_t i = 0; i < x.whole.chn[0].size(); i += INDEX_STEP) {
		x.index.push_back({x.whole.chn[0][i], int32_t(i)});
	}
	std::sort(x.index.begin(), x.index.end());
	return x;
}

// Where the damage goes, by the file's bytes: spots in the order of their places, none over
// another.
std::vector<Spot> spots_of(const Case& c, const Encoded& x, Draw& d)
{
	const std::vector<size_t>& s = x.starts;
	const int64_t n = int64_t(s.size());
	const size_t size = x.bytes.size();
	const auto frame_end = [&](int64_t i) { return (i + 1 < n) ? s[size_t(i + 1)] : size; };
	// A spot of the kind at byte `at`, or at frame `i` for the kinds of whole frames.
	const auto spot = [&](Kind k, size_t at, int64_t i) {
		const size_t room = size - at;
		const int64_t frames = std::min<int64_t>(d.between(1, 30), std::max<int64_t>(1, n - 1 - i));
		const size_t span = size_t(int64_t(frame_end(i + frames - 1)) - int64_t(s[size_t(i)]));
		switch (k) {
		case Kind::NONE: return Spot{Harm::NOISE, 0.0, 0, int64_t(at)};
		case Kind::NOISE: return Spot{Harm::NOISE, 0.0, size_t(d.spread_between(2, int64_t(std::min<size_t>(20000, room / 3 + 2)))), int64_t(at)};
		case Kind::ZEROS: return Spot{Harm::ZEROS, 0.0, size_t(d.spread_between(2, int64_t(std::min<size_t>(20000, room / 3 + 2)))), int64_t(at)};
		case Kind::INSERT: return Spot{Harm::INSERT, 0.0, size_t(d.spread_between(1, 8000)), int64_t(at)};
		case Kind::CUT: return Spot{Harm::DELETE, 0.0, size_t(d.spread_between(1, int64_t(std::min<size_t>(20000, room / 3 + 1)))), int64_t(at)};
		case Kind::CUT_FRAMES: return Spot{Harm::DELETE, 0.0, span, int64_t(s[size_t(i)])};
		case Kind::TWICE: return Spot{Harm::TWICE, 0.0, size_t(d.spread_between(16, int64_t(std::min<size_t>(10000, room / 3 + 16)))), int64_t(at)};
		case Kind::TWICE_FRAMES: return Spot{Harm::TWICE, 0.0, span, int64_t(s[size_t(i)])};
		case Kind::ZEROS_TO_END: return Spot{Harm::ZEROS_TO_END, 0.0, 0, int64_t(at)};
		case Kind::NOISE_TO_END: return Spot{Harm::NOISE_TO_END, 0.0, 0, int64_t(at)};
		case Kind::CUT_AND_INSERT: break;
		}
		return Spot{Harm::NOISE, 0.0, 0, int64_t(at)};
	};
	const bool whole_frames_flag = c.kind == Kind::CUT_FRAMES || c.kind == Kind::TWICE_FRAMES;
	// A byte inside frame i (its first when whole frames are harmed).
	const auto in_frame = [&](int64_t i) {
		i = std::max<int64_t>(0, std::min(n - 1, i));
		return whole_frames_flag ? s[size_t(i)] : s[size_t(i)] + size_t(d.below(int64_t(frame_end(i) - s[size_t(i)])));
	};
	const auto frame_at = [&](size_t at) { return int64_t(std::upper_bound(s.begin(), s.end(), at) - s.begin()) - 1; };
	std::vector<Spot> v;
	const auto add = [&](Kind k, size_t at) {
		const int64_t i = std::max<int64_t>(0, frame_at(at));
		if (k == Kind::CUT_AND_INSERT) {
			// The insertion anywhere from 3 frames to a quarter of the file away, before or after.
			const int64_t away = d.between(3, std::max<int64_t>(4, n / 4)) * (d.chance(0.5) ? 1 : -1);
			const size_t other = in_frame(std::max<int64_t>(1, std::min(n - 2, i + away)));
			v.push_back(spot(Kind::CUT, at, i));
			v.push_back(spot(Kind::INSERT, other, frame_at(other)));
		} else {
			v.push_back(spot(k, at, i));
		}
	};
	switch (c.where) {
	case Where::MIDDLE:
		add(c.kind, in_frame(d.between(n / 10, n * 9 / 10)));
		break;
	case Where::FIRST_HEADER:
		add(c.kind, s[0] + size_t((c.kind == Kind::NOISE || c.kind == Kind::ZEROS) ? d.between(0, 2) : 0));
		if (!v.empty() && (v.back().harm == Harm::NOISE || v.back().harm == Harm::ZEROS)) {
			v.back().len = size_t(d.spread_between(2, 700));
		}
		break;
	case Where::FIRST_FRAMES:
		add(c.kind, in_frame(d.between(0, 3)));
		break;
	case Where::INFO_FRAME: {
		if (x.info.second == 0) {
			// None (no -t, an encoder's first frame too small for one, a WAV file): its first frame.
			add(c.kind, in_frame(0));
			break;
		}
		// Anywhere in it, or over the counts that follow its tag.
		const size_t side = (x.spf == 576) ? (c.enc.channels == 1 ? 9 : 17) : (c.enc.channels == 1 ? 17 : 32);
		const size_t at = d.chance(0.5) ? x.info.first + 4 + side + 8 + size_t(d.below(12)) : x.info.first + size_t(d.below(int64_t(x.info.second)));
		const Kind k = whole_frames_flag ? Kind::NOISE : c.kind;
		add(k == Kind::CUT_AND_INSERT ? Kind::CUT : k, at);
		if (v.back().harm == Harm::NOISE || v.back().harm == Harm::ZEROS || v.back().harm == Harm::DELETE) {
			v.back().len = size_t(d.spread_between(2, int64_t(x.info.second)));
		}
		break;
	}
	case Where::LAST_FRAMES:
		add(c.kind, in_frame(n - 1 - d.between(0, 3)));
		break;
	case Where::SEVERAL: {
		// Far enough apart to be a place each: a dozen frames or more.
		std::vector<int64_t> at;
		for (int k = 0; k < c.count; ++k) {
			at.push_back(d.between(1, n - 2));
		}
		std::sort(at.begin(), at.end());
		const bool same_flag = d.chance(0.6) && c.kind >= Kind::NOISE && c.kind <= Kind::TWICE_FRAMES;
		int64_t last = -100;
		for (const int64_t i : at) {
			const Kind k = same_flag ? c.kind : Kind(d.between(int64_t(Kind::NOISE), int64_t(Kind::TWICE)));
			if (i - last >= 16) {
				add(k, in_frame(i));
				last = frame_at(size_t(spot_start(v.back(), size) + v.back().len)) + 1;
			}
		}
		break;
	}
	case Where::IN_SILENCE: {
		// A frame whose samples lie inside the pause, from 40 % to 60 % of the music.
		const int64_t frames_in = int64_t(std::lround(c.enc.seconds * c.enc.rate)) / x.spf;
		add(c.kind, in_frame(d.between(frames_in * 9 / 20, frames_in * 11 / 20)));
		break;
	}
	case Where::TAG_BLOCK:
	case Where::PICTURE_BLOCK: {
		const int type = (c.where == Where::TAG_BLOCK) ? 4 : 6;
		for (const Encoded::Block& b : x.blocks) {
			if (b.type == type) {
				// The tag block's vendor length or comment count, four bytes; anything in a picture.
				const size_t vendor = (b.at + 8 <= size) ? size_t(x.bytes[b.at + 4]) | size_t(x.bytes[b.at + 5]) << 8 : 0;
				const size_t at = (type == 4) ? b.at + 4 + (d.chance(0.5) ? 0 : 4 + vendor) : b.at + 4 + size_t(d.below(int64_t(b.bytes - 4)));
				const Harm h = (type == 4) ? (d.chance(0.5) ? Harm::NOISE : Harm::ZEROS) : (d.chance(0.5) ? Harm::DELETE : Harm::NOISE);
				v.push_back({h, 0.0, (type == 4) ? 4 : size_t(d.spread_between(100, int64_t(b.at + b.bytes - at))), int64_t(at)});
			}
		}
		break;
	}
	}
	// In the order of their places, none over the next.
	std::sort(v.begin(), v.end(), [](const Spot& a, const Spot& b) { return a.pos < b.pos; });
	std::vector<Spot> kept;
	for (const Spot& sp : v) {
		const bool to_end_flag = sp.harm == Harm::ZEROS_TO_END || sp.harm == Harm::NOISE_TO_END;
		if (!kept.empty()) {
			const Spot& b = kept.back();
			const bool before_to_end_flag = b.harm == Harm::ZEROS_TO_END || b.harm == Harm::NOISE_TO_END;
			if (before_to_end_flag || size_t(b.pos) + b.len + 1 >= size_t(sp.pos)) {
				continue;
			}
		}
		if (c.kind == Kind::NONE || (sp.len == 0 && !to_end_flag && sp.harm != Harm::INSERT)) {
			continue;
		}
		kept.push_back(sp);
	}
	return kept;
}

const char* harm_words(Harm h)
{
	switch (h) {
	case Harm::NOISE: return "bytes of noise";
	case Harm::ZEROS: return "zeros";
	case Harm::DELETE: return "bytes cut out";
	case Harm::TWICE: return "bytes written twice";
	case Harm::ZEROS_TO_TAG: return "zeros to the tag";
	case Harm::INSERT: return "bytes of noise put in";
	case Harm::ZEROS_TO_END: return "zeros to its end";
	case Harm::NOISE_TO_END: return "noise to its end";
	}
	return "";
}

const char* const tail_words_arr[] = {"", "an ID3v1 tag", "an APEv2 tag", "an APEv2 tag with its footer only", "an APEv1 tag and an ID3v1 tag", "a Lyrics3 tag",
                                      "a Lyrics3v2 tag and an ID3v1 tag", "a large APEv2 tag with its footer only", "5000 bytes of junk", "1000 zeros"};

std::string case_words(const Case& c, const Encoded& x, const std::vector<Spot>& spots)
{
	std::string s = "seed " + std::to_string(c.seed) + ": " + c.enc.words() + "; ";
	if (spots.empty()) {
		s += "no damage";
	}
	const size_t size = x.bytes.size();
	for (size_t i = 0; i < spots.size(); ++i) {
		const Spot& sp = spots[i];
		const size_t at = spot_start(sp, size);
		const int64_t f = int64_t(std::upper_bound(x.starts.begin(), x.starts.end(), at) - x.starts.begin()) - 1;
		std::string where;
		if (x.info.second > 0 && at >= x.info.first && at < x.info.first + x.info.second) {
			where = "in the info frame, " + std::to_string(at - x.info.first) + " bytes in";
		} else if (f < 0) {
			where = "before the first frame";
		} else {
			where = "in frame " + std::to_string(f) + " of " + std::to_string(x.starts.size()) + ", " + std::to_string(at - x.starts[size_t(f)]) + " bytes in";
		}
		const bool sized_flag = sp.harm != Harm::ZEROS_TO_END && sp.harm != Harm::NOISE_TO_END && sp.harm != Harm::ZEROS_TO_TAG;
		s += (i > 0 ? ", " : "") + (sized_flag ? std::to_string(sp.len) + " " : std::string()) + harm_words(sp.harm) + " at byte " + std::to_string(at) + " of " + std::to_string(size) + " (" + where + ")";
	}
	if (c.tail != Tail::NONE) {
		s += "; then " + std::string(tail_words_arr[int(c.tail)]);
	}
	return s;
}

// Runs of exact silence in every channel, of 16 samples or more, outside the segments.
std::vector<std::pair<int64_t, int64_t>> silent_runs(const std::vector<std::vector<float>>& chn, const std::vector<Segment>& segs)
{
	const int64_t n = int64_t(chn[0].size());
	std::vector<uint8_t> matched(size_t(n), 0);
	for (const Segment& s : segs) {
		std::fill(matched.begin() + s.from, matched.begin() + s.to, 1);
	}
	std::vector<std::pair<int64_t, int64_t>> runs;
	for (int64_t i = 0; i < n;) {
		const auto zero = [&](int64_t k) {
			return matched[size_t(k)] == 0 && std::all_of(chn.begin(), chn.end(), [k](const std::vector<float>& c) { return c[size_t(k)] == 0.0f; });
		};
		if (!zero(i)) {
			++i;
			continue;
		}
		int64_t j = i;
		while (j < n && zero(j)) {
			++j;
		}
		if (j - i >= 16) {
			runs.push_back({i, j});
		}
		i = j;
	}
	return runs;
}

// What a case found wrong: a cause each (the words that group the failures of many cases) and
// what it saw.
struct Finding {
	std::string cause;
	std::string seen;
};

struct Judged {
	std::string words;  // the case in words
	std::vector<Finding> findings;
};

// Whether a WAV file's fact chunk counts its samples (not 0): of MPEG frames, it counts them as an
// info frame does.
bool wav_fact_counts(const std::vector<uint8_t>& b)
{
	const auto le32 = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
	for (size_t at = 12; at + 8 <= b.size(); at += 8 + size_t(le32(at + 4)) + (le32(at + 4) & 1)) {
		if (std::memcmp(&b[at], "data", 4) == 0) {
			return false;
		}
		if (std::memcmp(&b[at], "fact", 4) == 0 && at + 12 <= b.size()) {
			return le32(at + 8) > 0;
		}
	}
	return false;
}

// How many frames in a row of the file (their first bytes at `starts`) are `len` bytes long: 0 where
// no such frames are.
int64_t frames_as_long(const std::vector<size_t>& starts, int64_t len)
{
	for (size_t i = 0; i < starts.size(); ++i) {
		for (size_t j = i + 1; j < starts.size() && int64_t(starts[j] - starts[i]) <= len; ++j) {
			if (int64_t(starts[j] - starts[i]) == len) {
				return int64_t(j - i);
			}
		}
	}
	return 0;
}

int64_t env_number(const char* name, int64_t fallback)
{
	const char* v = std::getenv(name);
	return (v != nullptr && *v != '\0') ? std::strtoll(v, nullptr, 10) : fallback;
}

// The shift of the segment that holds sample i of the reading, or of the last one before it (the
// first one's when none is).
int64_t shift_at(const std::vector<Segment>& segs, int64_t i)
{
	int64_t s = segs.empty() ? 0 : segs.front().shift;
	for (const Segment& g : segs) {
		if (g.from > i) {
			break;
		}
		s = g.shift;
	}
	return s;
}

// The same for sample j of the undamaged file: the shift of the last segment that starts there or
// before.
int64_t shift_to(const std::vector<Segment>& segs, int64_t j)
{
	int64_t s = segs.empty() ? 0 : segs.front().shift;
	for (const Segment& g : segs) {
		if (g.from - g.shift > j) {
			break;
		}
		s = g.shift;
	}
	return s;
}

bool inside(const std::vector<std::pair<int64_t, int64_t>>& ranges, int64_t i, int64_t slack)
{
	return std::any_of(ranges.begin(), ranges.end(), [&](const std::pair<int64_t, int64_t>& r) { return i >= r.first - slack && i < r.second + slack; });
}

// Renders the damaged file (bypassed: the reading is what is looked at) and compares what the
// renderer says with the reading's words and flags.
void judge_render(const std::string& file, const std::string& dir, const Reading& d, std::vector<Finding>& out)
{
	const std::string target = dir + "/out.wav";
	const Result r = run({file, target, "--set", "Bypass=On"});
	std::string want;
	for (const std::string& line : lines_of(d.words)) {
		want += "vortigan-render: warning: " + line + "\n";
	}
	const int64_t frames = d.chn.empty() ? 0 : int64_t(d.chn[0].size());
	if (!d.explains_flag && d.length_known_flag && frames < d.announced) {
		want += "vortigan-render: warning: the audio file \"" + file + "\" is shorter than its header says: " + std::to_string(d.announced - frames) + " of its "
		        + std::to_string(d.announced) + " frames are missing; the output ends where the file does\n";
	}
	std::string warned;
	std::string summary;
	// The input's warnings (a garbage decode may clip the output, which the renderer tells too).
	for (const std::string& line : lines_of(r.out)) {
		if (line.rfind("vortigan-render: warning: the audio file ", 0) == 0) {
			warned += line + "\n";
		} else if (line.rfind("Rendered ", 0) == 0 || line.rfind("Partly rendered: ", 0) == 0) {
			summary = line;
		}
	}
	const bool partly_flag = summary.rfind("Partly rendered: ", 0) == 0;
	if (r.code != 0 || warned != want || summary.empty() || partly_flag != d.unread_flag) {
		out.push_back({"the render unlike the reading", "exit " + std::to_string(r.code) + ", said:\n" + r.out + "\nwhere the reading says:\n" + want});
	}
	render::AudioData o;
	if (r.code == 0 && (!render::read_audio_file(o, target).empty() || o.get_nbr_frames() != frames)) {
		out.push_back({"the render unlike the reading", "its output holds " + std::to_string(o.get_nbr_frames()) + " frames, the reading " + std::to_string(frames)});
	}
	fs::remove(target);
}

// A case made: the undamaged file encoded (or found made), the damage placed, the damaged file
// written.
struct Made {
	Case c;
	const Encoded* x = nullptr;
	std::vector<Spot> spots;
	std::string words;  // the case in words
	std::string file;  // empty when the undamaged file could not be made
};

// The case c with its damage at `spots`, its file written in dir.
Made make_with(const Case& c, const std::vector<Spot>& spots, const std::string& dir)
{
	Made m;
	m.c = c;
	m.x = &encoded(m.c.enc);
	if (!m.x->trouble.empty()) {
		m.words = "seed " + std::to_string(c.seed) + ": " + m.c.enc.words();
		return m;
	}
	m.spots = spots;
	m.words = case_words(m.c, *m.x, m.spots);
	std::vector<uint8_t> bytes = harmed(m.x->bytes, m.spots);
	const std::vector<uint8_t> tail = tail_bytes(m.c.tail);
	bytes.insert(bytes.end(), tail.begin(), tail.end());
	m.file = dir + "/case" + std::to_string(c.seed) + fs::path(m.x->path).extension().string();
	write_bytes(m.file, bytes);
	return m;
}

Made make(uint64_t seed, const std::string& dir)
{
	Draw draw(seed);
	const Case c = case_of(seed, draw);
	const Encoded& x = encoded(c.enc);
	return make_with(c, x.trouble.empty() ? spots_of(c, x, draw) : std::vector<Spot>(), dir);
}

// ffmpeg's decodes of the files `which` of `made`, their first channel each, into v: by one ffmpeg
// for all (a start of it costs more than a decode); where that fails (a file it cannot open stops
// it whole), each half alone.
void ffmpeg_decodes(const std::vector<Made>& made, const std::vector<size_t>& which, const std::string& dir, std::vector<std::vector<float>>& v)
{
	std::string inputs;
	std::string outputs;
	for (size_t i = 0; i < which.size(); ++i) {
		inputs += " -i " + made[which[i]].file;
		outputs += " -map " + std::to_string(i) + ":a:0 -af 'pan=mono|c0=c0' -f f32le " + dir + "/theirs" + std::to_string(which[i]) + ".f32";
	}
	if (which.size() > 1 && std::system(("ffmpeg -nostdin -v quiet -y" + inputs + outputs).c_str()) != 0) {
		const std::vector<size_t> first(which.begin(), which.begin() + std::ptrdiff_t(which.size() / 2));
		const std::vector<size_t> second(which.begin() + std::ptrdiff_t(which.size() / 2), which.end());
		ffmpeg_decodes(made, first, dir, v);
		ffmpeg_decodes(made, second, dir, v);
		return;
	}
	for (const size_t k : which) {
		const std::string out = dir + "/theirs" + std::to_string(k) + ".f32";
		if (which.size() == 1) {
			v[k] = ffmpeg_left(made[k].file);
			continue;
		}
		const std::vector<uint8_t> b = read_bytes(out);
		v[k].resize(b.size() / 4);
		if (!v[k].empty()) {  // a file ffmpeg decodes nothing of gives no bytes
			std::memcpy(v[k].data(), b.data(), v[k].size() * 4);
		}
		fs::remove(out);
	}
}

// The first channel of each case's file that is `wanted` as an independent decoder gives it:
// ffmpeg; mpg123 for free format, which ffmpeg does not decode.
std::vector<std::vector<float>> their_decodes(const std::vector<Made>& made, const std::vector<bool>& wanted, const std::string& dir)
{
	std::vector<std::vector<float>> v(made.size());
	std::vector<size_t> which;
	for (size_t k = 0; k < made.size(); ++k) {
		if (!wanted[k]) {
			continue;
		}
		if (std::strstr(made[k].c.enc.row().args, "--freeformat") != nullptr) {
			v[k] = their_first_channel(made[k].file, made[k].c.enc);
		} else {
			which.push_back(k);
		}
	}
	ffmpeg_decodes(made, which, dir, v);
	return v;
}

// What is known of a case once its damaged file is read, and what was found wrong.
struct Seen {
	const Made& m;
	const Encoded& x;
	const Reading& w;  // the undamaged file's reading
	Reading d;  // the damaged file's, as judged
	// As read, where d has the silence of frames nothing tells from a pause's taken out (see
	// alike_frames_written_twice); else empty.
	Reading as_read;
	Told t;
	int64_t wn = 0;
	int64_t n = 0;
	int64_t spf = 1152;
	bool mp3_flag = true;
	float tol = 0;
	// The bytes the damage harms in the undamaged file; the samples it touches there (those of
	// its frames, and of the frames whose data lie in them), with a frame on each side for MP3 (a
	// decoder's overlap and filter bank), and with two: where its places may be told (a spot's one
	// place, from the first to the last sample it touches).
	std::vector<std::pair<size_t, size_t>> hit;
	std::vector<std::pair<int64_t, int64_t>> touched;
	std::vector<std::pair<int64_t, int64_t>> places;
	// The stretches of frames each spot touches (see harmed_places), without a frame on either side:
	// those a frame apart or more may be told apart.
	std::vector<std::pair<int64_t, int64_t>> apart_places;
	// Those places, but of spots of noise or zeros inside one MP3 frame's audio data alone, or its
	// side information where no checksum guards it, which nothing in the file shows: such a spot may
	// be told or not.
	std::vector<std::pair<int64_t, int64_t>> seen_places;
	bool info_hit_flag = false;  // the MP3 info frame is harmed
	bool head_hit_flag = false;  // what comes before the first frame is harmed
	bool truncated_flag = false;  // the file is cut at its end
	bool seamless_cut_flag = false;  // whole MP3 frames cut out, where nothing tells it (see read_damaged)
	bool to_end_flag = false;  // zeros or noise to its end
	bool last_cut_flag = false;  // bytes cut out of the last MP3 frame: it is shorter than its header says
	bool end_cut_flag = false;  // so, no tag after it: its end reads as a file cut there, whatever else harms it
	bool extra_flag = false;  // bytes put in or written twice
	bool counted_flag = false;  // the frames lost can be counted: lengths and places kept
	bool fact_flag = false;  // a WAV file's fact chunk, undamaged, counts the frames
	// Of those, frames cut out whole where nothing shows where (traceless_mp3_cut): the file cannot be
	// told from one cut short at a frame's end, the frames after such a cut may lie early by them,
	// and the output end short by them, said shorter than its header says.
	int64_t traceless = 0;
	std::vector<std::pair<int64_t, int64_t>> traceless_at;  // where each lies in the undamaged reading
	int64_t uncounted_traceless = 0;  // such frames, where nothing counts them
	// Frames cut out whole where the reservoir shows it, nothing of them left: the count tells how
	// many all took, not each. Their frames, and where each cut lies in the undamaged reading.
	int64_t whole_cut = 0;
	std::vector<std::pair<int64_t, int64_t>> whole_cut_at;
	bool stream_cut_flag = false;  // cut from its first frame on, as a stream joined late is
	int64_t put_in_frames = 0;  // the frames bytes put in are as long as, where that is all they tell (see read_damaged)
	int64_t traceless_cuts = 0;
	std::vector<Segment> segs;  // the reading's stretches found in the undamaged reading
	std::vector<std::pair<int64_t, int64_t>> silent;  // its silent runs
	int64_t silent_len = 0;
	int64_t end_shift = 0;
	bool same_flag = false;  // as the undamaged reading, to within rounding
	std::vector<Finding> out;

	bool read_flag = false;  // there is a reading to judge

	explicit Seen(const Made& made)
	: m(made)
	, x(*made.x)
	, w(made.x->whole)
	{
	}
	void add(const char* cause, const std::string& seen) { out.push_back({cause, seen}); }
	// Short by frames cut out without a trace at most, as its length line says.
	bool traceless_short() const { return traceless > 0 && n < wn && wn - n <= traceless * spf && d.length_known_flag && n < d.announced; }
	// Bytes cut from the last frame leave what a file cut short inside it leaves, whatever else harms
	// it before (so a lone such cut is judged): the frame cannot be decoded, and the output may end
	// short by no more than its samples, said shorter than its header says.
	bool end_cut_short() const { return end_cut_flag && n < wn && wn - n < spf && !d.explains_flag && d.length_known_flag && n < d.announced; }
	bool zero(int64_t i) const
	{
		return std::all_of(d.chn.begin(), d.chn.end(), [i](const std::vector<float>& ch) { return ch[size_t(i)] == 0.0f; });
	}
};

// A span written twice inside a pause whose frames are alike, byte for byte, leaves an undamaged
// file whose pause is longer by the copy's whole frames, written twice but for the rest of the copy
// (less than a frame), from the same place: where nothing counts the frames (no info frame), nothing
// tells those frames from the encoder's own. How many whole frames the copy holds so (0: none, or
// not so): the file's bytes go on a frame's length apart from the start of the frame the copy begins
// in to the copy's end.
int64_t alike_frames_written_twice(const Made& m)
{
	const Encoded& x = *m.x;
	if (x.codec != Codec::MP3 || x.info.second > 0 || x.counted_flag || m.spots.size() != 1 || m.spots[0].harm != Harm::TWICE) {
		return 0;
	}
	const size_t at = spot_start(m.spots[0], x.bytes.size());
	const size_t end = at + m.spots[0].len;
	const auto next = std::upper_bound(x.starts.begin(), x.starts.end(), at);
	if (next == x.starts.begin() || next == x.starts.end() || end > x.bytes.size()) {
		return 0;
	}
	const size_t from = *(next - 1);
	const size_t len = *next - from;
	for (size_t i = from + len; i < end; ++i) {
		if (x.bytes[i] != x.bytes[i - len]) {
			return 0;
		}
	}
	return int64_t((end - at) / len);
}

// Takes out of s.d the silence of `frames` frames more in the pause where the output first parts
// from the undamaged reading (see alike_frames_written_twice): where it does so in digital silence
// that runs on so much longer than the undamaged file's. Left as it is otherwise, and judged so.
void drop_alike_silence(Seen& s, int64_t frames)
{
	const std::vector<std::vector<float>>& d = s.d.chn;
	const int64_t n = int64_t(d[0].size());
	const int64_t wn = int64_t(s.w.chn[0].size());
	const auto zero = [&d](int64_t i) { return std::all_of(d.begin(), d.end(), [i](const std::vector<float>& ch) { return ch[size_t(i)] == 0.0f; }); };
	int64_t parts = 0;
	while (parts < std::min(n, wn) && std::all_of(d.begin(), d.end(), [&](const std::vector<float>& ch) {
			   return std::fabs(ch[size_t(parts)] - s.w.chn[size_t(&ch - d.data())][size_t(parts)]) <= s.tol;
		   })) {
		++parts;
	}
	int64_t from = parts;
	int64_t to = parts;
	while (from > 0 && zero(from - 1)) {
		--from;
	}
	while (to < n && zero(to)) {
		++to;
	}
	const int64_t more = frames * s.spf;
	if (parts >= n || !zero(parts) || to - from < more) {
		return;
	}
	s.as_read = s.d;
	for (std::vector<float>& ch : s.d.chn) {
		ch.erase(ch.begin() + (to - more), ch.begin() + to);
	}
}

// Reads the damaged file and finds what the checks need; false when there is no reading to judge.
bool read_damaged(Seen& s)
{
	const Made& m = s.m;
	const Encoded& x = s.x;
	const size_t size = x.bytes.size();
	s.wn = int64_t(s.w.chn[0].size());
	s.spf = x.spf;
	s.mp3_flag = x.codec == Codec::MP3;
	s.tol = s.mp3_flag ? 1e-5f : 0.0f;
	// A count the damage made up must not make the reading run on.
	s.d = read_whole(m.file, 2 * s.wn + 10 * int64_t(m.c.enc.rate));
	// Noise or zeros wholly in the bytes an MP3 file's bit reservoir leaves unused harm no frame's
	// audio: its decoder reads the file as the undamaged one, and nothing tells them.
	std::vector<Spot> harming;
	for (const Spot& sp : m.spots) {
		const size_t at = spot_start(sp, size);
		if (!(s.mp3_flag && (sp.harm == Harm::NOISE || sp.harm == Harm::ZEROS) && in_unused_mp3_bytes(x.bytes, at, std::min(size, at + size_t(sp.len))))) {
			harming.push_back(sp);
		}
	}
	s.hit = harmed_bytes(harming, size);
	for (size_t i = 0; s.mp3_flag && !x.starts.empty() && i < harming.size(); ++i) {
		s.last_cut_flag = s.last_cut_flag || (harming[i].harm == Harm::DELETE && s.hit[i].first >= x.starts.back());
	}
	// What the damage spares of the frames: a file without two is no audio.
	int64_t spared = 0;
	for (size_t i = 0; i < x.starts.size(); ++i) {
		const size_t end = (i + 1 < x.starts.size()) ? x.starts[i + 1] : size;
		spared += std::none_of(s.hit.begin(), s.hit.end(), [&](const std::pair<size_t, size_t>& h) { return h.first < end && x.starts[i] < h.second; }) ? 1 : 0;
	}
	if (!s.d.refused.empty() || !s.d.error.empty() || s.d.chn.empty()) {
		if (spared >= 2 || !s.d.error.empty()) {
			s.add("refused or failed", s.d.refused + s.d.error);
		}
		return false;
	}
	if (s.d.chn.size() != s.w.chn.size()) {
		s.add("channels", std::to_string(s.d.chn.size()) + " channels, of " + std::to_string(s.w.chn.size()));
		return false;
	}
	if (const int64_t alike = alike_frames_written_twice(m)) {
		drop_alike_silence(s, alike);
	}
	s.n = int64_t(s.d.chn[0].size());
	s.t = told_of(s.d.words, s.d.rate);
	if (!s.t.trouble.empty()) {
		s.add("the words not understood", s.t.trouble);
	}
	std::vector<size_t> cut_ends;
	for (size_t i = 0; i < harming.size(); ++i) {
		if (harming[i].harm == Harm::DELETE) {
			cut_ends.push_back(s.hit[i].second);
		}
	}
	s.touched = touched_samples(x.bytes, x.codec, s.hit, s.mp3_flag ? 1152 : 0, true, cut_ends);
	s.places = harmed_places(x.bytes, x.codec, s.hit, s.mp3_flag ? 2 * s.spf : 0);
	std::vector<std::pair<size_t, size_t>> seen_hit;
	for (size_t i = 0; i < harming.size(); ++i) {
		const bool over_flag = s.mp3_flag && (harming[i].harm == Harm::NOISE || harming[i].harm == Harm::ZEROS);
		// A cut wholly in bytes no frame reads (a frame's stuffing) loses nothing: a reading that reads
		// its frame whole need not tell it, as where it is the only damage it must not.
		const bool unread_cut_flag = s.mp3_flag && harming[i].harm == Harm::DELETE && in_unused_mp3_bytes(x.bytes, s.hit[i].first, s.hit[i].second);
		const bool unseen_flag = (over_flag
		                          && (inside_mp3_audio_data(x.bytes, s.hit[i].first, s.hit[i].second) || inside_mp3_frame_past_header(x.bytes, s.hit[i].first, s.hit[i].second)))
		                         || unread_cut_flag;
		if (!unseen_flag) {
			seen_hit.push_back(s.hit[i]);
		}
	}
	s.seen_places = harmed_places(x.bytes, x.codec, seen_hit, s.mp3_flag ? 2 * s.spf : 0);
	s.apart_places = s.mp3_flag ? harmed_places(x.bytes, x.codec, s.hit, 0) : s.places;
	const auto harms = [&s](size_t from, size_t to) {
		return std::any_of(s.hit.begin(), s.hit.end(), [&](const std::pair<size_t, size_t>& h) { return h.first < to && from < h.second; });
	};
	s.info_hit_flag = x.info.second > 0 && harms(x.info.first, x.info.first + x.info.second);
	s.head_hit_flag = !x.starts.empty() && harms(0, x.starts[0]);
	for (const Spot& sp : m.spots) {
		s.truncated_flag = s.truncated_flag || (sp.harm == Harm::DELETE && spot_start(sp, size) + sp.len >= size);
		s.to_end_flag = s.to_end_flag || sp.harm == Harm::ZEROS_TO_END || sp.harm == Harm::NOISE_TO_END;
		s.extra_flag = s.extra_flag || sp.harm == Harm::INSERT || sp.harm == Harm::TWICE;
	}
	// Bytes cut from a file's last frame leave what a file cut inside that frame leaves, which nothing
	// in the file tells apart: it is judged as a file cut short. (Not so where a tag follows an MP3
	// file's last frame.) A FLAC file's so too where other spots harm it before: its end reads alike
	// whatever they did. A WAV file's data chunk, last in the file, counts the bytes such cuts took,
	// not where: those alone leave it as one cut short inside that frame; beside other damage, its
	// size tells how much that took.
	const bool tag_flag = m.c.tail != Tail::NONE || (x.bytes.size() >= 128 && std::memcmp(&x.bytes[x.bytes.size() - 128], "TAG", 3) == 0);
	const bool chunk_flag = m.c.enc.row().maker == Maker::FFMPEG_WAV;
	const auto cuts_last_frame = [&](const Spot& sp) { return sp.harm == Harm::DELETE && spot_start(sp, size) >= x.starts.back(); };
	const bool last_cut_flag = !(s.mp3_flag && tag_flag) && !x.starts.empty()
	                           && (s.mp3_flag ? std::all_of(m.spots.begin(), m.spots.end(), cuts_last_frame) : std::any_of(m.spots.begin(), m.spots.end(), cuts_last_frame));
	s.end_cut_flag = s.mp3_flag && !tag_flag && !chunk_flag && !x.starts.empty() && std::any_of(m.spots.begin(), m.spots.end(), cuts_last_frame);
	// Whole frames cut out where the reservoir goes on across the cut leave a file that reads as an
	// undamaged one, only shorter, which nothing in it tells from one cut at its end (an info frame
	// counts the frames missing, not where): it is judged as a file cut short, whose move at the cut
	// nothing tells.
	// So does noise or zeros beside such a cut that leaves every header and the reservoir as they
	// were (inside a frame's data, or past a header no checksum guards): nothing shows either.
	// So do whole frames cut out up to the stream's end, where tags follow it: the frame before the
	// tags ends whole, and whether frames were lost after it or inside, the reservoir going on across,
	// nothing tells (the info frame counts its bytes too, not where they lie). Not where junk or zeros
	// follow, where they may have stood.
	const bool tags_after_flag = m.c.tail != Tail::NONE && m.c.tail != Tail::JUNK && m.c.tail != Tail::ZEROS
	                             && !(size >= 128 && std::memcmp(&x.bytes[size - 128], "TAG", 3) == 0);
	size_t cut_frames = 0;
	size_t nbr_cuts = 0;
	s.seamless_cut_flag = s.mp3_flag && !m.spots.empty() && std::all_of(m.spots.begin(), m.spots.end(), [&](const Spot& sp) {
							  const size_t at = spot_start(sp, size);
							  const size_t end = std::min(size, at + size_t(sp.len));
							  if ((sp.harm == Harm::NOISE || sp.harm == Harm::ZEROS) && (inside_mp3_audio_data(x.bytes, at, end) || inside_mp3_frame_past_header(x.bytes, at, end))) {
								  return true;
							  }
							  ++nbr_cuts;
							  const auto from = std::find(x.starts.begin(), x.starts.end(), at);
							  const auto to = std::find(x.starts.begin(), x.starts.end(), at + sp.len);
							  const bool to_tags_flag = tags_after_flag && at + sp.len == size;
							  cut_frames += size_t(to - from);
							  return sp.harm == Harm::DELETE && from != x.starts.end() && (to != x.starts.end() || to_tags_flag) && from < to;
						  });
	s.seamless_cut_flag = s.seamless_cut_flag && nbr_cuts > 0 && reads_as_whole_mp3(read_bytes(m.file), x.starts.size() - cut_frames);
	s.truncated_flag = s.truncated_flag || last_cut_flag || s.seamless_cut_flag;
	// Bytes cut from the first frame on, in a file that counts none, leave what a stream cut there
	// leaves (a recording joined late), which nothing in the file tells apart and which is read as its
	// decoder reads it: it is judged so. (Not where a tag before the frames is left with part of one.)
	// Tags after the frames tell nothing of their start; junk or zeros there are told.
	const bool mp3_file_flag = m.c.enc.row().maker == Maker::LAME || m.c.enc.row().maker == Maker::FFMPEG_MP3;
	const bool tags_only_flag = m.c.tail != Tail::JUNK && m.c.tail != Tail::ZEROS;
	s.stream_cut_flag = mp3_file_flag && !x.counted_flag && x.info.second == 0 && tags_only_flag && m.spots.size() == 1 && m.spots[0].harm == Harm::DELETE
	                    && !x.starts.empty() && spot_start(m.spots[0], size) == x.starts[0]
	                    && (x.starts[0] == 0 || std::binary_search(x.starts.begin(), x.starts.end(), x.starts[0] + size_t(m.spots[0].len)));
	// The frames lost are counted where the header counts them, where bytes were only put in, and
	// in CBR where the damaged bytes keep their places.
	// But the length gapless decoding gives: lame's tag alone holds the encoder's delay and padding,
	// and where those bytes are harmed nothing in the file counts the song's samples.
	const bool gapless_hit_flag = x.gapless_at > 0 && harms(x.gapless_at, x.gapless_at + 3);
	// Not bytes put in as long as whole frames of a CBR file that counts none: they leave what noise
	// over as many frames of a longer song leaves (the bytes between two frames of a whole number of
	// frames), and the reservoir, which goes on across bytes put in, goes on across frames
	// overwritten too wherever it stands alike on both sides (as where it runs full or dry). The file
	// does not tell the two: the frames after them may lie late by as many (check_places).
	const bool cbr_file_flag = mp3_file_flag && m.c.enc.row().cbr_flag && !x.counted_flag;
	for (const Spot& sp : m.spots) {
		s.put_in_frames += (cbr_file_flag && sp.harm == Harm::INSERT) ? frames_as_long(x.starts, sp.len) : 0;
	}
	const bool kept_flag = !gapless_hit_flag && s.put_in_frames == 0 && std::all_of(m.spots.begin(), m.spots.end(), [&](const Spot& sp) {
		return sp.harm == Harm::INSERT || (m.c.enc.row().cbr_flag && (sp.harm == Harm::NOISE || sp.harm == Harm::ZEROS));
	});
	s.counted_flag = ((x.counted_flag && !s.info_hit_flag && !s.head_hit_flag) || kept_flag) && !last_cut_flag;
	// A WAV file's fact chunk, undamaged, counts the frames such cuts took as an info frame does (the
	// reader keeps to it); other damage in it is judged as in a file that counts none.
	const bool fact_flag = m.c.enc.row().maker == Maker::FFMPEG_WAV && !s.head_hit_flag && wav_fact_counts(x.bytes);
	s.fact_flag = fact_flag;
	for (const Spot& sp : m.spots) {
		// Such a cut shows no place whether or not the file counts its frames; only a count tells
		// what it took.
		const int64_t cut = (s.mp3_flag && sp.harm == Harm::DELETE) ? traceless_mp3_cut(x.bytes, spot_start(sp, size), sp.len) : 0;
		s.traceless += (s.counted_flag || fact_flag) ? cut : 0;
		s.uncounted_traceless += (s.counted_flag || fact_flag) ? 0 : cut;
		s.traceless_cuts += (cut > 0) ? 1 : 0;
		const size_t at = spot_start(sp, size);
		const auto from = std::find(x.starts.begin(), x.starts.end(), at);
		const auto to = std::find(x.starts.begin(), x.starts.end(), at + sp.len);
		const bool whole_flag = s.mp3_flag && sp.harm == Harm::DELETE && from != x.starts.end() && to != x.starts.end() && from < to;
		const std::vector<std::pair<int64_t, int64_t>> cut_at = (whole_flag || cut > 0) ? touched_samples(x.bytes, x.codec, {{at, at + sp.len}}, 0) : std::vector<std::pair<int64_t, int64_t>>();
		if (cut > 0 && !cut_at.empty()) {
			s.traceless_at.push_back({cut_at.front().first, cut_at.back().second});
		}
		if (cut == 0 && !cut_at.empty()) {
			s.whole_cut += int64_t(to - from);
			s.whole_cut_at.push_back({cut_at.front().first, cut_at.back().second});
		}
	}
	s.counted_flag = ((x.counted_flag && !s.info_hit_flag && !s.head_hit_flag) || kept_flag) && !last_cut_flag && !s.seamless_cut_flag;
	s.segs = Aligner(s.w.chn, x.index, s.tol).align(s.d.chn);
	s.silent = silent_runs(s.d.chn, s.segs);
	for (const auto& r : s.silent) {
		s.silent_len += r.second - r.first;
	}
	s.end_shift = s.segs.empty() ? 0 : s.segs.back().shift;
	s.same_flag = s.n == s.wn && s.segs.size() == 1 && s.segs[0].from == 0 && s.segs[0].to == s.n && s.segs[0].shift == 0;
	return true;
}

// Every frame before the first damage identical (MP3 to within rounding); nothing of the undamaged
// reading twice.
void check_before_and_twice(Seen& s)
{
	const int64_t first_touch = (s.info_hit_flag || s.head_hit_flag) ? 0 : s.touched.empty() ? s.wn
	                                                                                         : std::max<int64_t>(0, s.touched.front().first);
	for (size_t ch = 0; ch < s.d.chn.size(); ++ch) {
		for (int64_t i = 0; i < std::min(first_touch, s.wn); ++i) {
			if (i >= s.n || !(std::fabs(s.d.chn[ch][size_t(i)] - s.w.chn[ch][size_t(i)]) <= s.tol)) {
				s.add("unlike the undamaged file before the damage", "first at frame " + std::to_string(i) + " of channel " + std::to_string(ch) + "; the damage touches it from frame " + std::to_string(first_touch));
				break;
			}
		}
	}
	std::vector<uint8_t> cover(size_t(s.wn), 0);
	int64_t twice = 0;
	int64_t twice_at = -1;
	for (const Segment& g : s.segs) {
		for (int64_t i = g.from - g.shift; i < g.to - g.shift; ++i) {
			// Digital silence is alike wherever it lies. So is the output's, where the damage's
			// silence lies against samples within the tolerance of it (a pause's soft edge): it
			// gives nothing of them.
			if (s.zero(i + g.shift)) {
				continue;
			}
			if (cover[size_t(i)]++ > 0 && s.w.chn[0][size_t(i)] != 0.0f) {
				twice_at = (twice_at < 0) ? i : twice_at;
				++twice;
			}
		}
	}
	if (twice >= 8) {
		s.add("frames given twice", std::to_string(twice) + " frames of the undamaged file twice in the output, the first at its frame " + std::to_string(twice_at));
	}
}

// Whether segment g is what an MP3 decoder gives right after frames it could not decode and left
// silent: the samples its delay holds of the frames before them, which come out after the silence,
// less than the delay long, going on from where the output stopped before the silence, or from
// inside the frames it decoded and gave silent there.
bool carried_over_silence(const Seen& s, const Segment& g)
{
	constexpr int64_t DECODER_DELAY = 529;
	if (!s.mp3_flag || g.to - g.from >= DECODER_DELAY) {
		return false;
	}
	return std::any_of(s.silent.begin(), s.silent.end(), [&](const std::pair<int64_t, int64_t>& r) {
		const int64_t stopped = r.first - shift_at(s.segs, r.first - 1);
		return r.second == g.from && r.first > 0 && g.from - g.shift >= stopped && g.from - g.shift < stopped + (r.second - r.first);
	});
}

// The segments but those its decoder's delay held of the frames before a silence it gave, coming out
// after it: they moved no frame, and where the output's frames lie is told by the others.
std::vector<Segment> held_segments(const Seen& s)
{
	std::vector<Segment> held;
	std::copy_if(s.segs.begin(), s.segs.end(), std::back_inserter(held), [&s](const Segment& g) { return !carried_over_silence(s, g); });
	return held;
}

// Whether the output's frames from `from` to `to` are the undamaged file's there, in their place.
bool in_place(const Seen& s, int64_t from, int64_t to)
{
	return from >= 0 && to <= s.wn && std::all_of(s.d.chn.begin(), s.d.chn.end(), [&](const std::vector<float>& ch) {
			   const std::vector<float>& whole = s.w.chn[size_t(&ch - s.d.chn.data())];
			   return std::equal(ch.begin() + from, ch.begin() + to, whole.begin() + from, [](float a, float b) { return std::fabs(a - b) < 1e-6f; });
		   });
}

// Lengths and places kept where the file lets the frames lost be counted (so too where it counts
// only those of cuts without a trace, which nothing else shows, and the reading keeps to that count);
// elsewhere every move told where the damage is, and a count of frames left out that of the move.
void check_places(Seen& s)
{
	const Told& t = s.t;
	const std::vector<Segment>& segs = s.segs;
	if (s.counted_flag || (s.traceless > 0 && (s.n == s.wn || s.traceless_short()))) {
		// But where the words say the output ends.
		if (s.n != s.wn && !(s.n < s.wn && (s.n == t.ended_at || s.n == t.stopped_at)) && !s.traceless_short() && !s.end_cut_short()) {
			s.add("a length unlike the undamaged file's", std::to_string(s.n) + " frames, of " + std::to_string(s.wn));
		}
		for (size_t i = 0; i < segs.size(); ++i) {
			const Segment& g = segs[i];
			// The count tells how many frames a cut without a trace took, not where: they may be put
			// at a place the file shows before it, the frames from there to the cut late by them.
			size_t next = i;
			while (next < segs.size() && segs[next].shift == g.shift) {
				++next;
			}
			const int64_t moves_at = (next < segs.size()) ? segs[next].from - segs[next].shift : s.wn;
			const auto moves_at_cut = [&](const std::pair<int64_t, int64_t>& c) { return g.to - g.shift <= c.second + s.spf && moves_at >= c.first - s.spf; };
			const bool put_before_flag = g.shift > 0 && g.shift <= s.traceless * s.spf && std::any_of(s.traceless_at.begin(), s.traceless_at.end(), moves_at_cut);
			// So between frames cut out whole at two places or more: how they share the count is a
			// guess, the frames from the first to the one it moves at off by them.
			const bool shared_flag = s.whole_cut_at.size() >= 2 && std::abs(g.shift) <= s.whole_cut * s.spf && g.from - g.shift >= s.whole_cut_at.front().first - s.spf
			                         && std::any_of(s.whole_cut_at.begin() + 1, s.whole_cut_at.end(), moves_at_cut);
			// So where the words say the frames told lost were shared among the places by a guess: the
			// count tells what the places lost in all, not each, and the frames between the first and
			// the last place may lie off by up to so many. After the last, the count puts them right: a
			// segment found going on past it (its silence in a pause, music that repeats) must be
			// there in its place too.
			const bool told_shared_flag = t.shared_flag && std::abs(g.shift) <= t.silent + t.left_frames && g.from >= t.first
			                              && (g.to <= t.last + s.spf || in_place(s, t.last + s.spf, g.to));
			if (g.shift != 0 && !(g.shift < 0 && -g.shift <= s.traceless * s.spf) && !put_before_flag && !shared_flag && !told_shared_flag && !carried_over_silence(s, g)) {
				s.add("frames out of their places", "from frame " + std::to_string(g.from) + " of the output, " + std::to_string(std::abs(g.shift)) + " frames " + (g.shift > 0 ? "late" : "early"));
				break;
			}
		}
		return;
	}
	const std::vector<Segment> held = held_segments(s);
	int64_t moves = 0;
	for (size_t i = 1; i < held.size(); ++i) {
		if (held[i].shift == held[i - 1].shift) {
			continue;
		}
		// Where it moves: anywhere in the silence it moves in (silence is alike at either place).
		const int64_t at = held[i - 1].to - held[i - 1].shift;
		// Early, by no more than the frames a cut without a trace took, at its place, in a file that
		// counts none: nothing in the file shows it (as where that cut is its only damage), whatever
		// other damage shows elsewhere.
		const int64_t by = held[i].shift - held[i - 1].shift;
		const auto at_cut = [&](const std::pair<int64_t, int64_t>& c) { return at >= c.first - s.spf && at <= c.second + s.spf; };
		if (by < 0 && -by <= s.uncounted_traceless * s.spf && std::any_of(s.traceless_at.begin(), s.traceless_at.end(), at_cut)) {
			continue;
		}
		++moves;
		int64_t from = at;
		while (from > held[i - 1].from - held[i - 1].shift && std::all_of(s.w.chn.begin(), s.w.chn.end(), [from](const std::vector<float>& ch) { return ch[size_t(from - 1)] == 0.0f; })) {
			--from;
		}
		const int64_t to = std::max(at, held[i].from - held[i].shift);
		const bool near_flag = std::any_of(s.places.begin(), s.places.end(), [&](const std::pair<int64_t, int64_t>& p) { return p.first - s.spf < to && from < p.second + s.spf; });
		if (!near_flag) {
			s.add("frames moved where no damage is", "at frame " + std::to_string(at) + " of the undamaged file, by " + std::to_string(held[i].shift - held[i - 1].shift));
		}
		if (held[i].shift > held[i - 1].shift + s.silent_len) {
			s.add("frames placed late", "from frame " + std::to_string(held[i].from) + " of the output, " + std::to_string(held[i].shift - held[i - 1].shift) + " frames later than before");
		}
	}
	const int64_t first_shift = segs.empty() ? 0 : segs.front().shift;
	// A file read as one without its damaged info frame, as the words say, keeps the encoder's delay
	// (at most its tag's 12 bits) and its decoder's in front.
	const bool lead_told_flag = t.info_parts > 0 && s.info_hit_flag && moves == 0 && first_shift > 0 && first_shift <= 4095 + 529;
	// Bytes put in that the file cannot tell from frames overwritten, read as those: the frames after
	// them late by as many, their silence told.
	const bool put_in_as_frames_flag = s.put_in_frames > 0 && s.end_shift - first_shift == s.put_in_frames * s.spf;
	if ((moves > 0 || first_shift != 0) && t.left_places == 0 && t.ended_at < 0 && t.stopped_at < 0 && !lead_told_flag && !s.seamless_cut_flag && !put_in_as_frames_flag) {
		s.add("frames left out unsaid", "the output moves " + std::to_string(moves) + " times, to " + std::to_string(s.end_shift) + " frames; the words: " + s.d.words);
	}
	if (t.left_frames > 0 && t.left_bytes == 0 && first_shift - s.end_shift != t.left_frames) {
		s.add("a left-out count unlike the output", "told " + std::to_string(t.left_frames) + " frames, the output moves by " + std::to_string(s.end_shift - first_shift));
	}
}

// The shift the output moves to right after the silent run r, where only near-silence lies between
// (the aligner carries the shift before the run over it): frames were left out where the run is,
// and the run may be the undamaged file's pause at the shift it moves to. The shift before it where
// the output does not so move. The frame right after the run may sound unlike the undamaged file's:
// where the run ends in granules its decoder dropped, it decodes without their overlap.
int64_t shift_moved_to(const Seen& s, const std::pair<int64_t, int64_t>& r)
{
	const int64_t before = shift_at(s.segs, r.first);
	for (const Segment& g : s.segs) {
		if (g.from < r.second || g.shift == before) {
			continue;
		}
		for (int64_t i = r.second + (s.mp3_flag ? s.spf : 0); i < g.from; ++i) {
			for (const std::vector<float>& ch : s.d.chn) {
				if (std::fabs(ch[size_t(i)]) >= 1e-3f) {
					return before;
				}
			}
		}
		return g.shift;
	}
	return before;
}

// Whether the silent run r lies wholly in the undamaged file's digital silence at the shift of the
// nearest segment that sounds on one side of it, the damage at its other edge: frames left out
// there, the run is that file's pause, alike at either place (see check_places). The aligner may
// carry a wrong shift over the pause, matching its zeros to a faint stretch next to it, and sound
// from other damage may lie between, so neither the shift before the run nor shift_moved_to's
// tells it.
bool pause_past_damage(const Seen& s, const std::pair<int64_t, int64_t>& r)
{
	const auto sounds = [&s](const Segment& g) {
		return std::any_of(s.d.chn[0].begin() + g.from, s.d.chn[0].begin() + g.to, [](float v) { return std::fabs(v) >= 1e-3f; });
	};
	const auto zero_at = [&s](int64_t i) { return i >= 0 && i < s.wn && std::all_of(s.w.chn.begin(), s.w.chn.end(), [i](const std::vector<float>& ch) { return ch[size_t(i)] == 0.0f; }); };
	const auto next = std::find_if(s.segs.begin(), s.segs.end(), [&r](const Segment& g) { return g.from >= r.second; });
	const auto sounding_after = std::find_if(next, s.segs.end(), sounds);
	const auto sounding_before = std::find_if(std::make_reverse_iterator(next), s.segs.rend(), sounds);
	// The sound after the run, the damage where it begins (at the shift before it); or the sound
	// before it, the damage where it ends (at the shift after it).
	const std::pair<bool, int64_t> sides_arr[] = {
		{sounding_after != s.segs.end() && next != s.segs.begin(), sounding_after != s.segs.end() ? sounding_after->shift : 0},
		{sounding_before != s.segs.rend() && next != s.segs.end(), sounding_before != s.segs.rend() ? sounding_before->shift : 0},
	};
	for (size_t k = 0; k < 2; ++k) {
		if (!sides_arr[k].first || !inside(s.touched, (k == 0) ? r.first - std::prev(next)->shift : r.second - 1 - next->shift, 0)) {
			continue;
		}
		const int64_t shift = sides_arr[k].second;
		bool in_pause = true;
		for (int64_t i = r.first - shift; i < r.second - shift && in_pause; ++i) {
			in_pause = zero_at(i);
		}
		if (in_pause) {
			return true;
		}
	}
	return false;
}

// Silence only where the damage is, as much of it as the words count, from where they say.
void check_silence(Seen& s)
{
	const Told& t = s.t;
	int64_t silent_in_pause = 0;
	const std::vector<Segment> held = held_segments(s);
	for (const auto& r : s.silent) {
		const int64_t at = r.first - shift_at(held, r.first);
		// Silence that ends the output past the undamaged reading's end is the encoder's padding,
		// which gapless decoding leaves out: an output that keeps it (the info frame that gives it
		// unread, or frames lost so the decoder's count never reaches it) holds lame's silence there,
		// not the damage's; the file cannot tell how much of its end is padding.
		// So where whole frames were cut out and the file reads as a whole one of fewer frames: its
		// last frame, moved earlier by them, ends in the silence it gave the undamaged file's end, which
		// nothing tells from that file's own end (the frame before it differs, so the aligner need not
		// follow the output there).
		const int64_t len = r.second - r.first;
		const bool own_end_flag = s.seamless_cut_flag && r.second == s.n && len <= s.wn
		                          && std::all_of(s.w.chn.begin(), s.w.chn.end(), [&](const std::vector<float>& ch) {
										 return std::all_of(ch.end() - len, ch.end(), [](float v) { return v == 0.0f; });
									 });
		const bool padding_flag = s.mp3_flag && ((at >= s.wn && r.second == s.n) || own_end_flag);
		bool pause_flag = true;
		for (int64_t i = at; i < at + (r.second - r.first) && pause_flag && !padding_flag; ++i) {
			pause_flag = i >= 0 && i < s.wn && s.w.chn[0][size_t(i)] == 0.0f;
		}
		// Past frames left out, the samples of the run silent in the undamaged file where the output
		// moves to: its pause, which the damage's silence may run into.
		int64_t moved_in_pause = 0;
		const int64_t moved = shift_moved_to(s, r);
		for (int64_t i = r.first - moved; !pause_flag && moved != r.first - at && i < r.second - moved; ++i) {
			moved_in_pause += (i >= 0 && i < s.wn && s.w.chn[0][size_t(i)] == 0.0f) ? 1 : 0;
		}
		// So where the run ends on the very sample the undamaged file's pause ends on at the shift of
		// the segment after it: the output is there from then on, and the run's samples in that pause
		// are the file's, decoded (the aligner does not reach them where the frames after a cut take
		// their data from before it and sound unlike the undamaged file's up to the pause).
		const auto after = std::find_if(held.begin(), held.end(), [&r](const Segment& g) { return g.from >= r.second; });
		const auto zero_at = [&s](int64_t i) { return std::all_of(s.w.chn.begin(), s.w.chn.end(), [i](const std::vector<float>& ch) { return ch[size_t(i)] == 0.0f; }); };
		const int64_t to = (after != held.end()) ? r.second - after->shift : -1;
		const bool resumed_flag = !pause_flag && to > 0 && to < s.wn && r.second < s.n && after->shift != r.first - at && zero_at(to - 1) && !zero_at(to);
		int64_t resumed_in_pause = 0;
		for (int64_t i = std::max<int64_t>(0, to - (r.second - r.first)); resumed_flag && i < to; ++i) {
			resumed_in_pause += zero_at(i) ? 1 : 0;
		}
		silent_in_pause += (pause_flag || pause_past_damage(s, r)) ? r.second - r.first : std::max(moved_in_pause, resumed_in_pause);
		if (!padding_flag && !inside(s.touched, at, s.spf) && !inside(s.touched, r.second - shift_at(s.segs, r.second) - 1, s.spf) && !s.info_hit_flag && !s.head_hit_flag) {
			s.add("silence where no damage is", std::to_string(r.second - r.first) + " silent frames from frame " + std::to_string(r.first) + " of the output");
		}
	}
	// Silence where the undamaged file is silent too (its first samples, a pause) may be told or not;
	// so may the output's silence against samples an earlier stretch of it covers already: frames
	// lost given silent inside a pause, which lies longer by them.
	int64_t also_silent = 0;
	std::vector<uint8_t> covered(size_t(s.wn), 0);
	for (const Segment& g : s.segs) {
		for (int64_t i = g.from; i < g.to; ++i) {
			const size_t j = size_t(i - g.shift);
			also_silent += (s.zero(i) && (covered[j] > 0 || inside(s.touched, i - g.shift, 0))) ? 1 : 0;
			covered[j] = 1;
		}
	}
	const auto zeros_between = [&s](int64_t a, int64_t b) {
		for (int64_t i = std::max<int64_t>(0, std::min(a, b)); i < std::max(a, b) && i < s.n; ++i) {
			if (!s.zero(i)) {
				return false;
			}
		}
		return true;
	};
	// So are the few samples between two stretches that match, silent where the damage is: too few
	// to make a run, the undamaged file's there beyond the aligner's tolerance of a decoder's rounding.
	for (size_t k = 1; k < s.segs.size(); ++k) {
		const int64_t gap = s.segs[k].from - s.segs[k - 1].to;
		also_silent += (gap < 16 && inside(s.touched, s.segs[k - 1].to - s.segs[k - 1].shift, 0) && zeros_between(s.segs[k - 1].to, s.segs[k].from)) ? gap : 0;
	}
	if (t.silent > s.silent_len + also_silent || t.silent < s.silent_len - silent_in_pause) {
		s.add("a silent count unlike the output", "told " + std::to_string(t.silent) + ", silent " + std::to_string(s.silent_len) + " in " + std::to_string(s.silent.size()) + " runs");
	}
	if (!s.silent.empty() && t.silent_from >= 0 && t.silent_from != s.silent.front().first && !zeros_between(t.silent_from, s.silent.front().first)) {
		s.add("a first place unlike the damage", "silent from " + std::to_string(t.silent_from) + " told, from " + std::to_string(s.silent.front().first) + " in the output");
	}
	// Where one place's words say silent, silent.
	if (t.silent_from >= 0 && !zeros_between(t.silent_from, t.silent_from + t.silent)) {
		s.add("sound where the words say silent", std::to_string(t.silent) + " frames told silent from frame " + std::to_string(t.silent_from));
	}
}

// Every frame the independent decoder gives as the undamaged file's is in the output, or silent
// there (which the silent count holds).
void check_theirs(Seen& s, const std::vector<float>& f)
{
	const std::vector<std::vector<float>> part = {f};
	const std::vector<Segment> theirs = Aligner(s.w.chn, s.x.index, s.mp3_flag ? 2e-5f : 0.0f).align(part);
	std::vector<uint8_t> ours(size_t(s.wn), 0);
	for (const Segment& g : s.segs) {
		std::fill(ours.begin() + (g.from - g.shift), ours.begin() + (g.to - g.shift), 1);
	}
	// A decoder started anew settles within a frame (the overlap of its transform and its filter
	// bank start from nothing): those samples are ours though unlike ffmpeg's.
	if (s.mp3_flag) {
		for (const Segment& g : s.segs) {
			if (g.from > 0) {
				std::fill(ours.begin() + std::max<int64_t>(0, g.from - g.shift - 1152), ours.begin() + (g.from - g.shift), 1);
			}
		}
	}
	int64_t lost = 0;
	int64_t lost_at = -1;
	// Whole frames: one that ffmpeg decodes in part as the undamaged file's (at the edge of a
	// stretch) is a damaged frame. Among the samples the damage touches, two MP3 decoders differ
	// (ffmpeg's leaves out a granule whose data do not decode, mpg123 decodes what it finds).
	const int64_t edge = s.mp3_flag ? 1152 : 0;
	for (const Segment& g : theirs) {
		for (int64_t i = g.from - g.shift + edge; i < g.to - g.shift - edge; ++i) {
			const int64_t q = i + shift_to(s.segs, i);
			if (ours[size_t(i)] != 0 || (q >= 0 && q < s.n && s.zero(q)) || (s.mp3_flag && inside(s.touched, i, 0))) {
				continue;
			}
			lost_at = (lost_at < 0) ? i : lost_at;
			++lost;
		}
	}
	if (lost > 0) {
		s.add("frames ffmpeg decodes lost", std::to_string(lost) + " frames ffmpeg decodes as the undamaged file's, not in the output, the first at its frame " + std::to_string(lost_at));
	}
}

// The words: where the output ends, the first and the last place, a place for each spot, said
// exactly when something was lost; the flags the renderer's summary and its length line follow.
void check_words(Seen& s)
{
	const Told& t = s.t;
	const int64_t n = s.n;
	for (const int64_t end : {t.ended_at, t.stopped_at}) {
		if (end >= 0 && end != n) {
			s.add("an end unlike the words", "told after " + std::to_string(end) + " frames, the output holds " + std::to_string(n));
		}
	}
	// A place told in digital silence that reaches the damage: frames alike there, which nothing tells
	// apart, may be those the damage holds (a span written twice in a pause).
	const auto silent_to_damage = [&s](int64_t at) {
		return std::any_of(s.places.begin(), s.places.end(), [&](const std::pair<int64_t, int64_t>& p) {
			const int64_t from = std::max<int64_t>(0, (at < p.first) ? at : p.second);
			const int64_t to = std::min(s.wn, (at < p.first) ? p.first : at);
			for (int64_t i = from; i < to; ++i) {
				if (std::any_of(s.w.chn.begin(), s.w.chn.end(), [i](const std::vector<float>& ch) { return ch[size_t(i)] != 0.0f; })) {
					return false;
				}
			}
			return from < to;
		});
	};
	if (t.places > 0 && !s.touched.empty()) {
		// Frames a cut without a trace took, which the count may put at a place the file shows before
		// it (see check_places): the output is late by them from that place on, and a place told there,
		// mapped back by that lateness, lies before the damage by them. The file cannot tell where
		// they were lost: the place is taken as told too. So for the last place, where that is the
		// one before such a cut.
		const auto put_before = [&](int64_t told) {
			const int64_t late = shift_at(s.segs, told);
			return late > 0 && late <= s.traceless * s.spf
			       && std::any_of(s.traceless_at.begin(), s.traceless_at.end(), [&](const std::pair<int64_t, int64_t>& c) { return c.first >= told - late; });
		};
		// A file read as one without its damaged info frame keeps the encoder's delay in front (see
		// check_places): a place told inside that delay maps before the undamaged reading's first
		// sample, where the damage's places are cut off, as that reading leaves out the delay's
		// frames. Such a place is at the damage where those begin at that first sample.
		const bool in_lead_flag = t.info_parts > 0 && s.info_hit_flag && !s.places.empty() && s.places.front().first == 0;
		const auto mapped = [&](int64_t at) {
			const int64_t shift = shift_at(s.segs, at);
			return (in_lead_flag && at >= 0 && at < shift && shift <= 4095 + 529) ? 0 : at - shift;
		};
		const int64_t first = mapped(t.first);
		const auto unlike = [&](int64_t at) { return (!inside(s.places, at, s.spf) || at < s.touched.front().first - s.spf) && !silent_to_damage(at); };
		if (unlike(first) && !(put_before(t.first) && !unlike(t.first))) {
			s.add("a first place unlike the damage", "told " + std::to_string(t.first) + "; the damage touches frames " + std::to_string(s.touched.front().first) + " to " + std::to_string(s.touched.front().second));
		}
		const int64_t last = mapped(t.last);
		const auto unlike_last = [&](int64_t at) { return !inside(s.places, at, s.spf) && !silent_to_damage(at); };
		if (unlike_last(last) && !(put_before(t.last) && !unlike_last(t.last))) {
			s.add("a last place unlike the damage", "told " + std::to_string(t.last) + "; the damage touches frames to " + std::to_string(s.touched.back().second));
		}
	}
	// A place for each spot that touches audio (they lie apart), but for what ends the output: unless
	// the frame it cuts into is kept silent right before the end (and the frame before it, which its
	// decoder gives silent before a place), which the words tell with the end as that spot's place
	// (the silence must be told).
	bool end_place_flag = s.to_end_flag && t.ended_at >= 0 && t.ended_at == n && t.last >= 0 && t.last >= n - 2 * s.spf;
	for (int64_t i = std::max<int64_t>(0, t.last); end_place_flag && i < n; ++i) {
		end_place_flag = s.zero(i);
	}
	// The last frame's header harmed in a file that counts no frames (not by damage to its end) leaves
	// bytes after the last frame read, which may be a tool's: telling that the output ends there,
	// whether they held audio not known, tells that spot's place.
	const size_t last_start = s.x.starts.empty() ? 0 : s.x.starts.back();
	const bool last_head_hit_flag = !s.x.starts.empty() && std::any_of(s.hit.begin(), s.hit.end(), [last_start](const std::pair<size_t, size_t>& h) {
		return h.first < last_start + 4 && last_start < h.second;
	});
	const bool end_unknown_told_flag = s.mp3_flag && !s.to_end_flag && last_head_hit_flag && t.end_unknown_flag && !s.x.counted_flag && t.ended_at == n;
	if (!s.same_flag && !s.info_hit_flag && !s.head_hit_flag && t.damaged()) {
		const int64_t end_told = ((s.to_end_flag && t.ended_at >= 0 && !end_place_flag) || end_unknown_told_flag) ? 1 : 0;
		// The last frame cut short, which the tags after it show, may be told as the end where the
		// output ends (lost where the file counts its frames, else bytes that may have held audio):
		// that line may stand for the last spot's place, not add one.
		const bool end_cut_told_flag = s.mp3_flag && s.last_cut_flag && t.ended_at == n && t.end_unknown_flag != s.x.counted_flag;
		// Spots whose frames lie a frame apart or more may be told apart, sound between them: one
		// place would say its silence runs unbroken from the first. So may the runs of digital
		// silence in one spot's place, sound between them, where its decoder fails on frames whose
		// data reach back into it (all of the output's runs: where the undamaged file is near silent
		// there, the runs found unlike it leave them out).
		std::vector<int64_t> zero_starts;
		for (int64_t i = 0; i < n;) {
			int64_t j = i;
			while (j < n && s.zero(j)) {
				++j;
			}
			if (j - i >= 16) {
				zero_starts.push_back(i - shift_at(s.segs, i));
			}
			i = std::max(i + 1, j);
		}
		int64_t runs_apart = 0;
		for (const std::pair<int64_t, int64_t>& p : s.places) {
			const int64_t runs = std::count_if(zero_starts.begin(), zero_starts.end(), [&p](int64_t at) { return at >= p.first && at < p.second; });
			runs_apart += std::max<int64_t>(0, runs - 1);
		}
		// Spots with a whole frame between their bytes (none of its own harmed) are places the
		// file shows apart, though frames between may take their data from the first and so touch
		// both: each may be told.
		std::vector<std::pair<size_t, size_t>> hits = s.hit;
		std::sort(hits.begin(), hits.end());
		int64_t frames_apart = hits.empty() ? 0 : 1;
		size_t hit_end = hits.empty() ? 0 : hits[0].second;
		for (size_t i = 1; s.mp3_flag && i < hits.size(); ++i) {
			const auto frame = std::lower_bound(s.x.starts.begin(), s.x.starts.end(), hit_end);
			frames_apart += (frame != s.x.starts.end() && frame + 1 != s.x.starts.end() && *(frame + 1) <= hits[i].first) ? 1 : 0;
			hit_end = std::max(hit_end, hits[i].second);
		}
		const int64_t want = std::max<int64_t>(int64_t(std::max(s.places.size(), s.apart_places.size())), s.mp3_flag ? frames_apart : 0) - end_told;
		const int64_t want_seen = int64_t(s.seen_places.size()) - end_told;
		// Damage inside frames' data only is not seen but where its decoder fails on it; nor is a cut of
		// whole frames the reservoir goes on across.
		const int64_t fewest = want_seen - s.traceless_cuts - (end_cut_told_flag ? 1 : 0);
		if ((t.places > want + runs_apart || t.places < fewest) && !((s.truncated_flag || s.end_cut_flag) && t.places == want - 1)) {
			s.add("a place count unlike the damage", "told " + std::to_string(t.places) + " places, the damage touches " + std::to_string(s.places.size()));
		}
	}
	// A damaged frame whose header and side information stay whole decodes as its decoder gives it,
	// which nothing in an MP3 file tells; bytes put in, or written twice, may be told left out
	// though no frame was lost; a file cut at its end looks whole where no count says otherwise.
	const bool unseen_flag = s.mp3_flag && n == s.wn && s.silent.empty() && std::all_of(s.segs.begin(), s.segs.end(), [](const Segment& g) { return g.shift == 0; });
	// Bytes after the last frame of a file that counts none may be a tool's: telling that the output
	// ends there, not knowing whether they held audio, is true.
	const bool told_uncounted_flag = t.end_unknown_flag && t.lines == 1 && t.trouble.empty() && !s.x.counted_flag && t.ended_at == n;
	// Bytes put in or written twice, read past, are told, alone or with those after the last frame.
	const bool told_extra_flag = s.extra_flag && t.silent == 0 && t.left_frames == 0 && t.stopped_at < 0 && t.trouble.empty()
	                             && (t.ended_at < 0 ? t.lines == 1 : t.lines == 2 && t.end_unknown_flag && !s.x.counted_flag && t.ended_at == n);
	// A damaged block before the audio is told, no audio lost with it: then none may be.
	const bool parts_only_flag = t.parts > 0 && t.lines == t.parts && t.trouble.empty();
	if (t.parts > 0 && !s.head_hit_flag) {
		s.add("a block told damaged where none is", s.d.words);
	}
	if (t.info_parts > 0 && !s.info_hit_flag && !s.head_hit_flag) {
		s.add("an info frame told damaged where none is", s.d.words);
	}
	if (parts_only_flag && !s.same_flag) {
		s.add("audio lost where the words say none is", std::to_string(n) + " frames of " + std::to_string(s.wn) + ", moved to " + std::to_string(s.end_shift) + ", "
		                                                    + std::to_string(s.silent_len) + " silent; the words: " + s.d.words);
	}
	// Frames lost inside a pause of digital silence come out silent as they were: telling them is true,
	// and so beside them the bytes put in, left out, where no frame is told left out.
	const bool bytes_left_flag = s.extra_flag && t.left_frames == 0;
	bool pause_told_flag = !s.touched.empty() && t.silent > 0 && (t.left_places == 0 || bytes_left_flag) && t.twice == 0 && !t.damaged_end() && t.trouble.empty() && t.parts == 0
	                       && inside(s.places, t.first, s.spf) && inside(s.places, t.last, s.spf);
	for (int64_t i = std::max<int64_t>(0, t.first); pause_told_flag && i < std::min(n, t.first + t.silent); ++i) {
		pause_told_flag = s.zero(i);
	}
	// A damaged info frame is told though the frames read as the undamaged file's.
	const bool info_only_flag = t.info_parts > 0 && t.lines == t.info_parts && t.trouble.empty() && (s.info_hit_flag || s.head_hit_flag);
	if (s.same_flag && ((!s.d.words.empty() && !told_extra_flag && !told_uncounted_flag && !pause_told_flag && !(parts_only_flag && s.head_hit_flag) && !info_only_flag) || s.d.unread_flag)) {
		s.add("words where nothing was lost", s.d.words + (s.d.unread_flag ? " (and audio left unread)" : ""));
	} else if (!s.same_flag && s.d.words.empty() && !unseen_flag && !(s.truncated_flag && !s.counted_flag) && !s.traceless_short()) {
		s.add("nothing said of what was lost", std::to_string(n) + " frames of " + std::to_string(s.wn) + ", moved to " + std::to_string(s.end_shift) + ", " + std::to_string(s.silent_len) + " silent");
	}
	// Within a frame of the end is the end, but where the words say the output ends short of the
	// undamaged file's: a frame lost at the end may hold the last few samples a count gives, which
	// no byte left in the file holds.
	const bool ends_short_flag = t.ended_at == n && n - s.end_shift < s.wn;
	if (s.d.unread_flag && n - s.end_shift >= s.wn - s.spf && !ends_short_flag && t.stopped_at < 0) {
		s.add("audio said unread that was read", "the output reaches the undamaged file's end; the words: " + s.d.words);
	}
	if (!s.d.explains_flag && s.d.length_known_flag && n < s.d.announced && !s.truncated_flag && !s.traceless_short() && !s.end_cut_short()) {
		s.add("said shorter than its header says", std::to_string(s.d.announced - n) + " of " + std::to_string(s.d.announced) + " frames; the words: " + s.d.words);
	}
	// The samples a fact chunk counts lie in frames its decoder gives whole, as it reads the
	// undamaged file: a file short of them is told short against those frames.
	if (s.fact_flag && !s.d.explains_flag && s.d.length_known_flag && n < s.d.announced && s.d.announced != s.wn) {
		s.add("said short against a length unlike the undamaged file's", std::to_string(s.d.announced - n) + " of " + std::to_string(s.d.announced) + " frames, of " + std::to_string(s.wn));
	}
	if (s.d.length_known_flag && s.d.announced > s.wn + 4 * s.spf) {
		s.add("a count past the file's frames", std::to_string(s.d.announced) + " frames announced, of " + std::to_string(s.wn));
	}
	if (n > s.wn + 4 * s.spf + s.silent_len) {
		s.add("an output longer than the file's frames", std::to_string(n) + " frames, of " + std::to_string(s.wn));
	}
}

// The file a stream cut at its start is judged by libsndfile's reading of: the case's own, but where
// what the cut left of a frame holds a false header, libsndfile taking from it a frame of another
// rate or channels than it takes from the first whole frame. That false header is the cut's, and
// libsndfile's reading of those bytes loses the song (a few frames of noise), which the file holds
// whole from its first whole frame: it is judged as libsndfile reads a file that begins there.
std::string stream_cut_judged_file(const Made& m, const std::string& dir)
{
	const Encoded& x = *m.x;
	const size_t len = size_t(m.spots[0].len);
	const auto whole = std::lower_bound(x.starts.begin(), x.starts.end(), spot_start(m.spots[0], x.bytes.size()) + len);
	const std::vector<uint8_t> b = read_bytes(m.file);
	if (whole == x.starts.end() || *whole - len >= b.size()) {
		return m.file;
	}
	const std::string path = dir + "/from_first_whole_frame.mp3";
	write_bytes(path, std::vector<uint8_t>(b.begin() + std::ptrdiff_t(*whole - len), b.end()));
	const auto kind = [](const std::string& p) {
		SF_INFO info{};
		SNDFILE* const f = sf_open(p.c_str(), SFM_READ, &info);
		if (f != nullptr) {
			sf_close(f);
		}
		return std::make_pair(info.samplerate, info.channels);
	};
	const auto from_whole = kind(path);
	return (from_whole.first > 0 && kind(m.file) != from_whole) ? path : m.file;
}

// The case read: judged against the undamaged reading and the independent decode `theirs`; for a
// case in six, the five ways a user feeds a file read alike; for one in twenty, a render.
Judged judge(Seen& s, const std::vector<float>& theirs, const std::string& dir)
{
	const Made& m = s.m;
	Judged j;
	j.words = m.words;
	if (m.file.empty()) {
		j.findings.push_back({"the undamaged file", m.x->trouble});
		return j;
	}
	if (s.read_flag && s.stream_cut_flag) {
		const std::string unlike = sndfile_unlike(stream_cut_judged_file(m, dir), s.d, s.tol, false);
		if (!unlike.empty()) {
			s.add("a stream cut at its start read unlike libsndfile", unlike);
		}
		if (!s.d.words.empty()) {
			s.add("words for a stream cut at its start", s.d.words);
		}
	} else if (s.read_flag) {
		check_before_and_twice(s);
		check_places(s);
		check_silence(s);
		check_theirs(s, theirs);
		check_words(s);
	}
	if (s.read_flag) {
		const Reading& read = s.as_read.chn.empty() ? s.d : s.as_read;
		if (m.c.seed % 6 == 0) {
			for (const FedReading& fed : read_five_ways(m.file, dir)) {
				const std::string words = std::regex_replace(s.d.words, std::regex(quoted_for_regex("\"" + m.file + "\"")), "\"" + fed.shown + "\"");
				if (!fed.reading.refused.empty() || !fed.reading.error.empty() || fed.reading.words != words || fed.reading.chn != read.chn) {
					s.add("fed another way, read otherwise", std::string(fed.what) + ": " + fed.reading.refused + fed.reading.error + fed.reading.words);
				}
			}
		}
		if (m.c.seed % 20 == 7) {
			judge_render(m.file, dir, read, s.out);
		}
	}
	j.findings = s.out;
	fs::remove(m.file);
	return j;
}

// The cases CI draws: as many as fit in a few seconds a part.
constexpr int64_t CI_SEED = 1;
constexpr int64_t CI_CASES = 32;

// Cases made: read, decoded by ffmpeg together, judged.
std::vector<Judged> judge_made(const std::vector<Made>& made, const std::string& dir)
{
	// Read first: ffmpeg is not asked for what the reader found no audio in.
	std::vector<std::unique_ptr<Seen>> seen;
	std::vector<bool> wanted;
	for (const Made& m : made) {
		seen.push_back(std::make_unique<Seen>(m));
		seen.back()->read_flag = !m.file.empty() && read_damaged(*seen.back());
		wanted.push_back(seen.back()->read_flag);
	}
	const std::vector<std::vector<float>> theirs = their_decodes(made, wanted, dir);
	std::vector<Judged> judged;
	for (size_t k = 0; k < made.size(); ++k) {
		judged.push_back(judge(*seen[k], theirs[k], dir));
	}
	return judged;
}

// A judged case's findings, a line each, for a failure's message.
std::string findings_lines(const Judged& j)
{
	std::string seen;
	for (const Finding& f : j.findings) {
		seen += "\n  - " + f.cause + ": " + f.seen;
	}
	return seen;
}

// A rate the writer of e writes, drawn alike from the first RATES of the six a drawn table takes.
void draw_table_rate(Draw& d, Encoding& e, int64_t rates = 6)
{
	static const int32_t rate_arr[] = {48000, 44100, 32000, 22050, 16000, 8000};
	do {
		e.rate = rate_arr[d.below(rates)];
	} while (e.rate < e.row().least_rate);
}

// A drawn table's row: its seed and kind, a writer drawn from WRITERS, a rate of the first RATES,
// one or two channels (mono about one row in three).
template <size_t N>
Case table_case(Draw& d, uint64_t seed, Kind kind, const size_t (&writers)[N], int64_t rates = 6)
{
	Case c;
	c.seed = seed;
	c.kind = kind;
	c.enc.writer = writers[d.below(int64_t(N))];
	draw_table_rate(d, c.enc, rates);
	c.enc.channels = d.chance(0.4) ? 1 : 2;
	return c;
}

// The cases of the seeds judged in the folder, a few at a time: made, read, decoded by ffmpeg
// together, judged.
std::vector<Judged> judge_all(const std::vector<uint64_t>& seeds, const std::string& dir)
{
	std::vector<Judged> judged;
	for (size_t at = 0; at < seeds.size(); at += 16) {
		const std::vector<uint64_t> now(seeds.begin() + std::ptrdiff_t(at), seeds.begin() + std::ptrdiff_t(std::min(seeds.size(), at + 16)));
		std::vector<Encoding> es;
		for (const uint64_t seed : now) {
			Draw draw(seed);
			es.push_back(case_of(seed, draw).enc);
		}
		encode_with_ffmpeg(es);
		std::vector<Made> made;
		for (const uint64_t seed : now) {
			made.push_back(make(seed, dir));
		}
		const std::vector<Judged> these = judge_made(made, dir);
		judged.insert(judged.end(), these.begin(), these.end());
	}
	return judged;
}

// Each failed case with its seed and its case in words (a long draw: its first 30, then a count),
// and the failures counted by cause.
// Cases of MP3 damage a draw found that the reading does not yet read right, each seed with what
// it still does: each is shown as it runs, and does not fail the draw; one that passes does, so the
// list is kept to what still fails.
struct Open {
	uint64_t seed;
	const char* what;
};

const Open open_arr[] = {
	{11327, "ffmpeg's writer without an info frame, bytes put in inside a pause: the song 0.47 s late, the output longer by it"},
};

const Open* open_case(uint64_t seed)
{
	for (const Open& o : open_arr) {
		if (o.seed == seed && o.what[0] != '\0') {
			return &o;
		}
	}
	return nullptr;
}

// A drawn table's judged rows, each to pass but the open ones (seed = row), which are shown as they
// run, not failed; an open row that passes fails, so that the list is kept to what still fails.
// rows: the row of each judged case, where they are not all the table's rows in order.
template <size_t N>
void expect_rows(const std::vector<Judged>& judged, const Open (&open_rows)[N], const std::vector<size_t>& rows = {})
{
	for (size_t i = 0; i < judged.size(); ++i) {
		const size_t k = rows.empty() ? i : rows[i];
		const std::string seen = findings_lines(judged[i]);
		const auto open = std::find_if(std::begin(open_rows), std::end(open_rows), [k](const Open& o) { return o.seed == k; });
		if (open == std::end(open_rows)) {
			EXPECT_TRUE(judged[i].findings.empty()) << "row " << k << ": " << judged[i].words << seen;
		} else if (judged[i].findings.empty()) {
			ADD_FAILURE() << judged[i].words << ", an open row (" << open->what << "), now passes: take it off the open rows";
		} else {
			std::cout << "open row " << k << " (" << open->what << "): " << judged[i].words << seen << "\n";
		}
	}
}

void report(const std::vector<uint64_t>& seeds, const std::vector<Judged>& judged)
{
	struct Cause {
		int64_t cases = 0;
		std::vector<uint64_t> seeds;
	};
	std::map<std::string, Cause> causes;
	int64_t failed = 0;
	for (size_t k = 0; k < judged.size(); ++k) {
		const Judged& j = judged[k];
		const Open* const open = open_case(seeds[k]);
		if (j.findings.empty()) {
			if (open != nullptr) {
				ADD_FAILURE() << j.words << " (VORTIGAN_DAMAGE_SEED=" << seeds[k] << "), an open case (" << open->what << "), now passes: take it off the open cases";
			}
			continue;
		}
		if (open != nullptr) {
			std::cout << "open case " << seeds[k] << " (" << open->what << "): " << j.words << "\n";
			for (const Finding& f : j.findings) {
				std::cout << "  - " << f.cause << ": " << f.seen << "\n";
			}
			continue;
		}
		std::string seen;
		for (const Finding& f : j.findings) {
			seen += "\n  - " + f.cause + ": " + f.seen;
			Cause& c = causes[f.cause];
			if (c.seeds.empty() || c.seeds.back() != seeds[k]) {
				++c.cases;
				c.seeds.push_back(seeds[k]);
			}
		}
		if (++failed <= 30) {
			ADD_FAILURE() << j.words << " (VORTIGAN_DAMAGE_SEED=" << seeds[k] << " VORTIGAN_DAMAGE_CASES=1)" << seen;
		}
	}
	if (causes.empty()) {
		return;
	}
	std::string table;
	for (const auto& c : causes) {
		table += "\n  " + std::to_string(c.second.cases) + " cases: " + c.first + " (seeds";
		for (size_t i = 0; i < c.second.seeds.size() && i < 8; ++i) {
			table += " " + std::to_string(c.second.seeds[i]);
		}
		table += c.second.seeds.size() > 8 ? " ...)" : ")";
	}
	ADD_FAILURE() << failed << " of " << judged.size() << " cases failed, by cause:" << table;
}

class DamageCampaign : public RenderE2E, public ::testing::WithParamInterface<int> {};

// The cases of the draw whose writers fall to this part.
TEST_P(DamageCampaign, EachCaseIsReadAsItsUndamagedFileAndFfmpegSay)
{
	const uint64_t first = uint64_t(env_number("VORTIGAN_DAMAGE_SEED", CI_SEED));
	const int64_t count = env_number("VORTIGAN_DAMAGE_CASES", CI_CASES);
	std::vector<uint64_t> seeds;
	for (uint64_t seed = first; seed < first + uint64_t(count); ++seed) {
		Draw draw(seed);
		if (case_of(seed, draw).enc.row().part == GetParam()) {
			seeds.push_back(seed);
		}
	}
	report(seeds, judge_all(seeds, dir.string()));
}

const char* const part_name_arr[NBR_PARTS] = {"LameCbr", "LameVbrAndAbr", "LameCrcFreeFormatAndFfmpeg", "Flac"};

INSTANTIATE_TEST_SUITE_P(Draw, DamageCampaign, ::testing::Range(0, NBR_PARTS), [](const auto& info) { return std::string(part_name_arr[info.param]); });

// Cases a draw once failed, kept: each seed with what it found.
struct Kept {
	uint64_t seed;
	const char* what;
};

const Kept kept_arr[] = {
	{10098, "MPEG audio in WAV, bytes cut: the output moves early unsaid, and is told short"},
	{10090, "ffmpeg's writer, noise over the first audio frame's header: the song a frame and the delay late"},
	{10391, "noise over the counts after the info frame's tag: a count four times the file's, trusted"},
	{11776, "bytes put in the info frame: the reading runs on past twice the song"},
	{12, "lame -V 0 -t, bytes cut: the output moves early, nothing said"},
	{28, "CBR with a pause, 19 whole frames written twice across digital silence: played twice, unsaid"},
	{10184, "bytes put in, then a cut further on: what follows the cut a frame late"},
	{11327, "ffmpeg's writer without an info frame, bytes put in inside a pause: the song half a second late"},
	{10528, "free format, noise to its end: the read fails"},
	{10160, "free format at 32 kHz without an info frame, undamaged: read as 384 frames"},
	{10036, "free format at 44.1 kHz without an info frame, undamaged: fewer frames read than announced"},
	{10321, "FLAC, noise over the tag block's vendor length: refused"},
	{10115, "FLAC, a byte cut from its last frame: told short where the header counts it (judged as a file cut inside that frame, which the file cannot tell apart)"},
	{20195, "FLAC, bytes cut from its last frame: likewise"},
	{20373, "FLAC, noise put into a pause: its frames told silent, as the undamaged file has them: a true word"},
	{10102, "FLAC, whole frames written twice: played twice, nothing said"},
	{60054, "FLAC, its first 3593 bytes written twice, ending inside a frame: two frames given twice, what follows two frames late, nothing said"},
	{70383, "FLAC, 306 bytes cut from the end of its first frame into the header of the second: both given nothing, all after them two frames early, nothing said"},
	{10707, "FLAC, noise inside a pause of digital silence: the pause read again and again, the output ended early"},
	{10038, "FLAC, zeros to its end: the output ends there, nothing said"},
	{10370, "FLAC, whole frames cut out: the output ends at the cut, nothing said"},
	{10159, "FLAC, bytes put in: two frames given silent without a fault, nothing said"},
	{20004, "FLAC, bytes cut at a frame's header: two frames given silent without a fault, nothing said"},
	{10011, "VBR, bytes put in its second frame: two frames silent, none told"},
	{10048, "CBR without an info frame, junk after the whole song: told damaged, audio unread"},
	{10016, "ffmpeg's writer, bytes cut from its last frame: told short where the header counts it"},
	{10385, "mono, two bytes cut from the info frame: read as two channels"},
	{90651, "lame -V 5 -t, its first 46 bytes written twice: a frame given twice, the song a frame late"},
	{13, "CBR 32 kbit/s, whole frames cut: the output moves 0.3 s early, told as one frame silent"},
	{40039, "CBR 320 kbit/s, two whole frames cut before the last, the reservoir unbroken: short, as a file cut at a frame's end, judged as lengths kept"},
	{40084, "CBR 128 kbit/s at 22 kHz, five whole frames cut before the last: likewise"},
	{40076, "VBR -V 0, 13 bytes cut inside the info frame, from its count on, lame's tag moved out of its place: read as a frame without the tag, its false count trusted, nothing said"},
	{40002, "VBR -V 5 at 8 kHz, 445 bytes written twice: the frame before the copy and one after it told silent, one muted past them"},
	{40015, "FLAC with a pause, 2 bytes put in a frame's sync code: the whole frame of digital silence after it told silent too"},
	{40021, "VBR, its info frame without lame's tag, bytes written twice at two places: the whole song 529 frames late from its first sample"},
	{25, "MPEG audio in WAV, bytes put in its first frame: its last frame lies past the data chunk and is lost, told only as short"},
	{40094, "MPEG audio in WAV, noise over its first frame's header: read as the data chunk's guess, a frame early, nothing said"},
	{40111, "MPEG audio in WAV, bytes written twice: its last frame pushed past the data chunk, the song a frame late unsaid"},
	{40139, "MPEG audio in WAV, bytes put in: its last frame pushed past the data chunk, the song a frame late"},
	{40127, "MPEG audio in WAV, zeros inside a frame's audio data alone, which nothing in the file shows, among other damage: judged to want a place for them"},
	{40102, "MPEG audio in WAV, bytes put in at eight places, two at frames' headers: the frame lost at each shared by bytes, the song a frame late between them"},
	{40034, "CRC, noise in bytes the reservoir leaves unused: judged a place though no frame's audio changes"},
	{40064, "free format, whole frames cut where the reservoir goes on across: judged out of place, though nothing tells where"},
	{40070, "free format at 48 kHz, likewise"},
	{40051, "CRC, a frame cut where the reservoir goes on across, then a Lyrics3 tag: likewise"},
	{40134, "CRC -t, whole frames cut, no frame taking data from those before: judged left out unsaid, though nothing tells it"},
	{40003, "CBR 32 kbit/s -t, bytes written twice: a frame told silent that the output has sound in"},
	{40029, "ABR -t, whole frames cut from its start: what a stream cut there leaves, judged as libsndfile reads it"},
	{40037, "lame -V 0 -t, bytes put in inside a pause: frames of digital silence, which take no data, told silent"},
	{40055, "CBR -t, noise inside a pause: the pause's own silence after the damage told silent"},
	{40046, "CBR 320 kbit/s with a pause, zeros, then 17 whole frames cut: the pause after the zeros told silent"},
	{40009, "CBR 320 kbit/s, noise at four places, three inside frames' data only, which nothing shows: judged as four places to tell"},
	{40118, "CBR 320 kbit/s, noise at six places, some inside frames' data only: likewise"},
	{60150, "lame -V 0 at 8 kHz, bytes cut from the info frame past its tag: read whole, its decoder lost the song"},
	{70197, "CBR at 16 kHz, likewise: the output a frame and the delay late, unsaid"},
	{60078, "ffmpeg's writer without an info frame, whole frames written twice from inside a pause into the song: the copy's sound played twice, the song 30 frames late"},
	{80089, "lame CBR with CRC -t, whole frames written twice from inside a pause into the song: likewise, 10 frames late"},
	{40082, "CBR 32 kbit/s at 8 kHz, zeros inside a frame's audio data alone: its decoder gives the frame silent, nothing said"},
	{40112, "CBR 320 kbit/s, noise inside a frame's audio data: a whole frame silent, nothing said"},
	{70191, "CBR -t, zeros in a frame's first granule's data: both its granules silent, one told"},
	{90177, "CRC -t at 16 kHz, zeros in the first frame's data: the silence into the next frame untold"},
	{80062, "VBR -V 0, an info frame of the Xing fields alone, zeros inside a frame's data: a granule silent, nothing said"},
	{50070, "CBR, its first 2001 bytes cut: read by its name, refused fed without it (a pipe, standard input, no .mp3 ending)"},
	{50076, "CBR, noise from its second byte on: likewise"},
	{70044, "ffmpeg's writer without an info frame at 16 kHz, noise over its first frame's header: likewise"},
	{90078, "lame -V 5 -t, bytes put in: the frames that take data from the one they hit lie apart, judged as two places to tell"},
	{70020, "lame -V 5 -t, noise put in, then an APE tag: likewise"},
	{40086, "lame -V 5 -t with a pause, a byte put in, then a cut: likewise, three places judged for two"},
	{50030, "lame -V 5 -t, two small cuts: likewise"},
	{80019, "lame -V 5 -t, bytes cut from its first frame, then bytes put in: likewise"},
	{90025, "lame -V 5 -t with a pause, zeros inside a frame's data, a cut and bytes put in: likewise"},
	{60055, "lame -V 5 -t, ten cuts: likewise, fourteen places judged for ten"},
	{50137, "CBR 32 kbit/s -t, whole frames cut twice, once where the reservoir goes on across, which nothing shows: judged a place to tell"},
	{60132, "free format -t, whole frames cut where the reservoir goes on across, then bytes written twice: likewise"},
	{70184, "ABR -t, bytes put in, then whole frames cut where the reservoir goes on across: likewise"},
	{80176, "CBR 320 kbit/s -t, whole frames cut, bytes put in, a header cut: likewise"},
	{70153, "CBR 320 kbit/s -t, noise, two cuts and bytes put in: likewise"},
	{50086, "free format -t with a pause, sixteen spots of damage among them whole frames cut: likewise"},
	{80020, "MPEG audio in WAV, nine spots of damage among them whole frames cut: likewise"},
	{150305, "FLAC, a span written twice inside a frame near the end: the decoder gives two frames silent and reads on to the end, its error kept; the silence unsaid"},
	{50156, "CBR 320 kbit/s, bytes cut from inside a frame, then zeros too few to hold a frame: a frame the cut took told lost at the end"},
	{40048, "ABR with a pause, noise over 14 frames, then junk: the last frame ends where the info frame's byte count does, yet a frame told lost at the end"},
	{60004, "lame -V 5 mono, whole frames cut at eight places, the reservoir full across each: granules its decoder gave silent after five of them, untold"},
	{70060, "lame -V 5 -t at 22 kHz, whole frames cut at two places, one the reservoir hides: the frame after that one silent, untold"},
	{50051, "CBR 32 kbit/s, zeros at three places, one inside a frame's data only: the granule its decoder gave silent there untold"},
	{90089, "lame -V 5, bytes put in, then a cut: a frame four past the bytes, whose data reach back into them, silent, untold"},
	{17, "CBR 320 kbit/s with a pause, 29 bytes cut: what is left taken for a copy in the digital silence, what follows a frame early"},
	{40120, "ABR with a pause, a byte cut inside it, then an APE tag: likewise, the song a frame early"},
	{40150, "lame CBR, noise over the info frame's seek table: its checksum failed, the song 1105 frames late and untrimmed"},
	{50047, "ffmpeg's writer, zeros over the info frame's bytes and seek table: likewise"},
	{60015, "lame CBR, zeros over the info frame's count, bytes and seek table: likewise"},
	{60136, "free format, zeros over the info frame's bytes and seek table: likewise"},
	{60137, "lame CBR 320, noise over the info frame's count to lame's encoder name, its delay and padding whole: likewise"},
	{80160, "ffmpeg's writer, noise put in inside lame's tag before its checksum: likewise"},
	{70154, "ffmpeg's writer, noise over lame's delay and padding: judged as a CBR file whose length is counted"},
	{50073, "CBR with CRC at 16 kHz, bytes cut from the first frame on, bytes put in three frames later: left out right before the silence, one place"},
	{80107, "VBR at 48 kHz, its info frame without lame's tag, bytes cut from one frame: the frames whose data lay in it six frames later, one place with it"},
	{70151, "VBR at 16 kHz, bytes cut and bytes put in three frames later, a frame of sound between their silences: told as two places"},
	{80095, "ffmpeg's writer, bytes put in and bytes cut four frames later, a frame of sound between their silences: likewise"},
	{40027, "lame CBR 320, zeros over its last frame and a half: the output told to end 439 frames short of the count, which no byte left holds (judged as within a frame of the end)"},
	{50092, "MPEG audio in WAV at 22 kHz, noise over its last two frames: likewise, a frame short of the fact chunk's count"},
	{110179, "CBR with CRC, zeros to its end from a frame's side information on: that frame taken for one of digital silence, its decoder's fading tail and silence untold"},
	{80110, "FLAC, noise to its end from inside a frame: the output ends before that frame, the part of it ffmpeg decodes lost"},
	{150078, "libsndfile's FLAC, noise to its end from inside a frame: likewise"},
	{150010, "FLAC, zeros to its end from inside a frame of digital silence: likewise"},
	{70093, "FLAC, noise to its end from inside the frame before the last, then junk: likewise, the last frame's samples the header counts untold"},
	{130015, "FLAC, two bytes put in between frames of digital silence, noise further on: the bytes, read past by the decoder, untold"},
	{130084, "libsndfile's FLAC, bytes put in between frames, a cut and bytes written twice: likewise"},
	{100029, "libsndfile's FLAC, noise put in, then bytes cut from its last frame: read as a file cut inside that frame, judged as a length to keep"},
	{110050, "FLAC with a picture, noise put in, then bytes cut from its last frame: likewise"},
	{130193, "FLAC, a frame's first 33 bytes written twice before it: the frame given silent, the bytes untold"},
	{150074, "FLAC of two frames, bytes cut from the first and noise put into the last: the output ended at the start, nothing said of the last frame the header counts"},
	{150156, "libsndfile's FLAC of two frames, the first one's header cut, noise in the last, then zeros: likewise"},
	{70195, "VBR at 32 kHz, zeros over a frame's side information and the headers after it: the frame's last samples silent before the frames lost, counted"},
	{100124, "CBR 32 at 22 kHz, a byte cut before a pause: the granule after the frames lost silent where their sound would have run on, counted"},
	{60111, "CBR, zeros inside one frame's side information alone, which nothing shows: a place that may be told or not"},
	{120193, "VBR at 48 kHz with a pause, its info frame without lame's tag, bytes cut from a frame's start: two granules its decoder gave silent, sound between them, told as one place silent from the first"},
	{70145, "VBR at 22 kHz, its info frame without lame's tag, 5 bytes put in: silence in two stretches, sound between them, told as one place"},
	{100028, "VBR -t at 44.1 kHz, bytes put in: likewise"},
	{110001, "VBR at 44.1 kHz, 0.6 s, its info frame without lame's tag, bytes put in near the start: likewise"},
	{120064, "VBR at 32 kHz with a pause, bytes cut from a frame's start, then a Lyrics3v2 tag: likewise"},
	{100019, "VBR at 22 kHz, 5430 bytes put in: likewise"},
	{50083, "ffmpeg's writer, 50 bytes put in: likewise"},
	{70071, "MPEG audio in WAV, bytes put in: likewise"},
	{40059, "ABR -t, whole frames of music written twice, the reservoir going on across the seam: a copy told by the data its first frame takes"},
	{40153, "VBR -t, the first frames written twice, the reservoir going on across the seam: a copy told by the first frame of sound"},
	{50199, "MPEG audio in WAV with a pause, whole frames of music written twice: likewise told by the data the copy's first frame takes"},
	{110112, "CBR with CRC, three frames and a byte cut from inside a frame: the frame cut short and what follows a frame's length, taken for one frame lost, the rest put at the end"},
	{70110, "free format with a pause, the last frame written twice before junk: a frame of the pause read once in its place, all after it early"},
	{60079, "CBR 320 with a pause, bytes written twice inside it: the frame after the copy's seam, alike one before it, read once, all after it early"},
	{80044, "CBR at 8 kHz, zeros over the end of the info frame's seek table and lame's tag: read as an info frame without the tag, the encoder's delay kept in front, untold"},
	{100110, "CBR 320, zeros over the info frame's seek table and lame's tag: likewise"},
	{80121, "ABR, an info frame without lame's tag, zeros over its count and bytes: a count of no frames read, likewise untold"},
	{80011, "VBR at 8 kHz, an info frame without lame's tag, noise over its count and seek table: a count past the file's frames read"},
	{100160, "CBR at 8 kHz, noise put in inside the info frame's count: its checksum failed, the song 1105 frames late and untrimmed"},
	{100148, "CBR at 8 kHz, more noise put in inside the info frame than the frame's length: likewise"},
	{80091, "free format, noise put in inside the info frame: its decoder, finding no frames' length, took a header of another rate, and 768 silent frames were read, untold"},
	{110056, "free format -t, noise put in inside the first frame: likewise, one frame read"},
	{80035, "ABR -t, cut from its first byte, then a Lyrics3v2 and an ID3v1 tag: a stream joined late, judged as one only without the tags"},
	{100095, "CBR 320 -t, cut from its first byte, then an APE tag: likewise"},
	{90031, "MPEG audio in WAV, zeros over its first frame's header from the bit rate on: its decoder takes a false frame of another kind in it, the song read a frame early, nothing said"},
	{60002, "MPEG audio in WAV, bytes written twice inside a frame, whole frames cut where the reservoir goes on, bytes put in: the frames its fact chunk counts missing shared as silence at the two places, the song 12 frames late after the first, unsaid"},
	{40052, "MPEG audio in WAV, whole frames cut from the data chunk's start, then junk after the file: the chunk's size, not made smaller, reaches into the junk, and the frames its fact chunk counts missing were put at the end, the song unread there and its last frame silenced"},
	{290103, "MPEG audio in WAV, bytes put in, then a cut inside the file, then 1000 zeros: the chunk's size, not made smaller, reaches past the zeros, yet the frames the fact chunk counts missing were put after the last frame, a third place told unread"},
	{40100, "free format, noise over the end of a frame: its decoder leaves the frame after it silent and gives the samples its delay holds after the silence, which the judge took for frames a frame late"},
	{110073, "free format, whole frames cut where the reservoir goes on, noise: likewise after the frame silenced at the cut"},
	{70058, "VBR at 16 kHz, zeros near the end, then a Lyrics3v2 and an ID3v1 tag: likewise"},
	{100136, "free format, bytes cut from the first audio frame's header, noise put in: the first frame after the info frame takes its data from the frame lost before it, which the count's one frame was given to the bytes put in instead"},
	{60100, "VBR at 32 kHz, bytes cut at two places, then 5000 bytes of junk: a frame the count leaves told lost at the end, silent, and the whole song said unread"},
	{70181, "VBR at 48 kHz, whole frames cut where the reservoir goes on, then 1000 zeros: the frames the count leaves, more than the zeros could hold, taken for lost at the end, its last frame silent"},
	{70052, "CBR 320 -t, noise over the last frame's data and the next header: the end told, whether its bytes held audio not known, in place of the spot's place"},
	{120078, "VBR -t, noise over the last frame's header: likewise"},
	{110014, "ABR, two cuts of whole frames, the second where the reservoir goes on: the frames it took read as lost at the first, the song between two frames late"},
	{70119, "VBR, zeros, whole frames cut where the reservoir goes on, zeros, then a Lyrics3 tag: likewise, the frames the cut took read as lost at a place before it"},
	{120149, "ffmpeg's writer, bytes cut inside a frame, whole frames cut, noise put in, bytes written twice: likewise"},
	{90073, "ffmpeg's writer, two cuts of whole frames where the reservoir breaks, then a Lyrics3 tag: what each took is a guess, the song between a few frames late"},
	{40044, "ABR, eleven cuts of whole frames: likewise, the song between them off by a few frames"},
	{60047, "VBR, noise put in inside a frame in a pause: the frames it spoils told silent, silent as they were, and the bytes put in told left out"},
	{120079, "CBR, whole frames written twice in a pause, then an ID3v1 tag: the frames read once are alike those before them, the place told where the pause begins"},
	{60130, "VBR, bytes cut across two frames of a pause, what is left repeating as a short span written twice would: the two frames the count misses lost at the cut, not at the end"},
	{50088, "CBR at 32 kHz, no frame padded, noise put in a byte short of 35 frames: taken for 35 frames lost"},
	{70094, "CBR 320, a cut from inside a frame leaving less than a frame after it, then noise put in of four frames' length and more: the frames the count misses shared with the bytes put in by their length"},
	{160131, "ABR -t, noise over the last frame's side information: its decoder drops the frame, the output ends a frame short, nothing said"},
	{190166, "ABR -t, bytes cut inside the last frame, then an ID3v1 tag: the cut frame dropped, nothing said"},
	{180115, "CBR, bytes cut inside the last frame, then an APEv2 tag: the output ends short of the count, nothing said"},
	{190022, "CBR, noise then a cut inside the last frame: the end's damage not told as a place"},
	{210043, "VBR, noise put in, then a cut inside the last frame, then APEv1 and ID3v1 tags: the output a frame short of the count, the end not told"},
	{180034, "ABR with a pause, a cut of a frame's length across two frames: the frame the count misses put at the end, unsaid, though the reservoir left unused shows the cut outside the pause"},
	{200012, "free format -t, undamaged, then a large APE tag with its footer only: its decoder took the tag for damage and the read failed"},
	{90097, "CBR with CRC, bytes put in a frame's side information, whole frames cut where the reservoir breaks: the side information trusted, the frames the cut took given to the bytes put in, the song between 17 frames late"},
	{180078, "MPEG audio in WAV, whole frames written twice, the data chunk ending where a frame begins, then junk: read to the chunk's end, the copy given twice and the song's end lost unsaid"},
	{200061, "MPEG audio in WAV, whole frames written twice at five places, the chunk's end on a frame's start: the last copy's frames past it unread, a place untold"},
	{160061, "MPEG audio in WAV, all but its last frame cut from the data chunk's start, which libsndfile refuses: read as a stream without the fact chunk's count, the loss unsaid"},
	{160064, "CBR 320 -t, zeros over the first frame's header and side information, the next frame's reservoir empty: the lost frame taken for an info frame, the song a frame early, nothing said"},
	{160054, "ABR -t at 16 kHz, zeros over the first frame from its third byte: read as a stream joined late, the song a frame early, nothing said"},
	{170129, "VBR at 16 kHz, Xing without lame's tag, noise over its count's last byte and its bytes' first: a count five times the file's, trusted, the song told short"},
	{170036, "CBR 320, noise over the info frame's flags, count and bytes: its checksum failed, the song read with the delay, a frame late"},
	{220165, "free format at 200 kbit/s, noise put in after the info frame: the decoder's length a guess from the file's size, trusted, the song read untrimmed, the delay late"},
	{220027, "CBR 320 -t, noise over the first frame's header and side information from byte 0: the lost frame taken for an info frame, the song a frame early, nothing said"},
	{180164, "VBR at 8 kHz, every frame but the last cut out: the info frame, its checksum whole, told damaged for counting more frames than the file holds"},
	{190044, "ffmpeg's writer at 22 kHz, noise over the info frame's padding after its tag and the first frame's header: the info frame told damaged, the song a frame and the delay late"},
	{180106, "ffmpeg's writer at 16 kHz, 80 bytes inside the info frame written twice: taken out a byte short, the byte left past the tag taken for its padding and the info frame read so: frames ffmpeg decodes lost from frame 1152 on"},
	{70054, "CBR 32 without an info frame, noise put in, then a byte cut two frames on in a frame that took its data from the noise's: one spot told as two places"},
	{80169, "free format without an info frame, its first byte cut, then noise put in a frame on: one spot told as two places"},
	{140087, "VBR, a byte of noise, then bytes cut four frames on in a frame whose data lay in the damage before: told as two places"},
	{200195, "CBR 128 without an info frame, bytes cut, then noise put in two frames on, one silence: told as two places"},
	{120093, "CBR with CRC at 16 kHz, frames written twice before the last, which takes no data: the decoder started anew gives it silent, the silence not counted"},
	{160091, "ABR, info frame without lame's tag, whole frames cut where the reservoir breaks, then junk longer than the cut: the frames read as lost at the end, their silence told there and the song after the cut early"},
	{200027, "VBR, info frame without lame's tag, whole frames cut where the reservoir breaks, a byte cut from a later frame: the frames the cut took read as lost at the later frame, the song between nine frames early"},
	{180098, "VBR, info frame without lame's tag, bytes cut from two frames, whole frames cut where the reservoir goes on and where it breaks: the frames cut out whole read as lost at the first place"},
	{190076, "VBR, info frame without lame's tag, whole frames cut where the reservoir breaks, noise, a cut where it goes on, noise: the frames the first took shared with the places of noise by their bytes"},
	{50181, "ABR, whole frames cut where the reservoir breaks, bytes cut from a frame, bytes written twice: likewise"},
	{200078, "CBR with CRC -t, one whole frame of music written twice, no frame taking data from those before: the two alike frames taken for a steady tone's, played twice, unsaid"},
	{90047, "ABR -t, 18 frames of a pause written twice, the reservoir filling in it: the copy's first frame after the full reservoir taken for the file's own, the song 18 frames late, unsaid"},
	{190137, "FLAC, a span written twice from inside a pause's frames into the frame after them: the last frame of the pause before the seam told silent for damage, though whole"},
	{160125, "CBR at 8 kHz, whole frames written twice before the last: the decoder started anew after the copy, the last frame given silent, untold"},
	{190035, "CBR at 16 kHz, 60 bytes written twice across a frame's end: the decoder started anew at the frame the seam cut, read again whole, its first samples silent, untold"},
	{210124, "CBR with a pause, noise, bytes written twice from inside a frame, bytes put in and a cut: likewise after the copy, the silence counted short"},
	{170140, "CBR -t, bytes cut from inside the last frame but one across the last one's header, then an ID3v1 tag: fewer bytes than a frame's left before the tag, the last frame lost, nothing said"},
	{170144, "CBR 32 -t at 16 kHz, zeros in a frame's data, then a large APEv2 tag with its footer only: its decoder, shown the tag, gave up in it and lost the last frame, an odd one of 576 samples"},
	{170027, "CBR 320 with a pause, whole frames cut where nothing shows it, the count's frames put at a cut in the pause: its silence against the pause's soft edge judged given twice"},
	{220000, "CBR with CRC and a pause, likewise at a cut in the pause: the silence it gives there, the pause longer by it, judged not in the output"},
	{240116, "FLAC, noise put in right after a whole first frame: the frame silent, told as not decoded"},
	{170029, "VBR -V 0 mono, a few bytes cut in a frame of a pause whose next frame is alike one before it by chance: read twice, two frames early, two missing at the end"},
	{80036, "VBR -V 0 -t at 8 kHz, bytes put in inside the first frame: the frame muted, the next failed, and the muted frame's sound given after their silence, a frame late"},
	{60039, "VBR -V 0 at 8 kHz, likewise after a span written twice: the muted frame's sound after the silence, a frame late"},
	{80187, "CBR 128 -t with CRC, a span written twice in the last frames: the granule after the muted and failed frames, the muted frame's sound, began with 96 zeros left uncounted"},
	{90055, "CBR 128 with CRC and a pause, bytes put in: the muted frame's sound after the silence, a frame late"},
	{180116, "CBR 320, a span written twice, then a cut: the muted frame's sound after the silence, a frame late"},
	{200095, "ffmpeg's libmp3lame at 16 kHz, bytes put in: the muted frame's sound after the silence, a frame late"},
	{220139, "CBR 128 with CRC at 16 kHz, bytes put in after cuts: the muted frame's sound after the silence, a frame late"},
	{180007, "ffmpeg's writer, mono, bytes cut inside frames at two places: what the count tells lost shared by the bytes, the song between a frame late"},
	{220084, "CBR, bytes cut inside frames at two places, then tags: likewise, the song between three frames early"},
	{90076, "free format 200 kbit/s at 44.1 kHz, bytes cut inside frames at six places: likewise, two frames early"},
	{110086, "ffmpeg's writer, bytes cut inside frames at two places, then zeros after the frames: likewise, seven frames early"},
	{130120, "ffmpeg's writer, bytes cut inside frames, then noise put in inside a frame: the count's frames shared by the bytes, the song between four frames early"},
	{170185, "free format with a pause, bytes put in, then a few bytes cut in the pause, taken for a span written twice: the frame the count misses put where the bytes lay, all between a frame late"},
	{70076, "MPEG audio in WAV at 22 kHz, whole frames cut at four places, the reservoir broken at one: the frames its fact chunk counts missing put there, judged unsaid as in a file that counts none"},
	{70199, "MPEG audio in WAV at 44 kHz, bytes cut from a frame, whole frames cut where nothing shows it: likewise at the first"},
	{140088, "MPEG audio in WAV at 32 kHz, zeros in a frame, whole frames cut where nothing shows it: the data chunk's end past the file's, told short, judged a loss unsaid"},
	{230030, "MPEG audio in WAV at 22 kHz, bytes cut, bytes written twice, then a large APEv2 tag with its footer only: the data chunk's size, not made smaller, reached into the tag, read as damage that lost the last frame"},
	{120039, "MPEG audio in WAV at 16 kHz, bytes cut across frame 1's header, noise put in two frames on, no frame between them giving sound: one spot told as two places"},
	{80140, "ABR, Xing without lame's tag, bytes cut from a frame, noise put in two frames on, no frame between them giving sound: likewise"},
	{130057, "free format, 13 spans written twice, three in a pause: the whole frames the count reads once put on the pause's first frames, a place of their own"},
	{160118, "CBR 32 -t, bytes cut across the last header: fewer bytes than a frame's after the last frame, ending in the encoder's stuffing, the end not told"},
	{130107, "VBR -t, a frame cut short, then bytes put in three frames on, and frames after the bytes put in silent for their data before them, sound between: three places, judged one"},
	{200119, "CBR -t at 22.05 kHz, its last frame (one of no data, after the sound) written twice: read as a frame of silence more, nothing said"},
	{240176, "ABR -t, noise in one frame's data: its decoder gave a granule silent, then what its delay held from before it; judged a move of the frames, unsaid"},
	{240199, "ABR -t, its first byte cut, the first frame longer than the next: read as damage before the frames, told, where a stream joined late there is read as its decoder reads it"},
	{140039, "VBR -V 5, a byte cut from a frame and bytes put in after the next one's header, the lost frame taking all its data: the reservoir seemed to go on, the count's frame not placed, the output short"},
	{200162, "VBR -V 5 at 16 kHz in a pause, zeros to its end from inside a frame's data: that frame and the one before given silent before the end, judged a place apart"},
	{80081, "CBR 32 kbit/s, read at 16 kHz without an info frame, noise put in, and a byte cut from the last frame, no tag after: read as a file cut there, untold, judged a place missed"},
	{260190, "CBR 128 kbit/s mono with a pause, one cut of 32 frames ending in the pause's last frames: taken for a copy, the count's frames not placed, the output short"},
	{250150, "CBR 32 -t at 16 kHz, 4 bytes cut from its start, a sync by chance in the first frame's data: read as a frame lost before the first run, told, where a stream joined late is read as its decoder reads it"},
	{250112, "VBR -V 5 at 16 kHz, zeros over lame's tag from the padding on: a padding of 0 taken as written, the output long by it, nothing said"},
	{250107, "free format, noise in the info frame's seek table, zeros after the frames: the fields not written again, read as a file without it, the encoder's delay left in"},
	{250130, "ffmpeg's writer, noise over the info frame's word, flags and count: not written again, read as a file without it, the encoder's delay left in"},
	{260077, "free format -t, 25 whole frames written twice from a pause into music: the seam in the pause, its headers and reservoir going on, the copy given twice, unsaid"},
	{260089, "CBR 320 mono, 16 bytes written twice inside a frame of a pause: taken for a copy a frame and 16 bytes long, though no frame was read twice; the frame lost, the output short and early"},
	{280101, "VBR -V 5 -t at 22.05 kHz, 97 bytes cut from its start, the first frame longer than the next ones: read as damage before the frames, told, where a stream joined late is read as its decoder reads it"},
	{120009, "ffmpeg's writer at 44.1 kHz, whole frames cut inside the first run where the reservoir goes on, then copies and a cut: the padding breaks there and tells each place's frames, the song 13 frames late no more"},
	{280021, "free format, noise over the info frame: read as a file without it, its end the encoder's padding, whose silence was judged untold damage"},
	{50042, "free format, whole frames cut at two places: the count never reaches the padding, whose silence ends the output, judged damage where none is"},
	{280197, "VBR mono, whole frames cut at three places: a frame a few after a cut, whose data began before it, silent and told, judged silence where no damage is"},
	{170113, "VBR -t with a pause, whole frames cut before it: the frame of the onset after the pause dropped, silent in its slot as an onset is, untold"},
	{110072, "CBR 128 at 32 kHz, bytes cut at two places, no padding to tell: the count's frames shared by a guess, a frame early between, unsaid; now said"},
	{100192, "ABR 160, bytes cut at two places, then an APEv2 tag: likewise, three frames early between"},
	{160096, "CBR 128 with CRC at 48 kHz, a cut from a header of 25 frames and another inside a frame, then junk: likewise, 25 frames early between"},
	{170184, "ABR 160 mono, Xing without lame's tag, bytes cut at six places: likewise, a frame late"},
	{180166, "VBR -V 0 mono, 30 s, bytes cut at four places: likewise"},
	{190062, "VBR -V 5 at 48 kHz, bytes cut at two places: likewise"},
	{190132, "VBR -V 0 mono, bytes cut at three places, then a large APEv2 tag with its footer only: likewise"},
	{210013, "ffmpeg's writer at 32 kHz, noise, zeros and cuts at ten places, a span written twice: likewise"},
	{210047, "CBR 128 at 48 kHz with a pause, 14 frames cut from a header and bytes cut inside a frame, then a Lyrics3 tag: likewise"},
	{210165, "CBR 320 at 32 kHz with a pause, bytes cut at two places: likewise"},
	{70059, "VBR -V 5 at 22.05 kHz, bytes cut at five places: likewise"},
	{80014, "CBR 320 mono at 48 kHz, bytes cut at six places: likewise"},
	{80040, "VBR -V 0 with a pause, bytes cut at four places: likewise"},
	{90109, "CBR 320 at 48 kHz with a pause, bytes cut at six places: likewise"},
	{90172, "VBR -V 5 at 48 kHz, Xing without lame's tag, bytes cut at three places: likewise"},
	{260030, "ffmpeg's writer mono at 32 kHz, bytes cut at two places: likewise"},
	{240124, "VBR -V 5 mono at 48 kHz, a cut, then noise put in: the count's frames shared by a guess between the two, said"},
	{90037, "VBR -V 5 mono at 48 kHz, Xing without lame's tag, noise put in, then a cut: likewise"},
	{110027, "VBR -V 5 at 8 kHz with a pause, Xing without lame's tag, noise over frames at four places: shared by a guess, said; the last place's silence in the pause, the music after it found at the shift before too"},
	{120122, "ABR 160 mono with a pause, Xing without lame's tag, noise over frames at three places: shared by a guess, said"},
	{140155, "VBR -V 5 at 22.05 kHz, Xing without lame's tag, a cut, bytes written twice, zeros and more: likewise"},
	{160181, "ABR 160 mono, noise over frames at four places: likewise"},
	{240140, "VBR -V 5 mono, 30 s with a pause, zeros over frames at eight places: likewise"},
	{250040, "VBR -V 0, Xing without lame's tag, noise at frames' headers and bytes written twice at five places: likewise"},
	{160175, "free format at 48 kHz, bytes cut at 16 places: likewise"},
	{160065, "CBR at 16 kHz, noise put in, then a cut of 12 frames that leaves a frame short: the count's frames given by bytes to where the noise lies, the frames between 12 frames late"},
	{110012, "CBR at 16 kHz, bytes written twice, a cut that leaves a frame short, 21 bytes written twice unseen: a frame of the cut's given to those bytes, the frames between early"},
	{270162, "CBR 32 kbit/s at 8 kHz, 9 bytes of noise put in, then a cut that leaves a frame short: a frame of the cut's given to the noise, the frames between late"},
	{270050, "VBR -V 5 -t with a pause, 7 bytes cut from a frame's start inside it: the rest of that frame counted for none, all after the pause a frame early"},
	{170003, "VBR -V 0 -t with a pause, zeros over a frame's header inside it: a pause frame's bytes counted for none, all after the pause a frame early"},
	{300013, "VBR -V 5 -t mono with a pause, its last frames written twice at a frame's start: those holding the music's data, taking none, read twice, all after 4 frames late"},
	{300098, "CBR with CRC, noise from the info frame's side information over its tag, its delay and padding whole: read as a frame of no tag, the song 1105 frames late and untrimmed, nothing said"},
	{340026, "free format with a pause, bytes put in near the start and whole frames cut from the pause into the music: the cut's frames placed at the bytes put in, the song before the cut late"},
	{290124, "MPEG audio in WAV at 48 kHz, noise put in at four places, one a byte into a frame's header: that frame's loss, the fact chunk's one, given to another place, the frames between a frame late"},
	{340108, "VBR -V 0 at 16 kHz, zeros over the info frame's flags' last byte and its count: read as a frame of no fields and no tag, the song untrimmed, nothing said"},
	{350128, "VBR -V 0 at 48 kHz, Xing without lame's tag, noise put in its seek table: its count not read, the song 529 frames late"},
	{340165, "free format -t at 44.1 kHz, its first two bytes cut, the first whole frame padded: the decoder's guess of the length from the frames alone fell short of libsndfile's from the whole file, the last frame's end lost"},
	{360081, "VBR -V 5 at 22.05 kHz, whole frames cut after the first and, without a trace, after the 37th: the count's frames put at the first place, the first place told at the output's start judged through the lateness they give"},
	{360023, "VBR -V 5 -t at 16 kHz, noise over the first frame from its second byte, a frame's length before the next: read as a stream joined late, the song a frame early, nothing said"},
	{360101, "FLAC, bytes put in the frame before the last and bytes cut from the last: the output ended before the damaged frame, the part of it ffmpeg decodes lost"},
	{360157, "free format, noise from inside its first audio frame to its end: no frame left to decode, yet 384 silent frames were read, untold"},
	{360197, "CBR with CRC at 8 kHz, noise put in inside the info frame: its decoder took the TOC's last bytes for a Layer I header of 44.1 kHz, and 384 silent frames were read, untold"},
	{340040, "CBR 128, noise over the info frame from its header's last byte past lame's tag, no checksum: not known for an info frame, the song 1105 frames late and untrimmed, nothing said"},
	{350003, "free format at 200 kbit/s, 10 bytes of noise over the end of the info frame's side information and its tag: likewise, the song late"},
	{460137, "VBR -V 5 at 48 kHz mono, Xing without lame's tag, 3 bytes put in among the bytes it gives: its count not read, the song 529 frames late"},
	{400024, "VBR -V 5, Xing without lame's tag, 7 bytes put in among the bytes it gives: likewise"},
	{380119, "free format at 200 kbit/s, zeros from the info frame's seek table over lame's tag: read as a frame of no tag, the song 576 frames late, nothing said"},
	{420190, "ffmpeg's writer at 22.05 kHz, a cut of the info frame from its first byte to inside lame's tag: its rest taken for bytes before the frames, the song 1105 frames late, nothing said"},
	{440133, "VBR -V 5 at 8 kHz, bytes cut in the soft half, then 1,000 zeros after the last frame: the count's frames given to the zeros, the song after the cut early, the end told unread"},
	{460076, "ABR 160 at 16 kHz, frames cut at a frame's start, then zeros after the last frame: likewise"},
	{340148, "VBR -V 5 at 16 kHz, noise put in, then frames cut, then zeros after the last frame: likewise, the song after the cut early"},
	{450136, "ffmpeg's writer at 48 kHz, five cuts, the last near the end, then zeros after the last frame: the zeros told a sixth place, the end unread"},
	{250163, "VBR -V 5 at 44.1 kHz mono, 11 bytes put in inside a frame whose encoder left bits unused, then 14 bytes cut in a pause, like a copy's seam: the frame the cut took placed at the bytes put in, the music between a frame late"},
	{430067, "VBR -V 5 at 16 kHz stereo, Xing without lame's tag, noise over a frame's header alone whose reservoir measured across it seemed to go on, zeros over two frames before: the frame lost placed with those, the music between 576 frames late"},
	{440020, "CBR 320, 8288 bytes written twice from inside a frame of a pause: the seam held for 974 bytes too, the copy's frames read as more song, all after 7 frames late"},
	{440105, "CBR 128 with CRC, bytes written twice and cut in the music, then 8483 written twice in a pause: likewise, the copy's 19 frames read as more song"},
	{460165, "CBR 128 with CRC at 16 kHz with a pause, bytes cut from a frame, then a byte cut in the pause, taken for a copy: the count's frame it lost given to the first cut, all between a frame late"},
	{70040, "CBR 128 at 48 kHz with a pause, bytes cut from a frame, noise over a header, then a byte cut in the pause: likewise"},
	{380054, "VBR -V 5 at 22.05 kHz mono, zeros from inside its first audio frame to its end: that frame alone, decoded to nothing, told shorter than its header says by all its frames"},
	{410120, "MPEG audio in WAV, 2 bytes cut from the first frame's side information and noise put in the second, past the data chunk's end: no two frames following one another in the chunk, the output ended after one frame at its end, the frames pushed past it left out untold"},
	{60116, "free format at 200 kbit/s, bytes put in at frame 400 and bytes cut from the last frame: the output ended short by that frame's samples, unsaid, the bytes left out taken to explain it"},
	{420103, "libsndfile's FLAC, 13 bytes cut inside a frame: its decoder gave the whole frame after it silent too, told so; the silence counted ran into a pause"},
	{370112, "VBR, whole frames cut out, the reservoir going on across the cut: the end of a pause after it decoded as the undamaged file's, judged as silence put in"},
	{290112, "CBR -t, noise over the first frame's header: the words count every sample the output holds silent, one of them between two stretches that match, uncounted"},
	{260187, "CBR 128 at 22.05 kHz, 1032 bytes cut in a pause, a byte put in later: the cut read as a copy reaching back to the pause's start, the count's frames given to the byte, the music between 24 frames early"},
	{100158, "VBR -V 5 at 44.1 kHz, zeros over a frame's header and where its data begin, bytes put in, a cut in the last frames that ran into the last one's header, zeros after: the frame under the zeros taken for none lost, and the end's frame given to it, the music a frame early, then late"},
	{130002, "VBR -V 0 -t at 16 kHz, frames cut from a pause's last frames, which held the data of music cut with them, into the music: the first frame after took its data from the pause's stuffing, given silent, untold"},
	{380007, "ffmpeg's writer at 22.05 kHz mono, noise in a frame's data, read whole: its decoder dropped the granule, then gave its sound in the next one's place, a granule late"},
	{720133, "free format with a pause, a byte cut in the first frame after it, the frame before muted with it: the pause's granule before that frame counted as the damage's silence"},
	{420080, "CBR 320 with a pause, zeros in a frame's data between other damage, read frame by frame: its decoder dropped the granule, then gave its sound in the next one's place, a granule late, into the pause"},
	{550001, "CBR 128, a frame's length of noise put in inside frame 2's side information: that frame dropped, the bytes after it read as one more frame lost, all after a frame late"},
	{490113, "VBR -V 0 -t at 32 kHz, noise over the first frame's header and where its data begin: read as a stream joined late, the song a frame early, the next frame's silence uncounted, nothing said"},
	{520062, "VBR -V 5 -t at 48 kHz with a pause, 2400 bytes written twice at a frame's start in it: frames alike the pause's, which nothing tells from the encoder's own, judged as the pause read longer"},
	{540106, "ffmpeg's writer -write_xing 0 at 48 kHz with a pause, 2304 bytes written twice at a frame's start in it: likewise"},
	{510092, "free format -t with a pause, 679 bytes written twice inside a frame of it: a frame alike the pause's and 79 bytes of its stuffing, likewise, the bytes told left out"},
	{510090, "ffmpeg's writer without an info frame, zeros to the end from 6 bytes into a frame: its decoder gave the filter bank's tail, then silence the output ends in, uncounted"},
	{530044, "free format at 200 kbit/s, 44.1 kHz mono, zeros inside the last frame, read whole: its decoder dropped the granule the output ends inside, uncounted"},
	{490033, "ffmpeg's writer at 32 kHz, 77 bytes of noise put in, then 6 bytes cut from a pause's first frame, like a copy's seam: the count's frame given to the noise, the music between a frame late"},
	{140142, "CBR 320, 8 bytes cut in a pause, like a copy's seam, then 918 bytes of noise put in and junk after the last frame: likewise, the music between a frame early"},
	{480061, "CBR 128 with CRC at 48 kHz mono, a byte cut in one frame and 71 in another: the decoder started anew gave a frame silent, then a zero first sample in the next, uncounted"},
	{520104, "MPEG audio in WAV, 6 bytes cut from inside its last frame: told shorter than its header says against the fact chunk's samples, not the frames its decoder gives whole, 1069 frames missing for 1152"},
	{490178, "CBR 320 -t mono with a pause, 5 bytes cut from a frame's stuffing: the frame dropped, told silent with the one before it and its 1040 bytes left out, though it lost nothing"},
	{490011, "CBR 128 at 48 kHz mono, whole frames cut at two places, the reservoir full of stuffing: the second cut's frame took its data from inside the stuffing, the cut untold, its frames given to the first"},
	{550135, "CBR 128 with CRC at 16 kHz, two frames cut whole without a trace, then 1000 zeros after the song: the zeros taken for where the two stood, the song's end told unread, the cut untold"},
	{640180, "CBR 128 -t, a byte cut and 793 bytes of noise put in inside the last frame but one, then 1000 zeros: the last frame, zeros after it, not found past the noise, the damage told as the end alone"},
	{640165, "CBR 320 -t, three frames cut whole before the last without a trace: its silence at the end, the encoder's, taken for the damage's"},
	{370141, "CBR 32 at 16 kHz, its frames too small for an info frame, 1008 bytes (seven frames) of noise put in inside frame 39: read as seven frames overwritten, which nothing in the file tells apart, yet held to the count of bytes put in"},
	{510101, "ABR 160 at 8 kHz, soft then loud, whole frames cut at frame 2 and at frame 49, the reservoir going on across the second: its frames counted at the first place, whose place the words tell, held against the frames after it, late by them"},
	{600059, "free format at 48 kHz, 7 bytes cut from a frame and noise put in the next, the reservoir going on across by chance: the frame under the noise taken for bytes put in, the count's frame lost at the end, the output a frame short"},
	{620026, "free format -t at 48 kHz, zeros over a frame's header, then 29 whole frames cut where the reservoir goes on across: judged left out unsaid, though nothing tells it"},
	{560125, "MPEG audio in WAV, 16 places netting 645 bytes cut, then junk: the junk the chunk's size takes in read as a last frame lost, the song's end silent"},
	{640095, "MPEG audio in WAV at 16 kHz, five frames' length cut from inside a frame's data past what it decodes, beside bytes put in: the cut leaves no trace, the fact chunk's count of its frames put at the place before, judged late"},
	{570103, "free format at 200 kbit/s with a pause, 16 zeros over the first audio frame's mode and side information: its decoder, measuring the frames anew at the mode unlike the info frame's, lost its place, half the song read with silences, said short"},
	{580089, "free format at 200 kbit/s, zeros from inside frame 423 to the end, then a Lyrics3 tag: the frames the count misses measured by a padded frame's length, one too many for the zeros, the end said short, untold as damage"},
	{560182, "ABR -t at 8 kHz mono, 19 bytes cut from its start, the first frame longer than every frame after it: read as damage before the frames, told, where a stream joined late is read as its decoder reads it"},
	{610028, "VBR -V 0 -t at 48 kHz, 84 bytes cut from its start, the first frame longer than every frame after it: likewise; read so, a false 44.1 kHz header in what was left of that frame gave 2 frames of noise, the song lost"},
	{570177, "free format -t with a pause, a cut that ends in it, another where the music comes back: the pause's zeros matched to the faint music before it at the earlier shift, the run lying in the pause judged as silence put in"},
	{640148, "CBR 32 mono with a pause, 13 frames cut up to it, another cut right after it: the silence after the first cut matched to the pause at no shift, judged as silence over music"},
	{710159, "CBR with CRC at 16 kHz, zeros from inside the info frame over the first audio frame's header: read untrimmed, the place told at the output's start, inside the encoder's delay the undamaged reading leaves out, judged before the damage"},
	{690183, "CBR 128 mono, zeros over frame 113's side information and data: that frame taken for the encoder's silence, the silence after its decoder's fading tail untold, the first place told too late"},
	{690131, "VBR -V 5, zeros over the side information of the last frame but one: the silence they leave, nothing said"},
	{710130, "ABR 160 at 48 kHz mono, a third of the song cut whole at a frame's start, then 5000 bytes of junk: the reservoir left unused at the cut, yet the frames the count misses put at the end under the junk, told silent there, the cut untold"},
	{710176, "ffmpeg's writer at 22.05 kHz mono, 14 places, among them 9081 zeros over 43 frames the reservoir went on across by chance: taken for bytes put in, their frames given to a cut before, the music between 71 frames late"},
	{720160, "CBR 128 -t mono, 5 bytes cut from the last frame but one, then junk: the last frame, lying inside the one cut, not found, both told as the end's bytes, the cut's place untold"},
	{650158, "CBR 128 at 16 kHz stereo, its last frame cut whole, then an APEv1 and an ID3v1 tag: judged a frame lost unsaid, though nothing tells it from whole frames cut mid-file the reservoir goes on across"},
	{680112, "free format -t, 163 bytes of noise put in before the first frame, then a large APE tag with its footer only: the frames shown told as long as the file, mpg123 gave up looking for a frame in the zeros past them, the read refused with an internal error"},
	{690161, "free format, 604 bytes of noise put in inside frame 3, 39 inside the one before the last, then junk: the last frame, no header after it, left to the tail, the count's frame it held given to the first place, the song a frame late and the second place untold"},
	{570027, "CBR 32 mono with a pause, 2679 bytes written twice from a frame of it to 67 bytes into another: the cut frame's start alike the copy's first, read as those 67 bytes written twice, the pause 25 frames longer"},
	{720157, "MPEG audio in WAV at 32 kHz mono, zeros over the first frame's side information on: taken for an info frame whose tag was lost, told damaged, where ffmpeg's WAV file holds none"},
	{700187, "MPEG audio in WAV at 44.1 kHz mono, 8 places, 2085 bytes written twice inside the pause: the fact chunk's surplus less the 4 frames lost elsewhere (3 dropped, 1 under zeros) taken for the copy, 6 frames of 10 read once, the song after it 4 frames late"},
	{720158, "CBR 128 -t with a pause, 4 whole frames of it written twice at frame starts, among them an unpadded one: a valid stream, only the padding's rhythm broken, played 4 frames long unsaid"},
	{670107, "CBR 32 mono with an info frame and a pause, six spans written twice, one of 8 whole frames of the pause's alternating sizes: that one read twice, the music after it 8 frames late"},
};

class KeptDamage : public RenderE2E, public ::testing::WithParamInterface<int> {};

constexpr int KEPT_SHARES = 3;

// Every other kept seed whose writer falls to this part: split finer than the draw, so that each
// test stays well inside its time on a loaded two-core machine.
TEST_P(KeptDamage, CasesAreReadAsTheirUndamagedFilesAndFfmpegSay)
{
	std::vector<uint64_t> seeds;
	int at = 0;
	for (const Kept& k : kept_arr) {
		Draw draw(k.seed);
		if (case_of(k.seed, draw).enc.row().part == GetParam() / KEPT_SHARES && at++ % KEPT_SHARES == GetParam() % KEPT_SHARES) {
			seeds.push_back(k.seed);
		}
	}
	report(seeds, judge_all(seeds, dir.string()));
}

INSTANTIATE_TEST_SUITE_P(Kept, KeptDamage, ::testing::Range(0, NBR_PARTS* KEPT_SHARES), [](const auto& info) {
	return std::string(part_name_arr[info.param / KEPT_SHARES]) + "Share" + std::to_string(info.param % KEPT_SHARES + 1);
});

// Spans written twice in MP3 files that count no frames (lame -t, ffmpeg -write_xing 0), drawn over
// the writers, rates, channels, the copy's length (from under a frame to many) and its place (a
// pause or music, at a frame's start or inside one); beside them as controls, the same copies where
// an info frame counts the frames, and the undamaged files. Each judged as the campaign judges.
class SpanWrittenTwice : public RenderE2E {};

TEST_F(SpanWrittenTwice, IsReadOnceOrAsTheLongerPauseNothingTellsItFrom)
{
	constexpr uint64_t FIRST = 7100000;
	constexpr int ROWS = 48;
	static const size_t writer_arr_mp3[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
	static const int64_t frames_arr[] = {0, 1, 2, 5, 12};
	std::vector<Made> made;
	for (int row = 0; row < ROWS; ++row) {
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::TWICE, writer_arr_mp3);
		Encoding& e = c.enc;
		e.seconds = 3;
		e.signal = Signal::PAUSE;
		// One row in six an info frame counts the frames; one in nine is left undamaged.
		e.info_flag = row % 6 == 5;
		const bool undamaged_flag = row % 9 == 4;
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		const size_t n = x.starts.size();
		// In the pause (its middle), from it into the music after it, or in the music before it; at a
		// frame's start or inside one.
		const int64_t place = d.below(10);
		const int64_t frames = frames_arr[d.below(5)];
		const size_t across = n * 3 / 5 - std::min<size_t>(size_t(frames), n / 10) + size_t(d.below(3));
		const size_t i = (place < 5) ? n / 2 - size_t(d.below(int64_t(n / 20) + 1)) : (place < 8) ? across
		                                                                                          : n / 5;
		const size_t frame_bytes = x.starts[i + 1] - x.starts[i];
		const size_t into = d.chance(0.5) ? 0 : size_t(d.between(1, int64_t(frame_bytes) - 1));
		const size_t rest = (frames == 0 || d.chance(0.5)) ? size_t(d.between(16, int64_t(frame_bytes) - 1)) : 0;
		std::vector<Spot> spots;
		if (!undamaged_flag) {
			spots.push_back(Spot{Harm::TWICE, 0.0, size_t(frames) * frame_bytes + rest, int64_t(x.starts[i] + into)});
		}
		made.push_back(make_with(c, spots, dir.string()));
	}
	// Rows the reading does not yet read right, each with what it still does.
	static const Open open_row_arr[] = {
		{24, "CBR 320 at 44.1 kHz, 6233 bytes written twice from a frame's start in the pause, whose frames differ in their padding: read as more pause, 5 frames late, unsaid"},
		{26, "VBR -V 5 at 16 kHz mono, 36 bytes written twice inside a frame of the pause: a frame more, silent, unsaid"},
		{43, "ABR at 22.05 kHz, 522 bytes written twice from the pause's last frame into the music: told silent, a frame late"},
		{44, "ABR at 22.05 kHz, 130 bytes written twice inside a frame of the pause: 5 frames late, silent, unsaid"},
	};
	expect_rows(judge_made(made, dir.string()), open_row_arr);
}

// Noise put in as long as whole frames (k of them from the frame it goes in, k from 1 to 6) in CBR
// files, drawn over the writers of one bit rate, rates, channels and where it goes (a frame's first
// byte, inside its header, side information or data; the first frames, the middle or the last);
// where no info frame counts the frames (lame -t, ffmpeg -write_xing 0, lame's frames too small for
// one), nothing tells them from as many frames overwritten, and a reading as either story passes.
// Controls: the same where an info frame counts the frames, and noise a few bytes longer or shorter
// than whole frames, each kept to the file's own length and places. Each judged as the campaign
// judges.
class NoisePutIn : public RenderE2E {};

TEST_F(NoisePutIn, AsLongAsWholeFramesOfACbrFileIsReadAsEitherStory)
{
	constexpr uint64_t FIRST = 7200000;
	constexpr int ROWS = 48;
	static const size_t writer_arr_cbr[] = {0, 1, 2, 6, 7, 8};
	std::vector<Made> made;
	for (int row = 0; row < ROWS; ++row) {
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::INSERT, writer_arr_cbr);
		Encoding& e = c.enc;
		e.seconds = d.chance(0.5) ? 1.5 : 3;
		e.signal = Signal::MUSIC;
		// One row in four an info frame counts the frames (where the writer writes one); one in six
		// puts in noise of no whole number of frames.
		e.info_flag = row % 4 == 3;
		const bool whole_flag = row % 6 != 1;
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		const size_t n = x.starts.size();
		const int64_t k = d.between(1, 6);
		const int64_t place = d.below(3);
		const size_t i = (place == 0) ? size_t(d.between(1, 3)) : (place == 1) ? n / 3 + size_t(d.below(int64_t(n / 3)))
		                                                                       : n - 2 - size_t(k);
		const size_t frame_bytes = x.starts[i + 1] - x.starts[i];
		const size_t into = d.chance(0.3) ? 0 : size_t(d.between(1, int64_t(frame_bytes) - 1));
		const size_t whole = x.starts[i + size_t(k)] - x.starts[i];
		const size_t len = whole_flag ? whole : d.chance(0.5) ? whole + size_t(d.between(3, 9))
		                                                      : whole - size_t(d.between(3, 9));
		made.push_back(make_with(c, {Spot{Harm::INSERT, 0.0, len, int64_t(x.starts[i] + into)}}, dir.string()));
	}
	const std::vector<Judged> judged = judge_made(made, dir.string());
	for (const Judged& j : judged) {
		const std::string seen = findings_lines(j);
		EXPECT_TRUE(j.findings.empty()) << j.words << seen;
	}
}

// Two places in MP3 files whose info frame counts the frames: damage the file shows in the first
// frames (a cut that breaks the reservoir, or noise over a header), then whole frames cut out
// further on where the reservoir goes on across the cut, which nothing shows. Drawn over the
// writers, rates, channels, the signal (music, or soft then loud), where the first damage lies and
// how long each is. The count puts the second cut's frames at the first place, the frames between
// late by them; the words' last place is then the first, before the song's first frames found in
// the output. Each judged as the campaign judges.
class TracelessCutAfterDamage : public RenderE2E {};

TEST_F(TracelessCutAfterDamage, IsCountedAtThePlaceBeforeIt)
{
	constexpr uint64_t FIRST = 7300000;
	constexpr int ROWS = 36;
	static const size_t writer_arr_mp3[] = {0, 1, 2, 3, 4, 5, 6, 8};
	std::vector<Made> made;
	for (int row = 0; row < ROWS; ++row) {
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::CUT, writer_arr_mp3);
		Encoding& e = c.enc;
		e.seconds = d.chance(0.5) ? 3 : 6;
		e.signal = d.chance(0.5) ? Signal::MUSIC : Signal::SOFT_THEN_LOUD;
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		if (!x.counted_flag) {
			continue;  // lame's frames too small for an info frame
		}
		const size_t n = x.starts.size();
		std::vector<Spot> spots;
		// The first: a cut the reservoir shows, or noise over a frame's header and on.
		const size_t i = size_t(d.between(1, 3));
		if (d.chance(0.5)) {
			spots.push_back(Spot{Harm::NOISE, 0.0, size_t(d.between(8, 200)), int64_t(x.starts[i])});
		} else {
			size_t j = i + size_t(d.between(1, 8));
			while (j < n / 2 && traceless_mp3_cut(x.bytes, x.starts[i], x.starts[j] - x.starts[i]) > 0) {
				++j;
			}
			spots.push_back(Spot{Harm::DELETE, 0.0, x.starts[j] - x.starts[i], int64_t(x.starts[i])});
		}
		// The second: whole frames where the reservoir goes on across their cut, from the middle on.
		const size_t k = size_t(d.between(1, 20));
		for (size_t from = n / 2 + size_t(d.below(int64_t(n / 4))); from + k + 2 < n; ++from) {
			if (traceless_mp3_cut(x.bytes, x.starts[from], x.starts[from + k] - x.starts[from]) > 0) {
				spots.push_back(Spot{Harm::DELETE, 0.0, x.starts[from + k] - x.starts[from], int64_t(x.starts[from])});
				break;
			}
		}
		if (spots.size() == 2) {
			made.push_back(make_with(c, spots, dir.string()));
		}
	}
	ASSERT_GE(made.size(), size_t(ROWS / 2));
	for (const Judged& j : judge_made(made, dir.string())) {
		const std::string seen = findings_lines(j);
		EXPECT_TRUE(j.findings.empty()) << j.words << seen;
	}
}

// Zeros over an MP3 file's last frames, whose info frame counts them: drawn over the writers (lame
// CBR, VBR, ABR; ffmpeg's), rates, channels, the frame they begin in (one of the last four), where
// in it (its header, side information or data) and their length (a few bytes to three frames), then
// nothing or a tag. Zeros over a frame's side information leave it coding nothing, which no
// encoder's silence looks like: the silence they leave is told where it lies.
// Controls: the undamaged files, and the same zeros in the middle of the file.
class ZerosOverLastFrames : public RenderE2E {};

TEST_F(ZerosOverLastFrames, TellTheSilenceTheyLeave)
{
	constexpr uint64_t FIRST = 7500000;
	constexpr int ROWS = 64;
	static const size_t writer_arr_counted[] = {0, 1, 2, 3, 4, 5, 8};
	static const Tail tail_arr[] = {Tail::NONE, Tail::NONE, Tail::ID3V1, Tail::APE2};
	std::vector<Made> made;
	for (int row = 0; row < ROWS; ++row) {
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::ZEROS, writer_arr_counted);
		Encoding& e = c.enc;
		e.seconds = d.chance(0.5) ? 1.5 : 3;
		e.signal = Signal::MUSIC;
		c.tail = tail_arr[d.below(4)];
		// One row in eight is left undamaged, one in eight has its zeros mid-file.
		const bool undamaged_flag = row % 8 == 3;
		const bool middle_flag = row % 8 == 6;
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		const size_t n = x.starts.size();
		const size_t i = middle_flag ? n / 2 : n - size_t(d.between(1, 4));
		const size_t frame_bytes = x.starts[i] - x.starts[i - 1];
		// In its header, its side information (one row in two), or its data.
		const int64_t part = d.below(4);
		const size_t into = size_t(part == 0 ? d.below(4) : part < 3 ? d.between(4, 8)
		                                                             : d.between(38, std::max<int64_t>(38, int64_t(frame_bytes) - 2)));
		// Inside the frame, or over the headers of up to three frames after it.
		const size_t len = size_t(d.chance(0.5) ? d.between(4, std::max<int64_t>(4, int64_t(frame_bytes - into) - 1)) : d.between(int64_t(frame_bytes), 3 * int64_t(frame_bytes)));
		const size_t at = x.starts[i] + into;
		std::vector<Spot> spots;
		if (!undamaged_flag) {
			spots.push_back(Spot{Harm::ZEROS, 0.0, std::min(len, x.bytes.size() - at), int64_t(at)});
		}
		made.push_back(make_with(c, spots, dir.string()));
	}
	const std::vector<Judged> judged = judge_made(made, dir.string());
	for (size_t k = 0; k < judged.size(); ++k) {
		EXPECT_TRUE(judged[k].findings.empty()) << "row " << k << ": " << judged[k].words << findings_lines(judged[k]);
	}
}

}  // namespace damage_campaign

namespace damage_campaign {

// Cuts that end in a pause or begin in one, in CBR and free-format MP3 files, drawn over the
// writers, rates, channels, whole frames or bytes, with a cut of music before or after them or
// none; each judged as the campaign judges. As controls, some rows' readings are made wrong: music
// right after a silent run written silent, which the silent count must still catch.
class CutAtPause : public RenderE2E {};

TEST_F(CutAtPause, SilenceIsThePausesAtTheShiftOfTheSoundBesideIt)
{
	constexpr uint64_t FIRST = 7200000;
	constexpr int ROWS = 40;
	static const size_t writer_arr_cbr[] = {0, 1, 2, 6, 7};
	std::vector<Made> made;
	std::vector<bool> into_flags;
	std::vector<bool> one_edge_flags;  // no damage at the pause's other edge
	for (int row = 0; row < ROWS; ++row) {
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::CUT, writer_arr_cbr, 5);
		Encoding& e = c.enc;
		e.seconds = d.chance(0.5) ? 3 : 6;
		e.signal = Signal::PAUSE;
		e.info_flag = d.chance(0.3);
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		const size_t n = x.starts.size();
		// From the music into the pause, or from the pause into the music; whole frames or bytes.
		const bool into_flag = d.chance(0.5);
		into_flags.push_back(into_flag);
		const size_t frames = size_t(d.between(2, int64_t(n / 8)));
		const size_t edge = into_flag ? n * 2 / 5 + size_t(d.below(4)) : n * 3 / 5 - size_t(d.below(4));
		const size_t first = into_flag ? edge - frames / 2 : edge - frames + frames / 3;
		const size_t frame_bytes = x.starts[first + 1] - x.starts[first];
		const bool whole_flag = d.chance(0.5);
		const size_t into = whole_flag ? 0 : size_t(d.between(1, int64_t(frame_bytes) - 1));
		const size_t len = x.starts[first + frames] - x.starts[first] + (whole_flag ? 0 : size_t(d.between(1, int64_t(frame_bytes) - 1)));
		// None, music cut before, or after; or bytes cut at the pause's other edge, where the music
		// stops or comes back.
		const int64_t other = d.below(5);
		one_edge_flags.push_back(other < 3);
		const size_t other_len = size_t(d.between(100, 3 * int64_t(frame_bytes)));
		const size_t other_edge = into_flag ? n * 3 / 5 - 1 + size_t(d.below(2)) : n * 2 / 5 - 1 - size_t(d.below(2));
		const Spot other_spot{Harm::DELETE, 0.0, other_len, int64_t(x.starts[other == 1 ? n / 8 : other == 2 ? n * 4 / 5
		                                                                                                     : other_edge]
		                                                            + size_t(d.below(int64_t(frame_bytes))))};
		const Spot spot{Harm::DELETE, 0.0, len, int64_t(x.starts[first] + into)};
		std::vector<Spot> spots = {spot};
		if (other > 0) {
			const bool before_flag = other == 1 || (other >= 3 && !into_flag);
			spots.insert(before_flag ? spots.begin() : spots.end(), other_spot);
		}
		made.push_back(make_with(c, spots, dir.string()));
	}
	// Rows the reading does not yet read right, each with what it still does.
	static const Open open_row_arr[] = {
		{31, "CBR 128 at 16 kHz with an info frame, whole frames cut from the pause into the music, bytes cut in the music before: the music after the cut lies late by the frames cut"},
	};
	expect_rows(judge_made(made, dir.string()), open_row_arr);
	// The controls: the music the output gives on the pause's side away from the
	// cut (after it where the cut ends in the pause, before it where the cut begins in it) made
	// silent, next to the output's longest silent run; in the rows without damage at that edge (where
	// there is, a silence there may be the pause's, frames left out after it).
	int controls = 0;
	for (size_t k = 0; k < made.size(); ++k) {
		if (!one_edge_flags[k]) {
			continue;
		}
		const Made again = make_with(made[k].c, made[k].spots, dir.string());
		Seen s(again);
		ASSERT_TRUE(read_damaged(s)) << again.words;
		const auto longest = std::max_element(s.silent.begin(), s.silent.end(), [](const auto& a, const auto& b) { return a.second - a.first < b.second - b.first; });
		if (longest == s.silent.end()) {
			continue;
		}
		const std::vector<float>& first = s.d.chn[0];
		int64_t at = into_flags[k] ? longest->second : longest->first - 1;
		while (at >= 0 && at < s.n && std::fabs(first[size_t(at)]) < 1e-3f) {
			at += into_flags[k] ? 1 : -1;
		}
		// More than the words count silent, so that the count cannot hold it.
		const int64_t len = s.t.silent + 2000;
		const int64_t from = into_flags[k] ? at : at - len;
		if (from < 0 || from + len > s.n) {
			continue;
		}
		for (std::vector<float>& ch : s.d.chn) {
			std::fill(ch.begin() + from, ch.begin() + from + len, 0.0f);
		}
		s.segs = Aligner(s.w.chn, s.x.index, s.tol).align(s.d.chn);
		s.silent = silent_runs(s.d.chn, s.segs);
		s.silent_len = 0;
		for (const auto& r : s.silent) {
			s.silent_len += r.second - r.first;
		}
		check_places(s);
		check_silence(s);
		++controls;
		EXPECT_FALSE(s.out.empty()) << "control of row " << k << ": " << again.words << ", music at " << from << " made silent, passes";
		fs::remove(again.file);
	}
	EXPECT_GE(controls, 8);
}

}  // namespace damage_campaign

namespace damage_campaign {

// Zeros or noise over a frame's data, where its decoder may drop a granule amid sound, in files read
// frame by frame past other damage (bytes cut, or noise over a frame's header, before or after
// them): drawn over the writers of frames of one length (free format too), rates, channels, the
// zeros' length and place in the frame, and their frame's place (in music, or right before or after
// a pause), with the other damage's kind and place. The granule decoded after those dropped gives
// their sound late, out of its place. Each judged as the campaign judges; the rows in shares, each
// a test well inside its time.
class GranuleDroppedPastDamage : public RenderE2E, public ::testing::WithParamInterface<int> {};

constexpr int GRANULE_SHARES = 3;

TEST_P(GranuleDroppedPastDamage, TheGranuleDecodedAfterItIsNotLate)
{
	constexpr uint64_t FIRST = 7400000;
	constexpr int ROWS = 96;
	static const size_t writer_arr_cbr[] = {0, 1, 2, 6, 7, 8};
	std::vector<Made> made;
	std::vector<size_t> rows;
	for (int row = GetParam(); row < ROWS; row += GRANULE_SHARES) {
		rows.push_back(size_t(row));
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::ZEROS, writer_arr_cbr);
		Encoding& e = c.enc;
		e.signal = d.chance(0.8) ? Signal::PAUSE : Signal::MUSIC;
		e.info_flag = d.chance(0.7);
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		const size_t n = x.starts.size();
		// In music; or in the last frames before a pause (where the late sound lies in it), or the
		// first after it.
		const int64_t where = (e.signal == Signal::PAUSE) ? d.weighted({1, 4, 1}) : 0;
		const size_t i = (where == 0) ? n / 4 + size_t(d.below(int64_t(n / 8))) : (where == 1) ? n * 2 / 5 - size_t(d.below(4))
		                                                                                       : n * 3 / 5 + size_t(d.below(2));
		const int64_t frame_bytes = int64_t(x.starts[i + 1] - x.starts[i]);
		const size_t len = size_t(d.between(8, std::min<int64_t>(64, frame_bytes / 3)));
		const Spot zeros{d.chance(0.5) ? Harm::ZEROS : Harm::NOISE, 0.0, len, int64_t(x.starts[i]) + d.between(frame_bytes / 4, frame_bytes - int64_t(len))};
		// The other damage, which makes the file read frame by frame: before or after the zeros.
		const bool before_flag = d.chance(0.5);
		const size_t j = before_flag ? n / 8 + size_t(d.below(3)) : n * 4 / 5 + size_t(d.below(3));
		const Spot other = d.chance(0.5) ? Spot{Harm::DELETE, 0.0, size_t(d.between(1, 2 * frame_bytes)), int64_t(x.starts[j]) + d.below(frame_bytes)}
		                                 : Spot{Harm::NOISE, 0.0, size_t(d.between(8, 100)), int64_t(x.starts[j])};
		made.push_back(make_with(c, before_flag ? std::vector<Spot>{other, zeros} : std::vector<Spot>{zeros, other}, dir.string()));
	}
	// Rows the reading does not yet read right, each with what it still does.
	static const Open open_row_arr[] = {
		{79, "free format at 44.1 kHz with a pause, zeros in the last frame before it: the granule decoded after the late one ends in 20 zeros where the undamaged file fades into the pause, untold"},
	};
	expect_rows(judge_made(made, dir.string()), open_row_arr, rows);
}

INSTANTIATE_TEST_SUITE_P(Shares, GranuleDroppedPastDamage, ::testing::Range(0, GRANULE_SHARES));

}  // namespace damage_campaign

namespace damage_campaign {

// A few bytes cut from a frame about where the music comes back after a pause, so that the frame
// before the cut is left silent with it, in the pause or at its end; drawn over the writers of
// frames of one length (free format too), rates, channels, with an info frame or not, the cut's
// length and place (the frames about the pause's end, bytes into the frame), with music cut
// before it or not. The pause's own silence before the damage's is not the damage's. Each judged
// as the campaign judges.
class CutAfterPause : public RenderE2E {};

TEST_F(CutAfterPause, ThePauseBeforeTheDamagesSilenceIsNotCounted)
{
	constexpr uint64_t FIRST = 7500000;
	constexpr int ROWS = 48;
	static const size_t writer_arr_cbr[] = {0, 1, 2, 6, 7, 8};
	std::vector<Made> made;
	for (int row = 0; row < ROWS; ++row) {
		Draw d(FIRST + uint64_t(row));
		Case c = table_case(d, FIRST + uint64_t(row), Kind::CUT, writer_arr_cbr);
		Encoding& e = c.enc;
		e.seconds = d.chance(0.5) ? 1.5 : 3;
		e.signal = Signal::PAUSE;
		e.info_flag = d.chance(0.7);
		const Encoded& x = encoded(e);
		ASSERT_TRUE(x.trouble.empty()) << e.words() << ": " << x.trouble;
		const size_t n = x.starts.size();
		const size_t i = n * 3 / 5 - 2 + size_t(d.below(5));
		const int64_t frame_bytes = int64_t(x.starts[i + 1] - x.starts[i]);
		std::vector<Spot> spots;
		if (d.chance(0.5)) {
			spots.push_back(Spot{Harm::DELETE, 0.0, size_t(d.between(50, 3 * frame_bytes)), int64_t(x.starts[n / 8]) + d.below(frame_bytes)});
		}
		spots.push_back(Spot{Harm::DELETE, 0.0, size_t(d.between(1, 16)), int64_t(x.starts[i]) + d.between(40, frame_bytes - 20)});
		made.push_back(make_with(c, spots, dir.string()));
	}
	for (const Judged& j : judge_made(made, dir.string())) {
		EXPECT_TRUE(j.findings.empty()) << j.words << findings_lines(j);
	}
}

}  // namespace damage_campaign
