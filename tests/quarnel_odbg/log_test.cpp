/*
 * Tests two process-wide logs that work together. The file log stamps each line with an ordinal, a
 * thread id and a decimal number, and can hold lines in a ring until a flush. The debug log builds
 * records and hands them to the back end its current mode selects; in file mode that is the file
 * log, so many tests write records, read the file back and split it at the tabs. Because both logs
 * are shared state, the fixture resets the mode and opens a new file around each of its tests.
 * Tests of exit, abort, first use and file ownership fork child processes instead.
 */
#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/odbg/LogMgr.h"
#include "lib/quarnel/odbg/ProfilerClient.h"
#include "lib/quarnel/sys/ThreadMgr.h"
#include "lib/quarnel/txt/out/PrintNa.h"
#include "lib/quarnel/util/LogMgr.h"
#include "platform/logging/Logging.h"

#include "TempDir.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using quarnel::odbg::LogLevel_ERROR;
using quarnel::odbg::LogLevel_INFO;
// Both classes are called LogMgr, in different namespaces; the aliases keep the record builder and
// the file writer apart.
typedef quarnel::odbg::LogMgr DebugLog;
typedef quarnel::util::LogMgr FileLog;
typedef std::vector<std::string> Fields;

namespace {

// A file that cannot be opened gives an empty list, so a missing log fails the line count and not
// the reading.
std::vector<std::string> read_lines(const std::string& path)
{
	std::ifstream in(path);
	std::vector<std::string> lines;
	std::string l;
	while (std::getline(in, l)) {
		lines.push_back(l);
	}
	return lines;
}

// Empty fields are kept: a line with n tabs gives n + 1 fields. The text "m" followed by a tab
// becomes {"m", ""}, which is why many expected lists end with an empty string.
Fields split_tabs(const std::string& line)
{
	Fields f;
	size_t start = 0;
	for (;;) {
		const size_t tab = line.find('\t', start);
		if (tab == std::string::npos) {
			f.push_back(line.substr(start));
			return f;
		}
		f.push_back(line.substr(start, tab - start));
		start = tab + 1;
	}
}

std::string this_thread_hex()
{
	char buf[32];
	// Upper-case hexadecimal without a prefix, the form the second stamp of a line is compared
	// with.
	std::snprintf(buf, sizeof(buf), "%lX",
	              static_cast<unsigned long>(quarnel::sys::ThreadMgr::get_current_thread_id()));
	return buf;
}

// Checks the three stamp fields of a file line and returns the rest.
Fields check_stamp(const std::string& line)
{
	Fields f = split_tabs(line);
	EXPECT_GE(f.size(), 4u) << line;
	// EXPECT_GE does not stop the function, so a short line returns here before the stamps are
	// indexed.
	if (f.size() < 4) {
		return Fields();
	}
	EXPECT_TRUE(std::regex_match(f[0], std::regex("[0-9]+"))) << line;
	// The id is that of the thread doing the check, so this helper suits lines written by the same
	// thread. Tests that read lines of child processes or worker threads use split_tabs() or
	// ord_of() instead.
	EXPECT_EQ(this_thread_hex(), f[1]) << line;
	EXPECT_TRUE(std::regex_match(f[2], std::regex("[0-9]+\\.[0-9]{3}"))) << line;
	return Fields(f.begin() + 3, f.end());
}

// std::stol throws on a field that does not start with a number, which makes the calling test
// fail.
long ord_of(const std::string& line)
{
	return std::stol(split_tabs(line)[0]);
}

// Every test writes its own log file in a fresh temporary folder and leaves the debug log
// in its file mode.
class LogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		DebugLog::create_as_util();
		_path = _tmp.file("Quarnel Test RTAS.log.txt");
		// A fatal failure here makes the test framework skip the test body, while TearDown() still
		// runs.
		ASSERT_EQ(0, FileLog::use_instance().open_file(_path.c_str()));
	}
	void TearDown() override
	{
		// A test may have left another back end selected. The file is closed here, before the
		// fixture's destructor deletes the folder that holds it.
		DebugLog::create_as_util();
		FileLog::use_instance().close_file();
	}

	std::vector<std::string> lines() { return read_lines(_path); }

	TempDir _tmp;
	std::string _path;
};

}  // namespace

TEST_F(LogTest, FileStartsWithLogStarted)
{
	const auto l = lines();
	ASSERT_EQ(1u, l.size());
	EXPECT_EQ((Fields{"Log started", ""}), check_stamp(l[0]));
	EXPECT_EQ(_path, FileLog::use_instance().get_filename());

	FileLog::use_instance().write("next", "", -1);
	// Read back without a flush: write() must have reached the file by the time it returns.
	const auto l2 = lines();
	ASSERT_EQ(2u, l2.size());
	EXPECT_EQ(ord_of(l2[0]) + 1, ord_of(l2[1]));
}

