// Ogg streams taken apart and laid out anew (see OggBuild.h).
#include "support/OggBuild.h"

#include <opus.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace oggbuild {

namespace {

// Reads n bytes, lowest first: the loop starts at the last byte, so 34 12 (hex) gives 0x1234.
uint64_t le(const uint8_t* b, int n)
{
	uint64_t v = 0;
	for (int i = n - 1; i >= 0; --i) {
		v = v << 8 | b[i];
	}
	return v;
}

// Appends the low n bytes of x, lowest first. A granule position of -1, cast to unsigned, becomes
// eight bytes of 0xFF.
void put_le(std::vector<uint8_t>& v, uint64_t x, int n)
{
	for (int i = 0; i < n; ++i) {
		v.push_back(uint8_t(x >> (8 * i)));
	}
}

// Rounds the header's input rate up to one Opus decodes at: 44100 gives 48000, 16000 stays as it
// is, and 0 gives 8000.
int opus_rate_of(int32_t input_rate)
{
	return (input_rate > 24000) ? 48000 : (input_rate > 16000) ? 24000
	                                  : (input_rate > 12000)   ? 16000
	                                  : (input_rate > 8000)    ? 12000
	                                                           : 8000;
}

// A stream's packets as they come, each with the granule position of the page it ends on (-1 but
// for a page's last) and whether that page is the stream's last.
struct Taken {
	Stream s;
	std::vector<std::vector<uint8_t>> packets;
	std::vector<int64_t> granules;
	std::vector<bool> eos;
	// The bytes of a packet whose end has not come yet, kept from one page to the next. What is
	// still here when the file ends never becomes a packet.
	std::vector<uint8_t> partial;
};

// The block sizes of a Vorbis stream's audio packets, from its headers.
void vorbis_blocks(Stream& s)
{
	vorbis_info vi;
	vorbis_comment vc;
	vorbis_info_init(&vi);
	vorbis_comment_init(&vc);
	// libvorbis takes the three headers in order, the first marked as the stream's beginning. Once
	// one is refused, every block below is set to -1, which added() and granules_of() pass over.
	bool ok_flag = s.headers.size() == 3;
	for (size_t i = 0; ok_flag && i < 3; ++i) {
		ogg_packet op{};
		op.packet = s.headers[i].data();
		op.bytes = long(s.headers[i].size());
		op.b_o_s = (i == 0) ? 1 : 0;
		op.packetno = ogg_int64_t(i);
		ok_flag = vorbis_synthesis_headerin(&vi, &vc, &op) == 0;
	}
	s.channels = vi.channels;
	s.rate = int(vi.rate);
	s.blocks.clear();
	for (std::vector<uint8_t>& a : s.audio) {
		ogg_packet op{};
		op.packet = a.data();
		op.bytes = long(a.size());
		s.blocks.push_back(ok_flag ? vorbis_packet_blocksize(&vi, &op) : -1);
	}
	vorbis_comment_clear(&vc);
	vorbis_info_clear(&vi);
}

// Counted at 48000 whatever the stream's own rate, as Opus granule positions are. libopus reports
// errors as negative numbers, so an unreadable packet counts as 0.
int64_t opus_samples_of(const std::vector<uint8_t>& a)
{
	return a.empty() ? 0 : std::max(0, opus_packet_get_nb_samples(a.data(), opus_int32(a.size()), 48000));
}

// What the packets up to `last` add to the granule position, as the decoder counts them from the
// first.
int64_t added(const Stream& s, size_t last)
{
	int64_t sum = 0;
	long prev = -1;
	for (size_t i = 0; i <= last && i < s.blocks.size(); ++i) {
		if (s.codec == Codec::OPUS) {
			sum += s.blocks[i];
		} else if (s.blocks[i] >= 0) {
			// A Vorbis packet gives a quarter of the block before it and a quarter of its own, the
			// first one nothing: blocks of 256, 2048 and 2048 add 0, 576 and 1024.
			sum += (prev >= 0) ? (prev + s.blocks[i]) / 4 : 0;
			prev = long(s.blocks[i]);
		}
	}
	return sum;
}

// Splits the packets into headers and audio, then fills blocks, and last finds start and end. The
// blocks must be there first, because start is counted back from a page's granule position with
// added().
void finish_taken(Taken& t)
{
	Stream& s = t.s;
	const size_t nbr_headers = (s.codec == Codec::VORBIS) ? 3 : (s.codec == Codec::OPUS) ? 2
	                                                                                     : 1;
	for (size_t i = 0; i < t.packets.size(); ++i) {
		(i < nbr_headers ? s.headers : s.audio).push_back(t.packets[i]);
	}
	if (s.codec == Codec::VORBIS) {
		vorbis_blocks(s);
	} else {
		for (const std::vector<uint8_t>& a : s.audio) {
			s.blocks.push_back(s.codec == Codec::OPUS ? opus_samples_of(a) : 0);
		}
	}
	if (s.audio.empty()) {
		return;
	}
	// Where the first audio page ends, less what its packets add; 0 for a stream of one page.
	size_t first = nbr_headers;
	while (first < t.granules.size() && t.granules[first] == -1) {
		++first;
	}
	first = std::min(first, t.granules.size() - 1);
	// A granule position no stream reaches (below -1, or near the end of 64 bits) would overflow
	// what is counted from it: such a stream is laid out from 0, to the end its packets give.
	const auto plausible = [](int64_t g) { return g >= -1 && g < (int64_t(1) << 62); };
	if (!plausible(t.granules[first]) || !plausible(t.granules.back())) {
		s.start = 0;
		s.end = added(s, s.blocks.size());
		return;
	}
	const int64_t start = t.granules[first] - added(s, first - nbr_headers);
	// Five Opus packets of 960 on a single last page that ends at 4500 would give 4500 - 4800 =
	// -300: the end was trimmed, so start is 0. On a page that is not the last, a negative start
	// is kept.
	s.start = (start < 0 && t.eos[first]) ? 0 : start;
	s.end = t.granules.back();
}

}  // namespace

