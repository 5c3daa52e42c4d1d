/*
 * Checks window generators by filling buffers through the shared make_win() call and comparing the
 * samples with closed forms, symmetry and spectral limits. Small lengths are tried with the
 * general ones, since odd and even lengths place their peak differently. The static helpers behind
 * the windows, such as polynomials and zero searches, are tested on values with a known closed
 * form. A last test passes length 0 to each window type and watches the neighbouring memory.
 */
#include "lib/quarnel/dsp/wnd/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quarnel::dsp::wnd;

namespace {

// The buffer starts at -123, so a sample the window leaves unwritten shows up in the comparisons.
std::vector<double> make(WndInterface& w, int n)
{
	std::vector<double> v(static_cast<size_t>(n), -123.0);
	w.make_win(v.data(), n);
	return v;
}

void expect_symmetric(const std::vector<double>& v, double tol, const char* what)
{
	for (size_t k = 0; k < v.size(); ++k) {
		EXPECT_NEAR(v[k], v[v.size() - 1 - k], tol) << what << " " << k;
	}
}

const double PI = 3.1415926535897932384626433832795;

}  // namespace

TEST(CosineSum, TableAndShapes)
{
	CosineSum order1(1);
	const std::vector<double> w3 = make(order1, 3);
	// With two terms whose magnitudes add up to 1, the end sample is a0 - a1 = 2 * a0 - 1, so
	// 0.0767 means a0 is about 0.5384.
	EXPECT_NEAR(0.0767107893414502, w3[0], 1e-15);
	EXPECT_NEAR(1.0, w3[1], 1e-15);
	EXPECT_NEAR(0.0767107893414502, w3[2], 1e-15);

	for (int order = 1; order <= 10; ++order) {
		const CosineSum::Info& info = CosineSum::_info_arr[order - 1];
		EXPECT_EQ(order + 1, info.nbr_terms);
		double mag = 0;
		for (int m = 0; m < CosineSum::MAX_NBR_TERMS; ++m) {
			if (m < info.nbr_terms) {
				// Signs alternate from a positive first term. At the centre the cosines alternate
				// too, so the magnitudes add up there, to 1.
				EXPECT_EQ(m % 2 == 0, info.coef[m] > 0) << order << " " << m;
				mag += std::fabs(info.coef[m]);
			} else {
				EXPECT_EQ(0.0, info.coef[m]);
			}
		}
		EXPECT_NEAR(1.0, mag, 1e-12) << order;
		// The gain is stored as a positive loss: a first coefficient of 0.5384 gives about 5.38
		// dB.
		EXPECT_NEAR(info.coherent_gain_db, -20 * std::log10(info.coef[0]), 1e-4) << order;

		// Built at order 1 so that set_order() has to replace the order in use.
		CosineSum w(1);
		w.set_order(order);
		for (int n : {2, 9, 64, 65}) {
			const std::vector<double> v = make(w, n);
			expect_symmetric(v, 1e-12, "cosine sum");
			if (n % 2 == 1) {
				EXPECT_NEAR(1.0, v[size_t(n / 2)], 1e-12) << order;
			}
		}
	}
	// A tolerance of 0 asks for the very double in the table.
	EXPECT_NEAR(43.187, CosineSum::_info_arr[0].side_lobe_db, 0);
	EXPECT_NEAR(4.38506, CosineSum::_info_arr[9].bw_6db, 0);
}

