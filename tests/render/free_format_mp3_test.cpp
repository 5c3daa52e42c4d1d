// MP3 of a free bit rate (lame --freeformat), whose frames' length no header tells: its decoder
// finds it only in a stream it can seek, so the reader must not show it one it cannot.
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/MpegFrames.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace render;

namespace {

// Interleaved frames as libsndfile reads the file by its name.
std::vector<float> libsndfile_reading(const std::string& path, int nbr_chn)
{
	SF_INFO info{};
	SNDFILE* const f = sf_open(path.c_str(), SFM_READ, &info);
	std::vector<float> v;
	if (f == nullptr || info.channels != nbr_chn) {
		return v;
	}
	std::vector<float> buf(size_t(4096 * nbr_chn));
	for (sf_count_t got = 1; got > 0;) {
		got = sf_readf_float(f, buf.data(), 4096);
		v.insert(v.end(), buf.begin(), buf.begin() + got * nbr_chn);
	}
	sf_close(f);
	return v;
}

// Interleaved frames as the reader reads the file; err: its error, if it failed.
std::vector<float> our_reading(AudioReader& r, int nbr_chn, std::string& err)
{
	std::vector<std::vector<float>> buf(size_t(nbr_chn), std::vector<float>(4096));
	std::vector<float*> chn;
	for (std::vector<float>& c : buf) {
		chn.push_back(c.data());
	}
	std::vector<float> v;
	for (int64_t got = 1; got > 0;) {
		got = r.read(chn.data(), 4096, err);
		for (int64_t i = 0; i < got; ++i) {
			for (int c = 0; c < nbr_chn; ++c) {
				v.push_back(buf[size_t(c)][size_t(i)]);
			}
		}
	}
	return v;
}

// Tones that come and go over noise, a second of them: frames unlike one another, as music has them.
AudioData swelling_tones(int rate, int nbr_chn, std::mt19937& rng)
{
	AudioData d;
	d._sample_rate = rate;
	d._chn.assign(size_t(nbr_chn), std::vector<float>(size_t(rate)));
	std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
	for (size_t c = 0; c < d._chn.size(); ++c) {
		for (size_t i = 0; i < d._chn[c].size(); ++i) {
			const float t = float(i) / float(rate);
			const float swell = 0.5f + 0.5f * std::sin(6.0f * t + float(c));
			d._chn[c][i] = swell * 0.4f * std::sin(2500.0f * t * (1.0f + t)) + noise(rng);
		}
	}
	return d;
}

// n bytes drawn from rng, each masked by mask (0x7F: no sync byte).
std::vector<char> drawn_bytes(std::mt19937& rng, size_t n, int mask)
{
	std::vector<char> v(n);
	for (char& b : v) {
		b = char(rng() & unsigned(mask));
	}
	return v;
}

// An ID3v1 tag of spaces.
std::vector<char> blank_id3v1()
{
	std::vector<char> t(128, ' ');
	std::copy_n("TAG", 3, t.begin());
	return t;
}

// Failures, a line each.
std::string failure_lines(const std::vector<std::string>& failures)
{
	std::string s;
	for (const std::string& f : failures) {
		s += "  " + f + "\n";
	}
	return s;
}

}  // namespace