TEST_F(LogTest, ClosedLogConsumesOrdinalsAndWritesNothing)
{
	FileLog& log = FileLog::use_instance();
	ASSERT_EQ(0, log.close_file());
	EXPECT_EQ("", log.get_filename());
	const auto first = lines();
	// Closing adds a line of its own, so the file holds "Log started" and "Log ended".
	ASSERT_EQ(2u, first.size());
	EXPECT_EQ((Fields{"Log ended", ""}), check_stamp(first[1]));

	log.write("lost record", "", -1);
	const std::string second = _tmp.file("second.txt");
	ASSERT_EQ(0, log.open_file(second.c_str()));
	const auto l = read_lines(second);
	ASSERT_EQ(1u, l.size());
	// If "Log ended" had ordinal 7, the lost record took 8 and the new file's "Log started" has 9.
	// A gap between two files thus shows that records were dropped.
	EXPECT_EQ(ord_of(first[1]) + 2, ord_of(l[0]));  // "lost record" took one
	EXPECT_EQ(std::string::npos, l[0].find("lost"));
	EXPECT_EQ(first, lines());  // the closed file is left alone
}

struct LevelCase {
	int32_t level;
	const char* text;
};

TEST_F(LogTest, RecordFieldsParseBack)
{
	// Levels 1 to 6 have a name; the values tried on both sides of that range must give "OOPS" and
	// still be written.
	const LevelCase cases[] = {
		{1, "PANIC"},
		{2, "ERROR"},
		{3, "WARNING"},
		{4, "INFO"},
		{5, "DEBUG"},
		{6, "ASSERT"},
		{0, "OOPS"},
		{7, "OOPS"},
		{-3, "OOPS"},
	};
	for (const auto& c : cases) {
		DebugLog::use_instance().write(c.level, "M", "S", "F", 284);
	}
	const auto l = lines();
	ASSERT_EQ(1u + sizeof(cases) / sizeof(cases[0]), l.size());
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
		EXPECT_EQ((Fields{"main", cases[i].text, "M", "S", "F", "284", ""}), check_stamp(l[i + 1]));
		EXPECT_EQ(ord_of(l[i]) + 1, ord_of(l[i + 1]));
	}
}

TEST_F(LogTest, LogMacroGivesLocationFunctionAndLine)
{
	// The macro must stay on the very next line: anything inserted between the two makes the
	// expected line number wrong.
	const int line = __LINE__ + 1;
	QLOG_WARNING("x %2% and %1%, %3%", "a", 3, 1.5);
	QLOG_ERROR("100%");  // a malformed format leaves the message empty
	const auto l = lines();
	ASSERT_EQ(3u, l.size());
	const Fields f = check_stamp(l[1]);
	ASSERT_EQ(7u, f.size());
	EXPECT_EQ("main", f[0]);
	EXPECT_EQ("WARNING", f[1]);
	EXPECT_EQ("x 3 and a, 1.5", f[2]);
	// The location field joins the path and the compilation date. Both macros expand in this
	// source file too, so they can be compared exactly.
	EXPECT_EQ(std::string(__FILE__) + ", " + __DATE__, f[3]);
	// The compiler decides how the whole function signature is spelled, so just the test's name is
	// searched for.
	EXPECT_NE(std::string::npos, f[4].find("LogMacroGivesLocationFunctionAndLine"));
	EXPECT_EQ(std::to_string(line), f[5]);
	const Fields g = check_stamp(l[2]);
	ASSERT_EQ(7u, g.size());
	EXPECT_EQ("ERROR", g[1]);
	EXPECT_EQ("", g[2]);
}

// The platform stand-ins write through a hook of their own, which this log plugs itself into: their
// records reach the file as the project's own would, with the same texts as the log's own format.
TEST_F(LogTest, PlatformStandInRecordsJoinTheLog)
{
	// As above, the logging call must follow directly, since its line number is checked.
	const int line = __LINE__ + 1;
	PLATFORM_LOG_INFO("Window '%s': no scripted input left, pressing Return", "Conflict");
	PLATFORM_LOG_DEBUG("PopUpMenuSelect: menu %d answered 0x%d", 130, -1);
	QLOG_DEBUG("PopUpMenuSelect: menu %1% answered 0x%2%", 130, -1);
	PLATFORM_LOG_WARNING("X11 error %d (request %d): %s", 3, 12, "BadWindow");
	QLOG_WARNING("X11 error %1% (request %2%): %3%", 3, 12, "BadWindow");
	const auto l = lines();
	ASSERT_EQ(6u, l.size());
	EXPECT_EQ((Fields{"main", "INFO", "Window 'Conflict': no scripted input left, pressing Return",
	                  std::string(__FILE__) + ", " + __DATE__, __PRETTY_FUNCTION__, std::to_string(line), ""}),
	          check_stamp(l[1]));
	for (size_t i : {2u, 4u}) {
		const Fields platform = check_stamp(l[i]);
		const Fields own = check_stamp(l[i + 1]);
		ASSERT_EQ(7u, platform.size());
		ASSERT_EQ(7u, own.size());
		EXPECT_EQ(own[1], platform[1]) << i;
		EXPECT_EQ(own[2], platform[2]) << i;
	}
	// The prefix is plain text and the number is printed in decimal by both format styles, so -1
	// gives "0x-1".
	EXPECT_EQ("PopUpMenuSelect: menu 130 answered 0x-1", check_stamp(l[2])[2]);
}

