// Writing a file a user named: what a target may be (links, devices, "-", files the user may not
// write), what the finished file keeps of the old one, and when its bytes are made durable.
#include "AsNobody.h"

#include "lib/sys/SafeFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace sys;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		dir = fs::temp_directory_path() / ("vortigan_safefile_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(dir);
		fs::create_directories(dir);
	}
	void TearDown() override
	{
		set_before_create_hook(nullptr);
		fs::remove_all(dir);
	}
	std::string p(const std::string& name) const { return (dir / name).string(); }
	static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
	static std::string get(const std::string& path)
	{
		std::ifstream f(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
	}
	std::vector<std::string> names() const
	{
		std::vector<std::string> v;
		for (const auto& e : fs::directory_iterator(dir)) {
			v.push_back(e.path().filename().string());
		}
		std::sort(v.begin(), v.end());
		return v;
	}
	static mode_t mode_of(const std::string& path)
	{
		struct stat st;
		return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0);
	}

	fs::path dir;
};

// A target that is, or links to, something other than a regular file is refused and stays as
// it was; so is "-", which is not standard output here.
TEST_F(SafeFileTest, TargetsThatAreNotRegularFilesAreRefusedAndKept)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	fs::create_directory(p("folder"));
	put(p("plain"), "old");
	fs::create_symlink(p("fifo"), p("to_fifo"));
	fs::create_symlink(p("folder"), p("to_folder"));
	fs::create_symlink("/dev/null", p("to_null"));
	fs::create_symlink("/proc/self/fd/1", p("to_fd1"));
	fs::create_symlink(p("to_null"), p("to_to_null"));
	fs::create_symlink("/dev/stdout", p("to_stdout"));
	const std::string in_dev = "/dev/vortigan-safefile-" + std::to_string(::getpid());
	const struct {
		std::string target;
		const char* message;
	} case_arr[] = {
		{p("fifo"), "is not a regular file"},
		{p("folder"), "is a folder"},
		{p("to_fifo"), "is a link to"},
		{p("to_folder"), "is a link to"},
		{p("to_null"), "is a link to"},
		{p("to_fd1"), "is a link to"},
		{p("to_to_null"), "is a link to"},
		// Whatever the streams are (a regular file when redirected), their names are not files.
		{p("to_stdout"), "is a link to \"/dev/stdout\""},
		{"/dev/stdout", "is a link to \"/proc/self/fd/1\""},
		{"/dev/fd/2", "is a link to"},
		{"/proc/self/fd/1", "is a link to"},
		{in_dev, "a folder of devices or processes"},
		{"/proc/self/vortigan", "a folder of devices or processes"},
		{"-", "standard output"},
	};
	for (const auto& c : case_arr) {
		const std::string err = check_output_target(c.target, "output file");
		EXPECT_NE(err.find(c.message), std::string::npos) << c.target << ": " << err;
		TempFile tmp;
		EXPECT_NE(tmp.create(c.target, "output file"), "") << c.target;
		EXPECT_NE(write_file_safely(c.target, {'x'}, "state file"), "") << c.target;
	}
	EXPECT_TRUE(fs::is_fifo(p("fifo")));
	EXPECT_TRUE(fs::is_symlink(p("to_fifo")));
	EXPECT_TRUE(fs::is_symlink(p("to_folder")));
	EXPECT_TRUE(fs::is_symlink(p("to_null")));
	EXPECT_TRUE(fs::is_symlink(p("to_fd1")));
	EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
	EXPECT_FALSE(fs::exists(fs::symlink_status(in_dev)));
	EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
	EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "folder", "plain", "to_fd1", "to_fifo", "to_folder",
	                                             "to_null", "to_stdout", "to_to_null"}));

	// A link to a regular file, and one that points nowhere, are replaced by the new file; the
	// file linked to stays as it was.
	fs::create_symlink(p("plain"), p("to_plain"));
	fs::create_symlink(p("nothing"), p("dangling"));
	for (const char* name : {"to_plain", "dangling"}) {
		EXPECT_EQ(write_file_safely(p(name), {'n', 'e', 'w'}, "output file"), "") << name;
		EXPECT_FALSE(fs::is_symlink(p(name))) << name;
		EXPECT_EQ(get(p(name)), "new") << name;
	}
	EXPECT_EQ(get(p("plain")), "old");
	EXPECT_FALSE(fs::exists(p("nothing")));
	// A name that merely starts with '-' is a file like any other.
	EXPECT_EQ(write_file_safely(p("-"), {'n'}, "output file"), "");
	EXPECT_EQ(get(p("-")), "n");
}

