// The spectrum switches' listeners between the hidden parameters and the display, and the
// background button's listener that deselects the parameter panel.
#include "DisplayKit.h"
#include "ProcessorRig.h"

#include "effect/gui/ListenerDeselect.h"
#include "effect/gui/ListenerFftDisplay.h"
#include "lib/rizi/HPDspMgr.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/MasterMgr.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"

#include <gtest/gtest.h>

using namespace display_test;

namespace {

TEST(SpectrumSwitch, ShowsAndHidesItsSpectrumAndWritesItsHiddenParameter)
{
	ProcessorRig rig(44100.0f);
	BoundDisplay d;
	rizi::HPGuiCmd cmd;
	cmd.set_main_mgr(rig.dsp->use_hp_main_mgr());

	reviru::EmptyCtrl sw_in;
	reviru::EmptyCtrl sw_out;
	ListenerFftDisplay l_in;
	ListenerFftDisplay l_out;
	l_in.init(d.display, ListenerFftDisplay::FftType_INPUT);
	l_out.init(d.display, ListenerFftDisplay::FftType_OUTPUT);
	for (ListenerFftDisplay* l : {&l_in, &l_out}) {
		l->set_cmd(cmd);
	}
	rizi::NormalizedParamInterface& hp_in = rig.dsp->use_hp_main_mgr().use_param_ref(5);
	rizi::NormalizedParamInterface& hp_out = rig.dsp->use_hp_main_mgr().use_param_ref(6);
	l_in.associate_param(5, hp_in);
	l_out.associate_param(6, hp_out);
	sw_in.set_listener(&l_in);
	sw_out.set_listener(&l_out);

	// The stored state shown without any user action (tag 0).
	sw_in.set_val_auto(0.0, 0);
	EXPECT_FALSE(d.display.is_fft_in_enabled());
	EXPECT_TRUE(d.display.is_fft_out_enabled());
	sw_in.set_val_auto(0.5, 0);
	EXPECT_TRUE(d.display.is_fft_in_enabled());

	// The user's click: the hidden parameter follows, and so does the display.
	sw_out.set_val_user(0.0, 200);
	EXPECT_FALSE(d.display.is_fft_out_enabled());
	EXPECT_EQ(0.0f, hp_out.get_val_norm());
	sw_out.set_val_user(1.0, 200);
	EXPECT_TRUE(d.display.is_fft_out_enabled());
	EXPECT_EQ(1.0f, hp_out.get_val_norm());
	EXPECT_TRUE(d.display.is_fft_in_enabled());

	// Restored: the switch still writes its parameter but leaves the display alone.
	l_out.restore();
	EXPECT_EQ(nullptr, l_out.use_display());
	sw_out.set_val_user(0.0, 200);
	EXPECT_TRUE(d.display.is_fft_out_enabled());
	EXPECT_EQ(0.0f, hp_out.get_val_norm());
	sw_in.set_listener(nullptr);
	sw_out.set_listener(nullptr);
}

TEST(Deselect, BackgroundClickLeavesNoParameterSelected)
{
	rizi::MasterMgr master;
	rizi::NumParamMgrInterface mgr;
	mgr.set_master_mgr_ptr(&master);
	reviru::EmptyCtrl button;
	ListenerDeselect l;
	button.set_listener(&l);

	// Nothing selected, no master: nothing happens.
	button.send_custom_event(0, nullptr);
	l.set_master_mgr(master);
	button.send_custom_event(0, nullptr);
	EXPECT_EQ(nullptr, master.use_current_mgr_ptr());

	master.set_current_mgr_ptr(&mgr);
	button.send_custom_event(1, nullptr);  // not the button's press
	EXPECT_EQ(&mgr, master.use_current_mgr_ptr());
	button.send_custom_event(0, nullptr);
	EXPECT_EQ(nullptr, master.use_current_mgr_ptr());
	button.set_listener(nullptr);
}

}  // namespace
