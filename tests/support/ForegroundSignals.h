// For a child a test starts: the signals a program's handling depends on as from a terminal's
// foreground, whatever the test runner ignores or blocks (a shell ignores SIGINT and SIGQUIT in a
// job it starts in the background; Python's runner passes on what it inherited).
#pragma once

#include <signal.h>

#include <initializer_list>

namespace test_support {

inline void signals_as_from_a_foreground()
{
	for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
		::signal(sig, SIG_DFL);
	}
	sigset_t none;
	sigemptyset(&none);
	::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace test_support
