// The editor's view of a spectrum collector.
#pragma once

class FftDataMgrInterface {
public:
	virtual ~FftDataMgrInterface() = default;

	virtual float get_sample_freq() const = 0;
	virtual long get_spectrum_length() const = 0;
	// True when dst received a new transform, false when it was left as is.
	virtual bool update_spectrum(float* dst) = 0;
};
