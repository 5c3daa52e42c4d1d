// The nine parameter zones of the "Mut Part" mode: the split frequencies, each band, and one
// kind of parameter across all bands.
#pragma once

#include "lib/rizi/zomi/CordovanZoneInterface.h"

class CordovanMutPartZoneSel : public rizi::CordovanZoneInterface {
public:
	static constexpr int NBR_ZONES = 9;

	CordovanMutPartZoneSel() = default;
	~CordovanMutPartZoneSel() override = default;

	// Adds the band zone of band 0 to 3 (feedback and band parameters but the gate threshold,
	// dry/wet, mid/side, solo, mute and reserved) without clearing the set.
	void activate_band(int band, basic::Subset& zone_set) const;

protected:
	void do_get_zone(int zone, basic::Subset& zone_set) const override;
};