// Undamaged files, with lame's info frame and without it (-t): read as libsndfile reads them, to
// the frame, and never taken for cut short (without an info frame the decoder's length is a guess
// from the file's size), nor after bytes that hold no frame. Damaged to its end inside a frame, one
// is read up to the damage.
TEST(FreeFormatMp3, IsReadAsLibsndfileReadsItAndPastDamage)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_free_mp3_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const struct {
		int rate;
		int nbr_chn;
		const char* args;
	} case_arr[] = {
		{32000, 2, "-t"},
		{44100, 1, "-t"},
		{44100, 2, ""},
		{44100, 1, ""},
	};
	for (const auto& k : case_arr) {
		const std::string where = std::to_string(k.rate) + " Hz, " + std::to_string(k.nbr_chn) + " channels, lame " + k.args;
		std::mt19937 rng(uint32_t(k.rate + k.nbr_chn));
		const AudioData d = swelling_tones(k.rate, k.nbr_chn, rng);
		const std::string wav = (dir / "src.wav").string();
		const std::string mp3 = (dir / "free.mp3").string();
		ASSERT_EQ(write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "") << where;
		ASSERT_EQ(std::system(("lame --quiet --freeformat -b 200 " + std::string(k.args) + " " + wav + " " + mp3).c_str()), 0) << where;
		const std::vector<float> theirs = libsndfile_reading(mp3, k.nbr_chn);
		ASSERT_GT(theirs.size(), size_t(k.rate / 2 * k.nbr_chn)) << where;
		AudioReader r;
		ASSERT_EQ(r.open(mp3), "") << where;
		std::string err;
		const std::vector<float> ours = our_reading(r, k.nbr_chn, err);
		EXPECT_EQ(err, "") << where;
		EXPECT_TRUE(ours == theirs) << where << ": " << ours.size() / size_t(k.nbr_chn) << " frames read, libsndfile reads " << theirs.size() / size_t(k.nbr_chn);
		// An info frame counts the frames: the length is known.
		EXPECT_TRUE(r.is_length_known() || std::string(k.args) == "-t") << where;
		if (r.is_length_known()) {
			EXPECT_EQ(r.get_nbr_frames(), int64_t(ours.size()) / k.nbr_chn) << where;
		}
		// Bytes no frame is in before the first, which libsndfile takes only by the file's name.
		std::ifstream in(mp3, std::ios::binary);
		std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::vector<char> led(1000);
		for (char& b : led) {
			b = char(rng() & 0x7F);
		}
		led.insert(led.end(), bytes.begin(), bytes.end());
		const std::string after_junk = (dir / "after_junk.mp3").string();
		std::ofstream(after_junk, std::ios::binary).write(led.data(), std::streamsize(led.size()));
		AudioReader jr;
		ASSERT_EQ(jr.open(after_junk), "") << where << ", after junk";
		EXPECT_TRUE(our_reading(jr, k.nbr_chn, err) == libsndfile_reading(after_junk, k.nbr_chn)) << where << ", after junk";
		EXPECT_EQ(err, "") << where << ", after junk";
		// A large APE tag after the frames, with its footer only: its items (a picture's worth of
		// bytes, none a frame's sync, which its decoder gives up looking for) are no frames, and the
		// file reads as it does without it.
		std::vector<char> tagged = bytes;
		const size_t items_at = tagged.size();
		const char item_head[] = "\x70\x17\0\0\x02\0\0\0Cover Art (Front)";
		tagged.insert(tagged.end(), item_head, item_head + sizeof(item_head));
		for (int i = 0; i < 6000; ++i) {
			tagged.push_back(char(rng() & 0x7F));
		}
		const uint32_t tag_bytes = uint32_t(tagged.size() - items_at + 32);
		const std::string footer("APETAGEX", 8);
		tagged.insert(tagged.end(), footer.begin(), footer.end());
		for (const uint32_t w : {2000u, tag_bytes, 1u, 0u, 0u, 0u}) {
			for (int i = 0; i < 4; ++i) {
				tagged.push_back(char(w >> (8 * i)));
			}
		}
		const std::string ape = (dir / "ape.mp3").string();
		std::ofstream(ape, std::ios::binary).write(tagged.data(), std::streamsize(tagged.size()));
		AudioReader ar;
		ASSERT_EQ(ar.open(ape), "") << where << ", then an APE tag";
		EXPECT_TRUE(our_reading(ar, k.nbr_chn, err) == theirs) << where << ", then an APE tag";
		EXPECT_EQ(err, "") << where << ", then an APE tag";
		// Noise from two thirds in to the end.
		for (size_t i = bytes.size() * 2 / 3; i < bytes.size(); ++i) {
			bytes[i] = char(rng());
		}
		const std::string damaged = (dir / "damaged.mp3").string();
		std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
		AudioReader dr;
		ASSERT_EQ(dr.open(damaged), "") << where;
		const std::vector<float> past = our_reading(dr, k.nbr_chn, err);
		EXPECT_EQ(err, "") << where << ", damaged";
		const size_t before = theirs.size() / 2;
		ASSERT_GE(past.size(), before) << where << ", damaged";
		EXPECT_TRUE(std::vector<float>(past.begin(), past.begin() + std::ptrdiff_t(before)) == std::vector<float>(theirs.begin(), theirs.begin() + std::ptrdiff_t(before)))
			<< where << ", damaged";
	}
	fs::remove_all(dir);
}

