/*
 * Maps octave-mapping values to menu positions and lets the bound parameter convert to and from
 * normalized values, with zero when no parameter is bound.
 */
#include "effect/gui/ZomiListenerOffset.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <cmath>

int ZomiListenerOffset::conv_val_to_index(double val) const
{
	const double x = val - rizi::ZomiKbdOffset::OFFSET_MIN;
	// Far outside the menu (or not a number): nothing to mark.
	if (!(std::fabs(x) < 1e6)) {
		return -1;
	}
	// Inverse of get_item_val: with the minimum at -2, value 0 gives index 2, "Octave 1".
	return int(basic::round_int(x));
}

double ZomiListenerOffset::conv_norm_to_val(float val_norm) const
{
	const rizi::NormalizedParamInterface* param_ptr = use_param();
	return (param_ptr != nullptr) ? param_ptr->denormalize_val(val_norm) : 0.0;
}

float ZomiListenerOffset::conv_val_to_norm(double val) const
{
	const rizi::NormalizedParamInterface* param_ptr = use_param();
	return (param_ptr != nullptr) ? param_ptr->normalize_val(val) : 0.0f;
}
