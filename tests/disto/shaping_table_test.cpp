/*
 * Checks InterpFncFinite, which replaces a curve by a static table of cubics, one per unit
 * interval between -N and N. Constructing an object builds the table and the static process_sample
 * then reads it, so each test constructs the type before its first lookup. Inputs beyond the range
 * give fixed end values, integer points must match the curve, and between them the expected
 * numbers are those of the cubic, which can differ from the curve itself.
 */
#include "effect/disto/DistType.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/WsInterFtor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

typedef dsp::WsInterFtorTanh TanhFnc;

// Hides the template arguments behind std::function, so that one loop can run over tables of
// different sizes and curves.
struct TableCase {
	std::string name;
	int n;
	std::function<float(float)> lookup;
	std::function<double(double)> fnc;
	float lo_end;
	float hi_end;
	float point_tol;  // at the integer points
};

template <int N, class F>
TableCase make_case(const char* name, float lo_end, float hi_end, float tol = 1.5e-6f)
{
	// The object is dropped at once, but the table it built is static and stays for the lookup
	// below.
	dsp::InterpFncFinite<N, F> build;  // constructs -> builds
	(void)build;
	return TableCase{name, N, [](float x) { return dsp::InterpFncFinite<N, F>::process_sample(x); },
	                 [](double x) { return F()(x); }, lo_end, hi_end, tol};
}

// The two numbers are the results expected below and above the range. They need not rise from left
// to right: FuncAbs has 32 at both ends and FncPunch goes from positive to negative.
std::vector<TableCase> all_cases()
{
	return {
		make_case<128, DistType::FncTubeInv>("FncTubeInv", -0.99224806f, 0.99224806f),
		make_case<64, DistType::FncTubeAtan>("FncTubeAtan", -0.99366766f, 0.99366766f),
		make_case<32, DistType::FncTubeLog>("FncTubeLog", -3.4965076f, 3.4965076f, 4e-6f),
		make_case<32, DistType::FuncAbs>("FuncAbs", 32.0f, 32.0f, 4e-6f),
		make_case<32, DistType::FuncLowDist>("FuncLowDist", -0.96232706f, 0.96232706f),
		make_case<32, DistType::FncTarn1>("FncTarn1", -1.0f, 1.0f, 2e-5f),
		make_case<15, DistType::FncTubeAsym2>("FncTubeAsym2", -0.99999994f, 1.0000086f),
		make_case<12, DistType::FncTubeAsym1>("FncTubeAsym1", -2.4424441f, 1.0f, 3e-6f),
		make_case<12, DistType::FncTubeAsym3>("FncTubeAsym3", -0.99999613f, 1.0000106f),
		make_case<12, DistType::FncTubeTarn>("FncTubeTarn", -0.99999481f, 0.99999481f),
		make_case<4, DistType::FncPunch>("FncPunch", 0.7568025f, -0.7568025f),
		make_case<8, TanhFnc>("tanh", -0.99999976f, 0.99999976f),
		make_case<4, dsp::WsInterFtorAsym1>("asym1", -0.80193222f, 1.3013225f),
	};
}

}  // namespace

TEST(InterpFncFinite, EndValuesAndOutOfRangeInputs)
{
	const float inf = std::numeric_limits<float>::infinity();
	for (const auto& c : all_cases()) {
		SCOPED_TRACE(c.name);
		const float n = static_cast<float>(c.n);
		EXPECT_FLOAT_EQ(c.lookup(n), c.hi_end);
		EXPECT_FLOAT_EQ(c.lookup(1e30f), c.hi_end);
		EXPECT_FLOAT_EQ(c.lookup(inf), c.hi_end);
		// NaN must end in a defined value and not in a table index; it takes the upper end.
		EXPECT_FLOAT_EQ(c.lookup(std::nanf("")), c.hi_end);
		// Half a step below the range, since -n itself still belongs to the first cubic.
		EXPECT_FLOAT_EQ(c.lookup(-n - 0.5f), c.lo_end);
		EXPECT_FLOAT_EQ(c.lookup(-1e30f), c.lo_end);
		EXPECT_FLOAT_EQ(c.lookup(-inf), c.lo_end);
		// x = LO takes the first segment's cubic, equal to F(LO) within rounding.
		EXPECT_NEAR(c.lookup(-n), c.lo_end, 4e-6f);
	}
}

