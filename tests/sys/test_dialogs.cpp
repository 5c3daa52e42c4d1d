// File and folder dialogs answered by the scripted responder of the navigation stand-in.
#include "LogCapture.h"
#include "TempRoot.h"

#include "lib/sys/FileSelector.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "platform/navigation/Navigation.h"

#include <gtest/gtest.h>

#include <stdexcept>

using standin::nav::Answer;
using standin::nav::Request;
using sys::DirectorySelector;
using sys::FileSelector;
using sys_test::LogCapture;
using sys_test::TempRoot;

// Drives the file and folder selectors without a user: a test installs an answer, calls a select
// method, then compares the result code, the selector's path and the recorded request. The request
// history is emptied before each test, so index 0 is its own first dialog. A selector lowers the
// shared redraw flag while its dialog is open, and the flag has to be up again afterwards,
// whatever the answer.
class DialogTest : public ::testing::Test {
protected:
	void SetUp() override { standin::nav::clear_history(); }
	void TearDown() override { standin::nav::set_responder(nullptr); }

	// Answers every dialog with a, noting whether the redraw flag was down meanwhile.
	void answer(Answer a)
	{
		// The lambda keeps this, so it must not outlive the fixture; TearDown clears the responder
		// before the members go.
		standin::nav::set_responder([this, a](const Request&) {
			redraw_during = sys::VarMac::use_instance().get_redraw_flag();
			return a;
		});
	}

	TempRoot root;
	// Starts true so that a later check for false also proves the responder ran.
	bool redraw_during = true;
};

TEST_F(DialogTest, NewSelectorAndFilterLimits)
{
	FileSelector fs;
	ASSERT_EQ(1u, fs.get_filter_list().size());
	EXPECT_EQ("All files", fs.get_filter_list()[0]._description);
	EXPECT_EQ("*.*", fs.get_filter_list()[0]._pattern);
	EXPECT_EQ(0, fs.get_active_filter());
	EXPECT_EQ("", fs.get_title());
	EXPECT_EQ("", fs.get_filename());
	EXPECT_EQ(1, fs.select_file_for_saving());  // no responder: cancelled
	ASSERT_EQ(1u, standin::nav::history().size());
	// The suggested name is "untitled" plus what follows the '*' of the pattern: "*.*" gives
	// "untitled.*", "*.pbk" gives "untitled.pbk".
	EXPECT_EQ("untitled.*", standin::nav::history()[0].suggested_name);

	// Index 3 is set while one filter exists; a list of two then pulls it down to the last index,
	// 1, while index 0 survives a list of five.
	fs.set_active_filter(3);
	fs.set_filter_list({{"a (*.pbk)", "*.pbk"}, {"b (*.txt)", "*.txt"}});
	EXPECT_EQ(1, fs.get_active_filter());
	fs.set_active_filter(0);
	fs.set_filter_list(std::vector<FileSelector::Filter>(5, FileSelector::Filter{"x", "*.x"}));
	EXPECT_EQ(0, fs.get_active_filter());
}

TEST_F(DialogTest, OpenDialogShowsMatchingFilesAndEveryFolder)
{
	const std::string dir = root.mkdir("banks");
	root.write("banks/a.pbk", "a");
	root.write("banks/b.txt", "b");
	root.write("banks/c.wav", "c");
	// A folder whose name matches neither filter: it must be listed all the same, while c.wav is
	// left out. The patterns of both filters count, not just the active one's, so b.txt shows too.
	root.mkdir("banks/sub.wav");
	FileSelector fs;
	fs.set_filter_list({{"Banks (*.pbk)", "*.pbk"}, {"Text (*.txt)", "*.txt"}});
	fs.set_title("Load bank");
	fs.set_filename(dir + "/a.pbk");
	answer(Answer{Answer::CHOOSE, dir + "/b.txt"});
	LogCapture log;
	EXPECT_EQ(0, fs.select_file_for_opening());
	EXPECT_FALSE(redraw_during);
	EXPECT_TRUE(sys::VarMac::use_instance().get_redraw_flag());
	EXPECT_EQ(dir + "/b.txt", fs.get_filename());
	const Request req = standin::nav::history().at(0);
	EXPECT_EQ(dir, req.start_folder);
	EXPECT_EQ("Load bank", req.title);
	EXPECT_EQ((std::vector<std::string>{"a.pbk", "b.txt", "sub.wav"}), req.shown);
	EXPECT_EQ(0xE4u | 0x10000u, req.option_flags);
	EXPECT_EQ(make_fcc("OcFi"), req.preference_key);
	EXPECT_TRUE(log.has(4, "path_name_str = " + dir + "/a.pbk"));
	EXPECT_TRUE(log.has(4, "FileSelectorImpl::make_path_macho ret_val = " + dir + "/b.txt"));
}

