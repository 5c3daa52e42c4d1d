/*
 * Brings a program's band settings into a regular form: splits in ascending order, volumes
 * balanced around a common level and pans without an overall lean. The parameters are read into
 * _settings, corrected there and written back. fix_freqs() must run before fix_other(), which uses
 * its active band count and weights.
 */
#include "effect/dsp/PresetConsistency.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/ProgramSlot.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

const double LN_100 = 4.605170185988092;

}  // namespace

void PresetConsistency::do_check_preset(rizi::ProgramSlot& prog)
{
	// A program with too few parameters is left untouched, as the indices used below would pass
	// its end.
	if (prog.get_nbr_param() < NBR_PARAM) {
		return;
	}
	get_settings(prog);
	fix_freqs();
	fix_other();
	store_settings(prog);
}

void PresetConsistency::get_settings(const rizi::ProgramSlot& prog)
{
	// The volume curve is (100^n - 1) / 99 * 10, so 0.5 gives 9 / 99 * 10, about 0.91.
	const double e_c_m1 = std::exp(LN_100) - 1;
	for (int b = 0; b < NBR_BANDS; ++b) {
		BandSettings& band = _settings._band_arr[b];
		const float vol_n = prog[index_volume(b)];
		band._volume = float((std::exp(double(vol_n) * LN_100) - 1) / e_c_m1 * 10);
		band._pan = prog[index_pan(b)] * 2 - 1;
		band._shape = prog[index_shape(b)];
		band._body = prog[index_body(b)];
	}
	for (int s = 0; s < NBR_SPLITS; ++s) {
		_settings._split_arr[s] = prog[index_split(s)];
	}
}

float PresetConsistency::fast_exp2(float x)
{
	// Only damaged values leave [-1, 1]; keep them from the integer conversion.
	if (!(x >= -1.0f)) {
		// NaN becomes 0, hence a neutral factor of 1; anything lower than -1 becomes -1.
		x = (x < -1.0f) ? -1.0f : 0.0f;
	} else if (x > 1.0f) {
		x = 1.0f;
	}
	const int32_t i = basic::floor_int(x);
	const float r = x - float(i);
	const float p = 1.0f + r * (2.0f / 3.0f + r / 3.0f);
	uint32_t bits;
	std::memcpy(&bits, &p, sizeof(bits));
	// The exponent of an IEEE 754 float starts at bit 23, so adding i there multiplies by 2^i.
	bits = uint32_t(int32_t(bits) + i * (int32_t(1) << 23));
	float res;
	std::memcpy(&res, &bits, sizeof(res));
	return res;
}

void PresetConsistency::fix_freqs()
{
	float* split = _settings._split_arr;
	int nbr_active = 1;
	for (int s = 0; s < NBR_SPLITS; ++s) {
		// A split at 1 opens no further band: 0.2, 0.5 and 1 make three active bands.
		if (split[s] < 1.0f) {
			++nbr_active;
		}
	}
	_settings._nbr_active_bands = nbr_active;

	// Three exchanges sort three values. The last one is needed because the second may bring the
	// smallest value down to the middle: 0.9, 0.5, 0.2 is then 0.5, 0.2, 0.9.
	if (split[0] > split[1]) { std::swap(split[0], split[1]); }
	if (split[1] > split[2]) { std::swap(split[1], split[2]); }
	if (split[0] > split[1]) { std::swap(split[0], split[1]); }

	float* weight = _settings._weight_arr;
	// The weights start as band widths. After sorting, splits at 1 come last, so the inactive
	// bands get width 0.
	weight[0] = split[0];
	weight[1] = split[1] - split[0];
	weight[2] = split[2] - split[1];
	weight[3] = 1.0f - split[2];

	float sum = 0;
	for (int b = 0; b < NBR_BANDS; ++b) {
		const BandSettings& band = _settings._band_arr[b];
		// Shape 0.5 or body 0 leaves the width alone; with body 1, shape 0 doubles it and shape 1
		// halves it.
		const float x = (1.0f - 2.0f * band._shape) * band._body;
		weight[b] *= fast_exp2(x);
		sum += weight[b] * weight[b];
	}
	// Sorted splits in 0..1 always leave a band of some width; only damaged values do not.
	if (sum > 0) {
		// Scales the squares of the weights to a sum of 1, which the pan correction in fix_other()
		// depends on.
		const double k = 1.0 / std::sqrt(double(sum));
		for (int b = 0; b < NBR_BANDS; ++b) {
			weight[b] = float(weight[b] * k);
		}
	}
}

void PresetConsistency::fix_other()
{
	const int nbr_active = _settings._nbr_active_bands;
	if (nbr_active < 1) {
		return;
	}
	float prod = 1.0f;
	float pan_sum = 0.0f;
	for (int b = 0; b < nbr_active; ++b) {
		const BandSettings& band = _settings._band_arr[b];
		// A silent band is left out, as a zero product would make the gain infinite.
		if (band._volume > 0) {
			prod *= band._volume;
		}
		pan_sum += band._pan * _settings._weight_arr[b];
	}
	// Inverse geometric mean: volumes 4 and 1 give a gain of 0.5 and become 2 and 0.5, whose
	// product is 1.
	const float gain = std::pow(prod, -1.0f / float(nbr_active));
	for (int b = 0; b < nbr_active; ++b) {
		BandSettings& band = _settings._band_arr[b];
		// Removes the weighted pan sum. Weights 0.6 and 0.8 with pans 1 and 0 sum to 0.6; the pans
		// become 0.64 and -0.48, and their weighted sum is 0.
		band._pan -= pan_sum * _settings._weight_arr[b];
		band._volume *= gain;
	}
}

void PresetConsistency::store_settings(rizi::ProgramSlot& prog) const
{
	const double e_c_m1 = std::exp(LN_100) - 1;
	for (int b = 0; b < NBR_BANDS; ++b) {
		const BandSettings& band = _settings._band_arr[b];
		// Inverse of the curve in get_settings(). The balancing gain can lift a volume above 10,
		// which would map past 1, hence the limits.
		double vol_n = std::log(1 + (double(band._volume) / 10) * e_c_m1) / LN_100;
		if (vol_n < 0) {
			vol_n = 0;
		} else if (vol_n > 1) {
			vol_n = 1;
		}
		prog[index_volume(b)] = float(vol_n);
		prog[index_pan(b)] = (band._pan + 1) * 0.5f;
		prog[index_shape(b)] = band._shape;
		prog[index_body(b)] = band._body;
	}
	for (int s = 0; s < NBR_SPLITS; ++s) {
		prog[index_split(s)] = _settings._split_arr[s];
	}
}
