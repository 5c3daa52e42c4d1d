// MIDI learn from the editor's side: touching a control makes its parameter the candidate,
// learn arms it in the MIDI manager, a controller moved on the audio thread binds to it, and
// the editor sees the binding (and the moved value) at its next turn. Bind-once mode switches
// learn off after one binding; stay mode keeps rebinding.
#include "rizi_gui/GuiTestKit.h"

#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/PersistentMidiSettings.h"
#include "lib/rizi/gui/MidiAutoBind.h"
#include "lib/sys/PersistentKeyList.h"

#include <gtest/gtest.h>

#include <memory>

using gui_test::EditorRig;

namespace {

class LearnTest : public ::testing::Test {
protected:
	// mode: the "Autobind Mode" key, "0" bind once, "1" stay armed.
	void start(const char* mode)
	{
		ASSERT_EQ(0, sys::PersistentKeyList("Quarnel", false).set_key("Autobind Mode", mode));
		rig.reset(new EditorRig(rizihost::FakeDsp::Config(), true));
		rig->gui.param_index_arr = {2, 4, 5};
		ASSERT_EQ(0, rig->start());
		ASSERT_EQ(0, learn.init(rig->gui.mcl, *rig->gui.get_host()));
		rig->advance(1.0);
	}
	rizi::MidiMgr& midi() { return *rig->host.use_midi_mgr(); }
	void touch(int index) { rig->gui.use_control(index)->activate(); }
	// Controller ctrl moved to v on channel 1, then the host's main-thread timer.
	void cc(int ctrl, int v)
	{
		rig->host.push_midi_bytes(0xB0, ctrl, v, 0);
		rig->block();
		rig->host.idle();
		rig->advance(1.0);
	}
	long bound_id(int param)
	{
		int id = -1;
		return midi().get_binded_cc(param, id) ? long(id) : -1;
	}
	float param(int i) { return rig->dsp.get_param_ref(i).get_val_norm(); }

	gui_test::TempHome home;
	std::unique_ptr<EditorRig> rig;
	rizi::MidiAutoBindMgr learn;
};

const float VAL_64 = float(64 * 128 * rizi::MidiMgr::VAL_TO_NORM);
const float VAL_100 = float(100 * 128 * rizi::MidiMgr::VAL_TO_NORM);

TEST_F(LearnTest, BindOnceMode)
{
	start("0");
	EXPECT_EQ(rizi::PersistentMidiSettings::AutobindMode_ONCE, midi().use_persistent_midi_settings().get_autobind_mode());
	learn.activate_autobind(true);
	touch(4);
	EXPECT_EQ(4, learn.get_autobind_candidate_index());
	EXPECT_EQ(&rig->dsp.get_param_ref(4), learn.get_autobind_candidate_ref());
	EXPECT_EQ(4, midi().get_autobind_param());

	rig->host.push_midi_bytes(0xB0, 7, 64, 0);
	rig->block();
	// The audio thread wrote the parameter; the editor has not been told yet.
	EXPECT_FLOAT_EQ(VAL_64, param(4));
	EXPECT_DOUBLE_EQ(0.5, rig->gui.use_control(4)->get_val());
	rig->host.idle();
	EXPECT_DOUBLE_EQ(double(VAL_64), rig->gui.use_control(4)->get_val());
	EXPECT_EQ(0, rig->gui.nbr_audio_thread_calls);

	EXPECT_EQ(rizi::MidiMgr::encode_ctrl_id(7, 0), bound_id(4));
	// The next refresh sees the binding: learn is off.
	EXPECT_FALSE(learn.is_autobind_activated());
	EXPECT_EQ(-1, midi().get_autobind_param());
	// Another controller binds nothing now.
	rig->advance(1.0);
	cc(8, 100);
	EXPECT_EQ(rizi::MidiMgr::encode_ctrl_id(7, 0), bound_id(4));
	EXPECT_FLOAT_EQ(VAL_64, param(4));
	// The learnt controller drives the parameter and the control.
	cc(7, 100);
	EXPECT_FLOAT_EQ(VAL_100, param(4));
	EXPECT_DOUBLE_EQ(double(VAL_100), rig->gui.use_control(4)->get_val());
}

TEST_F(LearnTest, StayModeRebindsToTheTouchedParameter)
{
	start("1");
	learn.activate_autobind(true);
	touch(4);
	cc(7, 64);
	cc(8, 100);
	EXPECT_TRUE(learn.is_autobind_activated());
	EXPECT_EQ(4, midi().get_autobind_param());
	EXPECT_EQ(rizi::MidiMgr::encode_ctrl_id(8, 0), bound_id(4));
	EXPECT_EQ(0u, midi().get_param_mapping().count(rizi::MidiMgr::encode_ctrl_id(7, 0)));
	EXPECT_FLOAT_EQ(VAL_100, param(4));
	// Touching another control moves learn to it.
	touch(5);
	EXPECT_EQ(5, midi().get_autobind_param());
	cc(9, 64);
	EXPECT_EQ(rizi::MidiMgr::encode_ctrl_id(9, 0), bound_id(5));
	EXPECT_EQ(rizi::MidiMgr::encode_ctrl_id(8, 0), bound_id(4));
	// Switched off by the user: nothing armed any more.
	learn.activate_autobind(false);
	EXPECT_EQ(-1, midi().get_autobind_param());
}

TEST_F(LearnTest, NoCandidateArmsNothing)
{
	start("0");
	learn.activate_autobind(true);
	EXPECT_TRUE(learn.is_autobind_activated());
	EXPECT_EQ(-1, midi().get_autobind_param());
	EXPECT_EQ(nullptr, learn.get_autobind_candidate_ref());
	cc(7, 64);
	EXPECT_EQ(0u, midi().get_param_mapping().count(rizi::MidiMgr::encode_ctrl_id(7, 0)));
	EXPECT_TRUE(learn.is_autobind_activated());
}

TEST_F(LearnTest, CandidateTouchedBeforeLearnIsArmedAtOnce)
{
	start("0");
	touch(2);
	EXPECT_EQ(2, learn.get_autobind_candidate_index());
	EXPECT_EQ(-1, midi().get_autobind_param());
	learn.activate_autobind(true);
	EXPECT_EQ(2, midi().get_autobind_param());
}

TEST(LearnWithoutMidi, KeepsItsOwnState)
{
	gui_test::TempHome home;
	EditorRig rig;
	rig.gui.param_index_arr = {1};
	ASSERT_EQ(0, rig.start());
	rizi::MidiAutoBindMgr learn;
	ASSERT_EQ(0, learn.init(rig.gui.mcl, *rig.gui.get_host()));
	// One listener per element of the list; only bound elements join a control.
	EXPECT_EQ(rig.gui.mcl.size(), learn.get_nbr_listeners());
	EXPECT_EQ(2, rig.gui.use_control(1)->get_nbr_listeners());
	learn.activate_autobind(true);
	rig.gui.use_control(1)->activate();
	EXPECT_TRUE(learn.is_autobind_activated());
	EXPECT_EQ(1, learn.get_autobind_candidate_index());
	learn.select_param(100);  // outside the list
	EXPECT_EQ(nullptr, learn.get_autobind_candidate_ref());
}

}  // namespace
