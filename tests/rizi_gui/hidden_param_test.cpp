// Hidden parameters from the editor's side: user changes go to the audio object without any
// priority, the audio object's changes show on the bound control with tag 0, refreshes use
// tag 1, and the links hold without an editor or without a bound control.
#include "rizi_gui/GuiTestKit.h"

#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <gtest/gtest.h>

using gui_test::EditorRig;

namespace {

class HiddenParamTest : public ::testing::Test {
protected:
	HiddenParamTest()
	{
		rig.gui.param_index_arr = {0};
		rig.gui.hidden_index_arr = {1};  // hidden parameter 0 has no control
		EXPECT_EQ(0, rig.start());
		rig.host.clear_host_writes();
	}

	rizi::NormalizedParamInterface& hp(int i) { return rig.dsp.use_hp_dsp_mgr().use_param_ref(i); }
	reviru::ControlInterface& hctrl() { return *rig.gui.use_hidden_control(1); }

	gui_test::TempHome home;
	EditorRig rig;
};

TEST_F(HiddenParamTest, EditorChangeIsStoredWithoutPriority)
{
	// The audio object (its state chunk) wrote the parameter a moment ago.
	rig.dsp.use_hp_dsp_cmd().set_param(1, 0.2f);
	EXPECT_DOUBLE_EQ(double(0.2f), hctrl().get_val());
	EXPECT_TRUE(hctrl().set_val_user(0.8, 200));
	EXPECT_FLOAT_EQ(0.8f, hp(1).get_val_norm());
	EXPECT_DOUBLE_EQ(0.8, hctrl().get_val());
	// Any tag: the listener does not look at it, nor at the host.
	EXPECT_TRUE(hctrl().set_val_user(0.1, 1));
	EXPECT_FLOAT_EQ(0.1f, hp(1).get_val_norm());
	EXPECT_TRUE(rig.host.use_host_writes().empty());
	for (int i = 0; i < rig.dsp.get_nbr_param(); ++i) {
		EXPECT_EQ(0, rig.host.use_prio_list().use_entry(i).get_owner_priority()) << i;
	}
}

TEST_F(HiddenParamTest, TagsOfDisplayAndRefresh)
{
	rizi::HPMetaControl& meta = rig.gui.hp_mcl[1];
	rizi::HPListenerBase& main = *meta.use_listener();
	gui_test::SpyListener spy;
	hctrl().push_back_listener(&spy);

	rig.dsp.use_hp_dsp_cmd().set_param(1, 0.6f);  // the audio object's road: tag 0
	hp(1).write_val_norm(0.7f);  // behind the editor's back
	main.update_display();  // tag 1
	meta.update_param();  // tag 1
	ASSERT_EQ(3u, spy.tag_arr.size());
	EXPECT_EQ(0, spy.tag_arr[0]);
	EXPECT_DOUBLE_EQ(double(0.6f), spy.val_arr[0]);
	EXPECT_EQ(1, spy.tag_arr[1]);
	EXPECT_EQ(1, spy.tag_arr[2]);
	EXPECT_DOUBLE_EQ(double(0.7f), hctrl().get_val());

	// connect replaces every listener the control had, also when it is already first.
	meta.connect(hctrl(), main);
	ASSERT_EQ(1, hctrl().get_nbr_listeners());
	EXPECT_EQ(&main, hctrl().get_listener());
	EXPECT_EQ(&hp(1), meta.use_param());
}

TEST_F(HiddenParamTest, UnboundIndexStillChangesTheAudioObject)
{
	const int nbr_before = rig.gui.hp_mgr.nbr_set;
	rig.dsp.use_hp_dsp_cmd().set_param(0, 0.9f);
	EXPECT_FLOAT_EQ(0.9f, hp(0).get_val_norm());
	EXPECT_EQ(nbr_before + 1, rig.gui.hp_mgr.nbr_set);  // the editor was asked and showed nothing
	EXPECT_FALSE(rig.gui.hp_mcl[0].is_connected());
	EXPECT_EQ(2, rig.gui.hp_mgr.get_nbr_param());
	// Through the editor's command object as well.
	rig.gui.hp_cmd.set_param(0, 0.1f);
	EXPECT_FLOAT_EQ(0.1f, hp(0).get_val_norm());
	EXPECT_EQ(2, rig.gui.hp_cmd.get_nbr_param());
}

TEST(HiddenParamLinks, CountAndRoadWithoutEditor)
{
	rizihost::FakeDsp::Config cfg;
	cfg.nbr_hidden = 3;
	rizihost::FakeDsp dsp(cfg);
	EXPECT_EQ(0, dsp.use_hp_main_mgr().get_nbr_param());
	EXPECT_EQ(0, dsp.use_hp_dsp_mgr().get_nbr_param());
	rizihost::TestHost host;
	host.attach(dsp, nullptr, nullptr);
	gui_test::TempHome home;
	ASSERT_EQ(0, host.start(44100.0f));
	EXPECT_EQ(3, dsp.use_hp_main_mgr().get_nbr_param());
	dsp.use_hp_dsp_cmd().set_param(2, 0.35f);
	EXPECT_FLOAT_EQ(0.35f, dsp.use_hp_dsp_mgr().use_param_ref(2).get_val_norm());
	EXPECT_EQ(nullptr, dsp.use_hp_main_mgr().use_gui_mgr());
	host.stop();
	EXPECT_EQ(0, dsp.use_hp_dsp_mgr().get_nbr_param());
}

}  // namespace
