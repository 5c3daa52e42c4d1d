// The editor's hidden-parameter manager: seven hidden meta-controls; a change reported on the
// editor thread shows at once without being sent back, one reported on another thread waits,
// untouched, for the editor's next timer tick.
#include "effect_gui_setup/EditorKit.h"

#include "lib/reviru/FlipFlop.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/HPListenerBase.h"
#include "rizi_host/FakeDsp.h"

#include <gtest/gtest.h>

#include <thread>
#include <typeinfo>

using reviru::Coord2D;
using setup_test::EditorRig;

namespace {

const int HP_SPECTRUM_IN = 5;

// The input spectrum switch bound to its hidden parameter, as the effect panel binds it.
class SpectrumSwitch {
public:
	explicit SpectrumSwitch(EditorRig& rig)
	: _rig(rig)
	{
		rig.gui.gui_setup.setup_ff_spec_in(ff);
		ff.set_rel_coord(Coord2D(524, 59));
		HPGuiMgr& mgr = rig.gui.hp_mgr;
		listener.set_meta_list(mgr.use_hp_mcl());
		listener.set_cmd(rig.gui.hp_cmd);
		listener.associate_param(HP_SPECTRUM_IN, mgr.use_param_ref(HP_SPECTRUM_IN));
		mgr.use_hp_mcl()[HP_SPECTRUM_IN].connect(ff, listener);
		rig.gui.mid.push_back(ff);
		rig.gui.mid.refresh_child_coord();
		listener.update_display();
	}
	~SpectrumSwitch()
	{
		_rig.gui.mid.erase(ff);
		ff.set_listener(nullptr);
	}

	reviru::FlipFlop ff;
	rizi::HPListenerBase listener;

private:
	EditorRig& _rig;
};

float hidden_val(EditorRig& rig, int index)
{
	return rig.dsp.use_hp_dsp_mgr().use_param_ref(index).get_val_norm();
}

}  // namespace

TEST(HiddenParams, SevenMetaControlsWhateverTheProcessorRegisters)
{
	EditorRig rig;
	EXPECT_EQ(7, rig.gui.hp_mgr.get_nbr_param());
	EXPECT_EQ(7, rig.gui.hp_mgr.use_hp_mcl().size());
	EXPECT_EQ(&rig.dsp.use_hp_dsp_mgr().use_param_ref(4), &rig.gui.hp_mgr.use_param_ref(4));
	EXPECT_EQ(&rig.gui.hp_mgr, rig.dsp.use_hp_main_mgr().use_gui_mgr());
}

// The audio object must be the effect's: anything else (or none) is refused.
TEST(HiddenParams, InitRefusesAnotherAudioObject)
{
	setup_test::TestEditor gui;
	HPGuiMgr mgr;
	EXPECT_THROW(mgr.init(gui), std::bad_cast);
	rizihost::FakeDsp other{rizihost::FakeDsp::Config()};
	gui.set_dsp(other);
	EXPECT_THROW(mgr.init(gui), std::bad_cast);
}

// On the editor thread: set_param(5, 1) switches the input spectrum switch on, and nothing
// goes back to the audio object; a user's click goes to the audio object through the command
// object and comes back the same.
TEST(HiddenParams, EditorThreadChangesShowAtOnce)
{
	EditorRig rig;
	SpectrumSwitch sw(rig);
	const float before = hidden_val(rig, HP_SPECTRUM_IN);
	rig.gui.hp_mgr.set_param(HP_SPECTRUM_IN, 1.0f);
	EXPECT_EQ(1.0, sw.ff.get_val());
	EXPECT_EQ(before, hidden_val(rig, HP_SPECTRUM_IN));
	rig.gui.hp_mgr.set_param(HP_SPECTRUM_IN, 0.0f);
	EXPECT_EQ(0.0, sw.ff.get_val());

	// Through the audio object's main manager, as a restored state does.
	rig.dsp.use_hp_dsp_cmd().set_param(HP_SPECTRUM_IN, 1.0f);
	EXPECT_EQ(1.0, sw.ff.get_val());
	EXPECT_EQ(1.0f, hidden_val(rig, HP_SPECTRUM_IN));

	// The user: the click reaches the audio object's parameter.
	rig.click(sw.ff.get_coord() + Coord2D(8, 6));
	EXPECT_EQ(0.0f, hidden_val(rig, HP_SPECTRUM_IN));
	EXPECT_EQ(0.0, sw.ff.get_val());

	// Indexes outside the list, and unbound entries, are ignored.
	for (const int index : {-1, 7, 100, 0, 6}) {
		rig.gui.hp_mgr.set_param(index, 1.0f);
	}
	EXPECT_EQ(0.0, sw.ff.get_val());
}

// Another thread's change leaves the control alone; the next tick of the editor's timer shows
// the parameter's value as it is then. A later change on the editor thread wins over a
// waiting one.
TEST(HiddenParams, OtherThreadsChangesWaitForTheEditorsTimer)
{
	EditorRig rig;
	SpectrumSwitch sw(rig);
	rig.dsp.use_hp_dsp_cmd().set_param(HP_SPECTRUM_IN, 0.0f);
	ASSERT_EQ(0.0, sw.ff.get_val());

	std::thread other([&rig] { rig.dsp.use_hp_dsp_cmd().set_param(HP_SPECTRUM_IN, 1.0f); });
	other.join();
	EXPECT_EQ(1.0f, hidden_val(rig, HP_SPECTRUM_IN));
	EXPECT_EQ(0.0, sw.ff.get_val());
	EXPECT_TRUE(rig.gui.hp_mgr.has_pending(HP_SPECTRUM_IN));
	// Not on another thread either.
	std::thread other_apply([&rig] { rig.gui.hp_mgr.apply_pending(); });
	other_apply.join();
	EXPECT_EQ(0.0, sw.ff.get_val());

	ASSERT_TRUE(rig.gui.timer.is_running());
	rig.clock.advance(1.0 / 30);
	rig.window.tick(rig.gui.timer.get_timer_id());
	EXPECT_EQ(1.0, sw.ff.get_val());
	EXPECT_FALSE(rig.gui.hp_mgr.has_pending(HP_SPECTRUM_IN));

	std::thread again([&rig] { rig.dsp.use_hp_dsp_cmd().set_param(HP_SPECTRUM_IN, 1.0f); });
	again.join();
	rig.dsp.use_hp_dsp_cmd().set_param(HP_SPECTRUM_IN, 0.0f);
	EXPECT_EQ(0.0, sw.ff.get_val());
	EXPECT_FALSE(rig.gui.hp_mgr.has_pending(HP_SPECTRUM_IN));
	rig.clock.advance(1.0 / 30);
	rig.window.tick(rig.gui.timer.get_timer_id());
	EXPECT_EQ(0.0, sw.ff.get_val());
}
