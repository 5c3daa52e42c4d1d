// Undamaged MP3 files of every shape a user meets, drawn at random across named axes: the writer
// (lame at a constant bit rate, VBR, ABR or a free bit rate; ffmpeg's libmp3lame with and without
// its info frame, or inside a WAV file), lame's info frame or none (-t), a checksum in each frame
// (-p), the channel mode, the sample rate (every rate of MPEG-1, 2 and 2.5), the channels, the
// length (one frame, a fiftieth of a second, minutes) and the signal (a tone, a sweep, noise,
// digital silence, a tone with pauses; one case in five a steady tone whose frames repeat with a
// period of a third to half the file's frames). Each is read as the renderer reads it and compared with
// libsndfile's decode of the same file: the same samples, bit for bit, no word, and the same length
// where the file counts its frames. Where it does not (no info frame), libsndfile reads as many as
// it guesses from the file's size, and the reading goes on to the last frame: libsndfile's are its
// first, and the rest are as many as the frames hold. MPEG audio inside WAV is compared with its
// data chunk read as an MP3 file. Each encoding is made once per program.
//
// CI draws 12 cases and the few kept as they are (open_arr lists drawn cases still read wrong); VORTIGAN_MP3_SHAPES=COUNT[,SEED] draws COUNT
// from SEED on instead (a case's seed is SEED plus its number: a failure names its seed, which
// VORTIGAN_MP3_SHAPES=1,SEED draws again alone).
#include "support/DrawnSeeds.h"
#include "Damage.h"
#include "RenderRun.h"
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

