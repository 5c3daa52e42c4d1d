// The five window shapes. All computation in double precision; windows are made
// outside real-time processing (Kaiser and Ultraspherical allocate per call).
#pragma once

#include "lib/quarnel/dsp/wnd/WndInterface.h"

namespace quarnel {
namespace dsp {
namespace wnd {

// Minimum side-lobe cosine-sum windows of order + 1 terms, order 1 .. 10. Length >= 2.
class CosineSum : public WndInterface {
public:
	enum { MAX_ORDER = 10,
		   MAX_NBR_TERMS = 11 };

	struct Info {
		int nbr_terms;
		double side_lobe_db;  // highest side-lobe attenuation
		double coherent_gain_db;  // coherent-gain loss, -20 log10 of the first coefficient
		double scalloping_db;  // maximum scalloping loss
		double noise_bw;  // equivalent noise bandwidth, bins
		double bw_3db;  // bins
		double bw_6db;  // bins
		double coef[MAX_NBR_TERMS];
	};

	static const Info _info_arr[MAX_ORDER];

	explicit CosineSum(int order);
	void set_order(int order);

protected:
	void do_make_win(double* data_ptr, int32_t nbr_spl) override;

private:
	int _order;
};

// Dolph-Chebyshev window for a side-lobe to main-lobe ratio 0 < r < 1.
class DolphCheby : public WndInterface {
public:
	explicit DolphCheby(double ripple_ratio);
	void set_ripple_ratio(double ripple_ratio);

	// T_n(x); the form for x > 1 outside [-1, 1].
	static double cheby_poly(double x, int n);

protected:
	void do_make_win(double* data_ptr, int32_t nbr_spl) override;

private:
	double _ripple_ratio;
};

// Hann window times a two-sided exponential, periodic form.
class HannPoisson : public WndInterface {
public:
	explicit HannPoisson(double alpha);
	void set_alpha(double alpha);

protected:
	void do_make_win(double* data_ptr, int32_t nbr_spl) override;

private:
	double _alpha;
};

// Kaiser-Bessel-derived window.
class Kaiser : public WndInterface {
public:
	explicit Kaiser(double alpha);
	void set_alpha(double alpha);

	// Modified Bessel function I0.
	static double compute_i0(double x);
	// The Kaiser kernel value at index pos.
	static double compute_wp(int32_t pos, int32_t nbr_spl, float alpha);

protected:
	void do_make_win(double* data_ptr, int32_t nbr_spl) override;

private:
	double _alpha;
};

// Ultraspherical (Gegenbauer) window with parameters mu (not 0) and x_mu.
class Ultraspherical : public WndInterface {
public:
	// Newton steps allowed to the zero search before it gives up.
	enum { MAX_NEWTON_ITER = 200 };

	Ultraspherical(double mu, double x_mu);
	void set_mu(double mu);
	void set_x_mu(double x_mu);

	// Gegenbauer polynomial C_n^mu(x).
	static double compute_c(int32_t n, double mu, double x);
	// C_n^mu(x) and C_(n-1)^mu(x) together (1 and 0 for n = 0).
	static void compute_c(double& c_n, double& c_n_minus_1, int32_t n, double mu, double x);
	// The largest x with C_n^mu(x) = y, by Newton steps until |step| < epsilon. Returns a
	// NaN when the search does not converge within MAX_NEWTON_ITER steps.
	static double compute_largest_zero_of_c(int32_t n, double mu, double y, double epsilon);
	static double compute_largest_zero_of_c(int32_t n, double mu, double y, double epsilon,
	                                        bool& converged_flag);
	// Height of the highest side lobe of the polynomial of degree nbr_spl - 1.
	static double compute_a(int32_t nbr_spl, double mu);
	// x_mu for a main lobe falling to the side-lobe level at the normalised frequency
	// width (1 = half the sample rate).
	static double compute_x_mu_for_prescribed_main_lobe_width(int32_t nbr_spl, double mu, double width);
	// x_mu for a highest side lobe of ripple_ratio times the main-lobe peak.
	static double compute_x_mu_for_prescribed_ripple_ratio(int32_t nbr_spl, double mu, double ripple_ratio);

protected:
	void do_make_win(double* data_ptr, int32_t nbr_spl) override;

private:
	double _mu;
	double _x_mu;
};

}  // namespace wnd
}  // namespace dsp
}  // namespace quarnel
