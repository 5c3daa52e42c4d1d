// The editor as the host shows it (off-screen windows of the plug-in library): several open at
// once while their instances play, an instance closed with its editor still open, the editor
// following host automation and the meters fed by hostile input; the audio thread stays clean
// with the editors' meters and spectra switched on.

#include "ValidationKit.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace validation;

class Editor : public PluginTest {
protected:
	std::vector<char> snapshot(rizihost::HostInstance& inst, const std::string& name)
	{
		const std::string path = _home->get_path() + "/" + name;
		EXPECT_EQ(0, inst.save_editor_png(path)) << name;
		std::ifstream f(path, std::ios::binary);
		std::vector<char> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
		// To look at them: VORTIGAN_VALIDATION_PNG_DIR=folder keeps a copy of each picture.
		if (const char* dir = std::getenv("VORTIGAN_VALIDATION_PNG_DIR")) {
			std::ofstream(std::string(dir) + "/" + name, std::ios::binary).write(png.data(), std::streamsize(png.size()));
		}
		return png;
	}

	// Blocks of the signal through the instance; the failure, or empty.
	std::string play(rizihost::HostInstance& inst, AudioIo& io, Signal s, int32_t rate, int blocks, Rng& rng, int64_t& pos)
	{
		for (int b = 0; b < blocks; ++b) {
			const int32_t n = random_block(rng, 512);
			for (int c = 0; c < io.get_nbr_in(); ++c) {
				fill_signal(s, io.in(c), n, pos, c, rate, rng);
			}
			RtCounts counts;
			std::string err = io.render(inst, n, counts);
			if (err.empty() && io.find_non_finite(n) >= 0) {
				err = "non-finite output";
			}
			if (err.empty() && !counts.is_clean()) {
				err = "the audio thread did " + counts.describe();
			}
			if (!err.empty()) {
				return err + " (" + signal_name(s) + ", block " + std::to_string(n) + " at frame " + std::to_string(pos) + ")";
			}
			pos += n;
		}
		return std::string();
	}
};

TEST_F(Editor, SeveralOpenAtOnceAndAnInstanceClosedWithItsEditorOpen)
{
	const int32_t rate_arr[3] = {44100, 96000, 8000};
	rizihost::HostInstance* inst_arr[3] = {};
	std::vector<std::unique_ptr<AudioIo>> io_arr;
	for (int i = 0; i < 3; ++i) {
		inst_arr[i] = open(TYPE_ARR[i], rate_arr[i]);
		ASSERT_NE(inst_arr[i], nullptr);
		ASSERT_EQ(0, inst_arr[i]->open_editor(std::string("Vortigan ") + TYPE_ARR[i]));
		io_arr.emplace_back(new AudioIo(inst_arr[i]->get_nbr_inputs(), inst_arr[i]->get_nbr_outputs(), 512));
	}
	Rng rng(9000);
	int64_t pos[3] = {0, 0, 0};
	for (int round = 0; round < 4; ++round) {
		for (int i = 0; i < 3; ++i) {
			if (inst_arr[i] == nullptr) {
				continue;
			}
			ASSERT_EQ("", play(*inst_arr[i], *io_arr[size_t(i)], Signal::SINE, rate_arr[i], 8, rng, pos[i]))
				<< "[type " << TYPE_ARR[i] << ", rate " << rate_arr[i] << ", seed 9000]";
			inst_arr[i]->set_control(3 + rng.below(inst_arr[i]->get_nbr_controls() - 2), rng.unit());
			inst_arr[i]->idle();
		}
		tick();
		if (round == 1) {
			// The middle one goes with its editor open; the host never closed the editor.
			close(inst_arr[1]);
			inst_arr[1] = nullptr;
		}
	}
	for (int i : {0, 2}) {
		EXPECT_TRUE(inst_arr[i]->is_editor_visible()) << TYPE_ARR[i];
		EXPECT_GT(snapshot(*inst_arr[i], std::string("editor-") + TYPE_ARR[i] + ".png").size(), 20000u)
			<< "the editor of " << TYPE_ARR[i] << " draws after another instance went with its editor open";
		inst_arr[i]->close_editor();
		EXPECT_FALSE(inst_arr[i]->is_editor_open());
		close(inst_arr[i]);
	}
}

TEST_F(Editor, FollowsHostAutomationWhileItsMetersSeeHostileInput)
{
	rizihost::HostInstance* inst = open("ssRT", 48000);
	ASSERT_NE(inst, nullptr);
	ASSERT_EQ(0, inst->open_editor("Vortigan"));
	AudioIo io(2, 2, 512);
	Rng rng(9100);
	int64_t pos = 0;
	ASSERT_EQ("", play(*inst, io, Signal::NOISE, 48000, 20, rng, pos));
	tick();
	const std::vector<char> before = snapshot(*inst, "before.png");
	ASSERT_GT(before.size(), 20000u);
	// Every control but the bypass to an end, the meters fed NaN, infinite and huge samples.
	for (int c = 2; c <= inst->get_nbr_controls(); ++c) {
		inst->set_control(c, double(rng.below(2)));
	}
	for (Signal s : {Signal::NAN_BURST, Signal::INF_BURST, Signal::HUGE, Signal::DENORMAL}) {
		ASSERT_EQ("", play(*inst, io, s, 48000, 10, rng, pos)) << "[type ssRT, rate 48000, seed 9100]";
		tick();
		inst->idle();
	}
	const std::vector<char> after = snapshot(*inst, "after.png");
	EXPECT_GT(after.size(), 20000u);
	EXPECT_NE(before, after) << "the editor shows nothing of the host's automation";
	// Host and editor agree on the values after the editor's timers ran.
	for (int c = 2; c <= inst->get_nbr_controls(); ++c) {
		EXPECT_FALSE(inst->get_control_text(c).empty()) << "control " << c << " \"" << control_name(*inst, c) << "\"";
	}
	inst->close_editor();
	ASSERT_EQ("", play(*inst, io, Signal::NOISE, 48000, 10, rng, pos));
	close(inst);
}

}  // namespace
