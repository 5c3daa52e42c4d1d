// The effect processor as the host adapter starts it, over the build's bundle (its factory
// banks and the editor's artwork), for feeding the display real spectra and levels.
#pragma once

#include "effect/dsp/VortiganDsp.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/StubHostDsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace display_test {

inline void point_resources_at_bundle()
{
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
	sys::ResourceManager::use_instance().reset_for_tests();
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
}

class ProcessorRig {
public:
	explicit ProcessorRig(float fs)
	{
		quarnel::dsp::BasicMixingAlign::setup();
		point_resources_at_bundle();
		dsp.reset(new VortiganDsp);
		bkg.reset(new rizi::BkgContainer);
		// Every write succeeds; no tempo, no MIDI. The processor owns it.
		dsp->set_host(*new testsupport::StubHostDsp);
		dsp->set_bkg(*bkg);
		bkg->set_dsp(*dsp);
		EXPECT_EQ(0, dsp->init());
		dsp->set_default_state();
		dsp->set_sample_freq(fs);
	}
	~ProcessorRig()
	{
		dsp->restore();
		dsp.reset();
		bkg.reset();
	}
	ProcessorRig(const ProcessorRig&) = delete;
	ProcessorRig& operator=(const ProcessorRig&) = delete;

	// Stereo in, in host blocks of 512.
	void process(const std::vector<float>& l, const std::vector<float>& r)
	{
		std::vector<float> out_l(l.size());
		std::vector<float> out_r(l.size());
		for (size_t pos = 0; pos < l.size(); pos += 512) {
			const long len = long(std::min<size_t>(512, l.size() - pos));
			float* out_arr[2] = {out_l.data() + pos, out_r.data() + pos};
			const float* in_arr[2] = {l.data() + pos, r.data() + pos};
			dsp->process_replacing(out_arr, in_arr, len, false);
		}
	}

	std::unique_ptr<VortiganDsp> dsp;
	std::unique_ptr<rizi::BkgContainer> bkg;
};

inline std::vector<float> make_sine(long n, double f, double fs, float amp)
{
	std::vector<float> v(static_cast<size_t>(n));
	for (long i = 0; i < n; ++i) {
		v[size_t(i)] = amp * float(std::sin(2.0 * 3.141592653589793 * f * double(i) / fs));
	}
	return v;
}

}  // namespace display_test
