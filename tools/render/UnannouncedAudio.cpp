// Audio a header does not announce, or that libsndfile does not read whole (see
// UnannouncedAudio.h), found from a few fields of the header: where it starts and ends and how it
// is read, or why the file is refused. AudioReader.cpp reads it.
#include "tools/render/UnannouncedAudio.h"

#include "tools/render/FileBytes.h"
#include "tools/render/Formats.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// Walks the chunks of the file from pos to the first of that id: where it starts, or -1 when the
// walk ends first.
int64_t find_chunk(int fd, int64_t pos, const ChunkLayout& l, const char* id)
{
	const uint64_t head = uint64_t(l.id_len + l.size_len);
	uint8_t h[24];
	while (bytes_at(fd, pos, h, size_t(head))) {
		if (std::memcmp(h, id, 4) == 0) {
			return pos;
		}
		uint64_t size = word_at(h + l.id_len, l.size_len, l.big_flag);
		if (l.size_has_head_flag) {
			if (size < head) {
				return -1;  // no size to walk by
			}
			size -= head;
		}
		if (size > (uint64_t(1) << 62)) {
			return -1;
		}
		pos += int64_t(head + size + (l.pad - size % l.pad) % l.pad);
	}
	return -1;
}

// Whether the bytes from pos to the file's end are whole chunks of printable names (or fewer bytes
// than a chunk's head):
// what a header's sizes leave after its audio, in a file they describe.
bool ends_in_whole_chunks(int fd, int64_t pos, int64_t size, const ChunkLayout& l)
{
	const int64_t head = l.id_len + l.size_len;
	uint8_t h[24];
	while (size - pos >= head) {
		// A chunk's name is four printable characters; audio (silence among it) seldom is.
		if (!bytes_at(fd, pos, h, size_t(head)) || !std::all_of(h, h + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; })) {
			return false;
		}
		uint64_t body = word_at(h + l.id_len, l.size_len, l.big_flag);
		body += (l.pad - body % l.pad) % l.pad;
		if (body > uint64_t(size - pos - head)) {
			return false;
		}
		pos += head + int64_t(body);
	}
	return true;
}

// The format word libsndfile gives a CAF file of this description (the desc chunk's body), when its
// samples have a fixed size; else 0.
int32_t caf_format(const uint8_t* desc)
{
	const uint64_t flags = word_at(desc + 12, 4, true);
	const uint64_t packet = word_at(desc + 16, 4, true);
	const uint64_t nbr_chn = word_at(desc + 24, 4, true);
	const uint64_t bits = word_at(desc + 28, 4, true);
	const int32_t caf = SF_FORMAT_CAF | ((flags & 2) != 0 ? SF_ENDIAN_LITTLE : 0);
	if (std::memcmp(desc + 8, "lpcm", 4) == 0 && bits % 8 == 0 && packet == bits / 8 * nbr_chn) {
		if ((flags & 1) != 0) {
			if (bits == 32 || bits == 64) {
				return caf | (bits == 32 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE);
			}
			return 0;
		}
		switch (bits) {
		case 8: return caf | SF_FORMAT_PCM_S8;
		case 16: return caf | SF_FORMAT_PCM_16;
		case 24: return caf | SF_FORMAT_PCM_24;
		case 32: return caf | SF_FORMAT_PCM_32;
		default: return 0;
		}
	}
	if (bits == 8 && std::memcmp(desc + 8, "ulaw", 4) == 0) {
		return caf | SF_FORMAT_ULAW;
	}
	if (bits == 8 && std::memcmp(desc + 8, "alaw", 4) == 0) {
		return caf | SF_FORMAT_ALAW;
	}
	return 0;
}

// A CAF description's sample rate: a big-endian double.
double caf_rate(const uint8_t* desc)
{
	const uint64_t bits = word_at(desc, 8, true);
	double rate = 0.0;
	std::memcpy(&rate, &bits, sizeof(rate));
	return rate;
}

std::string no_audio_refusal(const std::string& path, int64_t bytes, const char* place = "its data chunk")
{
	return "cannot read audio file \"" + path + "\": its header announces no audio, yet " + std::to_string(bytes)
	       + " bytes follow " + place;
}

}  // namespace

