// The MIDI settings, the Autoload keys and the settings files of these tests are written to the
// per-user key store and home: every test of this program runs in a private home, removed at the
// end, so that no test finds what an earlier run left under a name it takes again (a process id
// comes back), nor a file another test program writes at the same time.
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-rizi"));

}  // namespace
