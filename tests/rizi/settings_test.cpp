/*
 * Exercises saving, loading and autoloading of plug-in settings through a fake DSP attached to a
 * test host. Most tests build a Plugin, whose constructor attaches and starts the DSP and then
 * registers a Client holding one string; saving puts that string in a file, and loading hands it
 * back. Files share one folder that stays between runs, so each test picks its own file names. The
 * autoload flag and the recorded path live in per-user keys outside the process, so tests that
 * write them use plug-in names made by fresh().
 */
#include "lib/basic/ConfKey.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/sys/PersistentKeyList.h"
#include "sys/AsNobody.h"
#include "sys/LogCapture.h"

#include "rizi_host/FakeDsp.h"
#include "host/standin_host/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rizihost::FakeDsp;

// Per-user keys outlive a test run: names unique to this process start from nothing.
std::string fresh(const char* base)
{
	// The process id separates runs, not tests within a run: callers sharing a base name would
	// share keys, so each passes its own.
	return std::string(base) + std::to_string(::getpid());
}

// Stores its value under one key and takes it back on load. The load counter lets a test tell a
// refused file, which never reaches the client, from one that was loaded.
class Client : public basic::SettingClientInterface {
public:
	int save_settings(basic::ConfKeyMulti& root) override
	{
		root.add_unique(basic::ConfKeyData("client_value", _value));
		return _result;
	}
	int load_settings(const basic::ConfKeyMulti& root) override
	{
		++_nbr_loads;
		_value = root.get_key_str("client_value");
		return _result;
	}
	std::string _value = "none";
	int _nbr_loads = 0;
	int _result = 0;
};

// The folder is created on demand, and create_directories accepts one that already exists, so
// tests can call this in any order.
std::string settings_dir()
{
	const char* home = std::getenv("VORTIGAN_HOME");
	const fs::path dir = fs::path(home != nullptr ? home : fs::temp_directory_path().string()) / "rizi_settings";
	fs::create_directories(dir);
	return dir.string();
}

