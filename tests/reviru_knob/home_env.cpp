// The mouse preference is written to the per-user key store: every test of this program runs
// in a private home, removed at the end, so that no test reads or changes a real one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ftw.h>
#include <string>

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
	return ::remove(path);
}

class PrivateHome : public ::testing::Environment {
public:
	void SetUp() override
	{
		char tmpl[] = "/tmp/vortigan-knob-XXXXXX";
		const char* p = ::mkdtemp(tmpl);
		ASSERT_NE(nullptr, p);
		_path = p;
		::setenv("VORTIGAN_HOME", _path.c_str(), 1);
	}
	void TearDown() override
	{
		if (!_path.empty()) {
			::nftw(_path.c_str(), &remove_entry, 16, FTW_DEPTH | FTW_PHYS);
		}
	}

private:
	std::string _path;
};

::testing::Environment* const home_env = ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