// Counts as added() does, but notes the position after each audio packet, so the result has one
// entry per packet.
std::vector<int64_t> granules_of(const Stream& s)
{
	std::vector<int64_t> g;
	int64_t at = s.start;
	long prev = -1;
	for (size_t i = 0; i < s.audio.size(); ++i) {
		if (s.codec == Codec::OPUS) {
			at += s.blocks[i];
		} else if (s.codec == Codec::VORBIS && s.blocks[i] >= 0) {
			at += (prev >= 0) ? (prev + s.blocks[i]) / 4 : 0;
			prev = long(s.blocks[i]);
		}
		g.push_back(at);
	}
	if (!g.empty()) {
		// The last packet takes the stream's own end, which may lie before what the packets add up
		// to; this carries the trim into the pages.
		g.back() = s.end;
	}
	return g;
}

int64_t untrimmed_end(const Stream& s)
{
	return s.audio.empty() ? s.start : s.start + added(s, s.audio.size() - 1);
}

// Walks the file page by page and stops at the first place that holds no whole page, keeping what
// came before. Checksums and sequence numbers are not looked at. Pages of several streams may be
// mixed; the result is in the order the streams began.
std::vector<Stream> take_apart(const std::vector<uint8_t>& file)
{
	std::vector<Taken> taken;
	std::map<uint32_t, size_t> live;  // a serial number's stream, while it has not ended
	for (size_t pos = 0; pos + 27 <= file.size();) {
		const uint8_t* h = &file[pos];
		// The fixed part of a page header is 27 bytes, the last of them the number of segments;
		// one size byte for each segment follows.
		const size_t nbr = h[26];
		if (std::memcmp(h, "OggS", 4) != 0 || pos + 27 + nbr > file.size()) {
			break;
		}
		size_t body = 0;
		for (size_t i = 0; i < nbr; ++i) {
			body += h[27 + i];
		}
		if (pos + 27 + nbr + body > file.size()) {
			break;
		}
		const uint32_t serial = uint32_t(le(h + 14, 4));
		// Bit 2 marks a first page, which opens a new stream even when its serial number is in
		// use. A number not seen yet, or whose stream has ended, opens one too, so chained streams
		// may share a number.
		if ((h[5] & 2) != 0 || live.count(serial) == 0) {
			live[serial] = taken.size();
			taken.emplace_back();
			taken.back().s.serial = serial;
		}
		// A later page may make taken grow and move its elements, so the reference is good for
		// this page alone, and live holds indices.
		Taken& t = taken[live[serial]];
		const uint8_t* b = h + 27 + nbr;
		for (size_t i = 0; i < nbr; ++i) {
			t.partial.insert(t.partial.end(), b, b + h[27 + i]);
			b += h[27 + i];
			// A segment of 255 bytes means that the packet goes on: one of 510 bytes has the sizes
			// 255, 255, 0.
			if (h[27 + i] < 255) {
				t.packets.push_back(t.partial);
				t.granules.push_back(-1);
				t.eos.push_back(false);
				t.partial.clear();
			}
		}
		if (!t.granules.empty()) {
			t.granules.back() = int64_t(le(h + 6, 8));
			t.eos.back() = (h[5] & 4) != 0;
		}
		if ((h[5] & 4) != 0) {
			live.erase(serial);
		}
		pos += 27 + nbr + body;
	}
	std::vector<Stream> v;
	for (Taken& t : taken) {
		// The first packet names the codec. The size tests guard the reads below, which go up to
		// byte 15 of an Opus header.
		const std::vector<uint8_t>* id = t.packets.empty() ? nullptr : &t.packets[0];
		if (id != nullptr && id->size() >= 7 && std::memcmp(id->data(), "\x01vorbis", 7) == 0) {
			t.s.codec = Codec::VORBIS;
		} else if (id != nullptr && id->size() >= 19 && std::memcmp(id->data(), "OpusHead", 8) == 0) {
			t.s.codec = Codec::OPUS;
			t.s.channels = (*id)[9];
			t.s.preskip = int64_t(le(&(*id)[10], 2));
			t.s.rate = opus_rate_of(int32_t(uint32_t(le(&(*id)[12], 4))));
		}
		finish_taken(t);
		v.push_back(std::move(t.s));
	}
	return v;
}

