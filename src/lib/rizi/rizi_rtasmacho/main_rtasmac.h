// The product's hooks into the host adapter: the creation functions of the audio object, the
// editor and the background container, and the start-up settings. The product defines them
// (Vortigan: src/effect/bundle/VortiganHooks.cpp); the bundle's factory
// (CProcessGroup::CreateProcessGroup, in main_rtasmac.cpp) hands the three creation functions to
// the process group, which calls them for the effect-type probe and for each instance start.
#pragma once

#include <string>

namespace rizi {
class BkgInterface;
class DspInterface;
class GuiInterface;
}  // namespace rizi

// A new object, or null when its construction failed (logged).
rizi::DspInterface* create_dsp();
rizi::GuiInterface* create_gui();
rizi::BkgInterface* create_bkg();
bool is_midi_enabled();
void extra_init_plugin();
// Maker name, "/", plug-in name: the plug-in's data folder under a Library folder.
const std::string rel_plugin_dir();
