// Cost per sample of the DSP blocks on the band path and of the analyser FFT.
#include "lib/dsp/FFTReal.h"
#include "lib/dsp/FilterBankAllPassPair.h"
#include "lib/dsp/Gate.h"
#include "lib/dsp/PolyphaseIir2Designer.h"
#include "lib/dsp/Resampler2x.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const int32_t BLOCK = 128;

std::vector<float> make_noise(size_t n)
{
	// The fixed seed repeats the same noise in each run, so results can be compared.
	std::mt19937 gen(1);
	std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
	std::vector<float> v(n);
	for (float& x : v) {
		x = dist(gen);
	}
	return v;
}

void set_ns_per_sample(benchmark::State& state, int64_t samples_per_iter)
{
	// Seconds per sample; shown with its unit (ns).
	state.counters["per_sample"] = benchmark::Counter(
		double(state.iterations() * samples_per_iter), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// branch_a and comp get identical coefficients: a second-order section with damping 0.618 and a
// first-order one. With the 1.618 of branch_b these are the factors of a fifth-order Butterworth
// polynomial. Each transform_s_to_z comes after the fields of its section are set, as it works
// from them.
void design_split(dsp::BandSplitButter5& s, float freq, float fs)
{
	for (dsp::AllPassCascade3* c : {&s.branch_a, &s.comp}) {
		c->s2p[0].sample_freq = fs;
		c->s2p[0].freq = freq;
		c->s2p[0].damping = 0.61804f;
		c->s2p[0].transform_s_to_z();
		c->s1p.sample_freq = fs;
		c->s1p.freq = freq;
		c->s1p.transform_s_to_z();
	}
	s.branch_b.sample_freq = fs;
	s.branch_b.freq = freq;
	s.branch_b.damping = 1.0f + 0.61804f;
	s.branch_b.transform_s_to_z();
}

// Split into four bands and combine them again, one block at a time.
void BM_BandSplit4(benchmark::State& state)
{
	dsp::FilterBankButter5 bank;
	const float freqs[3] = {200.0f, 1500.0f, 6000.0f};
	for (int i = 0; i < 3; ++i) {
		design_split(bank.splits[i], freqs[i], 44100.0f);
	}
	std::vector<float> bands[4];
	for (int b = 0; b < 4; ++b) {
		bands[b].assign(BLOCK, 0.0f);
		// The bank writes through raw pointers into these vectors, so they must not be resized
		// once data() has been taken. Three split frequencies make four bands.
		bank.band[b] = bands[b].data();
	}
	bank.nbr_bands = 4;
	std::vector<float> in = make_noise(BLOCK);
	std::vector<float> out(BLOCK);
	for (auto _ : state) {
		bank.split_block(in.data(), BLOCK);
		bank.combine_block(out.data(), BLOCK);
		benchmark::DoNotOptimize(out.data());
	}
	set_ns_per_sample(state, BLOCK);
}
BENCHMARK(BM_BandSplit4);

// Up by four and back down, per base-rate sample.
void BM_Resample4xPair(benchmark::State& state)
{
	std::vector<double> c3;
	std::vector<double> c8;
	// c3 serves both stages between 2x and 4x, c8 both between 1x and 2x. The stages next to the
	// base rate need the narrow 0.01 transition, because the signal there reaches almost to the
	// band edge; between 2x and 4x the upper half is nearly empty, so 0.2 and fewer coefficients
	// will do.
	dsp::PolyphaseIir2Designer::compute_coefs(c3, 69.0, 0.2);
	dsp::PolyphaseIir2Designer::compute_coefs(c8, 69.0, 0.01);
	dsp::Upsampler4x<3, 8> up;
	up.stage_2x_4x.set_coefs(c3);
	up.stage_1x_2x.set_coefs(c8);
	dsp::Downsampler2x<3> down_4x_2x;
	dsp::Downsampler2x<8> down_2x_1x;
	down_4x_2x.set_coefs(c3);
	down_2x_1x.set_coefs(c8);
	std::vector<float> in = make_noise(BLOCK);
	std::vector<float> x4(4 * BLOCK);
	std::vector<float> x2(2 * BLOCK);
	std::vector<float> out(BLOCK);
	for (auto _ : state) {
		up.process_block(x4.data(), in.data(), BLOCK);
		// The length counts output samples: 512 samples at 4x become 256 at 2x here, and then 128
		// at the base rate in the next call.
		down_4x_2x.process_block(x2.data(), x4.data(), 2 * BLOCK);
		down_2x_1x.process_block(out.data(), x2.data(), BLOCK);
		benchmark::DoNotOptimize(out.data());
	}
	set_ns_per_sample(state, BLOCK);
}
BENCHMARK(BM_Resample4xPair);

// Gate on a keyed signal that opens and closes now and then.
void BM_Gate(benchmark::State& state)
{
	dsp::Gate gate;
	gate.set_threshold_open(0.3f);
	gate.set_threshold_close(0.09f);
	gate.set_attack_time(0.001f);
	gate.set_release_time(0.05f);
	gate.update();
	const size_t len = 44100;
	std::vector<float> key(len);
	for (size_t i = 0; i < len; ++i) {
		// Two sine cycles with a peak of 0.5 pass above the opening threshold of 0.3 and, around
		// the zero crossings, below the closing one of 0.09.
		key[i] = float(0.5 * std::sin(2.0 * 3.141592653589793 * 2.0 * double(i) / double(len)));
	}
	std::vector<float> buf = make_noise(BLOCK);
	size_t pos = 0;
	for (auto _ : state) {
		gate.process_block_key_mul(buf.data(), key.data() + pos, BLOCK);
		pos += BLOCK;
		// The key is not a whole number of blocks. After 344 blocks pos is 44032, and one more
		// would end at 44160, past 44100, so reading starts again at 0 and the last 68 samples go
		// unused.
		if (pos + BLOCK > len) {
			pos = 0;
		}
		benchmark::DoNotOptimize(buf.data());
	}
	set_ns_per_sample(state, BLOCK);
}
BENCHMARK(BM_Gate);

void BM_Fft4096(benchmark::State& state)
{
	const long n = 4096;
	dsp::FFTReal<float> fft(n);
	std::vector<float> in = make_noise(n);
	std::vector<float> out(n);
	for (auto _ : state) {
		fft.do_fft(out.data(), in.data());
		benchmark::DoNotOptimize(out.data());
	}
	set_ns_per_sample(state, n);
}
BENCHMARK(BM_Fft4096);

}  // namespace
