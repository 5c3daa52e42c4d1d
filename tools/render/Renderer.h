// The stand-in host's main job: runs an audio file through one Vortigan instance.
#pragma once

#include "tools/render/RenderOptions.h"

#include <string>

namespace render {

// Runs what the options ask for. Returns the process exit code: 0 on success, 1 on a
// failure (its message already printed to standard error).
int run_render(const RenderOptions& opt);

// The bundle folder the build laid out, used when no --bundle is given.
std::string get_default_bundle_dir();

// Finds the bundle the options name (or the built one) and makes its resources and the mixing
// routines ready, as the host's start-up does. Returns its folder; throws RenderError when it is
// not there.
std::string start_bundle(const RenderOptions& opt);

}  // namespace render