// The target may turn into something else while the file is written (an editor session lasts):
// the finished file still never replaces a link to a device or a pipe.
TEST_F(SafeFileTest, ATargetThatChangedWhileWritingIsNotReplaced)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	TempFile tmp;
	ASSERT_EQ(tmp.create(p("out"), "output file"), "");
	ASSERT_TRUE(tmp.write_all("data", 4));
	fs::create_symlink(p("fifo"), p("out"));
	const std::string err = tmp.commit();
	EXPECT_NE(err.find("is a link to"), std::string::npos) << err;
	EXPECT_TRUE(fs::is_symlink(p("out")));
	EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "out"}));
}

// A re-written file keeps the permissions of the one it replaces: a private file stays private.
TEST_F(SafeFileTest, TheNewFileTakesTheOldOnesMode)
{
	const mode_t old_mask = ::umask(022);
	const struct {
		const char* name;
		mode_t mode;  // 0: no file there before
	} case_arr[] = {{"private", 0600}, {"group", 0640}, {"open", 0666}, {"readonly", 0444}, {"new", 0}};
	for (const auto& c : case_arr) {
		if (c.mode != 0) {
			put(p(c.name), "old");
			ASSERT_EQ(::chmod(p(c.name).c_str(), c.mode), 0);
		}
		// Root may write any file; others are refused a read-only one (see below).
		if (c.mode == 0444 && ::geteuid() != 0) {
			continue;
		}
		EXPECT_EQ(write_file_safely(p(c.name), {'n', 'e', 'w'}, "output file"), "") << c.name;
		EXPECT_EQ(get(p(c.name)), "new") << c.name;
		EXPECT_EQ(mode_of(p(c.name)), c.mode != 0 ? c.mode : mode_t(0644)) << c.name;
	}
	// A link is replaced by a new file with the mode of any new file: the mode (and owner) of
	// the file linked to are that file's, which the user may not even be allowed to see.
	put(p("target"), "old");
	ASSERT_EQ(::chmod(p("target").c_str(), 0600), 0);
	fs::create_symlink(p("target"), p("link"));
	EXPECT_EQ(write_file_safely(p("link"), {'n'}, "output file"), "");
	EXPECT_EQ(mode_of(p("link")), mode_t(0644));
	EXPECT_EQ(mode_of(p("target")), mode_t(0600));
	EXPECT_EQ(get(p("target")), "old");
	// Root re-writing a user's private file leaves it the user's.
	if (::geteuid() == 0) {
		ASSERT_EQ(::chown(p("private").c_str(), 65534, 65534), 0);
		EXPECT_EQ(write_file_safely(p("private"), {'x'}, "output file"), "");
		struct stat st;
		ASSERT_EQ(::stat(p("private").c_str(), &st), 0);
		EXPECT_EQ(st.st_uid, uid_t(65534));
		EXPECT_EQ(st.st_gid, gid_t(65534));
		EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
		// A link to another user's file: the new file is root's, the file linked to stays the
		// user's, untouched.
		put(p("theirs"), "theirs");
		ASSERT_EQ(::chmod(p("theirs").c_str(), 0640), 0);
		ASSERT_EQ(::chown(p("theirs").c_str(), 65534, 65534), 0);
		fs::create_symlink(p("theirs"), p("to_theirs"));
		EXPECT_EQ(write_file_safely(p("to_theirs"), {'x'}, "output file"), "");
		ASSERT_EQ(::lstat(p("to_theirs").c_str(), &st), 0);
		EXPECT_TRUE(S_ISREG(st.st_mode));
		EXPECT_EQ(st.st_uid, uid_t(0));
		EXPECT_EQ(st.st_gid, ::getegid());
		EXPECT_EQ(st.st_mode & 0777, mode_t(0644));
		ASSERT_EQ(::stat(p("theirs").c_str(), &st), 0);
		EXPECT_EQ(st.st_uid, uid_t(65534));
		EXPECT_EQ(st.st_gid, gid_t(65534));
		EXPECT_EQ(st.st_mode & 0777, mode_t(0640));
		EXPECT_EQ(get(p("theirs")), "theirs");
	}
	::umask(old_mask);
}

