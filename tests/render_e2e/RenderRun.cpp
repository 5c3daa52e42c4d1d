/*
 * Runs the renderer as a child process, collects what it prints and how it ends, and supplies the
 * input files and feeding methods that the end-to-end tests use. spawn() starts the child with its
 * streams, limits and environment set. finish() reads the pipe to its end or to a deadline, then
 * reaps the child. run() joins the two, while start() leaves a gap between them in which
 * render_fed() can fill a named pipe. The child sends both output streams to one place, so a
 * result holds them in the order written. The test fixture gives each case its own folder with a
 * short input.
 */
#include "support/FileBytes.h"
#include "RenderRun.h"

#include "support/ForegroundSignals.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace render_e2e {

namespace {

// Returns the child's pid, or -1 when the pipe, the streams' file or the child cannot be made.
// Once a child runs, its own failures show only as exit codes: 126 when a step before the program
// fails, 127 when the program cannot be executed. out_path is set only when the streams go to a
// file.
pid_t spawn(const std::vector<std::string>& args, const RunLimits& limits, int& read_fd, std::string& out_path)
{
	// Made without close-on-exec, because with a streams' file the child's write end has to
	// outlive execve().
	int pipe_fd[2];
	if (pipe(pipe_fd) != 0) {
		return -1;
	}
	// A stream into a regular file: the pipe then only tells when the child has ended.
	int file_fd = -1;
	if (limits.streams != Streams::PIPE) {
		std::string templ = (fs::temp_directory_path() / "vortigan_render_streams_XXXXXX").string();
		// The child's dup2() copies do not inherit the close-on-exec flag, so the program keeps
		// the file as its output streams only.
		file_fd = mkostemp(&templ[0], O_CLOEXEC);
		if (file_fd < 0) {
			close(pipe_fd[0]);
			close(pipe_fd[1]);
			return -1;
		}
		out_path = templ;
	}
	// Everything the child needs is made here: a child of vfork() may not allocate.
	std::vector<std::string> all = {VORTIGAN_RENDER_EXE};
	all.insert(all.end(), args.begin(), args.end());
	std::vector<char*> argv;
	// The pointers lead into the strings of `all`, which must not change from here until execve().
	// The same holds for env_texts below.
	for (std::string& a : all) {
		argv.push_back(&a[0]);
	}
	argv.push_back(nullptr);
	// The environment as putenv() would leave it: a NAME=VALUE replaces that name's entry in
	// place, a new name comes last.
	std::vector<std::string> env_texts;
	for (char** e = environ; *e != nullptr; ++e) {
		env_texts.emplace_back(*e);
	}
	for (const std::string& e : limits.env) {
		// The '=' stays in the compared prefix: "HOME=/x" replaces the entry that starts with
		// "HOME=" and leaves one such as "HOMEDIR=" alone.
		const std::string name_eq = e.substr(0, e.find('=') + 1);
		const auto it = std::find_if(env_texts.begin(), env_texts.end(),
		                             [&name_eq](const std::string& t) { return t.compare(0, name_eq.size(), name_eq) == 0; });
		if (it != env_texts.end()) {
			*it = e;
		} else {
			env_texts.push_back(e);
		}
	}
	std::vector<char*> envp;
	for (std::string& e : env_texts) {
		envp.push_back(&e[0]);
	}
	envp.push_back(nullptr);
	// vfork() neither copies the test's memory nor its page tables, which a sanitized test holds
	// much of; a run that forks a feeder or changes its user takes fork().
	const bool plain = limits.stdin_pipe.empty() && !(limits.user != 0 && ::geteuid() == 0);
	const pid_t pid = plain ? vfork() : fork();
	if (pid == 0) {
		const int out_fd = (file_fd >= 0) ? file_fd : pipe_fd[1];
		dup2(out_fd, STDOUT_FILENO);
		dup2(out_fd, STDERR_FILENO);
		if (limits.streams == Streams::DETACHED) {
			// A new session has no controlling terminal.
			setsid();
			const int null_fd = open("/dev/null", O_RDONLY);
			dup2(null_fd, STDIN_FILENO);
			close(null_fd);
		}
		close(pipe_fd[0]);
		if (file_fd < 0 && limits.closed_fds.empty()) {
			close(pipe_fd[1]);
		}
		// With a file, or streams that may be closed, the pipe's write end stays open in the
		// program until it ends, which the parent sees as the end of the pipe.
		::umask(022);
		test_support::signals_as_from_a_foreground();
		// An ignored signal stays ignored across execve(), so the renderer starts with it that
		// way.
		for (int sig : limits.ignored_signals) {
			::signal(sig, SIG_IGN);
		}
		// A test that ends it by SIGQUIT wants no core file.
		struct rlimit no_core = {0, 0};
		setrlimit(RLIMIT_CORE, &no_core);
		// A given descriptor takes precedence over stdin_pipe.
		if (limits.stdin_fd >= 0) {
			dup2(limits.stdin_fd, STDIN_FILENO);
		} else if (!limits.stdin_pipe.empty()) {
			int in_fd[2];
			if (pipe(in_fd) != 0) {
				_exit(126);
			}
			// The feeder is a child of the process that becomes the renderer, so finish() waits
			// for the renderer alone.
			if (fork() == 0) {
				// The feeder: the file's bytes into the pipe, as "cat FILE |" gives them. It holds
				// none of the renderer's output streams, so their end is the renderer's.
				close(in_fd[0]);
				close(STDOUT_FILENO);
				close(STDERR_FILENO);
				// With a streams' file the write end was left open above. The feeder drops its
				// copy, or the parent would see the pipe end only when the feeder does.
				if (file_fd >= 0) {
					close(pipe_fd[1]);
				}
				const std::vector<uint8_t> bytes = read_bytes(limits.stdin_pipe);
				size_t done = 0;
				while (done < bytes.size()) {
					// 10,000 bytes in pieces of 4,096 go as 4,096, 4,096 and 1,808. A piece of 0
					// means all that is left at once.
					const size_t piece = limits.stdin_piece > 0 ? limits.stdin_piece : bytes.size();
					const ssize_t n = write(in_fd[1], bytes.data() + done, std::min(piece, bytes.size() - done));
					if (n <= 0) {
						break;
					}
					done += size_t(n);
					// Polled until the pipe is empty, or its reader gone.
					for (int held = 1; limits.stdin_nonblocking && held > 0;) {
						// No events are asked for, yet poll() still reports POLLERR, which on a
						// pipe's write end means that no reader is left. FIONREAD tells how many
						// bytes wait unread, so the next piece goes into an empty pipe.
						struct pollfd pfd = {in_fd[1], 0, 0};
						if ((poll(&pfd, 1, 1) > 0 && (pfd.revents & POLLERR) != 0) || ioctl(in_fd[1], FIONREAD, &held) != 0) {
							_exit(0);
						}
					}
				}
				_exit(0);
			}
			if (limits.stdin_nonblocking) {
				// The flag belongs to the open pipe end, not to the descriptor number, so it
				// follows the dup2() to standard input.
				fcntl(in_fd[0], F_SETFL, O_NONBLOCK);
			}
			dup2(in_fd[0], STDIN_FILENO);
			close(in_fd[0]);
			close(in_fd[1]);
		}
		if (limits.address_space != 0) {
			// Set after the feeder was forked, so it binds the renderer and not the feeder.
			struct rlimit rl = {rlim_t(limits.address_space), rlim_t(limits.address_space)};
			setrlimit(RLIMIT_AS, &rl);
		}
		// The feeder was forked before this: a relative stdin_pipe is read from the test's folder,
		// while relative names in the arguments are taken from the new one.
		if (!limits.cwd.empty() && chdir(limits.cwd.c_str()) != 0) {
			_exit(126);
		}
		if (limits.file_size != 0) {
			struct rlimit rl = {rlim_t(limits.file_size), rlim_t(limits.file_size)};
			setrlimit(RLIMIT_FSIZE, &rl);
		}
		for (const int fd : limits.closed_fds) {
			close(fd);
		}
		// Root may write into any folder: a user who may not is played by another one.
		if (limits.user != 0 && ::geteuid() == 0
		    && (setgroups(0, nullptr) != 0 || setgid(gid_t(limits.user)) != 0 || setuid(limits.user) != 0)) {
			// Groups go before the user, since after setuid() the process may no longer change
			// them. A step that fails ends the child, so the renderer does not run as root by
			// mistake.
			_exit(126);
		}
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	// Without this the parent would hold a write end itself, and read() in finish() would never
	// report the end.
	close(pipe_fd[1]);
	if (file_fd >= 0) {
		close(file_fd);
	}
	read_fd = pipe_fd[0];
	return pid;
}

}  // namespace

// Returns while the renderer still runs. The result belongs in finish(), which closes the pipe,
// reaps the child and removes the streams' file.
Running start(const std::vector<std::string>& args, const RunLimits& limits)
{
	Running r;
	r.pid = spawn(args, limits, r.fd, r.out_path);
	return r;
}

Result finish(Running& running, int timeout_s)
{
	Result r;
	// One deadline for the whole run: output that keeps coming does not extend it.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
	char buf[4096];
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
							  deadline - std::chrono::steady_clock::now())
		                      .count();
		// The time left is cut to whole milliseconds, so less than one counts as none.
		if (left <= 0) {
			// A safety net only: a run that hangs is a failure, not a wait.
			kill(running.pid, SIGKILL);
			r.timed_out = true;
			break;
		}
		struct pollfd pfd = {running.fd, POLLIN, 0};
		const int pr = poll(&pfd, 1, int(left));
		if (pr < 0) {
			// An interrupted or expired wait goes round again, where the time left is worked out
			// anew and decides.
			continue;
		}
		if (pr == 0) {
			continue;
		}
		const ssize_t n = read(running.fd, buf, sizeof(buf));
		if (n <= 0) {
			break;
		}
		r.out.append(buf, size_t(n));
	}
	close(running.fd);
	running.fd = -1;
	int status = 0;
	waitpid(running.pid, &status, 0);
	running.pid = -1;
	if (WIFEXITED(status)) {
		r.code = WEXITSTATUS(status);
	} else if (WIFSIGNALED(status)) {
		r.signal = WTERMSIG(status);
	}
	// Read only after waitpid(), when the renderer has written all it will. The pipe carried no
	// text in this case.
	if (!running.out_path.empty()) {
		const std::vector<uint8_t> bytes = read_bytes(running.out_path);
		r.out.assign(bytes.begin(), bytes.end());
		unlink(running.out_path.c_str());
		running.out_path.clear();
	}
	return r;
}

