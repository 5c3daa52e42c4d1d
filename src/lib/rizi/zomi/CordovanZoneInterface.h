// Parameter zones of the partial mutation: which parameter indices a zone number stands for.
#pragma once

namespace basic {
class Subset;
}

namespace rizi {

class CordovanZoneInterface {
public:
	virtual ~CordovanZoneInterface() = default;

	// Clears zone_set, then activates the indices of the zone; an unknown zone leaves it empty.
	void get_zone(int zone, basic::Subset& zone_set) const { do_get_zone(zone, zone_set); }

protected:
	virtual void do_get_zone(int zone, basic::Subset& zone_set) const = 0;
};

}  // namespace rizi
