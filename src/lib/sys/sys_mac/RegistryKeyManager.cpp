#include "lib/sys/sys_mac/RegistryKeyManager.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/SafeFile.h"
#include "lib/sys/sys_mac/MacFile.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"
#include "platform/carboncore/Gestalt.h"
#include "platform/files/Aliases.h"
#include "platform/files/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

namespace sys {

const char* const RegistryKeyManager::_registry_key_file_name_0 = "#keys_macho_intel";

namespace {

// The start of the names of the temporary files a set writes before they take the key file's
// place.
const char* const TMP_FILE_NAME = "#keys_macho_intel.tmp";

void put_le32(std::vector<unsigned char>& out, uint32_t v)
{
	for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The key file's bytes, read at once, taken in order. A read past them is asked of the file
// itself: there it fails at the file's end as it always did, and says why in the log (a file
// that grew since is read on, never beyond the bound).
class KeyFileReader {
public:
	KeyFileReader(MacFile& file, std::vector<uint8_t>& bytes)
	: _file(file)
	, _bytes(bytes)
	{
	}
	MacFile::Error read(void* buf, size_t len)
	{
		if (len > _bytes.size() - _pos) {
			const size_t old_size = _bytes.size();
			const size_t more = len - (old_size - _pos);
			if (old_size + more > RegistryKeyManager::MAX_FILE_SIZE) return MacFile::Error_READ_FAILED;
			_bytes.resize(old_size + more);
			const MacFile::Error err = _file.read(_bytes.data() + old_size, int32_t(more));
			if (err != MacFile::Error_OK) {
				_bytes.resize(old_size);
				return err;
			}
		}
		if (len > 0) std::memcpy(buf, _bytes.data() + _pos, len);
		_pos += len;
		return MacFile::Error_OK;
	}
	MacFile::Error read_le32(uint32_t& v)
	{
		unsigned char b[4] = {0, 0, 0, 0};
		const MacFile::Error err = read(b, 4);
		v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
		return err;
	}

private:
	MacFile& _file;
	std::vector<uint8_t>& _bytes;
	size_t _pos = 0;
};

// Reads a 4-byte size and that many bytes; false when the entry cannot be read.
bool read_string(KeyFileReader& file, std::string& s)
{
	uint32_t size = 0;
	MacFile::Error err = file.read_le32(size);
	if (err != MacFile::Error_OK) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key_file.read failed with err = %1%.", int32_t(err));
		return false;
	}
	if (size > uint32_t(RegistryKeyManager::MAX_STR_SIZE)) return false;
	try {
		s.resize(size);
	} catch (const std::bad_alloc&) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key.resize bad_alloc catched");
		return false;
	} catch (...) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key.resize exception catched");
		return false;
	}
	if (size == 0) return true;
	err = file.read(&s[0], size);
	if (err != MacFile::Error_OK) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key_file.read failed with err = %1%.", int32_t(err));
		return false;
	}
	return true;
}

// Adds the entries of the open key file to map, up to the first that cannot be read; false
// then. The file is read at once (bounded, so that no file, a hole of gigabytes, holds a
// request up) and taken apart in memory, in a time in proportion to its size. A file over the
// bound counts as damaged: the entries within the bound are used (an older version read it
// whole: they may be the user's), and no set replaces it by a file without the others.
bool read_entries(MacFile& file, RegistryKeyManager::NodeKeyMap& map, const std::string& path)
{
	int64_t size = 0;
	MacFile::Error err = file.get_size(size);
	if (err != MacFile::Error_OK) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key_file.read failed with err = %1%.", int32_t(err));
		return false;
	}
	const bool over_bound = uint64_t(size) > RegistryKeyManager::MAX_FILE_SIZE;
	if (over_bound) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key file \"%1%\" is too large (more than %2% KiB); only the keys within its first %2% KiB are read.",
		           path, uint64_t(RegistryKeyManager::MAX_FILE_SIZE / 1024));
		size = int64_t(RegistryKeyManager::MAX_FILE_SIZE);
	}
	std::vector<uint8_t> bytes(static_cast<size_t>(size));
	if (size > 0) err = file.read(bytes.data(), int32_t(size));
	if (err != MacFile::Error_OK) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map key_file.read failed with err = %1%.", int32_t(err));
		return false;
	}
	KeyFileReader reader(file, bytes);
	uint32_t count = 0;
	err = reader.read_le32(count);
	if (err != MacFile::Error_OK) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map can't read nbr_key, err = %1%.", int32_t(err));
		return true;
	}
	const int32_t nbr_key = int32_t(count);
	for (int32_t i = 0; i < nbr_key; ++i) {
		std::string key;
		std::string value;
		if (!read_string(reader, key) || !read_string(reader, value)) return false;
		// The writer puts the names in ascending order: each then goes at the end at once. The
		// later of two equal names wins.
		if (map.empty() || map.rbegin()->first < key)
			map.emplace_hint(map.end(), std::move(key), std::move(value));
		else
			map[key] = std::move(value);
	}
	return !over_bound;
}

