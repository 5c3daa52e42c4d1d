// Decoding an Ogg file's streams (see OggStreams.h). The file is walked page by page: a page whose
// checksum holds is taken, anything else is bytes that are no page, passed over to the next page's
// capture pattern. A stream's pages taken in order are decoded as libsndfile decodes them, packet
// after packet, each giving the samples libsndfile would hand out for it (a Vorbis decoder's
// trimming by granule positions at a stream's start and end, Opus's pre-skip and end trimming),
// one after the other. Where pages of a stream are lost (their sequence numbers jump), its decoder
// starts anew, and the first page after that which ends a packet places what follows by its
// granule position: the frames between are silent, where that is not more than the lost bytes
// could have held; else what follows comes at once and the bytes are said to be left out. Frames
// placed before those already handed out (pages written twice) are left out, so that each comes
// once. The same walk, without decoding, gives the output's length when the file is opened.
#include "tools/render/OggStreams.h"

#include "tools/render/FileBytes.h"

#include <opus_multistream.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace render {

namespace {

constexpr size_t PAGE_HEAD = 27;
// A packet's bytes kept, at the most: far more than a Vorbis or Opus packet holds; a packet said to
// go on over more pages is cut there, and decodes as one cut short.
constexpr size_t MOST_PACKET_BYTES = size_t(1) << 20;
// Within a second and a frame either way of where the pages say, the time lost at a damaged place
// is counted; and a second more for each 8 bytes lost there (far fewer than any codec's lowest
// rate needs), 32 for each page lost (a page holds some 30 s at the most), up to 64 pages.
constexpr int64_t ALLOWED_SECONDS = 4;
constexpr int64_t BYTES_A_SECOND = 8;
constexpr int64_t PAGE_SECONDS = 32;
constexpr int64_t MOST_PAGES = 64;
// An Opus decoder started anew past damage comes to give the undamaged file's samples again within
// some 0.6 s (what it keeps of the packets before fades); those before that are silent, up to this.
constexpr int64_t CONVERGE_SECONDS = 2;
// The part of a second for which both decoders give the same samples before they are taken.
constexpr int64_t AGREE_PART = 8;

const uint32_t* crc_table()
{
	static uint32_t t[256];
	static const bool made_flag = [] {
		for (uint32_t i = 0; i < 256; ++i) {
			uint32_t r = i << 24;
			for (int k = 0; k < 8; ++k) {
				r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
			}
			t[i] = r;
		}
		return true;
	}();
	(void)made_flag;
	return t;
}

int64_t floor_div(int64_t a, int64_t b)
{
	return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

// libsndfile's rate for an Opus stream: the decoder's rate nearest above the rate its header says
// the encoder was given.
int32_t opus_rate(uint32_t input_rate)
{
	return (input_rate > 24000 || input_rate == 0) ? 48000 : (input_rate > 16000) ? 24000
	                                                     : (input_rate > 12000)   ? 16000
	                                                     : (input_rate > 8000)    ? 12000
	                                                                              : 8000;
}

}  // namespace

// The walk's parts, in a namespace of their own (the walk, which holds them, is not in an unnamed
// one).
namespace ogg_walk {

// The samples libvorbis gives after each packet, as vorbis_synthesis_blockin counts them: none
// after the first since it started, then a quarter of each of the two blocks; trimmed by the
// first granule position met, at a stream's start (those handed out before are not), and at its
// end by the last page's.
struct VorbisCount {
	long prev = -1;
	int64_t sample_count = -1;
	int64_t granule = -1;

