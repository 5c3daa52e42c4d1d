// Fractional delay line of the feedback paths: a power-of-two ring with
// mirrored margins, written one piece at a time, read by NT taps through an
// interpolating window. Pieces are read before they are written, so the
// owner limits every piece with get_max_block_len of the taps.
#pragma once

#include "lib/basic/Array.h"
#include "lib/basic/fnc.h"
#include "lib/dsp/DelayLineData.h"

#include <algorithm>
#include <memory>

// The writer's part of a delay line, seen by its taps.
struct DelayLineWriteState {
	float _sample_freq = 44100.0f;
	long _max_block_len = 0;
	long _block_len = 0;
	long _write_pos = 0;
	bool _wrapped_flag = false;
};

template <class T, class IFM, class A = std::allocator<T>>
class DelayLineTap {
public:
	typedef dsp::DelayLineData<T, A> LineData;

	// A delay change glides over this many samples.
	static const long RAMP_LEN = 256;
	static const float _ramp_len_inv;

	DelayLineTap() = default;
	virtual ~DelayLineTap() = default;
	DelayLineTap(const DelayLineTap&) = delete;
	DelayLineTap& operator=(const DelayLineTap&) = delete;

	// Main thread: binds the tap and takes its coefficient storage.
	void bind(LineData& data, const DelayLineWriteState& writer)
	{
		_line_data_ptr = &data;
		_writer_ptr = &writer;
		_margin_before = IFM::MARGIN_BEFORE;
		_fir_len = IFM::FIR_LEN;
		_margin_after = IFM::MARGIN_AFTER;
		if (_fir_coef_cnt != IFM::FIR_LEN) {
			_fir_coef_arr.reset(new T[IFM::FIR_LEN]);
			_fir_coef_cnt = IFM::FIR_LEN;
			std::fill(_fir_coef_arr.get(), _fir_coef_arr.get() + _fir_coef_cnt, T(0));
		}
	}
	void unbind()
	{
		_line_data_ptr = nullptr;
		_writer_ptr = nullptr;
		_margin_before = -1;
		_fir_len = -1;
		_base_pos = 0;
	}

	void set_delay_time(float s)
	{
		_delay_time = s;
		_dirty_flag = true;
	}
	float get_delay_time() const { return _delay_time; }
	bool is_dirty() const { return _dirty_flag; }
	void set_sample_freq(float fs)
	{
		_dirty_flag = false;
		_sample_freq = fs;
		update_delay();
	}

	// Re-aims the tap: the delay glides from where it is to the new target.
	void update_delay()
	{
		_dirty_flag = false;
		_delay_target = _sample_freq * _delay_time;
		_delay_step = (_delay_target - _delay_cur) * _ramp_len_inv;
		_delay_int = basic::ceil_int(_delay_cur);
		make_coefs();
		_ramp_pos = 0;
	}

	// Longest piece that reads only samples written before it. Sample i of
	// the piece reads up to _margin_after samples past position
	// write + i - delay, so the delay must stay at or above i + margin + 1.
	// During a falling ramp the delay shrinks while the piece is read: the
	// limit follows the ramp (and the delay where it ends), with a little
	// room for the rounding of the accumulated delay.
	long get_max_block_len() const
	{
		long lim = _delay_int - _margin_after;
		const long rem = RAMP_LEN - _ramp_pos;
		if (_delay_step < 0 && rem > 0) {
			const double eps = 0.01;
			const double step = _delay_step;
			const double in_ramp = (double(_delay_cur) + step - _margin_after - 1 - eps) / (1 - step);
			lim = std::min(lim, long(basic::floor_int(in_ramp)) + 1);
			if (lim > rem) {
				const double end = double(_delay_cur) + step * double(rem);
				const long after = long(basic::floor_int(end - eps)) - _margin_after;
				lim = std::min(lim, std::max(rem, after));
			}
		}
		return lim;
	}

	// Called by the line at each piece start and end.
	void start_block(long len)
	{
		_block_len = len;
		_block_pos = 0;
	}
	void set_base_pos(long pos) { _base_pos = pos; }

	// Writes the piece's _block_len delayed samples to dst.
	void read_block(T* dst)
	{
		long r = std::min(_block_len, RAMP_LEN - _ramp_pos);
		if (r < 1) {
			r = 0;
		}
		long i = 0;
		for (; i < r; ++i) {
			_delay_cur += _delay_step;
			_delay_int = basic::ceil_int(_delay_cur);
			make_coefs();
			dst[i] = read_sample();
		}
		_ramp_pos += r;
		for (; i < _block_len; ++i) {
			dst[i] = read_sample();
		}
	}

	float get_delay_cur() const { return _delay_cur; }
	long get_delay_int() const { return _delay_int; }
	float get_delay_target() const { return _delay_target; }
	float get_delay_step() const { return _delay_step; }
	long get_ramp_pos() const { return _ramp_pos; }
	const T* use_coefs() const { return _fir_coef_arr.get(); }

private:
	void make_coefs()
	{
		IFM::make_coefs(_fir_coef_arr.get(), T(float(_delay_int) - _delay_cur));
	}
	inline T read_sample()
	{
		const LineData& data = *_line_data_ptr;
		const long p = (_block_pos + _base_pos - _delay_int) & long(data.mask);
		const T* src = data.data + p - _margin_before;
		const T* c = _fir_coef_arr.get();
		T acc = T(0);
		for (int k = 0; k < IFM::FIR_LEN; ++k) {
			acc += src[k] * c[k];
		}
		++_block_pos;
		return acc;
	}

