/*
 * Carries out Mac file calls on POSIX paths, with a reference being little more than a path
 * string. Directory ids in specs and catalog records come from a two-way table, and open forks are
 * numbered entries holding a descriptor and a position; both live in one shared State behind one
 * mutex. A typical call checks its arguments, asks take_failure for an injected error, makes the
 * system call and translates errno with err_from_errno. The mutex is released before hooks run and
 * before data is transferred. A fork number is valid from add_fork until FSCloseFork.
 */
#include "platform/files/Files.h"

#include "platform/files/Utf8Names.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace files {
namespace {

struct Failure {
	Op op;
	OSErr status;
	int skip;
};

// The position is kept here and not in the descriptor, since transfers use pread and pwrite, which
// leave the kernel's file offset alone. Two forks open on one file therefore have separate marks.
// The entry owns fd until FSCloseFork takes it out.
struct Fork {
	int fd;
	SInt8 perm;
	SInt64 mark;
	std::string path;
};

// id_to_path and path_to_id are filled together in dir_id_of and entries are not removed, so an id
// stands for a path text, not for a folder: after a rename it still gives the old path.
struct State {
	std::mutex lock;
	std::vector<Failure> failures;
	std::map<FSIORefNum, Fork> forks;
	FSIORefNum next_fork = 1;
	std::map<SInt32, std::string> id_to_path;
	std::map<std::string, SInt32> path_to_id;
	SInt32 next_id = 16;
	void (*create_hook)(const std::string& path) = nullptr;
	void (*before_create_hook)(const std::string& path) = nullptr;
};

State& state()
{
	static State* s = new State;  // never destroyed: usable from exit-time destructors
	return *s;
}

}  // namespace

// Returns the injected status for op, or noErr.
OSErr take_failure(Op op)
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	// The oldest entry for op decides. Injected with skip 2, it lets two calls pass, fails the
	// third and is erased, so the fourth runs normally. A second entry for the same op starts
	// counting down only when the first is gone.
	for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
		if (it->op != op) continue;
		if (it->skip > 0) {
			--it->skip;
			return noErr;
		}
		const OSErr st = it->status;
		s.failures.erase(it);
		return st;
	}
	return noErr;
}

void inject_failure(Op op, OSErr status, int skip)
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.failures.push_back(Failure{op, status, skip});
}

void clear_failures()
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.failures.clear();
}

int open_fork_count()
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	return int(s.forks.size());
}

void set_create_hook(void (*hook)(const std::string& path))
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.create_hook = hook;
}

void set_before_create_hook(void (*hook)(const std::string& path))
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	s.before_create_hook = hook;
}

void run_before_create_hook(const std::string& path)
{
	// The pointer is copied under the lock and called outside it, so a hook may itself call
	// functions that take the lock, such as inject_failure or FSCreateFileUnicode.
	void (*hook)(const std::string&) = nullptr;
	{
		State& s = state();
		std::lock_guard<std::mutex> g(s.lock);
		hook = s.before_create_hook;
	}
	if (hook != nullptr) hook(path);
}

void run_create_hook(const std::string& path)
{
	void (*hook)(const std::string&) = nullptr;
	{
		State& s = state();
		std::lock_guard<std::mutex> g(s.lock);
		hook = s.create_hook;
	}
	if (hook != nullptr) hook(path);
}

// Registers an open descriptor as a fork; returns its number.
FSIORefNum add_fork(int fd, SInt8 permissions, const std::string& path)
{
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	// Numbers rise from next_fork, pass over those still open and start again at 1 when the
	// increment wraps to a negative value. Zero and negative numbers are not issued.
	FSIORefNum num = s.next_fork;
	while (s.forks.count(num) != 0 || num <= 0) num = FSIORefNum(num <= 0 ? 1 : num + 1);
	s.next_fork = FSIORefNum(num + 1);
	s.forks[num] = Fork{fd, permissions, 0, path};
	return num;
}

void utf8_to_unistr(const std::string& utf8, HFSUniStr255& out)
{
	out.length = 0;
	for (char32_t u : decode_utf8_name(utf8)) {
		// A character above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
		// upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
		if (u >= 0x10000) {
			// With 254 units used, a pair no longer fits and is dropped whole, so the name does
			// not end in half a character. Conversion stops there and the rest of the name is left
			// out without an error.
			if (out.length + 2 > 255) return;
			u -= 0x10000;
			out.unicode[out.length++] = UniChar(0xD800 + (u >> 10));
			out.unicode[out.length++] = UniChar(0xDC00 + (u & 0x3FF));
		} else {
			if (out.length + 1 > 255) return;
			out.unicode[out.length++] = UniChar(u);
		}
	}
}

