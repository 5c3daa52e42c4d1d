/*
 * Appends each character to a std::string that grows as needed, so no text is ever reported as
 * truncated.
 */
#include "lib/quarnel/txt/out/Print.h"

namespace quarnel {
namespace txt {
namespace out {

void Print::print_begin() { _str.clear(); }
void Print::print_char(char c) { _str += c; }
void Print::print_end() {}
void Print::do_reset() { _str.clear(); }
bool Print::do_is_truncated() const { return false; }
long Print::do_get_string_len() const { return long(_str.size()); }

}  // namespace out
}  // namespace txt
}  // namespace quarnel
