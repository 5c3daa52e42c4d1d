#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Output-level compensation ("make-up gain") maps. The wrapper multiplies a
// distortion type's output by get_gain(pre_gain, alteration) so that the
// level stays roughly constant while the drive is turned.
//
// Tabulated maps store 10^(c/20) for the curve c(x, a) in dB on a grid of
// rows g = 2^k (g = drive^P, k = -4P .. 10P, drive 2^-4 .. 2^10) and
// columns a = j/M. Lookup interpolates linearly in g and in a; no
// transcendental function runs per sample.

// Curve tags, one per compensation curve. curve(x, a) is c in dB at the
// drive x (dB) and alteration a.
struct DistoGainMapLog {
#define DISTO_GAIN_MAP_TAG(name) \
	struct name { \
		static float curve(float x, float a); \
	}
	DISTO_GAIN_MAP_TAG(MapAnalog);
	DISTO_GAIN_MAP_TAG(MapWshpLog);
	DISTO_GAIN_MAP_TAG(MapWshpAtan);
	DISTO_GAIN_MAP_TAG(MapWshpInv);
	DISTO_GAIN_MAP_TAG(MapWshpTarn);
	DISTO_GAIN_MAP_TAG(MapWshpAsym1);
	DISTO_GAIN_MAP_TAG(MapWshpAsym3);
	DISTO_GAIN_MAP_TAG(MapHardClip1);
	DISTO_GAIN_MAP_TAG(MapHardClip2);
	DISTO_GAIN_MAP_TAG(MapVell);
	DISTO_GAIN_MAP_TAG(MapSin);
	DISTO_GAIN_MAP_TAG(MapTarn1);
	DISTO_GAIN_MAP_TAG(MapSrSoft);
	DISTO_GAIN_MAP_TAG(MapSrHard);
	DISTO_GAIN_MAP_TAG(MapLowDist);
	DISTO_GAIN_MAP_TAG(MapAbs);
	DISTO_GAIN_MAP_TAG(MapSq);
	DISTO_GAIN_MAP_TAG(MapCube);
	DISTO_GAIN_MAP_TAG(MapCircle);
	DISTO_GAIN_MAP_TAG(MapDecim);
	DISTO_GAIN_MAP_TAG(MapAccum);
	DISTO_GAIN_MAP_TAG(MapFractal);
	DISTO_GAIN_MAP_TAG(MapAttract);
	DISTO_GAIN_MAP_TAG(MapRandWalk);
	DISTO_GAIN_MAP_TAG(MapTanh);
	DISTO_GAIN_MAP_TAG(MapSusBelt);
	DISTO_GAIN_MAP_TAG(MapHole);
	DISTO_GAIN_MAP_TAG(MapHipHop);
	DISTO_GAIN_MAP_TAG(MapBounce);
	DISTO_GAIN_MAP_TAG(MapZippy);
	DISTO_GAIN_MAP_TAG(MapValve);
	DISTO_GAIN_MAP_TAG(MapAmpSimValve);
#undef DISTO_GAIN_MAP_TAG
};

// Gain table over rows k = LO..HI (g = 2^k) and columns j = 0..M (a = j/M).
// F::eval(g, a) gives the linear gain at a grid point.
template <int LO, int HI, int Z, int M, class F>
class InterpFnc2d {
	static_assert(LO < HI, "empty table");
	static_assert(M >= 0, "negative column count");

public:
	static constexpr int NBR_ROWS = HI - LO + 1;
	static constexpr int NBR_COLS = M + 1;

	InterpFnc2d() { init_coef(); }
	virtual ~InterpFnc2d() = default;

	// Builds the table once, also when first objects are built on several
	// threads at once.
	static void init_coef()
	{
		static const bool built = build();
		(void)built;
	}

