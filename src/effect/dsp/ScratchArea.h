// The processor's shared scratch area: sixteen arrays of 512 floats, used by
// fixed index by the band splitter, the meters, the feedback lines and the
// band modules.
#pragma once

#include "lib/basic/Array.h"

typedef basic::Array<basic::Array<float, 512l>, 16l> ScratchArea;
