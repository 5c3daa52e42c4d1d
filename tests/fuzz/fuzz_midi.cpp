// MIDI byte streams from the host or a device: the bytes are cut into messages at their status
// bytes (as a byte stream arrives) and played into a running instance, whose controller
// mapping, channel states and preset morpher take them; its output stays finite.
#include "fuzz/FuzzInstance.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::reset();
	testsupport::EffectRig& rig = fuzz::instance();
	const size_t max_size = 3 * 2000;
	size = (size < max_size) ? size : max_size;
	size_t pos = 0;
	long offset = 0;
	int nbr_in_block = 0;
	while (pos < size) {
		const int status = data[pos++];
		int d[2] = {0, 0};
		for (int k = 0; k < 2 && pos < size && data[pos] < 0x80; ++k) {
			d[k] = data[pos++];
		}
		rig.push_midi(status, d[0], d[1], offset);
		offset = (offset + 7) % 128;
		if (++nbr_in_block == 64) {
			fuzz::run_audio(128);
			nbr_in_block = 0;
			offset = 0;
		}
	}
	fuzz::run_audio(256);
	return 0;
}
