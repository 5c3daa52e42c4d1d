// Fake dialog programs for the system dialogs' tests: a folder put alone on PATH, holding shell
// scripts named zenity and/or kdialog that write their arguments (each ended by a NUL) to a file
// and answer what the test set (or, with $FAKE_DIALOG_FIFO set, the line written to that FIFO).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace nav_dialogs_test {

namespace fs = std::filesystem;

class FakeTools {
public:
	explicit FakeTools(const std::vector<std::string>& names)
	{
		_dir = fs::temp_directory_path() / ("vortigan-nav-" + std::to_string(::getpid()) + "-" + std::to_string(++_count));
		fs::remove_all(_dir);
		fs::create_directories(_dir / "bin");
		fs::create_directories(_dir / "files");
		for (const std::string& n : names) {
			const fs::path script = _dir / "bin" / n;
			std::ofstream f(script);
			f << "#!/bin/sh\n"
			  << "printf '%s\\0' \"$@\" > '" << args_path() << "'\n"
			  << "if [ -n \"$FAKE_DIALOG_FIFO\" ]; then read -r FAKE_DIALOG_ANSWER < \"$FAKE_DIALOG_FIFO\"; fi\n"
			  << "printf '%s\\n' \"$FAKE_DIALOG_ANSWER\"\n"
			  << "exit \"${FAKE_DIALOG_EXIT:-0}\"\n";
			f.close();
			::chmod(script.c_str(), 0755);
		}
		const char* old = std::getenv("PATH");
		_old_path = old != nullptr ? old : "";
		::setenv("PATH", (_dir / "bin").c_str(), 1);
		answer("", 0);
	}
	~FakeTools()
	{
		::setenv("PATH", _old_path.c_str(), 1);
		::unsetenv("FAKE_DIALOG_ANSWER");
		::unsetenv("FAKE_DIALOG_EXIT");
		::unsetenv("FAKE_DIALOG_FIFO");
		fs::remove_all(_dir);
	}
	FakeTools(const FakeTools&) = delete;
	FakeTools& operator=(const FakeTools&) = delete;

	// What the program prints (one line) and its exit code.
	void answer(const std::string& text, int exit_code)
	{
		::setenv("FAKE_DIALOG_ANSWER", text.c_str(), 1);
		::setenv("FAKE_DIALOG_EXIT", std::to_string(exit_code).c_str(), 1);
	}
	// The arguments of the last run (the program's name not included); empty when none ran.
	std::vector<std::string> args() const
	{
		std::ifstream f(args_path(), std::ios::binary);
		const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
		std::vector<std::string> out;
		size_t start = 0;
		for (size_t i = 0; i < all.size(); ++i) {
			if (all[i] == '\0') {
				out.push_back(all.substr(start, i - start));
				start = i + 1;
			}
		}
		return out;
	}
	void forget_args() { fs::remove(args_path()); }
	// A folder for the dialogs' files.
	std::string files() const { return (_dir / "files").string(); }

private:
	std::string args_path() const { return (_dir / "args").string(); }
	fs::path _dir;
	std::string _old_path;
	static inline int _count = 0;
};

}  // namespace nav_dialogs_test
