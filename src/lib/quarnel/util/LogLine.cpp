/*
 * Fills one log record in place, with both texts cut to the fixed buffers so that no memory is
 * allocated.
 */
#include "lib/quarnel/util/LogLine.h"

#include <cstring>

namespace quarnel {
namespace util {

namespace {

void copy_txt(char* dst, const char* src)
{
	if (src == nullptr) {
		dst[0] = '\0';
		return;
	}
	// Stops at TXT_LEN - 1, so src need not be terminated within that length and the NUL still
	// fits.
	size_t len = ::strnlen(src, LogLine::TXT_LEN - 1);
	std::memcpy(dst, src, len);
	dst[len] = '\0';
}

}  // namespace

LogLine::LogLine()
: _date(-1.0)
, _ord(-1)
, _line_nbr(-1)
{
	_scope[0] = '\0';
	_msg[0] = '\0';
}

void LogLine::set_log(int32_t ord, double date, const char* msg, const char* scope, int32_t line_nbr)
{
	_ord = ord;
	_date = date;
	copy_txt(_msg, msg);
	copy_txt(_scope, scope);
	_line_nbr = line_nbr;
}

}  // namespace util
}  // namespace quarnel
