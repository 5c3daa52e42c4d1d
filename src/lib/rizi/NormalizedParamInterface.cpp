/*
 * Holds the shared steps that set, read from text and announce a parameter's value.
 */
#include "lib/rizi/NormalizedParamInterface.h"

#include "lib/rizi/NotifiedInterface.h"

#include <cmath>

namespace rizi {

void NormalizedParamInterface::init(double val, int tag)
{
	set_val(val);
	const float val_norm = normalize_val(val);
	set_val_norm(val_norm);
	// Kept as the initial value; later writes leave it alone. Neither do_set_val nor the listener
	// is called during init.
	_val_norm_init = val_norm;
	_tag = tag;
	_mod = 0.0f;
}

double NormalizedParamInterface::scan_val(const char* text, bool& ok) const
{
	const double val = do_scan_val(text, ok);
	if (ok && !std::isfinite(val)) {
		ok = false;
		return 0;
	}
	return val;
}

void NormalizedParamInterface::notify_listener()
{
	if (_notified_ptr != nullptr) {
		_notified_ptr->notify(*this);
	}
}

void NormalizedParamInterface::write_val_norm(float val_norm)
{
	set_val_norm(val_norm);
	set_val(denormalize_val(val_norm));
	do_set_val();
	notify_listener();
}

}  // namespace rizi
