// The file dialogs of sys::FileSelector and sys::DirectorySelector answered by a dialog program
// (fake zenity and kdialog scripts on PATH): what each is asked, and which answers count.

#include "NavDialogsKit.h"

#include "lib/sys/FileSelector.h"
#include "platform/navigation/dialogs/SystemDialogs.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

// The display library's session check (platform/x11/X11Display.h), declared here: its header
// and the dialogs' types do not go into one translation unit.
namespace platform {
namespace x11 {
void set_session_end_check(std::function<bool()> check);
}  // namespace x11
}  // namespace platform

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-nav-dialogs"));

using nav_dialogs_test::FakeTools;
namespace fs = std::filesystem;
namespace dialogs = standin::nav::dialogs;

const char* const SETTING_FILTER = "Quarnel plug-in setting file (*.cfg.txt)";

// The system's dialogs answer while it lives (no display: the programs only).
class SystemResponder {
public:
	SystemResponder() { standin::nav::set_responder(dialogs::system_responder()); }
	~SystemResponder() { standin::nav::set_responder(nullptr); }
};

// A selector set up as the setup menu's: the settings filter, starting in folder.
void setting_selector(sys::FileSelector& sel, const std::string& folder, const std::string& title)
{
	sel.set_filter_list({sys::FileSelector::Filter{SETTING_FILTER, "*.cfg.txt"}});
	sel.set_filename(folder);
	sel.set_title(title);
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

enum class Ask { OPEN,
	             SAVE,
	             FOLDER };

// Runs the dialog; its result and the selector's path afterwards.
int ask(Ask what, const std::string& folder, std::string& path)
{
	if (what == Ask::FOLDER) {
		sys::DirectorySelector dir;
		dir.set_dir_path(folder);
		dir.set_title("Choose directory to scan");
		const int rc = dir.select_directory();
		path = dir.get_dir_path();
		return rc;
	}
	sys::FileSelector sel;
	setting_selector(sel, folder, what == Ask::OPEN ? "Load Setting File" : "Save Setting File");
	const int rc = what == Ask::OPEN ? sel.select_file_for_opening() : sel.select_file_for_saving();
	path = sel.get_filename();
	return rc;
}

// Each dialog as each program is asked for it, and the chosen path coming back.
TEST(SystemDialogs, EachProgramIsAskedWithTitleFilterNameAndStartFolder)
{
	for (const std::string tool : {"zenity", "kdialog"}) {
		for (const Ask what : {Ask::OPEN, Ask::SAVE, Ask::FOLDER}) {
			SCOPED_TRACE(tool + (what == Ask::OPEN ? " open" : what == Ask::SAVE ? " save"
			                                                                     : " folder"));
			FakeTools fake({tool});
			SystemResponder responder;
			const std::string dir = fake.files();
			const std::string filter_kd = std::string("*.cfg.txt|") + SETTING_FILTER;
			const std::string filter_z = std::string("--file-filter=") + SETTING_FILTER + " | *.cfg.txt";
			std::vector<std::string> expected;
			std::string chosen;
			if (what == Ask::OPEN) {
				chosen = dir + "/mine.cfg.txt";
				touch(chosen);
				expected = tool == "zenity" ? std::vector<std::string>{"--file-selection", "--title=Load Setting File",
				                                                       "--filename=" + dir + "/", filter_z}
				                            : std::vector<std::string>{"--title", "Load Setting File", "--getopenfilename",
				                                                       dir, filter_kd};
			} else if (what == Ask::SAVE) {
				chosen = dir + "/new.cfg.txt";
				expected = tool == "zenity"
				               ? std::vector<std::string>{"--file-selection", "--title=Save Setting File", "--save",
				                                          "--filename=" + dir + "/untitled.cfg.txt", filter_z}
				               : std::vector<std::string>{"--title", "Save Setting File", "--getsavefilename",
				                                          dir + "/untitled.cfg.txt", filter_kd};
			} else {
				chosen = dir + "/scan";
				fs::create_directories(chosen);
				expected = tool == "zenity" ? std::vector<std::string>{"--file-selection",
				                                                       "--title=Choose directory to scan",
				                                                       "--directory", "--filename=" + dir + "/"}
				                            : std::vector<std::string>{"--title", "Choose directory to scan",
				                                                       "--getexistingdirectory", dir};
			}
			fake.answer(chosen, 0);
			std::string path;
			EXPECT_EQ(0, ask(what, dir, path));
			EXPECT_EQ(chosen, path);
			EXPECT_EQ(expected, fake.args());
		}
	}
}

// zenity is taken before kdialog; the filters go in with the active one first, each pattern
// of a list apart.
TEST(SystemDialogs, ZenityComesFirstAndOffersTheActiveFilterFirst)
{
	FakeTools fake({"kdialog", "zenity"});
	SystemResponder responder;
	std::string program;
	EXPECT_EQ(dialogs::Tool::ZENITY, dialogs::pick_tool(&program));
	sys::FileSelector sel;
	sel.set_filter_list({sys::FileSelector::Filter{"Text files", "*.txt,*.TXT"},
	                     sys::FileSelector::Filter{"Quarnel plug-in preset bank (*.pbk)", "*.pbk"}});
	sel.set_active_filter(1);
	sel.set_filename(fake.files());
	sel.set_title("Save preset bank");
	fake.answer(fake.files() + "/b.pbk", 0);
	EXPECT_EQ(0, sel.select_file_for_saving());
	const std::vector<std::string> args = fake.args();
	ASSERT_EQ(6u, args.size());
	EXPECT_EQ("--filename=" + fake.files() + "/untitled.pbk", args[3]);
	EXPECT_EQ("--file-filter=Quarnel plug-in preset bank (*.pbk) | *.pbk", args[4]);
	EXPECT_EQ("--file-filter=Text files | *.txt *.TXT", args[5]);
}

// Cancel, failures and answers that are no single absolute path all leave the path as it was.
TEST(SystemDialogs, WhatIsNoAnswerCancelsAndKeepsThePath)
{
	const struct {
		const char* name;
		std::string answer;
		int exit_code;
	} case_arr[] = {
		{"cancelled", "/tmp/x.cfg.txt", 1},
		{"failed", "/tmp/x.cfg.txt", 5},
		{"empty", "", 0},
		{"relative", "x.cfg.txt", 0},
		{"two lines", "/tmp/a.cfg.txt\n/tmp/b.cfg.txt", 0},
		{"too long", "/" + std::string(dialogs::MAX_ANSWER + 10, 'a'), 0},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		FakeTools fake({"zenity"});
		SystemResponder responder;
		for (const Ask what : {Ask::OPEN, Ask::SAVE, Ask::FOLDER}) {
			fake.answer(c.answer, c.exit_code);
			std::string path;
			EXPECT_EQ(1, ask(what, fake.files(), path));
			EXPECT_EQ(fake.files(), path);
		}
	}
}

// Bytes that cannot be in a path's one line, and a newline only at the end.
TEST(SystemDialogs, AnAnswerIsOneAbsolutePathOnOneLine)
{
	EXPECT_EQ(standin::nav::Answer::CHOOSE, dialogs::answer_of(0, "/a b/c\n").choice);
	EXPECT_EQ("/a b/c", dialogs::answer_of(0, "/a b/c\n").path);
	EXPECT_EQ(standin::nav::Answer::CHOOSE, dialogs::answer_of(0, "/a").choice);
	for (const std::string& bad : {std::string("/a\0b", 4), std::string("/a\n\n"), std::string("/a\r\n"),
	                               std::string("\n/a"), std::string("~/a")}) {
		EXPECT_EQ(standin::nav::Answer::CANCEL, dialogs::answer_of(0, bad).choice) << bad;
	}
	EXPECT_EQ(standin::nav::Answer::CANCEL, dialogs::answer_of(1, "/a\n").choice);
}

// Neither program installed and no display open: every dialog is cancelled at once.
TEST(SystemDialogs, WithoutProgramOrDisplayEveryDialogIsCancelled)
{
	FakeTools fake({});
	SystemResponder responder;
	EXPECT_EQ(dialogs::Tool::NONE, dialogs::pick_tool());
	for (const Ask what : {Ask::OPEN, Ask::SAVE, Ask::FOLDER}) {
		std::string path;
		EXPECT_EQ(1, ask(what, fake.files(), path));
		EXPECT_EQ(fake.files(), path);
	}
}

// A program of that name that is not executable, or a folder, or in the working folder (an
// empty or relative PATH entry), is not run.
TEST(SystemDialogs, OnlyExecutableFilesInAbsolutePathFoldersAreRun)
{
	FakeTools fake({});
	const fs::path bin = fs::path(fake.files()) / "bin";
	const fs::path here = fs::path(fake.files()) / "here";
	fs::create_directories(bin / "zenity");
	fs::create_directories(here);
	std::ofstream(bin / "kdialog") << "#!/bin/sh\nexit 0\n";
	::chmod((bin / "kdialog").c_str(), 0644);
	std::ofstream(here / "zenity") << "#!/bin/sh\nexit 0\n";
	::chmod((here / "zenity").c_str(), 0755);
	const fs::path cwd = fs::current_path();
	fs::current_path(here);
	::setenv("PATH", (bin.string() + ":.::here").c_str(), 1);
	const dialogs::Tool tool = dialogs::pick_tool();
	fs::current_path(cwd);
	EXPECT_EQ(dialogs::Tool::NONE, tool);
}

// True while a process of that number lives (a zombie counts as ended).
bool dialog_process_alive(pid_t pid)
{
	std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
	const std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	const size_t paren = stat.rfind(')');
	return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// The session ends while a program waits for a person who never answers (a script that ignores
// SIGTERM, with a child that ignores it too): the dialog is cancelled within about a second and
// nothing the program started is left. Until the session ends the program is not disturbed.
TEST(SystemDialogs, WhenTheSessionEndsAProgramThatNeverAnswersIsEndedWithAllItStarted)
{
	FakeTools fake({});
	const fs::path bin = fs::path(fake.files()) / "bin";
	const fs::path pids = fs::path(fake.files()) / "pids";
	fs::create_directories(bin);
	{
		std::ofstream f(bin / "zenity");
		f << "#!/bin/sh\n"
		  << "PATH=/usr/bin:/bin\n"
		  << "trap '' TERM\n"
		  << "sleep 300 &\n"
		  << "echo \"$$ $!\" > '" << pids.string() << ".tmp'\n"
		  << "mv '" << pids.string() << ".tmp' '" << pids.string() << "'\n"
		  << "wait\n";
	}
	::chmod((bin / "zenity").c_str(), 0755);
	::setenv("PATH", bin.c_str(), 1);
	SystemResponder responder;
	// The session ends half a second after the program has started.
	std::chrono::steady_clock::time_point started;
	platform::x11::set_session_end_check([&]() {
		if (started == std::chrono::steady_clock::time_point() && fs::exists(pids))
			started = std::chrono::steady_clock::now();
		return started != std::chrono::steady_clock::time_point()
		       && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(500);
	});
	struct Reset {
		~Reset() { platform::x11::set_session_end_check(nullptr); }
	} reset;
	std::string path;
	EXPECT_EQ(1, ask(Ask::SAVE, fake.files(), path));
	const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	EXPECT_EQ(fake.files(), path);
	EXPECT_GE(waited, 0.5);
	EXPECT_LT(waited, 10.0);
	std::ifstream f(pids);
	std::vector<pid_t> started_pids{std::istream_iterator<pid_t>(f), std::istream_iterator<pid_t>()};
	ASSERT_EQ(2u, started_pids.size());
	for (const pid_t pid : started_pids) {
		for (int i = 0; i < 250 && dialog_process_alive(pid); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_FALSE(dialog_process_alive(pid)) << "process " << pid << " of the dialog program is left";
		if (dialog_process_alive(pid)) ::kill(pid, SIGKILL);
	}
	// An ended session asks no program at all.
	fake.forget_args();
	fs::remove(pids);
	EXPECT_EQ(1, ask(Ask::OPEN, fake.files(), path));
	EXPECT_FALSE(fs::exists(pids));
}

}  // namespace
