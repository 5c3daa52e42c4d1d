// Damaged MPEG files with the truth of their damage (see MpegDamageDraw.h).
#include "MpegDamageDraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mpeg_draw {

namespace {

// What header_of reads from four bytes. `bytes` decides how the rest may be used: with 0 the other
// fields may be only partly filled, and with -1 parse_mpeg has to find the length itself.
struct Header {
	int64_t bytes = 0;  // 0: no header; -1: free format (its length is not in it)
	int version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
	int layer = 0;
	// An index into header_of's table of sampling rates, not a rate; bit_rate_index likewise picks
	// a column of the kbit/s tables.
	int rate_index = 0;
	int bit_rate_index = 0;
	bool pad_flag = false;
	bool mono_flag = false;
	bool crc_flag = false;
};

// The caller must make sure that four bytes can be read at b.
Header header_of(const uint8_t* b)
{
	// Rows go by layer - 1, columns by the header's index. Column 0 means free format, and index
	// 15 is turned away before any lookup.
	static const int mpeg1[3][16] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
	                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
	                                 {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
	static const int mpeg2[3][16] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
	                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
	                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
	static const int rates[3] = {44100, 48000, 32000};
	Header h;
	// A header starts with eleven set bits: the whole first byte and the top three of the second.
	if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) {
		return h;
	}
	h.version = (b[1] >> 3) & 3;
	const int layer_bits = (b[1] >> 1) & 3;
	h.bit_rate_index = b[2] >> 4;
	h.rate_index = (b[2] >> 2) & 3;
	// These are the reserved values. Turning them away also keeps the lookups below inside their
	// tables: layer bits 0 would give layer 4, and rate index 3 has no entry in rates.
	if (h.version == 1 || layer_bits == 0 || h.bit_rate_index == 15 || h.rate_index == 3) {
		return h;
	}
	h.layer = 4 - layer_bits;
	h.pad_flag = (b[2] & 2) != 0;
	h.mono_flag = (b[3] >> 6) == 3;
	// The bit is inverted: 0 means that a two-byte CRC follows the header.
	h.crc_flag = (b[1] & 1) == 0;
	// The lower versions halve and quarter the rates: 44100 becomes 22050 in MPEG-2 and 11025 in
	// MPEG-2.5.
	const int64_t rate = rates[h.rate_index] >> (h.version == 3 ? 0 : h.version == 2 ? 1
	                                                                                 : 2);
	const int64_t kbps = (h.version == 3) ? mpeg1[h.layer - 1][h.bit_rate_index] : mpeg2[h.layer - 1][h.bit_rate_index];
	if (kbps == 0) {
		h.bytes = -1;
		return h;
	}
	const int64_t br = kbps * 1000;
	if (h.layer == 1) {
		h.bytes = (12 * br / rate + (h.pad_flag ? 1 : 0)) * 4;
	} else {
		// Layer III below MPEG-1 holds half the samples, hence 72. At 128 kbit/s and 44100 Hz,
		// MPEG-1 Layer III gives 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
		h.bytes = ((h.layer == 3 && h.version != 3) ? 72 : 144) * br / rate + (h.pad_flag ? 1 : 0);
	}
	return h;
}

// Whether b can belong to the same stream as a. Bit rate, padding and CRC are left out because
// they may change from frame to frame. Free format, with bytes at -1, passes.
bool alike(const Header& a, const Header& b)
{
	return b.bytes != 0 && a.version == b.version && a.layer == b.layer && a.rate_index == b.rate_index && a.mono_flag == b.mono_flag;
}

int64_t side_bytes(const Header& h)
{
	return (h.version == 3) ? (h.mono_flag ? 17 : 32) : (h.mono_flag ? 9 : 17);
}

// Layer III side information, read bit by bit.
void read_side(const Bytes& b, const Header& h, Frame& f)
{
	// The side information follows the four header bytes and the CRC, if there is one.
	int64_t bit = (f.pos + 4 + (h.crc_flag ? 2 : 0)) * 8;
	// Takes n bits, highest first, and moves `bit` on, so the order of the calls and skips below
	// must follow the layout of the stream.
	const auto take = [&b, &bit](int n) {
		int64_t v = 0;
		for (int i = 0; i < n; ++i, ++bit) {
			v = (v << 1) | ((b[size_t(bit >> 3)] >> (7 - (bit & 7))) & 1);
		}
		return v;
	};
	const bool one_flag = h.version == 3;
	const int chn = h.mono_flag ? 1 : 2;
	f.back = take(one_flag ? 9 : 8);
	// Skips the private bits and, in MPEG-1, four scfsi bits a channel. With the 59 bits of each
	// granule and channel, MPEG-1 stereo adds up to 9 + 3 + 8 + 4 * 59 = 256 bits, the 32 bytes of
	// side_bytes.
	bit += one_flag ? (h.mono_flag ? 5 : 3) + 4 * chn : (h.mono_flag ? 1 : 2);
	f.bits = 0;
	for (int gr = 0; gr < (one_flag ? 2 : 1); ++gr) {
		for (int ch = 0; ch < chn; ++ch) {
			f.bits += take(12);
			// big_values 9, global_gain 8, scalefac_compress 4 (9), the window's 23, the flags.
			bit += 9 + 8 + (one_flag ? 4 : 9) + 1 + 22 + (one_flag ? 3 : 2);
		}
	}
	f.data = f.bytes - 4 - (h.crc_flag ? 2 : 0) - side_bytes(h);
}

int64_t after_id3v2(const Bytes& b)
{
	size_t at = 0;
	while (at + 10 <= b.size() && std::memcmp(&b[at], "ID3", 3) == 0) {
		// The size has seven bits to a byte and leaves out the ten-byte header: bytes 0, 0, 2, 1
		// mean 2 * 128 + 1 = 257, so 267 bytes are skipped. A footer, flagged by 0x10, takes ten
		// more. The loop passes several tags in a row, and the result may lie beyond the end of
		// the file.
		const int64_t size = (int64_t(b[at + 6]) << 21) | (int64_t(b[at + 7]) << 14) | (int64_t(b[at + 8]) << 7) | b[at + 9];
		at += size_t(10 + size + ((b[at + 5] & 0x10) ? 10 : 0));
	}
	return int64_t(at);
}

uint32_t word_of(const uint8_t* b)
{
	return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

void noise(Bytes& out, int64_t n, std::mt19937_64& rng)
{
	// No sync byte: noise that holds a frame header by chance is a frame the file cannot tell from
	// its own.
	for (int64_t i = 0; i < n; ++i) {
		// The remainder runs from 0 to 254, so 0xFF cannot come out.
		out.push_back(uint8_t(rng() % 255));
	}
}

}  // namespace

// Take a with 381 bytes of data and back 100, and b with back 120: 381 + 100 - 120 = 361 bytes, or
// 2888 bits, lie between the two starts. If a uses 2885 of them, the gap is 3. A negative result
// means that b's data would start before a's ends.
int64_t reservoir_gap(const Frame& a, const Frame& b)
{
	if (a.back < 0 || b.back < 0) {
		return INT64_MIN;
	}
	// Where a's data ends and b's begins, counted from the end of a's own data in the stream.
	return 8 * (a.data + a.back - b.back) - a.bits;
}

// Goes from header to header by the computed lengths and stops at the first one that does not fit
// the first frame. It does not search for a new start after a break, so what follows is left out.
Parsed parse_mpeg(const Bytes& b)
{
	Parsed p;
	p.audio_start = after_id3v2(b);
	const int64_t n = int64_t(b.size());
	int64_t pos = p.audio_start;
	if (pos + 4 > n) {
		return p;
	}
	const Header first = header_of(&b[size_t(pos)]);
	if (first.bytes == 0) {
		return p;
	}
	p.layer = first.layer;
	// Free format: the frames' length without padding, from the distance to the next header.
	int64_t free_bytes = 0;
	if (first.bytes < 0) {
		for (int64_t at = pos + 4; at + 4 <= n && free_bytes == 0; ++at) {
			const Header g = header_of(&b[size_t(at)]);
			// The second byte must match as a whole, which also compares the CRC bit, so chance
			// bytes in the data are less likely to pass for a header.
			if (g.bytes == -1 && alike(first, g) && b[size_t(at) + 1] == b[size_t(pos) + 1]) {
				// The first frame's own padding is taken off here; the loop below adds each
				// frame's padding again.
				free_bytes = at - pos - (first.pad_flag ? 1 : 0);
			}
		}
	}
	std::vector<Frame> all;
	while (pos + 4 <= n) {
		const Header h = header_of(&b[size_t(pos)]);
		if (!alike(first, h)) {
			break;
		}
		Frame f;
		f.pos = pos;
		f.bytes = (h.bytes > 0) ? h.bytes : free_bytes + (h.pad_flag ? 1 : 0);
		f.bit_rate_index = h.bit_rate_index;
		// A free format file with no second header leaves free_bytes at 0, and the length of 0 or
		// 1 ends the loop here instead of holding it in place. A last frame that runs past the end
		// is not taken either.
		if (f.bytes <= 4 || pos + f.bytes > n) {
			break;
		}
		if (h.layer == 3) {
			read_side(b, h, f);
		}
		all.push_back(f);
		pos += f.bytes;
	}
	p.audio_end = pos;
	if (all.empty()) {
		return p;
	}
	// The info frame: "Xing" or "Info" after the first frame's side information.
	const int64_t tag = all[0].pos + 4 + side_bytes(first);
	// In an MPEG-1 stereo file the mark lies 4 + 32 = 36 bytes into the frame. The length is
	// tested first, so that the mark and its flags lie inside the file.
	if (first.layer == 3 && tag + 8 <= n && (std::memcmp(&b[size_t(tag)], "Xing", 4) == 0 || std::memcmp(&b[size_t(tag)], "Info", 4) == 0)) {
		p.info_flag = true;
		p.info = all[0];
		p.tag_at = tag;
		const uint32_t flags = word_of(&b[size_t(tag) + 4]);
		p.info_frames = (flags & 1) ? int64_t(word_of(&b[size_t(tag) + 8])) : -1;
		// lame's tag after the fields the flags announce: the encoder's name, ..., a checksum at 34.
		const int64_t lame = tag + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
		// With all four flags set, lame's tag starts at 8 + 4 + 4 + 100 + 4 = 120 bytes after the
		// mark and takes 36. It counts as present when it fits in the frame and its first byte is
		// not 0.
		p.lame_flag = lame + 36 <= p.info.pos + p.info.bytes && b[size_t(lame)] != 0;
		// Without it, a byte there other than 0 would be its start, damaged.
		p.fields_end = p.lame_flag ? lame + 36 : (lame + 36 <= p.info.pos + p.info.bytes) ? lame + 1
		                                                                                  : tag + 12;
		// The info frame leaves the list before the rates are compared, so its own bit rate does
		// not make a constant file look variable.
		all.erase(all.begin());
	}
	p.frames = all;
	for (const Frame& f : p.frames) {
		p.one_rate_flag = p.one_rate_flag && f.bit_rate_index == p.frames[0].bit_rate_index;
	}
	return p;
}

const char* harm_name(Harm h)
{
	switch (h) {
	case Harm::OVERWRITE: return "noise over";
	case Harm::ZEROS: return "zeros over";
	case Harm::INSERT: return "noise put in";
	case Harm::CUT: return "bytes cut";
	case Harm::CUT_FRAMES: return "whole frames cut";
	case Harm::TWICE: return "written twice";
	case Harm::TAIL_CUT: return "cut short";
	case Harm::TAIL_ZEROS: return "zeros to the end";
	case Harm::TAIL_JUNK: return "junk after the frames";
	case Harm::TAG_BODY: return "noise in the ID3v2 tag";
	}
	// Reached only by a value outside the enum. With no default in the switch, a compiler can warn
	// when a new harm has no name.
	return "?";
}

// True where harm() writes as many new bytes as it skips, so the bytes after the spot keep their
// offsets.
bool keeps_length(Harm h)
{
	return h == Harm::OVERWRITE || h == Harm::ZEROS || h == Harm::TAIL_ZEROS || h == Harm::TAG_BODY;
}

// Pieces stand in the order of the damaged file, so a byte written twice gives the place of its
// first copy.
int64_t Damaged::shift_of(int64_t orig) const
{
	for (const Piece& p : pieces) {
		if (p.from >= 0 && orig >= p.from && orig < p.to) {
			return p.at + (orig - p.from);
		}
	}
	return -1;
}

Bytes with_tags(const Bytes& audio, int64_t front, bool id3v1_flag, bool ape_flag, std::mt19937_64& rng)
{
	Bytes out;
	if (front > 0) {
		// An ID3v2.3 tag of one text frame and padding.
		const int64_t body = front - 10;
		// The size leaves out these ten bytes, so front must be 0 or at least 10. A front of 1034
		// gives a body of 1024, stored as 0, 0, 8, 0, which after_id3v2 reads back as 8 * 128.
		const uint8_t head[10] = {'I', 'D', '3', 3, 0, 0, uint8_t((body >> 21) & 127), uint8_t((body >> 14) & 127), uint8_t((body >> 7) & 127), uint8_t(body & 127)};
		out.insert(out.end(), head, head + 10);
		const char frame[] = "TIT2\0\0\0\x06\0\0\0Song";
		// sizeof is used because the text has zeros inside; the 1 taken off is the literal's
		// closing zero. A small body cuts the frame short.
		const size_t frame_len = std::min<size_t>(size_t(body), sizeof(frame) - 1);
		out.insert(out.end(), frame, frame + frame_len);
		// Pads with zeros to exactly `front` bytes, so the audio starts at that offset.
		out.resize(size_t(front), 0);
	}
	out.insert(out.end(), audio.begin(), audio.end());
	if (ape_flag) {
		// An APE tag of one item, with its footer.
		Bytes item = {5, 0, 0, 0, 0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0, 'S', 'o', 'n', 'g', '!'};
		// The size counts the item and the footer: 19 + 32 = 51.
		const uint32_t size = uint32_t(item.size() + 32);
		const uint8_t foot[32] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0, uint8_t(size), uint8_t(size >> 8), 0, 0, 1, 0, 0, 0};
		out.insert(out.end(), item.begin(), item.end());
		out.insert(out.end(), foot, foot + 32);
	}
	if (id3v1_flag) {
		// ID3v1 is looked for in the last 128 bytes of a file, so it has to come after the APE
		// tag.
		const size_t at = out.size();
		out.resize(at + 128, 0);
		std::memcpy(&out[at], "TAG", 3);
		for (size_t i = 3; i < 33; ++i) {
			out[at + i] = uint8_t('a' + rng() % 26);
		}
	}
	return out;
}