// A folder of devices or of the processes' insides (/dev, /proc, /sys, wherever they are
// mounted) holds no key files, and a link on the key path may lead into one: nothing is made
// there. The shared target check judges a name that is not there yet; one that is there is not
// made here. Returns the reason for the refusal, or an empty string.
std::string refusal_to_make(const FSRef& folder, const std::string& name, const char* what)
{
	const std::string path = folder.path + "/" + name;
	struct stat st;
	if (::lstat(path.c_str(), &st) == 0) return std::string();
	return check_output_target(path, what);
}

void delete_quietly(const FSRef& ref, const char* what)
{
	const OSErr err = FSDeleteObject(&ref);
	if (err != noErr) QLOG_ERROR("RegistryKeyManager::write_node_key_map FSDeleteObject %1% failed with err = %2%.", what, err);
}

// Removes the temporary's name and takes it from the signal handlers' table in one step (one
// that cannot be removed is left to a later set).
void delete_temp(const FSRef& ref, const char* what, CleanupName& cleanup)
{
	CommitSignalBlock block;
	delete_quietly(ref, what);
	cleanup.release();
}

// A new, empty temporary file in folder under a name of its own, open for writing on the
// descriptor of its creation. The create is exclusive: it never opens an existing file nor
// follows a link there, so a leftover file or a planted link only costs another name; and what
// is written is the file created, whatever is put at its name afterwards.
// The file's name is known to the signal handlers of the file door from the moment it exists
// (cleanup), so that a signal that ends the process during the set does not leave it behind.
bool create_temp_file(const FSRef& folder, MacFile& tmp, CleanupName& cleanup)
{
	for (int attempt = 0; attempt < 100; ++attempt) {
		const std::string name = std::string(TMP_FILE_NAME) + "." + unpredictable_name_part(8);
		const std::string refusal = refusal_to_make(folder, name, "key file");
		if (!refusal.empty()) {
			QLOG_ERROR("RegistryKeyManager::write_node_key_map %1%.", refusal);
			return false;
		}
		OSErr err = noErr;
		{
			CommitSignalBlock block;
			cleanup.claim(folder.path + "/" + name);  // without room there, a later set removes it
			err = tmp.create_and_open(folder, name, MacFile::OpenMode_WRITE);
			if (err == noErr)
				cleanup.set_created();
			else
				cleanup.release();
		}
		if (err == noErr) return true;
		if (err != dupFNErr) {
			QLOG_ERROR("RegistryKeyManager::write_node_key_map MacFile::open failed with error %1%.", err);
			QLOG_ERROR("RegistryKeyManager::write_node_key_map FSCreateFileAndOpenForkUnicode failed with err = %1%.", err);
			return false;
		}
	}
	QLOG_ERROR("RegistryKeyManager::write_node_key_map MacFile::open failed with error %1%.", dupFNErr);
	QLOG_ERROR("RegistryKeyManager::write_node_key_map no free name for a temporary file.");
	return false;
}

// True when ref names the file node_id itself: not a link, nor another file put at the name.
bool names_file(const FSRef& ref, UInt32 node_id)
{
	Boolean is_link = false;
	Boolean is_folder = false;
	if (FSIsAliasFile(&ref, &is_link, &is_folder) != noErr || is_link || is_folder) return false;
	FSCatalogInfo info;
	if (FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) != noErr) return false;
	return info.nodeID == node_id;
}

