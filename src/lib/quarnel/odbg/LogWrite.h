// Body of the logging call. Until the debug log exists this swallows the record.
#pragma once

namespace quarnel {
namespace odbg {

template <typename... Args>
void log_record(int32_t level, const char* location, const char* function, int32_t line,
                const char* fmt, const Args&... args)
{
	(void) level; (void) location; (void) function; (void) line; (void) fmt;
	((void) args, ...);
}

}  // namespace odbg
}  // namespace quarnel
