// Damaged audio files and their reading, for the tests of reading past damage (see Damage.h).
#include "Damage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace render_e2e {

// The first channel is a sweep with a steady 1250 Hz tone. Its phase (200 + 40t)t gives a
// frequency of 200 + 80t Hz, so 200 Hz at the start and 1000 Hz after ten seconds; no stretch
// repeats an earlier one, which lets a search for a shifted piece find its one place. The second
// channel is a 330 Hz tone that swells and fades.
render::AudioData music(int seconds, int channels, int rate)
{
	render::AudioData d;
	d._sample_rate = rate;
	d._chn.assign(2, std::vector<float>(size_t(seconds) * size_t(rate)));
	const double pi = 3.14159265358979323846;
	for (size_t i = 0; i < d._chn[0].size(); ++i) {
		const double t = double(i) / double(rate);
		d._chn[0][i] = float(0.3 * std::sin(2 * pi * (200 + 40 * t) * t) + 0.1 * std::sin(2 * pi * 1250 * t));
		d._chn[1][i] = float(0.3 * std::sin(2 * pi * 330 * t) * (0.6 + 0.4 * std::sin(2 * pi * 0.7 * t)));
	}
	// Both channels are made first, then cut to the number wanted: 1 keeps the sweep alone. A
	// number above 2 would add channels without samples.
	d._chn.resize(size_t(channels));
	return d;
}

// A soft half (small frames) then a loud one, with noise in it (large frames).
render::AudioData soft_then_loud(int seconds, int channels, int rate)
{
	render::AudioData d = music(seconds, channels, rate);
	// A fixed start makes the noise the same on each run. The generator runs on from one channel
	// into the next, so two channels get different noise.
	uint32_t x = 1;
	for (auto& c : d._chn) {
		for (size_t i = 0; i < c.size(); ++i) {
			x = x * 1664525u + 1013904223u;
			// The signed upper 24 bits of x divided by 2^23 lie from -1 up to just below 1, so the
			// noise stays within 0.2 on top of the music at 0.6.
			c[i] = (i < c.size() / 2) ? c[i] * 0.05f : c[i] * 0.6f + float(int32_t(x) >> 8) / float(1 << 23) * 0.2f;
		}
	}
	return d;
}

// The bytes of what follows the audio.
std::vector<uint8_t> tail_bytes(Tail tail)
{
	const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
	const auto cat = [](std::vector<std::vector<uint8_t>> parts) {
		std::vector<uint8_t> b;
		for (const auto& p : parts) {
			b.insert(b.end(), p.begin(), p.end());
		}
		return b;
	};
	std::vector<uint8_t> id3v1 = text("TAG");
	// An ID3v1 tag is 128 bytes long, so the fields after "TAG" are filled with spaces.
	id3v1.resize(128, ' ');
	// One item: the size of its value (5) and its flags, four bytes each with the low byte first,
	// then the key with its zero and the value. The length 19 = 8 + 6 + 5 is given because the
	// text holds zero bytes, at which a plain literal would end.
	std::vector<uint8_t> items = text(std::string("\x05\x00\x00\x00\x00\x00\x00\x00Title\x00Hello", 19));
	// APE: "APETAGEX", version, the size of the items and the footer, the count, the flags.
	const auto ape = [&](uint32_t version, uint32_t flags) {
		std::vector<uint8_t> f = text("APETAGEX");
		// The size counts the items and one block of 32 bytes, but not a header: 19 + 32 = 51 for
		// the small item. The items are seen by reference, so a case that replaces them must do so
		// before it calls this.
		for (const uint32_t w : {version, uint32_t(items.size() + 32), 1u, flags}) {
			for (int i = 0; i < 4; ++i) {
				f.push_back(uint8_t(w >> (8 * i)));
			}
		}
		f.resize(32, 0);
		return f;
	};
	const std::string lyrics = "LYRICSBEGIN[00:01]la la la";
	switch (tail) {
	case Tail::NONE:
		return {};
	case Tail::ID3V1:
		return id3v1;
	case Tail::APE2:
		// The top bit of the flags says that the tag has a header, and bit 29 marks the block that
		// is this header; the footer has the first bit without the second.
		return cat({ape(2000, 0xA0000000u), items, ape(2000, 0x80000000u)});
	case Tail::APE2_FOOTER:
		return cat({items, ape(2000, 0)});
	case Tail::APE1_ID3V1:
		return cat({items, ape(1000, 0), id3v1});
	case Tail::LYRICS3:
		return text(lyrics + "LYRICSEND");
	case Tail::LYRICS3V2_ID3V1: {
		char size[8];
		// Lyrics3 v2 gives the length of the lyrics, from LYRICSBEGIN on, as six digits before its
		// end mark: 26 bytes here, so "000026".
		std::snprintf(size, sizeof(size), "%06zu", lyrics.size());
		return cat({text(lyrics + size + "LYRICS200"), id3v1});
	}
	case Tail::LARGE_APE2_FOOTER: {
		// The value's size is 0x1770 = 6000, low byte first, and the flags 2 mark it as binary.
		// Noise in place of a picture gives a reader that searches these bytes for audio frames
		// many chances to be misled.
		items = cat({{0x70, 0x17, 0, 0, 2, 0, 0, 0}, text("Cover Art (Front)"), {0}, harmed(std::vector<uint8_t>(6000, 0), {{Harm::NOISE, 0.0, 6000}})});
		return cat({items, ape(2000, 0)});
	}
	case Tail::JUNK:
		return harmed(std::vector<uint8_t>(5000, 0), {{Harm::NOISE, 0.0, 5000}});
	case Tail::ZEROS:
		return std::vector<uint8_t>(1000, 0);
	}
	return {};
}

// A position in bytes, when set (not negative), wins over the fraction and is held to the size.
// The fraction is rounded down: 0.5 of 1001 bytes is byte 500.
size_t spot_start(const Spot& s, size_t size)
{
	return (s.pos >= 0) ? std::min(size, size_t(s.pos)) : size_t(s.at * double(size));
}

// Does the damage from the last spot back to the first. Deleting or inserting moves the bytes
// behind a spot, so with the spots in rising order the earlier ones still lie where they did in
// the undamaged file.
std::vector<uint8_t> harmed(std::vector<uint8_t> b, const std::vector<Spot>& spots)
{
	const size_t size = b.size();  // each spot's place is in the undamaged file's bytes
	for (auto it = spots.rbegin(); it != spots.rend(); ++it) {
		const size_t at = spot_start(*it, size);
		const size_t end = std::min(b.size(), at + it->len);
		// The noise is seeded by its place, so the same spot gives the same bytes on each run and
		// spots at different places get different ones.
		uint32_t x = uint32_t(at) * 2654435761u;
		const auto noise = [&x](uint8_t& v) {
			x = x * 1664525u + 1013904223u;
			// The top byte is taken because the low bits of such a generator repeat after a short
			// time.
			v = uint8_t(x >> 24);
		};
		switch (it->harm) {
		case Harm::NOISE:
			std::for_each(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end), noise);
			break;
		case Harm::ZEROS:
			std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end), 0);
			break;
		case Harm::DELETE:
			b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end));
			break;
		case Harm::TWICE:
			b.insert(b.begin() + std::ptrdiff_t(end), b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end));
			break;
		case Harm::ZEROS_TO_TAG:
			// The last 128 bytes, the length of an ID3v1 tag, are kept. The spot must not begin
			// after them.
			std::fill(b.begin() + std::ptrdiff_t(at), b.end() - 128, 0);
			break;
		case Harm::INSERT: {
			std::vector<uint8_t> junk(it->len);
			std::for_each(junk.begin(), junk.end(), noise);
			// New bytes go in between the old ones and overwrite none, so all that follows moves
			// back by len.
			b.insert(b.begin() + std::ptrdiff_t(at), junk.begin(), junk.end());
			break;
		}
		case Harm::ZEROS_TO_END:
			std::fill(b.begin() + std::ptrdiff_t(at), b.end(), 0);
			break;
		case Harm::NOISE_TO_END:
			std::for_each(b.begin() + std::ptrdiff_t(at), b.end(), noise);
			break;
		}
	}
	return b;
}

