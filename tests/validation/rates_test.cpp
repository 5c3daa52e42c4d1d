// Sample rates the plug-in does not play at (none, negative, below 8 kHz, above 384 kHz, the
// largest a host can pass): the instance is refused, or it is a quiet instance that answers
// every host call without harm (controls, texts, chunks, audio, MIDI, idle time, the editor)
// and goes again cleanly.

#include "ValidationKit.h"

#include <cmath>
#include <limits>

namespace {

using namespace validation;

class Rates : public PluginTest {};

TEST_F(Rates, OutsideTheRangeAreRefusedOrAnswerEveryHostCallHarmlessly)
{
	const int32_t rate_arr[] = {0, -44100, 1, 7999, 384001, 1000000, std::numeric_limits<int32_t>::max()};
	for (const int32_t rate : rate_arr) {
		for (const char* type : TYPE_ARR) {
			SCOPED_TRACE(std::string("[type ") + type + ", rate " + std::to_string(rate) + "]");
			rizihost::HostInstance* inst = _host.create_instance(type_index(_host, type), rate);
			if (inst == nullptr) {
				continue;  // refused
			}
			// Controls, their texts and the bypass, whatever there is of them.
			const int nbr = inst->get_nbr_controls();
			for (int c = 0; c <= nbr + 1; ++c) {
				inst->get_control_info(c);
				inst->set_control(c, 0.7);
				inst->get_control_value(c);
				inst->get_control_text(c);
			}
			inst->set_bypass(true);
			inst->set_bypass(false);
			// Chunks: saving may be refused; restoring a state of a working instance is refused or
			// taken.
			for (const char* code : {"QVOC", "QVPS", "QVPB", "QVBK", "Ctls", "Midi"}) {
				int32_t size = 0;
				inst->get_chunk_size(make_plugin_fcc(code), size);
				save_payload(*inst, code);
			}
			{
				rizihost::HostInstance* good = open(type, 44100);
				ASSERT_NE(good, nullptr);
				const Bytes state = save_payload(*good, "QVOC");
				const OSType maker = get_maker(*good);
				close(good);
				restore_payload(*inst, "QVOC", state, maker);
				restore_payload(*inst, "QVPS", find_part(state, "Sett"), maker);
				restore_payload(*inst, "QVPB", find_part(state, "Bank"), maker);
			}
			// Audio and MIDI.
			AudioIo io(inst->get_nbr_inputs() > 0 ? inst->get_nbr_inputs() : 1,
			           inst->get_nbr_outputs() > 0 ? inst->get_nbr_outputs() : 1, 512);
			Rng rng(10000);
			for (int b = 0; b < 4; ++b) {
				std::vector<DirectMidiPacket> midi;
				add_random_midi(midi, rng, 6, 512);
				RtCounts counts;
				_host.deliver_counted(*inst, midi.data(), int32_t(midi.size()), counts);
				for (int c = 0; c < io.get_nbr_in(); ++c) {
					fill_signal(Signal::NOISE, io.in(c), 512, 512 * b, c, 44100, rng);
				}
				Repro repro;
				repro._type = type;
				repro._rate = rate;
				repro._block = 512;
				repro._seed = 10000;
				repro._what = "an instance at a rate outside 8 to 384 kHz";
				const std::string err = io.render(*inst, 512, counts);
				if (err.empty()) {
					ASSERT_LT(io.find_non_finite(512), 0) << "non-finite output " << repro.str();
				}
				expect_rt_clean(counts, repro);
			}
			// Idle time and the editor, if it offers one.
			// (An instance that did not start may have no timer: the loop runs once, not until one
			// fires.)
			inst->idle();
			_host.run_event_loop(0.02);
			if (inst->open_editor("Vortigan") == 0) {
				inst->idle();
				_host.run_event_loop(0.02);
				inst->close_editor();
			}
			close(inst);
		}
	}
	EXPECT_EQ(0, _host.get_nbr_instances());
}

}  // namespace