std::string unistr_to_utf8(UniCharCount length, const UniChar* chars)
{
	std::u32string all;
	for (UniCharCount i = 0; i < length; ++i) {
		char32_t u = chars[i];
		// Reverses the pair split of utf8_to_unistr: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200
		// = 0x1F600. The i + 1 test keeps the look-ahead inside the array, and an unpaired half
		// goes to the encoder as it is.
		if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
			u = 0x10000 + ((u - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
			++i;
		}
		all.push_back(u);
	}
	return encode_utf8_name(all);
}

SInt32 dir_id_of(const std::string& path)
{
	// The root has a fixed id and is not entered in the tables; path_of_dir_id makes the same
	// exception and the two must agree. Other paths are keyed by their exact text, so two
	// spellings of one folder would get two ids.
	if (path == "/") return fsRtDirID;
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	auto it = s.path_to_id.find(path);
	if (it != s.path_to_id.end()) return it->second;
	const SInt32 id = s.next_id++;
	s.path_to_id[path] = id;
	s.id_to_path[id] = path;
	return id;
}

// Success means only that the id was handed out earlier. The folder may since have gone, so
// callers still have to check the path.
bool path_of_dir_id(SInt32 id, std::string& path)
{
	if (id == fsRtDirID) {
		path = "/";
		return true;
	}
	State& s = state();
	std::lock_guard<std::mutex> g(s.lock);
	auto it = s.id_to_path.find(id);
	if (it == s.id_to_path.end()) return false;
	path = it->second;
	return true;
}

}  // namespace files
}  // namespace standin

using standin::files::Op;
using standin::files::take_failure;

namespace {

// Takes the error number as an argument so that a caller can save errno before cleaning up.
// Anything not listed, 0 included, becomes ioErr, so a failed call is not reported as success.
OSErr err_from_errno(int e)
{
	switch (e) {
	case ENOENT: return fnfErr;
	case ENOTDIR: return errFSNotAFolder;
	case EEXIST: return dupFNErr;
	case EACCES:
	case EPERM: return afpAccessDenied;
	case EROFS: return wPrErr;
	case ENOSPC:
	case EDQUOT: return dskFulErr;
	case EISDIR: return notAFileErr;
	case ENOTEMPTY: return fBsyErr;
	case EBUSY: return fBsyErr;
	case ENAMETOOLONG: return bdNamErr;
	case EMFILE:
	case ENFILE: return tmfoErr;
	default: return ioErr;
	}
}

std::string join(const std::string& dir, const std::string& name)
{
	// The root already ends in a slash; without the special case its children would start with
	// two.
	return dir == "/" ? "/" + name : dir + "/" + name;
}

// A child name for the Unicode calls: one path component, never "." or "..".
bool name_from_unicode(UniCharCount len, const UniChar* chars, std::string& out)
{
	// The limit counts UTF-16 units. The UTF-8 form can be longer than the file system allows, in
	// which case the later system call fails with ENAMETOOLONG and the caller gets bdNamErr.
	if (chars == nullptr || len == 0 || len > 255) return false;
	out = standin::files::unistr_to_utf8(len, chars);
	// A slash would reach into another folder, and a zero character would cut the path short at
	// c_str().
	if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos
	    || out.find('\0') != std::string::npos)
		return false;
	return true;
}

OSErr make_ref_from_path(const std::string& path, FSRef* ref, Boolean* is_dir)
{
	if (path.empty()) return paramErr;
	char buf[PATH_MAX];
	// realpath needs an existing object and removes links, dot components and doubled slashes, so
	// references made here hold one canonical spelling that can be compared as text. A link is
	// replaced by its target; FSMakeFSRefUnicode handles links itself for that reason.
	if (::realpath(path.c_str(), buf) == nullptr) return err_from_errno(errno);
	struct stat st;
	if (::stat(buf, &st) != 0) return err_from_errno(errno);
	if (ref != nullptr) ref->path = buf;
	if (is_dir != nullptr) *is_dir = S_ISDIR(st.st_mode);
	return noErr;
}

// An empty path is what fill_catalog stores as the root's parent, so walking upwards ends with a
// reference that is refused here.
bool ref_ok(const FSRef* ref) { return ref != nullptr && !ref->path.empty() && ref->path[0] == '/'; }

std::string parent_of(const std::string& path)
{
	// Works on the text alone and expects no trailing slash: /a/b gives /a, /a gives /, and the
	// root is its own parent.
	const size_t k = path.rfind('/');
	if (k == std::string::npos || k == 0) return "/";
	return path.substr(0, k);
}

std::string leaf_of(const std::string& path)
{
	if (path == "/") return std::string();
	const size_t k = path.rfind('/');
	return k == std::string::npos ? path : path.substr(k + 1);
}

UTCDateTime utc_from(const struct timespec& ts)
{
	UTCDateTime u{0, 0, 0};
	if (UCConvertSecondsToUTCDateTime(int64_t(ts.tv_sec), long(ts.tv_nsec), &u) != noErr)
		u = UTCDateTime{0, 0, 0};
	return u;
}

// Writes a length byte followed by the bytes, cut at 255, so dest needs room for up to 256 bytes.
// There is no terminating zero.
void set_pstr(unsigned char* dest, const std::string& s)
{
	const size_t n = s.size() > 255 ? 255 : s.size();
	dest[0] = static_cast<unsigned char>(n);
	std::memcpy(dest + 1, s.data(), n);
}

void fill_spec(FSSpec* spec, const std::string& path)
{
	if (spec == nullptr) return;
	spec->vRefNum = standin::files::kVolumeRefNum;
	// The root has no parent folder to name, so it gets the reserved parent id and the volume's
	// name. FSpMakeFSRef recognises that id and goes straight back to the root.
	if (path == "/") {
		spec->parID = fsRtParID;
		set_pstr(spec->name, standin::files::kVolumeName);
		return;
	}
	spec->parID = standin::files::dir_id_of(parent_of(path));
	set_pstr(spec->name, leaf_of(path));
}

