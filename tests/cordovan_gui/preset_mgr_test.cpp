// The preset slot manager with the real effect behind the stand-in host: store, recall with a
// glide, All, Load and Save with their boxes and codes, the shared file selector, the banks
// that reach the host, the LED of the slot, the top-picture flags and the factory bank.
#include "cordovan_gui/CordGuiKit.h"
#include "reviru_ctl/CtlTestKit.h"

#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/rizi/gui/PresetListenerBase.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

#include "support/HostileTargets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using cord_test::BoxUser;
using cord_test::DialogUser;
using cord_test::SlotRig;

namespace {

// Compares the parameter count first, then each value with exact float equality, so two slots
// without parameters count as equal. Names and extra bytes are left out; tests that care about
// those compare them separately.
bool same_values(const rizi::ProgramSlot& a, const rizi::ProgramSlot& b)
{
	if (a.get_nbr_param() != b.get_nbr_param()) {
		return false;
	}
	for (int i = 0; i < a.get_nbr_param(); ++i) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}

// Counts the calls that announce a successful bank load. The fixture registers one before each
// test, so a refused load must leave nbr at 0 and a good one must bring it to 1.
class SuccessSpy : public rizi::LoadBankSuccessListener {
public:
	void notify_load_bank_success() override { ++nbr; }
	int nbr = 0;
};

// Every slot button and the Save button get a top picture that logs its drawing, so that a
// full redraw tells which flags are set.
class SlotMgrTest : public ::testing::Test {
protected:
	SlotMgrTest()
	{
		for (int k = 0; k < 12; ++k) {
			top_arr.emplace_back(new ctl_test::ProbePic(draw_log, "top" + std::to_string(k)));
			rig.slot_arr[k].set_top_pic(top_arr.back()->pic);
		}
		top_arr.emplace_back(new ctl_test::ProbePic(draw_log, "topS"));
		rig.save.set_top_pic(top_arr.back()->pic);
		rig.mgr.register_load_bank_success_listener(success);
		// Init has already sent the factory bank to the host. Dropping that record lets the tests
		// count banks from zero; without it every check for an empty bank_arr would fail.
		rig.counting_host->clear();
		rig.block();
	}

	// Names of the top pictures drawn by a full redraw.
	std::vector<std::string> flags()
	{
		// Emptied before the redraw, since drawing caused by earlier clicks may already have left
		// names here. The result keeps the drawing order, and the tests compare it as an ordered
		// list: slots from low to high, then Save.
		draw_log.clear();
		rig.window.invalidate_window();
		rig.window.paint();
		std::vector<std::string> out;
		for (const auto& s : draw_log) {
			if (s.compare(0, 3, "top") == 0) {
				out.push_back(s);
			}
		}
		return out;
	}
	std::vector<std::string> all_flags()
	{
		std::vector<std::string> out;
		for (int k = 0; k < 12; ++k) {
			out.push_back("top" + std::to_string(k));
		}
		out.push_back("topS");
		return out;
	}
	// LEDs after the next audio block.
	std::vector<float> leds()
	{
		// The block has to run before the LEDs are read, so that a click made just before can show
		// in the values.
		rig.block();
		std::vector<float> out;
		for (int k = 0; k < 12; ++k) {
			out.push_back(rig.dsp.use_led_mgr().get_key_led_value(k));
		}
		return out;
	}
	// Expected LED picture with a single key on: lit(3) gives twelve values, all 0 except a 1 at
	// index 3. The key must lie in 0 to 11, as the index is not checked.
	static std::vector<float> lit(int key)
	{
		std::vector<float> out(12, 0.0f);
		out[size_t(key)] = 1.0f;
		return out;
	}
	float param(int index) { return rig.dsp.get_param_ref(index).get_val_norm(); }
	// A bank file of the panel's shape (or another) with recognisable names.
	std::string make_bank_file(const std::string& dir, const std::string& name, int nbr_prog, int nbr_param)
	{
		rizi::BankManager bank(nbr_prog);
		for (int i = 0; i < nbr_prog; ++i) {
			// Copies real programs, so the file carries plausible values. The assignment comes
			// first because it also brings the source's parameter count and name, which the next
			// two lines then replace. The modulo keeps the source index within the panel's twelve
			// slots.
			bank[i] = rig.mgr.use_bank()[i % 12];
			bank[i].set_nbr_param(nbr_param);
			bank[i].set_name("File " + std::to_string(i));
		}
		const std::string path = dir + "/" + name;
		// EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not
		// compile in a function that returns a string.
		EXPECT_EQ(0, rizi::QvpbFileOp::save_bank(path.c_str(), bank));
		return path;
	}
	SlotRig rig;
	// Declared before top_arr, so it is destroyed after the pictures that write into it.
	ctl_test::Log draw_log;
	// Held by pointer, so each picture keeps its address while the vector grows.
	std::vector<std::unique_ptr<ctl_test::ProbePic>> top_arr;
	SuccessSpy success;
};

}  // namespace