TEST_F(LogTest, LongTextsAreCut)
{
	const std::string huge(5000, 'm');
	DebugLog::use_instance().write(LogLevel_INFO, huge.c_str(), "S", "F", 1);
	QLOG_INFO("%1%", huge.c_str());
	FileLog::use_instance().write(huge.c_str(), huge.c_str(), 99);
	const auto l = lines();
	ASSERT_EQ(4u, l.size());
	for (int i = 1; i <= 2; ++i) {
		// From "main" to the line number: at most 1023 characters.
		const std::string text = l[i].substr(l[i].find("main"));
		// The record's text is limited to 1023 characters, and one more for the tab gives 1024.
		EXPECT_EQ(1023u + 1, text.size());  // and the tab the file adds
		EXPECT_EQ("main\tINFO\tmmm", text.substr(0, 13));
	}
	const Fields f = check_stamp(l[3]);
	ASSERT_EQ(2u, f.size());
	// Message and scope are cut separately at 1023 characters, and the line number is added after
	// the cut, so ", 99" survives.
	EXPECT_EQ(std::string(1023, 'm'), f[0]);
	EXPECT_EQ(std::string(1023, 'm') + ", 99", f[1]);
}

// A record's text is put together part by part, for speed: in the file it must be, to the
// byte, what the formatter makes of "%1%\t%2%\t%3%\t%4%\t%5%\t%6%", cut at 1024 characters
// wherever the cut falls (inside a part, on a tab, in the line number).
TEST_F(LogTest, RecordTextIsTheFormattersAtEveryCut)
{
	const std::string src = "src/lib/sys/sys_mac/ResourceManager.cpp, Dec 13 2026";
	const std::string func = "void sys::ResourceManager::get_resource(void*&, int32_t&)";
	struct Case {
		int32_t level;
		std::string msg;
		const char* src;
		const char* func;
		int32_t line;
	};
	// These cover null and empty texts, levels without a name and the extreme line numbers. The
	// message with percent signs and a tab must come out unchanged, not be read as a format.
	std::vector<Case> case_arr = {
		{4, "ResourceManager::get_resource type = apic2, name = knob...", src.c_str(), func.c_str(), 236},
		{2, "", nullptr, nullptr, -1},
		{0, "100% %1% \t tab", "", "", 0},
		{7, "m", "s", "f", INT32_MAX},
		{3, "m", "s", "f", INT32_MIN},
	};
	// "main\tINFO\t" + message + "\t" + src + "\t" + func + "\t" + line: messages whose
	// length puts the cut at each place of the tail.
	const size_t head = std::string("main\tINFO\t").size();
	// Adds up three tabs, the location, the function and the three digits of 236.
	const size_t tail = 1 + src.size() + 1 + func.size() + 1 + 3;
	// The head is 10 characters, so k = 0 gives a message of 1014 that reaches the limit of 1024
	// by itself. Each step frees one character for the tail; at k = tail the whole text is exactly
	// 1024 long, and at tail + 1 it is 1023.
	for (size_t k = 0; k <= tail + 1; ++k) {
		case_arr.push_back({4, std::string(1024 - head - k, 'm'), src.c_str(), func.c_str(), 236});
	}
	case_arr.push_back({4, std::string(3000, 'm'), src.c_str(), func.c_str(), 236});
	for (const Case& c : case_arr) {
		DebugLog::use_instance().write(c.level, c.msg.c_str(), c.src, c.func, c.line);
	}
	const auto l = lines();
	ASSERT_EQ(1 + case_arr.size(), l.size());
	for (size_t i = 0; i < case_arr.size(); ++i) {
		const Case& c = case_arr[i];
		const char* level_txt = quarnel::odbg::Debugger::get_level_text(quarnel::odbg::Debugger::Level(c.level));
		// One byte more than the limit given to the formatter, all zero, so the text is terminated
		// even when it is cut.
		char buf[1025] = {0};
		quarnel::txt::out::PrintNa pf(buf, 1024);
		pf.print("%1%\t%2%\t%3%\t%4%\t%5%\t%6%")
			.arg("main")
			.arg(level_txt != nullptr ? level_txt : "OOPS")
			.arg(c.msg.c_str())
			.arg(c.src != nullptr ? c.src : "")
			.arg(c.func != nullptr ? c.func : "")
			.arg(static_cast<long>(c.line));
		// The file line: three stamps, the text cut at 1023 by the file's line, and a tab.
		const std::string want = std::string(buf).substr(0, 1023) + "\t";
		const std::string& got = l[i + 1];
		// Called for its checks alone. The returned fields are no use here, as the message may
		// contain tabs and the cut may remove some.
		check_stamp(got);
		// Steps past three tabs to find where the record's text begins, then compares the rest
		// byte for byte.
		size_t pos = 0;
		for (int t = 0; t < 3 && pos != std::string::npos; ++t) {
			pos = got.find('\t', pos);
			pos = (pos == std::string::npos) ? pos : pos + 1;
		}
		ASSERT_NE(std::string::npos, pos) << got;
		EXPECT_EQ(want, got.substr(pos)) << "case " << i;
	}
}

