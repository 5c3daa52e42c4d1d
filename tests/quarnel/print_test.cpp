/*
 * Exercises the placeholder formatter through two devices: PrintNa, which writes into a caller's
 * char buffer, and Print, which is read as a std::string. Tables of cases pair a format with a
 * callable that feeds the arguments, and check() runs each case on both devices and expects equal
 * text. A print() call sets the format, then arg() calls supply values in order, and text appears
 * once the highest-numbered placeholder has its value. The PrintNa tests at the end cover
 * truncation, reuse of one object and appending with cat().
 */
#include "lib/quarnel/txt/out/Print.h"
#include "lib/quarnel/txt/out/PrintNa.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

using quarnel::txt::out::Print;
using quarnel::txt::out::PrintInterface;
using quarnel::txt::out::PrintNa;

struct Case {
	const char* fmt;
	std::function<void(PrintInterface&)> args;
	const char* expected;  // null: nothing emitted
};

// Runs one case through both devices; both must agree.
void check(const Case& c)
{
	SCOPED_TRACE(c.fmt);
	char buf[256];
	// The marker tells "nothing emitted" from "empty text emitted": a null expectation needs it
	// intact, while an expected "" needs it overwritten. Print reads as "" in both situations, so
	// only the buffer shows the difference.
	std::strcpy(buf, "untouched");
	// The size passed excludes the terminating null, hence 255 for 256 bytes.
	PrintNa pna(buf, 255);
	pna.print(c.fmt);
	c.args(pna);
	Print ps;
	ps.print(c.fmt);
	c.args(ps);
	if (c.expected == nullptr) {
		EXPECT_STREQ("untouched", buf);
		EXPECT_EQ("", static_cast<const std::string&>(ps));
	} else {
		EXPECT_STREQ(c.expected, buf);
		EXPECT_EQ(c.expected, static_cast<const std::string&>(ps));
	}
}

// With no arg() call at all, print() alone must emit the text.
auto none = [](PrintInterface&) {};
template <typename... A>
std::function<void(PrintInterface&)> with(A... a)
{
	// The fold calls arg() once per value, left to right, so with("a", "b") makes "a" argument 1.
	// Values are captured by copy, but a char pointer is copied only as a pointer, so its text
	// must outlive the case.
	return [=](PrintInterface& p) { (p.arg(a), ...); };
}

TEST(Formatter, PlaceholdersAndPercent)
{
	const Case cases[] = {
		{"%2% and %1%", with("a", "b"), "b and a"},
		{"%1%%1%", with(7), "77"},
		{"100%%", none, "100%"},
		{"5%a", none, "5%a"},
		{"no placeholder", none, "no placeholder"},
		{"100%", none, nullptr},
		{"%1", with(1), nullptr},
		{"%1x", with(1), nullptr},
		{"%65%", with(1), nullptr},
		{"%64%", none, nullptr},  // needs 64 arguments, none given
		{"[%0%]", none, "[]"},
		{"%1% %2%", with(1), nullptr},  // held back until complete
		{"%1%", with(1, 2), "1"},  // surplus ignored
	};
	for (const Case& c : cases) {
		check(c);
	}
}

TEST(Formatter, Integers)
{
	// A number too wide for its field becomes '#' rather than losing digits: one with plain m3,
	// three with rm3. In "%1rs3m8w0%" the zero fill is grouped too, giving " 001 234" in eight
	// columns.
	const Case cases[] = {
		{"%1%", with(-42), "-42"},
		{"%1%", with(0), "0"},
		{"%1X%", with(255), "FF"},
		{"%1x%", with(255), "ff"},
		{"%1b%", with(5), "101"},
		{"%1D%", with(12), "12"},
		{"%1s3%", with(1234567), "1 234 567"},
		{"%1s3%", with(123), "123"},
		{"%1rs3m8w0%", with(1234), " 001 234"},
		{"%1m3%", with(12345), "#"},
		{"%1rm3%", with(12345), "###"},
		{"%1m0r%", with(12345), ""},
		{"%1rm6w0%", with(-42), "-00042"},
		{"%1rm6%", with(-42), "   -42"},
		{"%1cm7%", with(42), "  42   "},
		{"%1km5%", with(42), "42   "},
		{"%1m5%", with(42), "42"},
		{"%1+%", with(0), "+0"},
		{"%1-%", with(5), " 5"},
		{"%1-%", with(-5), "-5"},
		{"%1%", with(LLONG_MIN), "-9223372036854775808"},
		{"%1x%", with(-255), "-ff"},
		{"%1%", with(4294967295u), "4294967295"},
		{"%1%", with(-3000000000ll), "-3000000000"},
	};
	for (const Case& c : cases) {
		check(c);
	}
}