TEST_F(SlotMgrTest, InitTakesTheFactoryBankAndHandsItOverOnce)
{
	EXPECT_EQ(0, rig.init_ret);
	const rizi::BankManager& bank = rig.mgr.use_bank();
	ASSERT_EQ(12, bank.get_nbr_prog());
	for (int i = 0; i < 12; ++i) {
		EXPECT_EQ(VortiganDsp::NBR_PARAM, bank[i].get_nbr_param()) << i;
	}
	// "Default" is the name a slot has when no factory bank was given, so another name shows that
	// the bank was really read.
	EXPECT_STRNE("Default", bank[0].get_name());
	EXPECT_EQ(12, rig.mgr.get_nbr_presets());
	EXPECT_FLOAT_EQ(0.3f, rig.mgr.use_data().get_transition_time());
	// -1 stands for no current slot; a recall or a store puts the slot's index here.
	EXPECT_EQ(-1, rig.mgr.use_data().get_cur_preset_nbr());

	const auto& filters = rig.mgr.use_file_selector().get_filter_list();
	ASSERT_EQ(1u, filters.size());
	EXPECT_EQ("Quarnel plug-in preset bank (*.pbk)", filters[0]._description);
	EXPECT_EQ("*.pbk", filters[0]._pattern);
	EXPECT_EQ(0, rig.mgr.use_file_selector().get_active_filter());
}

TEST(SlotMgrInit, FactoryBankSentOnceAtInitAndNothingWithoutOne)
{
	{
		// Uses its own rig and not the fixture, whose constructor clears the very record of the
		// bank sent at init that is checked here.
		SlotRig rig;
		ASSERT_EQ(1u, rig.counting_host->bank_arr.size());
		EXPECT_EQ(rig.mgr.use_bank().get_nbr_prog(), rig.counting_host->bank_arr[0].get_nbr_prog());
		EXPECT_STREQ(rig.mgr.use_bank()[5].get_name(), rig.counting_host->bank_arr[0][5].get_name());
	}
	{
		// A null bank name is a valid choice: init returns 0 and leaves twelve "Default" slots
		// with no parameters. A name that cannot be found makes init return -1 instead, as the
		// next test expects.
		SlotRig rig(nullptr);
		EXPECT_EQ(0, rig.init_ret);
		EXPECT_TRUE(rig.counting_host->bank_arr.empty());
		ASSERT_EQ(12, rig.mgr.use_bank().get_nbr_prog());
		for (int i = 0; i < 12; ++i) {
			EXPECT_STREQ("Default", rig.mgr.use_bank()[i].get_name());
			EXPECT_EQ(0, rig.mgr.use_bank()[i].get_nbr_param());
		}
	}
}

// A factory bank that cannot be had leaves empty slots; recalling one must not send the
// audio object an empty program (which would rename it and drop its extra bytes).
TEST(SlotMgrInit, MissingFactoryBankLeavesEmptySlotsThatRecallNothing)
{
	SlotRig rig("no_such_bank");
	EXPECT_EQ(-1, rig.init_ret);
	EXPECT_TRUE(rig.counting_host->bank_arr.empty());
	const rizi::ProgramSlot before = rig.cur_program();
	// Guards the comparison at the end: if the program had no extra bytes to begin with, losing
	// them could not be noticed.
	ASSERT_GT(before.get_extra_byte_size(), 0);

	// The click, the timers and an audio block together give a recall every chance to act, so the
	// empty logs below mean that nothing was sent, not that something was still waiting.
	rig.click(SlotRig::slot_pos(3));
	rig.run_timers();
	rig.block();
	EXPECT_TRUE(rig.counting_host->program_arr.empty());
	EXPECT_TRUE(rig.counting_host->param_prio_arr.empty());
	EXPECT_FALSE(rig.mgr.use_interpolator().is_interpolating());
	const rizi::ProgramSlot after = rig.cur_program();
	EXPECT_EQ(before.get_extra_byte_size(), after.get_extra_byte_size());
	EXPECT_TRUE(same_values(before, after));
}

