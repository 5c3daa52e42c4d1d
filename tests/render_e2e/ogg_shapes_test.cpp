// Undamaged Ogg Vorbis and Opus files of every shape a user meets, drawn at random across named
// axes: the writer (oggenc, opusenc, ffmpeg, libsndfile), the rate and channels, the length (one
// packet, a fraction of a second, minutes), the pages (the writer's own, ffmpeg's page durations,
// or laid out anew: a packet across many pages, hundreds of packets on one), the comment's size
// (to a few MiB, as a cover picture makes it), the first granule position (0, later, or after
// pages left out by a recorder that joined late, numbered on or numbered anew), chains of up to 5
// streams (short ones, streams of headers only, a serial number used again) and a stream side by
// side with one of them (audio, or a video). Each is read as the renderer reads it and compared
// with libsndfile's decode of each of its streams alone, one after the other: the same samples,
// bit for bit, the same length, and no word but that streams side by side are not read. Sources
// are encoded once per program; the shapes are made by laying their packets out anew
// (support/OggBuild.h).
//
// CI draws 20 cases, and a few kept as they are; VORTIGAN_OGG_SHAPES=COUNT[,SEED] draws COUNT from
// SEED on instead (a case's seed is SEED plus its number: a failure names its seed, which
// VORTIGAN_OGG_SHAPES=1,SEED draws again alone).
//
// Also here: the files where libsndfile itself loses audio, read as opusdec and ffmpeg read them.
#include "Damage.h"
#include "RenderRun.h"
#include "support/DrawnSeeds.h"
#include "support/OggBuild.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace render_e2e;

namespace ogg_shapes {

enum class Writer { OGGENC,
	                OPUSENC,
	                FFMPEG_VORBIS,
	                FFMPEG_OPUS,
	                SNDFILE_VORBIS,
	                SNDFILE_OPUS };

const char* const WRITER_NAMES[] = {"oggenc", "opusenc", "ffmpeg Vorbis", "ffmpeg Opus", "libsndfile Vorbis", "libsndfile Opus"};

bool writes_opus(Writer w)
{
	return w == Writer::OPUSENC || w == Writer::FFMPEG_OPUS || w == Writer::SNDFILE_OPUS;
}

// The rates the encoders are given: Vorbis takes any; of Opus's writers, opusenc and ffmpeg resample
// what its codec does not take, libsndfile's takes only its codec's.
const int VORBIS_RATES[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
const int OPUS_RATES[] = {8000, 12000, 16000, 24000, 48000};
const int OPUS_INPUT_RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 44100, 48000};
const int SOURCE_MS[] = {60, 400, 1500};

struct Source {
	Writer writer = Writer::OGGENC;
	int rate = 44100;
	int channels = 2;
	int ms = 1500;
	int page_ms = 0;  // ffmpeg's -page_duration; 0: its own
	bool operator<(const Source& o) const { return std::tie(writer, rate, channels, ms, page_ms) < std::tie(o.writer, o.rate, o.channels, o.ms, o.page_ms); }
};

// The sources' files, each encoded once in this program.
std::map<Source, std::vector<uint8_t>>& made_sources()
{
	static std::map<Source, std::vector<uint8_t>> made;
	return made;
}

// Encodes the sources not yet made: ffmpeg's in one run of it, oggenc's in one of its, opusenc's
// one by one, libsndfile's here (a start of ffmpeg costs far more than its encoding of a second).
void encode(const std::vector<Source>& sources, const std::string& dir)
{
	std::map<Source, std::vector<uint8_t>>& made = made_sources();
	std::vector<std::pair<Source, std::string>> todo;
	std::string ffmpeg_in;
	std::string ffmpeg_out;
	std::string oggenc;
	int nbr_ffmpeg = 0;
	for (const Source& s : sources) {
		if (made.count(s) != 0 || std::any_of(todo.begin(), todo.end(), [&s](const auto& t) { return !(t.first < s) && !(s < t.first); })) {
			continue;
		}
		render::AudioData src = music(2, s.channels, s.rate);
		for (std::vector<float>& c : src._chn) {
			c.resize(size_t(int64_t(s.rate) * s.ms / 1000));
		}
		const std::string name = dir + "/source" + std::to_string(todo.size());
		const std::string out = name + (writes_opus(s.writer) ? ".opus" : ".ogg");
		todo.emplace_back(s, out);
		if (s.writer == Writer::SNDFILE_VORBIS || s.writer == Writer::SNDFILE_OPUS) {
			EXPECT_EQ(render::write_audio_file(src, SF_FORMAT_OGG | (writes_opus(s.writer) ? SF_FORMAT_OPUS : SF_FORMAT_VORBIS), out), "");
			continue;
		}
		EXPECT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, name + ".wav"), "");
		if (s.writer == Writer::OGGENC) {
			oggenc += " " + name + ".wav";  // written as NAME.ogg
		} else if (s.writer == Writer::OPUSENC) {
			const std::string command = "opusenc --quiet " + name + ".wav " + out;
			EXPECT_EQ(std::system(command.c_str()), 0) << command;
		} else {
			ffmpeg_in += " -i " + name + ".wav";
			ffmpeg_out += " -map " + std::to_string(nbr_ffmpeg++) + ":a -c:a " + (writes_opus(s.writer) ? "libopus" : "libvorbis")
			              + (s.page_ms > 0 ? " -page_duration " + std::to_string(s.page_ms * 1000) : std::string()) + " -f ogg " + out;
		}
	}
	for (const std::string& command : {oggenc.empty() ? std::string() : "oggenc -Q" + oggenc, nbr_ffmpeg == 0 ? std::string() : "ffmpeg -nostdin -v quiet -y" + ffmpeg_in + ffmpeg_out}) {
		EXPECT_TRUE(command.empty() || std::system(command.c_str()) == 0) << command.substr(0, 300);
	}
	for (size_t i = 0; i < todo.size(); ++i) {
		made[todo[i].first] = read_bytes(todo[i].second);
		const std::string name = dir + "/source" + std::to_string(i);
		std::remove((name + ".wav").c_str());
		std::remove(todo[i].second.c_str());
	}
}

