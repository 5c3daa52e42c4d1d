// The stand-ins' log: what a stand-in has to tell about the world it stands in for (a display
// opened or lost, a dialog answered, a modal window given Return) goes to the sink the
// application installs, and nowhere while there is none. The project's debug log installs itself
// as the sink when it is linked (lib/quarnel/odbg/LogMgr.cpp), so in the plug-in and the tools
// these lines join its log.
//
//   PLATFORM_LOG_INFO("X11: display '%s' open, %d x %d", name, width, height);
//
// printf formats; a text longer than 1023 characters is cut. Never call it from the audio thread.
#pragma once

namespace platform {
namespace logging {

// The debug log's level numbers.
enum Level : int {
	Level_ERROR = 2,
	Level_WARNING = 3,
	Level_INFO = 4,
	Level_DEBUG = 5
};

// One record: level, text, source location ("file, build date"), function signature, line.
typedef void (*Sink)(int level, const char* msg, const char* location, const char* function, int line);

// Installs the sink (nullptr: records go nowhere) and returns the one it replaces.
Sink set_sink(Sink sink);
Sink get_sink();

// Formats the text and hands the record to the sink; does nothing without one.
void write(int level, const char* location, const char* function, int line, const char* fmt, ...)
	__attribute__((format(printf, 5, 6)));

}  // namespace logging
}  // namespace platform

#define PLATFORM_LOG_LOCATION __FILE__ ", " __DATE__

#define PLATFORM_LOG(level, ...) \
	::platform::logging::write((level), PLATFORM_LOG_LOCATION, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define PLATFORM_LOG_ERROR(...) PLATFORM_LOG(::platform::logging::Level_ERROR, __VA_ARGS__)
#define PLATFORM_LOG_WARNING(...) PLATFORM_LOG(::platform::logging::Level_WARNING, __VA_ARGS__)
#define PLATFORM_LOG_INFO(...) PLATFORM_LOG(::platform::logging::Level_INFO, __VA_ARGS__)
#define PLATFORM_LOG_DEBUG(...) PLATFORM_LOG(::platform::logging::Level_DEBUG, __VA_ARGS__)
