// Key LEDs that follow the morphs of the key algorithms, in step with the audio.
//
// Three rows of values: the morph goes from the source row to the target row and the current
// row holds what is shown. The audio thread writes the current row once per tick; the editor
// reads it on its own timer, key by key, without waiting (a reader may see some keys before
// and some after a tick, which only affects what is drawn).
//
// Resets can be posted from the editor and from the audio thread: they meet in one atomic
// slot where the newest request wins.
#pragma once

#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

#include <atomic>
#include <climits>
#include <cmath>

namespace rizi {

template <int N>
class ZomiLedMgr : public ZomiLedMgrDspInterface {
public:
	static constexpr int NBR_KEYS = N;
	static constexpr int NBR_ROWS = 3;

	ZomiLedMgr()
	{
		for (auto& row : _row_arr) {
			for (auto& v : row) {
				v.store(0.0f, std::memory_order_relaxed);
			}
		}
	}
	~ZomiLedMgr() override = default;
	ZomiLedMgr(const ZomiLedMgr&) = delete;
	ZomiLedMgr& operator=(const ZomiLedMgr&) = delete;

	int get_nbr_key() const override { return N; }
	float get_key_led_value(int key) const override
	{
		if (key < 0 || key >= N) {
			return 0.0f;
		}
		return _row_arr[_cur][key].load(std::memory_order_relaxed);
	}
	void activate(bool flag) override { _active_flag.store(flag, std::memory_order_release); }
	bool is_active() const override { return _active_flag.load(std::memory_order_acquire); }
	void reset_async(int key) override
	{
		_reset_req.store((key < 0) ? -1 : key, std::memory_order_release);
	}

	void init() override
	{
		_src = 0;
		_dst = 1;
		_cur = 2;
		for (int r = 0; r < NBR_ROWS; ++r) {
			set_row(r, 0.0f);
		}
		_pos = 0;
		_len = 0;
		// A fresh manager lights key 0 at its first active tick.
		_reset_req.store(0, std::memory_order_release);
	}
	void restore() override {}

	void morph_to(int key, float t) override
	{
		if (!is_active()) {
			return;
		}
		set_row(_dst, 0.0f);
		if (key >= 0 && key < N) {
			_row_arr[_dst][key].store(1.0f, std::memory_order_relaxed);
		}
		init_morph(t);
	}
	void morph_to(const LedValue* val_arr, float t, int nbr_val) override
	{
		if (!is_active()) {
			return;
		}
		set_row(_dst, 0.0f);
		for (int i = 0; i < nbr_val; ++i) {
			const int key = val_arr[i]._key;
			if (key >= 0 && key < N) {
				_row_arr[_dst][key].store(val_arr[i]._val, std::memory_order_relaxed);
			}
		}
		init_morph(t);
	}
	void morph_back(float t) override
	{
		if (!is_active()) {
			return;
		}
		const int tmp = _src;
		_src = _dst;
		_dst = tmp;
		init_morph(t);
	}
	void stop() override { _len = 0; }
	void reset(int key) override
	{
		stop();
		for (int r = 0; r < NBR_ROWS; ++r) {
			set_row(r, 0.0f);
		}
		if (key >= 0) {
			morph_to(key, 0.0f);
		}
	}
	void set_sample_freq(float fs) override { _sample_freq = fs; }
	void tick(int nbr_spl) override
	{
		if (!is_active()) {
			return;
		}
		if (_reset_req.load(std::memory_order_acquire) != NO_REQ) {
			const int key = _reset_req.exchange(NO_REQ, std::memory_order_acq_rel);
			if (key != NO_REQ) {
				reset(key);
			}
		}
		if (_pos < _len) {
			const int32_t adv = (nbr_spl < _len - _pos) ? int32_t(nbr_spl) : _len - _pos;
			_pos += (adv > 0) ? adv : 0;
			const float f = float(_pos) / float(_len);
			for (int k = 0; k < N; ++k) {
				const float s = _row_arr[_src][k].load(std::memory_order_relaxed);
				const float d = _row_arr[_dst][k].load(std::memory_order_relaxed);
				_row_arr[_cur][k].store(s + (d - s) * f, std::memory_order_relaxed);
			}
		}
	}

	int32_t get_morph_pos() const { return _pos; }
	int32_t get_morph_len() const { return _len; }
	float get_sample_freq() const { return _sample_freq; }

private:
	static constexpr int NO_REQ = INT_MIN;

	void set_row(int r, float v)
	{
		for (auto& x : _row_arr[r]) {
			x.store(v, std::memory_order_relaxed);
		}
	}

	void init_morph(float t)
	{
		for (int k = 0; k < N; ++k) {
			_row_arr[_src][k].store(_row_arr[_cur][k].load(std::memory_order_relaxed),
			                        std::memory_order_relaxed);
		}
		const float spl = std::ceil(t * _sample_freq);
		int32_t len = 1;
		if (spl >= float(INT32_MAX)) {
			len = INT32_MAX;
		} else if (spl >= 1.0f) {
			len = int32_t(spl);
		}
		_len = len;
		_pos = 0;
	}

	std::atomic<float> _row_arr[NBR_ROWS][N];
	int32_t _src = 0;
	int32_t _dst = 1;
	int32_t _cur = 2;
	float _sample_freq = 0;
	int32_t _pos = 0;
	int32_t _len = 0;
	std::atomic<bool> _active_flag{false};
	std::atomic<int> _reset_req{NO_REQ};
};

}  // namespace rizi
