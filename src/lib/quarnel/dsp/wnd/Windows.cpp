/*
 * Fills arrays with window shapes computed afresh on each call from the stored parameters. The
 * cosine sums, Hann-Poisson and Kaiser work directly on sample positions. Dolph-Chebyshev and
 * Ultraspherical first evaluate a polynomial over frequency and turn it into samples with a cosine
 * sum, so their cost grows with the square of the length. The static Ultraspherical functions help
 * to choose x_mu beforehand: one zero search gives compute_a the side-lobe height, and a second
 * finds where the polynomial reaches a level derived from it.
 */
#include "lib/quarnel/dsp/wnd/Windows.h"

#include "lib/quarnel/mem/DynArray.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace quarnel {
namespace dsp {
namespace wnd {

namespace {

const double PI = 3.1415926535897932384626433832795;

}  // namespace

// Cosine sum ////////////////////////////////////////////////////////////////

const CosineSum::Info CosineSum::_info_arr[MAX_ORDER] =
	{
		{2, 43.187, 5.37862, 1.73868, 1.36766, 1.3055, 1.81884, {0.5383553946707251, -0.4616446053292749}},
		{3, 71.482, 7.4449, 1.13525, 1.70371, 1.61612, 2.26377, {0.4243800934609435, -0.4973406350967378, 0.07827927144231873}},
		{4, 98.173, 8.78795, 0.85056, 1.97611, 1.86875, 2.62431, {0.3635819267707608, -0.4891774371450171, 0.1365995139786921, -0.01064112210553003}},
		{5, 125.427, 9.81016, 0.68006, 2.21535, 2.09137, 2.94118, {0.3232153788877343, -0.471492143957626, 0.1755341299601972, -0.02849699010614994, 0.001261357088292677}},
		{6, 153.566, 10.64612, 0.56526, 2.4339, 2.29514, 3.23077, {0.2935578950102797, -0.4519357723474506, 0.2014164714263962, -0.04792610922105837, 0.005026196426859393, -0.0001375555679558877}},
		{7, 180.468, 11.33355, 0.48523, 2.63025, 2.4783, 3.49095, {0.2712203605850388, -0.4334446123274422, 0.2180041228929303, -0.06578534329560609, 0.01076186730534183, -0.0007700127105808265, 1.368088305992921e-05}},
		{8, 207.512, 11.92669, 0.42506, 2.81292, 2.64883, 3.73304, {0.2533176817029088, -0.4163269305810218, 0.2288396213719708, -0.08157508425925879, 0.01773592450349622, -0.002096702749032688, 0.0001067741302205525, -1.280702090361482e-06}},
		{9, 234.734, 12.45267, 0.3778, 2.98588, 2.81041, 3.96231, {0.2384331152777942, -0.400554534864382, 0.2358242530472107, -0.09527918858383112, 0.02537395516617152, -0.004152432907505835, 0.000368560416329818, -1.38435559391703e-05, 1.161808358932861e-07}},
		{10, 262.871, 12.92804, 0.3395, 3.15168, 2.96538, 4.18209, {0.2257345387130214, -0.3860122949150963, 0.2401294214106057, -0.1070542338664613, 0.03325916184016952, -0.006873374952321475, 0.000875167323803516, -6.008598932721187e-05, 1.710716472110202e-06, -1.027272130265191e-08}},
		{11, 289.635, 13.34506, 0.30908, 3.3048, 3.10851, 4.38506, {0.2151527506679809, -0.3731348357785249, 0.242424335844666, -0.1166907592689211, 0.04077422105878731, -0.01000904500852923, 0.001639806917362033, -0.0001651660820997142, 8.88466316854148e-06, -1.938617116029048e-07, 8.48248559933047e-10}}};

CosineSum::CosineSum(int order)
: _order(order)
{
}

void CosineSum::set_order(int order)
{
	_order = order;
}

void CosineSum::do_make_win(double* data_ptr, int32_t nbr_spl)
{
	assert(_order >= 1 && _order <= MAX_ORDER);
	if (nbr_spl < 2) {
		// One sample: the window's centre.
		if (nbr_spl == 1) {
			data_ptr[0] = 1;
		}
		return;
	}
	// The clamp keeps the index inside the table when the assert is compiled out.
	const Info& info = _info_arr[std::max(1, std::min(int(MAX_ORDER), _order)) - 1];
	// Dividing by nbr_spl - 1 puts 0 on the first sample and 2 * PI on the last, so the window is
	// symmetric. The coefficients alternate in sign: for order 1 the ends are the difference of
	// the two sizes, about 0.077, and the middle of an odd length is their sum, 1.
	const double step = 2 * PI / double(nbr_spl - 1);
	for (int32_t i = 0; i < nbr_spl; ++i) {
		const double x = step * double(i);
		double sum = 0;
		for (int m = 0; m < info.nbr_terms; ++m) {
			sum += info.coef[m] * cos(double(m) * x);
		}
		data_ptr[i] = sum;
	}
}

// Dolph-Chebyshev ///////////////////////////////////////////////////////////

DolphCheby::DolphCheby(double ripple_ratio)
: _ripple_ratio(ripple_ratio)
{
}

void DolphCheby::set_ripple_ratio(double ripple_ratio)
{
	_ripple_ratio = ripple_ratio;
}

double DolphCheby::cheby_poly(double x, int n)
{
	if (std::fabs(x) <= 1) {
		return cos(double(n) * acos(x));
	}
	return cosh(double(n) * log(x + sqrt(x * x - 1)));
}

void DolphCheby::do_make_win(double* data_ptr, int32_t nbr_spl)
{
	if (nbr_spl < 1) {
		return;
	}
	const double r = _ripple_ratio;
	const int32_t m = (nbr_spl - 1) / 2;
	const int32_t k2 = 2 * m;
	const int32_t l = 2 * m + 1;
	const int32_t c = nbr_spl - m - 1;
	// Must come before the other writes, which may replace it: c is 0 for one sample, and for odd
	// lengths the loop reaches index 0. An even length keeps the 0: 8 samples give m = 3, c = 4
	// and computed values at 1 to 7.
	data_ptr[0] = 0;
	data_ptr[c] = 1;
	if (m == 0) {
		return;
	}

	// Chosen so that the polynomial of degree k2 equals 1 / r at x0. The term for k = 0 is then r
	// * (1 / r), which is the 1 added to the sum below.
	const double x0 = cosh(log(1 / r + sqrt(1 / (r * r) - 1)) / double(k2));
	double v0 = 1;
	for (int32_t i = 0; i <= m; ++i) {
		double s = 0;
		for (int32_t k = 1; k <= m; ++k) {
			s += cheby_poly(x0 * cos(PI * double(k) / double(l)), k2)
			     * cos(2 * PI * double(k) * double(i) / double(l));
		}
		const double v = 2 * r * s + 1;
		if (i == 0) {
			v0 = v;
		} else {
			data_ptr[c - i] = v / v0;
			data_ptr[c + i] = v / v0;
		}
	}
}

// Hann-Poisson //////////////////////////////////////////////////////////////

HannPoisson::HannPoisson(double alpha)
: _alpha(alpha)
{
}

void HannPoisson::set_alpha(double alpha)
{
	_alpha = alpha;
}

void HannPoisson::do_make_win(double* data_ptr, int32_t nbr_spl)
{
	if (nbr_spl < 1) {
		return;
	}
	const double h = double(nbr_spl) * 0.5;
	for (int32_t i = 0; i < nbr_spl; ++i) {
		// t starts at -1 and stays below 1, so the closing zero is not stored: 8 samples run from
		// -1 to 0.75 with the peak at index 4.
		const double t = (double(i) - h) / h;
		data_ptr[i] = 0.5 * (1 + cos(PI * t)) * exp(-_alpha * std::fabs(t));
	}
}

// Kaiser-Bessel-derived /////////////////////////////////////////////////////

Kaiser::Kaiser(double alpha)
: _alpha(alpha)
{
}

void Kaiser::set_alpha(double alpha)
{
	_alpha = alpha;
}

// Sums the squares of (x / 2)^k / k! until a term is at most 1e-10 of the sum. For x = 2 the terms
// are 1, 1, 1/4, 1/36 and so on, towards 2.2796.
double Kaiser::compute_i0(double x)
{
	const double half_x = x * 0.5;
	double sum = 1;
	double term = 1;
	int k = 1;
	double term2;
	do {
		term = term * half_x / double(k);
		term2 = term * term;
		sum += term2;
		++k;
	} while (term2 * 1e10 > sum);

	return sum;
}

double Kaiser::compute_wp(int32_t pos, int32_t nbr_spl, float alpha)
{
	const double q = double(nbr_spl) * 0.25;
	const double t = (double(pos) - q) / q;
	return compute_i0(PI * double(alpha) * sqrt(std::max(0.0, 1 - t * t)));
}

void Kaiser::do_make_win(double* data_ptr, int32_t nbr_spl)
{
	if (nbr_spl < 1) {
		return;
	}
	const int32_t h = nbr_spl / 2;
	const double q = double(nbr_spl) * 0.25;
	// Narrowed to float like the parameter of compute_wp, so that both use the same kernel.
	const double alpha_f = double(float(_alpha));

	quarnel::mem::DynArray<double, 1l> sum_arr;
	sum_arr.resize_loss(h + 1);
	double sum = 0;
	for (int32_t j = 0; j <= h; ++j) {
		const double t = (double(j) - q) / q;
		sum += compute_i0(PI * alpha_f * sqrt(std::max(0.0, 1 - t * t)));
		sum_arr[j] = sum;
	}

	// Centre of an odd length, which the mirrored writes below miss. For an even length the last
	// pass replaces it.
	data_ptr[h] = 1;
	for (int32_t j = 0; j < h; ++j) {
		// The kernel is symmetric, so for an even length the squares at j and j + h add up to 1.
		// With alpha 0 and 4 samples the running sums are 1, 2, 3 and the first half is sqrt(1/3),
		// sqrt(2/3).
		const double w = sqrt(sum_arr[j] / sum);
		data_ptr[j] = w;
		data_ptr[nbr_spl - 1 - j] = w;
	}
}

// Ultraspherical ////////////////////////////////////////////////////////////

Ultraspherical::Ultraspherical(double mu, double x_mu)
: _mu(mu)
, _x_mu(x_mu)
{
}

void Ultraspherical::set_mu(double mu)
{
	_mu = mu;
}

void Ultraspherical::set_x_mu(double x_mu)
{
	_x_mu = x_mu;
}

void Ultraspherical::compute_c(double& c_n, double& c_n_minus_1, int32_t n, double mu, double x)
{
	double c_prev = 0;
	double c_cur = 1;
	if (n >= 1) {
		c_prev = 1;
		c_cur = 2 * mu * x;
		for (int32_t k = 2; k <= n; ++k) {
			const double c_next =
				(2 * x * (double(k) - 1 + mu) * c_cur - (double(k) - 2 + 2 * mu) * c_prev) / double(k);
			c_prev = c_cur;
			c_cur = c_next;
		}
	}
	c_n = c_cur;
	c_n_minus_1 = c_prev;
}

double Ultraspherical::compute_c(int32_t n, double mu, double x)
{
	double c_n;
	double c_n_minus_1;
	compute_c(c_n, c_n_minus_1, n, mu, x);
	return c_n;
}

double Ultraspherical::compute_largest_zero_of_c(int32_t n, double mu, double y, double epsilon)
{
	bool converged_flag = false;
	return compute_largest_zero_of_c(n, mu, y, epsilon, converged_flag);
}

double Ultraspherical::compute_largest_zero_of_c(int32_t n, double mu, double y, double epsilon,
                                                 bool& converged_flag)
{
	converged_flag = true;
	// The Newton step below would divide by zero here. The largest zero of cos(n * acos(x)) is
	// returned instead, whatever y is.
	if (mu == 0) {
		return cos(PI / (2 * double(n)));
	}

	const double nd = double(n);
	// For n = 2, mu = 1 and y = 0 the start is 0.745 and the first step gives 0.540, on the way to
	// 0.5. The divisor in the step is the derivative of C_n^mu.
	double x = sqrt(nd * nd + 2 * nd * mu - 2 * mu - 1) / (nd + mu);
	for (int iter = 0; iter < MAX_NEWTON_ITER; ++iter) {
		const double delta = (compute_c(n, mu, x) - y) / (2 * mu * compute_c(n - 1, mu + 1, x));
		x -= delta;
		if (std::fabs(delta) < epsilon) {
			return x;
		}
		if (std::isnan(delta)) {
			break;
		}
	}

	// No convergence: the caller gets a NaN rather than a wrong zero.
	converged_flag = false;
	return std::numeric_limits<double>::quiet_NaN();
}

double Ultraspherical::compute_a(int32_t nbr_spl, double mu)
{
	// The derivative of the polynomial is a multiple of this one, so its largest zero is the
	// outermost extremum. Needs nbr_spl >= 3, since degree 0 has no zero.
	const double z = compute_largest_zero_of_c(nbr_spl - 2, mu + 1, 0, 1e-6);
	return std::fabs(compute_c(nbr_spl - 1, mu, z));
}

double Ultraspherical::compute_x_mu_for_prescribed_main_lobe_width(int32_t nbr_spl, double mu, double width)
{
	const double a = compute_a(nbr_spl, mu);
	const double x1 = compute_largest_zero_of_c(nbr_spl - 1, mu, a, 1e-6);
	// The window's transform is the polynomial at x_mu * cos(PI * f / 2), so this puts x1 at f =
	// width. For 3 samples and mu = 1, x1 is 0.707, and a width of 0.5 gives 1.
	return x1 / cos(width * PI * 0.5);
}

double Ultraspherical::compute_x_mu_for_prescribed_ripple_ratio(int32_t nbr_spl, double mu, double ripple_ratio)
{
	const double a = compute_a(nbr_spl, mu);
	// Makes the main-lobe peak a / ripple_ratio: for 3 samples, mu = 1 and ratio 0.1 it is 10, at
	// x_mu = 1.658.
	return compute_largest_zero_of_c(nbr_spl - 1, mu, a / ripple_ratio, 1e-6);
}

void Ultraspherical::do_make_win(double* data_ptr, int32_t nbr_spl)
{
	if (nbr_spl < 1) {
		return;
	}
	const int32_t m = nbr_spl / 2;
	const int32_t k2 = 2 * m;
	const int32_t l = 2 * m + 1;
	const double delta = PI / double(l);

	quarnel::mem::DynArray<double, 1l> a_arr;
	a_arr.resize_loss(m + 1);
	for (int32_t k = 0; k <= m; ++k) {
		const double a = compute_c(k2, _mu, _x_mu * cos(double(k) * delta));
		// The degree is even, so k and l - k share one value; doubling lets the sum below stop at
		// m.
		a_arr[k] = (k >= 1) ? 2 * a : a;
	}

	const bool odd_flag = ((nbr_spl & 1) != 0);
	// An even length has no centre sample, so positions shift by half a sample and the two middle
	// values become 1. For 8 samples, m = 4 and last = 3, and the writes go outwards from there.
	const double offset = odd_flag ? 0.0 : 0.5;
	const int32_t last = odd_flag ? m : m - 1;
	double s0 = 1;
	for (int32_t i = 0; i <= last; ++i) {
		const double theta = 2 * delta * (double(i) + offset);
		double s = a_arr[0];
		for (int32_t k = 1; k <= m; ++k) {
			s += a_arr[k] * cos(double(k) * theta);
		}
		s /= double(l);
		if (i == 0) {
			s0 = s;
		}
		data_ptr[m + i] = s / s0;
		data_ptr[last - i] = s / s0;
	}
}

}  // namespace wnd
}  // namespace dsp
}  // namespace quarnel
