// A fake desktop opener for the tests that open web addresses: a private folder put alone on
// PATH, holding a shell script named xdg-open that writes its arguments (each ended by a NUL)
// to a file of its own run. Made to hold, each run then waits until release() (or the end of
// the fake). No real browser is ever asked. PATH comes back as it was at the end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

class FakeOpener {
public:
	enum Hold { RETURN_AT_ONCE,
		        HOLD_UNTIL_RELEASED };

	struct Run {
		pid_t pid;
		std::vector<std::string> args;  // the program's name not included
	};

	explicit FakeOpener(Hold hold = RETURN_AT_ONCE)
	: _hold(hold)
	{
		namespace fs = std::filesystem;
		std::string tmpl = (fs::temp_directory_path() / "vortigan-opener-XXXXXX").string();
		const char* p = ::mkdtemp(&tmpl[0]);
		if (p == nullptr) {
			ADD_FAILURE() << "no folder for the fake opener";
			return;
		}
		_dir = p;
		fs::create_directories(bin());
		fs::create_directories(runs_dir());
		if (_hold == HOLD_UNTIL_RELEASED && ::mkfifo(fifo().c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO";
		const std::string script = bin() + "/xdg-open";
		std::ofstream f(script);
		// Written whole under another name, then renamed: a run's file is complete once it shows.
		f << "#!/bin/sh\n"
		  << "PATH=/usr/bin:/bin\n"  // its own PATH is the fake's folder alone
		  << "printf '%s\\0' \"$@\" > '" << runs_dir() << "/.run.'$$ && mv '" << runs_dir() << "/.run.'$$ '"
		  << runs_dir() << "/run.'$$\n";
		if (_hold == HOLD_UNTIL_RELEASED) f << "read line < '" << fifo() << "'\n";
		f.close();
		::chmod(script.c_str(), 0755);
		const char* old = std::getenv("PATH");
		_had_path = old != nullptr;
		_old_path = _had_path ? old : "";
		::setenv("PATH", bin().c_str(), 1);
	}
	~FakeOpener()
	{
		if (_hold == HOLD_UNTIL_RELEASED && !_released && !runs().empty()) release();
		if (_had_path)
			::setenv("PATH", _old_path.c_str(), 1);
		else
			::unsetenv("PATH");
		std::error_code ec;
		if (!_dir.empty()) std::filesystem::remove_all(_dir, ec);
	}
	FakeOpener(const FakeOpener&) = delete;
	FakeOpener& operator=(const FakeOpener&) = delete;

	// The folder on PATH that holds the fake.
	std::string bin() const { return _dir + "/bin"; }

	// The finished runs, in no set order.
	std::vector<Run> runs() const
	{
		std::vector<Run> out;
		std::error_code ec;
		for (const auto& e : std::filesystem::directory_iterator(runs_dir(), ec)) {
			const std::string name = e.path().filename().string();
			if (name.rfind("run.", 0) != 0) continue;
			std::ifstream f(e.path(), std::ios::binary);
			const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
			Run r{pid_t(std::atoi(name.c_str() + 4)), {}};
			size_t start = 0;
			for (size_t i = 0; i < all.size(); ++i) {
				if (all[i] == '\0') {
					r.args.push_back(all.substr(start, i - start));
					start = i + 1;
				}
			}
			out.push_back(r);
		}
		return out;
	}

	// Waits (at most `limit`) until at least n runs have written their arguments: the opener
	// runs on its own after the call that started it has returned.
	std::vector<Run> wait_for_runs(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20)) const
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		std::vector<Run> r = runs();
		while (r.size() < n && std::chrono::steady_clock::now() < end) {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			r = runs();
		}
		return r;
	}

	// Lets the held runs end (each waits to read a line; a run not yet waiting is waited for,
	// a while).
	void release()
	{
		_released = true;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		for (;;) {
			const int fd = ::open(fifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
			if (fd >= 0) {
				const ssize_t n = ::write(fd, "\n", 1);
				(void)n;
				::close(fd);
				return;
			}
			if (std::chrono::steady_clock::now() >= end) return;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

private:
	std::string runs_dir() const { return _dir + "/runs"; }
	std::string fifo() const { return _dir + "/hold"; }

	Hold _hold;
	bool _released = false;
	std::string _dir;
	bool _had_path = false;
	std::string _old_path;
};

}  // namespace test_support
