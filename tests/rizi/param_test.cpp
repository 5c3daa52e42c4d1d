/*
 * Checks parameter conversions, texts, names and notifications. The trim mixins are tried in a
 * symmetric form, InputTrim, and an asymmetric one, PreDisto; the tables send gains through
 * denormalize_val, normalize_val, print_val and scan_val, with a flag in each row choosing the
 * form. BandPan serves the numbered names and the state of a fresh parameter. The remaining tests
 * cover the fast logarithm and power, the notification flag and the reserved placeholder
 * parameter.
 */
#include "lib/rizi/FastMath.h"
#include "lib/rizi/NotificationFlag.h"
#include "lib/rizi/ParamNumbered.h"
#include "lib/rizi/ParamReserved.h"
#include "lib/rizi/ParamTrimMixin.h"

#include "lib/basic/fnc.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The template argument is the largest gain: 100 is +40 dB, and the lower end mirrors it at 1/100,
// or -40 dB.
class InputTrim : public rizi::ParamTrimMixin<100> {
public:
	void get_name(char* text, long size) const override { basic::strncpy_0(text, "Input trim", size); }
};

// Here the arguments are the limits in dB: -20 is a gain of 0.1 and 60 is a gain of 1000.
class PreDisto : public rizi::ParamTrimAsymMixin<-20, 60> {
public:
	void get_name(char* text, long size) const override { basic::strncpy_0(text, "Pre Disto", size); }
};

TEST(TrimMixin, ClassConstants)
{
	EXPECT_DOUBLE_EQ(rizi::ParamTrimMixin<100>::MIN_VALUE, 0.01);
	EXPECT_DOUBLE_EQ(rizi::ParamTrimMixin<100>::MAX_VALUE, 100.0);
	EXPECT_DOUBLE_EQ(rizi::ParamTrimMixin<100>::MAX_DB, 40.0);
	EXPECT_NEAR((rizi::ParamTrimAsymMixin<-20, 60>::MIN_VALUE), 0.1, 1e-15);
	EXPECT_NEAR((rizi::ParamTrimAsymMixin<-20, 60>::MAX_VALUE), 1000.0, 1e-10);
}

struct ConvCase {
	bool asym;
	float norm;
	double gain;  // expected denormalised gain
	double tol;
};

class TrimDenormalize : public ::testing::TestWithParam<ConvCase> {};

TEST_P(TrimDenormalize, Gain)
{
	const ConvCase& c = GetParam();
	InputTrim sym;
	PreDisto asym;
	const double g = c.asym ? asym.denormalize_val(c.norm) : sym.denormalize_val(c.norm);
	// A tolerance of 0 asks for an exact result. It is used where the position falls on 0 dB,
	// which must give a gain of exactly 1.
	if (c.tol == 0) {
		EXPECT_EQ(g, c.gain);
	} else {
		EXPECT_NEAR(g, c.gain, c.tol);
	}
}

// Positions are linear in dB. For the asymmetric trim, 0.25 gives -20 + 0.25 * 80 = 0 dB, a gain
// of 1. The ends come out slightly off the nominal limits, such as 100.315 instead of 100, and are
// not clamped to them.
INSTANTIATE_TEST_SUITE_P(Cases, TrimDenormalize, ::testing::Values(ConvCase{false, 0.5f, 1.0, 0}, ConvCase{false, 0.0f, 0.0099977, 1e-7}, ConvCase{false, 1.0f, 100.315, 1e-3}, ConvCase{true, 0.25f, 1.0, 0}, ConvCase{true, 0.0f, 0.10033, 1e-5}, ConvCase{true, 1.0f, 1000.84, 1e-2}), [](const ::testing::TestParamInfo<ConvCase>& i) {
	return std::string(i.param.asym ? "asym" : "sym") + "_norm_" + testsupport::case_name(i.param.norm);
});

struct NormCase {
	bool asym;
	double gain;
	float norm;
	double tol;
};

class TrimNormalize : public ::testing::TestWithParam<NormCase> {};

