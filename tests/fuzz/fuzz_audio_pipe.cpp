// Audio inputs of the renderer (tools/render/AudioFile.cpp, StreamLook.cpp): the same bytes read by
// a file's name and as a stream on standard input must read alike. Each input (expanded first when
// it stands for a long one, see LongInput.h) is read
// - as a file named without an ending, so that libsndfile takes its format from a header only;
// - under each ending libsndfile takes a format from when it knows no header (ENDINGS);
// - through a pipe on standard input, written in pieces of many sizes;
// - from a regular file on standard input, at its start (`< file`), and standing past bytes another
//   program read before it;
// - named as an MPEG file (.mp3) by its name, beside a "._" file and through a named pipe.
// Six properties are checked, each a pair of readings: the stream at an offset reads as the pipe,
// word for word; the pipe reads as the file without an ending, and so does standard input's file;
// and, where an ending makes the file read otherwise than without one, the pipe against that file;
// the file named .mp3 against the same beside a "._" file, and against a named pipe of its name. Alike means both taken, with the
// same channels, rate, format word, announced length, frames and samples bit for bit, read error and
// warning; or both refused in the same words. The readings' names are made alike first (the file's
// path and "-" both become NAME_MARK). What may differ is in ALLOWANCES: each difference let pass is
// named there, with why, and only where it applies.
// VORTIGAN_FUZZ_KEEP_GOING=FOLDER goes on past every difference, let pass or not, and keeps in
// FOLDER the smallest input of each kind (which pair, the allowance or none, what each side gave,
// numbers aside): KIND (the input as given), KIND.txt (what each side gave, in its own words) and,
// for an input that stands for a long one, KIND.long (the bytes it stands for).
#include "fuzz/LongInput.h"
#include "tools/render/AudioReader.h"
#include "tools/render/FileBytes.h"
#include "tools/render/StreamLook.h"

#include <fcntl.h>
#include <poll.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

static_assert(int64_t(fuzz::LOOK_BOUND) == render::MAX_STREAM_LOOK, "the long seeds' headers end about the look's bound");
static_assert(fuzz::LONG_MOST > fuzz::LOOK_BOUND, "a long input reaches past the look's bound");

// The most frames compared: a few bytes of FLAC or MPEG may decode to many.
constexpr int64_t MAX_FRAMES = int64_t(1) << 18;
constexpr int64_t BLOCK_FRAMES = 4096;

// The endings libsndfile reads a format from when it recognises no header: .au and .snd as
// headerless u-law (8 kHz, mono), .vox as VOX ADPCM (8 kHz; .vox6 6 kHz), .gsm as GSM 6.10 (8 kHz);
// a .mp3 is given to the MPEG decoder to try.
const char* const ENDINGS[] = {".mp3", ".au", ".snd", ".vox", ".vox6", ".vox8", ".gsm"};
// The longest input read as a .mp3: the MPEG decoder reads bytes in which it finds no frame one at a
// time, some 30 s for 16 MiB of them.
constexpr size_t MAX_MPEG_NAMED = size_t(1) << 20;

// What stands for the input's name in the words compared.
const char* const NAME_MARK = "<input>";
const char* const FOLDER_MARK = "<folder>/";

struct Outcome {
	std::string refusal;  // in the reader's words; empty: taken
	std::string words;  // the refusal, its name made alike
	int32_t sample_rate = 0;
	int32_t format = 0;
	int nbr_chn = 0;
	int64_t nbr_frames = 0;
	bool length_known_flag = false;
	int64_t frames_read = 0;
	std::string read_err;  // its name made alike; empty: read to its end, or to MAX_FRAMES
	std::string warning;  // the reader's warning once the frames are read, its name made alike
	std::vector<float> samples;  // interleaved
	bool is_taken() const { return refusal.empty(); }
};

std::string replace_all(std::string s, const std::string& what, const std::string& with)
{
	for (size_t at = s.find(what); !what.empty() && at != std::string::npos; at = s.find(what, at + with.size())) {
		s.replace(at, what.size(), with);
	}
	return s;
}

// The words with the input's name, a path or standard input's "-", made alike; so is the folder each
// reading has of its own, which words may name apart from the input (a file to write beside it).
std::string alike(const std::string& words, const std::string& path)
{
	if (path == "-") {
		return replace_all(words, "\"-\"", std::string("\"") + NAME_MARK + "\"");
	}
	const std::string named = replace_all(words, path, NAME_MARK);
	const size_t slash = path.rfind('/');
	return slash == std::string::npos || slash == 0 ? named : replace_all(named, path.substr(0, slash + 1), FOLDER_MARK);
}

