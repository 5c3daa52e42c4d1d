// The stand-ins' log hook on its own: no sink linked in, so the records go nowhere until a test
// installs one.
#include "platform/logging/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns copies of the texts, since the sink is handed bare char pointers and the tests compare them
// after the log call has returned.
struct Record {
	int level;
	std::string msg;
	std::string location;
	std::string function;
	int line;
};

// The sink has no context argument, so keep() reaches the list through this static. The tests
// share it, which is why they clear it before counting.
std::vector<Record>& records()
{
	static std::vector<Record> r;
	return r;
}

void keep(int level, const char* msg, const char* location, const char* function, int line)
{
	records().push_back(Record{level, msg, location, function, line});
}

// Installs the recording sink for the length of a test and puts back the one before.
class SinkScope {
public:
	SinkScope()
	: _before(platform::logging::set_sink(&keep))
	{
		records().clear();
	}
	~SinkScope() { platform::logging::set_sink(_before); }

private:
	platform::logging::Sink _before;
};

}  // namespace

TEST(PlatformLogging, WithoutASinkRecordsGoNowhere)
{
	// Needs earlier tests to have put their sinks back; one left installed stops the test here.
	ASSERT_EQ(nullptr, platform::logging::get_sink());
	records().clear();
	PLATFORM_LOG_INFO("X11: display '%s' open, %d x %d", ":0", 1920, 1080);
	EXPECT_TRUE(records().empty());
}

TEST(PlatformLogging, TheSinkGetsTheRecordWithItsSourcePlace)
{
	SinkScope scope;
	EXPECT_EQ(&keep, platform::logging::get_sink());
	// Right only while the warning stays on the very next line.
	const int line = __LINE__ + 1;
	PLATFORM_LOG_WARNING("X11: display '%s' lost; its windows are closed", ":1");
	PLATFORM_LOG_DEBUG("PopUpMenuSelect: menu %d answered 0x%d", 7, 65538);
	ASSERT_EQ(2u, records().size());
	const Record& r = records()[0];
	EXPECT_EQ(platform::logging::Level_WARNING, r.level);
	EXPECT_EQ("X11: display ':1' lost; its windows are closed", r.msg);
	EXPECT_EQ(std::string(__FILE__) + ", " + __DATE__, r.location);
	EXPECT_EQ(__PRETTY_FUNCTION__, r.function);
	EXPECT_EQ(line, r.line);
	EXPECT_EQ(platform::logging::Level_DEBUG, records()[1].level);
	EXPECT_EQ("PopUpMenuSelect: menu 7 answered 0x65538", records()[1].msg);
}

TEST(PlatformLogging, LongTextsAreCutAt1023Characters)
{
	SinkScope scope;
	const std::string path(3000, 'p');
	PLATFORM_LOG_INFO("Navigation: %s dialog answered '%s'", "open", path.c_str());
	ASSERT_EQ(1u, records().size());
	const std::string& msg = records()[0].msg;
	// Uncut, the text would have 34 + 3000 + 1 = 3035 characters. The cut keeps the 34 before the
	// path and 989 of its p's, and drops the closing quote.
	EXPECT_EQ(1023u, msg.size());
	EXPECT_EQ("Navigation: open dialog answered 'ppp", msg.substr(0, 37));
}

TEST(PlatformLogging, SetSinkGivesBackTheOneItReplaces)
{
	// The second call takes keep() out again, so the test ends without a sink, as it began.
	EXPECT_EQ(nullptr, platform::logging::set_sink(&keep));
	EXPECT_EQ(&keep, platform::logging::set_sink(nullptr));
	EXPECT_EQ(nullptr, platform::logging::get_sink());
}