const std::vector<uint8_t>& encoded(const Source& s, const std::string& dir)
{
	encode({s}, dir);
	return made_sources()[s];
}

using testsupport::Draw;

enum class Length { WHOLE,
	                ONE_PACKET,
	                SHORT,
	                MINUTES,
	                HEADERS_ONLY };
const char* const LENGTH_NAMES[] = {"whole", "one packet", "cut short", "minutes", "headers only"};
enum class Start { ZERO,
	               LATER,
	               DROPPED,
	               DROPPED_JUMP };
const char* const START_NAMES[] = {"at 0", "later", "pages left out, numbered anew", "pages left out, numbers jumping"};

// A stream of the chain, as drawn.
struct Link {
	Source source;
	bool writers_pages_flag = false;  // the file as written, but for its serial number
	Length length = Length::WHOLE;
	int64_t keep = 0;  // of the packets, for SHORT
	int64_t trim = 0;  // samples of the last packet trimmed
	int64_t minutes_samples = 0;
	oggbuild::Layout layout;
	size_t comment = 0;  // a comment of this size; 0: the writer's
	Start start = Start::ZERO;
	int64_t later = 0;
	size_t dropped = 0;
	bool same_serial_flag = false;  // the serial number of the stream before
};

struct Case {
	uint64_t seed = 0;
	std::vector<Link> links;
	int beside_link = -1;  // the stream a second one is side by side with, or -1
	bool video_flag = false;  // that one is a video
	Source beside;
	size_t read_block = 4096;
};

