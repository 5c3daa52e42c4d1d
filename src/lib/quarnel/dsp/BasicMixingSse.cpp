/*
 * Emits the vector mixing kernels for the aligned memory access policy.
 */
#include "lib/quarnel/dsp/BasicMixingSse.hpp"

#include "lib/quarnel/archi/Vect128MemOpAlign.h"

namespace quarnel {
namespace dsp {

template class BasicMixingSse<archi::Vect128MemOpAlign>;

}  // namespace dsp
}  // namespace quarnel
