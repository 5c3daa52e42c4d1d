// Standard MIDI Files given to the renderer: the reader answers with a message or with
// messages in time order, each a channel message of one to three bytes.
#include "tools/render/MidiFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::vector<uint8_t> bytes(data, data + size);
	render::MidiFile file;
	if (!file.parse(bytes).empty()) {
		return 0;
	}
	for (double fs : {8000.0, 44100.0, 384000.0}) {
		const std::vector<render::MidiMessage> msg = file.render_messages(fs);
		int64_t last = 0;
		for (const render::MidiMessage& m : msg) {
			if (m._sample < last || m._len < 1 || m._len > 3 || m._data[0] < 0x80 || m._data[0] >= 0xF0) {
				std::abort();
			}
			last = m._sample;
		}
	}
	return 0;
}