std::string describe(const Case& c)
{
	std::ostringstream d;
	d << (c.seed > 0 ? "seed " + std::to_string(c.seed) : std::string("a case kept")) << ", read " << c.read_block << " frames at a time:";
	for (size_t i = 0; i < c.links.size(); ++i) {
		const Link& l = c.links[i];
		d << "\n  stream " << i + 1 << ": " << WRITER_NAMES[int(l.source.writer)] << " " << l.source.channels << " ch " << l.source.rate << " Hz " << l.source.ms
		  << " ms";
		if (l.source.page_ms > 0) {
			d << ", -page_duration " << l.source.page_ms << " ms";
		}
		if (l.writers_pages_flag) {
			d << ", as written";
		} else {
			d << ", " << LENGTH_NAMES[int(l.length)];
			if (l.length == Length::SHORT) {
				d << " to " << l.keep << " packets less " << l.trim;
			}
			if (l.length == Length::MINUTES) {
				d << " (" << l.minutes_samples << ")";
			}
			d << ", pages of " << l.layout.most_segments << " segments / " << l.layout.page_samples << " samples";
			d << ", comment " << (l.comment > 0 ? std::to_string(l.comment) + " bytes" : std::string("the writer's"));
			d << ", starting " << START_NAMES[int(l.start)];
			if (l.start == Start::LATER) {
				d << " by " << l.later;
			} else if (l.start != Start::ZERO) {
				d << " (" << l.dropped << " packets, jump " << l.layout.jump << ")";
			}
			d << (l.layout.empty_end_flag ? ", an empty last page" : "");
		}
		d << (l.same_serial_flag ? ", the serial number before" : "");
		if (c.beside_link == int(i)) {
			d << "; beside it " << (c.video_flag ? std::string("a video") : std::string(WRITER_NAMES[int(c.beside.writer)]) + " " + std::to_string(c.beside.channels) + " ch " + std::to_string(c.beside.rate) + " Hz");
		}
	}
	return d.str();
}

Source draw_source(Draw& r, bool opus_flag, int rate, int channels)
{
	Source s;
	s.writer = opus_flag ? r.of({Writer::OPUSENC, Writer::FFMPEG_OPUS, Writer::SNDFILE_OPUS}) : r.of({Writer::OGGENC, Writer::FFMPEG_VORBIS, Writer::SNDFILE_VORBIS});
	s.rate = rate;
	s.channels = channels;
	s.ms = r.of(SOURCE_MS);
	if ((s.writer == Writer::FFMPEG_OPUS || s.writer == Writer::FFMPEG_VORBIS) && r.one_in(2)) {
		s.page_ms = r.of({20, 100, 400, 1000, 5000});
	}
	return s;
}

Link draw_link(Draw& r, const Source& source, bool later_flag)
{
	Link l;
	l.source = source;
	l.writers_pages_flag = r.one_in(4);
	if (l.writers_pages_flag) {
		return l;
	}
	const uint64_t length = r(later_flag ? 31 : 30);
	l.length = (length < 12) ? Length::WHOLE : (length < 16) ? Length::ONE_PACKET
	                                       : (length < 29)   ? Length::SHORT
	                                       : (length < 30)   ? Length::MINUTES
	                                                         : Length::HEADERS_ONLY;
	l.keep = 2 + int64_t(r(60));
	l.trim = r.one_in(2) ? int64_t(r(100)) : 0;
	l.minutes_samples = int64_t(60 + r(60)) * 48000;
	l.layout.most_segments = r.one_in(3) ? 1 + int(r(8)) : r.one_in(2) ? 255
	                                                                   : 1 + int(r(255));
	l.layout.page_samples = r.one_in(3) ? 0 : r.of({1, 960, 4096, 48000, 200000, 2000000});
	l.layout.empty_end_flag = r.one_in(2);
	const uint64_t comment = r(24);
	l.comment = (comment < 14) ? 0 : (comment < 22) ? size_t(1 + r(100000))
	                                                : size_t(1 + r(3 << 20));
	l.start = r.of({Start::ZERO, Start::ZERO, Start::LATER, Start::DROPPED, Start::DROPPED_JUMP});
	l.later = r.one_in(2) ? int64_t(1 + r(1000)) : int64_t(1 + r(1 << 30));
	l.dropped = 1 + r(30);
	l.layout.jump = (l.start == Start::DROPPED_JUMP) ? uint32_t(1 + r(100)) : 0;
	l.same_serial_flag = later_flag && r.one_in(8);
	return l;
}

