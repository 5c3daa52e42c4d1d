// Decoding an Ogg file's streams (see OggStreams.h). The file is walked page by page
// (OggPages.cpp): a page whose checksum holds is taken, anything else is bytes that are no page,
// passed over to the next page's capture pattern. The streams of a link of the chain begin
// together, each with its first page; the first is read, those beside it (video, or audio of their
// own) are not, and the next link begins with a first page after pages that are not. A stream's
// pages taken in order are decoded as libsndfile decodes them (OggCodecs.cpp), packet after packet,
// each giving the samples libsndfile would hand out for it (a Vorbis decoder's trimming by granule
// positions at a stream's start and end, Opus's pre-skip and end trimming), one after the other.
// Where pages of a stream are lost (their sequence numbers jump), its decoder starts anew (Vorbis)
// or is fed on (Opus, whose samples come back to the undamaged file's as what it kept of the
// packets before fades), and the first page after that which ends a packet places what follows by
// its granule position: the frames between are silent, where that is not more than the lost bytes
// could have held; else what follows comes at once and the bytes are said to be left out. A jump
// between a stream's headers and its first audio page with no bytes between them loses nothing: a
// recorder that joined a stream late numbers its pages on from where the stream was. Frames placed
// before those already handed out (pages written twice) are left out, so that each comes once. A
// stream of a chain whose headers were lost is kept silent for the time its granule positions give.
// The same walk, without decoding, gives the output's length when the file is opened.
#include "tools/render/OggStreams.h"

#include "tools/render/OggWalk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace render {

