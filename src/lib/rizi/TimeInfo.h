// Transport and tempo information a host may give the audio object. No host fills it yet.
#pragma once

namespace rizi {

struct TimeInfo {
	double _tempo = 0;  // beats per minute, 0 when unknown
	double _sample_pos = 0;  // samples since the transport's start
	bool _playing_flag = false;
};

}  // namespace rizi