// Pads a picture tag with letters until the packet has the size asked for. The fixed parts come to
// 56 bytes for either codec, so 1000 gives 944 letters, and a size below 56 still gives 56 bytes.
std::vector<uint8_t> comment_packet(Codec codec, size_t size)
{
	const std::string vendor = "vortigan test";
	std::vector<uint8_t> p;
	if (codec == Codec::VORBIS) {
		p = {3, 'v', 'o', 'r', 'b', 'i', 's'};
	} else {
		p = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
	}
	put_le(p, vendor.size(), 4);
	p.insert(p.end(), vendor.begin(), vendor.end());
	const std::string tag = "METADATA_BLOCK_PICTURE=";
	const size_t fixed = p.size() + 8 + tag.size() + (codec == Codec::VORBIS ? 1 : 0);
	const size_t picture = (size > fixed) ? size - fixed : 0;
	put_le(p, 1, 4);
	put_le(p, tag.size() + picture, 4);
	p.insert(p.end(), tag.begin(), tag.end());
	for (size_t i = 0; i < picture; ++i) {
		p.push_back(uint8_t('A' + i % 26));
	}
	if (codec == Codec::VORBIS) {
		// The framing bit that ends a Vorbis comment header; libvorbis refuses the header without
		// it.
		p.push_back(1);
	}
	return p;
}

void drop_first(Stream& s, size_t first)
{
	first = std::min(first, s.audio.size());
	if (first == 0) {
		return;
	}
	// Taken before the erasing, while the dropped packets still count. The kept ones hold their
	// positions: Vorbis at 0, 576, 1600 without its first packet starts at 576 and goes on to
	// 1600.
	const std::vector<int64_t> g = granules_of(s);
	// Vorbis: the granule position at the end of the first packet kept, which adds nothing; Opus:
	// at the end of the last packet left out.
	s.start = (s.codec == Codec::VORBIS && first < g.size()) ? g[first] : g[first - 1];
	s.audio.erase(s.audio.begin(), s.audio.begin() + std::ptrdiff_t(first));
	s.blocks.erase(s.blocks.begin(), s.blocks.begin() + std::ptrdiff_t(first));
}

// The new end lies trim samples before what the kept packets add up to. With none kept, trim is
// not used and the end is the start.
void keep_first(Stream& s, size_t count, int64_t trim)
{
	count = std::min(count, s.audio.size());
	s.end = (count == 0) ? s.start : s.start + added(s, count - 1) - trim;
	s.audio.resize(count);
	s.blocks.resize(count);
}

// Appends whole copies of the original packets until they add up to at least samples: two Opus
// packets of 960, asked for 3000, become four with 3840. A single packet is not repeated. The old
// trim is measured first and taken off the new end.
void repeat_to(Stream& s, int64_t samples)
{
	const int64_t trim = untrimmed_end(s) - s.end;
	const size_t n = s.audio.size();
	while (n > 1 && added(s, s.audio.size() - 1) < samples) {
		for (size_t i = 0; i < n; ++i) {
			s.audio.push_back(s.audio[i]);
			s.blocks.push_back(s.blocks[i]);
		}
	}
	s.end = s.start + added(s, s.audio.size() - 1) - trim;
}

