// Input the processor can receive from a broken source: non-finite and absurdly large samples,
// and internal state poisoned some other way.
#include "ProcFixture.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace proc_test;
using testsupport::same_bits;

namespace {

enum {
	P_BYPASS = 1,
	P_DRY_WET = 2,
	P_SPLIT_0 = 13,
	P_FDBK_0 = 16,
	P_BAND_0 = 32
};
inline int band_param(int band, int k) { return P_BAND_0 + 17 * band + k; }
enum {
	K_SHAPE = 0,
	K_BODY = 1,
	K_GAIN = 2,
	K_TYPE = 3,
	K_GATE_THR = 6,
	K_MID_SIDE = 13
};

struct Config {
	const char* name;
	bool heavy;  // four bands, distortion, gate, body, shape, feedback, dry path
	bool hq;
	bool mono;
	bool bypass;
};

const Config config_arr[] = {
	{"default", false, false, false, false},
	{"four bands", true, false, false, false},
	{"four bands HQ", true, true, false, false},
	{"four bands mono", true, false, true, false},
	{"bypass", false, false, false, true},
};

bool all_finite(const std::vector<float>& v)
{
	for (float x : v) {
		if (!std::isfinite(x)) {
			return false;
		}
	}
	return true;
}

class HostileInputTest : public ProcTest {
protected:
	void start_config(const Config& c)
	{
		start(44100.0f);
		_host_ptr->_in_stereo = !c.mono;
		_host_ptr->_out_stereo = !c.mono;
		if (c.bypass) {
			set_param(P_BYPASS, 1.0);
		}
		if (c.heavy) {
			set_param(P_SPLIT_0, 200.0);
			set_param(P_SPLIT_0 + 1, 2000.0);
			set_param(P_SPLIT_0 + 2, 8000.0);
			set_param(P_DRY_WET, 0.7);
			const int type_arr[4] = {17, 40, 82, 120};
			for (int b = 0; b < 4; ++b) {
				set_param(band_param(b, K_TYPE), double(type_arr[b]));
				set_param(band_param(b, K_GAIN), 10.0);
				set_param(band_param(b, K_GATE_THR), 0.01);
				set_param(band_param(b, K_BODY), 0.5);
				set_param(band_param(b, K_SHAPE), 0.3);
				set_param(P_FDBK_0 + 4 * b, 0.6);
			}
			set_param(band_param(1, K_MID_SIDE), 1.0);
		}
		_dsp->notify_oversampling(c.hq);
	}

	// A second of a tone with one sample of the left channel (and a later one of the right)
	// replaced by bad.
	void render(const Config& c, float bad, std::vector<float>& out_l, std::vector<float>& out_r)
	{
		start_config(c);
		std::vector<float> l = make_sine(44100, 220.0, 44100.0, 0.5f);
		std::vector<float> r = make_sine(44100, 330.0, 44100.0, 0.5f);
		l[1000] = bad;
		r[1500] = bad;
		r[1501] = bad;
		process(l, r, out_l, out_r, 100);
		stop();
	}
};

}  // namespace

// A bad sample is taken as its nearest sound value: a non-finite one as 0, a huge one as the
// +60 dB bound. So the output is that of the cleaned input, bit for bit, and stays finite.
TEST_F(HostileInputTest, BadSamplesCostNoMoreThanTheirCleanedValue)
{
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		float bad;
		float clean;
	} case_arr[] = {
		{std::numeric_limits<float>::quiet_NaN(), 0.0f},
		{-std::numeric_limits<float>::quiet_NaN(), 0.0f},
		{inf, 0.0f},
		{-inf, 0.0f},
		{1e30f, VortiganDsp::INPUT_LIMIT},
		{-std::numeric_limits<float>::max(), -VortiganDsp::INPUT_LIMIT},
		{1000.5f, VortiganDsp::INPUT_LIMIT},
	};
	for (const Config& c : config_arr) {
		for (const auto& k : case_arr) {
			std::vector<float> bad_l, bad_r, clean_l, clean_r;
			render(c, k.bad, bad_l, bad_r);
			render(c, k.clean, clean_l, clean_r);
			EXPECT_TRUE(all_finite(bad_l) && all_finite(bad_r)) << c.name << ", sample " << k.bad;
			EXPECT_TRUE(same_bits(bad_l, clean_l) && same_bits(bad_r, clean_r)) << c.name << ", sample " << k.bad;
		}
	}
}

