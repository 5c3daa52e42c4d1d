// The start of one instance in a new process, phase by phase, as a host pays for it when it
// opens a project. Every iteration forks: nothing the plug-in computes once per process (its
// tables, its pictures) is left over from an earlier one.
//
// BM_StartThroughBundle: the build's bundle through the stand-in host, as a host loads it:
//   load         dlopen and the plug-in's start (its effect types)
//   start        one stereo instance at 44.1 kHz (the adapter's EffectInit, which reads the
//                editor's pictures and builds it)
//   editor_open  the editor opened in a host window
//   first_block  the first 512-sample block of audio
// VORTIGAN_BENCH_BUNDLE names another bundle to start (a copy of an earlier build, to compare).
// BM_StartInProcess: the same effect and editor linked into this program, behind the stand-in
// host's in-process road, with the editor's phases apart:
//   start        the instance's start less the editor's two steps (audio object, default
//                state, rate)
//   editor_init  the editor's init: its pictures and font (GuiSetup::load_rsc)
//   editor_build the editor's default state: its controls, panels and values
//   first_block  the first 512-sample block of audio
//
// Counters are the CPU time of each phase in ms (the mean over the iterations; "_wall" for the
// wall-clock time), so that other work on a busy machine moves them less; the benchmark's
// own time is the wall-clock time of the whole start.
#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/VortiganGui.h"
#include "host/standin_host/BundleHost.h"
#include "host/standin_host/TestHost.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/quarnel/odbg/LogMgr.h"
#include "lib/quarnel/util/LogMgr.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int MAX_PHASES = 4;
const long BLOCK = 512;

struct PhaseTimes {
	int ok = 0;
	double cpu[MAX_PHASES] = {};
	double wall[MAX_PHASES] = {};
};