// Places n spots of one kind evenly from a tenth of the file on, short of nine tenths: for n = 4
// at 0.1, 0.3, 0.5 and 0.7. They come in rising order, as harmed() needs them.
std::vector<Spot> spread(Harm harm, int n, size_t len)
{
	std::vector<Spot> v;
	for (int i = 0; i < n; ++i) {
		v.push_back({harm, 0.1 + 0.8 * i / n, len});
	}
	return v;
}

// Reads a file to its end in blocks and keeps the samples with what the reader says about them.
// When the file is refused, the result holds the reason and no channels, so a caller must look at
// refused before it uses a channel.
Reading read_whole(const std::string& path, int64_t most)
{
	Reading r;
	render::AudioReader reader;
	r.refused = reader.open(path);
	if (!r.refused.empty()) {
		return r;
	}
	const size_t nbr_chn = size_t(std::max(1, reader.get_nbr_chn()));
	r.chn.assign(nbr_chn, std::vector<float>());
	std::vector<std::vector<float>> buf(nbr_chn, std::vector<float>(4096));
	std::vector<float*> ptr;
	for (auto& b : buf) {
		ptr.push_back(b.data());
	}
	// The loop ends at a count of zero or less, so the end of the audio and a failed read both
	// leave it; r.error tells the two apart.
	for (int64_t n = 0; (n = reader.read(ptr.data(), 4096, r.error)) > 0;) {
		for (size_t c = 0; c < nbr_chn; ++c) {
			r.chn[c].insert(r.chn[c].end(), buf[c].begin(), buf[c].begin() + n);
		}
		// A bound on readers that go on without end. It is checked after a block is added, so up
		// to 4096 frames more than the limit may be held by then.
		if (int64_t(r.chn[0].size()) > most) {
			r.error = "read on past " + std::to_string(most) + " frames";
			break;
		}
	}
	// Asked after the loop, since damage is met while reading and the answers before it could not
	// cover the whole file.
	r.words = reader.get_read_warning();
	r.rate = reader.get_sample_rate();
	r.announced = reader.get_nbr_frames();
	r.length_known_flag = reader.is_length_known();
	r.explains_flag = reader.explains_missing_frames();
	r.unread_flag = reader.left_audio_unread();
	return r;
}

// For files that must be read without an error: a refusal or an error fails the test, but the test
// goes on.
Reading read_all(const std::string& path)
{
	Reading r = read_whole(path);
	EXPECT_EQ(r.refused, "") << path;
	EXPECT_EQ(r.error, "");
	// A refused file has no channels. One empty channel lets the caller's later checks index the
	// first without a crash.
	if (r.chn.empty()) {
		r.chn.assign(1, std::vector<float>());
	}
	return r;
}

// Checks the time in seconds shown after each frame position and takes it out, so that the
// expected words can be written without the sample rate. At 44100 Hz "from frame 88200 (2.00 s)"
// becomes "from frame 88200".
std::string timeless(const std::string& words, int32_t rate)
{
	// The groups: 1 is the phrase that is kept, 2 its frame number, 3 the time with its
	// parentheses, 4 the seconds alone. Group 3 is optional so that a place without a time is
	// found too and reported.
	static const std::regex place(R"(((?:from frame|to frame|after frame|after|the first) (\d+)(?: frames?)?)( \((\d+\.\d\d) s\))?)");
	std::string out;
	auto last = words.begin();
	for (auto it = std::sregex_iterator(words.begin(), words.end(), place); it != std::sregex_iterator(); ++it) {
		const std::smatch& m = *it;
		out.append(last, m[0].first);
		out += m[1].str();
		last = m[0].second;
		char want[48];
		// Without a rate the wanted text is "-1.00", which the pattern for a time cannot match, so
		// a time shown for an unknown rate fails.
		std::snprintf(want, sizeof(want), "%.2f", rate > 0 ? double(std::stoll(m[2].str())) / double(rate) : -1.0);
		if (!m[3].matched) {
			ADD_FAILURE() << "no time after \"" << m[1].str() << "\" in: " << words;
		} else {
			EXPECT_EQ(m[4].str(), want) << "the time of \"" << m[1].str() << "\" at " << rate << " Hz in: " << words;
		}
	}
	out.append(last, words.end());
	return out;
}

std::vector<float> ffmpeg_left(const std::string& path)
{
	// Its first channel as it is: ffmpeg's own mix of mono into two channels lowers it by 3 dB.
	const std::vector<uint8_t> b = output_of("ffmpeg -nostdin -v quiet -i " + path + " -af 'pan=mono|c0=c0' -f f32le -");
	std::vector<float> v(b.size() / 4);
	for (size_t i = 0; i < v.size(); ++i) {
		// The bytes are copied rather than cast, as they need not be aligned for a float. This
		// takes the machine to store floats with the low byte first, as f32le does.
		std::memcpy(&v[i], &b[i * 4], 4);
	}
	return v;
}

// The index of the first sample that differs. When one is the beginning of the other it is the
// shorter length, so equal content means a result equal to both sizes.
size_t first_difference(const std::vector<float>& a, const std::vector<float>& b)
{
	const size_t n = std::min(a.size(), b.size());
	return size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(n), b.begin()).first - a.begin());
}

// Counts the samples of the blocks in which our reading is far from theirs: where the energy of
// the difference, over all shared channels, is more than a tenth of the signal's (less than 10 dB
// below it). A block counts whole or not at all; block must be above zero for the loop to end.
int64_t unsettled(const Reading& ours, const Reading& theirs, int64_t from, int64_t to, int64_t block)
{
	// Held to the shorter of the two first channels; the other channels are taken to be as long as
	// these.
	to = std::min({to, int64_t(ours.left().size()), int64_t(theirs.left().size())});
	int64_t n = 0;
	for (int64_t at = std::max<int64_t>(0, from); at < to; at += block) {
		const int64_t end = std::min(to, at + block);
		double error = 0.0;
		double signal = 0.0;
		for (size_t c = 0; c < ours.chn.size() && c < theirs.chn.size(); ++c) {
			for (int64_t i = at; i < end; ++i) {
				const double x = theirs.chn[c][size_t(i)];
				const double e = double(ours.chn[c][size_t(i)]) - x;
				error += e * e;
				signal += x * x;
			}
		}
		// Where theirs is silent any difference counts, as the signal is then zero; two equal
		// blocks do not count.
		n += (error > 0.0 && error * 10.0 > signal) ? end - at : 0;
	}
	return n;
}