// Opens the reader; the frames are read by read_frames.
void open_reader(render::AudioReader& reader, const std::string& path, Outcome& o)
{
	o.refusal = reader.open(path);
	o.words = alike(o.refusal, path);
	if (o.is_taken()) {
		o.sample_rate = reader.get_sample_rate();
		o.format = reader.get_format();
		o.nbr_chn = reader.get_nbr_chn();
		o.nbr_frames = reader.get_nbr_frames();
		o.length_known_flag = reader.is_length_known();
	}
}

// Reads the frames of a reader that took its input; keeps the samples when asked.
void read_frames(render::AudioReader& reader, const std::string& path, Outcome& o, bool keep_flag = true)
{
	if (!o.is_taken()) {
		return;
	}
	const size_t nbr_chn = size_t(o.nbr_chn);
	std::vector<float> block(nbr_chn * size_t(BLOCK_FRAMES));
	std::vector<float*> ptr;
	for (size_t c = 0; c < nbr_chn; ++c) {
		ptr.push_back(block.data() + c * size_t(BLOCK_FRAMES));
	}
	std::string err;
	while (o.frames_read < MAX_FRAMES) {
		const int64_t n = reader.read(ptr.data(), std::min(BLOCK_FRAMES, MAX_FRAMES - o.frames_read), err);
		if (n <= 0) {
			break;
		}
		if (keep_flag) {
			const size_t at = o.samples.size();
			o.samples.resize(at + size_t(n) * nbr_chn);
			float* out = o.samples.data() + at;
			for (size_t i = 0; i < size_t(n); ++i) {
				for (size_t c = 0; c < nbr_chn; ++c) {
					*out++ = ptr[c][i];
				}
			}
		}
		o.frames_read += n;
	}
	o.read_err = alike(err, path);
	o.warning = alike(reader.get_read_warning(), path);
}

std::string folder_for_files()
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

// Writes a file of `before`, then the input's first `most` bytes; its gaps of zeros are holes, which
// cost neither the time to write them nor the disk.
void write_input(const std::string& path, const fuzz::InputBytes& input, const std::vector<uint8_t>& before = {}, size_t most = SIZE_MAX)
{
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	bool ok_flag = fd >= 0;
	off_t at = 0;
	const auto put = [&](const uint8_t* data, size_t len) {
		for (size_t done = 0; ok_flag && done < len;) {
			const ssize_t w = ::pwrite(fd, data + done, len - done, at + off_t(done));
			ok_flag = w > 0 || (w < 0 && errno == EINTR);
			done += size_t(std::max<ssize_t>(w, 0));
		}
		at += off_t(len);
	};
	put(before.data(), before.size());
	size_t left = std::min(most, input.size());
	for (const fuzz::InputBytes::Part& p : input.parts()) {
		const size_t len = std::min(p.len, left);
		if (p.data != nullptr) {
			put(p.data, len);
		} else {
			at += off_t(len);
		}
		left -= len;
	}
	ok_flag = ok_flag && ::ftruncate(fd, at) == 0;
	if (fd < 0 || ::close(fd) != 0 || !ok_flag) {
		std::fprintf(stderr, "cannot write %s\n", path.c_str());
		std::abort();
	}
}

void rename_file(const std::string& from, const std::string& to)
{
	if (::rename(from.c_str(), to.c_str()) != 0) {
		std::perror("rename");
		std::abort();
	}
}

uint64_t hash_of(const uint8_t* data, size_t size)
{
	uint64_t h = 0xcbf29ce484222325ull;
	for (size_t i = 0; i < size; ++i) {
		h = (h ^ data[i]) * 0x100000001b3ull;
	}
	return h;
}

// A number of the bytes to choose their pieces by: of their size and their first bytes only, which is
// enough to tell inputs apart and costs little on a long one.
uint64_t seed_of(const fuzz::InputBytes& input)
{
	const std::vector<uint8_t> head = input.get(0, 4096);
	return hash_of(head.data(), head.size()) ^ (uint64_t(input.size()) * 0x9E3779B97F4A7C15ull);
}

// Whether libsndfile recognises no header in the file: only then does it look at the name's ending.
bool is_unrecognised(const std::string& path)
{
	SF_INFO info{};
	SNDFILE* const f = sf_open(path.c_str(), SFM_READ, &info);
	if (f != nullptr) {
		sf_close(f);
		return false;
	}
	return sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
}

