/*
 * Computes the coefficients of an odd-order elliptic half-band filter built from all-pass
 * sections. The transition width gives the modulus k and the nome q; the order comes from q and
 * the attenuation in dB, or from a requested coefficient count. Each coefficient is then evaluated
 * on its own from two fast-converging series.
 */
#include "lib/dsp/PolyphaseIir2Designer.h"

#include "lib/dsp/FilterDesign.h"

#include <cmath>
#include <stdexcept>

namespace dsp {

namespace {

// Integer power by repeated squaring.
double ipowp(double x, long n)
{
	// n must not be negative, or the shifts would never bring it to 0. For n = 6 the set bits pick
	// x² and x⁴.
	double z = 1.0;
	while (n != 0) {
		if ((n & 1) != 0) {
			z *= x;
		}
		n >>= 1;
		x *= x;
	}
	return z;
}

}  // namespace

void PolyphaseIir2Designer::compute_coefs(std::vector<double>& coefs, double attenuation, double transition)
{
	double k;
	double q;
	compute_transition_param(k, q, transition);
	const int order = compute_order(attenuation, q);
	const int nbr_coefs = (order - 1) / 2;
	coefs.resize(nbr_coefs, 0.0);
	for (int index = 0; index < nbr_coefs; ++index) {
		coefs[index] = compute_coef(index, k, q, order);
	}
}

void PolyphaseIir2Designer::compute_coefs_spec_order_tbw(std::vector<double>& coefs, int nbr_coefs, double transition)
{
	double k;
	double q;
	compute_transition_param(k, q, transition);
	// The order is imposed here, so the attenuation follows from it and the transition width, and
	// compute_order's exception cannot occur.
	const int order = nbr_coefs * 2 + 1;
	coefs.resize(nbr_coefs, 0.0);
	for (int index = 0; index < nbr_coefs; ++index) {
		coefs[index] = compute_coef(index, k, q, order);
	}
}

int PolyphaseIir2Designer::compute_nbr_coefs_from_proto(double attenuation, double transition)
{
	double k;
	double q;
	compute_transition_param(k, q, transition);
	const int order = compute_order(attenuation, q);
	return (order - 1) / 2;
}

int PolyphaseIir2Designer::compute_order(double attenuation, double q)
{
	const double attn_p2 = std::pow(10.0, -attenuation / 10.0);
	const double a = attn_p2 / (1.0 - attn_p2);
	const double ratio = std::log(a * a / 16.0) / std::log(q);
	// Below about 0.97 dB (a > 4) the formula turns negative: no filter can be
	// designed from such a request.
	if (!(attenuation > 0.0) || !(ratio >= 0.0) || !(ratio < 1e6)) {
		// The negated comparisons also catch NaN, and the upper bound keeps the cast to int below
		// in range.
		throw std::runtime_error(
			"dsp::PolyphaseIir2Designer::compute_order(): attenuation too low, no filter order fits.");
	}
	// Rounds up to an odd order of at least 3, so there is at least one coefficient. For 100 dB
	// and a transition of 0.01 the ratio is about 23.98, which gives 24, then 25, hence 12
	// coefficients.
	int order = int(std::ceil(ratio));
	if ((order & 1) == 0) {
		++order;
	}
	if (order == 1) {
		order = 3;
	}
	return order;
}

void PolyphaseIir2Designer::compute_transition_param(double& k, double& q, double transition)
{
	// transition must lie strictly between 0 and 0.5: at 0.5 k is 0, and compute_coef divides by
	// k.
	k = std::tan((1.0 - transition * 2.0) * PI / 4.0);
	k *= k;
	const double kksqrt = std::pow(1.0 - k * k, 0.25);
	const double e = 0.5 * (1.0 - kksqrt) / (1.0 + kksqrt);
	const double e2 = e * e;
	const double e4 = e2 * e2;
	// Truncated nome series: e + 2e⁵ + 15e⁹ + 150e¹³.
	q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
}

double PolyphaseIir2Designer::compute_coef(int index, double k, double q, int order)
{
	const int c = index + 1;
	const double num = compute_acc_num(q, order, c) * std::pow(q, 0.25);
	// The 0.5 stands for the constant term of the denominator series, whose sum starts at i = 1; a
	// factor of 2 common to both series is left out.
	const double den = compute_acc_den(q, order, c) + 0.5;
	const double ww = num / den;
	const double wwsq = ww * ww;
	const double x = std::sqrt((1.0 - wwsq * k) * (1.0 - wwsq / k)) / (1.0 + wwsq);
	return (1.0 - x) / (1.0 + x);
}

double PolyphaseIir2Designer::compute_acc_num(double q, int order, int c)
{
	double result = 0.0;
	long i = 0;
	int sign = 1;
	double term;
	do {
		term = ipowp(q, i * (i + 1)) * std::sin((i * 2 + 1) * c * PI / order) * sign;
		result += term;
		sign = -sign;
		// The exponent i(i + 1) grows quadratically, so with q below 1 the terms soon drop under
		// the limit: about a dozen for q = 0.13.
		++i;
	} while (std::fabs(term) > 1e-100);
	return result;
}

double PolyphaseIir2Designer::compute_acc_den(double q, int order, int c)
{
	double result = 0.0;
	long i = 1;
	int sign = -1;
	double term;
	do {
		term = ipowp(q, i * i) * std::cos(i * 2 * c * PI / order) * sign;
		result += term;
		sign = -sign;
		++i;
	} while (std::fabs(term) > 1e-100);
	return result;
}

}  // namespace dsp
