// A test with the real bundle loaded on the stand-in host, in a private home folder.
#pragma once

#include "AdapterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace adapter_test {

class BundleFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		_home.reset(new TestHome(make_library()));
		ASSERT_TRUE(_host.load(VORTIGAN_BUNDLE)) << _host.get_error();
	}
	void TearDown() override
	{
		_host.unload();
		_home.reset();
	}
	virtual bool make_library() const { return true; }

	rizihost::HostInstance& create(const char* code, int32_t sample_rate = 44100)
	{
		const int index = _host.find_effect_type(make_plugin_fcc(code));
		rizihost::HostInstance* inst = _host.create_instance(index, sample_rate);
		if (inst == nullptr) {
			throw std::runtime_error("no instance");
		}
		return *inst;
	}
	std::vector<std::string> log() const { return read_log_messages(_home->get_log_path()); }
	// Runs the event loop until at least one timer callback ran (the adapter's 1/60 s timer).
	void tick()
	{
		for (int i = 0; i < 100 && _host.run_event_loop(0.05) == 0; ++i) {
		}
	}
	// The current program's values, from the instance's state chunk.
	std::vector<float> state_values(rizihost::HostInstance& inst);
	// A host change of parameter index (control index + 2).
	void automate(rizihost::HostInstance& inst, int index, double val)
	{
		ASSERT_EQ(0, inst.set_control(index + 2, val));
	}
	// Renders one block of silence through a stereo instance.
	void render_silence(rizihost::HostInstance& inst, int32_t n = 64);

	std::unique_ptr<TestHome> _home;
	rizihost::BundleHost _host;
};

}  // namespace adapter_test
