#pragma once

#include <cmath>

namespace dsp {

// Window-function family: an implementation fills an array of doubles.
class WinInterface {
public:
	virtual ~WinInterface() = default;

	void make_win(double* win, long len) { do_make_win(win, len); }

protected:
	virtual void do_make_win(double* win, long len) = 0;
};

// Four-term cosine-sum window with continuous first derivative, over [−1, 1]:
// 1 at 0, 0 at ±1.
class WinCoefGenBHMinLobe {
public:
	virtual ~WinCoefGenBHMinLobe() = default;

	virtual double operator()(double x) const
	{
		const double t = 3.141592653589793 * x;
		return 0.355768 + 0.487396 * std::cos(t) + 0.144232 * std::cos(2 * t) + 0.012604 * std::cos(3 * t);
	}
};

// Samples a coefficient generator at evenly spaced points strictly inside
// (−1, 1), so that no sample of the window is 0.
template <class GEN>
class WinGeneric : public WinInterface {
public:
	GEN generator;

protected:
	void do_make_win(double* win, long len) override
	{
		if (len < 1) {
			return;
		}
		const double c = double(len - 1) * 0.5;
		const double s = 2.0 / double(len + 1);
		for (long i = 0; i < len; ++i) {
			win[i] = generator((double(i) - c) * s);
		}
	}
};

}  // namespace dsp
