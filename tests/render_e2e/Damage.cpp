// Damaged audio files and their reading, for the tests of reading past damage (see Damage.h).
#include "Damage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace render_e2e {

render::AudioData music(int seconds, int channels, int rate)
{
	render::AudioData d;
	d._sample_rate = rate;
	d._chn.assign(2, std::vector<float>(size_t(seconds) * size_t(rate)));
	const double pi = 3.14159265358979323846;
	for (size_t i = 0; i < d._chn[0].size(); ++i) {
		const double t = double(i) / double(rate);
		d._chn[0][i] = float(0.3 * std::sin(2 * pi * (200 + 40 * t) * t) + 0.1 * std::sin(2 * pi * 1250 * t));
		d._chn[1][i] = float(0.3 * std::sin(2 * pi * 330 * t) * (0.6 + 0.4 * std::sin(2 * pi * 0.7 * t)));
	}
	d._chn.resize(size_t(channels));
	return d;
}

size_t spot_start(const Spot& s, size_t size)
{
	return (s.pos >= 0) ? std::min(size, size_t(s.pos)) : size_t(s.at * double(size));
}

std::vector<uint8_t> harmed(std::vector<uint8_t> b, const std::vector<Spot>& spots)
{
	const size_t size = b.size();  // each spot's place is in the undamaged file's bytes
	for (auto it = spots.rbegin(); it != spots.rend(); ++it) {
		const size_t at = spot_start(*it, size);
		const size_t end = std::min(b.size(), at + it->len);
		uint32_t x = uint32_t(at) * 2654435761u;
		const auto noise = [&x](uint8_t& v) {
			x = x * 1664525u + 1013904223u;
			v = uint8_t(x >> 24);
		};
		switch (it->harm) {
		case Harm::NOISE:
			std::for_each(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end), noise);
			break;
		case Harm::ZEROS:
			std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end), 0);
			break;
		case Harm::DELETE:
			b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end));
			break;
		case Harm::TWICE:
			b.insert(b.begin() + std::ptrdiff_t(end), b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(end));
			break;
		case Harm::ZEROS_TO_TAG:
			std::fill(b.begin() + std::ptrdiff_t(at), b.end() - 128, 0);
			break;
		case Harm::INSERT: {
			std::vector<uint8_t> junk(it->len);
			std::for_each(junk.begin(), junk.end(), noise);
			b.insert(b.begin() + std::ptrdiff_t(at), junk.begin(), junk.end());
			break;
		}
		case Harm::ZEROS_TO_END:
			std::fill(b.begin() + std::ptrdiff_t(at), b.end(), 0);
			break;
		case Harm::NOISE_TO_END:
			std::for_each(b.begin() + std::ptrdiff_t(at), b.end(), noise);
			break;
		}
	}
	return b;
}

std::vector<Spot> spread(Harm harm, int n, size_t len)
{
	std::vector<Spot> v;
	for (int i = 0; i < n; ++i) {
		v.push_back({harm, 0.1 + 0.8 * i / n, len});
	}
	return v;
}

Reading read_all(const std::string& path)
{
	Reading r;
	render::AudioReader reader;
	EXPECT_EQ(reader.open(path), "") << path;
	const size_t nbr_chn = size_t(std::max(1, reader.get_nbr_chn()));
	r.chn.assign(nbr_chn, std::vector<float>());
	std::vector<std::vector<float>> buf(nbr_chn, std::vector<float>(4096));
	std::vector<float*> ptr;
	for (auto& b : buf) {
		ptr.push_back(b.data());
	}
	std::string err;
	for (int64_t n = 0; (n = reader.read(ptr.data(), 4096, err)) > 0;) {
		for (size_t c = 0; c < nbr_chn; ++c) {
			r.chn[c].insert(r.chn[c].end(), buf[c].begin(), buf[c].begin() + n);
		}
	}
	EXPECT_EQ(err, "");
	r.words = reader.get_read_warning();
	r.rate = reader.get_sample_rate();
	return r;
}

std::string timeless(const std::string& words, int32_t rate)
{
	static const std::regex place(R"(((?:from frame|to frame|after frame|after|the first) (\d+)(?: frames?)?)( \((\d+\.\d\d) s\))?)");
	std::string out;
	auto last = words.begin();
	for (auto it = std::sregex_iterator(words.begin(), words.end(), place); it != std::sregex_iterator(); ++it) {
		const std::smatch& m = *it;
		out.append(last, m[0].first);
		out += m[1].str();
		last = m[0].second;
		char want[48];
		std::snprintf(want, sizeof(want), "%.2f", rate > 0 ? double(std::stoll(m[2].str())) / double(rate) : -1.0);
		if (!m[3].matched) {
			ADD_FAILURE() << "no time after \"" << m[1].str() << "\" in: " << words;
		} else {
			EXPECT_EQ(m[4].str(), want) << "the time of \"" << m[1].str() << "\" at " << rate << " Hz in: " << words;
		}
	}
	out.append(last, words.end());
	return out;
}

