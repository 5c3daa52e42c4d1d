// The parts of the walk through an Ogg file's pages (see OggStreams.h), shared by the files that
// make it up: the pages read and checked (OggPages.cpp), each stream's codec, its headers and the
// samples of its packets (OggCodecs.cpp), and the walk from stream to stream and past damage
// (OggStreams.cpp).
#pragma once

#include "tools/render/OggStreams.h"

#include <opus_multistream.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace render {

// In a namespace of their own: the walk, which holds them, is not in an unnamed one.
namespace ogg_walk {

constexpr size_t PAGE_HEAD = 27;
// A packet's bytes kept, at the most: far more than a Vorbis or Opus audio packet holds; a packet
// said to go on over more pages is cut there, and decodes as one cut short.
constexpr size_t MOST_PACKET_BYTES = size_t(1) << 20;
// The bytes kept of a stream's second packet, its comment header (a cover picture may make it many
// MiB): enough to know it by, as nothing in it is needed to decode.
constexpr size_t COMMENT_KEPT = 8;

struct Page {
	int64_t len = 0;
	uint8_t flags = 0;  // 1: it goes on with a packet begun before, 2: a stream's first page, 4: its last
	int64_t granule = -1;
	uint32_t serial = 0;
	uint32_t seq = 0;
	uint8_t lacing[255] = {};
	int nbr_lacing = 0;
	std::vector<uint8_t> body;
};

// The page at `at` of the file at fd, of `size` bytes, into page: false where there is none whose
// checksum holds. crc_budget: the bytes of pages whose checksum fails still to be checked, less
// this one's; capture_flag: set where a page's start is seen.
bool read_page(int fd, int64_t size, int64_t at, Page& page, int64_t& crc_budget, bool& capture_flag);
// The first page's start at or after `from`, or -1; scan is the room it reads into.
int64_t find_capture(int fd, int64_t size, int64_t from, std::vector<uint8_t>& scan);

// The samples libvorbis gives after each packet, as vorbis_synthesis_blockin counts them: none
// after the first since it started, then a quarter of each of the two blocks; the last page's
// trimmed to its granule position, and a first page that is also the last to its own. A first
// page whose granule position falls short of its samples (a stream ffmpeg cut, whose first page
// holds audio from before the cut) trims nothing: its audio is kept, as ffmpeg keeps it, and the
// stream ends where its last granule position says (libsndfile ends it that much earlier).
struct VorbisCount {
	long prev = -1;
	int64_t sample_count = -1;
	int64_t granule = -1;
	bool granule_flag = false;

	void restart() { *this = VorbisCount(); }
	// The samples of a packet of `block`, ending at gp (-1: none).
	int64_t take(long block, int64_t gp, bool eos_flag);
};

struct Packet {
	std::vector<uint8_t> data;
	int64_t granule = -1;
	bool eos_flag = false;
	int64_t start = 0;  // the output frame of the first sample it gives
	int64_t count = 0;  // the samples it gives
	int64_t skip = 0;  // decoded samples left out before them (Opus's pre-skip)
	bool keep_flag = true;  // false: decoded only for what the decoder keeps of it
	bool taken_flag = true;  // false: its decoder does not take it (no Vorbis block, no Opus frame)
};

enum class Codec { UNKNOWN,
	               VORBIS,
	               OPUS };

// A logical stream: its codec, its decoder, and where its pages and samples have got to.
struct Stream {
	Codec codec = Codec::UNKNOWN;
	uint32_t serial = 0;
	int channels = 0;
	int32_t rate = 0;
	int headers = 1;  // header packets still to come
	bool usable_flag = true;  // its headers are whole
	bool audio_flag = false;  // an audio page of it was taken
	bool eos_flag = false;
	bool restarted_flag = false;  // its decoder started anew past damage
	uint32_t next_seq = 0;
	int64_t last_end = 0;  // where its last page taken ends
	// Its samples in the output: where they start, the granule position there (Vorbis: of its first
	// sample; Opus: of its first packet's start, with pre-skip's frames left out after it), the
	// frames what followed uncounted damage came earlier.
	int64_t base = 0;
	int64_t origin = 0;
	int64_t skip_out = 0;
	int64_t shift = 0;
	bool anchored_flag = false;  // pos is known
	bool origin_flag = true;  // origin is known (once its first audio page that ends a packet is)
	int64_t pos = 0;  // the output frame of the next packet's first sample
	// What was lost since the decoder started anew: bytes, bytes that were no page, pages.
	int64_t lost_bytes = 0;
	int64_t lost_broken = 0;
	int64_t lost_pages = 0;
	std::vector<uint8_t> partial;  // a packet begun on a page taken, to go on on the next
	bool partial_flag = false;
	int64_t packets_made = 0;  // its packets put together so far
	int64_t packetno = 0;
	// Vorbis.
	vorbis_info vi;
	vorbis_comment vc;
	vorbis_dsp_state vd;
	vorbis_block vb;
	bool info_flag = false;
	bool dsp_flag = false;
	VorbisCount vcount;
	// Opus: the decoder's rate as a divisor of 48 kHz, the header's fields, and libsndfile's
	// granule positions at the current packet's start and the current page's end.
	OpusMSDecoder* od = nullptr;
	int32_t factor = 1;
	int64_t preskip = 0;
	int gain = 0;
	int streams = 1;
	int coupled = 0;
	uint8_t mapping[2] = {0, 1};
	int64_t pkt_pos = 0;
	int64_t pg_pos = 0;

