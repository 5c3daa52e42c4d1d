#include "lib/basic/SettingMgrInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace basic;
namespace fs = std::filesystem;

namespace {

class Client : public SettingClientInterface {
public:
	explicit Client(std::string name, int save_ret = 0, int load_ret = 0)
	: _name(std::move(name))
	, _save_ret(save_ret)
	, _load_ret(load_ret)
	{}
	int save_settings(ConfKeyMulti& root) override
	{
		++saves;
		if (_save_ret == 0) {
			root.set_key_str(_name + "/value", value);
		}
		return _save_ret;
	}
	int load_settings(const ConfKeyMulti& root) override
	{
		++loads;
		loaded = root.get_key_str(_name + "/value");
		return _load_ret;
	}
	std::string value = "v";
	std::string loaded;
	int saves = 0;
	int loads = 0;
private:
	std::string _name;
	int _save_ret;
	int _load_ret;
};

class HookMgr : public SettingMgrInterface {
public:
	int pre_loads = 0;
	int post_saves = 0;
	int post_save_err = 0;
protected:
	void do_load_settings_pre(const ConfKeyMulti&, const std::string&, int&) override { ++pre_loads; }
	void do_save_settings_post(ConfKeyMulti&, const std::string&, int& err) override
	{
		++post_saves;
		post_save_err = err;
	}
};

class SettingMgrTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		dir = fs::temp_directory_path() / ("vortigan_settings_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::create_directories(dir);
	}
	void TearDown() override { fs::remove_all(dir); }
	std::string path(const char* name) const { return (dir / name).string(); }
	void write_file(const std::string& p, const std::string& text) const
	{
		std::ofstream(p, std::ios::binary) << text;
	}
	std::string read_file(const std::string& p) const
	{
		std::ifstream f(p, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
	}
	fs::path dir;
};

}  // namespace

TEST_F(SettingMgrTest, EmptySaveAndLoadBack)
{
	HookMgr mgr;
	const std::string p = path("empty.txt");
	ASSERT_EQ(mgr.save_settings(p), 0);
	EXPECT_EQ(read_file(p), "Default =\n{\n}");
	EXPECT_EQ(mgr.load_settings(p), 0);
	EXPECT_EQ(mgr.pre_loads, 1);
}

TEST_F(SettingMgrTest, RoundTripThroughClients)
{
	SettingMgrInterface mgr;
	Client a("a"), b("b");
	a.value = "with blank";
	b.value = "";
	mgr.register_client(a);
	mgr.register_client(b);
	const std::string p = path("rt.txt");
	ASSERT_EQ(mgr.save_settings(p), 0);
	ASSERT_EQ(mgr.load_settings(p), 0);
	EXPECT_EQ(a.loaded, "with blank");
	EXPECT_EQ(b.loaded, "");
}

TEST_F(SettingMgrTest, LoadErrors)
{
	struct Case {
		const char* name;
		const char* text;  // null: no file
		int err;
	};
	const Case cases[] = {
		{"missing", nullptr, -1020},
		{"empty", "", -1024},
		{"word", "Default", -2039},
		{"brace", "Default = { { }", -2044},
		{"data_root", "Default = 1", -1016},
		// Cut short after two keys: the reader's own failure is reported, not success.
		{"cut", "Default =\n{\n   a = 1\n   b = 2\n", -1024 - 1020},
		{"cut_section", "Default = { a = 1 b = 2 c }", -1019 - 1024},
	};
	for (const Case& c : cases) {
		HookMgr mgr;
		Client cl("a");
		mgr.register_client(cl);
		const std::string p = path(c.name);
		if (c.text != nullptr) {
			write_file(p, c.text);
		}
		EXPECT_EQ(mgr.load_settings(p), c.err) << c.name;
		EXPECT_EQ(cl.loads, 0) << c.name;
		EXPECT_EQ(mgr.pre_loads, 0) << c.name;
	}
}

TEST_F(SettingMgrTest, FailingClientStopsSaveAndKeepsOldFile)
{
	HookMgr mgr;
	Client a("a"), bad("bad", -5), c("c");
	mgr.register_client(a);
	mgr.register_client(bad);
	mgr.register_client(c);
	const std::string p = path("keep.txt");
	write_file(p, "old contents");
	EXPECT_EQ(mgr.save_settings(p), -5);
	EXPECT_EQ(c.saves, 0);
	EXPECT_EQ(mgr.post_saves, 1);
	EXPECT_EQ(mgr.post_save_err, -5);
	EXPECT_EQ(read_file(p), "old contents");
}

TEST_F(SettingMgrTest, UnwritableTextFailsWithoutTouchingFile)
{
	SettingMgrInterface mgr;
	Client a("a");
	a.value = "has \"quotes\"";
	mgr.register_client(a);
	const std::string p = path("q.txt");
	write_file(p, "previous");
	EXPECT_EQ(mgr.save_settings(p), -1015);
	EXPECT_EQ(read_file(p), "previous");
}

TEST_F(SettingMgrTest, SaveIntoMissingFolderFails)
{
	SettingMgrInterface mgr;
	EXPECT_EQ(mgr.save_settings(path("no/such/folder.txt")), -1018);
}

