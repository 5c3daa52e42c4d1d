#include "lib/sys/SafeFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sys {

namespace {

namespace fs = std::filesystem;

}  // namespace

// The unfinished temporary files, for the signal handlers. A slot is claimed by one thread
// (compare-exchange: the editor may write while the renderer's or another thread does), filled,
// and only then marked live; a handler removes live files only, so it never reads a name that is
// being written.
enum SlotState : int { SlotState_FREE = 0,
	                   SlotState_CLAIMED,
	                   SlotState_LIVE };
struct CleanupSlot {
	char _path[PATH_MAX + 1];
	std::atomic<int> _state;
};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the slots' states");
const int NBR_SLOTS = 8;

// One table for the whole process. A plug-in bundle holds a copy of this door of its own, hidden
// from its host, and so a table of its own; the program's handlers must also see the files the
// bundle's copy makes (the key store's temporaries). A program therefore exports its table under
// this name (see CMakeLists.txt), and every copy of the door takes the table found under it when
// its layout is the copy's own, else (a host that exports none, or another version's) its own.
// A plain layout that says what it is, so that a copy never takes a table it does not know.
const uint32_t CLEANUP_TABLE_MAGIC = 0x56435454u;
const uint32_t CLEANUP_TABLE_VERSION = 1;
struct CleanupTable {
	uint32_t _magic;
	uint32_t _version;
	uint32_t _nbr_slots;
	uint32_t _slot_size;
	uint32_t _path_size;
	CleanupSlot _slot_arr[NBR_SLOTS];
};

}  // namespace sys

extern "C" __attribute__((visibility("default"))) sys::CleanupTable vortigan_file_cleanup_table;
sys::CleanupTable vortigan_file_cleanup_table = {sys::CLEANUP_TABLE_MAGIC, sys::CLEANUP_TABLE_VERSION, sys::NBR_SLOTS, uint32_t(sizeof(sys::CleanupSlot)), PATH_MAX + 1, {}};

