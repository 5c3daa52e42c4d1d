// What a band module needs of the processor that owns it: a place to
// register its program parameters (the registration order is the program
// layout) and a way to report the band's volume to the feedback lines.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/rizi/NormalizedParamInterface.h"

class BandOwnerInterface {
public:
	virtual ~BandOwnerInterface() = default;

	// Appends the parameter to the program parameters; its index is the
	// number registered before it.
	virtual void register_band_param(const basic::SharedPtr<rizi::NormalizedParamInterface>& param_sptr) = 0;
	virtual void notify_band_vol(float vol, int band) = 0;
};
