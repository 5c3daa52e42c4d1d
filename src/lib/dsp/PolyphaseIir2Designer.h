#pragma once

#include <vector>

namespace dsp {

// Designs the coefficients of half-band IIR filters made of two parallel
// chains of first-order all-pass sections (even coefficients form path 0,
// odd ones path 1). Runs in double precision at set-up time.
class PolyphaseIir2Designer {
public:
	// attenuation: stop-band attenuation in dB (above about 1 dB);
	// transition: width of the transition band as a fraction of the higher
	// sample rate, centred on a quarter of it (0 < transition < 0.5).
	// Throws std::runtime_error for an attenuation too low to design.
	static void compute_coefs(std::vector<double>& coefs, double attenuation, double transition);
	static void compute_coefs_spec_order_tbw(std::vector<double>& coefs, int nbr_coefs, double transition);
	static int compute_nbr_coefs_from_proto(double attenuation, double transition);
	static int compute_order(double attenuation, double q);
	static void compute_transition_param(double& k, double& q, double transition);
	static double compute_coef(int index, double k, double q, int order);
	static double compute_acc_num(double q, int order, int c);
	static double compute_acc_den(double q, int order, int c);

private:
	PolyphaseIir2Designer() = delete;
};

}  // namespace dsp
