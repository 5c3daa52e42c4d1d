// The per-user key store: folders, key files, lower-cased names, damage and failed writes.
#include "AsNobody.h"
#include "LogCapture.h"
#include "TempRoot.h"

#include "lib/sys/PersistentKeyList.h"
#include "lib/sys/SafeFile.h"
#include "lib/sys/sys_mac/RegistryKeyManager.h"
#include "support/ForegroundSignals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using sys::PersistentKeyList;
using sys::RegistryKeyManager;
using sys_test::LogCapture;
using sys_test::run_as_nobody;
using sys_test::TempRoot;

namespace {

std::string le32(uint32_t v)
{
	std::string s;
	for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
	return s;
}

std::string entry(const std::string& k, const std::string& v)
{
	return le32(uint32_t(k.size())) + k + le32(uint32_t(v.size())) + v;
}

std::vector<std::string> names_in(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// What a key folder holds once a set was made in it: the key file and the lock file.
const std::vector<std::string> AFTER_A_SET = {"#keys_macho_intel", "#keys_macho_intel.lock"};

bool is_regular_file(const std::string& path)
{
	struct stat st;
	return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the files stand-in's create hook saw, and what it does to a new temporary of the key
// store: nothing, or put a link to g_link_target at its name.
std::vector<std::string> g_created;
std::string g_link_target;

void watch_create(const std::string& path)
{
	g_created.push_back(path);
	if (g_link_target.empty() || path.find("/#keys_macho_intel.tmp") == std::string::npos) return;
	::unlink(path.c_str());
	if (::symlink(g_link_target.c_str(), path.c_str()) != 0) ADD_FAILURE() << "symlink " << path;
}

}  // namespace

class KeyStoreTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		standin::files::clear_failures();
		standin::files::set_create_hook(nullptr);
		standin::files::set_before_create_hook(nullptr);
		g_created.clear();
		g_link_target.clear();
	}
	std::string prefs() const { return root.home() + "/.config"; }
	std::string key_file(const std::string& rel) const { return prefs() + "/" + rel + "/#keys_macho_intel"; }
	TempRoot root;
};

TEST_F(KeyStoreTest, FirstGetMakesFoldersAndEmptyFile)
{
	PersistentKeyList keys("A/B");
	std::string value = "untouched";
	EXPECT_EQ(-1, keys.get_key("x", value));
	EXPECT_EQ("untouched", value);
	EXPECT_TRUE(TempRoot::is_dir(prefs() + "/A/B"));
	EXPECT_TRUE(TempRoot::exists(key_file("A/B")));
	EXPECT_EQ("", TempRoot::read(key_file("A/B")));
}

TEST_F(KeyStoreTest, NamesAreStoredLowerCased)
{
	PersistentKeyList keys("Quarnel");
	EXPECT_EQ(0, keys.set_key("Autobind Mode", "1"));
	EXPECT_EQ(0, keys.set_key("NRPN Compatibility", "0"));
	std::string value;
	EXPECT_EQ(0, PersistentKeyList("Quarnel").get_key("AUTOBIND MODE", value));
	EXPECT_EQ("1", value);
	// Entries in ascending name order, little-endian sizes, no tail.
	EXPECT_EQ(le32(2) + entry("autobind mode", "1") + entry("nrpn compatibility", "0"),
	          TempRoot::read(key_file("Quarnel")));
	EXPECT_EQ(0, keys.set_key("autobind mode", ""));
	EXPECT_EQ(le32(2) + entry("autobind mode", "") + entry("nrpn compatibility", "0"),
	          TempRoot::read(key_file("Quarnel")));
	EXPECT_FALSE(TempRoot::exists(prefs() + "/Quarnel/#keys_macho_intel.tmp"));
}

TEST_F(KeyStoreTest, KeyPathsAreChecked)
{
	struct Case {
		const char* path;
		bool valid;
	};
	const Case cases[] = {
		{"", true},
		{"Quarnel", true},
		{"Quarnel/Vortigan 2", true},
		{"a/", true},
		{"a:b", false},
		{"..", false},
		{"a/../b", false},
		{"./a", false},
		{"/a", false},
		{"a//b", false},
		{"caf\xC3\xA9", false},
		{"a\\b", false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.valid, RegistryKeyManager::check_rel_path(c.path)) << c.path;
		if (c.valid) continue;
		std::string value;
		try {
			RegistryKeyManager::use_instance().get_key(c.path, "k", value);
			ADD_FAILURE() << "no exception for " << c.path;
		} catch (const std::runtime_error& e) {
			EXPECT_STREQ("sys::RegistryKeyManager::get_key () : rel_path is invalid.", e.what());
		}
		EXPECT_EQ(RegistryKeyManager::Err_INVALID_PATH, RegistryKeyManager::use_instance().set_key(c.path, "k", "v"))
			<< c.path;
	}
	EXPECT_FALSE(TempRoot::exists(root.home() + "/b"));
	// A trailing '/' names the same folder.
	EXPECT_EQ(0, PersistentKeyList("T/").set_key("k", "v"));
	std::string value;
	EXPECT_EQ(0, PersistentKeyList("T").get_key("k", value));
	EXPECT_EQ("v", value);
}

TEST_F(KeyStoreTest, SplitPath)
{
	struct Case {
		const char* path;
		std::vector<std::string> comps;
	};
	const Case cases[] = {
		{"", {}},
		{"a", {"a"}},
		{"a/b", {"a", "b"}},
		{"a/b/", {"a", "b"}},
		{"/a", {"", "a"}},
		{"a//b", {"a", "", "b"}},
	};
	for (const auto& c : cases) {
		std::vector<std::string> comps;
		RegistryKeyManager::split_path(comps, c.path);
		EXPECT_EQ(c.comps, comps) << c.path;
	}
}

TEST_F(KeyStoreTest, DamagedFileIsKeptAndRefusesWrites)
{
	const std::string damaged = le32(2) + entry("first", "1") + le32(5) + "second" + le32(100001);
	root.write("home/.config/D/#keys_macho_intel", damaged);
	PersistentKeyList keys("D");
	std::string value;
	EXPECT_EQ(0, keys.get_key("first", value));
	EXPECT_EQ("1", value);
	EXPECT_EQ(-1, keys.get_key("second", value));
	EXPECT_EQ(RegistryKeyManager::Err_DAMAGED_FILE, keys.set_key("third", "3"));
	EXPECT_EQ(damaged, TempRoot::read(key_file("D")));
}

TEST_F(KeyStoreTest, EntryCountsAndSizeLimits)
{
	// 100000 is the largest size read; zero and negative counts give no entry and leave the file.
	const std::string big(100000, 'v');
	root.write("home/.config/S/#keys_macho_intel", le32(1) + entry("k", big) + "old tail");
	root.write("home/.config/Z/#keys_macho_intel", le32(0) + entry("k", "v"));
	root.write("home/.config/N/#keys_macho_intel", le32(0xFFFFFFFFu) + entry("k", "v"));
	std::string value;
	EXPECT_EQ(0, PersistentKeyList("S").get_key("k", value));
	EXPECT_EQ(big, value);
	EXPECT_EQ(-1, PersistentKeyList("Z").get_key("k", value));
	EXPECT_EQ(-1, PersistentKeyList("N").get_key("k", value));
	EXPECT_EQ(le32(0) + entry("k", "v"), TempRoot::read(key_file("Z")));
	// A rewrite leaves no old tail.
	EXPECT_EQ(0, PersistentKeyList("S").set_key("k", "short"));
	EXPECT_EQ(le32(1) + entry("k", "short"), TempRoot::read(key_file("S")));
	EXPECT_EQ(RegistryKeyManager::Err_WRITE, PersistentKeyList("S").set_key("k", std::string(100001, 'x')));
}

TEST_F(KeyStoreTest, FileInPlaceOfFolderIsNeverDeleted)
{
	root.write("home/.config/F", "user data");
	PersistentKeyList keys("F/sub");
	std::string value;
	EXPECT_EQ(RegistryKeyManager::Err_FOLDER, keys.get_key("k", value));
	EXPECT_EQ(RegistryKeyManager::Err_FOLDER, keys.set_key("k", "v"));
	EXPECT_EQ("user data", TempRoot::read(prefs() + "/F"));
}

