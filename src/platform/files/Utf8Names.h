// Linux names (bytes, mostly UTF-8) as characters and back. A byte that is not part of valid
// UTF-8 stands as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF) and goes back out as that
// byte, so that every name survives the round trip, whatever its bytes.
#pragma once

#include <string>

namespace standin {
namespace files {

std::u32string decode_utf8_name(const std::string& utf8);
// Lone surrogates other than those of stray bytes are written as three bytes each.
std::string encode_utf8_name(const std::u32string& chars);

}  // namespace files
}  // namespace standin
