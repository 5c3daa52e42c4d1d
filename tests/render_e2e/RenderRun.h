// Runs the built renderer as a user would, in a child process, and gives its exit, its texts
// and the files it left; a fixture with a fresh folder and a short input per test.
#pragma once

#include "tools/render/AudioReader.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace render_e2e {

struct Result {
	int code = -1;  // exit code, -1 when ended by a signal
	int signal = 0;  // the signal that ended it, or 0
	bool timed_out = false;  // killed after the run's time limit
	std::string out;  // standard output and error together
};

// Where the child's standard output and error go.
enum class Streams {
	PIPE,  // a pipe, as ctest gives
	FILE,  // one regular file, as a shell's "> log 2>&1" gives
	DETACHED  // a regular file, input from /dev/null, in a session of its own without a terminal
};

struct RunLimits {
	uint64_t address_space = 0;  // RLIMIT_AS in bytes; 0: none (never under a sanitizer)
	uint64_t file_size = 0;  // RLIMIT_FSIZE in bytes; 0: none
	int timeout_s = 50;  // the child is killed after this
	std::string cwd;  // the child's working folder; empty: the test's
	Streams streams = Streams::PIPE;
	std::vector<int> ignored_signals;  // ignored in the child, as nohup ignores SIGHUP
	std::vector<std::string> env;  // NAME=VALUE added to the child's environment
	std::string stdin_pipe;  // a file fed to the child's standard input through a pipe; empty: none
	size_t stdin_piece = 0;  // the bytes of stdin_pipe written at a time; 0: as many as the pipe takes
	// stdin_pipe's pipe does not wait for bytes (O_NONBLOCK, as some feeders leave it), and is fed
	// slowly: each piece once the child has read the one before
	bool stdin_nonblocking = false;
	std::vector<int> closed_fds;  // the child's descriptors closed, as a shell's "<&-" closes them
	int stdin_fd = -1;  // the child's standard input, fed by the test itself; -1: none
	uid_t user = 0;  // when the test runs as root, the child runs as this user (and group); 0: as the test
};

Result run(const std::vector<std::string>& args, const RunLimits& limits = RunLimits());

// Starts the renderer without waiting; finish() collects it.
struct Running {
	pid_t pid = -1;
	int fd = -1;
	std::string out_path;  // the regular file of its output, when not a pipe
};
Running start(const std::vector<std::string>& args, const RunLimits& limits = RunLimits());
Result finish(Running& r, int timeout_s = 50);

std::vector<std::string> lines_of(const std::string& text);
// How an input reaches the renderer: by its name, through a pipe on standard input (cat FILE |),
// from the file on standard input (< FILE), or through a named pipe that the test writes it into.
enum class Feed {
	NAME,
	PIPE,
	FILE,
	FIFO
};
struct FeedWay {
	Feed feed;
	const char* what;
};
extern const FeedWay feed_arr[4];
// The name the renderer is given for the file fed so (fifo: the named pipe's path).
std::string fed_as(Feed feed, const std::string& file, const std::string& fifo);
// Renders the file fed so into out, quietly, through program 3 (and these options more).
Result render_fed(Feed feed, const std::string& file, const std::string& fifo, const std::string& out, const std::vector<std::string>& more = {});

// What standard input ("-") is told where a file of its bytes, named as that file, is told "Format
// not recognised.": standard input has no name whose ending gives its format.
std::string as_standard_input_says(std::string file_says);
// What a shell command writes on its standard output, which is a pipe (empty when it fails): a
// writer that cannot seek back leaves its header as a stream's.
std::vector<uint8_t> output_of(const std::string& command);
// Runs a shell command, its standard output and error together into the result; meanwhile, once it
// has started, runs `meanwhile` (to feed a named pipe it opens).
Result run_command(const std::string& command, const std::function<void()>& meanwhile = std::function<void()>());
// Writes the bytes into the named pipe once a program opens it to read (polled: the open fails at
// once while it has no reader), as "cat FILE > FIFO" does. A program that refuses the stream closes
// it: the write fails rather than ending the test. False when none opened it within 30 s.
bool feed_fifo(const std::string& fifo, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The first seconds of the demo file: short renders keep a table of cases fast.
render::AudioData demo_start(double seconds);
// A 32-bit float WAV written byte by byte, so any rate and any sample value can be stored.
void write_float_wav(const std::string& path, uint32_t rate, const std::vector<std::vector<float>>& chn);

class RenderE2E : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	std::string p(const std::string& name) const { return (dir / name).string(); }
	// True when the folder holds exactly these names (no temporary file left behind).
	bool only_expected_files(const std::vector<std::string>& names) const;
	std::vector<std::string> list_files() const;

	std::filesystem::path dir;
	std::string input;  // half a second of the demo file, stereo float
};

}  // namespace render_e2e
