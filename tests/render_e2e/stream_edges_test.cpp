// A stream's header is judged while it is read (tools/render/StreamLook.cpp): here at its edges.
// Every container the reader takes, with a header that ends on either side of one read of the
// stream (64 KiB) and of two; headers and metadata that run on past the most of a stream read
// before it is judged (16 MiB); a format just within that bound and one just past it. Piped to
// standard input, each renders as its file does: the same exit code, the same output bytes, the
// same words but for the input's name. One whose format lies past the bound is refused, saying to
// give the file by its name, which renders.
#include "Bytes.h"
#include "RenderRun.h"
#include "support/CaseName.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace stream_edges {

constexpr int64_t KIB = 1024;
constexpr int64_t MIB = 1024 * KIB;
// The most of a stream read before it is judged, as the refusal names it. The code's own constant
// is not used: a test that moved with it would not see it move.
constexpr int64_t BOUND = 16 * MIB;

uint64_t word_at(const Bytes& b, size_t at, int size, bool big_flag)
{
	uint64_t x = 0;
	for (int i = 0; i < size; ++i) {
		x |= uint64_t(b[at + size_t(big_flag ? size - 1 - i : i)]) << (8 * i);
	}
	return x;
}

void set_word(Bytes& b, size_t at, uint64_t x, int size, bool big_flag)
{
	const Bytes w = word(x, size, big_flag);
	std::copy(w.begin(), w.end(), b.begin() + std::ptrdiff_t(at));
}

void add_to_word(Bytes& b, size_t at, int size, bool big_flag, uint64_t n)
{
	set_word(b, at, word_at(b, at, size, big_flag) + n, size, big_flag);
}

void insert_at(Bytes& b, size_t at, const Bytes& x)
{
	b.insert(b.begin() + std::ptrdiff_t(at), x.begin(), x.end());
}

// How a container lays out its chunks.
struct Chunks {
	size_t first;  // where the first chunk starts
	int id_len;  // 4, or Wave64's 16-byte GUIDs (told apart here by their first 4 bytes)
	int size_len;
	bool big_flag;
	bool size_has_head_flag;  // Wave64's size counts the chunk's id and size
	uint64_t pad;  // a chunk's size is padded to a multiple of this
};
const Chunks RIFF_CHUNKS = {12, 4, 4, false, false, 2};
const Chunks AIFF_CHUNKS = {12, 4, 4, true, false, 2};
const Chunks W64_CHUNKS = {40, 16, 8, false, true, 8};
const Chunks CAF_CHUNKS = {8, 4, 8, true, false, 1};

// Where the first chunk of that id starts, after `base` bytes (an ID3 tag); npos when none.
size_t find_chunk(const Bytes& b, const Chunks& c, const char* id, size_t base = 0)
{
	const size_t head = size_t(c.id_len + c.size_len);
	size_t pos = base + c.first;
	while (pos + head <= b.size()) {
		if (std::memcmp(b.data() + pos, id, 4) == 0) {
			return pos;
		}
		uint64_t size = word_at(b, pos + size_t(c.id_len), c.size_len, c.big_flag);
		size -= c.size_has_head_flag ? head : 0;
		pos += head + size + (c.pad - size % c.pad) % c.pad;
	}
	return std::string::npos;
}

// The whole chunk that starts at `at`, pad included.
Bytes chunk_at(const Bytes& b, const Chunks& c, size_t at)
{
	const size_t head = size_t(c.id_len + c.size_len);
	uint64_t size = word_at(b, at + size_t(c.id_len), c.size_len, c.big_flag);
	size -= c.size_has_head_flag ? head : 0;
	const size_t end = at + head + size + (c.pad - size % c.pad) % c.pad;
	return Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(std::min(end, b.size())));
}

Bytes riff_chunk(const char* id, const Bytes& body)
{
	Bytes c = cat({text(id), word(body.size(), 4, false), body});
	c.resize(c.size() + body.size() % 2, 0);
	return c;
}

// Wave64's GUIDs: the id's 4 bytes, then the same 12 for every chunk of a Wave64 file.
Bytes w64_guid(const char* id)
{
	return cat({text(id), {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}});
}

Bytes w64_junk(size_t total)
{
	return cat({w64_guid("junk"), word(total, 8, false), Bytes(total - 24, 0)});
}

// Inserts a chunk into a RIFF, RF64 or BW64 file and counts it in the file's size: RIFF's own
// word, or RF64's in its ds64 chunk (RIFF's word is then a placeholder).
void insert_riff_chunk(Bytes& b, size_t at, const Bytes& chunk, size_t base = 0)
{
	insert_at(b, at, chunk);
	if (std::memcmp(b.data() + base, "RIFF", 4) == 0) {
		add_to_word(b, base + 4, 4, false, chunk.size());
	} else {
		add_to_word(b, find_chunk(b, RIFF_CHUNKS, "ds64", base) + 8, 8, false, chunk.size());
	}
}

void insert_w64_chunk(Bytes& b, size_t at, const Bytes& chunk)
{
	insert_at(b, at, chunk);
	add_to_word(b, 16, 8, false, chunk.size());
}

