// Audio inputs of the renderer (tools/render/AudioFile.cpp, StreamLook.cpp): the same bytes given
// as a file by its name and through a pipe on standard input must read alike. Both are taken or
// both refused (in words that may differ), and when taken they give the same channels, rate,
// format word, announced length and frames, bit for bit. The one refusal a stream may get where its
// file has none is that of a format past the most of a stream read before it is judged, which
// needs an input longer than any given here.
// VORTIGAN_FUZZ_KEEP_GOING=FOLDER keeps each input that reads otherwise in FOLDER (NAME, and what
// differs in NAME.txt) and goes on, for a long run that collects them all.
#include "tools/render/AudioFile.h"
#include "tools/render/StreamLook.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The most frames compared: a few bytes of FLAC or MPEG may decode to many.
constexpr int64_t MAX_FRAMES = int64_t(1) << 18;
constexpr int64_t BLOCK_FRAMES = 4096;

struct Outcome {
	std::string refusal;  // empty: taken
	int32_t sample_rate = 0;
	int32_t format = 0;
	int nbr_chn = 0;
	int64_t nbr_frames = 0;
	bool length_known_flag = false;
	int64_t frames_read = 0;
	std::string read_err;  // empty: read to its end, or to MAX_FRAMES
	std::vector<float> samples;  // interleaved
};

void read_frames(render::AudioReader& reader, Outcome& o)
{
	o.sample_rate = reader.get_sample_rate();
	o.format = reader.get_format();
	o.nbr_chn = reader.get_nbr_chn();
	o.nbr_frames = reader.get_nbr_frames();
	o.length_known_flag = reader.is_length_known();
	std::vector<std::vector<float>> chn(size_t(o.nbr_chn), std::vector<float>(size_t(BLOCK_FRAMES)));
	std::vector<float*> ptr;
	for (std::vector<float>& c : chn) {
		ptr.push_back(c.data());
	}
	while (o.frames_read < MAX_FRAMES) {
		const int64_t n = reader.read(ptr.data(), std::min(BLOCK_FRAMES, MAX_FRAMES - o.frames_read), o.read_err);
		if (n <= 0) {
			break;
		}
		for (int64_t i = 0; i < n; ++i) {
			for (const std::vector<float>& c : chn) {
				o.samples.push_back(c[size_t(i)]);
			}
		}
		o.frames_read += n;
	}
}

std::string folder_for_file()
{
	const char* tmp = std::getenv("TMPDIR");
	std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/fuzz_audio_pipe.XXXXXX";
	if (::mkdtemp(&templ[0]) == nullptr) {
		std::perror("mkdtemp");
		std::abort();
	}
	return templ;
}

void write_bytes(const std::string& path, const uint8_t* data, size_t size)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
	if (!out.flush()) {
		std::fprintf(stderr, "cannot write %s\n", path.c_str());
		std::abort();
	}
}

// The bytes as a file by its name, in a folder of its own: the name is needed only to open it, and
// is gone before the frames, or the pipe, are read.
Outcome read_file(const std::string& folder, const uint8_t* data, size_t size)
{
	// A name without an extension: libsndfile takes some formats by their name's.
	const std::string path = folder + "/input";
	write_bytes(path, data, size);
	Outcome o;
	render::AudioReader reader;
	o.refusal = reader.open(path);
	::unlink(path.c_str());
	::rmdir(folder.c_str());
	if (o.refusal.empty()) {
		read_frames(reader, o);
	}
	return o;
}

uint64_t hash_of(const uint8_t* data, size_t size)
{
	uint64_t h = 0xcbf29ce484222325ull;
	for (size_t i = 0; i < size; ++i) {
		h = (h ^ data[i]) * 0x100000001b3ull;
	}
	return h;
}

// Writes the bytes into the pipe in pieces of many sizes (the first shorter than any header), as
// a writer's blocks come. A reader that stops reading (a refusal) closes its end: the write fails
// with EPIPE, and the SIGPIPE it raises stays blocked on this thread and is dropped with it.
void feed(int fd, const uint8_t* data, size_t size, uint64_t seed)
{
	sigset_t pipe_sig;
	sigemptyset(&pipe_sig);
	sigaddset(&pipe_sig, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipe_sig, nullptr);
	size_t done = 0;
	for (uint64_t k = 0; done < size; ++k) {
		seed = seed * 6364136223846793005ull + 1442695040888963407ull;
		const size_t piece = size_t(1 + (seed >> 33) % (k == 0 ? 16 : 8192));
		const ssize_t w = ::write(fd, data + done, std::min(piece, size - done));
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			break;
		}
		done += size_t(w);
	}
	::close(fd);
}