TEST_F(KeyStoreTest, FailedWritesKeepTheOldKeys)
{
	PersistentKeyList keys("W");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string before = TempRoot::read(key_file("W"));
	const std::vector<std::string> names_before = names_in(prefs() + "/W");
	using standin::files::Op;
	struct Case {
		Op op;
		OSErr status;
		int skip;  // the calls let through first: the read opens and closes a fork before the write
	};
	const Case cases[] = {
		{Op::WriteFork, dskFulErr, 0},
		{Op::OpenFork, afpAccessDenied, 1},
		{Op::CloseFork, ioErr, 1},
		{Op::Exchange, ioErr, 0},
		{Op::CreateFile, dskFulErr, 0},
	};
	for (const auto& c : cases) {
		standin::files::inject_failure(c.op, c.status, c.skip);
		EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("b", "2")) << int(c.op);
		standin::files::clear_failures();
		EXPECT_EQ(before, TempRoot::read(key_file("W"))) << int(c.op);
		// Nothing left behind, whatever its name.
		EXPECT_EQ(names_before, names_in(prefs() + "/W")) << int(c.op);
	}
	EXPECT_EQ(0, standin::files::open_fork_count());
	// A temporary file left by an interrupted set is replaced.
	root.write("home/.config/W/#keys_macho_intel.tmp", "stale stale stale stale");
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("W")));
}

// A link at a temporary name of the key store is never followed, and never blocks a set: the
// file it points to stays as it was, and the keys are written all the same. A set that cannot
// write says so in the log, naming the key path.
TEST_F(KeyStoreTest, LinksAtTheTemporaryNameAreNeverFollowed)
{
	PersistentKeyList keys("L");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string victim = root.write("victim", "user data");
	ASSERT_EQ(0, ::symlink(victim.c_str(), (prefs() + "/L/#keys_macho_intel.tmp").c_str()));
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ(0, keys.set_key("c", "3"));
	EXPECT_EQ("user data", TempRoot::read(victim));
	EXPECT_EQ(le32(3) + entry("a", "1") + entry("b", "2") + entry("c", "3"), TempRoot::read(key_file("L")));

	// One that points nowhere.
	std::string value;
	ASSERT_EQ(-1, PersistentKeyList("M").get_key("k", value));
	ASSERT_EQ(0, ::symlink((root.path() + "/nothing").c_str(), (prefs() + "/M/#keys_macho_intel.tmp").c_str()));
	EXPECT_EQ(0, PersistentKeyList("M").set_key("k", "v"));
	EXPECT_EQ(0, PersistentKeyList("M").set_key("k", "w"));
	EXPECT_EQ(le32(1) + entry("k", "w"), TempRoot::read(key_file("M")));
	EXPECT_FALSE(TempRoot::exists(root.path() + "/nothing"));
	// Nothing left beside the key file but the link, whether the set worked or failed.
	auto names_in = [&](const char* rel) {
		std::vector<std::string> names;
		for (const auto& e : std::filesystem::directory_iterator(prefs() + "/" + rel)) {
			names.push_back(e.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		return names;
	};
	const std::vector<std::string> expected = {"#keys_macho_intel", "#keys_macho_intel.lock", "#keys_macho_intel.tmp"};
	EXPECT_EQ(expected, names_in("L"));
	EXPECT_EQ(expected, names_in("M"));

	using standin::files::Op;
	struct Case {
		Op op;
		OSErr status;
		int skip;  // the read's own fork open goes first
	};
	const Case cases[] = {
		{Op::CreateFile, dskFulErr, 0},
		{Op::OpenFork, afpAccessDenied, 1},
		{Op::WriteFork, dskFulErr, 0},
		{Op::Exchange, ioErr, 0},
	};
	for (const auto& c : cases) {
		LogCapture log;
		standin::files::inject_failure(c.op, c.status, c.skip);
		EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("d", "4")) << int(c.op);
		standin::files::clear_failures();
		EXPECT_TRUE(log.contains("the keys of L were not written")) << int(c.op);
		EXPECT_EQ(le32(3) + entry("a", "1") + entry("b", "2") + entry("c", "3"), TempRoot::read(key_file("L")));
		EXPECT_EQ(expected, names_in("L")) << int(c.op);
	}
}

// A link at the key file's own name (planted by whoever can write the Preferences folder) is no
// key file: nothing is read through it, a get leaves it, and a set puts a file of its own in its
// place. The file it leads to is never read, replaced, written or created, whatever it holds.
TEST_F(KeyStoreTest, ALinkAtTheKeyFileIsReplacedAndNeverFollowed)
{
	struct Case {
		const char* name;
		const char* target;  // null: the link leads nowhere
		std::string bytes;
	};
	const Case cases[] = {
		{"empty", "victim", ""},
		{"zero_count", "victim", le32(0) + "user data"},
		{"keys", "victim", le32(1) + entry("a", "linked")},
		{"nowhere", nullptr, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string target = root.path() + "/" + c.name + "-" + (c.target ? c.target : "nothing");
		if (c.target != nullptr) root.write(std::string(c.name) + "-" + c.target, c.bytes);
		root.mkdir(std::string("home/.config/") + c.name);
		ASSERT_EQ(0, ::symlink(target.c_str(), key_file(c.name).c_str()));
		PersistentKeyList keys(c.name);
		std::string value = "untouched";
		EXPECT_EQ(-1, keys.get_key("a", value));
		EXPECT_EQ("untouched", value);
		EXPECT_FALSE(is_regular_file(key_file(c.name)));
		EXPECT_EQ(0, keys.set_key("b", "2"));
		EXPECT_TRUE(is_regular_file(key_file(c.name)));
		EXPECT_EQ(le32(1) + entry("b", "2"), TempRoot::read(key_file(c.name)));
		EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/" + c.name));
		if (c.target != nullptr)
			EXPECT_EQ(c.bytes, TempRoot::read(target));
		else
			EXPECT_FALSE(TempRoot::exists(target));
	}
}

// The temporary is written through the descriptor that created it: a link put at its name
// between the create and the write leads nowhere the keys go. The set fails, the old key file
// stays in place, and the file the link leads to is untouched.
TEST_F(KeyStoreTest, ALinkSwappedInAtTheTemporaryNameIsNeverWritten)
{
	PersistentKeyList keys("X");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string before = TempRoot::read(key_file("X"));
	g_link_target = root.write("victim", "user data");
	standin::files::set_create_hook(&watch_create);
	EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("b", "2"));
	standin::files::set_create_hook(nullptr);
	EXPECT_EQ("user data", TempRoot::read(g_link_target));
	EXPECT_TRUE(is_regular_file(key_file("X")));
	EXPECT_EQ(before, TempRoot::read(key_file("X")));
	// The link stays where it was put; the next set works.
	ASSERT_EQ(1u, g_created.size());
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("X")));
	EXPECT_EQ("user data", TempRoot::read(g_link_target));
	const std::string link_name = g_created[0].substr(g_created[0].rfind('/') + 1);
	EXPECT_EQ((std::vector<std::string>{"#keys_macho_intel", "#keys_macho_intel.lock", link_name}), names_in(prefs() + "/X"));
}

// Every set writes a temporary of a new name: one left behind by a set that could not finish
// (here its clean-up fails) never stands in the way of the next.
TEST_F(KeyStoreTest, ATemporaryLeftBehindNeverBlocksTheNextSet)
{
	PersistentKeyList keys("T");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	standin::files::set_create_hook(&watch_create);
	using standin::files::Op;
	standin::files::inject_failure(Op::WriteFork, dskFulErr);
	standin::files::inject_failure(Op::Delete, ioErr);
	EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("b", "2"));
	standin::files::clear_failures();
	ASSERT_EQ(1u, g_created.size());
	EXPECT_TRUE(TempRoot::exists(g_created[0]));
	for (const char* v : {"2", "3"}) {
		EXPECT_EQ(0, keys.set_key("b", v)) << v;
		EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", v), TempRoot::read(key_file("T")));
	}
	ASSERT_EQ(3u, g_created.size());
	EXPECT_NE(g_created[0], g_created[1]);
	EXPECT_NE(g_created[1], g_created[2]);
	EXPECT_NE(g_created[0], g_created[2]);
	EXPECT_EQ(3u, names_in(prefs() + "/T").size());
}