// A FLAC file's metadata blocks, each with its 4-byte head; the first is STREAMINFO.
std::vector<Bytes> flac_blocks(const Bytes& flac, size_t& frames_at)
{
	std::vector<Bytes> blocks;
	size_t pos = 4;
	for (bool last_flag = false; !last_flag;) {
		last_flag = (flac[pos] & 0x80) != 0;
		const size_t end = pos + 4 + size_t(word_at(flac, pos + 1, 3, true));
		blocks.push_back(Bytes(flac.begin() + std::ptrdiff_t(pos), flac.begin() + std::ptrdiff_t(end)));
		pos = end;
	}
	frames_at = pos;
	return blocks;
}

// The FLAC file with these blocks (type and body) inserted after its block `at` (the last one
// when past the end); the last block of all, and only it, is flagged as the last.
Bytes flac_with_blocks(const Bytes& flac, size_t at, const std::vector<std::pair<int, Bytes>>& added)
{
	size_t frames_at = 0;
	std::vector<Bytes> blocks = flac_blocks(flac, frames_at);
	std::vector<Bytes> more;
	for (const auto& a : added) {
		more.push_back(cat({{uint8_t(a.first)}, word(a.second.size(), 3, true), a.second}));
	}
	blocks.insert(blocks.begin() + std::ptrdiff_t(std::min(at, blocks.size() - 1) + 1), more.begin(), more.end());
	Bytes out = text("fLaC");
	for (size_t i = 0; i < blocks.size(); ++i) {
		blocks[i][0] = uint8_t((blocks[i][0] & 0x7F) | (i + 1 == blocks.size() ? 0x80 : 0));
		out.insert(out.end(), blocks[i].begin(), blocks[i].end());
	}
	out.insert(out.end(), flac.begin() + std::ptrdiff_t(frames_at), flac.end());
	return out;
}

// A PICTURE block's body of `len` bytes: a PNG of 1 x 1 pixels by its words, the rest its data.
Bytes flac_picture(uint32_t type, size_t len)
{
	Bytes b = cat({word(type, 4, true), word(9, 4, true), text("image/png"), word(0, 4, true), word(1, 4, true),
	               word(1, 4, true), word(24, 4, true), word(0, 4, true)});
	b = cat({b, word(len - b.size() - 4, 4, true)});
	b.resize(len, 0);
	return b;
}

Bytes syncsafe(uint32_t x)
{
	return {uint8_t((x >> 21) & 0x7F), uint8_t((x >> 14) & 0x7F), uint8_t((x >> 7) & 0x7F), uint8_t(x & 0x7F)};
}

// An ID3v2.4 tag of `total` bytes: its 10-byte head (a size in 7-bit bytes that counts what
// follows it), a TIT2 frame, then zero padding.
Bytes id3_tag(size_t total)
{
	const Bytes title = cat({{3}, text("Vortigan at the edge")});
	Bytes t = cat({text("ID3"), {4, 0, 0}, syncsafe(uint32_t(total - 10)), text("TIT2"), syncsafe(uint32_t(title.size())), {0, 0}, title});
	t.resize(total, 0);
	return t;
}

