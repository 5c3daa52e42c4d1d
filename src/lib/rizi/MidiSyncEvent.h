// One MIDI event waiting in the time-ordered queue: its type, the time stamp current when it
// was stored, five argument words and a flag, kept exactly as received.
#pragma once

#include <cstdint>

namespace rizi {

class MidiSyncEvent {
public:
	enum Type : int32_t {
		Type_NOTE_ON = 0,
		Type_NOTE_OFF = 1,
		Type_VELO = 2,
		Type_PITCH_BEND = 3,
		Type_PROG_CHANGE = 5,
		Type_CC = 7,
		Type_CHN_CMD = 8,
		Type_RESET = 9
	};

	union Arg {
		int32_t _i;
		float _f;
	};

	int32_t _type = 0;
	long _time_stamp = 0;
	Arg _arg[5] = {{0}, {0}, {0}, {0}, {0}};
	bool _flag = false;
};

}  // namespace rizi
