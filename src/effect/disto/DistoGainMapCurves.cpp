// Compensation curves c(x, a) in dB of the tabulated gain maps: x is the drive
// in dB, a the alteration (0 to 1). Fitted to keep each distortion type's
// output level steady across the drive range; evaluated only when a map's
// table is built.

#include "effect/disto/DistoGainMap.h"

#include <algorithm>
#include <cmath>

namespace {

inline float clampf(float x, float lo, float hi)
{
	return std::min(std::max(x, lo), hi);
}

// The tanh-table family's curve, shared by MapTanh and the loud side of MapHole.
inline float tanh_curve(float x)
{
	// Up to 0 dB the gain cancels the drive exactly, so x = -12 gives +12 dB. The cubic starts
	// from the same 0 dB and keeps falling: x = 20 gives about -12 dB.
	if (x <= 0) {
		return -x;
	}
	return x * (0.021f * x - 0.9572f - 0.00015586f * x * x);
}

}  // namespace

// ---- Drive-only curves ----------------------------------------------------

float DistoGainMapLog::MapAnalog::curve(float x, float)
{
	if (x <= 0) {
		return 1.0f - 0.95f * x;
	}
	// The cubic is held from 20 dB on, at about -6.3 dB. Left to run, its negative leading term
	// would take it to about -111 dB at x = 60.
	const float y = std::min(x, 20.0f);
	return 1.0f - 1.1723f * y + 0.0663f * y * y - 0.0013f * y * y * y;
}

float DistoGainMapLog::MapWshpLog::curve(float x, float)
{
	return 0.588f - 0.8595f * x + 0.0067f * x * x;
}

float DistoGainMapLog::MapWshpInv::curve(float x, float)
{
	if (x <= 0) {
		return -x;
	}
	return x * (0.0073f * x - 0.638f - 0.000021835f * x * x);
}

float DistoGainMapLog::MapWshpAtan::curve(float x, float)
{
	if (x <= 0) {
		return -x;
	}
	return x * (0.0112f * x - 0.753f - 0.000058718f * x * x);
}

float DistoGainMapLog::MapWshpTarn::curve(float x, float)
{
	if (x <= 0) {
		return -x;
	}
	// The parabola bottoms out at 27 dB (1.1605 / 0.043), so the gain stays at about -15.7 dB
	// instead of climbing again.
	const float y = std::min(x, 27.0f);
	return y * (0.0215f * y - 1.1605f);
}

float DistoGainMapLog::MapWshpAsym1::curve(float x, float)
{
	// The parabola sees only 5 to 45 dB. Outside, e continues it as straight lines that start from
	// 0 at either end, so the curve has no jump.
	const float y = clampf(x, 5.0f, 45.0f);
	float e = 0.0f;
	if (x < 5.0f) {
		e = -0.972f * (x - 5.0f);
	} else if (x > 45.0f) {
		e = -0.05f * (x - 45.0f);
	}
	return -3.9268f - 0.7521f * y + 0.0084f * y * y + e;
}

float DistoGainMapLog::MapWshpAsym3::curve(float x, float)
{
	// At y = 5 the parabola is worth -5 dB, so adding 5 - x makes the curve -x below 5 dB.
	const float y = clampf(x, 5.0f, 29.0f);
	float e = 0.0f;
	if (x < 5.0f) {
		e = 5.0f - x;
	} else if (x > 29.0f) {
		e = -0.0161f * (x - 29.0f);
	}
	return -0.3405f - 1.0194f * y + 0.0175f * y * y + e;
}

float DistoGainMapLog::MapAttract::curve(float x, float)
{
	if (x <= 22.3f) {
		return -8.9421f - 0.6244f * x + 0.0094f * x * x;
	}
	// At the threshold the parabola and this line both give about -18.2 dB; moving the threshold
	// alone would open a step.
	return -16.5438f - 0.0743f * x;
}

float DistoGainMapLog::MapTarn1::curve(float x, float)
{
	if (x <= 0) {
		return -x;
	}
	const float y = std::min(x, 35.0f);
	return y * (0.0071f * y - 0.7068f);
}

float DistoGainMapLog::MapSin::curve(float x, float)
{
	if (x <= 0) {
		return -x;
	}
	const float y = std::min(x, 35.5f);
	return y * (0.0344f * y - 1.1465f - 0.00037125f * y * y);
}

float DistoGainMapLog::MapCircle::curve(float x, float)
{
	if (x <= 19.4f) {
		return 0.5f - 0.95f * x;
	}
	return -16.4f - 0.08f * x;
}

