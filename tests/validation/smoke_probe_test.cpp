/*
 * Measures and prints, with no assertion of its own, so a slow or refused instance shows up in the
 * output and not as a failed test. For each rate and effect type it creates an instance, renders
 * 40 blocks of noise and releases it, restarting one stopwatch before each step. One more instance
 * at 44100 then lists its controls, chunk ids, view size and the counters seen during a chunk-size
 * query.
 */
#include "ValidationKit.h"
#include <chrono>
#include <cstdio>
using namespace validation;
class Probe : public PluginTest {};
TEST_F(Probe, Timing)
{
	auto t0 = std::chrono::steady_clock::now();
	// Reads t0 by reference, so assigning t0 restarts the measurement.
	auto el = [&]() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
	for (int32_t rate : {8000, 11025, 44100, 192000, 384000, 1000, 500000}) {
		for (const char* type : TYPE_ARR) {
			t0 = std::chrono::steady_clock::now();
			rizihost::HostInstance* inst = _host.create_instance(type_index(_host, type), rate);
			double tc = el();
			if (!inst) { printf("%s %d: no instance\n", type, rate); continue; }
			AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 4096);
			Rng rng(1);
			RtCounts counts;
			t0 = std::chrono::steady_clock::now();
			int64_t pos = 0;
			for (int b = 0; b < 40; ++b) {
				for (int c = 0; c < io.get_nbr_in(); ++c) fill_signal(Signal::NOISE, io.in(c), 1024, pos, c, rate, rng);
				std::string e = io.render(*inst, 1024, counts);
				if (!e.empty()) printf("err %s\n", e.c_str());
				pos += 1024;
			}
			// Covers filling the noise as well as rendering it.
			double tr = el();
			printf("%s %d: create %.3f s, 40960 frames %.3f s, in %d out %d, %s\n", type, rate, tc, tr, inst->get_nbr_inputs(), inst->get_nbr_outputs(), counts.describe().c_str());
			t0 = std::chrono::steady_clock::now();
			_host.release_instance(inst);
			printf("  release %.3f\n", el());
		}
	}
	rizihost::HostInstance* inst = _host.create_instance(0, 44100);
	printf("controls %d\n", inst->get_nbr_controls());
	for (int c = 1; c <= inst->get_nbr_controls(); ++c) {
		auto info = inst->get_control_info(c);
		printf("%d %s kind %d steps %d def %d auto %d text '%s'\n", c, info.fName, info.fKind, info.fNumSteps, info.fDefaultValue, info.fAutomatable, inst->get_control_text(c).c_str());
	}
	for (OSType id : inst->list_chunks()) printf("chunk %08x\n", id);
	int32_t w=0,h=0; inst->use_process().HostGetViewSize(&w,&h); printf("view %d x %d\n", w, h);
	{
		// The scope must open before the call it counts.
		RtScope s; int32_t size = 0; inst->use_process().HostGetChunkSize(make_plugin_fcc("QVOC"), &size);
		printf("chunk size in bundle: %s (size %d)\n", s.get().describe().c_str(), size);
	}
}
