// Text that reads as NaN or infinity is no value: the framework's parameters refuse it, so a
// typed value never becomes NaN and never lands on an arbitrary end of the range.
#include "lib/rizi/ParamReserved.h"
#include "lib/rizi/ParamTrimMixin.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/zomi/ZomiParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Trim : public rizi::ParamTrimMixin<100> {
public:
	void get_name(char* text, long size) const override { rizi::trim_get_unit(text, size); }
};

class TrimAsym : public rizi::ParamTrimAsymMixin<-20, 60> {
public:
	void get_name(char* text, long size) const override { rizi::trim_get_unit(text, size); }
};

const char* const non_finite_arr[] = {"nan", "-NaN", "nan(0x1)", "inf", "-inf", "+Infinity", "1e400",
                                      "-1e999", "nan dB", "inf ms"};

}  // namespace

TEST(ScanNonFinite, ParametersRefuseNanAndInfinity)
{
	rizi::ParamReserved reserved;
	Trim trim;
	TrimAsym trim_asym;
	rizi::ParamMKbdSensit sens;
	rizi::TimeUnit unit;
	rizi::ParamMKbdTime time;
	time.init(0.0, 0, unit);
	const rizi::NormalizedParamInterface* param_arr[] = {&reserved, &trim, &trim_asym, &sens, &time};
	for (const rizi::NormalizedParamInterface* p : param_arr) {
		for (const char* text : non_finite_arr) {
			bool ok = false;
			const double v = p->scan_val(text, ok);
			EXPECT_FALSE(ok) << text << " read as " << v;
		}
		// Finite numbers still read.
		bool ok = false;
		p->scan_val("0.5", ok);
		EXPECT_TRUE(ok);
	}
}

TEST(ScanNonFinite, TimeUnitRefusesNanAndInfinity)
{
	rizi::TimeUnit unit;
	for (const rizi::TimeUnit::UnitType u :
	     {rizi::TimeUnit::UnitType_BEATS, rizi::TimeUnit::UnitType_MS, rizi::TimeUnit::UnitType_S}) {
		unit.set_unit(u);
		for (const char* text : {"nan", "inf", "1e400", "nan ms", "inf s", "nan/4"}) {
			bool ok = true;
			const double t = unit.scan_time(text, ok);
			EXPECT_FALSE(ok) << text << " read as " << t << " in unit " << int(u);
		}
		bool ok = false;
		unit.scan_time("2", ok);
		EXPECT_TRUE(ok);
	}
}

TEST(ScanNonFinite, BeatFractionsRefuseNanAndInfinity)
{
	rizi::TimeUnit unit;
	unit.set_unit(rizi::TimeUnit::UnitType_BEATS);
	for (const char* text : {"1/nan", "1 1/inf", "inf/4", "1 nan/2"}) {
		bool ok = true;
		const double t = unit.scan_time_beats(text, ok);
		EXPECT_FALSE(ok) << text << " read as " << t;
	}
	bool ok = true;
	EXPECT_DOUBLE_EQ(unit.scan_time_beats("1 1/2", ok), 0.75);
	EXPECT_TRUE(ok);
}

// A class whose own scanning lets a non-finite value through still gives none.
TEST(ScanNonFinite, TheInterfaceDropsANonFiniteResult)
{
	class Loose : public rizi::ParamReserved {
	protected:
		double do_scan_val(const char* /*text*/, bool& ok) const override
		{
			ok = true;
			return std::nan("");
		}
	};
	Loose loose;
	bool ok = false;
	loose.scan_val("1", ok);
	EXPECT_FALSE(ok);
}