// The hidden temporary beside the target takes a cut of its name, so the longest name a folder
// takes is written like any other.
TEST_F(SafeFileTest, TheLongestNamesAreWritten)
{
	for (const size_t len : {size_t(1), size_t(100), size_t(101), size_t(248), size_t(255)}) {
		const std::string name(len, 'n');
		EXPECT_EQ(write_file_safely(p(name), {'o', 'k'}, "output file"), "") << len;
		EXPECT_EQ(get(p(name)), "ok") << len;
	}
	EXPECT_EQ(names().size(), 5u);
}

// A file the user may not write is refused, as cp refuses it, even where the folder would let
// the name be replaced. Root may write anything, so the check runs as another user.
TEST_F(SafeFileTest, AFileTheUserMayNotWriteIsRefused)
{
	ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
	put(p("theirs"), "keep");
	ASSERT_EQ(::chmod(p("theirs").c_str(), 0444), 0);
	put(p("shared"), "old");
	ASSERT_EQ(::chmod(p("shared").c_str(), 0666), 0);
	if (::geteuid() == 0) {
		ASSERT_EQ(::chown(p("theirs").c_str(), 0, 0), 0);
		ASSERT_EQ(::chown(p("shared").c_str(), 0, 0), 0);
	}
	const std::string report = sys_test::run_as_nobody([this] {
		const std::string refused = write_file_safely(p("theirs"), {'x'}, "output file");
		const std::string allowed = write_file_safely(p("shared"), {'n', 'e', 'w'}, "output file");
		return refused + "\n" + allowed;
	});
	if (report == "skip") {
		GTEST_SKIP() << "cannot run as another user here";
	}
	const size_t k = report.find('\n');
	ASSERT_NE(k, std::string::npos) << report;
	const std::string refused = report.substr(0, k);
	EXPECT_NE(refused.find("theirs"), std::string::npos) << refused;
	EXPECT_NE(refused.find("Permission denied"), std::string::npos) << refused;
	EXPECT_EQ(report.substr(k + 1), "");
	EXPECT_EQ(get(p("theirs")), "keep");
	EXPECT_EQ(mode_of(p("theirs")), mode_t(0444));
	EXPECT_EQ(get(p("shared")), "new");
	EXPECT_EQ(mode_of(p("shared")), mode_t(0666));
	EXPECT_EQ(names(), (std::vector<std::string>{"shared", "theirs"}));
}

// What the sync calls saw: the object synced and what the target held at that moment.
struct SyncSeen {
	bool folder;
	std::string synced_text;  // the file's bytes when a file was synced
	std::string target_text;
};
std::vector<SyncSeen> g_sync_seen;
std::string g_sync_target;
int g_fail_errno = 0;

std::string read_fd_text(int fd)
{
	std::string s;
	char buf[256];
	off_t at = 0;
	ssize_t n;
	while ((n = ::pread(fd, buf, sizeof(buf), at)) > 0) {
		s.append(buf, size_t(n));
		at += n;
	}
	return s;
}

int watch_sync(int fd)
{
	struct stat st;
	::fstat(fd, &st);
	SyncSeen seen;
	seen.folder = S_ISDIR(st.st_mode);
	if (!seen.folder) {
		seen.synced_text = read_fd_text(fd);
	}
	std::ifstream f(g_sync_target, std::ios::binary);
	seen.target_text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
	g_sync_seen.push_back(seen);
	if (g_fail_errno != 0 && !seen.folder) {
		errno = g_fail_errno;
		return -1;
	}
	return 0;
}

