// ns per sample of each distortion algorithm inside its control-smoothing
// wrapper. "steady": controls fixed, so blocks take the block path; "ramping":
// the drive changes before every 64-sample block, so every sample takes the
// per-sample ramp path with its own gain lookup.

#include "effect/disto/DistType.h"
#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/DistoDspCube.h"
#include "effect/disto/DistoDspHardClip.h"
#include "effect/disto/DistoDspInterpolator.h"
#include "effect/disto/DistoDspNone.h"
#include "effect/disto/DistoDspSquare.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/DistoGainMap.h"
#include "effect/disto/InterpFncFinite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr long BLOCK = 64;

std::vector<float> make_input()
{
	std::vector<float> v(BLOCK);
	for (long i = 0; i < BLOCK; ++i) {
		// The phase moves 0.05 rad per sample, so 64 samples span just over half a cycle: the wave
		// climbs from 0 to about 0.8 near i = 31 and is back at about -0.007 at i = 63.
		v[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
	}
	return v;
}

void set_counter(benchmark::State& state)
{
	// kIsRate divides the value by the measured time and kInvert turns the result over, which
	// leaves time per sample; the factor 1e-9 makes that nanoseconds. A million iterations are
	// 64e6 samples, stored as 0.064; if they took 0.128 s, the counter shows 0.128 / 0.064 = 2 ns.
	state.counters["ns_per_sample"] =
		benchmark::Counter(static_cast<double>(state.iterations() * BLOCK) * 1e-9,
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class W>
void bench_steady(benchmark::State& state)
{
	W w;
	w.do_set_sample_freq(44100.0f);
	w.do_set_pre_gain(8.0f);
	w.do_set_bias(0.1f);
	w.do_set_additional_parameter(0.3f);
	w.do_update();
	const auto in = make_input();
	std::vector<float> buf(BLOCK);
	// Run the start-up ramp out.
	w.do_process_block(buf.data(), in.data(), BLOCK);
	for (auto _ : state) {
		// Input and output are separate buffers, so each pass distorts the same wave and not the
		// result of the pass before.
		w.do_process_block(buf.data(), in.data(), BLOCK);
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
	}
	set_counter(state);
}

template <class W>
void bench_ramping(benchmark::State& state)
{
	W w;
	w.do_set_sample_freq(44100.0f);
	w.do_set_bias(0.1f);
	w.do_set_additional_parameter(0.3f);
	const auto in = make_input();
	std::vector<float> buf(BLOCK);
	bool up = false;
	for (auto _ : state) {
		// The first pass flips up to true, so the drives run 10, 6, 10, 6. Taking two values in
		// turn gives each update a drive that differs from the last one; with a fixed drive the
		// loop would measure the block path instead.
		up = !up;
		w.do_set_pre_gain(up ? 10.0f : 6.0f);
		w.do_update();
		w.do_process_block(buf.data(), in.data(), BLOCK);
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
	}
	set_counter(state);
}

template <int N, class F>
using T = dsp::InterpFncFinite<N, F>;
template <class X, int P, int M>
using G = DistoGainMap<X, P, M>;
using L = DistoGainMapLog;

// name has to be a string literal, since it is joined to the suffix at compile time: "02 Soft
// Clip" becomes "02 Soft Clip/steady" and "02 Soft Clip/ramping". The last statement has no
// semicolon, because the line that uses the macro supplies it.
#define DISTO_BENCH(name, W) \
	BENCHMARK_TEMPLATE(bench_steady, W)->Name(name "/steady"); \
	BENCHMARK_TEMPLATE(bench_ramping, W)->Name(name "/ramping")

// The preprocessor splits macro arguments at commas outside parentheses, so these types can't be
// written inside DISTO_BENCH; each typedef gives it one name without a comma. W04, W16 and W18
// share the same curve type, so a change in its cost shows in three results.
typedef DistoDspInterpolator<DistoDspNone, DistoGainMapNone> W00;
typedef DistoDspInterpolator<DistoDspWshp<T<32, DistType::FncTubeLog>>, G<L::MapWshpLog, 4, 0>> W02;
typedef DistoDspInterpolator<DistoDspWshp<T<128, DistType::FncTubeInv>>, G<L::MapWshpInv, 3, 0>> W03;
typedef DistoDspInterpolator<DistoDspWshp<T<64, DistType::FncTubeAtan>>, G<L::MapWshpAtan, 3, 0>> W04;
typedef DistoDspInterpolator<DistoDspWshp<T<12, DistType::FncTubeTarn>>, G<L::MapWshpTarn, 4, 0>> W05;
typedef DistoDspInterpolator<DistoDspWshp<T<12, DistType::FncTubeAsym1>>, G<L::MapWshpAsym1, 4, 0>> W06;
typedef DistoDspInterpolator<DistoDspWshp<T<12, DistType::FncTubeAsym3>>, G<L::MapWshpAsym3, 4, 0>> W07;
typedef DistoDspInterpolator<DistoDspWshp<T<32, DistType::FncTarn1>>, G<L::MapTarn1, 4, 0>> W10;
typedef DistoDspInterpolator<DistoDspWshp<T<4, DistType::FncPunch>>, G<L::MapSin, 4, 0>> W11;
typedef DistoDspInterpolator<DistoDspHardClip<T<15, DistType::FncTubeAsym2>>, G<L::MapHardClip1, 4, 5>> W13;
typedef DistoDspInterpolator<DistoDspHardClip<T<32, DistType::FuncLowDist>>, G<L::MapHardClip2, 5, 5>> W14;
typedef DistoDspInterpolator<DistoDspWshp<T<32, DistType::FuncLowDist>>, G<L::MapLowDist, 3, 0>> W15;
typedef DistoDspInterpolator<DistoDspCube<T<64, DistType::FncTubeAtan>>, G<L::MapCube, 7, 0>> W16;
typedef DistoDspInterpolator<DistoDspWshp<T<32, DistType::FuncAbs>>, G<L::MapAbs, 8, 0>> W17;
typedef DistoDspInterpolator<DistoDspSquare<T<64, DistType::FncTubeAtan>>, G<L::MapSq, 5, 0>> W18;

DISTO_BENCH("00 None", W00);
DISTO_BENCH("02 Soft Clip", W02);
DISTO_BENCH("03 Harder", W03);
DISTO_BENCH("04 Stronger", W04);
DISTO_BENCH("05 Crest", W05);
DISTO_BENCH("06 Hollowed", W06);
DISTO_BENCH("07 Lopsided", W07);
DISTO_BENCH("10 Sastrugi", W10);
DISTO_BENCH("11 Puncher", W11);
DISTO_BENCH("13 Antipole", W13);
DISTO_BENCH("14 Rotten Luck", W14);
DISTO_BENCH("15 Vacuum", W15);
DISTO_BENCH("16 Cubic", W16);
DISTO_BENCH("17 Rectifier", W17);
DISTO_BENCH("18 Squared", W18);

// The algorithms with memory or bit-level curves, from the algorithm list.
template <int A>
using WA = DistoDspInterpolator<typename DistoAlgoDef<A>::Algo, typename DistoAlgoDef<A>::GainMap>;
// WA takes one argument and so brings no comma into the macro. a is the index in the algorithm
// list, one less than the number in the name: "01 Porridge" is index 0 and "37 Valve" is index 36.
#define DISTO_BENCH_ALGO(name, a) DISTO_BENCH(name, WA<a>)

DISTO_BENCH_ALGO("01 Porridge", 0);
DISTO_BENCH_ALGO("09 SmartE", 8);
DISTO_BENCH_ALGO("12 NoizE", 11);
DISTO_BENCH_ALGO("19 Slew 1", 18);
DISTO_BENCH_ALGO("20 Slew 2", 19);
DISTO_BENCH_ALGO("22 Angry Mouse", 21);
DISTO_BENCH_ALGO("23 Decimator", 22);
DISTO_BENCH_ALGO("24 Bitcrush", 23);
DISTO_BENCH_ALGO("28 Freezer", 27);
DISTO_BENCH_ALGO("29 Clicks", 28);
DISTO_BENCH_ALGO("30 Chastity Belt", 29);
DISTO_BENCH_ALGO("31 Suspender Belt", 30);
DISTO_BENCH_ALGO("32 Hole", 31);
DISTO_BENCH_ALGO("33 Hip", 32);
DISTO_BENCH_ALGO("34 Hop", 33);
DISTO_BENCH_ALGO("37 Valve", 36);

}  // namespace
