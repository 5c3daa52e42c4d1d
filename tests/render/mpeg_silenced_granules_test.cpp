// Granules of a whole MP3 file its decoder gives silent where their data are damaged: found in the
// output where the side information codes values, told as places with their silence.
#include "tools/render/MpegSilencedGranules.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace render;

namespace {

// A Layer III frame's header and side information, all zero but big_values of one granule and
// channel; the side information laid out here from the format's fields, apart from the reader's.
struct SideCase {
	const char* name;
	uint8_t head[4];
	int granules;
	int nbr_chn;
	size_t side_at;  // after the header, and the checksum where there is one
	int first_bits;  // main_data_begin, private bits, scfsi
	int channel_bits;  // a granule's fields for one channel
};

const SideCase side_case_arr[] = {
	{"MPEG-1 stereo", {0xff, 0xfb, 0x90, 0x00}, 2, 2, 4, 9 + 3 + 8, 59},
	{"MPEG-1 mono with CRC", {0xff, 0xfa, 0x90, 0xc0}, 2, 1, 6, 9 + 5 + 4, 59},
	{"MPEG-2 stereo", {0xff, 0xf3, 0x90, 0x00}, 1, 2, 4, 8 + 2, 63},
	{"MPEG-2.5 mono with CRC", {0xff, 0xe2, 0x90, 0xc0}, 1, 1, 6, 8 + 1, 63},
};

// Short blocks: window_switching_flag set, block_type 2, after global_gain and scalefac_compress.
std::vector<uint8_t> frame_with_big_values(const SideCase& c, int granule, int chn, uint32_t big_values, bool short_flag = false)
{
	std::vector<uint8_t> f(64, 0);
	std::copy(c.head, c.head + 4, f.begin());
	const size_t at = c.side_at * 8 + size_t(c.first_bits + (granule * c.nbr_chn + chn) * c.channel_bits + 12);
	const auto set = [&f](size_t bit) { f[bit / 8] |= uint8_t(0x80 >> (bit % 8)); };
	for (int b = 0; b < 9; ++b) {
		if ((big_values >> (8 - b)) & 1) {
			set(at + size_t(b));
		}
	}
	if (short_flag) {
		const size_t window_at = at + 9 + 8 + size_t(c.granules == 2 ? 4 : 9);
		set(window_at);
		set(window_at + 1);
	}
	return f;
}

// The global_gain an encoder gives a granule (lame's, for one that codes nothing), set in the
// fields of granule `granule`, channel `chn`, of frame f.
void set_encoders_gain(std::vector<uint8_t>& f, const SideCase& c, int granule, int chn)
{
	constexpr uint32_t GAIN = 210;
	const size_t at = c.side_at * 8 + size_t(c.first_bits + (granule * c.nbr_chn + chn) * c.channel_bits + 12 + 9);
	for (int b = 0; b < 8; ++b) {
		if ((GAIN >> (7 - b)) & 1) {
			f[(at + size_t(b)) / 8] |= uint8_t(0x80 >> ((at + size_t(b)) % 8));
		}
	}
}

TEST(MpegSilencedGranules, SideInformationTellsWhichGranuleCodesValues)
{
	for (const SideCase& c : side_case_arr) {
		SCOPED_TRACE(c.name);
		for (int g = 0; g < c.granules; ++g) {
			for (int ch = 0; ch < c.nbr_chn; ++ch) {
				const std::vector<uint8_t> f = frame_with_big_values(c, g, ch, 1 + uint32_t(g * 37 + ch * 100));
				for (int other = 0; other < 2; ++other) {
					EXPECT_EQ(mpeg_granule_codes_values(f.data(), f.size(), other), other == g) << "granule " << g << ", channel " << ch << ", asked " << other;
				}
				// Cut short before the side information ends: not known.
				EXPECT_FALSE(mpeg_granule_codes_values(f.data(), c.side_at + 2, g));
			}
		}
		const std::vector<uint8_t> none = frame_with_big_values(c, 0, 0, 0);
		EXPECT_FALSE(mpeg_granule_codes_values(none.data(), none.size(), 0));
		EXPECT_TRUE(mpeg_granule_side(none.data(), none.size(), 0).nothing_flag);
		// All its fields zero, its gain too: zeros over it. The gain an encoder gives a granule that
		// codes nothing, in any channel, tells it apart.
		EXPECT_TRUE(mpeg_granule_side(none.data(), none.size(), 0).zeroed_flag);
		for (int ch = 0; ch < c.nbr_chn; ++ch) {
			std::vector<uint8_t> gained = none;
			set_encoders_gain(gained, c, c.granules - 1, ch);
			const MpegGranuleSide quiet = mpeg_granule_side(gained.data(), gained.size(), c.granules - 1);
			EXPECT_TRUE(quiet.nothing_flag && !quiet.zeroed_flag) << "channel " << ch;
		}
		// Short blocks in the last channel and granule, after every field before them.
		const std::vector<uint8_t> last = frame_with_big_values(c, c.granules - 1, c.nbr_chn - 1, 3, true);
		const MpegGranuleSide side = mpeg_granule_side(last.data(), last.size(), c.granules - 1);
		EXPECT_TRUE(side.values_flag && side.short_flag && !side.nothing_flag && !side.zeroed_flag);
		const std::vector<uint8_t> long_blocks = frame_with_big_values(c, c.granules - 1, c.nbr_chn - 1, 3);
		EXPECT_FALSE(mpeg_granule_side(long_blocks.data(), long_blocks.size(), c.granules - 1).short_flag);
	}
	// Not Layer III.
	const uint8_t layer2[8] = {0xff, 0xfd, 0x90, 0x00, 0xff, 0xff, 0xff, 0xff};
	EXPECT_FALSE(mpeg_granule_codes_values(layer2, sizeof(layer2), 0));
}

// Six MPEG-1 mono frames whose granules code values but where `quiet` says (12 granules), in a
// file of their own. Each has its gain, as an encoder writes it, but where `zeroed` says: zeros
// over its fields.
class SixFrames {
public:
	explicit SixFrames(const std::vector<bool>& quiet, const std::vector<bool>& short_blocks = std::vector<bool>(12, false),
	                   const std::vector<bool>& zeroed = std::vector<bool>(12, false))
	{
		char name[] = "/tmp/vortigan_silenced_granules_XXXXXX";
		_fd = ::mkstemp(name);
		::unlink(name);
		const SideCase& c = side_case_arr[1];
		for (int i = 0; i < 6; ++i) {
			std::vector<uint8_t> f(417, 0);
			for (int g = 0; g < 2; ++g) {
				const size_t k = size_t(i * 2 + g);
				if (!quiet[k] && !zeroed[k]) {
					const std::vector<uint8_t> side = frame_with_big_values(c, g, 0, 200, short_blocks[k]);
					for (size_t b = 0; b < side.size(); ++b) {
						f[b] |= side[b];
					}
				}
				if (!zeroed[k]) {
					set_encoders_gain(f, c, g, 0);
				}
			}
			std::copy(c.head, c.head + 4, f.begin());
			EXPECT_EQ(::write(_fd, f.data(), f.size()), ssize_t(f.size()));
			_map.frames.push_back({int64_t(i) * 417, 0, 0, 417, 0, 100, 411});
		}
		_map.frame_samples = 1152;
		_map.rate = 44100;
		_map.nbr_chn = 1;
	}
	~SixFrames() { ::close(_fd); }
	int fd() const { return _fd; }
	const MpegFrames& map() const { return _map; }

private:
	int _fd = -1;
	MpegFrames _map;
};

// The rule both readers follow, granule by granule: S gave sound, z is silence the song holds (it
// should give none), d is silence where it should give sound, L is silence the damage left.
struct DropRow {
	const char* what;
	bool after_flag;  // what comes before the first granule is taken for sound
	const char* granules;
	const char* dropped;  // 1 where a granule was dropped
	int asked;  // granules asked whether they should sound: the silent ones right after sound
};

const DropRow drop_row_arr[] = {
	{"right after sound", false, "Sd", "01", 1},
	{"after a pause the song holds", false, "Szd", "000", 1},
	{"after one dropped, on", false, "Sddd", "0111", 3},
	{"right after the damage's silence", false, "Ld", "01", 1},
	{"at the start, before is not known", true, "dd", "11", 2},
	{"at the start, before is silence", false, "dd", "00", 0},
	{"sound between", false, "SdSzdSd", "0100001", 3},
};

TEST(MpegSilencedGranules, AGranuleIsDroppedWhereItShouldSoundRightAfterSound)
{
	for (const DropRow& row : drop_row_arr) {
		SCOPED_TRACE(row.what);
		MpegGranuleDrops drops(row.after_flag);
		std::string got;
		int asked = 0;
		for (const char* g = row.granules; *g != '\0'; ++g) {
			const bool silent_flag = *g != 'S';
			const bool dropped_flag = drops.next(silent_flag, *g == 'L', [&] {
				++asked;
				return *g == 'd';
			});
			EXPECT_EQ(drops.dropped(), dropped_flag);
			got += dropped_flag ? '1' : '0';
		}
		EXPECT_EQ(got, row.dropped);
		EXPECT_EQ(asked, row.asked) << "asked only of a silent granule right after sound";
	}
}

TEST(MpegSilencedGranules, GranulesDroppedAfterSoundAreToldWithTheSilenceAfterThem)
{
	// Granule 5 codes nothing (a pause begins); 3, 9 and 10 are dropped; 11 is the rest of 10's
	// frame; 6 and 7 begin sound after the pause, silent in their own slots. Granule 4, the first
	// decoded after 3, gives 3's sound late: silenced.
	const SixFrames file({false, false, false, false, false, true, false, false, false, false, false, true});
	std::vector<float> out(12 * 576, 0.25f);
	const auto silence = [&out](int64_t from, int64_t to) { std::fill(out.begin() + from, out.begin() + to, 0.0f); };
	silence(3 * 576, 4 * 576 + 10);  // the next granule begins silent
	silence(5 * 576, 8 * 576);
	silence(9 * 576, 12 * 576);
	for (const int64_t chunk : {int64_t(1000), int64_t(577), int64_t(12 * 576)}) {
		SCOPED_TRACE("read " + std::to_string(chunk) + " frames at a time");
		std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
		ASSERT_TRUE(watch);
		for (int round = 0; round < 2; ++round) {
			watch->restart();
			std::vector<float> read = out;
			for (int64_t at = 0; at < int64_t(read.size()); at += chunk) {
				watch->look(read.data() + at, std::min<int64_t>(chunk, int64_t(read.size()) - at), 1, at);
			}
			EXPECT_TRUE(std::all_of(read.begin() + 4 * 576, read.begin() + 5 * 576, [](float v) { return v == 0.0f; }));
			EXPECT_TRUE(std::equal(read.begin() + 5 * 576, read.end(), out.begin() + 5 * 576));
			const std::vector<DamagePlace>& p = watch->get_places();
			ASSERT_EQ(p.size(), 2u);
			EXPECT_EQ(p[0].at, 3 * 576);
			EXPECT_EQ(p[0].silent, 2 * 576);
			EXPECT_EQ(p[1].at, 9 * 576);
			EXPECT_EQ(p[1].silent, 3 * 576);
			EXPECT_FALSE(p[0].left_out() || p[1].left_out());
		}
	}
}

TEST(MpegSilencedGranules, AGranuleInShortBlocksAfterOneThatCodesNothingMayBeginSilent)
{
	// The encoder's onset after a pause: granule 3 codes nothing, 4 codes values in short blocks
	// and is silent in its slot (the sound begins in its last short window): not told. Granule 7,
	// in short blocks after 6 that codes values, and 9, in long blocks after 8 that codes nothing,
	// silent after sound, are dropped: told, with 8 and 10, the granules decoded after them.
	std::vector<bool> quiet(12, false);
	quiet[3] = quiet[8] = true;
	std::vector<bool> short_blocks(12, false);
	short_blocks[4] = short_blocks[7] = true;
	const SixFrames file(quiet, short_blocks);
	std::vector<float> out(12 * 576, 0.25f);
	for (const int g : {4, 7, 9}) {
		std::fill(out.begin() + g * 576, out.begin() + (g + 1) * 576, 0.0f);
	}
	std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
	ASSERT_TRUE(watch);
	watch->look(out.data(), int64_t(out.size()), 1, 0);
	const std::vector<DamagePlace>& p = watch->get_places();
	ASSERT_EQ(p.size(), 1u);
	EXPECT_EQ(p[0].at, 7 * 576);
	EXPECT_EQ(p[0].silent, 4 * 576);
}

// An onset after a pause silent in its slot, and what follows it: granule `nothing` codes nothing,
// the one after it codes values in short blocks (or long), and the output is silent where
// `silent` says ('1', one granule a character). The granule decoded after those dropped is
// silenced and told with them.
struct OnsetRow {
	const char* what;
	int nothing;
	bool short_flag;
	const char* silent;
	int64_t at;  // the place told, in granules; -1 where none is
	int64_t granules;  // its silence
};

const OnsetRow onset_row_arr[] = {
	{"the onset's frame silent", 3, true, "000111000000", 4, 3},
	{"the onset's frame and the next silent", 3, true, "000111110000", 4, 5},
	{"the onset silent, the rest of its frame sounding", 3, true, "000110000000", -1, 0},
	{"the onset sounding, the rest of its frame silent", 3, true, "000101000000", 5, 2},
	{"the onset last in its frame, the next frame silent", 4, true, "000011110000", 6, 3},
	{"the onset last in its frame, the next frame sounding", 4, true, "000011000000", -1, 0},
	{"long blocks after the pause: the pause goes on", 3, false, "000111000000", -1, 0},
	{"the pause from the start, the onset last in the first frame, the next granule silent", 0, true, "111000000000", 2, 2},
};

TEST(MpegSilencedGranules, AnOnsetSilentInItsSlotIsFollowedAsSound)
{
	for (const OnsetRow& row : onset_row_arr) {
		SCOPED_TRACE(row.what);
		std::vector<bool> quiet(12, false);
		quiet[size_t(row.nothing)] = true;
		std::vector<bool> short_blocks(12, false);
		short_blocks[size_t(row.nothing + 1)] = row.short_flag;
		const SixFrames file(quiet, short_blocks);
		std::vector<float> out(12 * 576, 0.25f);
		for (size_t g = 0; g < 12; ++g) {
			if (row.silent[g] == '1') {
				std::fill(out.begin() + std::ptrdiff_t(g * 576), out.begin() + std::ptrdiff_t((g + 1) * 576), 0.0f);
			}
		}
		std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
		ASSERT_TRUE(watch);
		watch->look(out.data(), int64_t(out.size()), 1, 0);
		const std::vector<DamagePlace>& p = watch->get_places();
		EXPECT_EQ(p.size(), row.at < 0 ? 0u : 1u);
		if (row.at >= 0 && !p.empty()) {
			EXPECT_EQ(p[0].at, row.at * 576);
			EXPECT_EQ(p[0].silent, row.granules * 576);
		}
	}
}

// Granules dropped amid sound, and the one its decoder gives after them, which holds their sound
// late ('d' dropped, 'q' codes nothing and is silent, 's' sounds; 12 granules, two a frame).
struct LateRow {
	const char* what;
	const char* granules;
	int64_t at;  // the place told, in granules
	int64_t granules_told;  // its silence, the late granule's with it
	int late;  // the granule silenced: -1 where none follows those dropped
};

const LateRow late_row_arr[] = {
	{"a frame's first granule, and so its second", "ssddssssssss", 2, 3, 4},
	{"a frame's second granule alone", "sssdssssssss", 3, 2, 4},
	{"two frames", "ssddddssssss", 2, 5, 6},
	{"the late granule a pause's first, told as the silence after those dropped is", "sssdqqqqssss", 3, 2, 4},
	{"at the end", "ssssssssssdd", 10, 2, -1},
	{"twice", "sdsssssddsss", 1, 2, 2},
};

TEST(MpegSilencedGranules, TheGranuleDecodedAfterThoseDroppedIsSilencedAndTold)
{
	for (const LateRow& row : late_row_arr) {
		for (const int64_t chunk : {int64_t(100), int64_t(576), int64_t(12 * 576)}) {
			SCOPED_TRACE(std::string(row.what) + ", read " + std::to_string(chunk) + " frames at a time");
			std::vector<bool> quiet(12);
			std::vector<float> out(12 * 576, 0.25f);
			for (size_t g = 0; g < 12; ++g) {
				quiet[g] = row.granules[g] == 'q';
				if (row.granules[g] != 's') {
					std::fill(out.begin() + std::ptrdiff_t(g * 576), out.begin() + std::ptrdiff_t((g + 1) * 576), 0.0f);
				}
			}
			const SixFrames file(quiet);
			std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
			ASSERT_TRUE(watch);
			std::vector<float> read = out;
			for (int64_t at = 0; at < int64_t(read.size()); at += chunk) {
				watch->look(read.data() + at, std::min<int64_t>(chunk, int64_t(read.size()) - at), 1, at);
			}
			for (size_t g = 0; g < 12; ++g) {
				const auto from = std::ptrdiff_t(g * 576);
				const bool late_flag = int(g) == row.late || (row.late == 2 && g == 9);
				EXPECT_EQ(std::all_of(read.begin() + from, read.begin() + from + 576, [](float v) { return v == 0.0f; }), late_flag || row.granules[g] != 's') << "granule " << g;
			}
			const std::vector<DamagePlace>& p = watch->get_places();
			ASSERT_FALSE(p.empty());
			EXPECT_EQ(p[0].at, row.at * 576);
			EXPECT_EQ(p[0].silent, row.granules_told * 576);
		}
	}
}

TEST(MpegSilencedGranules, AWholeFileThatSoundsWhereItCodesValuesIsToldNothing)
{
	const SixFrames file(std::vector<bool>(12, false));
	std::vector<float> out(12 * 576, 0.0f);
	for (size_t i = 0; i < out.size(); i += 2) {
		out[i] = 0.5f;  // silent samples alone, no granule silent all along
	}
	std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
	ASSERT_TRUE(watch);
	watch->look(out.data(), int64_t(out.size()), 1, 0);
	EXPECT_TRUE(watch->get_places().empty());
}

// Output that ends inside a granule, the rest of it left out as gapless decoding leaves the
// encoder's padding out ('d' dropped, 'q' codes nothing and is silent, 's' sounds; 12 granules,
// two a frame): the granule it ends inside is judged by what the output holds of it.
struct EndRow {
	const char* what;
	const char* granules;
	int64_t len;  // the output's, in samples
	int64_t at;  // the place told, in samples; -1 where none is
	int64_t silent;  // its silence
};

const EndRow end_row_arr[] = {
	{"inside a granule dropped after sound", "sssssssssssd", 11 * 576 + 349, 11 * 576, 349},
	{"a few samples into it", "sssssssssssd", 11 * 576 + 20, 11 * 576, 20},
	{"inside a frame's first granule dropped", "ssssssssssds", 10 * 576 + 300, 10 * 576, 300},
	{"inside the rest of a frame dropped", "ssssssssssdd", 11 * 576 + 200, 10 * 576, 576 + 200},
	{"at a dropped granule's end", "sssssssssssd", 12 * 576, 11 * 576, 576},
	{"inside a pause's granule", "sssssssssssq", 11 * 576 + 349, -1, 0},
	{"inside a granule that codes values after a pause", "ssssssssssqd", 11 * 576 + 349, -1, 0},
	{"inside a granule that sounds", "ssssssssssss", 11 * 576 + 349, -1, 0},
};

TEST(MpegSilencedGranules, TheGranuleTheOutputEndsInsideIsJudgedByWhatItHolds)
{
	for (const EndRow& row : end_row_arr) {
		for (const int64_t chunk : {int64_t(100), int64_t(576), int64_t(12 * 576)}) {
			SCOPED_TRACE(std::string(row.what) + ", read " + std::to_string(chunk) + " frames at a time");
			std::vector<bool> quiet(12);
			std::vector<float> out(size_t(row.len), 0.25f);
			for (size_t g = 0; g < 12; ++g) {
				quiet[g] = row.granules[g] == 'q';
				const int64_t from = std::min(row.len, int64_t(g) * 576);
				if (row.granules[g] != 's') {
					std::fill(out.begin() + from, out.begin() + std::min(row.len, from + 576), 0.0f);
				}
			}
			const SixFrames file(quiet);
			std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
			ASSERT_TRUE(watch);
			for (int64_t at = 0; at < row.len; at += chunk) {
				watch->look(out.data() + at, std::min<int64_t>(chunk, row.len - at), 1, at);
			}
			watch->end(row.len);
			watch->end(row.len);  // an end read again tells nothing more
			const std::vector<DamagePlace>& p = watch->get_places();
			EXPECT_EQ(p.size(), row.at < 0 ? 0u : 1u);
			if (row.at >= 0 && !p.empty()) {
				EXPECT_EQ(p[0].at, row.at);
				EXPECT_EQ(p[0].silent, row.silent);
			}
		}
	}
}

// Granules zeros were written over, and the silence the output holds from inside one of them
// ('v' codes values, 's' in short blocks, 'q' codes nothing with the gain an encoder gives it, 'z'
// zeroed; one a granule). Zeroed, it gives its decoder's fading tail of the granule before, then
// silence up to the sound of a granule after it: the damage's, told from where it begins. Silence
// that begins in a granule the encoder left coding nothing is the song's.
struct ZeroedRow {
	const char* what;
	const char* granules;
	int64_t silent_from;  // the output's silence, in samples; -1 where it has none
	int64_t silent_to;
	int64_t at;  // the place told; -1 where none is
	int64_t silent;
};

const ZeroedRow zeroed_row_arr[] = {
	{"a frame zeroed, its second granule silent from its filter's tail", "vvvvzzvvvvvv", 5 * 576 + 480, 6 * 576 + 22, 5 * 576 + 480, 118},
	{"likewise, the frame's silence ending with its granule", "vvvvzzvvvvvv", 5 * 576 + 480, 6 * 576, 5 * 576 + 480, 96},
	{"the last frame zeroed, the output ending in its silence", "vvvvvvvvvvzz", 11 * 576 + 480, 12 * 576, 11 * 576 + 480, 96},
	{"the encoder's silence in their place", "vvvvqqvvvvvv", 5 * 576 + 480, 6 * 576 + 22, -1, 0},
	{"one granule zeroed, the output sounding", "vvvvvzvvvvvv", -1, -1, -1, 0},
	{"a pause of the encoder's before the zeroed frame", "vvvqqzzvvvvv", 4 * 576 + 480, 7 * 576 + 22, -1, 0},
	{"short blocks after the zeroed frame, silent in their slot: dropped, not an onset", "vvvvzzsvvvvv", 5 * 576 + 480, 7 * 576, 5 * 576 + 480, 1248},
	{"short blocks after the encoder's silence, silent in their slot: an onset", "vvvvqqsvvvvv", 5 * 576 + 480, 7 * 576, -1, 0},
};

TEST(MpegSilencedGranules, TheSilenceZerosOverGranulesLeaveIsToldWhereItBegins)
{
	for (const ZeroedRow& row : zeroed_row_arr) {
		SCOPED_TRACE(row.what);
		std::vector<bool> quiet(12, false);
		std::vector<bool> short_blocks(12, false);
		std::vector<bool> zeroed(12, false);
		for (size_t g = 0; g < 12; ++g) {
			quiet[g] = row.granules[g] == 'q';
			short_blocks[g] = row.granules[g] == 's';
			zeroed[g] = row.granules[g] == 'z';
		}
		const SixFrames file(quiet, short_blocks, zeroed);
		std::vector<float> out(12 * 576, 0.25f);
		if (row.silent_from >= 0) {
			std::fill(out.begin() + row.silent_from, out.begin() + row.silent_to, 0.0f);
		}
		std::unique_ptr<MpegSilencedGranules> watch = MpegSilencedGranules::watch(file.fd(), file.map());
		ASSERT_TRUE(watch);
		watch->look(out.data(), int64_t(out.size()), 1, 0);
		watch->end(int64_t(out.size()));
		const std::vector<DamagePlace>& p = watch->get_places();
		EXPECT_EQ(p.size(), row.at < 0 ? 0u : 1u);
		if (row.at >= 0 && !p.empty()) {
			EXPECT_EQ(p[0].at, row.at);
			EXPECT_EQ(p[0].silent, row.silent);
		}
	}
}

}  // namespace
