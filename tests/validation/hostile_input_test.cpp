// Hostile input: bursts of NaN, infinite and absurdly loud samples in the middle of noise. The
// output stays finite through each burst and after it, and once the input is ordinary again the
// instance sounds like a twin that never saw the burst (it did not go silent or stay stuck).

#include "ValidationKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace validation;

double rms(const float* x, int32_t n)
{
	double s = 0;
	for (int32_t i = 0; i < n; ++i) {
		s += double(x[i]) * double(x[i]);
	}
	return std::sqrt(s / std::max(n, 1));
}

// One case per rate; each runs the three effect types through the three kinds of burst.
class HostileInput : public PluginTest, public ::testing::WithParamInterface<int32_t> {
protected:
	void bursts(const char* type, int32_t rate, int program);
};

// Noise; a burst of 1/20 s; 0.4 s of noise again; the next burst... The twin hears silence
// where the bursts are. In the last quarter second before each next burst the instance must
// sound like its twin.
void HostileInput::bursts(const char* type, int32_t rate, int program)
{
	rizihost::HostInstance* hit = open(type, rate);
	rizihost::HostInstance* twin = open(type, rate);
	ASSERT_TRUE(hit != nullptr && twin != nullptr);
	const OSType maker = get_maker(*hit);
	const std::vector<Bytes> prog_arr = split_bank(find_part(save_payload(*hit, "QVOC"), "Bank"));
	ASSERT_GT(prog_arr.size(), size_t(program));
	ASSERT_EQ(0, restore_payload(*hit, "QVPS", prog_arr[size_t(program)], maker));
	ASSERT_EQ(0, restore_payload(*twin, "QVPS", prog_arr[size_t(program)], maker));

	const uint64_t seed = 3000 + uint64_t(program);
	Rng rng(seed);
	AudioIo io_hit(hit->get_nbr_inputs(), hit->get_nbr_outputs(), 1024);
	AudioIo io_twin(twin->get_nbr_inputs(), twin->get_nbr_outputs(), 1024);
	const Signal burst_arr[3] = {Signal::NAN_BURST, Signal::INF_BURST, Signal::HUGE};
	const int64_t lead = rate / 10;
	const int64_t burst_len = rate / 20;
	const int64_t period = burst_len + rate * 2 / 5;
	const int64_t total = lead + 3 * period;
	int64_t pos = 0;
	int cur = -1;  // the burst the check measures
	double rms_hit = 0;
	double rms_twin = 0;
	auto check_recovered = [&]() {
		if (cur < 0 || rms_twin <= 1e-4) {
			return;
		}
		// Within 20 dB of the twin: a recovered instance plays on, one stuck after the burst
		// is silent or stays far off.
		EXPECT_GT(rms_hit, rms_twin * 0.1) << "the instance went quiet after " << signal_name(burst_arr[cur])
										   << " [type " << type << ", rate " << rate << ", seed " << seed << "]";
		EXPECT_LT(rms_hit, rms_twin * 10.0) << "the instance stayed loud after " << signal_name(burst_arr[cur])
											<< " [type " << type << ", rate " << rate << ", seed " << seed << "]";
	};
	while (pos < total) {
		const int64_t in_period = pos - lead;
		const int k = (in_period < 0) ? -1 : int(in_period / period);
		if (k != cur && k >= 0) {
			check_recovered();
			cur = k;
			rms_hit = 0;
			rms_twin = 0;
		}
		const int64_t period_begin = lead + int64_t(std::max(k, 0)) * period;
		const int64_t burst_end = period_begin + burst_len;
		// Blocks never straddle a burst's edges or a period's end.
		int64_t limit = total;
		if (k < 0) {
			limit = lead;
		} else if (pos < burst_end) {
			limit = burst_end;
		} else {
			limit = std::min(total, period_begin + period);
		}
		const int32_t n = int32_t(std::min<int64_t>(random_block(rng, 1024), limit - pos));
		const bool in_burst = k >= 0 && pos < burst_end;
		Rng sig_rng(seed * 31 + uint64_t(pos));
		for (int c = 0; c < io_hit.get_nbr_in(); ++c) {
			fill_signal(in_burst ? burst_arr[k] : Signal::NOISE, io_hit.in(c), n, pos, c, rate, sig_rng);
			if (in_burst) {
				std::fill(io_twin.in(c), io_twin.in(c) + n, 0.0f);
			} else {
				std::memcpy(io_twin.in(c), io_hit.in(c), sizeof(float) * size_t(n));
			}
		}
		Repro repro;
		repro._type = type;
		repro._rate = rate;
		repro._block = n;
		repro._seed = seed;
		repro._what = (k >= 0 ? std::string(signal_name(burst_arr[k])) + " from frame " + std::to_string(period_begin)
		                            + " to " + std::to_string(burst_end)
		                      : std::string("before the bursts"))
		              + ", factory program " + std::to_string(program) + ", block at frame " + std::to_string(pos);
		RtCounts counts;
		ASSERT_EQ("", io_hit.render(*hit, n, counts)) << repro.str();
		ASSERT_EQ("", io_twin.render(*twin, n, counts)) << repro.str();
		const int bad = io_hit.find_non_finite(n);
		ASSERT_LT(bad, 0) << "non-finite output at frame " << pos + bad << " " << repro.str();
		if (!counts.is_clean()) {
			expect_rt_clean(counts, repro);
			return;
		}
		if (k >= 0 && pos >= period_begin + period - rate / 4) {
			for (int c = 0; c < io_hit.get_nbr_out(); ++c) {
				rms_hit += rms(io_hit.out(c), n) * n;
				rms_twin += rms(io_twin.out(c), n) * n;
			}
		}
		pos += n;
	}
	check_recovered();
	close(hit);
	close(twin);
}

TEST_P(HostileInput, OutputStaysFiniteAndTheInstanceRecovers)
{
	int program = 0;
	for (const char* type : TYPE_ARR) {
		SCOPED_TRACE(type);
		bursts(type, GetParam(), (program + GetParam() / 1000) % 12);
		++program;
	}
}

INSTANTIATE_TEST_SUITE_P(Validation, HostileInput, ::testing::Values(8000, 44100, 96000, 384000),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return "rate_" + std::to_string(info.param); });

}  // namespace
