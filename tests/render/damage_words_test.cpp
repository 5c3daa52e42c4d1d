// The words that tell what reading a file past damage met (damage_lines), a table of what was met
// against the lines, every kind of line as users read it; and how the frames handed out silent are
// given to the places they belong to (places_with_silence), a table of cases and a generator of
// places and stretches of silence checked against what must hold of any answer.
#include "support/CaseName.h"
#include "tools/render/FormatReading.h"
#include "tools/render/MpegPastDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace damage_words {

using Part = render::DamagePlace::Part;

render::DamagePlace place(int64_t at, int64_t silent, int64_t left_bytes = 0, int64_t left_frames = 0, int64_t twice = 0)
{
	return {at, silent, left_bytes, left_frames, twice};
}

render::DamagePlace left_at(render::DamagePlace p, int64_t at)
{
	p.left_at = at;
	return p;
}

render::DamagePlace unknown_time(render::DamagePlace p)
{
	p.time_unknown_flag = true;
	return p;
}

// A place whose loss is its share, a guess, of what the file counts lost at two places or more.
render::DamagePlace shared(render::DamagePlace p)
{
	p.shared_flag = true;
	return p;
}

// A place whose damage lies in a frame that took its data from the damage before.
render::DamagePlace reached(render::DamagePlace p)
{
	p.reached_flag = true;
	return p;
}

render::DamagePlace part(Part which)
{
	render::DamagePlace p = place(0, 0);
	p.part = which;
	return p;
}

render::DamageMet met_of(std::vector<render::DamagePlace> places)
{
	render::DamageMet met;
	met.places = std::move(places);
	return met;
}

render::DamageMet ended(render::DamageMet met, int64_t at, int64_t tail, bool lost_flag = true)
{
	met.ended_at = at;
	met.ended_tail = tail;
	met.ended_lost_flag = lost_flag;
	return met;
}

struct WordsCase {
	const char* what;
	render::DamageMet met;
	std::vector<std::string> lines;  // after `the audio file "x.mp3" `
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
	*os << c.what;
}

render::DamageMet stopped(render::DamageMet met, int64_t at, int64_t restarts)
{
	met.stopped_at = at;
	met.restarts = restarts;
	return met;
}

render::DamageMet other(render::DamageMet met, int64_t at, int channels, int32_t rate)
{
	met.other = {at, channels, rate};
	return met;
}