namespace mp3_shapes {

enum class Writer { LAME_CBR,
	                LAME_VBR,
	                LAME_ABR,
	                LAME_FREE,
	                FFMPEG,
	                FFMPEG_NO_INFO,
	                FFMPEG_WAV };
const char* const WRITER_NAMES[] = {"lame CBR", "lame VBR", "lame ABR", "lame free format", "ffmpeg", "ffmpeg -write_xing 0", "ffmpeg in WAV"};

enum class Signal { TONE,
	                SWEEP,
	                NOISE,
	                SILENCE,
	                PAUSES,
	                STEADY };
const char* const SIGNAL_NAMES[] = {"a tone", "a sweep", "noise", "digital silence", "a tone with pauses", "a steady tone"};

// Every rate of MPEG-1, 2 and 2.5, and the bit rates each allows (kbit/s).
const int RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
const int MPEG1_KBPS[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const int MPEG2_KBPS[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
const char MODES[] = {'\0', 'm', 'j', 's', 'd'};

// An encoding: what the writer is given and how it is asked to write.
struct Shape {
	Writer writer = Writer::LAME_CBR;
	int rate = 44100;
	int channels = 2;
	int64_t samples = 44100;
	Signal signal = Signal::TONE;
	int kbps = 128;  // CBR, ABR, free format and ffmpeg
	int quality = 4;  // VBR's -V
	bool no_info_flag = false;  // lame's -t
	bool crc_flag = false;  // lame's -p
	char mode = '\0';  // lame's -m; '\0': its own
	// A steady tone's cycles in `period` frames: its frames repeat with that period once the
	// encoder's reservoir has settled, byte for byte.
	int cycles = 0;
	int period = 0;
	bool operator<(const Shape& o) const
	{
		return std::tie(writer, rate, channels, samples, signal, kbps, quality, no_info_flag, crc_flag, mode, cycles, period)
		       < std::tie(o.writer, o.rate, o.channels, o.samples, o.signal, o.kbps, o.quality, o.no_info_flag, o.crc_flag, o.mode, o.cycles, o.period);
	}
};

bool by_lame(const Shape& s)
{
	return s.writer == Writer::LAME_CBR || s.writer == Writer::LAME_VBR || s.writer == Writer::LAME_ABR || s.writer == Writer::LAME_FREE;
}

std::string describe(const Shape& s)
{
	std::ostringstream d;
	d << WRITER_NAMES[int(s.writer)];
	if (s.writer == Writer::LAME_VBR) {
		d << " -V " << s.quality;
	} else {
		d << " " << s.kbps << " kbit/s";
	}
	if (by_lame(s)) {
		d << (s.no_info_flag ? " -t" : "") << (s.crc_flag ? " -p" : "") << (s.mode != '\0' ? std::string(" -m ") + s.mode : std::string());
	}
	d << ", " << s.rate << " Hz, " << s.channels << " ch, " << s.samples << " samples of " << SIGNAL_NAMES[int(s.signal)];
	if (s.signal == Signal::STEADY) {
		d << " (" << s.cycles << " cycles in " << s.period << " frames)";
	}
	return d.str();
}

// A channel's samples in a frame of the shape's rate.
int64_t frame_samples(const Shape& s)
{
	return (s.rate >= 32000) ? 1152 : 576;
}

// The source's samples.
render::AudioData source_of(const Shape& s)
{
	render::AudioData d;
	d._sample_rate = s.rate;
	d._chn.assign(size_t(s.channels), std::vector<float>(size_t(s.samples)));
	const double pi = 3.14159265358979323846;
	uint32_t x = 7;
	for (size_t c = 0; c < d._chn.size(); ++c) {
		for (size_t i = 0; i < d._chn[c].size(); ++i) {
			const double t = double(i) / double(s.rate);
			x = x * 1664525u + 1013904223u;
			float v = 0.0f;
			switch (s.signal) {
			case Signal::TONE: v = float(0.4 * std::sin(2 * pi * (c == 0 ? 440.0 : 660.0) * t)); break;
			case Signal::SWEEP: v = float(0.4 * std::sin(2 * pi * (50.0 + 0.45 * s.rate * t / 10.0) * t)); break;
			case Signal::NOISE: v = float(int32_t(x) >> 8) / float(1 << 23) * 0.5f; break;
			case Signal::SILENCE: break;
			case Signal::PAUSES: v = (int64_t(t * 4) % 2 == 0) ? float(0.4 * std::sin(2 * pi * 300.0 * t)) : 0.0f; break;
			case Signal::STEADY: v = float(0.4 * std::sin(2 * pi * double(s.cycles) * double(i) / double(s.period * frame_samples(s)))); break;
			}
			d._chn[c][i] = v;
		}
	}
	return d;
}

// The writer's command, from the source `src` to `out`.
std::string command_of(const Shape& s, const std::string& src, const std::string& out)
{
	const std::string khz = (s.rate % 1000 == 0) ? std::to_string(s.rate / 1000) : std::to_string(s.rate / 1000) + "." + std::to_string(s.rate % 1000);
	if (by_lame(s)) {
		std::string c = "lame --quiet --resample " + khz;
		switch (s.writer) {
		case Writer::LAME_CBR: c += " -b " + std::to_string(s.kbps); break;
		case Writer::LAME_VBR: c += " -V " + std::to_string(s.quality); break;
		case Writer::LAME_ABR: c += " --abr " + std::to_string(s.kbps); break;
		default: c += " --freeformat -b " + std::to_string(s.kbps); break;
		}
		c += std::string(s.no_info_flag ? " -t" : "") + (s.crc_flag ? " -p" : "") + (s.mode != '\0' ? std::string(" -m ") + s.mode : std::string());
		return c + " " + src + " " + out;
	}
	return "ffmpeg -nostdin -v error -y -i " + src + " -c:a libmp3lame -b:a " + std::to_string(s.kbps) + "k"
	       + (s.writer == Writer::FFMPEG_NO_INFO ? " -write_xing 0" : "") + (s.writer == Writer::FFMPEG_WAV ? " -f wav " : " -f mp3 ") + out;
}

// The encodings made in this program.
std::map<Shape, std::vector<uint8_t>>& made()
{
	static std::map<Shape, std::vector<uint8_t>> m;
	return m;
}

// The shape's file (empty when its writer fails).
const std::vector<uint8_t>& encoded(const Shape& s, const std::string& dir)
{
	std::map<Shape, std::vector<uint8_t>>& m = made();
	const auto it = m.find(s);
	if (it != m.end()) {
		return it->second;
	}
	if (m.size() > 200) {
		m.clear();
	}
	const std::string src = dir + "/source.wav";
	const std::string out = dir + "/encoded.out";
	std::vector<uint8_t>& bytes = m[s];
	if (render::write_audio_file(source_of(s), SF_FORMAT_WAV | SF_FORMAT_PCM_16, src).empty() && std::system(command_of(s, src, out).c_str()) == 0) {
		bytes = read_bytes(out);
	}
	std::remove(src.c_str());
	std::remove(out.c_str());
	return bytes;
}

using testsupport::Draw;

struct Case {
	uint64_t seed = 0;  // 0: a case kept
	Shape shape;
};

Case draw_case(uint64_t seed)
{
	Draw r{seed * 0x9E3779B97F4A7C15ull + 3};
	Case c;
	c.seed = seed;
	Shape& s = c.shape;
	s.writer = r.of({Writer::LAME_CBR, Writer::LAME_CBR, Writer::LAME_CBR, Writer::LAME_VBR, Writer::LAME_VBR, Writer::LAME_ABR, Writer::LAME_FREE, Writer::FFMPEG,
	                 Writer::FFMPEG_NO_INFO, Writer::FFMPEG_WAV});
	s.rate = r.of(RATES);
	s.channels = 1 + int(r(2));
	const bool mpeg1_flag = s.rate >= 32000;
	s.kbps = mpeg1_flag ? r.of(MPEG1_KBPS) : r.of(MPEG2_KBPS);
	if (s.writer == Writer::LAME_FREE) {
		// Free format takes bit rates between the table's too.
		s.kbps = mpeg1_flag ? int(32 + r(289)) : int(8 + r(153));
	}
	if (r.one_in(5)) {
		s.kbps = 64;  // where a fault was once seen
	}
	s.quality = int(r(10));
	s.no_info_flag = by_lame(s) && r.one_in(3);
	s.crc_flag = by_lame(s) && r.one_in(4);
	s.mode = (by_lame(s) && r.one_in(2)) ? r.of(MODES) : '\0';
	s.mode = (s.channels == 1 && s.mode != 'm') ? '\0' : s.mode;
	const uint64_t length = r(20);
	s.samples = (length < 3)    ? int64_t(1 + r(1152))
	            : (length < 6)  ? int64_t(s.rate / 50)
	            : (length < 19) ? int64_t(s.rate) * int64_t(1 + r(4)) / 2
	                            : int64_t(s.rate) * int64_t(60 + r(60));
	s.signal = r.of({Signal::TONE, Signal::SWEEP, Signal::NOISE, Signal::SILENCE, Signal::PAUSES});
	if (r.one_in(5)) {
		s.signal = Signal::STEADY;
		// Two or three periods in the file, at 150 to 1500 Hz: frames written twice as a copy writes them.
		s.period = int(std::max<int64_t>(2, s.samples / frame_samples(s) / int64_t(2 + r(2))));
		s.cycles = int(std::max<int64_t>(1, int64_t(s.period) * frame_samples(s) * int64_t(150 + r(1350)) / s.rate));
	}
	return c;
}

// The shapes kept: lame's -t -b 64 at 8 and 16 kHz, a tone and a sweep with pauses, whose info frame
// was once seen told damaged; files that begin with digital silence and have no info frame (its
// first frame, which holds no data, was taken for an info frame whose tag was lost); a tone with
// pauses (the first frames of a pause, whose stuffing repeats that of the frames before, were taken
// for a span written twice); and frames that repeat the few before them where nothing breaks between
// them, all taken for a span written twice: a steady tone's, whose frames repeat with its period two
// or three times over; a few frames of digital silence, of two lengths by turns; the frames of a
// pause, with or without a checksum, in free format too.
struct KeptShape {
	Writer writer;
	int rate;
	int channels;
	int64_t samples;
	Signal signal;
	int kbps;
	bool no_info_flag;
	bool crc_flag;
	char mode;
};
const KeptShape kept_arr[] = {
	{Writer::LAME_CBR, 48000, 1, 72000, Signal::TONE, 80, false, false, '\0'},
	{Writer::LAME_CBR, 22050, 1, 1011, Signal::SILENCE, 96, false, false, '\0'},
	{Writer::LAME_CBR, 22050, 1, 740, Signal::SILENCE, 160, true, false, '\0'},
	{Writer::LAME_FREE, 44100, 1, 88200, Signal::PAUSES, 44, false, false, '\0'},
	{Writer::LAME_FREE, 11025, 1, 16537, Signal::PAUSES, 84, false, true, '\0'},
	{Writer::LAME_CBR, 44100, 2, 66150, Signal::PAUSES, 112, false, true, 'j'},
	{Writer::LAME_CBR, 44100, 1, 22050, Signal::PAUSES, 80, false, true, '\0'},
	{Writer::FFMPEG_NO_INFO, 22050, 2, 44100, Signal::PAUSES, 144, false, false, '\0'},
};

std::vector<Case> kept_cases()
{
	const auto one = [](Writer writer, int rate, int channels, int64_t samples, Signal signal, int kbps, bool no_info_flag) {
		Case c;
		c.shape.writer = writer;
		c.shape.rate = rate;
		c.shape.channels = channels;
		c.shape.samples = samples;
		c.shape.signal = signal;
		c.shape.kbps = kbps;
		c.shape.no_info_flag = no_info_flag;
		return c;
	};
	std::vector<Case> cases;
	for (const int rate : {8000, 16000}) {
		for (const Signal signal : {Signal::TONE, Signal::PAUSES, Signal::SWEEP}) {
			cases.push_back(one(Writer::LAME_CBR, rate, 1, int64_t(rate) * 3, signal, 64, true));
		}
	}
	cases.push_back(one(Writer::LAME_CBR, 32000, 2, 64000, Signal::SILENCE, 224, true));
	cases.push_back(one(Writer::FFMPEG_NO_INFO, 11025, 2, 11025, Signal::SILENCE, 112, false));
	cases.push_back(one(Writer::FFMPEG_WAV, 48000, 1, 72000, Signal::SILENCE, 256, false));
	cases.push_back(one(Writer::LAME_CBR, 44100, 2, 66150, Signal::PAUSES, 96, false));
	cases.push_back(one(Writer::FFMPEG, 44100, 1, 66150, Signal::PAUSES, 96, false));
	// lame's onsets after a pause at 8 and 11 kHz: a granule in short blocks after one that codes
	// nothing, silent in its slot where it codes values, was taken for one its decoder dropped.
	cases.push_back(one(Writer::LAME_CBR, 8000, 2, 64000, Signal::PAUSES, 8, false));
	cases.push_back(one(Writer::LAME_ABR, 11025, 2, 33075, Signal::PAUSES, 128, false));
	cases.push_back(one(Writer::LAME_CBR, 11025, 2, 33075, Signal::PAUSES, 112, true));
	cases.back().shape.crc_flag = true;
	for (const KeptShape& k : kept_arr) {
		Case c = one(k.writer, k.rate, k.channels, k.samples, k.signal, k.kbps, k.no_info_flag);
		c.shape.crc_flag = k.crc_flag;
		c.shape.mode = k.mode;
		cases.push_back(c);
	}
	// A steady tone whose frames are alike, each after the one before, their data beginning in their own
	// frames (MPEG audio in WAV): taken for a frame written twice.
	cases.push_back(one(Writer::FFMPEG_WAV, 11025, 2, 16537, Signal::STEADY, 128, false));
	cases.back().shape.cycles = 441;
	cases.back().shape.period = 9;
	return cases;
}

// Drawn cases still read unlike libsndfile: each is shown as it runs and does not fail the draw; one
// that passes does, so the list is kept to what still fails.
struct Open {
	uint64_t seed;
	const char* what;
};
const Open open_arr[] = {
	{5, "a steady tone, free format -t: a frame whose bytes from some way in repeat those 25 frames before, the headers and the "
        "reservoir going on, taken for one a copy's seam cut"},
};

const Open* open_case(uint64_t seed)
{
	for (const Open& o : open_arr) {
		if (o.seed == seed) {
			return &o;
		}
	}
	return nullptr;
}

// The cases drawn: CI's 12 from seed 1 and those kept, or the COUNT from SEED on that
// VORTIGAN_MP3_SHAPES=COUNT[,SEED] asks for.
std::vector<Case> cases_asked()
{
	bool asked_flag = false;
	std::vector<Case> cases;
	for (const uint64_t k : testsupport::drawn_seeds("VORTIGAN_MP3_SHAPES", 12, asked_flag)) {
		cases.push_back(draw_case(k));
	}
	if (!asked_flag) {
		const std::vector<Case> kept = kept_cases();
		cases.insert(cases.end(), kept.begin(), kept.end());
	}
	return cases;
}

// libsndfile's decode of a file, interleaved.
struct Decoded {
	bool opened_flag = false;
	int channels = 0;
	int rate = 0;
	std::vector<float> samples;
};

Decoded sndfile_decode(const std::string& path)
{
	Decoded d;
	SF_INFO info{};
	SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
	if (f == nullptr) {
		return d;
	}
	d.opened_flag = true;
	d.channels = info.channels;
	d.rate = info.samplerate;
	std::vector<float> buf(4096 * size_t(std::max(1, info.channels)));
	for (sf_count_t n = 0; (n = sf_readf_float(f, buf.data(), 4096)) > 0;) {
		d.samples.insert(d.samples.end(), buf.begin(), buf.begin() + std::ptrdiff_t(n * info.channels));
	}
	sf_close(f);
	return d;
}

// The data chunk of a WAV file (empty when it has none).
std::vector<uint8_t> wav_data(const std::vector<uint8_t>& b)
{
	size_t at = 12;
	while (at + 8 <= b.size()) {
		const size_t len = size_t(b[at + 4]) | size_t(b[at + 5]) << 8 | size_t(b[at + 6]) << 16 | size_t(b[at + 7]) << 24;
		if (std::memcmp(&b[at], "data", 4) == 0) {
			return std::vector<uint8_t>(b.begin() + std::ptrdiff_t(at + 8), b.begin() + std::ptrdiff_t(std::min(b.size(), at + 8 + len)));
		}
		at += 8 + len + (len & 1);
	}
	return std::vector<uint8_t>();
}

// Whether an MP3 file's info frame counts its frames (its flags' first bit).
bool counts_frames(const std::vector<uint8_t>& b)
{
	const std::pair<size_t, size_t> info = info_frame_of(b);
	if (info.second == 0) {
		return false;
	}
	for (size_t at = info.first; at + 8 <= info.first + info.second; ++at) {
		if (std::memcmp(&b[at], "Xing", 4) == 0 || std::memcmp(&b[at], "Info", 4) == 0) {
			return (b[at + 7] & 1) != 0;
		}
	}
	return false;
}

// What is wrong with the reading of the case's file; empty when nothing is.
std::string check_case(const Case& c, const std::string& dir)
{
	const std::vector<uint8_t>& bytes = encoded(c.shape, dir);
	if (bytes.empty()) {
		return "the writer failed: " + command_of(c.shape, "source.wav", "out");
	}
	const bool wav_flag = c.shape.writer == Writer::FFMPEG_WAV;
	const std::string file = dir + (wav_flag ? "/shape.wav" : "/shape.mp3");
	write_bytes(file, bytes);
	// libsndfile's decode of the MPEG audio as an MP3 file.
	const std::vector<uint8_t> mp3 = wav_flag ? wav_data(bytes) : bytes;
	write_bytes(dir + "/theirs.mp3", mp3);
	const Decoded want = sndfile_decode(dir + "/theirs.mp3");
	if (!want.opened_flag) {
		return "libsndfile does not open it";
	}
	const Reading r = read_whole(file);
	std::ostringstream wrong;
	if (!r.refused.empty()) {
		return "refused: " + r.refused;
	}
	const size_t nbr_chn = size_t(std::max(1, want.channels));
	std::vector<float> ours;
	for (size_t i = 0; !r.chn.empty() && i < r.chn[0].size(); ++i) {
		for (const std::vector<float>& ch : r.chn) {
			ours.push_back(ch[i]);
		}
	}
	// Where nothing counts the frames, libsndfile's are the first of the reading.
	const bool counted_flag = !wav_flag && counts_frames(mp3);
	const size_t compared = counted_flag ? ours.size() : std::min(ours.size(), want.samples.size());
	if (r.chn.size() != nbr_chn || r.rate != want.rate || (counted_flag && ours.size() != want.samples.size()) || ours.size() < want.samples.size()
	    || std::memcmp(ours.data(), want.samples.data(), compared * sizeof(float)) != 0) {
		wrong << "channels " << r.chn.size() << " (libsndfile " << want.channels << "), rate " << r.rate << " (" << want.rate << "), frames read "
			  << ours.size() / nbr_chn << ", libsndfile's " << want.samples.size() / nbr_chn << ", the first unlike "
			  << first_difference(std::vector<float>(ours.begin(), ours.begin() + std::ptrdiff_t(compared)), want.samples) / nbr_chn;
	}
	if (counted_flag && r.announced * int64_t(nbr_chn) != int64_t(want.samples.size())) {
		wrong << " announced " << r.announced;
	}
	// Uncounted, every frame's samples: nothing tells what a decoder might leave out.
	const std::vector<size_t> starts = frame_starts(mp3, Codec::MP3);
	const size_t spf = (!starts.empty() && ((mp3[starts[0] + 1] >> 3) & 3) != 3) ? 576 : 1152;
	if (!counted_flag && ours.size() != starts.size() * spf * nbr_chn) {
		wrong << " frames read " << ours.size() / nbr_chn << " of " << starts.size() << " frames of " << spf;
	}
	if (!r.error.empty()) {
		wrong << " error: \"" << r.error << "\"";
	}
	if (!r.words.empty()) {
		wrong << " words: \"" << r.words << "\"";
	}
	return wrong.str();
}

TEST_F(RenderE2E, UndamagedMp3FilesOfEveryShapeReadAsLibsndfileDecodesThem)
{
	for (const Case& c : cases_asked()) {
		const std::string wrong = check_case(c, dir.string());
		const std::string named = (c.seed > 0 ? "seed " + std::to_string(c.seed) : std::string("a case kept")) + ": " + describe(c.shape);
		const Open* open = (c.seed > 0) ? open_case(c.seed) : nullptr;
		if (open != nullptr) {
			EXPECT_NE(wrong, "") << named << " now reads right: take it off open_arr";
			std::printf("open, %s (%s): %s\n", named.c_str(), open->what, wrong.substr(0, 300).c_str());
			continue;
		}
		EXPECT_EQ(wrong, "") << named;
	}
}

// A first frame whose header's channel mode alone damage changed, mono for stereo or the other way
// (on the info frame, or on the first audio frame of a file without one): read as the undamaged
// file is, its count and gapless length too, and nothing said. Writers, rates, channels and modes.
TEST_F(RenderE2E, FirstFrameWhoseChannelModeDamageChangedReadsAsTheUndamaged)
{
	struct Row {
		Writer writer;
		int rate;
		int channels;
		char mode;
		bool no_info_flag;
	};
	const Row rows[] = {
		{Writer::LAME_CBR, 44100, 2, 'j', false},
		{Writer::LAME_CBR, 48000, 2, 's', false},
		{Writer::LAME_VBR, 22050, 2, 'j', false},
		{Writer::LAME_ABR, 32000, 2, 'd', false},
		{Writer::LAME_CBR, 16000, 1, 'm', false},
		{Writer::LAME_VBR, 8000, 1, 'm', false},
		{Writer::LAME_CBR, 44100, 2, 'j', true},
		{Writer::LAME_VBR, 11025, 2, 's', true},
		{Writer::LAME_ABR, 24000, 1, 'm', true},
	};
	for (const Row& row : rows) {
		Shape s;
		s.writer = row.writer;
		s.rate = row.rate;
		s.channels = row.channels;
		s.samples = row.rate;
		s.kbps = 64;
		s.mode = row.mode;
		s.no_info_flag = row.no_info_flag;
		SCOPED_TRACE(describe(s));
		std::vector<uint8_t> bytes = encoded(s, dir.string());
		ASSERT_GE(bytes.size(), size_t(4));
		ASSERT_EQ(bytes[0], 0xFF);  // lame writes no tag before the frames
		write_bytes(dir.string() + "/whole.mp3", bytes);
		const Reading whole = read_whole(dir.string() + "/whole.mp3");
		bytes[3] = uint8_t((bytes[3] & 0x3F) | ((bytes[3] >> 6) == 3 ? 0x40 : 0xC0));
		write_bytes(dir.string() + "/mode.mp3", bytes);
		const Reading r = read_whole(dir.string() + "/mode.mp3");
		EXPECT_TRUE(r.chn == whole.chn) << "frames read " << (r.chn.empty() ? 0 : r.chn[0].size()) << ", undamaged " << (whole.chn.empty() ? 0 : whole.chn[0].size());
		EXPECT_EQ(r.announced, whole.announced);
		EXPECT_EQ(r.words, "");
	}
}

}  // namespace mp3_shapes