// The finished file's bytes reach the disk before its name replaces the old file, and the
// folder after, so a power loss leaves either the old file or the whole new one. A file whose
// bytes cannot be made durable never replaces the old one.
TEST_F(SafeFileTest, TheFileIsDurableBeforeItReplacesTheOldOne)
{
	g_sync_target = p("out");
	put(g_sync_target, "old");
	const SyncFunction previous = set_sync_function(&watch_sync);
	g_sync_seen.clear();
	g_fail_errno = 0;
	EXPECT_EQ(write_file_safely(g_sync_target, {'n', 'e', 'w'}, "output file"), "");
	ASSERT_EQ(g_sync_seen.size(), 2u);
	EXPECT_FALSE(g_sync_seen[0].folder);
	EXPECT_EQ(g_sync_seen[0].synced_text, "new");
	EXPECT_EQ(g_sync_seen[0].target_text, "old");
	EXPECT_TRUE(g_sync_seen[1].folder);
	EXPECT_EQ(g_sync_seen[1].target_text, "new");

	g_sync_seen.clear();
	g_fail_errno = EIO;
	const std::string err = write_file_safely(g_sync_target, {'l', 'o', 's', 't'}, "output file");
	EXPECT_NE(err.find(std::strerror(EIO)), std::string::npos) << err;
	EXPECT_NE(err.find(g_sync_target), std::string::npos) << err;
	EXPECT_EQ(get(g_sync_target), "new");
	EXPECT_EQ(names(), (std::vector<std::string>{"out"}));
	g_fail_errno = 0;
	set_sync_function(previous);
}

// Another program at work in the folder while files are committed together: at the n-th sync
// of the folder (the one after the n-th file took its place) it turns a name into a folder.
std::string g_turned;
int g_turn_at = 0;
int g_folder_syncs = 0;

int turn_folder_at_sync(int fd)
{
	struct stat st;
	if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && ++g_folder_syncs == g_turn_at) {
		::unlink(g_turned.c_str());
		::mkdir(g_turned.c_str(), 0755);
	}
	return 0;
}

// Files committed together are all new or all old: when a later target turns out to be refused
// (here it became a folder after the first or second file took its place), the files already in
// place go back, a name that held nothing holds nothing again, a link stays the link it was, and
// no temporary file is left.
TEST_F(SafeFileTest, FilesCommittedTogetherAreAllNewOrAllOld)
{
	const struct {
		const char* turned;  // empty: none
		int at;
		const char* a_was;  // "": no file; "->": a link to the file "victim"
	} case_arr[] = {
		{"", 0, "old a"},
		{"", 0, ""},
		{"c", 1, "old a"},
		{"c", 2, "old a"},
		{"b", 1, "old a"},
		{"c", 1, ""},
		{"c", 2, "->"},
	};
	const SyncFunction previous = set_sync_function(&turn_folder_at_sync);
	for (const auto& c : case_arr) {
		const std::string where = std::string(c.turned) + " at " + std::to_string(c.at) + ", a was \"" + c.a_was + "\"";
		fs::remove_all(dir);
		fs::create_directories(dir);
		put(p("victim"), "victim");
		if (std::string(c.a_was) == "->") {
			fs::create_symlink("victim", p("a"));
		} else if (c.a_was[0] != '\0') {
			put(p("a"), c.a_was);
		}
		put(p("b"), "old b");
		put(p("c"), "old c");
		g_turned = c.turned[0] != '\0' ? p(c.turned) : std::string();
		g_turn_at = c.turned[0] != '\0' ? c.at : 0;
		g_folder_syncs = 0;
		TempFile tmp_arr[3];
		TempFile unused;
		for (int k = 0; k < 3; ++k) {
			const std::string name(1, char('a' + k));
			ASSERT_EQ(tmp_arr[k].create(p(name), "file"), "") << where;
			const std::string text = "new " + name;
			ASSERT_TRUE(tmp_arr[k].write_all(text.data(), text.size())) << where;
		}
		const std::string err = commit_together({&tmp_arr[0], &unused, &tmp_arr[1], &tmp_arr[2]});
		for (const TempFile& t : tmp_arr) {
			EXPECT_FALSE(t.is_active()) << where;
		}
		if (c.turned[0] == '\0') {
			EXPECT_EQ(err, "") << where;
			EXPECT_EQ(get(p("a")), "new a") << where;
			EXPECT_FALSE(fs::is_symlink(p("a"))) << where;
			EXPECT_EQ(get(p("b")), "new b") << where;
			EXPECT_EQ(get(p("c")), "new c") << where;
			EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "victim"})) << where;
			continue;
		}
		EXPECT_EQ(err, "the file \"" + p(c.turned) + "\" is a folder") << where;
		EXPECT_TRUE(fs::is_directory(p(c.turned))) << where;
		if (std::string(c.a_was) == "->") {
			EXPECT_TRUE(fs::is_symlink(p("a"))) << where;
			EXPECT_EQ(fs::read_symlink(p("a")), fs::path("victim")) << where;
		} else if (c.a_was[0] == '\0') {
			EXPECT_FALSE(fs::exists(fs::symlink_status(p("a")))) << where;
		} else {
			EXPECT_EQ(get(p("a")), c.a_was) << where;
		}
		if (std::string(c.turned) != "b") {
			EXPECT_EQ(get(p("b")), "old b") << where;
		}
		EXPECT_EQ(get(p("victim")), "victim") << where;
		std::vector<std::string> want = {"b", "c", "victim"};
		if (c.a_was[0] != '\0') {
			want.insert(want.begin(), "a");
		}
		EXPECT_EQ(names(), want) << where;
	}
	set_sync_function(previous);
}