// The bytes through a pipe on standard input, fed by a thread of ours.
Outcome read_pipe(const uint8_t* data, size_t size)
{
	Outcome o;
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0) {
		std::perror("pipe2");
		std::abort();
	}
	const int saved_in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
	if (saved_in < 0 || ::dup2(fds[0], STDIN_FILENO) < 0) {
		std::perror("standard input");
		std::abort();
	}
	::close(fds[0]);
	std::thread feeder(feed, fds[1], data, size, hash_of(data, size));
	render::AudioReader reader;
	o.refusal = reader.open("-");
	// The pipe's last reader goes: a feeder still writing (to a reader that refused) stops.
	::dup2(saved_in, STDIN_FILENO);
	::close(saved_in);
	feeder.join();
	if (o.refusal.empty()) {
		read_frames(reader, o);
	}
	return o;
}

bool same_sample(float a, float b)
{
	return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(a)) == 0;
}

// What differs between the two, or an empty string.
std::string difference(const Outcome& file, const Outcome& pipe, size_t size)
{
	std::ostringstream d;
	if (file.refusal.empty() != pipe.refusal.empty()) {
		const bool bound_flag = pipe.refusal.find("its format does not lie within its first") != std::string::npos;
		if (!(bound_flag && file.refusal.empty() && int64_t(size) > render::MAX_STREAM_LOOK)) {
			d << (file.refusal.empty() ? "the file is taken, the pipe refused" : "the pipe is taken, the file refused");
		}
		return d.str();
	}
	if (!file.refusal.empty()) {
		return std::string();
	}
	if (file.nbr_chn != pipe.nbr_chn) {
		d << "channels " << file.nbr_chn << " / " << pipe.nbr_chn << "; ";
	}
	if (file.sample_rate != pipe.sample_rate) {
		d << "rate " << file.sample_rate << " / " << pipe.sample_rate << "; ";
	}
	if (file.format != pipe.format) {
		d << std::hex << "format 0x" << file.format << " / 0x" << pipe.format << std::dec << "; ";
	}
	if (file.nbr_frames != pipe.nbr_frames || file.length_known_flag != pipe.length_known_flag) {
		d << "announced frames " << file.nbr_frames << (file.length_known_flag ? "" : " (open)") << " / "
		  << pipe.nbr_frames << (pipe.length_known_flag ? "" : " (open)") << "; ";
	}
	if (file.frames_read != pipe.frames_read) {
		d << "frames read " << file.frames_read << " / " << pipe.frames_read << "; ";
	}
	if (file.read_err.empty() != pipe.read_err.empty()) {
		d << "read error \"" << file.read_err << "\" / \"" << pipe.read_err << "\"; ";
	}
	const size_t common = std::min(file.samples.size(), pipe.samples.size());
	for (size_t i = 0; i < common; ++i) {
		if (!same_sample(file.samples[i], pipe.samples[i])) {
			d << "samples differ from sample " << i << " (" << file.samples[i] << " / " << pipe.samples[i] << "); ";
			break;
		}
	}
	return d.str();
}

}  // namespace

// libsndfile 1.2.0 does not free the Vorbis decoder's state of an Ogg stream whose Vorbis headers
// it refuses (not ours to fix): that leak alone is let pass.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:vorbis_info_init\n";
}

// Without the table of those let pass after each check for leaks.
extern "C" const char* __lsan_default_options()
{
	return "print_suppressions=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// Standard input is borrowed for each pipe: it must be open to be given back.
	if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
		const int fd = ::open("/dev/null", O_RDONLY);
		if (fd != STDIN_FILENO) {
			std::abort();
		}
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const uint8_t none = 0;
	if (data == nullptr) {
		data = &none;
	}
	const Outcome file = read_file(folder_for_file(), data, size);
	const Outcome pipe = read_pipe(data, size);

	const std::string diff = difference(file, pipe, size);
	if (diff.empty()) {
		return 0;
	}
	std::ostringstream report;
	report << diff << "\n";
	for (const Outcome* o : {&file, &pipe}) {
		report << (o == &file ? "file: " : "pipe: ");
		if (o->refusal.empty()) {
			report << std::hex << "taken, format 0x" << o->format << std::dec << ", " << o->nbr_chn << " channel(s), "
				   << o->sample_rate << " Hz, " << o->nbr_frames << (o->length_known_flag ? "" : " (open)")
				   << " frames announced, " << o->frames_read << " read\n";
		} else {
			report << o->refusal << "\n";
		}
	}
	const char* keep = std::getenv("VORTIGAN_FUZZ_KEEP_GOING");
	if (keep != nullptr && keep[0] != '\0') {
		char name[17];
		std::snprintf(name, sizeof(name), "%016llx", static_cast<unsigned long long>(hash_of(data, size)));
		const std::string kept = std::string(keep) + "/" + name;
		write_bytes(kept, data, size);
		const std::string text = report.str();
		write_bytes(kept + ".txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
		return 0;
	}
	std::fprintf(stderr, "the file and the pipe read an input of %zu bytes otherwise: %s", size, report.str().c_str());
	std::abort();
}