// Every set writes the whole key file anew, also a set of what it holds already (every start
// sets a few keys): a new file of the writing user takes the old one's place, whoever owned the
// old one and whoever could write it. An old tail after the entries goes with it.
TEST_F(KeyStoreTest, EverySetWritesTheFileAnew)
{
	const auto stat_of = [](const std::string& path) {
		struct stat st = {};
		EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
		return st;
	};
	PersistentKeyList keys("S");
	ASSERT_EQ(0, keys.set_key("Show", "Yes"));
	ASSERT_EQ(0, keys.set_key("b", "1"));
	const std::string stored = le32(2) + entry("b", "1") + entry("show", "Yes");
	ASSERT_EQ(stored, TempRoot::read(key_file("S")));
	struct Case {
		const char* what;
		std::string before;  // the file's bytes before the set
		const char* name;
		const char* value;
		std::string after;
	} case_arr[] = {
		{"the value stored", stored, "SHOW", "Yes", stored},
		{"another value of the same size", stored, "b", "2", le32(2) + entry("b", "2") + entry("show", "Yes")},
		{"another size", stored, "show", "No", le32(2) + entry("b", "1") + entry("show", "No")},
		{"the value stored, an old tail after the entries", stored + "tail", "show", "Yes", stored},
	};
	standin::files::set_create_hook(&watch_create);
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		root.write("home/.config/S/#keys_macho_intel", c.before);
		// Another user's file that anyone may write.
		ASSERT_EQ(0, ::chmod(key_file("S").c_str(), 0666));
		if (::geteuid() == 0) {
			ASSERT_EQ(0, ::chown(key_file("S").c_str(), 65534, 65534));
		}
		const struct stat old_st = stat_of(key_file("S"));
		g_created.clear();
		LogCapture log;
		EXPECT_EQ(0, keys.set_key(c.name, c.value));
		EXPECT_EQ(1u, g_created.size());
		EXPECT_EQ(c.after, TempRoot::read(key_file("S")));
		const struct stat new_st = stat_of(key_file("S"));
		EXPECT_NE(old_st.st_ino, new_st.st_ino);
		EXPECT_TRUE(S_ISREG(new_st.st_mode));
		EXPECT_EQ(::geteuid(), new_st.st_uid);
		EXPECT_EQ(0u, new_st.st_mode & 0022u);
		EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/S"));
		// The lines of a set, in their order.
		const std::vector<std::string> expected = {
			std::string("RegistryKeyManager::set_key S : ") + c.name + " = " + c.value + " enter.",
			"RegistryKeyManager::read_node_key_map...",
			"RegistryKeyManager::read_node_key_map end.",
			"RegistryKeyManager::write_node_key_map...",
			"RegistryKeyManager::write_node_key_map end.",
			"RegistryKeyManager::set_key OK.",
		};
		size_t k = 0;
		for (const auto& line : log.get()) {
			if (k < expected.size() && line.msg == expected[k]) {
				EXPECT_EQ(4, line.level) << line.msg;
				++k;
			}
		}
		EXPECT_EQ(expected.size(), k) << (k < expected.size() ? expected[k] : "");
	}
}

// A pipe (or anything else that is not a file) at the key file's name holds no request: it is
// not read, and a set leaves it as it is.
TEST_F(KeyStoreTest, APipeAtTheKeyFileHoldsNothing)
{
	root.mkdir("home/.config/P");
	ASSERT_EQ(0, ::mkfifo(key_file("P").c_str(), 0600));
	PersistentKeyList keys("P");
	std::string value;
	EXPECT_EQ(-1, keys.get_key("a", value));
	EXPECT_EQ(RegistryKeyManager::Err_DAMAGED_FILE, keys.set_key("a", "1"));
	struct stat st;
	ASSERT_EQ(0, ::lstat(key_file("P").c_str(), &st));
	EXPECT_TRUE(S_ISFIFO(st.st_mode));
	EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/P"));
}

namespace {

// A set in the key path, and the log it gives: its result, then one line per log entry with
// its level.
std::string set_and_log(const std::string& rel_path)
{
	LogCapture log;
	std::string report = std::to_string(PersistentKeyList(rel_path).set_key("b", "2")) + "\n";
	for (const auto& line : log.get()) report += std::to_string(line.level) + " " + line.msg + "\n";
	return report;
}

}  // namespace

// A key folder the user may not write: the temporary cannot be made, the set says so in the
// log and the key file stays as it was.
TEST_F(KeyStoreTest, AFolderTheUserMayNotWriteKeepsItsKeyFileAndSaysWhy)
{
	PersistentKeyList keys("U");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string before = TempRoot::read(key_file("U"));
	ASSERT_EQ(0, ::chmod(root.path().c_str(), 0755));
	ASSERT_EQ(0, ::chmod((prefs() + "/U").c_str(), 0555));
	const std::string report = run_as_nobody([] { return set_and_log("U"); });
	ASSERT_EQ(0, ::chmod((prefs() + "/U").c_str(), 0755));
	if (report == "skip") {
		GTEST_SKIP() << "cannot run as another user here";
	}
	EXPECT_EQ(std::to_string(RegistryKeyManager::Err_WRITE) + "\n", report.substr(0, report.find('\n') + 1));
	const size_t failure_at = report.find("\n2 RegistryKeyManager::write_node_key_map MacFile::open failed with error "
	                                      + std::to_string(afpAccessDenied) + ".\n");
	EXPECT_NE(std::string::npos, failure_at) << report;
	// The write still ends with its end line.
	EXPECT_NE(std::string::npos, report.find("\n4 RegistryKeyManager::write_node_key_map end.\n", failure_at)) << report;
	EXPECT_EQ(std::string::npos, report.find("RegistryKeyManager::set_key OK.")) << report;
	EXPECT_EQ(before, TempRoot::read(key_file("U")));
	EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/U"));
}

// A key folder whose lock file the user cannot open (another user's) cannot be locked: its sets
// go on as they always could, and the log says they are not locked.
TEST_F(KeyStoreTest, AFolderThatCannotBeLockedStillTakesSets)
{
	PersistentKeyList keys("R");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	ASSERT_EQ(0, ::chmod(root.path().c_str(), 0755));
	ASSERT_EQ(0, ::chmod((prefs() + "/R").c_str(), 0777));
	ASSERT_EQ(0, ::chmod(key_file("R").c_str(), 0666));
	ASSERT_EQ(0, ::chmod((prefs() + "/R").c_str(), 0333));
	const std::string report = run_as_nobody([] { return set_and_log("R"); });
	ASSERT_EQ(0, ::chmod((prefs() + "/R").c_str(), 0755));
	if (report == "skip") {
		GTEST_SKIP() << "cannot run as another user here";
	}
	EXPECT_EQ("0\n", report.substr(0, report.find('\n') + 1));
	EXPECT_NE(std::string::npos, report.find("\n3 RegistryKeyManager::set_key the lock file of the key folder cannot be opened, err = "
	                                         + std::to_string(EACCES) + "; the set goes on unlocked.\n"))
		<< report;
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("R")));
}

namespace {

// What another process does to the names of the key folder during a set (the stand-in's create
// hooks play it at the moment each file is made).
enum class Meddle {
	FileAtTheTemporaryBeforeItsCreate,  // a file of someone else's at the name it will take
	LinkAtTheTemporaryBeforeItsCreate,  // a link to someone else's file there
	LinkAtTheTemporaryAfterItsCreate,  // the temporary's name given to a link once made
	LinkAtTheTemporaryAfterItsCheck  // the same, between the check of its name and the swap
};
Meddle g_meddle;
std::string g_victim;  // the file of someone else's
std::string g_planted;  // where the meddling put something, the first time
std::string g_tmp_path;  // the temporary made

bool is_temporary(const std::string& path)
{
	return path.find("/#keys_macho_intel.tmp") != std::string::npos;
}

void meddle_before_create(const std::string& path)
{
	if (!is_temporary(path) || !g_planted.empty()) return;
	if (g_meddle == Meddle::FileAtTheTemporaryBeforeItsCreate) {
		// A second name of the victim: a link no flag against links stops.
		if (::link(g_victim.c_str(), path.c_str()) != 0) ADD_FAILURE() << "link " << path;
	} else if (g_meddle == Meddle::LinkAtTheTemporaryBeforeItsCreate) {
		if (::symlink(g_victim.c_str(), path.c_str()) != 0) ADD_FAILURE() << "symlink " << path;
	} else {
		return;
	}
	g_planted = path;
}

void meddle_after_create(const std::string& path)
{
	if (is_temporary(path)) {
		g_tmp_path = path;
		if (g_meddle == Meddle::LinkAtTheTemporaryAfterItsCreate) {
			::unlink(path.c_str());
			if (::symlink(g_victim.c_str(), path.c_str()) != 0) ADD_FAILURE() << "symlink " << path;
			g_planted = path;
		} else if (g_meddle == Meddle::LinkAtTheTemporaryAfterItsCheck) {
			// The key file goes, so that the swap makes it again: that create comes after the
			// temporary's check.
			::unlink((path.substr(0, path.rfind('/')) + "/#keys_macho_intel").c_str());
		}
	} else if (g_meddle == Meddle::LinkAtTheTemporaryAfterItsCheck && !g_tmp_path.empty() && g_planted.empty()) {
		::unlink(g_tmp_path.c_str());
		if (::symlink(g_victim.c_str(), g_tmp_path.c_str()) != 0) ADD_FAILURE() << "symlink " << g_tmp_path;
		g_planted = g_tmp_path;
	}
}

}  // namespace

