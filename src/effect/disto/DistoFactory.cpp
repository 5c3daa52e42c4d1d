/*
 * Maps a type number to a builder function from the family arrays of DistoTypeTable and runs it on
 * the pair. The input stage bypasses that lookup and always gets the same waveshaper.
 */
#include "effect/disto/DistoFactory.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/DistoTypeTable.h"
#include "effect/disto/InterpFncFinite.h"

DistoFactory::SetupFnc DistoFactory::find_setup(int type)
{
	typedef DistoTypeTable T;
	if (type == 0) {
		return T::_none;
	}
	if (type >= T::FAMILY_PLAIN_BEG && type < T::FAMILY_TUBE_BEG) {
		// Family bounds are half-open and the index counts from the family's start, so its first
		// type reads entry 0.
		return T::_plain_arr[type - T::FAMILY_PLAIN_BEG];
	}
	if (type >= T::FAMILY_TUBE_BEG && type < T::FAMILY_FREQ_SHIFT_BEG) {
		return T::_tube_arr[type - T::FAMILY_TUBE_BEG];
	}
	if (type >= T::FAMILY_FREQ_SHIFT_BEG && type < T::NBR_TYPES) {
		return T::_freq_shift_arr[type - T::FAMILY_FREQ_SHIFT_BEG];
	}
	return nullptr;
}

int DistoFactory::create_gain_mapped_disto(DistoDspPair& pair, int type) const
{
	const SetupFnc fnc = find_setup(type);
	if (fnc == nullptr) {
		DistoTypeTable::_none(pair);
		return -1;
	}
	fnc(pair);
	return 0;
}

int DistoFactory::create_input_disto(DistoDspPair& pair) const
{
	DistoFactoryHelper<DistoDspWshp<dsp::InterpFncFinite<128, DistType::FncTubeInv>>>::setup_disto(
		pair);
	return 0;
}