// The bytes as a file in a folder of its own, named without an ending and, where libsndfile
// recognises no header in it, with each of ENDINGS. The names are needed only to open the file, and
// are gone before the frames, or a stream, are read.
struct Named {
	Outcome plain;  // without an ending
	std::vector<std::pair<std::string, Outcome>> endings;  // ending, reading
};

Named read_named(const fuzz::InputBytes& input)
{
	const std::string folder = folder_for_files();
	const std::string plain_path = folder + "/input";
	write_input(plain_path, input);
	Named n;
	render::AudioReader plain;
	open_reader(plain, plain_path, n.plain);
	std::string path = plain_path;
	std::vector<std::unique_ptr<render::AudioReader>> readers;
	std::vector<std::string> paths;
	if (is_unrecognised(plain_path)) {
		for (const std::string ending : ENDINGS) {
			if (ending == ".mp3" && input.size() > MAX_MPEG_NAMED) {
				continue;
			}
			rename_file(path, plain_path + ending);
			path = plain_path + ending;
			readers.emplace_back(new render::AudioReader);
			n.endings.emplace_back(ending, Outcome());
			open_reader(*readers.back(), path, n.endings.back().second);
			paths.push_back(path);
		}
	}
	::unlink(path.c_str());
	::rmdir(folder.c_str());
	read_frames(plain, plain_path, n.plain);
	for (size_t i = 0; i < readers.size(); ++i) {
		read_frames(*readers[i], paths[i], n.endings[i].second, false);
	}
	return n;
}

// Whether a file of the first MAX_STREAM_LOOK bytes, named without an ending, is refused: then no
// format libsndfile takes lies within them.
bool is_look_refused(const fuzz::InputBytes& input)
{
	const std::string folder = folder_for_files();
	const std::string path = folder + "/input";
	write_input(path, input, {}, size_t(render::MAX_STREAM_LOOK));
	render::AudioReader reader;
	const bool refused_flag = !reader.open(path).empty();
	::unlink(path.c_str());
	::rmdir(folder.c_str());
	return refused_flag;
}

// Writes the bytes into the pipe in pieces of many sizes (the first shorter than any header), as
// a writer's blocks come. A reader that stops reading (a refusal) closes its end: the write fails
// with EPIPE, and the SIGPIPE it raises stays blocked on the feeder's thread and is dropped there.
void feed(int fd, const fuzz::InputBytes& input, uint64_t seed)
{
	static const uint8_t zeros[8192] = {};
	uint64_t k = 0;
	for (const fuzz::InputBytes::Part& p : input.parts()) {
		for (size_t done = 0; done < p.len; ++k) {
			seed = seed * 6364136223846793005ull + 1442695040888963407ull;
			const size_t piece = std::min(size_t(1 + (seed >> 33) % (k == 0 ? 16 : sizeof(zeros))), p.len - done);
			const ssize_t w = ::write(fd, p.data != nullptr ? p.data + done : zeros, piece);
			if (w < 0 && errno == EINTR) {
				continue;
			}
			if (w <= 0) {
				::close(fd);
				return;
			}
			done += size_t(w);
		}
	}
	::close(fd);
}

// The one thread that feeds each pipe in turn, made once: under AddressSanitizer a thread costs
// more to make and to end than most inputs take to read.
class Feeder {
public:
	static Feeder& get()
	{
		static Feeder* const f = new Feeder;  // never ends: its thread waits for the next pipe
		return *f;
	}
	// Feeds the bytes into fd, which it then closes, while the caller reads the pipe; or into the
	// named pipe at `fifo`, once a reader has opened it.
	void start(int fd, const fuzz::InputBytes& input, const std::string& fifo = std::string())
	{
		std::lock_guard<std::mutex> lock(_m);
		_job = {fd, &input, seed_of(input), fifo};
		_busy_flag = true;
		_cv.notify_all();
	}
	// Waits until the pipe is fed, or its reader has gone.
	void wait()
	{
		std::unique_lock<std::mutex> lock(_m);
		_cv.wait(lock, [this] { return !_busy_flag; });
	}

private:
	struct Job {
		int fd;
		const fuzz::InputBytes* input;
		uint64_t seed;
		std::string fifo;
	};
	Feeder()
	: _thread([this] { run(); })
	{
		_thread.detach();
	}
	void run()
	{
		sigset_t pipe_sig;
		sigemptyset(&pipe_sig);
		sigaddset(&pipe_sig, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &pipe_sig, nullptr);
		for (;;) {
			Job job;
			{
				std::unique_lock<std::mutex> lock(_m);
				_cv.wait(lock, [this] { return _busy_flag; });
				job = _job;
			}
			if (!job.fifo.empty()) {
				job.fd = ::open(job.fifo.c_str(), O_WRONLY | O_CLOEXEC);
			}
			if (job.fd >= 0) {
				feed(job.fd, *job.input, job.seed);
			}
			std::lock_guard<std::mutex> lock(_m);
			_busy_flag = false;
			_cv.notify_all();
		}
	}