// Whatever another process puts at the temporary's name, before the temporary is made, after,
// or between the check of its name and the swap, never takes the key file's place nor gets the
// keys written into it: the temporary is made only where nothing stood (another name is taken
// then); its name is checked before the swap, so what was put there never reaches the key
// file's name (not even when a swap back would fail); and the key file is checked after the
// swap, a wrong one swapped back.
TEST_F(KeyStoreTest, WhatIsPutAtTheTemporaryNeverBecomesTheKeyFile)
{
	const std::string before = le32(1) + entry("a", "1");
	const std::string written = le32(2) + entry("a", "1") + entry("b", "2");
	struct Case {
		const char* what;
		Meddle meddle;
		int failed_exchange;  // the number of the exchange made to fail (1 the first), 0 none
		int ret;
		std::string after;  // the key file's bytes after the set
	};
	const Case case_arr[] = {
		{"a file at the name before the create", Meddle::FileAtTheTemporaryBeforeItsCreate, 0, 0, written},
		{"a link at the name before the create", Meddle::LinkAtTheTemporaryBeforeItsCreate, 0, 0, written},
		{"a link at the name after the create", Meddle::LinkAtTheTemporaryAfterItsCreate, 0,
	     RegistryKeyManager::Err_WRITE, before},
		{"a link at the name after the create, a swap failing", Meddle::LinkAtTheTemporaryAfterItsCreate, 2,
	     RegistryKeyManager::Err_WRITE, before},
		// The key file was taken away, so the one swapped back is the empty one the swap made.
		{"a link at the name after its check", Meddle::LinkAtTheTemporaryAfterItsCheck, 0, RegistryKeyManager::Err_WRITE,
	     ""},
	};
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string rel = std::string("M") + char('0' + (&c - case_arr));
		PersistentKeyList keys(rel);
		ASSERT_EQ(0, keys.set_key("a", "1"));
		ASSERT_EQ(before, TempRoot::read(key_file(rel)));
		g_victim = root.write(rel + "-victim", "user data");
		g_meddle = c.meddle;
		g_planted.clear();
		g_tmp_path.clear();
		if (c.failed_exchange > 0) standin::files::inject_failure(standin::files::Op::Exchange, ioErr, c.failed_exchange - 1);
		standin::files::set_before_create_hook(&meddle_before_create);
		standin::files::set_create_hook(&meddle_after_create);
		EXPECT_EQ(c.ret, keys.set_key("b", "2"));
		standin::files::set_before_create_hook(nullptr);
		standin::files::set_create_hook(nullptr);
		standin::files::clear_failures();
		EXPECT_FALSE(g_planted.empty());
		EXPECT_EQ("user data", TempRoot::read(g_victim));
		EXPECT_TRUE(is_regular_file(key_file(rel)));
		EXPECT_EQ(c.after, TempRoot::read(key_file(rel)));
		EXPECT_EQ("user data", TempRoot::read(g_planted));
	}
}

// A link on the key path may lead anywhere: into a folder of devices or processes the store
// makes nothing (no folder, no key file, no temporary), and the log says why. /proc and /sys
// stand for /dev here, whose real folder no test may touch.
TEST_F(KeyStoreTest, NothingIsMadeThroughALinkIntoAFolderOfDevicesOrProcesses)
{
	struct Case {
		const char* link;
		const char* to;
		const char* rel_path;
		int get_ret;
		int set_ret;
		const char* made;  // what a store without the check would try to make
	};
	const Case case_arr[] = {
		{"P", "/proc/self", "P", RegistryKeyManager::Err_KEY_NOT_FOUND, RegistryKeyManager::Err_WRITE,
	     "/proc/self/#keys_macho_intel"},
		{"Y", "/sys", "Y/sub", RegistryKeyManager::Err_FOLDER, RegistryKeyManager::Err_FOLDER, "/sys/sub"},
		{"K", "/sys/kernel", "K", RegistryKeyManager::Err_KEY_NOT_FOUND, RegistryKeyManager::Err_WRITE,
	     "/sys/kernel/#keys_macho_intel"},
	};
	root.mkdir("home/.config");
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.rel_path);
		ASSERT_EQ(0, ::symlink(c.to, (prefs() + "/" + c.link).c_str()));
		const auto says_why = [](const LogCapture& log) {
			const auto lines = log.get();
			return std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line& l) {
				return l.level == 2 && l.msg.find("a folder of devices or processes") != std::string::npos;
			});
		};
		{
			LogCapture log;
			std::string value = "untouched";
			EXPECT_EQ(c.get_ret, PersistentKeyList(c.rel_path).get_key("k", value));
			EXPECT_EQ("untouched", value);
			EXPECT_TRUE(says_why(log));
		}
		LogCapture log;
		EXPECT_EQ(c.set_ret, PersistentKeyList(c.rel_path).set_key("k", "v"));
		EXPECT_TRUE(says_why(log));
		EXPECT_FALSE(TempRoot::exists(c.made));
	}
}

namespace {

// The number of threads of this process, less the one ThreadSanitizer starts of its own with the
// first thread the process makes (a key set that waits for the lock makes one): a child forked
// while another thread holds a lock (the debug log's) would wait for it for ever.
#if defined(__SANITIZE_THREAD__)
#define KEYSTORE_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KEYSTORE_TEST_TSAN 1
#endif
#endif
size_t thread_count()
{
	const size_t n = size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
	                                      std::filesystem::directory_iterator()));
#if defined(KEYSTORE_TEST_TSAN)
	return n > 1 ? n - 1 : n;
#else
	return n;
#endif
}

