// The mouse preference is written to the per-user key store: every test of this program runs
// in a private home, removed at the end, so that no test reads or changes a real one.
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ftw.h>
#include <string>

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-knob"));

}  // namespace
