#pragma once

#include <algorithm>

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoTanhCommon.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/CrossingDetector.h"
#include "lib/dsp/DelayLineData.h"
#include "lib/dsp/EnvFollowerRms.h"

#include <cmath>
#include <cstdint>
#include <memory>

// "Freezer": passes and records the driven signal, then loops the recording
// with a level that follows the input's RMS envelope, in turns set by rising
// crossings of the input through a level that follows the same envelope.
// Every switch between input and loop is cross-faded over 16 samples; the
// result saturates through tanh.
//
// Cycle: 0 pass and record (level RMS * factor) -> 1 pass and record (level
// 0) -> 2 loop (level RMS * factor) -> 3 loop (level 0) -> 0 ...
class DistoDspFreezer final : public DistoDspInterface {
public:
	static constexpr int XFADE_LEN = 16;

	struct WaveshaperFnc {
		double operator()(double x) const { return std::tanh(x); }
	};
	typedef dsp::InterpFncFiniteAsym<-8, 8, WaveshaperFnc> Table;

	DistoDspFreezer();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override
	{
		disto_tanh_common_block(*this, dst, src, n, _pre_gain, _bias);
	}
	void do_process_block(float* buf, long n) override
	{
		disto_tanh_common_block(*this, buf, buf, n, _pre_gain, _bias);
	}
	float do_process_sample(float x) override { return do_process_sample_tube((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float v) override;
	void do_clear_buffers() override;
	void do_set_pre_gain(float g) override;
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override;
	bool do_has_additional_parameter() const override { return true; }

	void process_block_tube_inplace(float* buf, long n)
	{
		for (long i = 0; i < n; ++i) {
			buf[i] = do_process_sample_tube(buf[i]);
		}
	}

	static void init_static_data();
	// The cross-fade curve: W[i] = 0.5 - 0.5 cos(pi (i + 0.5) / 16).
	static float _window[XFADE_LEN];

	int get_state() const { return _state; }
	int32_t get_ring_len() const { return _ring.len; }
	int32_t get_loop_len() const { return _loop_len; }
	int32_t get_rec_count() const { return _rec_count; }
	int32_t get_write_pos() const { return _write_pos; }
	float get_level_factor() const { return _level_factor; }
	float get_ref_gain() const { return _ref_gain; }
	float get_rms() const { return _rms; }
	float get_mean_square() const { return _env.envelope; }
	float get_release_time() const { return _env.release_time; }
	// Every sample of the ring is 0.
	bool is_ring_clear() const
	{
		return std::all_of(_ring.data, _ring.data + _ring.len, [](float x) { return x == 0.0f; });
	}

private:
	void reset_recording();

	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	int32_t _state = 0;
	dsp::CrossingDetector _crossing;
	dsp::EnvFollowerRms _env;
	// Cleared whole by reset_recording() after every sizing.
	dsp::DelayLineData<float, dsp::ZeroedAllocator<float>> _ring;
	// Every sample of the ring is known to be 0: nothing was written since it was cleared or
	// taken zeroed from the allocator.
	bool _ring_clear = true;
	int32_t _write_pos = 0;
	int32_t _rec_count = 0;
	int32_t _loop_len = 1;
	int32_t _read_pos = 0;
	float _level_factor = 0.5f;
	float _rms = 0.0f;
	float _ref_gain = 0.0f;
	int32_t _xfade_count = 0;
	float _last_loop = 0.0f;
};
