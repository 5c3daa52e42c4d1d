#pragma once

#include <cstdint>

namespace quarnel {
namespace txt {
namespace unicode {

// A code point; valid ones are 0 to 0x10FFFF.
typedef int32_t Char;

}  // namespace unicode
}  // namespace txt
}  // namespace quarnel