float DistoGainMapLog::MapLowDist::curve(float x, float)
{
	if (x <= 25.0f) {
		// Flat at -8.3 dB from 0 to 25 dB. Only a negative x adds to it: x = -10 gives -0.65 dB.
		return -8.3f - 0.765f * std::min(x, 0.0f);
	}
	return 2.6857f - 0.5451f * x + 0.0042f * x * x;
}

float DistoGainMapLog::MapCube::curve(float x, float)
{
	if (x <= 0) {
		return 21.0f - 0.45f * x;
	}
	return 43.0f * std::exp(-x / 15.0f) - 22.0f;
}

float DistoGainMapLog::MapAbs::curve(float x, float)
{
	const float y = clampf(x, -6.6f, 36.8f);
	return 9.522f - 1.531f * y + 0.0122f * y * y + 1.8f * std::max(0.0f, -6.6f - x);
}

float DistoGainMapLog::MapSq::curve(float x, float)
{
	// Both parabolas give 3.0 dB at x = 16, so the change of branch is not heard as a jump.
	if (x <= 16.0f) {
		return 16.2224f - 0.6312f * x - 0.0122f * x * x;
	}
	return 18.064f - 1.0967f * x + 0.0097f * x * x;
}

float DistoGainMapLog::MapRandWalk::curve(float x, float)
{
	const float y = clampf(x, -16.7f, 42.3f);
	return 3.8944f - 0.8424f * y + 0.0092f * y * y;
}

float DistoGainMapLog::MapTanh::curve(float x, float)
{
	return tanh_curve(x);
}

float DistoGainMapLog::MapSusBelt::curve(float x, float)
{
	if (x <= 0) {
		return -8.0f - 0.45f * x;
	}
	return -8.0f - 0.4023f * x + 0.0034f * x * x;
}

float DistoGainMapLog::MapHipHop::curve(float x, float)
{
	return 3.2771f - 0.6861f * x + 0.0069f * x * x;
}

float DistoGainMapLog::MapBounce::curve(float x, float)
{
	// u is deliberately not clamped: the curve keeps rising below -20 dB.
	const float u = (60.0f - x) / 80.0f;
	// u runs from 1 at x = -20 to 0 at x = 60, which takes the gain smoothly from 6.6 dB to -15.5
	// dB; x = 20 gives -4.45 dB.
	return 22.1f * u * u * (3.0f - 2.0f * u) - 15.5f;
}

float DistoGainMapLog::MapZippy::curve(float x, float)
{
	if (x <= 0) {
		return -x;
	}
	return x * (0.0155f * x - 0.7825f - 0.00011176f * x * x);
}

// ---- Drive and alteration curves -------------------------------------------

float DistoGainMapLog::MapHardClip1::curve(float x, float a)
{
	const float y = clampf(x, 13.6f, 36.0f);
	// The slope below 13.6 dB does not depend on a. For x = 0 and a = 0, e is about 13.07 and the
	// result about 0.78 dB.
	const float e = (x < 13.6f) ? -0.9613f * (x - 13.6f) : 0.0f;
	return e + (2.1877f - 31.9028f * a + 24.9564f * a * a)
	       + (-1.266f + 3.0604f * a - 2.5856f * a * a) * y
	       + (0.0148f - 0.0521f * a + 0.0542f * a * a) * y * y;
}

float DistoGainMapLog::MapHardClip2::curve(float x, float a)
{
	const float y = clampf(x, 14.3f, 40.0f);
	const float e = (x < 14.3f) ? -0.9613f * (x - 14.3f) : 0.0f;
	return e + (-1.7645f + 9.4981f * a - 8.265f * a * a)
	       + (-0.8173f - 0.8687f * a + 0.6838f * a * a) * y
	       + (0.0071f + 0.0143f * a - 0.0074f * a * a) * y * y;
}

float DistoGainMapLog::MapVell::curve(float x, float a)
{
	float a0, a1, a2;
	// The coefficients come from two fits that nearly meet at a = 0.8, where a0 is about 16.07 by
	// the first and 16.16 by the second.
	if (a <= 0.8f) {
		a0 = -4.0331f - 7.8954f * a + 41.2805f * a * a;
		a1 = -0.9652f + 0.7214f * a - 3.7949f * a * a;
		a2 = 0.0205f - 0.0163f * a + 0.0842f * a * a;
	} else {
		a0 = 327.9379f - 635.874f * a + 307.6852f * a * a;
		a1 = -34.1509f + 64.714f * a - 31.93f * a * a;
		a2 = 0.8127f - 1.5675f * a + 0.785f * a * a;
	}
	if (x <= 0) {
		return a0 - x;
	}
	if (x <= 20.0f) {
		return a0 + a1 * x + a2 * x * x;
	}
	return a0 + 20.0f * a1 + 400.0f * a2;
}