OSErr fill_catalog(const std::string& path, FSCatalogInfoBitmap which, FSCatalogInfo* info,
                   HFSUniStr255* name, FSSpec* spec, FSRef* parent)
{
	struct statx sx;
	std::memset(&sx, 0, sizeof(sx));
	// With flags 0 a link is followed, so size, dates and type are the target's, while name and
	// parent below come from the given path. A dangling link fails with ENOENT, hence fnfErr,
	// which FSGetCatalogInfoBulk relies on to pass over it.
	if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
		return err_from_errno(errno);
	const bool is_dir = S_ISDIR(sx.stx_mode);
	// Apart from the valence, the fields are filled whatever bits which holds, as long as it is
	// not kFSCatInfoNone.
	if (info != nullptr && which != kFSCatInfoNone) {
		std::memset(info, 0, sizeof(*info));
		// Locked means that the owner's write bit is off; whether this process could write is not
		// tested.
		info->nodeFlags = UInt16((is_dir ? kFSNodeIsDirectoryMask : 0)
		                         | ((sx.stx_mode & S_IWUSR) == 0 ? kFSNodeLockedMask : 0));
		info->volume = standin::files::kVolumeRefNum;
		info->parentDirID = UInt32(path == "/" ? fsRtParID : standin::files::dir_id_of(parent_of(path)));
		// A folder's id comes from the table, so it can go back in as a directory id. A file
		// reports the low 32 bits of its inode number, which path_of_dir_id does not know.
		info->nodeID = is_dir ? UInt32(standin::files::dir_id_of(path)) : UInt32(sx.stx_ino);
		struct timespec mt {
			sx.stx_mtime.tv_sec, long(sx.stx_mtime.tv_nsec)
		};
		struct timespec ct {
			sx.stx_ctime.tv_sec, long(sx.stx_ctime.tv_nsec)
		};
		struct timespec at {
			sx.stx_atime.tv_sec, long(sx.stx_atime.tv_nsec)
		};
		// Not every file system records a creation time; the modification time stands in when
		// statx does not flag one as present.
		struct timespec bt = mt;
		if (sx.stx_mask & STATX_BTIME) bt = timespec{sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)};
		info->createDate = utc_from(bt);
		info->contentModDate = utc_from(mt);
		info->attributeModDate = utc_from(ct);
		info->accessDate = utc_from(at);
		info->permissions[2] = UInt32(sx.stx_mode);
		// Linux has no invisible flag: the Finder flags stay 0.
		info->dataLogicalSize = is_dir ? 0 : UInt64(sx.stx_size);
		// Linux counts stx_blocks in units of 512 bytes whatever the file system's own block size:
		// 8 blocks are 4096 bytes.
		info->dataPhysicalSize = is_dir ? 0 : UInt64(sx.stx_blocks) * 512u;
		info->userPrivileges = 0;
		// Counting means reading the whole folder, so it is done only on request. A folder that
		// cannot be opened counts as 0 and the call still succeeds.
		if (is_dir && (which & kFSCatInfoValence)) {
			UInt32 count = 0;
			if (DIR* d = ::opendir(path.c_str())) {
				while (struct dirent* e = ::readdir(d)) {
					if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++count;
				}
				::closedir(d);
			}
			info->valence = count;
		}
	}
	if (name != nullptr) {
		if (path == "/")
			standin::files::utf8_to_unistr(standin::files::kVolumeName, *name);
		else
			standin::files::utf8_to_unistr(leaf_of(path), *name);
	}
	fill_spec(spec, path);
	if (parent != nullptr) parent->path = path == "/" ? std::string() : parent_of(path);
	return noErr;
}

}  // namespace

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory)
{
	if (path == nullptr) return paramErr;
	if (OSErr st = take_failure(Op::MakeRef)) return st;
	return make_ref_from_path(reinterpret_cast<const char*>(path), ref, isDirectory);
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize)
{
	if (!ref_ok(ref) || path == nullptr) return paramErr;
	// The terminating zero needs room too: a path of 10 bytes takes a maxPathSize of 11.
	if (ref->path.size() + 1 > maxPathSize) return bdNamErr;
	struct stat st;
	// Confirms that the object still exists. lstat accepts a link whose target is missing, since
	// the reference names the link itself.
	if (::lstat(ref->path.c_str(), &st) != 0) return err_from_errno(errno);
	std::memcpy(path, ref->path.c_str(), ref->path.size() + 1);
	return noErr;
}

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding, FSRef* newRef)
{
	if (!ref_ok(parentRef)) return paramErr;
	std::string leaf;
	if (!name_from_unicode(nameLength, name, leaf)) return bdNamErr;
	if (OSErr st = take_failure(Op::MakeRef)) return st;
	const std::string path = join(parentRef->path, leaf);
	struct stat st;
	if (::lstat(path.c_str(), &st) != 0) return err_from_errno(errno);
	// make_ref_from_path would swap a link for its target, so only other objects go through it.
	if (!S_ISLNK(st.st_mode)) return make_ref_from_path(path, newRef, nullptr);
	// The link itself, in its folder's canonical path.
	FSRef folder;
	if (OSErr err = make_ref_from_path(parentRef->path, &folder, nullptr)) return err;
	if (newRef != nullptr) newRef->path = join(folder.path, leaf);
	return noErr;
}