	std::mutex _m;
	std::condition_variable _cv;
	Job _job{};
	bool _busy_flag = false;
	std::thread _thread;
};

// Reads "-" with standard input on fd, which it takes; the feeder (when given) is waited for once
// the reader has opened.
Outcome read_standard_input(int fd, Feeder* feeder)
{
	const int saved_in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
	if (saved_in < 0 || ::dup2(fd, STDIN_FILENO) < 0) {
		std::perror("standard input");
		std::abort();
	}
	::close(fd);
	Outcome o;
	render::AudioReader reader;
	open_reader(reader, "-", o);
	// Standard input's last reader goes: a feeder still writing (to a reader that refused) stops.
	::dup2(saved_in, STDIN_FILENO);
	::close(saved_in);
	if (feeder != nullptr) {
		feeder->wait();
	}
	read_frames(reader, "-", o);
	return o;
}

// The bytes through a pipe on standard input, fed by a thread of ours.
Outcome read_pipe(const fuzz::InputBytes& input)
{
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0) {
		std::perror("pipe2");
		std::abort();
	}
	Feeder& feeder = Feeder::get();
	feeder.start(fds[1], input);
	return read_standard_input(fds[0], &feeder);
}

// The bytes on standard input from a regular file of theirs, at its start (`render - < file`).
Outcome read_standard_input_file(const fuzz::InputBytes& input)
{
	const std::string folder = folder_for_files();
	const std::string path = folder + "/standard-input";
	write_input(path, input);
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	::unlink(path.c_str());
	::rmdir(folder.c_str());
	if (fd < 0) {
		std::perror("standard input's file");
		std::abort();
	}
	return read_standard_input(fd, nullptr);
}

// The bytes on standard input from a regular file that holds others before them, standing where
// they start: what came before was read by another program (`{ head -c N >/dev/null; render -; }
// < file`). The bytes before them are the input's own first ones, so that a reader that went back
// to the file's start would find a header there.
Outcome read_at_offset(const fuzz::InputBytes& input)
{
	const size_t skip = size_t(1 + seed_of(input) % 4096);
	std::vector<uint8_t> before = input.get(0, skip);
	before.resize(skip, uint8_t('x'));
	const std::string folder = folder_for_files();
	const std::string path = folder + "/standard-input";
	write_input(path, input, before);
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	::unlink(path.c_str());
	::rmdir(folder.c_str());
	if (fd < 0 || ::lseek(fd, off_t(skip), SEEK_SET) != off_t(skip)) {
		std::perror("standard input's file");
		std::abort();
	}
	return read_standard_input(fd, nullptr);
}

// Lets a writer of the named pipe at `path` go, should it still wait for a reader or write to one
// that has stopped reading: its bytes are read to their end and dropped.
void release_writer(const std::string& path)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return;
	}
	std::vector<uint8_t> b(65536);
	for (;;) {
		const ssize_t n = ::read(fd, b.data(), b.size());
		if (n == 0) {
			break;  // no writer, and nothing left
		}
		if (n < 0 && errno == EAGAIN) {
			pollfd pfd = {fd, POLLIN, 0};
			::poll(&pfd, 1, 1000);
		} else if (n < 0 && errno != EINTR) {
			break;
		}
	}
	::close(fd);
}

// How a file named as an MPEG file comes to the reader besides by its name: beside a "._" file,
// which makes the reader take it through a descriptor of its own, or through a named pipe of that
// name (which the feeder opens to write as the reader opens it to read).
enum class Way {
	NAME,
	FORK,
	FIFO
};