// Finds by how much a piece has moved: 1024 samples of part from q on are looked for in whole at q
// + k * step, from the most negative k up. The first match is returned, so the samples there
// should not be silent or repeat themselves. With step 1152, a piece found two steps earlier gives
// -2304; INT64_MIN means that no place fits.
int64_t shift_of(const std::vector<float>& part, size_t q, const std::vector<float>& whole, int64_t step, int64_t most)
{
	const size_t len = 1024;
	for (int64_t k = -most; k <= most; ++k) {
		const int64_t from = int64_t(q) + k * step;
		// A start before zero is ruled out first, as the cast to size_t would turn it into a huge
		// number.
		if (from >= 0 && size_t(from) + len <= whole.size() && q + len <= part.size()
		    && std::equal(part.begin() + std::ptrdiff_t(q), part.begin() + std::ptrdiff_t(q + len), whole.begin() + from,
		                  [](float a, float b) { return std::fabs(a - b) < 1e-6f; })) {
			return k * step;
		}
	}
	return INT64_MIN;
}

std::string quoted_for_regex(const std::string& s)
{
	static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
	// Puts a backslash before each character with a meaning in a pattern, $& being the character
	// found: "a.b(c)" becomes "a\.b\(c\)".
	return std::regex_replace(s, special, R"(\$&)");
}

namespace {

// What its decoder left out at a place, into t; false when the words are not those.
bool left_out_of(const std::string& words, Told& t)
{
	// The groups: 1 and 2 are the count and its unit, 3 says that the count is a guess, 4 is the
	// frames held twice, 5 an unknown time.
	static const std::regex left(
		R"(its decoder left out (?:(\d+) (frame|byte)s? it could not read there(, shared among the places by a guess)?)?(?:, | and )?(?:(\d+) frames? it holds twice)?(?: and )?(an unknown time of audio)?, and the output goes on with what follows)");
	std::smatch m;
	// Each part of the pattern may be absent, so it would also take words that name no loss; one
	// of the three losses must be there. Nothing in t has changed when this returns false, which
	// lets the caller try another pattern.
	if (!std::regex_match(words, m, left) || (!m[1].matched && !m[4].matched && !m[5].matched)) {
		return false;
	}
	if (m[1].matched) {
		(m[2].str() == "frame" ? t.left_frames : t.left_bytes) += std::stoll(m[1].str());
	}
	// Several pieces of one line may come through here, so the flag is kept once set and the
	// counts are added up.
	t.shared_flag = t.shared_flag || m[3].matched;
	t.twice += m[4].matched ? std::stoll(m[4].str()) : 0;
	return true;
}

// A line that begins "the audio file "..." is damaged", from there on, into t.
bool damage_of(const std::string& rest, Told& t)
{
	static const std::regex one_silent(R"(: (\d+) frames? from frame (\d+) on could not be decoded and (?:is|are) silent in the output)");
	static const std::regex places_silent(R"( in (\d+) places from frame (\d+) to frame (\d+): (\d+) frames? could not be decoded and (?:is|are) silent in the output(, shared among the places by a guess)?)");
	static const std::regex places_left(R"( in (\d+) places from frame (\d+) to frame (\d+): (.*))");
	static const std::regex one_left(R"( after (\d+) frames?: (.*))");
	static const std::regex then_left(R"(after frame (\d+) (.*))");
	static const std::regex some_left(R"(at (\d+) of them, from frame (\d+) to frame (\d+), (.*))");
	static const std::regex ended(R"(no frame that can be decoded follows in its last (\d+) bytes?, and the output ends(?: there| after (\d+) frames?))");
	// The first piece tells the places, or the one place; each later piece adds what was left out
	// or where the output ended. The pieces are parted by "; ".
	std::vector<std::string> pieces;
	// Running while at is no greater than the size gives one empty piece for an empty text, so
	// pieces[0] exists.
	for (size_t at = 0; at <= rest.size();) {
		const size_t end = std::min(rest.find("; ", at), rest.size());
		pieces.push_back(rest.substr(at, end - at));
		at = end + 2;
	}
	const auto n = [](const std::ssub_match& x) { return std::stoll(x.str()); };
	std::smatch m;
	const std::string& head = pieces[0];
	if (std::regex_match(head, m, one_silent)) {
		t.places = 1;
		t.silent = n(m[1]);
		// With one place, the first and the last are the same frame.
		t.first = t.last = t.silent_from = n(m[2]);
	} else if (std::regex_match(head, m, places_silent)) {
		t.places = n(m[1]);
		t.first = n(m[2]);
		t.last = n(m[3]);
		t.silent = n(m[4]);
		t.shared_flag = m[5].matched;
	} else if (std::regex_match(head, m, places_left) && left_out_of(m[4].str(), t)) {
		t.places = t.left_places = n(m[1]);
		t.first = t.left_first = n(m[2]);
		t.last = t.left_last = n(m[3]);
	} else if (std::regex_match(head, m, one_left)) {
		std::smatch e;
		const std::string what = m[2].str();
		// Here the frame stands before the colon, so the words must say "there". As a later piece,
		// the same words must name a frame of their own; each form is refused in the other's
		// place.
		if (std::regex_match(what, e, ended) && !e[2].matched) {
			t.ended_at = n(m[1]);
			t.ended_bytes = n(e[1]);
		} else if (left_out_of(what, t)) {
			t.places = t.left_places = 1;
			t.first = t.last = t.left_first = t.left_last = n(m[1]);
		} else {
			return false;
		}
	} else {
		return false;
	}
	// Later pieces tell of the places where the decoder left something out, which may be fewer
	// than all places: places counts them all, left_places these alone.
	for (size_t i = 1; i < pieces.size(); ++i) {
		if (std::regex_match(pieces[i], m, then_left) && left_out_of(m[2].str(), t)) {
			t.left_places = 1;
			t.left_first = t.left_last = n(m[1]);
		} else if (std::regex_match(pieces[i], m, some_left) && left_out_of(m[4].str(), t)) {
			t.left_places = n(m[1]);
			t.left_first = n(m[2]);
			t.left_last = n(m[3]);
		} else if (std::regex_match(pieces[i], m, ended) && m[2].matched) {
			t.ended_at = n(m[2]);
			t.ended_bytes = n(m[1]);
		} else {
			return false;
		}
	}
	return true;
}

}  // namespace

