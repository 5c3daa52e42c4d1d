// A gtest environment that gives the whole test program a private per-user home
// ($VORTIGAN_HOME, a fresh folder under /tmp removed at the end), so no test reads or changes a
// real key store. Register it once per program:
//   ::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-knob"));
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <utility>

namespace test_support {

class PrivateHome : public ::testing::Environment {
public:
	explicit PrivateHome(std::string prefix)
	: _prefix(std::move(prefix))
	{}
	void SetUp() override
	{
		std::string tmpl = "/tmp/" + _prefix + "-XXXXXX";
		const char* p = ::mkdtemp(&tmpl[0]);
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
	static int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

	std::string _prefix;
	std::string _path;
};

}  // namespace test_support