// Compares path texts, not inodes: two hard links to one file count as different.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2)
{
	if (!ref_ok(ref1) || !ref_ok(ref2)) return paramErr;
	return ref1->path == ref2->path ? OSErr(noErr) : OSErr(-1420);  // diffVolErr-like "not the same"
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef)
{
	if (!ref_ok(ref)) return errFSBadFSRef;
	if (OSErr st = take_failure(Op::GetCatalogInfo)) return st;
	return fill_catalog(ref->path, whichInfo, catalogInfo, outName, fsSpec, parentRef);
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap, const FSCatalogInfo*, FSRef* newRef, FSSpec* newSpec)
{
	if (!ref_ok(parentRef)) return paramErr;
	std::string leaf;
	if (!name_from_unicode(nameLength, name, leaf)) return bdNamErr;
	if (OSErr st = take_failure(Op::CreateFile)) return st;
	const std::string path = join(parentRef->path, leaf);
	// Runs just before the open, so a hook can put a file at this path first; O_EXCL then makes
	// the open fail with EEXIST and the caller gets dupFNErr.
	standin::files::run_before_create_hook(path);
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
	if (fd < 0) return err_from_errno(errno);
	::close(fd);
	standin::files::run_create_hook(path);
	if (newRef != nullptr) newRef->path = path;
	fill_spec(newSpec, path);
	return noErr;
}

OSErr FSCreateFileAndOpenForkUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                                     FSCatalogInfoBitmap, const FSCatalogInfo*, UniCharCount forkNameLength,
                                     const UniChar*, SInt8 permissions, FSIORefNum* forkRefNum, FSRef* newRef)
{
	if (!ref_ok(parentRef) || forkRefNum == nullptr) return paramErr;
	if (forkNameLength != 0) return errFSBadForkName;
	std::string leaf;
	if (!name_from_unicode(nameLength, name, leaf)) return bdNamErr;
	if (OSErr st = take_failure(Op::CreateFile)) return st;
	// O_EXCL with O_CREAT refuses an existing name, even a dangling link, so a success means that
	// this call made the file.
	int flags = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
	// Values other than the read and write constants open for both. The fork entry still records
	// the permission as it was asked for.
	switch (permissions) {
	case fsRdPerm: flags |= O_RDONLY; break;
	case fsWrPerm: flags |= O_WRONLY; break;
	default: flags |= O_RDWR; break;
	}
	const std::string path = join(parentRef->path, leaf);
	standin::files::run_before_create_hook(path);
	const int fd = ::open(path.c_str(), flags, 0644);
	if (fd < 0) return err_from_errno(errno);
	// The fork's open is part of this call: a failure there leaves no file behind.
	if (OSErr st = take_failure(Op::OpenFork)) {
		::unlink(path.c_str());
		::close(fd);
		return st;
	}
	*forkRefNum = standin::files::add_fork(fd, permissions, path);
	// The fork is registered by now, so a hook that calls open_fork_count sees it counted.
	standin::files::run_create_hook(path);
	if (newRef != nullptr) newRef->path = path;
	return noErr;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap, const FSCatalogInfo*, FSRef* newRef, FSSpec* newSpec,
                               UInt32* newDirID)
{
	if (!ref_ok(parentRef)) return paramErr;
	std::string leaf;
	if (!name_from_unicode(nameLength, name, leaf)) return bdNamErr;
	if (OSErr st = take_failure(Op::CreateDirectory)) return st;
	const std::string path = join(parentRef->path, leaf);
	// The mode is further reduced by the process's umask. An existing name gives dupFNErr, and the
	// create hooks do not run for folders.
	if (::mkdir(path.c_str(), 0755) != 0) return err_from_errno(errno);
	if (newRef != nullptr) newRef->path = path;
	fill_spec(newSpec, path);
	if (newDirID != nullptr) *newDirID = UInt32(standin::files::dir_id_of(path));
	return noErr;
}

OSErr FSDeleteObject(const FSRef* ref)
{
	if (!ref_ok(ref) || ref->path == "/") return paramErr;
	if (OSErr st = take_failure(Op::Delete)) return st;
	struct stat st;
	// lstat makes a link go to unlink, which removes the link and leaves its target. rmdir takes
	// only empty folders: ENOTEMPTY comes back as fBsyErr.
	if (::lstat(ref->path.c_str(), &st) != 0) return err_from_errno(errno);
	const int rc = S_ISDIR(st.st_mode) ? ::rmdir(ref->path.c_str()) : ::unlink(ref->path.c_str());
	return rc == 0 ? OSErr(noErr) : err_from_errno(errno);
}