Outcome read_as_mpeg(const fuzz::InputBytes& input, Way way)
{
	const std::string folder = folder_for_files();
	const std::string path = folder + "/input.mp3";
	const std::string fork = folder + "/._input.mp3";
	Outcome o;
	render::AudioReader reader;
	if (way == Way::FIFO) {
		Feeder& feeder = Feeder::get();
		if (::mkfifo(path.c_str(), 0600) != 0) {
			std::perror("named pipe");
			std::abort();
		}
		// The reader's open of the pipe waits for the feeder's; libFuzzer's timer signal may cut
		// it short ("Interrupted system call"), as a user's signal would, before the pipe was
		// opened: the feeder's own open is then let go, and the reading done again.
		const std::string interrupted = std::strerror(EINTR);
		for (int tries = 0; tries < 3; ++tries) {
			feeder.start(-1, input, path);
			open_reader(reader, path, o);
			release_writer(path);
			feeder.wait();
			if (o.refusal.size() < interrupted.size() || o.refusal.compare(o.refusal.size() - interrupted.size(), interrupted.size(), interrupted) != 0) {
				break;
			}
		}
	} else {
		write_input(path, input);
		if (way == Way::FORK) {
			write_bytes(fork, reinterpret_cast<const uint8_t*>("x"), 1);
		}
		open_reader(reader, path, o);
	}
	read_frames(reader, path, o);
	::unlink(fork.c_str());
	::unlink(path.c_str());
	::rmdir(folder.c_str());
	return o;
}

bool same_sample(float a, float b)
{
	return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(a)) == 0;
}

// What differs between two readings: a line for each field, "field: what each gave".
std::vector<std::string> differences(const Outcome& a, const Outcome& b)
{
	std::vector<std::string> d;
	const auto add = [&](const char* field, const auto& x, const auto& y) {
		std::ostringstream s;
		s << field << ": " << x << " / " << y;
		d.push_back(s.str());
	};
	if (a.is_taken() != b.is_taken()) {
		add("taken", a.is_taken() ? "taken" : "refused", b.is_taken() ? "taken" : "refused");
		return d;
	}
	if (!a.is_taken()) {
		if (a.words != b.words) {
			add("words", a.words, b.words);
		}
		return d;
	}
	if (a.nbr_chn != b.nbr_chn) {
		add("channels", a.nbr_chn, b.nbr_chn);
	}
	if (a.sample_rate != b.sample_rate) {
		add("rate", a.sample_rate, b.sample_rate);
	}
	if (a.format != b.format) {
		std::ostringstream x, y;
		x << std::hex << "0x" << a.format;
		y << std::hex << "0x" << b.format;
		add("format", x.str(), y.str());
	}
	if (a.nbr_frames != b.nbr_frames || a.length_known_flag != b.length_known_flag) {
		add("announced frames", std::to_string(a.nbr_frames) + (a.length_known_flag ? "" : " (open)"),
		    std::to_string(b.nbr_frames) + (b.length_known_flag ? "" : " (open)"));
	}
	if (a.frames_read != b.frames_read) {
		add("frames read", a.frames_read, b.frames_read);
	}
	if (a.read_err != b.read_err) {
		add("read error", "\"" + a.read_err + "\"", "\"" + b.read_err + "\"");
	}
	if (a.warning != b.warning) {
		add("warning", "\"" + a.warning + "\"", "\"" + b.warning + "\"");
	}
	const size_t common = std::min(a.samples.size(), b.samples.size());
	for (size_t i = 0; i < common; ++i) {
		if (!same_sample(a.samples[i], b.samples[i])) {
			add("samples", "from sample " + std::to_string(i), std::to_string(a.samples[i]) + " / " + std::to_string(b.samples[i]));
			break;
		}
	}
	return d;
}

bool has(const std::string& words, const char* part)
{
	return words.find(part) != std::string::npos;
}

// The pairs of readings compared. The first of each is the one the second must read as.
enum class Pair {
	FILE,  // the file named without an ending, the pipe
	ENDING,  // the file under an ending that makes it read otherwise than without one, the pipe
	OFFSET,  // the pipe, standard input from a file standing past bytes another program read
	STDIN_FILE,  // the file named without an ending, standard input from that file at its start
	FORK,  // the file named as an MPEG file, the same beside a "._" file
	FIFO  // the file named as an MPEG file, a named pipe of that name
};

// Where the ID3 tags at the start of the input end, as libsndfile skips them (see id3_tag_bytes).
size_t end_of_tags(const fuzz::InputBytes& input)
{
	size_t at = 0;
	for (;;) {
		const std::vector<uint8_t> h = input.get(at, 10);
		const int64_t tag = (h.size() == 10) ? render::id3_tag_bytes(h.data()) : 0;
		if (tag == 0 || at + size_t(tag) >= input.size()) {
			return at;
		}
		at += size_t(tag);
	}
}

