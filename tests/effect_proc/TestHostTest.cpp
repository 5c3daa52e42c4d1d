// The processor driven end to end by the framework's test host: start-up
// sequence, host automation through the priority list, NRPN defaults, audio.
#include "ProcFixture.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/MidiMgr.h"
#include "host/standin_host/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace proc_test;

namespace {

TEST(ProcTestHost, StartAutomationNrpnDefaultsAndAudio)
{
	quarnel::dsp::BasicMixingAlign::setup();
	setup_bundle();
	std::unique_ptr<VortiganDsp> dsp(new VortiganDsp);
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	host.attach(*dsp, nullptr, &bkg);
	host.enable_midi();
	ASSERT_EQ(0, host.start(48000.0f));
	EXPECT_EQ(48000.0f, dsp->get_sample_freq());
	EXPECT_TRUE(host.is_bkg_started());

	const rizi::MidiMgr::ParamMap& map = host.use_midi_mgr()->get_param_mapping();
	ASSERT_EQ(100u, map.size());
	EXPECT_EQ(35, map.at(rizi::MidiMgr::encode_ctrl_id(99, 35)));

	// Host control 4 is "Dry/Wet mix" (index 2): 0 leaves the dry signal.
	EXPECT_TRUE(host.host_automation(2, 0.0f));
	const long n = 4096;
	std::vector<float> l = make_sine(n, 500.0, 48000.0, 0.5f);
	std::vector<float> r = make_sine(n, 700.0, 48000.0, 0.5f);
	std::vector<float> ol(n), orr(n);
	for (long pos = 0; pos < n; pos += 256) {
		float* out_arr[2] = {ol.data() + pos, orr.data() + pos};
		const float* in_arr[2] = {l.data() + pos, r.data() + pos};
		host.process(out_arr, in_arr, 256);
	}
	for (long i = 1024; i < n; ++i) {
		ASSERT_NEAR(l[i], ol[i], 1e-5f);
		ASSERT_NEAR(r[i], orr[i], 1e-5f);
	}
	host.stop();
	EXPECT_FALSE(host.is_bkg_started());
	EXPECT_EQ(0, bkg.get_nbr_jobs());
	dsp.reset();
}

}  // namespace