TEST_P(TrimNormalize, Norm)
{
	const NormCase& c = GetParam();
	InputTrim sym;
	PreDisto asym;
	const float n = c.asym ? asym.normalize_val(c.gain) : sym.normalize_val(c.gain);
	EXPECT_NEAR(n, c.norm, c.tol);
}

// Results may leave 0..1 by a little: the maximum gain of 100 gives 1.00005, so callers cannot
// rely on a strict range.
INSTANTIATE_TEST_SUITE_P(Cases, TrimNormalize, ::testing::Values(NormCase{false, 1.0, 0.5f, 3e-9}, NormCase{false, 100.0, 1.00005f, 2e-5}, NormCase{false, 0.01, -0.00067f, 2e-5},  // no clamping
                                                                 NormCase{true, 1.0, 0.25f, 1e-6}, NormCase{true, 1000.0, 1.0f, 1e-3}),
                         [](const ::testing::TestParamInfo<NormCase>& i) {
							 return std::string(i.param.asym ? "asym" : "sym") + "_gain_" + testsupport::case_name(i.param.gain);
						 });

struct PrintCase {
	bool asym;
	double gain;
	const char* text;
};

class TrimPrint : public ::testing::TestWithParam<PrintCase> {};

TEST_P(TrimPrint, Text)
{
	const PrintCase& c = GetParam();
	InputTrim sym;
	PreDisto asym;
	char text[32];
	if (c.asym) {
		asym.print_val(text, sizeof(text), c.gain);
	} else {
		sym.print_val(text, sizeof(text), c.gain);
	}
	EXPECT_STREQ(text, c.text);
}

// Texts carry one decimal: 0.05 is -26.02 dB and prints as "-26.0". For the symmetric trim, 1e-5
// (-100 dB) prints as "-oo", just like a gain of 0.
INSTANTIATE_TEST_SUITE_P(Cases, TrimPrint, ::testing::Values(PrintCase{false, 1e-5, "-oo"}, PrintCase{false, 0.0, "-oo"}, PrintCase{false, 1.0, "0.0"}, PrintCase{false, 0.05, "-26.0"}, PrintCase{false, 100.0, "40.0"}, PrintCase{false, std::pow(10.0, -12.34 / 20), "-12.3"}, PrintCase{true, 1.0, "0.0"}, PrintCase{true, 1000.0, "60.0"}, PrintCase{true, 0.1, "-20.0"}), [](const ::testing::TestParamInfo<PrintCase>& i) {
	return std::string(i.param.asym ? "asym" : "sym") + "_gain_" + testsupport::case_name(i.param.gain);
});

struct ScanCase {
	bool asym;
	const char* text;
	bool ok;
	double gain;
};

class TrimScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(TrimScan, Text)
{
	const ScanCase& c = GetParam();
	InputTrim sym;
	PreDisto asym;
	// Starts as false, so the accepted rows prove that scan_val sets it.
	bool ok = false;
	const double g = c.asym ? asym.scan_val(c.text, ok) : sym.scan_val(c.text, ok);
	EXPECT_EQ(ok, c.ok);
	// The gain is compared only for accepted text. The tolerance is relative, so an expected gain
	// of 0 has to match exactly.
	if (c.ok) {
		EXPECT_NEAR(g, c.gain, c.gain * 1e-12);
	}
}

// Numbers are read as dB and clamped before conversion: "+50" becomes 40 dB, a gain of 100. The
// symmetric trim accepts "-oo" as 0, below its normal minimum, while the asymmetric one rejects
// that text.
INSTANTIATE_TEST_SUITE_P(Cases, TrimScan, ::testing::Values(ScanCase{false, "-oo", true, 0.0}, ScanCase{false, "OO", true, 0.0}, ScanCase{false, "+50", true, 100.0}, ScanCase{false, "-60", true, 0.01}, ScanCase{false, "0", true, 1.0}, ScanCase{false, "20", true, 10.0}, ScanCase{false, "abc", false, 0}, ScanCase{true, "-30", true, 0.1}, ScanCase{true, "70", true, 1000.0}, ScanCase{true, "40", true, 100.0}, ScanCase{true, "-oo", false, 0}), [](const ::testing::TestParamInfo<ScanCase>& i) {
	return std::string(i.param.asym ? "asym" : "sym") + "_" + testsupport::case_name(i.param.text);
});

