// Cost of the foundation pieces used on every log call and every audio block.
#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/LockFreeRingFifo.h"
#include "lib/basic/fnc.h"
#include "lib/quarnel/txt/out/PrintNa.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PrintNaLogLine(benchmark::State& state)
{
	char buf[1024];
	for (auto _ : state) {
		// The printer is built inside the loop, so its construction counts towards each line. The
		// arguments cover an integer, a floating-point number and a string.
		quarnel::txt::out::PrintNa p(buf, 1023);
		p.print("FSGetCatalogInfo failed with error %1%, value %2%, name %3%").arg(-43).arg(3.25).arg("file");
		benchmark::DoNotOptimize(buf);
	}
}
BENCHMARK(BM_PrintNaLogLine);

void BM_RingPushPop(benchmark::State& state)
{
	basic::LockFreeRingFifo<float> ring(4097);
	float v = 0;
	for (auto _ : state) {
		// Push and pop alternate on one thread, so the ring never fills and no contention is
		// measured.
		ring.push(v);
		ring.pop(v);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_RingPushPop);

void BM_BufferWriteRead(benchmark::State& state)
{
	basic::LockFreeBuffer<int> buf;
	int v = 0;
	for (auto _ : state) {
		buf.write(v + 1);
		buf.read(v);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_BufferWriteRead);

void BM_RoundInt(benchmark::State& state)
{
	double x = 0.25;
	for (auto _ : state) {
		benchmark::DoNotOptimize(basic::round_int(x));
		// From 0.25 in steps of 0.5 the fraction alternates between .25 and .75, so rounding goes
		// down and up in turn and never meets a tie.
		x += 0.5;
	}
}
BENCHMARK(BM_RoundInt);

}  // namespace
