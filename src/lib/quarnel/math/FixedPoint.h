// Signed 32.32 fixed-point number held as one 64-bit value: the read positions, rates
// and rate increments of the resampling code.
//
// The upper 32 bits are the signed integer part, the lower 32 bits the unsigned
// fraction. Additions and products wrap around like the 64-bit integers they are
// (computed unsigned, so no signed overflow).
#pragma once

#include <cmath>
#include <cstdint>

namespace quarnel {
namespace math {

const double TWOP32 = 4294967296.0;
const double TWOPM32 = 1.0 / 4294967296.0;

class FixedPoint {
public:
	FixedPoint() = default;
	FixedPoint(int32_t int_val, uint32_t frac_val) { set_val(int_val, frac_val); }
	explicit FixedPoint(double val) { set_val(val); }

	static FixedPoint from_raw(int64_t raw)
	{
		FixedPoint x;
		x._val = raw;
		return x;
	}

	void set_val(int32_t int_val, uint32_t frac_val)
	{
		_val = int64_t((uint64_t(uint32_t(int_val)) << 32) | frac_val);
	}

	// Integer part = floor(val), fraction = the rest times 2^32, truncated and saturated.
	// Values outside the integer range are clipped to it.
	void set_val(double val)
	{
		double ip = std::floor(val);
		if (!(ip >= -2147483648.0)) {
			ip = -2147483648.0;
		} else if (ip > 2147483647.0) {
			ip = 2147483647.0;
		}
		double fp = (val - ip) * TWOP32;
		uint32_t frac = 0;
		if (fp >= 4294967295.0) {
			frac = 0xFFFFFFFFu;
		} else if (fp > 0) {
			frac = uint32_t(fp);
		}
		set_val(int32_t(ip), frac);
	}

	int64_t get_raw() const { return _val; }
	int32_t get_int_val() const { return int32_t(_val >> 32); }
	uint32_t get_frac_val() const { return uint32_t(uint64_t(_val)); }
	float get_frac_val_flt() const { return float(double(get_frac_val()) * TWOPM32); }
	double get_val_dbl() const { return double(get_int_val()) + double(get_frac_val()) * TWOPM32; }

	FixedPoint& operator+=(const FixedPoint& other)
	{
		_val = int64_t(uint64_t(_val) + uint64_t(other._val));
		return *this;
	}

	FixedPoint& operator-=(const FixedPoint& other)
	{
		_val = int64_t(uint64_t(_val) - uint64_t(other._val));
		return *this;
	}

	FixedPoint& operator*=(int32_t factor)
	{
		_val = int64_t(uint64_t(_val) * uint64_t(int64_t(factor)));
		return *this;
	}

	// Arithmetic shift right by one bit: the lowest bit is dropped.
	FixedPoint& halve()
	{
		_val >>= 1;
		return *this;
	}

	FixedPoint operator+(const FixedPoint& other) const
	{
		FixedPoint x(*this);
		x += other;
		return x;
	}
	FixedPoint operator-(const FixedPoint& other) const
	{
		FixedPoint x(*this);
		x -= other;
		return x;
	}
	FixedPoint operator*(int32_t factor) const
	{
		FixedPoint x(*this);
		x *= factor;
		return x;
	}
	FixedPoint half() const
	{
		FixedPoint x(*this);
		x.halve();
		return x;
	}

	bool operator==(const FixedPoint& other) const { return _val == other._val; }
	bool operator!=(const FixedPoint& other) const { return _val != other._val; }

private:
	int64_t _val = 0;
};

}  // namespace math
}  // namespace quarnel