TEST_F(LogTest, RingOfSixtyFourLines)
{
	FileLog& log = FileLog::use_instance();
	// needs_flush() is false before each of the 63 lines and true once they all wait, one short of
	// the ring's 64 places. Nothing has reached the file by then except "Log started".
	for (int i = 0; i < 63; ++i) {
		EXPECT_FALSE(log.needs_flush()) << i;
		log.write_cache(("cached " + std::to_string(i)).c_str(), "", -1);
	}
	EXPECT_TRUE(log.needs_flush());
	EXPECT_EQ(1u, lines().size());

	// The sixty-fourth line first writes out the 63 waiting ones.
	log.write_cache("cached 63", "", -1);
	auto l = lines();
	// "Log started" and the 63 waiting lines make 64; "cached 63" itself is still in the ring and
	// comes out with the flush below.
	ASSERT_EQ(64u, l.size());
	EXPECT_EQ((Fields{"cached 62", ""}), check_stamp(l[63]));
	EXPECT_FALSE(log.needs_flush());

	log.flush();
	l = lines();
	ASSERT_EQ(65u, l.size());
	EXPECT_EQ((Fields{"cached 63", ""}), check_stamp(l[64]));

	// Cached debug records go the same way.
	DebugLog::use_instance().write_cache(LogLevel_ERROR, "M", "S", "F", 2);
	EXPECT_EQ(65u, lines().size());
	log.flush();
	EXPECT_EQ((Fields{"main", "ERROR", "M", "S", "F", "2", ""}), check_stamp(lines().back()));
}

TEST_F(LogTest, FormattingAndCachingAllocateNothing)
{
	QLOG_INFO("warm-up %1%", 1);  // the stream's own buffer exists from here on
	// Built before the counted scope, so that its own construction cannot add to the count.
	const std::string name = "name";
	size_t count = 0;
	{
		testsupport::AllocScope scope;
		QLOG_INFO("value %1% of %2%, %3%", 42, name, 0.25);
		DebugLog::use_instance().write_cache(LogLevel_INFO, "cached", "S", "F", 3);
		// The count is taken before the scope ends, ahead of the flush and the file reading, which
		// are free to allocate.
		count = scope.count();
	}
	EXPECT_EQ(0u, count);
	FileLog::use_instance().flush();
	const auto l = lines();
	// "Log started", the warm-up, the formatted line and the cached one; index 2 is the line
	// formatted while allocations were counted.
	ASSERT_EQ(4u, l.size());
	EXPECT_EQ("value 42 of name, 0.25", check_stamp(l[2])[2]);
}

TEST(LogFile, DumpAbortWritesTheRecordFirst)
{
	TempDir tmp;
	const std::string path = tmp.file("abort.txt");
	// The call under test ends its process, so it runs in a child and the parent reads the signal
	// from the wait status.
	const pid_t pid = ::fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		quarnel::odbg::LogMgr::create_as_util();
		FileLog::use_instance().open_file(path.c_str());
		DebugLog::use_instance().write_dump_abort(quarnel::odbg::LogLevel_PANIC, "fatal", "S", "F", 9);
	}
	int status = 0;
	ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(SIGABRT, WTERMSIG(status));
	const auto l = read_lines(path);
	ASSERT_EQ(2u, l.size());  // no "Log ended": the process did not exit normally
	const Fields f = split_tabs(l[1]);
	// Three stamps, six record fields and the empty scope make ten. check_stamp() is not used
	// because it would compare the child's thread id with the parent's.
	ASSERT_EQ(10u, f.size());
	EXPECT_EQ((Fields{"main", "PANIC", "fatal", "S", "F", "9", ""}), Fields(f.begin() + 3, f.end()));
}

TEST_F(LogTest, ScopeAndLineOfAFileLine)
{
	FileLog& log = FileLog::use_instance();
	// A positive line number is appended to the scope after a comma. With 0 or -1 no number is
	// added, and a null scope gives an empty field.
	log.write("m", "scope", 12);
	log.write("m", "scope", 0);
	log.write("m", nullptr, -1);
	const auto l = lines();
	ASSERT_EQ(4u, l.size());
	EXPECT_EQ((Fields{"m", "scope, 12"}), check_stamp(l[1]));
	EXPECT_EQ((Fields{"m", "scope"}), check_stamp(l[2]));
	EXPECT_EQ((Fields{"m", ""}), check_stamp(l[3]));
}

TEST_F(LogTest, AuxStreamGetsBareMessages)
{
	const std::string aux_path = _tmp.file("aux.txt");
	FILE* aux = std::fopen(aux_path.c_str(), "w");
	ASSERT_NE(nullptr, aux);
	FileLog::use_instance().use_aux_stream(aux);
	FileLog::use_instance().write("to both", "s", 3);
	// The stream belongs to the caller, so the log has to let go of it before fclose(); a later
	// write would otherwise use a closed stream.
	FileLog::use_instance().stop_using_aux_stream();
	FileLog::use_instance().write("file only", "", -1);
	std::fclose(aux);
	// The second stream gets neither stamps nor the scope "s, 3", just the message and the tab.
	EXPECT_EQ((std::vector<std::string>{"to both\t"}), read_lines(aux_path));
	EXPECT_EQ(3u, lines().size());
}

