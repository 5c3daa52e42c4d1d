// Ogg streams taken apart into their packets and laid out anew in pages of any shape, as writers,
// stream recorders and muxers leave them: pages of any length, packets across pages, granule
// positions from any start, a comment of any size, streams joined into a chain or side by side;
// each page's checksum made. The samples a packet adds to the granule position are counted as
// libvorbis counts them (a quarter of each of two blocks) or from an Opus packet's own head. And
// libsndfile's decode of a file, which the reading of those laid out is compared with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oggbuild {

enum class Codec {
	VORBIS,
	OPUS,
	OTHER  // neither: a video, say
};

// A logical stream: its header packets (3 for Vorbis, 2 for Opus), its audio packets and what each
// adds to the granule position, the granule position where they start and where the last ends.
struct Stream {
	Codec codec = Codec::OTHER;
	uint32_t serial = 0;
	int channels = 0;
	int rate = 0;  // the rate libsndfile decodes it at (an Opus stream's: its input rate rounded up)
	int64_t preskip = 0;
	std::vector<std::vector<uint8_t>> headers;
	std::vector<std::vector<uint8_t>> audio;
	// Vorbis: each packet's block size (-1: no audio packet, which adds nothing); Opus: its samples
	// at 48 kHz.
	std::vector<int64_t> blocks;
	// The granule position before the first packet (Vorbis: at its end, as the first adds none),
	// and at the end of the last: less than the packets' sum by what its end is trimmed.
	int64_t start = 0;
	int64_t end = 0;
};

// The granule position at the end of each audio packet (the last's: `end`).
std::vector<int64_t> granules_of(const Stream& s);
// The granule position at the end of the last packet, were its end not trimmed.
int64_t untrimmed_end(const Stream& s);
// The streams of an Ogg file, in the order their first pages come (a chain's one after the other,
// those side by side in the order they begin). The pages' checksums are not looked at.
std::vector<Stream> take_apart(const std::vector<uint8_t>& file);

// A comment header of `size` bytes (a picture's tag, as a cover picture makes it), for the codec.
std::vector<uint8_t> comment_packet(Codec codec, size_t size);
// The stream's audio packets from `first` on, the granule positions theirs (a recorder that joined
// the stream late).
void drop_first(Stream& s, size_t first);
// The first `count` audio packets only, the last's end trimmed by `trim` samples.
void keep_first(Stream& s, size_t count, int64_t trim);
// Its audio packets again and again until they hold `samples` (of the granule position), its end
// trimmed as before.
void repeat_to(Stream& s, int64_t samples);
// Every granule position `by` later.
void shift(Stream& s, int64_t by);

struct Page {
	uint8_t flags = 0;  // 1: goes on with a packet, 2: a stream's first page, 4: its last
	int64_t granule = -1;
	uint32_t serial = 0;
	uint32_t seq = 0;
	std::vector<uint8_t> lacing;
	std::vector<uint8_t> body;
	double time = 0;  // the end of its audio in seconds, for streams side by side
};

// How a stream is laid out in pages. The identification header has a page of its own; the other
// headers end one, their pages full (255 lacing values, as libogg fills them); each audio page
// ends once it holds `most_segments` lacing values, or after a packet that brings its audio to
// `page_samples` (of the granule position; 0: never so).
struct Layout {
	int most_segments = 255;
	int64_t page_samples = 0;
	uint32_t first_seq = 0;
	uint32_t jump = 0;  // pages numbered as if this many more lay between the headers and the audio
	// A stream of headers only ends with a page of no packet, rather than with its last header's.
	bool empty_end_flag = false;
};

std::vector<Page> lay_out(const Stream& s, const Layout& l);
// The same, but as a writer means its stream and libsndfile reads it alike: an Opus stream of one
// audio page that starts past 0 is malformed (its granule position would be an end trimmed past
// its start), and after a jump in page numbers libsndfile takes one of one audio page for one whose
// start is trimmed, and refuses one whose first audio page ends no packet: such a stream ends its
// first page after its first packet, or is numbered on.
std::vector<Page> lay_out_readable(const Stream& s, Layout l);
// Whether the stream may start past granule position 0 (an Opus stream of one packet may not).
bool may_start_later(const Stream& s);
// Whether its decoder takes every packet of the stream, its headers and its audio: an undamaged
// stream's packets, whatever their pages.
bool packets_whole(const Stream& s);
// The pages of a file as they are; their times by the rate of their granule positions.
std::vector<Page> read_pages(const std::vector<uint8_t>& file, double granule_rate);
// The rate of a stream's granule positions: its own, Opus's 48 kHz.
double granule_rate(const Stream& s);
// Pages of streams side by side, as a muxer interleaves them: the first pages first, then the
// other headers, then the audio pages in the order their audio ends.
std::vector<Page> interleave(const std::vector<std::vector<Page>>& streams);
// The bytes of the pages, each with its checksum.
std::vector<uint8_t> bytes_of(const std::vector<Page>& pages);

// What libsndfile decodes of a file: its samples interleaved (at most `most` of them), its
// channels, rate and the frames it announces; or the words it refuses it in.
struct Decoded {
	std::vector<float> samples;
	int channels = 0;
	int rate = 0;
	int64_t announced = 0;
	std::string refused;
};
Decoded sndfile_decode(const std::string& path, size_t most = SIZE_MAX);

}  // namespace oggbuild
