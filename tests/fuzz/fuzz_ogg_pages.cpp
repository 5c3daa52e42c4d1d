// Undamaged Ogg files of any shape read as libsndfile reads each of their streams (the renderer's
// own page walk, tools/render/OggStreams.h). An input is a few bytes that say how, then an Ogg file
// (its pages' checksums not looked at): its first Vorbis or Opus stream, where its decoder takes
// every packet of it (as a writer left it), its packets as they are, is laid out anew as a writer would lay it out (support/OggBuild.h): pages of another length,
// granule positions from later on, pages left out at its start (numbered anew, or numbered on),
// a comment of another size, its end cut short, the stream again after itself (a chain, of its own
// serial number or the same), the input's next stream side by side with it; each page's checksum
// made. Read as the renderer reads it, wherever the reading tells of no damage (or only that
// streams side by side are not read) and libsndfile reads each stream alone, the frames must be
// libsndfile's decode of those streams one after the other, bit for bit, to the same length, and a
// read after the end must give none.
#include "support/OggBuild.h"
#include "tools/render/AudioReader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The bytes before the file: how it is laid out anew.
struct Shape {
	uint8_t most_segments;
	uint8_t page_samples[2];  // in 16s of the granule position
	uint8_t jump;
	uint8_t later[2];
	uint8_t dropped;
	uint8_t comment;  // in 64s of bytes; 0: its own
	uint8_t keep;  // the packets kept; 0: all
	uint8_t trim;
	uint8_t chain;  // 1: the stream twice, 2: of the same serial number, 4: the next stream beside it
	uint8_t block;  // the frames read at a time
};

std::string& folder_name()
{
	static std::string dir;
	return dir;
}

// The folder of the files read, made once, and gone with what it holds when the program ends.
const std::string& folder()
{
	std::string& dir = folder_name();
	if (dir.empty()) {
		const char* tmp = std::getenv("TMPDIR");
		dir = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/fuzz_ogg_pages.XXXXXX";
		if (::mkdtemp(&dir[0]) == nullptr) {
			std::perror("mkdtemp");
			std::abort();
		}
		std::atexit([] {
			for (const char* name : {"/alone.ogg", "/shaped.ogg"}) {
				::unlink((folder_name() + name).c_str());
			}
			::rmdir(folder_name().c_str());
		});
	}
	return dir;
}

void write_file(const std::string& path, const std::vector<uint8_t>& b)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
	if (!out.flush()) {
		std::abort();
	}
}

// The stream as a writer leaves it: its start at 0 or later, its end inside its last packet (a
// granule position the fuzzer changed is neither damage nor a shape).
void as_written(oggbuild::Stream& s)
{
	s.start = std::max<int64_t>(0, std::min<int64_t>(s.start, int64_t(1) << 40));
	const std::vector<int64_t> g = oggbuild::granules_of(s);
	const int64_t before = (g.size() > 1) ? g[g.size() - 2] : s.start;
	s.end = std::max(before, std::min(s.end, oggbuild::untrimmed_end(s)));
}

oggbuild::Stream shaped(oggbuild::Stream s, const Shape& h)
{
	as_written(s);
	if (h.keep > 0 && size_t(h.keep) < s.audio.size()) {
		oggbuild::keep_first(s, h.keep, 0);
	}
	if (h.trim > 0) {
		s.end -= h.trim;
		as_written(s);
	}
	if (h.comment > 0 && s.headers.size() > 1) {
		s.headers[1] = oggbuild::comment_packet(s.codec, size_t(h.comment) * 64);
	}
	if (h.dropped > 0 && s.audio.size() > size_t(h.dropped) + 1) {
		oggbuild::drop_first(s, h.dropped);
	}
	const int64_t later = int64_t(h.later[0]) | int64_t(h.later[1]) << 8;
	if (later > 0 && oggbuild::may_start_later(s)) {
		oggbuild::shift(s, later);
	}
	return s;
}

}  // namespace

// libsndfile 1.2.0 does not free the Vorbis decoder's state of an Ogg stream whose Vorbis headers
// it refuses, nor the comment it read of one (not ours to fix): those leaks alone are let pass (the
// stack shown of them ends in libvorbis, whose frames the sanitizer does not walk past).
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:vorbis_info_init\nleak:vorbis_synthesis_headerin\n";
}