// A link at the key file's name is never followed: it counts as no key file, and a set
// replaces the link, not the file it leads to.
bool is_link(const FSRef& ref)
{
	Boolean link = false;
	Boolean folder = false;
	return !ref.path.empty() && FSIsAliasFile(&ref, &link, &folder) == noErr && link;
}

// How long a set waits for the set of another process (or instance) in the same key folder: far
// longer than a set takes (a small file written and synced), short enough that a holder that
// never lets go (a stopped process) costs one pause, not a hang.
const auto LOCK_WAIT = std::chrono::seconds(5);

// The key folder's lock file: only its user may open it, so no one else can hold the lock.
const char* const LOCK_FILE_NAME = "#keys_macho_intel.lock";

// How old a temporary of the key store must be before a set removes it.
const time_t STALE_TEMP_AGE = 60;

int lock_with_fcntl(int fd, int cmd, struct flock* lock)
{
	return ::fcntl(fd, cmd, lock);
}

std::atomic<KeyLockFunction> lock_function{&lock_with_fcntl};

// A write lock on the whole file: F_OFD_SETLK tries it, F_OFD_SETLKW waits for it.
int lock_whole_file(int fd, int cmd)
{
	struct flock lock;
	std::memset(&lock, 0, sizeof(lock));
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	return lock_function.load()(fd, cmd, &lock);
}

// A wait for the lock on a thread of its own: the kernel queues the waiters, so they take turns,
// and the waiting thread is cancelled when the wait is given up. Nothing process-wide is
// touched (no signal handler, no alarm): this runs in a plug-in inside a host.
struct LockWait {
	int _fd = -1;
	std::mutex _mutex;
	std::condition_variable _cond;
	bool _done = false;
	int _ret = -1;
	int _err = 0;
};

// Not noexcept: a cancellation in the wait unwinds through it. The wait is its only point of
// cancellation.
void* wait_for_lock(void* arg)
{
	LockWait& w = *static_cast<LockWait*>(arg);
	const int ret = lock_whole_file(w._fd, F_OFD_SETLKW);
	const int err = errno;
	{
		std::lock_guard<std::mutex> guard(w._mutex);
		w._done = true;
		w._ret = ret;
		w._err = err;
	}
	w._cond.notify_one();
	return nullptr;
}

// 0 once the lock is held, ETIMEDOUT when another held it for LOCK_WAIT, else why it cannot be
// taken.
int wait_for_lock_until(int fd, std::chrono::steady_clock::time_point deadline)
{
	LockWait w;
	w._fd = fd;
	// The thread takes no signal of the host's: they go to its own threads, as before.
	sigset_t all;
	sigset_t old;
	sigfillset(&all);
	::pthread_sigmask(SIG_SETMASK, &all, &old);
	pthread_t thread;
	const int cerr = ::pthread_create(&thread, nullptr, &wait_for_lock, &w);
	::pthread_sigmask(SIG_SETMASK, &old, nullptr);
	if (cerr != 0) {
		// No thread to spare: tries until the deadline.
		auto pause = std::chrono::milliseconds(1);
		while (lock_whole_file(fd, F_OFD_SETLK) != 0) {
			const int err = errno;
			if (err != EINTR && err != EAGAIN && err != EACCES) return err;
			if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
			std::this_thread::sleep_for(pause);
			pause = std::min(pause * 2, std::chrono::milliseconds(16));
		}
		return 0;
	}
	bool done = false;
	{
		std::unique_lock<std::mutex> guard(w._mutex);
		done = w._cond.wait_until(guard, deadline, [&w] { return w._done; });
	}
	// A lock the thread takes at the last moment is the descriptor's, and goes with it.
	if (!done) ::pthread_cancel(thread);
	::pthread_join(thread, nullptr);
	if (!w._done) return ETIMEDOUT;
	return w._ret == 0 ? 0 : w._err;
}