// A stream of a free bit rate without an info frame cut at its start, from a byte to a few frames
// in: its decoder guesses the frames' length from the file's size and the first whole frame's length
// (with its padding or without), and libsndfile reads no further than that guess. Read as libsndfile
// reads the file by its name, whatever the bytes before that frame, at each rate (one that pads
// frames, one that does not) and channels.
TEST(FreeFormatMp3, CutAtItsStartIsReadAsLibsndfileReadsIt)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_free_cut_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	std::mt19937 rng(23);
	std::vector<std::string> failures;
	int rows = 0;
	for (const int rate : {44100, 32000}) {
		for (const int nbr_chn : {1, 2}) {
			const std::string where = std::to_string(rate) + " Hz, " + std::to_string(nbr_chn) + " channels";
			const std::string wav = (dir / "src.wav").string();
			const std::string mp3 = (dir / "free.mp3").string();
			ASSERT_EQ(write_audio_file(swelling_tones(rate, nbr_chn, rng), SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "") << where;
			ASSERT_EQ(std::system(("lame --quiet --freeformat -b 200 -t " + wav + " " + mp3).c_str()), 0) << where;
			std::ifstream in(mp3, std::ios::binary);
			const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			const size_t frame_bytes = size_t(144 * 200000 / rate);
			for (size_t frame = 0; frame < 20; ++frame) {
				for (const size_t in_frame : {size_t(1), size_t(2), 3 + size_t(rng() % (frame_bytes - 6))}) {
					++rows;
					const size_t cut = frame * frame_bytes + in_frame;
					const std::string path = (dir / "cut.mp3").string();
					std::ofstream(path, std::ios::binary).write(bytes.data() + cut, std::streamsize(bytes.size() - cut));
					AudioReader r;
					std::string err = r.open(path);
					const std::vector<float> ours = err.empty() ? our_reading(r, nbr_chn, err) : std::vector<float>();
					const std::vector<float> theirs = libsndfile_reading(path, nbr_chn);
					if (!err.empty() || ours != theirs) {
						failures.push_back(where + ", " + std::to_string(cut) + " bytes cut: " + std::to_string(ours.size() / size_t(nbr_chn)) + " frames read, libsndfile reads "
						                   + std::to_string(theirs.size() / size_t(nbr_chn)) + " " + err);
					}
				}
			}
		}
	}
	EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows << " read otherwise, the first: " << (failures.empty() ? "" : failures[0]);
	fs::remove_all(dir);
}