// Starts the renderer and waits for its end. A renderer that could not be started gives a default
// Result.
Result run(const std::vector<std::string>& args, const RunLimits& limits)
{
	Running running;
	RunLimits l = limits;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RENDER_E2E_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RENDER_E2E_ASAN 1
#endif
#endif
#if defined(RENDER_E2E_ASAN)
	// The sanitizers reserve far more address space than they use (clang before 16 says so
	// only through __has_feature).
	l.address_space = 0;
#endif
	running.pid = spawn(args, l, running.fd, running.out_path);
	if (running.pid < 0) {
		return Result();
	}
	return finish(running, limits.timeout_s);
}

const FeedWay feed_arr[4] = {
	{Feed::NAME, "by its name"},
	{Feed::PIPE, "through a pipe on standard input"},
	{Feed::FILE, "from the file on standard input"},
	{Feed::FIFO, "through a named pipe"},
};

// The pipe and the file on standard input share the name "-"; they differ only in what spawn()
// puts there.
std::string fed_as(Feed feed, const std::string& file, const std::string& fifo)
{
	return feed == Feed::NAME ? file : feed == Feed::FIFO ? fifo
	                                                      : "-";
}

// The named pipe must already exist. It is filled after start(), because it can be opened for
// writing only once the renderer reads it.
Result render_fed(Feed feed, const std::string& file, const std::string& fifo, const std::string& out, const std::vector<std::string>& more)
{
	RunLimits limits;
	if (feed == Feed::PIPE) {
		limits.stdin_pipe = file;
	} else if (feed == Feed::FILE) {
		limits.stdin_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
	}
	std::vector<std::string> args = {fed_as(feed, file, fifo), out, "-q", "-p", "3"};
	args.insert(args.end(), more.begin(), more.end());
	Running running = start(args, limits);
	if (feed == Feed::FIFO) {
		EXPECT_TRUE(feed_fifo(fifo, read_bytes(file))) << "the renderer never opened the pipe";
	}
	// The child has its own copy by now, so closing this one takes nothing from it.
	if (limits.stdin_fd >= 0) {
		::close(limits.stdin_fd);
	}
	return finish(running);
}