namespace {

// Within a second and a frame either way of where the pages say, the time lost at a damaged place
// is counted; and a second more for each 8 bytes lost there (far fewer than any codec's lowest
// rate needs), 32 for each page lost (a page holds some 30 s at the most), up to 64 pages.
constexpr int64_t ALLOWED_SECONDS = 4;
constexpr int64_t BYTES_A_SECOND = 8;
constexpr int64_t PAGE_SECONDS = 32;
constexpr int64_t MOST_PAGES = 64;

int64_t walk_floor_div(int64_t a, int64_t b)
{
	return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

}  // namespace

using ogg_walk::Codec;
using ogg_walk::Packet;
using ogg_walk::Stream;

int64_t OggStreams::Walk::read(float* dst, int64_t want)
{
	const size_t nbr_chn = size_t(channels);
	int64_t got = 0;
	const auto silence = [&](int64_t n) {
		if (dst != nullptr) {
			std::fill(dst + size_t(got) * nbr_chn, dst + size_t(got + n) * nbr_chn, 0.0f);
		}
		out += n;
		got += n;
	};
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
				silence(std::min(want - got, p - out));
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
			if (out < owed) {
				// A stream lost whole, after which no packet came.
				silence(std::min(want - got, owed - out));
				continue;
			}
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
		if (!ogg_walk::read_page(fd, size, pos, page, crc_budget, capture_flag)) {
			if (crc_budget < 0) {
				// Pages whose checksum fails, far more than a damaged file holds: read no further, as
				// at the bound on decoders started anew.
				stopped_at = out;
				restarts = std::max(restarts, most);
				done_flag = true;
				break;
			}
			const int64_t next = ogg_walk::find_capture(fd, size, pos + 1, scan);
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

bool OggStreams::Walk::take_page(int64_t at)
{
	const bool first_page_flag = (page.flags & 2) != 0;
	if (!cur) {
		// Pages before the first stream's first page are not read (libsndfile would not open the file).
		return first_page_flag && start_stream(at);
	}
	const bool own_flag = page.serial == cur->serial;
	if (first_page_flag && (own_flag ? cur->audio_flag || cur->eos_flag : !opening_flag)) {
		// The next link of a chained file (its stream of a serial number of its own, or the same).
		end_stream();
		return start_stream(at);
	}
	opening_flag = opening_flag && first_page_flag;
	const bool beside_page_flag = std::find(beside.begin(), beside.end(), page.serial) != beside.end();
	if (first_page_flag && !own_flag && !beside_page_flag) {
		// A stream that begins beside the one read: video, or audio of its own.
		beside.push_back(page.serial);
		beside_flag = true;
	}
	if (first_page_flag || beside_page_flag) {
		if (!own_flag) {
			last_good_end = at + page.len;
			capture_flag = false;
		}
		return false;  // a stream beside this one's page, or this one's first page again
	}
	if (own_flag) {
		return stream_page(at);
	}
	if (cur->eos_flag || !cur->usable_flag) {
		// A stream of the chain whose first page was lost.
		lose_page(cur->codec, cur->codec == Codec::OPUS ? cur->preskip : 0);
	}
	return false;
}

bool OggStreams::Walk::start_stream(int64_t at)
{
	cur.reset(new Stream);
	cur->serial = page.serial;
	cur->next_seq = page.seq;
	cur->base = std::max(out, owed);
	cur->last_end = at;
	limit = (!dry_flag && streams_begun < ends.size() && ends[streams_begun] >= 0) ? ends[streams_begun] : std::numeric_limits<int64_t>::max();
	++streams_begun;
	opening_flag = true;
	beside.clear();
	return stream_page(at);
}

void OggStreams::Walk::judge_stream()
{
	// The stream's identification header read: a stream of other channels or another rate, or of
	// neither codec, ends the output where it starts (the first, the reading here).
	Stream& s = *cur;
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
	} else if (!ogg_walk::start_decoder(s)) {
		// A decoder that does not start: the first stream is libsndfile's to read, a later one is
		// read as one whose headers were lost.
		failed_flag = first_stream_flag;
		done_flag = first_stream_flag;
		s.usable_flag = false;
	}
	first_stream_flag = false;
	count_lost(like_flag);
}

void OggStreams::Walk::end_stream()
{
	// Bytes that were no page before the next stream's first: what they held of this one (its end,
	// when it did not come) cannot be counted; those after a stream lost whole are told with it.
	if (lost.pages > 0) {
		lost.bytes += broken;
	} else if (broken > 0) {
		places.push_back({out, 0, broken});
	}
	broken = 0;
}

void OggStreams::Walk::lose_page(Codec codec, int64_t preskip)
{
	// A page of a stream whose headers were lost: its time is its last granule position's.
	if (lost.pages == 0) {
		const std::vector<uint8_t>& b = page.body;
		const bool head_flag = (page.flags & 1) == 0 && b.size() >= 8;
		lost.codec = (head_flag && std::memcmp(b.data(), "\x03vorbis", 7) == 0) ? Codec::VORBIS
		             : (head_flag && std::memcmp(b.data(), "OpusTags", 8) == 0) ? Codec::OPUS
		                                                                        : codec;
		lost.preskip = (lost.codec == Codec::OPUS) ? preskip : 0;
	}
	++lost.pages;
	lost.bytes += page.len;
	if (page.granule != -1) {
		lost.last_granule = page.granule;
	}
}

void OggStreams::Walk::count_lost(bool like_flag)
{
	if (lost.pages == 0) {
		return;
	}
	// As a stream that starts at granule position 0 and is of the output's rate (an Opus stream's
	// are of 48 kHz), where the bytes lost could hold that much; else they are left out.
	const int64_t frames = (lost.codec == Codec::OPUS) ? (lost.last_granule - lost.preskip) * rate / 48000 : lost.last_granule;
	const int64_t allowed = int64_t(rate) * (ALLOWED_SECONDS + lost.bytes / BYTES_A_SECOND + PAGE_SECONDS * std::min(lost.pages, MOST_PAGES));
	if (like_flag && frames > 0 && frames <= allowed) {
		places.push_back({out, frames, 0});
		owed = out + frames;
		cur->base = owed;
	} else {
		places.push_back({out, 0, lost.bytes});
	}
	lost = ogg_walk::LostStream();
}

bool OggStreams::Walk::stream_page(int64_t at)
{
	Stream& s = *cur;
	if (!s.usable_flag) {
		lose_page(s.codec, s.preskip);
		return false;
	}
	const bool in_order_flag = in_order(s);
	if (s.headers > 0 && !in_order_flag) {
		// A header lost: the stream's audio cannot be decoded, but its pages tell its time.
		s.usable_flag = false;
		lose_page(s.codec, s.preskip);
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
	make_packets(s);
	s.next_seq = page.seq + 1;
	s.last_end = at + page.len;
	last_good_end = s.last_end;
	capture_flag = false;
	broken = 0;
	const bool eos_page_flag = (page.flags & 4) != 0;
	s.eos_flag = s.eos_flag || eos_page_flag;
	if (!take_headers(s)) {
		return false;
	}
	if (first_audio_flag && in_order_flag) {
		// The stream's first audio page, in order: its samples start where the stream does.
		s.anchored_flag = true;
		s.pos = s.base;
		s.origin_flag = false;
	}
	s.audio_flag = true;
	if (packets.empty()) {
		return false;
	}
	if (!s.origin_flag) {
		start_audio(s);
	}
	ogg_walk::count_packets(s, packets, page.granule, eos_page_flag);
	if (s.anchored_flag) {
		for (Packet& k : packets) {
			k.start = s.pos;
			s.pos += k.count;
		}
	} else {
		anchor(s);
	}
	if (eos_page_flag && s.codec == Codec::OPUS && !s.restarted_flag && page.granule >= 0) {
		// libsndfile's length of an Opus stream, from its last granule position, less its pre-skip
		// (which, for a stream that starts past it, may end it before its last page starts); a
		// pre-skip past the stream's end sets none (every sample it decodes is handed out).
		const int64_t end = walk_floor_div(page.granule - s.origin - s.preskip, s.factor);
		limit = (end < 0) ? std::numeric_limits<int64_t>::max() : s.base + end;
		if (dry_flag) {
			ends.resize(streams_begun, -1);
			ends.back() = limit;
			out = std::min(out, limit);
		}
	}
	return !dry_flag || s.anchored_flag;
}

bool OggStreams::Walk::in_order(const Stream& s) const
{
	// Pages numbered on from where the stream was when a recorder joined it late: between its
	// headers and its first audio page, with no bytes between them, nothing was lost.
	return page.seq == s.next_seq || (s.headers == 0 && !s.audio_flag && broken == 0);
}

void OggStreams::Walk::make_packets(Stream& s)
{
	// The packets that end on this page; one begun on a page lost is left out. Of the comment
	// header, only its start is kept.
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
		const size_t most_bytes = (s.packets_made == 1) ? ogg_walk::COMMENT_KEPT : ogg_walk::MOST_PACKET_BYTES;
		if (!drop_flag && s.partial.size() < most_bytes) {
			const size_t take = std::min(v, most_bytes - s.partial.size());
			s.partial.insert(s.partial.end(), page.body.begin() + std::ptrdiff_t(off), page.body.begin() + std::ptrdiff_t(off + take));
		}
		off += v;
		if (v < 255) {
			if (!drop_flag) {
				packets.emplace_back();
				packets.back().data.swap(s.partial);
				++s.packets_made;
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
}

bool OggStreams::Walk::take_headers(Stream& s)
{
	// Header packets first; what follows the headers on their page is no audio.
	size_t first = 0;
	while (s.headers > 0 && first < packets.size() && s.usable_flag && !done_flag) {
		Packet& k = packets[first++];
		if (s.packetno == 0) {
			ogg_walk::read_id_header(s, k);
			judge_stream();
		} else if (!ogg_walk::read_later_header(s, k)) {
			s.usable_flag = false;
		}
	}
	if (first > 0 || !s.usable_flag || done_flag) {
		packets.clear();
		return false;
	}
	return s.headers == 0;
}

void OggStreams::Walk::start_audio(Stream& s)
{
	// The stream's first audio page that ends a packet: where its granule positions start, as
	// libsndfile finds it (the page's granule position less the samples of its packets).
	s.origin_flag = true;
	const int64_t start = (page.granule != -1) ? page.granule - ogg_walk::first_page_duration(s, packets) : 0;
	if (s.codec == Codec::VORBIS) {
		// A short first page keeps what comes before its granule position (see VorbisCount); one that
		// is also the last is trimmed at its end.
		s.origin = ((page.flags & 4) != 0) ? std::max<int64_t>(0, start) : start;
		return;
	}
	// An Opus stream whose first audio page is also its last starts at 0: its granule position
	// falls short of its packets' samples by what its end is trimmed.
	s.origin = (start < 0 && (page.flags & 4) != 0) ? 0 : start;
	s.skip_out = std::max<int64_t>(0, s.preskip - s.origin) / s.factor;
	s.pkt_pos = s.origin;
	s.pg_pos = s.origin;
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
	if (!dry_flag) {
		ogg_walk::restart_decoder(s);
	}
}

int64_t OggStreams::Walk::place_of(const Stream& s, int64_t granule) const
{
	if (s.codec == Codec::VORBIS) {
		return s.base + granule - s.origin - s.shift;
	}
	return s.base + walk_floor_div(granule - s.origin, s.factor) - s.skip_out - s.shift;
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

void OggStreams::Walk::finish()
{
	// Bytes after the last page taken that hold none to read: the audio ended early, unless the
	// last stream ended whole and they are few and no page (a tag, padding).
	done_flag = true;
	const int64_t tail = size - last_good_end;
	if (cur && tail > 0 && (!cur->eos_flag || tail >= QUIET_TAIL_BYTES || capture_flag)) {
		ended_at = std::max(out, owed);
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
	_ends.clear();
	Walk dry(_fd, _size, _rate, _channels, _most_restarts, true, _ends);
	dry.read(nullptr, std::numeric_limits<int64_t>::max());
	_length = dry.out;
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
	_walk.reset(new Walk(_fd, _size, _rate, _channels, _most_restarts, false, _ends));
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

bool OggStreams::holds_beside() const
{
	return _walk->beside_flag;
}

}  // namespace render
