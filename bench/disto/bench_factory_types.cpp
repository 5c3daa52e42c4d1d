// ns per sample of every distortion type the factory builds, wrapper
// included: "steady" with fixed controls (block path), "ramping" with a new
// drive before every 64-sample block (every sample on the ramp path).

#include "effect/disto/DistType.h"
#include "effect/disto/DistoFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr long BLOCK = 64;

void run_type(benchmark::State& state, int type, bool ramping)
{
	DistoDspPair pair;
	DistoFactory::use_instance().create_gain_mapped_disto(pair, type);
	DistoDspInterface& d = *pair[0];
	d.do_set_sample_freq(44100.0f);
	d.do_set_bias(0.1f);
	d.do_set_additional_parameter(0.3f);
	d.do_set_pre_gain(8.0f);
	d.do_update();
	std::vector<float> in(BLOCK);
	for (long i = 0; i < BLOCK; ++i) {
		in[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
	}
	std::vector<float> buf(BLOCK);
	d.do_process_block(buf.data(), in.data(), BLOCK);  // the start-up ramp
	bool up = false;
	for (auto _ : state) {
		if (ramping) {
			up = !up;
			d.do_set_pre_gain(up ? 10.0f : 6.0f);
			d.do_update();
		}
		d.do_process_block(buf.data(), in.data(), BLOCK);
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
	}
	state.counters["ns_per_sample"] =
		benchmark::Counter(static_cast<double>(state.iterations() * BLOCK) * 1e-9,
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Registrar {
	Registrar()
	{
		for (int t = 0; t < DistType::NBR_TYPES; ++t) {
			if (DistoFactory::find_setup(t) == nullptr) {
				continue;
			}
			const std::string base =
				"type/" + std::to_string(t) + " " + DistType::_type_name_0_arr[t];
			benchmark::RegisterBenchmark((base + "/steady").c_str(), run_type, t, false);
			benchmark::RegisterBenchmark((base + "/ramping").c_str(), run_type, t, true);
		}
	}
};

const Registrar registrar;

}  // namespace
