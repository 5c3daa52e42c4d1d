/*
 * Each function sets the coefficients of a prototype (B0 + B1·s)/(A0 + A1·s), then calls
 * transform_s_to_z() so that the running filter follows.
 */
#include "lib/dsp/Shelf.h"

namespace dsp {

Shelf::Shelf()
{
	B0 = 1.0f;
	B1 = 0.0f;
	A0 = 1.0f;
	A1 = 1.0f;
	transform_s_to_z();
}

void Shelf::make_low_shelf()
{
	// gain is read at this moment, so a later change needs another call.
	B0 = gain;
	B1 = 1.0f;
	A0 = 1.0f;
	A1 = 1.0f;
	transform_s_to_z();
}

void Shelf::make_high_shelf()
{
	B0 = 1.0f;
	B1 = gain;
	A0 = 1.0f;
	A1 = 1.0f;
	transform_s_to_z();
}

DcKiller1::DcKiller1()
{
	filter.freq = 5.0f;
	filter.B0 = 0.0f;
	filter.B1 = 1.0f;
	filter.A0 = 1.0f;
	filter.A1 = 1.0f;
	filter.transform_s_to_z();
}

void DcKiller1::set_sample_freq(float fs)
{
	filter.sample_freq = fs;
	filter.transform_s_to_z();
}

}  // namespace dsp