Case draw_case(uint64_t seed)
{
	Draw r{seed * 0x9E3779B97F4A7C15ull + 1};
	Case c;
	c.seed = seed;
	const bool opus_flag = r.one_in(2);
	const int channels = 1 + int(r(2));
	const int input_rate = opus_flag ? r.of(OPUS_INPUT_RATES) : r.of(VORBIS_RATES);
	Source first = draw_source(r, opus_flag, input_rate, channels);
	if (first.writer == Writer::SNDFILE_OPUS) {
		first.rate = r.of(OPUS_RATES);
	}
	c.links.push_back(draw_link(r, first, false));
	// Chains of streams alike (libsndfile's rate and the channels): an Opus stream's rate is its
	// input's rounded up to one of its codec's; one of another codec follows only at those.
	const int rate = opus_flag ? *std::lower_bound(std::begin(OPUS_RATES), std::end(OPUS_RATES), first.rate) : first.rate;
	const bool opus_rate_flag = std::find(std::begin(OPUS_RATES), std::end(OPUS_RATES), rate) != std::end(OPUS_RATES);
	const size_t nbr = r.one_in(2) ? 1 : 2 + r(4);
	for (size_t i = 1; i < nbr; ++i) {
		c.links.push_back(draw_link(r, draw_source(r, opus_rate_flag && r.one_in(2), rate, channels), true));
	}
	if (r.one_in(4)) {
		c.beside_link = int(r(nbr));
		c.video_flag = r.one_in(3);
		const bool beside_opus_flag = r.one_in(2);
		c.beside = draw_source(r, beside_opus_flag, beside_opus_flag ? r.of(OPUS_RATES) : r.of(VORBIS_RATES), 1 + int(r(2)));
	}
	c.read_block = r.of({37, 1000, 4096, 16384, 100000});
	return c;
}

// The stream as the link has it, and how it is laid out.
oggbuild::Stream shaped(const Link& l, const oggbuild::Stream& written)
{
	oggbuild::Stream s = written;
	switch (l.length) {
	case Length::WHOLE: break;
	case Length::ONE_PACKET: oggbuild::keep_first(s, s.codec == oggbuild::Codec::VORBIS ? 2 : 1, 0); break;
	case Length::SHORT: oggbuild::keep_first(s, size_t(l.keep), l.trim); break;
	case Length::MINUTES: oggbuild::repeat_to(s, l.minutes_samples); break;
	case Length::HEADERS_ONLY:
		s.audio.clear();
		s.blocks.clear();
		break;
	}
	if (l.comment > 0 && s.headers.size() > 1) {
		s.headers[1] = oggbuild::comment_packet(s.codec, l.comment);
	}
	if ((l.start == Start::DROPPED || l.start == Start::DROPPED_JUMP) && s.audio.size() > l.dropped + 1) {
		oggbuild::drop_first(s, l.dropped);
	}
	if (l.start == Start::LATER && oggbuild::may_start_later(s)) {
		oggbuild::shift(s, l.later);
	}
	return s;
}

size_t audio_pages(const std::vector<oggbuild::Page>& pages)
{
	return size_t(std::count_if(pages.begin(), pages.end(), [](const oggbuild::Page& g) { return g.granule > 0; }));
}

// A video's stream, for one side by side: headers and frames, 25 of them a second.
oggbuild::Stream video(uint32_t serial, size_t frames)
{
	oggbuild::Stream v;
	v.codec = oggbuild::Codec::OTHER;
	v.serial = serial;
	v.rate = 25;
	for (int i = 0; i < 3; ++i) {
		std::vector<uint8_t> h = {uint8_t(0x80 + i), 't', 'h', 'e', 'o', 'r', 'a'};
		h.resize(42, uint8_t(i));
		v.headers.push_back(h);
	}
	for (size_t i = 0; i < frames; ++i) {
		v.audio.push_back(std::vector<uint8_t>(300 + (i * 37) % 500, uint8_t(i)));
		v.blocks.push_back(1);
	}
	v.end = int64_t(frames);
	return v;
}

struct Built {
	std::vector<uint8_t> file;
	std::vector<std::vector<uint8_t>> alone;  // each stream of the chain alone
	std::vector<bool> headers_only;
};