namespace sys {

namespace {

const char* const CLEANUP_TABLE_NAME = "vortigan_file_cleanup_table";

// The table this copy uses, once found: never changes after. The handlers only read it.
std::atomic<CleanupTable*> process_table{nullptr};

bool is_known_table(const CleanupTable* t)
{
	return t != nullptr && t->_magic == CLEANUP_TABLE_MAGIC && t->_version == CLEANUP_TABLE_VERSION
	       && t->_nbr_slots == uint32_t(NBR_SLOTS) && t->_slot_size == uint32_t(sizeof(CleanupSlot))
	       && t->_path_size == uint32_t(PATH_MAX + 1);
}

// Looks for the process's table at the first use (never in a handler: dlsym may take a lock).
CleanupTable& use_table()
{
	CleanupTable* t = process_table.load();
	if (t != nullptr) {
		return *t;
	}
	CleanupTable* found = static_cast<CleanupTable*>(::dlsym(RTLD_DEFAULT, CLEANUP_TABLE_NAME));
	if (!is_known_table(found)) {
		found = &vortigan_file_cleanup_table;
	}
	// Threads that look at once find the same.
	process_table.compare_exchange_strong(t, found);
	return *process_table.load();
}

CleanupSlot& slot_at(int i)
{
	return use_table()._slot_arr[i];
}

const int handled_sig_arr[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void remove_temp_files_and_die(int sig)
{
	// Found before the handlers were installed.
	CleanupTable* t = process_table.load();
	if (t == nullptr) {
		t = &vortigan_file_cleanup_table;
	}
	for (CleanupSlot& s : t->_slot_arr) {
		if (s._state.load() == SlotState_LIVE) {
			::unlink(s._path);
		}
	}
	// Blocked while the handler runs: delivered with the default action on return.
	::signal(sig, SIG_DFL);
	::raise(sig);
}

int claim_slot()
{
	CleanupTable& t = use_table();
	for (int i = 0; i < NBR_SLOTS; ++i) {
		int expected = SlotState_FREE;
		if (t._slot_arr[i]._state.compare_exchange_strong(expected, SlotState_CLAIMED)) {
			return i;
		}
	}
	return -1;
}

std::string in_quotes(const std::string& s)
{
	return "\"" + s + "\"";
}

std::string folder_of(const std::string& path)
{
	const fs::path p(path);
	const fs::path parent = p.parent_path();
	return parent.empty() ? std::string(".") : parent.string();
}

// Where a name points once the links of its folder are followed.
std::string place_of(const std::string& path)
{
	const fs::path p(path);
	std::error_code ec;
	const fs::path folder = fs::canonical(folder_of(path), ec);
	if (ec) {
		return fs::absolute(p, ec).lexically_normal().string();
	}
	return (folder / p.filename()).string();
}

// Folders of devices or of the processes' insides (/dev, /proc, /sys, wherever they are mounted)
// hold no files of the user's: a name there is a stream, a terminal or the kernel's.
bool is_system_folder(const fs::path& folder)
{
	const std::string s = folder.string();
	if (is_system_folder_name(s)) {
		return true;
	}
	struct statfs sfs;
	if (::statfs(s.c_str(), &sfs) == 0
	    && (sfs.f_type == PROC_SUPER_MAGIC || sfs.f_type == SYSFS_MAGIC || sfs.f_type == DEVPTS_SUPER_MAGIC)) {
		return true;
	}
	// devtmpfs gives tmpfs's magic number: only its mount's type tells them apart.
	struct stat st;
	if (::stat(s.c_str(), &st) != 0) {
		return false;
	}
	const std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
	std::ifstream mounts("/proc/self/mountinfo");
	std::string line;
	while (std::getline(mounts, line)) {
		if (is_system_mount_line(line, dev)) {
			return true;
		}
	}
	return false;
}

// Follows the target's links one at a time and refuses a name in a system folder at any step:
// /dev/stdout, /dev/fd/1 or /proc/self/fd/1 lead to whatever the stream is at the moment (a
// regular file when it is redirected), which must never be replaced.
std::string check_link_chain(const std::string& target, const char* what)
{
	std::string name = target;
	std::string first_link;
	for (int hop = 0; hop < 40; ++hop) {
		std::error_code ec;
		const fs::path folder = fs::canonical(folder_of(name), ec);
		if (ec) {
			// A link into a folder that is not there points nowhere.
			return std::string();
		}
		const fs::path here = folder / fs::path(name).filename();
		struct stat st;
		const bool link_flag = (::lstat(here.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
		fs::path to;
		if (link_flag) {
			to = fs::read_symlink(here, ec);
			if (ec) {
				return std::string("cannot read the link ") + in_quotes(here.string()) + ": " + ec.message();
			}
			if (hop == 0) {
				first_link = to.string();
			}
		}
		if (is_system_folder(folder)) {
			if (first_link.empty()) {
				return std::string("the ") + what + " " + in_quotes(target) + " is in " + in_quotes(folder.string())
				       + ", a folder of devices or processes, not of files";
			}
			return std::string("the ") + what + " " + in_quotes(target) + " is a link to " + in_quotes(first_link)
			       + ", which is not a regular file";
		}
		if (!link_flag) {
			return std::string();
		}
		name = to.is_absolute() ? to.string() : (folder / to).string();
	}
	return std::string("the ") + what + " " + in_quotes(target) + " is a link to " + in_quotes(first_link)
	       + ": " + std::strerror(ELOOP);
}

SyncFunction sync_function = &::fsync;

RenameFunction rename_function = &::renameat2;

std::atomic<void (*)(const std::string&)> before_create_hook{nullptr};

// The letters and digits after a temporary's name.
const size_t TEMP_NAME_PART_LENGTH = 6;

bool write_fully(int fd, const void* data, size_t size)
{
	const char* p = static_cast<const char*>(data);
	while (size > 0) {
		const ssize_t n = ::write(fd, p, size);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			return false;
		}
		p += n;
		size -= size_t(n);
	}
	return true;
}

}  // namespace

bool is_system_folder_name(const std::string& folder)
{
	for (const char* root : {"/dev", "/proc", "/sys"}) {
		const size_t n = std::strlen(root);
		if (folder.compare(0, n, root) == 0 && (folder.size() == n || folder[n] == '/')) {
			return true;
		}
	}
	return false;
}

bool is_system_mount_line(const std::string& line, const std::string& dev)
{
	std::istringstream fields(line);
	std::string id;
	std::string parent;
	std::string dev_of_mount;
	fields >> id >> parent >> dev_of_mount;
	const size_t sep = line.find(" - ");
	if (dev_of_mount != dev || sep == std::string::npos) {
		return false;
	}
	std::istringstream rest(line.substr(sep + 3));
	std::string type;
	rest >> type;
	return type == "devtmpfs" || type == "proc" || type == "sysfs" || type == "devpts";
}

std::string read_regular_file(std::vector<uint8_t>& bytes, const std::string& path, size_t max_size,
                              const char* what, ReadFailure* failure_ptr, LinkPolicy links)
{
	ReadFailure failure = ReadFailure_NONE;
	bytes.clear();
	std::string err;
	// Non-blocking, so a pipe without a writer does not hold the open; it is refused below.
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == LinkPolicy_REFUSE ? O_NOFOLLOW : 0));
	if (fd < 0) {
		failure = ReadFailure_OPEN;
		err = std::string("cannot open ") + what + " " + in_quotes(path) + ": " + std::strerror(errno);
	} else {
		struct stat st;
		if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
			failure = ReadFailure_NOT_REGULAR;
			err = std::string(what) + " " + in_quotes(path) + " is not a regular file";
		} else if (uint64_t(st.st_size) > max_size) {
			failure = ReadFailure_TOO_LARGE;
		} else {
			// The file may grow while it is read: room for what it holds now and one byte, made
			// larger as it grows, never beyond the bound.
			bytes.resize(size_t(st.st_size) + 1);
			size_t done = 0;
			while (true) {
				if (done == bytes.size()) {
					if (bytes.size() > max_size) {
						break;
					}
					bytes.resize(std::min(max_size + 1, bytes.size() * 2));
				}
				const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
				if (n < 0 && errno == EINTR) {
					continue;
				}
				if (n < 0) {
					failure = ReadFailure_READ;
					err = std::string("error while reading ") + what + " " + in_quotes(path) + ": "
					      + std::strerror(errno);
					break;
				}
				if (n == 0) {
					break;
				}
				done += size_t(n);
			}
			if (failure == ReadFailure_NONE && done > max_size) {
				failure = ReadFailure_TOO_LARGE;
			}
			bytes.resize(failure == ReadFailure_NONE ? done : 0);
			bytes.shrink_to_fit();
		}
		::close(fd);
	}
	if (failure == ReadFailure_TOO_LARGE) {
		const std::string bound = (max_size >= 1024) ? std::to_string(max_size / 1024) + " KiB"
		                                             : std::to_string(max_size) + " bytes";
		err = std::string(what) + " " + in_quotes(path) + " is too large (more than " + bound + ")";
	}
	if (failure_ptr != nullptr) {
		*failure_ptr = failure;
	}
	return err;
}