// IMA ADPCM blocks in WAV or Wave64 that hold 2^31 frames or more, which libsndfile counts in a
// signed 32-bit integer: it refuses a file of fewer than 2^32 ("SF_INFO struct incomplete") and
// reads one of more only as far as the count wraps to. It is shown the file to the end of the
// most whole blocks whose frames it counts, and the frames past them are told. False for others.
bool find_ima_past_count(int fd, int64_t base, int64_t size, UnannouncedAudio& u)
{
	uint8_t h[24];
	if (size < 0 || !bytes_at(fd, base, h, 12)) {
		return false;
	}
	const bool w64_flag = std::memcmp(h, "riff", 4) == 0;
	if (!w64_flag && (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)) {
		return false;
	}
	const ChunkLayout l = w64_flag ? ChunkLayout{16, 8, false, true, 8, "fmt ", "data"} : ChunkLayout{4, 4, false, false, 2, "fmt ", "data"};
	const int64_t head = l.id_len + l.size_len;
	const int64_t fmt = find_chunk(fd, base + (w64_flag ? 40 : 12), l, "fmt ");
	const int64_t data = find_chunk(fd, base + (w64_flag ? 40 : 12), l, "data");
	uint8_t f[20];
	if (fmt < 0 || data < 0 || !bytes_at(fd, fmt + head, f, 20) || word_at(f, 2, false) != 0x11 || !bytes_at(fd, data, h, size_t(head))) {
		return false;
	}
	const int64_t align = int64_t(word_at(f + 12, 2, false));
	const int64_t per_block = int64_t(word_at(f + 18, 2, false));
	const uint64_t chunk = word_at(h + l.id_len, l.size_len, false) - (w64_flag ? uint64_t(head) : 0);
	const int64_t bytes = std::min<int64_t>(int64_t(std::min<uint64_t>(chunk, uint64_t(1) << 62)), size - (data + head));
	const int64_t blocks = (align > 0) ? (bytes + align - 1) / align : 0;
	if (per_block <= 0 || blocks <= INT32_MAX / per_block) {
		return false;
	}
	u.start = 0;
	u.end = data + head + INT32_MAX / per_block * align;
	u.format = (w64_flag ? SF_FORMAT_W64 : SF_FORMAT_WAV) | SF_FORMAT_IMA_ADPCM;
	u.raw.channels = int(word_at(f + 2, 2, false));
	u.raw.samplerate = int(word_at(f + 4, 4, false));
	u.held_frames = blocks * per_block;
	return true;
}

