/*
 * Fills a parameter set with the members of one zone. Zones 1, 3, 6 and 8 are the bands 0 to 3;
 * zones 2, 4, 5 and 7 gather one kind of parameter across all bands, and zone 0 holds the split
 * frequencies. Every index passes through a bounds check before it is activated.
 */
#include "effect/dsp/CordovanMutPartZoneSel.h"

#include "lib/basic/Subset.h"

namespace {

constexpr int FBK_BASE = 16;  // feedback parameters of band b start at 16 + 4 b
constexpr int FBK_STRIDE = 4;
constexpr int BAND_BASE = 32;  // band parameters of band b start at 32 + 17 b
constexpr int BAND_STRIDE = 17;
constexpr int NBR_BANDS = 4;

// Offsets inside a band's parameters.
enum BandOffset {
	Band_SHAPE = 0,
	Band_BODY = 1,
	Band_DISTO_GAIN = 2,
	Band_DISTO_TYPE = 3,
	Band_DISTO_BIAS = 4,
	Band_DISTO_ALTER = 5,
	Band_GATE_THR = 6,
	Band_GATE_ATK = 7,
	Band_GATE_RLS = 8,
	Band_GATE_AMOUNT = 9,
	Band_PAN = 10,
	Band_VOLUME = 11
};

// A set sized for fewer parameters than the effect has simply leaves the others out.
void activate(basic::Subset& zone_set, long index)
{
	if (index >= 0 && index < zone_set.get_nbr_elt()) {
		zone_set.activate_elt(index);
	}
}

void activate_range(basic::Subset& zone_set, long first, long count)
{
	for (long i = first; i < first + count; ++i) {
		activate(zone_set, i);
	}
}

// The given offsets of every band.
void activate_each_band(basic::Subset& zone_set, const int* offset_arr, int nbr_offsets)
{
	for (int b = 0; b < NBR_BANDS; ++b) {
		for (int i = 0; i < nbr_offsets; ++i) {
			activate(zone_set, BAND_BASE + BAND_STRIDE * b + offset_arr[i]);
		}
	}
}

}  // namespace

void CordovanMutPartZoneSel::activate_band(int band, basic::Subset& zone_set) const
{
	// For band 2 this gives 24 to 26; the fourth feedback parameter, 27, stays out.
	activate_range(zone_set, FBK_BASE + FBK_STRIDE * band, 3);
	const int base = BAND_BASE + BAND_STRIDE * band;
	activate_range(zone_set, base + Band_SHAPE, Band_GATE_THR - Band_SHAPE);
	// Two ranges leave a gap at the gate threshold: band 2 has base 66, so 66 to 71 and 73 to 77
	// are set, not 72.
	activate_range(zone_set, base + Band_GATE_ATK, Band_VOLUME - Band_GATE_ATK + 1);
}

void CordovanMutPartZoneSel::do_get_zone(int zone, basic::Subset& zone_set) const
{
	// Clearing first means an unknown zone yields an empty set.
	zone_set.deactivate_all();
	switch (zone) {
	case 0:
		// Parameters 13 to 15, just below the feedback block.
		activate_range(zone_set, 13, 3);
		break;
	case 1:
		activate_band(0, zone_set);
		break;
	case 2: {
		static const int off_arr[] = {Band_SHAPE, Band_BODY, Band_GATE_ATK, Band_GATE_RLS, Band_GATE_AMOUNT};
		activate_each_band(zone_set, off_arr, 5);
		break;
	}
	case 3:
		activate_band(1, zone_set);
		break;
	case 4: {
		static const int off_arr[] = {Band_DISTO_GAIN, Band_DISTO_TYPE, Band_DISTO_BIAS, Band_DISTO_ALTER};
		activate_each_band(zone_set, off_arr, 4);
		break;
	}
	case 5:
		for (int b = 0; b < NBR_BANDS; ++b) {
			activate_range(zone_set, FBK_BASE + FBK_STRIDE * b, 3);
		}
		break;
	case 6:
		activate_band(2, zone_set);
		break;
	case 7: {
		static const int off_arr[] = {Band_PAN, Band_VOLUME};
		activate_each_band(zone_set, off_arr, 2);
		break;
	}
	case 8:
		activate_band(3, zone_set);
		break;
	default:
		break;
	}
}
