// Linux names (bytes, mostly UTF-8) as characters and back. A byte that is not part of valid
// UTF-8 stands as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF) and goes back out as that
// byte, so that every name survives the round trip, whatever its bytes.
#pragma once

#include <cstddef>
#include <string>

namespace standin {
namespace files {

// The character of valid UTF-8 that starts p[0..n): its length in bytes (1 to 4) and its code
// point; 0 where the bytes there are no valid UTF-8 (a stray byte, an overlong form, a
// surrogate, beyond U+10FFFF, a sequence cut short).
size_t decode_utf8_char(const unsigned char* p, size_t n, char32_t& u);

std::u32string decode_utf8_name(const std::string& utf8);
// Lone surrogates other than those of stray bytes are written as three bytes each.
std::string encode_utf8_name(const std::u32string& chars);

}  // namespace files
}  // namespace standin