// Turns the warning words back into numbers, so that a test can compare them with the damage it
// did. The times are checked and taken out first, then the words are read line by line. What does
// not fit goes into trouble instead of failing here, so an empty trouble means that all was
// understood.
Told told_of(const std::string& words, int32_t rate)
{
	Told t;
	// Each time shown after a frame position, checked, then left out.
	static const std::regex timed(R"((\d+)( frames?)? \((\d+\.\d\d) s\))");
	std::string text;
	size_t done = 0;
	for (auto it = std::sregex_iterator(words.begin(), words.end(), timed); it != std::sregex_iterator(); ++it) {
		const std::smatch& m = *it;
		char want[48];
		std::snprintf(want, sizeof(want), "%.2f", rate > 0 ? double(std::stoll(m[1].str())) / double(rate) : -1.0);
		if (m[3].str() != want) {
			t.trouble += "frame " + m[1].str() + " shown at " + m[3].str() + " s; ";
		}
		// Copies what lies between the last time and this one, then the number and the word after
		// it, without the time.
		text += words.substr(done, size_t(m.position(0)) - done) + m[1].str() + m[2].str();
		done = size_t(m.position(0) + m.length(0));
	}
	text += words.substr(done);
	static const std::regex line_re(R"(the audio file ".*?" (is damaged|is shorter than its header says|holds|ends in)(.*))");
	static const std::regex stopped(R"( in more places than are read past in a file of its size \((\d+)\): the output ends after (\d+) frames?)");
	static const std::regex shorter(R"(: (\d+) of its (\d+) frames are missing; the output ends where the file does)");
	static const std::regex unread(R"( (\d+) frames, of which the audio library reads only the first (\d+): the output ends after them)");
	static const std::regex other(R"( another stream from frame (\d+) on, .*: the output ends there)");
	static const std::regex uncounted(R"( (\d+) bytes that hold no frame that can be decoded, after (\d+) frames?: the output ends there; the file does not count its frames, so whether those bytes held audio is not known)");
	static const std::regex part(R"( in (?:its tag block|its picture block|a metadata block before its audio), which is not read: no audio is lost there)");
	static const std::regex info_part(R"( in its info frame, which is not read: the file is read as one without it)");
	for (size_t at = 0; at < text.size();) {
		const size_t end = std::min(text.find('\n', at), text.size());
		const std::string line = text.substr(at, end - at);
		at = end + 1;
		++t.lines;
		std::smatch m;
		std::smatch r;
		bool known_flag = std::regex_match(line, m, line_re);
		// Kept in a variable of its own, as the matches below point into it.
		const std::string rest = known_flag ? m[2].str() : std::string();
		if (!known_flag) {
		} else if (m[1].str() == "is shorter than its header says") {
			known_flag = std::regex_match(rest, r, shorter);
			t.short_by = known_flag ? std::stoll(r[1].str()) : -1;
		} else if (m[1].str() == "holds") {
			known_flag = std::regex_match(rest, r, unread) || std::regex_match(rest, r, other);
			// The last group is the frame at which the output ends in both patterns: the second
			// number of the one, the sole number of the other. -1 marks words that were not
			// understood.
			t.unread_from = known_flag ? std::stoll(r[r.size() - 1].str()) : -1;
		} else if (m[1].str() == "ends in") {
			known_flag = std::regex_match(rest, r, uncounted);
			t.ended_at = known_flag ? std::stoll(r[2].str()) : -1;
			t.ended_bytes = known_flag ? std::stoll(r[1].str()) : 0;
			t.end_unknown_flag = known_flag;
		} else if (std::regex_match(rest, r, stopped)) {
			t.stopped_at = std::stoll(r[2].str());
		} else if (std::regex_match(rest, part)) {
			++t.parts;
		} else if (std::regex_match(rest, info_part)) {
			++t.info_parts;
		} else {
			// The lines with a fixed form have been tried by now; what is left must describe
			// places of damage. When it fails, t may be partly filled, and trouble tells so.
			known_flag = damage_of(rest, t);
		}
		if (!known_flag) {
			t.trouble += "a line not understood: " + line + "; ";
		}
	}
	return t;
}

// Reads the same file by its name, from a pipe and from the file on standard input, through a
// named pipe, and by a name in another folder, so that a test can compare them. It changes the
// standard input and the working folder of the whole process for a while, so nothing else may use
// them meanwhile.
std::vector<FedReading> read_five_ways(const std::string& file, const std::string& dir)
{
	std::vector<FedReading> v;
	// A reader that refuses the input closes the pipe: the feeder is then told so, not killed.
	::signal(SIGPIPE, SIG_IGN);
	const std::vector<uint8_t> bytes = read_bytes(file);
	// Writes the bytes into fd from a thread of its own, as "cat" does, and closes it.
	const auto feeder = [&bytes](int fd) {
		// A pipe holds a limited number of bytes, and a write waits when it is full. Writing from
		// the thread that reads would wait forever on a larger file.
		return std::thread([fd, &bytes] {
			for (size_t done = 0; done < bytes.size();) {
				const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
				if (n <= 0) {
					break;
				}
				done += size_t(n);
			}
			::close(fd);
		});
	};
	// Reads "-" with fd as standard input, which is then given back.
	const auto read_stdin = [](int fd) {
		// The old standard input is kept under another number. Putting it back also closes the
		// pipe's reading end there, so a feeder that is still writing gets an error and ends, and
		// can be joined.
		const int saved = ::dup(STDIN_FILENO);
		::dup2(fd, STDIN_FILENO);
		::close(fd);
		Reading r = read_whole("-");
		::dup2(saved, STDIN_FILENO);
		::close(saved);
		return r;
	};
	v.push_back({"by its name", file, read_whole(file)});
	int pipe_fd[2] = {-1, -1};
	EXPECT_EQ(::pipe(pipe_fd), 0);
	std::thread cat = feeder(pipe_fd[1]);
	v.push_back({"through a pipe on standard input", "-", read_stdin(pipe_fd[0])});
	cat.join();
	v.push_back({"from the file on standard input", "-", read_stdin(::open(file.c_str(), O_RDONLY | O_CLOEXEC))});
	const std::string fifo = dir + "/read.fifo";
	// Making the pipe fails when something of that name is left from before.
	fs::remove(fifo);
	EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	// Opening a named pipe for writing waits until someone opens it for reading, so the opening
	// too is done outside the thread that reads.
	std::thread writer([&] { feeder(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC)).join(); });
	v.push_back({"through a named pipe", fifo, read_whole(fifo)});
	writer.join();
	fs::remove(fifo);
	const fs::path in(file);
	const std::string folder = dir + "/read-beside";
	const std::string other = dir + "/read-elsewhere";
	fs::create_directories(folder);
	fs::create_directories(other);
	// Named without an ending, as the audio library takes the "._" file beside such a name for
	// part of it.
	const std::string moved = folder + "/" + in.stem().string();
	fs::copy_file(file, moved, fs::copy_options::overwrite_existing);
	write_bytes(folder + "/._" + in.stem().string(), std::vector<uint8_t>(4096, 0x5A));
	const fs::path here = fs::current_path();
	// The reader must find the file from an unrelated folder. The path is used after this change,
	// so dir must be absolute; the old folder comes back before the two are removed.
	fs::current_path(other);
	v.push_back({"by a name with its folder beside a \"._\" file", moved, read_whole(moved)});
	fs::current_path(here);
	fs::remove_all(folder);
	fs::remove_all(other);
	return v;
}

}  // namespace render_e2e

