// MP3 files of a free bit rate (lame --freeformat), whose frames' length no header tells, and of one
// bit rate, damaged where their decoder measures their frames: at the first audio frame's header,
// and from inside a frame to the end of the audio, before the tags after it or none. Drawn over
// rates that pad frames and rates that do not, bit rates, mono and stereo, with lame's info frame
// and without it.
#include "Damage.h"
#include "RenderRun.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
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

const int RATES[] = {32000, 44100, 48000};
// Free bit rates, some of whole bytes a frame at every rate, some padded at 32 kHz too.
const int FREE_KBPS[] = {64, 97, 200, 251, 320};
const int CBR_KBPS[] = {112, 192, 256};

struct Encoding {
	bool free_flag;
	int kbps;
	int rate;
	int channels;
	bool info_flag;
	std::string what() const
	{
		return std::string(free_flag ? "free format " : "CBR ") + std::to_string(kbps) + " kbit/s, " + std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo")
		       + (info_flag ? "" : ", no info frame");
	}
	std::tuple<bool, int, int, int, bool> key() const { return {free_flag, kbps, rate, channels, info_flag}; }
};

class FreeFormatDamage : public RenderE2E {
protected:
	// The undamaged file, made once in a test.
	const std::vector<uint8_t>& encoded(const Encoding& e, int seconds)
	{
		auto it = _made.find(e.key());
		if (it != _made.end()) {
			return it->second;
		}
		const std::string wav = p("src.wav");
		const std::string mp3 = p("whole.mp3");
		EXPECT_EQ(render::write_audio_file(music(seconds, e.channels, e.rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
		// lame would choose another rate for some bit rates: the source's is kept.
		const std::string command = "lame --quiet --resample " + std::to_string(e.rate / 1000.0) + std::string(e.channels == 1 ? " -m m" : "") + (e.free_flag ? " --freeformat" : "")
		                            + " -b " + std::to_string(e.kbps) + (e.info_flag ? "" : " -t") + " " + wav + " " + mp3;
		EXPECT_EQ(std::system(command.c_str()), 0) << command;
		return _made[e.key()] = read_bytes(mp3);
	}

private:
	std::map<std::tuple<bool, int, int, int, bool>, std::vector<uint8_t>> _made;
};

template <typename T, size_t N>
const T& pick_of(const T (&arr)[N], std::mt19937_64& rng)
{
	return arr[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// The frames of a reading from `from` on that differ from another's, and how many more it has. Its
// decoder, given the damaged frame's side information, may round the frames after it otherwise in
// the last bits of the float.
std::string unlike_from(const Reading& ours, const Reading& whole, size_t from)
{
	const std::vector<float>& a = ours.left();
	const std::vector<float>& b = whole.left();
	size_t unlike = 0;
	for (size_t i = from; i < std::min(a.size(), b.size()); ++i) {
		unlike += (std::abs(a[i] - b[i]) > 1e-4f) ? 1 : 0;
	}
	return (unlike == 0 && a.size() == b.size()) ? std::string()
	                                             : std::to_string(unlike) + " frames unlike from frame " + std::to_string(from) + ", " + std::to_string(a.size()) + " read of "
	                                                   + std::to_string(b.size()) + "; " + ours.refused + ours.words;
}

}  // namespace

// Zeros or noise over the rest of the first audio frame's header (its channel mode) and its side
// information, in stereo: a stereo mode for another leaves the frame of the file's kind, but the decoder that
// measures a free bit rate's frames anew there loses its place in them. The file is read as long as
// the undamaged one, and as it from its fourth frame on.
TEST_F(FreeFormatDamage, FirstAudioFrameHeaderDamagedIsReadInPlace)
{
	std::mt19937_64 rng(181);
	std::vector<std::string> failures;
	constexpr int ROWS = 36;
	for (int i = 0; i < ROWS; ++i) {
		// Stereo: a mono frame's mode made another is a frame of another kind.
		const Encoding e{true, pick_of(FREE_KBPS, rng), pick_of(RATES, rng), 2, rng() % 4 != 0};
		const bool zeros_flag = rng() % 3 != 0;
		// From the header's third byte (zeros) or fourth (noise, which would make another bit rate of
		// the third), over a few bytes to a few dozen.
		const size_t into = zeros_flag ? 2 + size_t(rng() % 2) : 3;
		const size_t len = 1 + size_t(rng() % 40);
		const std::vector<uint8_t>& bytes = encoded(e, 2);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), size_t(8)) << e.what();
		std::vector<uint8_t> damaged_bytes = harmed(bytes, {{zeros_flag ? Harm::ZEROS : Harm::NOISE, 0.0, len, int64_t(starts[0] + into)}});
		if (((damaged_bytes[starts[0] + 3] ^ bytes[starts[0] + 3]) & 0xC0) == 0) {
			damaged_bytes[starts[0] + 3] ^= 0x40;  // the mode damaged in every row
		}
		const std::string where = "row " + std::to_string(i) + ": " + e.what() + ", " + std::to_string(len) + (zeros_flag ? " zeros" : " bytes of noise") + " from byte " + std::to_string(into)
		                          + " of the first audio frame";
		write_bytes(p("whole.mp3"), bytes);
		write_bytes(p("damaged.mp3"), damaged_bytes);
		const Reading whole = read_all(p("whole.mp3"));
		const Reading d = read_whole(p("damaged.mp3"));
		const int64_t spf = (e.rate >= 32000) ? 1152 : 576;
		const std::string unlike = d.chn.empty() ? "nothing read: " + d.refused + d.error : unlike_from(d, whole, size_t(4 * spf));
		if (!unlike.empty()) {
			failures.push_back(where + ": " + unlike);
		}
	}
	EXPECT_TRUE(failures.empty()) << failures.size() << " of " << ROWS << " rows read otherwise, the first: " << (failures.empty() ? "" : failures[0]);
}

// Zeros from inside a frame to the end of the audio, then tags or none: where the info frame counts
// the frames, the bytes the zeros left hold the frames it misses, measured by the frames' mean length
// (not a padded frame's, which would make several hundred frames one too many for them). The output
// is the undamaged file's up to the damage and is told to end there.
TEST_F(FreeFormatDamage, ZerosToTheEndAreToldAsItsEnd)
{
	std::mt19937_64 rng(182);
	const render_e2e::Tail tail_arr[] = {Tail::NONE, Tail::ID3V1, Tail::LYRICS3, Tail::APE2};
	const char* const tail_names[] = {"nothing", "ID3v1", "Lyrics3", "APEv2"};
	std::vector<std::string> failures;
	constexpr int ROWS = 24;
	for (int i = 0; i < ROWS; ++i) {
		const bool free_flag = rng() % 3 != 0;
		const Encoding e{free_flag, free_flag ? pick_of(FREE_KBPS, rng) : pick_of(CBR_KBPS, rng), pick_of(RATES, rng), 1 + int(rng() % 2), rng() % 4 != 0};
		const size_t t = size_t(rng() % std::size(tail_arr));
		const std::vector<uint8_t>& bytes = encoded(e, 30);
		const std::vector<size_t> starts = frame_starts(bytes, Codec::MP3);
		ASSERT_GT(starts.size(), size_t(100)) << e.what();
		// Past the header of a frame in the first quarter: over hundreds of frames.
		const size_t frame = starts.size() / 20 + size_t(rng() % (starts.size() / 5));
		const size_t at = starts[frame] + 4 + size_t(rng() % (starts[frame + 1] - starts[frame] - 4));
		std::vector<uint8_t> damaged_bytes = harmed(bytes, {{Harm::ZEROS_TO_END, 0.0, 0, int64_t(at)}});
		const std::vector<uint8_t> tail = tail_bytes(tail_arr[t]);
		damaged_bytes.insert(damaged_bytes.end(), tail.begin(), tail.end());
		const std::string where = "row " + std::to_string(i) + ": " + e.what() + ", zeros to the end from byte " + std::to_string(at) + " (frame " + std::to_string(frame) + " of "
		                          + std::to_string(starts.size()) + "), then " + tail_names[t];
		write_bytes(p("whole.mp3"), bytes);
		write_bytes(p("damaged.mp3"), damaged_bytes);
		const Reading whole = read_all(p("whole.mp3"));
		const Reading d = read_whole(p("damaged.mp3"));
		if (d.chn.empty()) {
			failures.push_back(where + ": nothing read: " + d.refused + d.error);
			continue;
		}
		const Told told = told_of(d.words, d.rate);
		const size_t before = (frame - 2) * size_t(e.rate >= 32000 ? 1152 : 576);
		const std::vector<float>& a = d.left();
		const std::vector<float>& b = whole.left();
		const bool same_flag = a.size() >= before && b.size() >= before && std::equal(a.begin(), a.begin() + std::ptrdiff_t(before), b.begin());
		if (told.ended_at != int64_t(a.size()) || !same_flag || d.error != "") {
			failures.push_back(where + ": " + std::to_string(a.size()) + " frames read, " + (same_flag ? "" : "unlike the undamaged file before the damage, ") + d.error + d.words);
		}
	}
	EXPECT_TRUE(failures.empty()) << failures.size() << " of " << ROWS << " rows read otherwise, the first: " << (failures.empty() ? "" : failures[0]);
}