std::vector<float> ffmpeg_left(const std::string& path)
{
	const std::vector<uint8_t> b = output_of("ffmpeg -nostdin -v quiet -i " + path + " -ac 2 -f f32le -");
	std::vector<float> v(b.size() / 8);
	for (size_t i = 0; i < v.size(); ++i) {
		std::memcpy(&v[i], &b[i * 8], 4);
	}
	return v;
}

size_t first_difference(const std::vector<float>& a, const std::vector<float>& b)
{
	const size_t n = std::min(a.size(), b.size());
	return size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(n), b.begin()).first - a.begin());
}

int64_t shift_of(const std::vector<float>& part, size_t q, const std::vector<float>& whole, int64_t step, int64_t most)
{
	const size_t len = 1024;
	for (int64_t k = -most; k <= most; ++k) {
		const int64_t from = int64_t(q) + k * step;
		if (from >= 0 && size_t(from) + len <= whole.size() && q + len <= part.size()
		    && std::equal(part.begin() + std::ptrdiff_t(q), part.begin() + std::ptrdiff_t(q + len), whole.begin() + from,
		                  [](float a, float b) { return std::fabs(a - b) < 1e-6f; })) {
			return k * step;
		}
	}
	return INT64_MIN;
}

std::string quoted_for_regex(const std::string& s)
{
	static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
	return std::regex_replace(s, special, R"(\$&)");
}

std::vector<FedReading> read_five_ways(const std::string& file, const std::string& dir)
{
	std::vector<FedReading> v;
	// A reader that refuses the input closes the pipe: the feeder is then told so, not killed.
	::signal(SIGPIPE, SIG_IGN);
	const std::vector<uint8_t> bytes = read_bytes(file);
	// Writes the bytes into fd from a thread of its own, as "cat" does, and closes it.
	const auto feeder = [&bytes](int fd) {
		return std::thread([fd, &bytes] {
			for (size_t done = 0; done < bytes.size();) {
				const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
				if (n <= 0) {
					break;
				}
				done += size_t(n);
			}
			::close(fd);
		});
	};
	// Reads "-" with fd as standard input, which is then given back.
	const auto read_stdin = [](int fd) {
		const int saved = ::dup(STDIN_FILENO);
		::dup2(fd, STDIN_FILENO);
		::close(fd);
		Reading r = read_all("-");
		::dup2(saved, STDIN_FILENO);
		::close(saved);
		return r;
	};
	v.push_back({"by its name", file, read_all(file)});
	int pipe_fd[2] = {-1, -1};
	EXPECT_EQ(::pipe(pipe_fd), 0);
	std::thread cat = feeder(pipe_fd[1]);
	v.push_back({"through a pipe on standard input", "-", read_stdin(pipe_fd[0])});
	cat.join();
	v.push_back({"from the file on standard input", "-", read_stdin(::open(file.c_str(), O_RDONLY | O_CLOEXEC))});
	const std::string fifo = dir + "/read.fifo";
	fs::remove(fifo);
	EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	std::thread writer([&] { feeder(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC)).join(); });
	v.push_back({"through a named pipe", fifo, read_all(fifo)});
	writer.join();
	fs::remove(fifo);
	const fs::path in(file);
	const std::string folder = dir + "/read-beside";
	const std::string other = dir + "/read-elsewhere";
	fs::create_directories(folder);
	fs::create_directories(other);
	// Named without an ending, as the audio library takes the "._" file beside such a name for
	// part of it.
	const std::string moved = folder + "/" + in.stem().string();
	fs::copy_file(file, moved, fs::copy_options::overwrite_existing);
	write_bytes(folder + "/._" + in.stem().string(), std::vector<uint8_t>(4096, 0x5A));
	const fs::path here = fs::current_path();
	fs::current_path(other);
	v.push_back({"by a name with its folder beside a \"._\" file", moved, read_all(moved)});
	fs::current_path(here);
	fs::remove_all(folder);
	fs::remove_all(other);
	return v;
}

}  // namespace render_e2e