namespace render_e2e {

// The bytes of the undamaged file that each spot affects, as ranges from first to one past the
// last, in the order of the spots. They are what touched_samples() takes.
std::vector<std::pair<size_t, size_t>> harmed_bytes(const std::vector<Spot>& spots, size_t size)
{
	std::vector<std::pair<size_t, size_t>> v;
	for (const Spot& s : spots) {
		const size_t at = spot_start(s, size);
		switch (s.harm) {
		case Harm::INSERT:
			// An insertion overwrites nothing, so the one byte it goes in front of stands for it.
			v.push_back({at, at + 1});
			break;
		case Harm::ZEROS_TO_TAG:
			v.push_back({at, size - 128});
			break;
		case Harm::ZEROS_TO_END:
		case Harm::NOISE_TO_END:
			v.push_back({at, size});
			break;
		default:
			v.push_back({at, std::min(size, at + s.len)});
			break;
		}
	}
	return v;
}

namespace {

// Both ranges leave out their end, so two that only meet, such as 0 to 10 and 10 to 20, do not
// overlap.
bool overlaps(size_t from, size_t to, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	return std::any_of(harmed.begin(), harmed.end(), [&](const std::pair<size_t, size_t>& h) { return h.first < to && from < h.second; });
}

// Sample ranges, each widened by margin, merged in order.
std::vector<std::pair<int64_t, int64_t>> merged(std::vector<std::pair<int64_t, int64_t>> v, int64_t margin)
{
	// Sorted by their starts, a range can join none but the last one put out. With a margin of 10,
	// 100 to 200 and 215 to 300 become 90 to 210 and 205 to 310, and so one range, 90 to 310.
	std::sort(v.begin(), v.end());
	std::vector<std::pair<int64_t, int64_t>> out;
	for (const auto& r : v) {
		const int64_t from = std::max<int64_t>(0, r.first - margin);
		const int64_t to = r.second + margin;
		if (!out.empty() && from <= out.back().second) {
			out.back().second = std::max(out.back().second, to);
		} else {
			out.push_back({from, to});
		}
	}
	return out;
}

// Reads n bits, the highest of each byte first, and moves bit past them, so calls in a row read
// fields in a row. It checks no end: the bits must lie inside b.
uint32_t bits_at(const std::vector<uint8_t>& b, size_t& bit, int n)
{
	uint32_t v = 0;
	for (int i = 0; i < n; ++i, ++bit) {
		v = v << 1 | ((b[bit >> 3] >> (7 - (bit & 7))) & 1);
	}
	return v;
}

// A frame's place in the file and in the reservoir, which is the data parts of all frames put end
// to end without headers and side information. What a frame decodes may begin in the data of
// earlier frames, so main_from may be less than data_from, and below zero when the frames it needs
// are gone.
struct Mp3Frame {
	size_t pos;
	size_t bytes;
	int64_t data_from;  // in the reservoir's bytes: its own data
	int64_t data_to;
	int64_t main_from;  // the data it decodes
	int64_t main_to;
};

// Where the audio of a WAV file lies (its data chunk): from its start to its end; the whole of
// any other file.
std::pair<size_t, size_t> wav_data(const std::vector<uint8_t>& b)
{
	if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0) {
		return {0, b.size()};
	}
	for (size_t pos = 12; pos + 8 <= b.size();) {
		const size_t len = size_t(b[pos + 4]) | size_t(b[pos + 5]) << 8 | size_t(b[pos + 6]) << 16 | size_t(b[pos + 7]) << 24;
		if (std::memcmp(&b[pos], "data", 4) == 0) {
			return {pos + 8, std::min(b.size(), pos + 8 + len)};
		}
		// Chunks begin at even places: one of 5 bytes is followed by a filler byte, so the step is
		// 8 + 5 + 1 = 14.
		pos += 8 + len + (len & 1);
	}
	// Without a data chunk the range is empty and lies at the end, so no frames are looked for in
	// the other chunks.
	return {b.size(), b.size()};
}

// Layer III frames after the tags before them (or in a WAV file's data chunk), as the standard
// lays them out (an info frame left out, its place and length kept in `info`); the samples a
// decoder leaves out before the first (lame's delay and the decoder's), and a frame's.
std::vector<Mp3Frame> mp3_frames(const std::vector<uint8_t>& whole, int64_t& lead, int64_t& spf, std::pair<size_t, size_t>* info = nullptr)
{
	const std::pair<size_t, size_t> data = wav_data(whole);
	// Cut at the end of the audio, but not at its start, so that positions in b are positions in
	// the whole file.
	const std::vector<uint8_t> b(whole.begin(), whole.begin() + std::ptrdiff_t(data.second));
	size_t pos = data.first;
	while (pos + 10 <= b.size() && std::memcmp(&b[pos], "ID3", 3) == 0) {
		// An ID3v2 size has seven bits in each of four bytes and leaves out the 10 bytes of the
		// header: 0, 0, 2, 1 is 2 * 128 + 1 = 257, so the tag takes 267. There may be several in a
		// row.
		pos += 10 + (size_t(b[pos + 6] & 0x7F) << 21 | size_t(b[pos + 7] & 0x7F) << 14 | size_t(b[pos + 8] & 0x7F) << 7 | size_t(b[pos + 9] & 0x7F));
	}
	std::vector<Mp3Frame> frames;
	lead = 0;
	spf = 1152;
	int64_t reservoir = 0;
	size_t free_bytes = 0;
	static const int kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
	static const int kbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
	static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
	// The mask asks for the sync bits and for layer III, and lets the version and checksum bits be
	// anything. The frames must follow each other without a gap: the walk ends at the first bytes
	// that are no such header, as at a tag after the audio.
	for (bool first_flag = true; pos + 4 <= b.size() && b[pos] == 0xFF && (b[pos + 1] & 0xE6) == 0xE2; first_flag = false) {
		const int version = (b[pos + 1] >> 3) & 3;
		const bool lsf_flag = version != 3;
		const int rate = rates[version][(b[pos + 2] >> 2) & 3];
		const int kbps = (lsf_flag ? kbps2 : kbps1)[(b[pos + 2] >> 4) & 15];
		const bool crc_flag = (b[pos + 1] & 1) == 0;
		const bool mono_flag = (b[pos + 3] >> 6) == 3;
		const size_t padding = (b[pos + 2] >> 1) & 1;
		if (rate == 0) {
			break;
		}
		if (kbps == 0 && free_bytes == 0) {
			// Free format: a frame as long as the distance to the next header of its kind, less
			// its padding.
			for (size_t next = pos + 4; next + 3 <= b.size() && free_bytes == 0; ++next) {
				// The padding bit and the bit beside it may differ between frames of one kind, so
				// the mask leaves them out.
				if (b[next] == 0xFF && b[next + 1] == b[pos + 1] && (b[next + 2] & 0xFC) == (b[pos + 2] & 0xFC)) {
					free_bytes = next - pos - padding;
				}
			}
		}
		// At 128 kbit/s and 44100 Hz this is 144 * 128000 / 44100 = 417 rounded down, or 418 with
		// padding.
		const size_t bytes = (kbps == 0) ? free_bytes + padding : size_t((lsf_flag ? 72 : 144) * kbps * 1000 / rate) + padding;
		// Stops at a free format frame whose length was not found, and at a last frame that the
		// file cuts short.
		if (bytes <= padding || pos + bytes > b.size()) {
			break;
		}
		spf = lsf_flag ? 576 : 1152;
		const size_t side = lsf_flag ? (mono_flag ? 9 : 17) : (mono_flag ? 17 : 32);
		const size_t head = 4 + (crc_flag ? 2 : 0);
		if (first_flag && (std::memcmp(&b[pos + 4 + side], "Xing", 4) == 0 || std::memcmp(&b[pos + 4 + side], "Info", 4) == 0)) {
			// The info frame: its flags, the fields they announce, then lame's tag, whose delay is
			// 12 bits 21 bytes in.
			size_t at = pos + 4 + side + 8;
			const uint32_t flags = b[at - 1];
			// The fields that flags announce come in this order: the number of frames, of bytes,
			// the table of 100 seek points, the quality. The tag of lame begins after those that
			// are there.
			at += ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
			// The bytes 0x24 and 0x00 give 0x240 = 576, and with the decoder's 529 samples the
			// lead is 1105. Without an info frame it stays 0.
			lead = int64_t(b[at + 21]) << 4 | b[at + 22] >> 4;
			lead += 529;
			if (info != nullptr) {
				*info = {pos, bytes};
			}
			pos += bytes;
			// The info frame holds no audio, so it gets no entry and adds nothing to the
			// reservoir.
			continue;
		}
		size_t bit = (pos + head) * 8;
		// How many bytes before its own data this frame's data begin: 9 bits in MPEG-1, 8 in the
		// versions with lower rates.
		const int64_t back = bits_at(b, bit, lsf_flag ? 8 : 9);
		// Skips the private bits and, in MPEG-1, four bits per channel that tell which scale
		// factors are shared.
		bit += lsf_flag ? (mono_flag ? 1 : 2) : (mono_flag ? 5 : 3) + 4 * (mono_flag ? 1 : 2);
		int64_t main_bits = 0;
		// Adds up the data lengths of each granule and channel and skips the rest of its fields.
		// For MPEG-1 stereo the side information is 9 + 3 + 8 + 4 * (12 + 47) = 256 bits, the 32
		// bytes above.
		for (int g = 0; g < (lsf_flag ? 1 : 2) * (mono_flag ? 1 : 2); ++g) {
			main_bits += bits_at(b, bit, 12);
			bit += lsf_flag ? 51 : 47;
		}
		const int64_t data = int64_t(bytes - head - side);
		// The frame's data begin back bytes before its own and are rounded up to whole bytes: with
		// 1000 bytes in the reservoir, back = 200 and 2401 bits, it decodes bytes 800 to 1101.
		frames.push_back({pos, bytes, reservoir, reservoir + data, reservoir - back, reservoir - back + (main_bits + 7) / 8});
		reservoir += data;
		pos += bytes;
	}
	return frames;
}

// True when the range lies in the data part of a frame and no frame decodes any of it, so that
// damage there cannot be heard.
bool in_unused_mp3_bytes_of(const std::vector<Mp3Frame>& frames, size_t from, size_t to)
{
	size_t covered = 0;
	for (const Mp3Frame& f : frames) {
		const size_t end = f.pos + f.bytes;
		const size_t data_at = end - size_t(f.data_to - f.data_from);
		if (to <= f.pos || end <= from) {
			continue;
		}
		if (from < data_at) {
			return false;  // its header or side information
		}
		// From places in the file to places in the reservoir, as the frame that uses these bytes
		// may be a later one.
		const int64_t r0 = f.data_from + int64_t(from - data_at);
		const int64_t r1 = f.data_from + int64_t(std::min(to, end) - data_at);
		if (std::any_of(frames.begin(), frames.end(), [&](const Mp3Frame& g) { return g.main_from < r1 && r0 < g.main_to; })) {
			return false;
		}
		covered += std::min(to, end) - std::max(from, f.pos);
	}
	// Bytes outside the frames, such as those of a tag, are not covered, and so not taken for
	// unused audio data.
	return covered == to - from;
}

// The samples of the frames that damage can change: those whose own bytes are hit, those that take
// data from a hit frame at most reach frames back, and those whose data a cut has moved. cut_ends
// are the places in the undamaged file where a cut ends.
std::vector<std::pair<int64_t, int64_t>> mp3_touched(const std::vector<uint8_t>& b, const std::vector<std::pair<size_t, size_t>>& harmed, size_t reach,
                                                     const std::vector<size_t>& cut_ends)
{
	int64_t lead = 0;
	int64_t spf = 0;
	const std::vector<Mp3Frame> frames = mp3_frames(b, lead, spf);
	std::vector<bool> hit(frames.size(), false);
	for (size_t i = 0; i < frames.size(); ++i) {
		hit[i] = overlaps(frames[i].pos, frames[i].pos + frames[i].bytes, harmed);
	}
	// A frame after bytes cut out whose data begin before them finds its data moved by the cut:
	// it looks back as far as before into a reservoir that lacks them, and decodes other bytes.
	for (const size_t end : cut_ends) {
		const auto after = std::find_if(frames.begin(), frames.end(), [end](const Mp3Frame& f) { return f.pos >= end; });
		for (auto f = after; f != frames.end(); ++f) {
			hit[size_t(f - frames.begin())] = hit[size_t(f - frames.begin())] || f->main_from < after->data_from;
		}
	}
	std::vector<std::pair<int64_t, int64_t>> v;
	for (size_t j = 0; j < frames.size(); ++j) {
		// Frames whose data lie in a harmed frame's, up to `reach` frames after it.
		bool touched_flag = hit[j];
		// Goes back frame by frame and stops once a frame's data end before this frame's begin, as
		// all earlier ones then do too.
		for (size_t i = j; i-- > 0 && j - i <= reach && !touched_flag && frames[i].data_to > frames[j].main_from;) {
			touched_flag = hit[i] && frames[i].data_from < frames[j].main_to;
		}
		if (touched_flag) {
			// The lead moves frames to the samples a decoder puts out: with 1105, frame 0 covers
			// -1105 to 47 and frame 10 covers 10415 to 11567. merged() brings a start below zero
			// up to 0.
			v.push_back({int64_t(j) * spf - lead, int64_t(j + 1) * spf - lead});
		}
	}
	return v;
}

// FLAC frames found by their headers (whose checksum holds), each with where it lies and its first
// sample; and the samples of the file.
std::vector<std::pair<size_t, int64_t>> flac_frames(const std::vector<uint8_t>& b, int64_t& total)
{
	total = 0;
	if (b.size() < 42 || std::memcmp(b.data(), "fLaC", 4) != 0) {
		return {};
	}
	const int64_t block = int64_t(b[8]) << 8 | b[9];
	// The number of samples has 36 bits: the low four of byte 21, then four bytes.
	total = int64_t(b[21] & 15) << 32 | int64_t(b[22]) << 24 | int64_t(b[23]) << 16 | int64_t(b[24]) << 8 | b[25];
	size_t pos = 4;
	for (bool last_flag = false; !last_flag && pos + 4 <= b.size();) {
		last_flag = (b[pos] & 0x80) != 0;
		pos += 4 + (size_t(b[pos + 1]) << 16 | size_t(b[pos + 2]) << 8 | b[pos + 3]);
	}
	std::vector<std::pair<size_t, int64_t>> frames;  // where, first sample
	// A FLAC frame does not tell its length, so each place is tried. The 16 bytes leave room for
	// the longest header read here.
	for (size_t i = pos; i + 16 <= b.size(); ++i) {
		if (b[i] != 0xFF || (b[i + 1] & 0xFE) != 0xF8) {
			continue;
		}
		// The frame number, UTF-8 style, then the header's checksum (CRC-8) over what comes before.
		const int bs = b[i + 2] >> 4;
		const int sr = b[i + 2] & 15;
		size_t at = i + 4;
		int extra = (b[at] < 0x80) ? 0 : (b[at] >= 0xC0 && b[at] < 0xE0) ? 1
		                             : (b[at] >= 0xE0 && b[at] < 0xF0)   ? 2
		                             : (b[at] >= 0xF0 && b[at] < 0xF8)   ? 3
		                                                                 : -1;
		// A byte that cannot begin such a number means that this was no header but audio that
		// looks like one.
		if (extra < 0) {
			continue;
		}
		// The first byte holds fewer bits of the number the more bytes follow: 0xC4 0x80 gives 4 *
		// 64 + 0 = 256.
		int64_t number = b[at] & (0x7F >> extra);
		for (int k = 1; k <= extra; ++k) {
			number = number << 6 | (b[at + size_t(k)] & 0x3F);
		}
		// Some codes for block size and sample rate say that the value itself stands here in one
		// or two bytes; they come before the checksum and are covered by it.
		at += size_t(extra) + 1 + (bs == 6 ? 1 : bs == 7 ? 2
		                                                 : 0)
		      + (sr == 12 ? 1 : (sr == 13 || sr == 14) ? 2
		                                               : 0);
		uint8_t crc = 0;
		for (size_t k = i; k < at; ++k) {
			crc ^= b[k];
			for (int bitn = 0; bitn < 8; ++bitn) {
				crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
			}
		}
		// With a varying block size the header holds the first sample itself, otherwise the
		// frame's number: frame 256 of 4096 samples begins at 1048576.
		const int64_t first = (b[i + 1] & 1) ? number : number * block;
		// Audio bytes may pass the checksum by chance. Asking that the samples rise as well drops
		// many of these.
		if (crc == b[at] && (frames.empty() || first > frames.back().second)) {
			frames.push_back({i, first});
		}
	}
	return frames;
}

std::vector<std::pair<int64_t, int64_t>> flac_touched(const std::vector<uint8_t>& b, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	int64_t total = 0;
	const std::vector<std::pair<size_t, int64_t>> frames = flac_frames(b, total);
	std::vector<std::pair<int64_t, int64_t>> v;
	for (size_t k = 0; k < frames.size(); ++k) {
		// A frame is taken to reach to the next one, and the last to the end of the file, so
		// damage behind the audio counts for the last frame.
		const size_t end = (k + 1 < frames.size()) ? frames[k + 1].first : b.size();
		if (overlaps(frames[k].first, end, harmed)) {
			v.push_back({frames[k].second, (k + 1 < frames.size()) ? frames[k + 1].second : total});
		}
	}
	return v;
}

// The pages of the first stream of an Ogg file, with the samples each ends at (Opus's pre-skip
// left out); the samples of those the damage touches, and of a packet's overlap on each side: a
// packet cut at a page's edge, and the blocks a lost packet overlaps (Vorbis: its longer block;
// Opus: the 80 ms a decoder takes to settle after a loss).
std::vector<std::pair<int64_t, int64_t>> ogg_touched(const std::vector<uint8_t>& b, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	struct Page {
		size_t pos;
		size_t bytes;
		int64_t granule;
	};
	std::vector<Page> pages;
	int64_t skip = 0;
	int64_t overlap = 3840;
	uint32_t serial = 0;
	for (size_t pos = 0; pos + 27 <= b.size() && std::memcmp(&b[pos], "OggS", 4) == 0;) {
		// A page has 27 bytes, then a table of lengths whose size is in byte 26, then as many
		// bytes as these lengths add up to.
		size_t bytes = 27 + b[pos + 26];
		for (int i = 0; i < b[pos + 26] && pos + 27 + size_t(i) < b.size(); ++i) {
			bytes += b[pos + 27 + size_t(i)];
		}
		uint32_t page_serial = 0;
		int64_t granule = 0;
		std::memcpy(&page_serial, &b[pos + 14], 4);
		std::memcpy(&granule, &b[pos + 6], 8);
		const size_t body = pos + 27 + b[pos + 26];
		// The first page names the stream to follow and its codec; pages with another serial
		// number are stepped over.
		if (pages.empty()) {
			serial = page_serial;
			if (body + 12 <= b.size() && std::memcmp(&b[body], "OpusHead", 8) == 0) {
				skip = int64_t(b[body + 10]) | int64_t(b[body + 11]) << 8;
			} else if (body + 29 <= b.size() && std::memcmp(&b[body + 1], "vorbis", 6) == 0) {
				// The upper four bits hold the longer block's size as a power of two: 11 gives
				// 2048 samples.
				overlap = int64_t(1) << (b[body + 28] >> 4);
			}
		}
		if (page_serial == serial) {
			pages.push_back({pos, bytes, granule - skip});
		}
		pos += bytes;
	}
	std::vector<std::pair<int64_t, int64_t>> v;
	for (size_t i = 0; i < pages.size(); ++i) {
		if (!overlaps(pages[i].pos, pages[i].pos + pages[i].bytes, harmed)) {
			continue;
		}
		// From the end of the page before to the end of this one (a page that ends no packet ends
		// with the next that does), an overlap more on each side.
		int64_t from = 0;
		for (size_t k = i; k-- > 0;) {
			// Header pages end at sample 0 and a page that ends no packet has -1. Less the
			// pre-skip neither is above zero, so this test passes over both.
			if (pages[k].granule > 0) {
				from = pages[k].granule;
				break;
			}
		}
		int64_t to = 0;
		for (size_t k = i; k < pages.size() && to <= 0; ++k) {
			to = pages[k].granule;
		}
		// When no later page ends a packet, to is not above from, and from stands in for it.
		v.push_back({std::max<int64_t>(0, from - overlap), std::max(from, to) + overlap});
	}
	return v;
}

}  // namespace

