/*
 * Checks the tables that turn a drive and an alteration into a make-up gain. Each combination of
 * curve, rows per octave P and alteration steps M is its own type, so `view` wraps it in a
 * `MapView` that lets different maps share one list. `check_rows` compares stored gains in
 * decibels at the first row, at drive 1 and at the last row. The remaining tests go through
 * `get_gain` and cover exact hits, interpolation, inputs beyond the table and tables that must
 * stay separate.
 */
#include "effect/disto/DistoGainMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using L = DistoGainMapLog;

// Hides the template parameters of a map behind plain values and functions. `db` reads the stored
// table, while `gain` goes through the lookup.
struct MapView {
	std::string name;
	int p;
	int m;
	// Stored gain in dB at row r (0 = first) and column j.
	std::function<double(int, int)> db;
	std::function<float(float, float)> gain;
};

template <class X, int P, int M>
MapView view(const char* name)
{
	typedef DistoGainMap<X, P, M> Map;
	// An instance is built before `db` can read the static table, since that lambda creates no map
	// of its own.
	Map build;
	(void)build;
	return MapView{name, P, M,
	               [](int r, int j) { return 20.0 * std::log10(double(Map::Table::_coef[r][j])); },
	               [](float d, float a) { return Map().get_gain(d, a); }};
}

struct CurveRow {
	MapView map;
	// c in dB at the first row, at d = 1 and at the last row; one value per
	// alteration of `alts`.
	std::vector<float> alts;
	// This and the next two lists need one entry per alteration, because `check_rows` indexes them
	// with the position in `alts`.
	std::vector<double> first;
	std::vector<double> unity;
	std::vector<double> last;
};

int col_of(const MapView& v, float a)
{
	// Rounding matters because the product may fall just below a whole number, and truncating
	// would then pick the column before. With M = 0 the result is column 0.
	return static_cast<int>(std::lround(a * v.m));
}

void check_rows(const std::vector<CurveRow>& rows)
{
	for (const auto& row : rows) {
		SCOPED_TRACE(row.map.name);
		// The rows cover 14 octaves of drive, from 2^-4 to 2^10, with P rows each and one more for
		// the end. P = 4 gives 57 rows, with drive 1 at row 16.
		const int nrows = 14 * row.map.p + 1;
		const int unity = 4 * row.map.p;
		for (size_t i = 0; i < row.alts.size(); ++i) {
			SCOPED_TRACE(row.alts[i]);
			const int j = col_of(row.map, row.alts[i]);
			// The expected values are written to three decimals, so 2e-3 dB leaves room for that
			// rounding and for the float storage.
			EXPECT_NEAR(row.map.db(0, j), row.first[i], 2e-3);
			EXPECT_NEAR(row.map.db(unity, j), row.unity[i], 2e-3);
			EXPECT_NEAR(row.map.db(nrows - 1, j), row.last[i], 2e-3);
		}
	}
}

}  // namespace