// Builds the damaged file from left to right: `cursor` is the next original byte to deal with, and
// each stretch written is noted as a piece. The copies of the frames are then worked out from the
// pieces alone, without parsing the damaged bytes.
Damaged harm(const Bytes& original, const Parsed& p, const std::vector<Spot>& spots, std::mt19937_64& rng)
{
	Damaged d;
	const int64_t size = int64_t(original.size());
	const auto copy = [&](int64_t from, int64_t to) {
		if (to <= from) {
			return;
		}
		const int64_t at = int64_t(d.bytes.size());
		// A stretch that goes on where the last piece ended is joined to it. Otherwise a frame
		// lying across the seam would count as damaged, since copies_of wants it whole within one
		// piece.
		if (!d.pieces.empty() && d.pieces.back().from >= 0 && d.pieces.back().to == from) {
			d.pieces.back().to = to;
			d.pieces.back().len += to - from;
		} else {
			d.pieces.push_back({from, to, at, to - from});
		}
		d.bytes.insert(d.bytes.end(), original.begin() + from, original.begin() + to);
	};
	const auto fresh = [&](int64_t n, bool zero_flag) {
		if (n <= 0) {
			return;
		}
		// The piece is noted before the bytes are added, while the size still gives its start.
		d.pieces.push_back({-1, 0, int64_t(d.bytes.size()), n});
		if (zero_flag) {
			d.bytes.resize(d.bytes.size() + size_t(n), 0);
		} else {
			noise(d.bytes, n, rng);
		}
	};
	int64_t cursor = 0;
	bool ended_flag = false;
	for (const Spot& s : spots) {
		copy(cursor, s.at);
		cursor = s.at;
		switch (s.harm) {
		case Harm::OVERWRITE:
		case Harm::TAG_BODY:
		case Harm::TAIL_JUNK:
		case Harm::INSERT: fresh(s.len, false); break;
		case Harm::ZEROS:
		case Harm::TAIL_ZEROS: fresh(s.len, true); break;
		// The cuts write nothing; the bytes vanish because the cursor steps over them, or because
		// the loop ends.
		case Harm::CUT:
		case Harm::CUT_FRAMES:
		case Harm::TAIL_CUT:
		case Harm::TWICE: break;
		}
		if (s.harm == Harm::TWICE) {
			copy(s.at, s.at + s.len);
			// The second copy is a piece of its own, though it follows the first's bytes; what
			// follows goes on from it.
			const int64_t at = int64_t(d.bytes.size());
			// With [100, 200) written twice, the pieces are [0, 200) at 0 and [100, 200) at 200,
			// and the second then grows with the rest. A frame at 150 has copies at 150 and 250;
			// one from 180 to 220 is cut off in the first piece and whole in the second, at 280.
			d.pieces.push_back({s.at, s.at + s.len, at, s.len});
			d.bytes.insert(d.bytes.end(), original.begin() + s.at, original.begin() + s.at + s.len);
		}
		if (s.harm == Harm::TAIL_CUT) {
			// Nothing after this spot is written, whatever its len says, and later spots are
			// passed over.
			ended_flag = true;
			break;
		}
		// Noise put in replaces nothing, so copying resumes at the same byte; the other harms step
		// over their span.
		cursor = (s.harm == Harm::INSERT || s.harm == Harm::TAIL_JUNK) ? s.at : s.at + s.len;
	}
	if (!ended_flag) {
		copy(cursor, size);
	}
	// The copies of each frame.
	const auto copies_of = [&d](const Frame& f) {
		std::vector<Copy> out;
		for (const Piece& c : d.pieces) {
			if (c.from >= 0 && f.pos >= c.from && f.pos < c.to) {
				// A copy counts where the frame's first byte survives, and it is intact when its
				// end lies in the same piece.
				out.push_back({c.at + f.pos - c.from, f.pos + f.bytes <= c.to});
			}
		}
		return out;
	};
	d.copies.reserve(p.frames.size());
	// copies runs parallel to p.frames: a frame that is gone still gets an entry, an empty one.
	for (const Frame& f : p.frames) {
		d.copies.push_back(copies_of(f));
	}
	if (p.info_flag) {
		d.info_copies = copies_of(p.info);
		for (const Piece& c : d.pieces) {
			// One piece must hold the whole stretch, and c.at == c.from asks that nothing before
			// it has moved. With lame's tag, a piece that starts just after a ruined four-byte
			// header still passes.
			d.info_fields_flag = d.info_fields_flag || (c.from >= 0 && c.from <= p.info.pos + (p.lame_flag ? 4 : 0) && c.to >= p.fields_end && c.at == c.from);
		}
		// Without lame's checksum, nothing tells whether bytes cut from the frame held the count.
		const int64_t info_end = p.info.pos + p.info.bytes;
		// A cut counts when it overlaps any part of the info frame, even beyond the fields.
		d.info_fields_flag = d.info_fields_flag && (p.lame_flag || std::none_of(spots.begin(), spots.end(), [&](const Spot& s) {
														return (s.harm == Harm::CUT || s.harm == Harm::TAIL_CUT) && s.at < info_end && s.at + s.len > p.info.pos;
													}));
	}
	return d;
}