namespace render_e2e {

std::vector<std::pair<size_t, size_t>> harmed_bytes(const std::vector<Spot>& spots, size_t size)
{
	std::vector<std::pair<size_t, size_t>> v;
	for (const Spot& s : spots) {
		const size_t at = spot_start(s, size);
		switch (s.harm) {
		case Harm::INSERT:
			v.push_back({at, at + 1});
			break;
		case Harm::ZEROS_TO_TAG:
			v.push_back({at, size - 128});
			break;
		case Harm::ZEROS_TO_END:
		case Harm::NOISE_TO_END:
			v.push_back({at, size});
			break;
		default:
			v.push_back({at, std::min(size, at + s.len)});
			break;
		}
	}
	return v;
}

namespace {

bool overlaps(size_t from, size_t to, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	return std::any_of(harmed.begin(), harmed.end(), [&](const std::pair<size_t, size_t>& h) { return h.first < to && from < h.second; });
}

// Sample ranges, each widened by margin, merged in order.
std::vector<std::pair<int64_t, int64_t>> merged(std::vector<std::pair<int64_t, int64_t>> v, int64_t margin)
{
	std::sort(v.begin(), v.end());
	std::vector<std::pair<int64_t, int64_t>> out;
	for (const auto& r : v) {
		const int64_t from = std::max<int64_t>(0, r.first - margin);
		const int64_t to = r.second + margin;
		if (!out.empty() && from <= out.back().second) {
			out.back().second = std::max(out.back().second, to);
		} else {
			out.push_back({from, to});
		}
	}
	return out;
}

uint32_t bits_at(const std::vector<uint8_t>& b, size_t& bit, int n)
{
	uint32_t v = 0;
	for (int i = 0; i < n; ++i, ++bit) {
		v = v << 1 | ((b[bit >> 3] >> (7 - (bit & 7))) & 1);
	}
	return v;
}

struct Mp3Frame {
	size_t pos;
	size_t bytes;
	int64_t data_from;  // in the reservoir's bytes: its own data
	int64_t data_to;
	int64_t main_from;  // the data it decodes
	int64_t main_to;
};

// Layer III frames after the tags before them, as the standard lays them out (an info frame left
// out); the samples a decoder leaves out before the first (lame's delay and the decoder's), and a
// frame's.
std::vector<Mp3Frame> mp3_frames(const std::vector<uint8_t>& b, int64_t& lead, int64_t& spf)
{
	size_t pos = 0;
	while (pos + 10 <= b.size() && std::memcmp(&b[pos], "ID3", 3) == 0) {
		pos += 10 + (size_t(b[pos + 6] & 0x7F) << 21 | size_t(b[pos + 7] & 0x7F) << 14 | size_t(b[pos + 8] & 0x7F) << 7 | size_t(b[pos + 9] & 0x7F));
	}
	std::vector<Mp3Frame> frames;
	lead = 0;
	spf = 1152;
	int64_t reservoir = 0;
	static const int kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
	static const int kbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
	static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
	for (bool first_flag = true; pos + 4 <= b.size() && b[pos] == 0xFF && (b[pos + 1] & 0xE6) == 0xE2; first_flag = false) {
		const int version = (b[pos + 1] >> 3) & 3;
		const bool lsf_flag = version != 3;
		const int rate = rates[version][(b[pos + 2] >> 2) & 3];
		const int kbps = (lsf_flag ? kbps2 : kbps1)[(b[pos + 2] >> 4) & 15];
		const bool crc_flag = (b[pos + 1] & 1) == 0;
		const bool mono_flag = (b[pos + 3] >> 6) == 3;
		const size_t bytes = size_t((lsf_flag ? 72 : 144) * kbps * 1000 / rate + ((b[pos + 2] >> 1) & 1));
		if (rate == 0 || kbps == 0 || pos + bytes > b.size()) {
			break;
		}
		spf = lsf_flag ? 576 : 1152;
		const size_t side = lsf_flag ? (mono_flag ? 9 : 17) : (mono_flag ? 17 : 32);
		const size_t head = 4 + (crc_flag ? 2 : 0);
		if (first_flag && (std::memcmp(&b[pos + 4 + side], "Xing", 4) == 0 || std::memcmp(&b[pos + 4 + side], "Info", 4) == 0)) {
			// The info frame: its flags, the fields they announce, then lame's tag, whose delay is
			// 12 bits 21 bytes in.
			size_t at = pos + 4 + side + 8;
			const uint32_t flags = b[at - 1];
			at += ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
			lead = int64_t(b[at + 21]) << 4 | b[at + 22] >> 4;
			lead += 529;
			pos += bytes;
			continue;
		}
		size_t bit = (pos + head) * 8;
		const int64_t back = bits_at(b, bit, lsf_flag ? 8 : 9);
		bit += lsf_flag ? (mono_flag ? 1 : 2) : (mono_flag ? 5 : 3) + 4 * (mono_flag ? 1 : 2);
		int64_t main_bits = 0;
		for (int g = 0; g < (lsf_flag ? 1 : 2) * (mono_flag ? 1 : 2); ++g) {
			main_bits += bits_at(b, bit, 12);
			bit += lsf_flag ? 51 : 47;
		}
		const int64_t data = int64_t(bytes - head - side);
		frames.push_back({pos, bytes, reservoir, reservoir + data, reservoir - back, reservoir - back + (main_bits + 7) / 8});
		reservoir += data;
		pos += bytes;
	}
	return frames;
}

std::vector<std::pair<int64_t, int64_t>> mp3_touched(const std::vector<uint8_t>& b, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	int64_t lead = 0;
	int64_t spf = 0;
	const std::vector<Mp3Frame> frames = mp3_frames(b, lead, spf);
	std::vector<bool> hit(frames.size(), false);
	for (size_t i = 0; i < frames.size(); ++i) {
		hit[i] = overlaps(frames[i].pos, frames[i].pos + frames[i].bytes, harmed);
	}
	std::vector<std::pair<int64_t, int64_t>> v;
	for (size_t j = 0; j < frames.size(); ++j) {
		bool touched_flag = hit[j];
		for (size_t i = j >= 8 ? j - 8 : 0; i <= j && !touched_flag; ++i) {
			touched_flag = hit[i] && frames[j].main_from < frames[i].data_to && frames[i].data_from < frames[j].main_to;
		}
		if (touched_flag) {
			v.push_back({int64_t(j) * spf - lead, int64_t(j + 1) * spf - lead});
		}
	}
	return v;
}

// FLAC frames found by their headers (whose checksum holds), each with where it lies and its first
// sample; and the samples of the file.
std::vector<std::pair<size_t, int64_t>> flac_frames(const std::vector<uint8_t>& b, int64_t& total)
{
	total = 0;
	if (b.size() < 42 || std::memcmp(b.data(), "fLaC", 4) != 0) {
		return {};
	}
	const int64_t block = int64_t(b[8]) << 8 | b[9];
	total = int64_t(b[21] & 15) << 32 | int64_t(b[22]) << 24 | int64_t(b[23]) << 16 | int64_t(b[24]) << 8 | b[25];
	size_t pos = 4;
	for (bool last_flag = false; !last_flag && pos + 4 <= b.size();) {
		last_flag = (b[pos] & 0x80) != 0;
		pos += 4 + (size_t(b[pos + 1]) << 16 | size_t(b[pos + 2]) << 8 | b[pos + 3]);
	}
	std::vector<std::pair<size_t, int64_t>> frames;  // where, first sample
	for (size_t i = pos; i + 16 <= b.size(); ++i) {
		if (b[i] != 0xFF || (b[i + 1] & 0xFE) != 0xF8) {
			continue;
		}
		// The frame number, UTF-8 style, then the header's checksum (CRC-8) over what comes before.
		const int bs = b[i + 2] >> 4;
		const int sr = b[i + 2] & 15;
		size_t at = i + 4;
		int extra = (b[at] < 0x80) ? 0 : (b[at] >= 0xC0 && b[at] < 0xE0) ? 1
		                             : (b[at] >= 0xE0 && b[at] < 0xF0)   ? 2
		                             : (b[at] >= 0xF0 && b[at] < 0xF8)   ? 3
		                                                                 : -1;
		if (extra < 0) {
			continue;
		}
		int64_t number = b[at] & (0x7F >> extra);
		for (int k = 1; k <= extra; ++k) {
			number = number << 6 | (b[at + size_t(k)] & 0x3F);
		}
		at += size_t(extra) + 1 + (bs == 6 ? 1 : bs == 7 ? 2
		                                                 : 0)
		      + (sr == 12 ? 1 : (sr == 13 || sr == 14) ? 2
		                                               : 0);
		uint8_t crc = 0;
		for (size_t k = i; k < at; ++k) {
			crc ^= b[k];
			for (int bitn = 0; bitn < 8; ++bitn) {
				crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
			}
		}
		const int64_t first = (b[i + 1] & 1) ? number : number * block;
		if (crc == b[at] && (frames.empty() || first > frames.back().second)) {
			frames.push_back({i, first});
		}
	}
	return frames;
}

std::vector<std::pair<int64_t, int64_t>> flac_touched(const std::vector<uint8_t>& b, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	int64_t total = 0;
	const std::vector<std::pair<size_t, int64_t>> frames = flac_frames(b, total);
	std::vector<std::pair<int64_t, int64_t>> v;
	for (size_t k = 0; k < frames.size(); ++k) {
		const size_t end = (k + 1 < frames.size()) ? frames[k + 1].first : b.size();
		if (overlaps(frames[k].first, end, harmed)) {
			v.push_back({frames[k].second, (k + 1 < frames.size()) ? frames[k + 1].second : total});
		}
	}
	return v;
}

// The pages of the first stream of an Ogg file, with the samples each ends at (Opus's pre-skip
// left out); those the damage touches, and one on each side.
std::vector<std::pair<int64_t, int64_t>> ogg_touched(const std::vector<uint8_t>& b, const std::vector<std::pair<size_t, size_t>>& harmed)
{
	struct Page {
		size_t pos;
		size_t bytes;
		int64_t granule;
	};
	std::vector<Page> pages;
	int64_t skip = 0;
	uint32_t serial = 0;
	for (size_t pos = 0; pos + 27 <= b.size() && std::memcmp(&b[pos], "OggS", 4) == 0;) {
		size_t bytes = 27 + b[pos + 26];
		for (int i = 0; i < b[pos + 26] && pos + 27 + size_t(i) < b.size(); ++i) {
			bytes += b[pos + 27 + size_t(i)];
		}
		uint32_t page_serial = 0;
		int64_t granule = 0;
		std::memcpy(&page_serial, &b[pos + 14], 4);
		std::memcpy(&granule, &b[pos + 6], 8);
		const size_t body = pos + 27 + b[pos + 26];
		if (pages.empty()) {
			serial = page_serial;
			if (body + 12 <= b.size() && std::memcmp(&b[body], "OpusHead", 8) == 0) {
				skip = int64_t(b[body + 10]) | int64_t(b[body + 11]) << 8;
			}
		}
		if (page_serial == serial) {
			pages.push_back({pos, bytes, granule - skip});
		}
		pos += bytes;
	}
	std::vector<std::pair<int64_t, int64_t>> v;
	for (size_t i = 0; i < pages.size(); ++i) {
		if (!overlaps(pages[i].pos, pages[i].pos + pages[i].bytes, harmed)) {
			continue;
		}
		// From the end of the page two before to that of the page after.
		int64_t from = 0;
		for (size_t k = i; k-- > 0 && i - k <= 2;) {
			from = std::max<int64_t>(0, pages[k].granule);
		}
		int64_t to = std::max<int64_t>(0, pages[i].granule);
		for (size_t k = i; k < pages.size() && k <= i + 1; ++k) {
			to = std::max(to, pages[k].granule);
		}
		v.push_back({from, to});
	}
	return v;
}

}  // namespace

std::vector<size_t> frame_starts(const std::vector<uint8_t>& whole, Codec codec)
{
	std::vector<size_t> v;
	if (codec == Codec::MP3) {
		int64_t lead = 0;
		int64_t spf = 0;
		for (const Mp3Frame& f : mp3_frames(whole, lead, spf)) {
			v.push_back(f.pos);
		}
	} else if (codec == Codec::FLAC) {
		int64_t total = 0;
		for (const auto& f : flac_frames(whole, total)) {
			v.push_back(f.first);
		}
	}
	return v;
}

std::vector<Spot> at_frames(std::vector<Spot> spots, const std::vector<size_t>& starts)
{
	for (Spot& s : spots) {
		if (s.frame == Spot::NO_FRAME || starts.empty()) {
			continue;
		}
		const int64_t n = int64_t(starts.size());
		const int64_t i = std::min(n - 1, std::max<int64_t>(0, s.frame < 0 ? n + s.frame : s.frame));
		s.pos = int64_t(starts[size_t(i)]) + std::max<int64_t>(0, s.pos);
		if (s.frames > 0) {
			s.len = size_t(int64_t(starts[size_t(std::min(n - 1, i + s.frames))]) - int64_t(starts[size_t(i)]));
		}
	}
	return spots;
}

std::vector<std::pair<int64_t, int64_t>> touched_samples(const std::vector<uint8_t>& whole, Codec codec,
                                                         const std::vector<std::pair<size_t, size_t>>& harmed, int64_t margin)
{
	switch (codec) {
	case Codec::MP3:
		return merged(mp3_touched(whole, harmed), margin);
	case Codec::FLAC:
		return merged(flac_touched(whole, harmed), margin);
	case Codec::OGG:
		return merged(ogg_touched(whole, harmed), margin);
	}
	return {};
}

}  // namespace render_e2e
