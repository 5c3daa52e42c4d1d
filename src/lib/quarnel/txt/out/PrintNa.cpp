/*
 * Stores characters in the caller's buffer up to the limit but counts every one, so a single
 * counter yields both the cut and the full length. print_end() adds the terminator, which
 * continued text then overwrites.
 */
#include "lib/quarnel/txt/out/PrintNa.h"

namespace quarnel {
namespace txt {
namespace out {

PrintNa::PrintNa(char* buffer, long max_len)
: _buffer(buffer)
, _max_len(max_len < 0 ? 0 : max_len)
{
}

void PrintNa::print_begin() { _pos = 0; }

void PrintNa::print_char(char c)
{
	if (_pos < _max_len) {
		_buffer[_pos] = c;
	}
	++_pos;
}

void PrintNa::print_end()
{
	_buffer[(_pos < _max_len) ? _pos : _max_len] = '\0';
}

void PrintNa::do_reset() { _pos = 0; }
bool PrintNa::do_is_truncated() const { return _pos > _max_len; }
long PrintNa::do_get_string_len() const { return _pos; }

}  // namespace out
}  // namespace txt
}  // namespace quarnel
