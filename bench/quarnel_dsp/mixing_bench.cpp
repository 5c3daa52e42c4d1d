// Plain versus SSE block mixing kernels, one routine per family, on aligned buffers.
#include "lib/quarnel/archi/Vect128MemOpAlign.h"
#include "lib/quarnel/dsp/BasicMixingFpu.h"
#include "lib/quarnel/dsp/BasicMixingSse.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using quarnel::dsp::BasicMixingFpu;
using quarnel::dsp::StereoLevel;
// This access policy needs addresses on 16-byte boundaries, which is why the arrays in Buffers are
// declared alignas(16).
typedef quarnel::dsp::BasicMixingSse<quarnel::archi::Vect128MemOpAlign> Sse;

// The largest number of frames a benchmark may ask for. The arrays hold four times as many floats
// because copy_4i_4 reads four interleaved channels from s1: 4096 frames take all 16384 of them. A
// longer Arg needs a larger MAX_LEN.
enum { MAX_LEN = 4096 };

struct Buffers {
	Buffers()
	{
		for (int k = 0; k < MAX_LEN * 4; ++k) {
			// Gives a repeatable scatter of values from -1 to 1 without a random generator. For k
			// = 1, 7919 % 2001 is 1916, less 1000 is 916, so x is 0.916. The largest product, at k
			// = 16383, is about 130 million and fits an int.
			const float x = float((k * 7919) % 2001 - 1000) * 1e-3f;
			d1[k] = x;
			d2[k] = -x;
			d3[k] = 0.5f * x;
			d4[k] = 0.25f * x;
			s1[k] = x * 0.75f;
			s2[k] = x * -0.5f;
			one[k] = ((k & 1) != 0) ? 1.0f : -1.0f;
		}
	}
	alignas(16) float d1[MAX_LEN * 4];
	alignas(16) float d2[MAX_LEN * 4];
	alignas(16) float d3[MAX_LEN * 4];
	alignas(16) float d4[MAX_LEN * 4];
	alignas(16) float s1[MAX_LEN * 4];
	alignas(16) float s2[MAX_LEN * 4];
	alignas(16) float one[MAX_LEN * 4];  // factors that keep in-place data out of denormals
};

Buffers& use_buf()
{
	// Built on the first call, which run makes before its timed loop. All benchmarks share this
	// one object, so each starts from the data that the previous ones left in it.
	static Buffers b;
	return b;
}