TEST_F(LogTest, UnwritablePathLeavesNoFileOpen)
{
	FileLog& log = FileLog::use_instance();
	const std::string bad = _tmp.file("no/such/folder/log.txt");
	EXPECT_EQ(-1, log.open_file(bad.c_str()));
	EXPECT_EQ(-1, log.open_file(_tmp.path().c_str()));  // a folder
	EXPECT_EQ(-1, log.open_file(nullptr));
	// After failed openings the name is empty and writing is still allowed: the record is dropped,
	// and it must not turn up in the next file.
	EXPECT_EQ("", log.get_filename());
	log.write("lost", "", -1);
	// The earlier file was closed properly first.
	EXPECT_EQ((Fields{"Log ended", ""}), check_stamp(lines().back()));

	const std::string good = _tmp.file("good.txt");
	ASSERT_EQ(0, log.open_file(good.c_str()));
	log.write("kept", "", -1);
	const auto l = read_lines(good);
	// "Log started" and "kept": a failed opening does not prevent a later one from working.
	ASSERT_EQ(2u, l.size());
	EXPECT_EQ((Fields{"kept", ""}), check_stamp(l[1]));
}

// A link at the log's path is never followed: the file it names is neither emptied nor
// written, whatever it is. A hard link is left to the other name and the log gets a file of
// its own.
TEST_F(LogTest, LinksAtThePathAreNeverFollowed)
{
	FileLog& log = FileLog::use_instance();
	const std::string victim = _tmp.file("victim.txt");
	const std::string missing = _tmp.file("missing.txt");
	const std::string fifo = _tmp.file("fifo");
	ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
	// A reader on the pipe, so that a writer that follows the link does not block.
	const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_GE(reader, 0);
	// Set by the pipe case below to its own reading end; -1 means that the current case has none.
	int at_reader = -1;
	const struct
	{
		const char* name;
		std::function<int(const std::string&)> make;
		int want_rc;
	} cases[] = {
		{"symbolic link to a file", [&](const std::string& at) { return ::symlink(victim.c_str(), at.c_str()); }, -1},
		{"dangling symbolic link", [&](const std::string& at) { return ::symlink(missing.c_str(), at.c_str()); }, -1},
		{"symbolic link to a pipe", [&](const std::string& at) { return ::symlink(fifo.c_str(), at.c_str()); }, -1},
		{"pipe", [&](const std::string& at) {
			 const int rc = ::mkfifo(at.c_str(), 0600);
			 // The reading end is opened before the log tries the path, so an opening for writing
			 // would find a reader and not block the test.
			 at_reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
			 return rc;
		 },
	     -1},
		{"hard link to a file", [&](const std::string& at) { return ::link(victim.c_str(), at.c_str()); }, 0},
	};
	int n = 0;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		{
			// The victim is refilled for each case, so emptying it in one case cannot hide behind
			// another. The block closes the stream, which puts the text on disk before the log
			// opens.
			std::ofstream v(victim, std::ios::trunc);
			v << "keep me\n";
		}
		const std::string at = _tmp.file("link" + std::to_string(n++) + ".log.txt");
		ASSERT_EQ(0, c.make(at));
		EXPECT_EQ(c.want_rc, log.open_file(at.c_str()));
		// Also done after a refused opening, to show that the record does not end up behind the
		// link.
		log.write("written", "", -1);
		log.close_file();
		EXPECT_EQ((std::vector<std::string>{"keep me"}), read_lines(victim));
		EXPECT_FALSE(std::filesystem::exists(missing));
		char buf[64];
		// read() gives 0 when no writer is connected and -1 when a writer has sent nothing; a
		// positive result would be log text.
		EXPECT_GE(0, ::read(reader, buf, sizeof(buf)));  // nothing reached the pipe
		if (at_reader >= 0) {
			EXPECT_GE(0, ::read(at_reader, buf, sizeof(buf)));
			::close(at_reader);
			// Reset so that the next case does not read from a closed descriptor.
			at_reader = -1;
		}
		if (c.want_rc == 0) {
			const auto l = read_lines(at);
			// "Log started", "written" and "Log ended": the new file at this name is a complete
			// log of its own.
			ASSERT_EQ(3u, l.size());
			EXPECT_EQ((Fields{"written", ""}), check_stamp(l[1]));
		}
	}
	::close(reader);
}

