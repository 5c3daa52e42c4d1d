// Body of the logging call: formats the text with numbered placeholders into a 1024-byte
// stack buffer and hands the record to the debug log. Allocates nothing itself; the log
// file back end takes a mutex, so this stays off the audio thread.
#pragma once

#include "lib/quarnel/odbg/LogMgr.h"
#include "lib/quarnel/txt/out/PrintNa.h"

namespace quarnel {
namespace odbg {

template <typename... Args>
void log_record(int32_t level, const char* location, const char* function, int32_t line,
                const char* fmt, const Args&... args)
{
	char buf[1024];
	buf[0] = '\0';  // a malformed format leaves the message empty
	txt::out::PrintNa pf(buf, sizeof(buf) - 1);
	pf.print(fmt);
	(pf.arg(args), ...);
	LogMgr::use_instance().write(level, buf, location, function, line);
}

}  // namespace odbg
}  // namespace quarnel