// One input and what it gave, for the allowances to look at.
struct Case {
	const fuzz::InputBytes& input;
	const Named& named;
	mutable int look_refused = -1;  // is_look_refused(input), once asked
	// The pipe reads as the file without an ending, or otherwise only as an allowance lets pass
	// (told once that pair is checked).
	bool stream_as_plain_flag = true;

	// Whether the header runs on past the most of a stream read before it is judged: the stream goes
	// on past that bound, and a file of the bytes up to it is refused (no format libsndfile takes lies
	// within them). MPEG audio, taken by its first frame's head, has its format within when that
	// head lies within (after the ID3 tags before it), though the frame may end past it.
	bool is_past_look() const
	{
		if (int64_t(input.size()) <= render::MAX_STREAM_LOOK) {
			return false;
		}
		const Outcome& file = named.plain;
		if (file.is_taken() && (file.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG
		    && int64_t(end_of_tags(input)) + 4 <= render::MAX_STREAM_LOOK) {
			return false;
		}
		if (look_refused < 0) {
			look_refused = is_look_refused(input) ? 1 : 0;
		}
		return look_refused == 1;
	}
};

// Words of the refusals the allowances name.
const char* const BOUND_WORDS = "its format does not lie within its first";
const char* const NO_NAME_WORDS = "Standard input has no name whose ending gives its format";
const char* const UNKNOWN_WORDS = "Format not recognised.";
const char* const NOT_READ_WORDS = "which is not read: convert it";

// A difference let pass: the pair it is seen in, its name, why, until when (nullptr: for good), and
// where it applies (given the first reading of the pair and the second).
struct Allowance {
	Pair pair;
	const char* name;
	const char* why;
	const char* until;
	bool (*applies)(const Case& c, const Outcome& first, const Outcome& stream);
};

// Standard input refused for want of a name, in the words the file without an ending is refused in
// and words that say so.
bool refused_for_no_name(const Case&, const Outcome& file, const Outcome& stream)
{
	return has(stream.words, NO_NAME_WORDS) && has(file.words, UNKNOWN_WORDS)
	       && stream.words.substr(0, stream.words.find(NO_NAME_WORDS)) == file.words + " ";
}

// A format that is not read (Ogg FLAC), refused in the same words but for the command given as an
// example: by name it converts the file beside itself, on standard input it converts standard input.
bool refused_with_own_command(const Case&, const Outcome& file, const Outcome& stream)
{
	const std::string example = " e.g. with ";
	const size_t at = file.words.find(example);
	return has(file.words, NOT_READ_WORDS) && at != std::string::npos
	       && stream.words.compare(0, at + example.size(), file.words, 0, at + example.size()) == 0
	       && stream.words.size() > 2 && stream.words.compare(stream.words.size() - 2, 2, " -") == 0;
}

// The differences let pass. Any other fails the run. A row with an `until` lets pass what the reader
// does today and should not: drop it once the reader is mended.
const Allowance ALLOWANCES[] = {
	{Pair::FILE, "empty",
     "nothing to read is told as \"standard input is empty\" piped, as \"it is empty\" by name",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 return c.input.empty() && has(file.words, ": it is empty") && has(stream.words, ": standard input is empty");
	 }},
	{Pair::FILE, "bound",
     "a stream whose header runs on past the most of it read before it is judged is refused so, its "
     "file taken or refused otherwise; only where the header does run past that bound (see is_past_look)",
     nullptr,
     [](const Case& c, const Outcome&, const Outcome& stream) {
		 return has(stream.words, BOUND_WORDS) && c.is_past_look();
	 }},
	{Pair::FILE, "no name",
     "standard input has no name whose ending could give its bytes a format (libsndfile takes some bytes "
     "only so): where the file without an ending is refused as a format not recognised, the stream is "
     "refused in those words and words that say so",
     nullptr,
     refused_for_no_name},
	{Pair::FILE, "own command",
     "a format that is not read is refused in the same words; the example command that converts it names "
     "the file by name and converts standard input on a pipe",
     nullptr,
     refused_with_own_command},
	{Pair::STDIN_FILE, "empty",
     "nothing to read is told as \"standard input is empty\" on standard input, as \"it is empty\" by name",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 return c.input.empty() && has(file.words, ": it is empty") && has(stream.words, ": standard input is empty");
	 }},
	{Pair::STDIN_FILE, "no name",
     "as for the pipe: standard input has no name whose ending could give its bytes a format",
     nullptr,
     refused_for_no_name},
	{Pair::STDIN_FILE, "own command",
     "as for the pipe: the example command converts standard input",
     nullptr,
     refused_with_own_command},
	{Pair::FIFO, "empty",
     "nothing to read is told as \"standard input is empty\" through a named pipe too, as \"it is empty\" by name",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 return c.input.empty() && has(file.words, ": it is empty") && has(stream.words, "is empty");
	 }},
	{Pair::FIFO, "bound",
     "as for the pipe: a stream whose header runs on past the most of it read before it is judged",
     nullptr,
     [](const Case& c, const Outcome&, const Outcome& stream) {
		 return has(stream.words, BOUND_WORDS) && c.is_past_look();
	 }},
	{Pair::ENDING, "empty",
     "nothing to read is told as \"standard input is empty\" piped, as \"it is empty\" by any name",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 return c.input.empty() && has(file.words, ": it is empty") && has(stream.words, ": standard input is empty");
	 }},
	{Pair::ENDING, "no name",
     "the same, seen against the file taken under the ending; or the stream refused as a format that is "
     "not read (MPEG-4, AAC), as the file without an ending is, which an ending takes as headerless samples",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 return file.is_taken()
	            && ((has(c.named.plain.words, UNKNOWN_WORDS) && has(stream.words, NO_NAME_WORDS))
	                || (has(stream.words, NOT_READ_WORDS) && stream.words == c.named.plain.words));
	 }},
	{Pair::ENDING, "taken without a name",
     "an ending that takes the bytes as headerless samples (u-law, VOX, GSM) where the file without an "
     "ending is read by what its bytes show (MPEG frames behind other bytes): the stream, which has no "
     "name, is read as the file without an ending",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 return file.is_taken() && stream.is_taken() && c.named.plain.is_taken() && c.stream_as_plain_flag;
	 }},
	{Pair::ENDING, "refused by name too",
     "the ending changes only the words of a refusal (the MPEG decoder, given a .mp3, finds no frame "
     "in it): the stream, which has no name, is read as the file without an ending",
     nullptr,
     [](const Case& c, const Outcome& file, const Outcome& stream) {
		 const bool no_name_flag = has(stream.words, NO_NAME_WORDS) && has(c.named.plain.words, UNKNOWN_WORDS);
		 return !file.is_taken() && (c.stream_as_plain_flag || no_name_flag);
	 }},
};