TEST_F(DialogTest, SaveDialogNamesANewFile)
{
	const std::string dir = root.mkdir("Users/me/banks");
	FileSelector fs;
	fs.set_filter_list({{"Banks (*.pbk)", "*.pbk"}});
	fs.set_filename(dir + "/missing.pbk");  // the starting point cannot be resolved: the system chooses
	answer(Answer{Answer::CHOOSE, dir + "/name.pbk"});
	LogCapture log;
	EXPECT_EQ(0, fs.select_file_for_saving());
	EXPECT_EQ(dir + "/name.pbk", fs.get_filename());
	EXPECT_EQ("untitled.pbk", standin::nav::history().at(0).suggested_name);
	EXPECT_EQ(root.home() + "/Documents", standin::nav::history().at(0).start_folder);
	EXPECT_TRUE(log.has(4, "sys::sys_mac_fnc::pathname_to_fsref failed() for path_name_str = " + dir + "/missing.pbk"));
}

TEST_F(DialogTest, CancelAndUnusableAnswersKeepThePath)
{
	const std::string dir = root.mkdir("d");
	struct Case {
		Answer answer;
		int open;
		int save;
	};
	// The last row's parent folder does not exist, so even a save, which accepts the absent file
	// of the row above, fails with -1.
	const Case cases[] = {
		{Answer{Answer::CANCEL, ""}, 1, 1},
		{Answer{Answer::INVALID_REPLY, ""}, -1, -1},
		{Answer{Answer::CHOOSE, dir + "/absent.pbk"}, -1, 0},  // only a save may name a new file
		{Answer{Answer::CHOOSE, root.path() + "/nowhere/x.pbk"}, -1, -1},
	};
	for (const auto& c : cases) {
		answer(c.answer);
		// A new selector for each row, since a save that returns 0 replaces the path.
		FileSelector fs;
		fs.set_filename("/keep/me.pbk");
		EXPECT_EQ(c.open, fs.select_file_for_opening()) << c.answer.path;
		EXPECT_EQ("/keep/me.pbk", fs.get_filename());
		EXPECT_EQ(c.save, fs.select_file_for_saving()) << c.answer.path;
		if (c.save != 0) {
			EXPECT_EQ("/keep/me.pbk", fs.get_filename());
		}
		EXPECT_TRUE(sys::VarMac::use_instance().get_redraw_flag());
	}
	FileSelector empty_pattern;
	empty_pattern.set_filter_list({{"none", ""}});
	// A save with an empty pattern ends in an exception, not a code, and the redraw flag must be
	// up after that too.
	EXPECT_THROW(empty_pattern.select_file_for_saving(), std::out_of_range);
	EXPECT_TRUE(sys::VarMac::use_instance().get_redraw_flag());
}

TEST_F(DialogTest, FolderDialog)
{
	const std::string start = root.mkdir("scan");
	const std::string chosen = root.mkdir("scan/presets");
	DirectorySelector ds;
	EXPECT_EQ("", ds.get_dir_path());
	ds.set_title("Choose directory to scan");
	ds.set_dir_path(start);
	answer(Answer{Answer::CHOOSE, chosen + "/"});
	EXPECT_EQ(0, ds.select_directory());
	EXPECT_EQ(chosen, ds.get_dir_path());  // no final '/'
	EXPECT_FALSE(redraw_during);
	const Request req = standin::nav::history().at(0);
	EXPECT_EQ(start, req.start_folder);
	EXPECT_EQ("Choose directory to scan", req.title);
	EXPECT_EQ(std::vector<std::string>{"presets"}, req.shown);
	EXPECT_EQ(make_fcc("OcFl"), req.preference_key);
	EXPECT_EQ(0xE4u, req.option_flags);

	struct Case {
		Answer answer;
		int result;
	};
	// Unlike the file dialogs, which give -1, an invalid reply or a missing folder gives -1023
	// here. ds is reused, so each row must leave the path of the first, successful choice.
	const Case cases[] = {
		{Answer{Answer::CANCEL, ""}, 1},
		{Answer{Answer::INVALID_REPLY, ""}, -1023},
		{Answer{Answer::CHOOSE, root.path() + "/not-there"}, -1023},
	};
	for (const auto& c : cases) {
		answer(c.answer);
		EXPECT_EQ(c.result, ds.select_directory());
		EXPECT_EQ(chosen, ds.get_dir_path());
	}
}