UnannouncedAudio find_unannounced_audio(int fd, int64_t size, const SF_INFO& read, const std::string& path)
{
	UnannouncedAudio u;
	const int64_t base = after_id3_tags(fd, size);
	uint8_t h[52];
	if (!bytes_at(fd, base, h, 12) || find_ima_past_count(fd, base, size, u)) {
		return u;
	}
	const auto is = [&h](size_t at, const char* tag) { return std::memcmp(h + at, tag, 4) == 0; };
	const int32_t container = read.format & SF_FORMAT_TYPEMASK;
	uint8_t w[16];
	if ((is(0, "RIFF") || is(0, "RIFX")) && is(8, "WAVE") && (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX)) {
		const bool big_flag = is(0, "RIFX");
		const ChunkLayout l = {4, 4, big_flag, false, 2, "fmt ", "data"};
		const int64_t data = find_chunk(fd, base + 12, l, "data");
		if (data < 0 || !bytes_at(fd, data, w, 8)) {
			return u;
		}
		const uint64_t riff_size = word_at(h + 4, 4, big_flag);
		const uint64_t data_size = word_at(w + 4, 4, big_flag);
		if (read.frames == 0 && data_size == 0) {
			// A data size of 0 in a RIFF that ends at the data chunk's head, or whose size is a
			// placeholder: the sizes of a header written before its audio, never put right. Other
			// bytes after the head than whole chunks announce nothing.
			if (base + 8 + int64_t(riff_size) == data + 8 || is_placeholder(riff_size, false)) {
				u.start = data + 8;
			} else if (size >= 0 && !ends_in_whole_chunks(fd, data + 8, size, l)) {
				u.refusal = no_audio_refusal(path, size - (data + 8));
				return u;
			}
		} else if (size >= 0 && is_placeholder(data_size, false) && bytes_per_frame(read.format, 1) > 0) {
			// The audio of a stream whose writer put a placeholder in the size runs on past it,
			// unless whole chunks follow the size, as they follow a real chunk that large.
			const int64_t after = data + 8 + int64_t(data_size + data_size % 2);
			if (after < size && !ends_in_whole_chunks(fd, after, size, l)) {
				u.start = data + 8;
			}
		}
		u.raw.format = big_flag ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
	} else if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")) && container == SF_FORMAT_AIFF) {
		const ChunkLayout l = {4, 4, true, false, 2, "COMM", "SSND"};
		const int64_t comm = find_chunk(fd, base + 12, l, "COMM");
		const int64_t ssnd = find_chunk(fd, base + 12, l, "SSND");
		if (comm < 0 || ssnd < 0 || !bytes_at(fd, comm + 8, w, 6)) {
			return u;
		}
		const uint64_t nbr_frames = word_at(w + 2, 4, true);
		if (!bytes_at(fd, ssnd, w, 12)) {
			return u;
		}
		const uint64_t form_end = uint64_t(base) + 8 + word_at(h + 4, 4, true);
		const uint64_t ssnd_size = word_at(w + 4, 4, true);
		const int64_t audio = ssnd + 16 + int64_t(word_at(w + 8, 4, true));
		const int64_t after = ssnd + 8 + int64_t(ssnd_size + ssnd_size % 2);
		if (read.frames == 0 && nbr_frames == 0 && ssnd_size <= 8) {
			// No frames and no sound data in a FORM that ends at the sound data chunk's head, or
			// whose size is a placeholder: as mpg123 writes a WAV header before its audio.
			if ((form_end >= uint64_t(ssnd) && form_end <= uint64_t(ssnd) + 16) || is_placeholder(form_end - 8, false)) {
				u.start = audio;
			} else if (size >= 0 && !ends_in_whole_chunks(fd, after, size, l)) {
				u.refusal = no_audio_refusal(path, size - after, "its sound data chunk");
				return u;
			}
		} else if (size >= 0 && ssnd_size > 8 && is_placeholder(ssnd_size - 8, false) && bytes_per_frame(read.format, 1) > 0 && after < size
		           && !ends_in_whole_chunks(fd, after, size, l)) {
			u.start = audio;  // past the placeholder, as a WAV stream's
		}
		u.raw.format = (read.format & SF_ENDIAN_LITTLE) != 0 ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
	} else if ((is(0, ".snd") || is(0, "dns.")) && container == SF_FORMAT_AU && size >= 0) {
		// libsndfile reads an AU header's sizes as signed: audio whose end lies past 2 GiB is read as
		// none. A size of 0 announces none, and 0xFFFFFFFF leaves it open (read to the end).
		const bool big_flag = is(0, ".snd");
		const int64_t offset = int64_t(word_at(h + 4, 4, big_flag));
		const uint64_t data_size = word_at(h + 8, 4, big_flag);
		const int64_t frame_bytes = bytes_per_frame(read.format, read.channels);
		if (data_size == 0xFFFFFFFF || offset >= size) {
			return u;
		}
		if (data_size == 0) {
			u.refusal = no_audio_refusal(path, size - offset, "its header");
			return u;
		}
		const int64_t held = std::min<int64_t>(int64_t(data_size), size - offset);
		if (frame_bytes > 0 && int64_t(read.frames) < held / frame_bytes) {
			u.start = offset;
			u.end = offset + held;
			u.raw.format = big_flag ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
		}
	} else if (is(0, "RF64") && is(8, "WAVE") && container == SF_FORMAT_RF64 && read.frames == 0) {
		// ds64's sizes of the file and of its audio both 0: written before the audio, as the
		// RIFF sizes beside them are placeholders.
		const ChunkLayout l = {4, 4, false, false, 2, "fmt ", "data"};
		const int64_t ds64 = find_chunk(fd, base + 12, l, "ds64");
		const int64_t data = find_chunk(fd, base + 12, l, "data");
		if (ds64 >= 0 && data >= 0 && bytes_at(fd, ds64 + 8, w, 16) && word_at(w, 8, false) == 0
		    && word_at(w + 8, 8, false) == 0) {
			u.start = data + 8;
			u.raw.format = SF_ENDIAN_LITTLE;
		}
	} else if (is(0, "riff") && container == SF_FORMAT_W64) {
		const int64_t data = find_chunk(fd, base + 40, {16, 8, false, true, 8, "fmt ", "data"}, "data");
		// libsndfile reads on from the data chunk's head, into what follows it.
		if (data >= 0 && bytes_at(fd, data + 16, w, 8) && word_at(w, 8, false) < 24) {
			u.refusal = "cannot read audio file \"" + path + "\": its header is malformed: its data chunk's size ("
			            + std::to_string(word_at(w, 8, false)) + " bytes) is smaller than the chunk's own 24-byte head";
		}
		return u;
	} else if (is(0, "caff") && bytes_at(fd, base + 8, h, 44) && is(0, "desc")) {
		const int64_t data = find_chunk(fd, base + 8, {4, 8, true, false, 1, "desc", "data"}, "data");
		if (data < 0 || !bytes_at(fd, data + 4, w, 8)) {
			return u;
		}
		const int64_t data_size = int64_t(word_at(w, 8, true));
		if (read.format == 0 && data_size == -1) {
			// The audio's length left open, as CAF allows for its last chunk: libsndfile 1.2.0
			// refuses it.
			u.format = caf_format(h + 12);
			if (u.format != 0) {
				u.start = data + 16;
				u.raw.format = SF_FORMAT_RAW | (u.format & SF_FORMAT_SUBMASK)
				               | ((u.format & SF_ENDIAN_LITTLE) != 0 ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG);
				u.raw.channels = int(word_at(h + 36, 4, true));
				u.raw.samplerate = int(std::lrint(std::min(1e9, std::max(0.0, caf_rate(h + 12)))));
			}
		} else if (container == SF_FORMAT_CAF && read.frames == 0 && data_size == 4 && size >= 0) {
			// Its edit count alone: the file holds no audio when only whole chunks follow.
			int64_t pos = data + 16;
			for (; pos < size && bytes_at(fd, pos, w, 12); pos += 12 + int64_t(word_at(w + 4, 8, true))) {
				if (word_at(w + 4, 8, true) > uint64_t(size - pos - 12)) {
					break;
				}
			}
			if (pos != size) {
				u.refusal = no_audio_refusal(path, size - (data + 16));
			}
		}
		return u;
	}
	if (u.start >= 0) {
		// The bytes after the head are the audio, read as headerless samples of the encoding
		// libsndfile found, when they have a fixed size.
		u.format = read.format;
		u.raw.format |= SF_FORMAT_RAW | (read.format & SF_FORMAT_SUBMASK);
		u.raw.channels = read.channels;
		u.raw.samplerate = read.samplerate;
		if (size >= 0 && size <= u.start) {
			u = UnannouncedAudio();  // no audio follows: an empty file
		} else if (bytes_per_frame(read.format, 1) == 0) {
			if (size >= 0) {
				u.refusal = no_audio_refusal(path, size - u.start);
			}
			u.start = -1;
		}
	}
	return u;
}