double clock_s(clockid_t id)
{
	timespec ts;
	clock_gettime(id, &ts);
	return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

class PhaseClock {
public:
	explicit PhaseClock(PhaseTimes& t)
	: _t(t)
	{
		reset();
	}
	void reset()
	{
		_cpu = clock_s(CLOCK_PROCESS_CPUTIME_ID);
		_wall = clock_s(CLOCK_MONOTONIC);
	}
	void lap(int phase)
	{
		const double cpu = clock_s(CLOCK_PROCESS_CPUTIME_ID);
		const double wall = clock_s(CLOCK_MONOTONIC);
		_t.cpu[phase] = cpu - _cpu;
		_t.wall[phase] = wall - _wall;
		_cpu = cpu;
		_wall = wall;
	}
private:
	PhaseTimes& _t;
	double _cpu = 0;
	double _wall = 0;
};

// The plug-in's debug log goes to this folder, not to the user's.
void use_bench_home()
{
	::mkdir(VORTIGAN_BENCH_HOME, 0755);
	::setenv("VORTIGAN_HOME", VORTIGAN_BENCH_HOME, 1);
}

void fill_noise(std::vector<float>& buf, unsigned seed)
{
	for (float& x : buf) {
		seed = seed * 1664525u + 1013904223u;
		x = 0.25f * (float(seed >> 8) / float(1u << 24) - 0.5f);
	}
}

// Runs the phases in a child process; false when the child failed.
template <class F>
bool run_in_child(PhaseTimes& t, F phases)
{
	int fd[2];
	if (::pipe(fd) != 0) {
		return false;
	}
	const pid_t pid = ::fork();
	if (pid < 0) {
		::close(fd[0]);
		::close(fd[1]);
		return false;
	}
	if (pid == 0) {
		::close(fd[0]);
		PhaseTimes mine;
		mine.ok = phases(mine) ? 1 : 0;
		const ssize_t n = ::write(fd[1], &mine, sizeof(mine));
		// Leaves without the instance's tear-down, which is not part of a start.
		::_exit(n == ssize_t(sizeof(mine)) ? 0 : 1);
	}
	::close(fd[1]);
	ssize_t got = 0;
	char* dst = reinterpret_cast<char*>(&t);
	while (got < ssize_t(sizeof(t))) {
		const ssize_t n = ::read(fd[0], dst + got, sizeof(t) - size_t(got));
		if (n <= 0) {
			break;
		}
		got += n;
	}
	::close(fd[0]);
	int status = 0;
	::waitpid(pid, &status, 0);
	return got == ssize_t(sizeof(t)) && WIFEXITED(status) && WEXITSTATUS(status) == 0 && t.ok != 0;
}

void report(benchmark::State& state, const char* const* names, int nbr_phases, bool (*one_start)(PhaseTimes&))
{
	double cpu_sum[MAX_PHASES] = {};
	double wall_sum[MAX_PHASES] = {};
	for (auto _ : state) {
		PhaseTimes t;
		if (!run_in_child(t, one_start)) {
			state.SkipWithError("the instance did not start");
			return;
		}
		double total = 0;
		for (int p = 0; p < nbr_phases; ++p) {
			cpu_sum[p] += t.cpu[p];
			wall_sum[p] += t.wall[p];
			total += t.wall[p];
		}
		state.SetIterationTime(total);
	}
	const double n = double(state.iterations());
	double cpu_total = 0;
	for (int p = 0; p < nbr_phases; ++p) {
		state.counters[std::string(names[p])] = 1000.0 * cpu_sum[p] / n;
		state.counters[std::string(names[p]) + "_wall"] = 1000.0 * wall_sum[p] / n;
		cpu_total += cpu_sum[p];
	}
	state.counters["total"] = 1000.0 * cpu_total / n;
}

bool start_through_bundle(PhaseTimes& t)
{
	use_bench_home();
	PhaseClock clock(t);
	rizihost::BundleHost host;
	const char* other = std::getenv("VORTIGAN_BENCH_BUNDLE");
	if (!host.load((other != nullptr && *other != '\0') ? other : VORTIGAN_BUNDLE_DIR)) {
		return false;
	}
	clock.lap(0);
	const int type = host.find_effect_type(make_plugin_fcc("ssRT"));
	clock.reset();
	rizihost::HostInstance* inst = (type >= 0) ? host.create_instance(type, 44100) : nullptr;
	if (inst == nullptr || inst->get_nbr_controls() <= 1) {
		return false;
	}
	clock.lap(1);
	if (inst->open_editor("Vortigan") != 0) {
		return false;
	}
	clock.lap(2);
	std::vector<float> in_l(BLOCK), in_r(BLOCK), out_l(BLOCK), out_r(BLOCK);
	fill_noise(in_l, 1);
	fill_noise(in_r, 2);
	float* in_arr[2] = {in_l.data(), in_r.data()};
	float* out_arr[2] = {out_l.data(), out_r.data()};
	clock.reset();
	if (inst->render(in_arr, out_arr, int32_t(BLOCK)) != 0) {
		return false;
	}
	clock.lap(3);
	benchmark::DoNotOptimize(out_l.data());
	return true;
}

// The editor with its two start-up steps timed: the host's start calls them in turn, between
// the audio object's init and its default state.
class TimedGui : public VortiganGui {
public:
	double init_cpu = 0, init_wall = 0, build_cpu = 0, build_wall = 0;
	void init() override
	{
		const double c = clock_s(CLOCK_PROCESS_CPUTIME_ID), w = clock_s(CLOCK_MONOTONIC);
		VortiganGui::init();
		init_cpu = clock_s(CLOCK_PROCESS_CPUTIME_ID) - c;
		init_wall = clock_s(CLOCK_MONOTONIC) - w;
	}
	void set_default_state() override
	{
		const double c = clock_s(CLOCK_PROCESS_CPUTIME_ID), w = clock_s(CLOCK_MONOTONIC);
		VortiganGui::set_default_state();
		build_cpu = clock_s(CLOCK_PROCESS_CPUTIME_ID) - c;
		build_wall = clock_s(CLOCK_MONOTONIC) - w;
	}
};

bool start_in_process(PhaseTimes& t)
{
	use_bench_home();
	PhaseClock clock(t);
	// As the plug-in's start sets up the process: its log, its bundle, its mixing code.
	const std::string log_path = std::string(VORTIGAN_BENCH_HOME) + "/bench_startup.log.txt";
	quarnel::util::LogMgr::use_instance().open_file(log_path.c_str());
	quarnel::odbg::LogMgr::create_as_util();
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	quarnel::dsp::BasicMixingAlign::setup();

	VortiganDsp* dsp = new VortiganDsp;
	rizi::BkgContainer* bkg = new rizi::BkgContainer;
	rizihost::TestHost* host = new rizihost::TestHost;
	TimedGui* gui = new TimedGui;
	gui->set_msg_mgr_ptr(static_cast<reviru::WindowInterface*>(new reviru::WindowMachO(reviru::Coord2D(100, 100))));
	host->attach(*dsp, gui, bkg);
	if (host->start(44100) != 0) {
		return false;
	}
	clock.lap(0);
	// The start's own time without the editor's two steps, which it ran.
	t.cpu[0] -= gui->init_cpu + gui->build_cpu;
	t.wall[0] -= gui->init_wall + gui->build_wall;
	t.cpu[1] = gui->init_cpu;
	t.wall[1] = gui->init_wall;
	t.cpu[2] = gui->build_cpu;
	t.wall[2] = gui->build_wall;
	std::vector<float> in_l(BLOCK), in_r(BLOCK), out_l(BLOCK), out_r(BLOCK);
	fill_noise(in_l, 1);
	fill_noise(in_r, 2);
	const float* in_arr[2] = {in_l.data(), in_r.data()};
	float* out_arr[2] = {out_l.data(), out_r.data()};
	clock.reset();
	host->process(out_arr, in_arr, BLOCK, false);
	clock.lap(3);
	benchmark::DoNotOptimize(out_l.data());
	return true;
}

void BM_StartThroughBundle(benchmark::State& state)
{
	static const char* const names[] = {"load", "start", "editor_open", "first_block"};
	report(state, names, 4, start_through_bundle);
}

void BM_StartInProcess(benchmark::State& state)
{
	static const char* const names[] = {"start", "editor_init", "editor_build", "first_block"};
	report(state, names, 4, start_in_process);
}

}  // namespace

BENCHMARK(BM_StartThroughBundle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartInProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
