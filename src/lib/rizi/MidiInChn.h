// An input device that owns the 16 channel states and serialises them (452 bytes: 4 zero
// bytes, then 16 channel images of 28 bytes). Connection, the per-block operations and the
// time stamps are left to the concrete device.
#pragma once

#include "lib/rizi/MidiChannelState.h"
#include "lib/rizi/MidiDevInterface.h"

namespace rizi {

class MidiInChn : public MidiInInterface {
public:
	static constexpr int NBR_CHN = 16;

	MidiInChn() = default;
	~MidiInChn() override = default;

	int init() override;
	void restore() override;

	MidiChannelState& use_channel(int chn) { return _chn_arr[chn & 15]; }
	const MidiChannelState& use_channel(int chn) const { return _chn_arr[chn & 15]; }

	long get_object_size() const override;
	static long get_max_size() { return NBR_CHN * MidiChannelState::IMAGE_SIZE + 4; }
	int write_to_memory(unsigned char* image) const override;
	int read_from_memory(const unsigned char* image) override;

protected:
	void do_set_pitch_bend_range(float semitones) override;
	double do_get_pitch_bend_range(int chn) const override;

private:
	MidiChannelState _chn_arr[NBR_CHN];
};

}  // namespace rizi
