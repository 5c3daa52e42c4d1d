// A temporary folder that also serves as VORTIGAN_HOME for the length of a test, so that no test
// touches a real home or the build's shared test home.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sys_test {

class TempRoot {
public:
	TempRoot()
	{
		char tmpl[] = "/tmp/vortigan-sys-XXXXXX";
		const char* p = ::mkdtemp(tmpl);
		_path = p != nullptr ? p : "/tmp";
		const char* old = std::getenv("VORTIGAN_HOME");
		_had_old = old != nullptr;
		if (_had_old) _old = old;
		::setenv("VORTIGAN_HOME", (_path + "/home").c_str(), 1);
	}

	~TempRoot()
	{
		if (_had_old)
			::setenv("VORTIGAN_HOME", _old.c_str(), 1);
		else
			::unsetenv("VORTIGAN_HOME");
		::nftw(_path.c_str(), &remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}

	const std::string& path() const { return _path; }
	std::string home() const { return _path + "/home"; }

	// Writes bytes into root-relative rel, making folders as needed; returns the full path.
	std::string write(const std::string& rel, const std::string& bytes) const
	{
		const std::string full = _path + "/" + rel;
		make_dirs(full.substr(0, full.rfind('/')));
		std::ofstream f(full.c_str(), std::ios::binary | std::ios::trunc);
		f.write(bytes.data(), std::streamsize(bytes.size()));
		return full;
	}

	std::string mkdir(const std::string& rel) const
	{
		const std::string full = _path + "/" + rel;
		make_dirs(full);
		return full;
	}

	static void make_dirs(const std::string& path)
	{
		for (size_t i = 1; i <= path.size(); ++i) {
			if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
		}
	}

	static std::string read(const std::string& full)
	{
		std::ifstream f(full.c_str(), std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	}

	static bool exists(const std::string& full)
	{
		struct stat st;
		return ::lstat(full.c_str(), &st) == 0;
	}

	static bool is_dir(const std::string& full)
	{
		struct stat st;
		return ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
	}

private:
	static int remove_entry(const char* p, const struct stat*, int, struct FTW*)
	{
		::remove(p);
		return 0;
	}

	std::string _path;
	bool _had_old = false;
	std::string _old;
};

}  // namespace sys_test