// Each of nbr_procs processes makes nbr_sets sets of its own key in the key path rel, all started
// at once; returns each one's number of failed sets (1000 when it did not end well), or an empty
// list when they did not end within time_limit (they are stopped then).
std::vector<int> set_in_processes(const std::string& rel, int nbr_procs, int nbr_sets, std::chrono::seconds time_limit)
{
	int start[2];
	if (::pipe(start) != 0) return {};
	std::vector<pid_t> pid_arr;
	for (int p = 0; p < nbr_procs; ++p) {
		const pid_t pid = ::fork();
		if (pid == 0) {
			::close(start[1]);
			char c;
			// All start when the parent closes its end.
			while (::read(start[0], &c, 1) < 0 && errno == EINTR) {
			}
			int failed = 0;
			for (int k = 0; k < nbr_sets; ++k) {
				if (PersistentKeyList(rel).set_key("k" + std::to_string(p), std::to_string(k)) != 0) ++failed;
			}
			::_exit(failed);
		}
		if (pid < 0) break;
		pid_arr.push_back(pid);
	}
	::close(start[0]);
	::close(start[1]);
	const int nbr_started = int(pid_arr.size());
	const auto deadline = std::chrono::steady_clock::now() + time_limit;
	std::vector<int> failed_arr(size_t(nbr_started), -1);
	for (int done = 0; done < nbr_started;) {
		for (int p = 0; p < nbr_started; ++p) {
			int status = 0;
			if (failed_arr[size_t(p)] >= 0 || ::waitpid(pid_arr[size_t(p)], &status, WNOHANG) != pid_arr[size_t(p)])
				continue;
			failed_arr[size_t(p)] = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
			++done;
		}
		if (done < nbr_started && std::chrono::steady_clock::now() > deadline) {
			for (int p = 0; p < nbr_started; ++p) {
				if (failed_arr[size_t(p)] < 0) {
					::kill(pid_arr[size_t(p)], SIGKILL);
					::waitpid(pid_arr[size_t(p)], nullptr, 0);
				}
			}
			return {};
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return failed_arr;
}

// What a key file holds once each of nbr_procs processes set its key k<p> to last.
std::string every_process_key(int nbr_procs, int last)
{
	std::map<std::string, std::string> map;
	for (int p = 0; p < nbr_procs; ++p) map["k" + std::to_string(p)] = std::to_string(last);
	std::string expected = le32(uint32_t(map.size()));
	for (const auto& kv : map) expected += entry(kv.first, kv.second);
	return expected;
}

}  // namespace

// Plug-in instances in several hosts set keys of one key path at the same moment: every set
// succeeds and is kept (none writes a map read before another's set), and no temporary is left.
TEST_F(KeyStoreTest, SetsOfSeveralProcessesAtOnceAreAllKept)
{
	const int nbr_procs = 8;
	const int nbr_sets = 25;
	std::string value;
	ASSERT_EQ(-1, PersistentKeyList("C").get_key("k0", value));
	ASSERT_EQ(1u, thread_count());
	const std::vector<int> failed_arr = set_in_processes("C", nbr_procs, nbr_sets, std::chrono::seconds(40));
	ASSERT_EQ(size_t(nbr_procs), failed_arr.size()) << "the sets did not end in time, or fork failed";
	EXPECT_EQ(std::vector<int>(size_t(nbr_procs), 0), failed_arr);
	EXPECT_EQ(every_process_key(nbr_procs, nbr_sets - 1), TempRoot::read(key_file("C")));
	EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/C"));
}

namespace {

// Makes every set hold the lock 10 ms longer, as a slow disk's sync would.
void slow_down_the_set(const std::string& path)
{
	if (path.find("/#keys_macho_intel.tmp.") != std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Sets waiting for the lock take turns: none waits while others come and go, so, with many
// processes and a slow disk, no set is lost to the bound of the wait. A waiter the kernel wakes
// must get a processor before the set that let go comes back for the lock; with every processor
// busy with other programs it does not, so this test runs with no other beside it (SERIAL in
// CMakeLists.txt).
TEST_F(KeyStoreTest, WaitingSetsTakeTurns)
{
	const int nbr_procs = 16;
	const int nbr_sets = 50;
	std::string value;
	ASSERT_EQ(-1, PersistentKeyList("Q").get_key("k0", value));
	ASSERT_EQ(1u, thread_count());
	standin::files::set_create_hook(&slow_down_the_set);
	const std::vector<int> failed_arr = set_in_processes("Q", nbr_procs, nbr_sets, std::chrono::seconds(50));
	standin::files::set_create_hook(nullptr);
	ASSERT_EQ(size_t(nbr_procs), failed_arr.size()) << "the sets did not end in time, or fork failed";
	EXPECT_EQ(std::vector<int>(size_t(nbr_procs), 0), failed_arr);
	EXPECT_EQ(every_process_key(nbr_procs, nbr_sets - 1), TempRoot::read(key_file("Q")));
}

// A set waits for the lock another holds on the key folder, but not for ever: after a few
// seconds it gives up, says so and leaves the key file as it was. A get never waits for it.
TEST_F(KeyStoreTest, ASetGivesUpOnALockThatIsNeverReleased)
{
	PersistentKeyList keys("H");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string before = TempRoot::read(key_file("H"));
	const int fd = ::open((prefs() + "/H/#keys_macho_intel.lock").c_str(), O_RDWR | O_CLOEXEC);
	ASSERT_GE(fd, 0);
	struct flock lock = {};
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	ASSERT_EQ(0, ::fcntl(fd, F_OFD_SETLK, &lock));
	LogCapture log;
	const auto start = std::chrono::steady_clock::now();
	std::string value;
	EXPECT_EQ(0, keys.get_key("a", value));
	EXPECT_EQ("1", value);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
	EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("b", "2"));
	const auto waited = std::chrono::steady_clock::now() - start;
	::close(fd);
	EXPECT_GE(waited, std::chrono::seconds(5));
	EXPECT_LT(waited, std::chrono::seconds(20));
	EXPECT_TRUE(log.has(2, "RegistryKeyManager::set_key another set has held the key folder for more than 5 s; the key "
	                       "is not written."));
	EXPECT_EQ(before, TempRoot::read(key_file("H")));
	EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/H"));
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("H")));
}

// A key file larger than any the store writes (a hole of gigabytes takes no disk) is read up to
// the bound only, at once, and the log says why; it is kept as a damaged one is. One within the
// bound is read up to its damage, however many entries it announces: the entries before the
// damage count, and the file is kept (a set refuses it).
TEST_F(KeyStoreTest, AKeyFileAnnouncingMoreThanItHoldsKeepsWhatItHolds)
{
	const std::string a_b = entry("a", "1") + entry("b", "2");
	struct Case {
		const char* what;
		std::string bytes;
		off_t size;  // the file's size, zeros after the bytes
		const char* name;  // the key got
		int get_ret;
		const char* value;  // the value got
		const char* says;  // what an ERROR line says, null: none
		int set_ret;  // of a set of k
		std::string after;  // the key file after the set; empty: as before
	};
	const Case case_arr[] = {
		{"2^31-1 entries, a hole of 2 GiB", le32(0x7FFFFFFF), off_t(2) << 30, "a", RegistryKeyManager::Err_KEY_NOT_FOUND,
	     "untouched", "is too large (more than 256 KiB); only the keys within its first 256 KiB are read",
	     RegistryKeyManager::Err_DAMAGED_FILE, ""},
		{"2^31-1 entries, zeros up to the bound", le32(0x7FFFFFFF), off_t(RegistryKeyManager::MAX_FILE_SIZE), "", 0, "",
	     "the key file is damaged", RegistryKeyManager::Err_DAMAGED_FILE, ""},
		{"3 entries in the bytes of 2", le32(3) + a_b, 0, "b", 0, "2", "the key file is damaged",
	     RegistryKeyManager::Err_DAMAGED_FILE, ""},
		{"2 entries in the bytes of 2", le32(2) + a_b, 0, "b", 0, "2", nullptr, 0, le32(3) + a_b + entry("k", "v")},
	};
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string rel = std::string("A") + char('0' + (&c - case_arr));
		root.write("home/.config/" + rel + "/#keys_macho_intel", c.bytes);
		if (c.size > 0) {
			ASSERT_EQ(0, ::truncate(key_file(rel).c_str(), c.size));
		}
		// A file over the bound is never read whole here either: the same file, of the same size.
		const bool over_bound = c.size > off_t(RegistryKeyManager::MAX_FILE_SIZE);
		const std::string before = c.after.empty() && !over_bound ? TempRoot::read(key_file(rel)) : std::string();
		struct stat st_before = {};
		ASSERT_EQ(0, ::lstat(key_file(rel).c_str(), &st_before));
		LogCapture log;
		std::string value = "untouched";
		const auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(c.get_ret, PersistentKeyList(rel).get_key(c.name, value));
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
		EXPECT_EQ(c.value, value);
		if (c.bytes.size() > 4) {
			EXPECT_EQ(0, PersistentKeyList(rel).get_key("a", value));
			EXPECT_EQ("1", value);
		}
		const auto lines = log.get();
		const auto said = std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line& l) {
			return l.level == 2 && c.says != nullptr && l.msg.find(c.says) != std::string::npos;
		});
		// Once for each get.
		const int gets = c.bytes.size() > 4 ? 2 : 1;
		EXPECT_EQ(c.says == nullptr ? 0 : gets, said);
		EXPECT_EQ(c.set_ret, PersistentKeyList(rel).set_key("k", "v"));
		if (over_bound) {
			struct stat st_after = {};
			ASSERT_EQ(0, ::lstat(key_file(rel).c_str(), &st_after));
			EXPECT_EQ(st_before.st_ino, st_after.st_ino);
			EXPECT_EQ(st_before.st_size, st_after.st_size);
			EXPECT_EQ(st_before.st_mtim.tv_nsec, st_after.st_mtim.tv_nsec);
			EXPECT_EQ(st_before.st_mtim.tv_sec, st_after.st_mtim.tv_sec);
			continue;
		}
		const std::string after = TempRoot::read(key_file(rel));
		const std::string& expected = c.after.empty() ? before : c.after;
		EXPECT_TRUE(expected == after) << ::testing::PrintToString(after.substr(0, 64)) << ", " << after.size() << " bytes";
	}
}

// No set writes a key file larger than a read takes: that file's keys would all be lost at the
// next set. The one there stays.
TEST_F(KeyStoreTest, NoSetWritesAKeyFileTheReadWouldRefuse)
{
	const std::string big(RegistryKeyManager::MAX_STR_SIZE, 'v');
	std::string bytes;
	int32_t n = 0;
	// As many entries as the bound takes.
	while (4 + bytes.size() + 4 + 5 + 4 + big.size() <= RegistryKeyManager::MAX_FILE_SIZE) {
		char key[16];
		std::snprintf(key, sizeof(key), "k%04d", int(n++));
		bytes += entry(key, big);
	}
	ASSERT_GT(4 + bytes.size() + entry("l", big).size(), RegistryKeyManager::MAX_FILE_SIZE);
	root.write("home/.config/B/#keys_macho_intel", le32(uint32_t(n)) + bytes);
	const std::string before = TempRoot::read(key_file("B"));
	PersistentKeyList keys("B");
	// Compared whole, printed never: 16 MiB.
	EXPECT_EQ(0, keys.set_key("k0000", big));
	EXPECT_TRUE(before == TempRoot::read(key_file("B")));
	LogCapture log;
	EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("l", big));
	EXPECT_TRUE(log.contains("more than a key file may hold"));
	EXPECT_TRUE(before == TempRoot::read(key_file("B")));
	std::string value;
	EXPECT_EQ(0, keys.get_key("k0000", value));
	EXPECT_EQ(big, value);
}

