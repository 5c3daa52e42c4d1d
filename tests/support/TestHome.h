// A private per-user home for one test's life: $VORTIGAN_HOME set to a fresh folder under /tmp
// with the log folder and (unless asked not to) the local Library with its audio-components
// folder; at the end the previous $VORTIGAN_HOME comes back and the folder is removed. For a
// whole test program, see PrivateHome.h.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class TestHome {
public:
	explicit TestHome(bool make_library = true)
	{
		char tmpl[] = "/tmp/vortigan-home-XXXXXX";
		if (::mkdtemp(tmpl) == nullptr) {
			throw std::runtime_error("mkdtemp failed");
		}
		_path = tmpl;
		if (const char* old = std::getenv("VORTIGAN_HOME")) {
			_had_home = true;
			_old_home = old;
		}
		::setenv("VORTIGAN_HOME", _path.c_str(), 1);
		make_dirs(_path + "/.local/state");
		if (make_library) {
			make_dirs(get_components());
		}
	}
	~TestHome()
	{
		if (_had_home) {
			::setenv("VORTIGAN_HOME", _old_home.c_str(), 1);
		} else {
			::unsetenv("VORTIGAN_HOME");
		}
		if (_path.size() > 8 && _path.compare(0, 5, "/tmp/") == 0) {
			const std::string cmd = "rm -rf '" + _path + "'";
			if (std::system(cmd.c_str()) != 0) {
				// Left for the system's temporary-file cleaning.
			}
		}
	}
	TestHome(const TestHome&) = delete;
	TestHome& operator=(const TestHome&) = delete;

	const std::string& get_path() const { return _path; }
	std::string get_local_library() const { return _path + "/local/Library"; }
	std::string get_components() const { return get_local_library() + "/Audio/Plug-Ins/Components"; }
	std::string get_log_path() const { return _path + "/.local/state/Quarnel Vortigan RTAS.log.txt"; }

private:
	static void make_dirs(const std::string& path)
	{
		for (size_t pos = 1; pos <= path.size(); ++pos) {
			if (pos == path.size() || path[pos] == '/') {
				::mkdir(path.substr(0, pos).c_str(), 0755);
			}
		}
	}

	std::string _path;
	std::string _old_home;
	bool _had_home = false;
};

}  // namespace testsupport
