// One host block of silence through the stand-in host, its output dropped: for editor tests
// that need the processor to run (meters, MIDI, the parameters' hand-over) without a signal.
#pragma once

#include "host/standin_host/TestHost.h"

#include <vector>

namespace testsupport {

inline void process_silence(rizihost::TestHost& host, long nbr_spl)
{
	const std::vector<float> in(size_t(nbr_spl), 0.0f);
	std::vector<float> out_l(size_t(nbr_spl), 0.0f);
	std::vector<float> out_r(size_t(nbr_spl), 0.0f);
	const float* in_arr[2] = {in.data(), in.data()};
	float* out_arr[2] = {out_l.data(), out_r.data()};
	host.process(out_arr, in_arr, nbr_spl);
}

}  // namespace testsupport
