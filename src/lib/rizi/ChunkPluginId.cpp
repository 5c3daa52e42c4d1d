/*
 * Defines the four-character chunk tag; the fifth byte holds the terminator.
 */
#include "lib/rizi/ChunkPluginId.h"

namespace rizi {

const char ChunkPluginId::_id_plugin_id[5] = "PIID";

}  // namespace rizi
