/*
 * Checks how TimeUnit prints, reads and converts times held in seconds and shown as seconds,
 * milliseconds or beats. Tables of cases drive the parameterised tests, and each case builds a
 * fresh TimeUnit, where one is needed, and sets its unit before printing or scanning. Only the
 * conversion test changes the tempo; elsewhere the default of 120 bpm holds, so one beat lasts 0.5
 * s. The last test sweeps extreme values over small sizes to check the limit on written text.
 */
#include "lib/rizi/TimeUnit.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using rizi::TimeUnit;

struct FracCase {
	double beats;
	int size;
	const char* text;
};

class BeatFraction : public ::testing::TestWithParam<FracCase> {};

TEST_P(BeatFraction, Prints)
{
	const FracCase& c = GetParam();
	char text[64];
	// The filler makes a missing or misplaced terminator show up as stray X characters in the
	// comparison.
	std::memset(text, 'X', sizeof(text));
	TimeUnit::print_beat_fraction(text, c.beats, c.size);
	EXPECT_STREQ(text, c.text) << "beats " << c.beats << " size " << c.size;
	EXPECT_LE(int(std::strlen(text)), c.size);
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatFraction, ::testing::Values(FracCase{1.5, 8, "1 1/2"}, FracCase{0.25, 8, "1/4"}, FracCase{1.0 / 3, 8, "1/3"}, FracCase{2.0, 8, "2"}, FracCase{0.999, 8, "1"}, FracCase{0.0, 8, "0"}, FracCase{0.62, 8, "5/8"}, FracCase{0.01, 8, "1/96"}, FracCase{12.5, 3, "12"}, FracCase{12.5, 2, ""},  // the integer does not fit either
                                                                FracCase{3.75, 6, "3 3/4"}, FracCase{0.5, 2, ""}  // no room for a fraction and no integer part
                                                                ),
                         [](const ::testing::TestParamInfo<FracCase>& i) {
							 // gtest needs a unique name for each case; the size is part of it
							 // because 12.5 occurs with two sizes.
							 return "beats_" + testsupport::case_name(i.param.beats) + "_size" + std::to_string(i.param.size);
						 });

const char* unit_name(TimeUnit::UnitType u)
{
	return (u == TimeUnit::UnitType_S) ? "s" : (u == TimeUnit::UnitType_MS) ? "ms"
	                                                                        : "beats";
}

struct PrintCase {
	TimeUnit::UnitType unit;
	// Always in seconds, whatever unit the text is printed in.
	double seconds;
	int size;
	const char* text;
};

class PrintTime : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintTime, Prints)
{
	const PrintCase& c = GetParam();
	TimeUnit tu;
	tu.set_unit(c.unit);
	char text[64];
	tu.print_time(text, c.seconds, c.size);
	EXPECT_STREQ(text, c.text);
}

// The size sets how many decimals appear: 0.25 s is 250 ms, printed as "250.00" in six characters
// and "250" in three.
INSTANTIATE_TEST_SUITE_P(Cases, PrintTime, ::testing::Values(PrintCase{TimeUnit::UnitType_S, 1.0, 6, "1.0000"}, PrintCase{TimeUnit::UnitType_S, 0.25, 6, "0.2500"}, PrintCase{TimeUnit::UnitType_MS, 0.25, 6, "250.00"}, PrintCase{TimeUnit::UnitType_MS, 0.25, 3, "250"}, PrintCase{TimeUnit::UnitType_BEATS, 0.75, 8, "1 1/2"},  // 120 bpm: 0.75 s = 1.5 beats
                                                             PrintCase{TimeUnit::UnitType_BEATS, 0.125, 8, "1/4"}),
                         [](const ::testing::TestParamInfo<PrintCase>& i) {
							 return std::string(unit_name(i.param.unit)) + "_" + testsupport::case_name(i.param.seconds) + "_size"
	                                + std::to_string(i.param.size);
						 });

TEST(TimeUnit, NewUnitIsMillisecondsAt120)
{
	TimeUnit tu;
	EXPECT_EQ(tu.get_unit(), TimeUnit::UnitType_MS);
	EXPECT_DOUBLE_EQ(tu.get_tempo(), 120.0);
	EXPECT_STREQ(tu.get_unit_txt_0(), "ms");
	char text[16];
	tu.print_time(text, 0.25, 6);
	EXPECT_STREQ(text, "250.00");

	tu.set_unit(TimeUnit::UnitType_BEATS);
	EXPECT_STREQ(tu.get_unit_txt_0(), "beat");
	tu.set_unit(TimeUnit::UnitType_S);
	EXPECT_STREQ(tu.get_unit_txt_0(), "s");
}

