// The one-line logging call form of the whole system.
//
//   QLOG_INFO("setup_internal(): Using SSE instruction set for aligned data.");
//   QLOG_ERROR("FSGetCatalogInfo failed with error %1%", err);
//
// The text is built with numbered placeholders into a 1024-byte buffer and handed to the
// process-wide debug log with the source location, function signature and line.
// Never call it from the audio thread.
#pragma once

#include "lib/quarnel/odbg/Debugger.h"

#include <cstdint>

namespace quarnel {
namespace odbg {

// Formats and writes one record. Defined by the debug log; see LogWrite.h.
template <typename... Args>
void log_record(int32_t level, const char* location, const char* function, int32_t line,
                const char* fmt, const Args&... args);

}  // namespace odbg
}  // namespace quarnel

#include "lib/quarnel/odbg/LogWrite.h"

#define QUARNEL_LOG_LOCATION __FILE__ ", " __DATE__

#define QLOG(level, ...) \
	::quarnel::odbg::log_record((level), QUARNEL_LOG_LOCATION, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define QLOG_PANIC(...) QLOG(::quarnel::odbg::LogLevel_PANIC, __VA_ARGS__)
#define QLOG_ERROR(...) QLOG(::quarnel::odbg::LogLevel_ERROR, __VA_ARGS__)
#define QLOG_WARNING(...) QLOG(::quarnel::odbg::LogLevel_WARNING, __VA_ARGS__)
#define QLOG_INFO(...) QLOG(::quarnel::odbg::LogLevel_INFO, __VA_ARGS__)
#define QLOG_DEBUG(...) QLOG(::quarnel::odbg::LogLevel_DEBUG, __VA_ARGS__)
#define QLOG_ASSERT(...) QLOG(::quarnel::odbg::LogLevel_ASSERT, __VA_ARGS__)

// The same with the function text given: a function cut into helpers keeps its own name on
// the lines the helpers write for it (pass it that function's __PRETTY_FUNCTION__).
#define QLOG_AS(function, level, ...) \
	::quarnel::odbg::log_record((level), QUARNEL_LOG_LOCATION, (function), __LINE__, __VA_ARGS__)