TEST(HannPoisson, PeriodicHannTimesExponential)
{
	for (double alpha : {0.0, 1.5}) {
		HannPoisson w(alpha);
		const std::vector<double> v = make(w, 4);
		EXPECT_NEAR(0.0, v[0], 1e-15);
		// Samples 1 and 3 lie one step from the centre at 2, half of the half-length, hence
		// exp(-alpha / 2). For alpha 1.5 that is 0.5 * 0.472 = 0.236.
		EXPECT_NEAR(0.5 * std::exp(-alpha / 2), v[1], 1e-15);
		EXPECT_NEAR(1.0, v[2], 1e-15);
		EXPECT_NEAR(0.5 * std::exp(-alpha / 2), v[3], 1e-15);
	}
	HannPoisson hann(0);
	const std::vector<double> v = make(hann, 16);
	for (int k = 0; k < 16; ++k) {
		// The divisor is 16, not 15: the periodic form has its zero at index 0 and no matching
		// zero at the end.
		EXPECT_NEAR(0.5 - 0.5 * std::cos(2 * PI * k / 16), v[size_t(k)], 1e-12) << k;
	}
}

TEST(DolphCheby, ShortLengthsSymmetryAndSideLobes)
{
	DolphCheby w(0.01);
	EXPECT_EQ(std::vector<double>({1.0}), make(w, 1));
	// Even lengths start with a zero and peak at n / 2, as the length 32 below shows again, so
	// they are not tested for mirror symmetry.
	EXPECT_EQ(std::vector<double>({0.0, 1.0}), make(w, 2));
	const std::vector<double> v = make(w, 31);
	expect_symmetric(v, 1e-12, "dolph");
	EXPECT_EQ(1.0, v[15]);
	const std::vector<double> e = make(w, 32);
	EXPECT_EQ(0.0, e[0]);
	EXPECT_EQ(1.0, e[16]);

	// Every side lobe of the spectrum sits at the ripple ratio (-40 dB) of the peak.
	auto mag = [&v](double f) {
		double re = 0;
		double im = 0;
		for (size_t k = 0; k < v.size(); ++k) {
			re += v[k] * std::cos(2 * PI * f * double(k));
			im += v[k] * std::sin(2 * PI * f * double(k));
		}
		return std::sqrt(re * re + im * im);
	};
	const double peak = mag(0);
	double side = 0;
	// The scan starts beyond the main lobe, whose edge is near 0.056 for this length and ripple,
	// and ends at half the sampling rate.
	for (double f = 0.1; f <= 0.5; f += 0.0005) {
		side = std::max(side, mag(f));
	}
	EXPECT_NEAR(0.01, side / peak, 0.001);
	// The polynomial has a cosh form above 1 and a cos form within [-1, 1]. With 4x^3 - 3x, 1.5
	// gives 9 and 0.3 gives -0.792.
	EXPECT_NEAR(std::cosh(3 * std::acosh(1.5)), DolphCheby::cheby_poly(1.5, 3), 1e-12);
	EXPECT_NEAR(std::cos(3 * std::acos(0.3)), DolphCheby::cheby_poly(0.3, 3), 1e-12);
}

TEST(Kaiser, KaiserBesselDerived)
{
	EXPECT_EQ(1.0, Kaiser::compute_i0(0));
	EXPECT_NEAR(1.2660658777520082, Kaiser::compute_i0(1), 1e-9);
	EXPECT_NEAR(27.239871823604442, Kaiser::compute_i0(5), 1e-7);

	Kaiser w(4);
	EXPECT_EQ(std::vector<double>({1.0}), make(w, 1));
	const std::vector<double> two = make(w, 2);
	EXPECT_NEAR(std::sqrt(0.5), two[0], 1e-15);
	EXPECT_NEAR(std::sqrt(0.5), two[1], 1e-15);
	for (int n : {8, 64, 100}) {
		const std::vector<double> v = make(w, n);
		expect_symmetric(v, 1e-12, "kaiser");
		for (int j = 0; j < n / 2; ++j) {
			// Squares of samples half a window apart must add up to 1, which lets overlapped
			// blocks sum back to unity. Length 2 meets it with two equal samples of sqrt(0.5).
			EXPECT_NEAR(1.0, v[size_t(j)] * v[size_t(j)] + v[size_t(j + n / 2)] * v[size_t(j + n / 2)], 1e-12);
		}
	}
	const std::vector<double> odd = make(w, 9);
	EXPECT_EQ(1.0, odd[4]);
	EXPECT_NEAR(Kaiser::compute_i0(PI * 4), Kaiser::compute_wp(16, 64, 4.0f), 1e-6);
}