// A recall sends one program at the start of the glide, then the parameters follow on timer ticks
// until they reach the slot. It changes no bank, so no bank goes to the host and no flag comes on.
TEST_F(SlotMgrTest, RecallGlidesToTheSlotAndLightsItsLed)
{
	const rizi::ProgramSlot target = rig.mgr.use_bank()[3];
	rig.click(SlotRig::slot_pos(3));
	EXPECT_TRUE(rig.mgr.use_interpolator().is_interpolating());
	ASSERT_EQ(1u, rig.counting_host->program_arr.size());
	EXPECT_EQ(140, rig.counting_host->program_prio_arr[0]);
	EXPECT_STREQ(target.get_name(), rig.counting_host->program_arr[0].get_name());
	EXPECT_EQ(lit(3), leds());

	rig.run_timers();
	EXPECT_FALSE(rig.mgr.use_interpolator().is_interpolating());
	for (int p : rig.counting_host->param_prio_arr) {
		EXPECT_EQ(140, p);
	}
	for (int i = 0; i < VortiganDsp::NBR_PARAM; ++i) {
		// Only morphable parameters are expected to arrive at the slot's values; the others are
		// skipped here and in the next test.
		if (rig.dsp.get_param_ref(i).is_morphable()) {
			EXPECT_FLOAT_EQ(target[i], param(i)) << i;
		}
	}
	EXPECT_DOUBLE_EQ(0.0, rig.mem.get_val());
	EXPECT_FALSE(rig.all.is_enable());
	EXPECT_TRUE(rig.counting_host->bank_arr.empty());
	EXPECT_TRUE(flags().empty());
	EXPECT_EQ(3, rig.mgr.use_data().get_cur_preset_nbr());
}

TEST_F(SlotMgrTest, RecallDuringAGlideStartsFromWhereItStands)
{
	rig.click(SlotRig::slot_pos(3));
	// Two steps of 0.1 stay below the transition time of 0.3, so the first glide is stopped part
	// of the way. The ASSERT that follows makes sure of it; with a finished glide the test would
	// prove nothing.
	rig.advance(0.1);
	rig.window.tick_all();
	rig.advance(0.1);
	rig.window.tick_all();
	ASSERT_TRUE(rig.mgr.use_interpolator().is_interpolating());
	// Taken before the second click, as that click starts the new glide and the values move on
	// from here.
	const rizi::ProgramSlot mid = rig.cur_program();

	rig.click(SlotRig::slot_pos(5));
	// Entry 0 belongs to the first click and entry 1 to the second. The second program carries the
	// name of its destination, slot 5, but the values of its starting point.
	ASSERT_EQ(2u, rig.counting_host->program_arr.size());
	// The new glide starts from the values the first one reached.
	const rizi::ProgramSlot& start = rig.counting_host->program_arr[1];
	for (int i = 0; i < VortiganDsp::NBR_PARAM; ++i) {
		EXPECT_FLOAT_EQ(mid[i], start[i]) << i;
	}
	EXPECT_STREQ(rig.mgr.use_bank()[5].get_name(), start.get_name());
	rig.run_timers();
	const rizi::ProgramSlot& target = rig.mgr.use_bank()[5];
	for (int i = 0; i < VortiganDsp::NBR_PARAM; ++i) {
		if (rig.dsp.get_param_ref(i).is_morphable()) {
			EXPECT_FLOAT_EQ(target[i], param(i)) << i;
		}
	}
	EXPECT_EQ(lit(5), leds());
}

TEST_F(SlotMgrTest, StoreCopiesTheCurrentProgramSpreadsItsExtraBytesAndReturnsToRecall)
{
	ASSERT_TRUE(rig.host.host_automation(2, 0.123f));
	rig.advance(1.0);
	const rizi::ProgramSlot cur = rig.cur_program();
	// Stops the test unless the automated value has reached the current program. Otherwise the
	// store could copy a program that never changed, and the comparison would say little.
	ASSERT_FLOAT_EQ(0.123f, cur[2]);

	rig.click(SlotRig::mem_pos());
	rig.run_timers();
	EXPECT_DOUBLE_EQ(1.0, rig.mem.get_val());
	EXPECT_TRUE(rig.all.is_enable());

	// With store mode on, the same press that would recall slot 3 writes the current program into
	// it. That is why program_arr stays empty below and one whole bank is sent instead.
	rig.click(SlotRig::slot_pos(3));
	const rizi::BankManager& bank = rig.mgr.use_bank();
	EXPECT_TRUE(same_values(cur, bank[3]));
	EXPECT_EQ(rig.dsp.get_program_name(), std::string(bank[3].get_name()));
	// The parameter values go to slot 3 alone, but the extra bytes are expected in all twelve
	// slots, so a store touches the other slots too.
	for (int i = 0; i < 12; ++i) {
		ASSERT_EQ(cur.get_extra_byte_size(), bank[i].get_extra_byte_size()) << i;
		for (long b = 0; b < cur.get_extra_byte_size(); ++b) {
			EXPECT_EQ(cur.get_extra_byte(b), bank[i].get_extra_byte(b));
		}
	}
	ASSERT_EQ(1u, rig.counting_host->bank_arr.size());
	EXPECT_TRUE(same_values(cur, rig.counting_host->bank_arr[0][3]));
	EXPECT_TRUE(rig.counting_host->program_arr.empty());
	EXPECT_DOUBLE_EQ(0.0, rig.mem.get_val());
	EXPECT_FALSE(rig.all.is_enable());
	// A store marks the slot as changed and marks Save as well, since the bank now differs from
	// what was last loaded or saved.
	EXPECT_EQ((std::vector<std::string>{"top3", "topS"}), flags());
	EXPECT_EQ(lit(3), leds());
	EXPECT_EQ(3, rig.mgr.use_data().get_cur_preset_nbr());
}