// Without the table of those let pass after each check for leaks.
extern "C" const char* __lsan_default_options()
{
	return "print_suppressions=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Shape h;
	if (data == nullptr || size < sizeof(h)) {
		return 0;
	}
	std::memcpy(&h, data, sizeof(h));
	const std::vector<uint8_t> file(data + sizeof(h), data + size);
	std::vector<oggbuild::Stream> streams = oggbuild::take_apart(file);
	if (streams.empty() || streams[0].audio.size() > 2000 || !oggbuild::packets_whole(streams[0])) {
		return 0;  // no stream of whole packets: an undamaged stream's, whatever its pages
	}
	oggbuild::Layout layout;
	layout.most_segments = (h.most_segments == 0) ? 255 : h.most_segments;
	layout.page_samples = (int64_t(h.page_samples[0]) | int64_t(h.page_samples[1]) << 8) * 16;
	layout.jump = h.jump;
	const oggbuild::Stream s = shaped(streams[0], h);
	std::vector<oggbuild::Page> pages = oggbuild::lay_out_readable(s, layout);
	std::vector<std::vector<uint8_t>> alone = {oggbuild::bytes_of(pages)};
	std::vector<uint8_t> whole;
	const bool beside_flag = (h.chain & 4) != 0 && streams.size() > 1;
	if (beside_flag) {
		oggbuild::Stream other = streams[1];
		other.serial = s.serial + 1;
		whole = oggbuild::bytes_of(oggbuild::interleave({pages, oggbuild::lay_out(other, oggbuild::Layout())}));
	} else {
		whole = alone[0];
	}
	if ((h.chain & 1) != 0) {
		oggbuild::Stream again = s;
		again.serial = ((h.chain & 2) != 0) ? s.serial : s.serial + 2;
		alone.push_back(oggbuild::bytes_of(oggbuild::lay_out_readable(again, oggbuild::Layout())));
		whole.insert(whole.end(), alone.back().begin(), alone.back().end());
	}
	const std::string& dir = folder();
	std::vector<float> want;
	int channels = 0;
	int rate = 0;
	for (const std::vector<uint8_t>& a : alone) {
		write_file(dir + "/alone.ogg", a);
		const oggbuild::Decoded d = oggbuild::sndfile_decode(dir + "/alone.ogg", size_t(1) << 24);
		if (!d.refused.empty() || (channels != 0 && (d.channels != channels || d.rate != rate))) {
			return 0;  // no stream libsndfile reads, or not one the chain goes on with
		}
		channels = d.channels;
		rate = d.rate;
		want.insert(want.end(), d.samples.begin(), d.samples.end());
	}
	const std::string path = dir + "/shaped.ogg";
	write_file(path, whole);
	render::AudioReader reader;
	if (!reader.open(path).empty()) {
		return 0;  // libsndfile judges the whole file's header, and may refuse what it reads alone
	}
	const size_t block = size_t(h.block) * 97 + 1;
	const size_t nbr_chn = size_t(reader.get_nbr_chn());
	std::vector<std::vector<float>> buf(nbr_chn, std::vector<float>(block));
	std::vector<float*> ptr;
	for (auto& b : buf) {
		ptr.push_back(b.data());
	}
	std::vector<float> got;
	std::string err;
	for (int64_t n = 0; (n = reader.read(ptr.data(), int64_t(block), err)) > 0 && got.size() <= want.size();) {
		for (int64_t i = 0; i < n; ++i) {
			for (const auto& b : buf) {
				got.push_back(b[size_t(i)]);
			}
		}
	}
	if (!err.empty()) {
		return 0;  // libsndfile's read error, where the first stream is none the walk decodes
	}
	const int64_t after = reader.read(ptr.data(), int64_t(block), err);
	const std::string words = reader.get_read_warning();
	const std::string beside = "the audio file \"" + path + "\" holds other streams side by side with the audio read, which are not read";
	if (!words.empty() && words != beside) {
		return 0;  // damage the walk finds, of which libsndfile's decode says nothing
	}
	const bool same_flag = nbr_chn == size_t(channels) && got.size() == want.size() && (want.empty() || std::memcmp(got.data(), want.data(), got.size() * sizeof(float)) == 0)
	                       && reader.get_nbr_frames() * int64_t(nbr_chn) == int64_t(want.size());
	if (!same_flag || after != 0 || !err.empty()) {
		std::fprintf(stderr, "the reading of a %zu-byte Ogg file of %zu streams differs from libsndfile's: %zu frames (%lld announced) against %zu; the first unlike: %zu; after the end: %lld, \"%s\"; words: \"%s\"\n",
		             whole.size(), alone.size(), got.size() / std::max<size_t>(1, nbr_chn), static_cast<long long>(reader.get_nbr_frames()),
		             want.size() / size_t(std::max(1, channels)), size_t(std::mismatch(got.begin(), got.begin() + std::ptrdiff_t(std::min(got.size(), want.size())), want.begin()).first - got.begin()) / std::max<size_t>(1, nbr_chn),
		             static_cast<long long>(after), err.c_str(), words.c_str());
		std::abort();
	}
	return 0;
}
