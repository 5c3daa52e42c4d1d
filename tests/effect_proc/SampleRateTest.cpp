// The processor at sample rates other than 44.1 kHz: the crossovers sit where their parameters
// say, and an instance whose rate changed sounds like a new one at that rate.
#include "ProcFixture.h"

#include "support/CaseName.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

using namespace proc_test;

namespace {

int find_param(VortiganDsp& dsp, const std::string& name)
{
	for (int i = 0; i < dsp.get_nbr_param(); ++i) {
		char buf[128];
		dsp.get_param_ref(i).get_name(buf, sizeof(buf));
		if (name == buf) {
			return i;
		}
	}
	ADD_FAILURE() << "no parameter " << name;
	return 0;
}

std::string band_name(int band, const char* what)
{
	return "B" + std::to_string(band + 1) + " " + what;
}

// Amplitude of the component at f over the last n samples of x (a whole number of periods).
double amplitude_at(const std::vector<float>& x, size_t n, double f, double fs)
{
	std::complex<double> acc(0.0, 0.0);
	const size_t start = x.size() - n;
	for (size_t i = 0; i < n; ++i) {
		acc += double(x[start + i]) * std::polar(1.0, -2.0 * testsupport::PI * f * double(i) / fs);
	}
	return 2.0 * std::abs(acc) / double(n);
}

// ---------------------------------------------------------------------------
// The three crossovers at every rate

struct SplitCase {
	float fs;
	bool stereo;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
	*os << c.fs << " Hz " << (c.stereo ? "stereo" : "mono");
}

class SplitAtRate : public ProcTest, public ::testing::WithParamInterface<SplitCase> {};

// Splits at 200, 1000 and 5000 Hz and a tone at each. With each band soloed in turn, a split's
// tone reaches the band below it and the band above it each 3 dB down: against the tone through
// all four bands, band i keeps 1 / (1 + (f / fc)^10) of its power at f (fifth-order Butterworth
// low-pass of split i at fc) and band i + 1 (f / fc)^10 / (1 + (f / fc)^10). Each side gives fc,
// the frequency where the split is 3 dB down; it must be the set frequency.
TEST_P(SplitAtRate, EachSplitIsThreeDbDownAtItsSetFrequency)
{
	const float fs = GetParam().fs;
	const bool stereo = GetParam().stereo;
	start(fs);
	_host_ptr->_in_stereo = stereo;
	_host_ptr->_out_stereo = stereo;
	const double split_arr[3] = {200.0, 1000.0, 5000.0};
	for (int i = 0; i < 3; ++i) {
		set_param(find_param(*_dsp, band_name(i, "Upper Freq")), split_arr[i]);
	}
	int solo_arr[4];
	for (int b = 0; b < 4; ++b) {
		solo_arr[b] = find_param(*_dsp, band_name(b, "Solo"));
	}

	// 0.2 s of the three tones, a whole number of periods of each: repeated, it runs on
	// without a seam. Its second half is measured.
	const size_t len = size_t(fs * 0.2f + 0.5f);
	const size_t meas = len / 2;
	std::vector<float> in(len, 0.0f);
	for (double f : split_arr) {
		const std::vector<float> t = testsupport::sine_hz(len, f, fs, 0.15f);
		for (size_t k = 0; k < len; ++k) {
			in[k] += t[k];
		}
	}

	// amp[s][j]: the tone at split j, with nothing soloed (s = 0) or band s - 1 soloed.
	double amp[5][2][3];
	std::vector<float> ol, orr;
	process(in, in, ol, orr);  // the split frequencies glide to their values
	for (int s = 0; s < 5; ++s) {
		for (int b = 0; b < 4; ++b) {
			set_param(solo_arr[b], (b == s - 1) ? 1.0 : 0.0);
		}
		process(in, in, ol, orr);
		ASSERT_EQ(4, _dsp->get_nbr_active_bands());
		for (int j = 0; j < 3; ++j) {
			amp[s][0][j] = amplitude_at(ol, meas, split_arr[j], fs);
			amp[s][1][j] = amplitude_at(orr, meas, split_arr[j], fs);
		}
	}

	for (int c = 0; c < (stereo ? 2 : 1); ++c) {
		for (int j = 0; j < 3; ++j) {
			const double f = split_arr[j];
			const double ref = amp[0][c][j];
			const double p_lo = std::pow(amp[1 + j][c][j] / ref, 2.0);
			const double p_hi = std::pow(amp[2 + j][c][j] / ref, 2.0);
			const double fc_lo = f / std::pow(1.0 / p_lo - 1.0, 0.1);
			const double fc_hi = f * std::pow(1.0 / p_hi - 1.0, 0.1);
			const std::string where = "channel " + std::to_string(c) + ", split " + std::to_string(j) + " at "
			                          + std::to_string(int(f)) + " Hz, ";
			EXPECT_NEAR(1.0, fc_lo / f, 0.02) << where << "band below " << 10.0 * std::log10(p_lo)
											  << " dB: 3 dB down at " << fc_lo << " Hz";
			EXPECT_NEAR(1.0, fc_hi / f, 0.02) << where << "band above " << 10.0 * std::log10(p_hi)
											  << " dB: 3 dB down at " << fc_hi << " Hz";
		}
	}
}

std::vector<SplitCase> split_cases()
{
	std::vector<SplitCase> v;
	for (float fs : {22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
		v.push_back({fs, false});
		v.push_back({fs, true});
	}
	return v;
}

INSTANTIATE_TEST_SUITE_P(Rates, SplitAtRate, ::testing::ValuesIn(split_cases()),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
							 return testsupport::case_name(double(info.param.fs))
	                                + (info.param.stereo ? "Stereo" : "Mono");
						 });

}  // namespace
