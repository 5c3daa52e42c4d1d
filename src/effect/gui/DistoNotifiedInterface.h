// What a band's distortion type selector tells the band it belongs to: the type now shown
// (0 to 111), after every value that passes through the selector, whoever moved it.
#pragma once

class DistoNotifiedInterface {
public:
	DistoNotifiedInterface() = default;
	virtual ~DistoNotifiedInterface() = default;

	virtual void notify_band_dist_type(int type) = 0;
};