TEST(TimeUnit, Conversions)
{
	TimeUnit tu;
	// At 90 bpm, 2 s is 2 * 90 / 60 = 3 beats. convert_time() follows the current unit, so the
	// same 2 s gives 2000, 3 or 2 below.
	tu.set_tempo(90);
	EXPECT_DOUBLE_EQ(tu.convert_time_to_beats(2.0), 3.0);
	EXPECT_DOUBLE_EQ(tu.convert_beats_to_time(3.0), 2.0);
	EXPECT_DOUBLE_EQ(tu.convert_time(2.0), 2000.0);
	tu.set_unit(TimeUnit::UnitType_BEATS);
	EXPECT_DOUBLE_EQ(tu.convert_time(2.0), 3.0);
	tu.set_unit(TimeUnit::UnitType_S);
	EXPECT_DOUBLE_EQ(tu.convert_time(2.0), 2.0);
}

struct ScanCase {
	TimeUnit::UnitType unit;
	const char* text;
	bool ok;
	double seconds;  // checked only when ok
};

class ScanTime : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTime, Reads)
{
	const ScanCase& c = GetParam();
	TimeUnit tu;
	tu.set_unit(c.unit);
	// Starts false, so the good cases show that scan_time() sets the flag itself, unlike the
	// helpers tested further down.
	bool ok = false;
	const double t = tu.scan_time(c.text, ok);
	EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
	if (c.ok) {
		EXPECT_NEAR(t, c.seconds, 1e-12) << '"' << c.text << '"';
	}
}

constexpr auto S = TimeUnit::UnitType_S;
constexpr auto B = TimeUnit::UnitType_BEATS;
constexpr auto M = TimeUnit::UnitType_MS;

// A bare number takes the current unit, while a suffix overrides it: "500 ms" is 0.5 s even in
// beats. That text also contains an "s", so "ms" has to win over "s". In beats, a space can stand
// for the slash: "3 4" is 3/4 beat, or 0.375 s. Negative values, zero denominators and text
// without a number are refused.
INSTANTIATE_TEST_SUITE_P(Cases, ScanTime, ::testing::Values(ScanCase{B, "1 1/2", true, 0.75}, ScanCase{B, "3/4", true, 0.375}, ScanCase{B, "3 4", true, 0.375}, ScanCase{B, "3 / 4", true, 0.375}, ScanCase{B, "2", true, 1.0}, ScanCase{S, "500 ms", true, 0.5}, ScanCase{B, "500 ms", true, 0.5}, ScanCase{M, "500 MS", true, 0.5}, ScanCase{S, "2 s", true, 2.0}, ScanCase{B, "2 s", true, 2.0}, ScanCase{M, "2 s", true, 2.0}, ScanCase{B, "2 beats", true, 2.0},  // holds an "s": read as seconds
                                                            ScanCase{M, "250", true, 0.25}, ScanCase{S, "1.5", true, 1.5}, ScanCase{S, "-1", false, 0}, ScanCase{M, "-1", false, 0}, ScanCase{B, "-1", false, 0}, ScanCase{B, "1/0", false, 0}, ScanCase{B, "1 1/0", false, 0}, ScanCase{B, "1 -1/2", false, 0}, ScanCase{B, "", false, 0}, ScanCase{B, "abc", false, 0}, ScanCase{M, "", false, 0}, ScanCase{S, "x s", false, 0}),
                         [](const ::testing::TestParamInfo<ScanCase>& i) {
							 // Only unit and text make the name, so case_name() must keep "3/4",
							 // "3 4" and "3 / 4" apart.
							 return std::string(unit_name(i.param.unit)) + "_" + testsupport::case_name(i.param.text);
						 });

TEST(TimeUnit, ScanHelpersLeaveOkOnSuccess)
{
	TimeUnit tu;
	// The helpers only ever clear the flag, so the caller must set it to true first; it then stays
	// true across several successful calls.
	bool ok = true;
	EXPECT_DOUBLE_EQ(tu.scan_time_ms("40", ok), 0.04);
	EXPECT_TRUE(ok);
	EXPECT_DOUBLE_EQ(tu.scan_time_s("3", ok), 3.0);
	EXPECT_TRUE(ok);
	ok = false;
	tu.scan_time_s("3", ok);
	EXPECT_FALSE(ok);  // not set to true by the helper
	ok = true;
	tu.scan_time_beats("x", ok);
	EXPECT_FALSE(ok);
}

TEST(TimeUnit, PrintNeverOverrunsAnyValue)
{
	TimeUnit tu;
	tu.set_unit(TimeUnit::UnitType_BEATS);
	const double vals[] = {1e300, -1e300, 1e10, -3.3, 0.999999, 123456.789};
	for (double v : vals) {
		// Size 0 leaves room for the terminator alone.
		for (int size = 0; size < 12; ++size) {
			char text[32];
			std::memset(text, 'X', sizeof(text));
			tu.print_time(text, v, size);
			EXPECT_LE(int(std::strlen(text)), size);
			// The terminator may sit as far along as text[size], so the byte after it is the first
			// that must stay untouched. With sizes up to 11 that index is at most 12, well inside
			// the buffer.
			EXPECT_EQ(text[size + 1 < 32 ? size + 1 : 31], 'X');
		}
	}
}

}  // namespace