TEST(TrimMixin, Unit)
{
	InputTrim sym;
	PreDisto asym;
	char text[8];
	sym.get_unit(text, sizeof(text));
	EXPECT_STREQ(text, "dB");
	// Two bytes hold one character and the terminator, so "dB" is cut to "d".
	asym.get_unit(text, 2);
	EXPECT_STREQ(text, "d");
}

TEST(FastMath, ExactAtPowersOfTwoAndContinuousAcrossOctaves)
{
	for (int k = -20; k <= 20; ++k) {
		const float x = std::ldexp(1.0f, k);
		EXPECT_NEAR(rizi::fast_log2(x), float(k), 1e-6) << k;
		EXPECT_EQ(rizi::fast_pow2(float(k)), x) << k;
		// Just below and at an octave boundary the approximations meet.
		const float below = std::nextafter(x, 0.0f);
		// Just below a power of two the exponent is one lower and the mantissa is almost 2. The
		// approximation over the mantissa must reach 1 there, or the curve would jump at each
		// octave.
		EXPECT_NEAR(rizi::fast_log2(below), rizi::fast_log2(x), 1e-5);
	}
	// The step of 0.37 lands mostly between whole numbers, where the functions are approximate:
	// within 0.5 percent for the power and 0.01 for the logarithm.
	for (float v = -10.0f; v < 10.0f; v += 0.37f) {
		EXPECT_NEAR(rizi::fast_pow2(v), std::exp2(v), std::exp2(v) * 0.005) << v;
		EXPECT_NEAR(rizi::fast_log2(std::exp2(v)), v, 0.01) << v;
	}
}

// Supplies the two fixed parts of the name; the base class puts the number between them.
class BandPan : public rizi::ParamNumbered {
public:
	void get_unit(char* text, long size) const override { basic::strncpy_0(text, "", size); }
	double denormalize_val(float v) const override { return v; }
	float normalize_val(double v) const override { return float(v); }
protected:
	void do_get_name_prefix(char* text, long size) const override { basic::strncpy_0(text, "B", size); }
	void do_get_name(char* text, long size) const override { basic::strncpy_0(text, " Pan", size); }
	void do_print_val(char* text, long size, double) const override { basic::strncpy_0(text, "", size); }
	double do_scan_val(const char*, bool&) const override { return 0; }
};

struct NameCase {
	int nbr;
	long size;
	const char* name;
};

class NumberedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NumberedName, Text)
{
	const NameCase& c = GetParam();
	BandPan p;
	// The number is given from 0 but shown from 1, so 3 appears as "B4 Pan".
	p.init(0.5, 0, c.nbr);
	EXPECT_EQ(p.get_param_nbr(), c.nbr);
	char text[40];
	// The filler makes a write past the given size visible. The sizes in the table must stay below
	// 40 for the check at text[c.size] to remain inside the buffer.
	std::memset(text, 'X', sizeof(text));
	p.get_name(text, c.size);
	EXPECT_STREQ(text, c.name);
	EXPECT_EQ(text[c.size], 'X');  // nothing written past size bytes
}

// The size counts the terminator: 5 bytes hold "B4 P". Cutting may fall inside the number, as with
// "B1" for band 12.
INSTANTIATE_TEST_SUITE_P(Cases, NumberedName, ::testing::Values(NameCase{3, 32, "B4 Pan"}, NameCase{3, 2, "B"}, NameCase{3, 3, "B4"}, NameCase{3, 5, "B4 P"}, NameCase{11, 32, "B12 Pan"}, NameCase{11, 3, "B1"}), [](const ::testing::TestParamInfo<NameCase>& i) {
	return "n" + std::to_string(i.param.nbr) + "_size" + std::to_string(i.param.size);
});

