// Drives a VortiganDsp the way the host adapter does: links, init, default
// state, sample rate, then blocks. The host object is a small configurable
// stand-in (channel counts, tempo support) that the processor owns. A
// factory default bank is laid out once in a temporary bundle folder.
#pragma once

#include "effect/dsp/VortiganDsp.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HostDspInterface.h"
#include "support/StubHostDsp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace proc_test {

class FakeHostDsp : public testsupport::StubHostDsp {
public:
	double get_property(const char* key) const override;
	bool is_input_connected(int, int) const override { return _in_stereo; }
	bool is_output_connected(int, int) const override { return _out_stereo; }

	bool _in_stereo = true;
	bool _out_stereo = true;
	bool _can_tempo = true;
	bool _bkg_started = false;
	int* _deleted_count_ptr = nullptr;

	~FakeHostDsp() override
	{
		if (_deleted_count_ptr != nullptr) {
			++*_deleted_count_ptr;
		}
	}

protected:
	int do_start_bkg_thread() override
	{
		_bkg_started = true;
		return 0;
	}
	void do_stop_bkg_thread() override { _bkg_started = false; }
};

// Lays out the bundle with its default bank (once per process) and points
// the resource manager at it.
void setup_bundle();
// Same folder without the bank, for the missing-resource case.
void setup_bundle_without_bank();

class ProcTest : public ::testing::Test {
protected:
	static void SetUpTestSuite();

	// A processor after the adapter's start-up sequence at the given rate.
	void start(float fs = 44100.0f);
	void stop();
	void TearDown() override { stop(); }

	// Parameter i set directly, as a host write that won the priority test.
	void set_param(int index, double val);
	void set_param_norm(int index, float val_norm);

	// Runs n samples of the given stereo input through process_replacing.
	void process(const std::vector<float>& in_l, const std::vector<float>& in_r, std::vector<float>& out_l,
	             std::vector<float>& out_r, long block_len = 128);

	std::unique_ptr<VortiganDsp> _dsp;
	std::unique_ptr<rizi::BkgContainer> _bkg;
	FakeHostDsp* _host_ptr = nullptr;
};

std::vector<float> make_sine(long n, double f, double fs, float amp);
double rms(const std::vector<float>& v, long from, long to);

}  // namespace proc_test