TEST_F(SettingMgrTest, Registration)
{
	SettingMgrInterface mgr;
	Client a("a");
	EXPECT_EQ(mgr.register_client(a), 0);
	EXPECT_EQ(mgr.register_client(a), -1023);
	EXPECT_EQ(mgr.get_client_pos(a), 0);
	EXPECT_EQ(mgr.unregister_client(a), -1021);
	EXPECT_EQ(mgr.unregister_client(a), 0);
	EXPECT_EQ(mgr.unregister_client(a), -1022);
}

// A link at the settings' old temporary name is never written through: the file it points to
// stays, and the settings file is a file of its own.
TEST_F(SettingMgrTest, LinksBesideTheFileAreNeverFollowed)
{
	SettingMgrInterface mgr;
	Client a("a");
	mgr.register_client(a);
	const std::string p = path("s.txt");
	const std::string victim = path("victim");
	write_file(victim, "user data");
	fs::create_symlink(victim, p + ".tmp");
	ASSERT_EQ(mgr.save_settings(p), 0);
	EXPECT_EQ(read_file(victim), "user data");
	EXPECT_FALSE(fs::is_symlink(p));
	EXPECT_EQ(mgr.load_settings(p), 0);
	EXPECT_EQ(a.loaded, "v");
	// The settings file keeps its permissions.
	fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
	ASSERT_EQ(mgr.save_settings(p), 0);
	EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
	std::vector<std::string> names;
	for (const auto& e : fs::directory_iterator(dir)) {
		names.push_back(e.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"s.txt", "s.txt.tmp", "victim"}));
	// A name of the longest length a folder allows is saved too.
	const std::string longest = path(std::string(255, 'n').c_str());
	ASSERT_EQ(mgr.save_settings(longest), 0);
	EXPECT_EQ(mgr.load_settings(longest), 0);
}

namespace {

// What the settings' sync call saw: each sync, whether of a folder, the synced file's text and
// the settings file's text at that moment. g_sync_errno makes the file's sync fail.
struct SyncSeen {
	bool folder;
	std::string synced_text;
	std::string target_text;
};
std::vector<SyncSeen> g_sync_seen;
std::string g_sync_target;
int g_sync_errno = 0;

std::string text_of(const std::string& p)
{
	std::ifstream f(p, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int watch_sync(int fd)
{
	struct stat st;
	const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
	std::string synced;
	if (!folder) {
		synced = text_of(fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string());
	}
	g_sync_seen.push_back(SyncSeen{folder, synced, text_of(g_sync_target)});
	if (!folder && g_sync_errno != 0) {
		errno = g_sync_errno;
		return -1;
	}
	return 0;
}

}  // namespace

// A new settings file has the permissions the user's umask gives a new file; an existing one
// keeps its own (above).
TEST_F(SettingMgrTest, ANewFileFollowsTheUmask)
{
	SettingMgrInterface mgr;
	struct Case {
		mode_t mask;
		fs::perms expected;
	};
	const fs::perms rw_r_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
	const Case cases[] = {
		{022, rw_r_r},
		{077, fs::perms::owner_read | fs::perms::owner_write},
		{002, rw_r_r | fs::perms::group_write},
	};
	int i = 0;
	for (const Case& c : cases) {
		const std::string p = path(("new" + std::to_string(i++) + ".txt").c_str());
		const mode_t old_mask = ::umask(c.mask);
		const int code = mgr.save_settings(p);
		::umask(old_mask);
		ASSERT_EQ(code, 0) << std::oct << c.mask;
		EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, c.expected) << std::oct << c.mask;
	}
}

// The new file's bytes reach the disk before its name replaces the old file, and the folder
// after, so a power loss leaves either the old settings or the whole new ones. A file whose
// bytes cannot be made durable never replaces the old one, and is not left behind.
TEST_F(SettingMgrTest, TheFileIsDurableBeforeItReplacesTheOldOne)
{
	SettingMgrInterface mgr;
	g_sync_target = path("durable.txt");
	write_file(g_sync_target, "old");
	const SettingMgrInterface::SyncFunction previous = SettingMgrInterface::set_sync_function(&watch_sync);
	g_sync_seen.clear();
	g_sync_errno = 0;
	EXPECT_EQ(mgr.save_file("new", g_sync_target), 0);
	ASSERT_EQ(g_sync_seen.size(), 2u);
	EXPECT_FALSE(g_sync_seen[0].folder);
	EXPECT_EQ(g_sync_seen[0].synced_text, "new");
	EXPECT_EQ(g_sync_seen[0].target_text, "old");
	EXPECT_TRUE(g_sync_seen[1].folder);
	EXPECT_EQ(g_sync_seen[1].target_text, "new");

	g_sync_seen.clear();
	g_sync_errno = EIO;
	EXPECT_EQ(mgr.save_file("lost", g_sync_target), SettingMgrInterface::Err_WRITE_STREAM);
	EXPECT_EQ(g_sync_seen.size(), 1u);
	EXPECT_EQ(read_file(g_sync_target), "new");
	EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
	g_sync_errno = 0;
	SettingMgrInterface::set_sync_function(previous);
}