size_t id3_size(const Bytes& b)
{
	return 10 + size_t((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
}

// Ogg: pages, their checksum, and where the packets end.

uint32_t ogg_crc(const uint8_t* p, size_t n)
{
	uint32_t crc = 0;
	for (size_t i = 0; i < n; ++i) {
		crc ^= uint32_t(p[i]) << 24;
		for (int k = 0; k < 8; ++k) {
			crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
		}
	}
	return crc;
}

struct OggPage {
	size_t pos;
	size_t len;
	int packets_ended;  // packets that end on this page or before
};

std::vector<OggPage> ogg_pages(const Bytes& b)
{
	std::vector<OggPage> pages;
	int ended = 0;
	for (size_t pos = 0; pos + 27 <= b.size() && std::memcmp(b.data() + pos, "OggS", 4) == 0;) {
		const size_t nbr_seg = b[pos + 26];
		size_t len = 27 + nbr_seg;
		for (size_t i = 0; i < nbr_seg; ++i) {
			len += b[pos + 27 + i];
			ended += (b[pos + 27 + i] < 255) ? 1 : 0;
		}
		pages.push_back({pos, len, ended});
		pos += len;
	}
	return pages;
}

// Where the first page after the page that ends packet n ends.
size_t ogg_end_of_page_after_packet(const Bytes& b, int n)
{
	const std::vector<OggPage> pages = ogg_pages(b);
	for (size_t i = 0; i + 1 < pages.size(); ++i) {
		if (pages[i].packets_ended >= n) {
			return pages[i + 1].pos + pages[i + 1].len;
		}
	}
	return 0;
}

// Where the page that ends packet n ends.
size_t ogg_end_of_packet_page(const Bytes& b, int n)
{
	for (const OggPage& page : ogg_pages(b)) {
		if (page.packets_ended >= n) {
			return page.pos + page.len;
		}
	}
	return 0;
}

void seal_ogg_page(Bytes& b, size_t pos, size_t len)
{
	set_word(b, pos + 22, 0, 4, false);
	set_word(b, pos + 22, ogg_crc(b.data() + pos, len), 4, false);
}

// The Opus stream with its tags (its second packet, on pages of their own) made anew: a vendor
// and one comment of n bytes, on as many pages as they take; the pages after are renumbered.
// libsndfile 1.2.0 keeps only the length word of an Opus comment of some 60 KB or more, not its
// bytes: the tags it writes are cut short.
Bytes with_opus_comment(const Bytes& opus, size_t n)
{
	const std::vector<OggPage> pages = ogg_pages(opus);
	size_t tags_end = 1;
	while (pages[tags_end].packets_ended < 2) {
		++tags_end;
	}
	const Bytes tags = cat({text("OpusTags"), word(8, 4, false), text("Vortigan"), word(1, 4, false), word(8 + n, 4, false),
	                        text("COMMENT="), Bytes(n, 'c')});
	const uint64_t serial = word_at(opus, 14, 4, false);
	Bytes out(opus.begin(), opus.begin() + std::ptrdiff_t(pages[1].pos));
	uint32_t seq = 1;
	for (size_t at = 0;;) {
		// A packet's lacing values: 255 for each whole 255 bytes, then what is left (maybe 0).
		const size_t left = tags.size() - at;
		const size_t need = left / 255 + 1;
		const size_t nbr_seg = std::min<size_t>(need, 255);
		const bool ends_flag = nbr_seg == need;
		const size_t body = ends_flag ? left : nbr_seg * 255;
		const size_t pos = out.size();
		out = cat({out, text("OggS"), {0, uint8_t(at == 0 ? 0 : 1)}, word(ends_flag ? 0 : ~uint64_t(0), 8, false), word(serial, 4, false), word(seq++, 4, false), word(0, 4, false), {uint8_t(nbr_seg)}});
		for (size_t i = 0; i < nbr_seg; ++i) {
			out.push_back(uint8_t(ends_flag && i + 1 == nbr_seg ? left % 255 : 255));
		}
		out.insert(out.end(), tags.begin() + std::ptrdiff_t(at), tags.begin() + std::ptrdiff_t(at + body));
		seal_ogg_page(out, pos, out.size() - pos);
		at += body;
		if (ends_flag) {
			break;
		}
	}
	for (size_t i = tags_end + 1; i < pages.size(); ++i) {
		const size_t pos = out.size();
		out.insert(out.end(), opus.begin() + std::ptrdiff_t(pages[i].pos), opus.begin() + std::ptrdiff_t(pages[i].pos + pages[i].len));
		set_word(out, pos + 18, seq++, 4, false);
		seal_ogg_page(out, pos, pages[i].len);
	}
	return out;
}

// The audio written in that format to `path`, as bytes; with a comment of comment_len bytes,
// given to libsndfile before the audio (an Ogg Vorbis stream's header takes it).
Bytes written(const render::AudioData& d, int32_t format, const std::string& path, size_t comment_len = 0)
{
	if (comment_len == 0) {
		EXPECT_EQ(render::write_audio_file(d, format, path), "") << path;
		return read_bytes(path);
	}
	SF_INFO info{};
	info.samplerate = d._sample_rate;
	info.channels = int(d._chn.size());
	info.format = format;
	SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
	EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
	if (f == nullptr) {
		return Bytes();
	}
	EXPECT_EQ(sf_set_string(f, SF_STR_COMMENT, std::string(comment_len, 'c').c_str()), 0);
	std::vector<float> inter;
	for (size_t i = 0; i < d._chn[0].size(); ++i) {
		for (const auto& c : d._chn) {
			inter.push_back(c[i]);
		}
	}
	EXPECT_EQ(sf_writef_float(f, inter.data(), sf_count_t(d.get_nbr_frames())), sf_count_t(d.get_nbr_frames()));
	EXPECT_EQ(sf_close(f), 0);
	return read_bytes(path);
}

// How a container's header is made longer, and where it ends: the first byte of the audio, but
// for Ogg (see below).
enum class Growth {
	RIFF_JUNK,  // a JUNK chunk before the data chunk (RIFF, RF64, BW64)
	W64_JUNK,  // Wave64's junk chunk before its data chunk
	// A filler chunk before the SSND chunk, as Apple's writers leave (libsndfile refuses an ANNO
	// chunk of more than about 8 KiB, by name as well).
	AIFF_FLLR,
	CAF_FREE,  // a free chunk before the data chunk
	AU_OFFSET,  // AU's data offset, an annotation between its 24-byte head and the audio
	FLAC_PADDING,  // a PADDING block after the last metadata block
	ID3_PADDING,  // an ID3v2 tag before the MPEG frames, longer by its padding
	VORBIS_COMMENT,  // a comment: the third header packet's page ends later (the audio's start)
	OPUS_COMMENT,  // a comment: the first audio page ends later (a decoder reads it to begin)
	NONE  // an MPEG stream without a tag: its first frame begins it
};

size_t header_end(Growth g, const Bytes& b)
{
	switch (g) {
	case Growth::RIFF_JUNK: return find_chunk(b, RIFF_CHUNKS, "data") + 8;
	case Growth::W64_JUNK: return find_chunk(b, W64_CHUNKS, "data") + 24;
	case Growth::AIFF_FLLR: {
		const size_t ssnd = find_chunk(b, AIFF_CHUNKS, "SSND");
		return ssnd + 16 + size_t(word_at(b, ssnd + 8, 4, true));
	}
	case Growth::CAF_FREE: return find_chunk(b, CAF_CHUNKS, "data") + 16;
	case Growth::AU_OFFSET: return size_t(word_at(b, 4, 4, true));
	case Growth::FLAC_PADDING: {
		size_t frames_at = 0;
		flac_blocks(b, frames_at);
		return frames_at;
	}
	case Growth::ID3_PADDING: return id3_size(b);
	case Growth::VORBIS_COMMENT: return ogg_end_of_packet_page(b, 3);
	case Growth::OPUS_COMMENT: return ogg_end_of_page_after_packet(b, 2);
	case Growth::NONE: return 0;
	}
	return 0;
}

// The file with its header longer by n bytes (n fits the container: even for RIFF and AIFF, a
// multiple of 8 for Wave64, at least a chunk's head).
Bytes grown(Growth g, const Bytes& b, size_t n)
{
	Bytes out = b;
	switch (g) {
	case Growth::RIFF_JUNK: insert_riff_chunk(out, find_chunk(b, RIFF_CHUNKS, "data"), riff_chunk("JUNK", Bytes(n - 8, 0))); break;
	case Growth::W64_JUNK: insert_w64_chunk(out, find_chunk(b, W64_CHUNKS, "data"), w64_junk(n)); break;
	case Growth::AIFF_FLLR:
		insert_at(out, find_chunk(b, AIFF_CHUNKS, "SSND"), cat({text("FLLR"), word(n - 8, 4, true), Bytes(n - 8, 0)}));
		add_to_word(out, 4, 4, true, n);
		break;
	case Growth::CAF_FREE: insert_at(out, find_chunk(b, CAF_CHUNKS, "data"), cat({text("free"), word(n - 12, 8, true), Bytes(n - 12, 0)})); break;
	case Growth::AU_OFFSET:
		insert_at(out, header_end(g, b), Bytes(n, 0));
		add_to_word(out, 4, 4, true, n);
		break;
	case Growth::FLAC_PADDING: out = flac_with_blocks(b, SIZE_MAX, {{1, Bytes(n - 4, 0)}}); break;
	case Growth::ID3_PADDING: {
		const size_t tag = id3_size(b);
		out = cat({id3_tag(tag + n), Bytes(b.begin() + std::ptrdiff_t(tag), b.end())});
		break;
	}
	default: ADD_FAILURE() << "no growth by bytes";
	}
	return out;
}

struct Container {
	const char* what;
	int32_t format;
	const char* ext;
	Growth growth;
	size_t align;  // where the header may end: RIFF and AIFF chunks start at even offsets, Wave64's at multiples of 8
	int32_t rate = 0;  // the stream's rate, when not the demo's
	const char* rename = nullptr;  // the first 4 bytes of the stream, when not libsndfile's
	double seconds = 0.25;
};

void PrintTo(const Container& c, std::ostream* os)
{
	*os << c.what;
}

const Container container_arr[] = {
	{"Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ".wav", Growth::RIFF_JUNK, 2},
	{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, ".wav", Growth::RIFF_JUNK, 2},
	{"WavEx", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, ".wav", Growth::RIFF_JUNK, 2},
	{"Rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, ".rf64", Growth::RIFF_JUNK, 2},
	// RF64 renamed: libsndfile 1.2.0 reads no BW64 file, by its name either.
	{"Bw64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, ".wav", Growth::RIFF_JUNK, 2, 0, "BW64"},
	{"Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, ".w64", Growth::W64_JUNK, 8},
	{"Aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, ".aiff", Growth::AIFF_FLLR, 2},
	// libsndfile writes float samples as AIFF-C.
	{"AifcFloat", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, ".aifc", Growth::AIFF_FLLR, 2},
	{"CafPcm", SF_FORMAT_CAF | SF_FORMAT_PCM_16, ".caf", Growth::CAF_FREE, 1},
	{"CafAlac", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, ".caf", Growth::CAF_FREE, 1},
	{"Au", SF_FORMAT_AU | SF_FORMAT_PCM_16, ".au", Growth::AU_OFFSET, 1},
	{"Flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ".flac", Growth::FLAC_PADDING, 1},
	{"OggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ".ogg", Growth::VORBIS_COMMENT, 1},
	// Long enough for more than one audio page (libsndfile's first holds about a second).
	{"OggOpus", SF_FORMAT_OGG | SF_FORMAT_OPUS, ".opus", Growth::OPUS_COMMENT, 1, 48000, nullptr, 1.5},
	{"Mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ".mp3", Growth::NONE, 1},
	{"Mp3Id3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ".mp3", Growth::ID3_PADDING, 1},
};

// The render's output with the time its PEAK chunk was written (the second word of the chunk's
// body; float WAV files have one) blanked: two renders a second apart differ there alone.
Bytes without_peak_time(Bytes b)
{
	if (b.size() < 12) {
		return b;
	}
	const size_t peak = find_chunk(b, RIFF_CHUNKS, "PEAK");
	if (peak != std::string::npos && peak + 16 <= b.size()) {
		set_word(b, peak + 12, 0, 4, false);
	}
	return b;
}

class StreamEdge : public RenderE2E {
protected:
	// Bypassed: the reading is what is looked at, and the effect's sound costs four times the
	// render under the sanitizers.
	static std::vector<std::string> render_args(const std::string& in, const std::string& out)
	{
		return {in, out, "-q", "-p", "3", "--set", "Bypass=On"};
	}

	// Renders the file of that name by its name, then its bytes through a pipe on standard input,
	// which must render as the file does: the same exit code, output bytes and words, but for the
	// input's name. The file must render, or end with file_code (refused by both alike).
	void expect_piped_as_file(const std::string& name, int file_code = 0)
	{
		fs::remove(p("file.wav"));
		fs::remove(p("pipe.wav"));
		const Result file = run(render_args(p(name), p("file.wav")));
		RunLimits limits;
		limits.stdin_pipe = p(name);
		const Result pipe = run(render_args("-", p("pipe.wav")), limits);
		EXPECT_EQ(file.code, file_code) << file.out;
		EXPECT_EQ(pipe.code, file.code) << pipe.out;
		std::string file_out = file.out;
		for (size_t at = file_out.find(p(name)); at != std::string::npos; at = file_out.find(p(name), at)) {
			file_out.replace(at, p(name).size(), "-");
		}
		EXPECT_EQ(pipe.out, as_standard_input_says(file_out));
		EXPECT_EQ(fs::exists(p("pipe.wav")), fs::exists(p("file.wav")));
		if (file.code == 0) {
			const Bytes want = without_peak_time(read_bytes(p("file.wav")));
			EXPECT_GT(want.size(), 44u);
			EXPECT_TRUE(without_peak_time(read_bytes(p("pipe.wav"))) == want) << "the outputs differ";
		}
	}

	// The stream is refused: its format does not lie within the bound. Its file renders. The
	// stream is written in pieces of the pipe's size and in smaller ones, which a read of the
	// stream may run on past the bound with.
	void expect_piped_refused(const std::string& name)
	{
		fs::remove(p("file.wav"));
		const Result file = run(render_args(p(name), p("file.wav")));
		EXPECT_EQ(file.code, 0) << file.out;
		EXPECT_EQ(file.out, "");
		for (const size_t piece : {size_t(0), size_t(10000)}) {
			RunLimits limits;
			limits.stdin_pipe = p(name);
			limits.stdin_piece = piece;
			const Result pipe = run(render_args("-", p("pipe.wav")), limits);
			EXPECT_EQ(pipe.code, 1) << piece << ": " << pipe.out;
			EXPECT_EQ(pipe.out, "vortigan-render: cannot read audio file \"-\": its format does not lie within its first 16777216 "
			                    "bytes, which is as far as a stream is read before it is judged; give the file by its name instead\n")
				<< "in pieces of " << piece;
			EXPECT_FALSE(fs::exists(p("pipe.wav")));
		}
	}
};

// A container and the edge its header ends about: 64 KiB (with the header as written too) or
// 128 KiB; an MPEG stream without a tag only as written. Two tests for each container keep each
// short under a sanitizer.
struct EdgeCase {
	const Container* c;
	int64_t edge;  // 0: as written only
};

void PrintTo(const EdgeCase& e, std::ostream* os)
{
	*os << e.c->what << " " << e.edge;
}

std::vector<EdgeCase> edge_cases()
{
	std::vector<EdgeCase> v;
	for (const Container& c : container_arr) {
		for (const int64_t edge : {64 * KIB, 128 * KIB}) {
			if (c.growth != Growth::NONE || edge == 64 * KIB) {
				v.push_back({&c, c.growth == Growth::NONE ? 0 : edge});
			}
		}
	}
	return v;
}

class HeaderEnd : public StreamEdge, public ::testing::WithParamInterface<EdgeCase> {};

// The header as written, then longer, to end on either side of one read of the stream and of
// two (and on them): libsndfile then asks for bytes that are, or are not yet, taken from the
// pipe, across a read or within one. An Ogg header ends where its pages allow: as near to the
// mark as its comment's length puts it.
TEST_P(HeaderEnd, PipedRendersAsItsFile)
{
	const Container& c = *GetParam().c;
	const int64_t edge = GetParam().edge;
	render::AudioData d = demo_start(c.seconds);
	if (c.rate != 0) {
		d._sample_rate = c.rate;
	}
	const std::string name = std::string("s") + c.ext;
	Bytes base = written(d, c.format, p(name));
	ASSERT_FALSE(base.empty());
	if (c.rename != nullptr) {
		std::memcpy(base.data(), c.rename, 4);
	}
	if (c.growth == Growth::ID3_PADDING) {
		base = cat({id3_tag(64), base});
	}
	const auto away = [&c](int64_t delta) {
		const int64_t a = int64_t(c.align);
		return delta < 0 ? -((-delta + a - 1) / a * a) : (delta + a - 1) / a * a;
	};
	std::vector<int64_t> mark_arr;  // 0: as written
	if (edge != 128 * KIB) {
		mark_arr.push_back(0);
	}
	const std::vector<int64_t> delta_arr = (edge == 64 * KIB) ? std::vector<int64_t>{-1100, -2, 0, 2} : std::vector<int64_t>{-1100, 0, 2};
	for (const int64_t delta : delta_arr) {
		mark_arr.push_back(edge == 0 ? 0 : edge + away(delta));
	}
	mark_arr.erase(std::unique(mark_arr.begin(), mark_arr.end()), mark_arr.end());
	std::string reached_list;
	for (const int64_t mark : mark_arr) {
		SCOPED_TRACE("header ending at " + (mark == 0 ? std::string("its own end") : std::to_string(mark)));
		Bytes b = base;
		if (mark != 0 && (c.growth == Growth::VORBIS_COMMENT || c.growth == Growth::OPUS_COMMENT)) {
			// Each comment's length moves the mark by as much, and by a page's head now and then:
			// a few steps find the length that puts it on the mark, or next to it.
			size_t len = 0;
			Bytes best;
			int64_t best_end = 0;
			for (int step = 0; step < 12 && best_end != mark; ++step) {
				b = (c.growth == Growth::VORBIS_COMMENT) ? written(d, c.format, p(name), std::max<size_t>(len, 1))
				                                         : with_opus_comment(base, len);
				const int64_t end = int64_t(header_end(c.growth, b));
				if (best.empty() || std::llabs(end - mark) < std::llabs(best_end - mark)) {
					best = b;
					best_end = end;
				}
				len = size_t(std::max<int64_t>(0, int64_t(len) + mark - end));
			}
			b = best;
			// Within a few hundred bytes of the mark, and on the same side of the nearest edge of a
			// read, or on it.
			EXPECT_LE(std::llabs(best_end - mark), 300);
			EXPECT_EQ((best_end > edge) - (best_end < edge), (mark > edge) - (mark < edge)) << best_end;
		} else if (mark != 0) {
			const size_t end = header_end(c.growth, base);
			ASSERT_LT(end + 64, size_t(mark));
			b = grown(c.growth, base, size_t(mark) - end);
		}
		const size_t end = header_end(c.growth, b);
		if (mark != 0 && c.growth != Growth::VORBIS_COMMENT && c.growth != Growth::OPUS_COMMENT) {
			ASSERT_EQ(end, size_t(mark));
		}
		reached_list += (reached_list.empty() ? "" : " ") + std::to_string(end);
		write_bytes(p(name), b);
		// A BW64 stream is refused as its file is, in the same words.
		expect_piped_as_file(name, c.rename == nullptr ? 0 : 1);
	}
	RecordProperty("header_ends", reached_list);
}

INSTANTIATE_TEST_SUITE_P(Containers, HeaderEnd, ::testing::ValuesIn(edge_cases()), [](const auto& info) {
	const int64_t edge = info.param.edge;
	return testsupport::case_name(info.param.c->what) + (edge == 0 ? "AsWritten" : "About" + std::to_string(edge / KIB) + "KiB");
});

class BehindTags : public StreamEdge, public ::testing::WithParamInterface<Container> {};

// Behind an ID3 tag twice as long as itself and a short one after it, each container is read
// piped as by its name: libsndfile skips the tags and reads the file behind them at places counted
// from their end; one of a container it does not read behind a tag (Wave64, RF64, CAF, Ogg) is
// refused in the same words both ways.
TEST_P(BehindTags, PipedRendersAsItsFile)
{
	const Container& c = GetParam();
	// A quarter of a second: the tags, not the audio, are what is read here.
	render::AudioData d = demo_start(std::min(c.seconds, 0.25));
	if (c.rate != 0) {
		d._sample_rate = c.rate;
	}
	const std::string name = std::string("t") + c.ext;
	Bytes b = written(d, c.format, p(name));
	ASSERT_FALSE(b.empty());
	if (c.rename != nullptr) {
		std::memcpy(b.data(), c.rename, 4);
	}
	write_bytes(p(name), cat({id3_tag(2 * b.size()), id3_tag(64), b}));
	const int32_t container = c.format & SF_FORMAT_TYPEMASK;
	const bool taken_flag = c.rename == nullptr
	                        && (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_AIFF
	                            || container == SF_FORMAT_AU || container == SF_FORMAT_FLAC || container == SF_FORMAT_MPEG);
	expect_piped_as_file(name, taken_flag ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Containers, BehindTags, ::testing::ValuesIn(container_arr),
                         [](const auto& info) { return testsupport::case_name(info.param.what); });

}  // namespace stream_edges

namespace stream_edges {

// Streams whose header runs on past the bound, and formats that lie just within it or past it.

Bytes wav_16(const std::string& scratch)
{
	return written(demo_start(0.25), SF_FORMAT_WAV | SF_FORMAT_PCM_16, scratch);
}

Bytes flac_16(const std::string& scratch)
{
	return written(demo_start(0.25), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, scratch);
}

// A LIST chunk of n bytes in all: its INFO list holds one comment.
Bytes riff_list(size_t n)
{
	return riff_chunk("LIST", cat({text("INFO"), text("ICMT"), word(n - 20, 4, false), Bytes(n - 20, 'c')}));
}

size_t after_chunk(const Bytes& b, const Chunks& c, const char* id, size_t base = 0)
{
	const size_t at = find_chunk(b, c, id, base);
	return at + chunk_at(b, c, at).size();
}

Bytes wav_list_after_fmt(const std::string& scratch)
{
	Bytes b = wav_16(scratch);
	insert_riff_chunk(b, after_chunk(b, RIFF_CHUNKS, "fmt "), riff_list(size_t(20 * MIB)));
	return b;
}

Bytes flac_largest_picture(const std::string& scratch)
{
	return flac_with_blocks(flac_16(scratch), 0, {{6, flac_picture(3, 0xFFFFFF)}});
}

Bytes flac_two_pictures(const std::string& scratch)
{
	return flac_with_blocks(flac_16(scratch), 0, {{6, flac_picture(3, size_t(9 * MIB))}, {6, flac_picture(4, size_t(9 * MIB))}});
}

// A junk chunk before the fmt chunk too: walked by its size, which counts its own 24-byte head,
// the format is found after it.
Bytes w64_chunk_after_fmt(const std::string& scratch)
{
	Bytes b = written(demo_start(0.25), SF_FORMAT_W64 | SF_FORMAT_PCM_16, scratch);
	insert_w64_chunk(b, after_chunk(b, W64_CHUNKS, "fmt "), w64_junk(size_t(20 * MIB)));
	insert_w64_chunk(b, find_chunk(b, W64_CHUNKS, "fmt "), w64_junk(48));
	return b;
}

Bytes wav_behind_id3(const std::string& scratch)
{
	return cat({id3_tag(2000), wav_list_after_fmt(scratch)});
}

// An MP3 stream behind a tag that ends a few bytes before the bound: its first frame's head lies
// within the bound, the rest of the frame past it.
Bytes mp3_behind_tag_ending_at_bound(const std::string& scratch)
{
	return cat({id3_tag(size_t(BOUND - 20)), written(demo_start(0.25), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, scratch)});
}

// A chunk of 5 bytes, padded to 6, before the fmt chunk: the format is found past the pad.
Bytes wav_odd_chunk_before_fmt(const std::string& scratch)
{
	Bytes b = wav_list_after_fmt(scratch);
	insert_riff_chunk(b, find_chunk(b, RIFF_CHUNKS, "fmt "), riff_chunk("JUNK", text("odd 5")));
	return b;
}

// ALAC whose audio runs on past the bound: noise that ALAC packs into about 3.8 bytes a frame.
// Louder noise would make packets of 16 KiB or more, of which libsndfile 1.2.0 writes no more
// than some 76 before it overruns its packet table.
Bytes alac_caf(const std::string& scratch)
{
	render::AudioData d;
	d._sample_rate = 192000;
	d._chn.assign(2, std::vector<float>(4600000));
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> noise(-0.35f, 0.35f);
	for (auto& c : d._chn) {
		for (float& x : c) {
			x = noise(rng);
		}
	}
	return written(d, SF_FORMAT_CAF | SF_FORMAT_ALAC_16, scratch);
}

Bytes alac_caf_long_audio(const std::string& scratch)
{
	const Bytes b = alac_caf(scratch);
	const size_t data = find_chunk(b, CAF_CHUNKS, "data");
	EXPECT_GT(word_at(b, data + 4, 8, true), uint64_t(BOUND));
	return b;
}

// The packet table moved after the audio, as a writer that streams puts it: libsndfile 1.2.0
// reads no chunk after the audio, so it refuses the file by name as well.
Bytes alac_caf_table_after_audio(const std::string& scratch)
{
	const Bytes b = alac_caf(scratch);
	const size_t pakt = find_chunk(b, CAF_CHUNKS, "pakt");
	const size_t data = find_chunk(b, CAF_CHUNKS, "data");
	const Bytes table = chunk_at(b, CAF_CHUNKS, pakt);
	return cat({Bytes(b.begin(), b.begin() + std::ptrdiff_t(pakt)), Bytes(b.begin() + std::ptrdiff_t(data), b.end()), table});
}

// The COMM chunk after an SSND chunk that ends 4 bytes past the bound.
Bytes aiff_comm_after_audio(const std::string& scratch)
{
	const render::AudioData start = demo_start(0.25);
	render::AudioData d;
	d._sample_rate = start._sample_rate;
	d._chn.assign(2, std::vector<float>());
	const size_t frames = size_t(BOUND - 24) / 8;
	for (size_t c = 0; c < 2; ++c) {
		while (d._chn[c].size() < frames) {
			d._chn[c].insert(d._chn[c].end(), start._chn[c].begin(), start._chn[c].end());
		}
		d._chn[c].resize(frames);
	}
	const Bytes b = written(d, SF_FORMAT_AIFF | SF_FORMAT_PCM_32, scratch);
	const size_t comm = find_chunk(b, AIFF_CHUNKS, "COMM");
	const size_t ssnd = find_chunk(b, AIFF_CHUNKS, "SSND");
	const Bytes out = cat({Bytes(b.begin(), b.begin() + 12), chunk_at(b, AIFF_CHUNKS, ssnd), chunk_at(b, AIFF_CHUNKS, comm)});
	EXPECT_EQ(find_chunk(out, AIFF_CHUNKS, "COMM"), size_t(BOUND + 4));
	EXPECT_EQ(out.size(), b.size());
	return out;
}

// A JUNK chunk before the fmt chunk that makes the format end `past` bytes after the bound.
Bytes wav_fmt_ending_at(const std::string& scratch, int64_t past)
{
	Bytes b = wav_16(scratch);
	const size_t fmt = find_chunk(b, RIFF_CHUNKS, "fmt ");
	const size_t fmt_len = chunk_at(b, RIFF_CHUNKS, fmt).size();
	insert_riff_chunk(b, fmt, riff_chunk("JUNK", Bytes(size_t(BOUND + past) - fmt - fmt_len - 8, 0)));
	EXPECT_EQ(after_chunk(b, RIFF_CHUNKS, "fmt "), size_t(BOUND + past));
	return b;
}

Bytes wav_fmt_ending_at_bound(const std::string& scratch)
{
	return wav_fmt_ending_at(scratch, 0);
}

Bytes wav_fmt_ending_past_bound(const std::string& scratch)
{
	return wav_fmt_ending_at(scratch, 2);
}

// An MP3 stream behind a tag that ends 10 bytes before the bound: its first frame's head, and as
// much as a tag's head would take, lie within.
Bytes mp3_behind_tag_ending_ten_before_bound(const std::string& scratch)
{
	return cat({id3_tag(size_t(BOUND - 10)), written(demo_start(0.25), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, scratch)});
}

// A LIST chunk longer than twice the bound: the look grows past it as often as the header asks.
Bytes wav_list_of_40_mib_after_fmt(const std::string& scratch)
{
	Bytes b = wav_16(scratch);
	insert_riff_chunk(b, after_chunk(b, RIFF_CHUNKS, "fmt "), riff_list(size_t(40 * MIB)));
	return b;
}

// A JUNK chunk of 1 GiB after the fmt chunk, a real size (not a placeholder's), the stream cut a
// little past the bound: libsndfile asks for bytes 1 GiB on, and the stream, once it has ended,
// is judged as its file.
Bytes wav_junk_of_1_gib_cut(const std::string& scratch)
{
	Bytes b = wav_16(scratch);
	const size_t at = after_chunk(b, RIFF_CHUNKS, "fmt ");
	insert_riff_chunk(b, at, cat({text("JUNK"), word(uint64_t(1) << 30, 4, false)}));
	b.resize(size_t(BOUND + MIB), 0);
	return b;
}

enum class Piped {
	AS_FILE,  // renders as its file does
	AS_REFUSED_FILE,  // refused as its file is (libsndfile does not read it)
	REFUSED  // refused: its format lies past the bound; its file renders
};

struct LongCase {
	const char* what;
	const char* ext;
	Bytes (*make)(const std::string& scratch);
	Piped piped;
};

void PrintTo(const LongCase& c, std::ostream* os)
{
	*os << c.what;
}

const LongCase long_case_arr[] = {
	{"FlacPictureOfTheLargestBlock", ".flac", flac_largest_picture, Piped::AS_FILE},
	{"FlacTwoPicturesOf9MiB", ".flac", flac_two_pictures, Piped::AS_FILE},
	{"WavListOf20MiBAfterFmt", ".wav", wav_list_after_fmt, Piped::AS_FILE},
	{"Wave64ChunkOf20MiBAfterFmt", ".w64", w64_chunk_after_fmt, Piped::AS_FILE},
	{"WavBehindId3ListOf20MiBAfterFmt", ".wav", wav_behind_id3, Piped::AS_FILE},
	{"Mp3BehindId3EndingJustBeforeTheBound", ".mp3", mp3_behind_tag_ending_at_bound, Piped::AS_FILE},
	{"WavOddChunkBeforeFmtListOf20MiBAfter", ".wav", wav_odd_chunk_before_fmt, Piped::AS_FILE},
	{"AlacCafAudioPastTheBound", ".caf", alac_caf_long_audio, Piped::AS_FILE},
	{"AlacCafPacketTableAfterTheAudio", ".caf", alac_caf_table_after_audio, Piped::AS_REFUSED_FILE},
	{"WavFmtEndingAtTheBound", ".wav", wav_fmt_ending_at_bound, Piped::AS_FILE},
	{"WavFmtEndingPastTheBound", ".wav", wav_fmt_ending_past_bound, Piped::REFUSED},
	{"AiffCommAfterSsndPastTheBound", ".aiff", aiff_comm_after_audio, Piped::REFUSED},
	{"Mp3BehindId3EndingTenBytesBeforeTheBound", ".mp3", mp3_behind_tag_ending_ten_before_bound, Piped::AS_FILE},
	{"WavListOf40MiBAfterFmt", ".wav", wav_list_of_40_mib_after_fmt, Piped::AS_FILE},
	{"WavJunkOf1GiBAfterFmtCutPastTheBound", ".wav", wav_junk_of_1_gib_cut, Piped::AS_REFUSED_FILE},
};

class LongHeader : public StreamEdge, public ::testing::WithParamInterface<LongCase> {};

// libsndfile asks for bytes past the bound: the stream is read to its end and judged as its file
// when its format lies within the bound, refused when it does not.
TEST_P(LongHeader, PipedRendersAsItsFileOrIsRefused)
{
	const LongCase& c = GetParam();
	const std::string name = std::string("s") + c.ext;
	const Bytes b = c.make(p("scratch"));
	ASSERT_GT(b.size(), size_t(BOUND));
	write_bytes(p(name), b);
	fs::remove(p("scratch"));
	if (c.piped == Piped::REFUSED) {
		expect_piped_refused(name);
	} else {
		expect_piped_as_file(name, c.piped == Piped::AS_FILE ? 0 : 1);
	}
}

INSTANTIATE_TEST_SUITE_P(Streams, LongHeader, ::testing::ValuesIn(long_case_arr),
                         [](const auto& info) { return testsupport::case_name(info.param.what); });

}  // namespace stream_edges
