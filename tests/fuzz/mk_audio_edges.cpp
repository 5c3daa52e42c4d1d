// Makes seeds of fuzz_audio_pipe whose header ends about one read of a stream (64 KiB) and two:
// a seed of each container, from the kept corpus, with a longer header (a JUNK, junk, FLLR or free
// chunk before the audio, AU's data offset, FLAC's padding, an ID3 tag before the file). Too
// large to keep in the repository, they are made at build time. A few more have headers that end
// about the most of a stream read before it is judged (16 MiB), as long inputs (LongInput.h).
// Usage: mk_audio_edges SEED_FOLDER OUT_FOLDER
#include "LongInput.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr size_t KIB = 1024;

uint64_t word_at(const Bytes& b, size_t at, int size, bool big_flag)
{
	uint64_t x = 0;
	for (int i = 0; i < size; ++i) {
		x |= uint64_t(b.at(at + size_t(big_flag ? size - 1 - i : i))) << (8 * i);
	}
	return x;
}

void set_word(Bytes& b, size_t at, uint64_t x, int size, bool big_flag)
{
	for (int i = 0; i < size; ++i) {
		b.at(at + size_t(big_flag ? size - 1 - i : i)) = uint8_t(x >> (8 * i));
	}
}

void add_to_word(Bytes& b, size_t at, int size, bool big_flag, uint64_t n)
{
	set_word(b, at, word_at(b, at, size, big_flag) + n, size, big_flag);
}

Bytes word(uint64_t x, int size, bool big_flag)
{
	Bytes b(size_t(size), 0);
	set_word(b, 0, x, size, big_flag);
	return b;
}

void insert_at(Bytes& b, size_t at, const Bytes& what)
{
	b.insert(b.begin() + std::ptrdiff_t(at), what.begin(), what.end());
}

// The offset of the chunk with that id, walking from `from`: ids of id_len bytes (Wave64's
// GUIDs told apart by their first 4), sizes of size_len bytes, padded to pad.
size_t find_chunk(const Bytes& b, size_t from, int id_len, int size_len, bool big_flag, bool size_has_head_flag, size_t pad, const char* id)
{
	size_t pos = from;
	const size_t head = size_t(id_len + size_len);
	while (pos + head <= b.size()) {
		if (std::memcmp(b.data() + pos, id, 4) == 0) {
			return pos;
		}
		uint64_t size = word_at(b, pos + size_t(id_len), size_len, big_flag);
		size -= size_has_head_flag ? head : 0;
		pos += head + size_t(size) + (pad - size_t(size) % pad) % pad;
	}
	std::fprintf(stderr, "mk_audio_edges: no %s chunk\n", id);
	return std::string::npos;
}

Bytes id3_tag(size_t total)
{
	const size_t n = total - 10;
	Bytes tag = {'I', 'D', '3', 3, 0, 0, uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)};
	tag.resize(total, 0);
	return tag;
}

