/*
 * Converts between packed type numbers, 37 per family, and selector slots, 50 per family; 0 maps
 * to 0 both ways.
 */
#include "effect/dsp/DistTypeMap.h"

namespace {
const int NBR_ALGOS = 37;
const int SLOTS_PER_FAMILY = 50;
}  // namespace

int DistTypeMap::convert_type_to_slot(int type)
{
	if (type <= 0) {
		return 0;
	}
	if (type <= NBR_ALGOS) {
		return type;
	}
	if (type <= 2 * NBR_ALGOS) {
		// Type 38, the first of family two, becomes slot 51.
		return type + (SLOTS_PER_FAMILY - NBR_ALGOS);
	}
	if (type <= 3 * NBR_ALGOS) {
		return type + 2 * (SLOTS_PER_FAMILY - NBR_ALGOS);
	}
	return 1;
}

int DistTypeMap::convert_slot_to_type(int slot)
{
	if (slot <= 0) {
		return 0;
	}
	const int family = (slot - 1) / SLOTS_PER_FAMILY;
	if (family >= 3) {
		return 0;
	}
	int offset = (slot - 1) % SLOTS_PER_FAMILY;
	// Slot 45 has offset 44, held to 36, and so reads as type 37.
	if (offset >= NBR_ALGOS) {
		offset = NBR_ALGOS - 1;
	}
	return family * NBR_ALGOS + offset + 1;
}
