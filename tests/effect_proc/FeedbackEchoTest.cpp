// Feedback through the processor itself: an impulse comes back one period of the band's
// feedback frequency later, and nothing of it comes back sooner.
#include "ProcFixture.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace proc_test;

namespace {

const float FS = 44100.0f;

class FeedbackEcho : public ProcTest {
protected:
	int find(const char* name)
	{
		for (int i = 0; i < _dsp->get_nbr_param(); ++i) {
			char txt[128] = {0};
			_dsp->get_param_ref(i).get_name(txt, sizeof(txt));
			if (std::strcmp(txt, name) == 0) {
				return i;
			}
		}
		ADD_FAILURE() << "no parameter " << name;
		return 0;
	}

	// Left output for an impulse at sample 0, one band over the whole spectrum, no
	// distortion, band 1's feedback at the given amount and frequency. Under the impulse lies
	// a sine at -100 dB: the input stage matches each block's level to the one before, and
	// after true silence it would fade the impulse's block in from nothing.
	std::vector<float> impulse_response(double freq, double amount, size_t len)
	{
		start(FS);
		for (const char* split : {"B1 Upper Freq", "B2 Upper Freq", "B3 Upper Freq"}) {
			set_param_norm(find(split), 1.0f);
		}
		set_param(find("B1 Fdbk Amnt"), amount);
		set_param(find("B1 Fdbk Freq"), freq);
		// Let the smoothed delay time and gains reach their values.
		std::vector<float> out_l, out_r;
		const size_t pre = size_t(FS);
		const std::vector<float> bed = testsupport::sine(pre + len, 1000.0 / double(FS), 1e-5);
		const std::vector<float> settle(bed.begin(), bed.begin() + long(pre));
		process(settle, settle, out_l, out_r);
		std::vector<float> in(bed.begin() + long(pre), bed.end());
		in[0] += 0.5f;
		process(in, in, out_l, out_r);
		stop();
		return out_l;
	}
};

}  // namespace

TEST_F(FeedbackEcho, FirstEchoOnePeriodAfterTheImpulse)
{
	for (double freq : {50.0, 100.0, 256.0, 441.0, 1000.0}) {
		SCOPED_TRACE("feedback frequency " + std::to_string(freq) + " Hz");
		const double period = double(FS) / freq;
		const size_t len = size_t(3 * period) + 1024;
		const std::vector<float> with = impulse_response(freq, 1.0, len);
		const std::vector<float> without = impulse_response(freq, 0.0, len);

		// Where the impulse itself comes out.
		size_t direct = 0;
		for (size_t i = 0; i < len; ++i) {
			if (std::fabs(without[i]) > std::fabs(without[direct])) {
				direct = i;
			}
		}
		ASSERT_GT(std::fabs(without[direct]), 0.1f);
		// The feedback changes nothing before its delay has passed (beyond the faint bed's
		// own feedback)...
		const float thr = 1e-3f * std::fabs(without[direct]);
		size_t onset = len;
		for (size_t i = 0; i < len && onset == len; ++i) {
			if (std::fabs(with[i] - without[i]) > thr) {
				onset = i;
			}
		}
		ASSERT_LT(onset, len) << "no echo";
		EXPECT_GE(double(onset), double(direct) + std::floor(period) - 2);
		EXPECT_LE(double(onset), double(direct) + std::ceil(period) + 1);
		// ...and its first echo peaks one period after the impulse.
		size_t peak = onset;
		for (size_t i = onset; i < onset + size_t(period / 2); ++i) {
			if (std::fabs(with[i] - without[i]) > std::fabs(with[peak] - without[peak])) {
				peak = i;
			}
		}
		EXPECT_NEAR(double(peak), double(direct) + period, 3.0);
		EXPECT_GT(std::fabs(with[peak] - without[peak]), 0.05f * std::fabs(without[direct]));
		// The band takes its feedback away from its input.
		EXPECT_LT((with[peak] - without[peak]) * without[direct], 0.0f);
	}
}
