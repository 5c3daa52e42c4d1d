/*
 * Defines the distortion curves as stateless functors from double to double, next to the table of
 * type names and its sizes. DistoAlgoList.h passes the functors as template arguments to
 * dsp::InterpFncFinite, so changing a formula here changes every algorithm built on that curve.
 */
#pragma once

#include <cmath>

// The memoryless curves of the table-driven distortion types, tabulated by
// dsp::InterpFncFinite, and the names of the distortion types.
class DistType {
public:
	static constexpr int NBR_TYPES = 112;
	// NBR_TYPES is 1 + 3 * 37: "None", then each algorithm in its plain, "3x" and "Odd" form. The
	// two constants must change together.
	static constexpr int NBR_ALGOS = 37;

	// Indexed by distortion type number, 0 .. NBR_TYPES - 1.
	static const char* const _type_name_0_arr[NBR_TYPES];

	// Odd curve with slope 1 at zero that nears +/-1 slowly: 1 gives 0.5, 3 gives 0.75.
	struct FncTubeInv {
		double operator()(double x) const { return x / (std::fabs(x) + 1.0); }
	};
	struct FncTubeAtan {
		double operator()(double x) const
		{
			// The factors are pi/2 and 2/pi; being reciprocal, they keep the slope at zero at 1
			// while the limits become +/-1.
			return std::atan(x * 1.5707963267948966) * 0.6366197723675814;
		}
	};
	struct FncTubeLog {
		double operator()(double x) const
		{
			// The split by sign keeps the argument of the logarithm at 1 or more and makes the
			// curve odd. It has no ceiling.
			return (x < 0) ? -std::log(1.0 - x) : std::log(1.0 + x);
		}
	};
	struct FuncAbs {
		double operator()(double x) const { return std::fabs(x); }
	};
	// Odd curve that starts out inverted: 0.5 gives about -0.25, 1 gives about 0.03, and larger
	// inputs tend to 1.
	struct FuncLowDist {
		double operator()(double x) const
		{
			const double m = 1.0 + 4.0 * std::fabs(x);
			const double s = std::exp(x) + std::exp(-x);
			const double lm = std::log(m) / m;
			const double e = (s - 2.0) / s;
			return (x < 0) ? lm - e : e - lm;
		}
	};
	struct FncTarn1 {
		static double sinc(double u)
		{
			// Reached at x = 3 and x = -3, where the division below would be 0/0.
			if (u == 0) {
				return 1.0;
			}
			const double w = u * 3.141592653589793;
			return std::sin(w) / w;
		}
		double operator()(double x) const
		{
			// The sinc term adds a bump centred on +/-3, where the output peaks near +/-1.95
			// before settling towards +/-1.
			return (x < 0) ? (std::exp(x) - 1.0) - sinc(x + 3.0)
			               : (1.0 - std::exp(-x)) + sinc(x - 3.0);
		}
	};
	struct FncTubeAsym2 {
		double operator()(double x) const
		{
			const double e = std::exp(x);
			// The denominator never drops below 2, because exp(x) >= 1 + x. An input of 1 gives
			// exactly 1 on paper, 2 overshoots to about 1.31, and -1 gives about -0.69.
			return ((x + e) - 1.0) / ((e - x) + 1.0);
		}
	};
	struct FncTubeAsym1 {
		double operator()(double x) const
		{
			// k falls from 2 at zero towards 1, where the quotient would be tanh(x). The larger k
			// makes the negative side stronger: 1 gives about 0.81, -1 about -1.29.
			const double k = std::exp(-0.75 * std::sqrt(std::fabs(x))) + 1.0;
			return (std::exp(x) - std::exp(k * (-x))) / (std::exp(x) + std::exp(-x));
		}
	};
	struct FncTubeAsym3 {
		double operator()(double x) const
		{
			const double a = std::exp(x - 1.0);
			const double b = std::exp(-x);
			// The constant is exp(-1), the value of a at x = 0, so the numerator cancels there and
			// the curve passes through zero.
			return (((a - b) - 0.36787944117144233) + 1.0) / (a + b);
		}
	};
	struct FncTubeTarn {
		double operator()(double x) const
		{
			// Odd curve that swings around +/-1 with a decaying cosine: pi gives about 1.04.
			return (x < 0) ? std::exp(x) * std::cos(x) - 1.0
			               : 1.0 - std::cos(x) * std::exp(-x);
		}
	};
	struct FncPunch {
		double operator()(double x) const { return std::sin(x); }
	};
};