// A file system that cannot exchange names nor keep a rename from replacing a file answers
// either flag with this error; a target may also become a folder just before its own rename.
int g_no_exchange_errno = 0;
std::string g_turned_at_rename;

int rename_without_exchange(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                            unsigned int flags)
{
	if (!g_turned_at_rename.empty() && g_turned_at_rename == new_path) {
		::unlink(new_path);
		::mkdir(new_path, 0755);
	}
	if ((flags & (RENAME_EXCHANGE | RENAME_NOREPLACE)) != 0) {
		errno = g_no_exchange_errno;
		return -1;
	}
	return ::renameat2(old_dir_fd, old_path, new_dir_fd, new_path, flags);
}

// Where names cannot be exchanged (EINVAL or ENOSYS), files committed together replace their
// targets by plain renames: all new when every target takes its file. When a later target is
// refused (a folder before its check or at its rename), a file that replaced one stays new and
// only such files are named; one put where nothing stood is removed again; no temporary file is
// left.
TEST_F(SafeFileTest, WhereNamesCannotBeExchangedOnlyFilesThatReplacedOneAreLeftNew)
{
	const struct {
		int no_exchange_errno;
		const char* turned;  // empty: none
		int at;  // after which sync of the folder; 0: at its own rename
		bool a_flag;  // an old file "a" stands there
		const char* replaced;  // what the error names as already replaced; nullptr: no error
	} case_arr[] = {
		{EINVAL, "", 0, true, nullptr},
		{ENOSYS, "", 0, false, nullptr},
		{EINVAL, "c", 2, true, "b a"},
		{ENOSYS, "c", 2, false, "b"},
		{EINVAL, "b", 1, false, ""},
		{ENOSYS, "c", 0, true, "b a"},
		{EINVAL, "b", 0, false, ""},
	};
	const SyncFunction previous_sync = set_sync_function(&turn_folder_at_sync);
	const RenameFunction previous_rename = set_rename_function(&rename_without_exchange);
	for (const auto& c : case_arr) {
		const std::string where = std::string(std::strerror(c.no_exchange_errno)) + ", " + c.turned + " at "
		                          + std::to_string(c.at) + (c.a_flag ? "" : ", no old a");
		fs::remove_all(dir);
		fs::create_directories(dir);
		if (c.a_flag) {
			put(p("a"), "old a");
		}
		put(p("b"), "old b");
		put(p("c"), "old c");
		g_no_exchange_errno = c.no_exchange_errno;
		const bool turned_flag = c.turned[0] != '\0';
		g_turned = turned_flag && c.at > 0 ? p(c.turned) : std::string();
		g_turn_at = turned_flag ? c.at : 0;
		g_turned_at_rename = turned_flag && c.at == 0 ? p(c.turned) : std::string();
		g_folder_syncs = 0;
		TempFile tmp_arr[3];
		for (int k = 0; k < 3; ++k) {
			const std::string name(1, char('a' + k));
			ASSERT_EQ(tmp_arr[k].create(p(name), "file"), "") << where;
			const std::string text = "new " + name;
			ASSERT_TRUE(tmp_arr[k].write_all(text.data(), text.size())) << where;
		}
		const std::string err = commit_together({&tmp_arr[0], &tmp_arr[1], &tmp_arr[2]});
		for (const TempFile& t : tmp_arr) {
			EXPECT_FALSE(t.is_active()) << where;
		}
		if (c.replaced == nullptr) {
			EXPECT_EQ(err, "") << where;
			EXPECT_EQ(get(p("a")), "new a") << where;
			EXPECT_EQ(get(p("b")), "new b") << where;
			EXPECT_EQ(get(p("c")), "new c") << where;
			EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"})) << where;
			continue;
		}
		std::string want = c.at > 0 ? "the file \"" + p(c.turned) + "\" is a folder"
		                            : "cannot move the finished file to \"" + p(c.turned) + "\": " + std::strerror(EISDIR);
		std::string replaced;
		for (const char* r = c.replaced; *r != '\0'; ++r) {
			if (*r != ' ') {
				replaced += (replaced.empty() ? "the file \"" : ", the file \"") + p(std::string(1, *r)) + "\"";
			}
		}
		if (!replaced.empty()) {
			want += " (names cannot be exchanged on this file system: " + replaced + " already replaced)";
		}
		EXPECT_EQ(err, want) << where;
		EXPECT_TRUE(fs::is_directory(p(c.turned))) << where;
		// Before the refused target every file is new, or gone where none stood.
		if (c.a_flag) {
			EXPECT_EQ(get(p("a")), "new a") << where;
		} else {
			EXPECT_FALSE(fs::exists(fs::symlink_status(p("a")))) << where;
		}
		if (std::string(c.turned) == "c") {
			EXPECT_EQ(get(p("b")), "new b") << where;
		} else {
			EXPECT_EQ(get(p("c")), "old c") << where;
		}
		std::vector<std::string> want_names = {"b", "c"};
		if (c.a_flag) {
			want_names.insert(want_names.begin(), "a");
		}
		EXPECT_EQ(names(), want_names) << where;
	}
	g_turned.clear();
	g_turned_at_rename.clear();
	set_rename_function(previous_rename);
	set_sync_function(previous_sync);
}

}  // namespace

