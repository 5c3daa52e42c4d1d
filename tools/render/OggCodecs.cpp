// Each Ogg stream's codec (see OggWalk.h): its headers read, the samples of its packets counted as
// libsndfile hands them out, and its packets decoded by libvorbis or libopus into those samples.
#include "tools/render/OggWalk.h"

#include "tools/render/FileBytes.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// A Vorbis comment header of no comment, given to libvorbis in place of the stream's own, which
// it must be given in its turn but which is not kept (see COMMENT_KEPT).
const unsigned char NO_COMMENT[] = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};

int64_t codec_floor_div(int64_t a, int64_t b)
{
	return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

// libsndfile's rate for an Opus stream: the decoder's rate nearest above the rate its header says
// the encoder was given, read as a signed number (8 kHz where it says none, or one below 0).
int32_t opus_rate(int32_t input_rate)
{
	return (input_rate > 24000) ? 48000 : (input_rate > 16000) ? 24000
	                                  : (input_rate > 12000)   ? 16000
	                                  : (input_rate > 8000)    ? 12000
	                                                           : 8000;
}

int64_t opus_samples(const ogg_walk::Packet& k, int32_t at_rate)
{
	return k.data.empty() ? 0 : std::max(0, opus_packet_get_nb_samples(k.data.data(), int32_t(k.data.size()), at_rate));
}

ogg_packet packet_of(ogg_walk::Packet& k)
{
	ogg_packet op{};
	op.packet = k.data.data();
	op.bytes = long(k.data.size());
	return op;
}

}  // namespace