// At 44100 Hz: 88200 is 2.00 s.
const WordsCase words_arr[] = {
	{"Nothing", met_of({}), {}},
	{"OneSilentPlace", met_of({place(88200, 1152)}), {"is damaged: 1152 frames from frame 88200 (2.00 s) on could not be decoded and are silent in the output"}},
	{"OneSilentFrame", met_of({place(88200, 1)}), {"is damaged: 1 frame from frame 88200 (2.00 s) on could not be decoded and is silent in the output"}},
	{"SilentPlaces",
     met_of({place(44100, 1000), place(88200, 2000), place(132300, 3000)}),
     {"is damaged in 3 places from frame 44100 (1.00 s) to frame 132300 (3.00 s): 6000 frames could not be decoded and are silent in the output"}},
	{"BytesLeftOut", met_of({place(88200, 0, 3000)}), {"is damaged after 88200 frames (2.00 s): its decoder left out 3000 bytes it could not read there, and the output goes on with what follows"}},
	{"FramesLeftOutNotBytes",
     met_of({place(88200, 0, 3000, 4608)}),
     {"is damaged after 88200 frames (2.00 s): its decoder left out 4608 frames it could not read there, and the output goes on with what follows"}},
	{"BytesAndFramesHeldTwice",
     met_of({place(88200, 0, 700, 0, 1152)}),
     {"is damaged after 88200 frames (2.00 s): its decoder left out 700 bytes it could not read there and 1152 frames it holds twice, and the output goes on with what follows"}},
	{"LeftOutInPlaces",
     met_of({place(44100, 0, 10), place(88200, 0, 1)}),
     {"is damaged in 2 places from frame 44100 (1.00 s) to frame 88200 (2.00 s): its decoder left out 11 bytes it could not read there, and the output goes on with what follows"}},
	{"AnUnknownTime",
     met_of({unknown_time(place(88200, 0, 8))}),
     {"is damaged after 88200 frames (2.00 s): its decoder left out 8 bytes it could not read there and an unknown time of audio, and the output goes on with what follows"}},
	{"OnlyAnUnknownTime",
     met_of({unknown_time(place(88200, 0))}),
     {"is damaged after 88200 frames (2.00 s): its decoder left out an unknown time of audio, and the output goes on with what follows"}},
	{"AllThatCanBeLeftOut",
     met_of({unknown_time(place(88200, 0, 8, 0, 1152))}),
     {"is damaged after 88200 frames (2.00 s): its decoder left out 8 bytes it could not read there, 1152 frames it holds twice and an unknown time of audio, and the output goes on with what follows"}},
	// The frame before bytes put in is silent: its silence starts before the bytes.
	{"SilentThenLeftOutInOnePlace",
     met_of({left_at(place(87048, 2304, 3000), 88200)}),
     {"is damaged: 2304 frames from frame 87048 (1.97 s) on could not be decoded and are silent in the output; after frame 88200 (2.00 s) its decoder left out 3000 bytes it could not read there, and the output goes on with what follows"}},
	{"SilentAndLeftOutInPlaces",
     met_of({place(44100, 1152), place(88200, 0, 500)}),
     {"is damaged in 2 places from frame 44100 (1.00 s) to frame 88200 (2.00 s): 1152 frames could not be decoded and are silent in the output; after frame 88200 (2.00 s) its decoder left out 500 bytes it could not read there, and the output goes on with what follows"}},
	{"SilentAndLeftOutAtSomeOfThem",
     met_of({place(22050, 0, 7), place(44100, 1152), left_at(place(86000, 2304, 500), 88200)}),
     {"is damaged in 3 places from frame 22050 (0.50 s) to frame 88200 (2.00 s): 3456 frames could not be decoded and are silent in the output; at 2 of them, from frame 22050 (0.50 s) to frame 88200 (2.00 s), its decoder left out 507 bytes it could not read there, and the output goes on with what follows"}},
	// What two places or more lost shared by a guess: said of the frames told lost, silent or left
	// out, not of bytes; one such place alone among others shares nothing.
	{"SilentSharedByAGuess",
     met_of({shared(place(44100, 1152)), shared(place(88200, 2304))}),
     {"is damaged in 2 places from frame 44100 (1.00 s) to frame 88200 (2.00 s): 3456 frames could not be decoded and are silent in the output, shared among the places by a guess"}},
	{"LeftOutSharedByAGuess",
     met_of({shared(place(44100, 0, 300, 1152)), shared(place(88200, 0, 500, 3456))}),
     {"is damaged in 2 places from frame 44100 (1.00 s) to frame 88200 (2.00 s): its decoder left out 4608 frames it could not read there, shared among the places by a guess, and the output goes on with what follows"}},
	{"SharedSilenceAndBytesLeftOut",
     met_of({shared(place(22050, 1152)), shared(place(44100, 2304)), place(88200, 0, 500)}),
     {"is damaged in 3 places from frame 22050 (0.50 s) to frame 88200 (2.00 s): 3456 frames could not be decoded and are silent in the output, shared among the places by a guess; after frame 88200 (2.00 s) its decoder left out 500 bytes it could not read there, and the output goes on with what follows"}},
	{"OneSharedPlaceAmongOthers",
     met_of({shared(place(44100, 1152)), place(88200, 2304)}),
     {"is damaged in 2 places from frame 44100 (1.00 s) to frame 88200 (2.00 s): 3456 frames could not be decoded and are silent in the output"}},
	{"EndedAtDamage",
     ended(met_of({}), 88200, 300750),
     {"is damaged after 88200 frames (2.00 s): no frame that can be decoded follows in its last 300750 bytes, and the output ends there"}},
	{"SilentThenEnded",
     ended(met_of({place(87048, 1152)}), 88200, 25913),
     {"is damaged: 1152 frames from frame 87048 (1.97 s) on could not be decoded and are silent in the output; no frame that can be decoded follows in its last 25913 bytes, and the output ends after 88200 frames (2.00 s)"}},
	// A file that counts no frames does not tell whether bytes after its last held audio.
	{"EndsInBytesThatMayBeNoAudio",
     ended(met_of({}), 88200, 5000, false),
     {"ends in 5000 bytes that hold no frame that can be decoded, after 88200 frames (2.00 s): the output ends there; the file does not count its frames, so whether those bytes held audio is not known"}},
	{"SilentThenBytesThatMayBeNoAudio",
     ended(met_of({place(44100, 1152)}), 88200, 5000, false),
     {"is damaged: 1152 frames from frame 44100 (1.00 s) on could not be decoded and are silent in the output",
      "ends in 5000 bytes that hold no frame that can be decoded, after 88200 frames (2.00 s): the output ends there; the file does not count its frames, so whether those bytes held audio is not known"}},
	{"Bound",
     stopped(met_of({place(44100, 1152), place(66150, 1152)}), 88200, 70),
     {"is damaged in 2 places from frame 44100 (1.00 s) to frame 66150 (1.50 s): 2304 frames could not be decoded and are silent in the output",
      "is damaged in more places than are read past in a file of its size (70): the output ends after 88200 frames (2.00 s)"}},
	{"AnotherStream",
     other(met_of({}), 88200, 1, 22050),
     {"holds another stream from frame 88200 (2.00 s) on, of 1 channel at 22050 Hz where the audio before it has 2 channels at 44100 Hz: the output ends there"}},
	{"AnotherCodec", other(met_of({}), 88200, 2, 0), {"holds another stream from frame 88200 (2.00 s) on, neither Vorbis nor Opus: the output ends there"}},
	// Parts before the audio, a line each, before the places'.
	{"TagBlock", met_of({part(Part::TAG_BLOCK)}), {"is damaged in its tag block, which is not read: no audio is lost there"}},
	{"PictureBlockThenAPlace",
     met_of({part(Part::PICTURE_BLOCK), place(88200, 4096)}),
     {"is damaged in its picture block, which is not read: no audio is lost there",
      "is damaged: 4096 frames from frame 88200 (2.00 s) on could not be decoded and are silent in the output"}},
	{"MetadataBlock", met_of({part(Part::METADATA)}), {"is damaged in a metadata block before its audio, which is not read: no audio is lost there"}},
	{"InfoFrame", met_of({part(Part::INFO_FRAME)}), {"is damaged in its info frame, which is not read: the file is read as one without it"}},
	// A place where nothing was lost is none.
	{"PlaceOfNothing", met_of({place(44100, 0), place(88200, 1152)}), {"is damaged: 1152 frames from frame 88200 (2.00 s) on could not be decoded and are silent in the output"}},
};

class DamageWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(DamageWords, TellWhatWasMetLineByLine)
{
	const WordsCase& c = GetParam();
	std::vector<std::string> want;
	for (const std::string& line : c.lines) {
		want.push_back("the audio file \"x.mp3\" " + line);
	}
	EXPECT_EQ(render::damage_lines("x.mp3", 44100, 2, c.met), want);
}

INSTANTIATE_TEST_SUITE_P(Met, DamageWords, ::testing::ValuesIn(words_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// The silence handed out, given to the places.
using Stretches = std::vector<std::pair<int64_t, int64_t>>;

struct SilenceCase {
	const char* what;
	std::vector<render::DamagePlace> places;
	Stretches silences;
	int64_t ended_at;
	std::vector<render::DamagePlace> told;
};

void PrintTo(const SilenceCase& c, std::ostream* os)
{
	*os << c.what;
}

const SilenceCase silence_arr[] = {
	{"GapAfterThePlace", {place(10000, 2304)}, {{10000, 12304}}, -1, {place(10000, 2304)}},
	// The frame before the place, muted, and the gap: told from the muted frame.
	{"MutedFrameBeforeAndGap", {place(10000, 2304)}, {{8848, 12304}}, -1, {place(8848, 3456)}},
	// Bytes put in: the frame before and the one after muted, the bytes left out where they lay.
	{"MutedAboutBytesPutIn", {place(10000, 0, 3000)}, {{8848, 11152}}, -1, {left_at(place(8848, 2304, 3000), 10000)}},
	// A frame whose data lay in lost bytes, muted, a frame after the place's silence: sound between
	// them, a place of its own (one place's words would say its silence runs unbroken).
	{"MutedFrameApart", {place(10000, 1152)}, {{10000, 11152}, {12304, 13456}}, -1, {place(10000, 1152), place(12304, 1152)}},
	{"MutedFramesApart", {place(10000, 1152, 30)}, {{10000, 11152}, {12304, 13456}, {14608, 15760}}, -1, {place(10000, 1152, 30), place(12304, 1152), place(14608, 1152)}},
	// One stretch over two places: split where the second lies.
	{"TwoPlacesInOneStretch", {place(10000, 1152), place(11152, 1152)}, {{8848, 12304}}, -1, {place(8848, 2304), place(11152, 1152)}},
	// Silence before the first place and near none: the nearest place after; but where that place
	// lies in silence of its own, a place of its own.
	{"SilenceBeforeEveryPlace", {place(50000, 0, 7)}, {{0, 1152}}, -1, {left_at(place(0, 1152, 7), 50000)}},
	{"SilenceBeforeAPlaceInSilence", {place(50000, 1152, 7)}, {{0, 1152}, {50000, 51152}}, -1, {place(0, 1152), place(50000, 1152, 7)}},
	// Silence no place is near: a place of its own.
	{"NoPlace", {}, {{0, 1152}}, -1, {place(0, 1152)}},
	// The frame before where the output ends at damage: a place of its own, not the place before.
	{"BeforeTheEnd", {place(10000, 1152)}, {{10000, 11152}, {50000, 51152}}, 51152, {place(10000, 1152), place(50000, 1152)}},
	// A place told before any frame was handed out counts none yet.
	// Places whose loss was shared by a guess keep it.
	{"SharedPlaces", {shared(place(10000, 2304)), shared(place(50000, 1152))}, {{10000, 12304}, {50000, 51152}}, -1, {shared(place(10000, 2304)), shared(place(50000, 1152))}},
	{"NoneHandedOut", {place(10000, 2304, 0, 0, 1152)}, {}, -1, {place(10000, 0, 0, 0, 1152)}},
	// A part of the file before the audio takes no silence.
	{"PartBeforeTheAudio", {part(Part::INFO_FRAME), place(10000, 0)}, {{10000, 11152}}, -1, {part(Part::INFO_FRAME), place(10000, 1152)}},
};

bool same_place(const render::DamagePlace& a, const render::DamagePlace& b)
{
	return a.at == b.at && a.silent == b.silent && a.left_bytes == b.left_bytes && a.left_frames == b.left_frames && a.twice == b.twice
	       && a.left_at == b.left_at && a.time_unknown_flag == b.time_unknown_flag && a.part == b.part && a.shared_flag == b.shared_flag;
}

std::string shown(const std::vector<render::DamagePlace>& places)
{
	std::string s;
	for (const render::DamagePlace& p : places) {
		s += "{at " + std::to_string(p.at) + ", silent " + std::to_string(p.silent) + ", bytes " + std::to_string(p.left_bytes) + ", left at "
		     + std::to_string(p.left_at) + ", part " + std::to_string(int(p.part)) + "} ";
	}
	return s;
}

class PlacesWithSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(PlacesWithSilence, GiveEachPlaceTheSilenceAboutIt)
{
	const SilenceCase& c = GetParam();
	const std::vector<render::DamagePlace> told = render::places_with_silence(c.places, c.silences, c.ended_at);
	EXPECT_TRUE(told.size() == c.told.size() && std::equal(told.begin(), told.end(), c.told.begin(), same_place)) << shown(told) << "\nwanted: " << shown(c.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacesWithSilence, ::testing::ValuesIn(silence_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Stretches with only digital silence between them (a pause the song holds, not counted) are one
// run of silence: the words of one place may tell them; with sound between, not.
TEST(PlacesWithSilenceRuns, TellStretchesOfOneRunAsOnePlace)
{
	const std::vector<render::DamagePlace> places = {place(10000, 1152)};
	const Stretches silences = {{10000, 11152}, {12304, 13456}, {15000, 15576}};
	const std::vector<render::DamagePlace> told = render::places_with_silence(places, silences, -1, {0, 0, 1});
	const std::vector<render::DamagePlace> want = {place(10000, 2304), place(15000, 576)};
	EXPECT_TRUE(told.size() == want.size() && std::equal(told.begin(), told.end(), want.begin(), same_place)) << shown(told) << "\nwanted: " << shown(want);
}

// Drawn: places of damage along an output, each with frames muted before it (the frame before the
// damage), a gap, and frames muted after it, and at some a frame muted apart, sound before it (one
// whose data lay in the damage), as a reading hands them out; stretches that touch are one.
// Whatever is drawn, every silent frame is told once, each place's silence in one stretch, a
// place of its own for each frame apart, each place keeps what it left out and is told from where
// the silence about it begins, and the first place named is where the first silence begins.
TEST(PlacesWithSilenceDrawn, TellEverySilentFrameOnceFromWhereItsSilenceBegins)
{
	const int cases = 3000;
	for (int n = 0; n < cases; ++n) {
		const uint32_t seed = 0xD4A3u + uint32_t(n);
		std::mt19937 rng(seed);
		const auto draw = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
		const int64_t spf = (draw(0, 1) == 0) ? 1152 : 576;
		std::vector<render::DamagePlace> places;
		Stretches silences;
		int64_t at = 0;
		int64_t total = 0;
		int64_t apart = 0;  // frames muted apart
		const int64_t nbr_places = draw(1, 12);
		for (int64_t k = 0; k < nbr_places; ++k) {
			at += spf * draw(k == 0 ? 0 : 1, 40);
			const int64_t before = (at >= spf) ? spf * draw(0, 1) : 0;
			const int64_t gap = spf * draw(0, 6);
			const int64_t after = spf * draw(0, 2);
			const bool apart_flag = draw(0, 3) == 0;
			places.push_back(place(at, gap, draw(0, 1) * draw(1, 3000)));
			const int64_t from = at - before;
			const int64_t to = at + gap + after;
			if (to > from) {
				if (!silences.empty() && silences.back().second >= from) {
					total += to - silences.back().second;
					silences.back().second = to;
				} else {
					silences.push_back({from, to});
					total += to - from;
				}
			}
			at = std::max(at, to);
			if (apart_flag && to > from) {
				at += spf * draw(1, 3);
				silences.push_back({at, at + spf});
				total += spf;
				at += 2 * spf;  // and sound after it
				++apart;
			}
		}
		const std::vector<render::DamagePlace> told = render::places_with_silence(places, silences, -1);
		int64_t counted = 0;
		int64_t left = 0;
		int64_t left_wanted = 0;
		for (const render::DamagePlace& p : told) {
			counted += p.silent;
			left += p.left_bytes;
		}
		for (const render::DamagePlace& p : places) {
			left_wanted += p.left_bytes;
		}
		const std::string where = "seed " + std::to_string(seed) + " (case " + std::to_string(n) + "): " + shown(places);
		ASSERT_EQ(counted, total) << where;
		ASSERT_EQ(left, left_wanted) << where;
		ASSERT_EQ(told.size(), places.size() + size_t(apart)) << where;
		for (const render::DamagePlace& p : told) {
			ASSERT_TRUE(p.silent == 0 || std::any_of(silences.begin(), silences.end(), [&p](const std::pair<int64_t, int64_t>& s) { return s.first <= p.at && p.at + p.silent <= s.second; }))
				<< where;
		}
		for (size_t i = 0; apart == 0 && i < told.size(); ++i) {
			ASSERT_LE(told[i].at, places[i].at) << where;
			ASSERT_EQ(told[i].left_at >= 0, told[i].at < places[i].at && places[i].left_bytes > 0) << where;
			if (told[i].left_at >= 0) {
				ASSERT_EQ(told[i].left_at, places[i].at) << where;
			}
			ASSERT_TRUE(i == 0 || told[i].at >= told[i - 1].at) << where;
		}
		if (!silences.empty()) {
			ASSERT_EQ(std::min(told.front().at, places.front().at), std::min(silences.front().first, places.front().at)) << where;
		}
	}
}

// A place where something was left out, none silent, joined with a silent one within a frame of it.
struct NearCase {
	const char* what;
	std::vector<render::DamagePlace> places;  // as places_with_silence gives them
	Stretches silences;
	int64_t ended_at;
	std::vector<render::DamagePlace> told;
};

void PrintTo(const NearCase& c, std::ostream* os)
{
	*os << c.what;
}

const NearCase near_arr[] = {
	{"FarApart", {place(10000, 1152), place(20000, 0, 30)}, {{10000, 11152}}, -1, {place(10000, 1152), place(20000, 0, 30)}},
	// Bytes put in where the silence of frames lost ends: one place, what was left out where it lay.
	{"BytesPutInAtTheSilencesEnd", {place(10000, 2304), place(12304, 0, 40)}, {{10000, 12304}}, -1, {left_at(place(10000, 2304, 40), 12304)}},
	{"BytesPutInInsideTheSilence", {place(10000, 2304), place(11000, 0, 40)}, {{10000, 12304}}, -1, {left_at(place(10000, 2304, 40), 11000)}},
	// One stretch split between two places each silent: told each, as where a file is damaged every
	// few frames.
	{"EachSilent", {place(10000, 1152), left_at(place(11152, 1152, 76), 11500)}, {{10000, 12304}}, -1, {place(10000, 1152), left_at(place(11152, 1152, 76), 11500)}},
	// But where the second's damage lies in a frame that took its data from the first's, they are
	// one spot: told as one, from where the silence begins, what was left out where it lay; not
	// where their silence holds more places (a file damaged every few frames), nor where sound lies
	// between them or their silence is not one stretch.
	{"ReachedIntoTheDamageBefore", {place(10000, 1152), reached(left_at(place(11152, 1152, 76), 11500))}, {{10000, 12304}}, -1, {left_at(place(10000, 2304, 76), 11500)}},
	{"BothLeftOutReached", {place(10000, 1152, 3), reached(place(11152, 1152, 143))}, {{10000, 12304}}, -1, {place(10000, 2304, 146)}},
	{"ThreeInOneSilence",
     {place(10000, 1152), reached(place(11152, 1152)), reached(place(12304, 1152))},
     {{10000, 13456}},
     -1,
     {place(10000, 1152), place(11152, 1152), place(12304, 1152)}},
	{"ReachedWithSoundBetween", {place(10000, 1152), reached(place(11728, 1152))}, {{10000, 11152}, {11728, 12880}}, -1, {place(10000, 1152), place(11728, 1152)}},
	{"ReachedOfTwoStretches", {place(10000, 1152), reached(place(11152, 1152))}, {{10000, 11152}, {11152, 12304}}, -1, {place(10000, 1152), place(11152, 1152)}},
	// Sound between their silences: the words of one place would say it silent.
	{"SoundBetween", {place(10000, 1152), place(11728, 1152)}, {{10000, 11152}, {11728, 12880}}, -1, {place(10000, 1152), place(11728, 1152)}},
	// Silence the place is given from two stretches is not one.
	{"SilenceOfTwoStretches", {place(10000, 2304), place(12304, 0, 5)}, {{10000, 11152}, {11500, 12652}}, -1, {place(10000, 2304), place(12304, 0, 5)}},
	// Bytes left out right before the silence of the next: told from where the silence begins.
	{"LeftOutBeforeSilence", {place(0, 0, 28), place(47, 1153)}, {{47, 1200}}, -1, {left_at(place(47, 1153, 28), 0)}},
	// Both left something out: told where the first did.
	{"BothLeftSomethingOut", {left_at(place(10000, 1152, 10), 10500), place(11152, 0, 5, 1152)}, {{10000, 11152}}, -1, {left_at(place(10000, 1152, 15, 1152), 10500)}},
	{"TimeUnknown", {place(10000, 1152), unknown_time(place(11152, 0))}, {{10000, 11152}}, -1, {left_at(unknown_time(place(10000, 1152)), 11152)}},
	// The silence before where the output ends at damage is told on its own.
	{"BeforeTheEnd", {place(10000, 0, 5), place(10500, 1152)}, {{10500, 11652}}, 11652, {place(10000, 0, 5), place(10500, 1152)}},
	// A place that tells nothing, or a part before the audio, joins none.
	{"PlaceTellingNothing", {place(10000, 1152), place(11152, 0), place(11152, 0, 9)}, {{10000, 11152}}, -1, {left_at(place(10000, 1152, 9), 11152), place(11152, 0)}},
	{"PartBeforeTheAudio", {part(Part::INFO_FRAME), place(0, 1152)}, {{0, 1152}}, -1, {part(Part::INFO_FRAME), place(0, 1152)}},
};

class JoinNearPlaces : public ::testing::TestWithParam<NearCase> {};

TEST_P(JoinNearPlaces, TellPlacesOfOneStretchAsOne)
{
	const NearCase& c = GetParam();
	const std::vector<render::DamagePlace> told = render::join_near_places(c.places, c.silences, 1152, c.ended_at);
	EXPECT_TRUE(told.size() == c.told.size() && std::equal(told.begin(), told.end(), c.told.begin(), same_place)) << shown(told) << "\nwanted: " << shown(c.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinNearPlaces, ::testing::ValuesIn(near_arr), [](const auto& info) { return testsupport::case_name(info.param.what); });

// Drawn: places and stretches of silence as a reading hands them out, given to the places
// (places_with_silence), then joined. Whatever is drawn, every silent frame and every byte left out
// is told once, no more places than before, a place joined of several is silent in one stretch from
// where it is told, and no two places each silent are joined.
TEST(JoinNearPlacesDrawn, KeepWhatEachToldInOneStretch)
{
	const int cases = 3000;
	for (int n = 0; n < cases; ++n) {
		const uint32_t seed = 0x71A3u + uint32_t(n);
		std::mt19937 rng(seed);
		const auto draw = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
		const int64_t spf = (draw(0, 1) == 0) ? 1152 : 576;
		std::vector<render::DamagePlace> places;
		Stretches silences;
		int64_t at = 0;
		const int64_t nbr_places = draw(1, 10);
		for (int64_t k = 0; k < nbr_places; ++k) {
			at += draw(0, 3) * spf + draw(0, 1) * draw(1, spf);
			const int64_t silent = spf * draw(0, 3);
			places.push_back(place(at, silent, draw(0, 1) * draw(1, 3000)));
			if (silent > 0) {
				if (!silences.empty() && silences.back().second >= at) {
					silences.back().second = std::max(silences.back().second, at + silent);
				} else {
					silences.push_back({at, at + silent});
				}
			}
			at += silent;
		}
		const std::vector<render::DamagePlace> given = render::places_with_silence(places, silences, -1);
		const std::vector<render::DamagePlace> told = render::join_near_places(given, silences, spf, -1);
		const std::string where = "seed " + std::to_string(seed) + " (case " + std::to_string(n) + "): " + shown(places);
		int64_t silent = 0;
		int64_t left = 0;
		for (const render::DamagePlace& p : given) {
			silent += p.silent;
			left += p.left_bytes;
		}
		ASSERT_LE(told.size(), given.size()) << where;
		for (const render::DamagePlace& p : told) {
			silent -= p.silent;
			left -= p.left_bytes;
			const bool joined_flag = std::none_of(given.begin(), given.end(), [&p](const render::DamagePlace& q) { return same_place(p, q); });
			const bool one_stretch_flag = p.silent == 0 || std::any_of(silences.begin(), silences.end(), [&p](const std::pair<int64_t, int64_t>& s) { return s.first <= p.at && p.at + p.silent <= s.second; });
			const bool one_silent_flag = std::any_of(given.begin(), given.end(), [&p](const render::DamagePlace& q) { return q.silent == p.silent; });
			ASSERT_TRUE(!joined_flag || (one_stretch_flag && one_silent_flag)) << where;
		}
		ASSERT_EQ(silent, 0) << where;
		ASSERT_EQ(left, 0) << where;
	}
}

}  // namespace damage_words
