#include "ProcFixture.h"

#include "effect/dsp/ParamDirect.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/Signals.h"
#include "support/BundleResources.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace proc_test {

namespace {

std::string& bundle_path()
{
	static std::string path;
	return path;
}

void make_dirs(const std::string& path)
{
	std::string cur;
	for (size_t i = 0; i < path.size(); ++i) {
		cur += path[i];
		// The lone leading slash is skipped: "/tmp/a" makes "/tmp/" here and "/tmp/a" after the
		// loop. Results are ignored, since a folder that already exists makes mkdir fail.
		if (path[i] == '/' && cur.size() > 1) {
			::mkdir(cur.c_str(), 0755);
		}
	}
	::mkdir(path.c_str(), 0755);
}

void point_resources(const std::string& bundle)
{
	testsupport::point_resources_at(bundle);
}

}  // namespace

double FakeHostDsp::get_property(const char* key) const
{
	if (std::strcmp(key, "can_tempo") == 0) {
		return _can_tempo ? 1.0 : 0.0;
	}
	return 0.0;
}

void setup_bundle()
{
	if (bundle_path().empty()) {
		const char* home = std::getenv("VORTIGAN_HOME");
		std::string root = (home != nullptr) ? home : "/tmp";
		// The process id keeps test programs running at the same time out of each other's folders.
		root += "/effect_proc_bundle_" + std::to_string(long(::getpid()));
		const std::string bundle = root + "/Vortigan.dpm";
		make_dirs(bundle + "/Contents/Resources/qvpb");
		make_dirs(root + "/Empty.dpm/Contents/Resources");
		point_resources(root + "/Empty.dpm");

		// A bank of twelve programs at the parameters' default values, read
		// off a processor that had no bank to load.
		VortiganDsp dsp;
		dsp.init();
		dsp.set_default_state();
		rizi::ProgramSlot prog;
		dsp.get_program(prog);
		dsp.restore();
		rizi::BankManager bank;
		bank.set_nbr_prog(12);
		for (int i = 0; i < 12; ++i) {
			prog.set_name("Init " + std::to_string(i + 1));
			bank.store(i, prog);
		}
		const std::string file = bundle + "/Contents/Resources/qvpb/default_preset_bank.qvpb";
		EXPECT_EQ(0, rizi::QvpbFileOp::save_bank(file.c_str(), bank));
		// Set last, as a non-empty path marks the bundle as laid out; later calls skip to the line
		// that points the resources.
		bundle_path() = bundle;
	}
	point_resources(bundle_path());
}

// Lasts only until the next setup_bundle(), which start() also calls.
void setup_bundle_without_bank()
{
	setup_bundle();
	std::string empty = bundle_path();
	empty.replace(empty.rfind("/Vortigan.dpm"), std::string::npos, "/Empty.dpm");
	point_resources(empty);
}

void ProcTest::SetUpTestSuite()
{
	quarnel::dsp::BasicMixingAlign::setup();
	setup_bundle();
}

void ProcTest::start(float fs)
{
	setup_bundle();
	_dsp.reset(new VortiganDsp);
	_bkg.reset(new rizi::BkgContainer);
	_host_ptr = new FakeHostDsp;
	_dsp->set_host(*_host_ptr);
	_dsp->set_bkg(*_bkg);
	_bkg->set_dsp(*_dsp);
	// A failure here leaves start() but not the calling test.
	ASSERT_EQ(0, _dsp->init());
	_dsp->set_default_state();
	_dsp->set_sample_freq(fs);
}

// Does nothing without a processor, so TearDown can follow a test's own stop().
void ProcTest::stop()
{
	if (_dsp) {
		_dsp->restore();
		_dsp.reset();
		_bkg.reset();
		_host_ptr = nullptr;
	}
}

void ProcTest::set_param(int index, double val)
{
	set_param_direct(_dsp->get_param_ref(index), val);
}

void ProcTest::set_param_norm(int index, float val_norm)
{
	rizi::NormalizedParamInterface& p = _dsp->get_param_ref(index);
	set_param_direct(p, p.denormalize_val(val_norm));
}

void ProcTest::process(const std::vector<float>& in_l, const std::vector<float>& in_r, std::vector<float>& out_l,
                       std::vector<float>& out_r, long block_len)
{
	const long n = long(in_l.size());
	out_l.assign(size_t(n), 0.0f);
	out_r.assign(size_t(n), 0.0f);
	long pos = 0;
	while (pos < n) {
		// The last block takes what is left: 300 samples in blocks of 128 run as 128, 128 and 44.
		const long len = std::min(block_len, n - pos);
		float* out_arr[2] = {out_l.data() + pos, out_r.data() + pos};
		const float* in_arr[2] = {in_l.data() + pos, in_r.data() + pos};
		_dsp->process_replacing(out_arr, in_arr, len, false);
		pos += len;
	}
}

std::vector<float> make_sine(long n, double f, double fs, float amp)
{
	return testsupport::sine_hz(size_t(n), f, fs, amp);
}

// Covers from up to but excluding to; an empty range would divide zero by zero.
double rms(const std::vector<float>& v, long from, long to)
{
	double acc = 0.0;
	for (long i = from; i < to; ++i) {
		acc += double(v[size_t(i)]) * double(v[size_t(i)]);
	}
	return std::sqrt(acc / double(to - from));
}

}  // namespace proc_test