TEST(NormalizedParam, FreshAndInit)
{
	BandPan p;
	EXPECT_EQ(p.get_notified(), nullptr);
	EXPECT_EQ(p.get_val(), 0.0);
	EXPECT_EQ(p.get_val_norm(), 0.0f);
	// The tag stays at -1 until init() assigns one.
	EXPECT_EQ(p.get_tag(), -1);
	EXPECT_EQ(p.get_mod(0), 0.0f);
	EXPECT_EQ(p.get_range_type(), 0);
	EXPECT_TRUE(p.is_morphable());

	InputTrim t;
	// init() takes the natural value, here a gain of 1.0, and derives the normalised 0.5 from it.
	t.init(1.0, 0);
	EXPECT_EQ(t.get_tag(), 0);
	EXPECT_EQ(t.get_val(), 1.0);
	EXPECT_EQ(t.get_val_norm(), 0.5f);
	EXPECT_EQ(t.get_val_norm_init(), 0.5f);
	// Without modulation, the modulated value equals the plain one.
	EXPECT_EQ(t.get_mod_val(0), 1.0);
}

TEST(NormalizedParam, WriteStoresConvertsAndNotifies)
{
	rizi::NotificationFlag flag;
	InputTrim t;
	// The listener is attached before init() so that the test can show init() staying silent.
	t.set_notified(&flag);
	t.init(1.0, 0);
	EXPECT_FALSE(flag());  // init does not notify
	t.write_val_norm(0.25f);
	EXPECT_TRUE(flag());
	EXPECT_EQ(t.get_val_norm(), 0.25f);
	// Both sides use the same conversion, so the comparison can be exact although the conversion
	// is approximate.
	EXPECT_EQ(t.get_val(), t.denormalize_val(0.25f));
	EXPECT_EQ(t.get_val_norm_init(), 0.5f);
}

TEST(NotificationFlag, States)
{
	rizi::NotificationFlag on(true);
	EXPECT_TRUE(on());
	EXPECT_TRUE(on.get_state());
	on.reset();
	EXPECT_FALSE(on());

	rizi::NotificationFlag f;
	EXPECT_FALSE(f());
	InputTrim t;
	f.notify(t);
	EXPECT_TRUE(f());
	f.notify(t);  // raising a raised flag keeps it raised
	EXPECT_TRUE(f());
	f.reset();
	f.set();
	EXPECT_TRUE(f());
}

TEST(ParamReserved, Behaviour)
{
	rizi::ParamReserved r;
	char text[16];
	r.get_name(text, sizeof(text));
	EXPECT_STREQ(text, "Reserved");
	r.get_unit(text, sizeof(text));
	EXPECT_STREQ(text, "");
	EXPECT_EQ(r.denormalize_val(0.3f), double(0.3f));
	EXPECT_EQ(r.normalize_val(0.7), 0.7f);
	r.print_val(text, sizeof(text), 0.5);
	EXPECT_STREQ(text, "0.5000");
	// Four bytes leave room for three characters, so "0.5000" is cut to "0.5".
	r.print_val(text, 4, 0.5);
	EXPECT_STREQ(text, "0.5");

	// Numbers are clamped to 0..1, so "7" gives 1 and "-3" gives 0; text that is not a number is
	// reported through ok, and its value is not checked.
	const struct {
		const char* text;
		bool ok;
		double val;
	} scans[] = {
		{"0.25", true, 0.25}, {"7", true, 1.0}, {"-3", true, 0.0}, {"x", false, 0.0}};
	for (const auto& s : scans) {
		bool ok = false;
		const double v = r.scan_val(s.text, ok);
		EXPECT_EQ(ok, s.ok) << s.text;
		if (s.ok) {
			EXPECT_EQ(v, s.val) << s.text;
		}
	}
}

}  // namespace