TEST(InterpFncFinite, MatchesTheCurveAtIntegerPoints)
{
	for (const auto& c : all_cases()) {
		SCOPED_TRACE(c.name);
		// The upper end is left out because there the lookup returns the stored end value, which
		// has its own test.
		for (int k = -c.n; k < c.n; ++k) {
			const double f = c.fnc(k);
			// Absolute tolerance up to a curve value of 1 and relative above it: FuncAbs at -32 is
			// allowed 32 * 4e-6 = 1.28e-4.
			EXPECT_NEAR(c.lookup(static_cast<float>(k)), f, c.point_tol * std::max(1.0, std::fabs(f)))
				<< "k=" << k;
		}
	}
}

TEST(InterpFncFinite, CubicBetweenPoints)
{
	using Tanh = dsp::InterpFncFinite<8, TanhFnc>;
	using Inv = dsp::InterpFncFinite<128, DistType::FncTubeInv>;
	using Abs = dsp::InterpFncFinite<32, DistType::FuncAbs>;
	using Low = dsp::InterpFncFinite<32, DistType::FuncLowDist>;
	using Tarn1 = dsp::InterpFncFinite<32, DistType::FncTarn1>;
	// These five objects exist just to have their tables built before the static lookups.
	Tanh t;
	Inv i;
	Abs a;
	Low l;
	Tarn1 tr;
	(void)t;
	(void)i;
	(void)a;
	(void)l;
	(void)tr;
	// tanh(0.5) itself is 0.4621. The cubic from 0 to 0.7616 with end slopes 1 and 0.42 gives
	// 0.3808 + 0.58 / 8 = 0.4533.
	EXPECT_NEAR(Tanh::process_sample(0.5f), 0.4533f, 1e-4f);
	EXPECT_NEAR(Inv::process_sample(0.5f), 0.3437f, 1e-4f);
	// abs gets slope 0 at 0: 2x^2 - |x|^3 on [-1, 1].
	EXPECT_NEAR(Abs::process_sample(0.5f), 0.375f, 1e-6f);
	// 2 * 0.25 - 0.125 = 0.375, the same on both sides of 0.
	EXPECT_NEAR(Abs::process_sample(-0.5f), 0.375f, 1e-6f);
	EXPECT_NEAR(Abs::process_sample(0.25f), 0.109375f, 1e-6f);
	// Away from the kink at 0 the curve is straight, so the cubic follows it between points too.
	EXPECT_NEAR(Abs::process_sample(17.25f), 17.25f, 1e-4f);
	// The low-distortion curve dips to about -0.628 between 0 and 1 and
	// crosses zero near 0.958.
	float lo = 0;
	// A step of 1/1024 is exact in float, so the loop hits 1 without drift and probes 1025 points.
	for (float x = 0; x <= 1.0f; x += 1.0f / 1024) {
		lo = std::min(lo, Low::process_sample(x));
	}
	EXPECT_NEAR(lo, -0.628f, 2e-3f);
	EXPECT_LT(Low::process_sample(0.95f), 0.0f);
	EXPECT_GT(Low::process_sample(0.97f), 0.0f);
	EXPECT_NEAR(Tarn1::process_sample(3.0f), 1.9502f, 1e-4f);
	EXPECT_NEAR(Tarn1::process_sample(-3.0f), -1.9502f, 1e-4f);
}

TEST(InterpFncFinite, FloatRoundingNearTheTopGivesTheEndValue)
{
	using Tanh = dsp::InterpFncFinite<8, TanhFnc>;
	Tanh t;
	(void)t;
	// 7.9999995 + 9 rounds to 17 in float.
	EXPECT_EQ(Tanh::process_sample(std::nextafter(8.0f, 0.0f)), Tanh::_val_plus_inf);
}

TEST(InterpFncFinite, SecondInitChangesNothing)
{
	using Inv = dsp::InterpFncFinite<128, DistType::FncTubeInv>;
	Inv first;
	(void)first;
	// 256 unit intervals from -128 to 128 with four coefficients each.
	std::vector<float> before(Inv::_coef, Inv::_coef + 4 * 256);
	// Called directly as well as through a second constructor, since both ways must leave a
	// finished table alone.
	Inv::init_coef();
	Inv second;
	(void)second;
	EXPECT_TRUE(Inv::_coef_init_flag);
	EXPECT_EQ(0, std::memcmp(before.data(), Inv::_coef, before.size() * sizeof(float)));
}

TEST(InterpFncFinite, SymmetricFormSharesTheAsymmetricTable)
{
	using Sym = dsp::InterpFncFinite<12, DistType::FncTubeTarn>;
	using Asym = dsp::InterpFncFiniteAsym<-12, 12, DistType::FncTubeTarn>;
	Sym s;
	(void)s;
	EXPECT_TRUE(Asym::_coef_init_flag);
	// Compares addresses, not contents: both forms must use one table in memory, so building
	// either serves both.
	EXPECT_EQ(&Sym::_coef[0], &Asym::_coef[0]);
}
