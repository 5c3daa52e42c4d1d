// A stand-in for the processor as a band module's owner: keeps the
// registered parameters in order and records the reported band volumes.
#pragma once

#include "effect/dsp/BandOwnerInterface.h"

#include <vector>

class FakeBandOwner : public BandOwnerInterface {
public:
	FakeBandOwner()
	{
		_vol_calls.reserve(4096);  // reports on the audio path must not allocate here
		_vol_bands.reserve(4096);
	}

	void register_band_param(const basic::SharedPtr<rizi::NormalizedParamInterface>& param_sptr) override
	{
		_params.push_back(param_sptr);
	}
	void notify_band_vol(float vol, int band) override
	{
		_vol_calls.push_back(vol);
		_vol_bands.push_back(band);
	}

	std::vector<basic::SharedPtr<rizi::NormalizedParamInterface>> _params;
	std::vector<float> _vol_calls;
	std::vector<int> _vol_bands;
};
