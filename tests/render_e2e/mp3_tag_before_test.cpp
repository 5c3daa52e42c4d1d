// MP3 streams behind an ID3v2 tag of any size, from a few hundred bytes to several MiB (an embedded
// picture): libsndfile's header buffer does not grow to hold a large tag, and it says so in its
// account of the open, but looks for the frames after it all the same. A stream joined late (its
// first frame cut, its info frame with it) behind a large tag is read as behind a small one, every
// way it is fed, as long as ffmpeg's decode; a whole one as without the tag.
#include "Damage.h"
#include "RenderRun.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

struct TagWriter {
	const char* name;
	const char* command;  // SRC, OUT
};

// With and without an info frame.
const TagWriter tag_writer_arr[] = {
	{"lame CBR", "lame --quiet -b 128 SRC OUT"},
	{"lame VBR -V 0", "lame --quiet -V 0 SRC OUT"},
	{"lame ABR 96", "lame --quiet --abr 96 SRC OUT"},
	{"lame -t CBR", "lame --quiet -t -b 96 SRC OUT"},
	{"lame -t VBR -V 4", "lame --quiet -t -V 4 SRC OUT"},
	{"ffmpeg's libmp3lame", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -q:a 2 -f mp3 OUT"},
	{"ffmpeg's libmp3lame without Xing", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -b:a 64k -write_xing 0 -f mp3 OUT"},
};

const int RATES[] = {16000, 22050, 24000, 32000, 44100, 48000};

std::vector<uint8_t> syncsafe(size_t n)
{
	return {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)};
}

struct Tag {
	int version;  // 3 or 4
	size_t total;  // bytes, head, padding and footer included
	size_t padding;  // zeros after its one frame
	bool footer_flag;  // version 4 only: "3DI" and the head's size again, after the tag
	std::string what() const
	{
		return "ID3v2." + std::to_string(version) + " tag of " + std::to_string(total) + " bytes (" + std::to_string(padding) + " of padding" + (footer_flag ? ", a footer)" : ")");
	}
	// A head, one frame of bytes (an APIC's picture stands for itself), the padding, the footer.
	std::vector<uint8_t> bytes() const
	{
		const size_t footer = footer_flag ? 10 : 0;
		const size_t body = total - 10 - footer;
		const size_t frame_data = body - padding - 10;
		std::vector<uint8_t> t = {'I', 'D', '3', uint8_t(version), 0, uint8_t(footer_flag ? 0x10 : 0)};
		const std::vector<uint8_t> size = syncsafe(body);
		t.insert(t.end(), size.begin(), size.end());
		const std::vector<uint8_t> frame_size = (version == 4) ? syncsafe(frame_data)
		                                                       : std::vector<uint8_t>{uint8_t(frame_data >> 24), uint8_t(frame_data >> 16), uint8_t(frame_data >> 8), uint8_t(frame_data)};
		t.insert(t.end(), {'P', 'R', 'I', 'V'});
		t.insert(t.end(), frame_size.begin(), frame_size.end());
		t.insert(t.end(), {0, 0});
		for (size_t i = 0; i < frame_data; ++i) {
			t.push_back(uint8_t('a' + i % 26));
		}
		t.insert(t.end(), padding, 0);
		if (footer_flag) {
			t.insert(t.end(), {'3', 'D', 'I', uint8_t(version), 0, 0x10});
			t.insert(t.end(), size.begin(), size.end());
		}
		return t;
	}
};


std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::string with(std::string s, const std::string& from, const std::string& to)
{
	for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
		s.replace(at, from.size(), to);
	}
	return s;
}

class Mp3TagBefore : public RenderE2E, public ::testing::WithParamInterface<size_t> {};