// The lock of a key folder, held while it lives: the sets in one folder read, change and write
// its key file one after the other, so that none writes back a map read before another's set
// and loses that set's key. It is an open file description's lock (fcntl F_OFD_SETLK) on the
// folder's lock file, a file of the user's that no one else may open; it goes with the
// descriptor when a process ends. Gets take none: the key file is replaced by a swap of names,
// so a read sees the whole old or the whole new file, and a get never waits.
class KeyFolderLock {
public:
	KeyFolderLock() = default;
	~KeyFolderLock()
	{
		if (_fd >= 0) ::close(_fd);
	}
	KeyFolderLock(const KeyFolderLock&) = delete;
	KeyFolderLock& operator=(const KeyFolderLock&) = delete;

	// False when another holds the lock beyond LOCK_WAIT. A folder that cannot be locked at all
	// (its lock file cannot be had, or its file system has no such locks) is used unlocked, as
	// always.
	bool take(const FSRef& folder)
	{
		const auto deadline = std::chrono::steady_clock::now() + LOCK_WAIT;
		const std::string refusal = refusal_to_make(folder, LOCK_FILE_NAME, "lock file");
		if (!refusal.empty()) {
			QLOG_WARNING("RegistryKeyManager::set_key %1%; the set goes on unlocked.", refusal);
			return true;
		}
		// Made private, never opened through a link, never waited on as a pipe would be. A link
		// on the key path leads to the folder the set writes in: its lock is taken.
		const std::string path = folder.path + "/" + LOCK_FILE_NAME;
		_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
		if (_fd < 0) {
			QLOG_WARNING("RegistryKeyManager::set_key the lock file of the key folder cannot be opened, err = %1%; the set goes on unlocked.", errno);
			return true;
		}
		// Another's file (put there by someone who may write the folder) or no file at all would
		// let someone else hold the lock. A second link is no lock file of the store's either: it
		// names another file of the user's (one that others may write), whose mode is not the
		// store's to change.
		struct stat st;
		if (::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
			QLOG_WARNING("RegistryKeyManager::set_key the lock file of the key folder is not a file of the user's; the set goes on unlocked.");
			release();
			return true;
		}
		if ((st.st_mode & 077) != 0) ::fchmod(_fd, 0600);
		int err = lock_whole_file(_fd, F_OFD_SETLK) == 0 ? 0 : errno;
		if (err == EAGAIN || err == EACCES || err == EINTR) err = wait_for_lock_until(_fd, deadline);
		if (err == ETIMEDOUT) {
			QLOG_ERROR("RegistryKeyManager::set_key another set has held the key folder for more than %1% s; the key is not written.",
			           int32_t(std::chrono::seconds(LOCK_WAIT).count()));
			release();
			return false;
		}
		if (err != 0) {
			QLOG_WARNING("RegistryKeyManager::set_key the key folder cannot be locked, err = %1%; the set goes on unlocked.", err);
			release();
			return true;
		}
		_locked = true;
		return true;
	}

	bool is_locked() const { return _locked; }

private:
	void release()
	{
		if (_fd >= 0) ::close(_fd);
		_fd = -1;
		_locked = false;
	}

	int _fd = -1;
	bool _locked = false;
};

// Removes the temporaries of the key store a minute old or older: sets that never ended (their
// process was killed) left them. While the lock is held no set of this version has one, and a
// set of a version without the lock has long ended. Only regular files of those names go, of the
// user's own and with one link: another's file, or another name of a file, is not the store's.
void remove_stale_temporaries(const FSRef& folder)
{
	DIR* dir = ::opendir(folder.path.c_str());
	if (dir == nullptr) return;
	const std::string prefix = std::string(TMP_FILE_NAME) + ".";
	const time_t now = ::time(nullptr);
	while (const struct dirent* e = ::readdir(dir)) {
		const std::string name = e->d_name;
		if (name != TMP_FILE_NAME && name.compare(0, prefix.size(), prefix) != 0) continue;
		struct stat st;
		if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
		    || st.st_uid != ::geteuid() || st.st_nlink != 1)
			continue;
		if (now - st.st_mtime < STALE_TEMP_AGE) continue;
		if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
			QLOG_INFO("RegistryKeyManager::set_key removed %1%, left by a set that never ended.", name);
	}
	::closedir(dir);
}

}  // namespace