// True when the whole range lies in the data part of one frame, behind its header, checksum and
// side information.
bool inside_mp3_audio_data(const std::vector<uint8_t>& whole, size_t from, size_t to)
{
	int64_t lead = 0;
	int64_t spf = 0;
	for (const Mp3Frame& f : mp3_frames(whole, lead, spf)) {
		const size_t data_at = f.pos + f.bytes - size_t(f.data_to - f.data_from);
		if (data_at <= from && to <= f.pos + f.bytes) {
			return true;
		}
	}
	return false;
}

// Unlike the function above, this allows the side information, but takes just frames without a
// checksum, in which damage there leaves no mismatch to find.
bool inside_mp3_frame_past_header(const std::vector<uint8_t>& whole, size_t from, size_t to)
{
	int64_t lead = 0;
	int64_t spf = 0;
	for (const Mp3Frame& f : mp3_frames(whole, lead, spf)) {
		const bool checksum_flag = (whole[f.pos + 1] & 1) == 0;
		if (!checksum_flag && f.pos + 4 <= from && to <= f.pos + f.bytes) {
			return true;
		}
	}
	return false;
}

// The first byte of each audio frame, for at_frames(). An MP3 info frame is left out, so index 0
// is the first frame with audio; Ogg gives an empty list.
std::vector<size_t> frame_starts(const std::vector<uint8_t>& whole, Codec codec)
{
	std::vector<size_t> v;
	if (codec == Codec::MP3) {
		int64_t lead = 0;
		int64_t spf = 0;
		for (const Mp3Frame& f : mp3_frames(whole, lead, spf)) {
			v.push_back(f.pos);
		}
	} else if (codec == Codec::FLAC) {
		int64_t total = 0;
		for (const auto& f : flac_frames(whole, total)) {
			v.push_back(f.first);
		}
	}
	return v;
}

