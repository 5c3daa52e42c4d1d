// Levels of the debug log.
#pragma once

#include <cstdint>

namespace quarnel {
namespace odbg {

enum LogLevel : int32_t {
	LogLevel_PANIC = 1,
	LogLevel_ERROR = 2,
	LogLevel_WARNING = 3,
	LogLevel_INFO = 4,
	LogLevel_DEBUG = 5,
	LogLevel_ASSERT = 6
};

class Debugger {
public:
	typedef int32_t Level;  // one of LogLevel; other values are shown as "OOPS"

	// "PANIC" ... "ASSERT", or nullptr for a value outside 1 to 6.
	static const char* get_level_text(Level level)
	{
		static const char* const texts[] = {"PANIC", "ERROR", "WARNING", "INFO", "DEBUG", "ASSERT"};
		return (level >= LogLevel_PANIC && level <= LogLevel_ASSERT) ? texts[level - 1] : nullptr;
	}
};

}  // namespace odbg
}  // namespace quarnel