	LineData* _line_data_ptr = nullptr;
	const DelayLineWriteState* _writer_ptr = nullptr;
	std::unique_ptr<T[]> _fir_coef_arr;
	long _fir_coef_cnt = 0;
	float _sample_freq = 44100.0f;
	float _delay_time = 0.001f;
	bool _dirty_flag = true;
	long _block_len = 0;
	long _block_pos = 0;
	long _base_pos = 0;
	long _ramp_pos = 0;
	float _delay_cur = 44.0f;
	long _delay_int = 0;
	float _delay_target = 44.0f;
	float _delay_step = 0.0f;
	int _margin_before = -1;
	int _margin_after = -1;
	int _fir_len = -1;
};

template <class T, class IFM, class A>
const float DelayLineTap<T, IFM, A>::_ramp_len_inv = 0.00390625f;

template <class T, long NT, class IFM, class A = std::allocator<T>>
class DelayLine : public DelayLineWriteState {
public:
	typedef DelayLineTap<T, IFM, A> Tap;
	typedef dsp::DelayLineData<T, A> LineData;

	enum {
		MARGIN_TOTAL = IFM::MARGIN_BEFORE + IFM::MARGIN_AFTER
	};

	explicit DelayLine(const A& alloc = A())
	: _data(alloc)
	{}
	virtual ~DelayLine() = default;
	DelayLine(const DelayLine&) = delete;
	DelayLine& operator=(const DelayLine&) = delete;

	// Main thread: sizes the ring for max_delay seconds plus a piece.
	void init(float max_delay, long max_block)
	{
		_max_block_len = max_block;
		_data.extra_len = int(max_block);
		_data.data = nullptr;
		_data.max_time = max_delay;
		_data.update_buffer_size();
		_data.margin_before = IFM::MARGIN_BEFORE;
		_data.margin_after = IFM::MARGIN_AFTER;
		_data.update_buffer_size();
		for (long t = 0; t < NT; ++t) {
			_tap_arr[t].bind(_data, *this);
		}
	}

	// Sizes the ring (allocates: not on the audio thread) and silences it.
	void set_sample_freq(float fs)
	{
		_sample_freq = fs;
		_data.sample_freq = fs;
		_data.update_buffer_size();
		for (long t = 0; t < NT; ++t) {
			_tap_arr[t].set_sample_freq(fs);
		}
		clear_ring();
	}

	void clear_buffers() { clear_ring(); }

	void restore()
	{
		_write_pos = 0;
		_wrapped_flag = false;
		for (long t = 0; t < NT; ++t) {
			_tap_arr[t].unbind();
		}
	}

	// Starts a piece of at most len samples; returns its length.
	long start_block(long len)
	{
		long m = std::min(len, long(_data.len) - _write_pos);
		for (long t = 0; t < NT; ++t) {
			m = std::min(m, _tap_arr[t].get_max_block_len());
		}
		_block_len = m;
		for (long t = 0; t < NT; ++t) {
			_tap_arr[t].start_block(m);
		}
		return m;
	}

	void write_block(const T* src)
	{
		if (_block_len > 0) {
			std::copy(src, src + _block_len, _data.data + _write_pos);
		}
	}

	void end_block()
	{
		_write_pos += _block_len;
		T* ring = _data.data;
		const long len = _data.len;
		if (_wrapped_flag && _write_pos >= _data.margin_after) {
			_wrapped_flag = false;
			for (long k = 0; k < _data.margin_after; ++k) {
				ring[len + k] = ring[k];
			}
		}
		if (_write_pos >= len) {
			for (long k = 1; k <= _data.margin_before; ++k) {
				ring[-k] = ring[len - k];
			}
			_wrapped_flag = true;
			_write_pos = 0;
		}
		for (long t = 0; t < NT; ++t) {
			_tap_arr[t].set_base_pos(_write_pos);
		}
	}

	Tap& use_tap(int t) { return _tap_arr[t]; }
	const Tap& use_tap(int t) const { return _tap_arr[t]; }
	long get_max_block_len() const { return _max_block_len; }
	long get_write_pos() const { return _write_pos; }
	long get_block_len() const { return _block_len; }
	long get_length() const { return _data.len; }
	bool is_wrapped() const { return _wrapped_flag; }
	const LineData& use_data() const { return _data; }
	LineData& use_data() { return _data; }

private:
	void clear_ring()
	{
		std::fill(_data.buffer.begin(), _data.buffer.end(), T(0));
		_write_pos = 0;
		for (long t = 0; t < NT; ++t) {
			_tap_arr[t].set_base_pos(0);
		}
	}

	LineData _data;
	basic::Array<Tap, NT> _tap_arr;
};