// The bound itself lets the instance carry on: half a second after a +60 dB click the sound
// is back to what it was.
TEST_F(HostileInputTest, AClickAtTheBoundFadesOut)
{
	for (const Config& c : config_arr) {
		std::vector<float> click_l, click_r, plain_l, plain_r;
		render(c, VortiganDsp::INPUT_LIMIT, click_l, click_r);
		render(c, 0.0f, plain_l, plain_r);
		double diff = 0;
		for (size_t i = 22050; i < plain_l.size(); ++i) {
			const double d = double(click_l[i]) - plain_l[i];
			diff += d * d;
		}
		const double diff_rms = std::sqrt(diff / double(plain_l.size() - 22050));
		// Chaotic types and feedback keep a trace of the click, far below the sound.
		EXPECT_LT(diff_rms, 0.03 * rms(plain_l, 22050, long(plain_l.size()))) << c.name;
	}
}

// State poisoned by a path that skips the input stage is gone after clear_buffers: the output
// is again what a clean instance with the same history gives.
TEST_F(HostileInputTest, ClearBuffersClearsPoisonedState)
{
	for (const Config& c : config_arr) {
		if (c.bypass) {
			continue;
		}
		std::vector<float> out[2][2];
		for (int poison = 0; poison < 2; ++poison) {
			start_config(c);
			const std::vector<float> x = make_sine(4410, 220.0, 44100.0, 0.5f);
			std::vector<float> ol, orr;
			process(x, x, ol, orr);
			std::vector<float> nan_block(128, poison ? std::numeric_limits<float>::quiet_NaN() : 0.0f);
			std::vector<float> o0(128), o1(128);
			float* o_arr[2] = {o0.data(), o1.data()};
			const float* i_arr[2] = {nan_block.data(), nan_block.data()};
			_dsp->tick(128);
			_dsp->process_block_synced(o_arr, i_arr, 128, false);
			process(x, x, ol, orr);
			if (poison) {
				EXPECT_FALSE(all_finite(ol)) << c.name << ": the poison did not take";
			}
			_dsp->clear_buffers();
			process(x, x, out[poison][0], out[poison][1]);
			stop();
		}
		EXPECT_TRUE(all_finite(out[1][0]) && all_finite(out[1][1])) << c.name;
		EXPECT_TRUE(same_bits(out[1][0], out[0][0]) && same_bits(out[1][1], out[0][1])) << c.name;
	}
}

// No value text that reads as NaN or infinity sets a parameter of the processor. (The band
// shape reads any text with an "n" as "neutral", a finite value.)
TEST_F(HostileInputTest, NoParameterTakesNanOrInfinity)
{
	start();
	for (int i = 0; i < _dsp->get_nbr_param(); ++i) {
		const rizi::NormalizedParamInterface& p = _dsp->get_param_ref(i);
		char name[128];
		p.get_name(name, sizeof(name));
		const bool shape_flag = std::strstr(name, "Shape") != nullptr && name[0] == 'B';
		for (const char* text : {"nan", "-nan", "NAN dB", "inf", "-inf dB", "Infinity", "nan/nan", "R nan"}) {
			bool ok = false;
			const double v = p.scan_val(text, ok);
			EXPECT_TRUE(!ok || std::isfinite(v)) << name << " \"" << text << "\"";
			if (!shape_flag) {
				EXPECT_FALSE(ok) << name << " takes \"" << text << "\" as " << v;
			}
		}
	}
}
