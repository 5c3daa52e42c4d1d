// Hostile input: bursts of NaN, infinite and absurdly loud samples in the middle of music. The
// output stays finite through the burst and after it, and once the input is ordinary again the
// instance sounds like a twin that never saw the burst (it did not go silent or stay stuck).

#include "ValidationKit.h"

#include "support/CaseName.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace validation;

struct HostileCase {
	const char* _type;
	int32_t _rate;
	Signal _burst;
	int _program;   // factory program played
};

std::vector<HostileCase> all_cases()
{
	std::vector<HostileCase> list;
	int p = 0;
	for (const char* type : TYPE_ARR) {
		for (int32_t rate : {8000, 44100, 96000, 384000}) {
			for (Signal s : {Signal::NAN_BURST, Signal::INF_BURST, Signal::HUGE}) {
				list.push_back(HostileCase{type, rate, s, p % 12});
				++p;
			}
		}
	}
	return list;
}

std::string case_name(const HostileCase& c)
{
	const char* s = (c._burst == Signal::NAN_BURST) ? "NaN" : (c._burst == Signal::INF_BURST) ? "Inf" : "Huge";
	return testsupport::case_name(std::string(c._type) + "_" + std::to_string(c._rate) + "_" + s);
}

double rms(const float* x, int32_t n)
{
	double s = 0;
	for (int32_t i = 0; i < n; ++i) {
		s += double(x[i]) * double(x[i]);
	}
	return std::sqrt(s / std::max(n, 1));
}

class HostileInput : public PluginTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, OutputStaysFiniteAndTheInstanceRecovers)
{
	const HostileCase hc = GetParam();
	rizihost::HostInstance* hit = open(hc._type, hc._rate);
	rizihost::HostInstance* twin = open(hc._type, hc._rate);
	ASSERT_TRUE(hit != nullptr && twin != nullptr);
	const OSType maker = get_maker(*hit);
	const std::vector<Bytes> prog_arr = split_bank(find_part(save_payload(*hit, "QVOC"), "Bank"));
	ASSERT_GT(prog_arr.size(), size_t(hc._program));
	ASSERT_EQ(0, restore_payload(*hit, "QVPS", prog_arr[size_t(hc._program)], maker));
	ASSERT_EQ(0, restore_payload(*twin, "QVPS", prog_arr[size_t(hc._program)], maker));

	const uint64_t seed = 3000 + uint64_t(hc._program);
	Rng rng(seed);
	AudioIo io_hit(hit->get_nbr_inputs(), hit->get_nbr_outputs(), 1024);
	AudioIo io_twin(twin->get_nbr_inputs(), twin->get_nbr_outputs(), 1024);
	// Noise, a burst of 1/20 s, then a second of noise again. The twin hears silence where the
	// burst is.
	const int64_t burst_begin = hc._rate / 10;
	const int64_t burst_end = burst_begin + hc._rate / 20;
	const int64_t total = burst_end + hc._rate;
	double rms_hit = 0;
	double rms_twin = 0;
	int64_t pos = 0;
	while (pos < total) {
		const int32_t n = int32_t(std::min<int64_t>(random_block(rng, 1024), total - pos));
		const bool in_burst = pos < burst_end && pos + n > burst_begin;
		Rng sig_rng(seed * 31 + uint64_t(pos));
		for (int c = 0; c < io_hit.get_nbr_in(); ++c) {
			fill_signal(in_burst ? hc._burst : Signal::NOISE, io_hit.in(c), n, pos, c, hc._rate, sig_rng);
			if (in_burst) {
				std::fill(io_twin.in(c), io_twin.in(c) + n, 0.0f);
			} else {
				std::memcpy(io_twin.in(c), io_hit.in(c), sizeof(float) * size_t(n));
			}
		}
		Repro repro;
		repro._type = hc._type;
		repro._rate = hc._rate;
		repro._block = n;
		repro._seed = seed;
		repro._what = std::string(signal_name(hc._burst)) + " from frame " + std::to_string(burst_begin) + " to "
		            + std::to_string(burst_end) + ", factory program " + std::to_string(hc._program)
		            + ", block at frame " + std::to_string(pos);
		RtCounts counts;
		ASSERT_EQ("", io_hit.render(*hit, n, counts)) << repro.str();
		ASSERT_EQ("", io_twin.render(*twin, n, counts)) << repro.str();
		const int bad = io_hit.find_non_finite(n);
		ASSERT_LT(bad, 0) << "non-finite output at frame " << pos + bad << " " << repro.str();
		if (!counts.is_clean()) {
			expect_rt_clean(counts, repro);
			return;
		}
		// The last quarter second: the burst is long gone.
		if (pos >= total - hc._rate / 4) {
			for (int c = 0; c < io_hit.get_nbr_out(); ++c) {
				rms_hit += rms(io_hit.out(c), n) * n;
				rms_twin += rms(io_twin.out(c), n) * n;
			}
		}
		pos += n;
	}
	// Within 20 dB of the twin: a recovered instance plays on, one stuck after the burst is
	// silent or stays far off.
	if (rms_twin > 1e-4) {
		EXPECT_GT(rms_hit, rms_twin * 0.1) << "the instance went quiet after " << signal_name(hc._burst) << " [type "
		                                   << hc._type << ", rate " << hc._rate << ", seed " << seed << "]";
		EXPECT_LT(rms_hit, rms_twin * 10.0) << "the instance stayed loud after " << signal_name(hc._burst) << " [type "
		                                    << hc._type << ", rate " << hc._rate << ", seed " << seed << "]";
	}
	close(hit);
	close(twin);
}

INSTANTIATE_TEST_SUITE_P(Validation, HostileInput, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return case_name(info.param); });

}  // namespace
