// The processor at sample rates other than 44.1 kHz: the crossovers sit where their parameters
// say, and an instance whose rate changed sounds like a new one at that rate.
#include "ProcFixture.h"

#include "support/CaseName.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---------------------------------------------------------------------------
// A change of sample rate

struct RateChangeCase {
	float from;
	float to;
};

void PrintTo(const RateChangeCase& c, std::ostream* os)
{
	*os << c.from << " Hz to " << c.to << " Hz";
}

class RateChange : public ProcTest, public ::testing::WithParamInterface<RateChangeCase> {
protected:
	// Four bands, each with its gate (its own times), dynamics (Shape and Body: the gain moves
	// with the level), limiter (driven by the band's volume) and feedback; the output limiter
	// is driven too. The feedback delay
	// (1/64 s) is longer than the 256 samples over which a tap glides to its new length
	// after a rate change, so that glide reads only the silence of the cleared line.
	void configure()
	{
		const double split_arr[3] = {300.0, 1500.0, 6000.0};
		for (int i = 0; i < 3; ++i) {
			set_param(find_param(*_dsp, band_name(i, "Upper Freq")), split_arr[i]);
		}
		for (int b = 0; b < 4; ++b) {
			set_param(find_param(*_dsp, band_name(b, "Gate Threshold")), 0.02);
			set_param(find_param(*_dsp, band_name(b, "Gate Atk Time")), 0.01 + 0.04 * b);
			set_param(find_param(*_dsp, band_name(b, "Gate Rls Time")), 0.4 - 0.08 * b);
			set_param(find_param(*_dsp, band_name(b, "Shape")), 0.8);
			set_param(find_param(*_dsp, band_name(b, "Body")), 0.9);
			set_param(find_param(*_dsp, band_name(b, "Volume")), 10.0);
			set_param(find_param(*_dsp, band_name(b, "Fdbk Amnt")), 0.5);
			set_param(find_param(*_dsp, band_name(b, "Fdbk Freq")), 64.0);
		}
	}

	// 1 s of bursts: 0.15 s of four tones, one per band, that open the gates, then 0.15 s
	// quiet enough to close them.
	static std::vector<float> bursts(float fs, bool right)
	{
		const size_t len = size_t(fs);
		std::vector<float> x(len, 0.0f);
		const double f_arr[4] = {110.0, 700.0, 3100.0, 9000.0};
		for (int k = 0; k < 4; ++k) {
			const std::vector<float> t = testsupport::sine_hz(len, f_arr[k] * (right ? 1.01 : 1.0), fs, 0.25f);
			for (size_t i = 0; i < len; ++i) {
				x[i] += t[i];
			}
		}
		const size_t half = size_t(0.15f * fs);
		for (size_t i = 0; i < len; ++i) {
			if ((i / half) % 2 != 0) {
				x[i] *= 0.004f;
			}
		}
		return x;
	}

	// An instance set up and played at lead_fs, its rate then set to fs and its buffers
	// cleared as a host does when it resumes, then the bursts at fs.
	void render(float lead_fs, float fs, std::vector<float>& out_l, std::vector<float>& out_r)
	{
		start(lead_fs);
		configure();
		process(bursts(lead_fs, false), bursts(lead_fs, true), out_l, out_r);
		if (fs != lead_fs) {
			_dsp->set_sample_freq(fs);
		}
		_dsp->clear_buffers();
		process(bursts(fs, false), bursts(fs, true), out_l, out_r);
		stop();
	}
};

// The rate changed and the buffers cleared, an instance renders what one started at the new
// rate renders. Both come out of the same settled settings and cleared buffers, so they agree
// bit for bit but for the feedback taps: after the change they glide to their new lengths over
// 256 samples and land there up to float rounding, some 90 dB below the output's peak.
TEST_P(RateChange, ChangedInstanceRendersAsOneStartedAtTheNewRate)
{
	const RateChangeCase& c = GetParam();
	std::vector<float> changed_l, changed_r, fresh_l, fresh_r;
	render(c.from, c.to, changed_l, changed_r);
	render(c.to, c.to, fresh_l, fresh_r);
	ASSERT_EQ(fresh_l.size(), changed_l.size());
	double peak = 0.0;
	for (size_t i = 0; i < fresh_l.size(); ++i) {
		peak = std::max({peak, double(std::fabs(fresh_l[i])), double(std::fabs(fresh_r[i]))});
	}
	const double tol = 1e-4 * peak;
	double diff = 0.0;
	size_t at = 0;
	for (size_t i = 0; i < fresh_l.size(); ++i) {
		const double d = std::max(std::fabs(double(changed_l[i]) - double(fresh_l[i])),
		                          std::fabs(double(changed_r[i]) - double(fresh_r[i])));
		if (d > diff) {
			diff = d;
			at = i;
		}
	}
	EXPECT_LE(diff, tol) << "largest difference " << 20.0 * std::log10(diff / peak) << " dB of the peak, at "
						 << 1000.0 * double(at) / double(c.to) << " ms";
}


std::vector<RateChangeCase> rate_change_cases()
{
	return {{44100.0f, 96000.0f}, {96000.0f, 44100.0f}, {48000.0f, 22050.0f}, {44100.0f, 192000.0f}};
}

INSTANTIATE_TEST_SUITE_P(Rates, RateChange, ::testing::ValuesIn(rate_change_cases()),
                         [](const ::testing::TestParamInfo<RateChangeCase>& info) {
							 return testsupport::case_name(double(info.param.from)) + "To"
	                                + testsupport::case_name(double(info.param.to));
						 });

}  // namespace
