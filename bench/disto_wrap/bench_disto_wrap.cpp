// ns per sample of plain, "3x" (tube amplifier) and "Odd" (frequency shift)
// distortion types, built by number through the factory, for a cheap and a
// heavy algorithm at 44.1 and 176.4 kHz; and of 10 s of silence after a
// signal, where recursive filters would fall into denormal numbers.

#include "effect/disto/DistoFactory.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr long BLOCK = 128;

// Algorithm numbers (plain type - 1).
constexpr int ALGO_CHEAP = 8;  // "SmartE": one rational curve per sample
constexpr int ALGO_HEAVY = 32;  // "Hip": 33 arc taps, three filters, two tables

DistoDspPair make_type(int type, float fs)
{
	DistoDspPair pair;
	DistoFactory::use_instance().create_gain_mapped_disto(pair, type);
	DistoDspInterface& d = *pair[0];
	d.do_set_sample_freq(fs);
	d.do_set_pre_gain(10.0f);
	d.do_set_bias(0.3f);
	d.do_set_additional_parameter(0.5f);
	d.do_update();
	return pair;
}

std::vector<float> sine_block(long len, float fs, long offset)
{
	std::vector<float> v(len);
	for (long i = 0; i < len; ++i) {
		v[i] = 0.7f * std::sin(6.2831853f * 440.0f * static_cast<float>(i + offset) / fs);
	}
	return v;
}

void set_counter(benchmark::State& state, double samples)
{
	state.counters["ns_per_sample"] =
		benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// args: family (0 plain, 1 "3x", 2 "Odd"), algorithm, sample rate
void bench_signal(benchmark::State& state)
{
	const int type = 1 + static_cast<int>(state.range(1)) + 37 * static_cast<int>(state.range(0));
	const float fs = static_cast<float>(state.range(2));
	DistoDspPair pair = make_type(type, fs);
	DistoDspInterface& d = *pair[0];
	const auto in = sine_block(BLOCK * 64, fs, 0);
	std::vector<float> buf(BLOCK);
	size_t pos = 0;
	for (auto _ : state) {
		d.do_process_block(buf.data(), &in[pos], BLOCK);
		pos = (pos + BLOCK) % in.size();
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
	}
	set_counter(state, static_cast<double>(state.iterations()) * BLOCK);
}

// One iteration: half a second of signal (not timed), then 10 s of silence.
// With the 4th argument set, the processor flushes denormal numbers to zero
// (FTZ and DAZ), as hosts usually set it on their audio threads.
void bench_silence_after_signal(benchmark::State& state)
{
	const unsigned int csr = _mm_getcsr();
	if (state.range(3) != 0) {
		_mm_setcsr(csr | 0x8040u);
	}
	const int type = 1 + static_cast<int>(state.range(1)) + 37 * static_cast<int>(state.range(0));
	const float fs = static_cast<float>(state.range(2));
	DistoDspPair pair = make_type(type, fs);
	DistoDspInterface& d = *pair[0];
	const long sig_len = static_cast<long>(fs * 0.5f);
	const long sil_len = static_cast<long>(fs * 10.0f);
	const auto sig = sine_block(sig_len, fs, 0);
	std::vector<float> buf(BLOCK);
	for (auto _ : state) {
		state.PauseTiming();
		for (long p = 0; p + BLOCK <= sig_len; p += BLOCK) {
			d.do_process_block(buf.data(), &sig[p], BLOCK);
		}
		state.ResumeTiming();
		for (long p = 0; p + BLOCK <= sil_len; p += BLOCK) {
			std::fill(buf.begin(), buf.end(), 0.0f);
			d.do_process_block(buf.data(), BLOCK);
		}
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
	}
	set_counter(state, static_cast<double>(state.iterations()) * static_cast<double>(sil_len / BLOCK * BLOCK));
	_mm_setcsr(csr);
}

void signal_args(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"family", "algo", "fs"});
	for (int fam : {0, 1, 2}) {
		for (int algo : {ALGO_CHEAP, ALGO_HEAVY}) {
			for (int fs : {44100, 176400}) {
				b->Args({fam, algo, fs});
			}
		}
	}
}

void silence_args(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"family", "algo", "fs", "ftz"});
	for (int ftz : {0, 1}) {
		for (int fam : {0, 1, 2}) {
			for (int algo : {ALGO_CHEAP, ALGO_HEAVY}) {
				b->Args({fam, algo, 44100, ftz});
			}
		}
	}
	b->Iterations(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK(bench_signal)->Apply(signal_args);
BENCHMARK(bench_silence_after_signal)->Apply(silence_args);

}  // namespace
