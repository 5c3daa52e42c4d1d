#include "lib/basic/SettingMgrInterface.h"

#include "lib/basic/ConfKeyFactory.h"
#include "lib/quarnel/odbg/Log.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>


namespace basic {

namespace {

std::atomic<SettingMgrInterface::SyncFunction> g_sync_function{&::fsync};

// Eight letters and digits that no one can guess, for the name of a temporary file.
std::string random_suffix()
{
	static const char digit_arr[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	static std::atomic<uint64_t> counter{0};
	uint64_t x = 0;
	if (::getrandom(&x, sizeof(x), GRND_NONBLOCK) != ssize_t(sizeof(x))) {
		x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(::getpid()) << 40);
	}
	// splitmix64, so that two names of one process differ also without the system's randomness
	uint64_t z = x + (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	z ^= z >> 31;
	std::string s;
	for (int i = 0; i < 8; ++i, z /= 62) {
		s += digit_arr[z % 62];
	}
	return s;
}

}  // namespace

SettingMgrInterface::SyncFunction SettingMgrInterface::set_sync_function(SyncFunction fn)
{
	return g_sync_function.exchange(fn != nullptr ? fn : &::fsync);
}

int SettingMgrInterface::register_client(SettingClientInterface& client)
{
	const int ret = (get_client_pos(client) >= 0) ? Err_ALREADY_REGISTERED : 0;
	_client_list.push_back(&client);
	return ret;
}

int SettingMgrInterface::unregister_client(SettingClientInterface& client)
{
	const long pos = get_client_pos(client);
	if (pos < 0) {
		return Err_NOT_REGISTERED;
	}
	_client_list.erase(_client_list.begin() + pos);
	return (get_client_pos(client) >= 0) ? Err_STILL_REGISTERED : 0;
}

int SettingMgrInterface::unregister_all_clients()
{
	_client_list.clear();
	return 0;
}

long SettingMgrInterface::get_client_pos(SettingClientInterface& client) const
{
	const auto it = std::find(_client_list.begin(), _client_list.end(), &client);
	return (it == _client_list.end()) ? -1 : long(it - _client_list.begin());
}

int SettingMgrInterface::save_settings(const std::string& path)
{
	int err = 0;
	ConfKeyMulti root("Default");
	do_save_settings_pre(root, path, err);
	for (size_t i = 0; i < _client_list.size() && err == 0; ++i) {
		err = _client_list[i]->save_settings(root);
	}
	do_save_settings_post(root, path, err);
	std::string text;
	if (err == 0) {
		try {
			// A text that cannot be written so that it reads back gives its own code;
			// nothing is saved then.
			if (root.write_to_string(text) != 0) {
				err = Err_WRITE_TREE;
			}
		} catch (const std::runtime_error&) {
			err = Err_WRITE_TREE;
		}
	}
	if (err == 0) {
		err = save_file(text, path);
	}
	return err;
}

int SettingMgrInterface::save_file(const std::string& text, const std::string& path)
{
	// Written beside the old file under a new name of its own (never through a link left at
	// some name), made durable, then renamed over it, so that a failed write leaves the user's
	// previous settings whole.
	const size_t slash = path.rfind('/');
	const std::string folder = (slash == std::string::npos) ? std::string(".") : path.substr(0, slash + 1);
	// A name near the longest allowed still leaves room for the suffix.
	std::string base = (slash == std::string::npos) ? path : path.substr(slash + 1);
	if (base.size() > 200) {
		base.resize(200);
	}
	const std::string tmp_start = ((slash == std::string::npos) ? std::string() : folder) + base + ".";
	// Created exclusively (never an existing file, never through a link), with the permissions
	// of a new file: the system applies the umask.
	std::string tmp_path;
	int fd = -1;
	for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
		tmp_path = tmp_start + random_suffix();
		fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		if (fd < 0 && errno != EEXIST) {
			break;
		}
	}
	if (fd < 0) {
		QLOG_ERROR("SettingMgrInterface::save_file cannot create a file beside %1%: %2%", path, std::strerror(errno));
		return Err_WRITE_OPEN;
	}
	// The settings keep the permissions of the file they replace.
	struct stat st;
	if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
		::fchmod(fd, st.st_mode & 0777);
	}
	const SyncFunction sync_fn = g_sync_function.load();
	const char* p = text.data();
	size_t left = text.size();
	bool ok = true;
	while (ok && left > 0) {
		const ssize_t n = ::write(fd, p, left);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		ok = (n > 0);
		if (ok) {
			p += n;
			left -= size_t(n);
		}
	}
	ok = ok && sync_fn(fd) == 0;
	ok = (::close(fd) == 0) && ok;
	if (!ok) {
		QLOG_ERROR("SettingMgrInterface::save_file error while writing %1%: %2%", path, std::strerror(errno));
		::unlink(tmp_path.c_str());
		return Err_WRITE_STREAM;
	}
	if (::rename(tmp_path.c_str(), path.c_str()) != 0) {
		QLOG_ERROR("SettingMgrInterface::save_file cannot replace %1%: %2%", path, std::strerror(errno));
		::unlink(tmp_path.c_str());
		return Err_WRITE_STREAM;
	}
	const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir_fd >= 0) {
		sync_fn(dir_fd);
		::close(dir_fd);
	}
	return 0;
}

