// The one way files named by a user (a command line, a file dialog, a stored path) are read and
// written: bounded reads of regular files only, and outputs written through an exclusive
// temporary file beside the target that is renamed over it when complete, or removed on failure
// and on a signal.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// What kept read_regular_file from reading, for callers whose codes tell these apart.
enum ReadFailure { ReadFailure_NONE = 0,
	               ReadFailure_OPEN,
	               ReadFailure_NOT_REGULAR,
	               ReadFailure_TOO_LARGE,
	               ReadFailure_READ };

// What kept TempFile::create from making the file, for callers that tell these apart: the name
// is no place for a file of the user's ("-", a folder, a device, a pipe, a link to one, a name
// among devices or processes) or a limit of this door's was reached, or the system would not
// make it there (a folder that is not there, a name or folder the user may not write, no room).
enum CreateFailure { CreateFailure_NONE = 0,
	                 CreateFailure_TARGET,
	                 CreateFailure_OPEN };

// Whether read_regular_file reads the file a link at the name leads to, or takes the link as a
// file that cannot be opened.
enum LinkPolicy { LinkPolicy_FOLLOW = 0,
	              LinkPolicy_REFUSE };

// Reads a whole regular file of at most max_size bytes. Devices, pipes and folders are refused,
// so the read always ends. Returns an empty string on success, else a message for the user;
// what names the kind of file in it ("state file"). Never call it on the audio thread (it
// allocates and waits for the disk).
std::string read_regular_file(std::vector<uint8_t>& bytes, const std::string& path, size_t max_size,
                              const char* what, ReadFailure* failure_ptr = nullptr,
                              LinkPolicy links = LinkPolicy_FOLLOW);

// True when both names reach one file: the same file when it exists (links followed), or the
// same place once the links of its folder are followed when it is not there yet.
bool is_same_target(const std::string& a, const std::string& b);

// Whether a folder's absolute name is /dev, /proc or /sys or lies below one of them (a folder
// named "/devices" is an ordinary one).
bool is_system_folder_name(const std::string& folder);

// Whether a line of /proc/self/mountinfo mounts a file system of devices or of processes
// (devtmpfs, proc, sysfs, devpts) from the device dev, given as "major:minor".
bool is_system_mount_line(const std::string& line, const std::string& dev);

// Checks that the target can be replaced by a finished file: it is not "-", its folder exists,
// it is not a folder, a device or a pipe nor a link to one (a link to a regular file, or to
// nothing, is replaced, never written through), neither it nor any link on its way is in /dev,
// /proc, /sys or another folder of devices or processes (/dev/stdout, /proc/self/fd/1, whatever
// the stream is), and the user may write it. Returns an empty string when it can, else a
// message for the user.
std::string check_output_target(const std::string& target, const char* what);

// A file created under an unpredictable name in the target's folder. It never follows a link
// there and never opens an existing file. Several threads may write files at once (up to eight
// unfinished ones in the process, CleanupName's and a loaded bundle's counted); none of this is
// for the audio thread, as it allocates and waits for the disk. Until commit() it is removed by
// the destructor, by discard(), and by the handlers of install_cleanup_handlers() when a signal
// ends the process.
class TempFile {
public:
	TempFile() = default;
	~TempFile();
	TempFile(const TempFile&) = delete;
	TempFile& operator=(const TempFile&) = delete;

	// Returns an empty string on success, else a message for the user naming the target.
	std::string create(const std::string& target, const char* what, CreateFailure* failure_ptr = nullptr);
	// The open descriptor, closed by commit() or discard().
	int get_fd() const { return _fd; }
	// Writes all bytes at the current position.
	bool write_all(const void* data, size_t size);
	// Starts writing what the file holds so far to the disk, without waiting: the sync of
	// prepare() then has only the rest to wait for.
	void start_writeback();
	// Syncs the file to the disk and closes it: only the rename is left to commit(), so several
	// files can be made complete before the first of them replaces its target.
	std::string prepare();
	// Prepares the file when that is not done, checks the target again and renames the file
	// over it, then syncs the folder. The new file has the permissions (and owner, where the
	// user may give it) of the regular file it replaces; a link is replaced by a new file.
	std::string commit();
	void discard();
	bool is_active() const { return _slot >= 0; }
	const std::string& get_target() const { return _target; }

