// Interpolation policy of the feedback delay lines: a 4-tap window with one
// sample before and two after the integer read position; the coefficients
// are the Lagrange polynomials through the nodes -1, 0, 1, 2 evaluated at
// the fraction d by which the read position lies before the integer one.
#pragma once

namespace dsp {

template <class T>
class InterpFirMakerLagrange4 {
public:
	enum {
		MARGIN_BEFORE = 1,
		MARGIN_AFTER = 2,
		FIR_LEN = 4
	};

	// c[0] multiplies ring sample P - 1, c[3] sample P + 2. d in [0, 1).
	static inline void make_coefs(T* c, T d)
	{
		const T q = T(double(d * (d - T(1))) * (1.0 / 6.0));
		const T h = (d + T(1)) * (d - T(2)) * T(0.5);
		c[0] = -q * (d - T(2));
		c[1] = (d - T(1)) * h;
		c[2] = -d * h;
		c[3] = q * (d + T(1));
	}
};

}  // namespace dsp
