// The host's two threads at once, as in a session: an audio thread plays blocks of changing
// size with MIDI (controllers, NRPNs, Cordovan's keys), while the main thread automates, saves
// and restores the state, loads programs and banks, moves the tempo, runs the plug-in's timers
// and opens and closes the editor (drawing it, asking for controls under points, highlights).
// The audio thread neither allocates nor locks through all of it, and its output stays finite.

#include "ValidationKit.h"

#include "support/CaseName.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using namespace validation;

// Plays one plug-in instance from two threads: an AudioThread runs a lambda that delivers MIDI and
// renders blocks, while the test body keeps changing the same instance. Once the thread runs, only
// the lambda touches io, audio_rng, audio_pos and midi; inst and _host are used from both sides.
// The counts and the error are read, and the instance released, only after audio.stop() has joined
// the thread.
struct ConcCase {
	const char* _type;
	bool _editor;
};

// GoogleTest needs unique case names; each type runs twice, so the suffix tells the two apart.
std::string case_name(const ConcCase& c)
{
	return testsupport::case_name(std::string(c._type) + (c._editor ? "_with_editor" : "_without_editor"));
}

class Concurrency : public PluginTest, public ::testing::WithParamInterface<ConcCase> {};

TEST_P(Concurrency, TheMainThreadWorksWhileTheAudioThreadPlays)
{
	const ConcCase cc = GetParam();
	const int32_t rate = 44100;
	rizihost::HostInstance* inst = open(cc._type, rate);
	ASSERT_NE(inst, nullptr);
	const OSType maker = get_maker(*inst);
	Bytes state = save_payload(*inst, "QVOC");
	ASSERT_TRUE(set_cordovan_all_keys(state));
	ASSERT_EQ(0, restore_payload(*inst, "QVOC", state, maker));
	const Bytes bank = find_part(state, "Bank");
	const std::vector<Bytes> prog_arr = split_bank(bank);
	ASSERT_EQ(12u, prog_arr.size());

	const uint64_t seed = 8000 + (cc._editor ? 1u : 0u);
	// The audio thread's own objects.
	AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 1024);
	Rng audio_rng(seed);
	int64_t audio_pos = 0;
	std::vector<DirectMidiPacket> midi;
	midi.reserve(64);
	// Declared after the objects the lambda captures by reference: locals are destroyed in reverse
	// order, so on an early ASSERT return this goes before them.
	AudioThread audio([&](RtCounts& counts) -> std::string {
		const int32_t n = random_block(audio_rng, 1024);
		midi.clear();
		add_random_midi(midi, audio_rng, audio_rng.below(6), n);
		_host.deliver_counted(*inst, midi.data(), int32_t(midi.size()), counts);
		for (int c = 0; c < io.get_nbr_in(); ++c) {
			fill_signal(Signal::NOISE, io.in(c), n, audio_pos, c, rate, audio_rng);
		}
		std::string err = io.render(*inst, n, counts);
		if (err.empty() && io.find_non_finite(n) >= 0) {
			err = "non-finite output";
		}
		if (!err.empty()) {
			// audio_pos has not moved on yet, so the message names the first frame of the failing
			// block.
			err += " at frame " + std::to_string(audio_pos) + ", block " + std::to_string(n);
		}
		audio_pos += n;
		return err;
	});
	ASSERT_TRUE(audio.wait_blocks(4)) << audio.get_error();

	// A generator of its own, since Rng has no locking and a shared one would make both sequences
	// depend on thread timing.
	Rng rng(seed * 3);
	const int nbr = inst->get_nbr_controls();
	std::string png_path;
	for (int round = 0; round < 4; ++round) {
		if (cc._editor) {
			ASSERT_EQ(0, inst->open_editor("Vortigan")) << "round " << round;
		}
		for (int step = 0; step < 10; ++step) {
			// Values 4 and 5 both reach default, so about a third of the steps automate controls.
			switch (rng.below(6)) {
			case 0:
				ASSERT_EQ(0, restore_payload(*inst, "QVPS", prog_arr[size_t(rng.below(12))], maker));
				break;
			case 1:
				ASSERT_EQ(0, restore_payload(*inst, "QVPB", bank, maker));
				break;
			case 2: {
				const Bytes now = save_payload(*inst, "QVOC");
				ASSERT_FALSE(now.empty());
				// Half the time the starting state returns, which switches Cordovan's keys on
				// again after other changes.
				ASSERT_EQ(0, restore_payload(*inst, "QVOC", rng.chance(0.5) ? now : state, maker));
				break;
			}
			case 3:
				_host.set_tempo(rng.range(40.0, 300.0));
				break;
			default:
				for (int k = 0; k < 8; ++k) {
					// Gives 2 to nbr, so the bypass (control 1) is never switched on; with nbr =
					// 10, below(9) gives 0 to 8.
					inst->set_control(2 + rng.below(nbr - 1), rng.unit());
				}
				break;
			}
			tick(0.02);
			if (cc._editor) {
				inst->idle();
				const int32_t control = inst->choose_control(rng.below(800), rng.below(700));
				if (control > 0) {
					inst->use_process().HostSetControlHighlight(control, int16_t(rng.below(2)), 2);
				}
			}
			// Paces this thread against the audio: round 2, step 5 waits for block 240. The result
			// may be ignored because a failure is kept for get_error() below.
			audio.wait_blocks(int64_t(round) * 100 + step * 8);
		}
		// Must come before close_editor(), while the editor is still open.
		if (cc._editor && round == 2) {
			png_path = _home->get_path() + "/editor-playing.png";
			ASSERT_EQ(0, inst->save_editor_png(png_path));
			if (const char* dir = std::getenv("VORTIGAN_VALIDATION_PNG_DIR")) {
				std::ifstream src(png_path, std::ios::binary);
				std::ofstream dst(std::string(dir) + "/editor-playing-" + cc._type + ".png", std::ios::binary);
				dst << src.rdbuf();
			}
		}
		if (cc._editor) {
			inst->close_editor();
			EXPECT_FALSE(inst->is_editor_open());
		}
	}
	const int64_t blocks = audio.stop();
	EXPECT_EQ("", audio.get_error()) << "[type " << cc._type << ", rate " << rate << ", seed " << seed << "]";
	// The last step waited for block 372 (3 * 100 + 9 * 8), so fewer means the audio thread failed
	// or stalled.
	EXPECT_GT(blocks, 100);
	Repro repro;
	repro._type = cc._type;
	repro._rate = rate;
	repro._seed = seed;
	repro._what = std::to_string(blocks) + " blocks" + (cc._editor ? " with the editor opened and closed" : "");
	expect_rt_clean(audio.get_counts(), repro);
	close(inst);
}

INSTANTIATE_TEST_SUITE_P(Validation, Concurrency,
                         ::testing::Values(ConcCase{"mmRT", false}, ConcCase{"msRT", false}, ConcCase{"ssRT", false},
                                           ConcCase{"mmRT", true}, ConcCase{"msRT", true}, ConcCase{"ssRT", true}),
                         [](const ::testing::TestParamInfo<ConcCase>& info) { return case_name(info.param); });

}  // namespace