TEST_F(SlotMgrTest, FlipFlopTogglesStoreModeAndAll)
{
	EXPECT_FALSE(rig.all.is_enable());
	rig.click(SlotRig::mem_pos());
	EXPECT_TRUE(rig.all.is_enable());
	rig.click(SlotRig::mem_pos());
	EXPECT_FALSE(rig.all.is_enable());
	EXPECT_DOUBLE_EQ(0.0, rig.mem.get_val());
	// A disabled All takes no press.
	BoxUser user;
	// A press that got through would open All's warning box, so an empty box list shows that the
	// button ignored it.
	rig.click(SlotRig::all_pos());
	EXPECT_TRUE(user.boxes().empty());
}

TEST_F(SlotMgrTest, AllCancelledStoresNothingAndReturnsToRecall)
{
	// Both 1 and -1 decline the question, while 0 confirms it. The rig is kept between the rounds,
	// so the second one also checks the first: if store mode were still on, pressing mem would
	// switch it off and the ASSERT on All would fail.
	for (int answer : {1, -1}) {
		BoxUser user;
		user.answer = answer;
		const rizi::ProgramSlot old4 = rig.mgr.use_bank()[4];
		rig.click(SlotRig::mem_pos());
		ASSERT_TRUE(rig.all.is_enable());
		rig.click(SlotRig::all_pos());
		const auto boxes = user.boxes();
		ASSERT_EQ(1u, boxes.size());
		EXPECT_EQ("Warning", boxes[0].title);
		EXPECT_EQ("This will overwrite the whole meta-patch.\nAre you sure?", boxes[0].text);
		EXPECT_TRUE(rig.counting_host->bank_arr.empty());
		EXPECT_TRUE(same_values(old4, rig.mgr.use_bank()[4]));
		EXPECT_DOUBLE_EQ(0.0, rig.mem.get_val());
		EXPECT_FALSE(rig.all.is_enable());
		EXPECT_TRUE(flags().empty());
	}
}

TEST_F(SlotMgrTest, AllConfirmedStoresEverySlotFlagsThemAndTheLastLedWins)
{
	ASSERT_TRUE(rig.host.host_automation(3, 0.321f));
	rig.advance(1.0);
	const rizi::ProgramSlot cur = rig.cur_program();
	BoxUser user;
	user.answer = 0;
	rig.click(SlotRig::mem_pos());
	rig.click(SlotRig::all_pos());
	ASSERT_EQ(1u, user.boxes().size());
	// One bank is sent for each slot stored, twelve in all, not a single one at the end. For the
	// same reason the LED finishes on key 11, the last slot written.
	EXPECT_EQ(12u, rig.counting_host->bank_arr.size());
	for (int i = 0; i < 12; ++i) {
		EXPECT_TRUE(same_values(cur, rig.mgr.use_bank()[i])) << i;
	}
	EXPECT_EQ(all_flags(), flags());
	EXPECT_DOUBLE_EQ(0.0, rig.mem.get_val());
	EXPECT_FALSE(rig.all.is_enable());
	EXPECT_EQ(lit(11), leds());
}