void shift(Stream& s, int64_t by)
{
	s.start += by;
	s.end += by;
}

// put() cuts a packet into segments and close() finishes a page, numbers it and begins the next.
// Headers go first, then the audio at the positions granules_of() gives.
std::vector<Page> lay_out(const Stream& s, const Layout& l)
{
	std::vector<Page> pages;
	uint32_t seq = l.first_seq;
	const int most = std::max(1, std::min(255, l.most_segments));
	const double rate = granule_rate(s);
	Page page;
	int64_t on_page = 0;  // the samples of the packets ended on the page
	const auto close = [&](bool goes_on_flag) {
		page.serial = s.serial;
		page.seq = seq++;
		page.flags |= pages.empty() ? 2 : 0;
		// A page with a negative granule position has no time of its own and takes that of the
		// page before, so interleave() can still place it.
		page.time = (page.granule >= 0) ? double(page.granule) / rate : (pages.empty() ? 0.0 : pages.back().time);
		pages.push_back(page);
		page = Page();
		page.flags = goes_on_flag ? 1 : 0;
		on_page = 0;
	};
	const auto put = [&](const std::vector<uint8_t>& packet, int64_t granule, int64_t samples, bool header_flag) {
		size_t left = packet.size();
		size_t off = 0;
		for (;;) {
			// A length that divides by 255 needs a closing segment of 0, so the loop then runs
			// once more with nothing left; an empty packet is that 0 alone.
			const size_t v = std::min<size_t>(left, 255);
			page.lacing.push_back(uint8_t(v));
			page.body.insert(page.body.end(), packet.begin() + std::ptrdiff_t(off), packet.begin() + std::ptrdiff_t(off + v));
			off += v;
			left -= v;
			const bool ended_flag = v < 255;
			if (ended_flag) {
				// The last packet to end on the page sets its position; one that goes on to the
				// next page leaves it alone.
				page.granule = granule;
				on_page += samples;
			}
			// Headers fill pages up to 255 segments whatever the layout says. The sample limit
			// applies to audio, and just where a packet ends, so it never cuts one.
			if (int(page.lacing.size()) >= (header_flag ? 255 : most) || (ended_flag && !header_flag && l.page_samples > 0 && on_page >= l.page_samples)) {
				close(!ended_flag);
			}
			if (ended_flag) {
				return;
			}
		}
	};
	for (size_t i = 0; i < s.headers.size(); ++i) {
		put(s.headers[i], 0, 0, true);
		// The first header gets a page to itself, and the audio begins on a fresh one. put() may
		// have closed a full page already, hence the test for an empty one.
		if ((i == 0 || i + 1 == s.headers.size()) && !page.lacing.empty()) {
			close(false);
		}
	}
	// Leaves a gap in the sequence numbers between the headers and the audio.
	seq += l.jump;
	const std::vector<int64_t> g = granules_of(s);
	int64_t prev = s.start;
	for (size_t i = 0; i < s.audio.size(); ++i) {
		put(s.audio[i], g[i], g[i] - prev, false);
		prev = g[i];
	}
	// Closes the page still open, or, for a stream without audio when the layout asks for it, adds
	// a page with no segments at position 0.
	if (!page.lacing.empty() || (s.audio.empty() && l.empty_end_flag)) {
		page.granule = page.lacing.empty() ? 0 : page.granule;
		close(false);
	}
	if (!pages.empty()) {
		pages.back().flags |= 4;
	}
	return pages;
}

// Lays an Opus stream out again when it starts late or has a jump but fewer than two pages with a
// position above 0: first with a page for each packet that adds samples, then, if that is not
// enough, without the jump. Other codecs keep the first layout.
std::vector<Page> lay_out_readable(const Stream& s, Layout l)
{
	const auto audio_pages = [](const std::vector<Page>& pages) { return std::count_if(pages.begin(), pages.end(), [](const Page& g) { return g.granule > 0; }); };
	const auto first_ends_none = [&s](const std::vector<Page>& pages) {
		const auto first = std::find_if(pages.begin() + std::ptrdiff_t(std::min(pages.size(), s.headers.size())), pages.end(), [](const Page& g) { return g.granule != 0; });
		return first != pages.end() && first->granule == -1;
	};
	std::vector<Page> pages = lay_out(s, l);
	if (s.codec != Codec::OPUS) {
		return pages;
	}
	if ((s.start > 0 || l.jump > 0) && audio_pages(pages) < 2) {
		l.page_samples = 1;
		pages = lay_out(s, l);
	}
	if (l.jump > 0 && (audio_pages(pages) < 2 || first_ends_none(pages))) {
		l.jump = 0;
		pages = lay_out(s, l);
	}
	return pages;
}

