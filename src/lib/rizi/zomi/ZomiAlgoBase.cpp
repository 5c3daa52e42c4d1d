/*
 * Keeps the toolkit copy between set_toolkit() and restore(), and derives morph times from the two
 * settings and the key velocity.
 */
#include "lib/rizi/zomi/ZomiAlgoBase.h"

#include "lib/rizi/BankManager.h"

namespace rizi {

void ZomiAlgoBase::set_toolkit(const ZomiToolkit& toolkit)
{
	_toolkit = toolkit;
	_toolkit_set_flag = true;
}

void ZomiAlgoBase::init()
{
	do_init();
}

void ZomiAlgoBase::restore()
{
	// The derived class cleans up first, while the toolkit is still in place.
	do_restore();
	_toolkit_set_flag = false;
	_toolkit.restore();
}

float ZomiAlgoBase::compute_morph_time(float max_time, float sensibility, float velocity)
{
	// For a maximum of 2 s, sensibility 0.5 and velocity 1: tmin is 1, vel_fact 0.5, the result
	// 1.5 s.
	const float tmin = (1.0f - sensibility) * max_time;
	const float vel_fact = (2.0f - velocity) * 0.5f;
	return tmin + (max_time - tmin) * vel_fact;
}

float ZomiAlgoBase::compute_morph_time(float velocity) const
{
	return compute_morph_time(get_max_morph_time(), get_sensibility(), velocity);
}

bool ZomiAlgoBase::is_preset_usable(const BankManager& bank, int index)
{
	// An empty program would be a morph target without values.
	return index >= 0 && index < bank.get_nbr_prog() && bank[index].get_nbr_param() > 0;
}

}  // namespace rizi
