// Damaged audio files and their reading, for the tests of reading past damage (see Damage.h).
#include "Damage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>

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
	for (auto it = spots.rbegin(); it != spots.rend(); ++it) {
		const size_t at = spot_start(*it, b.size());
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
	return r;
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

std::vector<FedRender> render_five_ways(const std::string& file, const std::string& dir)
{
	std::vector<FedRender> v;
	const std::string fifo = dir + "/fifo";
	const std::string out = dir + "/fed.wav";
	if (!fs::exists(fifo)) {
		EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	}
	const auto take = [&v, &out](const char* what, const Result& r, const std::string& shown) {
		render::AudioData d;
		if (r.code == 0) {
			EXPECT_EQ(render::read_audio_file(d, out), "") << what;
		}
		v.push_back({what, r, shown, d._chn});
		fs::remove(out);
	};
	fs::remove(out);
	for (const FeedWay& f : feed_arr) {
		take(f.what, render_fed(f.feed, file, fifo, out), fed_as(f.feed, file, fifo));
	}
	// By a name with its folder, with a "._" file of junk beside it (as a Mac leaves on a disk it
	// writes), from another folder, where a "._" file is not.
	const fs::path in(file);
	const std::string folder = dir + "/beside";
	const std::string other = dir + "/elsewhere";
	fs::create_directories(folder);
	fs::create_directories(other);
	const std::string moved = folder + "/" + in.filename().string();
	fs::copy_file(file, moved, fs::copy_options::overwrite_existing);
	write_bytes(folder + "/._" + in.filename().string(), std::vector<uint8_t>(4096, 0x5A));
	RunLimits limits;
	limits.cwd = other;
	take("by a name with its folder beside a \"._\" file", run({moved, out, "-q", "-p", "3"}, limits), moved);
	fs::remove_all(folder);
	fs::remove_all(other);
	return v;
}

}  // namespace render_e2e
