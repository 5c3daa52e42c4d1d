// A modulation destination container with a mapping curve and a sensitivity.
#pragma once

#include "lib/rizi/ModDestContainerInterface.h"

namespace rizi {

class MPCInterface : public ModDestContainerInterface {
public:
	~MPCInterface() override = default;

	virtual void set_curve(int curve) = 0;
	virtual void set_sensibility(float sensitivity) = 0;
	virtual int get_nbr_curve() const = 0;
};

}  // namespace rizi