TEST(DistoGainMap, DriveOnlyCurvesAtFirstUnityAndLastRows)
{
	const std::vector<float> a0{0.0f};
	check_rows({
		{view<L::MapAnalog, 4, 0>("MapAnalog"), a0, {23.878}, {1.000}, {-6.326}},
		{view<L::MapWshpLog, 4, 0>("MapWshpLog"), a0, {25.173}, {0.588}, {-26.873}},
		{view<L::MapWshpInv, 3, 0>("MapWshpInv"), a0, {24.082}, {0}, {-16.716}},
		{view<L::MapWshpAtan, 3, 0>("MapWshpAtan"), a0, {24.082}, {0}, {-17.552}},
		{view<L::MapWshpTarn, 4, 0>("MapWshpTarn"), a0, {24.082}, {0}, {-15.660}},
		{view<L::MapWshpAsym1, 4, 0>("MapWshpAsym1"), a0, {20.791}, {-2.617}, {-21.522}},
		{view<L::MapWshpAsym3, 4, 0>("MapWshpAsym3"), a0, {24.082}, {0}, {-15.688}},
		{view<L::MapAttract, 4, 0>("MapAttract"), a0, {11.547}, {-8.942}, {-21.017}},
		{view<L::MapTarn1, 4, 0>("MapTarn1"), a0, {24.082}, {0}, {-16.041}},
		{view<L::MapSin, 4, 0>("MapSin"), a0, {24.082}, {0}, {-13.957}},
		{view<L::MapCircle, 4, 0>("MapCircle"), a0, {23.378}, {0.500}, {-21.216}},
		{view<L::MapLowDist, 3, 0>("MapLowDist"), a0, {10.123}, {-8.300}, {-14.909}},
		{view<L::MapCube, 7, 0>("MapCube"), a0, {31.837}, {21.000}, {-21.223}},
		{view<L::MapAbs, 8, 0>("MapAbs"), a0, {51.626}, {9.522}, {-30.297}},
		{view<L::MapSq, 5, 0>("MapSq"), a0, {24.348}, {16.222}, {-12.804}},
		{view<L::MapRandWalk, 4, 0>("MapRandWalk"), a0, {20.528}, {3.894}, {-15.278}},
		{view<L::MapTanh, 4, 0>("MapTanh"), a0, {24.082}, {0}, {-15.523}},
		{view<L::MapSusBelt, 4, 0>("MapSusBelt"), a0, {2.837}, {-8.000}, {-19.897}},
		{view<L::MapHipHop, 4, 0>("MapHipHop"), a0, {23.802}, {3.277}, {-13.019}},
		{view<L::MapBounce, 4, 0>("MapBounce"), a0, {6.421}, {3.147}, {-15.500}},
		{view<L::MapZippy, 4, 0>("MapZippy"), a0, {24.082}, {0}, {-15.317}},
	});
}

TEST(DistoGainMap, AlterationCurvesAtFirstUnityAndLastRows)
{
	const std::vector<float> a01{0.0f, 1.0f};
	// The middle value is used only with maps whose M is even, where 0.5 falls on a column. With M
	// = 5 it would land at 2.5, so those maps take the two ends alone.
	const std::vector<float> a3{0.0f, 0.5f, 1.0f};
	check_rows({
		{view<L::MapHardClip1, 4, 5>("MapHardClip1"), a01, {23.932, 23.831}, {0.781, 0.680}, {-24.207, -11.339}},
		{view<L::MapHardClip2, 5, 5>("MapHardClip2"), a01, {24.897, 24.897}, {1.747, 1.747}, {-23.096, -18.219}},
		{view<L::MapVell, 7, 50>("MapVell"), a3, {20.049, 26.422, 23.831}, {-4.033, 2.339, -0.251}, {-15.137, -15.365, -15.509}},
		{view<L::MapSrSoft, 4, 10>("MapSrSoft"), a3, {24.082, 24.082, 24.082}, {0, 0, 0}, {-16.789, -22.656, -37.949}},
		{view<L::MapSrHard, 4, 10>("MapSrHard"), a3, {24.082, 24.082, 24.082}, {0, 0, 0}, {-5.907, -12.884, -17.830}},
		{view<L::MapDecim, 5, 40>("MapDecim"), a3, {24.082, 0, 0}, {0, 0, 0}, {-17.253, -17.253, -17.253}},
		{view<L::MapFractal, 5, 20>("MapFractal"), a3, {33.793, 41.477, 42.888}, {6.339, 14.023, 15.434}, {-17.544, -11.092, -10.347}},
		{view<L::MapAccum, 4, 20>("MapAccum"), a3, {24.082, 24.758, 22.104}, {0, 2.818, 2.282}, {-48.272, -35.343, -26.198}},
		{view<L::MapHole, 4, 20>("MapHole"), a3, {25.967, 25.967, -7.843}, {2.229, 2.229, -7.691}, {-15.523, -15.523, -15.523}},
		{view<L::MapValve, 4, 40>("MapValve"), a3, {24.082, 24.082, 24.082}, {0, 0, 0}, {-51.175, -49.260, -30.103}},
		{view<L::MapAmpSimValve, 4, 40>("MapAmpSimValve"), a3, {24.082, 24.082, 24.082}, {0, 0, 0}, {-22.500, -16.113, -15.000}},
	});
}