TEST(Formatter, Floats)
{
	// Trailing zeros go unless v is given, so 9.996 at p2 rounds to 10.00 and prints "10".
	// Rounding can also move the exponent: 0.99999999 becomes "1e0", while 0.9999999 still fits
	// six decimals.
	const Case cases[] = {
		{"%1%", with(1.5), "1.5"},
		{"%1%", with(2.0), "2"},
		{"%1%", with(-2.25), "-2.25"},
		{"%1%", with(0.0), "0"},
		{"%1v%", with(1.5), "1.500000"},
		{"%1p2%", with(9.996), "10"},
		{"%1%", with(9.9999996), "10"},
		{"%1%", with(1.5e11), "1.5e11"},
		{"%1%", with(0.00000025), "2.5e-7"},
		{"%1e%", with(0.25), "2.5e-1"},
		{"%1eD%", with(0.25), "2.5E-1"},
		{"%1E%", with(0.25), "2.5e-1"},
		{"%1e+%", with(1500.0), "+1.5e+3"},
		{"%1es3%", with(12345.0), "12.345e3"},
		{"%1t p2%", with(1.239), "1.23"},
		{"%1p2%", with(1.239), "1.24"},
		{"%1f%", with(1e12), "1000000000000"},
		{"%1%", with(1000.0), "1000"},
		{"%1%", with(100.0), "100"},
		{"%1e%", with(0.9999999), "9.999999e-1"},
		{"%1e%", with(0.99999999), "1e0"},
		{"%1%", with(0.1), "0.1"},
		{"%1p0%", with(2.5), "3"},
		{"%1rm8p2%", with(3.14159), "    3.14"},
		{"%1rm6w0%", with(-1.5), "-001.5"},
		{"%1m3%", with(12345.0), "#"},
		{"%1m4%", with(3.14159), "3.14"},
		{"%1s3%", with(1234567.5), "1 234 567.5"},
		{"%1x%", with(255.5), "ff.8"},
		{"%1%", with(1.0f), "1"},
		{"%1%", with(1.0L / 3), "0.333333"},
	};
	for (const Case& c : cases) {
		check(c);
	}
}

TEST(Formatter, Texts)
{
	// A typed pointer is needed, as a bare nullptr would make with() deduce std::nullptr_t.
	const char* nul = nullptr;
	// Cutting keeps the end for r and the middle for c: eight letters in five columns lose one on
	// the left and two on the right, giving "bcdef".
	const Case cases[] = {
		{"%1m5r%", with("abcdefgh"), "defgh"},
		{"%1m5%", with("abcdefgh"), "abcde"},
		{"%1m5c%", with("abcdefgh"), "bcdef"},
		{"%1m6k%", with("ab"), "ab    "},
		{"%1m6r%", with("ab"), "    ab"},
		{"%1m6rw.%", with("ab"), "....ab"},
		{"%1m6c%", with("ab"), "  ab  "},
		{"%1D%", with("Hi"), "HI"},
		{"%1d%", with("Hi"), "hi"},
		{"<%1%>", with(nul), "<>"},
		{"<%1%>", with(std::string("str")), "<str>"},
	};
	for (const Case& c : cases) {
		check(c);
	}
}