// lay_out_readable() wants two audio pages for an Opus stream that starts late, which takes at
// least two packets.
bool may_start_later(const Stream& s)
{
	return (s.codec == Codec::OPUS) ? s.audio.size() > 1 : !s.audio.empty();
}

// Decodes every audio packet in order with the codec's own library; the first failure ends the
// loop and gives false.
bool packets_whole(const Stream& s)
{
	if (s.codec == Codec::OPUS) {
		int err = 0;
		// Byte 18 is the channel mapping family; the plain decoder made here handles family 0,
		// which is mono or stereo.
		const bool family_flag = s.headers.size() == 2 && s.headers[0].size() >= 19 && s.headers[0][18] == 0;
		OpusDecoder* const od = (family_flag && s.channels >= 1 && s.channels <= 2) ? opus_decoder_create(48000, s.channels, &err) : nullptr;
		bool whole_flag = od != nullptr;
		// 5760 samples are 120 ms at 48000, the longest an Opus packet can be, for two channels.
		std::vector<float> pcm(5760 * 2);
		for (size_t i = 0; whole_flag && i < s.audio.size(); ++i) {
			const std::vector<uint8_t>& a = s.audio[i];
			whole_flag = !a.empty() && opus_decode_float(od, a.data(), opus_int32(a.size()), pcm.data(), 5760, 0) == opus_samples_of(a) && opus_samples_of(a) > 0;
		}
		if (od != nullptr) {
			opus_decoder_destroy(od);
		}
		return whole_flag;
	}
	if (s.codec != Codec::VORBIS || s.headers.size() != 3) {
		return false;
	}
	vorbis_info vi;
	vorbis_comment vc;
	vorbis_info_init(&vi);
	vorbis_comment_init(&vc);
	bool whole_flag = true;
	for (size_t i = 0; whole_flag && i < 3; ++i) {
		// A copy, because ogg_packet wants a pointer to bytes that are not const.
		std::vector<uint8_t> h = s.headers[i];
		ogg_packet op{};
		op.packet = h.data();
		op.bytes = long(h.size());
		op.b_o_s = (i == 0) ? 1 : 0;
		op.packetno = ogg_int64_t(i);
		whole_flag = vorbis_synthesis_headerin(&vi, &vc, &op) == 0;
	}
	vorbis_dsp_state vd;
	vorbis_block vb;
	const bool started_flag = whole_flag && vorbis_synthesis_init(&vd, &vi) == 0;
	whole_flag = started_flag && vorbis_block_init(&vd, &vb) == 0;
	for (size_t i = 0; whole_flag && i < s.audio.size(); ++i) {
		std::vector<uint8_t> a = s.audio[i];
		ogg_packet op{};
		op.packet = a.data();
		op.bytes = long(a.size());
		op.packetno = ogg_int64_t(3 + i);
		whole_flag = s.blocks[i] > 0 && vorbis_synthesis(&vb, &op) == 0 && vorbis_synthesis_blockin(&vd, &vb) == 0;
		float** p = nullptr;
		// The samples must be marked as read after each packet, or libvorbis refuses the next
		// block.
		vorbis_synthesis_read(&vd, vorbis_synthesis_pcmout(&vd, &p));
	}
	if (started_flag) {
		vorbis_block_clear(&vb);
		vorbis_dsp_clear(&vd);
	}
	vorbis_comment_clear(&vc);
	vorbis_info_clear(&vi);
	return whole_flag;
}

// Opus counts in 48000ths whatever s.rate says. The lower bound of 1 keeps lay_out() from dividing
// by 0 when the headers gave no rate.
double granule_rate(const Stream& s)
{
	return (s.codec == Codec::OPUS) ? 48000.0 : double(std::max(1, s.rate));
}