// The log belongs to the process that opened it first: a second process (a host scanning the
// plug-in while another plays it) neither empties it nor writes into it, and gets no file.
// Once the first has closed it, the next opening starts it afresh.
TEST(LogFile, ASecondProcessLeavesTheFirstOnesLogAlone)
{
	TempDir tmp;
	const std::string path = tmp.file("shared.log.txt");
	// Closed before the forks, so that neither child starts with a log file inherited from an
	// earlier test.
	FileLog::use_instance().close_file();
	// One pipe tells the parent that the first child has the file open, the other tells that child
	// to go on. The second child therefore runs entirely while the first holds the log.
	int to_first[2];
	int from_first[2];
	ASSERT_EQ(0, ::pipe(to_first));
	ASSERT_EQ(0, ::pipe(from_first));
	const pid_t first = ::fork();
	ASSERT_GE(first, 0);
	if (first == 0) {
		const int rc = FileLog::use_instance().open_file(path.c_str());
		FileLog::use_instance().write("first 1", "", -1);
		char c = 'r';
		(void)!::write(from_first[1], &c, 1);
		(void)!::read(to_first[0], &c, 1);
		// Written after the second process has come and gone, so lost or misplaced text would show
		// in the final comparison.
		FileLog::use_instance().write("first 2", "", -1);
		// std::exit() runs the exit handlers and static destructors, through which the log gets
		// its "Log ended" line. Status 3 reports a failed opening to the parent.
		std::exit(rc == 0 ? 0 : 3);
	}
	char c = 0;
	ASSERT_EQ(1, ::read(from_first[0], &c, 1));
	const pid_t second = ::fork();
	ASSERT_GE(second, 0);
	if (second == 0) {
		const int rc = FileLog::use_instance().open_file(path.c_str());
		// Saved at once, since the write below may change errno.
		const int err = errno;
		FileLog::use_instance().write("second", "", -1);
		// EWOULDBLOCK is the expected reason: the file is in use, which must be told apart from a
		// path that cannot be opened.
		std::exit(rc == -1 && err == EWOULDBLOCK ? 0 : 3);
	}
	int status = 0;
	ASSERT_EQ(second, ::waitpid(second, &status, 0));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process opened the log, or not as in use";
	// Releases the first child, but only once the second has been waited for.
	ASSERT_EQ(1, ::write(to_first[1], &c, 1));
	ASSERT_EQ(first, ::waitpid(first, &status, 0));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	for (int fd : {to_first[0], to_first[1], from_first[0], from_first[1]}) {
		::close(fd);
	}
	std::vector<std::string> msgs;
	for (const std::string& l : read_lines(path)) {
		const Fields f = split_tabs(l);
		// A line without its stamps is passed on whole, so the failed comparison shows its text.
		msgs.push_back(f.size() > 3 ? f[3] : "broken line: " + l);
	}
	EXPECT_EQ((std::vector<std::string>{"Log started", "first 1", "first 2", "Log ended"}), msgs);

	// The earlier content is gone after this opening: one line remains where there were four.
	ASSERT_EQ(0, FileLog::use_instance().open_file(path.c_str()));
	EXPECT_EQ(1u, read_lines(path).size());
	FileLog::use_instance().close_file();
}

