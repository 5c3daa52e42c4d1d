#pragma once

#include "lib/basic/DynArray.h"
#include "lib/dsp/OscSinCosEuler.h"

#include <cmath>

namespace dsp {

// Forward FFT of N real samples (N a power of two) in N floats: out[k] is the
// real part of bin k for k = 0 … N/2, out[N/2 + k] the imaginary part of bin
// k for k = 1 … N/2 − 1, with the sign convention Σ x[n]·sin(2πkn/N). No
// scaling. Twiddles come from a cosine table up to level 12 and from one
// rotating oscillator per longer pass. One object serves one thread at a time.
template <class T>
class FFTReal {
public:
	explicit FFTReal(long length);
	virtual ~FFTReal() = default;

	FFTReal(const FFTReal&) = delete;
	FFTReal& operator=(const FFTReal&) = delete;

	// x is not modified; f receives N values.
	void do_fft(T* f, const T* x);
	void init_trigo_lut();

	long get_length() const { return length; }

	long length;
	long nbr_bits;
	basic::DynArray<long> br_lut;
	basic::DynArray<T> trigo_lut;
	basic::DynArray<T> buffer;
	basic::DynArray<OscSinCosEulerBase> trigo_osc;

private:
	enum {
		TRIGO_BD_LIMIT = 12
	};
	static long get_trigo_level_index(long level) { return (1L << (level - 1)) - 4; }
};

template <class T>
FFTReal<T>::FFTReal(long length_)
: length(length_)
, nbr_bits(0)
{
	while ((1L << nbr_bits) < length) {
		++nbr_bits;
	}
	if (length > 0) {
		buffer.resize(length);
	}

	// Bit-reversal table, built by a reversed increment.
	const long br_len = 1L << nbr_bits;
	br_lut.resize(br_len);
	br_lut[0] = 0;
	long br_index = 0;
	for (long cnt = 1; cnt < br_len; ++cnt) {
		long bit = br_len >> 1;
		while (((br_index ^= bit) & bit) == 0) {
			bit >>= 1;
		}
		br_lut[cnt] = br_index;
	}

	init_trigo_lut();

	if (nbr_bits > TRIGO_BD_LIMIT) {
		trigo_osc.resize(nbr_bits - TRIGO_BD_LIMIT);
		for (long j = 0; j < nbr_bits - TRIGO_BD_LIMIT; ++j) {
			const double angle = 3.141592653589793 / double(1L << (j + TRIGO_BD_LIMIT + 1));
			trigo_osc[j].step_cos = float(std::cos(angle));
			trigo_osc[j].step_sin = float(std::sin(angle));
		}
	}
}

template <class T>
void FFTReal<T>::init_trigo_lut()
{
	if (nbr_bits < 4) {
		return;
	}
	trigo_lut.resize((1L << (nbr_bits - 1)) - 4);
	for (long level = 3; level < nbr_bits; ++level) {
		const long level_len = 1L << (level - 1);
		T* const level_ptr = trigo_lut.data() + get_trigo_level_index(level);
		const double mul = 3.141592653589793 / double(level_len << 1);
		for (long i = 0; i < level_len; ++i) {
			level_ptr[i] = T(std::cos(double(i) * mul));
		}
	}
}

template <class T>
void FFTReal<T>::do_fft(T* f, const T* x)
{
	if (nbr_bits > 2) {
		T* sf;
		T* df;
		// The last pass must write f.
		if ((nbr_bits & 1) != 0) {
			df = buffer.data();
			sf = f;
		} else {
			df = f;
			sf = buffer.data();
		}

		// First and second passes at once: radix-4 on the bit-reversed input.
		const long* const lut = br_lut.data();
		for (long coef_index = 0; coef_index < length; coef_index += 4) {
			T* const df2 = df + coef_index;
			const long r0 = lut[coef_index];
			const long r1 = lut[coef_index + 1];
			const long r2 = lut[coef_index + 2];
			const long r3 = lut[coef_index + 3];
			df2[1] = x[r0] - x[r1];
			df2[3] = x[r2] - x[r3];
			const T sf_0 = x[r0] + x[r1];
			const T sf_2 = x[r2] + x[r3];
			df2[0] = sf_0 + sf_2;
			df2[2] = sf_0 - sf_2;
		}

		// Third pass.
		const T sqrt2_2 = T(0.70710677f);
		for (long coef_index = 0; coef_index < length; coef_index += 8) {
			T* const sf2 = sf + coef_index;
			const T* const df2 = df + coef_index;
			sf2[0] = df2[0] + df2[4];
			sf2[4] = df2[0] - df2[4];
			sf2[2] = df2[2];
			sf2[6] = df2[6];
			T v = (df2[5] - df2[7]) * sqrt2_2;
			sf2[1] = df2[1] + v;
			sf2[3] = df2[1] - v;
			v = (df2[5] + df2[7]) * sqrt2_2;
			sf2[5] = v + df2[3];
			sf2[7] = v - df2[3];
		}

		// Every later pass combines pairs of half-length transforms.
		for (long pass = 3; pass < nbr_bits; ++pass) {
			const long nbr_coef = 1L << pass;
			const long h_nbr_coef = nbr_coef >> 1;
			const long d_nbr_coef = nbr_coef << 1;
			const bool use_lut = (pass <= TRIGO_BD_LIMIT);
			const T* const cos_ptr = use_lut ? trigo_lut.data() + get_trigo_level_index(pass) : nullptr;
			OscSinCosEulerBase* const osc = use_lut ? nullptr : &trigo_osc[pass - TRIGO_BD_LIMIT - 1];
			for (long coef_index = 0; coef_index < length; coef_index += d_nbr_coef) {
				const T* const sf1r = sf + coef_index;
				const T* const sf2r = sf1r + nbr_coef;
				T* const dfr = df + coef_index;
				T* const dfi = dfr + nbr_coef;

				// The extreme coefficients are always real.
				dfr[0] = sf1r[0] + sf2r[0];
				dfi[0] = sf1r[0] - sf2r[0];
				dfr[h_nbr_coef] = sf1r[h_nbr_coef];
				dfi[h_nbr_coef] = sf2r[h_nbr_coef];

				// The others come in conjugate pairs.
				const T* const sf1i = sf1r + h_nbr_coef;
				const T* const sf2i = sf1i + nbr_coef;
				if (osc != nullptr) {
					osc->cos_v = 1.0f;
					osc->sin_v = 0.0f;
				}
				for (long i = 1; i < h_nbr_coef; ++i) {
					T c;
					T s;
					if (use_lut) {
						c = cos_ptr[i];
						s = cos_ptr[h_nbr_coef - i];
					} else {
						osc->step();
						c = osc->get_cos();
						s = osc->get_sin();
					}
					T v = sf2r[i] * c - sf2i[i] * s;
					dfr[i] = sf1r[i] + v;
					dfi[-i] = sf1r[i] - v;
					v = sf2r[i] * s + sf2i[i] * c;
					dfi[i] = v + sf1i[i];
					dfi[nbr_coef - i] = v - sf1i[i];
				}
			}
			T* const tmp = df;
			df = sf;
			sf = tmp;
		}
	} else if (nbr_bits == 2) {
		f[1] = x[0] - x[2];
		f[3] = x[1] - x[3];
		const T b_0 = x[0] + x[2];
		const T b_2 = x[1] + x[3];
		f[0] = b_0 + b_2;
		f[2] = b_0 - b_2;
	} else if (nbr_bits == 1) {
		f[0] = x[0] + x[1];
		f[1] = x[0] - x[1];
	} else if (length == 1) {
		f[0] = x[0];
	}
}

}  // namespace dsp