bool is_same_target(const std::string& a, const std::string& b)
{
	struct stat sa;
	struct stat sb;
	if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
		return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
	}
	return place_of(a) == place_of(b);
}

namespace {

// check_output_target, telling also which kind of failure its message is.
std::string judge_output_target(const std::string& target, const char* what, CreateFailure& failure)
{
	failure = CreateFailure_TARGET;
	if (target.empty()) {
		return std::string("no name given for the ") + what;
	}
	// Input "-" is standard input (libsndfile's convention), so an output "-" would surprise
	// whichever way it went; a file of that name is still reached as "./-".
	if (target == "-") {
		return std::string("the ") + what + " cannot be standard output (\"-\"): give a file name"
		       + " (\"./-\" for a file named -)";
	}
	const std::string folder = folder_of(target);
	struct stat st;
	if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
		failure = CreateFailure_OPEN;
		return std::string("the folder ") + in_quotes(folder) + " of the " + what + " " + in_quotes(target)
		       + " does not exist";
	}
	const std::string chain_err = check_link_chain(target, what);
	if (!chain_err.empty()) {
		return chain_err;
	}
	if (::lstat(target.c_str(), &st) != 0) {
		failure = CreateFailure_NONE;
		return std::string();
	}
	if (S_ISDIR(st.st_mode)) {
		return std::string("the ") + what + " " + in_quotes(target) + " is a folder";
	}
	if (S_ISLNK(st.st_mode)) {
		// A link is replaced by the new file, never written through; but a link to a device, a
		// pipe or a folder (/dev/stdout, /proc/self/fd/1) was never meant to become a file.
		// One that points nowhere is replaced.
		struct stat to;
		if (::stat(target.c_str(), &to) != 0) {
			failure = CreateFailure_NONE;
			return std::string();
		}
		if (!S_ISREG(to.st_mode)) {
			// A descriptor's link (/proc/self/fd/1 to a pipe) names no path.
			std::error_code ec;
			const fs::path resolved = fs::canonical(target, ec);
			const std::string dest = ec ? std::string("something that") : in_quotes(resolved.string()) + ", which";
			return std::string("the ") + what + " " + in_quotes(target) + " is a link to " + dest
			       + " is not a regular file";
		}
	} else if (!S_ISREG(st.st_mode)) {
		return std::string("the ") + what + " " + in_quotes(target) + " exists and is not a regular file";
	}
	// Replacing a file the user may not write would defeat its permissions, as cp would not.
	if (::access(target.c_str(), W_OK) != 0) {
		failure = CreateFailure_OPEN;
		return std::string("cannot write the ") + what + " " + in_quotes(target) + ": " + std::strerror(errno);
	}
	failure = CreateFailure_NONE;
	return std::string();
}

}  // namespace