// The effect's converter refuses a bank of another program count or whose programs all have
// another parameter count (-1013); the strict count checks come after it. Without a converter
// they answer themselves (-1011, -1012); a single program of another count meets them either way.
TEST_F(SlotMgrTest, LoadRefusesABankOfAnotherShapeWithThePathAsData)
{
	// A folder name that a format would read as conversions.
	const std::string dir = cord_test::make_temp_dir("odd %s%n%d name");
	const std::string path11 = make_bank_file(dir, "eleven.pbk", 11, VortiganDsp::NBR_PARAM);
	const std::string path_p = make_bank_file(dir, "fifty.pbk", 12, 50);
	const std::string path_tag = dir + "/tag.pbk";
	// The explicit length of 12 is needed because the literal holds zero bytes; without it the
	// string would end after the four X characters.
	cord_test::write_file(path_tag, std::string("XXXX\0\0\0\4abcd", 12));
	const std::string path_short = dir + "/short.pbk";
	cord_test::write_file(path_short, "QVP");
	// Program 3's count field says 99: its image lies inside its stride, the strict check
	// refuses it after the converter took the bank.
	const std::string path99 = make_bank_file(dir, "ninety-nine.pbk", 12, VortiganDsp::NBR_PARAM);
	std::string odd = cord_test::read_file(path99);
	// Reads the stride as a 16-bit number, high byte first: bytes 2 and 16 would give 2 * 256 + 16
	// = 528. The casts to uint8_t matter where char is signed, as a byte of 128 or more would
	// otherwise turn negative.
	const size_t stride = (size_t(uint8_t(odd[14])) << 8) | uint8_t(odd[15]);
	// Skips the 16 bytes ahead of the first program, then three whole programs, and changes byte 7
	// of program 3. With a stride of 528 that is 16 + 1584 + 7 = offset 1607.
	odd[16 + 3 * stride + 7] = 99;
	cord_test::write_file(path99, odd);
	struct Case {
		std::string path;
		bool converter_flag;
		int code;
	};
	const std::vector<Case> cases = {
		{path11, true, -1013}, {path_p, true, -1013}, {path_tag, true, -1010}, {path_short, true, -1005}, {path11, false, -1011}, {path_p, false, -1012}, {path99, true, -1012}, {path99, false, -1012}};
	// A copy taken before any attempt. The comparison after the loop covers all the cases at once,
	// so a refused load that had replaced even part of the bank would show.
	const rizi::BankManager before = rig.mgr.use_bank();
	for (const Case& c : cases) {
		// Sets the load listener up again for each case, with the effect's converter or with none,
		// so that one rig can go through both ways of checking.
		rig.mgr.use_toolkit().use_load_listener()->init(*rig.counting_host,
		                                                c.converter_flag ? rig.dsp.get_converter() : nullptr);
		BoxUser user;
		DialogUser dialog;
		dialog.answer(DialogUser::CHOOSE, c.path);
		rig.click(SlotRig::load_pos());
		const auto boxes = user.boxes();
		ASSERT_EQ(1u, boxes.size()) << c.path;
		EXPECT_EQ("Error", boxes[0].title);
		// The path has to come back letter for letter, including the percent signs of the folder
		// name. A message that used the path as a format string would change them.
		EXPECT_EQ("Can't load bank file\n" + c.path + "\n\nCode " + std::to_string(c.code), boxes[0].text);
		ASSERT_EQ(1u, dialog.seen().size());
		EXPECT_EQ("Load preset bank", dialog.seen()[0].title);
	}
	for (int i = 0; i < 12; ++i) {
		EXPECT_TRUE(same_values(before[i], rig.mgr.use_bank()[i]));
		EXPECT_STREQ(before[i].get_name(), rig.mgr.use_bank()[i].get_name());
	}
	EXPECT_TRUE(rig.counting_host->bank_arr.empty());
	EXPECT_EQ(0, success.nbr);
}

TEST_F(SlotMgrTest, LoadCancelledOrFailedDialogDoesNothing)
{
	for (auto kind : {DialogUser::CANCEL, DialogUser::INVALID}) {
		BoxUser user;
		DialogUser dialog;
		dialog.answer(kind, "/nowhere/x.pbk");
		rig.click(SlotRig::load_pos());
		rig.click(SlotRig::save_pos());
		EXPECT_TRUE(user.boxes().empty());
		// Both dialogs did open, one for Load and one for Save; the empty box list therefore comes
		// from the answer and not from clicks that missed.
		EXPECT_EQ(2u, dialog.seen().size());
	}
	EXPECT_TRUE(rig.counting_host->bank_arr.empty());
}