// Writes one shell script for all writers, runs it, then reads and parses each file. The place in
// `writers` ties a command to its file, w0.mp3 and so on, and to its entry in the result.
std::vector<Encoded> encode_all(const std::string& dir, std::string& err)
{
	struct Writer {
		std::string name;
		std::string command;  // {src} and {out} stand for the source and the file
		bool silence_flag;  // of the source with digital silence inside
	};
	std::vector<Writer> writers;
	const char* rates[] = {"8", "11.025", "12", "16", "22.05", "24", "32", "44.1", "48"};
	for (const char* r : rates) {
		const double khz = std::atof(r);
		// The steps follow the MPEG versions: up to 12 kHz is MPEG-2.5, up to 24 kHz MPEG-2, and
		// above that MPEG-1. So 22.05 kHz gets 64 kbit/s here and 48 for ABR.
		const std::string cbr = (khz <= 12) ? "24" : (khz <= 24) ? "64"
		                                                         : "128";
		const std::string abr = (khz <= 12) ? "24" : (khz <= 24) ? "48"
		                                                         : "112";
		const std::string rs = std::string(" --resample ") + r;
		writers.push_back({std::string("lame CBR ") + r + " kHz", "lame --quiet -b " + cbr + rs, false});
		writers.push_back({std::string("lame VBR ") + r + " kHz", "lame --quiet -V 5" + rs, false});
		writers.push_back({std::string("lame ABR ") + r + " kHz", "lame --quiet --abr " + abr + rs, false});
	}
	writers.push_back({"lame mono", "lame --quiet -m m -b 64", false});
	writers.push_back({"lame mono VBR", "lame --quiet -m m -V 4", false});
	writers.push_back({"lame CRC", "lame --quiet -p -b 128", false});
	writers.push_back({"lame CRC VBR", "lame --quiet -p -V 4", false});
	writers.push_back({"lame free format", "lame --quiet --freeformat -b 200", false});
	// With -t lame writes no info frame, so these files begin with audio.
	writers.push_back({"lame -t CBR", "lame --quiet -t -b 128", false});
	writers.push_back({"lame -t VBR", "lame --quiet -t -V 4", false});
	writers.push_back({"lame 32 kbit/s 22.05 kHz mono", "lame --quiet -m m -b 32 --resample 22.05", false});
	writers.push_back({"lame 8 kbit/s 8 kHz mono", "lame --quiet -m m -b 8 --resample 8", false});
	writers.push_back({"lame CBR silence inside", "lame --quiet -b 128", true});
	writers.push_back({"lame -t CBR silence inside", "lame --quiet -t -b 128", true});
	writers.push_back({"lame VBR silence inside", "lame --quiet -V 4", true});
	writers.push_back({"ffmpeg mp2", "ffmpeg -v error -y -i {src} -c:a mp2 -b:a 192k -f mp2 {out}", false});
	writers.push_back({"ffmpeg libmp3lame CBR", "ffmpeg -v error -y -i {src} -c:a libmp3lame -b:a 128k -f mp3 {out}", false});
	writers.push_back({"ffmpeg libmp3lame VBR", "ffmpeg -v error -y -i {src} -c:a libmp3lame -q:a 4 -f mp3 {out}", false});
	// A source no stretch of which is like another, and the same with digital silence inside; the
	// encoders run side by side.
	const std::string src = dir + "/src.wav";
	const std::string quiet = dir + "/quiet.wav";
	// -R makes sox repeatable, and set -e ends the script if a source fails. The pad puts 0.6 s of
	// silence in the middle of the 1.2 s sound.
	std::string script = "set -e; sox -R -V1 -n -r 44100 -c 2 -b 16 " + src + " synth 1.2 sine 200-3000 sine 330-5000 gain -4; sox -R -V1 " + src + " "
	                     + quiet + " pad 0.6@0.6; ";
	for (size_t i = 0; i < writers.size(); ++i) {
		const std::string in = writers[i].silence_flag ? quiet : src;
		const std::string out = dir + "/w" + std::to_string(i) + ".mp3";
		std::string c = writers[i].command;
		// The lame commands have no placeholders and take the input and output at their end.
		if (c.find("{src}") == std::string::npos) {
			c += " " + in + " " + out;
		} else {
			c.replace(c.find("{src}"), 5, in);
			c.replace(c.find("{out}"), 5, out);
		}
		script += "( " + c + " ) & ";
	}
	script += "wait";
	// The temporary stream closes at the end of this statement, so the script is on disk before
	// bash opens it.
	std::ofstream(dir + "/encode.sh") << script << "\n";
	// Each encoder's status is judged by the file it left: `wait` gives none of theirs.
	if (std::system(("bash " + dir + "/encode.sh").c_str()) != 0) {
		err = "the sources could not be made: " + script;
		return {};
	}
	std::vector<Encoded> out;
	for (size_t i = 0; i < writers.size(); ++i) {
		std::ifstream f(dir + "/w" + std::to_string(i) + ".mp3", std::ios::binary);
		Encoded e{writers[i].name, Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), {}};
		e.parsed = parse_mpeg(e.bytes);
		// A missing file reads as no bytes and so has no frames; it is caught here too.
		if (e.parsed.frames.size() < 8) {
			err = writers[i].name + ": no file, or one this test's parser does not take";
			return {};
		}
		out.push_back(std::move(e));
	}
	// lame's VBR and ABR files of each MPEG version, untagged.
	const size_t nbr_writers = out.size();
	for (size_t i = 0; i < nbr_writers; ++i) {
		const std::string& name = out[i].name;
		if (name != "lame VBR 44.1 kHz" && name != "lame ABR 22.05 kHz" && name != "lame VBR 8 kHz") {
			continue;
		}
		Encoded u = out[i];
		u.name += ", Xing without lame's tag";
		// Without lame's tag, fields_end - 36 would not be where the tag starts, and the fill
		// would clear other bytes.
		if (!u.parsed.lame_flag) {
			err = name + ": no lame's tag";
			return {};
		}
		// Clearing keeps the length, so the frames stay where they were. The new parse then finds
		// a 0 where the tag began and leaves lame_flag false.
		std::fill_n(u.bytes.begin() + std::ptrdiff_t(u.parsed.fields_end - 36), 36, uint8_t(0));
		u.parsed = parse_mpeg(u.bytes);
		// The size before the push is the index the copy will get. `name` refers into `out` and
		// may be invalid after the push, so it is not used past this point.
		out[i].untagged = out.size();
		out.push_back(std::move(u));
	}
	return out;
}

}  // namespace mpeg_draw