TEST(Formatter, OptionParameters)
{
	// These cases call arg() directly because with() passes only the value, not the four option
	// parameters. Each ! takes the next parameter, so 6 and 3 become width and precision, while $2
	// picks the second.
	const Case cases[] = {
		{"%1m!%", [](PrintInterface& p) { p.arg("abcdef", 3, 0, 0, 0); }, "abc"},
		{"%1m$2%", [](PrintInterface& p) { p.arg("abcdef", 0, 2, 0, 0); }, "ab"},
		{"%1m$!%", [](PrintInterface& p) { p.arg("abcdef", 2, 2, 0, 0); }, "ab"},
		{"%1m!m!m!m!m!%", [](PrintInterface& p) { p.arg("abcdef", 1, 1, 1, 1); }, ""},
		{"%1m$5%", [](PrintInterface& p) { p.arg("abcdef"); }, ""},
		{"%1m!%", [](PrintInterface& p) { p.arg("abcdef", -4, 0, 0, 0); }, ""},  // negative is 0
		{"%1rm!p!%", [](PrintInterface& p) { p.arg(2.5, 6, 3, 0, 0); }, "   2.5"},
		{"%1m%", with("abc"), ""},  // value missing
		{"%1m2147483648%", with("abc"), ""},  // value too large
		{"%1w%", with(1), ""},  // fill character missing
		{"a%1m%b", with("x"), "ab"},  // only the placeholder prints nothing
	};
	for (const Case& c : cases) {
		check(c);
	}
}

TEST(PrintNa, TruncatesAndReportsNeededLength)
{
	char buf[6];
	PrintNa p(buf, 5);
	p.print("%1%").arg("abcdefgh");
	EXPECT_STREQ("abcde", buf);
	EXPECT_TRUE(p.is_truncated());
	// The length is that of the full text, 8, not of the 5 characters stored.
	EXPECT_EQ(8, p.get_string_len());

	p.print("%1%").arg("ab");
	EXPECT_STREQ("ab", buf);
	EXPECT_FALSE(p.is_truncated());
	EXPECT_EQ(2, p.get_string_len());
}

TEST(PrintNa, HeldBackUntilSecondArgument)
{
	char buf[32] = "old";
	PrintNa p(buf, 31);
	// Argument 1 is unused, yet it must be passed before argument 2 can complete the text.
	p.print("x %2%").arg(1);
	EXPECT_STREQ("old", buf);
	p.arg("two");
	EXPECT_STREQ("x two", buf);
	p.arg(3);  // after emission nothing changes
	EXPECT_STREQ("x two", buf);
}

TEST(PrintNa, CatAppends)
{
	char buf[32];
	PrintNa p(buf, 31);
	p.print("a=%1%").arg(1);
	// Numbering restarts with each cat(), so %1% here is 2, not the earlier 1.
	p.cat(", b=%1%").arg(2);
	EXPECT_STREQ("a=1, b=2", buf);
	p.cat("%1");  // malformed: the whole text is dropped
	p.cat("c");
	EXPECT_STREQ("c", buf);

	Print s;
	s.print("x");
	s.cat("%1%").arg("y");
	EXPECT_EQ("xy", static_cast<const std::string&>(s));
	EXPECT_EQ(2, s.get_string_len());
	EXPECT_FALSE(s.is_truncated());
}

TEST(PrintNa, LogBufferOf1024)
{
	char buf[1024];
	PrintNa p(buf, 1023);
	const std::string longtxt(2000, 'z');
	p.print("%1%").arg(longtxt.c_str());
	// A length of 1023 puts the terminator in the buffer's last byte.
	EXPECT_EQ(1023u, std::strlen(buf));
	EXPECT_TRUE(p.is_truncated());
	p.print("decode_char(): Byte index %1% of the %2%-byte UTF-8 sequence is invalid (0x%3X%).")
		.arg(2)
		.arg(3)
		.arg(0xc3);
	EXPECT_STREQ("decode_char(): Byte index 2 of the 3-byte UTF-8 sequence is invalid (0xC3).", buf);
}

}  // namespace