TEST_F(SlotMgrTest, LoadSuccessReplacesTheBankClearsFlagsSignalsAndRecallsNothing)
{
	// Flags on first.
	BoxUser user;
	user.answer = 0;
	rig.click(SlotRig::mem_pos());
	rig.click(SlotRig::all_pos());
	ASSERT_EQ(all_flags(), flags());
	// Drops the twelve banks that All has just sent, so that the single one expected below can
	// only come from the load.
	rig.counting_host->clear();
	// Key 11 is lit after All. Loading a bank recalls nothing, so the LEDs must still be the same
	// at the end.
	const std::vector<float> led_before = leds();

	const std::string dir = cord_test::make_temp_dir("banks");
	const std::string path = make_bank_file(dir, "good.pbk", 12, VortiganDsp::NBR_PARAM);
	DialogUser dialog;
	dialog.answer(DialogUser::CHOOSE, path);
	rig.click(SlotRig::load_pos());
	EXPECT_EQ(1u, user.boxes().size());  // only All's question
	ASSERT_EQ(1u, rig.counting_host->bank_arr.size());
	EXPECT_STREQ("File 7", rig.mgr.use_bank()[7].get_name());
	EXPECT_STREQ("File 7", rig.counting_host->bank_arr[0][7].get_name());
	EXPECT_TRUE(flags().empty());
	EXPECT_EQ(1, success.nbr);
	EXPECT_TRUE(rig.counting_host->program_arr.empty());
	EXPECT_FALSE(rig.mgr.use_interpolator().is_interpolating());
	EXPECT_EQ(led_before, leds());
}

TEST_F(SlotMgrTest, SaveWritesAsksBeforeOverwritingAndKeepsFlagsOnFailure)
{
	const std::string dir = cord_test::make_temp_dir("saved");
	const std::string path = dir + "/mine.pbk";
	BoxUser user;
	DialogUser dialog;
	// This answer serves every Save click until another one replaces it, so the saves below all
	// aim at the same file.
	dialog.answer(DialogUser::CHOOSE, path);

	// Flag slot 2 (and Save) with a store.
	rig.click(SlotRig::mem_pos());
	rig.click(SlotRig::slot_pos(2));
	ASSERT_EQ((std::vector<std::string>{"top2", "topS"}), flags());

	rig.click(SlotRig::save_pos());
	// The file does not exist yet, so no question about overwriting may appear.
	EXPECT_TRUE(user.boxes().empty());
	ASSERT_EQ(1u, dialog.seen().size());
	EXPECT_EQ("Save preset bank", dialog.seen()[0].title);
	EXPECT_EQ("untitled.pbk", dialog.seen()[0].suggested_name);
	rizi::BankManager back(12);
	ASSERT_EQ(0, rizi::QvpbFileOp::load_bank(path.c_str(), back, nullptr, false));
	EXPECT_TRUE(same_values(rig.mgr.use_bank()[2], back[2]));
	EXPECT_TRUE(flags().empty());
	// Kept before slot 4 is stored, so that a declined save can be told from a real one: equal
	// content means untouched, different content means written.
	const std::string content = cord_test::read_file(path);

	// Over the existing file: Cancel and Return leave it alone, OK writes.
	rig.click(SlotRig::mem_pos());
	rig.click(SlotRig::slot_pos(4));
	for (int answer : {1, -1}) {
		user.answer = answer;
		rig.click(SlotRig::save_pos());
	}
	EXPECT_EQ(content, cord_test::read_file(path));
	EXPECT_EQ((std::vector<std::string>{"top4", "topS"}), flags());
	user.answer = 0;
	rig.click(SlotRig::save_pos());
	EXPECT_NE(content, cord_test::read_file(path));
	EXPECT_TRUE(flags().empty());
	const auto boxes = user.boxes();
	// Two declined questions and one accepted one. The first save adds none, and the list keeps
	// growing through the test, which is why the error below is found at index 3.
	ASSERT_EQ(3u, boxes.size());
	for (const auto& b : boxes) {
		EXPECT_EQ("Conflict", b.title);
		EXPECT_EQ(path + "\nalready exists. Overwrite ?", b.text);
	}

	// A folder where no file can be made: the error box, the flags stay.
	rig.click(SlotRig::mem_pos());
	rig.click(SlotRig::slot_pos(6));
	// No ordinary file can be created under /proc, so the save fails when it opens the file. The
	// percent signs check once more that the path is shown as it is.
	const std::string bad = "/proc/taken %s%n.pbk";
	dialog.answer(DialogUser::CHOOSE, bad);
	rig.click(SlotRig::save_pos());
	const auto boxes2 = user.boxes();
	ASSERT_EQ(4u, boxes2.size());
	EXPECT_EQ("Error", boxes2[3].title);
	EXPECT_EQ("Can't save bank file\n" + bad + "\n\nCode -1002", boxes2[3].text);
	EXPECT_EQ((std::vector<std::string>{"top6", "topS"}), flags());
}