namespace {

// Only /dev, /proc and /sys themselves and what lies below them are folders of devices or
// processes; names that merely begin the same way are ordinary folders.
TEST(SafeFileNames, SystemFoldersEndAtASlash)
{
	const struct {
		const char* folder;
		bool system_flag;
	} case_arr[] = {
		{"/dev", true},
		{"/dev/", true},
		{"/dev/shm", true},
		{"/proc", true},
		{"/proc/self/fd", true},
		{"/sys", true},
		{"/sys/class", true},
		{"/devices", false},
		{"/device/x", false},
		{"/system", false},
		{"/sysroot/dev", false},
		{"/process", false},
		{"/processes/1", false},
		{"/proc2", false},
		{"/home/dev", false},
		{"/", false},
	};
	for (const auto& c : case_arr) {
		EXPECT_EQ(c.system_flag, is_system_folder_name(c.folder)) << c.folder;
	}
}

// Where else devices or processes are mounted is read from the mount table: only the mounts of
// the folder's own device count, and of these only the device and process file systems (devtmpfs
// gives tmpfs's magic number, so its mount's type is what tells them apart).
TEST(SafeFileNames, MountsOfDevicesAndProcessesAreKnownByTheirType)
{
	const struct {
		const char* line;
		const char* dev;
		bool system_flag;
	} case_arr[] = {
		{"22 1 0:5 / /mnt/devices rw,nosuid shared:2 - devtmpfs udev rw,size=4000k", "0:5", true},
		{"23 1 0:21 / /x/proc rw,nosuid,nodev - proc proc rw", "0:21", true},
		{"24 1 0:22 / /x/sys rw,nosuid shared:7 master:1 - sysfs sysfs rw", "0:22", true},
		{"25 22 0:23 / /x/pts rw - devpts devpts rw,gid=5,mode=620", "0:23", true},
		{"26 1 0:24 / /run rw,nosuid - tmpfs tmpfs rw,mode=755", "0:24", false},
		{"27 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw", "8:1", false},
		// Another device's mount says nothing of this folder.
		{"22 1 0:5 / /mnt/devices rw,nosuid shared:2 - devtmpfs udev rw", "0:6", false},
		{"garbage", "0:5", false},
	};
	for (const auto& c : case_arr) {
		EXPECT_EQ(c.system_flag, is_system_mount_line(c.line, c.dev)) << c.line;
	}
}

// A relative link leads from its own folder, not from the working folder: a relative link to a
// link to /dev/stdout is refused even while the stream is a regular file (the test makes it one).
TEST_F(SafeFileTest, ARelativeLinkIsFollowedFromItsOwnFolder)
{
	fs::create_directory(p("sub"));
	fs::create_symlink("/dev/stdout", p("sub/to_stdout"));
	fs::create_symlink("sub/to_stdout", p("rel"));
	fs::create_directory(p("other"));
	fs::create_symlink("../sub/to_stdout", p("other/up"));
	put(p("stream"), "the stream's file");
	const fs::path old_cwd = fs::current_path();
	// A working folder where the links' names lead nowhere.
	fs::create_directory(p("elsewhere"));
	fs::current_path(p("elsewhere"));
	std::fflush(stdout);
	const int saved_stdout = ::dup(1);
	const int stream = ::open(p("stream").c_str(), O_WRONLY | O_APPEND);
	ASSERT_GE(stream, 0);
	ASSERT_EQ(::dup2(stream, 1), 1);
	std::vector<std::string> err_arr;
	for (const char* name : {"rel", "other/up"}) {
		err_arr.push_back(check_output_target(p(name), "output file"));
		err_arr.push_back(write_file_safely(p(name), {'x'}, "output file"));
	}
	std::fflush(stdout);
	::dup2(saved_stdout, 1);
	::close(saved_stdout);
	::close(stream);
	fs::current_path(old_cwd);
	for (const std::string& err : err_arr) {
		EXPECT_NE(err.find("is a link to"), std::string::npos) << err;
	}
	EXPECT_TRUE(fs::is_symlink(p("rel")));
	EXPECT_TRUE(fs::is_symlink(p("other/up")));
	EXPECT_EQ(get(p("stream")), "the stream's file");
}

// Several threads may write at once (the editor's savers beside a render): each file gets its
// own temporary, and none is left behind.
TEST_F(SafeFileTest, ThreadsWritingAtOnceKeepTheirOwnFiles)
{
	const int nbr_threads = 4;
	const int nbr_files = 60;
	std::vector<std::string> fail_arr(nbr_threads);
	std::vector<std::thread> thread_arr;
	for (int t = 0; t < nbr_threads; ++t) {
		thread_arr.emplace_back([this, t, &fail_arr] {
			for (int k = 0; k < nbr_files && fail_arr[size_t(t)].empty(); ++k) {
				const std::string text = std::to_string(t) + "/" + std::to_string(k);
				const std::string err = write_file_safely(p("t" + std::to_string(t)),
				                                          std::vector<uint8_t>(text.begin(), text.end()), "output file");
				if (!err.empty()) {
					fail_arr[size_t(t)] = err;
				} else if (get(p("t" + std::to_string(t))) != text) {
					fail_arr[size_t(t)] = "wrong contents at " + text;
				}
			}
		});
	}
	for (std::thread& th : thread_arr) {
		th.join();
	}
	for (int t = 0; t < nbr_threads; ++t) {
		EXPECT_EQ(fail_arr[size_t(t)], "") << t;
	}
	EXPECT_EQ(names(), (std::vector<std::string>{"t0", "t1", "t2", "t3"}));
}

// A read tells why it failed, so that each caller can give its own code; a file larger than the
// bound is refused before it is read, a pipe without a writer and a device are not waited on.
TEST_F(SafeFileTest, AReadSaysWhyItFailed)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	fs::create_directory(p("folder"));
	put(p("fits"), std::string(100, 'a'));
	put(p("over"), std::string(101, 'a'));
	fs::create_symlink(p("fits"), p("to_fits"));
	fs::create_symlink(p("fifo"), p("to_fifo"));
	put(p("sparse"), "");
	fs::resize_file(p("sparse"), uint64_t(1) << 32);
	const struct {
		std::string path;
		ReadFailure failure;
		size_t size;
		LinkPolicy links;
	} case_arr[] = {
		{p("missing"), ReadFailure_OPEN, 0, LinkPolicy_FOLLOW},
		{p("fifo"), ReadFailure_NOT_REGULAR, 0, LinkPolicy_FOLLOW},
		{p("to_fifo"), ReadFailure_NOT_REGULAR, 0, LinkPolicy_FOLLOW},
		{p("folder"), ReadFailure_NOT_REGULAR, 0, LinkPolicy_FOLLOW},
		{"/dev/zero", ReadFailure_NOT_REGULAR, 0, LinkPolicy_FOLLOW},
		{p("over"), ReadFailure_TOO_LARGE, 0, LinkPolicy_FOLLOW},
		{p("sparse"), ReadFailure_TOO_LARGE, 0, LinkPolicy_FOLLOW},
		{p("fits"), ReadFailure_NONE, 100, LinkPolicy_FOLLOW},
		{p("to_fits"), ReadFailure_NONE, 100, LinkPolicy_FOLLOW},
		// A reader that never follows a link at the name cannot open one.
		{p("fits"), ReadFailure_NONE, 100, LinkPolicy_REFUSE},
		{p("to_fits"), ReadFailure_OPEN, 0, LinkPolicy_REFUSE},
		{p("to_fifo"), ReadFailure_OPEN, 0, LinkPolicy_REFUSE},
	};
	for (const auto& c : case_arr) {
		std::vector<uint8_t> bytes;
		ReadFailure failure = ReadFailure_READ;
		const std::string err = read_regular_file(bytes, c.path, 100, "test file", &failure, c.links);
		EXPECT_EQ(c.failure, failure) << c.path;
		EXPECT_EQ(c.failure == ReadFailure_NONE, err.empty()) << c.path << ": " << err;
		EXPECT_EQ(c.size, bytes.size()) << c.path;
		if (!err.empty()) {
			EXPECT_NE(err.find(c.path), std::string::npos) << err;
		}
	}
}