render::AudioData demo_start(double seconds)
{
	render::AudioData d;
	EXPECT_EQ(render::read_audio_file(d, VORTIGAN_DEMO_WAV), "");
	for (auto& c : d._chn) {
		c.resize(size_t(d._sample_rate * seconds));
	}
	return d;
}

// Turns the words expected for a file given by name into those for the same file on standard
// input. The hint goes in only where the sentence ends a line, and only at the first such place;
// other text comes back unchanged.
std::string as_standard_input_says(std::string file_says)
{
	const std::string unknown = "Format not recognised.";
	const size_t at = file_says.find(unknown + "\n");
	if (at != std::string::npos) {
		file_says.insert(at + unknown.size(), " Standard input has no name whose ending gives its format, as a file's may (.mp3, "
		                                      ".au, .snd, .vox, .gsm): give the file by its name.");
	}
	return file_says;
}

// A final newline adds no empty line, but empty lines between others are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text)
{
	std::vector<std::string> v;
	std::istringstream is(text);
	std::string l;
	while (std::getline(is, l)) {
		v.push_back(l);
	}
	return v;
}

// A command that fails gives no bytes, even if it wrote some before failing.
std::vector<uint8_t> output_of(const std::string& command)
{
	std::vector<uint8_t> bytes;
	FILE* f = ::popen(command.c_str(), "r");
	if (f == nullptr) {
		return bytes;
	}
	uint8_t buf[65536];
	for (size_t n = 0; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;) {
		bytes.insert(bytes.end(), buf, buf + n);
	}
	return ::pclose(f) == 0 ? bytes : std::vector<uint8_t>();
}