const char* pair_name(Pair p)
{
	switch (p) {
	case Pair::FILE: return "file without an ending / pipe";
	case Pair::ENDING: return "file under an ending / pipe";
	case Pair::OFFSET: return "pipe / standard input at an offset";
	case Pair::STDIN_FILE: return "file without an ending / standard input from that file";
	case Pair::FORK: return "file named .mp3 / the same beside \"._\"";
	case Pair::FIFO: return "file named .mp3 / named pipe of that name";
	}
	return "";
}

// What a reading gave, in its own words (the true name).
std::string told(const Outcome& o)
{
	if (!o.is_taken()) {
		return o.refusal;
	}
	std::ostringstream s;
	s << std::hex << "taken, format 0x" << o.format << std::dec << ", " << o.nbr_chn << " channel(s), " << o.sample_rate
	  << " Hz, " << o.nbr_frames << (o.length_known_flag ? "" : " (open)") << " frames announced, " << o.frames_read << " read";
	if (!o.read_err.empty()) {
		s << ", read error \"" << o.read_err << "\"";
	}
	if (!o.warning.empty()) {
		s << ", warning \"" << o.warning << "\"";
	}
	return s.str();
}

// What a reading gave, for the kind of a difference: the words of a refusal with their numbers left
// out, the format word of one taken.
std::string kind_told(const Outcome& o)
{
	if (o.is_taken()) {
		std::ostringstream s;
		s << std::hex << "taken, format 0x" << o.format;
		return s.str();
	}
	std::string k = o.words;
	for (char& ch : k) {
		ch = (ch >= '0' && ch <= '9') ? '#' : ch;
	}
	return k;
}

struct Found {
	Pair pair;
	std::string ending;  // for Pair::ENDING
	const Allowance* allowance;  // nullptr: not let pass
	std::vector<std::string> diff;
	const Outcome* first;
	const Outcome* second;
};

void check(const Case& c, Pair pair, const std::string& ending, const Outcome& first, const Outcome& second, std::vector<Found>& found)
{
	std::vector<std::string> diff = differences(first, second);
	if (diff.empty()) {
		return;
	}
	const Allowance* let = nullptr;
	for (const Allowance& a : ALLOWANCES) {
		if (a.pair == pair && a.applies(c, first, second)) {
			let = &a;
			break;
		}
	}
	found.push_back({pair, ending, let, std::move(diff), &first, &second});
}