	Stream() = default;
	Stream(const Stream&) = delete;
	Stream& operator=(const Stream&) = delete;
	~Stream();
};

// Reads a stream's first packet, its identification header: its codec, channels and rate, and
// whether it can be decoded.
void read_id_header(Stream& s, const Packet& k);
// Starts an Opus stream's decoder: false when it cannot be. (The walk that only counts starts
// each stream's decoder too, so that it counts those that do not start as the other walk meets
// them.)
bool start_decoder(Stream& s);
// Reads a later header packet (Vorbis's comment and setup, Opus's tags); starts a Vorbis decoder
// once they are in. False when the stream cannot be decoded.
bool read_later_header(Stream& s, Packet& k);
// The samples of the packets of a stream's first audio page, as its decoder counts them before
// any is trimmed (Vorbis), or in 48 kHz samples (Opus).
int64_t first_page_duration(Stream& s, std::vector<Packet>& packets);
// Each packet's count and skip, as libsndfile counts them (see VorbisCount, and for Opus its
// granule positions and pre-skip); eos_page_flag: the page is the stream's last.
void count_packets(Stream& s, std::vector<Packet>& packets, int64_t page_granule, bool eos_page_flag);
// Past damage, a Vorbis decoder started anew; an Opus decoder is fed on.
void restart_decoder(Stream& s);

// A stream of a chained file whose headers were lost (whose identification header, or whose
// setup, was damaged): its pages counted, for its time.
struct LostStream {
	Codec codec = Codec::UNKNOWN;
	int64_t preskip = 0;
	int64_t pages = 0;
	int64_t bytes = 0;
	int64_t last_granule = -1;
};

}  // namespace ogg_walk

struct OggStreams::Walk {
	Walk(int fd_, int64_t size_, int32_t rate_, int channels_, int64_t most_, bool dry_, std::vector<int64_t>& ends_)
	: fd(fd_)
	, size(size_)
	, rate(rate_)
	, channels(channels_)
	, most(most_)
	, dry_flag(dry_)
	, crc_budget(16 * size_ + (int64_t(1) << 20))
	, ends(ends_)
	{}

	int fd;
	int64_t size;
	int32_t rate;
	int channels;
	int64_t most;
	bool dry_flag;  // counts the frames, decodes none
	int64_t crc_budget;  // bytes of pages whose checksum fails still to be checked

	int64_t pos = 0;  // the next byte to look at
	int64_t out = 0;  // frames handed out
	int64_t limit = std::numeric_limits<int64_t>::max();  // no frame of the stream from here on
	// Where each Opus stream's last granule position ends it, as the walk that counts finds them
	// (-1: nowhere): the walk that decodes knows it from the stream's start, as that may lie before
	// the start of its last page.
	std::vector<int64_t>& ends;
	size_t streams_begun = 0;
	std::unique_ptr<ogg_walk::Stream> cur;
	bool first_stream_flag = true;  // no stream's first header read yet
	bool failed_flag = false;  // the first stream is none this decodes at the rate and channels given
	bool done_flag = false;
	int64_t last_good_end = 0;  // where the last page taken ends
	bool capture_flag = false;  // a page's start seen since
	int64_t broken = 0;  // bytes that are no page since the current stream's last page taken
	// The current link of the chain: its streams' first pages still coming, and the serial numbers
	// of those beside the one read.
	bool opening_flag = false;
	std::vector<uint32_t> beside;
	ogg_walk::LostStream lost;
	int64_t owed = 0;  // the output is silent up to here, for a stream lost whole before the next
	ogg_walk::Page page;
	std::vector<uint8_t> scan;
	std::vector<ogg_walk::Packet> packets;
	size_t next_packet = 0;
	std::vector<float> pcm;  // the current packet's samples, interleaved
	int64_t pcm_at = 0;
	int64_t pcm_len = 0;
	int64_t pcm_next = 0;
	std::vector<float> opus_buf;

	std::vector<Place> places;
	int64_t ended_at = -1;
	int64_t ended_tail = 0;
	int64_t stopped_at = -1;
	int64_t restarts = 0;
	Other other;
	bool beside_flag = false;

	int64_t read(float* dst, int64_t want);
	bool next_page();
	bool take_page(int64_t at);
	bool start_stream(int64_t at);
	void judge_stream();
	void end_stream();
	void lose_page(ogg_walk::Codec codec, int64_t preskip);
	void count_lost(bool like_flag);
	bool stream_page(int64_t at);
	bool in_order(const ogg_walk::Stream& s) const;
	void make_packets(ogg_walk::Stream& s);
	bool take_headers(ogg_walk::Stream& s);
	void start_audio(ogg_walk::Stream& s);
	void restart(ogg_walk::Stream& s, int64_t at);
	int64_t place_of(const ogg_walk::Stream& s, int64_t granule) const;
	void anchor(ogg_walk::Stream& s);
	void decode(ogg_walk::Packet& k);
	// Each gives the frames of the packet's output it decoded; those after them are silent.
	int64_t decode_vorbis(ogg_walk::Stream& s, ogg_walk::Packet& k);
	int64_t decode_opus(ogg_walk::Stream& s, ogg_walk::Packet& k);
	// Frames from `from` to `to` are silent in the output, and told as damage.
	void tell_silent(int64_t from, int64_t to);
	// The bytes of a packet its decoder does not take are left out, and told so.
	void tell_left_out(int64_t bytes);
	void finish();
};

}  // namespace render