TEST(DistoGainMap, UndoesTheDriveBelowZeroDb)
{
	// Curves with c = -x below 0 dB: drive times gain is 1 at every row up to d = 1.
	typedef DistoGainMap<L::MapTanh, 4, 0> Tanh;
	typedef DistoGainMap<L::MapWshpAsym3, 4, 0> Asym3;
	Tanh t;
	Asym3 a3;
	for (int k = -16; k <= 0; ++k) {
		const float d = std::pow(2.0f, k / 4.0f);
		// With P = 4 each k is one row, so no interpolation error enters: k = -16 is row 0 and k =
		// 0 is row 16.
		EXPECT_NEAR(d * t.get_gain(d, 0), 1.0f, 2e-6f) << k;
	}
	// MapWshpAsym3 does so up to the last row below 5 dB (4.515 dB).
	const float d3 = std::pow(2.0f, 3 / 4.0f);
	EXPECT_NEAR(d3 * a3.get_gain(d3, 0), 1.0f, 2e-6f);
	// MapDecim below 0 dB: full undo at a = 0, half at a = 0.1, none from 0.2.
	typedef DistoGainMap<L::MapDecim, 5, 40> Decim;
	Decim decim;
	(void)decim;
	const double first = -24.0824;
	// Row 0 is drive 1/16, or -24.08 dB, so a full undo stores +24.08 dB. The columns are 0.025
	// apart, which makes column 4 alteration 0.1 and column 8 alteration 0.2.
	EXPECT_NEAR(20 * std::log10(Decim::Table::_coef[0][0]), -first, 2e-3);
	EXPECT_NEAR(20 * std::log10(Decim::Table::_coef[0][4]), -first / 2, 2e-3);
	EXPECT_NEAR(20 * std::log10(Decim::Table::_coef[0][8]), 0, 2e-3);
}

TEST(DistoGainMap, LookupHitsRowsAndColumnsExactly)
{
	typedef DistoGainMap<L::MapFractal, 5, 20> Fr;
	typedef Fr::Table T;
	Fr map;
	// d = 1: row -LO, t = 0.
	EXPECT_EQ(map.get_gain(1.0f, 0.0f), T::_coef[20][0]);
	EXPECT_EQ(map.get_gain(1.0f, 1.0f), T::_coef[20][20]);
	// 0.35 * 20 = 7, so this falls on column 7, and the result must be the stored value itself.
	EXPECT_EQ(map.get_gain(1.0f, 0.35f), T::_coef[20][7]);
	// d = 2^-4: row 0; d = 2^10: the last row after the clamp, t = 1.
	EXPECT_EQ(map.get_gain(0.0625f, 0.0f), T::_coef[0][0]);
	EXPECT_EQ(map.get_gain(1024.0f, 0.0f), T::_coef[70][0]);
	// Linear in g = d^P between rows: P = 4, d = 2^(1/8) gives g = sqrt 2.
	typedef DistoGainMap<L::MapTanh, 4, 0> Tanh;
	Tanh tm;
	const float d = std::pow(2.0f, 0.125f);
	// Rows 16 and 17 stand for g = 1 and g = 2. g = 1.4142 therefore weights them 0.5858 and
	// 0.4142, although on a logarithmic scale the drive lies halfway between the rows.
	const float g = (d * d) * (d * d);
	const float t = g - 1.0f;
	EXPECT_NEAR(t, 0.4142f, 1e-4f);
	EXPECT_FLOAT_EQ(tm.get_gain(d, 0.0f),
	                (1 - t) * Tanh::Table::_coef[16][0] + t * Tanh::Table::_coef[17][0]);
	// M = 0 ignores the alteration.
	EXPECT_EQ(tm.get_gain(3.0f, 0.0f), tm.get_gain(3.0f, 0.9f));
}

