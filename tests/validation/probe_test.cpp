// The audio-thread counters themselves: a zero from them means something only if they see the
// plug-in bundle's own calls. A main-thread call into the bundle that allocates and locks (a
// state chunk's size) must show up in them. And the very first block a new audio thread plays
// is as clean as any other (nothing set up per thread on first use).

#include "ValidationKit.h"

namespace {

using namespace validation;

class RtProbeCheck : public PluginTest {};

TEST_F(RtProbeCheck, SeesTheBundlesOwnHeapAndLockCalls)
{
	rizihost::HostInstance* inst = open("ssRT", 44100);
	ASSERT_NE(inst, nullptr);
	RtCounts counts;
	{
		RtScope scope;
		int32_t size = 0;
		ASSERT_EQ(0, inst->get_chunk_size(make_plugin_fcc("QVOC"), size));
		counts = scope.get();
	}
	EXPECT_GT(counts._alloc + counts._new, 0u) << "the bundle's heap calls are not counted: " << counts.describe();
	EXPECT_GT(counts._lock, 0u) << "the bundle's lock calls are not counted: " << counts.describe();
	close(inst);
}

TEST_F(RtProbeCheck, TheFirstBlockOnANewAudioThreadIsClean)
{
	rizihost::HostInstance* inst = open("ssRT", 44100);
	ASSERT_NE(inst, nullptr);
	AudioIo io(2, 2, 64);
	for (int t = 0; t < 3; ++t) {
		RtCounts counts;
		std::string err;
		std::thread audio([&]() { err = io.render(*inst, 64, counts); });
		audio.join();
		EXPECT_EQ("", err);
		Repro repro;
		repro._type = "ssRT";
		repro._rate = 44100;
		repro._block = 64;
		repro._what = "first block of audio thread " + std::to_string(t);
		expect_rt_clean(counts, repro);
	}
	close(inst);
}

}  // namespace