Built build(const Case& c, const std::string& dir)
{
	Built b;
	uint32_t serial = 0;
	for (size_t i = 0; i < c.links.size(); ++i) {
		const Link& l = c.links[i];
		const std::vector<uint8_t>& written = encoded(l.source, dir);
		const std::vector<oggbuild::Stream> taken = oggbuild::take_apart(written);
		if (taken.empty()) {
			return Built();
		}
		oggbuild::Stream s = taken[0];
		serial = l.same_serial_flag ? serial : uint32_t(0x1000 + i * 0x10001);
		s.serial = serial;
		std::vector<oggbuild::Page> pages;
		if (l.writers_pages_flag) {
			pages = oggbuild::read_pages(written, oggbuild::granule_rate(s));
			for (oggbuild::Page& g : pages) {
				g.serial = serial;
			}
		} else {
			s = shaped(l, s);
			pages = oggbuild::lay_out_readable(s, l.layout);
		}
		b.alone.push_back(oggbuild::bytes_of(pages));
		b.headers_only.push_back(!l.writers_pages_flag && l.length == Length::HEADERS_ONLY);
		if (c.beside_link == int(i)) {
			const double seconds = double(s.end) / oggbuild::granule_rate(s);
			const std::vector<oggbuild::Stream> beside = c.video_flag ? std::vector<oggbuild::Stream>() : oggbuild::take_apart(encoded(c.beside, dir));
			if (!c.video_flag && beside.empty()) {
				return Built();
			}
			oggbuild::Stream other = c.video_flag ? video(0x7000, size_t(seconds * 25) + 1) : beside[0];
			other.serial = 0x7000;
			const std::vector<uint8_t> side = oggbuild::bytes_of(oggbuild::interleave({pages, oggbuild::lay_out(other, oggbuild::Layout())}));
			b.file.insert(b.file.end(), side.begin(), side.end());
		} else {
			b.file.insert(b.file.end(), b.alone.back().begin(), b.alone.back().end());
		}
	}
	return b;
}

// What the reader reads, interleaved, in blocks of `block` frames; a read after the end too.
struct Read {
	std::string refused;
	int channels = 0;
	int64_t announced = 0;
	std::vector<float> samples;
	std::string err;
	int64_t after_end = 0;
	std::string words;
};

Read reader_read(const std::string& path, size_t block)
{
	Read r;
	render::AudioReader reader;
	r.refused = reader.open(path);
	if (!r.refused.empty()) {
		return r;
	}
	r.channels = reader.get_nbr_chn();
	r.announced = reader.get_nbr_frames();
	std::vector<std::vector<float>> buf(size_t(r.channels), std::vector<float>(block));
	std::vector<float*> ptr;
	for (auto& b : buf) {
		ptr.push_back(b.data());
	}
	for (int64_t n = 0; (n = reader.read(ptr.data(), int64_t(block), r.err)) > 0;) {
		for (int64_t i = 0; i < n; ++i) {
			for (const auto& b : buf) {
				r.samples.push_back(b[size_t(i)]);
			}
		}
	}
	r.after_end = reader.read(ptr.data(), int64_t(block), r.err);
	r.words = reader.get_read_warning();
	return r;
}

// Cases drawn besides CI's, of the shapes a mend made right that its draw may not hold: a comment
// past 1 MiB (a cover picture), an Opus stream past granule position 0 whose first audio page ends
// no packet (pages of one lacing value, its packets of more: its start is where the first that
// does ends), and one past its pre-skip whose last page holds less than its pre-skip (libsndfile
// ends it before that page starts).
std::vector<Case> kept_cases()
{
	const auto one = [](Source source, Length length, int64_t keep, int64_t trim, int most_segments, int64_t page_samples, size_t comment, int64_t later) {
		Case c;
		Link l;
		l.source = source;
		l.length = length;
		l.keep = keep;
		l.trim = trim;
		l.layout.most_segments = most_segments;
		l.layout.page_samples = page_samples;
		l.comment = comment;
		l.start = (later > 0) ? Start::LATER : Start::ZERO;
		l.later = later;
		c.links.push_back(l);
		return c;
	};
	return {
		one({Writer::OGGENC, 22050, 2, 400}, Length::WHOLE, 0, 0, 255, 0, size_t(1536) << 10, 0),
		one({Writer::OPUSENC, 48000, 2, 1500}, Length::SHORT, 30, 0, 1, 0, 0, 100000),
		one({Writer::OPUSENC, 24000, 2, 1500}, Length::SHORT, 20, 700, 255, 1, 0, 100000),
	};
}