std::string check_output_target(const std::string& target, const char* what)
{
	CreateFailure failure = CreateFailure_NONE;
	return judge_output_target(target, what, failure);
}

TempFile::~TempFile()
{
	discard();
}

std::string TempFile::create(const std::string& target, const char* what, CreateFailure* failure_ptr)
{
	discard();
	_target = target;
	_what = what;
	if (failure_ptr != nullptr) {
		*failure_ptr = CreateFailure_NONE;
	}
	CreateFailure failure = CreateFailure_NONE;
	const auto failed = [&](CreateFailure kind, const std::string& err) {
		if (failure_ptr != nullptr) {
			*failure_ptr = kind;
		}
		return err;
	};
	const std::string err = judge_output_target(target, what, failure);
	if (!err.empty()) {
		return failed(failure, err);
	}
	// A hidden name beside the target, so the rename stays within one file system.
	std::string base = fs::path(target).filename().string();
	if (base.size() > 100) {
		base.resize(100);
	}
	const std::string prefix = folder_of(target) + "/." + base + ".";
	if (prefix.size() + TEMP_NAME_PART_LENGTH > PATH_MAX) {
		return failed(CreateFailure_TARGET,
		              std::string("the name of the ") + what + " " + in_quotes(target) + " is too long");
	}
	int saved_errno = 0;
	{
		CommitSignalBlock block;
		_slot = claim_slot();
		if (_slot < 0) {
			return failed(CreateFailure_TARGET, "too many files open for writing");
		}
		CleanupSlot& s = slot_at(_slot);
		// O_EXCL: an existing file or link of that name is never opened; another name is tried.
		for (int attempt = 0; attempt < 100; ++attempt) {
			const std::string name = prefix + unpredictable_name_part(TEMP_NAME_PART_LENGTH);
			std::memcpy(s._path, name.c_str(), name.size() + 1);
			if (void (*hook)(const std::string&) = before_create_hook.load()) {
				hook(name);
			}
			_fd = ::open(s._path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
			saved_errno = errno;
			if (_fd >= 0 || saved_errno != EEXIST) {
				break;
			}
		}
		if (_fd >= 0) {
			s._state.store(SlotState_LIVE);
		} else {
			s._state.store(SlotState_FREE);
			_slot = -1;
		}
	}
	if (_fd < 0) {
		return failed(CreateFailure_OPEN, std::string("cannot write the ") + what + " " + in_quotes(target) + ": "
		                                      + std::strerror(saved_errno));
	}
	// The finished file keeps the owner and permissions of the file it replaces (a private file
	// stays private), else it gets those of any new file, not the temporary's 0600. A link is
	// replaced, not the file it points to: taking that file's mode or owner would tell what the
	// user may not see.
	struct stat old;
	if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
		// Only root may give the file away; a group of the user's may be kept.
		if (old.st_gid != ::getegid()) {
			(void)!::fchown(_fd, uid_t(-1), old.st_gid);
		}
		if (old.st_uid != ::geteuid()) {
			(void)!::fchown(_fd, old.st_uid, gid_t(-1));
		}
		::fchmod(_fd, old.st_mode & 0777);
	} else {
		const mode_t mask = ::umask(0);
		::umask(mask);
		::fchmod(_fd, 0666 & ~mask);
	}
	return std::string();
}

