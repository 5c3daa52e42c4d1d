// The version of the plug-in as its About box shows it, for every place that names it.
#pragma once

#include <string>

namespace rizi {

class DspInterface;

// "1.23.456": the effect's "plugin_version" property (0.00 without an effect) and the
// revision of the build.
std::string version_text(const DspInterface* dsp_ptr);

}  // namespace rizi
