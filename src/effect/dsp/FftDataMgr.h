// Spectrum collector between the audio thread and the editor. The audio
// thread appends mono samples to a lock-free ring while the feed flag is set;
// the editor takes LEN samples at a time once the ring is full, windows them
// and returns their real transform. Samples that find the ring full are
// dropped, so successive transforms cover separate stretches of the signal.
#pragma once

#include "effect/dsp/FftDataMgrInterface.h"
#include "lib/basic/LockFreeRingFifo.h"
#include "lib/dsp/FFTReal.h"
#include "lib/dsp/Window.h"

#include <atomic>
#include <mutex>
#include <vector>

template <long LEN>
class FftDataMgr : public FftDataMgrInterface {
public:
	FftDataMgr();
	~FftDataMgr() override = default;
	FftDataMgr(const FftDataMgr&) = delete;
	FftDataMgr& operator=(const FftDataMgr&) = delete;

	// The rate of the samples appended, so that the editor's frequency axis
	// follows the processor: set by the processor whenever its rate changes.
	float get_sample_freq() const override { return _sample_freq.load(std::memory_order_acquire); }
	void set_sample_freq(float fs) { _sample_freq.store(fs, std::memory_order_release); }
	long get_spectrum_length() const override { return LEN; }
	// Editor thread.
	bool update_spectrum(float* dst) override;

	// The feed flag: set and cleared by the editor (through the processor),
	// tested by the audio thread.
	void set_enabled(bool flag) { _enabled_flag.store(flag, std::memory_order_release); }
	bool is_enabled() const { return _enabled_flag.load(std::memory_order_acquire); }

	// Audio thread: while enabled, appends the samples in order and drops
	// the rest of the block at the first sample that finds the ring full.
	// Returns the number of samples stored. Never blocks nor allocates.
	long push_block(const float* buf, long n);
	// The same with (l + r) * 0.5 * gain per sample.
	long push_block_stereo(const float* l, const float* r, long n, float gain);

	static const float* use_window() { return _window; }

	// Builds the shared window once, whichever thread comes first; the flag
	// is raised only when the table is complete.
	static void init_static_data();
	static bool is_static_inited() { return _static_inited_flag.load(std::memory_order_acquire); }

private:
	std::atomic<float> _sample_freq;
	basic::LockFreeRingFifo<float> _ring;
	std::vector<float> _frame;
	dsp::FFTReal<float> _fft;
	std::atomic<bool> _enabled_flag;

	static float _window[LEN];
	static std::atomic<bool> _static_inited_flag;
};

template <long LEN>
float FftDataMgr<LEN>::_window[LEN];
template <long LEN>
std::atomic<bool> FftDataMgr<LEN>::_static_inited_flag{false};

template <long LEN>
FftDataMgr<LEN>::FftDataMgr()
: _sample_freq(44100.0f)
, _ring(LEN + 1)
, _frame(LEN, 0.0f)
, _fft(LEN)
, _enabled_flag(false)
{
	init_static_data();
}

template <long LEN>
void FftDataMgr<LEN>::init_static_data()
{
	static std::once_flag once;
	std::call_once(once, [] {
		std::vector<double> win(LEN);
		dsp::WinGeneric<dsp::WinCoefGenBHMinLobe> maker;
		maker.make_win(win.data(), LEN);
		for (long i = 0; i < LEN; ++i) {
			_window[i] = float(win[i] * 0.015625);
		}
		_static_inited_flag.store(true, std::memory_order_release);
	});
}

template <long LEN>
bool FftDataMgr<LEN>::update_spectrum(float* dst)
{
	if (_ring.get_nbr_elt() != LEN) {
		return false;
	}
	_ring.pop_block(_frame.data(), LEN);
	for (long i = 0; i < LEN; ++i) {
		_frame[i] *= _window[i];
	}
	_fft.do_fft(dst, _frame.data());
	return true;
}

template <long LEN>
long FftDataMgr<LEN>::push_block(const float* buf, long n)
{
	if (!is_enabled()) {
		return 0;
	}
	return _ring.push_block(buf, n);
}

template <long LEN>
long FftDataMgr<LEN>::push_block_stereo(const float* l, const float* r, long n, float gain)
{
	if (!is_enabled()) {
		return 0;
	}
	long cnt = 0;
	for (; cnt < n; ++cnt) {
		if (!_ring.push((l[cnt] + r[cnt]) * 0.5f * gain)) {
			break;
		}
	}
	return cnt;
}