// Reads pages as they stand, without joining packets or checking checksums. The one rate serves
// for all pages, whichever stream they belong to.
std::vector<Page> read_pages(const std::vector<uint8_t>& file, double rate)
{
	std::vector<Page> v;
	for (size_t pos = 0; pos + 27 <= file.size();) {
		const uint8_t* h = &file[pos];
		const size_t nbr = h[26];
		size_t body = 0;
		// The size table may run past the end of the file, so the sum stops there; the test below
		// then refuses the page.
		for (size_t i = 0; i < nbr && pos + 27 + i < file.size(); ++i) {
			body += h[27 + i];
		}
		if (std::memcmp(h, "OggS", 4) != 0 || pos + 27 + nbr + body > file.size()) {
			break;
		}
		Page p;
		p.flags = h[5];
		p.granule = int64_t(le(h + 6, 8));
		p.serial = uint32_t(le(h + 14, 4));
		p.seq = uint32_t(le(h + 18, 4));
		p.lacing.assign(h + 27, h + 27 + nbr);
		p.body.assign(h + 27 + nbr, h + 27 + nbr + body);
		p.time = (p.granule >= 0) ? double(p.granule) / rate : (v.empty() ? 0.0 : v.back().time);
		v.push_back(std::move(p));
		pos += 27 + nbr + body;
	}
	return v;
}

// Merges the streams by page time while keeping the order within each one, as only the next page
// of each stream is compared.
std::vector<Page> interleave(const std::vector<std::vector<Page>>& streams)
{
	std::vector<Page> v;
	std::vector<size_t> next(streams.size(), 0);
	// The first pages, then the other headers (granule position 0), each stream's in turn.
	for (size_t i = 0; i < streams.size(); ++i) {
		if (!streams[i].empty()) {
			v.push_back(streams[i][0]);
			next[i] = 1;
		}
	}
	for (size_t i = 0; i < streams.size(); ++i) {
		// A last page is left for the merge by time even at position 0.
		while (next[i] < streams[i].size() && streams[i][next[i]].granule == 0 && (streams[i][next[i]].flags & 4) == 0) {
			v.push_back(streams[i][next[i]++]);
		}
	}
	for (;;) {
		size_t pick = streams.size();
		for (size_t i = 0; i < streams.size(); ++i) {
			// The strict comparison gives equal times to the stream listed first.
			if (next[i] < streams[i].size() && (pick == streams.size() || streams[i][next[i]].time < streams[pick][next[pick]].time)) {
				pick = i;
			}
		}
		if (pick == streams.size()) {
			return v;
		}
		v.push_back(streams[pick][next[pick]++]);
	}
}

std::vector<uint8_t> bytes_of(const std::vector<Page>& pages)
{
	// The table for Ogg's checksum, highest bit first, is built on the first call; entry 1 is not
	// 0 once it is filled.
	static uint32_t table[256];
	if (table[1] == 0) {
		for (uint32_t i = 0; i < 256; ++i) {
			uint32_t r = i << 24;
			for (int k = 0; k < 8; ++k) {
				r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
			}
			table[i] = r;
		}
	}
	std::vector<uint8_t> out;
	for (const Page& p : pages) {
		const size_t at = out.size();
		const uint8_t head[6] = {'O', 'g', 'g', 'S', 0, p.flags};
		out.insert(out.end(), head, head + 6);
		put_le(out, uint64_t(p.granule), 8);
		put_le(out, p.serial, 4);
		put_le(out, p.seq, 4);
		// The checksum is counted with its own field at 0 and then written over it, at byte 22 of
		// the page.
		put_le(out, 0, 4);
		out.push_back(uint8_t(p.lacing.size()));
		out.insert(out.end(), p.lacing.begin(), p.lacing.end());
		out.insert(out.end(), p.body.begin(), p.body.end());
		uint32_t crc = 0;
		for (size_t i = at; i < out.size(); ++i) {
			crc = (crc << 8) ^ table[((crc >> 24) ^ out[i]) & 0xFF];
		}
		for (int i = 0; i < 4; ++i) {
			out[at + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
		}
	}
	return out;
}

// The limit counts single values, not frames, and is tested before each read of 4096 frames, so
// the result can pass it: stereo with a limit of 10000 reads 8192, then 16384.
Decoded sndfile_decode(const std::string& path, size_t most)
{
	Decoded d;
	SF_INFO info{};
	SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
	if (f == nullptr) {
		// With no file open, sf_strerror(nullptr) tells why the last opening failed.
		d.refused = sf_strerror(nullptr);
		return d;
	}
	d.channels = info.channels;
	d.rate = info.samplerate;
	d.announced = info.frames;
	std::vector<float> buf(4096 * size_t(info.channels));
	for (sf_count_t n = 0; d.samples.size() < most && (n = sf_readf_float(f, buf.data(), 4096)) > 0;) {
		d.samples.insert(d.samples.end(), buf.begin(), buf.begin() + std::ptrdiff_t(n * info.channels));
	}
	sf_close(f);
	return d;
}

}  // namespace oggbuild
