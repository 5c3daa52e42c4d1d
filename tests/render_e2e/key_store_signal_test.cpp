// A signal at the moment the key store writes a key while the renderer starts: the renderer's own
// copy of the effect sets keys, then the plug-in bundle, loaded as a host loads it (its own copy
// of the file door inside), sets its own. Whichever set the signal meets, no temporary stays.
#include "RenderRun.h"
#include "support/CaseName.h"
#include "support/KeyTempWatch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace render_e2e {

namespace {

struct SignalCase {
	const char* what;
	int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
	*os << c.what;
}

class KeySetSignal : public RenderE2E, public ::testing::WithParamInterface<SignalCase> {
protected:
	// A fresh home with these folders in its Preferences; returns the Preferences.
	std::string fresh_home(const std::string& name, const std::vector<fs::path>& folders)
	{
		return test_support::KeyTempWatch::fresh_prefs(dir / name, folders);
	}
	static RunLimits in_home(const std::string& prefs)
	{
		RunLimits limits;
		limits.env = {"VORTIGAN_HOME=" + fs::path(prefs).parent_path().string()};
		return limits;
	}
};

}  // namespace

// The renderer ends by the signal at the k-th temporary of its start, for each k, and leaves none
// in any key folder, nor its output's.
TEST_P(KeySetSignal, NoKeyTemporaryStays)
{
	const int sig = GetParam().sig;
	// The key folders a start makes, from a start in an empty home: each later start finds them, so
	// every temporary it makes is seen from the first on.
	const std::string first = fresh_home("home0", {});
	Result r = run({input, p("o.wav"), "-q"}, in_home(first));
	ASSERT_EQ(r.code, 0) << r.out;
	const std::vector<fs::path> folders = test_support::KeyTempWatch::folders_under(first);
	// How many a start makes: the renderer's own copy of the effect sets keys before the bundle's.
	const std::string count_prefs = fresh_home("count", folders);
	const size_t total = test_support::KeyTempWatch::count_during(count_prefs, [&] { r = run({input, p("o.wav"), "-q"}, in_home(count_prefs)); });
	ASSERT_EQ(r.code, 0) << r.out;
	EXPECT_TRUE(test_support::KeyTempWatch::left_under(count_prefs).empty());
	ASSERT_GE(total, 2u);
	for (size_t k = 1; k <= total; ++k) {
		SCOPED_TRACE("temporary " + std::to_string(k) + " of " + std::to_string(total));
		const std::string prefs = fresh_home("home" + std::to_string(k), folders);
		test_support::KeyTempWatch watch(prefs);
		ASSERT_TRUE(watch.ok());
		// A tail keeps the render going long after the start.
		Running running = start({input, p("o" + std::to_string(k) + ".wav"), "-q", "--tail", "30"}, in_home(prefs));
		ASSERT_GT(running.pid, 0);
		const bool made = watch.wait_for(k, 30000);
		::kill(running.pid, made ? sig : SIGKILL);
		r = finish(running);
		ASSERT_TRUE(made) << r.out;
		EXPECT_EQ(r.signal, sig) << r.out;
		EXPECT_EQ(std::vector<std::string>(), test_support::KeyTempWatch::left_under(prefs));
	}
	for (const std::string& name : list_files()) EXPECT_NE(name[0], '.') << name;
}

INSTANTIATE_TEST_SUITE_P(Signals, KeySetSignal, ::testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"INT", SIGINT}),
                         [](const auto& info) { return testsupport::case_name(info.param.what); });

}  // namespace render_e2e