// The seed with its header ending at `end`: the first byte of its audio.
Bytes grown(const std::string& kind, Bytes b, size_t end)
{
	if (kind == "riff" || kind == "rf64") {
		const size_t data = find_chunk(b, 12, 4, 4, false, false, 2, "data");
		const size_t n = end - (data + 8);
		Bytes junk = {'J', 'U', 'N', 'K'};
		const Bytes size = word(n - 8, 4, false);
		junk.insert(junk.end(), size.begin(), size.end());
		junk.resize(n, 0);
		insert_at(b, data, junk);
		if (kind == "rf64") {
			add_to_word(b, find_chunk(b, 12, 4, 4, false, false, 2, "ds64") + 8, 8, false, n);
		} else {
			add_to_word(b, 4, 4, false, n);
		}
	} else if (kind == "w64") {
		const size_t data = find_chunk(b, 40, 16, 8, false, true, 8, "data");
		const size_t n = end - (data + 24);
		// Every Wave64 chunk's GUID but the file's own ends in the same 12 bytes.
		Bytes junk = {'j', 'u', 'n', 'k'};
		junk.insert(junk.end(), b.begin() + std::ptrdiff_t(data + 4), b.begin() + std::ptrdiff_t(data + 16));
		const Bytes size = word(n, 8, false);
		junk.insert(junk.end(), size.begin(), size.end());
		junk.resize(n, 0);
		insert_at(b, data, junk);
		add_to_word(b, 16, 8, false, n);
	} else if (kind == "aiff") {
		const size_t ssnd = find_chunk(b, 12, 4, 4, true, false, 2, "SSND");
		const size_t n = end - (ssnd + 16 + size_t(word_at(b, ssnd + 8, 4, true)));
		Bytes fllr = {'F', 'L', 'L', 'R'};
		const Bytes size = word(n - 8, 4, true);
		fllr.insert(fllr.end(), size.begin(), size.end());
		fllr.resize(n, 0);
		insert_at(b, ssnd, fllr);
		add_to_word(b, 4, 4, true, n);
	} else if (kind == "caf") {
		const size_t data = find_chunk(b, 8, 4, 8, true, false, 1, "data");
		const size_t n = end - (data + 16);
		Bytes free_chunk = {'f', 'r', 'e', 'e'};
		const Bytes size = word(n - 12, 8, true);
		free_chunk.insert(free_chunk.end(), size.begin(), size.end());
		free_chunk.resize(n, 0);
		insert_at(b, data, free_chunk);
	} else if (kind == "au") {
		const size_t offset = size_t(word_at(b, 4, 4, true));
		insert_at(b, offset, Bytes(end - offset, 0));
		set_word(b, 4, end, 4, true);
	} else if (kind == "flac") {
		// The last metadata block is no longer the last: a PADDING block follows it.
		size_t pos = 4;
		while ((b.at(pos) & 0x80) == 0) {
			pos += 4 + size_t(word_at(b, pos + 1, 3, true));
		}
		b[pos] &= 0x7F;
		pos += 4 + size_t(word_at(b, pos + 1, 3, true));
		const size_t n = end - pos;
		Bytes padding = {0x81};
		const Bytes size = word(n - 4, 3, true);
		padding.insert(padding.end(), size.begin(), size.end());
		padding.resize(n, 0);
		insert_at(b, pos, padding);
	} else if (kind == "id3") {
		const Bytes tag = id3_tag(end);
		insert_at(b, 0, tag);
	}
	return b;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: mk_audio_edges SEED_FOLDER OUT_FOLDER\n");
		return 2;
	}
	// Long seeds of a kind: none, one whose header ends just within the look's bound, or that one
	// and one whose header ends just past it. Few: each costs a reading of 16 MiB three times over.
	enum class Long { NONE,
		              WITHIN,
		              BOTH };
	struct Seed {
		const char* name;
		const char* kind;
		size_t align;  // where the header may end: RIFF and AIFF chunks start at even offsets, Wave64's at multiples of 8
		Long long_ends;
	};
	const Seed seed_arr[] = {
		{"sox_s_16.wav", "riff", 2, Long::BOTH},
		{"ffmpeg_m_float.rf64", "rf64", 2, Long::NONE},
		{"sox_s_16.w64", "w64", 8, Long::NONE},
		{"sox_s_16.aiff", "aiff", 2, Long::NONE},
		{"sox_m_16.caf", "caf", 1, Long::NONE},
		{"sox_s_16.au", "au", 1, Long::NONE},
		{"flac_s_16.flac", "flac", 1, Long::BOTH},
		{"lame_m_noinfo.mp3", "id3", 1, Long::WITHIN},
		{"sox_m_u8.wav", "id3", 1, Long::NONE},
	};
	int failed = 0;
	const auto write = [&](const std::string& name, const Bytes& b) {
		const std::string out = std::string(argv[2]) + "/" + name;
		std::ofstream f(out, std::ios::binary);
		f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
		if (!f.flush()) {
			std::fprintf(stderr, "mk_audio_edges: cannot write %s\n", out.c_str());
			failed = 1;
		}
	};
	for (const Seed& s : seed_arr) {
		std::ifstream in(std::string(argv[1]) + "/" + s.name, std::ios::binary);
		const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (seed.empty()) {
			std::fprintf(stderr, "mk_audio_edges: cannot read %s\n", s.name);
			failed = 1;
			continue;
		}
		for (const size_t end : {64 * KIB - s.align, 64 * KIB, 64 * KIB + s.align, 128 * KIB}) {
			write(std::to_string(end) + "_" + s.name, grown(s.kind, seed, end));
		}
		// An ID3 tag ends 6 bytes before the bound: an MPEG frame's head lies within, the rest of the
		// frame past it.
		const size_t within = fuzz::LOOK_BOUND - ((std::string(s.kind) == "id3") ? 6 : s.align);
		for (const size_t end : {within, fuzz::LOOK_BOUND + s.align}) {
			if (s.long_ends == Long::BOTH || (s.long_ends == Long::WITHIN && end == within)) {
				const Bytes b = grown(s.kind, seed, end);
				const Bytes long_input = fuzz::make_long_input(b);
				// The fuzz target reads what the long input stands for: the seed's bytes, or it is no seed.
				const fuzz::InputBytes expanded(long_input.data(), long_input.size());
				if (expanded.size() != b.size() || expanded.get(0, b.size()) != b) {
					std::fprintf(stderr, "mk_audio_edges: the long input of %s does not stand for its bytes\n", s.name);
					failed = 1;
				}
				write("long_" + std::to_string(end) + "_" + s.name, long_input);
			}
		}
	}
	return failed;
}
