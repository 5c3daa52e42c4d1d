// A settings file saved from the setup menu of the real effect and loaded back from it: the
// MIDI map and ports come back, the effect's programs and state are the same byte for byte,
// and saving again writes the same file.
#include "rizi_setup/SetupTestKit.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string read_file(const std::string& path)
{
	// A file that cannot be opened yields an empty string, not an error, so callers have to check
	// for that themselves.
	std::ifstream f(path, std::ios::binary);
	std::ostringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

std::vector<unsigned char> state_of(VortiganDsp& dsp)
{
	basic::SerializableInterface* ser_ptr = dsp.get_serializer();
	// write_to_memory() is given no length, so the buffer must have the full object size
	// beforehand. The check is an EXPECT because ASSERT cannot be used in a function that returns
	// a value.
	std::vector<unsigned char> buf(size_t(ser_ptr->get_object_size()));
	EXPECT_EQ(0, ser_ptr->write_to_memory(buf.data()));
	return buf;
}

// The effect's bank image and its current program's image.
std::vector<unsigned char> programs_of(VortiganDsp& dsp)
{
	const rizi::BankManager& bank = dsp.use_bank();
	std::vector<unsigned char> out(size_t(bank.get_object_size()));
	EXPECT_EQ(0, bank.write_to_memory(out.data()));
	rizi::ProgramSlot prog;
	dsp.get_program(prog);
	std::vector<unsigned char> buf(size_t(prog.get_object_size()));
	EXPECT_EQ(0, prog.write_to_memory(buf.data()));
	out.insert(out.end(), buf.begin(), buf.end());
	return out;
}

TEST(SettingsRoundTrip, SavedFromTheMenuAndLoadedBack)
{
	// Declared first, so the temporary home is destroyed last, after everything below that may use
	// it.
	gui_test::TempHome home;
	reviru::ManualClock clock(1000.0);
	testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
	quarnel::dsp::BasicMixingAlign::setup();

	VortiganDsp dsp;
	gui_test::TestEditor gui;
	gui.param_index_arr = {2, 3};
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	host.attach(dsp, &gui, &bkg);
	host.enable_midi("Test MIDI In");
	ASSERT_EQ(0, host.start(44100.0f));

	reviru::CtrlGroupItem root;
	reviru_test::TestWindow window(reviru::Coord2D(100, 100));
	window.set_ctrl_group_root(root);
	root.refresh_coord(reviru::Coord2D(0, 0));
	window.open(&window);
	reviru::PushButton button;
	button.set_box(reviru::Rect(0, 0, 20, 20));
	root.push_back(button);
	root.refresh_coord(reviru::Coord2D(0, 0));
	setup_test::TestJump jump;
	rizi::SetupMgr setup(true, false);
	ASSERT_EQ(0, setup.init(gui, gui.mcl, button, jump, true));
	setup_test::BoxUser boxes;
	setup_test::DialogUser dialogs;
	reviru_test::TestMenu& menu = window.use_test_menu();
	auto choose = [&](const std::string& label) {
		menu.choice = [&] {
			reviru::MenuItem* item_ptr = setup_test::find_item(*menu.use_menu_data(), label);
			// A failed ASSERT leaves only this callback: the test is marked as failed but carries
			// on after choose().
			ASSERT_NE(nullptr, item_ptr) << label;
			item_ptr->use_listener()->act();
		};
		window.press(reviru::Coord2D(5, 5));
		window.release(reviru::Coord2D(5, 5));
		// The callback holds a reference to label, which ends with this call.
		menu.choice = nullptr;
	};

	rizi::MidiMgr& midi = *host.use_midi_mgr();
	// A map of the user's own: parameter 3 on controller 7.
	ASSERT_EQ(0, midi.associate_param(3, 7, 0));
	// These are copies, so the changes made further down do not reach them.
	const rizi::MidiMgr::ParamMap map_before = midi.get_param_mapping();
	const std::vector<unsigned char> state_before = state_of(dsp);
	const std::vector<unsigned char> progs_before = programs_of(dsp);

	const std::string a = home.path() + "/a.cfg.txt";
	dialogs.answer(setup_test::DialogUser::CHOOSE, a);
	choose("Save...");
	const std::string saved = read_file(a);
	// Without this check, two unreadable files would compare as equal at the end of the test.
	ASSERT_FALSE(saved.empty());

	// Changes after the save: a binding gone, another added, no input device.
	ASSERT_EQ(0, midi.dissociate_param(3));
	// Loading must now do two things to get the old map back: restore parameter 3 on controller 7
	// and remove parameter 4 from controller 8.
	ASSERT_EQ(0, midi.associate_param(4, 8, 0));
	choose("None");
	// Confirms that the input is really gone, so that finding id 0 after the load proves the file
	// brought it back.
	ASSERT_EQ(-1, host.use_midi_dispatcher()->get_dev_in_cur_id());
	EXPECT_NE(map_before, midi.get_param_mapping());

	dialogs.answer(setup_test::DialogUser::CHOOSE, a);
	choose("Load...");
	// The menu returns no result code, so a failure would show up as a message box. The record
	// starts before the first save and therefore covers that too.
	EXPECT_TRUE(boxes.boxes().empty());
	EXPECT_EQ(map_before, midi.get_param_mapping());
	EXPECT_EQ(0, host.use_midi_dispatcher()->get_dev_in_cur_id());
	EXPECT_EQ(state_before, state_of(dsp));
	EXPECT_EQ(progs_before, programs_of(dsp));

	// A new name avoids the overwrite question that saving onto an existing file raises.
	const std::string b = home.path() + "/b.cfg.txt";
	dialogs.answer(setup_test::DialogUser::CHOOSE, b);
	choose("Save...");
	EXPECT_EQ(saved, read_file(b));

	// The button is destroyed before root and window, as it was declared after them, so it is
	// taken out of the tree while all three still exist.
	root.erase(button);
	window.close();
	host.stop();
	sys::ResourceManager::use_instance().reset_for_tests();
}

}  // namespace
