/*
 * Checks that objects and tables made on first use are made once when eight threads ask together.
 * on_threads parks its threads on a shared flag, releases them and joins them before returning, so
 * what the callbacks capture stays valid. The counting functors add to process-wide atomics that
 * are not reset, so each table test relies on having a counter of its own.
 */
#include "effect/disto/DistoFactory.h"
#include "effect/disto/DistoGainMap.h"
#include "effect/disto/InterpFncFinite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

std::atomic<int> fnc_calls(0);
std::atomic<int> curve_calls(0);

struct CountingFnc {
	double operator()(double x) const
	{
		fnc_calls.fetch_add(1);
		return std::tanh(x);
	}
};

struct CountingCurve {
	static float curve(float x, float)
	{
		curve_calls.fetch_add(1);
		return -x;
	}
};

template <class F>
void on_threads(int n, F f)
{
	std::atomic<bool> go(false);
	std::vector<std::thread> threads;
	for (int i = 0; i < n; ++i) {
		threads.emplace_back([&, i] {
			while (!go.load()) {
				std::this_thread::yield();
			}
			f(i);
		});
	}
	go = true;
	for (auto& t : threads) {
		t.join();
	}
}

}  // namespace

TEST(DistoFirstUse, OneFactoryUnderConcurrentFirstCalls)
{
	std::vector<const DistoFactory*> seen(8, nullptr);
	on_threads(8, [&](int i) { seen[i] = &DistoFactory::use_instance(); });
	for (auto* p : seen) {
		EXPECT_NE(p, nullptr);
		EXPECT_EQ(p, seen[0]);
	}
}

TEST(DistoFirstUse, ShapingTableBuiltExactlyOnce)
{
	typedef dsp::InterpFncFinite<8, CountingFnc> Table;
	on_threads(8, [](int) { Table t; (void)t; });
	// Value and two slope probes at each of the 17 integer points.
	EXPECT_EQ(fnc_calls.load(), 3 * 17);
	EXPECT_TRUE(Table::_coef_init_flag);
	// Cubic midpoint between tanh(0) = 0 and tanh(1) = 0.7616 with slopes 1 and 0.42: 0.3808 +
	// 0.58 / 8 = 0.4533, where tanh(0.5) itself is 0.4621.
	EXPECT_NEAR(Table::process_sample(0.5f), 0.4533f, 1e-4f);
}

TEST(DistoFirstUse, GainMapTableBuiltExactlyOnce)
{
	typedef DistoGainMap<CountingCurve, 4, 5> Map;
	on_threads(8, [](int) { Map m; (void)m; });
	EXPECT_EQ(curve_calls.load(), 57 * 6);
	EXPECT_TRUE(Map::Table::_coef_init_flag);
	Map m;
	EXPECT_FLOAT_EQ(m.get_gain(0.5f, 0.3f), 2.0f);  // c = -x undoes the drive
}