OSErr FSExchangeObjects(const FSRef* ref, const FSRef* destRef)
{
	if (!ref_ok(ref) || !ref_ok(destRef)) return paramErr;
	if (OSErr st = take_failure(Op::Exchange)) return st;
	// Swaps the two names in one step, with no moment when either is missing. The references keep
	// their paths, so afterwards each one names the other's former object.
	if (::renameat2(AT_FDCWD, ref->path.c_str(), AT_FDCWD, destRef->path.c_str(), RENAME_EXCHANGE) == 0)
		return noErr;
	// These two codes say that the exchange is not supported here; other errors are reported and
	// do not lead to the fallback.
	if (errno != EINVAL && errno != ENOSYS) return err_from_errno(errno);
	// File systems without an atomic exchange: three renames through a third name.
	const std::string tmp = destRef->path + ".xchg~";
	if (::rename(destRef->path.c_str(), tmp.c_str()) != 0) return err_from_errno(errno);
	if (::rename(ref->path.c_str(), destRef->path.c_str()) != 0) {
		// Saved before the rename that puts the destination back, because that call can overwrite
		// errno.
		const int e = errno;
		::rename(tmp.c_str(), destRef->path.c_str());
		return err_from_errno(e);
	}
	if (::rename(tmp.c_str(), ref->path.c_str()) != 0) return err_from_errno(errno);
	return noErr;
}

OSErr FSGetDataForkName(HFSUniStr255* dataForkName)
{
	if (dataForkName == nullptr) return paramErr;
	// The data fork's name is the empty one, which is why the fork calls accept only a name length
	// of 0.
	dataForkName->length = 0;
	return noErr;
}

OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar*)
{
	if (!ref_ok(ref)) return paramErr;
	if (forkNameLength != 0) return errFSBadForkName;
	struct stat st;
	// Nothing is created. The call succeeds for an existing object that is not a folder.
	if (::stat(ref->path.c_str(), &st) != 0) return err_from_errno(errno);
	return S_ISDIR(st.st_mode) ? notAFileErr : noErr;  // a file's data fork exists with the file
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar*, SInt8 permissions,
                 FSIORefNum* forkRefNum)
{
	if (!ref_ok(ref) || forkRefNum == nullptr) return paramErr;
	if (forkNameLength != 0) return errFSBadForkName;
	if (OSErr st = take_failure(Op::OpenFork)) return st;
	// Never through a link, and non-blocking until the file is known to be a regular one (a
	// pipe would wait for a writer).
	const int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
	int fd = -1;
	switch (permissions) {
	case fsRdPerm: fd = ::open(ref->path.c_str(), O_RDONLY | common); break;
	case fsWrPerm: fd = ::open(ref->path.c_str(), O_WRONLY | common); break;
	case fsRdWrPerm: fd = ::open(ref->path.c_str(), O_RDWR | common); break;
	// Tries for read and write first and settles for reading, for instance on a file without write
	// permission. For a link or a missing file the second try would fail the same way and is left
	// out. The entry keeps the requested permission, not the access obtained.
	default:
		fd = ::open(ref->path.c_str(), O_RDWR | common);
		if (fd < 0 && errno != ELOOP && errno != ENOENT) fd = ::open(ref->path.c_str(), O_RDONLY | common);
		break;
	}
	// ELOOP is O_NOFOLLOW meeting a link, and ENXIO is for example a pipe opened for writing with
	// no reader. Neither is a regular file, so they share one error with the check below.
	if (fd < 0) return errno == ELOOP || errno == ENXIO ? OSErr(notAFileErr) : err_from_errno(errno);
	struct stat st;
	// Checks the opened descriptor, not the path, so the answer holds even if the name has been
	// given to another object since.
	if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		::close(fd);
		return notAFileErr;
	}
	::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	*forkRefNum = standin::files::add_fork(fd, permissions, ref->path);
	return noErr;
}

namespace {

// Looks the fork up and resolves the position; the caller holds no lock while doing I/O.
OSErr fork_position(FSIORefNum num, UInt16 mode, SInt64 offset, int& fd, SInt64& pos)
{
	// fd is used after the lock is dropped, so a fork must not be closed while another call on it
	// is running.
	auto& s = standin::files::state();
	std::lock_guard<std::mutex> g(s.lock);
	auto it = s.forks.find(num);
	if (it == s.forks.end()) return rfNumErr;
	fd = it->second.fd;
	// The two low bits choose the base and higher bits are ignored. With the mark at 100,
	// fsFromMark and -30 give 70; with a size of 500, fsFromLEOF and -20 give 480. fsAtMark
	// ignores the offset. A negative result is posErr, while a position past the end is accepted.
	switch (mode & 3) {
	case fsAtMark: pos = it->second.mark; break;
	case fsFromStart: pos = offset; break;
	case fsFromMark: pos = it->second.mark + offset; break;
	case fsFromLEOF: {
		struct stat st;
		if (::fstat(fd, &st) != 0) return ioErr;
		pos = SInt64(st.st_size) + offset;
		break;
	}
	}
	return pos < 0 ? posErr : noErr;
}

void set_mark(FSIORefNum num, SInt64 mark)
{
	auto& s = standin::files::state();
	std::lock_guard<std::mutex> g(s.lock);
	// Looks the number up again because the lock was released during the transfer; if the entry is
	// gone, nothing happens.
	auto it = s.forks.find(num);
	if (it != s.forks.end()) it->second.mark = mark;
}

}  // namespace

OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount)
{
	// Cleared first, so the early error returns report 0 bytes.
	if (actualCount != nullptr) *actualCount = 0;
	int fd = -1;
	SInt64 pos = 0;
	if (OSErr st = fork_position(forkRefNum, positionMode, positionOffset, fd, pos)) return st;
	if (OSErr st = take_failure(Op::ReadFork)) return st;
	ByteCount done = 0;
	auto* p = static_cast<char*>(buffer);
	// pread may return less than was asked for, so it is repeated until the request is met or the
	// end is reached. Reading 100 bytes at 950 of a 1000-byte file gets 50, then 0: the count is
	// 50, the mark is 1000 and the result is eofErr.
	while (done < requestCount) {
		const ssize_t r = ::pread(fd, p + done, requestCount - done, off_t(pos + SInt64(done)));
		if (r < 0) {
			// A signal interrupted the call before it read anything; the same range is asked for
			// again.
			if (errno == EINTR) continue;
			if (actualCount != nullptr) *actualCount = done;
			set_mark(forkRefNum, pos + SInt64(done));
			return err_from_errno(errno);
		}
		if (r == 0) break;
		done += ByteCount(r);
	}
	if (actualCount != nullptr) *actualCount = done;
	// A request of 0 bytes reads nothing but still moves the mark to pos.
	set_mark(forkRefNum, pos + SInt64(done));
	return done < requestCount ? OSErr(eofErr) : OSErr(noErr);
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount)
{
	if (actualCount != nullptr) *actualCount = 0;
	int fd = -1;
	SInt64 pos = 0;
	if (OSErr st = fork_position(forkRefNum, positionMode, positionOffset, fd, pos)) return st;
	if (OSErr st = take_failure(Op::WriteFork)) return st;
	ByteCount done = 0;
	const auto* p = static_cast<const char*>(buffer);
	// Repeats after a short write as FSReadFork does after a short read. On an error the count and
	// the mark cover what was written before it. Starting past the end leaves a gap that reads as
	// zeros.
	while (done < requestCount) {
		const ssize_t r = ::pwrite(fd, p + done, requestCount - done, off_t(pos + SInt64(done)));
		if (r < 0) {
			if (errno == EINTR) continue;
			if (actualCount != nullptr) *actualCount = done;
			set_mark(forkRefNum, pos + SInt64(done));
			// The number was found in the table, so EBADF is taken to mean a descriptor opened for
			// reading only.
			return errno == EBADF ? OSErr(wrPermErr) : err_from_errno(errno);
		}
		done += ByteCount(r);
	}
	if (actualCount != nullptr) *actualCount = done;
	set_mark(forkRefNum, pos + SInt64(done));
	return noErr;
}

OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
	int fd = -1;
	SInt64 pos = 0;
	if (OSErr st = fork_position(forkRefNum, positionMode, positionOffset, fd, pos)) return st;
	if (OSErr st = take_failure(Op::SetForkSize)) return st;
	// Grows as well as shrinks, with new space reading as zeros. The mark is not moved and may end
	// up past the end. ftruncate reports a descriptor that is not writable as EINVAL or EBADF,
	// hence the permission error for both.
	if (::ftruncate(fd, off_t(pos)) != 0) return errno == EINVAL || errno == EBADF ? OSErr(wrPermErr) : err_from_errno(errno);
	return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize)
{
	int fd = -1;
	SInt64 pos = 0;
	// Used only to turn the number into a descriptor; pos is not needed.
	if (OSErr st = fork_position(forkRefNum, fsAtMark, 0, fd, pos)) return st;
	struct stat st;
	if (::fstat(fd, &st) != 0) return err_from_errno(errno);
	if (forkSize != nullptr) *forkSize = SInt64(st.st_size);
	return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum)
{
	int fd = -1;
	SInt64 pos = 0;
	if (OSErr st = fork_position(forkRefNum, fsAtMark, 0, fd, pos)) return st;
	// fsync gives EINVAL for objects that cannot be synchronised, and that counts as done.
	return ::fsync(fd) == 0 || errno == EINVAL ? OSErr(noErr) : err_from_errno(errno);
}

OSErr FSGetForkCBInfo(FSIORefNum desiredRefNum, SInt16, short* iterator, FSIORefNum* actualRefNum,
                      FSForkInfo* forkInfo, FSRef* ref, HFSUniStr255* outForkName)
{
	// Only a lookup by number is offered, not a walk over the open forks.
	if (iterator != nullptr) return paramErr;
	int fd = -1;
	SInt8 perm = 0;
	SInt64 mark = 0;
	// The entry is copied out so that fstat runs without the lock. path is the one given at
	// opening and does not follow a later rename.
	std::string path;
	{
		auto& s = standin::files::state();
		std::lock_guard<std::mutex> g(s.lock);
		auto it = s.forks.find(desiredRefNum);
		if (it == s.forks.end()) return rfNumErr;
		fd = it->second.fd;
		perm = it->second.perm;
		mark = it->second.mark;
		path = it->second.path;
	}
	struct stat st;
	if (::fstat(fd, &st) != 0) return err_from_errno(errno);
	if (actualRefNum != nullptr) *actualRefNum = desiredRefNum;
	if (forkInfo != nullptr) {
		std::memset(forkInfo, 0, sizeof(*forkInfo));
		forkInfo->permissions = perm;
		forkInfo->volume = standin::files::kVolumeRefNum;
		forkInfo->nodeID = UInt32(st.st_ino);
		forkInfo->currentPosition = UInt64(mark);
		forkInfo->logicalEOF = UInt64(st.st_size);
		forkInfo->physicalEOF = UInt64(st.st_blocks) * 512u;
		forkInfo->process = UInt64(::getpid());
	}
	if (ref != nullptr) ref->path = path;
	if (outForkName != nullptr) outForkName->length = 0;
	return noErr;
}