WavData find_wav_data(int fd)
{
	WavData d;
	const int64_t base = after_id3_tags(fd, file_size(fd));
	uint8_t h[12];
	if (!bytes_at(fd, base, h, 12) || (std::memcmp(h, "RIFF", 4) != 0 && std::memcmp(h, "RIFX", 4) != 0) || std::memcmp(h + 8, "WAVE", 4) != 0) {
		return d;
	}
	const bool big_flag = std::memcmp(h, "RIFX", 4) == 0;
	const ChunkLayout l = {4, 4, big_flag, false, 2, "fmt ", "data"};
	const int64_t data = find_chunk(fd, base + 12, l, "data");
	if (data < 0 || !bytes_at(fd, data, h, 8)) {
		return d;
	}
	d.start = data + 8;
	d.end = d.start + int64_t(word_at(h + 4, 4, big_flag));
	const int64_t fact = find_chunk(fd, base + 12, l, "fact");
	if (fact >= 0 && fact < data && bytes_at(fd, fact, h, 12) && word_at(h + 4, 4, big_flag) >= 4) {
		d.fact_frames = int64_t(word_at(h + 8, 4, big_flag));
	}
	return d;
}

double aiff_header_rate(int fd)
{
	const int64_t base = after_id3_tags(fd, file_size(fd));
	uint8_t h[12];
	if (!bytes_at(fd, base, h, 12) || std::memcmp(h, "FORM", 4) != 0 || (std::memcmp(h + 8, "AIFF", 4) != 0 && std::memcmp(h + 8, "AIFC", 4) != 0)) {
		return std::nan("");
	}
	const int64_t comm = find_chunk(fd, base + 12, {4, 4, true, false, 2, "COMM", "SSND"}, "COMM");
	uint8_t r[10];
	if (comm < 0 || !bytes_at(fd, comm + 16, r, 10)) {
		return std::nan("");
	}
	// An 80-bit float: sign and 15-bit exponent, then a 64-bit mantissa with its integer bit.
	const int exponent = ((r[0] & 0x7F) << 8) | r[1];
	const double mantissa = double(word_at(r + 2, 8, true));
	const double rate = (exponent == 0 && mantissa == 0.0) ? 0.0 : std::ldexp(mantissa, exponent - 16383 - 63);
	return (r[0] & 0x80) != 0 ? -rate : rate;
}

}  // namespace render
