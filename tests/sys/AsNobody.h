// Runs a piece of a test as another user: root may write anything, so what a user may not do is
// tried by the unprivileged user nobody.
#pragma once

#include <functional>
#include <string>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sys_test {

// Runs body in a child process as the user nobody (when the tests run as root; otherwise as the
// user they run as) and returns what body returns, or "skip" when the child cannot change its
// user.
inline std::string run_as_nobody(const std::function<std::string()>& body)
{
	int fds[2];
	if (::pipe(fds) != 0) return "pipe failed";
	const pid_t pid = ::fork();
	if (pid < 0) return "fork failed";
	if (pid == 0) {
		::close(fds[0]);
		const uid_t nobody = 65534;
		std::string report;
		if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
			report = "skip";
		else
			report = body();
		(void)!::write(fds[1], report.data(), report.size());
		::_exit(0);
	}
	::close(fds[1]);
	std::string report;
	char buf[512];
	ssize_t n;
	while ((n = ::read(fds[0], buf, sizeof(buf))) > 0) report.append(buf, size_t(n));
	::close(fds[0]);
	int status = 0;
	::waitpid(pid, &status, 0);
	return report;
}

}  // namespace sys_test