std::string kind_of(const Found& f)
{
	std::ostringstream k;
	k << pair_name(f.pair) << f.ending << "; " << (f.allowance != nullptr ? f.allowance->name : "not let pass") << "; "
	  << kind_told(*f.first) << " / " << kind_told(*f.second) << ";";
	for (const std::string& d : f.diff) {
		k << " " << d.substr(0, d.find(':'));
	}
	return k.str();
}

std::string report_of(const Found& f, size_t size, size_t expanded)
{
	std::ostringstream r;
	r << pair_name(f.pair) << f.ending << ": ";
	if (f.allowance == nullptr) {
		r << "not let pass";
	} else {
		r << "let pass as \"" << f.allowance->name << "\"";
		if (f.allowance->until != nullptr) {
			r << " until " << f.allowance->until;
		}
	}
	r << "\ninput: " << size << " bytes";
	if (expanded != size) {
		r << ", standing for " << expanded;
	}
	r << "\n";
	for (const std::string& d : f.diff) {
		r << d << "\n";
	}
	r << "first: " << told(*f.first) << "\nsecond: " << told(*f.second) << "\n";
	return r.str();
}

off_t size_of_file(const std::string& path)
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Keeps the input as the smallest of its kind in the folder.
void keep(const std::string& folder, const Found& f, const uint8_t* data, size_t size, const fuzz::InputBytes& input)
{
	const std::string kind = kind_of(f);
	char name[17];
	std::snprintf(name, sizeof(name), "%016llx", static_cast<unsigned long long>(hash_of(reinterpret_cast<const uint8_t*>(kind.data()), kind.size())));
	const std::string kept = folder + "/" + name;
	const off_t old = size_of_file(kept);
	if (old >= 0 && size_t(old) <= size) {
		return;
	}
	write_bytes(kept, data, size);
	const std::string text = "kind: " + kind + "\n" + report_of(f, size, input.size());
	write_bytes(kept + ".txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
	if (fuzz::is_long_input(data, size)) {
		write_input(kept + ".long", input);
	} else {
		::unlink((kept + ".long").c_str());
	}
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
	// Standard input is borrowed for each stream: it must be open to be given back.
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
	const fuzz::InputBytes input(data, size);
	const Named named = read_named(input);
	const Outcome pipe = read_pipe(input);
	const Outcome offset = read_at_offset(input);
	const Outcome stdin_file = read_standard_input_file(input);
	// A file named as an MPEG file, whichever way it comes (what is found keeps these to the end).
	const bool mpeg_flag = input.size() <= MAX_MPEG_NAMED;
	const Outcome by_name = mpeg_flag ? read_as_mpeg(input, Way::NAME) : Outcome();
	const Outcome beside_fork = mpeg_flag ? read_as_mpeg(input, Way::FORK) : Outcome();
	const Outcome fifo = mpeg_flag ? read_as_mpeg(input, Way::FIFO) : Outcome();

	Case c{input, named};
	std::vector<Found> found;
	check(c, Pair::OFFSET, "", pipe, offset, found);
	const size_t before_file = found.size();
	check(c, Pair::FILE, "", named.plain, pipe, found);
	c.stream_as_plain_flag = (found.size() == before_file || found.back().allowance != nullptr);
	check(c, Pair::STDIN_FILE, "", named.plain, stdin_file, found);
	for (const auto& e : named.endings) {
		if (!differences(named.plain, e.second).empty()) {
			check(c, Pair::ENDING, " " + e.first, e.second, pipe, found);
		}
	}
	if (mpeg_flag) {
		check(c, Pair::FORK, "", by_name, beside_fork, found);
		check(c, Pair::FIFO, "", by_name, fifo, found);
	}
	const char* keep_folder = std::getenv("VORTIGAN_FUZZ_KEEP_GOING");
	const bool keep_flag = keep_folder != nullptr && keep_folder[0] != '\0';
	bool failed_flag = false;
	for (const Found& f : found) {
		if (keep_flag) {
			keep(keep_folder, f, data, size, input);
		} else if (f.allowance == nullptr) {
			std::fprintf(stderr, "the readings of an input of %zu bytes differ: %s", size, report_of(f, size, input.size()).c_str());
			failed_flag = true;
		}
	}
	if (failed_flag) {
		std::abort();
	}
	return 0;
}
