// Ogg Vorbis and Opus files as they are met: damaged in their first audio page, inside a page,
// across pages, in their last page or to their end; with bytes put in, cut out or written twice;
// and chained files (two streams joined end to end, as stream recorders and joined audiobooks
// leave them), whole or damaged. Each is read frame by frame against the undamaged file's decode:
// every frame its decoder can give in its place, once; silence no longer than what was lost; the
// words that say where, the same however the file is fed. Undamaged files of the writers in use
// decode sample for sample as libsndfile decodes them.
#include "Damage.h"
#include "RenderRun.h"
#include "support/CaseName.h"
#include "support/OggBuild.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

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

namespace damaged_ogg {

// How an Ogg file is written.
enum class Writer {
	OGGENC,  // oggenc's Vorbis
	OPUSENC,  // opusenc's Opus
	FFMPEG_VORBIS,  // ffmpeg's libvorbis
	FFMPEG_OPUS,  // ffmpeg's libopus
	SNDFILE_VORBIS,  // libsndfile's Vorbis
	SNDFILE_OPUS  // libsndfile's Opus
};

bool is_opus(Writer w)
{
	return w == Writer::OPUSENC || w == Writer::FFMPEG_OPUS || w == Writer::SNDFILE_OPUS;
}

// Writes `seconds` of music of `channels` at `rate` (the encoder's input) as `path`.
void write_ogg(Writer w, int seconds, int channels, int rate, const std::string& path, const std::string& wav)
{
	render::AudioData src = music(seconds, channels, rate);
	if (w == Writer::SNDFILE_VORBIS || w == Writer::SNDFILE_OPUS) {
		ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_OGG | (w == Writer::SNDFILE_OPUS ? SF_FORMAT_OPUS : SF_FORMAT_VORBIS), path), "");
		return;
	}
	ASSERT_EQ(render::write_audio_file(src, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
	const std::string command = (w == Writer::OGGENC)          ? "oggenc -Q -o " + path + " " + wav
	                            : (w == Writer::OPUSENC)       ? "opusenc --quiet " + wav + " " + path
	                            : (w == Writer::FFMPEG_VORBIS) ? "ffmpeg -nostdin -v quiet -y -i " + wav + " -c:a libvorbis -f ogg " + path
	                                                           : "ffmpeg -nostdin -v quiet -y -i " + wav + " -c:a libopus -f ogg " + path;
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The page checksum of an Ogg page, for a header changed in place.
void fix_page_crc(std::vector<uint8_t>& b, size_t at, size_t len)
{
	for (size_t i = 22; i < 26; ++i) {
		b[at + i] = 0;
	}
	uint32_t crc = 0;
	for (size_t i = 0; i < len; ++i) {
		crc ^= uint32_t(b[at + i]) << 24;
		for (int k = 0; k < 8; ++k) {
			crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
		}
	}
	for (size_t i = 0; i < 4; ++i) {
		b[at + 22 + i] = uint8_t(crc >> (8 * i));
	}
}

TEST_F(RenderE2E, UndamagedOggFilesDecodeSampleForSampleAsLibsndfileDecodesThem)
{
	struct Made {
		const char* what;
		Writer writer;
		int channels;
		int rate;
		int gain = 0;  // an Opus header's output gain, in 1/256 dB, written in afterwards
	};
	const Made made_arr[] = {
		{"oggenc stereo", Writer::OGGENC, 2, 44100},
		{"oggenc mono", Writer::OGGENC, 1, 44100},
		{"ffmpeg Vorbis", Writer::FFMPEG_VORBIS, 2, 44100},
		{"libsndfile Vorbis mono", Writer::SNDFILE_VORBIS, 1, 44100},
		{"libsndfile Vorbis at 48 kHz", Writer::SNDFILE_VORBIS, 2, 48000},
		{"opusenc stereo", Writer::OPUSENC, 2, 48000},
		{"opusenc from 44.1 kHz", Writer::OPUSENC, 2, 44100},
		{"opusenc mono at 16 kHz", Writer::OPUSENC, 1, 16000},
		{"opusenc at 8 kHz", Writer::OPUSENC, 2, 8000},
		{"opusenc at 12 kHz", Writer::OPUSENC, 1, 12000},
		{"opusenc at 24 kHz", Writer::OPUSENC, 2, 24000},
		{"opusenc with an output gain", Writer::OPUSENC, 2, 48000, -1000},
		{"ffmpeg Opus", Writer::FFMPEG_OPUS, 2, 48000},
		{"ffmpeg Opus mono at 16 kHz", Writer::FFMPEG_OPUS, 1, 16000},
		{"libsndfile Opus", Writer::SNDFILE_OPUS, 2, 48000},
		{"libsndfile Opus mono at 16 kHz", Writer::SNDFILE_OPUS, 1, 16000},
	};
	for (const Made& m : made_arr) {
		SCOPED_TRACE(m.what);
		const std::string file = p(is_opus(m.writer) ? "made.opus" : "made.ogg");
		write_ogg(m.writer, 3, m.channels, m.rate, file, p("src.wav"));
		if (m.gain != 0) {
			std::vector<uint8_t> b = read_bytes(file);
			ASSERT_EQ(std::memcmp(&b[28], "OpusHead", 8), 0);
			b[28 + 16] = uint8_t(uint16_t(m.gain));
			b[28 + 17] = uint8_t(uint16_t(m.gain) >> 8);
			fix_page_crc(b, 0, 27 + 1 + b[27]);
			write_bytes(file, b);
		}
		const oggbuild::Decoded d = oggbuild::sndfile_decode(file);
		EXPECT_EQ(d.refused, "");
		const std::vector<float>& want = d.samples;
		const int64_t announced = d.announced;
		const int channels = d.channels;
		ASSERT_GT(want.size(), size_t(channels) * size_t(m.rate));
		render::AudioReader reader;
		ASSERT_EQ(reader.open(file), "");
		EXPECT_EQ(reader.get_nbr_frames(), announced);
		const Reading r = read_all(file);
		EXPECT_EQ(r.words, "");
		ASSERT_EQ(r.chn.size(), size_t(channels));
		ASSERT_EQ(r.left().size() * size_t(channels), want.size());
		size_t differ = 0;
		for (size_t i = 0; i < r.left().size(); ++i) {
			for (size_t c = 0; c < size_t(channels); ++c) {
				differ += (std::memcmp(&r.chn[c][i], &want[i * size_t(channels) + c], sizeof(float)) != 0) ? 1 : 0;
			}
		}
		EXPECT_EQ(differ, 0u);
	}
}


// Where in the file the harm is done, by its pages (of the second stream, in a chained file).
enum class Where {
	FIRST,  // inside the first audio page
	ACROSS,  // across the boundary of two pages in the middle
	INSIDE,  // inside a page in the middle
	BETWEEN,  // at the boundary of two pages in the middle
	LAST  // inside the last page
};

// What the reader says.
enum class Said {
	NOTHING,
	SILENT,  // one place whose frames are silent
	BYTES,  // one place where bytes that are no page were left out, and nothing of the audio
	ENDS,  // the output ends at the damage
	OTHER  // a second stream of another rate and channels, where the output ends
};

// The streams of the file: one, two alike joined, or a second of 1 channel at half the rate.
enum class Chain {
	ONE,
	TWO,
	OTHER
};

struct Row {
	const char* what;
	bool opus_flag;
	Where where;
	Harm harm;
	size_t len;
	Said said;
	Chain chain = Chain::ONE;
	int channels = 2;
	int rate = 44100;  // the encoder's input (Opus: libsndfile's writer takes 8 to 48 kHz)
};

void PrintTo(const Row& r, std::ostream* os)
{
	*os << r.what;
}

const Row row_arr[] = {
	{"VorbisFirstPageOverwritten", false, Where::FIRST, Harm::NOISE, 200, Said::SILENT},
	{"OpusFirstPageOverwritten", true, Where::FIRST, Harm::NOISE, 200, Said::SILENT, Chain::ONE, 2, 48000},
	{"VorbisFirstPageZeroed", false, Where::FIRST, Harm::ZEROS, 3000, Said::SILENT},
	{"OpusFirstPageZeroed", true, Where::FIRST, Harm::ZEROS, 3000, Said::SILENT, Chain::ONE, 2, 48000},
	{"VorbisAcrossPages", false, Where::ACROSS, Harm::NOISE, 400, Said::SILENT},
	{"OpusAcrossPages", true, Where::ACROSS, Harm::NOISE, 400, Said::SILENT, Chain::ONE, 2, 48000},
	{"VorbisInsideAPage", false, Where::INSIDE, Harm::ZEROS, 300, Said::SILENT},
	{"OpusInsideAPage", true, Where::INSIDE, Harm::ZEROS, 300, Said::SILENT, Chain::ONE, 2, 48000},
	{"VorbisLastPage", false, Where::LAST, Harm::NOISE, 16, Said::ENDS},
	{"OpusLastPage", true, Where::LAST, Harm::NOISE, 16, Said::ENDS, Chain::ONE, 2, 48000},
	{"VorbisZeroedToItsEnd", false, Where::INSIDE, Harm::ZEROS_TO_END, 0, Said::ENDS},
	{"OpusZeroedToItsEnd", true, Where::INSIDE, Harm::ZEROS_TO_END, 0, Said::ENDS, Chain::ONE, 2, 48000},
	{"VorbisNoiseToItsEnd", false, Where::INSIDE, Harm::NOISE_TO_END, 0, Said::ENDS},
	{"OpusNoiseToItsEnd", true, Where::INSIDE, Harm::NOISE_TO_END, 0, Said::ENDS, Chain::ONE, 2, 48000},
	{"VorbisBytesPutInBetweenPages", false, Where::BETWEEN, Harm::INSERT, 500, Said::BYTES},
	{"OpusBytesPutInBetweenPages", true, Where::BETWEEN, Harm::INSERT, 500, Said::BYTES, Chain::ONE, 2, 48000},
	{"VorbisBytesPutInsideAPage", false, Where::INSIDE, Harm::INSERT, 500, Said::SILENT},
	{"OpusBytesPutInsideAPage", true, Where::INSIDE, Harm::INSERT, 500, Said::SILENT, Chain::ONE, 2, 48000},
	{"VorbisSpanCutOut", false, Where::ACROSS, Harm::DELETE, 6000, Said::SILENT},
	{"OpusSpanCutOut", true, Where::ACROSS, Harm::DELETE, 6000, Said::SILENT, Chain::ONE, 2, 48000},
	// Longer than an Opus decoder started anew takes to give the file's samples again.
	{"VorbisSpanWrittenTwice", false, Where::ACROSS, Harm::TWICE, 12000, Said::BYTES},
	{"OpusSpanWrittenTwice", true, Where::ACROSS, Harm::TWICE, 40000, Said::BYTES, Chain::ONE, 2, 48000},
	{"VorbisMonoAcrossPages", false, Where::ACROSS, Harm::NOISE, 400, Said::SILENT, Chain::ONE, 1},
	{"OpusMonoFrom16kHzInsideAPage", true, Where::INSIDE, Harm::NOISE, 100, Said::SILENT, Chain::ONE, 1, 16000},
	{"OpusFrom16kHzFirstPageZeroed", true, Where::FIRST, Harm::ZEROS, 1000, Said::SILENT, Chain::ONE, 2, 16000},
	{"VorbisChained", false, Where::INSIDE, Harm::NOISE, 0, Said::NOTHING, Chain::TWO},
	{"OpusChained", true, Where::INSIDE, Harm::NOISE, 0, Said::NOTHING, Chain::TWO, 2, 48000},
	{"VorbisChainedToAStreamOfAnotherRate", false, Where::INSIDE, Harm::NOISE, 0, Said::OTHER, Chain::OTHER},
	{"VorbisChainedDamagedInItsSecondStream", false, Where::INSIDE, Harm::NOISE, 300, Said::SILENT, Chain::TWO},
	{"OpusChainedDamagedInItsSecondStream", true, Where::ACROSS, Harm::NOISE, 300, Said::SILENT, Chain::TWO, 2, 48000},
};

// A page of an undamaged Ogg file: where it lies, its granule position, its stream's place.
struct OggPage {
	size_t pos;
	size_t len;
	int64_t granule;
	int stream;  // 0, or 1 for a chained file's second
	bool head_flag;  // a header page (granule position 0)
};

std::vector<OggPage> pages_of(const std::vector<uint8_t>& b)
{
	std::vector<OggPage> v;
	int stream = -1;
	for (size_t pos = 0; pos + 27 <= b.size();) {
		EXPECT_EQ(std::memcmp(&b[pos], "OggS", 4), 0) << pos;
		size_t len = 27 + b[pos + 26];
		for (size_t i = 0; i < b[pos + 26]; ++i) {
			len += b[pos + 27 + i];
		}
		int64_t granule = 0;
		for (int i = 7; i >= 0; --i) {
			granule = granule << 8 | b[pos + 6 + size_t(i)];
		}
		stream += (b[pos + 5] & 2) ? 1 : 0;
		v.push_back({pos, len, granule, stream, granule == 0});
		pos += len;
	}
	return v;
}

class DamagedOgg : public RenderE2E, public ::testing::WithParamInterface<Row> {};

TEST_P(DamagedOgg, KeepsEveryFrameItsDecoderGivesOnceInItsPlace)
{
	const Row& row = GetParam();
	const Writer writer = row.opus_flag ? Writer::SNDFILE_OPUS : Writer::SNDFILE_VORBIS;
	const char* const ending = row.opus_flag ? ".opus" : ".ogg";
	// The streams, each read alone: the undamaged file's decode is theirs one after the other.
	const std::string a = p(std::string("a") + ending);
	// libsndfile's Vorbis pages hold some 1.3 s (2.6 s mono), its Opus pages 1 s (2 s mono at 16 kHz):
	// five pages or more in the damaged stream where the harm is in the middle, three elsewhere; 2 s
	// in a chained file's other stream.
	const bool middle_flag = row.len > 0 && (row.where == Where::ACROSS || row.where == Where::INSIDE || row.where == Where::BETWEEN);
	const int seconds = (middle_flag ? (row.opus_flag ? 4 : 8) : (row.opus_flag ? 3 : 4)) * (row.channels == 1 ? 2 : 1);
	write_ogg(writer, (row.chain == Chain::TWO && row.len > 0) || row.chain == Chain::OTHER ? 2 : seconds, row.channels, row.rate, a, "");
	std::vector<uint8_t> whole = read_bytes(a);
	Reading want = read_all(a);
	ASSERT_EQ(want.words, "");
	const int64_t first_len = int64_t(want.left().size());
	if (row.chain != Chain::ONE) {
		const std::string b = p(std::string("b") + ending);
		write_ogg(writer, row.len > 0 ? seconds : 2, row.chain == Chain::OTHER ? 1 : row.channels, row.chain == Chain::OTHER ? row.rate / 2 : row.rate, b, "");
		const std::vector<uint8_t> more = read_bytes(b);
		whole.insert(whole.end(), more.begin(), more.end());
		if (row.chain == Chain::TWO) {
			const Reading second = read_all(b);
			for (size_t c = 0; c < want.chn.size(); ++c) {
				want.chn[c].insert(want.chn[c].end(), second.chn[c].begin(), second.chn[c].end());
			}
		}
	}
	const std::string whole_path = p(std::string("whole") + ending);
	write_bytes(whole_path, whole);
	// The output frame at the end of each page, as its granule position places it.
	const std::vector<OggPage> pages = pages_of(whole);
	const int64_t factor = row.opus_flag ? 48000 / row.rate : 1;
	const int64_t preskip = row.opus_flag ? int64_t(whole[28 + 10] | whole[28 + 11] << 8) : 0;
	const auto end_of = [&](const OggPage& g) { return (g.stream == 1 ? first_len : 0) + (g.head_flag ? 0 : (g.granule - preskip) / factor); };
	const int stream = (row.chain == Chain::TWO) ? 1 : 0;
	std::vector<size_t> audio;  // the damaged stream's audio pages
	for (size_t i = 0; i < pages.size(); ++i) {
		if (pages[i].stream == stream && !pages[i].head_flag) {
			audio.push_back(i);
		}
	}
	// A page in the middle, the next, and two more after them before the last.
	ASSERT_GE(audio.size(), size_t(middle_flag ? 5 : 2));
	const OggPage& mid = pages[audio[std::max<size_t>(1, audio.size() / 2) - 1]];
	const OggPage& next = pages[audio[audio.size() / 2]];
	const OggPage& first = pages[audio.front()];
	const OggPage& last = pages[audio.back()];
	const size_t pos = (row.where == Where::FIRST)     ? first.pos + first.len / 2 - row.len / 2
	                   : (row.where == Where::ACROSS)  ? next.pos - row.len / 2
	                   : (row.where == Where::INSIDE)  ? mid.pos + mid.len / 2 - row.len / 2
	                   : (row.where == Where::BETWEEN) ? next.pos
	                                                   : last.pos + last.len / 2;
	const bool to_end_flag = row.harm == Harm::ZEROS_TO_END || row.harm == Harm::NOISE_TO_END;
	const size_t span_end = to_end_flag ? whole.size() : pos + ((row.harm == Harm::INSERT) ? 0 : row.len);
	const std::string damaged = p(std::string("damaged") + ending);
	write_bytes(damaged, (row.len > 0 || to_end_flag) ? harmed(whole, {{row.harm, 0, row.len, int64_t(pos)}}) : whole);
	// The frames that may differ: those of the pages the harm touches in the undamaged file, and a
	// packet either side.
	int64_t lo = -1;
	int64_t hi = -1;
	size_t before = 0;  // the last whole page before the harm
	for (size_t i = 0; i < pages.size(); ++i) {
		const OggPage& g = pages[i];
		const bool touched_flag = (row.harm == Harm::INSERT) ? (g.pos < pos && pos < g.pos + g.len) : (g.pos < span_end && pos < g.pos + g.len);
		if (touched_flag && lo < 0) {
			lo = (i > 0 && pages[i - 1].stream == g.stream) ? end_of(pages[i - 1]) : (g.stream == 1 ? first_len : 0);
			before = i - 1;
		}
		if (touched_flag) {
			hi = end_of(g);
		}
	}
	const int64_t packet = row.opus_flag ? row.rate / 50 : 2048;
	// An Opus decoder fed on past lost packets settles within a second after them (see unsettled).
	const int64_t settling = row.opus_flag ? row.rate : 0;
	const Reading d = read_all(damaged);
	// The words, of their kind, with their numbers.
	const std::string file = "the audio file \"" + quoted_for_regex(damaged) + "\" ";
	std::string words;
	switch (row.said) {
	case Said::NOTHING:
		break;
	case Said::SILENT:
		words = R"(is damaged: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output)";
		break;
	case Said::BYTES:
		words = R"(is damaged after (\d+) frames: its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)";
		break;
	case Said::ENDS:
		words = R"(is damaged after (\d+) frames: no frame that can be decoded follows in its last (\d+) bytes, and the output ends there)";
		break;
	case Said::OTHER:
		words = R"(holds another stream from frame (\d+) on, of 1 channel at 22050 Hz where the audio before it has 2 channels at 44100 Hz: the output ends there)";
		break;
	}
	std::smatch m;
	const std::string said = timeless(d.words, d.rate);
	ASSERT_TRUE(words.empty() ? d.words.empty() : std::regex_match(said, m, std::regex(file + words))) << d.words;
	const int64_t out_len = int64_t(d.left().size());
	const int64_t whole_len = int64_t(want.left().size());
	// Where the output ends: where the undamaged file's does, or where the words say.
	int64_t end = whole_len;
	switch (row.said) {
	case Said::ENDS:
		end = std::stoll(m[1].str());
		EXPECT_EQ(end, end_of(pages[before])) << "the end of the last whole page before the harm";
		EXPECT_EQ(std::stoll(m[2].str()), int64_t(whole.size() - pages[before].pos - pages[before].len)) << "the bytes after it";
		break;
	case Said::OTHER:
		end = std::stoll(m[1].str());
		EXPECT_EQ(end, first_len);
		break;
	case Said::BYTES:
		if (row.harm == Harm::INSERT) {
			EXPECT_EQ(std::stoll(m[1].str()), end_of(mid));
			EXPECT_EQ(std::stoll(m[2].str()), int64_t(row.len));
		} else {
			EXPECT_GE(std::stoll(m[1].str()), lo - packet);
			EXPECT_LE(std::stoll(m[1].str()), hi + packet);
			EXPECT_GT(std::stoll(m[2].str()), 0);
			EXPECT_LE(std::stoll(m[2].str()), int64_t(row.len));
		}
		break;
	default:
		break;
	}
	ASSERT_EQ(out_len, end);
	ASSERT_EQ(d.chn.size(), want.chn.size());
	// Frame by frame: each as the undamaged file's, but those silent where the words say, which
	// lie where the harm touched.
	int64_t silent_at = 0;
	int64_t silent = 0;
	if (row.said == Said::SILENT) {
		silent = std::stoll(m[1].str());
		silent_at = std::stoll(m[2].str());
		EXPECT_GT(silent, 0);
		EXPECT_GE(silent_at, lo - packet);
		EXPECT_LE(silent_at + silent, hi + packet);
	}
	// The first 80 ms after the silence are its decoder's to settle in, as after a seek.
	const int64_t settled_at = silent_at + silent + ((silent > 0) ? settling : 0);
	EXPECT_EQ(unsettled(d, want, std::min(settled_at, silent_at + silent + 4 * packet), settled_at, packet), 0)
		<< "frames after the silence where its decoder does not come back to the undamaged file's samples";
	int64_t differ = 0;
	int64_t outside = 0;
	for (int64_t i = 0; i < out_len; ++i) {
		if (silent > 0 && i >= silent_at + silent && i < settled_at) {
			continue;
		}
		bool same_flag = true;
		bool zero_flag = true;
		for (size_t c = 0; c < d.chn.size(); ++c) {
			same_flag = same_flag && std::memcmp(&d.chn[c][size_t(i)], &want.chn[c][size_t(i)], sizeof(float)) == 0;
			zero_flag = zero_flag && d.chn[c][size_t(i)] == 0.0f;
		}
		const bool in_silence_flag = i >= silent_at && i < silent_at + silent;
		differ += same_flag ? 0 : 1;
		outside += (!same_flag && !(in_silence_flag && zero_flag)) || (in_silence_flag && !zero_flag) ? 1 : 0;
	}
	EXPECT_EQ(outside, 0) << "frames unlike the undamaged file's outside the silence told, or not silent in it";
	EXPECT_LE(differ, silent);
	if (row.said == Said::SILENT) {
		// No longer than ffmpeg cannot decode there (it leaves it out), within a page.
		const int64_t theirs = (int64_t(ffmpeg_left(whole_path).size()) - int64_t(ffmpeg_left(damaged).size())) / (row.opus_flag ? 48000 / row.rate : 1);
		int64_t longest = 0;
		for (size_t i = 1; i < pages.size(); ++i) {
			longest = std::max(longest, pages[i].head_flag || pages[i - 1].stream != pages[i].stream ? 0 : end_of(pages[i]) - end_of(pages[i - 1]));
		}
		EXPECT_LE(silent, std::max<int64_t>(0, theirs) + longest + packet) << "ffmpeg leaves out " << theirs;
	}
	// Fed every way, the same words (but for the name) and the same samples.
	for (const FedReading& f : read_five_ways(damaged, dir.string())) {
		SCOPED_TRACE(f.what);
		EXPECT_EQ(f.reading.refused + f.reading.error, "");
		const std::string shown = "the audio file \"" + f.shown + "\"";
		EXPECT_EQ(f.reading.words, d.words.empty() ? std::string() : shown + d.words.substr(d.words.find("\" ") + 1));
		EXPECT_TRUE(f.reading.chn == d.chn) << "the samples";
	}
	// Rendered, the same words, the output as long, and a summary that never reads as a whole
	// render's where the output ends early. Bypassed, as the reading is what is looked at.
	const Result told = run({damaged, p("told.wav"), "-p", "3", "--set", "Bypass=On"});
	EXPECT_EQ(told.code, 0) << told.out;
	const std::string warned = d.words.empty() ? std::string() : "vortigan-render: warning: " + std::regex_replace(d.words, std::regex("\n"), "\nvortigan-render: warning: ") + "\n";
	EXPECT_EQ(told.out.substr(0, warned.size()), warned) << told.out;
	render::AudioData out;
	EXPECT_EQ(render::read_audio_file(out, p("told.wav")), "");
	EXPECT_EQ(out.get_nbr_frames(), out_len);
	if (row.said == Said::ENDS || row.said == Said::OTHER) {
		EXPECT_NE(told.out.find("\nPartly rendered: "), std::string::npos) << told.out;
	}
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedOgg, ::testing::ValuesIn(row_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

}  // namespace damaged_ogg

namespace damaged_ogg {

// A chain of three streams whose second is lost whole (its identification page damaged), or whose
// headers are (its comment and setup page, or its tags page, damaged), or which holds headers
// only: every stream after it is read in its place, and a lost one's time, which its granule
// positions give, is kept silent and told.
TEST_F(RenderE2E, ChainedOggReadsEveryStreamAfterOneLostOrOfHeadersOnly)
{
	enum class Second {
		ID_DAMAGED,  // its first page, the identification header's
		HEADERS_DAMAGED,  // its second page, the comment's (and Vorbis's setup)
		HEADERS_ONLY  // undamaged, of headers only
	};
	struct Row {
		const char* what;
		bool opus_flag;
		Second second;
	};
	const Row row_arr[] = {
		{"Vorbis, the second's identification page damaged", false, Second::ID_DAMAGED},
		{"Vorbis, the second's setup page damaged", false, Second::HEADERS_DAMAGED},
		{"Vorbis, the second of headers only", false, Second::HEADERS_ONLY},
		{"Opus, the second's identification page damaged", true, Second::ID_DAMAGED},
		{"Opus, the second's tags page damaged", true, Second::HEADERS_DAMAGED},
		{"Opus, the second of headers only", true, Second::HEADERS_ONLY},
	};
	for (const Row& row : row_arr) {
		SCOPED_TRACE(row.what);
		const Writer writer = row.opus_flag ? Writer::SNDFILE_OPUS : Writer::SNDFILE_VORBIS;
		const int rate = row.opus_flag ? 48000 : 44100;
		std::vector<Reading> alone;
		std::vector<uint8_t> whole;
		for (int i = 0; i < 3; ++i) {
			const std::string one = p("one" + std::to_string(i) + ".ogg");
			write_ogg(writer, i + 1, 2, rate, one, "");
			std::vector<uint8_t> b = read_bytes(one);
			alone.push_back(read_all(one));
			// Serial numbers of their own; the second of headers only, or damaged in its first pages.
			std::vector<OggPage> pages = pages_of(b);
			for (const OggPage& g : pages) {
				b[g.pos + 14] = uint8_t(b[g.pos + 14] + i);
				fix_page_crc(b, g.pos, g.len);
			}
			if (i == 1 && row.second == Second::HEADERS_ONLY) {
				const OggPage& last = pages[1];
				b.resize(last.pos + last.len);
				b[last.pos + 5] |= 4;
				fix_page_crc(b, last.pos, last.len);
				alone.back() = Reading();
				alone.back().chn.assign(2, std::vector<float>());
			} else if (i == 1) {
				const OggPage& g = pages[row.second == Second::ID_DAMAGED ? 0 : 1];
				std::fill(b.begin() + std::ptrdiff_t(g.pos + 28), b.begin() + std::ptrdiff_t(g.pos + 36), uint8_t(0x5A));
			}
			whole.insert(whole.end(), b.begin(), b.end());
		}
		write_bytes(p("chain.ogg"), whole);
		const Reading r = read_all(p("chain.ogg"));
		const int64_t first = int64_t(alone[0].left().size());
		const int64_t second = int64_t(alone[1].left().size());
		EXPECT_EQ(timeless(r.words, r.rate), row.second == Second::HEADERS_ONLY ? std::string()
		                                                                        : "the audio file \"" + p("chain.ogg") + "\" is damaged: " + std::to_string(second) + " frames from frame "
		                                                                              + std::to_string(first) + " on could not be decoded and are silent in the output");
		std::vector<std::vector<float>> want = alone[0].chn;
		for (size_t c = 0; c < want.size(); ++c) {
			want[c].insert(want[c].end(), size_t(row.second == Second::HEADERS_ONLY ? 0 : second), 0.0f);
			want[c].insert(want[c].end(), alone[2].chn[c].begin(), alone[2].chn[c].end());
		}
		EXPECT_TRUE(r.chn == want) << "frames " << r.left().size() << " of " << want[0].size() << ", the first unlike " << first_difference(r.left(), want[0]);
	}
}

// Streams side by side (two of audio, as ffmpeg writes them with two inputs mapped; Opus beside
// Vorbis): the first is read whole, and what is said is that the others are not read; the render
// ends whole.
TEST_F(RenderE2E, OggStreamsSideBySideReadTheFirstWholeAndSaySoOnce)
{
	write_ogg(Writer::SNDFILE_VORBIS, 1, 2, 48000, p("first.ogg"), "");
	ASSERT_EQ(render::write_audio_file(music(3, 1, 48000), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("second.wav")), "");
	ASSERT_EQ(render::write_audio_file(music(1, 2, 48000), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("first.wav")), "");
	// The first stream shorter than the second: pages of the second follow its end.
	const std::string mux = "ffmpeg -nostdin -v quiet -y -i " + p("first.wav") + " -i " + p("second.wav") + " -map 0:a -map 1:a -c:a:0 libvorbis -c:a:1 libopus -f ogg "
	                        + p("beside.ogg") + " -map 0:a -c:a libvorbis -f ogg " + p("alone.ogg");
	ASSERT_EQ(std::system(mux.c_str()), 0) << mux;
	const std::vector<float> want = oggbuild::sndfile_decode(p("alone.ogg")).samples;
	const Reading r = read_all(p("beside.ogg"));
	const std::string told = "the audio file \"" + p("beside.ogg") + "\" holds other streams side by side with the audio read, which are not read";
	EXPECT_EQ(r.words, told);
	ASSERT_EQ(r.chn.size(), 2u);
	std::vector<float> got;
	for (size_t i = 0; i < r.left().size(); ++i) {
		got.push_back(r.chn[0][i]);
		got.push_back(r.chn[1][i]);
	}
	EXPECT_TRUE(got == want) << "frames " << r.left().size() << ", libsndfile's of the stream alone " << want.size() / 2;
	const Result rendered = run({p("beside.ogg"), p("out.wav"), "-p", "3", "--set", "Bypass=On"});
	EXPECT_EQ(rendered.code, 0) << rendered.out;
	EXPECT_EQ(rendered.out.substr(0, rendered.out.find('\n') + 1), "vortigan-render: warning: " + told + "\n");
	EXPECT_EQ(rendered.out.find("Partly rendered"), std::string::npos) << rendered.out;
}

// FLAC in an Ogg file (flac --ogg, .oga), which the audio library takes for its own and cannot
// decode, is refused in the renderer's words with a command that converts it; which does.
TEST_F(RenderE2E, OggFlacIsRefusedWithACommandThatConvertsIt)
{
	ASSERT_EQ(render::write_audio_file(music(1, 2, 44100), SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("src.wav")), "");
	ASSERT_EQ(std::system(("flac -s --ogg -o \"" + p("x y.oga") + "\" " + p("src.wav")).c_str()), 0);
	render::AudioReader reader;
	const std::string command = "flac -d --ogg -o \"" + p("x y.wav") + "\" \"" + p("x y.oga") + "\"";
	EXPECT_EQ(reader.open(p("x y.oga")), "cannot read audio file \"" + p("x y.oga") + "\": it is Ogg FLAC (FLAC audio in an Ogg file), which is not read: convert it to WAV or FLAC, e.g. with " + command);
	ASSERT_EQ(std::system((command + " -s").c_str()), 0) << command;
	render::AudioData converted;
	render::AudioData src;
	EXPECT_EQ(render::read_audio_file(converted, p("x y.wav")), "");
	EXPECT_EQ(render::read_audio_file(src, p("src.wav")), "");
	EXPECT_TRUE(converted._chn == src._chn);
	// Through a pipe, the command reads standard input.
	const Result piped = run_command("cat \"" + p("x y.oga") + "\" | " VORTIGAN_RENDER_EXE " - " + p("out.wav"));
	EXPECT_NE(piped.out.find("it is Ogg FLAC (FLAC audio in an Ogg file), which is not read: convert it to WAV or FLAC, e.g. with flac -d --ogg -o out.wav -\n"), std::string::npos)
		<< piped.out;
}

}  // namespace damaged_ogg

namespace damaged_ogg {

// A packet its decoder does not take, on pages whose checksums hold (a writer's fault, or damage
// the pages were written over): one whose frames do not decode is silent in their place, one of no
// frame its codec knows is left out; either is told, and the packets after it are read on.
TEST_F(RenderE2E, PacketsTheirDecoderDoesNotTakeAreToldAndReadPast)
{
	struct Row {
		const char* what;
		bool opus_flag;
		std::vector<uint8_t> packet;  // put in place of an audio packet past the first page (on which
			// libsndfile refuses one it cannot count)
		const char* words;  // the line's pattern, places given by frame alone
	};
	const std::string silent = R"(is damaged: (\d+) frames from frame (\d+) on could not be decoded and are silent in the output)";
	const std::string left = R"(is damaged after (\d+) frames: its decoder left out (\d+) bytes it could not read there, and the output goes on with what follows)";
	const Row row_arr[] = {
		// Three 20 ms frames of CELT said to share 10 bytes: no frame of it decodes.
		{"Opus frames that do not decode", true, {0xFB, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, silent.c_str()},
		{"Opus of no frame (a count of none)", true, {0xFB, 0x00}, left.c_str()},
		{"Vorbis of no block (a header's type)", false, {0x05, 'v', 'o', 'r', 'b', 'i', 's'}, left.c_str()},
	};
	for (const Row& row : row_arr) {
		SCOPED_TRACE(row.what);
		write_ogg(row.opus_flag ? Writer::SNDFILE_OPUS : Writer::SNDFILE_VORBIS, 3, 2, 48000, p("whole.ogg"), "");
		oggbuild::Stream s = oggbuild::take_apart(read_bytes(p("whole.ogg"))).at(0);
		const size_t bad = s.audio.size() / 2;
		s.audio[bad] = row.packet;
		s.blocks[bad] = row.opus_flag ? 2880 * (row.packet.size() > 2 ? 1 : 0) : -1;
		oggbuild::Layout pages;
		pages.page_samples = 24000;  // half a second (libsndfile counts the first and the last)
		write_bytes(p("bad.ogg"), oggbuild::bytes_of(oggbuild::lay_out(s, pages)));
		const Reading r = read_all(p("bad.ogg"));
		std::smatch m;
		const std::string said = timeless(r.words, r.rate);
		EXPECT_TRUE(std::regex_match(said, m, std::regex("the audio file \"" + quoted_for_regex(p("bad.ogg")) + "\" " + row.words))) << r.words;
		render::AudioReader reader;
		ASSERT_EQ(reader.open(p("bad.ogg")), "");
		EXPECT_EQ(int64_t(r.left().size()), reader.get_nbr_frames());
		EXPECT_GT(r.left().size(), size_t(48000)) << "the packets after it read on";
	}
}

}  // namespace damaged_ogg
