// Real-time factor of one stereo processor: 1 or 4 bands, plain / "3x" /
// "Odd" distortion types, with and without "High Quality", at 44.1 and
// 96 kHz, for host blocks of 32, 128 and 1024 samples; the five
// configurations of the peer comparison (shared/bench/peer-bench: a to e)
// on noise in 512-sample blocks. Also the time and heap memory of building
// and initialising one instance.
//
// The counter "rt_factor" is seconds of audio processed per second of CPU
// time (above 1 is faster than real time).
#include "effect/dsp/DistTypeMap.h"
#include "effect/dsp/ParamDirect.h"
#include "effect/dsp/VortiganDsp.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// init() answers -1 here (no bundle, so no factory bank to load) after it
// has set up every module and parameter, which is all the audio path needs.
std::unique_ptr<VortiganDsp> make_dsp(float fs)
{
	quarnel::dsp::BasicMixingAlign::setup();
	std::unique_ptr<VortiganDsp> dsp(new VortiganDsp);
	dsp->init();
	dsp->set_default_state();
	dsp->set_sample_freq(fs);
	return dsp;
}

void set(VortiganDsp& dsp, int index, double val) { set_param_direct(dsp.get_param_ref(index), val); }

// family: 0 plain, 1 "3x", 2 "Odd" (the same algorithm in each).
void configure(VortiganDsp& dsp, int nbr_bands, int family, bool hq)
{
	const double splits[3] = {200.0, 1000.0, 5000.0};
	for (int i = 0; i < 3; ++i) {
		set(dsp, 13 + i, (i < nbr_bands - 1) ? splits[i] : 20480.0);
	}
	const int type = 5 + 37 * family;
	for (int b = 0; b < 4; ++b) {
		set(dsp, 32 + 17 * b + 3, double(DistTypeMap::convert_type_to_slot(type)));
		set(dsp, 32 + 17 * b + 2, 10.0);
	}
	dsp.notify_oversampling(hq);
}

void BM_Process(benchmark::State& state)
{
	const float fs = (state.range(0) == 0) ? 44100.0f : 96000.0f;
	const int nbr_bands = int(state.range(1));
	const int family = int(state.range(2));
	const bool hq = state.range(3) != 0;
	const long block = long(state.range(4));

	std::unique_ptr<VortiganDsp> dsp = make_dsp(fs);
	configure(*dsp, nbr_bands, family, hq);
	const size_t len = static_cast<size_t>(block);
	std::vector<float> in_l(len), in_r(len), out_l(len), out_r(len);
	for (long i = 0; i < block; ++i) {
		in_l[size_t(i)] = 0.5f * float(std::sin(0.05 * double(i)));
		in_r[size_t(i)] = 0.5f * float(std::sin(0.07 * double(i)));
	}
	float* out_arr[2] = {out_l.data(), out_r.data()};
	const float* in_arr[2] = {in_l.data(), in_r.data()};
	for (long done = 0; done < long(fs) / 2; done += block) {
		dsp->process_replacing(out_arr, in_arr, block, false);  // fades and glides settle
	}
	for (auto _ : state) {
		dsp->process_replacing(out_arr, in_arr, block, false);
		benchmark::DoNotOptimize(out_l.data());
	}
	state.SetItemsProcessed(state.iterations() * block);
	state.counters["rt_factor"] =
		benchmark::Counter(double(block) / double(fs), benchmark::Counter::kIsIterationInvariantRate);
	dsp->restore();
}

void process_args(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"fs96", "bands", "family", "hq", "block"});
	for (int fs = 0; fs < 2; ++fs) {
		for (int bands : {1, 4}) {
			for (int family = 0; family < 3; ++family) {
				for (int hq = 0; hq < 2; ++hq) {
					for (int block : {32, 128, 1024}) {
						b->Args({fs, bands, family, hq, block});
					}
				}
			}
		}
	}
}
BENCHMARK(BM_Process)->Apply(process_args)->Unit(benchmark::kMicrosecond);