int SettingMgrInterface::load_file(std::string& text, const std::string& path)
{
	text.clear();
	std::ifstream f(path, std::ios::in | std::ios::binary);
	if (!f.is_open()) {
		return Err_READ_OPEN;
	}
	std::string line;
	while (std::getline(f, line)) {
		text += line;
		text += '\n';
	}
	if (f.bad()) {
		return Err_READ_STREAM;
	}
	return 0;
}

int SettingMgrInterface::load_settings(const std::string& path)
{
	std::string text;
	int err = load_file(text, path);
	if (err != 0) {
		return err;
	}
	ConfKeyFactory& factory = ConfKeyFactory::get_instance();
	std::unique_ptr<ConfKeyInterface> tree(factory.create_key(text));
	if (!tree) {
		return factory.get_last_error() - Err_PARSE_OFFSET;
	}
	// A file that fails part-way is refused whole: loading only its first keys would
	// silently drop the rest of the user's settings.
	if (factory.get_last_error() != 0) {
		return factory.get_last_error() - Err_PARSE_OFFSET;
	}

	std::unique_ptr<ConfKeyMulti> root;
	if (ConfKeyMulti* m = dynamic_cast<ConfKeyMulti*>(tree.get())) {
		tree.release();
		root.reset(m);
	} else if (ConfKeyData* d = dynamic_cast<ConfKeyData*>(tree.get())) {
		const ConfKeyContentMulti* list = dynamic_cast<const ConfKeyContentMulti*>(d->use_content());
		if (list == nullptr || list->get_nbr_contents() != 0) {
			return Err_ROOT_KIND;
		}
		root.reset(new ConfKeyMulti(d->get_name()));
	} else {
		return Err_ROOT_KIND;
	}

	do_load_settings_pre(*root, path, err);
	for (size_t i = 0; i < _client_list.size() && err == 0; ++i) {
		err = _client_list[i]->load_settings(*root);
	}
	do_load_settings_post(*root, path, err);
	return err;
}

void SettingMgrInterface::do_load_settings_pre(const ConfKeyMulti&, const std::string&, int&) {}
void SettingMgrInterface::do_load_settings_post(const ConfKeyMulti&, const std::string&, int&) {}
void SettingMgrInterface::do_save_settings_pre(ConfKeyMulti&, const std::string&, int&) {}
void SettingMgrInterface::do_save_settings_post(ConfKeyMulti&, const std::string&, int&) {}

}  // namespace basic
