#include "support/EffectRig.h"

#include "effect/dsp/VortiganBankConverter.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>

#ifndef VORTIGAN_TEST_BUNDLE
#error "VORTIGAN_TEST_BUNDLE must name the build's plug-in bundle"
#endif

namespace testsupport {

namespace {

void setup_process_once()
{
	// Shared by the constructor and the static bank loader, so either may come first and the
	// set-up still runs once.
	static std::once_flag once;
	std::call_once(once, [] {
		sys::VarMac::use_instance().set_plugin_path(VORTIGAN_TEST_BUNDLE);
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		quarnel::dsp::BasicMixingAlign::setup();
	});
}

std::string trimmed_name(const rizi::NormalizedParamInterface& p)
{
	char txt[256] = {0};
	p.get_name(txt, sizeof(txt));
	std::string s(txt);
	// Trailing blanks are stripped so that find_param() can compare a padded name with the plain
	// one.
	while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) {
		s.pop_back();
	}
	return s;
}

}  // namespace

EffectRig::EffectRig()
{
	setup_process_once();
	_host.attach(_dsp, nullptr, &_bkg);
	_host.enable_midi("Test MIDI In");
}

EffectRig::~EffectRig()
{
	// Stops the host while the effect is still whole; members are then destroyed in reverse order,
	// _host before the _bkg and _dsp it was attached to.
	_host.stop();
}

rizi::BankManager EffectRig::load_factory_bank(const std::string& name)
{
	// This function is static and may run before a rig exists, so it cannot count on the
	// constructor's set-up.
	setup_process_once();
	void* data = nullptr;
	int32_t size = 0;
	sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", name.c_str());
	if (data == nullptr || size <= 0) {
		throw std::runtime_error("factory bank " + name + " missing from the bundle");
	}
	VortiganBankConverter converter;
	rizi::BankManager bank;
	const int ret = rizi::QvpbFileOp::load_bank_mem(data, size, bank, &converter, false);
	if (ret != 0) {
		throw std::runtime_error("factory bank " + name + ": code " + std::to_string(ret));
	}
	return bank;
}

int EffectRig::start(float sample_freq, int nbr_chn)
{
	_nbr_chn = nbr_chn;
	_sample_freq = sample_freq;
	_host.set_nbr_chn(nbr_chn, nbr_chn);
	return _host.start(sample_freq);
}

void EffectRig::apply_program(const rizi::ProgramSlot& prog)
{
	_host.set_program_pi_and_host(prog, PRIO_PRESET, false, true);
	_host.idle();
}

int EffectRig::find_param(const std::string& name) const
{
	for (int i = 0; i < _dsp.get_nbr_param(); ++i) {
		if (trimmed_name(_dsp.get_param_ref(i)) == name) {
			return i;
		}
	}
	return -1;
}

bool EffectRig::set_param_text(const std::string& name, const std::string& value)
{
	const int index = find_param(name);
	if (index < 0) {
		return false;
	}
	const rizi::NormalizedParamInterface& p = _dsp.get_param_ref(index);
	bool ok = false;
	const double v = p.scan_val(value.c_str(), ok);
	if (!ok) {
		return false;
	}
	// The text may name a value outside the range: a normalized 1.2 is set as 1, and true is still
	// returned.
	set_param_norm(index, std::min(1.0f, std::max(0.0f, p.normalize_val(v))));
	return true;
}

void EffectRig::set_param_norm(int index, float val_norm)
{
	_host.set_param_pi_and_host(index, val_norm, PRIO_USER);
	_host.idle();
}

void EffectRig::settle(double seconds)
{
	_host.advance_time(seconds);
	_host.idle();
}

void EffectRig::push_midi(int status, int data1, int data2, long offset)
{
	_host.push_midi_bytes(status, data1, data2, offset);
}

void EffectRig::process(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                        long block_len)
{
	const size_t nbr_chn = in.size();
	const long len = nbr_chn > 0 ? long(in[0].size()) : 0;
	out.assign(nbr_chn, std::vector<float>(size_t(len), 0.0f));
	// The host is handed two channels even for mono input; block_len must be above zero or the
	// loop below would not advance.
	std::vector<std::vector<float>> in_buf(2, std::vector<float>(size_t(block_len), 0.0f));
	std::vector<std::vector<float>> out_buf(2, std::vector<float>(size_t(block_len), 0.0f));
	const double idle_period = 1.0 / 60.0;
	for (long pos = 0; pos < len; pos += block_len) {
		// The last block may be short: 1000 samples in blocks of 512 run as 512 and 488.
		const long n = std::min(block_len, len - pos);
		for (size_t c = 0; c < 2; ++c) {
			// Mono input feeds both channels, as min(1, 0) picks channel 0 again. Empty input
			// never gets here, since len is then 0.
			const std::vector<float>& src = in[std::min(c, nbr_chn - 1)];
			std::copy(src.begin() + pos, src.begin() + pos + n, in_buf[c].begin());
		}
		float* out_ptr[2] = {out_buf[0].data(), out_buf[1].data()};
		const float* in_ptr[2] = {in_buf[0].data(), in_buf[1].data()};
		_host.process(out_ptr, in_ptr, n, false);
		for (size_t c = 0; c < nbr_chn; ++c) {
			std::copy(out_buf[c].begin(), out_buf[c].begin() + n, out[c].begin() + pos);
		}
		const double dt = double(n) / double(_sample_freq);
		_host.advance_time(dt);
		_idle_acc += dt;
		// At 48000 Hz a 512-sample block lasts about 10.7 ms, so the second block passes 16.7 ms
		// and triggers idle. The remaining 4.7 ms carry over, into the next process() call too.
		if (_idle_acc >= idle_period) {
			_idle_acc -= idle_period;
			_host.idle();
		}
	}
}

}  // namespace testsupport