// `meanwhile` runs once the command is started and before its output is read. The added
// redirection applies to the last command of a list only. A shell ended by a signal gives code -1.
Result run_command(const std::string& command, const std::function<void()>& meanwhile)
{
	Result r;
	FILE* f = ::popen((command + " 2>&1").c_str(), "r");
	if (f == nullptr) {
		return r;
	}
	if (meanwhile) {
		meanwhile();
	}
	char buf[256];
	for (size_t n = 0; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;) {
		r.out.append(buf, n);
	}
	const int status = ::pclose(f);
	r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return r;
}

// A non-blocking open for writing fails while nobody reads the pipe, so it is tried every 5 ms for
// up to 30 s. False means that no reader came; a reader that leaves early still gives true.
bool feed_fifo(const std::string& fifo, const std::vector<uint8_t>& bytes)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	int fd = -1;
	while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
		fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0) {
			::poll(nullptr, 0, 5);
		}
	}
	if (fd < 0) {
		return false;
	}
	::fcntl(fd, F_SETFL, 0);
	// Ignored so that a reader's leaving makes write() fail instead of ending the test process.
	// The earlier handling is put back afterwards.
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	for (size_t done = 0; done < bytes.size();) {
		const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
		if (n <= 0) {
			break;
		}
		done += size_t(n);
	}
	::signal(SIGPIPE, old_pipe);
	::close(fd);
	return true;
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
	return testsupport::file_bytes(path);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes a 44-byte header and interleaved 32-bit floats. Every channel must be as long as the
// first, and the sizes must fit 32 bits. Two channels of 1,000 frames make 8,000 data bytes, a
// RIFF size of 8,036 and a file of 8,044.
void write_float_wav(const std::string& path, uint32_t rate, const std::vector<std::vector<float>>& chn)
{
	const uint32_t nbr_chn = uint32_t(chn.size());
	const uint32_t frames = chn.empty() ? 0 : uint32_t(chn[0].size());
	const uint32_t data_size = frames * nbr_chn * 4;
	std::vector<uint8_t> b;
	auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
	auto le32 = [&](uint32_t x) {
		for (int i = 0; i < 4; ++i) {
			b.push_back(uint8_t(x >> (8 * i)));
		}
	};
	auto le16 = [&](uint32_t x) {
		b.push_back(uint8_t(x));
		b.push_back(uint8_t(x >> 8));
	};
	tag("RIFF");
	le32(36 + data_size);
	tag("WAVE");
	tag("fmt ");
	le32(16);
	le16(3);  // IEEE float
	le16(nbr_chn);
	le32(rate);
	le32(uint32_t(uint64_t(rate) * nbr_chn * 4));
	le16(nbr_chn * 4);
	le16(32);
	tag("data");
	le32(data_size);
	for (uint32_t i = 0; i < frames; ++i) {
		for (uint32_t c = 0; c < nbr_chn; ++c) {
			uint32_t x = 0;
			// The sample's bits are copied, not converted, so values beyond full scale stay exact.
			std::memcpy(&x, &chn[c][i], 4);
			le32(x);
		}
	}
	write_bytes(path, b);
}

void RenderE2E::SetUp()
{
	// A parameterised case's name holds a '/': one folder per case, not one inside another.
	std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
	std::replace(name.begin(), name.end(), '/', '_');
	dir = fs::temp_directory_path() / ("vortigan_render_" + std::to_string(::getpid()) + "_" + name);
	// Clears what an earlier process with the same pid may have left.
	fs::remove_all(dir);
	fs::create_directories(dir);
	// A short input keeps the suite fast: the first half second of the demo file.
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, VORTIGAN_DEMO_WAV), "");
	for (auto& c : demo._chn) {
		c.resize(size_t(demo._sample_rate / 2));
	}
	input = p("in.wav");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_WAV | SF_FORMAT_FLOAT, input), "");
}

void RenderE2E::TearDown()
{
	fs::remove_all(dir);
}

std::vector<std::string> RenderE2E::list_files() const
{
	std::vector<std::string> v;
	for (const auto& e : fs::directory_iterator(dir)) {
		v.push_back(e.path().filename().string());
	}
	// A directory is listed in no set order, so the names are sorted to be comparable.
	std::sort(v.begin(), v.end());
	return v;
}

// False for a missing name as well as for an extra one. Subfolders count by their names, but what
// they hold is not looked at.
bool RenderE2E::only_expected_files(const std::vector<std::string>& names) const
{
	std::vector<std::string> want = names;
	std::sort(want.begin(), want.end());
	return list_files() == want;
}

}  // namespace render_e2e