// The cases drawn: CI's 20 from seed 1 and those kept, or the COUNT from SEED on that
// VORTIGAN_OGG_SHAPES=COUNT[,SEED] asks for.
std::vector<Case> cases_asked()
{
	bool asked_flag = false;
	std::vector<Case> cases;
	for (const uint64_t k : testsupport::drawn_seeds("VORTIGAN_OGG_SHAPES", 20, asked_flag)) {
		cases.push_back(draw_case(k));
	}
	if (!asked_flag) {
		const std::vector<Case> kept = kept_cases();
		cases.insert(cases.end(), kept.begin(), kept.end());
	}
	return cases;
}

// What is wrong with the reading of the case's file; empty when nothing is.
std::string check_case(const Case& c, const std::string& dir)
{
	const Built b = build(c, dir);
	if (b.file.empty()) {
		return "a source could not be encoded";
	}
	const std::string file = dir + "/shape.ogg";
	write_bytes(file, b.file);
	// libsndfile's decode of each stream alone, one after the other.
	std::vector<float> want;
	int channels = 0;
	int rate = 0;
	for (size_t i = 0; i < b.alone.size(); ++i) {
		if (b.headers_only[i]) {
			continue;  // no audio (libsndfile refuses an Opus stream of no page of audio)
		}
		write_bytes(dir + "/alone.ogg", b.alone[i]);
		const oggbuild::Decoded d = oggbuild::sndfile_decode(dir + "/alone.ogg");
		if (!d.refused.empty() || (!want.empty() && (d.channels != channels || d.rate != rate))) {
			return "stream " + std::to_string(i + 1) + " alone: libsndfile says \"" + d.refused + "\", " + std::to_string(d.channels) + " ch, " + std::to_string(d.rate)
			       + " Hz: the draw made a stream no writer would";
		}
		channels = d.channels;
		rate = d.rate;
		want.insert(want.end(), d.samples.begin(), d.samples.end());
	}
	const Read r = reader_read(file, c.read_block);
	// libsndfile takes the last page of the first stream's serial number for that stream's end:
	// where a later stream of that number ends before the first begins, it refuses the file, and so
	// does the reader, whose header libsndfile judges.
	const bool again_flag = std::any_of(c.links.begin(), c.links.end(), [](const Link& l) { return l.same_serial_flag; });
	const std::string whole_refused = (!r.refused.empty() && again_flag) ? oggbuild::sndfile_decode(file, 0).refused : std::string();
	if (!whole_refused.empty() && r.refused.find(whole_refused) != std::string::npos) {
		return std::string();
	}
	const std::string beside_words = "the audio file \"" + file + "\" holds other streams side by side with the audio read, which are not read";
	const size_t nbr_chn = size_t(std::max(1, channels));
	std::ostringstream wrong;
	if (!r.refused.empty()) {
		wrong << "refused: " << r.refused;
	} else if (r.channels != channels || r.announced * channels != int64_t(want.size()) || r.samples.size() != want.size()
	           || (!want.empty() && std::memcmp(r.samples.data(), want.data(), want.size() * sizeof(float)) != 0)) {
		wrong << "channels " << r.channels << " (libsndfile " << channels << "), frames announced " << r.announced << ", read " << r.samples.size() / nbr_chn
			  << ", libsndfile's " << want.size() / nbr_chn << ", the first unlike " << first_difference(r.samples, want) / nbr_chn;
	}
	if (!r.err.empty() || r.after_end != 0) {
		wrong << " error: \"" << r.err << "\", a read after the end gave " << r.after_end;
	}
	if (r.words != (c.beside_link >= 0 ? beside_words : std::string())) {
		wrong << " words: \"" << r.words << "\"";
	}
	return wrong.str();
}

