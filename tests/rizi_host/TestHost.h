// The stand-in host moved to src/platform/standin_host.
#pragma once
#include "platform/standin_host/TestHost.h"
