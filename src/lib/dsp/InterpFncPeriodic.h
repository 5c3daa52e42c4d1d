#pragma once

#include <cstdint>

namespace dsp {

// Periodic function read from a shared table of 16 cubic Hermite segments.
// FNC gives the function over one period [0, 1); positions are in segments,
// the period being 16. The table is filled once, without a lock, on the
// first init_coef (made before audio runs).
template <int NC, class FNC>
class InterpFncPeriodic {
	static_assert(NC == 4, "cubic segments only");

public:
	enum {
		NBR_SEG = 16
	};

	static float coef[NBR_SEG][NC];
	static bool coef_init_flag;

	static void init_coef();

	// Value at position x (segments, any value within ±2^20).
	static inline float get_val(double x)
	{
		const double xx = double(float(x)) + 1048576.0;
		const int32_t i = int32_t(xx);
		const int32_t seg = i & (NBR_SEG - 1);
		const float t = float(xx - double(i & ~(NBR_SEG - 1)));
		const float* c = coef[seg];
		return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
	}
};

template <int NC, class FNC>
float InterpFncPeriodic<NC, FNC>::coef[NBR_SEG][NC];

template <int NC, class FNC>
bool InterpFncPeriodic<NC, FNC>::coef_init_flag = false;

template <int NC, class FNC>
void InterpFncPeriodic<NC, FNC>::init_coef()
{
	if (coef_init_flag) {
		return;
	}
	const FNC fnc;
	const double h = 1.0 / 2048;
	double y[NBR_SEG + 1];
	double d[NBR_SEG + 1];
	for (int k = 0; k <= NBR_SEG; ++k) {
		y[k] = fnc(double(k) / NBR_SEG);
		d[k] = (fnc((k + h) / NBR_SEG) - fnc((k - h) / NBR_SEG)) * 1024;
	}
	for (int k = 0; k < NBR_SEG; ++k) {
		const double delta = y[k + 1] - y[k];
		const double a = d[k] + d[k + 1] - 2 * delta;
		const double b = 3 * delta - 2 * d[k] - d[k + 1];
		const double kk = k;
		coef[k][0] = float(y[k] - d[k] * kk + b * kk * kk - a * kk * kk * kk);
		coef[k][1] = float(d[k] - 2 * b * kk + 3 * a * kk * kk);
		coef[k][2] = float(b - 3 * a * kk);
		coef[k][3] = float(a);
	}
	coef_init_flag = true;
}

}  // namespace dsp
