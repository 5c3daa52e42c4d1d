/*
 * Applies start-up, restore, memory images and the pitch-bend range to the 16 channel states in
 * turn.
 */
#include "lib/rizi/MidiInChn.h"

#include <cmath>

namespace rizi {

int MidiInChn::init()
{
	int ret_val = MidiInInterface::init();
	if (ret_val != 0) {
		return ret_val;
	}
	MidiReceiverInterface* client_ptr = use_midi_client();
	// The channels stay uninitialised without a client, so set_midi_mgr() has to come before
	// init().
	if (client_ptr == nullptr) {
		return 0;
	}
	for (int c = 0; c < NBR_CHN && ret_val == 0; ++c) {
		ret_val = _chn_arr[c].init(*client_ptr, c);
	}
	return ret_val;
}

void MidiInChn::restore()
{
	for (auto& chn : _chn_arr) {
		chn.restore();
	}
	MidiInInterface::restore();
}

long MidiInChn::get_object_size() const
{
	long size = 4;
	for (const auto& chn : _chn_arr) {
		size += chn.get_object_size();
	}
	return size;
}

int MidiInChn::write_to_memory(unsigned char* image) const
{
	image[0] = image[1] = image[2] = image[3] = 0;
	long pos = 4;
	for (const auto& chn : _chn_arr) {
		const int ret_val = chn.write_to_memory(image + pos);
		if (ret_val != 0) {
			return ret_val;
		}
		pos += chn.get_object_size();
	}
	return 0;
}

// Must walk the channels in the same order and with the same sizes as write_to_memory().
int MidiInChn::read_from_memory(const unsigned char* image)
{
	long pos = 4;
	for (auto& chn : _chn_arr) {
		const int ret_val = chn.read_from_memory(image + pos);
		if (ret_val != 0) {
			return ret_val;
		}
		pos += chn.get_object_size();
	}
	return 0;
}

void MidiInChn::do_set_pitch_bend_range(float semitones_flt)
{
	// Splits the range into whole semitones and hundredths: 2.5 gives 2 semitones and 50 cents.
	// Each part is then cut to 7 bits.
	const double r = semitones_flt;
	const int semitones = int(std::floor(r));
	const int cents = int(std::floor((r - semitones) * 100));
	for (auto& chn : _chn_arr) {
		chn.set_pitch_bend_range(cents & 127, semitones & 127);
	}
}

double MidiInChn::do_get_pitch_bend_range(int chn) const
{
	return _chn_arr[chn & 15].get_pitch_bend_range();
}

}  // namespace rizi
