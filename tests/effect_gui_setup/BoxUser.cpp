/*
 * Lets tests run through message boxes unattended: the responder posts a carriage return for the
 * window it is handed, and the captured log later yields the title and text of each box.
 */
#include "effect_gui_setup/BoxUser.h"

#include "sys/LogCapture.h"

#include "platform/windows/MacWindows.h"

namespace setup_test {

class BoxUser::Impl
{
public:
	sys_test::LogCapture log;
};

BoxUser::BoxUser()
: _impl(new Impl)
{
	standin::windows::clear_events();
	standin::windows::set_responder([](WindowRef) { standin::windows::post_key('\r'); });
}

BoxUser::~BoxUser()
{
	standin::windows::set_responder(nullptr);
	standin::windows::clear_events();
}

std::vector<BoxUser::Box> BoxUser::boxes() const
{
	static const std::string prefix = "SimpleMessageBoxImpl::do_ask '";
	static const std::string sep = "' | '";
	std::vector<Box> out;
	for (const auto& line : _impl->log.get()) {
		if (line.msg.compare(0, prefix.size(), prefix) != 0) {
			continue;
		}
		const size_t pos = line.msg.find(sep, prefix.size());
		// The extra 1 is the closing quote, dropped again by the text length below: after the
		// prefix, "A' | 'B'" gives title A and text B.
		if (pos == std::string::npos || line.msg.size() < pos + sep.size() + 1) {
			continue;
		}
		out.push_back(Box{line.msg.substr(prefix.size(), pos - prefix.size()),
		                  line.msg.substr(pos + sep.size(), line.msg.size() - pos - sep.size() - 1)});
	}
	return out;
}

}  // namespace setup_test
