// Watches a user's Preferences for the key store's temporary files (#keys_macho_intel.tmp.*) while
// a program runs, so that a test can act the moment the n-th one is made, whichever key folder
// it is in. A folder made meanwhile is watched from then on and looked through at once; a
// temporary made and gone in a new folder before that is missed, so a test that counts makes the
// key folders first.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_support {

class KeyTempWatch {
public:
	explicit KeyTempWatch(const std::string& root)
	: _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
	{
		add_tree(root);
	}
	~KeyTempWatch()
	{
		if (_fd >= 0) ::close(_fd);
	}
	KeyTempWatch(const KeyTempWatch&) = delete;
	KeyTempWatch& operator=(const KeyTempWatch&) = delete;

	bool ok() const { return _fd >= 0 && _ok; }

	// Waits until n temporaries were made, at most timeout_ms; true when they were.
	bool wait_for(size_t n, int timeout_ms)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
		take_events();
		while (_made.size() < n) {
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
			if (left <= 0) return false;
			struct pollfd pfd = {_fd, POLLIN, 0};
			::poll(&pfd, 1, int(left));
			take_events();
		}
		return true;
	}

	// The temporaries made so far.
	size_t count()
	{
		take_events();
		return _made.size();
	}

	static bool is_temporary(const std::string& name) { return name.compare(0, 21, "#keys_macho_intel.tmp") == 0; }

	// The key store's temporaries anywhere under root.
	static std::vector<std::string> left_under(const std::string& root)
	{
		std::vector<std::string> left;
		std::error_code ec;
		for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
			if (is_temporary(it->path().filename().string())) left.push_back(it->path().string());
		}
		return left;
	}

	// How many temporaries are made in prefs while run() runs a program to its end; 0 when prefs
	// cannot be watched.
	template <typename Run>
	static size_t count_during(const std::string& prefs, Run run)
	{
		KeyTempWatch watch(prefs);
		if (!watch.ok()) return 0;
		run();
		return watch.count();
	}

	// A fresh home's Preferences (home/.config) with these folders made in it, relative to it: a
	// start then finds the key folders and every temporary it makes there is seen.
	static std::string fresh_prefs(const std::filesystem::path& home, const std::vector<std::filesystem::path>& folders)
	{
		const std::filesystem::path prefs = home / ".config";
		std::filesystem::create_directories(prefs);
		for (const std::filesystem::path& f : folders) std::filesystem::create_directories(prefs / f);
		return prefs.string();
	}

	// The folders under prefs, relative to it: those a start made.
	static std::vector<std::filesystem::path> folders_under(const std::string& prefs)
	{
		std::vector<std::filesystem::path> folders;
		for (const auto& e : std::filesystem::recursive_directory_iterator(prefs)) {
			if (e.is_directory()) folders.push_back(std::filesystem::relative(e.path(), prefs));
		}
		return folders;
	}

private:
	void add_tree(const std::string& dir)
	{
		const int wd = ::inotify_add_watch(_fd, dir.c_str(), IN_CREATE | IN_ONLYDIR);
		if (wd < 0) {
			_ok = false;
			return;
		}
		_dirs[wd] = dir;
		// What came before the watch.
		DIR* d = ::opendir(dir.c_str());
		if (d == nullptr) return;
		std::vector<std::string> sub;
		while (const struct dirent* e = ::readdir(d)) {
			const std::string name = e->d_name;
			if (name == "." || name == "..") continue;
			struct stat st;
			const std::string path = dir + "/" + name;
			if (::lstat(path.c_str(), &st) != 0) continue;
			if (S_ISDIR(st.st_mode))
				sub.push_back(path);
			else if (is_temporary(name))
				_made.insert(path);
		}
		::closedir(d);
		for (const std::string& s : sub) add_tree(s);
	}

	void take_events()
	{
		alignas(struct inotify_event) char buf[8192];
		ssize_t n;
		while ((n = ::read(_fd, buf, sizeof(buf))) > 0) {
			std::vector<std::string> sub;
			for (char* p = buf; p < buf + n;) {
				const struct inotify_event* ev = reinterpret_cast<const struct inotify_event*>(p);
				p += sizeof(struct inotify_event) + ev->len;
				if (ev->len == 0) continue;
				const std::string path = _dirs[ev->wd] + "/" + ev->name;
				if ((ev->mask & IN_ISDIR) != 0)
					sub.push_back(path);
				else if (is_temporary(ev->name))
					_made.insert(path);
			}
			for (const std::string& s : sub) add_tree(s);
		}
	}

	int _fd;
	bool _ok = true;
	std::map<int, std::string> _dirs;  // by watch
	std::set<std::string> _made;
};

}  // namespace test_support