TEST_F(RenderE2E, UndamagedOggFilesOfEveryShapeReadAsLibsndfileDecodesEachStream)
{
	const std::vector<Case> all = cases_asked();
	// Checked some dozens at a time, their sources encoded together first.
	const size_t batch = 40;
	for (size_t from = 0; from < all.size(); from += batch) {
		const std::vector<Case> cases(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(std::min(all.size(), from + batch)));
		std::vector<Source> sources;
		for (const Case& c : cases) {
			for (const Link& l : c.links) {
				sources.push_back(l.source);
			}
			if (c.beside_link >= 0 && !c.video_flag) {
				sources.push_back(c.beside);
			}
		}
		if (made_sources().size() > 400) {
			made_sources().clear();
		}
		encode(sources, dir.string());
		for (const Case& c : cases) {
			const std::string wrong = check_case(c, dir.string());
			EXPECT_EQ(wrong, "") << describe(c);
		}
	}
}


// Where libsndfile itself loses audio or hands out more than the stream holds, the reader reads
// as opusdec and ffmpeg read: a stream without its last page (a recording cut off: libsndfile
// leaves out the last packets' samples it has not counted), a Vorbis stream cut by ffmpeg's
// -ss ... -c copy (its first granule position below 0: libsndfile leaves out a packet), an Opus
// stream of one audio page after a jump in its page numbers (libsndfile hands out its pre-skip
// and the encoder's padding).
TEST_F(RenderE2E, WhereLibsndfileLosesAudioOggIsReadAsOpusdecAndFfmpegReadIt)
{
	const Source opus{Writer::OPUSENC, 48000, 2, 1500};
	const Source vorbis{Writer::OGGENC, 48000, 2, 1500};
	const Source short_opus{Writer::OPUSENC, 48000, 2, 400};
	encode({opus, vorbis, short_opus}, dir.string());
	const auto without_last = [this](const Source& s) {
		std::vector<oggbuild::Page> pages = oggbuild::read_pages(encoded(s, dir.string()), 48000);
		pages.back().flags &= uint8_t(~4);
		return oggbuild::bytes_of(pages);
	};
	write_bytes(p("whole.ogg"), encoded(vorbis, dir.string()));
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v quiet -y -ss 0.5 -i " + p("whole.ogg") + " -c copy " + p("cut.ogg")).c_str()), 0);
	oggbuild::Layout jump;
	jump.jump = 5;
	const std::vector<oggbuild::Page> one_page = oggbuild::lay_out(oggbuild::take_apart(encoded(short_opus, dir.string())).at(0), jump);
	struct Row {
		const char* what;
		std::vector<uint8_t> file;
		bool opus_flag;  // compared with opusdec's decode, else with ffmpeg's
	};
	const Row row_arr[] = {
		{"Opus without its last page", without_last(opus), true},
		{"Vorbis without its last page", without_last(vorbis), false},
		{"Vorbis cut by ffmpeg", read_bytes(p("cut.ogg")), false},
		{"Opus of one page after a jump in its page numbers", oggbuild::bytes_of(one_page), true},
	};
	for (const Row& row : row_arr) {
		SCOPED_TRACE(row.what);
		ASSERT_EQ(audio_pages(oggbuild::read_pages(row.file, 48000)) > 1, std::string(row.what).find("one page") == std::string::npos);
		write_bytes(p("lost.ogg"), row.file);
		const std::vector<uint8_t> raw = output_of(row.opus_flag ? "opusdec --quiet --float --rate 48000 " + p("lost.ogg") + " -"
		                                                         : "ffmpeg -nostdin -v quiet -i " + p("lost.ogg") + " -f f32le -");
		std::vector<float> theirs(raw.size() / sizeof(float));
		std::memcpy(theirs.data(), raw.data(), theirs.size() * sizeof(float));
		const Read r = reader_read(p("lost.ogg"), 4096);
		ASSERT_EQ(r.refused, "");
		EXPECT_EQ(r.words, "");
		EXPECT_EQ(r.announced * 2, int64_t(r.samples.size()));
		ASSERT_EQ(r.samples.size(), theirs.size());
		size_t unlike = 0;
		for (size_t i = 0; i < theirs.size(); ++i) {
			unlike += (std::fabs(r.samples[i] - theirs[i]) > 1e-4f) ? 1 : 0;
		}
		EXPECT_EQ(unlike, 0u);
	}
}

}  // namespace ogg_shapes