OSErr FSCloseFork(FSIORefNum forkRefNum)
{
	int fd = -1;
	{
		auto& s = standin::files::state();
		std::lock_guard<std::mutex> g(s.lock);
		auto it = s.forks.find(forkRefNum);
		if (it == s.forks.end()) return rfNumErr;
		fd = it->second.fd;
		// Taken out before the close, so the number is invalid from here on whatever the result,
		// and a second close gets rfNumErr.
		s.forks.erase(it);
	}
	// Held back until the descriptor is really closed, so an injected failure does not leak it. An
	// error from close itself takes precedence.
	const OSErr injected = take_failure(Op::CloseFork);
	if (::close(fd) != 0) return err_from_errno(errno);
	return injected;
}

// Owns the open directory stream; folder is kept because readdir gives bare names. FSCloseIterator
// frees both, even when it returns ioErr, so the iterator must not be used again.
struct OpaqueFSIterator {
	std::string folder;
	DIR* dir;
};

OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator)
{
	if (!ref_ok(container) || iterator == nullptr) return paramErr;
	if (iteratorFlags != kFSIterateFlat) return errFSBadIteratorFlags;
	DIR* d = ::opendir(container->path.c_str());
	if (d == nullptr) return err_from_errno(errno);
	*iterator = new OpaqueFSIterator{container->path, d};
	return noErr;
}

OSErr FSCloseIterator(FSIterator iterator)
{
	if (iterator == nullptr) return errFSIteratorNotFound;
	const int rc = ::closedir(iterator->dir);
	delete iterator;
	return rc == 0 ? OSErr(noErr) : OSErr(ioErr);
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs, HFSUniStr255* names)
{
	if (iterator == nullptr) return errFSIteratorNotFound;
	if (containerChanged != nullptr) *containerChanged = false;
	ItemCount n = 0;
	while (n < maximumObjects) {
		// readdir returns null both at the end and on an error, and only errno tells them apart.
		// It does not reset errno on success, so a value left by an earlier call would look like a
		// failure.
		errno = 0;
		struct dirent* e = ::readdir(iterator->dir);
		if (e == nullptr) {
			if (errno != 0) {
				if (actualObjects) *actualObjects = n;
				return err_from_errno(errno);
			}
			break;
		}
		if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
		const std::string path = join(iterator->folder, e->d_name);
		const OSErr st = fill_catalog(path, whichInfo, catalogInfos ? &catalogInfos[n] : nullptr,
		                              names ? &names[n] : nullptr, specs ? &specs[n] : nullptr, nullptr);
		// n is not advanced, so the next entry uses the same slot and the output arrays have no
		// gaps.
		if (st == fnfErr) continue;  // vanished (or a dangling link) since the read
		if (st != noErr) {
			if (actualObjects) *actualObjects = n;
			return st;
		}
		// The path is not resolved: for a link it names the link, although the catalog data
		// describes the target.
		if (refs != nullptr) refs[n].path = path;
		++n;
	}
	if (actualObjects != nullptr) *actualObjects = n;
	// Running out is an error only when nothing was returned. A folder of 5 read 3 at a time gives
	// 3, then 2, both with noErr, and then errFSNoMoreItems.
	return n == 0 ? OSErr(errFSNoMoreItems) : OSErr(noErr);
}