template <class K>
void run(benchmark::State& state, void (*fnc)(Buffers&, int32_t))
{
	(void)sizeof(K);
	Buffers& b = use_buf();
	const int32_t n = int32_t(state.range(0));
	for (auto _ : state) {
		fnc(b, n);
		benchmark::ClobberMemory();
	}
	// Items are frames, not floats: copy_4i_4 with n = 4096 moves 16384 floats but counts 4096
	// items.
	state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// One body per family, for either kernel class K. In-place routines use gains and
// factors of magnitude 1, so that repeated runs neither decay to denormals nor grow.
template <class K>
void scale_1_v(Buffers& b, int32_t n)
{
	K::scale_1_v(b.d1, n, -1.0f);
}
template <class K>
void scale_1_vlr(Buffers& b, int32_t n)
{
	K::scale_1_vlr(b.d1, n, -1.0f, -1.0f);
}
template <class K>
void copy_1_1_v(Buffers& b, int32_t n)
{
	K::copy_1_1_v(b.d1, b.s1, n, 0.5f);
}
template <class K>
void copy_2_1_vlr(Buffers& b, int32_t n)
{
	K::copy_2_1_vlr(b.d1, b.s1, b.s2, n, 0.5f, 0.7f);
}
template <class K>
void mix_1_1_vlr(Buffers& b, int32_t n)
{
	K::mix_1_1_vlr(b.d1, b.s1, n, 0.5f, 0.7f);
}
template <class K>
void mix_2_2_v(Buffers& b, int32_t n)
{
	K::mix_2_2_v(b.d1, b.d2, b.s1, b.s2, n, 0.5f);
}
template <class K>
void copy_spread_1_2_vlr(Buffers& b, int32_t n)
{
	K::copy_spread_1_2_vlr(b.d1, b.d2, b.s1, n, 0.1f, 0.2f, 0.3f, 0.4f);
}
template <class K>
void copy_xfade_2_1_v(Buffers& b, int32_t n)
{
	K::copy_xfade_2_1_v(b.d1, b.s1, b.s2, n, 0.3f);
}
template <class K>
void mix_mat_2_2_vlr(Buffers& b, int32_t n)
{
	// All four levels differ between beg and end, so each of them has to be ramped over the block.
	const StereoLevel beg{1, 0.1f, 0.2f, 1};
	const StereoLevel end{0.9f, 0.2f, 0.1f, 0.8f};
	K::mix_mat_2_2_vlr(b.d1, b.d2, b.s1, b.s2, n, beg, end);
}
template <class K>
void copy_2_2i(Buffers& b, int32_t n)
{
	K::copy_2_2i(b.d1, b.s1, b.s2, n);
}
template <class K>
void copy_2i_2_v(Buffers& b, int32_t n)
{
	K::copy_2i_2_v(b.d1, b.d2, b.s1, n, 0.5f);
}
template <class K>
void copy_4i_4(Buffers& b, int32_t n)
{
	K::copy_4i_4(b.d1, b.d2, b.d3, b.d4, b.s1, n);
}
template <class K>
void mult_ip_1_1(Buffers& b, int32_t n)
{
	K::mult_ip_1_1(b.d1, b.one, n);
}
template <class K>
void fill(Buffers& b, int32_t n)
{
	K::fill(b.d1, n, 0.25f);
}
template <class K>
void linop_cst_1_1(Buffers& b, int32_t n)
{
	K::linop_cst_1_1(b.d1, b.s1, n, 0.5f, 0.1f);
}
template <class K>
void add_sub_ip_2_2(Buffers& b, int32_t n)
{
	K::add_sub_ip_2_2(b.d1, b.d2, n);
	K::scale_2_v(b.d1, b.d2, n, 0.5f);  // (a + b, a - b) / 2 twice gives back (a, b)
}

}  // namespace

// The family name picks the function template above and, pasted to a prefix, names the benchmark:
// fill gives Plain_fill and Sse_fill. A new family needs a template of that name and a line below.
// The lengths are multiples of four, the floats in one SSE register, so leftover samples at the
// end of a block are not measured.
#define MIXING_BENCH(family) \
	static void Plain_##family(benchmark::State& s) { run<BasicMixingFpu>(s, &family<BasicMixingFpu>); } \
	static void Sse_##family(benchmark::State& s) { run<Sse>(s, &family<Sse>); } \
	BENCHMARK(Plain_##family)->Arg(32)->Arg(128)->Arg(512)->Arg(4096); \
	BENCHMARK(Sse_##family)->Arg(32)->Arg(128)->Arg(512)->Arg(4096);

MIXING_BENCH(scale_1_v)
MIXING_BENCH(scale_1_vlr)
MIXING_BENCH(copy_1_1_v)
MIXING_BENCH(copy_2_1_vlr)
MIXING_BENCH(mix_1_1_vlr)
MIXING_BENCH(mix_2_2_v)
MIXING_BENCH(copy_spread_1_2_vlr)
MIXING_BENCH(copy_xfade_2_1_v)
MIXING_BENCH(mix_mat_2_2_vlr)
MIXING_BENCH(copy_2_2i)
MIXING_BENCH(copy_2i_2_v)
MIXING_BENCH(copy_4i_4)
MIXING_BENCH(mult_ip_1_1)
MIXING_BENCH(fill)
MIXING_BENCH(linop_cst_1_1)
MIXING_BENCH(add_sub_ip_2_2)