// A parameter by the name the editor shows and a value as its value box takes it
// ("B1 Disto Type=3x Soft Clip").
bool set_text(VortiganDsp& dsp, const std::string& assignment)
{
	auto low = [](std::string t) {
		size_t b = 0;
		size_t e = t.size();
		while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
		while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
		t = t.substr(b, e - b);
		for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
		return t;
	};
	const size_t eq = assignment.find('=');
	const std::string name = low(assignment.substr(0, eq));
	const std::string value = assignment.substr(eq + 1);
	for (int i = 0; i < dsp.get_nbr_param(); ++i) {
		rizi::NormalizedParamInterface& p = dsp.get_param_ref(i);
		char txt[256] = {0};
		p.get_name(txt, sizeof(txt));
		if (low(txt) == name) {
			bool ok = false;
			const double v = p.scan_val(value.c_str(), ok);
			if (ok) {
				set_param_direct(p, v);
			}
			return ok;
		}
	}
	return false;
}

std::vector<std::string> peer_band_settings(const char* type)
{
	std::vector<std::string> s = {"B1 Upper Freq=180", "B2 Upper Freq=2500", "B3 Upper Freq=8000"};
	for (int n = 1; n <= 4; ++n) {
		const std::string b = "B" + std::to_string(n) + " ";
		s.push_back(b + "Disto Type=" + type);
		s.push_back(b + "Disto Gain=12");
		s.push_back(b + "Gate Threshold=-60");
		s.push_back(b + "Shape=40 Phat");
		s.push_back(b + "Body=50");
		s.push_back(b + "Fdbk Amnt=20");
	}
	return s;
}