// Bytes cut from lame's info frame may leave two headers of a free bit rate in it (in its seek table,
// or its padding), one the other's length on: its decoder takes the first for the file's first frame,
// of other channels and another rate, and reads noise. The file's frames are read past it, at their
// own rate and channels.
TEST(FreeFormatMp3, AFalseHeaderBeforeTheFramesIsReadPastAtTheFramesRate)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_false_free_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	AudioData d;
	d._sample_rate = 8000;
	d._chn.assign(1, std::vector<float>(4800));
	for (size_t i = 0; i < d._chn[0].size(); ++i) {
		d._chn[0][i] = 0.4f * std::sin(0.05f * float(i) * (1.0f + float(i) / 4800.0f));
	}
	const std::string wav = (dir / "src.wav").string();
	const std::string mp3 = (dir / "vbr.mp3").string();
	ASSERT_EQ(write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
	ASSERT_EQ(std::system(("lame --quiet -V 0 " + wav + " " + mp3).c_str()), 0);
	const std::vector<float> theirs = libsndfile_reading(mp3, 1);
	std::ifstream in(mp3, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The info frame first (MPEG 2.5, 288 bytes at 32 kbit/s); two false headers in its padding,
	// 60 bytes apart; two bytes cut before them.
	ASSERT_GT(bytes.size(), size_t(600));
	ASSERT_EQ(uint8_t(bytes[0]), 0xFF);
	ASSERT_EQ(uint8_t(bytes[288]), 0xFF);
	for (const size_t at : {200, 260}) {
		const char head[4] = {char(0xFF), char(0xFF), 0, 0};
		std::copy(head, head + 4, bytes.begin() + std::ptrdiff_t(at));
	}
	bytes.erase(bytes.begin() + 56, bytes.begin() + 58);
	const std::string damaged = (dir / "damaged.mp3").string();
	std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
	SF_INFO opened{};
	SNDFILE* const f = sf_open(damaged.c_str(), SFM_READ, &opened);
	ASSERT_NE(f, nullptr);
	sf_close(f);
	EXPECT_TRUE(opened.channels != 1 || opened.samplerate != 8000) << "its decoder takes the frames for the first: the case tells nothing";
	AudioReader r;
	ASSERT_EQ(r.open(damaged), "");
	EXPECT_EQ(r.get_nbr_chn(), 1);
	EXPECT_EQ(r.get_sample_rate(), 8000);
	std::string err;
	const std::vector<float> ours = our_reading(r, r.get_nbr_chn(), err);
	EXPECT_EQ(err, "");
	// The info frame read as damaged: every frame, without the encoder's delay and padding left out.
	EXPECT_GE(ours.size(), theirs.size());
	EXPECT_LE(ours.size(), theirs.size() + 3 * 576);
	fs::remove_all(dir);
}

// Bytes put in before the first frame of a free bit rate (noise, a false header in it or none): its
// decoder is shown the frames alone and told their length as about the file's, past which it is
// shown zeros; noise a frame long or more, or a large tag after the frames, must not make those zeros
// so many that it gives up looking for a next frame in them, losing the last audio with an error.
// Read as the undamaged file at each rate, channels, with lame's info frame and without, whatever
// follows the frames; with nothing put in, the controls.
TEST(FreeFormatMp3, BytesPutInBeforeTheFramesAreReadPastWhateverFollows)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_free_led_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	std::mt19937 rng(31);
	const auto bytes_of = [&rng](size_t n, int mask) { return drawn_bytes(rng, n, mask); };
	// What follows the frames: an APE tag's items, the same with its header or its footer only.
	const auto ape = [](const std::vector<char>& items, bool header_flag) {
		std::vector<char> t;
		const auto head = [&t, &items](uint32_t flags) {
			const std::string id("APETAGEX", 8);
			t.insert(t.end(), id.begin(), id.end());
			for (const uint32_t w : {2000u, uint32_t(items.size() + 32), 1u, flags, 0u, 0u}) {
				for (int i = 0; i < 4; ++i) {
					t.push_back(char(w >> (8 * i)));
				}
			}
		};
		if (header_flag) {
			head(0xA0000000u);
		}
		t.insert(t.end(), items.begin(), items.end());
		head(header_flag ? 0x80000000u : 0u);
		return t;
	};
	const char item_head[] = "\x70\x17\0\0\x02\0\0\0Cover Art (Front)";
	std::vector<char> cover(item_head, item_head + sizeof(item_head));
	const std::vector<char> picture = bytes_of(6000, 0x7F);
	cover.insert(cover.end(), picture.begin(), picture.end());
	const std::vector<char> id3v1 = blank_id3v1();
	const struct {
		const char* name;
		std::vector<char> bytes;
	} tail_arr[] = {
		{"nothing", {}},
		{"junk", bytes_of(3000, 0x7F)},
		{"a large APE tag, its footer only", ape(cover, false)},
		{"a large APE tag with its header", ape(cover, true)},
		{"an ID3v1 tag", id3v1},
	};
	std::vector<std::string> failures;
	int rows = 0;
	for (const int rate : {32000, 44100, 48000}) {
		for (const int nbr_chn : {1, 2}) {
			for (const std::string args : {"-t", ""}) {
				const std::string where = std::to_string(rate) + " Hz, " + std::to_string(nbr_chn) + " channels, lame " + args;
				const std::string wav = (dir / "src.wav").string();
				const std::string mp3 = (dir / "free.mp3").string();
				ASSERT_EQ(write_audio_file(swelling_tones(rate, nbr_chn, rng), SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "") << where;
				ASSERT_EQ(std::system(("lame --quiet --freeformat -b 200 " + args + " " + wav + " " + mp3).c_str()), 0) << where;
				AudioReader r;
				ASSERT_EQ(r.open(mp3), "") << where;
				std::string err;
				const std::vector<float> whole = our_reading(r, nbr_chn, err);
				ASSERT_EQ(err, "") << where;
				std::ifstream in(mp3, std::ios::binary);
				const std::vector<char> frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
				// Nothing, a few bytes, about a frame, several frames.
				for (const size_t put_in : {size_t(0), size_t(9), size_t(700), size_t(2600)}) {
					for (const auto& tail : tail_arr) {
						++rows;
						std::vector<char> b = bytes_of(put_in, 0xFF);
						b.insert(b.end(), frames.begin(), frames.end());
						b.insert(b.end(), tail.bytes.begin(), tail.bytes.end());
						const std::string path = (dir / "led.mp3").string();
						std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
						AudioReader dr;
						err = dr.open(path);
						const std::vector<float> ours = err.empty() ? our_reading(dr, nbr_chn, err) : std::vector<float>();
						if (!err.empty() || ours != whole) {
							failures.push_back(where + ", " + std::to_string(put_in) + " bytes put in, then " + tail.name + ": " + std::to_string(ours.size() / size_t(nbr_chn)) + " frames read of "
							                   + std::to_string(whole.size() / size_t(nbr_chn)) + " " + err);
						}
					}
				}
			}
		}
	}
	EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows << " read otherwise:\n"
								  << failure_lines(failures);
	fs::remove_all(dir);
}

// Bytes put in inside the frame before the last (less than a frame), then bytes that hold no frame
// (junk): the last frame, which no header follows, is still one of the file's, its data going on from
// the frames' before it. Mapped whole, each frame where the bytes put in moved it, with bytes put in
// early on too or not, at each rate, channels, bit rate (free and 128 kbit/s), with lame's info
// frame and without, whatever follows the frames.
TEST(FreeFormatMp3, ALastFrameMovedBeforeJunkIsMapped)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_free_last_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	std::mt19937 rng(37);
	const auto bytes_of = [&rng](size_t n, int mask) { return drawn_bytes(rng, n, mask); };
	std::vector<char> ape_footer(300, 'x');
	const std::string id("APETAGEX", 8);
	ape_footer.insert(ape_footer.end(), id.begin(), id.end());
	for (const uint32_t w : {2000u, 332u, 1u, 0u, 0u, 0u}) {
		for (int i = 0; i < 4; ++i) {
			ape_footer.push_back(char(w >> (8 * i)));
		}
	}
	const std::vector<char> id3v1 = blank_id3v1();
	const struct {
		const char* name;
		std::vector<char> bytes;
	} tail_arr[] = {
		{"nothing", {}},
		{"junk", bytes_of(3000, 0xFF)},
		{"text", bytes_of(5000, 0x7F)},
		{"an APE tag, its footer only", ape_footer},
		{"an ID3v1 tag", id3v1},
	};
	std::vector<std::string> failures;
	int rows = 0;
	for (const int rate : {32000, 44100, 48000}) {
		for (const int nbr_chn : {1, 2}) {
			for (const std::string args : {"--freeformat -b 200 -t", "--freeformat -b 200", "-b 128 -t"}) {
				const std::string where = std::to_string(rate) + " Hz, " + std::to_string(nbr_chn) + " channels, lame " + args;
				const std::string wav = (dir / "src.wav").string();
				const std::string mp3 = (dir / "src.mp3").string();
				ASSERT_EQ(write_audio_file(swelling_tones(rate, nbr_chn, rng), SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "") << where;
				ASSERT_EQ(std::system(("lame --quiet " + args + " " + wav + " " + mp3).c_str()), 0) << where;
				std::ifstream in(mp3, std::ios::binary);
				const std::vector<char> frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
				const int ufd = ::open(mp3.c_str(), O_RDONLY | O_CLOEXEC);
				ASSERT_GE(ufd, 0);
				const MpegFrames whole = map_mpeg_frames(ufd, find_mpeg_frames(ufd, int64_t(frames.size())), int64_t(frames.size()), 16);
				::close(ufd);
				const size_t n = whole.frames.size();
				ASSERT_EQ(whole.runs.size(), size_t(1)) << where;
				ASSERT_GT(n, size_t(8)) << where;
				for (const size_t put_in : {size_t(3), size_t(39), size_t(whole.frames[1].bytes * 2 / 3)}) {
					for (const bool early_flag : {false, true}) {
						for (const auto& tail : tail_arr) {
							++rows;
							// Where each frame lies once the bytes are put in, inside frame 3 and the one before the last.
							std::vector<std::pair<size_t, size_t>> at_arr = {{n - 2, size_t(whole.frames[n - 2].pos) + 100}};
							if (early_flag) {
								at_arr.insert(at_arr.begin(), {3, size_t(whole.frames[3].pos) + 100});
							}
							std::vector<char> b(frames.begin(), frames.end());
							std::vector<int64_t> want;
							for (size_t i = 0; i < n; ++i) {
								want.push_back(whole.frames[i].pos);
							}
							for (auto a = at_arr.rbegin(); a != at_arr.rend(); ++a) {
								const std::vector<char> noise = bytes_of(put_in, 0xFF);
								b.insert(b.begin() + std::ptrdiff_t(a->second), noise.begin(), noise.end());
								for (size_t i = a->first + 1; i < n; ++i) {
									want[i] += int64_t(put_in);
								}
							}
							b.insert(b.end(), tail.bytes.begin(), tail.bytes.end());
							const std::string path = (dir / "moved.mp3").string();
							std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
							const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
							ASSERT_GE(fd, 0);
							const MpegFrames m = map_mpeg_frames(fd, find_mpeg_frames(fd, int64_t(b.size())), int64_t(b.size()), 16);
							::close(fd);
							std::vector<int64_t> got;
							for (const MpegFrames::Frame& f : m.frames) {
								got.push_back(f.pos);
							}
							if (got != want) {
								failures.push_back(where + ", " + std::to_string(put_in) + " bytes put in" + (early_flag ? " twice" : "") + ", then " + tail.name + ": " + std::to_string(got.size())
								                   + " frames mapped of " + std::to_string(n));
							}
						}
					}
				}
			}
		}
	}
	EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows << " mapped otherwise:\n"
								  << failure_lines(failures);
	fs::remove_all(dir);
}