TEST_F(LogTest, ThreadsLoseNoLine)
{
	const int nbr_threads = 4;
	const int nbr_lines = 400;
	std::vector<std::thread> threads;
	for (int t = 0; t < nbr_threads; ++t) {
		threads.emplace_back([t]() {
			for (int i = 0; i < nbr_lines; ++i) {
				// Even lines are written directly and odd ones go through the ring, so both paths
				// run against each other in all four threads.
				if ((i & 1) == 0) {
					QLOG_INFO("thread %1% line %2%", t, i);
				} else {
					FileLog::use_instance().write_cache(
						("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str(), "", -1);
				}
			}
		});
	}
	for (auto& th : threads) {
		th.join();
	}
	// The last cached lines may still be in the ring once the threads have ended.
	FileLog::use_instance().flush();
	const auto l = lines();
	// 4 threads of 400 lines and "Log started" make 1601.
	ASSERT_EQ(1u + nbr_threads * nbr_lines, l.size());
	// Sets drop duplicates, so an ordinal given twice or a line written twice in place of another
	// leaves a set smaller than the line count.
	std::set<long> ords;
	std::set<std::string> seen;
	for (size_t i = 1; i < l.size(); ++i) {
		ords.insert(ord_of(l[i]));
		const size_t pos = l[i].find("thread ");
		ASSERT_NE(std::string::npos, pos) << l[i];
		seen.insert(l[i].substr(pos, l[i].find('\t', pos) - pos));
	}
	EXPECT_EQ(l.size() - 1, ords.size());
	EXPECT_EQ(static_cast<size_t>(nbr_threads * nbr_lines), seen.size());
}

TEST(LogFile, EndsWithLogEndedAtExit)
{
	TempDir tmp;
	const std::string path = tmp.file("exit.txt");
	const pid_t pid = ::fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		quarnel::odbg::LogMgr::create_as_util();
		const int rc = FileLog::use_instance().open_file(path.c_str());
		QLOG_INFO("about to exit");
		// A normal exit, with no close_file() before it: the closing line has to come from the
		// log's own clean-up at exit.
		std::exit(rc == 0 ? 0 : 3);
	}
	int status = 0;
	ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_EQ(0, WEXITSTATUS(status));
	const auto l = read_lines(path);
	ASSERT_GE(l.size(), 3u);
	EXPECT_NE(std::string::npos, l[l.size() - 2].find("about to exit"));
	EXPECT_EQ("Log ended", split_tabs(l.back())[3]);
}

TEST(DebugLog, FirstUseFromManyThreadsMakesOneInstance)
{
	// In a fresh process, where nothing has made the instance yet.
	const pid_t pid = ::fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		std::atomic<bool> go{false};
		std::vector<DebugLog*> got(8, nullptr);
		std::vector<std::thread> threads;
		for (size_t i = 0; i < got.size(); ++i) {
			threads.emplace_back([&, i]() {
				// The threads spin until the flag is set, so that their first calls fall as close
				// together as possible.
				while (!go.load()) {
					continue;
				}
				got[i] = &DebugLog::use_instance();
			});
		}
		go.store(true);
		for (auto& t : threads) {
			t.join();
		}
		bool same = true;
		for (DebugLog* p : got) {
			// All threads must have got the same object, already in file mode although no selector
			// was called.
			same = same && (p == got[0]) && p->get_mode() == DebugLog::Mode_UTIL;
		}
		// Leaves without exit handlers or static destructors, so the status depends on this
		// comparison alone.
		std::_Exit(same ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST(DebugLog, EscapeSlash)
{
	const std::pair<std::string, std::string> cases[] = {
		{"a/b//c", "a//b////c"},
		{"", ""},
		{"/", "//"},
		{"abc", "abc"},
		{"//", "////"},
	};
	for (const auto& c : cases) {
		std::string s = c.first;
		DebugLog::escape_slash(s);
		EXPECT_EQ(c.second, s) << c.first;
	}
}

TEST_F(LogTest, SlashTextBackEnds)
{
	DebugLog::create_as_analog_util();
	EXPECT_EQ(DebugLog::Mode_ANALOG_UTIL, DebugLog::use_instance().get_mode());
	DebugLog::use_instance().write(LogLevel_INFO, "m/x", "s/y", "F/z", 12);
	// Fields are separated by "/;", so slashes inside the message and the location are doubled.
	// The function's text is passed as it is: "F/z" keeps its single slash.
	EXPECT_EQ((Fields{"main/;INFO/;m//x/;s//y/;F/z/;12", ""}), check_stamp(lines().back()));

	DebugLog::create_as_analog_printf();
	::testing::internal::CaptureStdout();
	// A level without a name is still printed here, as "OOPS", whereas the plain printf back end
	// below drops it.
	DebugLog::use_instance().write(9, "m", "s", "f", 1);
	EXPECT_EQ("main/;OOPS/;m/;s/;f/;1\n", ::testing::internal::GetCapturedStdout());
}

TEST_F(LogTest, PrintfBackEnd)
{
	DebugLog::create_as_printf();
	::testing::internal::CaptureStdout();
	DebugLog::use_instance().write(LogLevel_ERROR, "M", "S", "F", 284);
	DebugLog::use_instance().write(1, "p", "s", "f", 1);
	DebugLog::use_instance().write(0, "dropped", "s", "f", 1);
	DebugLog::use_instance().write(7, "dropped", "s", "f", 1);
	// This back end puts the level before the name and separates fields by spaces. Levels 0 and 7
	// leave no output, and the file still holds one line.
	EXPECT_EQ("ERROR main M S F 284\nPANIC main p s f 1\n", ::testing::internal::GetCapturedStdout());
	EXPECT_EQ(1u, lines().size());
}

TEST_F(LogTest, ProfilerBackEndCachesExpandedRecords)
{
	DebugLog::create_as_profiler();
	quarnel::odbg::ProfilerClient& prof = quarnel::odbg::ProfilerClient::use_instance(nullptr, 0, 0);
	// The profiler client is shared by the process, so the test measures how far the position
	// moves and not its absolute value.
	const int32_t before = prof.get_cache_pos();
	DebugLog::use_instance().write(LogLevel_ERROR, "x", "", "", 7);
	// Type 2 with the name "main" and an empty extra text.
	ASSERT_EQ(before + 39 + 4, prof.get_cache_pos());
	const unsigned char* rec = prof.get_cache() + before;
	// The record's size: 39 bytes and the 4 letters of "main", the same distance the cache
	// position moved.
	EXPECT_EQ(43, rec[3]);
	EXPECT_EQ(2, rec[4]);
	EXPECT_EQ(2, rec[5]);
	EXPECT_EQ(1u, lines().size());
}

namespace {

// The texts are copied into strings, so the test does not depend on how long the record's pointers
// stay valid. The -1 in cached differs from both flag values, so it shows that nothing was
// received.
struct Forwarded {
	std::string name, msg, src, func;
	int32_t level = 0, line = 0, cached = -1;
	int calls = 0;
};

Forwarded forwarded;

int forward_cb(int command, void* data)
{
	EXPECT_EQ(1, command);
	const auto& r = *static_cast<const DebugLog::ForwardedRecord*>(data);
	forwarded.name = r.name;
	forwarded.level = r.level;
	forwarded.msg = r.msg;
	forwarded.src = r.src;
	forwarded.func = r.func;
	forwarded.line = r.line;
	forwarded.cached = r.cached_flag;
	++forwarded.calls;
	// An unusual result, so that the test can tell the callback's own answer from the log's 0 and
	// -1.
	return 42;
}

}  // namespace

TEST_F(LogTest, ForwardingAndReceivingRecords)
{
	DebugLog::create_as_plugin("plug", forward_cb);
	DebugLog::use_instance().write(LogLevel_ERROR, "M", "S", "F", 5);
	DebugLog::use_instance().write_cache(LogLevel_INFO, "C", "S", "F", 6);
	// Both calls arrive at once, the cached one too: caching is left to the receiver, which is
	// told by the flag. The fields checked below are those of the second record.
	EXPECT_EQ(2, forwarded.calls);
	EXPECT_EQ("plug", forwarded.name);
	EXPECT_EQ(LogLevel_INFO, forwarded.level);
	EXPECT_EQ("C", forwarded.msg);
	EXPECT_EQ(6, forwarded.line);
	EXPECT_EQ(1, forwarded.cached);
	DebugLog::ForwardedRecord rec{"host", 3, "fw", "src", "fn", 8, 0};
	EXPECT_EQ(42, DebugLog::execute_command(1, &rec));  // mode 8 passes it on
	EXPECT_EQ("host", forwarded.name);

	// The receiving end in file mode writes the record under its sender's name.
	DebugLog::create_as_util();
	EXPECT_EQ(0, DebugLog::execute_command(1, &rec));
	EXPECT_EQ((Fields{"host", "WARNING", "fw", "src", "fn", "8", ""}), check_stamp(lines().back()));
	rec.cached_flag = 1;
	rec.msg = "cached";
	EXPECT_EQ(0, DebugLog::execute_command(1, &rec));
	// "Log started" and the direct record: the one flagged as cached waits in the ring until the
	// flush.
	EXPECT_EQ(2u, lines().size());
	FileLog::use_instance().flush();
	EXPECT_EQ("cached", check_stamp(lines().back())[2]);
	// An unknown command and a missing record are both refused with -1.
	EXPECT_EQ(-1, DebugLog::execute_command(2, &rec));
	EXPECT_EQ(-1, DebugLog::execute_command(1, nullptr));
}

TEST_F(LogTest, MessagePortBackEnd)
{
	// The process id keeps the names of test programs running at the same time apart.
	const std::string port = "vortigan.test.analog." + std::to_string(::getpid());
	// Without a receiver the records are dropped.
	::testing::internal::CaptureStdout();
	// The receiver is looked for when the mode is selected, so the message appears here and not at
	// the first record.
	DebugLog::create_as_analog_ipc("client", port.c_str());
	EXPECT_EQ("RemoveMessagePort " + port + " unavailable - logging deactivated\n",
	          ::testing::internal::GetCapturedStdout());
	DebugLog::use_instance().write(LogLevel_INFO, "m", "s", "f", 1);

	const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_un addr;
	std::memset(&addr, 0, sizeof(addr));
	addr.sun_family = AF_UNIX;
	// Starting at byte 1 leaves a zero in front, which on Linux puts the name in the abstract
	// socket namespace: no file is made. The address length below must end with the name, as
	// further zeros would count as part of it.
	std::memcpy(addr.sun_path + 1, port.data(), port.size());
	ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&addr),
	                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + port.size())));
	DebugLog::create_as_util();
	// Selecting the mode again makes the log look for the port anew, now that a receiver is bound
	// to it.
	DebugLog::create_as_analog_ipc("client", port.c_str());
	DebugLog::use_instance().write(LogLevel_ERROR, "a/b", "s", "f", 7);

	unsigned char buf[4096];
	// Does not wait, so a record that was not sent fails the size check and does not hang the
	// test.
	const ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
	::close(fd);
	const std::string text = "main/;ERROR/;a//b/;s/;f/;7";
	// Each text follows its length in four bytes, high byte first. The literal holds the 6,
	// "client" and three zero bytes, 13 in all; its size is given because of the zeros. The last
	// length byte, 26, and the text are appended, which makes a datagram of 40 bytes.
	std::string expected("\0\0\0\6client\0\0\0", 13);
	expected += static_cast<char>(text.size());
	expected += text;
	ASSERT_EQ(static_cast<ssize_t>(expected.size()), n);
	EXPECT_EQ(expected, std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)));
	EXPECT_EQ(1u, lines().size());
}

TEST_F(LogTest, SelectorsSwitchModes)
{
	DebugLog::create_as_win32_debugger();
	EXPECT_EQ(DebugLog::Mode_WIN32_DEBUGGER, DebugLog::use_instance().get_mode());
	DebugLog::use_instance().write(LogLevel_ERROR, "nowhere", "", "", 1);
	DebugLog::create_as_syslog("vortigan-test");
	EXPECT_EQ(DebugLog::Mode_SYSLOG, DebugLog::use_instance().get_mode());
	DebugLog::use_instance().write(42, "dropped", "", "", 1);
	DebugLog::create_as_util();
	EXPECT_EQ(DebugLog::Mode_UTIL, DebugLog::use_instance().get_mode());
	// The name given to the system log selector is gone once file mode is selected again.
	EXPECT_STREQ("main", DebugLog::use_instance().get_name());
	// None of the records written in the other modes may reach the file.
	EXPECT_EQ(1u, lines().size());
}
