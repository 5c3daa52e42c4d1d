#include "platform/files/Programs.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace standin {
namespace programs {

namespace {

// Everything a start needs, made before it: a process forked from one with other threads may
// only make async-signal-safe calls, and posix_spawn of a prepared start allocates nothing.
class PreparedStart {
public:
	PreparedStart(const std::string& program, const std::vector<std::string>& args, int output_fd)
	: _program(program)
	{
		posix_spawn_file_actions_init(&_actions);
		posix_spawn_file_actions_addopen(&_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		if (output_fd >= 0)
			posix_spawn_file_actions_adddup2(&_actions, output_fd, STDOUT_FILENO);
		else
			posix_spawn_file_actions_addopen(&_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
		// The process's other descriptors (the display's connection among them) stay ours.
		posix_spawn_file_actions_addclosefrom_np(&_actions, STDERR_FILENO + 1);
#endif
		posix_spawnattr_init(&_attr);
		sigset_t def;
		sigemptyset(&def);
		for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&def, sig);
		posix_spawnattr_setsigdefault(&_attr, &def);
		sigset_t none;
		sigemptyset(&none);
		posix_spawnattr_setsigmask(&_attr, &none);
		posix_spawnattr_setpgroup(&_attr, 0);
		posix_spawnattr_setflags(&_attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
		_all.push_back(program);
		_all.insert(_all.end(), args.begin(), args.end());
		for (std::string& a : _all) _argv.push_back(&a[0]);
		_argv.push_back(nullptr);
	}
	~PreparedStart()
	{
		posix_spawn_file_actions_destroy(&_actions);
		posix_spawnattr_destroy(&_attr);
	}
	PreparedStart(const PreparedStart&) = delete;
	PreparedStart& operator=(const PreparedStart&) = delete;

	int run(pid_t& pid) const { return posix_spawn(&pid, _program.c_str(), &_actions, &_attr, _argv.data(), environ); }

private:
	std::string _program;
	posix_spawn_file_actions_t _actions;
	posix_spawnattr_t _attr;
	std::vector<std::string> _all;
	std::vector<char*> _argv;
};

}  // namespace

std::string find_on_path(const char* name)
{
	const char* path = std::getenv("PATH");
	if (path == nullptr) return std::string();
	const std::string all = path;
	size_t start = 0;
	while (start <= all.size()) {
		size_t end = all.find(':', start);
		if (end == std::string::npos) end = all.size();
		const std::string dir = all.substr(start, end - start);
		start = end + 1;
		if (dir.empty() || dir[0] != '/') continue;
		const std::string full = dir + "/" + name;
		struct stat st;
		if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
	}
	return std::string();
}

int start(const std::string& program, const std::vector<std::string>& args, int output_fd, pid_t& pid)
{
	pid = -1;
	return PreparedStart(program, args, output_fd).run(pid);
}

int start_detached(const std::string& program, const std::vector<std::string>& args)
{
	const PreparedStart prepared(program, args, -1);
	// The helper tells how the start went through a pipe: its exit status may never reach us
	// (a host that ignores SIGCHLD, or reaps every child itself).
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
	const pid_t helper = ::fork();
	if (helper < 0) {
		const int err = errno;
		::close(fds[0]);
		::close(fds[1]);
		return err;
	}
	if (helper == 0) {
		pid_t pid = -1;
		const int err = prepared.run(pid);
		const ssize_t written = ::write(fds[1], &err, sizeof(err));
		::_exit(written == ssize_t(sizeof(err)) ? 0 : 1);
	}
	::close(fds[1]);
	int err = 0;
	ssize_t n = -1;
	do {
		n = ::read(fds[0], &err, sizeof(err));
	} while (n < 0 && errno == EINTR);
	::close(fds[0]);
	if (n != ssize_t(sizeof(err))) err = ECHILD;  // the helper ended without a word
	int status = 0;
	while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
	}
	return err;
}

}  // namespace programs
}  // namespace standin