// A valid key file of exactly the bound is whole: every key is read, no line says it is damaged
// or too large, and a set writes its folder. The store writes one of that size itself, and
// refuses one byte more, leaving the file as it was.
TEST_F(KeyStoreTest, AKeyFileOfExactlyTheBoundIsReadAndWritten)
{
	const std::string big(RegistryKeyManager::MAX_STR_SIZE, 'v');
	const std::string head = le32(3) + entry("a", big) + entry("b", big);
	// The last entry ends the file at the bound.
	const std::string last(RegistryKeyManager::MAX_FILE_SIZE - head.size() - 4 - 1 - 4, 'c');
	ASSERT_LE(last.size(), size_t(RegistryKeyManager::MAX_STR_SIZE));
	const std::string bytes = head + entry("c", last);
	ASSERT_EQ(RegistryKeyManager::MAX_FILE_SIZE, bytes.size());
	root.write("home/.config/E/#keys_macho_intel", bytes);
	PersistentKeyList keys("E");
	LogCapture log;
	std::string value;
	EXPECT_EQ(0, keys.get_key("c", value));
	EXPECT_TRUE(last == value);
	// A value as long as the old one: the file written is of exactly the bound too.
	const std::string other(last.size(), 'd');
	EXPECT_EQ(0, keys.set_key("c", other));
	const std::string written = head + entry("c", other);
	EXPECT_TRUE(written == TempRoot::read(key_file("E")));
	EXPECT_EQ(0, keys.get_key("c", value));
	EXPECT_TRUE(other == value);
	// Not an ERROR line, nor a worse one.
	const auto lines = log.get();
	EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line& l) { return l.level <= 2; }));
	EXPECT_EQ(RegistryKeyManager::Err_WRITE, keys.set_key("c", other + "d"));
	EXPECT_TRUE(log.contains("more than a key file may hold"));
	EXPECT_TRUE(written == TempRoot::read(key_file("E")));
}

// A valid key file over the bound (an older version wrote and read such files) keeps every key:
// those within the bound are read, the log names the file and the bound, and a set, which would
// write a file without the others, is refused and leaves it byte for byte.
TEST_F(KeyStoreTest, AKeyFileOverTheBoundLosesNothing)
{
	const std::string big(RegistryKeyManager::MAX_STR_SIZE, 'v');
	// The last entry, of a value as long as a value may be, starts within the bound and ends the
	// file at 300 KiB, past it; the entry of b fills the file up to it.
	const size_t size = 300 * 1024;
	const std::string last = entry("latestconfigautoload", std::string(RegistryKeyManager::MAX_STR_SIZE, 'p'));
	const std::string before_b = le32(5) + entry("a", "1") + entry("autobind mode", big);
	const std::string after_b = entry("cordovan_quality", big);
	const size_t fill = size - before_b.size() - after_b.size() - last.size() - 4 - 1 - 4;
	std::string bytes = before_b + entry("b", std::string(fill, 'b')) + after_b;
	ASSERT_LT(bytes.size(), RegistryKeyManager::MAX_FILE_SIZE);
	bytes += last;
	ASSERT_EQ(size, bytes.size());
	root.write("home/.config/V/#keys_macho_intel", bytes);
	PersistentKeyList keys("V");
	LogCapture log;
	std::string value;
	EXPECT_EQ(0, keys.get_key("a", value));
	EXPECT_EQ("1", value);
	EXPECT_EQ(0, keys.get_key("cordovan_quality", value));
	EXPECT_TRUE(big == value);
	// It crosses the bound, and only that keeps it from being read.
	EXPECT_EQ(RegistryKeyManager::Err_KEY_NOT_FOUND, keys.get_key("latestconfigautoload", value));
	EXPECT_EQ(RegistryKeyManager::Err_DAMAGED_FILE, keys.set_key("k", "v"));
	EXPECT_TRUE(bytes == TempRoot::read(key_file("V")));
	EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/V"));
	const auto lines = log.get();
	const std::string says = "2 RegistryKeyManager::read_node_key_map key file \"" + key_file("V")
	                         + "\" is too large (more than 256 KiB); only the keys within its first 256 KiB are read.";
	EXPECT_EQ(4, std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line& l) {
				  return std::to_string(l.level) + " " + l.msg == says;
			  }));
	// The set says it wrote nothing.
	EXPECT_TRUE(log.contains("RegistryKeyManager::set_key the keys of V were not written, err = -4."));
}

namespace {

// The lines a read of the key file gives, from its first to its end line, each with its level.
std::vector<std::string> read_lines(const LogCapture& log)
{
	std::vector<std::string> out;
	bool in_read = false;
	for (const auto& l : log.get()) {
		if (l.msg == "RegistryKeyManager::read_node_key_map...") in_read = true;
		if (in_read) out.push_back(std::to_string(l.level) + " " + l.msg);
		if (l.msg == "RegistryKeyManager::read_node_key_map end.") in_read = false;
	}
	return out;
}

}  // namespace

// What the read of each kind of key file says in the log. The file object's own lines come with
// the store's: a read past the end of the file fails as such a read always does (eofErr, -39),
// and an open that fails says why. A damaged file is kept and says so; a link says what it is; a
// file over the bound says so, and is kept as a damaged one.
TEST_F(KeyStoreTest, TheReadLogsWhatEachKeyFileGives)
{
	const std::string start = "4 RegistryKeyManager::read_node_key_map...";
	const std::string ctor = "4 MacFile::MacFile ctor from parent_ref...";
	const std::string end = "4 RegistryKeyManager::read_node_key_map end.";
	const std::string past_end = "2 MacFile::read : FSReadFork failed with error " + std::to_string(eofErr);
	const std::string no_count = "2 RegistryKeyManager::read_node_key_map can't read nbr_key, err = 7.";
	const std::string no_entry = "2 RegistryKeyManager::read_node_key_map key_file.read failed with err = 7.";
	const std::string damaged = "2 RegistryKeyManager::read_node_key_map the key file is damaged; it is kept as it is.";
	const auto no_open = [](OSErr err) {
		return std::vector<std::string>{"2 MacFile::open : FSOpenFork failed with error " + std::to_string(err),
		                                "2 RegistryKeyManager::read_node_key_map MacFile::open failed with error 1."};
	};
	enum class Kind { Missing,
		              Bytes,
		              Pipe,
		              OpenRefused,
		              Link,
		              Hole };
	struct Case {
		const char* what;
		Kind kind;
		std::string bytes;
		int get_ret;  // of a get of a
		std::vector<std::string> lines;  // between the first line and the end line
	};
	const std::string a_b = entry("a", "1") + entry("b", "2");
	// Entries up to the bound, the last value's bytes missing: that read too is asked of the file.
	const std::string big(RegistryKeyManager::MAX_STR_SIZE, 'v');
	const std::string head = le32(3) + entry("a", big) + entry("b", big) + le32(1) + "c";
	const std::string to_the_bound_cut_short = head + le32(uint32_t(RegistryKeyManager::MAX_FILE_SIZE - head.size() - 4)) + "c";
	const Case case_arr[] = {
		{"missing", Kind::Missing, "", -1, {past_end, no_count}},
		{"empty", Kind::Bytes, "", -1, {past_end, no_count}},
		{"two bytes", Kind::Bytes, "\x02", -1, {past_end, no_count}},
		{"no entries", Kind::Bytes, le32(0) + a_b, -1, {}},
		{"a negative count", Kind::Bytes, le32(0x80000000u) + a_b, -1, {}},
		{"two entries", Kind::Bytes, le32(2) + a_b, 0, {}},
		{"two entries and a tail", Kind::Bytes, le32(2) + a_b + "tail", 0, {}},
		{"three entries announced, two there", Kind::Bytes, le32(3) + a_b, 0, {past_end, no_entry, damaged}},
		{"a value cut short", Kind::Bytes, le32(2) + entry("a", "1") + le32(1) + "b" + le32(5) + "22", 0, {past_end, no_entry, damaged}},
		{"a size above 100000", Kind::Bytes, le32(2) + entry("a", "1") + le32(100001) + "b", 0, {damaged}},
		{"a value cut short that would end at the bound", Kind::Bytes, to_the_bound_cut_short, 0, {past_end, no_entry, damaged}},
		{"a pipe", Kind::Pipe, "", -1, no_open(notAFileErr)},
		{"an open refused", Kind::OpenRefused, le32(2) + a_b, -1, no_open(afpAccessDenied)},
		{"a link", Kind::Link, le32(2) + a_b, -1, {"3 RegistryKeyManager::read_node_key_map the key file is a link; it is not followed."}},
		{"a hole over the bound", Kind::Hole, le32(2) + a_b, 0, {damaged}},
	};
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string rel = std::string("R") + std::to_string(&c - case_arr);
		root.mkdir("home/.config/" + rel);
		std::vector<std::string> expected = {start, ctor};
		expected.insert(expected.end(), c.lines.begin(), c.lines.end());
		if (c.kind == Kind::Bytes || c.kind == Kind::OpenRefused) {
			root.write("home/.config/" + rel + "/#keys_macho_intel", c.bytes);
		} else if (c.kind == Kind::Pipe) {
			ASSERT_EQ(0, ::mkfifo(key_file(rel).c_str(), 0600));
		} else if (c.kind == Kind::Link) {
			ASSERT_EQ(0, ::symlink(root.write(rel + "-target", c.bytes).c_str(), key_file(rel).c_str()));
		} else if (c.kind == Kind::Hole) {
			root.write("home/.config/" + rel + "/#keys_macho_intel", c.bytes);
			ASSERT_EQ(0, ::truncate(key_file(rel).c_str(), off_t(RegistryKeyManager::MAX_FILE_SIZE) + 1));
			expected.insert(expected.begin() + 2, "2 RegistryKeyManager::read_node_key_map key file \"" + key_file(rel)
			                                          + "\" is too large (more than 256 KiB); only the keys within its first 256 KiB are read.");
		}
		expected.push_back(end);
		LogCapture log;
		if (c.kind == Kind::OpenRefused) standin::files::inject_failure(standin::files::Op::OpenFork, afpAccessDenied);
		std::string value;
		EXPECT_EQ(c.get_ret, PersistentKeyList(rel).get_key("a", value));
		standin::files::clear_failures();
		EXPECT_EQ(expected, read_lines(log));
	}
}