std::pair<size_t, size_t> info_frame_of(const std::vector<uint8_t>& whole)
{
	int64_t lead = 0;
	int64_t spf = 0;
	std::pair<size_t, size_t> info{0, 0};
	mp3_frames(whole, lead, spf, &info);
	return info;
}

// How many frames are lost when len bytes are cut out at a place and what remains shows no break
// in the reservoir; 0 when the cut would show, or is none that this can judge.
int64_t traceless_mp3_cut(const std::vector<uint8_t>& whole, size_t at, size_t len)
{
	int64_t lead = 0;
	int64_t spf = 0;
	const std::vector<Mp3Frame> frames = mp3_frames(whole, lead, spf);
	// The plain case: the cut begins at the start of one frame and ends at the start of another.
	auto first = std::find_if(frames.begin(), frames.end(), [at](const Mp3Frame& f) { return f.pos == at; });
	auto after = std::find_if(frames.begin(), frames.end(), [&](const Mp3Frame& f) { return f.pos == at + len; });
	// So a cut from inside one frame's data to as far inside a later frame of its length: the
	// headers after it stay in step, and the frame it begins in, its own data all before the cut,
	// decodes as it did; the frames from the next to the one it ends in are lost, as though cut out
	// whole. (What the frame after takes from the reservoir may now be another frame's bytes, which
	// a decoder takes as they come.)
	const auto holds = [&](const Mp3Frame& f, size_t byte) { return f.pos < byte && byte < f.pos + f.bytes; };
	const auto in = std::find_if(frames.begin(), frames.end(), [&](const Mp3Frame& f) { return holds(f, at); });
	const auto out = std::find_if(frames.begin(), frames.end(), [&](const Mp3Frame& f) { return holds(f, at + len); });
	// In a frame of 418 bytes at 1000, a cut at 1300 leaves out its last 118; if its data end at
	// 5000 in the reservoir, the cut begins at 4882.
	const int64_t cut_from = (in == frames.end()) ? 0 : in->data_to - int64_t(in->pos + in->bytes - at);  // in the reservoir's bytes
	if (first == frames.end() && in != frames.end() && out > in && out != frames.end() && out->bytes == in->bytes && out->pos - in->pos == len
	    && cut_from >= in->data_from && in->main_to <= cut_from) {
		first = in + 1;
		after = out + 1;
	}
	// There must be a frame before the cut and one after it to compare.
	if (first == frames.begin() || first == frames.end() || after == frames.end() || after <= first) {
		return 0;
	}
	// The frame after the cut takes its data from `back` bytes before its own, which now follow
	// those of the frame before the cut: a break where they begin inside that frame's data.
	const Mp3Frame& before = *(first - 1);
	const int64_t back = after->data_from - after->main_from;
	// If the frame before has data to 5000 and decodes up to 4700, a look back of 250 begins at
	// 4750, behind what it used, and leaves no trace. One of 400 begins at 4600, inside it, and
	// shows.
	return (before.data_to - back >= before.main_to) ? int64_t(after - first) : 0;
}