namespace ogg_walk {

int64_t VorbisCount::take(long block, int64_t gp, bool eos_flag)
{
	int64_t n = (prev < 0) ? 0 : (prev + block) / 4;
	if (sample_count < 0) {
		sample_count = 0;
	} else {
		sample_count += prev / 4 + block / 4;
	}
	if (!granule_flag) {
		if (gp != -1) {
			granule_flag = true;
			granule = gp;
			if (eos_flag && gp >= 0 && sample_count > gp) {
				// A first page that is also the last: its end is trimmed.
				n -= std::min(n, sample_count - gp);
			}
		}
	} else {
		granule += prev / 4 + block / 4;
		if (gp != -1 && granule != gp) {
			if (granule > gp && eos_flag) {
				n -= std::min(n, granule - gp);
			}
			granule = gp;
		}
	}
	prev = block;
	return n;
}

Stream::~Stream()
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

void read_id_header(Stream& s, const Packet& k)
{
	const uint8_t* b = k.data.data();
	const size_t len = k.data.size();
	s.usable_flag = false;
	if (len >= 7 && std::memcmp(b, "\x01vorbis", 7) == 0) {
		s.codec = Codec::VORBIS;
		vorbis_info_init(&s.vi);
		vorbis_comment_init(&s.vc);
		s.info_flag = true;
		ogg_packet op{};
		op.packet = const_cast<unsigned char*>(b);
		op.bytes = long(len);
		op.b_o_s = 1;
		s.usable_flag = vorbis_synthesis_headerin(&s.vi, &s.vc, &op) == 0;
		s.channels = s.vi.channels;
		s.rate = int32_t(s.vi.rate);
		s.headers = 2;
	} else if (len >= 19 && std::memcmp(b, "OpusHead", 8) == 0 && (b[8] >> 4) == 0 && b[9] > 0) {
		s.codec = Codec::OPUS;
		s.channels = b[9];
		s.preskip = int64_t(word_at(&b[10], 2, false));
		s.rate = opus_rate(int32_t(uint32_t(word_at(&b[12], 4, false))));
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
	}
	s.packetno = 1;
}

bool start_decoder(Stream& s)
{
	if (s.codec != Codec::OPUS) {
		return true;
	}
	int err = 0;
	s.od = opus_multistream_decoder_create(s.rate, s.channels, s.streams, s.coupled, s.mapping, &err);
	if (s.od == nullptr || err != OPUS_OK) {
		return false;
	}
	if (s.gain != 0) {
		opus_multistream_decoder_ctl(s.od, OPUS_SET_GAIN(s.gain));
	}
	return true;
}

bool read_later_header(Stream& s, Packet& k)
{
	const int64_t packetno = s.packetno++;
	const bool comment_flag = packetno == 1;
	--s.headers;
	if (s.codec != Codec::VORBIS) {
		return k.data.size() >= 8 && std::memcmp(k.data.data(), "OpusTags", 8) == 0;
	}
	ogg_packet op = packet_of(k);
	if (comment_flag && k.data.size() >= 7 && std::memcmp(k.data.data(), "\x03vorbis", 7) == 0) {
		op.packet = const_cast<unsigned char*>(NO_COMMENT);
		op.bytes = long(sizeof(NO_COMMENT));
	}
	op.packetno = packetno;
	if (vorbis_synthesis_headerin(&s.vi, &s.vc, &op) != 0) {
		return false;
	}
	if (s.headers == 0) {
		if (vorbis_synthesis_init(&s.vd, &s.vi) != 0) {
			return false;
		}
		vorbis_block_init(&s.vd, &s.vb);
		s.dsp_flag = true;
	}
	return true;
}

int64_t first_page_duration(Stream& s, std::vector<Packet>& packets)
{
	int64_t duration = 0;
	if (s.codec == Codec::VORBIS) {
		long last = -1;
		for (Packet& k : packets) {
			ogg_packet op = packet_of(k);
			const long block = vorbis_packet_blocksize(&s.vi, &op);
			if (block >= 0) {
				duration += (last >= 0) ? (last + block) >> 2 : 0;
				last = block;
			}
		}
		return duration;
	}
	for (const Packet& k : packets) {
		duration += opus_samples(k, 48000);
	}
	return duration;
}

void count_packets(Stream& s, std::vector<Packet>& packets, int64_t page_granule, bool eos_page_flag)
{
	if (s.codec == Codec::VORBIS) {
		for (Packet& k : packets) {
			ogg_packet op = packet_of(k);
			const long block = vorbis_packet_blocksize(&s.vi, &op);
			k.count = (block > 0) ? s.vcount.take(block, k.granule, k.eos_flag) : 0;
			k.taken_flag = block > 0;
		}
		return;
	}
	// As libsndfile counts an Opus stream's samples: from the granule position of the page before
	// (after damage, of this page less its packets' samples) on, the pre-skip left out, and the
	// last page's packets cut at its granule position.
	if (page_granule >= 0) {
		if (s.anchored_flag) {
			s.pkt_pos = s.pg_pos;
		} else {
			int64_t total = 0;
			for (const Packet& k : packets) {
				total += opus_samples(k, 48000);
			}
			s.pkt_pos = page_granule - total;
		}
		s.pg_pos = page_granule;
	}
	for (Packet& k : packets) {
		const int64_t nsamp = opus_samples(k, s.rate);
		k.taken_flag = !k.data.empty() && opus_packet_get_nb_samples(k.data.data(), int32_t(k.data.size()), s.rate) > 0;
		const int64_t pkt_end = s.pkt_pos + nsamp * s.factor;
		int64_t len = nsamp;
		if (pkt_end > s.pg_pos && eos_page_flag) {
			len = std::min(nsamp, std::max<int64_t>(0, codec_floor_div(s.pg_pos - s.pkt_pos, s.factor)));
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

void restart_decoder(Stream& s)
{
	// An Opus decoder is fed on from where it was: what it keeps of the packets before the damage
	// is nearer to what the lost ones would have left than a decoder started anew (the first 20 ms
	// past a loss some 10 dB nearer the undamaged file's), and it fades within some 0.6 s, after
	// which its samples are the undamaged file's again.
	if (s.dsp_flag) {
		vorbis_synthesis_restart(&s.vd);
	}
}

}  // namespace ogg_walk

using ogg_walk::Packet;
using ogg_walk::Stream;

void OggStreams::Walk::decode(Packet& k)
{
	pcm_at = k.start;
	pcm_next = 0;
	pcm_len = k.keep_flag ? k.count : 0;
	if (dry_flag) {
		return;
	}
	pcm.assign(size_t(pcm_len) * size_t(channels), 0.0f);
	if (!k.taken_flag) {
		tell_left_out(int64_t(k.data.size()));
	}
	const int64_t given = (cur->codec == ogg_walk::Codec::VORBIS) ? decode_vorbis(*cur, k) : decode_opus(*cur, k);
	if (given < pcm_len) {
		// A packet its decoder does not take (of a page whose checksum holds): its frames are silent.
		tell_silent(k.start + given, k.start + pcm_len);
	}
}

void OggStreams::Walk::tell_left_out(int64_t bytes)
{
	// Told with another packet left out just before it.
	if (!places.empty() && places.back().at == out && places.back().silent == 0) {
		places.back().left_bytes += bytes;
	} else {
		places.push_back({out, 0, bytes});
	}
}

void OggStreams::Walk::tell_silent(int64_t from, int64_t to)
{
	// Told with a damaged place just before it.
	from = std::max(from, out);
	to = std::min(to, limit);
	if (to <= from) {
		return;
	}
	if (!places.empty() && places.back().at + places.back().silent == from) {
		places.back().silent += to - from;
	} else {
		places.push_back({from, to - from, 0});
	}
}

int64_t OggStreams::Walk::decode_vorbis(Stream& s, Packet& k)
{
	// libvorbis is given no granule position: the samples are trimmed here, as counted (see
	// VorbisCount).
	const size_t nbr_chn = size_t(channels);
	ogg_packet op = packet_of(k);
	op.granulepos = -1;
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
	return take;
}

int64_t OggStreams::Walk::decode_opus(Stream& s, Packet& k)
{
	if (k.data.empty()) {
		return pcm_len;  // none: its samples are none, or silence where it stands for a lost one
	}
	const size_t nbr_chn = size_t(channels);
	// 120 ms, an Opus packet's most.
	const int most_samples = s.rate * 3 / 25;
	opus_buf.resize(size_t(most_samples) * nbr_chn);
	float* const buf = opus_buf.data();
	const int n = opus_multistream_decode_float(s.od, k.data.data(), int32_t(k.data.size()), buf, most_samples, 0);
	const int64_t take = std::max<int64_t>(0, std::min<int64_t>(pcm_len, int64_t(n) - k.skip));
	std::copy(buf + size_t(k.skip) * nbr_chn, buf + size_t(k.skip + take) * nbr_chn, pcm.begin());
	return take;
}

}  // namespace render