KeyLockFunction set_key_lock_function(KeyLockFunction fn)
{
	return lock_function.exchange(fn != nullptr ? fn : &lock_with_fcntl);
}

RegistryKeyManager& RegistryKeyManager::use_instance()
{
	static RegistryKeyManager instance;
	return instance;
}

bool RegistryKeyManager::check_rel_path_name(const std::string& rel_path)
{
	for (const char ch : rel_path) {
		const unsigned c = static_cast<unsigned char>(ch);
		const bool ok = c == 32 || (c >= 45 && c <= 57) || (c >= 65 && c <= 90) || c == 95 || (c >= 97 && c <= 122);
		if (!ok) return false;
	}
	return true;
}

bool RegistryKeyManager::check_rel_path(const std::string& rel_path)
{
	if (!check_rel_path_name(rel_path)) return false;
	std::vector<std::string> comps;
	split_path(comps, rel_path);
	for (const auto& c : comps) {
		if (c.empty() || c == "." || c == "..") return false;
	}
	return true;
}

void RegistryKeyManager::split_path(std::vector<std::string>& components, const std::string& rel_path)
{
	if (rel_path.empty()) return;
	size_t start = 0;
	while (true) {
		const size_t k = rel_path.find('/', start);
		if (k == std::string::npos) {
			components.push_back(rel_path.substr(start));
			break;
		}
		components.push_back(rel_path.substr(start, k - start));
		start = k + 1;
	}
	if (!components.empty() && components.back().empty()) components.pop_back();
}

FSRef RegistryKeyManager::get_registry_path()
{
	QLOG_INFO("RegistryKeyManager::get_registry_path...");
	SInt32 version = 0;
	Gestalt(gestaltSystemVersion, &version);
	FSRef ref;
	const OSErr err = version > 0x0FFF
	                      ? FSFindFolder(kUserDomain, kPreferencesFolderType, kDontCreateFolder, &ref)
	                      : FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &ref);
	if (err != noErr)
		throw std::runtime_error("sys::RegistryKeyManager::get_registry_path () : Cannot find preferences path.");
	return ref;
}

bool RegistryKeyManager::create_directory(FSRef& result, FSRef parent, const std::string& name)
{
	const std::string refusal = refusal_to_make(parent, name, "key folder");
	if (!refusal.empty()) {
		QLOG_ERROR("RegistryKeyManager::create_directory : %1%.", refusal);
		return false;
	}
	const HFSUniStr255 uname = sys_mac_fnc::string_to_HFSUniStr255(name);
	OSErr err = FSCreateDirectoryUnicode(&parent, uname.length, uname.unicode, kFSCatInfoNone, nullptr, &result,
	                                     nullptr, nullptr);
	if (err == dupFNErr) {
		err = FSMakeFSRefUnicode(&parent, uname.length, uname.unicode, kTextEncodingUnknown, &result);
		if (err != noErr) {
			QLOG_PANIC("RegistryKeyManager::create_directory : FSMakeFSRefUnicode failed with error %1%", err);
			return false;
		}
		FSCatalogInfo info;
		err = FSGetCatalogInfo(&result, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr);
		if (err != noErr) {
			QLOG_ERROR("RegistryKeyManager::create_directory : FSGetCatalogInfo in %1% failed with error %2%", name, err);
			return false;
		}
		// A user's file in the way is never deleted: the key path cannot be used.
		if ((info.nodeFlags & kFSNodeIsDirectoryMask) == 0) {
			QLOG_ERROR("RegistryKeyManager::create_directory : %1% is a file, not a directory", name);
			return false;
		}
	} else if (err != noErr) {
		QLOG_PANIC("RegistryKeyManager::create_directory : The directory %1% was not created due to error %2%", name, err);
		return false;
	}
	QLOG_INFO("RegistryKeyManager::create_directory : Created directory %1%", name);
	return true;
}