namespace {

// What a stranger (the user nobody) may do to a key folder: open the folder, the key file and the
// lock file where it may, lock each (flock and an open file's lock both), and put a lock file or
// a link of its own at the lock file's name where the folder lets it.
enum class Plant { Nothing,
	               OwnFile,
	               Link };

bool lock_both_ways(int fd, short type)
{
	struct flock lock = {};
	lock.l_type = type;
	lock.l_whence = SEEK_SET;
	const bool flocked = ::flock(fd, (type == F_WRLCK ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
	const bool locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
	return flocked || locked;
}

// Holds whatever it can until release_fd is closed; returns what it holds, "skip" when the tests
// cannot change their user.
std::string hold_as_stranger(const std::string& folder, Plant plant, pid_t& pid, int& release_fd)
{
	int ready[2];
	int release[2];
	if (::pipe(ready) != 0 || ::pipe(release) != 0) return "pipe failed";
	pid = ::fork();
	if (pid == 0) {
		::close(ready[0]);
		::close(release[1]);
		std::string report;
		const uid_t nobody = 65534;
		if (::geteuid() != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
			report = "skip";
		} else {
			const std::string lock_path = folder + "/#keys_macho_intel.lock";
			if (plant == Plant::OwnFile) {
				::unlink(lock_path.c_str());
				const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
				::fchmod(fd, 0666);
				report += fd >= 0 && lock_both_ways(fd, F_WRLCK) ? "own lock file locked\n" : "no own lock file\n";
			} else if (plant == Plant::Link) {
				::unlink(lock_path.c_str());
				const std::string target = folder + "/stranger-lock";
				const int fd = ::open(target.c_str(), O_RDWR | O_CREAT, 0666);
				report += fd >= 0 && ::symlink(target.c_str(), lock_path.c_str()) == 0 && lock_both_ways(fd, F_WRLCK)
				              ? "link to a locked file of its own\n"
				              : "no link\n";
			}
			const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
			report += dir_fd >= 0 && lock_both_ways(dir_fd, F_WRLCK) ? "folder locked\n" : "folder not locked\n";
			const int key_fd = ::open((folder + "/#keys_macho_intel").c_str(), O_RDONLY);
			report += key_fd >= 0 && lock_both_ways(key_fd, F_RDLCK) ? "key file locked\n" : "key file not locked\n";
			const int lock_fd = ::open(lock_path.c_str(), O_RDONLY);
			report += lock_fd >= 0 && lock_both_ways(lock_fd, F_RDLCK) ? "lock file locked\n" : "lock file not locked\n";
		}
		(void)!::write(ready[1], report.data(), report.size());
		::close(ready[1]);
		char c;
		while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
		}
		::_exit(0);
	}
	::close(ready[1]);
	::close(release[0]);
	release_fd = release[1];
	std::string report;
	char buf[256];
	ssize_t n;
	while ((n = ::read(ready[0], buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR)) {
		if (n > 0) report.append(buf, size_t(n));
	}
	::close(ready[0]);
	return report;
}

}  // namespace

// No other user can hold up the user's sets: whatever a stranger opens and locks of the key
// folder, and whatever it puts at the lock file's name where it may write the folder, every set
// goes through at once and keeps every key.
TEST_F(KeyStoreTest, NoOtherUserCanHoldUpASet)
{
	struct Case {
		const char* what;
		mode_t folder_mode;
		Plant plant;
		const char* holds;  // what the stranger holds (its second open of its own lock file finds it locked)
		std::string says;  // a WARNING line of the set, empty: none
	};
	const Case case_arr[] = {
		{"what a folder of the user's lets it open", 0755, Plant::Nothing,
	     "folder locked\nkey file locked\nlock file not locked\n", ""},
		{"a lock file of its own in a folder anyone may write", 0777, Plant::OwnFile,
	     "own lock file locked\nfolder locked\nkey file locked\nlock file not locked\n",
	     "RegistryKeyManager::set_key the lock file of the key folder is not a file of the user's; the set goes on "
	     "unlocked."},
		{"a link to a file of its own in a folder anyone may write", 0777, Plant::Link,
	     "link to a locked file of its own\nfolder locked\nkey file locked\nlock file not locked\n",
	     "RegistryKeyManager::set_key the lock file of the key folder cannot be opened, err = " + std::to_string(ELOOP)
	         + "; the set goes on unlocked."},
	};
	ASSERT_EQ(0, ::chmod(root.path().c_str(), 0755));
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string rel = std::string("N") + std::to_string(&c - case_arr);
		PersistentKeyList keys(rel);
		ASSERT_EQ(0, keys.set_key("a", "1"));
		ASSERT_EQ(0, ::chmod((prefs() + "/" + rel).c_str(), c.folder_mode));
		pid_t pid = -1;
		int release_fd = -1;
		const std::string holds = hold_as_stranger(prefs() + "/" + rel, c.plant, pid, release_fd);
		LogCapture log;
		const auto start = std::chrono::steady_clock::now();
		const int ret = keys.set_key("b", "2");
		const auto took = std::chrono::steady_clock::now() - start;
		::close(release_fd);
		::waitpid(pid, nullptr, 0);
		if (holds == "skip") {
			GTEST_SKIP() << "cannot run as another user here";
		}
		EXPECT_EQ(c.holds, holds);
		EXPECT_EQ(0, ret);
		EXPECT_LT(took, std::chrono::seconds(1));
		if (!c.says.empty()) {
			EXPECT_TRUE(log.has(3, c.says));
		}
		EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file(rel)));
	}
}

namespace {

// The signal sent to the process itself the moment a temporary of the key store is made.
int g_signal_at_temp = 0;

void signal_at_temp(const std::string& path)
{
	if (path.find("/#keys_macho_intel.tmp.") != std::string::npos) ::kill(::getpid(), g_signal_at_temp);
}

volatile sig_atomic_t g_stop_flag = 0;

void set_stop_flag(int)
{
	g_stop_flag = 1;
}

// The handlers a program installs.
enum class Handlers { Renderer,  // sys::install_cleanup_handlers(): remove the temporaries, end
	                  Editor,  // a flag, as vortigan-edit's: the program goes on and ends as a window's close
	                  None };

// Runs a set of b=2 in the key path rel in a child process with the handlers given, which sends
// itself sig the moment the temporary is made; returns the child's wait status.
int set_with_signal(const std::string& rel, Handlers handlers, int sig)
{
	const pid_t pid = ::fork();
	if (pid == 0) {
		// The handlers keep a signal the caller ignores ignored.
		test_support::signals_as_from_a_foreground();
		if (handlers == Handlers::Renderer) {
			sys::install_cleanup_handlers();
		} else if (handlers == Handlers::Editor) {
			struct sigaction sa;
			std::memset(&sa, 0, sizeof(sa));
			sa.sa_handler = &set_stop_flag;
			sigemptyset(&sa.sa_mask);
			for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(s, &sa, nullptr);
		}
		g_signal_at_temp = sig;
		standin::files::set_create_hook(&signal_at_temp);
		const int ret = PersistentKeyList(rel).set_key("b", "2");
		::_exit(ret == 0 && (handlers != Handlers::Editor || g_stop_flag != 0) ? 0 : 1);
	}
	int status = -1;
	if (pid > 0) ::waitpid(pid, &status, 0);
	return status;
}

// Sets the times of every temporary of the key store in folder to a time ago.
void age_temporaries(const std::string& folder, int seconds)
{
	for (const auto& e : std::filesystem::directory_iterator(folder)) {
		const std::string name = e.path().filename().string();
		if (name.compare(0, 21, "#keys_macho_intel.tmp") != 0) continue;
		struct timespec t[2];
		t[0].tv_sec = t[1].tv_sec = ::time(nullptr) - seconds;
		t[0].tv_nsec = t[1].tv_nsec = 0;
		EXPECT_EQ(0, ::utimensat(AT_FDCWD, e.path().c_str(), t, AT_SYMLINK_NOFOLLOW)) << name;
	}
}

}  // namespace