bool TempFile::write_all(const void* data, size_t size)
{
	return _fd >= 0 && write_fully(_fd, data, size);
}

void TempFile::start_writeback()
{
	// Where the system cannot do it, the sync does it all, as before.
	if (_fd >= 0) {
		::sync_file_range(_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
	}
}

std::string TempFile::prepare()
{
	if (_slot < 0) {
		return std::string("the ") + _what + " " + in_quotes(_target) + " was not written";
	}
	std::string err;
	if (_fd >= 0) {
		// The bytes reach the disk before the name does: a power loss after the rename must
		// not leave an empty file where the old one stood.
		const int ret = sync_function(_fd);
		const int sync_errno = errno;
		const int cret = ::close(_fd);
		_fd = -1;
		if (ret != 0 || cret != 0) {
			err = "error while writing the " + _what + " " + in_quotes(_target) + ": "
			      + std::strerror(ret != 0 ? sync_errno : errno);
			discard();
		}
	}
	return err;
}

std::string TempFile::commit()
{
	std::string err = prepare();
	if (err.empty()) {
		// The target may have changed while the file was written.
		err = check_output_target(_target, _what.c_str());
	}
	if (!err.empty()) {
		discard();
		return err;
	}
	int ret = 0;
	int saved_errno = 0;
	{
		CommitSignalBlock block;
		CleanupSlot& s = slot_at(_slot);
		ret = ::rename(s._path, _target.c_str());
		saved_errno = errno;
		if (ret != 0) {
			::unlink(s._path);
		}
		s._state.store(SlotState_FREE);
		_slot = -1;
	}
	if (ret != 0) {
		return "cannot move the finished " + _what + " to " + in_quotes(_target) + ": "
		       + std::strerror(saved_errno);
	}
	// The new name itself is durable once the folder is. The file is in place by now; a folder
	// that cannot be synced (some file systems refuse) changes nothing for the user.
	const int dir_fd = ::open(folder_of(_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir_fd >= 0) {
		sync_function(dir_fd);
		::close(dir_fd);
	}
	return std::string();
}

namespace {

// Makes the new names in a target's folder durable. A folder that cannot be synced (some file
// systems refuse) changes nothing for the user.
void sync_folder_of(const std::string& target)
{
	const int dir_fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir_fd >= 0) {
		sync_function(dir_fd);
		::close(dir_fd);
	}
}

// How a file of commit_together took its target's place.
enum Placed { Placed_NOT = 0,
	          Placed_EXCHANGED,  // with what stood there, now at the temporary's name
	          Placed_NEW,  // where nothing stood
	          Placed_RENAMED };  // over what stood there, which is gone

// Puts the finished file at tmp in the target's place, or returns why not (placed then tells
// what was done all the same). Between the look at the target and the rename another process
// may put something there or take it away: the rename then fails and is tried again.
std::string place_file(const char* tmp, const std::string& target, const std::string& what, Placed& placed)
{
	int err = 0;
	for (int attempt = 0; attempt < 3; ++attempt) {
		struct stat st;
		const bool exists_flag = ::lstat(target.c_str(), &st) == 0;
		if (rename_function(AT_FDCWD, tmp, AT_FDCWD, target.c_str(), exists_flag ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
			placed = exists_flag ? Placed_EXCHANGED : Placed_NEW;
			// What stood there has the temporary's name now. A folder, a device or a pipe put
			// there since the check is refused as the check refuses it (and put back); a link
			// is replaced, the name only.
			struct stat old;
			if (exists_flag && ::lstat(tmp, &old) == 0 && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
				return "refused";
			}
			return std::string();
		}
		err = errno;
		if ((exists_flag && err == ENOENT) || (!exists_flag && err == EEXIST)) {
			continue;
		}
		if (err == EINVAL || err == ENOSYS) {
			// A file system that cannot exchange names (some network and FUSE ones). Where
			// nothing stood, the new file can still be taken away again.
			if (rename_function(AT_FDCWD, tmp, AT_FDCWD, target.c_str(), 0) == 0) {
				placed = exists_flag ? Placed_RENAMED : Placed_NEW;
				return std::string();
			}
			err = errno;
		}
		break;
	}
	return "cannot move the finished " + what + " to " + in_quotes(target) + ": " + std::strerror(err);
}

}  // namespace

std::string commit_together(const std::vector<TempFile*>& files)
{
	const CommitSignalBlock hold;
	std::vector<Placed> placed(files.size(), Placed_NOT);
	std::vector<struct stat> mine(files.size());
	std::string err;
	size_t refused = files.size();
	for (size_t i = 0; i < files.size() && err.empty(); ++i) {
		TempFile& f = *files[i];
		if (!f.is_active()) {
			continue;
		}
		err = f.prepare();
		if (err.empty()) {
			err = check_output_target(f._target, f._what.c_str());
		}
		if (err.empty()) {
			const char* tmp = slot_at(f._slot)._path;
			::lstat(tmp, &mine[i]);
			err = place_file(tmp, f._target, f._what, placed[i]);
			if (placed[i] != Placed_NOT) {
				// In the order given, on the disk too.
				sync_folder_of(f._target);
			}
		}
		if (!err.empty()) {
			refused = i;
		}
	}
	if (err.empty()) {
		for (size_t i = 0; i < files.size(); ++i) {
			TempFile& f = *files[i];
			if (!f.is_active()) {
				continue;
			}
			CleanupSlot& s = slot_at(f._slot);
			// The old file, now that every new one is in place.
			if (placed[i] == Placed_EXCHANGED) {
				::unlink(s._path);
			}
			s._state.store(SlotState_FREE);
			f._slot = -1;
		}
		return err;
	}
	// Every target back as it was, the last placed first; the new files go with discard().
	std::string kept;
	std::string replaced;
	// New files that cannot be taken away (the folder may no longer be written).
	std::string left;
	for (size_t k = refused + 1; k-- > 0;) {
		TempFile& f = *files[k];
		if (!f.is_active() || placed[k] == Placed_NOT) {
			continue;
		}
		CleanupSlot& s = slot_at(f._slot);
		if (placed[k] == Placed_EXCHANGED) {
			if (rename_function(AT_FDCWD, s._path, AT_FDCWD, f._target.c_str(), RENAME_EXCHANGE) != 0) {
				// The old file stays where it is, for the user to find.
				kept += "; the old " + f._what + " is kept as " + in_quotes(s._path);
				s._state.store(SlotState_FREE);
				f._slot = -1;
			}
		} else if (placed[k] == Placed_NEW) {
			// Only the file put there goes back, not one another process put there since.
			struct stat now;
			if (::lstat(f._target.c_str(), &now) == 0 && now.st_dev == mine[k].st_dev && now.st_ino == mine[k].st_ino
			    && rename_function(AT_FDCWD, f._target.c_str(), AT_FDCWD, s._path, RENAME_NOREPLACE) != 0) {
				// Where no rename can be kept from replacing a file, it is removed at the target's name.
				const bool removed_flag = (errno == EINVAL || errno == ENOSYS) && ::unlink(f._target.c_str()) == 0;
				if (!removed_flag) {
					left += "; the new " + f._what + " is left as " + in_quotes(f._target);
				}
			}
		} else {
			replaced += (replaced.empty() ? "the " : ", the ") + f._what + " " + in_quotes(f._target);
		}
		sync_folder_of(f._target);
	}
	if (placed[refused] != Placed_NOT) {
		// Refused once in place: the check now tells why, in its own words.
		const TempFile& f = *files[refused];
		const std::string why = check_output_target(f._target, f._what.c_str());
		err = why.empty() ? "the " + f._what + " " + in_quotes(f._target) + " changed while it was replaced" : why;
	}
	if (!replaced.empty()) {
		err += " (names cannot be exchanged on this file system: " + replaced + " already replaced)";
	}
	err += kept;
	for (TempFile* f : files) {
		if (!f->is_active()) {
			continue;
		}
		const std::string tmp = slot_at(f->_slot)._path;
		f->discard();
		struct stat st;
		if (::lstat(tmp.c_str(), &st) == 0) {
			left += "; the new " + f->_what + " is left as " + in_quotes(tmp);
		}
	}
	return err + left;
}

void TempFile::discard()
{
	if (_fd >= 0) {
		::close(_fd);
		_fd = -1;
	}
	if (_slot >= 0) {
		CommitSignalBlock block;
		CleanupSlot& s = slot_at(_slot);
		::unlink(s._path);
		s._state.store(SlotState_FREE);
		_slot = -1;
	}
}

CommitSignalBlock::CommitSignalBlock()
{
	sigset_t set;
	sigemptyset(&set);
	for (int sig : handled_sig_arr) {
		sigaddset(&set, sig);
	}
	// This thread only: the editor writes while its audio thread plays on.
	::pthread_sigmask(SIG_BLOCK, &set, &_old);
}

CommitSignalBlock::~CommitSignalBlock()
{
	// A signal held back is delivered here, before this returns.
	::pthread_sigmask(SIG_SETMASK, &_old, nullptr);
}

CleanupName::~CleanupName()
{
	release();
}

bool CleanupName::claim(const std::string& path)
{
	release();
	if (path.size() > PATH_MAX) {
		return false;
	}
	_slot = claim_slot();
	if (_slot < 0) {
		return false;
	}
	std::memcpy(slot_at(_slot)._path, path.c_str(), path.size() + 1);
	return true;
}

void CleanupName::set_created()
{
	if (_slot >= 0) {
		slot_at(_slot)._state.store(SlotState_LIVE);
	}
}

void CleanupName::release()
{
	if (_slot >= 0) {
		slot_at(_slot)._state.store(SlotState_FREE);
		_slot = -1;
	}
}

SyncFunction set_sync_function(SyncFunction fn)
{
	const SyncFunction old = sync_function;
	sync_function = (fn != nullptr) ? fn : &::fsync;
	return old;
}

RenameFunction set_rename_function(RenameFunction fn)
{
	const RenameFunction old = rename_function;
	rename_function = (fn != nullptr) ? fn : &::renameat2;
	return old;
}

void install_cleanup_handlers()
{
	// The handlers only read which table it is.
	use_table();
	struct sigaction sa;
	std::memset(&sa, 0, sizeof(sa));
	sa.sa_handler = remove_temp_files_and_die;
	sigfillset(&sa.sa_mask);
	for (int sig : handled_sig_arr) {
		// A signal the caller chose to ignore (nohup, background jobs) stays ignored.
		struct sigaction old;
		if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
			continue;
		}
		::sigaction(sig, &sa, nullptr);
	}
	::signal(SIGXFSZ, SIG_IGN);
}

void set_before_create_hook(void (*hook)(const std::string& path))
{
	before_create_hook.store(hook);
}

std::string unpredictable_name_part(size_t length)
{
	static const char digit_arr[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	static std::atomic<uint64_t> counter{0};
	std::string part;
	while (part.size() < length) {
		uint64_t x = 0;
		if (::getrandom(&x, sizeof(x), GRND_NONBLOCK) != ssize_t(sizeof(x))) {
			// No randomness yet (early at boot): the clock, the process and a count still give
			// every call another name (splitmix64).
			x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(::getpid()) << 40)
			    ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
			x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
			x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
			x ^= x >> 31;
		}
		// Ten of the 62 characters fit in 64 bits.
		for (int i = 0; i < 10 && part.size() < length; ++i, x /= 62) {
			part += digit_arr[x % 62];
		}
	}
	return part;
}

std::string write_file_safely(const std::string& target, const std::vector<uint8_t>& bytes, const char* what)
{
	TempFile tmp;
	std::string err = tmp.create(target, what);
	if (!err.empty()) {
		return err;
	}
	if (!tmp.write_all(bytes.data(), bytes.size())) {
		err = std::string("error while writing the ") + what + " " + in_quotes(target) + ": " + std::strerror(errno);
		tmp.discard();
		return err;
	}
	return tmp.commit();
}

}  // namespace sys