bool RegistryKeyManager::get_parent_key_ref(FSRef& ref, const std::string& rel_path)
{
	std::vector<std::string> comps;
	split_path(comps, rel_path);
	ref = get_registry_path();
	for (const auto& c : comps) {
		FSRef next;
		if (!create_directory(next, ref, c)) return false;
		ref = next;
	}
	return true;
}

bool RegistryKeyManager::read_node_key_map(const FSRef& folder, NodeKeyMap& map)
{
	QLOG_INFO("RegistryKeyManager::read_node_key_map...");
	// A missing key file is made empty, but never in a folder of devices or processes: there
	// is none to read then.
	const std::string refusal = refusal_to_make(folder, _registry_key_file_name_0, "key file");
	if (!refusal.empty()) {
		QLOG_ERROR("RegistryKeyManager::read_node_key_map %1%.", refusal);
		QLOG_INFO("RegistryKeyManager::read_node_key_map end.");
		return true;
	}
	MacFile file(folder, _registry_key_file_name_0);
	bool ok = true;
	if (is_link(file.get_file_ref())) {
		QLOG_WARNING("RegistryKeyManager::read_node_key_map the key file is a link; it is not followed.");
	} else if (const MacFile::Error err = file.open(MacFile::OpenMode_READ)) {
		// The open takes regular files only, never through a link (one put at the name since the
		// check above), and never waits on a pipe.
		QLOG_ERROR("RegistryKeyManager::read_node_key_map MacFile::open failed with error %1%.", int32_t(err));
		ok = false;  // what cannot be read must not be overwritten
	} else {
		ok = read_entries(file, map, folder.path + "/" + _registry_key_file_name_0);
		file.close();
		if (!ok) QLOG_ERROR("RegistryKeyManager::read_node_key_map the key file is damaged; it is kept as it is.");
	}
	QLOG_INFO("RegistryKeyManager::read_node_key_map end.");
	return ok;
}

int RegistryKeyManager::write_node_key_map(const FSRef& folder, const NodeKeyMap& map)
{
	QLOG_INFO("RegistryKeyManager::write_node_key_map...");
	std::vector<unsigned char> bytes;
	put_le32(bytes, uint32_t(map.size()));
	for (const auto& kv : map) {
		put_le32(bytes, uint32_t(kv.first.size()));
		bytes.insert(bytes.end(), kv.first.begin(), kv.first.end());
		put_le32(bytes, uint32_t(kv.second.size()));
		bytes.insert(bytes.end(), kv.second.begin(), kv.second.end());
	}
	// The read would take a larger file as damaged, and no later set would be written.
	if (bytes.size() > MAX_FILE_SIZE) {
		QLOG_ERROR("RegistryKeyManager::write_node_key_map the keys take %1% bytes, more than a key file may hold (%2%); they are not written.",
		           uint64_t(bytes.size()), uint64_t(MAX_FILE_SIZE));
		return Err_WRITE;
	}
	FSRef tmp_ref;
	UInt32 node_id = 0;
	// The temporary's name, for the signal handlers, until it is gone or no longer the
	// temporary's.
	CleanupName cleanup;
	{
		MacFile tmp{FSRef()};
		if (!create_temp_file(folder, tmp, cleanup)) {
			QLOG_INFO("RegistryKeyManager::write_node_key_map end.");
			return Err_WRITE;
		}
		tmp_ref = tmp.get_file_ref();
		MacFile::Error err = tmp.write(bytes.data(), int32_t(bytes.size()));
		if (err == MacFile::Error_OK) err = tmp.truncate_at_position();
		if (err == MacFile::Error_OK) err = tmp.flush();
		if (err == MacFile::Error_OK) err = tmp.get_node_id(node_id);
		const MacFile::Error cerr = tmp.close();
		if (err == MacFile::Error_OK) err = cerr;
		if (err != MacFile::Error_OK) {
			QLOG_ERROR("RegistryKeyManager::write_node_key_map key_file.write failed with err = %1%.", int32_t(err));
			delete_temp(tmp_ref, "tmp", cleanup);
			return Err_WRITE;
		}
	}
	// Only the file written takes the key file's place: something else put at the temporary's
	// name in the meantime stays where it is.
	if (!names_file(tmp_ref, node_id)) {
		cleanup.release();
		QLOG_ERROR("RegistryKeyManager::write_node_key_map the temporary file was replaced; the keys are not written.");
		return Err_WRITE;
	}
	// Both names in the folder swap places (a link at the key file's name is not resolved).
	MacFile key_file(folder, _registry_key_file_name_0);
	const FSRef key_ref = key_file.get_file_ref();
	const OSErr xerr = key_ref.path.empty() ? OSErr(fnfErr) : FSExchangeObjects(&tmp_ref, &key_ref);
	if (xerr != noErr) {
		QLOG_ERROR("RegistryKeyManager::write_node_key_map FSExchangeObjects failed with err = %1%.", xerr);
		delete_temp(tmp_ref, "tmp", cleanup);
		return Err_WRITE;
	}
	if (!names_file(key_ref, node_id)) {
		// The temporary's name changed hands just before the swap: swap back.
		cleanup.release();
		const OSErr berr = FSExchangeObjects(&tmp_ref, &key_ref);
		QLOG_ERROR("RegistryKeyManager::write_node_key_map the temporary file was replaced; the keys are not written (err = %1%).", berr);
		return Err_WRITE;
	}
	delete_temp(tmp_ref, "old", cleanup);
	QLOG_INFO("RegistryKeyManager::write_node_key_map end.");
	return Err_OK;
}