TEST(Ultraspherical, PolynomialZerosAndWindow)
{
	for (double mu : {0.5, 1.0, 2.5}) {
		for (double x : {-0.7, 0.2, 1.3}) {
			EXPECT_NEAR(2 * mu * (mu + 1) * x * x - mu, Ultraspherical::compute_c(2, mu, x), 1e-12);
		}
	}
	double cn;
	double cn1;
	Ultraspherical::compute_c(cn, cn1, 0, 0.7, 0.3);
	EXPECT_EQ(1.0, cn);
	EXPECT_EQ(0.0, cn1);
	// For mu 0 the expected result is the largest zero of the degree 5 Chebyshev polynomial,
	// although the target passed is 123.
	EXPECT_EQ(std::cos(PI / 10), Ultraspherical::compute_largest_zero_of_c(5, 0, 123.0, 1e-6));

	// The zero found solves the equation and no larger x does.
	bool ok = false;
	const double z = Ultraspherical::compute_largest_zero_of_c(9, 1.5, 3.0, 1e-12, ok);
	EXPECT_TRUE(ok);
	EXPECT_NEAR(3.0, Ultraspherical::compute_c(9, 1.5, z), 1e-6);
	EXPECT_GT(Ultraspherical::compute_c(9, 1.5, z + 0.01), 3.0);

	// A search that cannot meet its tolerance stops and says so.
	const double bad = Ultraspherical::compute_largest_zero_of_c(9, 1.5, 3.0, -1.0, ok);
	// The flag is still true from the search above, so the failing search has to clear it. No
	// error magnitude can get down to -1.
	EXPECT_FALSE(ok);
	EXPECT_TRUE(std::isnan(bad));

	for (int n : {1, 2, 15, 16}) {
		const double x_mu = (n >= 3) ? Ultraspherical::compute_x_mu_for_prescribed_ripple_ratio(n, 1.0, 0.001) : 1.0;
		Ultraspherical w(1.0, x_mu);
		const std::vector<double> v = make(w, n);
		expect_symmetric(v, 1e-9, "ultraspherical");
		if (n % 2 == 1) {
			EXPECT_EQ(1.0, v[size_t((n - 1) / 2)]);
		} else {
			// Even lengths have two equal peaks, at 7 and 8 for length 16, unlike the single one
			// of DolphCheby.
			EXPECT_EQ(1.0, v[size_t(n / 2 - 1)]);
			EXPECT_EQ(1.0, v[size_t(n / 2)]);
		}
	}
	const double xw = Ultraspherical::compute_x_mu_for_prescribed_main_lobe_width(15, 1.0, 0.2);
	EXPECT_GT(xw, 1.0);
	EXPECT_GT(Ultraspherical::compute_a(15, 1.0), 0.0);
}

TEST(Windows, LengthsBelowTheLimitsWriteNothingOutside)
{
	CosineSum cs(3);
	DolphCheby dc(0.01);
	HannPoisson hp(1);
	Kaiser k(3);
	Ultraspherical us(1, 1.1);
	WndInterface* all[] = {&cs, &dc, &hp, &k, &us};
	for (WndInterface* w : all) {
		// The pointer passed is the middle element, so a write on either side is seen as well.
		double guard[3] = {-5, -5, -5};
		w->make_win(guard + 1, 0);
		EXPECT_EQ(-5.0, guard[0]);
		EXPECT_EQ(-5.0, guard[1]);
		EXPECT_EQ(-5.0, guard[2]);
	}
	double one = 0;
	cs.make_win(&one, 1);
	EXPECT_EQ(1.0, one);
}