// Turns spots given by a frame into places in bytes; it must run before harmed() and
// harmed_bytes(), which do not look at the frame. Spots without one, or a file without known
// frames, are left as they are.
std::vector<Spot> at_frames(std::vector<Spot> spots, const std::vector<size_t>& starts)
{
	for (Spot& s : spots) {
		if (s.frame == Spot::NO_FRAME || starts.empty()) {
			continue;
		}
		const int64_t n = int64_t(starts.size());
		// A negative number counts from the end, -1 being the last frame; numbers out of range are
		// held to the first or last.
		const int64_t i = std::min(n - 1, std::max<int64_t>(0, s.frame < 0 ? n + s.frame : s.frame));
		// Until here pos is an offset from the start of the frame, and one that is not set counts
		// as 0.
		s.pos = int64_t(starts[size_t(i)]) + std::max<int64_t>(0, s.pos);
		if (s.frames > 0) {
			// The length runs to the start of the frame that follows the span, but no further than
			// the start of the last frame: with 100 frames, 5 from frame 98 end where frame 99
			// begins.
			s.len = size_t(int64_t(starts[size_t(std::min(n - 1, i + s.frames))]) - int64_t(starts[size_t(i)]));
		}
	}
	return spots;
}

bool in_unused_mp3_bytes(const std::vector<uint8_t>& whole, size_t from, size_t to)
{
	int64_t lead = 0;
	int64_t spf = 0;
	return from < to && in_unused_mp3_bytes_of(mp3_frames(whole, lead, spf), from, to);
}

// True when the file holds the expected number of frames and each finds its data where the frames
// before have left off. The first must not look back, as nothing is there.
bool reads_as_whole_mp3(const std::vector<uint8_t>& whole, size_t nbr_frames)
{
	int64_t lead = 0;
	int64_t spf = 0;
	const std::vector<Mp3Frame> frames = mp3_frames(whole, lead, spf);
	bool whole_flag = frames.size() == nbr_frames && !frames.empty() && frames[0].main_from >= 0;
	for (size_t i = 1; i < frames.size() && whole_flag; ++i) {
		// Two frames' data may share a byte.
		whole_flag = frames[i].main_from >= frames[i - 1].main_to - 1;
	}
	return whole_flag;
}

// The samples that damage to these bytes may change, by the codec's own rules, as merged ranges in
// rising order. margin widens them at both ends, and far_flag lets an MP3 frame be reached by any
// earlier frame it takes data from, not just the last 8. The cuts matter to MP3 alone, through its
// reservoir.
std::vector<std::pair<int64_t, int64_t>> touched_samples(const std::vector<uint8_t>& whole, Codec codec,
                                                         const std::vector<std::pair<size_t, size_t>>& harmed, int64_t margin, bool far_flag,
                                                         const std::vector<size_t>& cut_ends)
{
	switch (codec) {
	case Codec::MP3:
		return merged(mp3_touched(whole, harmed, far_flag ? SIZE_MAX : 8, cut_ends), margin);
	case Codec::FLAC:
		return merged(flac_touched(whole, harmed), margin);
	case Codec::OGG:
		return merged(ogg_touched(whole, harmed), margin);
	}
	return {};
}

// One range for each harmed stretch, from the first sample it touches to the last, with gaps
// between them filled in. A stretch that touches no samples gives none.
std::vector<std::pair<int64_t, int64_t>> harmed_places(const std::vector<uint8_t>& whole, Codec codec, const std::vector<std::pair<size_t, size_t>>& harmed,
                                                       int64_t margin)
{
	std::vector<std::pair<int64_t, int64_t>> v;
	for (const std::pair<size_t, size_t>& h : harmed) {
		// No margin here: it is added once, in the merging at the end, which also joins places
		// that come to meet.
		const std::vector<std::pair<int64_t, int64_t>> t = touched_samples(whole, codec, {h}, 0);
		if (!t.empty()) {
			v.push_back({t.front().first, t.back().second});
		}
	}
	return merged(v, margin);
}

}  // namespace render_e2e