// A writer each, so that each stays inside a test's time. Each draws two rates and channels, and
// for each five tags (sizes from 500 bytes to 4 MiB, spread by their logarithm) with cuts of 1 byte
// to two frames from the first audio frame's start, the first of them a control: the whole file.
TEST_P(Mp3TagBefore, ReadsAStreamJoinedLateAsBehindASmallTag)
{
	const TagWriter& writer = tag_writer_arr[GetParam()];
	std::mt19937_64 rng(40 + GetParam());
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	int large_cut = 0;
	for (int batch = 0; batch < 2; ++batch) {
		const int rate = RATES[pick(std::size(RATES))];
		const int channels = 1 + int(pick(2));
		const std::string src = p("src.wav");
		ASSERT_EQ(render::write_audio_file(music(1, channels, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, src), "");
		const std::string whole = p("whole.mp3");
		ASSERT_EQ(std::system(with(with(writer.command, "SRC", src), "OUT", whole).c_str()), 0);
		const std::vector<uint8_t> bytes = read_bytes(whole);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), size_t(3));
		const Reading untagged = read_all(whole);
		struct Row {
			Tag tag;
			size_t cut;  // from the first audio frame's start (its info frame cut too); 0: the whole file
			std::string file;
			std::string what;
		};
		std::vector<Row> rows;
		std::string inputs;
		std::string outputs;
		for (size_t i = 0; i < 5; ++i) {
			Row r{};
			r.tag.version = 3 + int(pick(2));
			r.tag.total = size_t(500.0 * std::pow(8192.0, std::uniform_real_distribution<double>(0, 1)(rng)));
			r.tag.padding = (pick(2) == 0) ? 0 : pick(r.tag.total / 2);
			r.tag.footer_flag = r.tag.version == 4 && pick(3) == 0;
			r.cut = (i == 0) ? 0 : 1 + pick(starts[2] - starts[0] - 1);
			r.file = p("t" + std::to_string(i) + ".mp3");
			const std::vector<uint8_t> kept(bytes.begin() + std::ptrdiff_t(r.cut == 0 ? 0 : starts[0] + r.cut), bytes.end());
			write_bytes(r.file, cat(r.tag.bytes(), kept));
			// A small tag of its kind, which libsndfile holds whole: the reading compared with.
			write_bytes(r.file + ".small.mp3", cat(Tag{r.tag.version, 2000, 0, r.tag.footer_flag}.bytes(), kept));
			r.what = std::string(writer.name) + ", " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + ", " + r.tag.what() + ": "
			         + (r.cut == 0 ? std::string("whole") : std::to_string(r.cut) + " bytes cut from the first audio frame's start");
			inputs += " -f mp3 -i " + r.file;
			outputs += " -map " + std::to_string(i) + ":a -f s16le " + r.file + ".pcm";
			rows.push_back(r);
		}
		// ffmpeg decodes them in one run (each input to its own output, as apart); one by one where
		// that run fails.
		if (std::system(("ffmpeg -nostdin -v quiet -y" + inputs + outputs).c_str()) != 0) {
			for (const Row& r : rows) {
				write_bytes(r.file + ".pcm", output_of("ffmpeg -nostdin -v quiet -f mp3 -i " + r.file + " -f s16le -"));
			}
		}
		for (const Row& r : rows) {
			SCOPED_TRACE(r.what);
			large_cut += (r.cut > 0 && r.tag.total > 200000) ? 1 : 0;
			const size_t theirs = read_bytes(r.file + ".pcm").size() / size_t(2 * channels);
			// By its name, the song as long as ffmpeg's decode (what the cut left of a frame silent,
			// where the words say so).
			const std::vector<FedReading> large = read_five_ways(r.file, dir.string());
			const Reading& by_name = large[0].reading;
			EXPECT_EQ(by_name.refused, "");
			EXPECT_EQ(by_name.rate, untagged.rate);  // lame may write a lower rate than it was given
			EXPECT_EQ(by_name.chn.size(), size_t(channels));
			EXPECT_EQ(by_name.chn.empty() ? 0 : by_name.left().size(), theirs);
			// Every way as the same stream behind a small tag of its kind, which libsndfile holds whole,
			// is fed that way; the whole file as without a tag.
			const std::vector<FedReading> small = (r.cut == 0) ? large : read_five_ways(r.file + ".small.mp3", dir.string());
			const auto named = [](const std::string& words, const std::string& shown) { return with(words, "\"" + shown + "\"", "F"); };
			for (size_t k = 0; k < large.size(); ++k) {
				SCOPED_TRACE(large[k].what);
				const Reading& d = large[k].reading;
				if (r.cut == 0) {
					EXPECT_EQ(d.refused, "");
					EXPECT_EQ(d.words, "");
					EXPECT_TRUE(d.chn == untagged.chn);
					continue;
				}
				const Reading& s = small[k].reading;
				EXPECT_EQ(named(d.refused, large[k].shown), named(s.refused, small[k].shown));
				EXPECT_EQ(named(d.words, large[k].shown), named(s.words, small[k].shown));
				EXPECT_EQ(d.rate, s.rate);
				EXPECT_TRUE(d.chn == s.chn);
			}
		}
	}
	// The draw holds cuts behind tags that libsndfile does not hold.
	EXPECT_GT(large_cut, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, Mp3TagBefore, ::testing::Range(size_t(0), std::size(tag_writer_arr)));


