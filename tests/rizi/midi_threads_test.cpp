// The controller map under both threads at once: the audio thread looks controls up and
// learns while the main thread rebinds, erases and reloads. Run under ThreadSanitizer to see
// that no field is shared without an atomic hand-over.
#include "lib/rizi/MidiMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MidiMgrThreads, LookupsAndLearningWhileTheMainThreadRebinds)
{
	rizi::MidiMgr mgr;
	for (int p = 0; p < 16; ++p) {
		mgr.associate_param(p, 99, p);
	}
	std::atomic<bool> stop_flag{false};
	std::atomic<long> found{0};
	std::atomic<long> iterations{0};
	std::thread audio([&]() {
		int k = 0;
		while (!stop_flag.load(std::memory_order_relaxed)) {
			int param = -1;
			float norm = 0;
			mgr.autobind_cc_2_param(rizi::MidiMgr::encode_ctrl_id(99, k % 16), 8192, param, norm);
			if (param >= 0) {
				found.fetch_add(1, std::memory_order_relaxed);
				EXPECT_LT(param, 100);
			}
			mgr.autobind_cc_2_param(long(20 + k % 8) * 65536, 100, param, norm);
			++k;
			iterations.fetch_add(1, std::memory_order_relaxed);
		}
	});
	for (int round = 0; round < 2000 || iterations.load() < 20000; ++round) {
		mgr.associate_param(round % 16, 99, (round * 7) % 16);
		if (round % 50 == 0) {
			mgr.set_autobind_param(40 + round % 3);
		}
		if (round % 50 == 10) {
			mgr.clear_cur_autobind();
		}
		if (round % 97 == 0) {
			mgr.dissociate_param(round % 16);
		}
		mgr.process_idle();
	}
	stop_flag.store(true);
	audio.join();
	mgr.clear_cur_autobind();
	mgr.process_idle();
	EXPECT_GT(found.load(), 0);
	// Every parameter is on at most one control.
	int count[64] = {0};
	for (const auto& e : mgr.get_param_mapping()) {
		ASSERT_GE(e.second, 0);
		ASSERT_LT(e.second, 64);
		++count[e.second];
	}
	for (int c : count) {
		EXPECT_LE(c, 1);
	}
}

}  // namespace

#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/PMorpher.h"
#include "lib/rizi/ProgramSlot.h"

#include "rizi_host/FakeDsp.h"
#include "rizi_host/FakeGui.h"
#include "host/standin_host/TestHost.h"

#include <vector>

namespace {

// Morphs on the audio thread while the main thread runs its timer (host refresh, editor and
// host updates) and the host automates: a ThreadSanitizer run shows the hand-overs are sound.
TEST(MorpherThreads, AudioMorphsWhileTheMainThreadRefreshes)
{
	rizihost::FakeDsp::Config cfg;
	cfg.nbr_param = 32;
	cfg.plugin_name = "MorphThreads";
	rizihost::FakeDsp dsp(cfg);
	rizihost::FakeGui gui;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	host.attach(dsp, &gui, &bkg);
	ASSERT_EQ(host.start(44100), 0);
	dsp.use_preset_morpher()->set_param_change_freq(30000);
	rizi::ProgramSlot a;
	rizi::ProgramSlot b;
	a.set_nbr_param(32);
	b.set_nbr_param(32);
	for (int i = 0; i < 32; ++i) {
		a[i] = 0.1f;
		b[i] = 0.9f;
	}
	std::atomic<bool> stop_flag{false};
	std::thread audio([&]() {
		std::vector<float> in(256, 1.0f), out_l(256), out_r(256);
		float* out[2] = {out_l.data(), out_r.data()};
		const float* ins[2] = {in.data(), in.data()};
		for (int blk = 0; blk < 400; ++blk) {
			if (blk % 40 == 0) {
				dsp.use_preset_morpher()->do_start((blk / 40) % 2 ? a : b, 0.05f);
			}
			host.process(out, ins, 256);
		}
		stop_flag.store(true);
	});
	int k = 0;
	while (!stop_flag.load()) {
		host.idle();
		host.host_automation(k % 32, 0.5f);
		++k;
	}
	audio.join();
	host.idle();
	host.idle();
	EXPECT_FALSE(gui._param_list.empty());
}

}  // namespace