// What the create hook did: the names it was given, and where it put someone else's file (a
// second name of it, or a link to it) the first time.
std::vector<std::string> g_create_names;
std::string g_planted;
std::string g_victim;
bool g_hard_link_flag = true;

void plant_before_create(const std::string& path)
{
	g_create_names.push_back(path);
	if (!g_planted.empty()) {
		return;
	}
	const int ret = g_hard_link_flag ? ::link(g_victim.c_str(), path.c_str()) : ::symlink(g_victim.c_str(), path.c_str());
	if (ret != 0) {
		ADD_FAILURE() << "cannot put anything at " << path;
	}
	g_planted = path;
}

// The temporary is made only where nothing stood: someone else's file put at its name just
// before (a second name of it, which no flag against links stops, or a link to it) is never
// opened, written or renamed. Another name is taken, and the target gets its bytes.
TEST_F(SafeFileTest, WhatStandsAtTheTemporarysNameIsNeverWritten)
{
	const struct {
		const char* what;
		bool hard_link_flag;
	} case_arr[] = {{"a second name of the file", true}, {"a link to the file", false}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.what);
		g_victim = p("victim");
		put(g_victim, "user data");
		put(p("out"), "old");
		g_hard_link_flag = c.hard_link_flag;
		g_planted.clear();
		g_create_names.clear();
		set_before_create_hook(&plant_before_create);
		EXPECT_EQ(write_file_safely(p("out"), {'n', 'e', 'w'}, "output file"), "");
		set_before_create_hook(nullptr);
		EXPECT_EQ(get(p("out")), "new");
		EXPECT_EQ(get(g_victim), "user data");
		ASSERT_EQ(g_create_names.size(), 2u);
		EXPECT_EQ(g_create_names[0], g_planted);
		EXPECT_NE(g_create_names[1], g_planted);
		EXPECT_EQ(get(g_planted), "user data");
		std::vector<std::string> expected = {"out", fs::path(g_planted).filename().string(), "victim"};
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(names(), expected);
		fs::remove(g_planted);
	}
}

}  // namespace
