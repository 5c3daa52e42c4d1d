// A launched address reaches the desktop's opener (a fake one on PATH) as its one argument,
// the call returns while the opener still runs and leaves no child behind; without an opener
// that can start, the call says so.
#include "platform/internetconfig/InternetConfig.h"
#include "platform/logging/Logging.h"
#include "support/FakeOpener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test_support::FakeOpener;

std::vector<std::string>& warnings()
{
	static std::vector<std::string> w;
	return w;
}

void keep(int level, const char* msg, const char*, const char*, int)
{
	if (level == platform::logging::Level_WARNING) warnings().push_back(msg);
}

// The stand-in's warnings for the length of a test.
class Warnings {
public:
	Warnings()
	: _before(platform::logging::set_sink(&keep))
	{
		warnings().clear();
	}
	~Warnings() { platform::logging::set_sink(_before); }
	const std::vector<std::string>& lines() const { return warnings(); }

private:
	platform::logging::Sink _before;
};

// As the plug-in launches an address: the whole text, no hint.
OSStatus launch(const std::string& url)
{
	ICInstance inst = nullptr;
	EXPECT_EQ(noErr, ICStart(&inst, 0x3F3F3F3F));
	long start = 0;
	long end = long(url.size());
	Str255 hint = {0};
	const OSStatus err = ICLaunchURL(inst, hint, url.data(), end, &start, &end);
	ICStop(inst);
	return err;
}

// The parent process of a process, from /proc; -1 when it is gone.
pid_t parent_of(pid_t pid)
{
	std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
	std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	const size_t close = stat.rfind(')');
	if (close == std::string::npos) return -1;
	char state = 0;
	int ppid = -1;
	if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return -1;
	return ppid;
}

TEST(InternetConfig, TheOpenerGetsTheAddressAsItsOneArgument)
{
	const std::vector<std::string> urls = {
		"https://www.quarnel.com/jump.php?type=product&productid=142&version=291&action=update",
		"https://example.org/a b;$(rm -rf x) `id` 'q' \"d\" | & > <",
		"https://example.org/caf\xC3\xA9?q=1#top",
		"https://example.org/-not-an-option",
	};
	for (const std::string& url : urls) {
		SCOPED_TRACE(url);
		FakeOpener opener;
		standin::ic::clear_launched_urls();
		ASSERT_EQ(noErr, launch(url));
		const std::vector<FakeOpener::Run> runs = opener.wait_for_runs(1);
		ASSERT_EQ(1u, runs.size());
		EXPECT_EQ(std::vector<std::string>{url}, runs[0].args);
		EXPECT_EQ(std::vector<std::string>{url}, standin::ic::launched_urls());
	}
}

// The opener is a program of its own: the call has returned while it still runs, it leads a
// process group of its own, and it is no child of ours, nor is anything else left to reap.
TEST(InternetConfig, TheCallReturnsWhileTheOpenerRunsAndLeavesNoChild)
{
	FakeOpener opener(FakeOpener::HOLD_UNTIL_RELEASED);
	ASSERT_EQ(noErr, launch("https://example.org/held"));
	const std::vector<FakeOpener::Run> runs = opener.wait_for_runs(1);
	ASSERT_EQ(1u, runs.size());
	const pid_t pid = runs[0].pid;
	EXPECT_EQ(0, ::kill(pid, 0)) << "the opener is not running";
	EXPECT_EQ(pid, ::getpgid(pid));
	EXPECT_NE(::getpid(), parent_of(pid));
	int status = 0;
	errno = 0;
	EXPECT_EQ(-1, ::waitpid(-1, &status, WNOHANG)) << "a child of ours is left";
	EXPECT_EQ(ECHILD, errno);
	opener.release();
}

// No opener that can start, or no address to give it: a status that is not noErr, a warning,
// nothing recorded and nothing run. A relative PATH entry holding an opener is not looked in.
TEST(InternetConfig, WithoutAnOpenerTheAddressIsNotOpened)
{
	namespace fs = std::filesystem;
	FakeOpener opener;  // the fake's folder: on PATH only where a case puts it
	std::string tmpl = (fs::temp_directory_path() / "vortigan-ic-XXXXXX").string();
	ASSERT_NE(nullptr, ::mkdtemp(&tmpl[0]));
	const fs::path root = tmpl;
	fs::create_directories(root / "empty1");
	fs::create_directories(root / "empty2");
	fs::create_directories(root / "broken");
	// An opener whose interpreter is missing: found, but it cannot start.
	std::ofstream(root / "broken" / "xdg-open") << "#!/nonexistent/interpreter\n";
	::chmod((root / "broken" / "xdg-open").c_str(), 0755);
	// The working folder holds an opener in "bin", as the fake's own folder name.
	const fs::path cwd_before = fs::current_path();
	fs::create_directories(root / "bin");
	fs::copy_file(fs::path(opener.bin()) / "xdg-open", root / "bin" / "xdg-open");
	fs::current_path(root);
	const std::string empties = (root / "empty1").string() + ":" + (root / "empty2").string();
	const struct {
		const char* name;
		bool has_path;
		std::string path;
		std::string url;
		OSStatus status;
		const char* warning;
	} cases[] = {
		{"only folders without one, a relative one and empty entries", true, empties + "::bin:./bin:",
	     "https://example.org/", icPrefNotFoundErr, "Internet Config: no xdg-open on PATH; 'https://example.org/' is not opened"},
		{"no PATH at all", false, "", "https://example.org/", icPrefNotFoundErr, "no xdg-open on PATH"},
		{"an opener that cannot start", true, empties + ":" + (root / "broken").string(), "https://example.org/",
	     icInternalErr, "cannot be started"},
		{"an address read as an option", true, opener.bin(), "--help", paramErr,
	     "Internet Config: '--help' is no address to open"},
		{"an address with a NUL", true, opener.bin(), std::string("https://example.org/\0x", 21), paramErr,
	     "is no address to open"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.has_path)
			::setenv("PATH", c.path.c_str(), 1);
		else
			::unsetenv("PATH");
		Warnings log;
		standin::ic::clear_launched_urls();
		EXPECT_EQ(c.status, launch(c.url));
		EXPECT_TRUE(standin::ic::launched_urls().empty());
		ASSERT_EQ(1u, log.lines().size());
		EXPECT_NE(std::string::npos, log.lines()[0].find(c.warning)) << log.lines()[0];
	}
	fs::current_path(cwd_before);
	// Nothing ran (the relative entry's opener writes where the fake's own does).
	EXPECT_TRUE(opener.runs().empty());
	std::error_code ec;
	fs::remove_all(root, ec);
}

}  // namespace