// The peer comparison's configurations, by the same settings as its command lines
// (e: the "Panel Tube Stack" factory program's settings).
void BM_PeerConfig(benchmark::State& state)
{
	const int cfg = int(state.range(0));
	std::vector<std::string> settings;
	bool hq = false;
	switch (cfg) {
	case 0:
		settings = {"B1 Upper Freq=20480", "B2 Upper Freq=20480", "B3 Upper Freq=20480", "B1 Disto Type=Soft Clip",
		            "B1 Disto Gain=12"};
		break;
	case 1:
		settings = peer_band_settings("Soft Clip");
		break;
	case 2:
		settings = peer_band_settings("3x Soft Clip");
		hq = true;
		break;
	case 3:
		settings = peer_band_settings("Odd Soft Clip");
		hq = true;
		break;
	default:
		settings = {"B1 Upper Freq=180", "B2 Upper Freq=2500", "B1 Disto Type=3x Porridge",
		            "B1 Disto Gain=6", "B2 Disto Type=3x Harder", "B2 Disto Gain=12",
		            "B3 Disto Type=3x Soft Clip", "B3 Disto Gain=8", "Master Vol=5"};
		break;
	}
	const float fs = 44100.0f;
	std::unique_ptr<VortiganDsp> dsp = make_dsp(fs);
	for (const std::string& s : settings) {
		if (!set_text(*dsp, s)) {
			state.SkipWithError(("cannot set " + s).c_str());
			return;
		}
	}
	dsp->notify_oversampling(hq);
	// Two seconds of low-passed noise at about -12 dBFS, played in a loop.
	const long block = 512;
	const long len = 2 * 44032;
	std::vector<float> in_l(static_cast<size_t>(len)), in_r(static_cast<size_t>(len));
	std::vector<float> out_l(static_cast<size_t>(block)), out_r(static_cast<size_t>(block));
	uint32_t seed = 1;
	float yl = 0.0f;
	float yr = 0.0f;
	for (long i = 0; i < len; ++i) {
		seed = seed * 1664525u + 1013904223u;
		yl = 0.9f * yl + 0.1f * float(int32_t(seed)) * (1.0f / 2147483648.0f);
		seed = seed * 1664525u + 1013904223u;
		yr = 0.9f * yr + 0.1f * float(int32_t(seed)) * (1.0f / 2147483648.0f);
		in_l[size_t(i)] = 2.0f * yl;
		in_r[size_t(i)] = 2.0f * yr;
	}
	float* out_arr[2] = {out_l.data(), out_r.data()};
	long pos = 0;
	auto run_block = [&]() {
		const float* in_arr[2] = {in_l.data() + pos, in_r.data() + pos};
		dsp->process_replacing(out_arr, in_arr, block, false);
		pos = (pos + block) % len;
	};
	for (long done = 0; done < long(fs) / 2; done += block) {
		run_block();  // fades and glides settle
	}
	for (auto _ : state) {
		run_block();
		benchmark::DoNotOptimize(out_l.data());
	}
	state.SetItemsProcessed(state.iterations() * block);
	state.counters["rt_factor"] =
		benchmark::Counter(double(block) / double(fs), benchmark::Counter::kIsIterationInvariantRate);
	static const char* const name_arr[] = {"a: one band, Soft Clip +12 dB", "b: 4 bands, Soft Clip, dynamics, feedback",
	                                       "c: b, High Quality, 3x Soft Clip", "d: b, High Quality, Odd Soft Clip",
	                                       "e: Panel Tube Stack"};
	state.SetLabel(name_arr[std::min(cfg, 4)]);
	dsp->restore();
}
BENCHMARK(BM_PeerConfig)->ArgName("cfg")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Silence after a sine: recursive states decay towards denormal numbers,
// which the denormal offsets are meant to keep away. Compare with the
// matching BM_Process line (4 bands, 128-sample blocks, 44.1 kHz).
void BM_ProcessSilence(benchmark::State& state)
{
	const int family = int(state.range(0));
	const bool hq = state.range(1) != 0;
	const long block = 128;
	std::unique_ptr<VortiganDsp> dsp = make_dsp(44100.0f);
	configure(*dsp, 4, family, hq);
	const size_t len = static_cast<size_t>(block);
	std::vector<float> in_l(len), in_r(len), out_l(len), out_r(len);
	for (long i = 0; i < block; ++i) {
		in_l[size_t(i)] = 0.5f * float(std::sin(0.05 * double(i)));
		in_r[size_t(i)] = in_l[size_t(i)];
	}
	float* out_arr[2] = {out_l.data(), out_r.data()};
	const float* in_arr[2] = {in_l.data(), in_r.data()};
	for (long done = 0; done < 22050; done += block) {
		dsp->process_replacing(out_arr, in_arr, block, false);
	}
	std::fill(in_l.begin(), in_l.end(), 0.0f);
	std::fill(in_r.begin(), in_r.end(), 0.0f);
	for (long done = 0; done < 441000; done += block) {
		dsp->process_replacing(out_arr, in_arr, block, false);  // ten seconds of decay
	}
	for (auto _ : state) {
		dsp->process_replacing(out_arr, in_arr, block, false);
		benchmark::DoNotOptimize(out_l.data());
	}
	state.counters["rt_factor"] =
		benchmark::Counter(double(block) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
	dsp->restore();
}
BENCHMARK(BM_ProcessSilence)
	->ArgNames({"family", "hq"})
	->Args({0, 0})
	->Args({1, 0})
	->Args({1, 1})
	->Args({2, 0})
	->Unit(benchmark::kMicrosecond);

// Construction, init, default state and sample rate of one instance, with
// the heap it holds afterwards.
void BM_InstanceInit(benchmark::State& state)
{
	quarnel::dsp::BasicMixingAlign::setup();
	double heap = 0.0;
	for (auto _ : state) {
		const size_t before = mallinfo2().uordblks;
		std::unique_ptr<VortiganDsp> dsp = make_dsp(44100.0f);
		const size_t after = mallinfo2().uordblks;
		heap = double(after - before);
		state.PauseTiming();
		dsp->restore();
		dsp.reset();
		state.ResumeTiming();
	}
	state.counters["heap_bytes"] = heap;
	state.counters["object_bytes"] = double(sizeof(VortiganDsp));
}
BENCHMARK(BM_InstanceInit)->Unit(benchmark::kMillisecond);

}  // namespace