int RegistryKeyManager::get_key(const std::string& rel_path, const std::string& name, std::string& value)
{
	QLOG_INFO("RegistryKeyManager::get_key %1% : %2% enter.", rel_path, name);
	if (!check_rel_path(rel_path)) throw std::runtime_error("sys::RegistryKeyManager::get_key () : rel_path is invalid.");
	FSRef folder;
	if (!get_parent_key_ref(folder, rel_path)) return Err_FOLDER;
	NodeKeyMap map;
	read_node_key_map(folder, map);  // a damaged file still gives the entries before the damage
	auto it = map.find(basic::to_lcase(name));
	if (it == map.end()) {
		QLOG_WARNING("RegistryKeyManager::get_key key name not found [%1% | %2% | %3%].", rel_path, name, value);
		return Err_KEY_NOT_FOUND;
	}
	value = it->second;
	QLOG_INFO("RegistryKeyManager::get_key key name found = '%1%'.", value);
	return Err_OK;
}

int RegistryKeyManager::set_key(const std::string& rel_path, const std::string& name, const std::string& value)
{
	QLOG_INFO("RegistryKeyManager::set_key %1% : %2% = %3% enter.", rel_path, name, value);
	if (!check_rel_path(rel_path)) {
		QLOG_ERROR("RegistryKeyManager::set_key rel_path is invalid.");
		return Err_INVALID_PATH;
	}
	if (name.size() > size_t(MAX_STR_SIZE) || value.size() > size_t(MAX_STR_SIZE)) {
		QLOG_ERROR("RegistryKeyManager::set_key name or value longer than %1% bytes.", MAX_STR_SIZE);
		return Err_WRITE;
	}
	FSRef folder;
	if (!get_parent_key_ref(folder, rel_path)) return Err_FOLDER;
	// Held from the read to the write: another set in between would be lost.
	KeyFolderLock lock;
	if (!lock.take(folder)) return Err_WRITE;
	if (lock.is_locked()) remove_stale_temporaries(folder);
	NodeKeyMap map;
	if (!read_node_key_map(folder, map)) {
		// Writing the keys read would lose the others in the file.
		QLOG_ERROR("RegistryKeyManager::set_key the keys of %1% were not written, err = %2%.", rel_path, int(Err_DAMAGED_FILE));
		return Err_DAMAGED_FILE;
	}
	map[basic::to_lcase(name)] = value;
	const int ret = write_node_key_map(folder, map);
	if (ret != Err_OK) {
		QLOG_ERROR("RegistryKeyManager::set_key the keys of %1% were not written, err = %2%.", rel_path, ret);
		return ret;
	}
	QLOG_INFO("RegistryKeyManager::set_key OK.");
	return Err_OK;
}

}  // namespace sys