// Answers that are not a plain place for a bank file, through the panel's Load and Save: a device
// or a pipe (or a link to one) is neither read nor replaced, a read never waits on a pipe nor
// reads more than the largest bank, a link to a file is read and on saving replaced by a file of
// its own (the file it led to stays), and a path the file dialogs cannot carry, or in a folder
// that does not exist, writes nothing and says what is wrong with the path as chosen.
TEST_F(SlotMgrTest, LoadAndSaveRefuseWhatIsNotAPlainFile)
{
	using T = testsupport::HostileTargets;
	const std::string scratch = cord_test::make_temp_dir("hostile");
	T targets(scratch, ".pbk");
	const std::string good = make_bank_file(cord_test::make_temp_dir("good"), "good.pbk", 12, VortiganDsp::NBR_PARAM);
	const std::string good_image = cord_test::read_file(good);
	targets.fill(good_image);
	struct Expect {
		T::Kind kind;
		const char* load_end;  // how the error box ends; null: loaded
		const char* save_end;  // null: saved
	};
	const char* const too_long = "\n\nthe path of its folder is too long (2048 bytes or more)";
	// One row for each kind of target, giving the expected outcome of a load and of a save. They
	// can differ: a dangling link cannot be read, yet a save puts a file in its place.
	const Expect expect_arr[] = {
		{T::Kind_DEVICE, "\n\nCode -1002", "\n\nCode -1002"},
		{T::Kind_FIFO, "\n\nCode -1002", "\n\nCode -1002"},
		{T::Kind_LINK_TO_FILE, nullptr, nullptr},
		{T::Kind_LINK_TO_DEVICE, "\n\nCode -1002", "\n\nCode -1002"},
		{T::Kind_LINK_TO_FIFO, "\n\nCode -1002", "\n\nCode -1002"},
		{T::Kind_DANGLING_LINK, "\n\nit does not exist", nullptr},
		{T::Kind_TOO_LONG, too_long, too_long},
		{T::Kind_NOT_UTF8, nullptr, nullptr},
		{T::Kind_MISSING_FOLDER, "\n\nits folder \"", "\n\nits folder \""},
		{T::Kind_TOO_LARGE, "\n\nCode -1014", nullptr},
	};
	BoxUser user;
	// Accepts every overwrite question, so that a save onto an existing target goes through to the
	// file operation itself.
	user.answer = 0;
	DialogUser dialog;
	// Fixes the permissions of newly made files whatever the environment has set. The mask belongs
	// to the whole process, so the old one is put back after the loop.
	const mode_t mask = ::umask(022);
	// All loads come before the first save, because saving replaces links by plain files. In the
	// other order the dangling link, for example, would already have become a bank that loads.
	for (const bool save_flag : {false, true}) {
		for (const T::Row& row : targets.rows) {
			const Expect* e = nullptr;
			for (const Expect& x : expect_arr) {
				// Runs through the whole table and keeps the matching entry. The pointer stays
				// null for a kind that has no row, and the ASSERT below then names it.
				e = (x.kind == row.kind) ? &x : e;
			}
			ASSERT_NE(nullptr, e) << row.label;
			const char* end = save_flag ? e->save_end : e->load_end;
			// The box list covers the whole test, so only entries from this index on belong to the
			// current click. Of these only "Error" boxes count, as a save may also ask about
			// overwriting.
			const size_t before = user.boxes().size();
			dialog.answer(DialogUser::CHOOSE, row.path);
			rig.click(save_flag ? SlotRig::save_pos() : SlotRig::load_pos());
			const auto b = user.boxes();
			std::vector<std::string> errors;
			for (size_t i = before; i < b.size(); ++i) {
				if (b[i].title == "Error") {
					errors.push_back(b[i].text);
				}
			}
			const char* what = save_flag ? "save " : "load ";
			if (end == nullptr) {
				EXPECT_TRUE(errors.empty()) << what << row.label << ": " << (errors.empty() ? "" : errors[0]);
				continue;
			}
			ASSERT_EQ(1u, errors.size()) << what << row.label;
			const std::string head = std::string(save_flag ? "Can't save bank file\n" : "Can't load bank file\n");
			const std::string& got = errors[0];
			// The boxes are read from their log line, which a very long path cuts short.
			if (row.kind == T::Kind_TOO_LONG && got.size() < head.size() + row.path.size()) {
				EXPECT_EQ((head + row.path).substr(0, got.size()), got) << what << row.label;
				continue;
			}
			EXPECT_EQ(head + row.path, got.substr(0, head.size() + row.path.size())) << what << row.label;
			// Compares only as many characters as the table gives. The entry for a missing folder
			// can therefore stop at the opening quote, before a folder name that depends on the
			// temporary directory.
			EXPECT_EQ(end, got.substr(head.size() + row.path.size(), std::strlen(end))) << what << row.label;
		}
	}
	::umask(mask);
	targets.expect_kept_after_saves(good_image);
	EXPECT_FALSE(T::is_regular("/deep.pbk"));
	EXPECT_FALSE(T::is_regular("/x.pbk"));
}