	void restart() { *this = VorbisCount(); }
	int64_t take(long block, int64_t gp, bool eos_flag)
	{
		int64_t n = (prev < 0) ? 0 : (prev + block) / 4;
		if (sample_count < 0) {
			sample_count = 0;
		} else {
			sample_count += prev / 4 + block / 4;
		}
		if (granule < 0) {
			if (gp >= 0) {
				granule = gp;
				if (sample_count > gp) {
					n -= std::min(n, sample_count - gp);
				}
			}
		} else {
			granule += prev / 4 + block / 4;
			if (gp >= 0 && granule != gp) {
				if (granule > gp && eos_flag) {
					n -= std::min(n, granule - gp);
				}
				granule = gp;
			}
		}
		prev = block;
		return n;
	}
};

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

struct Packet {
	std::vector<uint8_t> data;
	int64_t granule = -1;
	bool eos_flag = false;
	int64_t start = 0;  // the output frame of the first sample it gives
	int64_t count = 0;  // the samples it gives
	int64_t skip = 0;  // decoded samples left out before them (Opus's pre-skip)
	bool keep_flag = true;  // false: decoded only for what the decoder keeps of it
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
	// sample, or below 0 for a start its decoder trims; Opus: of its first packet's start, with
	// pre-skip's frames left out after it), the frames what followed uncounted damage came earlier.
	int64_t base = 0;
	int64_t origin = 0;
	int64_t skip_out = 0;
	int64_t shift = 0;
	bool anchored_flag = false;  // pos is known
	int64_t pos = 0;  // the output frame of the next packet's first sample
	// What was lost since the decoder started anew: bytes, bytes that were no page, pages.
	int64_t lost_bytes = 0;
	int64_t lost_broken = 0;
	int64_t lost_pages = 0;
	std::vector<uint8_t> partial;  // a packet begun on a page taken, to go on on the next
	bool partial_flag = false;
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
	// Past damage, a second decoder from another state (the one before the damage, or a packet
	// ahead) until both give the same samples: till then neither gives those of the undamaged file.
	std::vector<std::max_align_t> od2;
	bool converging_flag = false;
	int64_t agreed = 0;  // frames the two gave alike, in a row
	bool decoded_flag = false;  // od decoded a packet
	int64_t converge_left = 0;  // frames of its output before it is taken all the same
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
	~Stream()
	{
		if (dsp_flag) {
			vorbis_block_clear(&vb);
			vorbis_dsp_clear(&vd);
		}
		if (info_flag) {
			vorbis_comment_clear(&vc);
			vorbis_info_clear(&vi);
		}
		if (od != nullptr) {
			opus_multistream_decoder_destroy(od);
		}
	}
};

}  // namespace ogg_walk

using ogg_walk::Codec;
using ogg_walk::Packet;
using ogg_walk::Stream;

struct OggStreams::Walk {
	Walk(int fd_, int64_t size_, int32_t rate_, int channels_, int64_t most_, bool dry_)
	: fd(fd_)
	, size(size_)
	, rate(rate_)
	, channels(channels_)
	, most(most_)
	, dry_flag(dry_)
	, crc_budget(16 * size_ + (int64_t(1) << 20))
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
	std::unique_ptr<Stream> cur;
	bool first_stream_flag = true;  // no stream's first header read yet
	bool failed_flag = false;  // the first stream is none this decodes at the rate and channels given
	bool done_flag = false;
	int64_t last_good_end = 0;  // where the last page taken ends
	bool capture_flag = false;  // a page's start seen since
	int64_t broken = 0;  // bytes that are no page since the current stream's last page taken
	ogg_walk::Page page;
	std::vector<uint8_t> scan;
	std::vector<Packet> packets;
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

