// Fixed-width scalar names of the base library.
#pragma once

#include <cstdint>

namespace quarnel {
namespace archi {

typedef int8_t Byte;
typedef uint8_t UByte;
typedef int16_t Int16;
typedef uint16_t UInt16;
typedef int32_t Int32;
typedef uint32_t UInt32;
typedef int64_t Int64;
typedef uint64_t UInt64;
typedef float Float32;
typedef double Float64;

}  // namespace archi
}  // namespace quarnel