	friend std::string commit_together(const std::vector<TempFile*>& files);

private:
	std::string _target;
	std::string _what;
	int _fd = -1;
	int _slot = -1;  // index in the table the signal handlers clean up
};

// The name of a temporary file made by other means than TempFile (the key store makes its own),
// which the handlers of install_cleanup_handlers() remove as they remove TempFile's. In one
// CommitSignalBlock: claim() the name, create the file there, then set_created() (or release()
// when the create failed). release(), also run by the destructor, ends it without removing the
// file: call it, again in a CommitSignalBlock, once the file is removed or its name is no longer
// the temporary's.
class CleanupName {
public:
	CleanupName() = default;
	~CleanupName();
	CleanupName(const CleanupName&) = delete;
	CleanupName& operator=(const CleanupName&) = delete;

	// False when the name is too long or the table is full (the file is then not removed on a
	// signal, nothing else changes).
	bool claim(const std::string& path);
	void set_created();
	void release();

private:
	int _slot = -1;
};

// From here on SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the unfinished temporary files (also
// those of the copy of this door inside a plug-in bundle the program loads) and then end the
// process by the same signal. SIGXFSZ is ignored, so a write over the file-size limit fails as
// an error and takes the normal clean-up path. Call once, before any thread starts.
void install_cleanup_handlers();

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT back in the calling thread while it lives, so that
// the renames of files that belong together are never split by one of them (the files are then
// all old or all new), and the table of unfinished files never changes under its handlers.
// A signal that came meanwhile acts when the scope ends. Nothing holds SIGKILL or a power loss.
class CommitSignalBlock {
public:
	CommitSignalBlock();
	~CommitSignalBlock();
	CommitSignalBlock(const CommitSignalBlock&) = delete;
	CommitSignalBlock& operator=(const CommitSignalBlock&) = delete;

private:
	sigset_t _old;
};

// The call that makes an open file's or folder's contents durable (fsync). Tests replace it
// to watch or fail it; returns the one it replaces.
typedef int (*SyncFunction)(int fd);
SyncFunction set_sync_function(SyncFunction fn);

// The call that renames a file as commit_together does (renameat2; flags 0 for a plain rename).
// Tests replace it to answer as a file system that cannot exchange names does; returns the one it
// replaces.
typedef int (*RenameFunction)(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                              unsigned int flags);
RenameFunction set_rename_function(RenameFunction fn);

// Called with the name a TempFile is about to create, just before it creates it: tests put
// something at the name first. Null removes it.
void set_before_create_hook(void (*hook)(const std::string& path));

// Letters and digits no one can tell in advance, for the names of temporary files: what is put
// at a name beforehand then only costs another name.
std::string unpredictable_name_part(size_t length);

// Commits files that belong together, in the order given (inactive ones are skipped), all or
// none: each target is checked again just before its file takes its place, and the file takes
// it by exchanging names with what stands there, so the old file stays, under the temporary's
// name, until the last target is replaced, and is removed then. When a target is refused (it
// became a folder, a device or a pipe meanwhile, even in the instant before the exchange) or a
// rename fails, the files already in place are exchanged back: every target is as it was, and
// the error names the refused one. SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the end. On a
// file system that cannot exchange names, a file replaces its target by a plain rename, which
// cannot be undone: the error then also names the targets already replaced (a file put where
// nothing stood is removed). A new file that cannot be taken away (the folder can no longer be
// written) is named in the error, at its target's name or at the temporary's.
std::string commit_together(const std::vector<TempFile*>& files);

// Writes bytes to the target through a TempFile.
std::string write_file_safely(const std::string& target, const std::vector<uint8_t>& bytes, const char* what);

}  // namespace sys