	int64_t read(float* dst, int64_t want);
	bool next_page();
	bool read_page(int64_t at);
	int64_t find_capture(int64_t from);
	bool take_page(int64_t at);
	bool start_stream(int64_t at);
	void end_stream();
	bool stream_page(int64_t at);
	void header_packet(Stream& s, Packet& k);
	void restart(Stream& s, int64_t at);
	void count_packets(Stream& s);
	int64_t place_of(const Stream& s, int64_t granule) const;
	void anchor(Stream& s);
	void decode(Packet& k);
	void finish();
};

int64_t OggStreams::Walk::read(float* dst, int64_t want)
{
	const size_t nbr_chn = size_t(channels);
	int64_t got = 0;
	while (got < want) {
		if (pcm_next < pcm_len) {
			const int64_t p = pcm_at + pcm_next;
			if (p >= limit) {
				pcm_next = pcm_len;
			} else if (p < out) {
				// Already handed out: a page written twice, or what a start trimmed.
				pcm_next += std::min(pcm_len - pcm_next, out - p);
			} else if (p > out) {
				// Lost to damage, and counted: silent.
				const int64_t n = std::min(want - got, p - out);
				if (dst != nullptr) {
					std::fill(dst + size_t(got) * nbr_chn, dst + size_t(got + n) * nbr_chn, 0.0f);
				}
				out += n;
				got += n;
			} else {
				const int64_t n = std::min({want - got, pcm_len - pcm_next, limit - p});
				if (dst != nullptr) {
					std::copy(pcm.begin() + std::ptrdiff_t(size_t(pcm_next) * nbr_chn), pcm.begin() + std::ptrdiff_t(size_t(pcm_next + n) * nbr_chn),
					          dst + size_t(got) * nbr_chn);
				}
				pcm_next += n;
				out += n;
				got += n;
			}
			continue;
		}
		if (next_packet < packets.size()) {
			decode(packets[next_packet++]);
			continue;
		}
		if (!next_page()) {
			break;
		}
	}
	return got;
}

bool OggStreams::Walk::next_page()
{
	packets.clear();
	next_packet = 0;
	while (!done_flag) {
		if (pos >= size) {
			finish();
			break;
		}
		if (!read_page(pos)) {
			if (crc_budget < 0) {
				// Pages whose checksum fails, far more than a damaged file holds: read no further, as
				// at the bound on decoders started anew.
				stopped_at = out;
				restarts = std::max(restarts, most);
				done_flag = true;
				break;
			}
			const int64_t next = find_capture(pos + 1);
			const int64_t to = (next < 0) ? size : next;
			broken += to - pos;
			pos = to;
			continue;
		}
		const int64_t at = pos;
		pos += page.len;
		if (take_page(at)) {
			return true;
		}
	}
	return false;
}

bool OggStreams::Walk::read_page(int64_t at)
{
	uint8_t h[PAGE_HEAD + 255];
	if (!bytes_at(fd, at, h, PAGE_HEAD) || std::memcmp(h, "OggS", 4) != 0) {
		return false;
	}
	capture_flag = true;
	if (h[4] != 0 || (h[5] & ~7) != 0) {
		return false;
	}
	const int nbr = h[26];
	if (!bytes_at(fd, at + int64_t(PAGE_HEAD), h + PAGE_HEAD, size_t(nbr))) {
		return false;
	}
	int64_t body = 0;
	for (int i = 0; i < nbr; ++i) {
		body += h[PAGE_HEAD + size_t(i)];
	}
	const int64_t len = int64_t(PAGE_HEAD) + nbr + body;
	if (at + len > size) {
		return false;  // cut short by the file's end
	}
	page.body.resize(size_t(body));
	if (!bytes_at(fd, at + int64_t(PAGE_HEAD) + nbr, page.body.data(), size_t(body))) {
		return false;
	}
	const uint32_t* t = crc_table();
	uint32_t crc = 0;
	for (size_t i = 0; i < PAGE_HEAD + size_t(nbr); ++i) {
		crc = (crc << 8) ^ t[((crc >> 24) ^ ((i >= 22 && i < 26) ? 0 : h[i])) & 0xFF];
	}
	for (const uint8_t b : page.body) {
		crc = (crc << 8) ^ t[((crc >> 24) ^ b) & 0xFF];
	}
	if (crc != uint32_t(word_at(&h[22], 4, false))) {
		crc_budget -= len;
		return false;
	}
	page.len = len;
	page.flags = h[5];
	page.granule = int64_t(word_at(&h[6], 8, false));
	page.serial = uint32_t(word_at(&h[14], 4, false));
	page.seq = uint32_t(word_at(&h[18], 4, false));
	page.nbr_lacing = nbr;
	std::memcpy(page.lacing, h + PAGE_HEAD, size_t(nbr));
	return true;
}

int64_t OggStreams::Walk::find_capture(int64_t from)
{
	scan.resize(size_t(1) << 16);
	for (; from + 4 <= size; from += int64_t(scan.size()) - 3) {
		const size_t n = read_at(fd, from, scan.data(), scan.size());
		const void* const at = ::memmem(scan.data(), n, "OggS", 4);
		if (at != nullptr) {
			return from + (static_cast<const uint8_t*>(at) - scan.data());
		}
		if (n < scan.size()) {
			break;
		}
	}
	return -1;
}

bool OggStreams::Walk::take_page(int64_t at)
{
	const bool first_page_flag = (page.flags & 2) != 0;
	if (!cur) {
		// Pages before the first stream's first page are not read (libsndfile would not open the file).
		return first_page_flag && start_stream(at);
	}
	if (first_page_flag && (cur->audio_flag || cur->eos_flag)) {
		// The next stream of a chained file (of a serial number of its own, or the same).
		end_stream();
		return start_stream(at);
	}
	if (page.serial != cur->serial || first_page_flag) {
		// Another stream beside this one, a stream whose first page was lost, or this one's first
		// page again: nothing this reads.
		return false;
	}
	return stream_page(at);
}

bool OggStreams::Walk::start_stream(int64_t at)
{
	cur.reset(new Stream);
	cur->serial = page.serial;
	cur->next_seq = page.seq;
	cur->base = out;
	cur->last_end = at;
	limit = std::numeric_limits<int64_t>::max();
	return stream_page(at);
}

void OggStreams::Walk::end_stream()
{
	// Bytes that were no page before the next stream's first: what they held of this one (its end,
	// when it did not come) cannot be counted.
	if (broken > 0) {
		places.push_back({out, 0, broken});
	}
	broken = 0;
}

bool OggStreams::Walk::stream_page(int64_t at)
{
	Stream& s = *cur;
	if (!s.usable_flag) {
		return false;
	}
	const bool in_order_flag = page.seq == s.next_seq;
	if (s.headers > 0 && !in_order_flag) {
		// A header lost: the stream's audio cannot be decoded.
		s.usable_flag = false;
		return false;
	}
	const bool first_audio_flag = s.headers == 0 && !s.audio_flag;
	if (s.headers == 0 && !in_order_flag) {
		if (!dry_flag && restarts >= most) {
			stopped_at = out;
			done_flag = true;
			return false;
		}
		restart(s, at);
	} else if (s.headers == 0 && broken > 0 && s.anchored_flag) {
		// Bytes that were no page between two pages in order: nothing of the stream was lost.
		places.push_back({out, 0, broken});
	}
	// The packets that end on this page; one begun on a page lost is left out.
	packets.clear();
	next_packet = 0;
	const bool goes_on_flag = (page.flags & 1) != 0;
	if (!goes_on_flag) {
		s.partial.clear();
		s.partial_flag = false;
	}
	bool drop_flag = goes_on_flag && !s.partial_flag;
	size_t off = 0;
	for (int i = 0; i < page.nbr_lacing; ++i) {
		const size_t v = page.lacing[i];
		if (!drop_flag && s.partial.size() < MOST_PACKET_BYTES) {
			const size_t take = std::min(v, MOST_PACKET_BYTES - s.partial.size());
			s.partial.insert(s.partial.end(), page.body.begin() + std::ptrdiff_t(off), page.body.begin() + std::ptrdiff_t(off + take));
		}
		off += v;
		if (v < 255) {
			if (!drop_flag) {
				packets.emplace_back();
				packets.back().data.swap(s.partial);
			}
			s.partial.clear();
			drop_flag = false;
			s.partial_flag = false;
		} else {
			s.partial_flag = !drop_flag;
		}
	}
	if (!packets.empty()) {
		packets.back().granule = page.granule;
		packets.back().eos_flag = (page.flags & 4) != 0;
	}
	s.next_seq = page.seq + 1;
	s.last_end = at + page.len;
	last_good_end = s.last_end;
	capture_flag = false;
	broken = 0;
	// Header packets first.
	size_t first = 0;
	while (s.headers > 0 && first < packets.size() && s.usable_flag && !done_flag) {
		header_packet(s, packets[first++]);
	}
	if (first > 0 || !s.usable_flag || done_flag) {
		// What follows the headers on their page is no audio.
		packets.clear();
		return false;
	}
	if (s.headers > 0) {
		return false;
	}
	if (first_audio_flag && in_order_flag) {
		// The stream's first audio page, in order: where its granule positions start, as
		// libsndfile finds it (the page's granule position less the samples of its packets).
		s.anchored_flag = true;
		s.pos = s.base;
		int64_t duration = 0;
		if (s.codec == Codec::VORBIS) {
			long last = -1;
			for (Packet& k : packets) {
				ogg_packet op{};
				op.packet = k.data.data();
				op.bytes = long(k.data.size());
				const long block = vorbis_packet_blocksize(&s.vi, &op);
				if (block >= 0) {
					duration += (last >= 0) ? (last + block) >> 2 : 0;
					last = block;
				}
			}
		} else {
			for (Packet& k : packets) {
				duration += std::max(0, opus_packet_get_nb_samples(k.data.data(), int32_t(k.data.size()), 48000));
			}
		}
		s.origin = (page.granule >= 0 && !packets.empty()) ? page.granule - duration : 0;
		s.skip_out = std::max<int64_t>(0, s.preskip - s.origin) / s.factor;
		s.pkt_pos = s.origin;
		s.pg_pos = s.origin;
	}
	s.audio_flag = true;
	if (packets.empty()) {
		return false;
	}
	count_packets(s);
	if (s.anchored_flag) {
		for (Packet& k : packets) {
			k.start = s.pos;
			s.pos += k.count;
		}
	} else {
		anchor(s);
	}
	if ((page.flags & 4) != 0) {
		s.eos_flag = true;
		if (s.codec == Codec::OPUS && !s.restarted_flag && page.granule >= 0) {
			// libsndfile's length of an Opus stream, from its last granule position.
			limit = s.base + std::max<int64_t>(0, floor_div(page.granule - s.origin - s.preskip, s.factor));
		}
	}
	return !dry_flag || s.anchored_flag;
}

void OggStreams::Walk::header_packet(Stream& s, Packet& k)
{
	ogg_packet op{};
	op.packet = k.data.data();
	op.bytes = long(k.data.size());
	op.b_o_s = (s.codec == Codec::UNKNOWN) ? 1 : 0;
	op.packetno = s.packetno++;
	const uint8_t* b = k.data.data();
	const size_t len = k.data.size();
	if (s.codec == Codec::UNKNOWN) {
		if (len >= 7 && std::memcmp(b, "\x01vorbis", 7) == 0) {
			s.codec = Codec::VORBIS;
			vorbis_info_init(&s.vi);
			vorbis_comment_init(&s.vc);
			s.info_flag = true;
			s.usable_flag = vorbis_synthesis_headerin(&s.vi, &s.vc, &op) == 0;
			s.channels = s.vi.channels;
			s.rate = int32_t(s.vi.rate);
			s.headers = 2;
		} else if (len >= 19 && std::memcmp(b, "OpusHead", 8) == 0 && (b[8] >> 4) == 0 && b[9] > 0) {
			s.codec = Codec::OPUS;
			s.channels = b[9];
			s.preskip = int64_t(word_at(&b[10], 2, false));
			s.rate = opus_rate(uint32_t(word_at(&b[12], 4, false)));
			s.gain = int16_t(uint16_t(word_at(&b[16], 2, false)));
			s.factor = 48000 / s.rate;
			s.skip_out = s.preskip / s.factor;
			if (b[18] == 0) {
				s.usable_flag = s.channels <= 2;
				s.coupled = s.channels - 1;
			} else {
				s.usable_flag = s.channels <= 2 && len >= 21 + size_t(s.channels) && b[19] > 0;
				if (s.usable_flag) {
					s.streams = b[19];
					s.coupled = b[20];
					std::memcpy(s.mapping, b + 21, size_t(s.channels));
				}
			}
			s.headers = 1;
		} else {
			s.usable_flag = false;
		}
		const bool like_flag = s.usable_flag && s.channels == channels && s.rate == rate;
		if (!like_flag) {
			if (first_stream_flag) {
				failed_flag = true;
			} else {
				other.at = out;
				other.channels = s.usable_flag ? s.channels : 0;
				other.rate = s.usable_flag ? s.rate : 0;
			}
			s.usable_flag = false;
			done_flag = true;
		} else if (!dry_flag && s.codec == Codec::OPUS) {
			int err = 0;
			s.od = opus_multistream_decoder_create(s.rate, s.channels, s.streams, s.coupled, s.mapping, &err);
			if (s.od == nullptr || err != OPUS_OK) {
				failed_flag = true;
				done_flag = true;
				return;
			}
			if (s.gain != 0) {
				opus_multistream_decoder_ctl(s.od, OPUS_SET_GAIN(s.gain));
			}
		}
		first_stream_flag = false;
		return;
	}
	--s.headers;
	if (s.codec == Codec::VORBIS) {
		if (vorbis_synthesis_headerin(&s.vi, &s.vc, &op) != 0) {
			s.usable_flag = false;
			return;
		}
		if (s.headers == 0 && !dry_flag) {
			if (vorbis_synthesis_init(&s.vd, &s.vi) != 0) {
				s.usable_flag = false;
				return;
			}
			vorbis_block_init(&s.vd, &s.vb);
			s.dsp_flag = true;
		}
	} else if (len < 8 || std::memcmp(b, "OpusTags", 8) != 0) {
		s.usable_flag = false;
	}
}

void OggStreams::Walk::restart(Stream& s, int64_t at)
{
	// Its pages in order broke off: what it lost is found by the next granule position.
	++restarts;
	s.restarted_flag = true;
	s.anchored_flag = false;
	s.partial.clear();
	s.partial_flag = false;
	s.vcount.restart();
	s.lost_bytes += at - s.last_end;
	s.lost_broken += broken;
	const uint32_t missing = page.seq - s.next_seq;
	s.lost_pages += (missing < 0x80000000u) ? std::min<int64_t>(missing, MOST_PAGES) : 0;
	if (dry_flag) {
		return;
	}
	if (s.dsp_flag) {
		vorbis_synthesis_restart(&s.vd);
	}
	if (s.od != nullptr) {
		const size_t bytes = size_t(opus_multistream_decoder_get_size(s.streams, s.coupled));
		s.od2.resize((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
		std::memcpy(s.od2.data(), s.od, bytes);
		s.converging_flag = true;
		s.agreed = 0;
		s.converge_left = s.rate * CONVERGE_SECONDS;
		opus_multistream_decoder_ctl(s.od, OPUS_RESET_STATE);
		if (s.gain != 0) {
			opus_multistream_decoder_ctl(s.od, OPUS_SET_GAIN(s.gain));
		}
	}
}

void OggStreams::Walk::count_packets(Stream& s)
{
	const bool eos_page_flag = (page.flags & 4) != 0;
	if (s.codec == Codec::VORBIS) {
		for (Packet& k : packets) {
			ogg_packet op{};
			op.packet = k.data.data();
			op.bytes = long(k.data.size());
			const long block = vorbis_packet_blocksize(&s.vi, &op);
			k.count = (block > 0) ? s.vcount.take(block, k.granule, k.eos_flag) : 0;
		}
		return;
	}
	// As libsndfile counts an Opus stream's samples: from the granule position of the page before
	// (after damage, of this page less its packets' samples) on, the pre-skip left out, and the
	// last page's packets cut at its granule position.
	if (page.granule >= 0) {
		if (s.anchored_flag) {
			s.pkt_pos = s.pg_pos;
		} else {
			int64_t total = 0;
			for (const Packet& k : packets) {
				total += std::max(0, opus_packet_get_nb_samples(k.data.data(), int32_t(k.data.size()), 48000));
			}
			s.pkt_pos = page.granule - total;
		}
		s.pg_pos = page.granule;
	}
	for (Packet& k : packets) {
		const int64_t nsamp = k.data.empty() ? 0 : std::max(0, opus_packet_get_nb_samples(k.data.data(), int32_t(k.data.size()), s.rate));
		const int64_t pkt_end = s.pkt_pos + nsamp * s.factor;
		int64_t len = nsamp;
		if (pkt_end > s.pg_pos && eos_page_flag) {
			len = std::min(nsamp, std::max<int64_t>(0, floor_div(s.pg_pos - s.pkt_pos, s.factor)));
		}
		int64_t skip = 0;
		if (s.pkt_pos < s.preskip) {
			skip = (pkt_end <= s.preskip) ? len : std::min(len, (s.preskip - s.pkt_pos) / s.factor);
		}
		k.skip = skip;
		k.count = len - skip;
		s.pkt_pos = pkt_end;
	}
}

int64_t OggStreams::Walk::place_of(const Stream& s, int64_t granule) const
{
	if (s.codec == Codec::VORBIS) {
		return s.base + granule - std::max<int64_t>(0, s.origin) - s.shift;
	}
	return s.base + floor_div(granule - s.origin, s.factor) - s.skip_out - s.shift;
}

void OggStreams::Walk::anchor(Stream& s)
{
	// The first page past damage that ends a packet: its granule position is where its last
	// packet's samples end.
	if (page.granule < 0) {
		for (Packet& k : packets) {
			k.keep_flag = false;
		}
		return;
	}
	int64_t total = 0;
	for (const Packet& k : packets) {
		total += k.count;
	}
	int64_t first = place_of(s, page.granule) - total;
	const int64_t gap = first - out;
	const int64_t allowed = int64_t(s.rate) * (ALLOWED_SECONDS + s.lost_bytes / BYTES_A_SECOND + PAGE_SECONDS * std::min(s.lost_pages, MOST_PAGES));
	if (gap > allowed || gap < -allowed) {
		// No time the lost bytes could hold: what follows comes at once.
		s.shift += gap;
		first -= gap;
		if (s.lost_bytes > 0) {
			places.push_back({out, 0, s.lost_bytes});
		}
	} else if (gap > 0) {
		places.push_back({out, gap, 0});
	} else if (s.lost_broken > 0) {
		// Nothing lost: what follows was handed out before (a span written twice).
		places.push_back({out, 0, s.lost_broken});
	}
	s.lost_bytes = 0;
	s.lost_broken = 0;
	s.lost_pages = 0;
	s.anchored_flag = true;
	s.pos = first;
	for (Packet& k : packets) {
		k.start = s.pos;
		s.pos += k.count;
	}
}

void OggStreams::Walk::decode(Packet& k)
{
	pcm_at = k.start;
	pcm_next = 0;
	pcm_len = k.keep_flag ? k.count : 0;
	if (dry_flag) {
		return;
	}
	Stream& s = *cur;
	const size_t nbr_chn = size_t(channels);
	pcm.assign(size_t(pcm_len) * nbr_chn, 0.0f);
	if (s.codec == Codec::VORBIS) {
		ogg_packet op{};
		op.packet = k.data.data();
		op.bytes = long(k.data.size());
		op.granulepos = k.granule;
		op.e_o_s = k.eos_flag ? 1 : 0;
		op.packetno = s.packetno++;
		if (vorbis_synthesis(&s.vb, &op) == 0) {
			vorbis_synthesis_blockin(&s.vd, &s.vb);
		}
		float** p = nullptr;
		const int n = vorbis_synthesis_pcmout(&s.vd, &p);
		const int64_t take = std::min<int64_t>(std::max(0, n), pcm_len);
		for (int64_t i = 0; i < take; ++i) {
			for (size_t c = 0; c < nbr_chn; ++c) {
				pcm[size_t(i) * nbr_chn + c] = p[c][i];
			}
		}
		if (n > 0) {
			vorbis_synthesis_read(&s.vd, n);
		}
		return;
	}
	if (k.data.empty()) {
		return;
	}
	// 120 ms, an Opus packet's most.
	const int most = s.rate * 3 / 25;
	opus_buf.resize(2 * size_t(most) * nbr_chn);
	float* const buf = opus_buf.data();
	const int n = opus_multistream_decode_float(s.od, k.data.data(), int32_t(k.data.size()), buf, most, 0);
	if (s.converging_flag) {
		OpusMSDecoder* const od2 = reinterpret_cast<OpusMSDecoder*>(s.od2.data());
		float* const buf2 = buf + size_t(most) * nbr_chn;
		if (!s.decoded_flag) {
			// No state before the damage: the other decoder is a packet ahead.
			const int ahead = opus_multistream_decode_float(od2, k.data.data(), int32_t(k.data.size()), buf2, most, 0);
			(void)ahead;
		}
		const int n2 = opus_multistream_decode_float(od2, k.data.data(), int32_t(k.data.size()), buf2, most, 0);
		const bool same_flag = n > 0 && n2 == n && std::memcmp(buf, buf2, size_t(n) * nbr_chn * sizeof(float)) == 0;
		s.agreed = same_flag ? s.agreed + n : 0;
		if (s.agreed >= s.rate / AGREE_PART) {
			s.converging_flag = false;
			s.od2.clear();
		} else if (k.keep_flag && s.converge_left > 0) {
			// Silent, and told with the damage before it.
			s.converge_left -= pcm_len;
			const int64_t from = std::max(k.start, out);
			const int64_t to = std::min(k.start + pcm_len, limit);
			if (to > from) {
				if (!places.empty() && places.back().at + places.back().silent == from) {
					places.back().silent += to - from;
				} else {
					places.push_back({from, to - from, 0});
				}
			}
			s.decoded_flag = true;
			return;
		}
	}
	s.decoded_flag = true;
	const int64_t take = std::max<int64_t>(0, std::min<int64_t>(pcm_len, int64_t(n) - k.skip));
	std::copy(buf + size_t(k.skip) * nbr_chn, buf + size_t(k.skip + take) * nbr_chn, pcm.begin());
}

void OggStreams::Walk::finish()
{
	// Bytes after the last page taken that hold none to read: the audio ended early, unless the
	// last stream ended whole and they are few and no page (a tag, padding).
	done_flag = true;
	const int64_t tail = size - last_good_end;
	if (cur && tail > 0 && (!cur->eos_flag || tail >= QUIET_TAIL_BYTES || capture_flag)) {
		ended_at = out;
		ended_tail = tail;
	}
}

OggStreams::OggStreams(int fd, int64_t size, int32_t rate, int channels, int64_t most_restarts)
: _fd(fd)
, _size(size)
, _rate(rate)
, _channels(channels)
, _most_restarts(most_restarts)
{}

OggStreams::~OggStreams() = default;

bool OggStreams::open()
{
	Walk dry(_fd, _size, _rate, _channels, _most_restarts, true);
	_length = dry.read(nullptr, std::numeric_limits<int64_t>::max());
	if (dry.failed_flag || dry.first_stream_flag) {
		return false;
	}
	rewind();
	return true;
}

int64_t OggStreams::read(float* dst, int64_t want)
{
	if (!_walk) {
		return 0;
	}
	const int64_t n = _walk->read(dst, want);
	finish_walk();
	return n;
}

bool OggStreams::rewind()
{
	_walk.reset(new Walk(_fd, _size, _rate, _channels, _most_restarts, false));
	finish_walk();
	return true;
}

void OggStreams::finish_walk()
{
	// Every frame handed out: what follows the last (damage that ends the output) is told now,
	// whether or not the reader asks for more.
	if (_walk->out >= _length) {
		_walk->read(nullptr, std::numeric_limits<int64_t>::max());
	}
}

const std::vector<OggStreams::Place>& OggStreams::get_places() const
{
	return _walk->places;
}

int64_t OggStreams::get_ended_at() const
{
	return _walk->ended_at;
}

int64_t OggStreams::get_ended_tail() const
{
	return _walk->ended_tail;
}

int64_t OggStreams::get_stopped_at() const
{
	return _walk->stopped_at;
}

int64_t OggStreams::get_restarts() const
{
	return _walk->restarts;
}

const OggStreams::Other& OggStreams::get_other() const
{
	return _walk->other;
}

}  // namespace render