// A file that cannot be opened gives an empty string, which makes the callers' find() checks fail.
std::string read_text(const std::string& path)
{
	std::ifstream f(path);
	std::stringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

// A started plug-in with one client registered. The members' order matters: dsp is built before
// host and destroyed after it, so the host never outlives the DSP attached to it.
struct Plugin {
	explicit Plugin(const char* name)
	: dsp(make_cfg(name))
	{
		host.attach(dsp, nullptr, nullptr);
		// Fatal gtest assertions cannot be used in a constructor, so the start code is kept for
		// the test to check.
		code = host.start(44100);
		dsp.use_settings().register_client(client);
	}
	// Static because the constructor calls it while initialising dsp, before the object is
	// complete, and because a test that builds its own FakeDsp needs it too.
	static FakeDsp::Config make_cfg(const char* name)
	{
		FakeDsp::Config cfg;
		cfg.plugin_name = name;
		return cfg;
	}
	FakeDsp dsp;
	rizihost::TestHost host;
	Client client;
	int code = 0;
};

TEST(SettingMgr, SectionNameAndVersion)
{
	struct Case {
		const char* plugin;
		const char* section;
	};
	// Spaces, hyphens, dots and slashes each become one underscore, and letter case is kept: "My
	// Plug-in 2" gives "My_Plug_in_2" before the suffix is added.
	const Case cases[] = {
		{"Vortigan", "Vortigan_config_section"},
		{"My Plug-in 2", "My_Plug_in_2_config_section"},
		{"a.b/c", "a_b_c_config_section"}};
	for (const Case& c : cases) {
		Plugin p(c.plugin);
		ASSERT_EQ(p.code, 0);
		EXPECT_EQ(p.dsp.use_settings().get_section_name(), c.section);
		EXPECT_EQ(p.dsp.use_settings().get_version(), "1.23");
	}
}

TEST(SettingMgr, SaveWritesSectionVersionAndClients)
{
	Plugin p("Vortigan");
	p.client._value = "abc";
	const std::string path = settings_dir() + "/save.cfg.txt";
	ASSERT_EQ(p.dsp.use_settings().save_settings(path), 0);
	const std::string text = read_text(path);
	EXPECT_NE(text.find("Vortigan_config_section"), std::string::npos);
	EXPECT_NE(text.find("version"), std::string::npos);
	EXPECT_NE(text.find("1.23"), std::string::npos);
	EXPECT_LT(text.find("version"), text.find("client_value"));

	// Changed in memory after the save, so that only a real load from the file can bring "abc"
	// back.
	p.client._value = "changed";
	ASSERT_EQ(p.dsp.use_settings().load_settings(path), 0);
	EXPECT_EQ(p.client._value, "abc");
}

TEST(SettingMgr, AFileOfAnotherPluginIsRefused)
{
	Plugin other("Other Plugin");
	const std::string path = settings_dir() + "/other.cfg.txt";
	ASSERT_EQ(other.dsp.use_settings().save_settings(path), 0);
	Plugin p("Vortigan");
	// The file's section is "Other_Plugin_config_section", while this manager expects
	// "Vortigan_config_section"; the mismatch gives -3071 before any client is called.
	EXPECT_EQ(p.dsp.use_settings().load_settings(path), -3071);
	// The load count is the telling check: the other plug-in saved the default "none" too, so the
	// value alone would look the same after a load.
	EXPECT_EQ(p.client._nbr_loads, 0);
	EXPECT_EQ(p.client._value, "none");
}

TEST(SettingMgr, AnotherVersionLoadsNormally)
{
	Plugin p("Vortigan");
	const std::string path = settings_dir() + "/oldversion.cfg.txt";
	// Built by hand with the section name this plug-in expects, so that the version, 0.99 against
	// the manager's 1.23, is the only thing out of step.
	basic::ConfKeyMulti root("Vortigan_config_section");
	root.add_unique(basic::ConfKeyData("version", "0.99"));
	root.add_unique(basic::ConfKeyData("client_value", "old"));
	std::string text;
	ASSERT_EQ(root.write_to_string(text), 0);
	// The temporary stream is destroyed at the end of this statement, which flushes and closes the
	// file before it is loaded.
	std::ofstream(path) << text;
	EXPECT_EQ(p.dsp.use_settings().load_settings(path), 0);
	EXPECT_EQ(p.client._value, "old");
}

TEST(SettingMgr, AutoloadRecordLifecycle)
{
	rizi::SettingMgr mgr;
	EXPECT_EQ(mgr.use_autoload(), nullptr);
	Plugin p("AutoloadLife");
	ASSERT_NE(p.dsp.use_settings().use_autoload(), nullptr);
	EXPECT_EQ(p.dsp.use_settings().use_autoload()->make_path(), "Quarnel/AutoloadLife/Autoload/");
	// Restoring takes away both the autoload record and the section name, so use_autoload() must
	// be checked for null again afterwards.
	p.dsp.restore_settings();
	EXPECT_EQ(p.dsp.use_settings().use_autoload(), nullptr);
	EXPECT_EQ(p.dsp.use_settings().get_section_name(), "");
}

TEST(SettingAutoload, FlagValues)
{
	struct Case {
		const char* flag;
		bool enabled;
	};
	// The results fit a test on the first character: "01" is off because it starts with '0',
	// though its number is 1, and "yes" is on. An empty or missing key counts as off.
	const Case cases[] = {{"0", false}, {"", false}, {nullptr, false}, {"1", true}, {"yes", true}, {"01", false}};
	int k = 0;
	for (const Case& c : cases) {
		// A name for each case keeps the missing-key case from finding a flag that an earlier case
		// stored.
		const std::string name = fresh("AutoFlag") + "_" + std::to_string(k++);
		if (c.flag != nullptr) {
			sys::PersistentKeyList keys("Quarnel/" + name + "/Autoload/", false);
			ASSERT_EQ(keys.set_key("LatestConfigAutoload", c.flag), 0);
		}
		Plugin p(name.c_str());
		EXPECT_EQ(p.dsp.use_settings().use_autoload()->is_latest_config_file_autoloading_enabled(), c.enabled)
			<< (c.flag ? c.flag : "(missing)");
	}
}

TEST(SettingAutoload, LoadsTheLatestFileWhenEnabled)
{
	const std::string name = fresh("AutoLoad");
	Plugin writer(name.c_str());
	writer.client._value = "from-file";
	const std::string path = settings_dir() + "/auto.cfg.txt";
	ASSERT_EQ(writer.dsp.use_settings().save_settings(path), 0);

	// Same name as the writer, hence the same section name; with another, the load would be
	// refused.
	Plugin p(name.c_str());
	rizi::SettingAutoload& al = *p.dsp.use_settings().use_autoload();
	ASSERT_EQ(al.enable_latest_config_file_autoloading(true), 0);
	EXPECT_EQ(al.execute_autoloading(), 0);  // on, but no file recorded: nothing loaded
	EXPECT_EQ(p.client._nbr_loads, 0);
	EXPECT_FALSE(al.is_latest_config_file_existing());

	ASSERT_EQ(al.set_latest_config_file(path), 0);
	EXPECT_EQ(al.get_latest_config_file(), path);
	EXPECT_EQ(al.execute_autoloading(), 0);
	EXPECT_EQ(p.client._value, "from-file");

	// A recorded file that is gone: still "existing" as a record, the load fails.
	ASSERT_EQ(al.set_latest_config_file(path + ".gone"), 0);
	EXPECT_TRUE(al.is_latest_config_file_existing());
	EXPECT_NE(al.execute_autoloading(), 0);

	ASSERT_EQ(al.enable_latest_config_file_autoloading(false), 0);
	// The recorded file is still the one that just failed to load, so 0 here shows that the flag
	// is checked before the file is tried.
	EXPECT_EQ(al.execute_autoloading(), 0);
	EXPECT_EQ(al.autoload_multi(), 0);
}

// What a start with Autoload on logs, the recorded file being path: its code, then each line
// logged after the key store's reads of the two keys ("<level> <text>"). Those reads, made once
// more beforehand, must begin the lines, else the whole log is given.
std::string autoload_report(const char* plugin, const std::string& path)
{
	Plugin p(plugin);
	rizi::SettingAutoload& al = *p.dsp.use_settings().use_autoload();
	if (al.enable_latest_config_file_autoloading(true) != 0 || al.set_latest_config_file(path) != 0) {
		return "the keys cannot be set\n";
	}
	std::vector<sys_test::LogCapture::Line> reads;
	{
		// This capture ends with the inner block, before the next begins. The two calls below must
		// match the key reads of execute_autoloading() in number and order, or the prefix
		// comparison fails.
		sys_test::LogCapture log;
		std::string recorded;
		al.is_latest_config_file_autoloading_enabled();
		al.check_and_retrieve_latest_config_file(recorded);
		reads = log.get();
	}
	sys_test::LogCapture log;
	std::string report = std::to_string(al.execute_autoloading()) + "\n";
	const std::vector<sys_test::LogCapture::Line> lines = log.get();
	size_t k = 0;
	while (k < reads.size() && k < lines.size() && lines[k].level == reads[k].level && lines[k].msg == reads[k].msg) {
		++k;
	}
	// Starting again from 0 puts the whole log in the report, so a failed comparison shows what
	// was logged instead.
	if (k < reads.size()) {
		report += "not the key store's reads first:\n";
		k = 0;
	}
	for (; k < lines.size(); ++k) {
		report += std::to_string(lines[k].level) + " " + lines[k].msg + "\n";
	}
	return report;
}

// Autoload adds no line of its own, whatever the recorded file: a file that cannot be read is
// named once, by the settings manager's ERROR line; a file read but refused (another plug-in's,
// a damaged one) gives its code alone, as a good one gives nothing.
TEST(SettingAutoload, AddsNoLineOfItsOwnToTheSettingsManagers)
{
	const std::string name = fresh("AutoLines");
	const std::string dir = settings_dir();
	Plugin writer(name.c_str());
	const std::string good = dir + "/lines-good.cfg.txt";
	ASSERT_EQ(writer.dsp.use_settings().save_settings(good), 0);
	Plugin other("Other Plugin");
	const std::string others = dir + "/lines-other.cfg.txt";
	ASSERT_EQ(other.dsp.use_settings().save_settings(others), 0);
	const std::string damaged = dir + "/lines-damaged.cfg.txt";
	std::ofstream(damaged) << "{ this is no key tree\n";
	const std::string missing = dir + "/lines-missing.cfg.txt";
	// The folder outlives a run, so a leftover is cleared; remove() simply returns false when
	// there is none.
	fs::remove(missing);
	// Regular, opened, then the read fails (nothing is mapped at address 0).
	const std::string read_error = "/proc/self/mem";

	// Must build the line just as autoload_report() does: level, space, message, newline.
	const auto error = [](const std::string& text) { return "2 SettingMgrInterface::load_file " + text + "\n"; };
	const struct {
		const char* what;
		std::string path;
		std::string report;
	} cases[] = {
		{"a missing file", missing, "-1020\n" + error("cannot open settings file \"" + missing + "\": No such file or directory")},
		{"a folder", dir, "-1020\n" + error("settings file \"" + dir + "\" is not a regular file")},
		{"an error while reading", read_error, "-1019\n" + error("error while reading settings file \"" + read_error + "\": Input/output error")},
		{"another plug-in's file", others, "-3071\n"},
		{"a damaged file", damaged, "-2044\n"},
		{"a good file", good, "0\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.report, autoload_report(name.c_str(), c.path));
	}

	// A file the user may not read, tried by a user that root is not (with a home of its own,
	// where its keys are kept).
	char home[] = "/tmp/rizi-autoload-XXXXXX";
	ASSERT_NE(nullptr, ::mkdtemp(home));
	// Deletes the folder on every way out of the test, including the early returns of ASSERT_ and
	// GTEST_SKIP. The error_code overload reports a failure in ec instead of throwing from a
	// destructor.
	struct Removed {
		std::string path;
		~Removed()
		{
			std::error_code ec;
			fs::remove_all(path, ec);
		}
	} removed{home};
	// mkdtemp() creates the folder with mode 0700, which would keep another user from reaching
	// anything inside it.
	ASSERT_EQ(0, ::chmod(home, 0755));
	const std::string unreadable = std::string(home) + "/lines-unreadable.cfg.txt";
	fs::copy_file(good, unreadable);
	ASSERT_EQ(0, ::chmod(unreadable.c_str(), 0));
	const std::string user_home = std::string(home) + "/user";
	ASSERT_EQ(0, ::mkdir(user_home.c_str(), 0700));
	// Mode 0700 admits only the owner, so root hands the folder over; a process without root's
	// rights keeps it as its own.
	if (::geteuid() == 0) {
		ASSERT_EQ(0, ::chown(user_home.c_str(), 65534, 65534));
	}
	// The home is switched inside the callback, before autoload_report() builds its Plugin, so
	// that the keys go where this user may write.
	const std::string report = sys_test::run_as_nobody([&] {
		::setenv("VORTIGAN_HOME", user_home.c_str(), 1);
		return autoload_report(name.c_str(), unreadable);
	});
	if (report == "skip") {
		GTEST_SKIP() << "cannot run as another user here: the unreadable file is not tried";
	}
	EXPECT_EQ("-1020\n" + error("cannot open settings file \"" + unreadable + "\": Permission denied"), report);
}

TEST(SettingDspMixin, RegistersTheMidiManagerFirst)
{
	rizi::MidiMgr midi;
	// Plugin is no use here: its constructor attaches and starts at once, leaving no moment to set
	// the MIDI manager first.
	FakeDsp dsp(Plugin::make_cfg("MidiFirst"));
	rizihost::TestHost host;
	host.set_midi_mgr(&midi);
	host.attach(dsp, nullptr, nullptr);
	ASSERT_EQ(host.start(44100), 0);
	EXPECT_EQ(dsp.use_settings().get_client_pos(midi), 0);
	// Registering it again is refused with the settings manager's code.
	EXPECT_EQ(dsp.use_settings().register_client(midi), -1023);
}

}  // namespace
