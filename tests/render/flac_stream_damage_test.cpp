// A FLAC file whose metadata is damaged is read from its first frame, wherever that lies; through a
// pipe it must read the same, though the frame lies past the most of a stream read before its
// header is judged (MAX_STREAM_LOOK).
#include "tools/render/AudioReader.h"
#include "tools/render/StreamLook.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace flac_stream_damage {

typedef std::vector<uint8_t> Bytes;

constexpr int FLAC_RATE = 8000;
constexpr int FLAC_FRAMES = 240;
// Where the frames begin in the damaged file: just past the look's bound.
constexpr int64_t FRAMES_AT = render::MAX_STREAM_LOOK + 1;

std::string flac_test_dir()
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_flac_stream_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	return dir.string();
}

Bytes bytes_of_file(const std::string& path)
{
	Bytes b(size_t(fs::file_size(path)));
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	const bool ok_flag = fd >= 0 && ::read(fd, b.data(), b.size()) == ssize_t(b.size());
	if (fd >= 0) {
		::close(fd);
	}
	return ok_flag ? b : Bytes();
}

// A stereo FLAC file as libsndfile writes it, of a ramp in each channel: its STREAMINFO's body and
// its frames (after its metadata).
bool write_small_flac(const std::string& path, Bytes& info, Bytes& frames)
{
	SF_INFO sf{};
	sf.samplerate = FLAC_RATE;
	sf.channels = 2;
	sf.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
	SNDFILE* const f = sf_open(path.c_str(), SFM_WRITE, &sf);
	if (f == nullptr) {
		return false;
	}
	std::vector<float> ramp;
	for (int i = 0; i < FLAC_FRAMES; ++i) {
		ramp.push_back(float(i) / FLAC_FRAMES - 0.5f);
		ramp.push_back(0.25f - float(i) / (2 * FLAC_FRAMES));
	}
	sf_writef_float(f, ramp.data(), FLAC_FRAMES);
	sf_close(f);
	const Bytes b = bytes_of_file(path);
	// The metadata blocks, walked by their lengths to the one marked last.
	size_t at = 4;
	for (bool last_flag = false; !last_flag && at + 4 <= b.size();) {
		last_flag = (b[at] & 0x80) != 0;
		at += 4 + (size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3]);
	}
	if (b.size() < 42 || at >= b.size()) {
		return false;
	}
	info.assign(b.begin() + 8, b.begin() + 42);
	frames.assign(b.begin() + std::ptrdiff_t(at), b.end());
	return true;
}

// "fLaC", the STREAMINFO, then a block damaged into another STREAMINFO of one channel whose length
// runs on to 15 MiB (libsndfile refuses the file for it, after reading it); the frames follow
// zeros, past the look's bound.
Bytes damaged_head(const Bytes& info)
{
	const uint32_t len = 15u << 20;
	Bytes h = {'f', 'L', 'a', 'C', 0x00, 0x00, 0x00, 34};
	h.insert(h.end(), info.begin(), info.end());
	h.insert(h.end(), {0x00, uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)});
	h.insert(h.end(), info.begin(), info.end());
	h[h.size() - 34 + 12] &= 0xF1;  // the channels less one: 0
	return h;
}

// The reading of an opened reader: its format, every sample and its warning, the name it was
// opened by made "-".
struct FlacReading {
	std::string refusal;
	int nbr_chn = 0;
	int rate = 0;
	int64_t frames = 0;
	std::vector<float> samples;
	std::string err;
	std::string warning;
};

FlacReading read_flac_reader(render::AudioReader& reader, const std::string& refusal, const std::string& path)
{
	FlacReading r;
	r.refusal = refusal;
	if (!refusal.empty()) {
		return r;
	}
	r.nbr_chn = reader.get_nbr_chn();
	r.rate = reader.get_sample_rate();
	std::vector<float> buf[2] = {std::vector<float>(4096), std::vector<float>(4096)};
	float* chn[2] = {buf[0].data(), buf[1].data()};
	for (int64_t n = 0; r.nbr_chn == 2 && (n = reader.read(chn, 4096, r.err)) > 0; r.frames += n) {
		for (int64_t i = 0; i < n; ++i) {
			r.samples.push_back(buf[0][size_t(i)]);
			r.samples.push_back(buf[1][size_t(i)]);
		}
	}
	r.warning = reader.get_read_warning();
	for (size_t at = r.warning.find(path); at != std::string::npos; at = r.warning.find(path, at + 1)) {
		r.warning.replace(at, path.size(), "-");
	}
	return r;
}

TEST(FlacStreamPastDamage, AFirstFramePastTheLookIsReadThroughAPipeAsByName)
{
	const std::string dir = flac_test_dir();
	Bytes info;
	Bytes frames;
	ASSERT_TRUE(write_small_flac(dir + "/small.flac", info, frames));
	const Bytes head = damaged_head(info);
	// The file by its name, sparse: its zeros take no disk.
	const std::string path = dir + "/damaged";
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(fd, 0);
	EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
	EXPECT_EQ(::pwrite(fd, frames.data(), frames.size(), off_t(FRAMES_AT)), ssize_t(frames.size()));
	::close(fd);
	render::AudioReader by_name;
	const std::string name_refusal = by_name.open(path);
	const FlacReading file = read_flac_reader(by_name, name_refusal, path);
	ASSERT_EQ(file.refusal, "");
	EXPECT_EQ(file.frames, FLAC_FRAMES);
	EXPECT_NE(file.warning.find("damaged in a metadata block before its audio"), std::string::npos) << file.warning;

	int fds[2];
	ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
	// Closed under the writer when the reader refuses the stream: the write then fails.
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	std::thread writer([&] {
		const Bytes zeros(size_t(1) << 16, 0);
		bool ok_flag = ::write(fds[1], head.data(), head.size()) == ssize_t(head.size());
		for (int64_t at = int64_t(head.size()); ok_flag && at < FRAMES_AT;) {
			const ssize_t n = ::write(fds[1], zeros.data(), size_t(std::min<int64_t>(int64_t(zeros.size()), FRAMES_AT - at)));
			ok_flag = n > 0;
			at += std::max<ssize_t>(n, 0);
		}
		if (ok_flag) {
			ok_flag = ::write(fds[1], frames.data(), frames.size()) == ssize_t(frames.size());
		}
		::close(fds[1]);
	});
	render::AudioReader piped;
	std::string pipe_refusal = "standard input was not the pipe";
	const int saved = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
	if (::dup2(fds[0], STDIN_FILENO) == STDIN_FILENO) {
		pipe_refusal = piped.open("-");
	}
	::close(fds[0]);
	if (saved >= 0) {
		::dup2(saved, STDIN_FILENO);
		::close(saved);
	}
	writer.join();
	::signal(SIGPIPE, old_pipe);
	const FlacReading stream = read_flac_reader(piped, pipe_refusal, "-");
	EXPECT_EQ(stream.refusal, "");
	EXPECT_EQ(stream.nbr_chn, file.nbr_chn);
	EXPECT_EQ(stream.rate, file.rate);
	EXPECT_EQ(stream.frames, file.frames);
	EXPECT_TRUE(stream.samples == file.samples);
	EXPECT_EQ(stream.err, file.err);
	EXPECT_EQ(stream.warning, file.warning);
	by_name.close();
	piped.close();
	fs::remove_all(dir);
}

}  // namespace flac_stream_damage
