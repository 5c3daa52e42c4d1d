#include "platform/logging/Logging.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {
namespace logging {

namespace {

// Constant-initialised: a sink installed by another file's static initialiser stays.
std::atomic<Sink> g_sink{nullptr};

}  // namespace

Sink set_sink(Sink sink)
{
	return g_sink.exchange(sink, std::memory_order_acq_rel);
}

Sink get_sink()
{
	return g_sink.load(std::memory_order_acquire);
}

void write(int level, const char* location, const char* function, int line, const char* fmt, ...)
{
	const Sink sink = get_sink();
	if (sink == nullptr) {
		return;
	}
	char buf[1024];
	va_list args;
	va_start(args, fmt);
	const int len = std::vsnprintf(buf, sizeof(buf), fmt, args);
	va_end(args);
	if (len < 0) {
		buf[0] = '\0';  // a malformed format leaves the text empty
	}
	sink(level, buf, location, function, line);
}

}  // namespace logging
}  // namespace platform
