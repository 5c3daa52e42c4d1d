// What the setup menu's entries do: the About box text, the web pages, the settings file load
// and save flows with their dialogs, questions, error texts and codes, the autoload label and
// switch, and the preferences each entry stores in the per-user key store.
#include "rizi_setup/SetupTestKit.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/svnrev/SvnRev.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/sys/PersistentKeyList.h"
#include "platform/internetconfig/InternetConfig.h"
#include "support/FakeOpener.h"
#include "support/HostileTargets.h"
#include "sys/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

using setup_test::BoxUser;
using setup_test::DialogUser;
using setup_test::SetupRig;

namespace {

std::string read_file(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	std::ostringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

std::string key(const std::string& path, const std::string& name)
{
	std::string val;
	if (sys::PersistentKeyList(path, false).get_key(name, val) != 0) {
		return "<none>";
	}
	return val;
}

class EntriesTest : public ::testing::Test {
protected:
	rizi::SettingAutoload& autoload() { return *s.rig->dsp.use_settings().use_autoload(); }
	std::string file(const char* name) { return s.home.path() + "/" + name; }
	std::string autoload_row()
	{
		for (const std::string& line : s.open_menu()) {
			if (line.compare(0, 8, "Autoload") == 0) {
				return line;
			}
		}
		return std::string();
	}

	SetupRig s;
	BoxUser boxes;
	DialogUser dialogs;
};

TEST_F(EntriesTest, AboutText)
{
	int year = 0, month = 0, day = 0;
	basic::decode_compile_date(year, month, day, __DATE__);
	const std::string head = "Vortigan\nVersion  1.23." + std::to_string(quarnel::svnrev::SvnRev::use_instance().get_rev_nbr())
	                         + "\n\n(c) " + std::to_string(year) + " ";
	s.open_menu("About...");
	ASSERT_EQ(1u, boxes.boxes().size());
	EXPECT_EQ("About...", boxes.boxes()[0].title);
	// No custom text: the host's interface text (empty with the stand-in host) follows at once.
	EXPECT_EQ(head + "Quarnel\nwww.quarnel.com\n\n", boxes.boxes()[0].text);
	s.setup->set_copyright_text("Maker\nsite");
	s.setup->set_about_text("Thanks");
	s.open_menu("About...");
	ASSERT_EQ(2u, boxes.boxes().size());
	EXPECT_EQ(head + "Maker\nsite\n\nThanks\n\n", boxes.boxes()[1].text);
}

TEST_F(EntriesTest, WebPages)
{
	test_support::FakeOpener opener;  // no real browser
	standin::ic::clear_launched_urls();
	s.open_menu("Documentation...");
	s.open_menu("Product info...");
	const std::vector<std::string> expected = {
		"https://www.quarnel.example/vortigan?page=5&action=documentation",
		"https://www.quarnel.example/vortigan?page=2",
	};
	EXPECT_EQ(expected, standin::ic::launched_urls());
	EXPECT_EQ(2u, opener.wait_for_runs(2).size());
}

TEST_F(EntriesTest, SaveThenLoadRecordTheFileForAutoload)
{
	const std::string path = file("a.cfg.txt");
	dialogs.answer(DialogUser::CHOOSE, path);
	s.open_menu("Save...");
	EXPECT_TRUE(boxes.boxes().empty());
	EXPECT_NE(std::string::npos, read_file(path).find("version"));
	EXPECT_EQ(path, autoload().get_latest_config_file());
	EXPECT_EQ(path, key(autoload().make_path(), "LatestConfigFile"));
	EXPECT_EQ("Autoload [" + path + "]", autoload_row());

	const std::string other = file("b.cfg.txt");
	std::ofstream(other) << read_file(path);
	dialogs.answer(DialogUser::CHOOSE, other);
	s.open_menu("Load...");
	EXPECT_TRUE(boxes.boxes().empty());
	EXPECT_EQ(other, autoload().get_latest_config_file());
	const std::vector<std::string> titles = {"Save Setting File", "Load Setting File"};
	EXPECT_EQ(titles, dialogs.titles());

	// The autoload switch: the check follows the stored flag.
	EXPECT_FALSE(autoload().is_latest_config_file_autoloading_enabled());
	s.open_menu("Autoload [" + other + "]");
	EXPECT_TRUE(autoload().is_latest_config_file_autoloading_enabled());
	EXPECT_EQ("Autoload [" + other + "] [x]", autoload_row());
	EXPECT_EQ("1", key(autoload().make_path(), "LatestConfigAutoload").substr(0, 1));
	s.open_menu("Autoload [" + other + "]");
	EXPECT_FALSE(autoload().is_latest_config_file_autoloading_enabled());
}

TEST_F(EntriesTest, CancelledDialogsDoNothing)
{
	dialogs.answer(DialogUser::CANCEL);
	s.open_menu("Load...");
	s.open_menu("Save...");
	EXPECT_TRUE(boxes.boxes().empty());
	EXPECT_FALSE(autoload().is_latest_config_file_existing());
	EXPECT_EQ("Autoload [Undefined]", autoload_row());
}

TEST_F(EntriesTest, LoadFailuresShowTheirCode)
{
	// A file the settings manager cannot read, one of another plug-in, and a dialog that gives
	// no usable answer.
	const std::string garbage = file("garbage.cfg.txt");
	std::ofstream(garbage) << "this is { not a settings file";
	dialogs.answer(DialogUser::CHOOSE, garbage);
	s.open_menu("Load...");
	// A settings file of another plug-in: this one's with the section renamed.
	const std::string foreign = file("foreign.cfg.txt");
	ASSERT_EQ(0, s.rig->dsp.use_settings().save_settings(foreign));
	std::string text = read_file(foreign);
	const size_t pos = text.find("_config_section");
	ASSERT_NE(std::string::npos, pos);
	const size_t start = text.find_last_of(" \t\n", pos) + 1;
	text.replace(start, pos - start, "Other");
	std::ofstream(foreign, std::ios::trunc) << text;
	dialogs.answer(DialogUser::CHOOSE, foreign);
	s.open_menu("Load...");
	dialogs.answer(DialogUser::INVALID);
	s.open_menu("Load...");
	const auto b = boxes.boxes();
	ASSERT_EQ(3u, b.size());
	EXPECT_EQ("Error", b[0].title);
	EXPECT_EQ(0u, b[0].text.find("Can't load configuration file\n" + garbage + "\n\nCode -"));
	EXPECT_EQ("Can't load configuration file\n" + foreign + "\n\nCode -3071", b[1].text);
	EXPECT_EQ("Error", b[2].title);
	EXPECT_EQ(0u, b[2].text.find("Can't load configuration file\n"));
	EXPECT_EQ(b[2].text.size() - 9, b[2].text.rfind("\n\nCode -1"));
	// Nothing was recorded.
	EXPECT_FALSE(autoload().is_latest_config_file_existing());
}

TEST_F(EntriesTest, SaveOntoAnExistingFileAsksFirst)
{
	const std::string path = file("keep.cfg.txt");
	std::ofstream(path) << "old contents\n";
	dialogs.answer(DialogUser::CHOOSE, path);
	// Return presses the default button: Cancel.
	boxes.answer = -1;
	s.open_menu("Save...");
	ASSERT_EQ(1u, boxes.boxes().size());
	EXPECT_EQ("Conflict", boxes.boxes()[0].title);
	EXPECT_EQ(path + "\nalready exists. Overwrite ?", boxes.boxes()[0].text);
	EXPECT_EQ("old contents\n", read_file(path));
	EXPECT_FALSE(autoload().is_latest_config_file_existing());
	// Cancel clicked: the same.
	boxes.answer = 1;
	s.open_menu("Save...");
	EXPECT_EQ("old contents\n", read_file(path));
	// OK: overwritten and recorded.
	boxes.answer = 0;
	s.open_menu("Save...");
	EXPECT_EQ(3u, boxes.boxes().size());
	EXPECT_NE("old contents\n", read_file(path));
	EXPECT_EQ(path, autoload().get_latest_config_file());
}

TEST_F(EntriesTest, FailedSaveKeepsTheOldFile)
{
	const std::string path = file("broken.cfg.txt");
	std::ofstream(path) << "old contents\n";
	// The new contents are written beside the file first, into a new file; make writing it fail
	// (a file-size limit of 0, met as an error rather than a signal).
	dialogs.answer(DialogUser::CHOOSE, path);
	struct NoFileGrowth {
		NoFileGrowth()
		{
			::getrlimit(RLIMIT_FSIZE, &old_limit);
			struct rlimit limit = old_limit;
			limit.rlim_cur = 0;
			old_handler = ::signal(SIGXFSZ, SIG_IGN);
			set_flag = (::setrlimit(RLIMIT_FSIZE, &limit) == 0);
		}
		~NoFileGrowth()
		{
			::setrlimit(RLIMIT_FSIZE, &old_limit);
			::signal(SIGXFSZ, old_handler);
		}
		struct rlimit old_limit;
		void (*old_handler)(int);
		bool set_flag;
	};
	{
		NoFileGrowth no_growth;
		ASSERT_TRUE(no_growth.set_flag);
		s.open_menu("Save...");
	}
	const auto b = boxes.boxes();
	ASSERT_EQ(2u, b.size());
	EXPECT_EQ("Conflict", b[0].title);
	EXPECT_EQ("Error", b[1].title);
	EXPECT_EQ("Can't save configuration file\n" + path + "\n\nCode -1017", b[1].text);
	EXPECT_EQ("old contents\n", read_file(path));
	EXPECT_FALSE(autoload().is_latest_config_file_existing());
}

// Answers that are not a plain place for a settings file, through the menu's Load... and
// Save...: a device or a pipe (or a link to one) is neither read nor replaced, a read never waits
// on a pipe nor reads a file larger than any settings file, a link to a file is read and on saving
// replaced by a new file of the default mode (the file it led to stays as it was), and a path the
// file dialogs cannot carry, or in a folder that does not exist, writes nothing anywhere. Each
// refusal's box names the path as chosen.
TEST_F(EntriesTest, LoadAndSaveRefuseWhatIsNotAPlainFile)
{
	using T = testsupport::HostileTargets;
	const std::string scratch = s.home.path() + "/targets";
	T targets(scratch, ".cfg.txt");
	const std::string good = file("good.cfg.txt");
	ASSERT_EQ(0, s.rig->dsp.use_settings().save_settings(good));
	const std::string good_text = read_file(good);
	targets.fill(good_text);
	struct Expect {
		T::Kind kind;
		int load_code;  // 0: loaded
		int save_code;  // 0: saved
		const char* load_why;  // what the log says of a refusal
		const char* save_why;
	};
	// -1: the dialog's answer cannot be used; -1020: the file cannot be read; -1018: the name
	// cannot be written.
	const char* const not_regular = "is not a regular file";
	const char* const too_long = "the path of its folder is too long (2048 bytes or more)";
	const Expect expect_arr[] = {
		{T::Kind_DEVICE, -1020, -1018, not_regular, "exists and is not a regular file"},
		{T::Kind_FIFO, -1020, -1018, not_regular, "exists and is not a regular file"},
		{T::Kind_LINK_TO_FILE, 0, 0, "", ""},
		{T::Kind_LINK_TO_DEVICE, -1020, -1018, not_regular, "is a link to"},
		{T::Kind_LINK_TO_FIFO, -1020, -1018, not_regular, "is a link to"},
		{T::Kind_DANGLING_LINK, -1, 0, "it does not exist", ""},
		{T::Kind_TOO_LONG, -1, -1, too_long, too_long},
		{T::Kind_NOT_UTF8, 0, 0, "", ""},
		{T::Kind_MISSING_FOLDER, -1, -1, "\" does not exist", "\" does not exist"},
		{T::Kind_TOO_LARGE, -1020, 0, "is too large (more than 16384 KiB)", ""},
	};
	// The boxes are read from the log too: this capture starts before any of them.
	sys_test::LogCapture log;
	const mode_t mask = ::umask(022);
	for (const char* action : {"Load...", "Save..."}) {
		const bool save_flag = (action[0] == 'S');
		for (const T::Row& row : targets.rows) {
			const Expect* e = nullptr;
			for (const Expect& x : expect_arr) {
				e = (x.kind == row.kind) ? &x : e;
			}
			ASSERT_NE(nullptr, e) << row.label;
			const int code = save_flag ? e->save_code : e->load_code;
			const size_t before = boxes.boxes().size();
			const size_t log_before = log.get().size();
			dialogs.answer(DialogUser::CHOOSE, row.path);
			s.open_menu(action);
			const auto lines = log.get();
			const std::string why = save_flag ? e->save_why : e->load_why;
			bool why_flag = false;
			for (size_t i = log_before; i < lines.size(); ++i) {
				why_flag = why_flag || (lines[i].level <= quarnel::odbg::LogLevel_ERROR && lines[i].msg.find(why) != std::string::npos);
			}
			EXPECT_TRUE(why.empty() || why_flag) << action << " " << row.label << ": no log line with " << why;
			const auto b = boxes.boxes();
			std::vector<std::string> errors;
			for (size_t i = before; i < b.size(); ++i) {
				if (b[i].title == "Error") {
					errors.push_back(b[i].text);
				}
			}
			if (code == 0) {
				EXPECT_TRUE(errors.empty()) << action << " " << row.label << ": " << (errors.empty() ? "" : errors[0]);
				EXPECT_EQ(row.path, autoload().get_latest_config_file()) << action << " " << row.label;
			} else {
				const std::string head = save_flag ? "Can't save configuration file\n" : "Can't load configuration file\n";
				ASSERT_EQ(1u, errors.size()) << action << " " << row.label;
				// The boxes are read from their log line, which a very long path cuts short.
				const std::string text = head + row.path + "\n\nCode " + std::to_string(code);
				const size_t n = (errors[0].size() >= 400 && errors[0].size() < text.size()) ? errors[0].size() : text.size();
				EXPECT_EQ(text.substr(0, n), errors[0]) << action << " " << row.label;
				EXPECT_NE(row.path, autoload().get_latest_config_file()) << action << " " << row.label;
			}
		}
	}
	::umask(mask);
	targets.expect_kept_after_saves(good_text);
	EXPECT_FALSE(T::is_regular("/deep.cfg.txt"));
	EXPECT_FALSE(T::is_regular(scratch + "/nothing.cfg.txt"));
	EXPECT_FALSE(T::is_regular("/x.cfg.txt"));
}

// A recorded settings file that cannot be read is skipped at start without waiting (a pipe
// without a writer, a device that never ends, a file larger than any settings file): the
// instance starts with what it had.
TEST_F(EntriesTest, AutoloadSkipsWhatCannotBeRead)
{
	using T = testsupport::HostileTargets;
	T targets(s.home.path() + "/autoload", ".cfg.txt");
	std::vector<std::string> path_arr = {"/dev/zero"};
	for (const T::Row& row : targets.rows) {
		if (row.kind == T::Kind_FIFO || row.kind == T::Kind_DEVICE || row.kind == T::Kind_LINK_TO_FIFO
		    || row.kind == T::Kind_TOO_LARGE) {
			path_arr.push_back(row.path);
		}
	}
	ASSERT_EQ(0, autoload().enable_latest_config_file_autoloading(true));
	for (const std::string& path : path_arr) {
		ASSERT_EQ(0, autoload().set_latest_config_file(path));
		EXPECT_EQ(-1020, autoload().execute_autoloading()) << path;
	}
}

TEST(AutoloadLabel, LongPathsShowTheirEnd)
{
	const std::string p63 = "/" + std::string(62, 'a');
	const std::string p64 = "/" + std::string(52, 'b') + "/0123456789";
	ASSERT_EQ(63u, p63.size());
	ASSERT_EQ(64u, p64.size());
	EXPECT_EQ("Autoload [" + p63 + "]", rizi::SetupMLAutoloadSettings::make_label(true, p63));
	const std::string shown = rizi::SetupMLAutoloadSettings::make_label(true, p64);
	EXPECT_EQ("Autoload [..." + p64.substr(3) + "]", shown);
	EXPECT_EQ(64u + 11u, shown.size());
	EXPECT_EQ("Autoload [Undefined]", rizi::SetupMLAutoloadSettings::make_label(false, p64));
}

TEST_F(EntriesTest, MouseModeKey)
{
	// A missing key reads as the enhanced mode and is written back when the menu opens.
	EXPECT_EQ("Enhanced mouse mode [x]", s.open_menu().at(10));
	EXPECT_EQ("0", key("Quarnel", "MouseCompatibility"));
	s.open_menu("Enhanced mouse mode");
	EXPECT_EQ("1", key("Quarnel", "MouseCompatibility"));
	EXPECT_EQ(1, reviru::PersistentMouseSettings::get_instance().get_mouse_behaviour());
	const auto shown = s.open_menu("Enhanced mouse mode");
	EXPECT_EQ("Enhanced mouse mode", shown.at(10));
	EXPECT_EQ("0", key("Quarnel", "MouseCompatibility"));
	EXPECT_EQ("Enhanced mouse mode [x]", s.open_menu().at(10));
}

TEST_F(EntriesTest, AudioUnitModeKey)
{
	s.setup->show_au_automation_compatibility(true);
	const std::string path = "Quarnel/Vortigan";
	EXPECT_EQ("Old erroneous AU automation", s.open_menu().at(20));
	EXPECT_EQ("New", key(path, "AU Auto Compatibility"));
	s.open_menu("Old erroneous AU automation");
	EXPECT_EQ("Old", key(path, "AU Auto Compatibility"));
	EXPECT_EQ("Old erroneous AU automation [x]", s.open_menu().at(20));
	s.open_menu("Old erroneous AU automation");
	EXPECT_EQ("New", key(path, "AU Auto Compatibility"));
}

TEST_F(EntriesTest, RtasShowAutomationKeyAndControls)
{
	const std::string path = "Quarnel/Vortigan";
	reviru::ControlInterface& c1 = *s.rig->gui.use_control(1);
	reviru::ControlInterface& c2 = *s.rig->gui.use_control(2);
	s.setup->show_rtas_menu(true);
	struct Case {
		const char* stored;
		bool on_flag;
		const char* after;
	};
	const Case cases[] = {{"yes", true, "yes"}, {"NO", false, "NO"}, {"maybe", true, "Yes"}, {"", true, "Yes"}};
	for (const Case& c : cases) {
		ASSERT_EQ(0, sys::PersistentKeyList(path, false).set_key("RTAS show automation", c.stored));
		const std::string row = s.open_menu().back();
		EXPECT_EQ(std::string("Show automated parameters") + (c.on_flag ? " [x]" : ""), row) << c.stored;
		EXPECT_EQ(c.on_flag, c1.is_top_layer_enabled()) << c.stored;
		EXPECT_EQ(c.on_flag, c2.is_top_layer_enabled()) << c.stored;
		EXPECT_EQ(c.on_flag ? "Yes" : "No", key(path, "RTAS show automation")) << c.stored;
	}
	// Chosen while on: every control loses its automation mark and "No" is stored.
	s.open_menu("Show automated parameters");
	EXPECT_EQ("No", key(path, "RTAS show automation"));
	EXPECT_FALSE(c1.is_top_layer_enabled());
	EXPECT_FALSE(c2.is_top_layer_enabled());
	// The host adapter's start-up applies the stored mode with a temporary entry.
	c1.enable_top_layer(true);
	rizi::SetupMLRtasShowAuto tmp;
	tmp.set_setup_mgr(*s.setup);
	tmp.update_gui();
	EXPECT_FALSE(c1.is_top_layer_enabled());
}

// A second input whose driver refuses to open.
class BrokenInput : public rizi::MidiDevSelCompInterface {
public:
	int init() override { return 0; }

protected:
	void do_restore() override {}
	int do_configure_dev_in(int) override { return 0; }
	int do_configure_dev_out(int) override { return 0; }
	int do_scan_dev_in(int) override
	{
		rizi::MidiDevSelectorInterface::Properties prop;
		prop._name = "Broken In";
		use_dispatcher()->add_dev_in(prop);
		return 0;
	}
	int do_scan_dev_out(int) override { return 0; }
	int do_select_dev_in(int id, rizi::MidiInInterface*&) override { return (id == get_start_id_in()) ? -42 : 0; }
	int do_select_dev_out(int, rizi::MidiOutInterface*&) override { return 0; }
	int do_remove_dev_in() override { return 0; }
	int do_remove_dev_out() override { return 0; }
};

TEST_F(EntriesTest, MidiDeviceRefusalShowsItsCode)
{
	BrokenInput broken;
	rizi::MidiDevSelDispatcher& disp = *s.rig->host.use_midi_dispatcher();
	disp.register_dev_list(broken);
	ASSERT_EQ(0, broken.scan_dev_in(disp.get_nbr_dev_in()));
	ASSERT_EQ(2, disp.get_nbr_dev_in());
	// A menu built now lists both inputs.
	rizi::SetupMgr setup(false, false);
	ASSERT_EQ(0, setup.init(s.rig->gui, s.rig->gui.mcl, s.button, s.jump, true));
	const auto shown = s.open_menu("Broken In");
	EXPECT_TRUE(s.chosen_flag);
	EXPECT_EQ("  Broken In", shown.at(shown.size() - 7));
	ASSERT_EQ(1u, boxes.boxes().size());
	EXPECT_EQ("Error", boxes.boxes()[0].title);
	EXPECT_EQ("Can't change MIDI device.\n\n\nCode -42", boxes.boxes()[0].text);
	// The check marks are recomputed from the selector: no input now.
	EXPECT_EQ(-1, disp.get_dev_in_cur_id());
	const auto again = s.open_menu();
	EXPECT_EQ("  None [x]", again.at(again.size() - 9));
	// The button must not keep the listener of a manager that goes before it.
	s.button.set_listener(nullptr);
}

TEST(NrpnEntry, StoresTheCompatibility)
{
	SetupRig s(true, false, true);
	const std::string path = "Quarnel/Vortigan";
	auto row = [&] {
		for (const std::string& line : s.open_menu()) {
			if (line.compare(0, 12, "Old erroneou") == 0 && line.find("nrpn") != std::string::npos) {
				return line;
			}
		}
		return std::string();
	};
	EXPECT_EQ("Old erroneous nrpn behaviour", row());
	EXPECT_EQ("1", key(path, "NRPN Compatibility"));
	s.open_menu("Old erroneous nrpn behaviour");
	EXPECT_EQ("0", key(path, "NRPN Compatibility"));
	EXPECT_EQ(rizi::PersistentMidiSettings::NrpnCompatibility_OLD,
	          s.rig->host.use_midi_mgr()->use_persistent_midi_settings().get_nrpn_compatibility());
	EXPECT_EQ("Old erroneous nrpn behaviour [x]", row());
	s.open_menu("Old erroneous nrpn behaviour");
	EXPECT_EQ("1", key(path, "NRPN Compatibility"));
}

}  // namespace
