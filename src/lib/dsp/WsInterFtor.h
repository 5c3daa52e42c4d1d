#pragma once

#include <cmath>

namespace dsp {

// Curves handed to the table builder of the shaping functions.
class WsInterFtorTanh {
public:
	double operator()(double x) const { return std::tanh(x); }
};

// Asymmetric soft saturation built on f(u) = u³·(2 − u²): slope 1 at 0,
// saturating at about +1.30132 above and −0.80193 below, with zero slope at
// both limits.
class WsInterFtorAsym1 {
public:
	static constexpr double slope_max = 1.8;
	static constexpr double sqrt3_over_sqrt5 = 0.7745966692414834;
	static constexpr double limit_h = 1.0954451150103321;

	double operator()(double x) const
	{
		static const double x_slope_max = sqrt3_over_sqrt5;
		static const double y_slope_max = f(x_slope_max);
		double u = x_slope_max - x / (2 * slope_max);
		if (u > limit_h || std::isnan(u)) {
			u = limit_h;
		} else if (u < 0) {
			u = 0;
		}
		return -2 * (f(u) - y_slope_max);
	}

private:
	static double f(double u)
	{
		const double u2 = u * u;
		return u2 * u * (2 - u2);
	}
};

}  // namespace dsp