float DistoGainMapLog::MapSrSoft::curve(float x, float a)
{
	if (x <= 0) {
		return -x;
	}
	// The hold point moves with the alteration: 42 dB at a = 0, 51 dB at 0.5 and 60 dB at 1.
	const float y = std::min(x, 42.0f + 18.0f * a);
	return y * ((-0.8796f - 0.5556f * a + 0.6348f * a * a) + (0.0146f + 0.012f * a - 0.0332f * a * a) * y + (-0.00007559f - 0.000041878f * a + 0.00027411f * a * a) * y * y);
}

float DistoGainMapLog::MapSrHard::curve(float x, float a)
{
	if (x <= 0) {
		return -x;
	}
	return x * ((-0.9711f + 0.4329f * a - 0.4142f * a * a) + (0.0145f - 0.0116f * a + 0.008f * a * a) * x);
}

float DistoGainMapLog::MapDecim::curve(float x, float a)
{
	if (x <= 0) {
		// The alteration flattens the quiet side: a = 0 gives -x, a = 0.1 gives half of that (x =
		// -12 yields 6 dB), and from a = 0.2 on the gain is 0 dB.
		return std::min(5.0f * a - 1.0f, 0.0f) * x;
	}
	return x * (0.0262f * x - 1.1215f - 0.00020483f * x * x);
}

float DistoGainMapLog::MapFractal::curve(float x, float a)
{
	float y;
	float e;
	if (x < 13.0f) {
		y = 13.0f;
		e = 1.14f * (13.0f - x);
	} else {
		y = std::min(x, 43.2f);
		e = 0.0f;
	}
	return 3.8446f + e + 16.5967f * a - 5.7298f * a * a
	       + (-1.1431f + 0.5348f * a - 0.6932f * a * a) * y
	       + (0.015f - 0.0113f * a + 0.013f * a * a) * y * y;
}

float DistoGainMapLog::MapAccum::curve(float x, float a)
{
	float amp;
	// The three pieces join: amp reaches about 2.042 at a = 0.5, stays there to 0.8, then climbs
	// to about 3.927 at a = 1.
	if (a < 0.5f) {
		amp = 4.08407f * a;
	} else if (a <= 0.8f) {
		amp = 2.0420351f;
	} else {
		amp = 9.424778f * a - 5.4977875f;
	}
	const float over = std::max(0.0f, x - 32.0f);
	return amp * (1.0f + std::atan((x - 17.0f) / 5.0f)) + std::min(6.8f * a, 3.4f)
	       + (0.15f * a - 1.0f) * x + 0.015f * over * over;
}

float DistoGainMapLog::MapHole::curve(float x, float a)
{
	if (x <= 10.0f) {
		// Alterations below 0.8 act as 0.8, where the slope is about -0.986; at a = 1 it is almost
		// 0. The constant -7.62786 is tanh_curve(10), so the two sides join at 10 dB.
		const float ab = std::max(a, 0.8f);
		return -7.62786f + (x - 10.0f) * (6.932f - 21.7828f * ab + 14.8571f * ab * ab);
	}
	return tanh_curve(x);
}

float DistoGainMapLog::MapValve::curve(float x, float a)
{
	if (x <= 0) {
		return -x;
	}
	// k goes from 0 to 1 exponentially, so most of the change comes late: a = 0.5 gives only about
	// 0.09. The slope moves from -0.85 to -0.5.
	const float k = static_cast<float>((std::pow(100.0, static_cast<double>(a)) - 1.0) / 99.0);
	return x * (0.35f * k - 0.85f);
}

float DistoGainMapLog::MapAmpSimValve::curve(float x, float a)
{
	if (x <= 0) {
		return -x;
	}
	// k goes from 0 to 2 and rises fastest at small a. Held from 30 dB on, the gain ends at -22.5
	// dB for a = 0 and -15 dB for a = 1.
	const float k = static_cast<float>(std::log10(1.0 + 99.0 * static_cast<double>(a)));
	return std::min(x, 30.0f) * (0.125f * k - 0.75f);
}