	static inline float interpolate(float g, float a)
	{
		uint32_t bits;
		std::memcpy(&bits, &g, sizeof(bits));
		const int32_t e = static_cast<int32_t>((bits >> 23) & 0xFF);
		int32_t i = e - (127 + LO);
		if (i > HI - LO - 1) {
			i = HI - LO - 1;
		}
		float t;
		if (i < 0) {
			// Below the table (tiny, zero or denormal drive): hold the first row.
			i = 0;
			t = 0.0f;
		} else {
			t = (g - _2_pow[i]) * _2_pow_inv[i];
		}
		if (M == 0) {
			return (1.0f - t) * _coef[i][0] + t * _coef[i + 1][0];
		}
		const float u = static_cast<float>(M) * a;
		int32_t j = 0;
		float s = u;
		if (u >= 1.0f) {
			// Clamp before the conversion so that a huge alteration stays defined.
			const float fu = std::floor(u);
			j = (fu < static_cast<float>(M - 1)) ? static_cast<int32_t>(fu) : M - 1;
			s = u - static_cast<float>(j);
		} else if (!(u >= 0.0f)) {
			// Negative alteration: hold the first column (a NaN stays NaN).
			s = (u == u) ? 0.0f : u;
		}
		const int jc = (M == 0) ? 0 : j;
		const int jn = (M == 0) ? 0 : j + 1;
		const float va = (1.0f - t) * _coef[i][jc] + t * _coef[i + 1][jc];
		const float vb = (1.0f - t) * _coef[i][jn] + t * _coef[i + 1][jn];
		return (1.0f - s) * va + s * vb;
	}

	static float _coef[NBR_ROWS][NBR_COLS];
	static float _2_pow[NBR_ROWS];
	static float _2_pow_inv[NBR_ROWS];
	static bool _coef_init_flag;

private:
	static bool build()
	{
		if (_coef_init_flag) {
			return true;
		}
		for (int r = 0; r < NBR_ROWS; ++r) {
			const int k = LO + r;
			const double g = std::ldexp(1.0, k);
			for (int j = 0; j <= M; ++j) {
				const float a = (M == 0) ? 0.0f : static_cast<float>(j) / static_cast<float>(M);
				_coef[r][j] = F::eval(g, a);
			}
			_2_pow[r] = static_cast<float>(std::ldexp(1.0, k));
			_2_pow_inv[r] = static_cast<float>(std::ldexp(1.0, -k));
		}
		_coef_init_flag = true;
		return true;
	}
};

template <int LO, int HI, int Z, int M, class F>
float InterpFnc2d<LO, HI, Z, M, F>::_coef[NBR_ROWS][NBR_COLS] = {};
template <int LO, int HI, int Z, int M, class F>
float InterpFnc2d<LO, HI, Z, M, F>::_2_pow[NBR_ROWS] = {};
template <int LO, int HI, int Z, int M, class F>
float InterpFnc2d<LO, HI, Z, M, F>::_2_pow_inv[NBR_ROWS] = {};
template <int LO, int HI, int Z, int M, class F>
bool InterpFnc2d<LO, HI, Z, M, F>::_coef_init_flag = false;

// Tabulated map of curve MapX, drive raised to the power P, M alteration steps
// (M = 0: the gain depends on the drive only).
template <class MapX, int P, int M>
class DistoGainMap {
public:
	static constexpr int POWER = P;
	static constexpr int NBR_STEPS = M;

	struct PrecisionMap {
		// Linear gain at g = drive^P and alteration a.
		static float eval(double g, float a)
		{
			const float x = static_cast<float>((20.0 / P) * std::log10(g));
			const float c = MapX::curve(x, a);
			return static_cast<float>(std::pow(10.0, static_cast<double>(c) * 0.05));
		}
	};

	typedef InterpFnc2d<-4 * P, 10 * P, 0, M, PrecisionMap> Table;

	DistoGainMap() = default;
	virtual ~DistoGainMap() = default;

	static inline float drive_pow(float d)
	{
		if (P == 3) {
			return d * d * d;
		}
		if (P == 4) {
			const float d2 = d * d;
			return d2 * d2;
		}
		if (P == 5) {
			const float d2 = d * d;
			return (d2 * d2) * d;
		}
		if (P == 7) {
			const float d2 = d * d;
			return (d2 * d2) * (d * d * d);
		}
		if (P == 8) {
			const float d2 = d * d;
			const float d4 = d2 * d2;
			return d4 * d4;
		}
		float g = 1.0f;
		for (int p = 0; p < P; ++p) {
			g *= d;
		}
		return g;
	}

	inline float get_gain(float pre_gain, float additional) const
	{
		return Table::interpolate(drive_pow(pre_gain), additional);
	}

private:
	Table _table;
};

// Unity gain: the pass-through.
class DistoGainMapNone {
public:
	virtual ~DistoGainMapNone() = default;
	inline float get_gain(float, float) const { return 1.0f; }
};

// Undoes the drive above 0 dB and leaves it alone below.
class DistoGainMapJellyfish {
public:
	virtual ~DistoGainMapJellyfish() = default;
	inline float get_gain(float pre_gain, float) const
	{
		return (pre_gain > 1.0f) ? 1.0f / pre_gain : 1.0f;
	}
};