// A signal that ends a program during a set leaves no temporary of the key store behind: the
// renderer's handlers remove it with the file door's own temporaries, and a set in the editor,
// whose handler only asks it to close, ends as always. A KILL, which no handler sees, leaves one:
// a later set removes it once it is a minute old (no set takes that long).
TEST_F(KeyStoreTest, ASignalDuringASetLeavesNoTemporaryBehind)
{
	struct Case {
		const char* what;
		Handlers handlers;
		int sig;
		bool ended_by_signal;
		bool written;  // whether the set's key was written
	};
	const Case case_arr[] = {
		{"TERM, the renderer's handlers", Handlers::Renderer, SIGTERM, true, false},
		{"INT, the renderer's handlers", Handlers::Renderer, SIGINT, true, false},
		{"TERM, the editor's handler", Handlers::Editor, SIGTERM, false, true},
		{"INT, the editor's handler", Handlers::Editor, SIGINT, false, true},
		{"KILL, then a set a minute later", Handlers::None, SIGKILL, true, false},
	};
	ASSERT_EQ(1u, thread_count());
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string rel = std::string("G") + std::to_string(&c - case_arr);
		PersistentKeyList keys(rel);
		ASSERT_EQ(0, keys.set_key("a", "1"));
		const std::string before = TempRoot::read(key_file(rel));
		const int status = set_with_signal(rel, c.handlers, c.sig);
		if (c.ended_by_signal) {
			EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
		} else {
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
		}
		EXPECT_EQ(c.written ? le32(2) + entry("a", "1") + entry("b", "2") : before, TempRoot::read(key_file(rel)));
		if (c.sig == SIGKILL) {
			EXPECT_EQ(3u, names_in(prefs() + "/" + rel).size());
			age_temporaries(prefs() + "/" + rel, 61);
			EXPECT_EQ(0, keys.set_key("c", "3"));
		}
		EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/" + rel));
	}
}

// A set removes the temporaries of the key store a minute old or older, of today's names and of
// the one older versions gave them; younger ones (a set of another process may be writing one),
// links and other names stay.
TEST_F(KeyStoreTest, ASetRemovesTheTemporariesLeftLongAgo)
{
	PersistentKeyList keys("O");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string folder = prefs() + "/O";
	for (const char* name : {"#keys_macho_intel.tmp.Ab3dE6gH", "#keys_macho_intel.tmp"}) root.write("home/.config/O/" + std::string(name), "old");
	ASSERT_EQ(0, ::symlink("#keys_macho_intel", (folder + "/#keys_macho_intel.tmp.link0000").c_str()));
	root.write("home/.config/O/#keys_macho_intel.tmpfile", "the user's");
	age_temporaries(folder, 120);
	root.write("home/.config/O/#keys_macho_intel.tmp.young000", "being written");
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ((std::vector<std::string>{"#keys_macho_intel", "#keys_macho_intel.lock", "#keys_macho_intel.tmp.link0000",
	                                    "#keys_macho_intel.tmp.young000", "#keys_macho_intel.tmpfile"}),
	          names_in(folder));
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("O")));
}

namespace {

// The mode bits of a file, or -1.
int mode_of(const std::string& path)
{
	struct stat st;
	return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

// A set removes only what is its own: of the old temporaries in a key folder others may write,
// another user's file stays, and so does another name of a file of the user's; the user's own
// goes.
TEST_F(KeyStoreTest, ASetRemovesOnlyTheUsersOwnTemporaries)
{
	if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
	PersistentKeyList keys("M");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string folder = prefs() + "/M";
	ASSERT_EQ(0, ::chmod(root.path().c_str(), 0755));
	ASSERT_EQ(0, ::chmod(folder.c_str(), 0777));
	const std::string report = run_as_nobody([&folder] {
		const std::string path = folder + "/#keys_macho_intel.tmp.nobody00";
		const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
		const bool ok = fd >= 0 && ::write(fd, "another's", 9) == 9;
		if (fd >= 0) ::close(fd);
		return std::string(ok ? "made" : "not made");
	});
	if (report == "skip") GTEST_SKIP() << "cannot run as another user here";
	ASSERT_EQ("made", report);
	const std::string users_file = root.write("users-file", "the user's");
	ASSERT_EQ(0, ::link(users_file.c_str(), (folder + "/#keys_macho_intel.tmp.linked00").c_str()));
	root.write("home/.config/M/#keys_macho_intel.tmp.own00000", "left by a killed set");
	age_temporaries(folder, 600);
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ((std::vector<std::string>{"#keys_macho_intel", "#keys_macho_intel.lock", "#keys_macho_intel.tmp.linked00",
	                                    "#keys_macho_intel.tmp.nobody00"}),
	          names_in(folder));
	EXPECT_EQ("another's", TempRoot::read(folder + "/#keys_macho_intel.tmp.nobody00"));
	EXPECT_EQ("the user's", TempRoot::read(users_file));
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("M")));
}

// Another name of a file of the user's at the lock file's name (another user may make one where
// it may write the folder, to a file of the user's that it may write) is no lock file: the file's
// mode stays as it is, and the set goes on unlocked and says so.
TEST_F(KeyStoreTest, ALinkAtTheLockFileNeverChangesTheFileItNames)
{
	if (::geteuid() != 0) GTEST_SKIP() << "another user needs root to play";
	PersistentKeyList keys("H");
	ASSERT_EQ(0, keys.set_key("a", "1"));
	const std::string folder = prefs() + "/H";
	const std::string lock_path = folder + "/#keys_macho_intel.lock";
	ASSERT_EQ(0, ::unlink(lock_path.c_str()));
	ASSERT_EQ(0, ::chmod(root.path().c_str(), 0755));
	ASSERT_EQ(0, ::chmod(folder.c_str(), 0777));
	const std::string users_file = root.write("shared", "the user's, anyone may write it");
	ASSERT_EQ(0, ::chmod(users_file.c_str(), 0666));
	const std::string report = run_as_nobody([&users_file, &lock_path] {
		return std::string(::link(users_file.c_str(), lock_path.c_str()) == 0 ? "linked" : std::strerror(errno));
	});
	if (report == "skip") GTEST_SKIP() << "cannot run as another user here";
	ASSERT_EQ("linked", report);
	LogCapture log;
	EXPECT_EQ(0, keys.set_key("b", "2"));
	EXPECT_EQ(0666, mode_of(users_file));
	EXPECT_EQ("the user's, anyone may write it", TempRoot::read(users_file));
	EXPECT_TRUE(log.has(3, "RegistryKeyManager::set_key the lock file of the key folder is not a file of the user's; "
	                       "the set goes on unlocked."));
	EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file("H")));
}

namespace {

int g_lock_errno = 0;
int g_lock_calls = 0;

// A file system without locks (some network homes): every lock call fails with g_lock_errno.
int lock_unsupported(int, int, struct flock*)
{
	++g_lock_calls;
	errno = g_lock_errno;
	return -1;
}

// The lock is held by another; the wait for it then fails with g_lock_errno.
int lock_busy_then_unsupported(int, int cmd, struct flock*)
{
	++g_lock_calls;
	errno = cmd == F_OFD_SETLK ? EAGAIN : g_lock_errno;
	return -1;
}

}  // namespace

// On a file system where the lock cannot be taken, sets go on unlocked, as they always could, and
// the log says so.
TEST_F(KeyStoreTest, AFileSystemWithoutLocksStillTakesSets)
{
	struct Case {
		const char* what;
		sys::KeyLockFunction fn;
		int err;
	};
	const Case case_arr[] = {
		{"no locks (ENOLCK)", &lock_unsupported, ENOLCK},
		{"no locks (EOPNOTSUPP)", &lock_unsupported, EOPNOTSUPP},
		{"a wait that fails (ENOLCK)", &lock_busy_then_unsupported, ENOLCK},
	};
	for (const Case& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string rel = std::string("F") + std::to_string(&c - case_arr);
		PersistentKeyList keys(rel);
		ASSERT_EQ(0, keys.set_key("a", "1"));
		g_lock_errno = c.err;
		g_lock_calls = 0;
		sys::set_key_lock_function(c.fn);
		LogCapture log;
		const int ret = keys.set_key("b", "2");
		sys::set_key_lock_function(nullptr);
		EXPECT_EQ(0, ret);
		EXPECT_GE(g_lock_calls, 1);
		EXPECT_TRUE(log.has(3, "RegistryKeyManager::set_key the key folder cannot be locked, err = " + std::to_string(c.err)
		                           + "; the set goes on unlocked."));
		EXPECT_EQ(le32(2) + entry("a", "1") + entry("b", "2"), TempRoot::read(key_file(rel)));
		EXPECT_EQ(AFTER_A_SET, names_in(prefs() + "/" + rel));
	}
}