// Writers of every kind, with and without an info frame, and free format, each at two rates and
// channel counts, which together take in every rate and both counts.
struct CutWriter {
	TagWriter writer;
	int rate[2];
	int channels[2];
};
const CutWriter cut_writer_arr[] = {
	{{"lame CBR 128", "lame --quiet -b 128 SRC OUT"}, {44100, 16000}, {2, 1}},
	{{"lame VBR -V 0", "lame --quiet -V 0 SRC OUT"}, {44100, 48000}, {2, 1}},
	{{"lame VBR -V 2", "lame --quiet -V 2 SRC OUT"}, {22050, 24000}, {2, 1}},
	{{"lame VBR -V 5", "lame --quiet -V 5 SRC OUT"}, {32000, 48000}, {1, 2}},
	{{"lame ABR 96", "lame --quiet --abr 96 SRC OUT"}, {32000, 22050}, {2, 1}},
	{{"lame -t VBR -V 0", "lame --quiet -t -V 0 SRC OUT"}, {44100, 16000}, {2, 2}},
	{{"lame -t CBR 96", "lame --quiet -t -b 96 SRC OUT"}, {24000, 44100}, {2, 1}},
	{{"ffmpeg's libmp3lame", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -q:a 2 -f mp3 OUT"}, {48000, 22050}, {2, 1}},
	{{"ffmpeg's libmp3lame without Xing", "ffmpeg -nostdin -v error -y -i SRC -c:a libmp3lame -b:a 64k -write_xing 0 -f mp3 OUT"}, {16000, 32000}, {1, 2}},
	{{"lame free format 200", "lame --quiet --freeformat -b 200 SRC OUT"}, {44100, 48000}, {2, 1}},
};

class Mp3CutUnnamed : public RenderE2E, public ::testing::WithParamInterface<size_t> {};

// A writer each: each of its rates and channel counts with drawn cuts from the file's start, one
// inside its first frame (its info frame, where it has one), two inside the second (one behind a
// drawn ID3v2 tag). Fed without its name
// (standard input, pipes, a name of no ending) the file reads as by its name: its samples and its
// words, but for the name.
TEST_P(Mp3CutUnnamed, ReadsAsByItsName)
{
	const CutWriter& w = cut_writer_arr[GetParam()];
	std::mt19937_64 rng(90 + GetParam());
	const auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
	const auto named = [](const std::string& words, const std::string& shown) { return with(words, "\"" + shown + "\"", "F"); };
	for (size_t i = 0; i < 2; ++i) {
		const int rate = w.rate[i];
		const int channels = w.channels[i];
		const std::string src = p("src.wav");
		ASSERT_EQ(render::write_audio_file(music(1, channels, rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, src), "");
		const std::string whole = p("whole.mp3");
		ASSERT_EQ(std::system(with(with(w.writer.command, "SRC", src), "OUT", whole).c_str()), 0);
		const std::vector<uint8_t> bytes = read_bytes(whole);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), size_t(3));
		// Where the second frame begins (an info frame counted), and where the third does.
		const size_t second = (starts[0] > 0) ? starts[0] : starts[1];
		const size_t third = (starts[0] > 0) ? starts[1] : starts[2];
		const std::pair<bool, bool> row_arr[] = {{false, pick(2) == 0}, {true, false}, {true, true}};  // in the second frame; behind a tag
		for (const auto& [second_flag, tag_flag] : row_arr) {
			const size_t cut = second_flag ? second + pick(third - second) : 1 + pick(second - 1);
			const size_t tag = tag_flag ? 200 + pick(3000) : 0;
			const std::vector<uint8_t> kept(bytes.begin() + std::ptrdiff_t(cut), bytes.end());
			const std::string file = p("cut.mp3");
			write_bytes(file, tag_flag ? cat(Tag{3, tag, pick(tag / 2), false}.bytes(), kept) : kept);
			SCOPED_TRACE(std::string(w.writer.name) + ", " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + ", " + std::to_string(cut)
			             + " bytes cut from its start, " + (tag_flag ? "behind an ID3v2 tag of " + std::to_string(tag) + " bytes" : std::string("no tag")));
			const std::vector<FedReading> ways = read_five_ways(file, dir.string());
			const Reading& by_name = ways[0].reading;
			EXPECT_EQ(by_name.refused, "");
			EXPECT_EQ(by_name.chn.size(), size_t(channels));
			for (size_t k = 1; k < ways.size(); ++k) {
				SCOPED_TRACE(ways[k].what);
				const Reading& d = ways[k].reading;
				EXPECT_EQ(named(d.refused, ways[k].shown), named(by_name.refused, ways[0].shown));
				EXPECT_EQ(named(d.words, ways[k].shown), named(by_name.words, ways[0].shown));
				EXPECT_EQ(d.rate, by_name.rate);
				EXPECT_TRUE(d.chn == by_name.chn);
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Writers, Mp3CutUnnamed, ::testing::Range(size_t(0), std::size(cut_writer_arr)));

}  // namespace