namespace {

std::string pstr(ConstStr255Param p)
{
	return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A full Mac path (volume:a:b) to a POSIX path; false for another volume or no volume part.
bool mac_path_to_posix(const std::string& mac, std::string& posix)
{
	const size_t colon = mac.find(':');
	if (colon == std::string::npos || colon == 0) return false;
	if (strcasecmp(mac.substr(0, colon).c_str(), standin::files::kVolumeName) != 0) return false;
	posix = "/";
	// Colons after the volume become slashes, and trailing slashes are then removed: with the
	// volume's name in front, :a:b: gives /a/b and a lone colon gives the root. The volume name is
	// compared without regard to case.
	for (size_t i = colon + 1; i < mac.size(); ++i) posix += mac[i] == ':' ? '/' : mac[i];
	while (posix.size() > 1 && posix.back() == '/') posix.pop_back();
	return true;
}

}  // namespace

OSErr FSMakeFSSpec(SInt16, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec)
{
	if (spec == nullptr) return paramErr;
	std::string name = pstr(fileName);
	std::string path;
	if (!name.empty() && name[0] == '/')
		path = name;  // POSIX paths are taken as they are
	else if (dirID == 0 && mac_path_to_posix(name, path)) {
	} else {
		// Other names are a single component inside the folder dirID, with 0 standing for the
		// root. A partial path such as :a:b is refused with bdNamErr, and an empty name means the
		// folder itself.
		std::string dir;
		if (!standin::files::path_of_dir_id(dirID == 0 ? fsRtDirID : dirID, dir)) return dirNFErr;
		if (name.find('/') != std::string::npos || name.find(':') != std::string::npos) return bdNamErr;
		path = name.empty() ? dir : join(dir, name);
	}
	while (path.size() > 1 && path.back() == '/') path.pop_back();
	char buf[PATH_MAX];
	if (::realpath(path.c_str(), buf) != nullptr) {
		// The spec describes the resolved path, so the name of a link yields its target's name and
		// parent.
		fill_spec(spec, buf);
		return noErr;
	}
	// A missing leaf in an existing folder still makes a spec, as for a file about to be saved.
	const int e = errno;
	// For /tmp/new.txt with no such file, the spec gets the id of /tmp and the name new.txt, and
	// the result is fnfErr. Callers about to save have to treat that code as a filled-in spec.
	if (e == ENOENT && ::realpath(parent_of(path).c_str(), buf) != nullptr) {
		spec->vRefNum = standin::files::kVolumeRefNum;
		spec->parID = standin::files::dir_id_of(buf);
		set_pstr(spec->name, leaf_of(path));
		return fnfErr;
	}
	return err_from_errno(e);
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef)
{
	if (source == nullptr || newRef == nullptr) return paramErr;
	std::string dir;
	// This parent id belongs to the root alone, so the name is not looked at.
	if (source->parID == fsRtParID) return make_ref_from_path("/", newRef, nullptr);
	// The table exists only in memory, so a parent id has meaning only within the process that
	// issued it.
	if (!standin::files::path_of_dir_id(source->parID, dir)) return dirNFErr;
	const std::string name = pstr(source->name);
	return make_ref_from_path(name.empty() ? dir : join(dir, name), newRef, nullptr);
}

OSErr PBGetCatInfoSync(CInfoPBRec* pb)
{
	if (pb == nullptr) return paramErr;
	// The one form handled is -1, a lookup of the folder whose id is in ioDrDirID. From here on
	// each exit stores its status in ioResult as well as returning it.
	if (pb->ioFDirIndex != -1) return pb->ioResult = paramErr;
	std::string path;
	if (!standin::files::path_of_dir_id(pb->ioDrDirID, path)) return pb->ioResult = dirNFErr;
	struct stat st;
	if (::stat(path.c_str(), &st) != 0) return pb->ioResult = err_from_errno(errno);
	// An id stands for a path, and a file may have taken the folder's place there since it was
	// issued.
	if (!S_ISDIR(st.st_mode)) return pb->ioResult = dirNFErr;
	if (pb->ioNamePtr != nullptr)
		set_pstr(pb->ioNamePtr, path == "/" ? std::string(standin::files::kVolumeName) : leaf_of(path));
	pb->ioDrParID = path == "/" ? fsRtParID : standin::files::dir_id_of(parent_of(path));
	return pb->ioResult = noErr;
}

OSErr PBDirCreateSync(HParamBlockRec* pb)
{
	if (pb == nullptr) return paramErr;
	const std::string name = pstr(pb->ioNamePtr);
	std::string path;
	// A colon that is not in first place marks a full path starting with a volume, accepted only
	// without a directory id. Another volume's name gives nsvErr.
	if (pb->ioDirID == 0 && name.find(':') != std::string::npos && name[0] != ':') {
		if (!mac_path_to_posix(name, path)) return pb->ioResult = nsvErr;
	} else {
		std::string dir;
		if (!standin::files::path_of_dir_id(pb->ioDirID == 0 ? fsRtDirID : pb->ioDirID, dir))
			return pb->ioResult = dirNFErr;
		std::string rel = name;
		// A leading colon marks a path relative to the folder, so :a:b becomes a/b under it.
		// Without this step the result would begin with a slash.
		if (!rel.empty() && rel[0] == ':') rel.erase(0, 1);
		if (rel.empty()) return pb->ioResult = bdNamErr;
		for (char& c : rel)
			if (c == ':') c = '/';
		path = join(dir, rel);
	}
	// A bare volume name comes out as the root, which already exists.
	if (path == "/") return pb->ioResult = dupFNErr;
	if (OSErr st = take_failure(Op::CreateDirectory)) return pb->ioResult = st;
	if (::mkdir(path.c_str(), 0755) != 0) {
		const int e = errno;
		// When creating, ENOENT means that a folder on the way is missing, so it is reported as a
		// missing directory. Intermediate folders are not created.
		return pb->ioResult = (e == ENOENT ? OSErr(dirNFErr) : err_from_errno(e));
	}
	char buf[PATH_MAX];
	// The id is taken for the canonical path, which exists only now; otherwise a folder reached
	// through a link would have a second id. If realpath fails, the path as built is used.
	pb->ioDirID = standin::files::dir_id_of(::realpath(path.c_str(), buf) ? std::string(buf) : path);
	return pb->ioResult = noErr;
}

OSErr HGetVol(StringPtr volName, SInt16* vRefNum, SInt32* dirID)
{
	// The answers are constants: a single volume with its root as the default folder. Null outputs
	// are skipped.
	if (volName != nullptr) set_pstr(volName, standin::files::kVolumeName);
	if (vRefNum != nullptr) *vRefNum = standin::files::kVolumeRefNum;
	if (dirID != nullptr) *dirID = fsRtDirID;
	return noErr;
}