TEST_F(SlotMgrTest, LoadAndSaveShareOneSelector)
{
	const std::string dir = cord_test::make_temp_dir("shared");
	const std::string path = make_bank_file(dir, "a.pbk", 12, VortiganDsp::NBR_PARAM);
	DialogUser dialog;
	dialog.answer(DialogUser::CHOOSE, path);
	rig.click(SlotRig::load_pos());
	// Cancelling must not disturb the shared choice: the Save and the Load that follow both open
	// in the folder of the file loaded first, and its name stays selected.
	dialog.answer(DialogUser::CANCEL);
	rig.click(SlotRig::save_pos());
	rig.click(SlotRig::load_pos());
	const auto seen = dialog.seen();
	ASSERT_EQ(3u, seen.size());
	EXPECT_EQ(dir, seen[1].start_folder);
	EXPECT_EQ(dir, seen[2].start_folder);
	EXPECT_EQ(path, rig.mgr.use_file_selector().get_filename());
}

TEST_F(SlotMgrTest, BankDirKeepsTheChosenFileName)
{
	// Only the folder part is replaced and a slash is added: an empty name gives "/x/", and
	// "/a/b/c.pbk" becomes "/x/c.pbk".
	EXPECT_EQ("", rig.mgr.use_file_selector().get_filename());
	rig.mgr.set_bank_dir("/x");
	EXPECT_EQ("/x/", rig.mgr.use_file_selector().get_filename());
	rig.mgr.use_file_selector().set_filename("/a/b/c.pbk");
	rig.mgr.set_bank_dir("/x");
	EXPECT_EQ("/x/c.pbk", rig.mgr.use_file_selector().get_filename());
}

TEST_F(SlotMgrTest, BankFromTheAudioSideIsCopiedAndNotSentBack)
{
	const rizi::BankManager before = rig.mgr.use_bank();
	// Larger than the panel: programs 0 to 11 are taken and 12 to 19 dropped, so the count stays
	// at 12.
	rizi::BankManager big(20);
	for (int i = 0; i < 20; ++i) {
		big[i].set_name("Big " + std::to_string(i));
	}
	rig.mgr.set_bank_from_dsp(big);
	EXPECT_EQ(12, rig.mgr.use_bank().get_nbr_prog());
	EXPECT_STREQ("Big 11", rig.mgr.use_bank()[11].get_name());

	rizi::BankManager small(5);
	for (int i = 0; i < 5; ++i) {
		// Shifted by one on purpose, so slot 4 receives what was in slot 5. A slot that merely got
		// its old values back would not pass the check.
		small[i] = before[i + 1];
		small[i].set_name("Small " + std::to_string(i));
	}
	rig.mgr.set_bank_from_dsp(small);
	EXPECT_STREQ("Small 4", rig.mgr.use_bank()[4].get_name());
	EXPECT_TRUE(same_values(before[5], rig.mgr.use_bank()[4]));
	// A bank of five programs replaces slots 0 to 4 only; slot 5 still holds what the larger bank
	// put there.
	EXPECT_STREQ("Big 5", rig.mgr.use_bank()[5].get_name());
	EXPECT_TRUE(rig.counting_host->bank_arr.empty());

	// The same bank through set_bank does go to the host. The silence of set_bank_from_dsp keeps a
	// bank from being returned to the side it came from.
	rig.mgr.set_bank(small);
	EXPECT_EQ(1u, rig.counting_host->bank_arr.size());
}

TEST(SlotMgrBeforeInit, BankFromTheAudioSideStaysInsideTheBank)
{
	// Init is never called here, so the bank's size at this point is left open: the check allows
	// up to twelve programs, but not the twenty that were handed over.
	rizi::ZomiPreMgr mgr(12);
	rizi::BankManager big(20);
	big[0].set_name("First");
	mgr.set_bank_from_dsp(big);
	EXPECT_LE(mgr.use_bank().get_nbr_prog(), 12);
	EXPECT_STREQ("First", mgr.use_bank()[0].get_name());
}