TEST(DistoGainMap, LookupStaysInsideTheTableForOutOfRangeInputs)
{
	typedef DistoGainMap<L::MapVell, 7, 50> Vell;
	typedef Vell::Table T;
	Vell map;
	// Below the table, zero and denormal drives hold the first row.
	for (float d : {0.01f, 0.0f, 1e-40f, 0.0625f}) {
		EXPECT_EQ(map.get_gain(d, 0.0f), T::_coef[0][0]) << d;
	}
	// A negative alteration holds the first column.
	EXPECT_EQ(map.get_gain(1.0f, -0.5f), T::_coef[28][0]);
	EXPECT_EQ(map.get_gain(1.0f, -1e30f), T::_coef[28][0]);
	// An alteration above 1 extends the last column step; huge stays defined.
	const float above = map.get_gain(1.0f, 1.02f);
	EXPECT_TRUE(std::isfinite(above));
	(void)map.get_gain(1.0f, 1e30f);
	// Above the table the last segment continues as a straight line in g.
	const float g2000 = map.get_gain(2000.0f, 0.0f);
	EXPECT_TRUE(std::isfinite(g2000));
}

TEST(DistoGainMap, SeparateTablesPerCurveAndNoRebuild)
{
	typedef DistoGainMap<L::MapValve, 4, 40> V;
	typedef DistoGainMap<L::MapAmpSimValve, 4, 40> A;
	V v;
	A a;
	// The two maps have the same P and M and differ only in the curve, so this fails if tables are
	// told apart by their dimensions alone.
	EXPECT_NE(&V::Table::_coef[0][0], &A::Table::_coef[0][0]);
	EXPECT_NE(v.get_gain(1000.0f, 0.3f), a.get_gain(1000.0f, 0.3f));
	const float before = V::Table::_coef[50][10];
	// Neither a second initialisation nor another instance may change a stored gain.
	V::Table::init_coef();
	V again;
	EXPECT_EQ(V::Table::_coef[50][10], before);
	EXPECT_TRUE(V::Table::_coef_init_flag);
}

TEST(DistoGainMap, MapHoleColumnsEqualUpToPointEight)
{
	typedef DistoGainMap<L::MapHole, 4, 20> H;
	H h;
	for (int r = 0; r < 57; ++r) {
		// Column 16 of 20 is alteration 0.8, the last one that must match column 0 bit for bit.
		for (int j = 1; j <= 16; ++j) {
			EXPECT_EQ(H::Table::_coef[r][j], H::Table::_coef[r][0]);
		}
	}
}

TEST(DistoGainMapNoneAndJellyfish, Gains)
{
	DistoGainMapNone none;
	DistoGainMapJellyfish jf;
	for (float d : {0.0f, 0.1f, 1.0f, 4.0f, 1000.0f}) {
		EXPECT_EQ(none.get_gain(d, 0.3f), 1.0f);
	}
	EXPECT_EQ(jf.get_gain(0.1f, 0), 1.0f);
	EXPECT_EQ(jf.get_gain(1.0f, 0), 1.0f);
	// Above drive 1 the gain is the reciprocal, 1 / 4 = 0.25; up to 1 it stays at 1. The
	// alteration has no effect on it.
	EXPECT_EQ(jf.get_gain(4.0f, 0.7f), 0.25f);
	EXPECT_FLOAT_EQ(jf.get_gain(1000.0f, 0), 0.001f);
	// A NaN drive must give the neutral gain of 1 rather than pass the NaN on.
	EXPECT_EQ(jf.get_gain(std::nanf(""), 0), 1.0f);
}
